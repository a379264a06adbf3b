// The main window on the offscreen platform: start-up, card switching and
// skins, launching tools with record IDs, the 6 s timer's card reloads, and
// the exit (tools stopped, state saved).
#include "hub/calculator.h"
#include "hub/calendarcard.h"
#include "hub/cardlists.h"
#include "hub/daynote.h"
#include "hub/daynoteeditor.h"
#include "hub/hubstate.h"
#include "hub/imagebutton.h"
#include "hub/mainwindow.h"
#include "hub/monthcalendar.h"
#include "hub/popmenu.h"
#include "hub/reminders.h"
#include "hub/settingswindow.h"
#include "hub/shutdown.h"
#include "hub/stacking.h"

#include "button/zbutton.h"
#include "common/about.h"
#include "common/database.h"
#include "common/helpers.h"
#include "common/settings.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QLockFile>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QLabel>
#include <QScopeGuard>
#include <QWindow>
#include <QtTest>

using namespace mosvel;
using namespace mosvel::hub;
using testing::recordedArgs;

namespace {
const QDateTime kNow(QDate(2011, 4, 2), QTime(9, 0));

// A program folder of stand-in tools that record their arguments.
class ToolFolder {
public:
    ToolFolder()
    {
        m_saved = qgetenv("MOSVEL_PROGRAM_DIR");
        const QString bin = QString::fromLocal8Bit(m_saved);
        QFile::link(bin + "/PIC", m_dir.path() + "/PIC");
        qputenv("MOSVEL_PROGRAM_DIR", m_dir.path().toLocal8Bit());
    }
    ~ToolFolder()
    {
        for (const QString &name : m_tools)
            platform::terminateProcessesOfFile(m_dir.path() + '/' + name);
        qputenv("MOSVEL_PROGRAM_DIR", m_saved);
    }
    void add(const QString &name)
    {
        QVERIFY(QFile::copy(TOOLPROBE_PATH, m_dir.path() + '/' + name));
        QFile::setPermissions(m_dir.path() + '/' + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_tools << name;
    }
    QString path(const QString &name) const { return m_dir.path() + '/' + name; }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
    QStringList m_tools;
};

// Counts the paint events a window and its controls receive.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *window)
    {
        window->installEventFilter(this);
        for (QWidget *w : window->findChildren<QWidget *>())
            w->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            painted << static_cast<QWidget *>(watched);
        return false;
    }
    QList<QWidget *> painted;
};

// Runs the window's queued repaints.
void settlePainting()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace

class TstShellMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startLoadsOnlyTheImagePluginItNeeds();
    void startLoadsNoSoundLibrary();
    void notesUpgradeOnce();
    void notesUpgradeWholeOrNotAtAll();
    void secondInstanceSaysSo();
    void startupCard_data();
    void startupCard();
    void cardButtonsAndSkins();
    void hiddenCardBuiltWhenFirstShown_data();
    void hiddenCardBuiltWhenFirstShown();
    void rowDoubleClickPassesId_data();
    void rowDoubleClickPassesId();
    void wtmReloadsCardWhenToolEnds();
    void wtmRunsForALaunchedToolWithoutReminders();
    void closeButtonNoKeepsRunning();
    void snapBackOnlyFromOwnWindows_data();
    void snapBackOnlyFromOwnWindows();
    void ownWindowsRaisedAboveMainWindow();
    void clockLabelShowsThreeLines();
    void weatherLineShowsWhole_data();
    void weatherLineShowsWhole();
    void weatherTryWithoutReportPaintsNothing_data();
    void weatherTryWithoutReportPaintsNothing();
    void weatherCityReadOnceUntilChanged_data();
    void weatherCityReadOnceUntilChanged();
    void clockRefreshPaintsOnlyWhatShows();
    void degreeSignIsDrawn_data();
    void degreeSignIsDrawn();
    void exitStopsToolsAndSavesState();
    void exitNeverEndsToolsStillOpen_data();
    void exitNeverEndsToolsStillOpen();
    void exitAsksAboutTypedDayNote_data();
    void exitAsksAboutTypedDayNote();
    void logoutWhileQuestionShows_data();
    void logoutWhileQuestionShows();
    void traySwitchesStored();
    void aboutWindowButtons();
    void missingPicFolderKeepsDesign();
    void chatLink_data();
    void chatLink();
    void menuOpeningNothingCanOpenIsTold_data();
    void menuOpeningNothingCanOpenIsTold();

private:
    testing::TempHome *m_home = nullptr;
    testing::MessageRecorder *m_messages = nullptr;
    platform::FakeClock m_clock{kNow};
    platform::ScopedClock *m_scoped = nullptr;
    MainWindow *m_mf = nullptr;
    bool m_ended = false;

    MainWindow *load()
    {
        m_mf = new MainWindow;
        m_mf->setEndProgram([this] { m_ended = true; });
        if (!m_mf->Form_Load())
            return nullptr;
        m_mf->show();
        return m_mf;
    }
};

void TstShellMainWindow::init()
{
    m_home = new testing::TempHome;
    QVERIFY(m_home->makeSharedDatabase());
    m_messages = new testing::MessageRecorder;
    m_clock.set(kNow);
    m_scoped = new platform::ScopedClock(&m_clock);
    m_ended = false;
}

void TstShellMainWindow::cleanup()
{
    if (m_mf && !m_ended) {
        Hub().ExitRequested = true; // no pause
        m_mf->Form_Unload();
    }
    delete m_mf;
    m_mf = nullptr;
    ReleaseSingleInstance();
    delete m_scoped;
    delete m_messages;
    delete m_home;
}

// The start reads its pictures by their own formats: Qt reads PNG itself,
// so no image plugin is loaded but the one for the skins' GIFs (asked to
// guess, Qt loads all of them to ask each about a PNG).
void TstShellMainWindow::startLoadsOnlyTheImagePluginItNeeds()
{
    const auto loadedImagePlugins = [] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            return QStringList{QStringLiteral("(no maps)")};
        QStringList names;
        for (const QByteArray &line : maps.readAll().split('\n'))
            if (line.contains("/imageformats/"))
                names << QFileInfo(QString::fromLocal8Bit(line.mid(line.indexOf('/')))).fileName();
        names.removeDuplicates();
        return names;
    };
    QVERIFY2(loadedImagePlugins().isEmpty(), "runs before anything else in this process reads a picture");
    QVERIFY(load());
    QVERIFY(!m_mf->Com(1)->pixmap().isNull());
    for (const QString &plugin : loadedImagePlugins())
        QCOMPARE(plugin, QStringLiteral("libqgif.so"));
}

// The sound libraries (Qt Multimedia and some twenty under it) are loaded
// at the first sound, not with every start.
void TstShellMainWindow::startLoadsNoSoundLibrary()
{
    QVERIFY(load());
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY(!mapped.contains("libQt6Multimedia"));
    QVERIFY(!mapped.contains("libpulse"));
}

