// The real programs under openbox with a notification area: text typed into
// an editor of the suite (work log, timers, contacts, notes, a bookkeeping
// record and transfer, a planner task) and then closed in every way a user
// or the session can close it (the close box, Escape, the list window's
// close box, SIGTERM as a logout sends it, the hub's 退出) is asked about
// first, and what lands in the database file is what the user answered: 是
// stores it, 否 drops it, 取消 keeps the editor open with the text.
#include "suite_support.h"

#include "bookkeeping/bkgrid.h"
#include "bookkeeping/dialogs.h"
#include "bookkeeping/financedb.h"
#include "bookkeeping/mainwindow.h"
#include "bookkeeping/parameterfile.h"
#include "bookkeeping/qqbutton.h"
#include "bookkeeping/tools.h"
#include "contacts/editaddr.h"
#include "notes/mem.h"
#include "projects/projectfile.h"
#include "projects/settingsstore.h"
#include "projects/tests/filedump.h"
#include "timers/edittimer.h"
#include "timers/timerwindow.h"

#include "button/zbutton.h"
#include "common/database.h"
#include "platform/processes.h"
#include "platform/sqldb.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QSet>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <memory>

using suite::XWindow;
using testing::xdotool;

namespace {

const QString kHubTitle = QStringLiteral("MosvelAssistant1.13");
const QString kFinanceTitle = QStringLiteral("MosvelFinance1.55");
const QString kPlannerTitle = QStringLiteral("MosvelProjects2.00");

QPoint placeOf(const XWindow &window, QWidget &layout, const QWidget *control, QPoint at = QPoint(-1, -1))
{
    if (at == QPoint(-1, -1))
        at = control->rect().center();
    return window.geometry.topLeft() + control->mapTo(&layout, at);
}

void activate(const XWindow &w)
{
    xdotool({"windowactivate", "--sync", w.id});
    QTest::qWait(400);
}

void type(const QString &text)
{
    suite::typeText(text);
    QTest::qWait(300);
}

// A message box of the process: a small window that is none of the known ones.
XWindow waitForQuestion(qint64 pid, const QStringList &knownIds, int timeoutMs)
{
    return testing::waitForWindow(pid, [&](const XWindow &w) {
        return !knownIds.contains(w.id) && w.geometry.width() > 100 && w.geometry.width() < 700
               && w.geometry.height() > 60 && w.geometry.height() < 400;
    }, timeoutMs);
}

qint64 fresh(const mosvel::DbBinding &db, const QString &sql, const QVariantList &params)
{
    platform::sql::closeAllConnections();
    const qint64 n = mosvel::RunSql(db, sql, params).value(0, 0).toLongLong();
    platform::sql::closeAllConnections();
    return n;
}

// A cell of a transfer grid on the screen.
QPoint cellOf(const XWindow &window, QWidget &layout, mosvel::RecordGrid *grid, int row, int col)
{
    const QRect cell = grid->visualRect(grid->model()->index(row - grid->FixedRows(), col));
    return placeOf(window, layout, grid->viewport(), cell.center());
}

} // namespace

class TstTypedWorkE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void typedWorkIsKeptUnlessDropped_data();
    void typedWorkIsKeptUnlessDropped();
    void trayIconStaysWhenExitIsStopped();
    void logoutSignalsKeepTypedWork_data();
    void logoutSignalsKeepTypedWork();

private:
    // Opens the tool's editor and types into it; the editor's window. With
    // leaveCell the transfer's amount cell is left (Return) after typing:
    // Escape in a cell only ends that cell's editing.
    XWindow openAndType(const QString &tool, bool leaveCell);
    qint64 stored(const QString &tool);

    testing::PrivateDisplay m_display;
    std::unique_ptr<testing::TempHome> m_home;
    std::unique_ptr<testing::StartedPrograms> m_programs;
    QProcess *m_hub = nullptr;
    QProcess *m_tool = nullptr;
    XWindow m_list; // the tool's list or main window, when it shows one
    QString m_project;
};

