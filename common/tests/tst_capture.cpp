// When the part of the screen a hidden window stood over shows again what lies under it.
#include "common/capture.h"
#include "testing/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QtTest>

namespace {

QImage filled(QSize size, QRgb colour)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// The frame as the screen showed it: its face, an outline and a grip.
QImage frameShown()
{
    QImage img = filled({100, 60}, qRgb(0xc0, 0xc0, 0xff));
    for (int x = 0; x < 100; ++x)
        img.setPixel(x, 0, qRgb(0, 0, 0xc0));
    for (int y = 28; y < 32; ++y)
        for (int x = 48; x < 52; ++x)
            img.setPixel(x, y, qRgb(0, 0, 0x80));
    return img;
}

QImage under()
{
    QImage img(100, 60, QImage::Format_RGB32);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            img.setPixel(x, y, qRgb(x * 2, y * 4, 30));
    return img;
}

// `base` with the part `r` of `from` put over it.
QImage withPart(QImage base, const QImage &from, const QRect &r)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            base.setPixel(x, y, from.pixel(x, y));
    return base;
}

} // namespace

class TestCapture : public QObject {
    Q_OBJECT
private slots:
    void windowGoneFromArea_data()
    {
        QTest::addColumn<QImage>("withWindow");
        QTest::addColumn<QImage>("before");
        QTest::addColumn<QImage>("now");
        QTest::addColumn<bool>("late");
        QTest::addColumn<bool>("plainTilesCount");
        QTest::addColumn<QRegion>("lookedAt");
        QTest::addColumn<bool>("gone");
        const QImage frame = frameShown();
        const QImage drawn = under();
        QTest::newRow("nothing drawn again yet") << frame << frame << frame << false << true << QRegion() << false;
        QTest::newRow("drawn again, seen once") << frame << frame << drawn << false << true << QRegion() << false;
        QTest::newRow("drawn again, seen twice alike") << frame << drawn << drawn << false << true << QRegion() << true;
        const QImage corner = withPart(drawn, frame, QRect(84, 44, 16, 16));
        QTest::newRow("a window beside still to draw its part") << frame << corner << corner << false << true << QRegion() << false;
        const QImage strip = withPart(drawn, frame, QRect(0, 0, 100, 1));
        QTest::newRow("a row of the frame's colours, no whole tile") << frame << strip << strip << false << true << QRegion() << true;
        // Part of the area on no monitor: black before and after.
        const QImage offMonitor = withPart(frame, filled({100, 60}, qRgb(0, 0, 0)), QRect(64, 0, 36, 60));
        const QImage drawnBeside = withPart(drawn, offMonitor, QRect(64, 0, 36, 60));
        QTest::newRow("beside a part on no monitor") << offMonitor << drawnBeside << drawnBeside << false << true << QRegion() << true;
        QTest::newRow("nothing grabbed") << frame << QImage() << QImage() << false << true << QRegion() << false;
        QTest::newRow("another size") << frame << drawn.copy(0, 0, 50, 60) << drawn.copy(0, 0, 50, 60) << false << true << QRegion() << false;

        // Late: what keeps changing is taken as it is.
        const QImage moved = under().mirrored(true, false);
        QTest::newRow("late, still changing") << frame << drawn << moved << true << true << QRegion() << true;
        QTest::newRow("early, still changing") << frame << drawn << moved << false << true << QRegion() << false;
        // Late: the frame's grip still there holds the picture back, however long it took.
        const QImage grip = withPart(drawn, frame, QRect(48, 16, 16, 16));
        QTest::newRow("late, a tile with the frame's grip") << frame << grip << grip << true << false << QRegion() << false;
        QTest::newRow("late, the whole frame") << frame << frame << frame << true << false << QRegion() << false;
        // A plain stretch of the hidden window where what lies beneath is
        // as plain: it counts for a window whose face is a colour of its
        // own, and no longer for another window once late.
        QTest::newRow("late, a plain tile, own colour") << frame << corner << corner << true << true << QRegion() << false;
        QTest::newRow("late, a plain tile, ordinary window") << frame << corner << corner << true << false << QRegion() << true;
        QTest::newRow("early, a plain tile, ordinary window") << frame << corner << corner << false << false << QRegion() << false;
        // Where another window stood above the hidden one, the screen keeps
        // showing that window: not looked at.
        QTest::newRow("under another window, not looked at")
            << frame << grip << grip << true << true << QRegion(0, 0, 100, 16) << true;
        QTest::newRow("beside another window, looked at")
            << frame << grip << grip << true << true << QRegion(0, 0, 100, 32) << false;
    }
    void windowGoneFromArea()
    {
        QFETCH(QImage, withWindow);
        QFETCH(QImage, before);
        QFETCH(QImage, now);
        QFETCH(bool, late);
        QFETCH(bool, plainTilesCount);
        QFETCH(QRegion, lookedAt);
        QFETCH(bool, gone);
        QCOMPARE(imaging::WindowGoneFromArea(withWindow, before, now, late, plainTilesCount, lookedAt), gone);
    }

    // A saved capture holds the kind its written name says: blanks typed
    // around a name are no part of it, so "x.bmp " is x.bmp with BMP data.
    void savedKindFollowsTheWrittenName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("magic"); // the first bytes of the file
        const QByteArray bmp("BM"), jpeg("\xFF\xD8\xFF");
        QTest::newRow("bmp") << "x.bmp" << "x.bmp" << bmp;
        QTest::newRow("bmp, a blank after") << "x.bmp " << "x.bmp" << bmp;
        QTest::newRow("BMP, blanks and a tab after") << "x.BMP \t " << "x.BMP" << bmp;
        QTest::newRow("bmp, a blank inside") << "my shot.bmp" << "my shot.bmp" << bmp;
        QTest::newRow("jpg, a blank after") << "x.jpg " << "x.jpg" << jpeg;
        QTest::newRow("bmp then more") << "x.bmp.jpg" << "x.bmp.jpg" << jpeg;
    }
    void savedKindFollowsTheWrittenName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QFETCH(QByteArray, magic);
        testing::TempHome home;
        testing::MessageRecorder messages;
        QTemporaryDir dir;
        QVERIFY(imaging::SaveCapture(under(), dir.filePath(chosen), 90, QStringLiteral("屏幕快照")));
        QCOMPARE(messages.texts, QStringList());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
        QFile file(dir.filePath(written));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(magic.size()), magic);
        QCOMPARE(QImage(dir.filePath(written)).size(), QSize(100, 60));
    }
};

QTEST_MAIN(TestCapture)
#include "tst_capture.moc"
