/*
 * Tests the hub's reminder logic inside the test process, against a fake clock and a fake sound
 * device. FindNextReminder picks the earliest candidate from the timer table 定时器 and the work-log
 * table 工作记录 and remembers it as PendingReminder. CheckReminderDue opens a ReminderWindow once the
 * current second is past that time, and moves the row on. Acknowledging the window stops the alarm
 * and runs the search again. Each test calls FindNextReminder before CheckReminderDue. init gives
 * each test a fresh home and database, the fakes and a recorder for the reminder timer switch;
 * cleanup removes them again.
 */
#include "hub/reminders.h"
#include "hub/reminderwindow.h"
#include "hub/hubstate.h"
#include "hub/backup.h"
#include "hub/popmenu.h"
#include "hub/traymenuservices.h"
#include "common/filedialog.h"

#include "common/helpers.h"

#include "common/database.h"
#include "common/settings.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/sound.h"
#include "testing/testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace mosvel;

namespace {

// Parses only the exact "yyyy-MM-dd HH:mm:ss" form; any other text gives an invalid QDateTime,
// which would make the comparisons fail.
QDateTime at(const char *text) { return QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd HH:mm:ss"); }

// Inserts one timer row. The QVariant parameters let a test store SQL NULL for the next time, the
// periodic flag, the count or the unit. Returns the new ID, or -1 when the insert fails, so
// callers check for id > 0.
int addTimer(const QString &title, const QVariant &next, const QVariant &periodic, const QVariant &count,
             const QVariant &unit, const QString &method = QStringLiteral("声音&窗口"),
             const QString &memo = QStringLiteral("备忘"))
{
    const auto r = RunSql(QStringLiteral("INSERT INTO 定时器 (Tit, nTim, Cyc, cTim, cUnit, Meth, Mem) VALUES (?,?,?,?,?,?,?)"),
                          {title, next, periodic, count, unit, method, memo});
    return r.ok ? int(r.lastInsertId) : -1;
}

// Inserts one work-log row, with the bound values in the same order as the column list. A null
// start lets a test build a record that can never become a candidate. Returns the new ID, or -1 on
// failure.
int addWork(const QVariant &start, const QVariant &end, const QString &status, int remind,
            const QString &content = QStringLiteral("写周报"), const QString &remark = QStringLiteral("下午交"))
{
    const auto r = RunSql(QStringLiteral("INSERT INTO 工作记录 (SD, ED, Con, Mem, Sta, Rem) VALUES (?,?,?,?,?,?)"),
                          {start, end, content, remark, status, remind});
    return r.ok ? int(r.lastInsertId) : -1;
}

// Reads one column of one row by ID. The table and column names are joined straight into the SQL,
// so pass only literal names.
QVariant field(const QString &table, int id, const QString &name)
{
    const auto r = RunSql(QStringLiteral("SELECT ") + name + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ID=?"),
                          {id});
    return r.value(0, 0);
}

// Only a visible ReminderWindow counts. A window that was closed but not yet deleted is hidden, so
// it is not found here; closedPopUpCountsUntilDestroyed relies on this.
ReminderWindow *openWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *r = qobject_cast<ReminderWindow *>(w); r && r->isVisible())
            return r;
    return nullptr;
}

// The alarm file the tests expect when no 闹铃铃声 setting is saved.
QString alarmFile()
{
    return QDir(platform::programFolder()).filePath(QStringLiteral("wav/闹铃1.wav"));
}

} // namespace

class TstReminders : public QObject {
    Q_OBJECT
private:
    // A fresh home folder with its own shared database for every test. cleanup resets it last,
    // after the fakes are unregistered.
    std::unique_ptr<testing::TempHome> m_home;
    // Set to 2026-03-05 10:00:00 in init; most test rows count as due or not due against that
    // second.
    std::unique_ptr<platform::FakeClock> m_clock;
    std::unique_ptr<platform::FakeSoundDevice> m_sound;
    // Every value passed to the reminder timer switch, in order; tests check the whole list or
    // only its last entry.
    QList<bool> m_switches;

