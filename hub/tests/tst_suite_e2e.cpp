// The suite as a user runs it, with the real programs under X and a
// notification area: a timer saved in the timers program that the hub's
// reminders card started pops up in the hub on time (the timer rows, each with
// a data folder and a hub of its own, wait for one and the same minute of the
// real clock); new contacts and notes show on the hub's cards and a double
// click opens them in their programs; leaving the hub stops the tools it
// started.
#include "suite_support.h"

#include "contacts/editaddr.h"
#include "notes/mem.h"
#include "timers/edittimer.h"
#include "timers/timerwindow.h"

#include "button/zbutton.h"
#include "common/database.h"
#include "common/helpers.h"
#include "common/settings.h"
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

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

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
// Longer than the hub's 6-s tick, with room for a busy machine.
const qint64 kAfterToolEndMs = 8000;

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

// Fresh reads: the programs write from their own processes.
platform::sql::Result query(const DbBinding &db, const QString &sql, const QVariantList &params = {})
{
    platform::sql::closeAllConnections();
    return RunSql(db, sql, params);
}

platform::sql::Result query(const QString &sql, const QVariantList &params = {})
{
    return query(CurrentDb(), sql, params);
}

// What a failed check names: the titles the timers program wrote.
QStringList timerTitles(const DbBinding &db)
{
    const platform::sql::Result rows = query(db, QStringLiteral("SELECT Tit FROM 定时器 ORDER BY ID"));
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
bool addSpentTimer(const DbBinding &db)
{
    return RunSql(db, QStringLiteral("INSERT INTO 定时器(Tit,sTim,nTim,Cyc,cTim,cUnit,Meth,Mem) VALUES(?,?,?,?,?,?,?,?)"),
                  {QStringLiteral("上周例会"), QDateTime(QDate(2026, 12, 1), QTime(9, 0)), kSpent, false, 1.0,
                   QStringLiteral("天"), QStringLiteral("只弹出窗口"), QString()})
        .ok;
}

bool reminderShown(qint64 hub)
{
    return suite::hasWindowNamed(hub, kReminderTitle);
}

// The first whole minute at least leadMs ahead.
QDateTime wholeMinuteAfter(qint64 leadMs)
{
    const QDateTime now = QDateTime::currentDateTime();
    QDateTime due(now.date(), QTime(now.time().hour(), now.time().minute()));
    do
        due = due.addSecs(60);
    while (now.msecsTo(due) < leadMs);
    return due;
}

// The timer rows wait for one minute together, each with a data folder and a
// hub of its own. A hub that started the timers program holds its reminders
// while any timers program runs, so the row whose program stays open at the
// time comes last, once the other hubs have seen theirs end.
struct TimerCase {
    const char *name;
    bool earlierTimer; // a spent timer is in the table already
    bool openPastDue;  // the timers program is still open at the time
    QPoint hubAt;      // the hub's main window, clear of the timer editor and
                       // the list's buttons (it raises itself every 6 s)
};

const TimerCase kTimerCases[] = {
    {"closed before the time", true, false, QPoint(977, 60)},
    {"first timer of an empty table", false, false, QPoint(20, 60)},
    {"still open at the time", true, true, QPoint(977, 600)},
};

struct TimerRun {
    explicit TimerRun(const TimerCase &c) : c(c) {}
    QString name() const { return QString::fromUtf8(c.name); }
    QString title() const { return c.openPastDue ? QStringLiteral("复核计划") : QStringLiteral("给银行打电话"); }

    const TimerCase c;
    testing::TempHome home; // made first: the hub below starts in it
    DbBinding db;
    suite::RunningHub hub;
    qint64 timers = 0;    // the timers program the reminders card started
    int id = 0;           // the row its editor wrote
    QImage cardBefore;    // the reminders card before the timer was set
    enum Phase { Quiet, AwaitReminder, AwaitSpent, Done } phase = Quiet;
    QDateTime deadline;   // of the phase, once it has one
};

} // namespace

class TstSuiteE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void timerFromRemindersCardFires();
    void newRecordsOnCardsOpenInTheirTools();
    void exitStopsRunningTools_data();
    void exitStopsRunningTools();

