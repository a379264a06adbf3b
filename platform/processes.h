#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

// Processes of the current user whose executable file (the target of
// /proc/PID/exe) has exactly this base name.
QList<qint64> userProcessesNamed(const QString &exeBaseName);
// Processes of the current user running exactly this executable file.
QList<qint64> userProcessesOfFile(const QString &absolutePath);
bool isProcessRunning(const QString &exeBaseName);
// Asks each of the current user's processes of this file to end (SIGTERM).
// Returns how many were signalled.
int terminateProcessesOfFile(const QString &absolutePath);
// Starts a program by absolute path with its own arguments: no shell and no
// search path. Returns the new process id, or 0 on failure.
qint64 startProgram(const QString &absolutePath, const QStringList &args = {});
bool processAlive(qint64 pid);

} // namespace platform