    // Presses "知 道 了" and lets the window go.
    static void acknowledge(ReminderWindow *w)
    {
        // The QPointer turns null only when the window is deleted, so the wait below ends on
        // destruction, not just on hiding.
        QPointer<ReminderWindow> guard(w);
        auto *button = w->findChild<QWidget *>(QStringLiteral("Pic"));
        QVERIFY(button);
        QTest::mousePress(button, Qt::LeftButton);
        QTRY_VERIFY(guard.isNull());
    }

private slots:
    // The database comes first because the rows are added to it. The clock and the sound device
    // are installed before any reminder code runs, so that no real device is touched.
    void init()
    {
        m_home = std::make_unique<testing::TempHome>();
        QVERIFY(m_home->makeSharedDatabase());
        m_clock = std::make_unique<platform::FakeClock>(at("2026-03-05 10:00:00"));
        platform::setClock(m_clock.get());
        m_sound = std::make_unique<platform::FakeSoundDevice>();
        platform::setSoundDevice(m_sound.get());
        m_switches.clear();
        SetReminderTimerSwitch([this](bool on) { m_switches << on; });
    }
    void cleanup()
    {
        // Closes any pop-up a test left open. The posted deferred deletes are then run, so that no
        // window is left over into the next test.
        CloseReminder();
        QTRY_VERIFY(!openWindow());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The switch callback captures this, so it is cleared before the fixture's members go.
        SetReminderTimerSwitch(nullptr);
        platform::setSoundDevice(nullptr);
        platform::setClock(nullptr);
        m_home.reset();
    }

    // Worked rows: daily from 03-02 08:00 at 03-05 10:00 steps whole days, from the old time and
    // not from now, to 03-06 08:00. 31 January plus one month becomes 28 February. Every 2 hours
    // from 09:15 at 12:00 passes 11:15 and lands on 13:15, the first step after now.
    void duePeriodicTimerFiresOnceAndMovesOn_data()
    {
        QTest::addColumn<QDateTime>("next");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("moved");
        QTest::newRow("daily, three days missed") << at("2026-03-02 08:00:00") << 1 << "天" << at("2026-03-05 10:00:00")
                                                  << at("2026-03-06 08:00:00");
        QTest::newRow("31 January + 1 month") << at("2026-01-31 07:00:00") << 1 << "月" << at("2026-01-31 07:00:06")
                                              << at("2026-02-28 07:00:00");
        QTest::newRow("every 2 hours") << at("2026-03-05 09:15:00") << 2 << "时" << at("2026-03-05 12:00:00")
                                       << at("2026-03-05 13:15:00");
    }
    void duePeriodicTimerFiresOnceAndMovesOn()
    {
        QFETCH(QDateTime, next);
        QFETCH(int, count);
        QFETCH(QString, unit);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, moved);
        m_clock->set(now);
        const int id = addTimer(QStringLiteral("交电费"), next, true, count, unit);
        QVERIFY(id > 0);

        // The search finds the due timer and turns the reminder timer on exactly once.
        FindNextReminder();
        QCOMPARE(PendingReminder().SourceTable, QStringLiteral("定时器"));
        QCOMPARE(PendingReminder().RecordID, id);
        QCOMPARE(PendingReminder().DueTime, next);
        QCOMPARE(m_switches, QList<bool>({true}));

