// The suite as a user runs it, with the real programs under X and a
// notification area: a timer saved in the timers program that the hub's
// reminders card started pops up in the hub on time; new contacts and notes
// show on the hub's cards and a double click opens them in their programs;
// leaving the hub stops the tools it started.
#include "suite_support.h"

#include "contacts/editaddr.h"
#include "notes/mem.h"
#include "timers/edittimer.h"
#include "timers/timerwindow.h"

#include "button/zbutton.h"
#include "common/database.h"
#include "common/helpers.h"
#include "platform/processes.h"
#include "platform/sqldb.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QtTest>

using namespace mosvel;
using suite::XWindow;

namespace {

const QString kMainTitle = QStringLiteral("MosvelAssistant1.13");
const QString kReminderTitle = QStringLiteral("有事要做啦！");
const QString kTimerList = QStringLiteral("Mosvel定时设置列表");
const QString kTimerEditor = QStringLiteral("编辑定时记录");
const QString kContactsList = QStringLiteral("Mosvel通讯录编辑");
const QString kContactEditor = QStringLiteral("编辑通讯录");
const QString kNotesWindow = QStringLiteral("便笺");
const QDateTime kSpent(QDate(2100, 1, 1), QTime(0, 0));
const int kCardRowHeight = 22;

bool isMainWindow(const XWindow &w)
{
    return suite::isHubMainWindow(w);
}

bool isTrayIcon(const XWindow &w)
{
    return suite::isHubTrayIcon(w);
}

// Centre of a card button of the main window (card 1 reminders ... 7 calendar).
QPoint cardButton(const XWindow &main, int card)
{
    static const int tops[] = {0, 95, 132, 169, 205, 242, 279, 316};
    return main.geometry.topLeft() + QPoint(17, tops[card] + 15);
}

// Centre of a data row of the card grid: the title row comes first.
QPoint cardRow(const XWindow &main, int row)
{
    return main.geometry.topLeft() + QPoint(90, 87 + 34 + row * kCardRowHeight);
}

QString programFile(const QString &exe)
{
    return ProgramPath(exe);
}

// Lays a window of the program out as the running one is, without showing
// it, so the places of its controls can be read.
void layOutLike(QWidget &w, const QSize &size)
{
    w.setAttribute(Qt::WA_DontShowOnScreen);
    w.resize(size);
    w.show();
    QCoreApplication::processEvents();
    w.resize(size);
    QCoreApplication::processEvents();
}

QPoint placeOf(const XWindow &window, QWidget &layout, const QWidget *control)
{
    return window.geometry.topLeft() + control->mapTo(&layout, control->rect().center());
}

// Fresh reads: the programs write from their own processes.
platform::sql::Result query(const QString &sql, const QVariantList &params = {})
{
    platform::sql::closeAllConnections();
    return RunSql(sql, params);
}

// What a failed check names: the titles the timers program wrote.
QStringList timerTitles()
{
    const platform::sql::Result rows = query(QStringLiteral("SELECT Tit FROM 定时器 ORDER BY ID"));
    QStringList titles;
    for (int r = 0; r < rows.count(); ++r)
        titles << rows.value(r, 0).toString();
    return titles;
}

// With MOSVEL_E2E_SHOT_DIR set, a picture of that part of the screen is left there.
void leavePicture(const QString &name, const QRect &area)
{
    suite::leavePicture(QStringLiteral("suite-") + name, area);
}

// A one-time timer that has fired long ago: it stays in the table as the
// hub's candidate, due in 2100.
bool addSpentTimer()
{
    return RunSql(QStringLiteral("INSERT INTO 定时器(Tit,sTim,nTim,Cyc,cTim,cUnit,Meth,Mem) VALUES(?,?,?,?,?,?,?,?)"),
                  {QStringLiteral("上周例会"), QDateTime(QDate(2026, 12, 1), QTime(9, 0)), kSpent, false, 1.0,
                   QStringLiteral("天"), QStringLiteral("只弹出窗口"), QString()})
        .ok;
}

bool reminderShown(qint64 hub)
{
    return suite::hasWindowNamed(hub, kReminderTitle);
}

} // namespace