void TstShellMainWindow::notesUpgradeOnce()
{
    // An old notes table without MTime.
    QVERIFY(ExecuteSql("DROP TABLE 便笺"));
    QVERIFY(ExecuteSql("CREATE TABLE 便笺 (ID INTEGER PRIMARY KEY AUTOINCREMENT, Tit TEXT, Con TEXT)"));
    QVERIFY(ExecuteSql("INSERT INTO 便笺(Tit,Con) VALUES('甲',''),('乙','')"));
    UpgradeNotesTable();
    QVERIFY(TableFields("便笺").contains("MTime"));
    Recordset rs = OpenRecordset("SELECT MTime FROM 便笺");
    QCOMPARE(rs.RecordCount(), 2);
    for (; !rs.EOF_(); rs.MoveNext())
        QCOMPARE(rs.Field("MTime").toDateTime(), kNow);
    CloseRecordset(rs);
    // The next start finds the field and changes nothing.
    m_clock.advanceSecs(3600);
    UpgradeNotesTable();
    QCOMPARE(LookupValue("便笺", "甲", "Tit", "MTime").toDateTime(), kNow);
}

void TstShellMainWindow::notesUpgradeWholeOrNotAtAll()
{
    QVERIFY(ExecuteSql("DROP TABLE 便笺"));
    QVERIFY(ExecuteSql("CREATE TABLE 便笺 (ID INTEGER PRIMARY KEY AUTOINCREMENT, Tit TEXT, Con TEXT)"));
    QVERIFY(ExecuteSql("INSERT INTO 便笺(Tit,Con) VALUES('甲',''),('乙','')"));
    // Filling the new field fails: the field is not left behind empty.
    QVERIFY(ExecuteSql("CREATE TRIGGER refuse BEFORE UPDATE ON 便笺 BEGIN SELECT RAISE(ABORT, 'busy'); END"));
    UpgradeNotesTable();
    QVERIFY(!TableFields("便笺").contains("MTime"));
    // So the next start upgrades the notes after all.
    QVERIFY(ExecuteSql("DROP TRIGGER refuse"));
    UpgradeNotesTable();
    QCOMPARE(LookupValue("便笺", "乙", "Tit", "MTime").toDateTime(), kNow);
}

void TstShellMainWindow::secondInstanceSaysSo()
{
    // The first hub holds the lock in the data folder.
    QLockFile first(m_home->file("MosvelAssistant.lock"));
    QVERIFY(first.tryLock(0));
    QVERIFY(!CheckSingleInstance());
    QCOMPARE(m_messages->texts, QStringList{QStringLiteral("该软件已经在运行(0)！")});
    first.unlock();
    m_messages->clear();
    QVERIFY(CheckSingleInstance());
    QVERIFY(m_messages->texts.isEmpty());
    // Its lock file is the user's alone.
    QCOMPARE(QFile::permissions(m_home->file("MosvelAssistant.lock"))
                 & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
}

void TstShellMainWindow::startupCard_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("card");
    QTest::newRow("nothing stored") << "" << 3;
    QTest::newRow("calculator") << "5" << 5;
    QTest::newRow("no press last time") << "-1" << 2;
}

void TstShellMainWindow::startupCard()
{
    QFETCH(QString, stored);
    QFETCH(int, card);
    if (!stored.isEmpty())
        QVERIFY(SaveSettingValue("主窗口卡片编号", stored));
    QVERIFY(load());
    QCOMPARE(m_mf->shownCard(), card);
    QCOMPARE(m_mf->windowTitle(), QStringLiteral("MosvelAssistant1.13"));
    QCOMPARE(m_mf->size(), QSize(263, 388));
    QVERIFY(m_mf->SetFront.isActive());
    QVERIFY(m_mf->TSR.isActive());
    QCOMPARE(Hub().CurrentCard, -1);
}

void TstShellMainWindow::cardButtonsAndSkins()
{
    QVERIFY(load());
    const QString pic = QDir(platform::programFile("PIC")).absolutePath();
    QVERIFY2(QFileInfo::exists(pic + "/BIMG1.gif"), qPrintable(pic));
    QCOMPARE(QFileInfo(m_mf->Com(1)->shownFile()).fileName(), QStringLiteral("BIMG1.gif"));
    // Pointing at a card button shows its card at once.
    emit m_mf->Com(6)->MouseMove(6);
    QCOMPARE(m_mf->shownCard(), 6);
    QCOMPARE(QFileInfo(m_mf->Com(6)->shownFile()).fileName(), QStringLiteral("BIMG6_1.gif"));
    // Pressing 1 then 4: 1 back to normal, 4 pressed, CurrentCard 4.
    emit m_mf->Com(1)->MouseDown(1, 1);
    QCOMPARE(Hub().CurrentCard, 1);
    emit m_mf->Com(4)->MouseDown(4, 1);
    QCOMPARE(QFileInfo(m_mf->Com(1)->shownFile()).fileName(), QStringLiteral("BIMG1.gif"));
    QCOMPARE(QFileInfo(m_mf->Com(4)->shownFile()).fileName(), QStringLiteral("BIMG4_2.gif"));
    QCOMPARE(Hub().CurrentCard, 4);
    // The close button: pressed, then its hover look after release; no card change.
    emit m_mf->Com(0)->MouseDown(0, 1);
    QCOMPARE(QFileInfo(m_mf->Com(0)->shownFile()).fileName(), QStringLiteral("CLOSE3.gif"));
    emit m_mf->Com(0)->MouseUp(0, 1);
    QCOMPARE(QFileInfo(m_mf->Com(0)->shownFile()).fileName(), QStringLiteral("CLOSE2.gif"));
    QCOMPARE(Hub().CurrentCard, 4);
    // Once the pointer is away the hover check restores the normal look.
    m_mf->TInButton_Timer();
    QVERIFY(!m_mf->TInButton.isActive());
    QCOMPARE(Hub().HoveredControl, nullptr);
}

void TstShellMainWindow::hiddenCardBuiltWhenFirstShown_data()
{
    QTest::addColumn<int>("card");
    QTest::addColumn<QString>("insert"); // a row added after the start
    QTest::addColumn<int>("column");     // where its text shows on the card
    QTest::addColumn<QString>("text");
    QTest::newRow("reminders") << 1 << "INSERT INTO 定时器(Tit,nTim) VALUES('新提醒','2011-04-03 09:00:00')" << 3
                               << "新提醒";
    QTest::newRow("contacts") << 2 << "INSERT INTO 通讯录(Name,DAT) VALUES('王五','2011-04-02 08:00:00')" << 1
                              << "王五";
    QTest::newRow("notes") << 4 << "INSERT INTO 便笺(Tit,MTime) VALUES('新便笺','2011-04-02 08:00:00')" << 2
                           << "新便笺";
    QTest::newRow("calculator") << 5 << "" << -1 << "";
    QTest::newRow("look-ups") << 6 << "" << -1 << "";
    QTest::newRow("calendar") << 7 << "" << -1 << "";
}

