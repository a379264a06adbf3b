// The real hub under X with a notification area: fresh start, tray icon and
// main window, a second start refused, a tool started from a card row with
// that row's ID, the exit stopping the tools and saving the window's state,
// and a screenshot of every card.
#include "common/database.h"
#include "common/settings.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/processes.h"
#include "platform/sqldb.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QtTest>

#include <csignal>

using namespace mosvel;

namespace {

using testing::findWindow;
using testing::recordedArgs;
using testing::xdotool;
using testing::XWindow;

bool isMainWindow(const XWindow &w)
{
    return w.name == "MosvelAssistant1.13" && w.geometry.size() == QSize(263, 388);
}

// The tray icon: a small window of the hub inside trayer's strip at the top.
bool isTrayIcon(const XWindow &w)
{
    return w.name == "MosvelAssistant" && w.geometry.width() <= 32 && w.geometry.height() <= 32
           && w.geometry.top() < 24;
}

} // namespace

class TstShellE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void freshStartTraySecondInstanceAndExit();
    void cardRowOpensToolAndExitStopsIt();
    void dockedWindowAndTrayClick();
    void linkAtTheDatabaseIsRefused();
    void linkAtTheSettingsFileIsSaidOnce();
    void logoutWhileTheExitQuestionShows();

private:
    QProcess *startHub();
    void prepareProgramFolder();
    void leaveThroughTrayMenu(QProcess *hub, const XWindow &tray);

    QString m_bin;            // the built programs
    QTemporaryDir m_programs; // program folder of this test: stand-in tools
    testing::TempHome *m_home = nullptr;
};

void TstShellE2E::initTestCase()
{
    MOSVEL_E2E_REQUIRE(testing::hasXDisplay(), "needs an X display (scripts/test provides Xvfb with trayer)");
    MOSVEL_E2E_REQUIRE(testing::hasTray(), "needs a notification area on the X display (scripts/test starts trayer)");
    m_bin = testing::programFolder();
    QVERIFY(QFileInfo(m_bin + "/MosvelAssistant").isExecutable());
    prepareProgramFolder();
}

void TstShellE2E::cleanup()
{
    // A hub left over by a failed step must not cover the next one.
    for (QProcess *p : findChildren<QProcess *>()) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
}

