// The real hub and MosvelLookup under X, with the look-up sites on a
// loopback server: the hub's look-up card button starts the program, one
// look-up per tab answers, and each tab leaves a picture when asked.
#include "hub/tests/suite_support.h"

#include "lookup/lookupdb.h"
#include "lookup/lookupwindow.h"

#include "common/grid.h"
#include "platform/registry.h"
#include "platform/sqldb.h"
#include "testing/e2e.h"
#include "testing/loopserver.h"
#include "testing/testsupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

using suite::XWindow;

namespace {

// Wraps a body in a minimal HTML document whose meta names utf-8 and encodes it as UTF-8, so the
// bytes and the charset the page names agree.
QByteArray page(const QString &body)
{
    return (QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>") + body + QStringLiteral("</body></html>"))
        .toUtf8();
}

// Prefixes every picture name with "lookup-" so this suite's pictures sort together beside those
// of other suites.
void leavePicture(const QString &name, const QRect &area)
{
    suite::leavePicture(QStringLiteral("lookup-") + name, area);
}

} // namespace

// Drives the real hub and a real MosvelLookup process through the X display. m_window is the
// running program's top-level X window; m_layout is a copy of the same window made in this
// process, never shown on screen, used only to learn where controls sit.
class TstLookupE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cardStartsLookupAndEveryTabAnswers();

private:
    QPoint at(QWidget *control) const;
    void showTab(int index);
    // Holds the shared database the hub and the started program both open; it is dropped last in
    // cleanup.
    std::unique_ptr<testing::TempHome> m_home;
    // Watches for programs started from the file list given at its making, so the card's click can
    // be matched to a new process id.
    std::unique_ptr<suite::ProgramWatch> m_watch;
    std::unique_ptr<mosvel::lookup::LookupWindow> m_layout;
    suite::RunningHub m_hub;
    // Re-read after the window settles, because each click position is worked out from this
    // geometry's top-left and size.
    XWindow m_window;
};

void TstLookupE2E::initTestCase()
{
    // Both requirements are checked once, before the single test, so without a display or a tray
    // area nothing else runs.
    MOSVEL_E2E_REQUIRE(testing::hasXDisplay(), "needs an X display (scripts/test provides Xvfb with trayer)");
    MOSVEL_E2E_REQUIRE(testing::hasTray(), "needs a notification area on the X display (scripts/test starts trayer)");
}

void TstLookupE2E::cleanup()
{
    // Shutdown runs in reverse of start-up: the hub, then every program it started, then the
    // copied window, then this process's database connections, and only then the temporary home
    // that holds the database.
    m_hub.stop();
    if (m_watch)
        m_watch->stopAll();
    m_watch.reset();
    m_layout.reset();
    platform::sql::closeAllConnections();
    m_home.reset();
}

// A control's centre on the screen: the running window is laid out as the
// same window made here at its size.
QPoint TstLookupE2E::at(QWidget *control) const
{
    // The control's centre is mapped into the copy's coordinates and added to the running window's
    // top-left. For example, a window at (100, 50) and a control centred at (30, 40) in the copy
    // give a click at (130, 90).
    return m_window.geometry.topLeft() + control->mapTo(m_layout.get(), control->rect().center());
}

void TstLookupE2E::showTab(int index)
{
    {
        // The copy here only shows where things are; it looks nothing up.
        const QSignalBlocker quiet(m_layout->tabs());
        // Only the copy's page changes here; the real program changes page from the click below.
        m_layout->tabs()->setCurrentIndex(index);
    }
    // Growing the copy by one pixel and back forces a fresh layout, so the newly current page has
    // its final geometry at the running window's size before any position is read from it.
    m_layout->resize(m_window.geometry.size() + QSize(1, 0));
    m_layout->resize(m_window.geometry.size());
    QCoreApplication::processEvents();
    QTabBar *bar = m_layout->tabs()->tabBar();
    // The tab's centre is mapped from the copy's tab bar onto the screen, as at() does for
    // controls.
    const QPoint p = m_window.geometry.topLeft() + bar->mapTo(m_layout.get(), bar->tabRect(index).center());
    suite::clickAt(p);
    // Gives the running program time to switch page and run whatever its tab starts before the
    // next step.
    QTest::qWait(400);
}