// Only the card on screen is built at start; another card is built when it
// is first shown, its list then filled with the rows of that moment.
void TstShellMainWindow::hiddenCardBuiltWhenFirstShown()
{
    QFETCH(int, card);
    QFETCH(QString, insert);
    QFETCH(int, column);
    QFETCH(QString, text);
    // The look-up card is the web services' (not linked here): a stand-in
    // counts when it is made.
    int lookupCardsMade = 0;
    const auto madeLookupCard = std::exchange(MainServices().createLookupCard, [&](QWidget *parent) {
        ++lookupCardsMade;
        return new QLabel(QStringLiteral("look-ups"), parent);
    });
    const auto restore = qScopeGuard([&] { MainServices().createLookupCard = madeLookupCard; });
    QVERIFY(load());
    QCOMPARE(m_mf->shownCard(), 3);
    QVERIFY(m_mf->Frm(3)->findChild<RecordGrid *>());
    QCOMPARE(lookupCardsMade, 0);
    for (int other : {1, 2, 4, 5, 6, 7})
        QVERIFY2(m_mf->Frm(other)->findChildren<QWidget *>().isEmpty(), qPrintable(QString::number(other)));
    if (!insert.isEmpty())
        QVERIFY(ExecuteSql(insert));

    emit m_mf->Com(card)->MouseMove(card);
    QCOMPARE(m_mf->shownCard(), card);
    const QList<QWidget *> content = m_mf->Frm(card)->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    QCOMPARE(content.size(), 1);
    QVERIFY(content.first()->isVisible());
    QCOMPARE(content.first()->geometry(), m_mf->Frm(card)->rect());
    if (card <= 4) {
        RecordGrid *g = m_mf->MSF(card);
        QCOMPARE(g, content.first());
        bool found = false;
        for (int row = g->FixedRows(); row < g->Rows(); ++row)
            found = found || g->TextMatrix(row, column) == text;
        QVERIFY2(found, qPrintable(text));
    } else if (card == 6) {
        QCOMPARE(lookupCardsMade, 1);
        QCOMPARE(qobject_cast<QLabel *>(content.first())->text(), QStringLiteral("look-ups"));
    } else if (card == 7) {
        RecordGrid *g = m_mf->calendarCard()->grid();
        QVERIFY(g->Rows() - g->FixedRows() >= 5);
        QCOMPARE(g->TextMatrix(g->FixedRows(), 1).isEmpty(), false);
    } else {
        QCOMPARE(static_cast<QWidget *>(m_mf->calculatorCard()), content.first());
    }
}

void TstShellMainWindow::rowDoubleClickPassesId_data()
{
    QTest::addColumn<int>("card");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("selectRow");
    QTest::newRow("timers, selected row") << 1 << "MosvelTimer" << true;
    QTest::newRow("timers, no data row") << 1 << "MosvelTimer" << false;
    QTest::newRow("contacts") << 2 << "MosvelContacts" << true;
    QTest::newRow("work") << 3 << "MosvelWorklog" << true;
    QTest::newRow("notes") << 4 << "MosvelNotes" << true;
}

void TstShellMainWindow::rowDoubleClickPassesId()
{
    QFETCH(int, card);
    QFETCH(QString, tool);
    QFETCH(bool, selectRow);
    // A first row that is not the wanted one, so the ID comes from the selection.
    QVERIFY(ExecuteSql("INSERT INTO 定时器(Tit,nTim) VALUES('甲','2011-04-03 09:00:00'),('乙','2011-04-04 09:00:00')"));
    QVERIFY(ExecuteSql("INSERT INTO 通讯录(Name,DAT) VALUES('甲','2011-04-03 09:00:00'),('乙','2011-04-01 09:00:00')"));
    QVERIFY(ExecuteSql("INSERT INTO 工作记录(SD,ED,Con,Sta) VALUES('2011-04-01 09:00:00','2011-04-01 18:00:00','甲','尚未完成'),"
                       "('2011-04-01 09:00:00','2011-04-02 18:00:00','乙','尚未完成')"));
    QVERIFY(ExecuteSql("INSERT INTO 便笺(Tit,MTime) VALUES('甲','2011-04-03 09:00:00'),('乙','2011-04-01 09:00:00')"));
    ToolFolder tools;
    tools.add(tool);
    QVERIFY(load());
    RecordGrid *g = m_mf->MSF(card);
    QCOMPARE(g->Rows(), 4);
    if (selectRow)
        g->setRow(3); // the second data row: record 2
    else
        g->setRow(1); // the title row
    m_mf->MSF_DblClick(card);
    QTRY_COMPARE(recordedArgs(*m_home, tool), selectRow ? QStringLiteral("2") : QStringLiteral("0"));
    QVERIFY(card != 1 || Hub().TimersLaunched);
    QVERIFY(card != 2 || Hub().ContactsLaunched);
    QVERIFY(card != 3 || Hub().WorklogLaunched);
    QVERIFY(card != 4 || Hub().NotesLaunched);
}

void TstShellMainWindow::wtmReloadsCardWhenToolEnds()
{
    ToolFolder tools;
    tools.add("MosvelContacts");
    QVERIFY(load());
    QCOMPARE(m_mf->MSF(2)->Rows(), 2);
    QVERIFY(m_mf->launchCardTool(2) > 0);
    QTRY_VERIFY(!platform::userProcessesOfFile(tools.path("MosvelContacts")).isEmpty());
    QVERIFY(ExecuteSql("INSERT INTO 通讯录(Name,DAT) VALUES('王五','2011-04-02 08:00:00')"));
    m_mf->WTM_Timer(); // still open: nothing reloads
    QCOMPARE(m_mf->MSF(2)->Rows(), 2);
    QVERIFY(Hub().ContactsLaunched);
    platform::terminateProcessesOfFile(tools.path("MosvelContacts"));
    QTRY_VERIFY(platform::userProcessesOfFile(tools.path("MosvelContacts")).isEmpty());
    // The test runs in a process view of its own: no other copy can be seen.
    QVERIFY(!IsProcessRunning("MosvelContacts.exe"));
    m_mf->WTM_Timer();
    QCOMPARE(m_mf->MSF(2)->Rows(), 3);
    QCOMPARE(m_mf->MSF(2)->TextMatrix(2, 1), QStringLiteral("王五"));
    QVERIFY(!Hub().ContactsLaunched);
}

// With nothing to remind of, the 6 s tick is off; a tool started from a card
// switches it on so its end is noticed, and it goes off again after that.
void TstShellMainWindow::wtmRunsForALaunchedToolWithoutReminders()
{
    ToolFolder tools;
    tools.add("MosvelTimer");
    QVERIFY(load());
    QVERIFY(!m_mf->WTM.isActive());
    QVERIFY(m_mf->launchCardTool(1) > 0);
    QVERIFY(m_mf->WTM.isActive());
    QTRY_VERIFY(!platform::userProcessesOfFile(tools.path("MosvelTimer")).isEmpty());
    m_mf->WTM_Timer();
    QVERIFY(m_mf->WTM.isActive());
    // The user saved a first timer, then closed the timers program.
    QVERIFY(ExecuteSql("INSERT INTO 定时器(Tit,sTim,nTim,Cyc) VALUES('第一个',?,?,0)",
                       {QDateTime(QDate(2011, 4, 2), QTime(10, 0)), QDateTime(QDate(2011, 4, 2), QTime(10, 0))}));
    platform::terminateProcessesOfFile(tools.path("MosvelTimer"));
    QTRY_VERIFY(platform::userProcessesOfFile(tools.path("MosvelTimer")).isEmpty());
    // The test runs in a process view of its own: no other copy can be seen.
    QVERIFY(!IsProcessRunning("MosvelTimer.exe"));
    m_mf->WTM_Timer();
    QVERIFY(!Hub().TimersLaunched);
    QCOMPARE(PendingReminder().RecordID, 1);
    QVERIFY(m_mf->WTM.isActive()); // now it waits for the new timer
    // A tool with no reminder behind it: the tick stops once it has ended.
    QVERIFY(ExecuteSql("DELETE FROM 定时器"));
    FindNextReminder();
    QVERIFY(!m_mf->WTM.isActive());
    tools.add("MosvelNotes");
    QVERIFY(m_mf->launchCardTool(4) > 0);
    QVERIFY(m_mf->WTM.isActive());
    platform::terminateProcessesOfFile(tools.path("MosvelNotes"));
    QTRY_VERIFY(platform::userProcessesOfFile(tools.path("MosvelNotes")).isEmpty());
    // The test runs in a process view of its own: no other copy can be seen.
    QVERIFY(!IsProcessRunning("MosvelNotes.exe"));
    m_mf->WTM_Timer();
    QVERIFY(!m_mf->WTM.isActive());
}

