// Under X: captures of a known pattern window equal its pixels; the capture
// frame moves by one pixel per arrow key, Esc takes nothing, its placement stays.
#include "common/capture.h"
#include "common/captureframe.h"

#include "platform/sqldb.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QPainter>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

namespace {

// Each channel is derived from x, y or both and kept in 0..255 by the mask, so neighbouring pixels
// differ and a capture shifted by one pixel fails the comparison.
QImage pattern(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgb((x * 7) & 255, (y * 11) & 255, (x + y) & 255));
    return img;
}

// Frameless, with its size fixed to the picture, so the window's area on screen holds exactly the
// picture's pixels.
class PatternWindow : public QWidget {
public:
    QImage picture = pattern({200, 150});
    PatternWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    {
        setWindowTitle(QStringLiteral("test pattern"));
        setFixedSize(picture.size());
    }
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawImage(0, 0, picture);
    }
};

} // namespace

class TestCaptureE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void capturesEqualPattern_data();
    void capturesEqualPattern();
    void frameKeysEscAndPlacement();
private:
    // Made anew in init for each test and reset in cleanup.
    std::unique_ptr<testing::TempHome> m_home;
};

void TestCaptureE2E::initTestCase()
{
    MOSVEL_E2E_REQUIRE(testing::hasXDisplay(), "needs an X display (scripts/test provides Xvfb with trayer)");
}

void TestCaptureE2E::init()
{
    m_home = std::make_unique<testing::TempHome>();
    QVERIFY(m_home->makeSharedDatabase());
}

void TestCaptureE2E::cleanup()
{
    // Connections are closed before the home holding the database made in init is removed.
    platform::sql::closeAllConnections();
    m_home.reset();
}

void TestCaptureE2E::capturesEqualPattern_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("whole screen") << 0;
    QTest::newRow("area") << 1;
    QTest::newRow("window in front") << 2;
}

void TestCaptureE2E::capturesEqualPattern()
{
    QFETCH(int, mode);
    PatternWindow window;
    window.move(120, 140);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.raise();
    testing::xdotool({"windowfocus", QString::number(window.winId())});
    // Gives the raise and focus time to take effect before the grab.
    QTest::qWait(300);
    // The area the picture covers on screen, from the window's top-left and the picture's size.
    const QRect at(window.geometry().topLeft(), window.picture.size());
    QImage got;
    QString why;
    switch (mode) {
    // Mode 0 grabs the whole screen (0, 0, -1, -1) and crops it; mode 1 passes the area in twips,
    // 15 per pixel, so 120,140 and 200×150 become 1800,2100 and 3000×2250; other modes take the
    // window in front.
    case 0: got = imaging::CaptureScreen(false, 0, 0, -1, -1, &why).copy(at); break;
    case 1: got = imaging::CaptureScreen(false, at.x() * 15, at.y() * 15, at.width() * 15, at.height() * 15, &why); break;
    default: got = imaging::CaptureActiveWindow(false, &why); break;
    }
    QVERIFY2(!got.isNull(), qPrintable(why));
    QCOMPARE(got.size(), window.picture.size());
    // The grab's format may differ from the picture's, so it is converted before the pixel
    // comparison.
    QCOMPARE(got.convertToFormat(QImage::Format_RGB32), window.picture);
}

void TestCaptureE2E::frameKeysEscAndPlacement()
{
    QRect last;
    {
        auto *frame = new imaging::CaptureFrame(imaging::CaptureFrame::Style::Imaging, QStringLiteral("屏幕指定区域"));
        QSignalSpy taken(frame, &imaging::CaptureFrame::taken);
        QSignalSpy escaped(frame, &imaging::CaptureFrame::escaped);
        frame->open();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        const QPoint start = frame->pos();
        QTest::keyClick(frame, Qt::Key_Right);
        QTest::keyClick(frame, Qt::Key_Right);
        QTest::keyClick(frame, Qt::Key_Up);
        // Each arrow key moves the frame by one pixel: two Rights and one Up give (+2, -1).
        QCOMPARE(frame->pos(), start + QPoint(2, -1));
        QCOMPARE(frame->labelText(), QStringLiteral("(%1:%2 %3*%4)")
                                         .arg(start.x() + 2).arg(start.y() - 1)
                                         .arg(frame->width()).arg(frame->height()));
        // Remembered to check that a frame opened later comes back at this place.
        last = frame->geometry();
        QTest::keyClick(frame, Qt::Key_Escape);
        QCOMPARE(escaped.size(), 1);
        QCOMPARE(taken.size(), 0);
    }
    // Opened again: where it was left.
    QTest::qWait(100);
    auto *again = new imaging::CaptureFrame(imaging::CaptureFrame::Style::Imaging, QStringLiteral("屏幕指定区域"));
    again->open();
    QVERIFY(QTest::qWaitForWindowExposed(again));
    // The new frame opens where the escaped one was left.
    QCOMPARE(again->geometry(), last);
    // A double-click takes the area in twips.
    QSignalSpy taken(again, &imaging::CaptureFrame::taken);
    // The double-click lands inside the frame, just off its centre.
    QTest::mouseDClick(again, Qt::LeftButton, {}, QPoint(again->width() / 2 + 10, again->height() / 2 + 10));
    // Once the frame is off the screen.
    QTRY_COMPARE(taken.size(), 1);
    // The emitted area is the frame's geometry in twips, each value times 15.
    QCOMPARE(taken.first().first().toRect(),
             QRect(last.x() * 15, last.y() * 15, last.width() * 15, last.height() * 15));
}

QTEST_MAIN(TestCaptureE2E)
#include "tst_capture_e2e.moc"