class TstSuiteE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void timerFromRemindersCardFires_data();
    void timerFromRemindersCardFires();
    void newRecordsOnCardsOpenInTheirTools();
    void exitStopsRunningTools_data();
    void exitStopsRunningTools();

private:
    qint64 startHub();
    qint64 pressCardButton(int card, const QString &exe, const QList<qint64> &known = {});
    qint64 doubleClickCardRow(int card, int row, const QString &exe);
    void chooseFromList(const XWindow &editor, QWidget &layout, QComboBox *box, int value);
    void closeProgram(qint64 pid, const QString &windowTitle);
    void leaveThroughTrayMenu();
    void raiseMainWindow();
    QImage cardPicture(int card);
    void leaveThroughCloseButton();

    std::unique_ptr<testing::TempHome> m_home;
    std::unique_ptr<suite::ProgramWatch> m_watch;
    QProcess *m_hub = nullptr;
    XWindow m_main;
    XWindow m_tray;
};

void TstSuiteE2E::initTestCase()
{
    MOSVEL_E2E_REQUIRE(testing::hasXDisplay(), "needs an X display (scripts/test provides Xvfb with trayer)");
    MOSVEL_E2E_REQUIRE(testing::hasTray(), "needs a notification area on the X display (scripts/test starts trayer)");
    for (const char *exe : {"MosvelAssistant", "MosvelTimer", "MosvelContacts", "MosvelNotes"})
        QVERIFY2(QFileInfo(testing::programFolder() + '/' + exe).isExecutable(), exe);
    // A key left pressed by an earlier run would reach the programs.
    testing::xdotool({"keyup", "Return", "Up", "Escape"});
}

void TstSuiteE2E::init()
{
    m_home = std::make_unique<testing::TempHome>();
    QVERIFY(m_home->makeSharedDatabase());
    m_watch = std::make_unique<suite::ProgramWatch>(
        QStringList{programFile("MosvelTimer.exe"), programFile("MosvelContacts.exe"), programFile("MosvelNotes.exe"),
                    programFile("MosvelWorklog.exe")});
}

void TstSuiteE2E::cleanup()
{
    if (m_hub) {
        if (m_hub->state() != QProcess::NotRunning) {
            m_hub->kill();
            m_hub->waitForFinished(5000);
        }
        delete m_hub;
        m_hub = nullptr;
    }
    // The tools the hub started outlive it when it is killed.
    if (m_watch)
        m_watch->stopAll();
    m_watch.reset();
    platform::sql::closeAllConnections();
    m_home.reset();
}

qint64 TstSuiteE2E::startHub()
{
    platform::sql::closeAllConnections();
    suite::pointAt(QPoint(300, 600));
    m_hub = new QProcess;
    m_hub->setProcessChannelMode(QProcess::ForwardedChannels);
    m_hub->start(programFile("MosvelAssistant.exe"), {});
    if (!m_hub->waitForStarted())
        return 0;
    const qint64 pid = m_hub->processId();
    m_tray = suite::waitForWindow(pid, isTrayIcon, 15000);
    m_main = suite::waitForWindow(pid, isMainWindow, 5000);
    if (!m_tray.viewable || !m_main.viewable)
        return 0;
    QTest::qWait(500); // the first docking ticks
    return pid;
}

// A card button starts its tool; the process that appears is the one.
qint64 TstSuiteE2E::pressCardButton(int card, const QString &exe, const QList<qint64> &known)
{
    raiseMainWindow();
    suite::pointAt(cardButton(m_main, card));
    suite::clickAt(cardButton(m_main, card));
    return m_watch->waitForNewProcess(programFile(exe), 10000, known);
}

qint64 TstSuiteE2E::doubleClickCardRow(int card, int row, const QString &exe)
{
    raiseMainWindow();
    // Pointing at the card's button shows the card.
    suite::pointAt(cardButton(m_main, card));
    QTest::qWait(300);
    leavePicture(QStringLiteral("card%1-row%2").arg(card).arg(row), m_main.geometry);
    const QList<qint64> before = m_watch->newProcessesOf(programFile(exe));
    suite::clickAt(cardRow(m_main, row), 1, 2);
    return m_watch->waitForNewProcess(programFile(exe), 10000, before);
}