void TstTypedWorkE2E::initTestCase()
{
    const QString missing = testing::missingForDesktop({"openbox", "trayer", "xdotool", "xwininfo", "import"});
    MOSVEL_E2E_REQUIRE(missing.isEmpty(), qPrintable(missing));
    QVERIFY(m_display.start(QStringLiteral("openbox")));
    QVERIFY(m_display.startTray());
}

void TstTypedWorkE2E::init()
{
    m_home = std::make_unique<testing::TempHome>();
    QVERIFY(m_home->makeSharedDatabase());
    m_programs = std::make_unique<testing::StartedPrograms>();
    m_hub = nullptr;
    m_tool = nullptr;
    m_list = XWindow();
}

void TstTypedWorkE2E::cleanup()
{
    m_programs.reset();
    platform::sql::closeAllConnections();
    m_home.reset();
}

XWindow TstTypedWorkE2E::openAndType(const QString &tool, bool leaveCell)
{
    if (tool == "work log") {
        m_tool = m_programs->start("MosvelWorklog.exe", {"0"});
        const XWindow e = suite::waitForWindowNamed(m_tool->processId(), "添加工作记录", 15000);
        if (e.viewable) {
            activate(e);
            type("report due friday"); // the content box has the focus
        }
        return e;
    }
    if (tool == "timer") {
        m_tool = m_programs->start("MosvelTimer.exe", {});
        m_list = suite::waitForWindowNamed(m_tool->processId(), "Mosvel定时设置列表", 15000);
        if (!m_list.viewable)
            return {};
        mosvel::MF listLayout;
        suite::layOutLike(listLayout, m_list.geometry.size());
        activate(m_list);
        suite::clickAt(placeOf(m_list, listLayout, listLayout.ZB[0])); // 添加记录
        const XWindow e = suite::waitForWindowNamed(m_tool->processId(), "编辑定时记录", 10000);
        if (e.viewable) {
            mosvel::EditTimer layout;
            suite::layOutLike(layout, e.geometry.size());
            activate(e);
            suite::clickAt(placeOf(e, layout, layout.TXT[0]));
            type("pay the rent");
        }
        return e;
    }
    if (tool == "contact") {
        m_tool = m_programs->start("MosvelContacts.exe", {"0"});
        const XWindow e = suite::waitForWindowNamed(m_tool->processId(), "编辑通讯录", 15000);
        if (e.viewable) {
            contacts::EditAddr layout(nullptr);
            suite::layOutLike(layout, e.geometry.size());
            activate(e);
            suite::clickAt(placeOf(e, layout, layout.box(0)));
            type("Zhao Lei");
        }
        return e;
    }
    if (tool == "note" || tool == "new note") {
        m_tool = m_programs->start("MosvelNotes.exe", {});
        const XWindow e = suite::waitForWindowNamed(m_tool->processId(), "便笺", 15000);
        if (e.viewable) {
            notes::Mem layout;
            suite::layOutLike(layout, e.geometry.size());
            activate(e);
            // 新增便笺 stores an empty note at once; the title and the
            // content typed after it belong to that note.
            if (tool == "new note") {
                suite::clickAt(placeOf(e, layout, layout.button(1)));
                QTest::qWait(600);
            }
            suite::clickAt(placeOf(e, layout, layout.titleBox()));
            type("shopping list");
            if (tool == "new note") {
                suite::clickAt(placeOf(e, layout, layout.contentBox()));
                type("milk and eggs");
            }
        }
        return e;
    }
    if (tool == "record" || tool == "transfer") {
        m_tool = m_programs->start("MosvelFinance.exe", {});
        m_list = suite::waitForWindowNamed(m_tool->processId(), kFinanceTitle, 15000);
        if (!m_list.viewable)
            return {};
        QTest::qWait(1000); // maximised by the window manager
        m_list = suite::waitForWindowNamed(m_tool->processId(), kFinanceTitle, 5000);
        // The book the program made, as its settings file names it.
        finance::LoadParameterFile();
        finance::BindFinanceDb();
        finance::MF mainLayout;
        mainLayout.findChild<QTimer *>(QStringLiteral("TestNewEdition"))->stop();
        mainLayout.Pages->setCurrentIndex(4); // the records page
        suite::layOutLike(mainLayout, m_list.geometry.size());
        activate(m_list);
        QListWidget *group = mainLayout.ListGroup[0];
        suite::clickAt(placeOf(m_list, mainLayout, group->viewport(), group->visualItemRect(group->item(0)).center()));
        QTest::qWait(800);
        const int button = tool == "record" ? 0 : 4; // 添加记录, 转账操作
        suite::clickAt(placeOf(m_list, mainLayout, mainLayout.QQ3[button]));
        const QString title = tool == "record" ? QStringLiteral("添加/修改收支记录") : QStringLiteral("资金账内转移");
        const XWindow e = suite::waitForWindowNamed(m_tool->processId(), title, 10000);
        if (!e.viewable)
            return e;
        activate(e);
        if (tool == "record") {
            type("rent"); // the item box has the focus
            return e;
        }
        // The transfer: item text, then a paying line typed into its cells; the
        // amount is still being typed (its cell editor open) unless leaveCell.
        finance::TransferDialog layout(nullptr);
        suite::layOutLike(layout, e.geometry.size());
        platform::sql::closeAllConnections();
        suite::clickAt(placeOf(e, layout, layout.TXT[0]));
        type("move money");
        suite::clickAt(cellOf(e, layout, layout.MSF[0], 1, 0), 1, 2);
        QTest::qWait(400);
        type("bank");
        suite::clickAt(cellOf(e, layout, layout.MSF[0], 1, 2), 1, 2);
        QTest::qWait(400);
        type("500");
        if (leaveCell) {
            suite::pressKey("Return");
            QTest::qWait(300);
        }
        return e;
    }
    if (tool == "planner") {
        m_project = m_home->file("计划.pro");
        if (!projects::EnsureSettingsFile() || !projects::CreateProjectFile(m_project))
            return {};
        projects::AddRecentFile(m_project);
        platform::sql::closeAllConnections();
        m_tool = m_programs->start("MosvelProjects.exe", {});
        const XWindow e = suite::waitForWindowNamed(m_tool->processId(), kPlannerTitle, 15000);
        if (!e.viewable)
            return e;
        activate(e);
        // 编辑 > 添加: a task the file does not hold yet.
        xdotool({"mousemove", "--window", e.id, "60", "10", "click", "1"});
        QTest::qWait(500);
        suite::pressKey("Down");
        suite::pressKey("Return");
        QTest::qWait(500);
        return e;
    }
    return {};
}

