// Two monitors, 1920x1080 and 1280x1024 to its right, under openbox: the
// snapshot window and imaging's capture card take the window in front and an
// area chosen with the capture frame wherever they stand, on the second
// monitor and across the two, as their pixels are, and save what they show;
// the whole screen is the first monitor. A capture reads the display its
// program shows on, so this test's application lives on a display of its own,
// split into the two monitors before the application connects to it.
#include "imaging/mainwindow.h"
#include "snapshot/cutscreen.h"

#include "common/captureframe.h"
#include "common/settings.h"
#include "platform/sqldb.h"
#include "testing/colourpattern.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include "captureprograms.h"
#include "common/capturewait.h"

#include <QApplication>
#include <QCheckBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QList<QRect> kMonitors = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
// The area taken is this wide, half of it on each colour of the window.
const QSize kArea(300, 200);

} // namespace

class TestCaptureMonitorsE2E : public QObject {
    Q_OBJECT
public:
    explicit TestCaptureMonitorsE2E(const QString &missing) : m_missing(missing) {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void capturesWhereTheyStand_data();
    void capturesWhereTheyStand();
    void frameCoversTheDesktop_data();
    void frameCoversTheDesktop();
    void areaAtNoDelayTakesWhatLiesUnder_data();
    void areaAtNoDelayTakesWhatLiesUnder();
    void hiddenWindowLeftOut_data();
    void hiddenWindowLeftOut();

private:
    std::unique_ptr<CaptureProgram> makeProgram(const QString &name);
    const QString m_missing;
    std::unique_ptr<testing::TempHome> m_home;
    std::unique_ptr<testing::MessageRecorder> m_messages;
};

void TestCaptureMonitorsE2E::initTestCase()
{
    MOSVEL_E2E_REQUIRE(m_missing.isEmpty(), qPrintable(m_missing));
    QCOMPARE(QGuiApplication::screens().size(), 2);
}

void TestCaptureMonitorsE2E::init()
{
    m_home = std::make_unique<testing::TempHome>();
    QVERIFY(m_home->makeSharedDatabase());
    m_messages = std::make_unique<testing::MessageRecorder>();
}

void TestCaptureMonitorsE2E::cleanup()
{
    m_messages.reset();
    platform::sql::closeAllConnections();
    m_home.reset();
}

std::unique_ptr<CaptureProgram> TestCaptureMonitorsE2E::makeProgram(const QString &name)
{
    if (name == QLatin1String("snapshot"))
        return std::make_unique<Snapshot>();
    return std::make_unique<Imaging>();
}

void TestCaptureMonitorsE2E::capturesWhereTheyStand_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("mode");        // 0 the window in front, 1 an area, 2 the whole screen
    QTest::addColumn<QPoint>("windowAt"); // the two-colour window's inside, 400x300
    const QPoint second(2300, 300);
    // Its two halves meet where the monitors do.
    const QPoint across(1920 - 200, 300);
    for (const char *program : {"snapshot", "imaging"}) {
        QTest::addRow("%s, window in front on the second monitor", program) << program << 0 << second;
        QTest::addRow("%s, window in front across the monitors", program) << program << 0 << across;
        QTest::addRow("%s, area on the second monitor", program) << program << 1 << second;
        QTest::addRow("%s, area across the monitors", program) << program << 1 << across;
        QTest::addRow("%s, whole screen", program) << program << 2 << QPoint(700, 300);
    }
}