// A tool's window may have opened over the hub; with no window manager here,
// bring the hub's window up as one would when the user clicks on it.
void TstSuiteE2E::raiseMainWindow()
{
    testing::xdotool({"windowraise", m_main.id});
    QTest::qWait(100);
}

// The first rows of a card, right of where the card button's tooltip may
// show: pointing at the button brings the card up, and only a reload changes
// these rows while the pointer rests there.
QImage TstSuiteE2E::cardPicture(int card)
{
    raiseMainWindow();
    suite::pointAt(cardButton(m_main, card));
    QTest::qWait(300);
    const QRect area(m_main.geometry.topLeft() + QPoint(100, 110), QSize(150, 66));
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// Combo boxes of the timer editor take no typing: open the list with the
// arrow, find the value by typing it into the list, take it with Return.
void TstSuiteE2E::chooseFromList(const XWindow &editor, QWidget &layout, QComboBox *box, int value)
{
    const QPoint centre = placeOf(editor, layout, box);
    const QPoint arrow(editor.geometry.left() + box->mapTo(&layout, QPoint(box->width() - 8, 0)).x(), centre.y());
    suite::clickAt(arrow);
    QTest::qWait(400);
    suite::typeText(QString::number(value));
    suite::pressKey(QStringLiteral("Return"));
    QTest::qWait(300);
}

// Closes the program's main window as its close box would, and waits for the program to end.
void TstSuiteE2E::closeProgram(qint64 pid, const QString &windowTitle)
{
    const XWindow w = suite::waitForWindowNamed(pid, windowTitle, 5000);
    QVERIFY2(w.viewable, qPrintable(windowTitle));
    QVERIFY(suite::requestClose(w.id));
    QTRY_VERIFY_WITH_TIMEOUT(!platform::processAlive(pid), 10000);
}

void TstSuiteE2E::leaveThroughTrayMenu()
{
    // A right click on the icon opens 设置; its last entry is 退出.
    suite::clickAt(m_tray.geometry.center(), 3);
    const XWindow menu = suite::waitForWindow(m_hub->processId(), [](const XWindow &w) {
        return w.geometry.height() > 300 && w.geometry.width() < 260 && w.name != kMainTitle;
    }, 5000);
    QVERIFY2(menu.viewable, "the tray menu did not open");
    QTest::qWait(200);
    suite::clickAt(QPoint(menu.geometry.center().x(), menu.geometry.bottom() - 12));
}

void TstSuiteE2E::leaveThroughCloseButton()
{
    // The close button in the banner's top right corner asks first.
    suite::clickAt(m_main.geometry.topLeft() + QPoint(248, 12));
    const XWindow question = suite::waitForWindow(m_hub->processId(), [](const XWindow &w) {
        return w.name == QLatin1String("MosvelAssistant") && w.geometry.width() > 60;
    }, 5000);
    QVERIFY2(question.viewable, "no exit question");
    suite::focusWindow(question.id);
    suite::pressKey(QStringLiteral("y")); // 是(&Y)
}

void TstSuiteE2E::timerFromRemindersCardFires_data()
{
    QTest::addColumn<bool>("earlierTimer"); // a spent timer is in the table already
    QTest::addColumn<bool>("openPastDue");  // the timers program is still open at the time
    QTest::newRow("closed before the time") << true << false;
    QTest::newRow("still open at the time") << true << true;
    QTest::newRow("first timer of an empty table") << false << false;
}

void TstSuiteE2E::timerFromRemindersCardFires()
{
    QFETCH(bool, earlierTimer);
    QFETCH(bool, openPastDue);
    // The editor sets whole minutes of today: keep clear of midnight.
    while (QTime::currentTime() > QTime(23, 58, 0))
        QTest::qWait(1000);

    // A spent timer from earlier use: the hub has a candidate, so its reminder
    // timer runs and looks again when the timers program ends.
    if (earlierTimer)
        QVERIFY(addSpentTimer());
    const qint64 hub = startHub();
    QVERIFY2(hub, "the hub did not come up with its tray icon and main window");

    // The reminders card's button starts the timers program with no argument.
    const qint64 timers = pressCardButton(1, "MosvelTimer.exe");
    QVERIFY2(timers, "the reminders card's button started no timers program");
    QCOMPARE(suite::commandLineOf(timers).mid(1), QStringList());
    const XWindow list = suite::waitForWindowNamed(timers, kTimerList, 10000);
    QVERIFY2(list.viewable, "no timer list window");

    // 添加记录 opens the editor for a new timer.
    mosvel::MF listLayout;
    layOutLike(listLayout, list.geometry.size());
    suite::clickAt(placeOf(list, listLayout, listLayout.ZB[0]));
    const XWindow editor = suite::waitForWindowNamed(timers, kTimerEditor, 10000);
    QVERIFY2(editor.viewable, "no timer editor");
    mosvel::EditTimer editorLayout;
    layOutLike(editorLayout, editor.geometry.size());
    suite::focusWindow(editor.id);

    const QString title = openPastDue ? QStringLiteral("复核计划") : QStringLiteral("给银行打电话");
    suite::clickAt(placeOf(editor, editorLayout, editorLayout.TXT[0]));
    suite::typeText(title);
    // The next whole minute that leaves time to finish the editor, however
    // busy the machine is.
    const QDateTime now = QDateTime::currentDateTime();
    QDateTime due(now.date(), QTime(now.time().hour(), now.time().minute()));
    due = due.addSecs(60);
    if (now.secsTo(due) < 40)
        due = due.addSecs(60);
    if (due.time().hour() != now.time().hour())
        chooseFromList(editor, editorLayout, editorLayout.Com[0], due.time().hour());
    chooseFromList(editor, editorLayout, editorLayout.Com[1], due.time().minute());
    suite::clickAt(placeOf(editor, editorLayout, editorLayout.ZB[0]));

    // The editor wrote one row of 定时器 and the list stays.
    platform::sql::Result row;
    QTRY_VERIFY2_WITH_TIMEOUT(
        (row = query(QStringLiteral("SELECT ID,sTim,nTim,Cyc,cTim,cUnit,Meth FROM 定时器 WHERE Tit=?"), {title}))
                .count() == 1,
        qPrintable(QStringLiteral("timers in the table: ") + timerTitles().join(QStringLiteral(" | "))
                   + QStringLiteral("; editor open: ")
                   + (suite::hasWindowNamed(timers, kTimerEditor) ? QStringLiteral("yes") : QStringLiteral("no"))),
        25000);
    const int id = row.value(0, 0).toInt();
    QCOMPARE(row.value(0, 1).toDateTime(), due);
    QCOMPARE(row.value(0, 2).toDateTime(), due);
    QCOMPARE(row.value(0, 3).toBool(), false);
    QCOMPARE(row.value(0, 4).toDouble(), 1.0);
    QCOMPARE(row.value(0, 5).toString(), QStringLiteral("天"));
    QCOMPARE(row.value(0, 6).toString(), QStringLiteral("声音&窗口"));
    QTRY_VERIFY(!suite::hasWindowNamed(timers, kTimerEditor));
    QVERIFY(suite::hasWindowNamed(timers, kTimerList));
    QVERIFY2(QDateTime::currentDateTime() < due.addSecs(-3), "the editor took too long for this minute");

    if (!openPastDue)
        closeProgram(timers, kTimerList);
    // Not before its time, nor while the timers program the hub started is open.
    const QDateTime quietUntil = openPastDue ? due.addSecs(8) : due.addMSecs(-500);
    while (QDateTime::currentDateTime() < quietUntil) {
        QVERIFY2(!reminderShown(hub), "the reminder came early");
        QCOMPARE(m_hub->state(), QProcess::Running);
        QTest::qWait(300);
    }
    if (openPastDue) {
        QCOMPARE(query(QStringLiteral("SELECT nTim FROM 定时器 WHERE ID=?"), {id}).value(0, 0).toDateTime(), due);
        closeProgram(timers, kTimerList);
    }
    // Within two ticks of the hub's 6 s timer: one that looks again, one that fires.
    QTRY_VERIFY_WITH_TIMEOUT(reminderShown(hub), 15000);
    QVERIFY(QDateTime::currentDateTime() >= due);
    leavePicture(QStringLiteral("reminder"), QGuiApplication::primaryScreen()->geometry());
    QTRY_COMPARE_WITH_TIMEOUT(query(QStringLiteral("SELECT nTim FROM 定时器 WHERE ID=?"), {id}).value(0, 0).toDateTime(),
                              kSpent, 5000);
    QCOMPARE(m_hub->state(), QProcess::Running);
}

void TstSuiteE2E::newRecordsOnCardsOpenInTheirTools()
{
    // Earlier use: a spent timer (so the hub's 6 s timer runs and reloads the
    // cards), an older contact and two older notes.
    QVERIFY(addSpentTimer());
    QVERIFY(RunSql(QStringLiteral("INSERT INTO 通讯录(Name,Mob,WORD,DAT) VALUES(?,?,?,?)"),
                   {QStringLiteral("王芳"), QStringLiteral("13911112222"), QStringLiteral("W"),
                    QDateTime(QDate(2026, 11, 20), QTime(10, 0))})
                .ok);
    const QDateTime older(QDate(2026, 12, 10), QTime(10, 0));
    QVERIFY(RunSql(QStringLiteral("INSERT INTO 便笺(Tit,Con,MTime) VALUES(?,?,?)"),
                   {QStringLiteral("购物清单"), QStringLiteral("牛奶"), older}).ok);
    const qint64 readingNote = RunSql(QStringLiteral("INSERT INTO 便笺(Tit,Con,MTime) VALUES(?,?,?)"),
                                      {QStringLiteral("读书笔记"), QString(), older.addDays(1)})
                                   .lastInsertId;
    QVERIFY(readingNote > 0);
    const qint64 hub = startHub();
    QVERIFY2(hub, "the hub did not come up with its tray icon and main window");

    // Contacts: started from card 2, a contact is added while it runs (written
    // as its editor writes one), and the program is closed.
    const QImage contactsCard = cardPicture(2);
    const qint64 book = pressCardButton(2, "MosvelContacts.exe");
    QVERIFY2(book, "the contacts card's button started no contacts program");
    QVERIFY(suite::waitForWindowNamed(book, kContactsList, 10000).viewable);
    const qint64 contact = RunSql(QStringLiteral("INSERT INTO 通讯录(Name,Mob,Phone,WORD,DAT) VALUES(?,?,?,?,?)"),
                                  {QStringLiteral("赵磊"), QStringLiteral("13800138000"), QStringLiteral("010-62345678"),
                                   QStringLiteral("Z"), QDateTime::currentDateTime()})
                               .lastInsertId;
    QVERIFY(contact > 0);
    platform::sql::closeAllConnections();
    closeProgram(book, kContactsList);

    // Notes: the same through card 4.
    const QImage notesCard = cardPicture(4);
    const qint64 notesProgram = pressCardButton(4, "MosvelNotes.exe");
    QVERIFY2(notesProgram, "the notes card's button started no notes program");
    QVERIFY(suite::waitForWindowNamed(notesProgram, kNotesWindow, 10000).viewable);
    const qint64 note = RunSql(QStringLiteral("INSERT INTO 便笺(Tit,Con,MTime) VALUES(?,?,?)"),
                               {QStringLiteral("会议纪要"), QStringLiteral("下周一交初稿"), QDateTime::currentDateTime()})
                            .lastInsertId;
    QVERIFY(note > 0);
    platform::sql::closeAllConnections();
    closeProgram(notesProgram, kNotesWindow);

    // Once the hub has seen them end (its next 6 s tick) it reloads both
    // cards; the new rows lead them, and a double click on the first row
    // opens exactly that record.
    QTRY_VERIFY_WITH_TIMEOUT(cardPicture(2) != contactsCard, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(cardPicture(4) != notesCard, 10000);
    const qint64 opened = doubleClickCardRow(2, 0, "MosvelContacts.exe");
    QVERIFY2(opened, "a double click on the contacts card started no contacts program");
    QCOMPARE(suite::commandLineOf(opened).mid(1), QStringList{QString::number(contact)});
    const XWindow editor = suite::waitForWindowNamed(opened, kContactEditor, 10000);
    QVERIFY2(editor.viewable, "the contact editor did not open");
    QVERIFY(!suite::hasWindowNamed(opened, kContactsList)); // the list waits for the editor
    // The editor holds that contact: a letter typed at the end of the name is saved into it.
    contacts::EditAddr editorLayout(nullptr);
    layOutLike(editorLayout, editor.geometry.size());
    suite::focusWindow(editor.id);
    suite::clickAt(placeOf(editor, editorLayout, editorLayout.box(0)));
    suite::pressKey(QStringLiteral("End"));
    suite::typeText(QStringLiteral("X"));
    QTest::qWait(300);
    suite::clickAt(placeOf(editor, editorLayout, editorLayout.button(0)));
    QTRY_COMPARE_WITH_TIMEOUT(
        query(QStringLiteral("SELECT Name FROM 通讯录 WHERE ID=?"), {contact}).value(0, 0).toString(),
        QStringLiteral("赵磊X"), 10000);
    QCOMPARE(query(QStringLiteral("SELECT count(*) FROM 通讯录")).value(0, 0).toInt(), 2);

    const qint64 firstNote = doubleClickCardRow(4, 0, "MosvelNotes.exe");
    QVERIFY2(firstNote, "a double click on the notes card started no notes program");
    QCOMPARE(suite::commandLineOf(firstNote).mid(1), QStringList{QString::number(note)});
    QVERIFY(suite::waitForWindowNamed(firstNote, kNotesWindow, 10000).viewable);
    closeProgram(firstNote, kNotesWindow);

    // The second row is an older note, not the one the notes program shows
    // first by itself: it comes up selected, so 保存便笺 saves it.
    const qint64 secondNote = doubleClickCardRow(4, 1, "MosvelNotes.exe");
    QVERIFY2(secondNote, "a double click on the notes card started no notes program");
    QCOMPARE(suite::commandLineOf(secondNote).mid(1), QStringList{QString::number(readingNote)});
    const XWindow notesWindow = suite::waitForWindowNamed(secondNote, kNotesWindow, 10000);
    QVERIFY(notesWindow.viewable);
    notes::Mem notesLayout;
    layOutLike(notesLayout, notesWindow.geometry.size());
    QTest::qWait(300);
    suite::clickAt(placeOf(notesWindow, notesLayout, notesLayout.button(2)));
    const QString noteTimeSql = QStringLiteral("SELECT MTime FROM 便笺 WHERE ID=?");
    const QDateTime newNoteTime = query(noteTimeSql, {note}).value(0, 0).toDateTime();
    QTRY_VERIFY_WITH_TIMEOUT(query(noteTimeSql, {readingNote}).value(0, 0).toDateTime() > newNoteTime, 10000);
    QCOMPARE(query(noteTimeSql, {note}).value(0, 0).toDateTime(), newNoteTime);
    QCOMPARE(query(QStringLiteral("SELECT count(*) FROM 便笺")).value(0, 0).toInt(), 3);
    QCOMPARE(m_hub->state(), QProcess::Running);
}

void TstSuiteE2E::exitStopsRunningTools_data()
{
    QTest::addColumn<bool>("trayMenu");
    QTest::newRow("tray menu 退出") << true;
    QTest::newRow("close button, 是") << false;
}

void TstSuiteE2E::exitStopsRunningTools()
{
    QFETCH(bool, trayMenu);
    const qint64 hub = startHub();
    QVERIFY2(hub, "the hub did not come up with its tray icon and main window");
    const struct { int card; const char *exe; const QString &window; } tools[] = {
        {1, "MosvelTimer.exe", kTimerList}, {2, "MosvelContacts.exe", kContactsList}, {4, "MosvelNotes.exe", kNotesWindow}};
    QList<qint64> running;
    for (const auto &t : tools) {
        const qint64 pid = pressCardButton(t.card, t.exe);
        QVERIFY2(pid, t.exe);
        QVERIFY2(suite::waitForWindowNamed(pid, t.window, 10000).viewable, t.exe);
        running << pid;
    }

    if (trayMenu)
        leaveThroughTrayMenu();
    else
        leaveThroughCloseButton();
    QVERIFY(m_hub->waitForFinished(20000));
    QCOMPARE(m_hub->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_hub->exitCode(), 0);
    for (qint64 pid : running)
        QTRY_VERIFY2_WITH_TIMEOUT(!platform::processAlive(pid), qPrintable(suite::commandLineOf(pid).join(' ')), 10000);
}

int main(int argc, char **argv)
{
    // With no X display the test only says so: keep the application itself off xcb.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TstSuiteE2E test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_suite_e2e.moc"
