#include "hub/reminders.h"
#include "hub/nextcycle.h"
#include "hub/reminderwindow.h"

#include "common/database.h"
#include "common/helpers.h"
#include "common/messages.h"
#include "common/settings.h"
#include "platform/clock.h"

#include <QApplication>
#include <QPointer>

namespace mosvel {

namespace {

PendingReminderItem g_pending;
std::function<void(bool)> g_timerSwitch;
bool g_timerWanted = false;
// A failure while firing is told once; the item stays pending and later ticks
// try again quietly until a firing succeeds.
bool g_fireFailureTold = false;
QPointer<ReminderWindow> g_window;
QMetaObject::Connection g_searchWhenClosed;

void switchTimer(bool on)
{
    g_timerWanted = on;
    if (g_timerSwitch)
        g_timerSwitch(on);
}

QString dateText(const QVariant &v)
{
    const QDateTime d = v.toDateTime();
    return d.isValid() ? DateTimeText(d) : QString();
}

void tellFireFailure(const QString &sql)
{
    if (g_fireFailureTold)
        return;
    g_fireFailureTold = true;
    MsgBox(QStringLiteral("数据库打开错误(") + sql + QStringLiteral(")！"));
}

// What a fired record shows and how the record is marked.
struct Firing {
    QString text;
    QString method;
    QString updateSql;
    QVariantList updateParams;
};

Firing worklogFiring(const platform::sql::Result &r)
{
    Firing f;
    f.text = QStringLiteral("工作：  ") + dateText(r.value(0, QStringLiteral("SD"))) + QStringLiteral("--")
        + dateText(r.value(0, QStringLiteral("ED"))) + QStringLiteral("\r\n内容：  ")
        + r.value(0, QStringLiteral("Con")).toString() + QStringLiteral("\r\n\r\n备注：  ")
        + r.value(0, QStringLiteral("Mem")).toString();
    f.method = QStringLiteral("窗口&声音");
    f.updateSql = QStringLiteral("UPDATE 工作记录 SET Rem=0 WHERE ID=?");
    f.updateParams = {g_pending.RecordID};
    return f;
}

Firing timerFiring(const platform::sql::Result &r)
{
    Firing f;
    f.text = QStringLiteral("定时：  ") + r.value(0, QStringLiteral("Tit")).toString() + QStringLiteral("\r\n\r\n备注：  ")
        + r.value(0, QStringLiteral("Mem")).toString();
    f.method = r.value(0, QStringLiteral("Meth")).toString();
    const QVariant cyc = r.value(0, QStringLiteral("Cyc"));
    const QVariant count = r.value(0, QStringLiteral("cTim"));
    // Missing period fields make the timer a one-time timer.
    const bool periodic = !cyc.isNull() && cyc.toBool() && !count.isNull();
    const QDateTime next = NextCycleTime(r.value(0, QStringLiteral("nTim")).toDateTime(), periodic,
                                         count.toInt(), r.value(0, QStringLiteral("cUnit")).toString());
    f.updateSql = QStringLiteral("UPDATE 定时器 SET nTim=? WHERE ID=?");
    f.updateParams = {next, g_pending.RecordID};
    return f;
}

// The row read for firing is still the item the search found: the same due
// time, and for a work-log record still asking for a reminder and open.
bool stillQualifies(const platform::sql::Result &r, bool worklog)
{
    const QDateTime due = r.value(0, worklog ? QStringLiteral("SD") : QStringLiteral("nTim")).toDateTime();
    if (!due.isValid() || due != g_pending.DueTime)
        return false;
    if (!worklog)
        return true;
    const QString status = r.value(0, QStringLiteral("Sta")).toString();
    return r.value(0, QStringLiteral("Rem")).toDouble() > 0
        && (status == QStringLiteral("尚未完成") || status == QStringLiteral("部分完成"));
}

} // namespace

const PendingReminderItem &PendingReminder()
{
    return g_pending;
}

void SetReminderTimerSwitch(std::function<void(bool)> timerSwitch)
{
    g_timerSwitch = std::move(timerSwitch);
}

bool ReminderTimerWanted()
{
    return g_timerWanted;
}

void FindNextReminder()
{
    g_pending.RecordID = -1;
    g_pending.DueTime = EmptyDate();

    // Records without a start time, and timers without a next time, have
    // nothing to fire at and take no part.
    Recordset work = OpenRecordset(
        QStringLiteral("SELECT ID, SD FROM 工作记录 WHERE Rem>0 AND (Sta=? OR Sta=?) AND SD IS NOT NULL AND SD<>'' "
                       "ORDER BY SD ASC LIMIT 1"),
        {QStringLiteral("尚未完成"), QStringLiteral("部分完成")});
    if (work.RecordCount() > 0) {
        const QDateTime due = work.Field(QStringLiteral("SD")).toDateTime();
        if (due.isValid()) {
            g_pending.SourceTable = kWorklogTable;
            g_pending.RecordID = work.Field(QStringLiteral("ID")).toInt();
            g_pending.DueTime = due;
        }
    }
    CloseRecordset(work);

    Recordset timers = OpenRecordset(
        QStringLiteral("SELECT ID, nTim FROM 定时器 WHERE nTim IS NOT NULL AND nTim<>'' ORDER BY nTim ASC LIMIT 1"));
    if (timers.RecordCount() > 0) {
        const QDateTime due = timers.Field(QStringLiteral("nTim")).toDateTime();
        // A tie goes to the work log: only a strictly earlier timer wins.
        if (due.isValid() && (g_pending.RecordID == -1 || due < g_pending.DueTime)) {
            g_pending.SourceTable = kTimersTable;
            g_pending.RecordID = timers.Field(QStringLiteral("ID")).toInt();
            g_pending.DueTime = due;
        }
    }
    CloseRecordset(timers);

    switchTimer(g_pending.RecordID >= 0);
}

void CheckReminderDue()
{
    if (g_pending.RecordID <= 0 || !(g_pending.DueTime < platform::now()))
        return;
    // Nothing else fires while a pop-up is open.
    if (IsReminderOpen())
        return;

    const bool worklog = g_pending.SourceTable == kWorklogTable;
    const QString table = worklog ? kWorklogTable : kTimersTable;
    const QString readSql = QStringLiteral("SELECT * FROM ") + QuoteIdentifier(table) + QStringLiteral(" WHERE ID=?");
    const platform::sql::Result record = RunSql(readSql, {g_pending.RecordID});
    if (!record.ok) {
        tellFireFailure(readSql);
        return;
    }
    if (record.count() == 0 || !stillQualifies(record, worklog)) {
        // Deleted or changed meanwhile (in its own program, or by a restore
        // that gave the ID to another row): nothing to show, search again.
        FindNextReminder();
        return;
    }

    const Firing firing = worklog ? worklogFiring(record) : timerFiring(record);
    // Mark the record before showing it, so a record that cannot be marked is
    // not shown again and again: it stays pending and a later tick retries.
    const platform::sql::Result update = RunSql(firing.updateSql, firing.updateParams);
    if (!update.ok) {
        tellFireFailure(firing.updateSql);
        return;
    }
    g_fireFailureTold = false;

    switchTimer(false);
    ShowReminder(firing.text, firing.method);
    // The next item is searched for once the pop-up has gone.
    if (g_window) {
        QObject::disconnect(g_searchWhenClosed);
        g_searchWhenClosed = QObject::connect(g_window.data(), &QObject::destroyed, [] { FindNextReminder(); });
    } else
        FindNextReminder();
}

QDateTime SpentTimerTime()
{
    return QDateTime(QDate(2100, 1, 1), QTime(0, 0, 0));
}

QDateTime NextCycleTime(const QDateTime &time, bool periodic, int count, const QString &unit)
{
    if (!periodic || !time.isValid())
        return SpentTimerTime();
    const QDateTime next = AddPeriodsPast(time, count, unit, platform::now());
    return next.isValid() ? next : SpentTimerTime();
}

bool ReminderToolOpen(bool timersLaunched, bool worklogLaunched)
{
    return (timersLaunched && IsProcessRunning(QStringLiteral("MosvelTimer.exe")))
        || (worklogLaunched && IsProcessRunning(QStringLiteral("MosvelWorklog.exe")));
}

void ShowReminder(const QString &text, const QString &method)
{
    if (!g_window) {
        g_window = new ReminderWindow();
    }
    g_window->setReminder(text, method);
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
}

bool IsReminderOpen()
{
    // A closed pop-up counts until it is destroyed: the search for the next
    // item only runs then, and until then the item just shown is still pending.
    return !g_window.isNull();
}

void CloseReminder()
{
    // At exit nothing is searched any more.
    QObject::disconnect(g_searchWhenClosed);
    if (g_window)
        g_window->close();
}

} // namespace mosvel