void TestCaptureMonitorsE2E::capturesWhereTheyStand()
{
    QFETCH(QString, program);
    QFETCH(int, mode);
    QFETCH(QPoint, windowAt);
    TwoColourWindow colours;
    colours.setGeometry(QRect(windowAt, QSize(400, 300)));
    colours.show();
    QVERIFY(QTest::qWaitForWindowExposed(&colours));
    QTest::qWait(300);
    const QRect inside = testing::readWindowFrame(idOf(&colours)).client;
    const QRect frame = testing::frameGeometry(idOf(&colours));
    QCOMPARE(inside, QRect(windowAt, QSize(400, 300)));
    const int middle = inside.x() + inside.width() / 2; // the first column of the right half

    std::unique_ptr<CaptureProgram> tool = makeProgram(program);
    // The frame opens on the first monitor, the size of the area to take.
    QVERIFY(mosvel::SaveSettingValue(QStringLiteral("窗口参数：") + tool->framePlacement(),
                                     QStringLiteral("%1;%2;%3;%4").arg(600 * 15).arg(400 * 15)
                                         .arg(kArea.width() * 15).arg(kArea.height() * 15)));
    tool->window()->move(100, 100);
    tool->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(tool->window()));
    // The window hides while it captures (as it starts); the delay lets the
    // screen settle where the frame stood.
    tool->setDelaySeconds(1);

    QImage picture;
    QRect taken; // on the screen
    if (mode == 1) {
        taken = QRect(QPoint(middle - kArea.width() / 2, inside.y() + 50), kArea);
        picture = takeArea(*tool, taken);
    } else {
        testing::xdotool({"windowactivate", "--sync", idOf(&colours)});
        QTest::qWait(300);
        tool->press(mode);
        QTRY_VERIFY_WITH_TIMEOUT(!tool->picture().isNull(), 5000);
        picture = tool->picture();
        taken = mode == 0 ? frame : kMonitors[0];
    }
    testing::saveScreenPicture(QStringLiteral("capture-%1-%2").arg(program, QTest::currentDataTag()));
    QVERIFY2(!picture.isNull(), qPrintable(QStringLiteral("nothing taken; messages: ") + m_messages->texts.join('|')));
    QVERIFY2(m_messages->texts.isEmpty(), qPrintable(m_messages->texts.join('|')));
    QCOMPARE(picture.size(), taken.size());
    // The two colours where the window's halves stand, up to where they meet.
    const int y = inside.y() + 100 - taken.y();
    const QList<QPoint> left{{inside.x() + 5 - taken.x(), y}, {middle - 1 - taken.x(), y}};
    const QList<QPoint> right{{middle - taken.x(), y}, {inside.right() - 5 - taken.x(), y}};
    const QList<QPoint> leftInArea{{0, 100}, {middle - 1 - taken.x(), 100}};
    const QList<QPoint> rightInArea{{middle - taken.x(), 100}, {kArea.width() - 1, 100}};
    const QString leftFault = colourFault(picture, mode == 1 ? leftInArea : left, kLeftColour);
    QVERIFY2(leftFault.isEmpty(), qPrintable(leftFault));
    const QString rightFault = colourFault(picture, mode == 1 ? rightInArea : right, kRightColour);
    QVERIFY2(rightFault.isEmpty(), qPrintable(rightFault));

    // Saved as it shows.
    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("shot.bmp"));
    tool->save(bmp);
    QCOMPARE(QImage(bmp).convertToFormat(QImage::Format_RGB32), picture.convertToFormat(QImage::Format_RGB32));
}

void TestCaptureMonitorsE2E::frameCoversTheDesktop_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("snapshot") << "snapshot";
    QTest::newRow("imaging") << "imaging";
}

// The frame kept over the whole desktop opens over both monitors and takes
// them whole: each window where it stands, and black where no monitor is.
void TestCaptureMonitorsE2E::frameCoversTheDesktop()
{
    QFETCH(QString, program);
    const QRect desktop(0, 0, 3200, 1080);
    TwoColourWindow onSecond;
    onSecond.setGeometry(2300, 300, 400, 300);
    TwoColourWindow across;
    across.setGeometry(1720, 700, 400, 300);
    for (TwoColourWindow *w : {&onSecond, &across}) {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }
    std::unique_ptr<CaptureProgram> tool = makeProgram(program);
    QVERIFY(mosvel::SaveSettingValue(QStringLiteral("窗口参数：") + tool->framePlacement(),
                                     QStringLiteral("0;0;%1;%2").arg(desktop.width() * 15).arg(desktop.height() * 15)));
    tool->window()->move(100, 100);
    tool->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(tool->window()));
    tool->setDelaySeconds(1);
    tool->press(1);
    imaging::CaptureFrame *frame = tool->frame();
    QVERIFY(frame && QTest::qWaitForWindowExposed(frame));
    QTest::qWait(300);
    QCOMPARE(testing::frameGeometry(idOf(frame)), desktop);
    testing::xdotool({"mousemove", "--sync", "1000", "500"});
    testing::xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
    QTRY_VERIFY_WITH_TIMEOUT(!tool->picture().isNull(), 5000);
    const QImage picture = tool->picture();
    testing::saveScreenPicture(QStringLiteral("capture-%1-desktop").arg(program));
    QCOMPARE(picture.size(), desktop.size());
    for (TwoColourWindow *w : {&onSecond, &across}) {
        const QRect inside = testing::readWindowFrame(idOf(w)).client;
        const int middle = inside.x() + inside.width() / 2;
        const int y = inside.y() + 100;
        QString fault = colourFault(picture, {{inside.x() + 5, y}, {middle - 1, y}}, kLeftColour);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        fault = colourFault(picture, {{middle, y}, {inside.right() - 5, y}}, kRightColour);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
    // Below the second monitor, which is 56 pixels shorter than the first.
    const QString fault = colourFault(picture, {{1920, 1024}, {3199, 1079}}, qRgb(0, 0, 0));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestCaptureMonitorsE2E::areaAtNoDelayTakesWhatLiesUnder_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("drawDelay"); // ms the window under the frame takes to draw itself again
    for (const char *program : {"snapshot", "imaging"}) {
        QTest::addRow("%s, drawn 150 ms after", program) << program << 150;
        QTest::addRow("%s, drawn 2.5 s after", program) << program << 2500;
        QTest::addRow("%s, never drawn again", program) << program << 120000;
    }
}