void TstShellMainWindow::closeButtonNoKeepsRunning()
{
    QVERIFY(load());
    m_messages->answers << MsgResult::No;
    m_mf->Com_Click(0);
    QCOMPARE(m_messages->texts.value(0), QStringLiteral("您确定要退出软件？"));
    QVERIFY(!Hub().ExitRequested);
    QVERIFY(!m_ended);
    QVERIFY(m_mf->SetFront.isActive());
    // Yes leaves at once (no pause) and ends the program.
    m_messages->answers << MsgResult::Yes;
    m_mf->Com_Click(0);
    QVERIFY(m_ended);
    QVERIFY(!m_mf->SetFront.isActive());
    QVERIFY(!m_mf->TSR.isActive());
    QVERIFY(!m_mf->WTM.isActive());
}

void TstShellMainWindow::snapBackOnlyFromOwnWindows_data()
{
    QTest::addColumn<bool>("fromOwnWindow");
    QTest::addColumn<bool>("snapsBack");
    QTest::newRow("back from the hub's month window") << true << true;
    QTest::newRow("back from another program") << false << false;
}

void TstShellMainWindow::snapBackOnlyFromOwnWindows()
{
    QFETCH(bool, fromOwnWindow);
    QFETCH(bool, snapsBack);
    QVERIFY(SaveSettingValue("窗口参数：主窗口", "3000;1500;0;0"));
    QVERIFY(load());
    const QPoint stored(200, 100);
    QCOMPARE(m_mf->pos(), stored);
    m_mf->activateWindow();
    QTRY_VERIFY(m_mf->isActiveWindow());

    QWidget *calendar = ShowMonthCalendar();
    QTRY_VERIFY(calendar->isActiveWindow());
    if (!fromOwnWindow) {
        // The user goes to another program: the window system reports that
        // no window of the hub has the focus.
        emit qApp->focusWindowChanged(nullptr);
    }
    // Meanwhile the main window was dragged away.
    const QPoint dragged = stored + QPoint(150, 90);
    m_mf->move(dragged);
    m_mf->activateWindow();
    QTRY_VERIFY(m_mf->isActiveWindow());
    QCOMPARE(m_mf->pos(), snapsBack ? stored : dragged);
    delete calendar;
}

void TstShellMainWindow::ownWindowsRaisedAboveMainWindow()
{
    QVERIFY(load());
    QVERIFY(m_mf->ownWindows());
    QWidget *calendar = ShowMonthCalendar();
    QWidget dialog(nullptr, Qt::Dialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    QMenu menu;
    menu.addAction(QStringLiteral("x"));
    menu.popup(QPoint(10, 10));
    QTRY_VERIFY(menu.isVisible());
    // Raised in this order: the main window first, its own windows after it,
    // the modal window and the open menu last.
    QCOMPARE(m_mf->ownWindows()->ownWindows(), (QList<QWidget *>{calendar, &dialog, &menu}));
    // Window managers keep them above the main window.
    QCOMPARE(calendar->windowHandle()->transientParent(), m_mf->windowHandle());
    QCOMPARE(dialog.windowHandle()->transientParent(), m_mf->windowHandle());
    menu.close();
    dialog.close();
    QCOMPARE(m_mf->ownWindows()->ownWindows(), QList<QWidget *>{calendar});
    delete calendar;
}

void TstShellMainWindow::clockLabelShowsThreeLines()
{
    // 1 October 2020: a long lunar line and two festivals.
    m_clock.set(QDateTime(QDate(2020, 10, 1), QTime(23, 59, 58)));
    QVERIFY(load());
    m_mf->wtmTag() = QStringLiteral("0");
    m_mf->SetFront_Timer();
    QLabel *clock = m_mf->LFW(1);
    QVERIFY(clock->isVisible());
    const QStringList lines = clock->text().split(QRegularExpression(QStringLiteral("\\r?\\n")));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(2), QStringLiteral("节日:中秋节国庆节"));
    const QFontMetrics fm(clock->font());
    QVERIFY(clock->height() >= 3 * fm.lineSpacing());
    for (const QString &line : lines)
        QVERIFY2(fm.horizontalAdvance(line) <= clock->width(), qPrintable(line));
    // Nothing lies over it: the cards below, the CPU line and the weather beside.
    QVERIFY(clock->geometry().bottom() < m_mf->Frm(1)->geometry().top());
    QVERIFY(!clock->geometry().intersects(m_mf->LFW(2)->geometry()));
    QVERIFY(!clock->geometry().intersects(m_mf->FW(0)->geometry()));
    const QString dir = qEnvironmentVariable("MOSVEL_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        m_mf->grab().save(QDir(dir).filePath(QStringLiteral("hub-banner.png")));
}

void TstShellMainWindow::weatherLineShowsWhole_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<bool>("twoPictures");
    QTest::newRow("turning weather, frost")
        << QStringLiteral("乌鲁木齐\r\n天气:多云-小雨\r\n气温:-12--3℃\r\n风力:东北风3-4级") << true;
    QTest::newRow("one weather") << QStringLiteral("北京\r\n天气:晴\r\n气温:12-20℃\r\n风力:北风3级") << false;
}

