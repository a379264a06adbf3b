// Two monitors with a hole of 300 pixels between them, 1920x1080 and
// 1280x1024 beyond the hole, under openbox: a window or an area wholly in the
// hole is on no monitor, so the snapshot window and imaging's capture card
// say so and take no picture, and 保存图片 has nothing to save; one partly on
// a monitor is taken, the hole's part black.
#include "common/settings.h"
#include "platform/sqldb.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include "captureprograms.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QList<QRect> kMonitors = {QRect(0, 0, 1920, 1080), QRect(2220, 0, 1280, 1024)};
const QRect kHole(1920, 0, 300, 1080);

// Moves a window the way the window manager lets a user move any window,
// with Alt held and the pointer dragged from a point of it; a program that
// moves its own window is kept on a monitor by the window manager.
void altDrag(const QPoint &from, const QPoint &by)
{
    testing::xdotool({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y())});
    testing::xdotool({"keydown", "alt"});
    testing::xdotool({"mousedown", "1"});
    for (int step = 1; step <= 8; ++step) {
        const QPoint at = from + by * step / 8;
        testing::xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
        QTest::qWait(40);
    }
    testing::xdotool({"mouseup", "1"});
    testing::xdotool({"keyup", "alt"});
}

// The step that puts a rectangle in the middle of the hole, as high as it is.
QPoint intoTheHole(const QRect &r)
{
    return QPoint(kHole.x() + (kHole.width() - r.width()) / 2 - r.x(), 0);
}

} // namespace

class TestCaptureHoleE2E : public QObject {
    Q_OBJECT
public:
    explicit TestCaptureHoleE2E(const QString &missing) : m_missing(missing) {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void captureInTheHole_data();
    void captureInTheHole();

private:
    const QString m_missing;
    std::unique_ptr<testing::TempHome> m_home;
    std::unique_ptr<testing::MessageRecorder> m_messages;
};

void TestCaptureHoleE2E::initTestCase()
{
    MOSVEL_E2E_REQUIRE(m_missing.isEmpty(), qPrintable(m_missing));
    QCOMPARE(QGuiApplication::screens().size(), 2);
}

void TestCaptureHoleE2E::init()
{
    m_home = std::make_unique<testing::TempHome>();
    QVERIFY(m_home->makeSharedDatabase());
    m_messages = std::make_unique<testing::MessageRecorder>();
}

void TestCaptureHoleE2E::cleanup()
{
    m_messages.reset();
    platform::sql::closeAllConnections();
    m_home.reset();
}

void TestCaptureHoleE2E::captureInTheHole_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("mode");      // 0 the window in front, 1 an area
    QTest::addColumn<QRect>("where");     // the window's inside, or the area
    QTest::addColumn<bool>("inTheHole");  // then dragged into the hole
    QTest::addColumn<QString>("message"); // "" when a picture is taken
    const QString windowOff = QStringLiteral("当前窗口不在屏幕上，无法截取。");
    const QString areaOff = QStringLiteral("截取的区域是空的，或者不在屏幕上。");
    for (const char *program : {"snapshot", "imaging"}) {
        QTest::addRow("%s, window wholly in the hole", program) << program << 0 << QRect(1500, 300, 200, 150) << true << windowOff;
        QTest::addRow("%s, window partly on a monitor", program) << program << 0 << QRect(1800, 300, 300, 150) << false << QString();
        QTest::addRow("%s, area wholly in the hole", program) << program << 1 << QRect(600, 400, 220, 150) << true << areaOff;
        QTest::addRow("%s, area partly on a monitor", program) << program << 1 << QRect(2100, 400, 220, 150) << false << QString();
    }
}