private:
    qint64 startHub();
    void startTimerRun(const TimerCase &c);
    void setTimerInEditor(TimerRun &run, QDateTime &due, const QElapsedTimer &sinceFirstRow);
    void waitUntilCardReloads(TimerRun &run);
    void watchTimerRun(TimerRun &run, const QDateTime &due);
    qint64 pressCardButton(const XWindow &main, int card, const QString &exe, const QList<qint64> &known = {});
    qint64 doubleClickCardRow(int card, int row, const QString &exe);
    void chooseFromList(const XWindow &editor, QWidget &layout, QComboBox *box, int value);
    void closeProgram(qint64 pid, const QString &windowTitle);
    void leaveThroughTrayMenu();
    void raiseMainWindow(const XWindow &main);
    QImage cardPicture(const XWindow &main, int card);
    QImage cardArea(const XWindow &main);
    void leaveThroughCloseButton();

    std::unique_ptr<testing::TempHome> m_home;
    std::unique_ptr<suite::ProgramWatch> m_watch;
    QProcess *m_hub = nullptr;
    XWindow m_main;
    XWindow m_tray;
    std::vector<std::unique_ptr<TimerRun>> m_timerRuns;
    QElapsedTimer m_sinceToolEnded; // since the last program closed here ended
};

void TstSuiteE2E::initTestCase()
{
    MOSVEL_E2E_REQUIRE(testing::hasXDisplay(), "needs an X display (scripts/test provides Xvfb with trayer)");
    MOSVEL_E2E_REQUIRE(testing::hasTray(), "needs a notification area on the X display (scripts/test starts trayer)");
    for (const char *exe : {"MosvelAssistant", "MosvelTimer", "MosvelContacts", "MosvelNotes"})
        QVERIFY2(QFileInfo(testing::programFolder() + '/' + exe).isExecutable(), exe);
}