qint64 TstTypedWorkE2E::stored(const QString &tool)
{
    const mosvel::DbBinding shared = mosvel::CurrentDb();
    if (tool == "work log")
        return fresh(shared, "SELECT count(*) FROM 工作记录 WHERE Con=?", {"report due friday"});
    if (tool == "timer")
        return fresh(shared, "SELECT count(*) FROM 定时器 WHERE Tit=?", {"pay the rent"});
    if (tool == "contact")
        return fresh(shared, "SELECT count(*) FROM 通讯录 WHERE Name=?", {"Zhao Lei"});
    if (tool == "note")
        return fresh(shared, "SELECT count(*) FROM 便笺 WHERE Tit=?", {"shopping list"});
    if (tool == "new note") // the one note 新增便笺 made, holding what was typed
        return fresh(shared, "SELECT count(*) FROM 便笺 WHERE Tit=? AND Con=? AND (SELECT count(*) FROM 便笺)=1",
                     {"shopping list", "milk and eggs"});
    if (tool == "record")
        return fresh(finance::FinanceDb(), "SELECT count(*) FROM 收支列表 WHERE 收支项目=?", {"rent"});
    if (tool == "transfer")
        return fresh(finance::FinanceDb(), "SELECT count(*) FROM 收支列表 WHERE 收支项目=? AND 资金库名=? AND 收支金额=?",
                     {"move money", "bank", -50000});
    if (tool == "planner") {
        platform::sql::closeAllConnections();
        return dump(m_project, "SELECT count(*) FROM 任务").value(0).toLongLong();
    }
    return -1;
}

