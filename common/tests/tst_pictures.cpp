// A window shaped by the key colour of its picture.

#include "common/pictures.h"

#include <QPainter>
#include <QtTest>

using namespace mosvel;

namespace {
// A window whose background is a picture stretched over it, as the hub's.
class PictureWindow : public QWidget
{
public:
    explicit PictureWindow(const QImage &picture) : m_picture(QPixmap::fromImage(picture)) { resize(40, 30); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawPixmap(rect(), m_picture); }

private:
    QPixmap m_picture;
};

// A picture of the given size in blue, with the key colour (red) or a
// see-through red in its corners.
QImage cornersPicture(QSize size, QImage::Format format, QRgb corner)
{
    QImage picture(size, format);
    picture.fill(QColor(22, 44, 92));
    for (const QPoint p : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(size.width() - 1, size.height() - 1)})
        picture.setPixelColor(p, QColor::fromRgba(corner));
    return picture;
}
} // namespace

class TstPictures : public QObject
{
    Q_OBJECT
private slots:
    void colorKeyFromThePictureMatchesTheDrawnWindow_data();
    void colorKeyFromThePictureMatchesTheDrawnWindow();
};

// The mask made from the picture the window shows is the mask made by
// drawing the window: pixels of the key colour go, any other stays.
void TstPictures::colorKeyFromThePictureMatchesTheDrawnWindow_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<bool>("keyed");
    const QSize window(40, 30);
    QTest::newRow("opaque picture, red corners") << cornersPicture(window, QImage::Format_RGB32, qRgb(255, 0, 0)) << true;
    QTest::newRow("see-through picture, red corners")
        << cornersPicture(window, QImage::Format_ARGB32_Premultiplied, qRgb(255, 0, 0)) << true;
    QTest::newRow("half see-through red stays")
        << cornersPicture(window, QImage::Format_ARGB32, qRgba(255, 0, 0, 128)) << false;
    QTest::newRow("smaller picture, stretched") << cornersPicture(QSize(20, 15), QImage::Format_RGB32, qRgb(255, 0, 0))
                                                << true;
    QTest::newRow("8-bit picture") << cornersPicture(window, QImage::Format_RGB32, qRgb(255, 0, 0))
                                          .convertToFormat(QImage::Format_Indexed8)
                                   << true;
    QTest::newRow("no key colour") << cornersPicture(window, QImage::Format_RGB32, qRgb(254, 0, 0)) << false;
}

void TstPictures::colorKeyFromThePictureMatchesTheDrawnWindow()
{
    QFETCH(QImage, picture);
    QFETCH(bool, keyed);
    PictureWindow drawn(picture), fromPicture(picture);
    SetWindowColorKey(&drawn, 0xFF);
    SetWindowColorKey(&fromPicture, 0xFF, picture);
    QCOMPARE(fromPicture.mask(), drawn.mask());
    QCOMPARE(fromPicture.mask().isEmpty(), !keyed);
    if (keyed) {
        QVERIFY(!fromPicture.mask().contains(QPoint(0, 0)));
        QVERIFY(!fromPicture.mask().contains(QPoint(39, 29)));
        QVERIFY(fromPicture.mask().contains(QPoint(20, 15)));
    }
}

QTEST_MAIN(TstPictures)
#include "tst_pictures.moc"