void TestCaptureHoleE2E::captureInTheHole()
{
    QFETCH(QString, program);
    QFETCH(int, mode);
    QFETCH(QRect, where);
    QFETCH(bool, inTheHole);
    QFETCH(QString, message);
    std::unique_ptr<CaptureProgram> tool = program == QLatin1String("snapshot")
                                               ? std::unique_ptr<CaptureProgram>(std::make_unique<Snapshot>())
                                               : std::unique_ptr<CaptureProgram>(std::make_unique<Imaging>());
    TwoColourWindow colours;
    QRect taken; // on the screen, when a picture is taken
    if (mode == 0) {
        colours.setGeometry(where);
        colours.show();
        QVERIFY(QTest::qWaitForWindowExposed(&colours));
        QTest::qWait(300);
        QCOMPARE(testing::readWindowFrame(idOf(&colours)).client, where);
        taken = testing::frameGeometry(idOf(&colours));
        if (inTheHole) {
            const QRect outer = taken;
            altDrag(QPoint(where.center()), intoTheHole(outer));
            QVERIFY(QTest::qWaitFor([&] { return testing::frameGeometry(idOf(&colours)) != outer; }, 5000));
            QTest::qWait(300);
            taken = testing::frameGeometry(idOf(&colours));
        }
        QVERIFY2(kHole.contains(taken) == inTheHole, qPrintable(describe(taken)));
    } else {
        taken = where;
        // The frame opens on the first monitor, the size of the area.
        const QPoint at = inTheHole ? where.topLeft() : QPoint(600, 400);
        QVERIFY(mosvel::SaveSettingValue(QStringLiteral("窗口参数：") + tool->framePlacement(),
                                         QStringLiteral("%1;%2;%3;%4").arg(at.x() * 15).arg(at.y() * 15)
                                             .arg(where.width() * 15).arg(where.height() * 15)));
    }
    tool->window()->move(100, 100);
    tool->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(tool->window()));
    tool->setDelaySeconds(0);
    QImage picture;
    if (mode == 1 && inTheHole) {
        tool->press(1);
        imaging::CaptureFrame *frame = tool->frame();
        QVERIFY(frame && QTest::qWaitForWindowExposed(frame));
        QTest::qWait(300);
        QCOMPARE(testing::frameGeometry(idOf(frame)), where);
        altDrag(where.topLeft() + QPoint(where.width() / 4, where.height() / 4), intoTheHole(where));
        QVERIFY(QTest::qWaitFor([&] { return testing::frameGeometry(idOf(frame)) != where; }, 5000));
        QTest::qWait(300);
        const QRect moved = testing::frameGeometry(idOf(frame));
        QVERIFY2(kHole.contains(moved), qPrintable(describe(moved)));
        testing::xdotool({"mousemove", "--sync", QString::number(moved.center().x() + 9), QString::number(moved.center().y() + 9)});
        testing::xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
    } else if (mode == 1) {
        picture = takeArea(*tool, where);
    } else {
        testing::xdotool({"windowactivate", "--sync", idOf(&colours)});
        QTest::qWait(300);
        tool->press(0);
        QVERIFY(QTest::qWaitFor([&] { return !tool->picture().isNull() || !m_messages->texts.isEmpty(); }, 15000));
        picture = tool->picture();
    }
    testing::saveScreenPicture(QStringLiteral("capture-hole-%1").arg(QString::fromUtf8(QTest::currentDataTag())));
    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("shot.bmp"));
    if (!message.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(m_messages->texts, QStringList{message}, 15000);
        QVERIFY(tool->picture().isNull());
        QVERIFY(tool->window()->isVisible());
        m_messages->clear();
        tool->save(bmp);
        QCOMPARE(m_messages->texts, QStringList{QStringLiteral("没有可保存的图片，请先截图！")});
        QVERIFY(!QFileInfo::exists(bmp));
        return;
    }
    QVERIFY2(!picture.isNull(), qPrintable(m_messages->texts.join('|')));
    QVERIFY2(m_messages->texts.isEmpty(), qPrintable(m_messages->texts.join('|')));
    QCOMPARE(picture.size(), taken.size());
    // The part on the first monitor holds the window's left colour, the
    // hole's part is black.
    if (mode == 0) {
        const QString onMonitor = colourFault(picture, {{1900 - taken.x(), 320 - taken.y()}}, kLeftColour);
        QVERIFY2(onMonitor.isEmpty(), qPrintable(onMonitor));
        const QString inHole = colourFault(picture, {{1950 - taken.x(), 320 - taken.y()}}, qRgb(0, 0, 0));
        QVERIFY2(inHole.isEmpty(), qPrintable(inHole));
    } else {
        const QString inHole = colourFault(picture, {{0, 0}, {kHole.right() - taken.x(), taken.height() - 1}}, qRgb(0, 0, 0));
        QVERIFY2(inHole.isEmpty(), qPrintable(inHole));
    }
    tool->save(bmp);
    QCOMPARE(QImage(bmp).size(), picture.size());
}

int main(int argc, char **argv)
{
    testing::PrivateDisplay display;
    QString missing = testing::missingForDesktop({"Xvfb", "openbox", "xrandr", "xdotool", "xwininfo"});
    if (missing.isEmpty() && !(display.start(QStringLiteral("openbox"), QSize(3500, 1080)) && display.setMonitors(kMonitors)))
        missing = display.problem();
    if (!missing.isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestCaptureHoleE2E test(missing);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_capture_hole_e2e.moc"
