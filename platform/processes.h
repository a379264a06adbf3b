#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace platform {

// Processes of the current user whose executable file (the target of
// /proc/PID/exe) has exactly this base name, in any session.
QList<qint64> userProcessesNamed(const QString &exeBaseName);
// Processes of the current user running exactly this executable file, in any session.
QList<qint64> userProcessesOfFile(const QString &absolutePath);

// A desktop session: the X display a process draws on (DISPLAY, screen number
// left out) and the login session it belongs to (XDG_SESSION_ID, empty when
// the process was started outside one, e.g. by the user's service manager).
struct Session {
    QString display;
    QString login;
};
// The session this process belongs to, from its own environment now (the one
// the programs it starts inherit).
Session currentSession();
// The session of another process, from the environment it was started with;
// nothing when it cannot be read.
std::optional<Session> sessionOfProcess(qint64 pid);
// Same display, and the same login session where both know theirs.
bool sameSession(const Session &a, const Session &b);

// The current user's processes of this session (sameSession with
// currentSession()): another login of the same user, or programs on another
// display (a test run), are not counted.
QList<qint64> sessionProcessesNamed(const QString &exeBaseName);
QList<qint64> sessionProcessesOfFile(const QString &absolutePath);
// True when a process of this session has exactly this executable base name.
bool isProcessRunning(const QString &exeBaseName);
// Asks each process of this session running this file to end (SIGTERM).
// Returns how many were signalled.
int terminateProcessesOfFile(const QString &absolutePath);
// Asks one process to end (SIGTERM): the suite's programs take it as a close
// of their windows, with their own questions. False when it could not be signalled.
bool terminateProcess(qint64 pid);
// Ends a process at once (SIGKILL); false when it could not be signalled.
bool killProcess(qint64 pid);
// Starts a program by absolute path with its own arguments: no shell and no
// search path. Returns the new process id, or 0 on failure.
qint64 startProgram(const QString &absolutePath, const QStringList &args = {});
bool processAlive(qint64 pid);

// From now on a request to end this process (SIGTERM: the hub's exit, a
// logout; SIGHUP: a logout's second word, or a closed terminal) does not end
// it at once: `handler` runs on the event loop instead, once per signal, so
// the program can close through its own windows. Call after the application
// object exists; a later call replaces the handler.
void onTerminateRequest(std::function<void()> handler);

} // namespace platform