// The report's lines show whole, each on its own line ("℃" included), and
// the pictures stand beside the text, over none of it and inside the window.
void TstShellMainWindow::weatherLineShowsWhole()
{
    QFETCH(QString, report);
    QFETCH(bool, twoPictures);
    const auto saved = MainServices().showWeather;
    MainServices().showWeather = [&](QLabel *pic0, QLabel *pic1, QLabel *, const QString &) {
        QPixmap sun(40, 40);
        sun.fill(Qt::yellow);
        pic0->setPixmap(sun);
        if (twoPictures)
            pic1->setPixmap(sun);
        return report;
    };
    QVERIFY(load());
    m_mf->show();
    m_mf->tsrTag() = QStringLiteral("0");
    m_mf->TSR_Timer();
    MainServices().showWeather = saved;
    QLabel *line = m_mf->LFW(0);
    QVERIFY(line->isVisible());
    QCOMPARE(line->text(), report);
    const QFontMetrics fm(line->font());
    const QStringList lines = report.split(QStringLiteral("\r\n"));
    QVERIFY(line->height() >= lines.size() * fm.lineSpacing());
    for (const QString &l : lines)
        QVERIFY2(fm.horizontalAdvance(l) <= line->width(), qPrintable(l));
    const QRect window = m_mf->rect();
    QVERIFY(window.contains(line->geometry()));
    for (int i = 0; i < (twoPictures ? 2 : 1); ++i) {
        const QRect pic = m_mf->FW(i)->geometry();
        QVERIFY2(!pic.intersects(line->geometry()), qPrintable(QString::number(i)));
        QVERIFY(window.contains(pic));
        QVERIFY(pic.width() >= 16);
    }
    QVERIFY(line->geometry().bottom() < m_mf->Frm(1)->geometry().top());
    QVERIFY(!line->geometry().intersects(m_mf->LFW(1)->geometry()));
    QVERIFY(!line->geometry().intersects(m_mf->LFW(2)->geometry()));
    const QString dir = qEnvironmentVariable("MOSVEL_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        m_mf->grab().save(QDir(dir).filePath(QStringLiteral("hub-weather-%1.png").arg(QTest::currentDataTag())));
}

void TstShellMainWindow::weatherTryWithoutReportPaintsNothing_data()
{
    QTest::addColumn<bool>("displayOn");
    QTest::newRow("weather display on") << true;
    QTest::newRow("weather display off") << false;
}

// A weather try that brings no report (no city set, no connection) leaves
// the weather lines hidden as they were: nothing on the window is painted
// again, every 20 s all day long.
void TstShellMainWindow::weatherTryWithoutReportPaintsNothing()
{
    QFETCH(bool, displayOn);
    const auto saved = MainServices().showWeather;
    auto restore = qScopeGuard([&] { MainServices().showWeather = saved; });
    int tries = 0;
    // As the fetch does when it makes no report: clears and hides the lines.
    MainServices().showWeather = [&](QLabel *pic0, QLabel *pic1, QLabel *label, const QString &) {
        ++tries;
        for (QLabel *l : {pic0, pic1, label}) {
            if (l != label)
                l->clear();
            l->hide();
        }
        label->setText(QString());
        return QString();
    };
    QVERIFY(load());
    QVERIFY(QTest::qWaitForWindowExposed(m_mf));
    if (m_mf->popMenu()->mDispFore->isChecked() != displayOn)
        m_mf->popMenu()->mDispFore->trigger();
    m_mf->tsrTag() = QStringLiteral("0");
    m_mf->TSR_Timer(); // the first try
    settlePainting();
    PaintCounter counter(m_mf);
    for (int tick = 0; tick < 4; ++tick) // the next try comes on the fourth tick
        m_mf->TSR_Timer();
    settlePainting();
    QCOMPARE(tries, 2);
    QVERIFY(m_mf->TSR.isActive());
    for (QLabel *l : {m_mf->LFW(0), m_mf->FW(0), m_mf->FW(1)})
        QVERIFY(l->isHidden());
    QCOMPARE(counter.painted.size(), 0);
}

void TstShellMainWindow::weatherCityReadOnceUntilChanged_data()
{
    QTest::addColumn<QString>("change"); // how the hub learns of the new city
    QTest::addColumn<QString>("nextTryCity");
    QTest::newRow("no word of it: the tries keep the city read") << "none" << "宜昌市";
    QTest::newRow("a new city chosen") << "restart" << "武汉市";
    QTest::newRow("a database restored") << "forget" << "武汉市";
}

// The weather tries (every 20 s until a report comes) read the city once,
// not a settings row each try; a new city is read when one is chosen or the
// database is restored.
void TstShellMainWindow::weatherCityReadOnceUntilChanged()
{
    QFETCH(QString, change);
    QFETCH(QString, nextTryCity);
    const auto saved = MainServices().showWeather;
    auto restore = qScopeGuard([&] { MainServices().showWeather = saved; });
    QStringList cities;
    MainServices().showWeather = [&](QLabel *, QLabel *, QLabel *, const QString &city) {
        cities << city;
        return QString();
    };
    QVERIFY(SaveSettingValue(QStringLiteral("城市"), QStringLiteral("宜昌市")));
    QVERIFY(load());
    m_mf->tsrTag() = QStringLiteral("0");
    m_mf->TSR_Timer(); // the first try
    QCOMPARE(cities, QStringList({QStringLiteral("宜昌市")}));
    QVERIFY(SaveSettingValue(QStringLiteral("城市"), QStringLiteral("武汉市")));
    if (change == QLatin1String("restart"))
        m_mf->restartWeather();
    else if (change == QLatin1String("forget"))
        m_mf->forgetWeatherCity();
    QVERIFY(m_mf->TSR.isActive());
    for (int tick = 0; tick < 4; ++tick) // the next try comes on the fourth tick
        m_mf->TSR_Timer();
    QCOMPARE(cities, QStringList({QStringLiteral("宜昌市"), nextTryCity}));
}

// A clock refresh repaints the clock line once, with the window's
// background and the controls that show something in its place: no control
// that shows nothing is painted along.
void TstShellMainWindow::clockRefreshPaintsOnlyWhatShows()
{
    QVERIFY(load());
    QVERIFY(QTest::qWaitForWindowExposed(m_mf));
    m_mf->wtmTag() = QStringLiteral("0");
    m_mf->SetFront_Timer();
    settlePainting();
    QLabel *clock = m_mf->LFW(1);
    QVERIFY(clock->isVisible());
    const QString before = clock->text();
    PaintCounter counter(m_mf);
    m_clock.advanceSecs(5);
    m_mf->wtmTag() = QStringLiteral("100");
    m_mf->SetFront_Timer();
    settlePainting();
    QVERIFY(clock->text() != before);
    QCOMPARE(counter.painted.count(clock), 1);
    QCOMPARE(counter.painted.count(m_mf), 1);
    for (QWidget *w : std::as_const(counter.painted)) {
        QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
        if (auto *label = qobject_cast<QLabel *>(w))
            QVERIFY2(!label->text().isEmpty() || !label->pixmap().isNull(), qPrintable(w->objectName()));
    }
    // The same second again: nothing to repaint.
    counter.painted.clear();
    m_mf->wtmTag() = QStringLiteral("200");
    m_mf->SetFront_Timer();
    settlePainting();
    QCOMPARE(counter.painted.size(), 0);
}

void TstShellMainWindow::degreeSignIsDrawn_data()
{
    QTest::addColumn<int>("line"); // LFW index
    QTest::addColumn<QString>("text");
    QTest::newRow("weather") << 0 << QStringLiteral("北京\r\n天气:晴\r\n气温:12-20℃\r\n风力:北风3级");
    QTest::newRow("CPU") << 2 << QStringLiteral("CPU温度:45℃");
}

// "℃" shows on the weather and CPU lines in the hub's own face: the place
// where the sign stands holds ink, as much as a digit's place does.
void TstShellMainWindow::degreeSignIsDrawn()
{
    QFETCH(int, line);
    QFETCH(QString, text);
    // The face the hub program sets for itself.
    const QFont appFont = QApplication::font();
    QFont hubFont(QStringLiteral("WenQuanYi Micro Hei"));
    hubFont.setPointSize(9);
    QApplication::setFont(hubFont);
    const auto restore = qScopeGuard([&] { QApplication::setFont(appFont); });
    QVERIFY(load());
    QLabel *label = m_mf->LFW(line);
    label->setText(text);
    label->resize(label->sizeHint().expandedTo(label->size()));
    const QImage shot = label->grab().toImage();
    const QFontMetrics fm(label->font());
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    int row = 0;
    while (!lines.at(row).contains(QStringLiteral("℃")))
        ++row;
    const QString before = lines.at(row).left(lines.at(row).indexOf(QStringLiteral("℃")));
    // Ink: pixels unlike the label's empty corner.
    const QRgb empty = shot.pixel(shot.width() - 1, shot.height() - 1);
    const auto inkIn = [&](const QRect &r) {
        int ink = 0;
        for (int y = r.top(); y <= r.bottom() && y < shot.height(); ++y)
            for (int x = r.left(); x <= r.right() && x < shot.width(); ++x)
            {
                const QRgb p = shot.pixel(x, y);
                ink += std::max({qAbs(qRed(p) - qRed(empty)), qAbs(qGreen(p) - qGreen(empty)),
                                 qAbs(qBlue(p) - qBlue(empty)), qAbs(qAlpha(p) - qAlpha(empty))})
                       > 16;
            }
        return ink;
    };
    const int top = row * fm.lineSpacing();
    const QRect sign(fm.horizontalAdvance(before), top, fm.horizontalAdvance(QStringLiteral("℃")), fm.lineSpacing());
    const QString digit = before.right(1);
    const QRect digitPlace(fm.horizontalAdvance(before.chopped(1)), top, fm.horizontalAdvance(digit), fm.lineSpacing());
    const QString dir = qEnvironmentVariable("MOSVEL_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        shot.save(QDir(dir).filePath(QStringLiteral("hub-degree-%1.png").arg(QTest::currentDataTag())));
    QVERIFY(inkIn(digitPlace) > 0);
    QVERIFY2(inkIn(sign) >= inkIn(digitPlace) / 2,
             qPrintable(QStringLiteral("℃ %1, %2 %3").arg(inkIn(sign)).arg(digit).arg(inkIn(digitPlace))));
}

void TstShellMainWindow::exitStopsToolsAndSavesState()
{
    ToolFolder tools;
    tools.add("MosvelTimer");
    tools.add("MosvelNotes");
    tools.add("MosvelFinance");
    QVERIFY(load());
    const qint64 timer = platform::startProgram(tools.path("MosvelTimer"));
    const qint64 notes = platform::startProgram(tools.path("MosvelNotes"));
    const qint64 finance = platform::startProgram(tools.path("MosvelFinance"));
    QVERIFY(timer && notes && finance);
    QTRY_VERIFY(!platform::userProcessesOfFile(tools.path("MosvelTimer")).isEmpty()
                && !platform::userProcessesOfFile(tools.path("MosvelNotes")).isEmpty());
    emit m_mf->Com(5)->MouseDown(5, 1);
    m_mf->move(300, 200);
    m_mf->MSF(1)->setColWidth(3, 2345);
    m_mf->popMenu()->m_Exit->trigger(); // the tray menu's 退出: no question
    QVERIFY(m_ended);
    QVERIFY(m_messages->texts.isEmpty());
    QTRY_VERIFY(platform::userProcessesOfFile(tools.path("MosvelTimer")).isEmpty());
    QTRY_VERIFY(platform::userProcessesOfFile(tools.path("MosvelNotes")).isEmpty());
    QTest::qWait(200);
    QVERIFY(platform::processAlive(finance)); // bookkeeping is never stopped
    QCOMPARE(SettingValue("主窗口卡片编号"), QStringLiteral("5"));
    QCOMPARE(SettingValue("窗口参数：主窗口"), QStringLiteral("4500;3000;3945;5820"));
    QVERIFY(SettingValue("列宽：MF.MSF(1)").endsWith(QStringLiteral("〗★〖2345")));
    for (int card : {2, 3, 4, 7})
        QVERIFY2(!SettingValue(QStringLiteral("列宽：MF.MSF(%1)").arg(card)).isEmpty(), qPrintable(QString::number(card)));
}

void TstShellMainWindow::exitNeverEndsToolsStillOpen_data()
{
    QTest::addColumn<bool>("logout");
    QTest::newRow("退出: the exit stops, the card names the tools") << false;
    QTest::newRow("logout: the hub ends, the tools are left to the session") << true;
}

void TstShellMainWindow::exitNeverEndsToolsStillOpen()
{
    QFETCH(bool, logout);
    ToolFolder tools;
    for (const char *tool : {"MosvelTimer", "MosvelNotes", "MosvelProjects"})
        tools.add(tool);
    // A tool that says nothing is given this long before it counts as open.
    platform::setSuiteSetting(QStringLiteral("Hub/ToolCloseWaitMs"), 300);
    QVERIFY(load());
    const qint64 timer = platform::startProgram(tools.path("MosvelTimer")); // closes when asked
    qputenv("MOSVEL_TOOLPROBE_STAYS", "1");
    const qint64 notes = platform::startProgram(tools.path("MosvelNotes"));
    const qint64 planner = platform::startProgram(tools.path("MosvelProjects"));
    qunsetenv("MOSVEL_TOOLPROBE_STAYS");
    const auto endProbes = qScopeGuard([&] {
        platform::killProcess(notes);
        platform::killProcess(planner);
    });
    QVERIFY(timer && notes && planner);
    for (const char *tool : {"MosvelTimer", "MosvelNotes", "MosvelProjects"})
        QTRY_VERIFY(recordedArgs(*m_home, tool) != QStringLiteral("<none>")); // running, its answer to SIGTERM set

    if (logout)
        m_mf->endForLogout();
    else
        m_mf->popMenu()->m_Exit->trigger();

    QTRY_VERIFY(!platform::processAlive(timer)); // asked, and it closed
    QCOMPARE(m_ended, logout);
    if (logout) {
        QVERIFY(m_messages->texts.isEmpty());
    } else {
        QCOMPARE(m_messages->texts, QStringList{QStringLiteral("以下程序仍在运行，请先关闭：便笺、Mosvel项目管理")});
        QVERIFY(m_mf->isVisible());
        QVERIFY(m_mf->SetFront.isActive());
        QVERIFY(!Hub().ExitRequested);
    }
    // The hub ends no tool itself, whatever the tool did with the request.
    QTest::qWait(500);
    QVERIFY(platform::processAlive(notes));
    QVERIFY(platform::processAlive(planner));

    if (!logout) {
        // Once the user has closed them, 退出 goes all the way.
        platform::killProcess(notes);
        platform::killProcess(planner);
        QTRY_VERIFY(!platform::processAlive(notes) && !platform::processAlive(planner));
        m_messages->clear();
        m_mf->popMenu()->m_Exit->trigger();
        QVERIFY(m_ended);
        QVERIFY(m_messages->texts.isEmpty());
    }
}

void TstShellMainWindow::exitAsksAboutTypedDayNote_data()
{
    QTest::addColumn<bool>("logout");
    QTest::addColumn<MsgResult>("answer");
    QTest::addColumn<QString>("stored"); // the day's note afterwards
    QTest::addColumn<bool>("ends");      // the hub ended; otherwise the editor stays with the text
    const struct {
        const char *name;
        MsgResult answer;
        const char *stored;
        bool ends;
    } answers[] = {{"是", MsgResult::Yes, "grandma birthday", true},
                   {"否", MsgResult::No, "", true},
                   {"取消", MsgResult::Cancel, "", false}};
    for (bool logout : {false, true})
        for (const auto &a : answers)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(logout ? "logout" : "退出", QString::fromUtf8(a.name))))
                << logout << a.answer << QString::fromUtf8(a.stored) << a.ends;
}

