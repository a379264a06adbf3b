#include "processes.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {
namespace {

struct ProcEntry {
    qint64 pid;
    QString exe;
};

QString exeOf(const QString &pidDir)
{
    QString target = QFile::symLinkTarget(pidDir + "/exe");
    if (target.endsWith(" (deleted)"))
        target.chop(10);
    return target;
}

QList<ProcEntry> userProcesses()
{
    QList<ProcEntry> out;
    const uid_t me = geteuid();
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &e : entries) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        if (!ok)
            continue;
        const QString dir = "/proc/" + e;
        struct stat st {};
        if (::stat(QFile::encodeName(dir).constData(), &st) != 0 || st.st_uid != me)
            continue;
        const QString exe = exeOf(dir);
        if (!exe.isEmpty())
            out.append({pid, exe});
    }
    return out;
}

} // namespace

QList<qint64> userProcessesNamed(const QString &exeBaseName)
{
    QList<qint64> pids;
    if (exeBaseName.isEmpty())
        return pids;
    for (const ProcEntry &p : userProcesses())
        if (QFileInfo(p.exe).fileName() == exeBaseName)
            pids.append(p.pid);
    return pids;
}

QList<qint64> userProcessesOfFile(const QString &absolutePath)
{
    QList<qint64> pids;
    const QString want = QFileInfo(absolutePath).canonicalFilePath();
    if (want.isEmpty())
        return pids;
    for (const ProcEntry &p : userProcesses())
        if (p.exe == want)
            pids.append(p.pid);
    return pids;
}

bool isProcessRunning(const QString &exeBaseName)
{
    return !userProcessesNamed(exeBaseName).isEmpty();
}

int terminateProcessesOfFile(const QString &absolutePath)
{
    int n = 0;
    const qint64 self = getpid();
    for (qint64 pid : userProcessesOfFile(absolutePath)) {
        if (pid == self)
            continue;
        if (::kill(static_cast<pid_t>(pid), SIGTERM) == 0)
            ++n;
    }
    return n;
}

qint64 startProgram(const QString &absolutePath, const QStringList &args)
{
    const QFileInfo fi(absolutePath);
    if (!fi.isAbsolute() || !fi.isFile() || !fi.isExecutable())
        return 0;
    qint64 pid = 0;
    if (!QProcess::startDetached(fi.absoluteFilePath(), args, fi.absolutePath(), &pid))
        return 0;
    return pid;
}

bool processAlive(qint64 pid)
{
    if (pid <= 0)
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    // A zombie still answers kill(0); its state letter says it is gone.
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray s = stat.readAll();
        const int close = s.lastIndexOf(')');
        if (close > 0 && close + 2 < s.size() && s.at(close + 2) == 'Z')
            return false;
    }
    return true;
}

} // namespace platform