        // The row is moved on as soon as the pop-up opens, before the user acknowledges it; the
        // switch is turned off while the window is up.
        CheckReminderDue();
        ReminderWindow *w = openWindow();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("有事要做啦！"));
        // The label joins the title and the memo with CR LF pairs.
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("Lbl"))->text(),
                 QStringLiteral("定时：  交电费\r\n\r\n备注：  备忘"));
        QCOMPARE(m_switches.last(), false);
        QCOMPARE(field(QStringLiteral("定时器"), id, QStringLiteral("nTim")).toDateTime(), moved);

        // The alarm plays, and starts again after it ends, until the window goes.
        QTRY_COMPARE(m_sound->played, QStringList({alarmFile()}));
        QVERIFY(m_sound->isPlaying());
        // finish() ends the fake playback; the window starts the same file again, which makes the
        // played list grow to two.
        m_sound->finish();
        QTRY_COMPARE(m_sound->played.size(), 2);
        QVERIFY(m_sound->isPlaying());

        // A second tick while the pop-up is open fires nothing.
        CheckReminderDue();
        const QWidgetList tops = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(tops.begin(), tops.end(),
                               [](QWidget *x) { return qobject_cast<ReminderWindow *>(x) && x->isVisible(); }),
                 1);

        // After acknowledging, the sound has stopped and the search found the same timer again at
        // its moved time, which is still in the future.
        acknowledge(w);
        QVERIFY(!m_sound->isPlaying());
        const int playedBefore = m_sound->played.size();
        // The search ran again once the window had gone: the same timer, now in the future.
        QCOMPARE(m_switches.last(), true);
        QCOMPARE(PendingReminder().RecordID, id);
        QCOMPARE(PendingReminder().DueTime, moved);
        CheckReminderDue();
        QVERIFY(!openWindow());
        // Waits 600 ms to show that nothing plays again once the window is gone.
        QTest::qWait(600);
        QCOMPARE(m_sound->played.size(), playedBefore);
    }

    // A one-time timer is spent by setting its next time to 2100-01-01 00:00; the row stays in the
    // table.
    void oneTimeTimerIsSpentAndStays()
    {
        const int id = addTimer(QStringLiteral("开会"), at("2026-03-05 09:59:00"), false, 0, QStringLiteral("天"));
        FindNextReminder();
        CheckReminderDue();
        QVERIFY(openWindow());
        QCOMPARE(field(QStringLiteral("定时器"), id, QStringLiteral("nTim")).toDateTime(), at("2100-01-01 00:00:00"));
        acknowledge(openWindow());
        // A spent timer stays a candidate in 2100, so WTM keeps running.
        QCOMPARE(PendingReminder().RecordID, id);
        // A spent row is still a candidate, so the reminder timer stays wanted.
        QCOMPARE(ReminderTimerWanted(), true);
    }

    // Rows that cannot be stepped: a zero or negative count, a unit outside the known ones, a null
    // unit, a null count or a null periodic flag. Each one still pops up and is then spent like a
    // one-time timer.
    void periodicRowsThatCannotStepAreSpent_data()
    {
        QTest::addColumn<QVariant>("count");
        QTest::addColumn<QVariant>("unit");
        QTest::addColumn<QVariant>("periodic");
        QTest::newRow("count 0") << QVariant(0) << QVariant(QStringLiteral("天")) << QVariant(true);
        QTest::newRow("negative count") << QVariant(-2) << QVariant(QStringLiteral("月")) << QVariant(true);
        QTest::newRow("unknown unit") << QVariant(3) << QVariant(QStringLiteral("秒")) << QVariant(true);
        QTest::newRow("no unit") << QVariant(1) << QVariant() << QVariant(true);
        QTest::newRow("no count") << QVariant() << QVariant(QStringLiteral("天")) << QVariant(true);
        QTest::newRow("no periodic flag") << QVariant(1) << QVariant(QStringLiteral("天")) << QVariant();
    }
    void periodicRowsThatCannotStepAreSpent()
    {
        QFETCH(QVariant, count);
        QFETCH(QVariant, unit);
        QFETCH(QVariant, periodic);
        const int id = addTimer(QStringLiteral("导入的"), at("2026-03-01 08:00:00"), periodic, count, unit);
        QVERIFY(id > 0);
        FindNextReminder();
        CheckReminderDue();
        QVERIFY(openWindow());
        QCOMPARE(field(QStringLiteral("定时器"), id, QStringLiteral("nTim")).toDateTime(), at("2100-01-01 00:00:00"));
    }

    // An open work-log record with Rem=1 fires once. Firing sets Rem to 0 and uses the fixed
    // method 窗口&声音. After acknowledging, no candidate is left: RecordID is -1 and the switch is
    // off.
    void dueOpenWorklogRecordFiresOnce()
    {
        const int id = addWork(at("2026-03-05 09:30:00"), at("2026-03-05 17:00:00"), QStringLiteral("部分完成"), 1);
        FindNextReminder();
        QCOMPARE(PendingReminder().SourceTable, QStringLiteral("工作记录"));
        QCOMPARE(PendingReminder().RecordID, id);
        CheckReminderDue();
        ReminderWindow *w = openWindow();
        QVERIFY(w);
        QCOMPARE(w->text(), QStringLiteral("工作：  2026-03-05 09:30:00--2026-03-05 17:00:00\r\n内容：  写周报\r\n\r\n备注：  下午交"));
        QCOMPARE(w->method(), QStringLiteral("窗口&声音"));
        QCOMPARE(field(QStringLiteral("工作记录"), id, QStringLiteral("Rem")).toInt(), 0);
        QTRY_VERIFY(!m_sound->played.isEmpty());
        acknowledge(w);
        QCOMPARE(PendingReminder().RecordID, -1);
        QCOMPARE(m_switches.last(), false);
    }

    // Rows: status done, status cancelled, Rem 0, and a null start. None of them is a candidate.
    void worklogRecordsThatNeverFire_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("remind");
        QTest::addColumn<QVariant>("start");
        QTest::newRow("done") << "已经完成" << 1 << QVariant(at("2026-03-05 09:00:00"));
        QTest::newRow("cancelled") << "因故取消" << 1 << QVariant(at("2026-03-05 09:00:00"));
        QTest::newRow("no reminder asked") << "尚未完成" << 0 << QVariant(at("2026-03-05 09:00:00"));
        QTest::newRow("no start time") << "尚未完成" << 1 << QVariant();
    }
    void worklogRecordsThatNeverFire()
    {
        QFETCH(QString, status);
        QFETCH(int, remind);
        QFETCH(QVariant, start);
        QVERIFY(addWork(start, at("2026-03-05 18:00:00"), status, remind) > 0);
        // A timer without a next time makes no candidate either.
        QVERIFY(addTimer(QStringLiteral("空"), QVariant(), true, 1, QStringLiteral("天")) > 0);
        FindNextReminder();
        QCOMPARE(PendingReminder().RecordID, -1);
        // With no candidate at all, the search turns the timer off once and never turns it on.
        QCOMPARE(m_switches, QList<bool>({false}));
        CheckReminderDue();
        QVERIFY(!openWindow());
    }

    // Both items fall due at 09:00; the work-log record wins the tie, and the timer comes next.
    void tieGoesToTheWorkLog()
    {
        const QDateTime when = at("2026-03-05 09:00:00");
        const int timer = addTimer(QStringLiteral("同时"), when, false, 0, QStringLiteral("天"));
        const int work = addWork(when, at("2026-03-05 12:00:00"), QStringLiteral("尚未完成"), 1);
        FindNextReminder();
        QCOMPARE(PendingReminder().SourceTable, QStringLiteral("工作记录"));
        QCOMPARE(PendingReminder().RecordID, work);
        CheckReminderDue();
        QVERIFY(openWindow()->text().startsWith(QStringLiteral("工作：")));
        acknowledge(openWindow());
        // The timer follows on the next tick after the pop-up has gone.
        QCOMPARE(PendingReminder().SourceTable, QStringLiteral("定时器"));
        QCOMPARE(PendingReminder().RecordID, timer);
        CheckReminderDue();
        QVERIFY(openWindow()->text().startsWith(QStringLiteral("定时：")));
    }

    // Due means strictly later: at 10:00:00 an item due at 10:00:00 neither fires nor changes; one
    // second later it fires.
    void itemAtTheCurrentSecondIsNotYetDue()
    {
        const int id = addTimer(QStringLiteral("准点"), at("2026-03-05 10:00:00"), false, 0, QStringLiteral("天"));
        FindNextReminder();
        CheckReminderDue();
        QVERIFY(!openWindow());
        QCOMPARE(field(QStringLiteral("定时器"), id, QStringLiteral("nTim")).toDateTime(), at("2026-03-05 10:00:00"));
        m_clock->advanceSecs(1);
        CheckReminderDue();
        QVERIFY(openWindow());
    }

    // The pending timer is deleted behind the hub's back. The tick shows no window and no message,
    // and searches again, finding the later timer.
    void vanishedRecordShowsNothingAndSearchesAgain()
    {
        const int gone = addTimer(QStringLiteral("删掉的"), at("2026-03-05 08:00:00"), false, 0, QStringLiteral("天"));
        const int later = addTimer(QStringLiteral("以后的"), at("2026-03-06 08:00:00"), false, 0, QStringLiteral("天"));
        FindNextReminder();
        QCOMPARE(PendingReminder().RecordID, gone);
        QVERIFY(ExecuteSql(QStringLiteral("DELETE FROM 定时器 WHERE ID=?"), {gone}));
        testing::MessageRecorder messages;
        CheckReminderDue();
        QVERIFY(!openWindow());
        QVERIFY(messages.texts.isEmpty());
        QCOMPARE(PendingReminder().RecordID, later);
    }

    void closedPopUpCountsUntilDestroyed()
    {
        const int id = addTimer(QStringLiteral("每天"), at("2026-03-02 08:00:00"), true, 1, QStringLiteral("天"));
        FindNextReminder();
        CheckReminderDue();
        QPointer<ReminderWindow> w = openWindow();
        QVERIFY(w);
        QCOMPARE(field(QStringLiteral("定时器"), id, QStringLiteral("nTim")).toDateTime(), at("2026-03-06 08:00:00"));
        // Closed, but not yet gone: a tick in between must not show it again.
        w->close();
        QVERIFY(w);
        CheckReminderDue();
        QVERIFY(!w->isVisible());
        QVERIFY(!openWindow());
        // Once the window is deleted, the pending item is the moved row at 03-06 08:00, which is
        // not yet due.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());
        QCOMPARE(PendingReminder().DueTime, at("2026-03-06 08:00:00"));
        CheckReminderDue();
        QVERIFY(!openWindow());
    }

    // Each change makes the remembered item stale: a later time, Rem cleared, status done, or a
    // later start.
    void rowChangedSinceTheSearchDoesNotFire_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("change");
        QTest::newRow("timer moved later") << "定时器" << "UPDATE 定时器 SET nTim='2026-03-09 08:00:00' WHERE ID=?";
        QTest::newRow("work record no longer reminds") << "工作记录" << "UPDATE 工作记录 SET Rem=0 WHERE ID=?";
        QTest::newRow("work record done") << "工作记录" << "UPDATE 工作记录 SET Sta='已经完成' WHERE ID=?";
        QTest::newRow("work record moved later") << "工作记录" << "UPDATE 工作记录 SET SD='2026-03-09 08:00:00' WHERE ID=?";
    }
    void rowChangedSinceTheSearchDoesNotFire()
    {
        QFETCH(QString, table);
        QFETCH(QString, change);
        const bool timer = table == QStringLiteral("定时器");
        const int id = timer ? addTimer(QStringLiteral("早先"), at("2026-03-05 09:00:00"), false, 0, QStringLiteral("天"))
                             : addWork(at("2026-03-05 09:00:00"), at("2026-03-05 18:00:00"), QStringLiteral("尚未完成"), 1);
        FindNextReminder();
        QCOMPARE(PendingReminder().RecordID, id);
        QVERIFY(ExecuteSql(change, {id}));
        // Read after the change, so the compare below shows that the tick did not write to the
        // row.
        const QVariant before = field(table, id, timer ? QStringLiteral("nTim") : QStringLiteral("Rem"));
        CheckReminderDue();
        QVERIFY(!openWindow());
        QCOMPARE(field(table, id, timer ? QStringLiteral("nTim") : QStringLiteral("Rem")), before);
        // The item was searched again.
        QVERIFY(PendingReminder().RecordID != id || PendingReminder().DueTime == at("2026-03-09 08:00:00"));
    }

    void restoreSearchesAgainAndKeepsTheRestoredTimer_data()
    {
        QTest::addColumn<bool>("throughTrayMenu");
        QTest::newRow("tray menu restore") << true;
        QTest::newRow("restore behind the hub's back") << false;
    }
    // The backup holds ID 1 as a one-time timer due tomorrow. The database is then changed so that
    // the same ID is due today, and the hub remembers that. A restore, from the tray menu or
    // called directly, must replace the remembered item with the restored row, and that row fires
    // only at its own time.
    void restoreSearchesAgainAndKeepsTheRestoredTimer()
    {
        QFETCH(bool, throughTrayMenu);
        // The backup holds timer 1 as a one-time timer for tomorrow.
        const int id = addTimer(QStringLiteral("明天开会"), at("2026-03-06 09:00:00"), false, 0, QStringLiteral("天"));
        QCOMPARE(id, 1);
        const QString backup = m_home->file(QStringLiteral("备份.DVT"));
        // The same chooser answers both the backup and the restore with one file path.
        SetFileChooser([&](const FileDialogRequest &) -> std::optional<QString> { return backup; });
        testing::MessageRecorder messages;
        QVERIFY(BackupDatabase());
        // Later the same ID holds a due timer, which the hub remembers.
        QVERIFY(ExecuteSql(QStringLiteral("UPDATE 定时器 SET Tit='今天', nTim='2026-03-05 09:30:00' WHERE ID=1")));
        FindNextReminder();
        QCOMPARE(PendingReminder().DueTime, at("2026-03-05 09:30:00"));

        if (throughTrayMenu) {
            InstallTrayMenuServices();
            hub::PopServices().restore();
            // The tray menu's restore runs the search again at once; the direct path is checked
            // after the tick below.
            QCOMPARE(PendingReminder().DueTime, at("2026-03-06 09:00:00"));
        } else {
            QVERIFY(RestoreDatabase());
        }
        SetFileChooser(nullptr);
        QCOMPARE(messages.texts.last(), QStringLiteral("数据恢复成功！"));
        CheckReminderDue();
        QVERIFY(!openWindow());
        // Its real reminder is still ahead of it.
        QCOMPARE(field(QStringLiteral("定时器"), 1, QStringLiteral("nTim")).toDateTime(), at("2026-03-06 09:00:00"));
        QCOMPARE(PendingReminder().DueTime, at("2026-03-06 09:00:00"));
        // One second past the restored time, the timer is due.
        m_clock->set(at("2026-03-06 09:00:01"));
        CheckReminderDue();
        QVERIFY(openWindow());
        QCOMPARE(openWindow()->text(), QStringLiteral("定时：  明天开会\r\n\r\n备注：  备忘"));
    }

    // Two breakages: the timer table is dropped, or a trigger aborts every update of it.
    void databaseFailureWhileFiringKeepsTheItemAndTellsOnce_data()
    {
        QTest::addColumn<QString>("breakage");
        QTest::newRow("record cannot be read") << "DROP TABLE 定时器";
        QTest::newRow("record cannot be updated")
            << "CREATE TRIGGER no_update BEFORE UPDATE ON 定时器 BEGIN SELECT RAISE(ABORT, 'locked'); END";
    }
    void databaseFailureWhileFiringKeepsTheItemAndTellsOnce()
    {
        QFETCH(QString, breakage);
        const int id = addTimer(QStringLiteral("坏库"), at("2026-03-05 09:00:00"), false, 0, QStringLiteral("天"));
        FindNextReminder();
        QVERIFY(ExecuteSql(breakage));
        testing::MessageRecorder messages;
        // Five ticks, 6 s apart on the fake clock: no window, and only one error message in total.
        for (int tick = 0; tick < 5; ++tick) {
            CheckReminderDue();
            m_clock->advanceSecs(6);
        }
        QVERIFY(!openWindow());
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY(messages.texts.first().startsWith(QStringLiteral("数据库打开错误(")));
        QCOMPARE(PendingReminder().RecordID, id);
        QCOMPARE(ReminderTimerWanted(), true);

        // Once the database works again the item fires on the next tick.
        ExecuteSql(QStringLiteral("DROP TRIGGER IF EXISTS no_update"));
        ExecuteSql(QStringLiteral("CREATE TABLE IF NOT EXISTS 定时器 (ID INTEGER PRIMARY KEY AUTOINCREMENT, Tit TEXT, "
                                  "sTim DATETIME, nTim DATETIME, Cyc BOOLEAN, cTim INTEGER, cUnit TEXT, Meth TEXT, Mem TEXT)"));
        ExecuteSql(QStringLiteral("INSERT OR IGNORE INTO 定时器 (ID, Tit, nTim, Cyc, cTim, Meth, Mem) "
                                  "VALUES (?, '坏库', '2026-03-05 09:00:00', 0, 0, '声音&窗口', '')"),
                   {id});
        CheckReminderDue();
        QVERIFY(openWindow());
        QCOMPARE(messages.texts.size(), 1);
        // Once firing works, the one-time row is spent as usual, and no second message appears.
        QCOMPARE(field(QStringLiteral("定时器"), id, QStringLiteral("nTim")).toDateTime(), at("2100-01-01 00:00:00"));
    }

    // An empty setting means the default file. A setting pointing to a missing file means no sound
    // at all, and the alarm is never opened.
    void alarmFollowsTheMethodAndTheSetting_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("setting");   // "<missing>" for a file that does not exist
        QTest::addColumn<bool>("sounds");
        QTest::newRow("window only") << "只弹出窗口" << QString() << false;
        QTest::newRow("sound and window, default file") << "声音&窗口" << QString() << true;
        QTest::newRow("file in a folder with blanks") << "声音&窗口" << "with blanks" << true;
        QTest::newRow("missing file") << "声音&窗口" << "<missing>" << false;
    }
    void alarmFollowsTheMethodAndTheSetting()
    {
        QFETCH(QString, method);
        QFETCH(QString, setting);
        QFETCH(bool, sounds);
        QString expectedFile = alarmFile();
        if (setting == QStringLiteral("<missing>")) {
            QVERIFY(SaveSettingValue(QStringLiteral("闹铃铃声"), m_home->file(QStringLiteral("无此文件.wav"))));
        } else if (!setting.isEmpty()) {
            // The folder name contains blanks, so the path with blanks must reach the sound device
            // unchanged.
            QDir(m_home->home()).mkpath(setting);
            expectedFile = m_home->home() + '/' + setting + QStringLiteral("/my alarm.wav");
            QVERIFY(QFile::copy(alarmFile(), expectedFile));
            QVERIFY(SaveSettingValue(QStringLiteral("闹铃铃声"), expectedFile));
        }
        addTimer(QStringLiteral("提醒"), at("2026-03-05 09:00:00"), false, 0, QStringLiteral("天"), method);
        FindNextReminder();
        CheckReminderDue();
        ReminderWindow *w = openWindow();
        QVERIFY(w);
        // Gives the alarm 1.2 s to start before checking what was played.
        QTest::qWait(1200);
        if (sounds) {
            QVERIFY(!m_sound->played.isEmpty());
            QCOMPARE(m_sound->played.first(), expectedFile);
        } else {
            QVERIFY(m_sound->played.isEmpty());
            QVERIFY(!w->alarmOpen());
        }
        // Window-only reminders never start the repeating sound timer.
        if (method == QStringLiteral("只弹出窗口"))
            QVERIFY(!w->soundTimerActive());
        acknowledge(w);
        QVERIFY(!m_sound->isPlaying());
    }

    // Another sound of the hub uses the same device. It cuts the alarm off, and the alarm starts
    // again after that sound ends.
    void chimeTakesTheDeviceAndTheAlarmResumes()
    {
        addTimer(QStringLiteral("提醒"), at("2026-03-05 09:00:00"), false, 0, QStringLiteral("天"));
        FindNextReminder();
        CheckReminderDue();
        QTRY_COMPARE(m_sound->played.size(), 1);
        const QString chime = QDir(platform::programFolder()).filePath(QStringLiteral("wav/Broad.wav"));
        // Another sound of the hub starts: the alarm is cut off and waits.
        QVERIFY(platform::soundDevice().play(chime));
        // After 1.1 s the chime is still the current sound and the alarm has not restarted over
        // it.
        QTest::qWait(1100);
        QCOMPARE(m_sound->played.size(), 2);
        QCOMPARE(m_sound->current, chime);
        m_sound->finish();
        QTRY_COMPARE(m_sound->played.size(), 3);
        QCOMPARE(m_sound->played.last(), alarmFile());
    }

    // A copy of the probe program named MosvelTimer is kept running. While it runs and the hub
    // marks it as launched, the 6 s tick neither reloads nor fires.
    void programStartedFromACardHoldsRemindersBack()
    {
        addTimer(QStringLiteral("等会"), at("2026-03-05 09:00:00"), false, 0, QStringLiteral("天"));
        FindNextReminder();
        QTemporaryDir dir;
        const QString fake = dir.filePath(QStringLiteral("MosvelTimer"));
        QVERIFY(QFile::copy(QStringLiteral(PROBE_PATH), fake));
        // Makes sure the owner can execute the copy before it is started.
        QFile::setPermissions(fake, QFile::permissions(fake) | QFileDevice::ExeOwner);
        QProcess tool;
        tool.start(fake, {QStringLiteral("sleep"), QStringLiteral("60000")});
        QVERIFY(tool.waitForStarted());
        QTRY_VERIFY(ReminderToolOpen(true, false));

        // The main window's 6 s tick, as the hub runs it.
        Hub().TimersLaunched = true;
        Hub().WorklogLaunched = false;
        int reloads = 0;
        // Mirrors how the hub acts on WtmStep: any reload request runs the search again, and
        // checkDue runs the due check.
        auto tick = [&] {
            const WtmActions a = WtmStep(Hub(), [](const QString &exe) { return IsProcessRunning(exe); });
            if (a.reloadReminders || a.reloadWork) {
                ++reloads;
                FindNextReminder();
            }
            if (a.checkDue)
                CheckReminderDue();
        };
        // With the tool running, the tick leaves the launched flag set, does not reload, and opens
        // nothing.
        tick();
        QVERIFY(!openWindow());
        QVERIFY(Hub().TimersLaunched);
        QCOMPARE(reloads, 0);
        // Started some other way it does not hold anything back.
        QVERIFY(!ReminderToolOpen(false, false));

        tool.kill();
        tool.waitForFinished();
        QTRY_VERIFY(!ReminderToolOpen(true, false));
        // The tick after the tool has exited clears the flag and reloads once, but does not fire
        // in the same tick.
        tick();
        QCOMPARE(reloads, 1);
        QVERIFY(!Hub().TimersLaunched);
        QVERIFY(!openWindow());
        // The tick after that fires.
        tick();
        QVERIFY(openWindow());
    }
};

// QTEST_MAIN creates a QApplication here, because the reminder windows are widgets.
QTEST_MAIN(TstReminders)
#include "tst_reminders.moc"