void TstShellMainWindow::exitAsksAboutTypedDayNote()
{
    QFETCH(bool, logout);
    QFETCH(MsgResult, answer);
    QFETCH(QString, stored);
    QFETCH(bool, ends);
    ToolFolder tools;
    tools.add("MosvelTimer");
    QVERIFY(load());
    const qint64 timer = platform::startProgram(tools.path("MosvelTimer"));
    QVERIFY(timer);
    const auto endProbe = qScopeGuard([&] { platform::killProcess(timer); });
    QTRY_VERIFY(recordedArgs(*m_home, "MosvelTimer") != QStringLiteral("<none>"));
    DayNoteEditor *e = OpenDayNoteEditor(QStringLiteral("10-24"), QStringLiteral("九月初九"));
    QVERIFY(QTest::qWaitForWindowExposed(e));
    auto *box = e->findChild<QPlainTextEdit *>(QStringLiteral("MEM"));
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("grandma birthday"));
    m_messages->answers << answer;

    if (logout)
        m_mf->endForLogout();
    else
        m_mf->popMenu()->m_Exit->trigger();

    QCOMPARE(m_messages->texts.value(0), QStringLiteral("日历备注已经被修改，是否需要保存？"));
    QCOMPARE(LoadDayNote(QStringLiteral("10-24")), stored);
    QCOMPARE(m_ended, ends);
    if (ends)
        return;
    // Kept open: the exit stopped before any tool was asked to close.
    QCOMPARE(CurrentDayNoteEditor(), e);
    QVERIFY(e->isVisible());
    QCOMPARE(e->noteText(), QStringLiteral("grandma birthday"));
    QVERIFY(m_mf->isVisible());
    QVERIFY(m_mf->SetFront.isActive());
    QVERIFY(!Hub().ExitRequested);
    QCOMPARE(m_messages->texts.size(), 1);
    QTest::qWait(500);
    QVERIFY(platform::processAlive(timer));
    // Once the note is dealt with, 退出 goes all the way.
    m_messages->clear();
    m_messages->answers << MsgResult::Yes;
    m_mf->popMenu()->m_Exit->trigger();
    QVERIFY(m_ended);
    QCOMPARE(LoadDayNote(QStringLiteral("10-24")), QStringLiteral("grandma birthday"));
    QTRY_VERIFY(!platform::processAlive(timer));
}