void TstSuiteE2E::init()
{
    m_sinceToolEnded.invalidate();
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
    for (const auto &run : m_timerRuns)
        run->hub.stop();
    // The tools the hub started outlive it when it is killed.
    if (m_watch)
        m_watch->stopAll();
    m_watch.reset();
    // Each data folder gives the environment back to the one made before it.
    while (!m_timerRuns.empty())
        m_timerRuns.pop_back();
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
qint64 TstSuiteE2E::pressCardButton(const XWindow &main, int card, const QString &exe, const QList<qint64> &known)
{
    raiseMainWindow(main);
    suite::pointAt(cardButton(main, card));
    suite::clickAt(cardButton(main, card));
    return m_watch->waitForNewProcess(programFile(exe), 10000, known);
}

qint64 TstSuiteE2E::doubleClickCardRow(int card, int row, const QString &exe)
{
    // The hub fills a card again on its first 6-s tick after a program
    // started from it has ended, and the refill takes the card's chosen row
    // away: a double click that straddles it opens another record, or the
    // program's list. The double click waits until that tick has passed.
    if (m_sinceToolEnded.isValid() && m_sinceToolEnded.elapsed() < kAfterToolEndMs)
        QTest::qWait(int(kAfterToolEndMs - m_sinceToolEnded.elapsed()));
    raiseMainWindow(m_main);
    // Pointing at the card's button shows the card; a busy hub takes its
    // time to show and paint it, so the card is looked at until it stands still.
    suite::pointAt(cardButton(m_main, card));
    QImage shown = cardArea(m_main);
    const bool still = QTest::qWaitFor(
        [&] {
            QTest::qWait(300);
            const QImage now = cardArea(m_main);
            return std::exchange(shown, now) == now;
        },
        10000);
    if (!still)
        qWarning("card %d still changed after 10 s", card);
    leavePicture(QStringLiteral("card%1-row%2").arg(card).arg(row), m_main.geometry);
    const QList<qint64> before = m_watch->newProcessesOf(programFile(exe));
    // The row is chosen first, as a user's eye and hand do: a double click
    // reads the card's chosen row, and a first press that a busy hub takes
    // while the card still changes would leave none chosen. The pause keeps
    // the lone click from counting as half of the double click.
    suite::clickAt(cardRow(m_main, row));
    QTest::qWait(700);
    suite::clickAt(cardRow(m_main, row), 1, 2);
    return m_watch->waitForNewProcess(programFile(exe), 10000, before);
}

// A tool's window may have opened over the hub; with no window manager here,
// bring the hub's window up as one would when the user clicks on it.
void TstSuiteE2E::raiseMainWindow(const XWindow &main)
{
    testing::xdotool({"windowraise", main.id});
    QTest::qWait(100);
}

// The first rows of a card, right of where the card button's tooltip may
// show: pointing at the button brings the card up, and only a reload changes
// these rows while the pointer rests there.
QImage TstSuiteE2E::cardPicture(const XWindow &main, int card)
{
    raiseMainWindow(main);
    suite::pointAt(cardButton(main, card));
    QTest::qWait(300);
    return cardArea(main);
}

// The screen where the card's first rows show.
QImage TstSuiteE2E::cardArea(const XWindow &main)
{
    const QRect area(main.geometry.topLeft() + QPoint(100, 110), QSize(150, 66));
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// Combo boxes of the timer editor take no typing: open the list with the
// arrow, find the value by typing it into the list, take it with Return.
void TstSuiteE2E::chooseFromList(const XWindow &editor, QWidget &layout, QComboBox *box, int value)
{
    const QPoint centre = suite::placeOf(editor, layout, box);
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
    m_sinceToolEnded.start();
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

// A data folder with the shared database, and the hub started in it with its
// main window where the row puts it.
void TstSuiteE2E::startTimerRun(const TimerCase &c)
{
    m_timerRuns.push_back(std::make_unique<TimerRun>(c));
    TimerRun &run = *m_timerRuns.back();
    QVERIFY(run.home.makeSharedDatabase());
    run.db = SharedDb();
    // A spent timer from earlier use: the hub has a candidate, so its reminder
    // timer runs and looks again when the timers program ends.
    if (c.earlierTimer)
        QVERIFY(addSpentTimer(run.db));
    QVERIFY(SaveSettingValue(QStringLiteral("窗口参数：主窗口"), QStringLiteral("%1;%2;0;0")
                                                                      .arg(c.hubAt.x() * kTwipsPerPixel)
                                                                      .arg(c.hubAt.y() * kTwipsPerPixel)));
    platform::sql::closeAllConnections();
    QVERIFY2(run.hub.start(),
             qPrintable(run.name() + QStringLiteral(": the hub did not come up with its tray icon and main window")));
    run.cardBefore = cardPicture(run.hub.main, 1);
}

// The reminders card's button starts the timers program with no argument; its
// editor saves a one-time timer for the due minute, which the first row picks.
void TstSuiteE2E::setTimerInEditor(TimerRun &run, QDateTime &due, const QElapsedTimer &sinceFirstRow)
{
    const QString exe = QStringLiteral("MosvelTimer.exe");
    run.timers = pressCardButton(run.hub.main, 1, exe, m_watch->newProcessesOf(programFile(exe)));
    QVERIFY2(run.timers, "the reminders card's button started no timers program");
    QCOMPARE(suite::commandLineOf(run.timers).mid(1), QStringList());
    const XWindow list = suite::waitForWindowNamed(run.timers, kTimerList, 10000);
    QVERIFY2(list.viewable, "no timer list window");

    // 添加记录 opens the editor for a new timer.
    mosvel::MF listLayout;
    suite::layOutLike(listLayout, list.geometry.size());
    suite::clickAt(suite::placeOf(list, listLayout, listLayout.ZB[0]));
    const XWindow editor = suite::waitForWindowNamed(run.timers, kTimerEditor, 10000);
    QVERIFY2(editor.viewable, "no timer editor");
    const int editorHour = QTime::currentTime().hour(); // the hour the editor starts with
    mosvel::EditTimer editorLayout;
    suite::layOutLike(editorLayout, editor.geometry.size());
    suite::focusWindow(editor.id);

    suite::clickAt(suite::placeOf(editor, editorLayout, editorLayout.TXT[0]));
    suite::typeText(run.title());
    // The first row picks the next whole minute that leaves time to finish
    // every row, however busy the machine is: 25 s for the hubs' ticks and the
    // checks, and three times what the first row took to get here.
    if (!due.isValid())
        due = wholeMinuteAfter(25000 + 3 * sinceFirstRow.elapsed());
    QVERIFY2(due.date() == QDate::currentDate(), "the editor sets a time of today");
    if (due.time().hour() != editorHour)
        chooseFromList(editor, editorLayout, editorLayout.Com[0], due.time().hour());
    chooseFromList(editor, editorLayout, editorLayout.Com[1], due.time().minute());
    suite::clickAt(suite::placeOf(editor, editorLayout, editorLayout.ZB[0]));

    // The editor wrote one row of 定时器 and the list stays.
    platform::sql::Result row;
    QTRY_VERIFY2_WITH_TIMEOUT(
        (row = query(run.db, QStringLiteral("SELECT ID,sTim,nTim,Cyc,cTim,cUnit,Meth FROM 定时器 WHERE Tit=?"),
                     {run.title()}))
                .count() == 1,
        qPrintable(QStringLiteral("timers in the table: ") + timerTitles(run.db).join(QStringLiteral(" | "))
                   + QStringLiteral("; editor open: ")
                   + (suite::hasWindowNamed(run.timers, kTimerEditor) ? QStringLiteral("yes") : QStringLiteral("no"))),
        25000);
    run.id = row.value(0, 0).toInt();
    QCOMPARE(row.value(0, 1).toDateTime(), due);
    QCOMPARE(row.value(0, 2).toDateTime(), due);
    QCOMPARE(row.value(0, 3).toBool(), false);
    QCOMPARE(row.value(0, 4).toDouble(), 1.0);
    QCOMPARE(row.value(0, 5).toString(), QStringLiteral("天"));
    QCOMPARE(row.value(0, 6).toString(), QStringLiteral("声音&窗口"));
    QTRY_VERIFY(!suite::hasWindowNamed(run.timers, kTimerEditor));
    QVERIFY(suite::hasWindowNamed(run.timers, kTimerList));
    QVERIFY2(QDateTime::currentDateTime() < due.addSecs(-3), "the editor took too long for this minute");
}

// A hub reloads its reminders card at the tick that sees the timers program it
// started end; from then on its reminders wait for no timers program.
void TstSuiteE2E::waitUntilCardReloads(TimerRun &run)
{
    QTRY_VERIFY2_WITH_TIMEOUT(cardPicture(run.hub.main, 1) != run.cardBefore,
                              qPrintable(run.name() + QStringLiteral(": the reminders card was not reloaded")), 15000);
}

// One look at a timer row while the rows wait for their minute. Not before its
// time, nor while the timers program the hub started is open; then within two
// ticks of the hub's 6 s timer (one that looks again, one that fires), and the
// one-time timer is spent.
void TstSuiteE2E::watchTimerRun(TimerRun &run, const QDateTime &due)
{
    const qint64 hub = run.hub.pid();
    const QString nTimSql = QStringLiteral("SELECT nTim FROM 定时器 WHERE ID=?");
    const QDateTime now = QDateTime::currentDateTime();
    switch (run.phase) {
    case TimerRun::Quiet:
        if (now < (run.c.openPastDue ? due.addSecs(8) : due.addMSecs(-500))) {
            QVERIFY2(!reminderShown(hub), qPrintable(run.name() + QStringLiteral(": the reminder came early")));
            QVERIFY2(run.hub.running(), qPrintable(run.name() + QStringLiteral(": the hub ended")));
            return;
        }
        if (run.c.openPastDue) {
            QCOMPARE(query(run.db, nTimSql, {run.id}).value(0, 0).toDateTime(), due);
            closeProgram(run.timers, kTimerList);
        }
        run.deadline = QDateTime::currentDateTime().addSecs(15);
        run.phase = TimerRun::AwaitReminder;
        return;
    case TimerRun::AwaitReminder:
        if (!reminderShown(hub)) {
            QVERIFY2(now < run.deadline, qPrintable(run.name() + QStringLiteral(": no reminder")));
            return;
        }
        QVERIFY2(QDateTime::currentDateTime() >= due, qPrintable(run.name() + QStringLiteral(": the reminder came early")));
        leavePicture(QStringLiteral("reminder-") + run.name().replace(' ', '-'),
                     QGuiApplication::primaryScreen()->geometry());
        run.deadline = QDateTime::currentDateTime().addSecs(5);
        run.phase = TimerRun::AwaitSpent;
        return;
    case TimerRun::AwaitSpent:
        if (query(run.db, nTimSql, {run.id}).value(0, 0).toDateTime() != kSpent) {
            QVERIFY2(now < run.deadline, qPrintable(run.name() + QStringLiteral(": the timer was not spent")));
            return;
        }
        QVERIFY2(run.hub.running(), qPrintable(run.name() + QStringLiteral(": the hub ended")));
        run.phase = TimerRun::Done;
        return;
    case TimerRun::Done:
        return;
    }
}

void TstSuiteE2E::timerFromRemindersCardFires()
{
    // The editor sets whole minutes of today: keep clear of midnight.
    while (QTime::currentTime() > QTime(23, 57, 0))
        QTest::qWait(1000);
    for (const TimerCase &c : kTimerCases) {
        startTimerRun(c);
        if (QTest::currentTestFailed())
            return;
    }

    QDateTime due;
    QElapsedTimer sinceFirstRow;
    sinceFirstRow.start();
    for (const auto &run : m_timerRuns) {
        qInfo("%s", run->c.name);
        if (run->c.openPastDue) {
            for (const auto &other : m_timerRuns) {
                if (!other->c.openPastDue)
                    waitUntilCardReloads(*other);
                if (QTest::currentTestFailed())
                    return;
            }
        }
        setTimerInEditor(*run, due, sinceFirstRow);
        if (!run->c.openPastDue && !QTest::currentTestFailed())
            closeProgram(run->timers, kTimerList);
        if (QTest::currentTestFailed())
            return;
    }

    const auto allDone = [this] {
        return std::all_of(m_timerRuns.begin(), m_timerRuns.end(),
                           [](const auto &run) { return run->phase == TimerRun::Done; });
    };
    while (!allDone()) {
        for (const auto &run : m_timerRuns) {
            watchTimerRun(*run, due);
            if (QTest::currentTestFailed())
                return;
        }
        QTest::qWait(300);
    }
}

void TstSuiteE2E::newRecordsOnCardsOpenInTheirTools()
{
    // Earlier use: a spent timer (so the hub's 6 s timer runs and reloads the
    // cards), an older contact and two older notes.
    QVERIFY(addSpentTimer(CurrentDb()));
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
    const QImage contactsCard = cardPicture(m_main, 2);
    const qint64 book = pressCardButton(m_main, 2, "MosvelContacts.exe");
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
    const QImage notesCard = cardPicture(m_main, 4);
    const qint64 notesProgram = pressCardButton(m_main, 4, "MosvelNotes.exe");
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
    QTRY_VERIFY_WITH_TIMEOUT(cardPicture(m_main, 2) != contactsCard, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(cardPicture(m_main, 4) != notesCard, 10000);
    const qint64 opened = doubleClickCardRow(2, 0, "MosvelContacts.exe");
    QVERIFY2(opened, "a double click on the contacts card started no contacts program");
    QCOMPARE(suite::commandLineOf(opened).mid(1), QStringList{QString::number(contact)});
    const XWindow editor = suite::waitForWindowNamed(opened, kContactEditor, 10000);
    QVERIFY2(editor.viewable, "the contact editor did not open");
    QVERIFY(!suite::hasWindowNamed(opened, kContactsList)); // the list waits for the editor
    // The editor holds that contact: a letter typed at the end of the name is saved into it.
    contacts::EditAddr editorLayout(nullptr);
    suite::layOutLike(editorLayout, editor.geometry.size());
    suite::focusWindow(editor.id);
    suite::clickAt(suite::placeOf(editor, editorLayout, editorLayout.box(0)));
    suite::pressKey(QStringLiteral("End"));
    suite::typeText(QStringLiteral("X"));
    QTest::qWait(300);
    suite::clickAt(suite::placeOf(editor, editorLayout, editorLayout.button(0)));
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
    suite::layOutLike(notesLayout, notesWindow.geometry.size());
    QTest::qWait(300);
    suite::clickAt(suite::placeOf(notesWindow, notesLayout, notesLayout.button(2)));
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
        const qint64 pid = pressCardButton(m_main, t.card, t.exe);
        QVERIFY2(pid, t.exe);
        QVERIFY2(suite::waitForWindowNamed(pid, t.window, 10000).viewable, t.exe);
        running << pid;
    }

    if (trayMenu)
        leaveThroughTrayMenu();
    else
        leaveThroughCloseButton();
    QVERIFY(testing::waitForEnd(m_hub, 20000));
    QCOMPARE(m_hub->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_hub->exitCode(), 0);
    for (qint64 pid : running)
        QTRY_VERIFY2_WITH_TIMEOUT(!platform::processAlive(pid), qPrintable(suite::commandLineOf(pid).join(' ')), 10000);
}

MOSVEL_E2E_WIDGETS_MAIN(TstSuiteE2E)
#include "tst_suite_e2e.moc"