// With no delay the area is taken as soon as the frame has gone. Another
// program's window under the frame draws itself again only when the frame
// has uncovered it, and slowly (no compositor keeps its pixels meanwhile):
// the picture is that window, not the frame that stood over it, however
// long that window takes. One that never draws gives no picture and a word.
void TestCaptureMonitorsE2E::areaAtNoDelayTakesWhatLiesUnder()
{
    QFETCH(QString, program);
    QFETCH(int, drawDelay);
    HelperWindow helper;
    QVERIFY(helper.show(QRect(200, 150, 500, 350), drawDelay));
    const QRect inside = helper.inside;

    std::unique_ptr<CaptureProgram> tool = makeProgram(program);
    const QRect area(inside.topLeft() + QPoint(100, 80), kArea);
    QVERIFY(mosvel::SaveSettingValue(QStringLiteral("窗口参数：") + tool->framePlacement(),
                                     QStringLiteral("%1;%2;%3;%4").arg(area.x() * 15).arg(area.y() * 15)
                                         .arg(area.width() * 15).arg(area.height() * 15)));
    tool->window()->move(1000, 100);
    tool->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(tool->window()));
    tool->setDelaySeconds(0);
    tool->press(1);
    imaging::CaptureFrame *frame = tool->frame();
    QVERIFY(frame && QTest::qWaitForWindowExposed(frame));
    QTest::qWait(500);
    QCOMPARE(testing::frameGeometry(idOf(frame)), area);
    testing::xdotool({"mousemove", "--sync", QString::number(area.center().x()), QString::number(area.center().y())});
    testing::xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
    if (drawDelay > 60000) {
        QTRY_COMPARE_WITH_TIMEOUT(m_messages->texts, QStringList{imaging::kFrameStillShown}, 30000);
        QVERIFY(tool->picture().isNull());
        QVERIFY(tool->window()->isVisible());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!tool->picture().isNull(), 15000);
    const QImage picture = tool->picture();
    testing::saveScreenPicture(QStringLiteral("capture-%1-no-delay").arg(program));
    QVERIFY2(m_messages->texts.isEmpty(), qPrintable(m_messages->texts.join('|')));
    QCOMPARE(picture.size(), area.size());
    const QString fault = helper.patternFault(picture, area, area);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestCaptureMonitorsE2E::hiddenWindowLeftOut_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("mode");      // 0 the window in front, 2 the whole screen
    QTest::addColumn<int>("drawDelay"); // ms the window under it takes to draw itself again
    for (const char *program : {"snapshot", "imaging"}) {
        QTest::addRow("%s, window in front, drawn 300 ms after", program) << program << 0 << 300;
        QTest::addRow("%s, whole screen, drawn 300 ms after", program) << program << 2 << 300;
        QTest::addRow("%s, window in front, drawn 2.5 s after", program) << program << 0 << 2500;
        QTest::addRow("%s, whole screen, never drawn again", program) << program << 2 << 120000;
    }
}

// At no delay, with the program's window hidden while it captures (as it
// starts), over another program's window that draws itself again only a
// while after it is uncovered: the picture holds that window where the
// program's window stood, never the program's window, and the window in
// front is that other window, not the hidden one. One that never draws
// again gives no picture and a word.
void TestCaptureMonitorsE2E::hiddenWindowLeftOut()
{
    QFETCH(QString, program);
    QFETCH(int, mode);
    QFETCH(int, drawDelay);
    HelperWindow helper;
    QVERIFY(helper.show(QRect(60, 60, 1700, 950), drawDelay));
    std::unique_ptr<CaptureProgram> tool = makeProgram(program);
    tool->window()->move(300, 250);
    tool->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(tool->window()));
    // The other window was the one in front before the program's.
    testing::xdotool({"windowactivate", "--sync", helper.id});
    testing::xdotool({"windowactivate", "--sync", idOf(tool->window())});
    QTest::qWait(500);
    const QRect stood = testing::frameGeometry(idOf(tool->window())) & helper.inside;
    QVERIFY2(stood.width() > 300 && stood.height() > 300, qPrintable(describe(stood)));
    tool->setDelaySeconds(0);
    tool->press(mode);
    if (drawDelay > 60000) {
        QTRY_COMPARE_WITH_TIMEOUT(m_messages->texts, QStringList{imaging::kHiddenWindowStillShown}, 30000);
        QVERIFY(tool->picture().isNull());
        QVERIFY(tool->window()->isVisible());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!tool->picture().isNull(), 15000);
    const QImage picture = tool->picture();
    testing::saveScreenPicture(QStringLiteral("capture-%1-hidden").arg(QString::fromUtf8(QTest::currentDataTag())));
    QVERIFY2(m_messages->texts.isEmpty(), qPrintable(m_messages->texts.join('|')));
    const QRect taken = mode == 0 ? testing::frameGeometry(helper.id) : kMonitors[0];
    QCOMPARE(picture.size(), taken.size());
    const QString fault = helper.patternFault(picture, taken, stood);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

int main(int argc, char **argv)
{
    testing::PrivateDisplay display;
    QString missing = testing::missingForDesktop({"Xvfb", "openbox", "xrandr", "xdotool", "xwininfo"});
    if (missing.isEmpty() && !(display.start(QStringLiteral("openbox"), QSize(3200, 1080)) && display.setMonitors(kMonitors)))
        missing = display.problem();
    if (!missing.isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestCaptureMonitorsE2E test(missing);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_capture_monitors_e2e.moc"
