#pragma once
// The hub's reminder scheduler: one pending item, the earliest of the
// work-log records that ask for a reminder and the timers, tested by the main
// window's 6 s timer WTM and fired into the pop-up "有事要做啦！".
#include <QDateTime>
#include <QString>

#include <functional>

namespace mosvel {

// Caption of the reminder pop-up; while a window of this title is open no
// other reminder fires.
inline const QString kReminderCaption = QStringLiteral("有事要做啦！");
inline const QString kWorklogTable = QStringLiteral("工作记录");
inline const QString kTimersTable = QStringLiteral("定时器");

// The one pending item of the hub's run.
struct PendingReminderItem {
    QString SourceTable;            // "工作记录" or "定时器"; kept when a search finds nothing
    int RecordID = -1;              // -1: no candidate
    QDateTime DueTime;              // 1900-01-01 00:00:00 at the start of every search
};
const PendingReminderItem &PendingReminder();

// The main window's timer WTM: the scheduler switches it on while there is a
// candidate and off while none is or while a pop-up is open. The main window
// installs a function that starts (true) or stops (false) its WTM.
void SetReminderTimerSwitch(std::function<void(bool on)> timerSwitch);
// Whether the scheduler last asked for WTM on.
bool ReminderTimerWanted();

// Recomputes the pending item from both tables and switches WTM.
// Called once while the main window loads, and again whenever a timers or
// work-log program started from a card has exited.
void FindNextReminder();

// Fires the pending item when it is due: shows the pop-up, marks a work-log
// record as reminded (Rem = 0) or moves a timer on (nTim), and searches the
// next item once the pop-up has been closed. Called by each WTM tick.
void CheckReminderDue();

// The next time of a timer that has just fired: 2100-01-01 00:00:00 for a
// one-time timer, else `time` moved on by whole periods until it is later
// than now (calendar months and years clamp to the month's last day).
QDateTime NextCycleTime(const QDateTime &time, bool periodic, int count, const QString &unit);
// The marker of a spent timer, 2100-01-01 00:00:00.
QDateTime SpentTimerTime();

// True when a timers ("MosvelTimer.exe") or work-log ("MosvelWorklog.exe")
// program started by the hub (its launch flag set) is still running.
bool ReminderToolOpen(bool timersLaunched, bool worklogLaunched);

// Shows the pop-up with a text; the method decides whether the alarm sounds
// (it does when the method contains "声音"). Not modal.
void ShowReminder(const QString &text, const QString &method);
// True while the pop-up is open.
bool IsReminderOpen();
// Closes an open pop-up (the hub's exit).
void CloseReminder();

} // namespace mosvel