void TstShellE2E::prepareProgramFolder()
{
    QVERIFY(QFile::link(m_bin + "/PIC", m_programs.path() + "/PIC"));
    for (const QString &tool : {"MosvelContacts", "MosvelTimer", "MosvelNotes", "MosvelFinance"}) {
        const QString path = m_programs.path() + '/' + tool;
        QVERIFY(QFile::copy(TOOLPROBE_PATH, path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

QProcess *TstShellE2E::startHub()
{
    auto *hub = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MOSVEL_PROGRAM_DIR", m_programs.path());
    env.insert("QT_QPA_PLATFORM", "xcb");
    hub->setProcessEnvironment(env);
    hub->setProcessChannelMode(QProcess::ForwardedChannels);
    hub->start(m_bin + "/MosvelAssistant", {});
    hub->waitForStarted();
    return hub;
}

void TstShellE2E::leaveThroughTrayMenu(QProcess *hub, const XWindow &tray)
{
    // Right click on the icon opens 设置; its last entry is 退出.
    const QPoint c = tray.geometry.center();
    xdotool({"mousemove", QString::number(c.x()), QString::number(c.y())});
    xdotool({"click", "3"});
    XWindow menu;
    QTRY_VERIFY((menu = findWindow(hub->processId(), [](const XWindow &w) {
                     return w.geometry.height() > 300 && w.geometry.width() < 260 && w.name != "MosvelAssistant1.13";
                 })).viewable);
    QTest::qWait(200);
    // The last entry sits at the menu's foot.
    xdotool({"mousemove", QString::number(menu.geometry.center().x()), QString::number(menu.geometry.bottom() - 12)});
    QTest::qWait(150);
    xdotool({"click", "1"});
    QVERIFY(testing::waitForEnd(hub, 15000));
    QCOMPARE(hub->exitStatus(), QProcess::NormalExit);
    QCOMPARE(hub->exitCode(), 0);
}

void TstShellE2E::freshStartTraySecondInstanceAndExit()
{
    testing::TempHome home;
    QVERIFY(!QFile::exists(home.file("data.mdb")));
    xdotool({"mousemove", "300", "600"});
    QElapsedTimer clock;
    clock.start();
    QProcess *hub = startHub();
    const qint64 pid = hub->processId();
    XWindow tray;
    QTRY_VERIFY_WITH_TIMEOUT((tray = findWindow(pid, isTrayIcon)).viewable, 10000);
    qInfo() << "tray icon after" << clock.elapsed() << "ms";
    XWindow main;
    QTRY_VERIFY((main = findWindow(pid, isMainWindow)).viewable);
    QVERIFY(QFile::exists(home.file("data.mdb")));
    // The data and the hub's lock are the user's alone.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    for (const char *name : {"data.mdb", "data.mdb-wal", "data.mdb-shm", "MosvelAssistant.lock"}) {
        QVERIFY2(QFile::exists(home.file(name)), name);
        QCOMPARE(QFile::permissions(home.file(name)) & others, QFile::Permissions());
    }
    QCOMPARE(QFile::permissions(home.home()) & others, QFile::Permissions());

    // A second hub says so and ends; the first keeps running.
    QProcess *second = startHub();
    XWindow box;
    QTRY_VERIFY_WITH_TIMEOUT((box = findWindow(second->processId(), [](const XWindow &w) {
                                 return w.name == "MosvelAssistant" && w.geometry.width() > 60;
                             })).viewable,
                             10000);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, box.geometry.x(), box.geometry.y(),
                                                                       box.geometry.width(), box.geometry.height());
    shot.save(QDir::temp().filePath("mosvel-hub-second-instance.png"));
    // Focus the box and confirm it (XSetInputFocus: there is no window manager).
    xdotool({"windowfocus", "--sync", box.id});
    xdotool({"key", "Return"});
    QVERIFY(testing::waitForEnd(second, 10000));
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(hub->state(), QProcess::Running);
    QVERIFY(findWindow(pid, isMainWindow).viewable);

    leaveThroughTrayMenu(hub, tray);
    // No icon is left and the state of the run is stored: no card pressed.
    QVERIFY(!findWindow(pid, isTrayIcon).viewable);
    platform::sql::closeAllConnections();
    SetCurrentDb(SharedDb());
    QCOMPARE(SettingValue("主窗口卡片编号"), QStringLiteral("-1"));
    QCOMPARE(SettingValue("窗口参数：主窗口"), QStringLiteral("%1;%2;3945;5820")
                                                   .arg(main.geometry.x() * 15)
                                                   .arg(main.geometry.y() * 15));
}

// A link planted at data.mdb to a file outside: the hub says it cannot
// connect and ends, and the file the link leads to stays byte for byte as
// it was, also over the time an idle hub would have written to it.
void TstShellE2E::linkAtTheDatabaseIsRefused()
{
    testing::TempHome home;
    QVERIFY(home.makeSharedDatabase());
    platform::sql::closeAllConnections();
    const QString outside = home.path() + QStringLiteral("/outside.mdb");
    QVERIFY(QFile::rename(home.file("data.mdb"), outside));
    QVERIFY(QFile::link(outside, home.file("data.mdb")));
    const QByteArray before = platform::readOwnFile(outside, 1 << 26).data;
    QVERIFY(!before.isEmpty());
    QElapsedTimer clock;
    clock.start();
    QProcess *hub = startHub();
    XWindow box;
    QTRY_VERIFY_WITH_TIMEOUT((box = findWindow(hub->processId(), [](const XWindow &w) {
                                 return w.name == "MosvelAssistant" && w.geometry.width() > 60;
                             })).viewable,
                             10000);
    QVERIFY(!findWindow(hub->processId(), isMainWindow).viewable);
    testing::saveScreenPicture(QStringLiteral("hub-database-link-refused"));
    QTest::qWait(int(qMax<qint64>(0, 15000 - clock.elapsed())));
    QCOMPARE(platform::readOwnFile(outside, 1 << 26).data, before);
    xdotool({"windowfocus", "--sync", box.id});
    xdotool({"key", "Return"});
    QVERIFY(testing::waitForEnd(hub, 10000));
    QCOMPARE(hub->exitCode(), 1);
    QCOMPARE(platform::readOwnFile(outside, 1 << 26).data, before);
    QVERIFY(QFileInfo(home.file("data.mdb")).isSymLink());
    for (const char *side : {"-wal", "-shm"})
        QVERIFY(!QFileInfo::exists(outside + side));
}

void TstShellE2E::cardRowOpensToolAndExitStopsIt()
{
    testing::TempHome home;
    QVERIFY(home.makeSharedDatabase());
    // Contacts, timers, work and notes for the cards.
    QVERIFY(ExecuteSql("INSERT INTO 通讯录(Name,Mob,Phone,DAT) VALUES('张伟','13800138000','010-62345678','2026-12-01 10:00:00'),"
                       "('李娜','13911112222','','2026-12-05 10:00:00'),('王芳','','021-55667788','2026-11-20 10:00:00')"));
    QVERIFY(ExecuteSql("INSERT INTO 定时器(Tit,sTim,nTim,Cyc,cTim,cUnit) VALUES"
                       "('部门例会','2026-12-01 09:00:00','2099-12-15 09:00:00',1,1,'周'),"
                       "('交水电费','2026-12-01 09:00:00','2099-12-20 10:00:00',1,1,'月')"));
    QVERIFY(ExecuteSql("INSERT INTO 工作记录(SD,ED,Con,Sta,Rem) VALUES"
                       "('2026-12-01 09:00:00','2000-01-01 18:00:00','整理年度总结','部分完成',0)"));
    QVERIFY(ExecuteSql("INSERT INTO 便笺(Tit,Con,MTime) VALUES('购物清单','牛奶','2026-12-10 10:00:00'),"
                       "('读书笔记','','2026-12-11 10:00:00')"));
    const int contactId = LookupValue("通讯录", "李娜", "Name", "ID").toInt();
    QVERIFY(SaveSettingValue("主窗口卡片编号", "2"));
    platform::sql::closeAllConnections();

    const qint64 finance = platform::startProgram(m_programs.path() + "/MosvelFinance");
    QVERIFY(finance);
    xdotool({"mousemove", "300", "600"});
    QProcess *hub = startHub();
    const qint64 pid = hub->processId();
    XWindow main, tray;
    QTRY_VERIFY_WITH_TIMEOUT((tray = findWindow(pid, isTrayIcon)).viewable, 10000);
    QTRY_VERIFY((main = findWindow(pid, isMainWindow)).viewable);
    const QPoint origin = main.geometry.topLeft();
    QTest::qWait(500);

    // A screenshot of each card: pointing at its button shows it.
    const int buttonTops[] = {0, 95, 132, 169, 205, 242, 279, 316};
    for (int card = 1; card <= 7; ++card) {
        xdotool({"mousemove", QString::number(origin.x() + 17), QString::number(origin.y() + buttonTops[card] + 15)});
        QTest::qWait(400);
        QGuiApplication::primaryScreen()
            ->grabWindow(0, origin.x(), origin.y(), 263, 388)
            .save(QDir::temp().filePath(QStringLiteral("mosvel-hub-card-%1.png").arg(card)));
    }

    // Card 2 lists the latest contact first: 李娜. Double-click its row.
    xdotool({"mousemove", QString::number(origin.x() + 17), QString::number(origin.y() + 132 + 15)});
    QTest::qWait(300);
    xdotool({"mousemove", QString::number(origin.x() + 90), QString::number(origin.y() + 87 + 34)});
    xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
    QTRY_COMPARE_WITH_TIMEOUT(recordedArgs(home, "MosvelContacts"), QString::number(contactId), 10000);
    QTRY_VERIFY(!platform::userProcessesOfFile(m_programs.path() + "/MosvelContacts").isEmpty());

    // Pressing card button 4 starts the notes program without an argument.
    xdotool({"mousemove", QString::number(origin.x() + 17), QString::number(origin.y() + 205 + 15)});
    xdotool({"click", "1"});
    QTRY_COMPARE_WITH_TIMEOUT(recordedArgs(home, "MosvelNotes"), QString(), 10000);

    leaveThroughTrayMenu(hub, tray);
    // Only our own stand-ins count: other copies of the tools may run on this machine.
    QTRY_VERIFY(platform::userProcessesOfFile(m_programs.path() + "/MosvelContacts").isEmpty());
    QTRY_VERIFY(platform::userProcessesOfFile(m_programs.path() + "/MosvelNotes").isEmpty());
    QVERIFY(platform::processAlive(finance)); // bookkeeping keeps running
    platform::terminateProcessesOfFile(m_programs.path() + "/MosvelFinance");
    platform::sql::closeAllConnections();
    SetCurrentDb(SharedDb());
    QCOMPARE(SettingValue("主窗口卡片编号"), QStringLiteral("4"));
    QVERIFY(!SettingValue("列宽：MF.MSF(2)").isEmpty());
}

void TstShellE2E::dockedWindowAndTrayClick()
{
    testing::TempHome home;
    xdotool({"mousemove", "300", "600"});
    QProcess *hub = startHub();
    const qint64 pid = hub->processId();
    XWindow main, tray;
    QTRY_VERIFY_WITH_TIMEOUT((tray = findWindow(pid, isTrayIcon)).viewable, 10000);
    QTRY_VERIFY((main = findWindow(pid, isMainWindow)).viewable);
    auto top = [&] { return findWindow(pid, isMainWindow).geometry.top(); };

    // Drag the banner against the top edge; with the pointer away it slides up,
    // leaving 60 twips (4 pixels) on the screen.
    const QPoint grip = main.geometry.topLeft() + QPoint(130, 50);
    xdotool({"mousemove", QString::number(grip.x()), QString::number(grip.y())});
    xdotool({"mousedown", "1"});
    xdotool({"mousemove", QString::number(grip.x()), QString::number(grip.y() - 30)});
    xdotool({"mousemove", QString::number(grip.x()), "20"});
    QTest::qWait(200);
    xdotool({"mouseup", "1"});
    QTRY_COMPARE(top(), 0);
    xdotool({"mousemove", "300", "600"});
    QTRY_COMPARE_WITH_TIMEOUT(top(), 4 - 388, 3000);

    // A left click on the icon brings it out, and it stays out while the pointer is elsewhere.
    xdotool({"mousemove", QString::number(tray.geometry.center().x()), QString::number(tray.geometry.center().y())});
    xdotool({"click", "1"});
    xdotool({"mousemove", "300", "600"});
    QTRY_COMPARE_WITH_TIMEOUT(top(), 0, 3000);
    QTest::qWait(1000);
    QCOMPARE(top(), 0);

    // Once the pointer has been over the window's surface, leaving hides it again.
    const QRect g = findWindow(pid, isMainWindow).geometry;
    xdotool({"mousemove", QString::number(g.x() + 15), QString::number(g.y() + 91)});
    xdotool({"mousemove", QString::number(g.x() + 16), QString::number(g.y() + 92)});
    QTest::qWait(200);
    xdotool({"mousemove", "300", "600"});
    QTRY_COMPARE_WITH_TIMEOUT(top(), 4 - 388, 3000);

    // Hidden, it waits for the pointer without looking for it: the pointer
    // entering the strip left on the screen brings it out, and leaving the
    // window hides it again.
    const QRect strip = findWindow(pid, isMainWindow).geometry;
    xdotool({"mousemove", QString::number(strip.center().x()), "1"});
    QTRY_COMPARE_WITH_TIMEOUT(top(), 0, 3000);
    QTest::qWait(500);
    QCOMPARE(top(), 0);
    xdotool({"mousemove", "300", "600"});
    QTRY_COMPARE_WITH_TIMEOUT(top(), 4 - 388, 3000);

    leaveThroughTrayMenu(hub, tray);
    platform::sql::closeAllConnections();
    SetCurrentDb(SharedDb());
    // The position at exit is stored, hidden or not.
    QVERIFY(SettingValue("窗口参数：主窗口").contains(QStringLiteral(";%1;").arg((4 - 388) * 15)));
}

// A link planted at the suite's settings file (to a file outside): the hub
// starts on the defaults and tells the user so in one message box, which
// the hub's later reads of its settings do not bring back; the file the
// link leads to stays byte for byte as it was.
void TstShellE2E::linkAtTheSettingsFileIsSaidOnce()
{
    testing::TempHome home;
    QVERIFY(home.makeSharedDatabase());
    platform::sql::closeAllConnections();
    QVERIFY(platform::makePrivateFolder(platform::settingsFolder()));
    const QString outside = home.path() + QStringLiteral("/outside.ini");
    const QByteArray outsideBytes = "[Database]\nPassword=46382417\n[Hub]\nToolCloseWaitMs=1\n";
    QVERIFY(testing::writeFile(outside, outsideBytes));
    QVERIFY(QFile::link(outside, platform::suiteSettingsFile()));
    QProcess *hub = startHub();
    const qint64 pid = hub->processId();
    const auto isBox = [](const XWindow &w) { return w.name == "MosvelAssistant" && w.geometry.width() > 60; };
    // The hub starts whole (its window, its icon), then says it.
    QTRY_VERIFY_WITH_TIMEOUT(findWindow(pid, isMainWindow).viewable, 20000);
    XWindow tray;
    QTRY_VERIFY_WITH_TIMEOUT((tray = findWindow(pid, isTrayIcon)).viewable, 20000);
    XWindow box;
    QTRY_VERIFY_WITH_TIMEOUT((box = findWindow(pid, isBox)).viewable, 20000);
    testing::saveScreenPicture(QStringLiteral("hub-settings-link-said"));
    xdotool({"windowfocus", "--sync", box.id});
    xdotool({"key", "Return"});
    QTRY_VERIFY(!findWindow(pid, isBox).viewable);
    // A while longer, through the reads of settings that follow.
    QTest::qWait(6000);
    QVERIFY(!findWindow(pid, isBox).viewable);
    QCOMPARE(hub->state(), QProcess::Running);
    QCOMPARE(platform::readOwnFile(outside, 1024).data, outsideBytes);
    QVERIFY(QFileInfo(platform::suiteSettingsFile()).isSymLink());
    leaveThroughTrayMenu(hub, tray);
    QCOMPARE(platform::readOwnFile(outside, 1024).data, outsideBytes);
}

// A logout (SIGTERM) while the close button's question "您确定要退出软件？"
// is on screen: the hub ends without an answer, as its exit does: the tools
// it started are asked to close and the state of the run is stored.
void TstShellE2E::logoutWhileTheExitQuestionShows()
{
    testing::TempHome home;
    QVERIFY(home.makeSharedDatabase());
    QVERIFY(SaveSettingValue("主窗口卡片编号", "2"));
    platform::sql::closeAllConnections();
    xdotool({"mousemove", "300", "600"});
    QProcess *hub = startHub();
    const qint64 pid = hub->processId();
    XWindow main;
    QTRY_VERIFY_WITH_TIMEOUT(findWindow(pid, isTrayIcon).viewable, 10000);
    QTRY_VERIFY((main = findWindow(pid, isMainWindow)).viewable);
    const QPoint origin = main.geometry.topLeft();
    QTest::qWait(500);
    // Card button 4 starts the notes program.
    xdotool({"mousemove", QString::number(origin.x() + 17), QString::number(origin.y() + 205 + 15)});
    xdotool({"click", "1"});
    QTRY_COMPARE_WITH_TIMEOUT(recordedArgs(home, "MosvelNotes"), QString(), 10000);

    // The close button, at the banner's right end, asks first.
    xdotool({"mousemove", QString::number(origin.x() + 248), QString::number(origin.y() + 12)});
    QTest::qWait(150);
    xdotool({"click", "1"});
    XWindow question;
    QTRY_VERIFY_WITH_TIMEOUT((question = findWindow(pid, [](const XWindow &w) {
                                  return w.name == "MosvelAssistant" && w.geometry.width() > 100;
                              })).viewable,
                             10000);
    QGuiApplication::primaryScreen()
        ->grabWindow(0, question.geometry.x(), question.geometry.y(), question.geometry.width(),
                     question.geometry.height())
        .save(QDir::temp().filePath("mosvel-hub-exit-question.png"));
    QTest::qWait(300);
    QCOMPARE(hub->state(), QProcess::Running);

    ::kill(pid_t(pid), SIGTERM);
    QVERIFY2(testing::waitForEnd(hub, 15000), "the hub waited for the question's answer");
    QCOMPARE(hub->exitStatus(), QProcess::NormalExit);
    QCOMPARE(hub->exitCode(), 0);
    QTRY_VERIFY(platform::userProcessesOfFile(m_programs.path() + "/MosvelNotes").isEmpty());
    platform::sql::closeAllConnections();
    SetCurrentDb(SharedDb());
    QCOMPARE(SettingValue("主窗口卡片编号"), QStringLiteral("4"));
    // Where the card stood at the end (docking may have moved it since).
    QVERIFY2(SettingValue("窗口参数：主窗口").endsWith(";3945;5820"), qPrintable(SettingValue("窗口参数：主窗口")));
}

QTEST_MAIN(TstShellE2E)
#include "tst_shell_e2e.moc"