void TstTypedWorkE2E::typedWorkIsKeptUnlessDropped_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("answer"); // the key pressed on the question
    QTest::addColumn<qint64>("rows");    // what the file holds afterwards
    QTest::addColumn<bool>("stays");     // the editor is still open, with the text
    struct Row { const char *tool, *way, *answer; qint64 rows; bool stays; };
    const Row rows[] = {
        {"work log", "close box", "是", 1, false},
        {"work log", "close box", "取消", 0, true},
        {"work log", "SIGTERM", "是", 1, false},
        {"work log", "SIGTERM", "取消", 0, true},
        {"work log", "hub 退出", "是", 1, false},
        {"work log", "hub 退出", "否", 0, false},
        {"timer", "close box", "是", 1, false},
        {"timer", "close box", "否", 0, false},
        {"timer", "list close box", "是", 1, false},
        {"timer", "list close box", "取消", 0, true},
        {"timer", "SIGTERM", "是", 1, false},
        {"timer", "hub 退出", "是", 1, false},
        {"contact", "close box", "是", 1, false},
        {"contact", "SIGTERM", "是", 1, false},
        {"contact", "hub 退出", "是", 1, false},
        {"contact", "hub 退出", "否", 0, false},
        {"note", "close box", "是", 1, false},
        {"note", "SIGTERM", "是", 1, false},
        {"note", "hub 退出", "是", 1, false},
        {"new note", "hub 退出", "是", 1, false},
        {"new note", "SIGTERM", "是", 1, false},
        {"new note", "close box", "否", 0, false},
        {"record", "close box", "是", 1, false},
        {"record", "Escape", "是", 1, false},
        {"record", "Escape", "取消", 0, true},
        {"record", "SIGTERM", "是", 1, false},
        {"transfer", "close box", "是", 1, false},
        {"transfer", "Escape", "否", 0, false},
        {"transfer", "list close box", "是", 1, false},
        {"transfer", "list close box", "取消", 0, true},
        {"transfer", "SIGTERM", "是", 1, false},
        {"planner", "close box", "是", 1, false},
        {"planner", "close box", "取消", 0, true},
        {"planner", "SIGTERM", "是", 1, false},
        {"planner", "hub 退出", "否", 0, false},
    };
    for (const Row &r : rows)
        QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3").arg(r.tool, r.way, r.answer)))
            << QString(r.tool) << QString(r.way) << QString(r.answer) << r.rows << r.stays;
}