void TstLookupE2E::cardStartsLookupAndEveryTabAnswers()
{
    // Each run gets a fresh home with the shared database, so no kept result from an earlier run
    // can answer a look-up.
    m_home = std::make_unique<testing::TempHome>();
    QVERIFY(m_home->makeSharedDatabase());
    testing::LoopbackHttpServer server;
    QVERIFY(server.listen());
    // Each fixture carries just the markers the look-up in question cuts on, for example the form
    // with the station field for the train site.
    server.serve("/train/", page("<form name=bystation action=\"/train/s.asp\"><input id=stationname "
                                 "name=stationname></form>"));
    server.serve("/train/s.asp", page(
        "<table><thead><tr><th onclick=\"sortColumn(event)\">车次</th></tr></thead><tbody><tr><td>h</td></tr>"
        "<tr><td><a href=\"/train/T1.htm\">T1</a></td><td>特快</td><td>北京西</td><td>08:00</td><td>石家庄</td>"
        "<td>10:00</td><td>10:05</td><td>长沙</td><td>20:00</td></tr></tbody></table>"));
    server.serve("/flights/Default.aspx", page(
        "<form action=\"/flights/t.aspx\"><input id=DEPART_CITY_input name=a><input id=DEST_CITY_input name=b>"
        "<input id=FLY_DATE name=c><input type=submit id=Button1 value=查询航班时刻表></form>"));
    server.serve("/flights/t.aspx", page(
        "<table><tr><th>有效期</th></tr><tbody><tr><td>1</td><td>国航<br>CA1501</td><td>08:00<br>10:10</td>"
        "<td>首都机场<br>虹桥机场</td><td>738</td><td>0</td><td><img src=\"num_1.gif\"></td><td>2026-03-27</td>"
        "<td>x</td></tr></tbody></table><table><tbody><tr><td><input value=\"预  订\"></td></tr></tbody></table>"));
    server.serve("/tran.htm", page(
        "<p>选择八</p><form></form><form></form><form></form><form action=\"/tran_en.asp\"><input name=q>"
        "<input><input><input><input><input><input type=submit></form>"));
    server.serve("/tran_en.asp", page("<p>将英语译成中文</p><div>你好</div><a class=gt-ft-text>Google</a>"));
    server.serve("/carlist.htm", page(
        "<p>全国各地车牌查询表</p><table><tbody><tr><th>北京</th><th>天津</th></tr>"
        "<tr><th>京A</th><td>市区</td><th>津A</th><td>市区</td></tr></tbody></table>"));
    server.serve("/hl.asp", page("<p>汇率兑换结果</p><table><tr><td>100</td><td>683.52</td></tr></table>"));
    // Every look-up site setting is set to the loopback server's base address, so each look-up
    // sends its requests to it.
    for (const char *key : {"TrainSite", "FlightSite", "CurrencySite", "InputCodeSite", "VehicleSite", "TranslateSite"})
        platform::setSuiteSetting(QStringLiteral("Lookup/") + QLatin1String(key), server.base());

    const QString lookupFile = testing::programFolder() + QStringLiteral("/MosvelLookup");
    // The test runs only against a built MosvelLookup in the program folder.
    QVERIFY(QFileInfo(lookupFile).isExecutable());
    // The watch starts before the hub does, so the process the card starts counts as new.
    m_watch = std::make_unique<suite::ProgramWatch>(QStringList{lookupFile});
    // The connections opened while making the shared database are closed before the hub starts.
    platform::sql::closeAllConnections();
    QVERIFY2(m_hub.start(), "the hub showed no tray icon or window");
    const XWindow main = m_hub.main;

    // The look-up card's button.
    const QPoint card = main.geometry.topLeft() + QPoint(17, 279 + 15);
    suite::pointAt(card);
    suite::clickAt(card);
    // Returns 0 when no new MosvelLookup appears within 10 seconds.
    const qint64 pid = m_watch->waitForNewProcess(lookupFile, 10000);
    QVERIFY2(pid != 0, "the card started no MosvelLookup");
    m_window = suite::waitForWindowNamed(pid, QStringLiteral("Mosvelzev"), 15000);
    QVERIFY2(m_window.viewable, "no look-up window");
    // Read the place again once the window has settled where it belongs.
    QTest::qWait(1500);
    // The first geometry can predate the window manager's final placement; reading it again keeps
    // every later click position right.
    m_window = suite::waitForWindowNamed(pid, QStringLiteral("Mosvelzev"), 5000);
    // Typed text and key presses go to the focused window, so the running program must have focus
    // first.
    suite::focusWindow(m_window.id);

    m_layout = std::make_unique<mosvel::lookup::LookupWindow>();
    // The copy is shown, so its layout runs, but it never appears on the display where it could
    // cover the real window.
    m_layout->setAttribute(Qt::WA_DontShowOnScreen);
    m_layout->resize(m_window.geometry.size());
    m_layout->show();
    QCoreApplication::processEvents();
    // The size is set again after the show and the event pass, so the layout runs at the running
    // window's size.
    m_layout->resize(m_window.geometry.size());
    QCoreApplication::processEvents();

    // Trains: a station and Enter.
    suite::clickAt(at(m_layout->text(0)));
    QTest::qWait(300);
    suite::typeText(QStringLiteral("Beijing"));
    suite::pressKey(QStringLiteral("Return"));
    // Exactly one request to the result page shows the look-up went to the site and was not
    // answered from a kept result.
    QTRY_COMPARE_WITH_TIMEOUT(server.hits("/train/s.asp"), 1, 10000);
    // The pause lets the running program fill and paint its grid before the picture is taken.
    QTest::qWait(600);
    leavePicture(QStringLiteral("0-trains"), m_window.geometry);

    // Flights: the timetable.
    showTab(1);
    // Button 3 of the copy stands for the timetable button of the running window.
    suite::clickAt(at(m_layout->button(3)));
    QTRY_COMPARE_WITH_TIMEOUT(server.hits("/flights/t.aspx"), 1, 10000);
    QTest::qWait(600);
    leavePicture(QStringLiteral("1-flights"), m_window.geometry);

    // Translation.
    showTab(2);
    // The source box of the translation page; an English word goes to the English-to-Chinese page.
    suite::clickAt(at(m_layout->translationBox(6)));
    suite::typeText(QStringLiteral("hello"));
    suite::clickAt(at(m_layout->button(5)));
    QTRY_COMPARE_WITH_TIMEOUT(server.hits("/tran_en.asp"), 1, 10000);
    QTest::qWait(600);
    leavePicture(QStringLiteral("2-translation"), m_window.geometry);

    // Vehicles: showing the tab looks the plates up.
    showTab(3);
    // No click on a button here: the plate request alone proves the tab started the look-up.
    QTRY_COMPARE_WITH_TIMEOUT(server.hits("/carlist.htm"), 1, 10000);
    QTest::qWait(600);
    leavePicture(QStringLiteral("3-vehicles"), m_window.geometry);

    // Carriers come from the database.
    showTab(4);
    leavePicture(QStringLiteral("4-carriers"), m_window.geometry);

    // Units: a kilometre in metres.
    showTab(5);
    // The first box of the "UL" group takes the typed value and the group's other boxes follow it.
    suite::clickAt(at(m_layout->unitBox(QStringLiteral("UL"), 0)));
    suite::typeText(QStringLiteral("1"));
    QTest::qWait(400);
    leavePicture(QStringLiteral("5-units"), m_window.geometry);

    // Currency: leaving the amount box converts.
    showTab(6);
    // The amount box; End moves the cursor after its text so the typed 0 is appended to it.
    suite::clickAt(at(m_layout->text(8)));
    suite::pressKey(QStringLiteral("End"));
    suite::typeText(QStringLiteral("0"));
    // The click moves focus to another box, and that focus change starts the conversion.
    suite::clickAt(at(m_layout->text(10)));
    // At least one request is required, not exactly one.
    QTRY_VERIFY_WITH_TIMEOUT(server.hits("/hl.asp") >= 1, 10000);
    QTest::qWait(600);
    leavePicture(QStringLiteral("6-currency"), m_window.geometry);

    // The kept results are in the look-up database.
    platform::sql::closeAllConnections();
    const auto r = mosvel::RunSql(mosvel::lookup::LookupDb(), QStringLiteral("SELECT Cls FROM 查询结果 ORDER BY Cls"));
    QVERIFY(r.ok);
    QCOMPARE(r.count(), 2); // the station and the plates
}

QTEST_MAIN(TstLookupE2E)
#include "tst_lookup_e2e.moc"
