// The capture frame's read-out on a scaled desktop (Xft.dpi, the whole
// desktop at 150 or 175 %) under openbox: after a drag of each grip, as a
// hand makes it, the frame shows the size its capture has, pixel for pixel
// the size of the picture the snapshot window then saves.
#include "common/settings.h"
#include "platform/sqldb.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include "captureprograms.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// Formats a size as the frame's label is expected to read, e.g. QSize(300, 200) gives "(300:200)".
// The test compares the label with this for both the window's client size and the saved picture's
// size.
QString readout(const QSize &size)
{
    return QStringLiteral("(%1:%2)").arg(size.width()).arg(size.height());
}

} // namespace

class TestCaptureReadoutE2E : public QObject {
    Q_OBJECT
public:
    // missing holds why the private desktop could not be set up, or is empty when it could. It is
    // fixed at construction because main decides it before QApplication exists.
    explicit TestCaptureReadoutE2E(const QString &missing) : m_missing(missing) {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void readoutIsTheCapturesSize_data();
    void readoutIsTheCapturesSize();

private:
    const QString m_missing;
    std::unique_ptr<testing::TempHome> m_home;
    std::unique_ptr<testing::MessageRecorder> m_messages;
};

void TestCaptureReadoutE2E::initTestCase()
{
    // Every row needs the private scaled desktop, so the reason in m_missing is handed to the
    // macro as its message.
    MOSVEL_E2E_REQUIRE(m_missing.isEmpty(), qPrintable(m_missing));
    // The Xft.dpi merged in main must reach Qt as the device pixel ratio, e.g. 144 dpi gives 1.5.
    // Without that, the rows would not drag on a scaled desktop.
    QCOMPARE(qApp->devicePixelRatio(), MOSVEL_XFT_DPI / 96.0);
}

void TestCaptureReadoutE2E::init()
{
    // A fresh home and shared database for each row, so the frame's saved place written in the
    // test body starts from nothing.
    m_home = std::make_unique<testing::TempHome>();
    QVERIFY(m_home->makeSharedDatabase());
    m_messages = std::make_unique<testing::MessageRecorder>();
}

void TestCaptureReadoutE2E::cleanup()
{
    // Torn down in the reverse of init's order, with the database connections closed before the
    // home that holds the shared database goes.
    m_messages.reset();
    platform::sql::closeAllConnections();
    m_home.reset();
}

void TestCaptureReadoutE2E::readoutIsTheCapturesSize_data()
{
    QTest::addColumn<int>("grip");  // 0 top-left … 7 bottom-right
    QTest::addColumn<QPoint>("by"); // the pointer's way, in the screen's pixels
    // The moves are odd pixel counts, so at 1.5 or 1.75 they do not come to whole Qt units. For
    // example, 37 px at 1.5 is about 24.67 units.
    QTest::newRow("bottom-right grip") << 7 << QPoint(37, 23);
    QTest::newRow("top-left grip") << 0 << QPoint(-19, -11);
    QTest::newRow("right grip") << 4 << QPoint(25, 0);
    QTest::newRow("bottom grip") << 6 << QPoint(0, 31);
    QTest::newRow("left grip") << 3 << QPoint(13, 0);
    QTest::newRow("top grip") << 1 << QPoint(0, -17);
    QTest::newRow("top-right grip") << 2 << QPoint(29, -7);
    QTest::newRow("bottom-left grip") << 5 << QPoint(-8, 43);
}

void TestCaptureReadoutE2E::readoutIsTheCapturesSize()
{
    QFETCH(int, grip);
    QFETCH(QPoint, by);
    Snapshot tool;
    // The frame opens where it was left, in the program's units.
    QVERIFY(mosvel::SaveSettingValue(QStringLiteral("窗口参数：屏幕区域"),
                                     QStringLiteral("%1;%2;%3;%4").arg(400 * 15).arg(300 * 15).arg(199 * 15).arg(133 * 15)));
    tool.window()->move(50, 50);
    tool.window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(tool.window()));
    tool.setDelaySeconds(0);
    tool.press(1);
    imaging::CaptureFrame *frame = tool.frame();
    QVERIFY(frame && QTest::qWaitForWindowExposed(frame));
    // Lets the window manager settle the frame before its client rectangle, in the screen's
    // pixels, is read.
    QTest::qWait(300);
    const QString id = idOf(frame);
    const QRect before = testing::readWindowFrame(id).client;
    // The grip's middle on the screen.
    const double f = frame->devicePixelRatio();
    const QPointF middle = QRectF(frame->grip(grip)->geometry()).center();
    // The grip's middle is in Qt units inside the frame, so it is scaled by f and floored into the
    // screen's pixels from the client's corner. For example, (4.5, 100.5) at 1.5 gives an offset
    // of (6, 150).
    const QPoint from = before.topLeft() + QPoint(int(std::floor(middle.x() * f)), int(std::floor(middle.y() * f)));
    testing::xdotool({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y())});
    testing::xdotool({"mousedown", "1"});
    // Four moves, each a quarter more of the way. QPoint division rounds, so by (37, 23) goes to
    // (9, 6) at step 1, and step 4 always lands on the full offset.
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = from + by * step / 4;
        testing::xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
        // The pause keeps each move a separate motion, as a hand's drag arrives, rather than one
        // jump.
        QTest::qWait(60);
    }
    testing::xdotool({"mouseup", "1"});
    // Once the window manager has carried the drag out, the read-out stands
    // still; it is read then.
    QRect after;
    (void)QTest::qWaitFor([&] {
        after = testing::readWindowFrame(id).client;
        return after != before && frame->labelText() == readout(after.size());
    }, 5000);
    // Read once the wait is over, matched or not, so the final compare shows a mismatch.
    const QString label = frame->labelText();
    QVERIFY2(after != before, "the drag did not change the frame");
    // A double-click inside the frame takes the capture.
    testing::xdotool({"mousemove", "--sync", QString::number(after.center().x() + 9), QString::number(after.center().y() + 9)});
    testing::xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
    // The capture can take a while on a busy display, hence the long limit.
    QTRY_VERIFY_WITH_TIMEOUT(!tool.picture().isNull(), 15000);
    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("area.bmp"));
    tool.save(bmp);
    const QImage saved(bmp);
    QVERIFY(!saved.isNull());
    QCOMPARE(label, readout(saved.size()));
    // The picture matches the frame's client area in the screen's pixels, not in Qt units.
    QCOMPARE(saved.size(), after.size());
}

int main(int argc, char **argv)
{
    testing::PrivateDisplay display;
    QString missing = testing::missingForDesktop({"Xvfb", "openbox", "xrdb", "xdotool", "xwininfo"});
    // The tools are checked first. With the display up but xrdb failing, the display reports no
    // problem, so "xrdb failed" is used as the reason.
    if (missing.isEmpty() && !(display.start(QStringLiteral("openbox"), QSize(1920, 1080))
                               && testing::mergeResources(QStringLiteral("Xft.dpi: %1").arg(MOSVEL_XFT_DPI))))
        missing = display.problem().isEmpty() ? QStringLiteral("xrdb failed") : display.problem();
    if (!missing.isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestCaptureReadoutE2E test(missing);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_capture_readout_e2e.moc"