void TstShellMainWindow::logoutWhileQuestionShows_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("asking"); // what brought the first question
    QTest::addColumn<QString>("answer"); // to the question asked again
    const struct {
        const char *window, *asking;
    } cases[] = {{"日历备注", "close box"}, {"日历备注", "按农历"}, {"系统设置", "close box"}, {"定时关机设置", "close box"}};
    for (const auto &c : cases)
        for (const char *answer : {"是", "否", "取消"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3")
                                         .arg(QString::fromUtf8(c.window), QString::fromUtf8(c.asking),
                                              QString::fromUtf8(answer))))
                << QString::fromUtf8(c.window) << QString::fromUtf8(c.asking) << QString::fromUtf8(answer);
}

// A logout comes while a hub window's "save?" question is on screen: the
// question goes as 取消, the window asks again once that question's loop has
// ended, and the answer to the second question decides. Real message boxes,
// answered by a click.
void TstShellMainWindow::logoutWhileQuestionShows()
{
    QFETCH(QString, window);
    QFETCH(QString, asking);
    QFETCH(QString, answer);
    QVERIFY(load());
    const QString question = window + QStringLiteral("已经被修改，是否需要保存？");
    const QString dayNote = QStringLiteral("grandma birthday");
    const QString daily = ShutdownSettingText(true, QTime(22, 30));
    auto stored = [&]() -> QString {
        if (window == "日历备注")
            return LoadDayNote(QStringLiteral("10-24"));
        return SettingValue(window == "系统设置" ? QStringLiteral("城市") : kShutdownSetting);
    };
    const QString before = stored();
    const QString typedValue = window == "日历备注" ? dayNote : window == "系统设置" ? QStringLiteral("武汉市") : daily;
    QVERIFY(before != typedValue);

    QPointer<QWidget> w;
    if (window == "日历备注") {
        DayNoteEditor *e = OpenDayNoteEditor(QStringLiteral("10-24"), QStringLiteral("九月初九"));
        w = e;
        QVERIFY(QTest::qWaitForWindowExposed(e));
        auto *box = e->findChild<QPlainTextEdit *>(QStringLiteral("MEM"));
        box->setFocus();
        QTest::keyClicks(box, dayNote);
    } else if (window == "系统设置") {
        auto *settings = new SettingsWindow;
        w = settings;
        settings->show();
        QVERIFY(QTest::qWaitForWindowExposed(settings));
        settings->cityBox()->setEditText(QStringLiteral("武汉市"));
    } else {
        ShutDownSet *shutdown = ShowShutdownSettings(&m_mf->popMenu()->PCShutDown);
        w = shutdown;
        QVERIFY(QTest::qWaitForWindowExposed(shutdown));
        shutdown->Op[1]->setChecked(true);
        shutdown->Op[2]->setChecked(true);
        shutdown->TT->setFocus();
        shutdown->TT->selectAll();
        QTest::keyClicks(shutdown->TT, QStringLiteral("22:30:00"));
    }
    const auto closeAfter = qScopeGuard([&] {
        if (w) {
            m_messages->answers << MsgResult::No;
            w->close();
        }
    });

    // The real boxes from here on; the user reads each one.
    const MessageHandler recorder = SetMessageHandler(nullptr);
    const auto restore = qScopeGuard([&] { SetMessageHandler(recorder); });
    QStringList asked;
    int stage = 0; // 0: before the first question, 1: logout sent, 2: answered
    QTimer user;
    user.setInterval(50);
    connect(&user, &QTimer::timeout, this, [&] {
        QMessageBox *shown = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<QMessageBox *>(top); b && b->isVisible() && !b->property("seen").toBool())
                shown = b;
        if (!shown)
            return;
        shown->setProperty("seen", true);
        asked << shown->text();
        if (stage == 0) {
            stage = 1;
            m_mf->endForLogout(); // what SIGTERM to the hub runs
        } else if (stage == 1) {
            stage = 2;
            const auto button = answer == "是" ? QMessageBox::Yes : answer == "否" ? QMessageBox::No : QMessageBox::Cancel;
            shown->button(button)->click();
        }
    });
    user.start();
    // The question comes, and the logout behind it.
    if (asking == "按农历")
        QTest::mouseClick(w->findChild<QRadioButton *>(QStringLiteral("Op1")), Qt::LeftButton);
    else
        w->close();

    QTRY_COMPARE_WITH_TIMEOUT(stage, 2, 15000);
    user.stop();
    QCOMPARE(asked, (QStringList{question, question}));
    const bool kept = answer == "取消";
    QTRY_COMPARE_WITH_TIMEOUT(m_ended, !kept, 10000);
    QCOMPARE(stored(), answer == "是" ? typedValue : before);
    if (!kept) {
        QTRY_VERIFY(!w || !w->isVisible());
        return;
    }
    // Kept: the window with what was typed, and the hub as it was.
    QTest::qWait(500);
    QVERIFY(!m_ended);
    QVERIFY(w && w->isVisible());
    if (window == "日历备注") {
        // Still on the day's Gregorian note, which the text was typed for.
        QCOMPARE(static_cast<DayNoteEditor *>(w.data())->currentKey(), QStringLiteral("10-24"));
        QCOMPARE(static_cast<DayNoteEditor *>(w.data())->noteText(), dayNote);
    }
    else if (window == "系统设置")
        QCOMPARE(static_cast<SettingsWindow *>(w.data())->cityBox()->currentText(), QStringLiteral("武汉市"));
    else
        QCOMPARE(static_cast<ShutDownSet *>(w.data())->TT->text(), QStringLiteral("22:30:00"));
    QVERIFY(m_mf->isVisible());
    QVERIFY(m_mf->SetFront.isActive());
    QVERIFY(!Hub().ExitRequested);
}

