#pragma once
#include "platform/instancelock.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace mosvel {

// The record ID a tool was started with: the leading number of its one
// argument, rounded half to even. hasId is false for an empty command line.
qint64 CommandLineRecordId(const QStringList &arguments, bool *hasId);

// True when the hub runs in this session (same display and login, see
// platform::isProcessRunning): a hub of another login or on another display
// does not count. Tools check it before they open the
// display, so a start without the hub ends silently even with no display.
bool HubIsRunning();

// Loads Qt's own Chinese texts, so standard dialogs and message box buttons
// read "保存"/"取消" rather than "Save"/"Cancel". Call once, right after the
// QApplication is made; a machine without the translation files keeps English.
void InstallQtTranslations();

// The one close path of a tool's main window, and a request to end the
// program from outside (the hub's exit, a logout: SIGTERM). However
// mainWindow is closed (its ×, the window manager, the program's own code, a
// request), the other windows go first, one step at a time, each through its
// own close handling, so unsaved work gets its "save?" question; a question
// the user is answering is waited for. A window that stays open (the user
// chose 取消) keeps the program running, and so does a main window whose own
// close handling refuses, also one hidden behind its editor; a later request
// asks again. Only a close of mainWindow that its handling accepted ends the
// program, also one that comes while the program loads before its event
// loop runs: the loop then ends as soon as it runs.
void CloseOnTerminate(QWidget *mainWindow);
// True while the program's windows are being closed for its end: an editor
// closed then does not bring back the list it hid.
bool ProgramClosing();
// What CloseOnTerminate does on a request; a test calls it directly.
// settled, when given, is told how the closing ended (kept: a window stays
// by its user's answer), also when it joins a closing already under way.
void CloseProgramWindows(QWidget *mainWindow, std::function<void(bool kept)> settled = {});

// A desktop session manager's request before a logout (Qt's
// commitDataRequest) goes through the program's close path: closeAll starts
// it and calls settled once every window has closed or one was kept.
using SessionClose = std::function<void(std::function<void(bool kept)> settled)>;
// Answers each such request with closeAll: where the session lets the
// program ask, typed work is asked about and a window its user keeps open
// (取消) cancels the logout; where it does not, typed work is saved as 是
// would save it. closingUnderWay tells of a closing of the program's own
// that runs below the request (the hub's exit). CloseOnTerminate installs
// it for a tool's main window.
void AnswerSessionEnd(SessionClose closeAll, std::function<bool()> closingUnderWay = {});
// True when nothing the program does waits below a request that comes now:
// no question or dialog open, no closing under way.
bool SessionRequestCanWait();
// What AnswerSessionEnd does for one request, once the session has said
// whether questions may be asked. With canWait it returns once the closing
// has settled; without, it does not wait: with mayAsk it asks for the
// logout to wait (the user has something open to settle first), else it
// starts the closing (or joins the one under way) with every "save?"
// answered 是. False when the logout should not go on.
bool CloseForSessionEnd(bool mayAsk, bool canWait, const SessionClose &closeAll);

// How a program stands with a request to close, for the hub that sent it.
// The program keeps it in a small file of the data folder named after its
// process id while it deals with the request, so the hub can tell a question
// the user still has to answer (wait for it, however long) from a program
// that stays open by its user's answer (stop waiting) and from one that is
// closing. None: no word yet (or the program has not taken the request up).
enum class CloseAnswer { None, Closing, Asking, Kept };
CloseAnswer ReadCloseAnswer(qint64 pid);
// Removes what a process said about an earlier request (before a new one).
void ForgetCloseAnswer(qint64 pid);

// What keeps a tool from running twice or without the hub. acquire() is
// false when the program must end at once, without a word: another copy holds
// the lock in the data folder, or no process named MosvelAssistant runs.
// Removes the temporary copies a killed backup or save left in the data
// folder and in the folder of the last file chosen. acquire() runs it.
void RemoveStaleCopies();

// Tells the user, in a message box, of a settings file that was not used
// (a link or something else than a file at its name), once per file, and of
// a setting that could not be saved, once per program; also of what came
// before this was called, when the program's event loop is idle. Call once
// the application exists.
void InstallSettingsNotices();

// The suite's answer to a second start of a program that runs once:
// "该软件已经在运行(0)！".
void SayAlreadyRunning();

// Why a program's lock file in the data folder cannot be taken, in words
// for the user with the path, or "" when it can be tried: something other
// than a regular file at its name (a pipe planted there would hold the start
// for good), or a data folder that is missing.
QString LockFileProblem(const QString &lockPath);
// The message for a lock that could not be made although no other copy
// holds it (a read-only data folder): what failed and where.
QString LockFailureText(const QString &lockPath, platform::InstanceLock::Result result);

class StartGuard;
// The end of a start that acquire() refused, as the exit status: another
// copy running or no hub ends it without a word (0); a lock that could not be
// made is said with what failed and where (1).
int EndRefusedStart(const StartGuard &guard);

class StartGuard {
public:
    // needsHub false: only the one-copy rule holds (bookkeeping runs alone).
    explicit StartGuard(const QString &programName, bool needsHub = true);
    bool acquire();
    // After a failed acquire(): true when another running copy holds the lock
    // (a copy that ended without releasing it never counts).
    bool anotherCopyRuns() const { return m_anotherCopy; }
    // After a failed acquire(): what kept the lock from being made, for the
    // user ("" when another copy holds it or the hub is missing).
    QString problem() const { return m_problem; }
    // After a failed acquire(): brings that copy's window to the front (false
    // when it shows none on this display).
    bool bringAnotherCopyForward() const;
    // After a failed acquire() with another copy running: a copy that is
    // still starting, or ending, shows no window yet. Waits up to timeoutMs
    // for it to show one (Shown) or to end, and then takes the lock here as
    // acquire() does (Gone: the program goes on). Windowless: it shows none
    // after the wait; Refused: acquire() failed for another reason.
    enum class AnotherCopy { Shown, Gone, Windowless, Refused };
    AnotherCopy waitForAnotherCopy(int timeoutMs);
    QString lockPath() const { return m_path; }
private:
    bool m_anotherCopy = false;
    qint64 m_anotherPid = 0;
    QString m_path;
    QString m_problem;
    std::unique_ptr<platform::InstanceLock> m_lock;
    bool m_needsHub = true;
};

} // namespace mosvel
