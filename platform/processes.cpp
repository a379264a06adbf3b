/*
 * Finds the current user's processes by the executable they run, narrows them to the desktop
 * session this process belongs to, and signals, starts or checks them; it also turns SIGTERM and
 * SIGHUP into a call on the event loop. Each look-up walks /proc anew through userProcesses, and
 * the session filters read every candidate's starting environment and compare it with this
 * process's own through sameSession. Ending requests pass through a socket pair: the signal
 * handler writes a byte to one end, and a QSocketNotifier, owned by the application object, reads
 * the other end and runs the stored handler.
 */
#include "processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {
namespace {

struct ProcEntry {
    qint64 pid;
    QString exe;
};

// Qt gives an empty target when the link cannot be read, as for another user's process or a kernel
// thread; callers drop those entries. A replaced executable's link ends in " (deleted)", and those
// 10 characters are cut so the path still matches.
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
    // The owner of /proc/PID is the process's owner, so its stat tells whose process it is.
    // Non-numeric entries such as "self" fail the number test and are skipped.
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

// Only a dot after the last colon is cut, so host names keep their dots: "host.lan:1.0" becomes
// "host.lan:1". A value with no colon is left whole.
QString displayWithoutScreen(QString display)
{
    // ":1.0" and ":1" are the same display; the screen number follows the last dot
    // after the colon.
    const int colon = display.lastIndexOf(QLatin1Char(':'));
    const int dot = display.indexOf(QLatin1Char('.'), colon + 1);
    if (colon >= 0 && dot > colon)
        display.truncate(dot);
    return display;
}

Session sessionFrom(const QString &display, const QString &login)
{
    return {displayWithoutScreen(display.trimmed()), login.trimmed()};
}

bool inThisSession(qint64 pid, const Session &mine)
{
    const std::optional<Session> theirs = sessionOfProcess(pid);
    return theirs && sameSession(mine, *theirs);
}

} // namespace

Session currentSession()
{
    return sessionFrom(qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("XDG_SESSION_ID"));
}

std::optional<Session> sessionOfProcess(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QString display, login;
    // The environment is a NUL-separated list of NAME=value; a variable that is missing leaves its
    // field empty.
    const QList<QByteArray> vars = f.readAll().split('\0');
    for (const QByteArray &v : vars) {
        if (v.startsWith("DISPLAY="))
            display = QString::fromLocal8Bit(v.mid(8));
        else if (v.startsWith("XDG_SESSION_ID="))
            login = QString::fromLocal8Bit(v.mid(15));
    }
    return sessionFrom(display, login);
}

bool sameSession(const Session &a, const Session &b)
{
    if (a.display != b.display)
        return false;
    // An empty login matches any login, so a process started outside a login session still counts
    // when its display matches.
    return a.login.isEmpty() || b.login.isEmpty() || a.login == b.login;
}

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
    // The canonical path follows links, as /proc/PID/exe does. A file that does not exist gives an
    // empty path, and the list stays empty.
    const QString want = QFileInfo(absolutePath).canonicalFilePath();
    if (want.isEmpty())
        return pids;
    for (const ProcEntry &p : userProcesses())
        if (p.exe == want)
            pids.append(p.pid);
    return pids;
}

QList<qint64> sessionProcessesNamed(const QString &exeBaseName)
{
    const Session mine = currentSession();
    QList<qint64> pids = userProcessesNamed(exeBaseName);
    pids.removeIf([&](qint64 pid) { return !inThisSession(pid, mine); });
    return pids;
}

QList<qint64> sessionProcessesOfFile(const QString &absolutePath)
{
    const Session mine = currentSession();
    QList<qint64> pids = userProcessesOfFile(absolutePath);
    pids.removeIf([&](qint64 pid) { return !inThisSession(pid, mine); });
    return pids;
}

bool isProcessRunning(const QString &exeBaseName)
{
    return !sessionProcessesNamed(exeBaseName).isEmpty();
}

bool terminateProcess(qint64 pid)
{
    // Refusing this process's own id keeps a list that includes this program from ending the
    // caller.
    return pid > 0 && pid != getpid() && ::kill(static_cast<pid_t>(pid), SIGTERM) == 0;
}

bool killProcess(qint64 pid)
{
    return pid > 0 && pid != getpid() && ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

int terminateProcessesOfFile(const QString &absolutePath)
{
    int n = 0;
    for (qint64 pid : sessionProcessesOfFile(absolutePath))
        if (terminateProcess(pid))
            ++n;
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
    // Signal 0 only checks that the process exists and can be signalled.
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    // A zombie still answers kill(0); its state letter says it is gone.
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray s = stat.readAll();
        // The name in parentheses may itself hold ')', so the last one is searched; the state
        // letter follows it after one space, as in "42 (a) b) Z".
        const int close = s.lastIndexOf(')');
        if (close > 0 && close + 2 < s.size() && s.at(close + 2) == 'Z')
            return false;
    }
    return true;
}

namespace {

// The signal handler may only write a byte; the event loop reads it and runs
// the program's handler (the usual self-pipe).
int g_terminatePipe[2] = {-1, -1};

void terminateSignalArrived(int)
{
    // write may change errno, and the interrupted code must see its own value again.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_terminatePipe[0], &byte, 1);
    errno = saved;
}

std::function<void()> &terminateHandler()
{
    static std::function<void()> handler;
    return handler;
}

} // namespace

void onTerminateRequest(std::function<void()> handler)
{
    terminateHandler() = std::move(handler);
    // The pipe and the signal actions are set up only on the first call; later calls only swap the
    // handler.
    if (g_terminatePipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_terminatePipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_terminatePipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        if (::read(g_terminatePipe[1], &byte, 1) == 1 && terminateHandler())
            terminateHandler()();
    });
    struct sigaction sa {};
    sa.sa_handler = terminateSignalArrived;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets system calls the signal interrupts go on instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    // A logout sends SIGTERM and, a moment later, SIGHUP: both are the same
    // request, and the one after the first changes nothing of what it started.
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
}

} // namespace platform