void TstTypedWorkE2E::typedWorkIsKeptUnlessDropped()
{
    QFETCH(QString, tool);
    QFETCH(QString, way);
    QFETCH(QString, answer);
    QFETCH(qint64, rows);
    QFETCH(bool, stays);
    const bool bookkeeping = tool == "record" || tool == "transfer";
    if (!bookkeeping) { // every tool but bookkeeping runs only beside the hub
        m_hub = m_programs->start("MosvelAssistant.exe", {});
        QVERIFY2(suite::waitForWindowNamed(m_hub->processId(), kHubTitle, 15000).viewable, "the hub did not show");
    }
    const XWindow editor = openAndType(tool, way == "Escape");
    QVERIFY2(editor.viewable, "the editor did not open");
    const qint64 pid = m_tool->processId();
    testing::saveScreenPicture(QStringLiteral("typed-") + tool);
    QCOMPARE(stored(tool), 0LL);

    auto closeIt = [&] {
        if (way == "close box")
            QVERIFY(suite::requestClose(editor.id));
        else if (way == "Escape")
            suite::pressKey("Escape");
        else if (way == "list close box")
            QVERIFY(suite::requestClose(m_list.id));
        else if (way == "SIGTERM")
            ::kill(pid_t(pid), SIGTERM);
        else
            QVERIFY2(suite::chooseExitInTrayMenu(m_hub->processId()), "no tray icon");
    };
    auto answerIt = [&](const QString &key) {
        const XWindow box = waitForQuestion(pid, {editor.id, m_list.id}, 15000);
        QVERIFY2(box.viewable, "nothing was asked");
        testing::saveScreenPicture(QStringLiteral("question-") + tool);
        // The user reads the question a while; meanwhile the hub's exit
        // keeps looking at the tool.
        QTest::qWait(tool == "new note" ? 5000 : 500);
        QCOMPARE(m_tool->state(), QProcess::Running); // nobody ends it while it asks
        activate(box);
        suite::pressKey(key);
    };
    closeIt();
    const QString key = answer == "是" ? "alt+y" : answer == "否" ? "alt+n" : "Escape";
    answerIt(key);
    if (QTest::currentTestFailed())
        return;

    if (stays) {
        QTest::qWait(1500);
        QCOMPARE(m_tool->state(), QProcess::Running);
        QVERIFY(testing::findWindow(pid, [&](const XWindow &w) { return w.id == editor.id; }).viewable);
        QCOMPARE(stored(tool), 0LL);
        // The text is still there: closing once more and answering 是 stores it.
        QVERIFY(suite::requestClose(editor.id));
        answerIt("alt+y");
        QTRY_COMPARE_WITH_TIMEOUT(stored(tool), 1LL, 10000);
        return;
    }
    // The notes window and the planner are their programs' main windows.
    const bool programEnds = way == "SIGTERM" || way == "hub 退出" || way == "list close box"
                             || (way == "close box" && (tool.endsWith("note") || tool == "planner"));
    QTRY_VERIFY_WITH_TIMEOUT(!testing::findWindow(pid, [&](const XWindow &w) { return w.id == editor.id; }).viewable,
                             10000);
    if (programEnds) {
        QVERIFY(testing::waitForEnd(m_tool, 15000));
        QCOMPARE(m_tool->exitStatus(), QProcess::NormalExit);
    }
    if (way == "hub 退出") {
        QVERIFY(testing::waitForEnd(m_hub, 20000));
        QCOMPARE(m_hub->exitStatus(), QProcess::NormalExit);
    }
    QTRY_COMPARE_WITH_TIMEOUT(stored(tool), rows, 5000);
}

// The hub's 退出 stopped by a tool its user keeps open (取消 to the work
// log's question): the card comes back, and so does nothing else go. The
// tray icon is still embedded in the notification area, its picture there,
// and its menu opens from it.
void TstTypedWorkE2E::trayIconStaysWhenExitIsStopped()
{
    m_hub = m_programs->start("MosvelAssistant.exe", {});
    const qint64 hubPid = m_hub->processId();
    QVERIFY2(suite::waitForWindowNamed(hubPid, kHubTitle, 15000).viewable, "the hub did not show");
    QVERIFY2(testing::waitForWindow(hubPid, suite::isHubTrayIcon, 15000).viewable, "no tray icon at start");
    const XWindow editor = openAndType("work log", false);
    QVERIFY2(editor.viewable, "the editor did not open");
    const qint64 toolPid = m_tool->processId();

    QStringList hubWindows; // the card and the icon: the message will be new
    for (const XWindow &w : testing::windowsOf(hubPid))
        if (w.viewable)
            hubWindows << w.id;
    QVERIFY2(suite::chooseExitInTrayMenu(hubPid), "no tray icon");
    const XWindow question = waitForQuestion(toolPid, {editor.id}, 15000);
    QVERIFY2(question.viewable, "the work log asked nothing");
    QTest::qWait(500);
    activate(question);
    suite::pressKey("Escape"); // 取消: the editor stays, and so does the hub

    // The card comes back and says which program is still open.
    const XWindow message = waitForQuestion(hubPid, hubWindows, 20000);
    QVERIFY2(message.viewable, "the hub said nothing about the open work log");
    testing::saveScreenPicture(QStringLiteral("stopped-exit-message"));
    activate(message);
    suite::pressKey("Return");
    QTest::qWait(1000);
    QCOMPARE(m_hub->state(), QProcess::Running);
    QCOMPARE(m_tool->state(), QProcess::Running);

    // The icon: mapped inside the notification area, with its picture.
    const XWindow icon = testing::waitForWindow(hubPid, suite::isHubTrayIcon, 5000);
    testing::saveScreenPicture(QStringLiteral("stopped-exit-tray"));
    QVERIFY2(icon.viewable, "the tray icon went with the stopped exit");
    // Read as the screen shows it, each window in its own visual: the icon
    // may have another depth than the screen, which a plain grab misses.
    const QString picture = m_home->file(QStringLiteral("icon.png"));
    testing::programOutput(QStringLiteral("import"),
                           {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                            QStringLiteral("%1x%2+%3+%4")
                                .arg(icon.geometry.width())
                                .arg(icon.geometry.height())
                                .arg(icon.geometry.x())
                                .arg(icon.geometry.y()),
                            picture});
    const QImage shown(picture);
    QSet<QRgb> colours;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            colours << shown.pixel(x, y);
    QVERIFY2(colours.size() > 4, "the tray icon's place shows no picture");

    // Its menu opens from it, and closes again.
    QStringList before;
    for (const XWindow &w : testing::windowsOf(hubPid))
        if (w.viewable)
            before << w.id;
    suite::clickAt(icon.geometry.center(), 3);
    const XWindow menu = testing::waitForWindow(hubPid, [&](const XWindow &w) {
        return !before.contains(w.id) && w.geometry.height() > 100;
    }, 5000);
    QVERIFY2(menu.viewable, "the tray icon's menu did not open");
    suite::pressKey("Escape");
}