void TstShellMainWindow::traySwitchesStored()
{
    QVERIFY(SaveSettingValue("显示：CPU温度", "0")); // any other value is off
    QVERIFY(load());
    PopMenu *pm = m_mf->popMenu();
    QVERIFY(pm->mSynTime->isChecked());
    QVERIFY(pm->mTimeBroad->isChecked());
    QVERIFY(pm->TimeBroad.isActive());
    QVERIFY(!pm->mDispCPU->isChecked());
    pm->mTimeBroad->trigger();
    QVERIFY(!pm->TimeBroad.isActive());
    QCOMPARE(SettingValue("整点报时设置"), QStringLiteral("False"));
    pm->mDispFore->trigger();
    QCOMPARE(SettingValue("显示：天气预报"), QStringLiteral("False"));
    QVERIFY(m_mf->LFW(0)->isHidden() && m_mf->FW(0)->isHidden() && m_mf->FW(1)->isHidden());
    pm->mDispFore->trigger();
    QCOMPARE(SettingValue("显示：天气预报"), QString());
    QVERIFY(!m_mf->LFW(0)->isHidden());
}

void TstShellMainWindow::aboutWindowButtons()
{
    QPointer<Rightform> about = Rightform::showAbout();
    QVERIFY(about);
    QCOMPARE(about->windowTitle(), QStringLiteral("版权说明"));
    QCOMPARE(about->ZB(0)->caption(), QStringLiteral("退  出"));
    QCOMPARE(about->ZB(4)->caption(), QStringLiteral("使 用 手 册"));
    // Two presses before the 10 ms tick: only the second one's action runs.
    emit about->ZB(4)->MouseDown(1, 0, 0, 0);
    emit about->ZB(0)->MouseDown(1, 0, 0, 0);
    QCOMPARE(about->tcomTag, QStringLiteral("0"));
    QVERIFY(about->TCom.isActive());
    QTRY_VERIFY(!about);
    // The tools' form: one button "确  定", kept above other windows.
    Rightform tool(Rightform::Kind::Tool, "MosvelProjects", "2.0");
    QCOMPARE(tool.ZB(0)->caption(), QStringLiteral("确  定"));
    QVERIFY(!tool.ZB(4));
    QVERIFY(tool.windowFlags() & Qt::WindowStaysOnTopHint);
}

void TstShellMainWindow::missingPicFolderKeepsDesign()
{
    QTemporaryDir empty;
    const QByteArray saved = qgetenv("MOSVEL_PROGRAM_DIR");
    qputenv("MOSVEL_PROGRAM_DIR", empty.path().toLocal8Bit());
    const bool loaded = load();
    qputenv("MOSVEL_PROGRAM_DIR", saved);
    QVERIFY(loaded);
    ImageButton *b = m_mf->Com(2);
    QVERIFY(!b->pixmap().isNull()); // the design picture
    qputenv("MOSVEL_PROGRAM_DIR", empty.path().toLocal8Bit());
    emit b->MouseMove(2);
    emit b->MouseDown(2, 1);
    qputenv("MOSVEL_PROGRAM_DIR", saved);
    QVERIFY(b->shownFile().isEmpty());
    QVERIFY(!b->pixmap().isNull());
    QCOMPARE(m_mf->shownCard(), 2);
    // The labels still take their hover colour (&H48FF: red 255, green 72).
    m_mf->TInButton.stop();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(m_mf->LFW(1), &enter);
    QCOMPARE(m_mf->LFW(1)->palette().color(QPalette::WindowText), QColor(255, 72, 0));
    m_mf->TInButton_Timer(); // the pointer is elsewhere: back to &HFFD0D0
    QCOMPARE(m_mf->LFW(1)->palette().color(QPalette::WindowText), QColor(208, 208, 255));
}

void TstShellMainWindow::chatLink_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("link");
    QTest::newRow("digits") << "12345678" << "tencent://message/?uin=12345678&Site=&Menu=yes";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("anything else is refused") << "123&Menu=x" << "";
}

void TstShellMainWindow::chatLink()
{
    QFETCH(QString, number);
    QFETCH(QString, link);
    QCOMPARE(ChatLink(number), link);
}

// 使用说明 and QQ临时对话 on a desktop with nothing that opens files or
// links (no handler, no launcher on the search path): the user is told
// what could not be opened.
void TstShellMainWindow::menuOpeningNothingCanOpenIsTold_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("told");
    QTest::newRow("使用说明") << "使用说明"
                          << QStringLiteral("无法打开文件“%1”：本机没有可以打开它的程序。")
                                 .arg(platform::programFile(QStringLiteral("Help.html")));
    QTest::newRow("QQ临时对话")
        << "QQ临时对话"
        << QStringLiteral("无法打开链接“tencent://message/?uin=12345678&Site=&Menu=yes”：本机没有可以打开它的程序。");
}

void TstShellMainWindow::menuOpeningNothingCanOpenIsTold()
{
    QFETCH(QString, item);
    QFETCH(QString, told);
    QVERIFY(QFileInfo::exists(platform::programFile(QStringLiteral("Help.html"))));
    QVERIFY(load());
    PopMenu *pm = m_mf->popMenu();
    QAction *action = item == QStringLiteral("使用说明") ? pm->mHelp : pm->mQQDialog;
    QCOMPARE(action->text(), item);
    // The number asked for the chat, typed and confirmed.
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QInputDialog *>(w); box && box->isVisible()) {
                box->setTextValue(QStringLiteral("12345678"));
                box->accept();
            }
    });
    answer.start(20);
    QTemporaryDir emptyFolder;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(emptyFolder.path()));
    action->trigger();
    qputenv("PATH", path);
    QCOMPARE(m_messages->texts, QStringList{told});
}

QTEST_MAIN(TstShellMainWindow)
#include "tst_shell_mainwindow.moc"