void TstTypedWorkE2E::logoutSignalsKeepTypedWork_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");      // 0: none
    QTest::addColumn<bool>("whileAsking"); // the second once the question shows, else 100 ms after the first
    QTest::newRow("SIGTERM, then SIGHUP 100 ms later") << int(SIGTERM) << int(SIGHUP) << false;
    QTest::newRow("SIGTERM, then SIGHUP while it asks") << int(SIGTERM) << int(SIGHUP) << true;
    QTest::newRow("SIGHUP, then SIGTERM 100 ms later") << int(SIGHUP) << int(SIGTERM) << false;
    QTest::newRow("SIGHUP alone") << int(SIGHUP) << 0 << false;
}

// A logout sends the session's programs SIGTERM and, a moment later,
// SIGHUP; a closed terminal sends SIGHUP alone. Text typed in the work log's
// editor is asked about, whatever comes after the first signal, and stored
// on 是; the hub and the tool end, leaving no lock behind.
void TstTypedWorkE2E::logoutSignalsKeepTypedWork()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, whileAsking);
    m_hub = m_programs->start("MosvelAssistant.exe", {});
    const qint64 hubPid = m_hub->processId();
    QVERIFY2(suite::waitForWindowNamed(hubPid, kHubTitle, 15000).viewable, "the hub did not show");
    const XWindow editor = openAndType("work log", false);
    QVERIFY2(editor.viewable, "the editor did not open");
    const qint64 toolPid = m_tool->processId();
    QCOMPARE(stored("work log"), 0LL);

    auto signalBoth = [&](int signal) {
        ::kill(pid_t(hubPid), signal);
        ::kill(pid_t(toolPid), signal);
    };
    signalBoth(first);
    if (second && !whileAsking) {
        QTest::qWait(100);
        signalBoth(second);
    }
    const XWindow box = waitForQuestion(toolPid, {editor.id}, 15000);
    QVERIFY2(box.viewable, "the typed text was not asked about");
    if (second && whileAsking)
        signalBoth(second);
    // The user reads the question a while: nothing ends the tool meanwhile.
    QTest::qWait(1000);
    QCOMPARE(m_tool->state(), QProcess::Running);
    QVERIFY(testing::findWindow(toolPid, [&](const XWindow &w) { return w.id == box.id; }).viewable);
    activate(box);
    suite::pressKey("alt+y");

    QVERIFY(testing::waitForEnd(m_tool, 15000));
    QCOMPARE(m_tool->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_tool->exitCode(), 0);
    QVERIFY(testing::waitForEnd(m_hub, 20000));
    QCOMPARE(m_hub->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_hub->exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(stored("work log"), 1LL, 5000);
    const QStringList left = QDir(m_home->home()).entryList({"*.lock", "closing-*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
    QCOMPARE(left, QStringList());
}

MOSVEL_E2E_WIDGETS_MAIN(TstTypedWorkE2E)
#include "tst_typedwork_e2e.moc"
