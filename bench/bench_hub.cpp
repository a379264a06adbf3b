// The hub's start-up time to its tray icon, its resident memory after start
// and its CPU use and wake-ups over 60 idle seconds with the card docked and
// hidden. Needs an X display with a notification area (Xvfb + trayer, as
// scripts/test provides).
#include "testing/e2e.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace {

using testing::programOutput;

// The hub's small window inside the notification area, if it shows.
bool trayIconShown(qint64 pid)
{
    return testing::findWindow(pid, [](const testing::XWindow &w) {
               return w.name == "MosvelAssistant" && w.geometry.width() <= 32 && w.geometry.top() < 40;
           }).viewable;
}

double cpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QString stat = QString::fromLatin1(f.readAll());
    const QStringList fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line (11 and 12 after the name).
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

double residentMegabytes(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QString status = QString::fromLatin1(f.readAll());
    return QRegularExpression(R"(VmRSS:\s+(\d+) kB)").match(status).captured(1).toDouble() / 1024.0;
}

// Times the process's threads were woken: the context switches of every
// thread, voluntary (a wait that ended) and not.
qint64 wakeUps(qint64 pid)
{
    qint64 n = 0;
    const QStringList tasks = QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile f(QStringLiteral("/proc/%1/task/%2/status").arg(pid).arg(task));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString status = QString::fromLatin1(f.readAll());
        static const QRegularExpression re(R"((?:non)?voluntary_ctxt_switches:\s+(\d+))");
        for (auto it = re.globalMatch(status); it.hasNext();)
            n += it.next().captured(1).toLongLong();
    }
    return n;
}

bool isMainWindow(const testing::XWindow &w)
{
    return w.name.startsWith(QLatin1String("MosvelAssistant")) && w.geometry.height() > 300;
}

struct Start {
    QProcess *process = nullptr;
    qint64 msToTray = -1;
};

Start startHub(const QString &exe, const QTemporaryDir &dir, const QString &programDir)
{
    Start s;
    s.process = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MOSVEL_HOME", dir.path() + "/home");
    env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
    env.insert("XDG_RUNTIME_DIR", dir.path() + "/runtime");
    env.insert("MOSVEL_PROGRAM_DIR", programDir);
    env.insert("QT_QPA_PLATFORM", "xcb");
    s.process->setProcessEnvironment(env);
    s.process->setStandardOutputFile(QProcess::nullDevice());
    s.process->setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    s.process->start(exe, {});
    s.process->waitForStarted();
    while (t.elapsed() < 15000) {
        if (trayIconShown(s.process->processId())) {
            s.msToTray = t.elapsed();
            break;
        }
        QThread::msleep(5);
    }
    return s;
}

void stop(Start &s)
{
    s.process->terminate();
    if (!s.process->waitForFinished(5000))
        s.process->kill();
    s.process->waitForFinished(2000);
    delete s.process;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::printf("bench_hub: no X display (DISPLAY is empty); start Xvfb with trayer and set DISPLAY "
                    "to measure the hub. Nothing measured.\n");
        return 0;
    }
    QString programDir = qEnvironmentVariable("MOSVEL_PROGRAM_DIR");
    if (programDir.isEmpty())
        programDir = QDir(QCoreApplication::applicationDirPath() + "/../bin").absolutePath();
    const QString exe = programDir + "/MosvelAssistant";
    if (!QFile::exists(exe)) {
        std::printf("bench_hub: %s is not built. Nothing measured.\n", qPrintable(exe));
        return 0;
    }
    if (programOutput("xdotool", {"search", "--name", "^panel$"}).trimmed().isEmpty())
        std::printf("note: no trayer panel found on %s; the tray icon may never show.\n",
                    qPrintable(qEnvironmentVariable("DISPLAY")));
    const int idleSeconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 60;

    QTemporaryDir dir;
    for (const char *sub : {"home", "config", "runtime"})
        QDir(dir.path()).mkpath(sub);
    QFile::setPermissions(dir.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // First start: the data folder is empty, so data.mdb is created too.
    Start first = startHub(exe, dir, programDir);
    std::printf("start-up to tray icon, fresh data folder: %lld ms\n", first.msToTray);
    QThread::sleep(1);
    stop(first);
    QFile::remove(dir.path() + "/home/MosvelAssistant.lock");

    Start second = startHub(exe, dir, programDir);
    std::printf("start-up to tray icon, existing data:     %lld ms   (target < 500 ms)\n", second.msToTray);
    if (second.msToTray < 0) {
        std::printf("the tray icon did not show within 15 s; is a notification area running?\n");
        stop(second);
        return 0;
    }
    QThread::sleep(2);
    const qint64 pid = second.process->processId();
    std::printf("resident memory 2 s after start:          %.1f MB   (target < 80 MB)\n", residentMegabytes(pid));
    // Dock the card: drag its banner against the top edge, then the pointer
    // goes away and the window slides up out of sight.
    const testing::XWindow main = testing::findWindow(pid, isMainWindow);
    const QPoint grip = main.geometry.topLeft() + QPoint(130, 50);
    testing::xdotool({"mousemove", QString::number(grip.x()), QString::number(grip.y())});
    testing::xdotool({"mousedown", "1"});
    testing::xdotool({"mousemove", QString::number(grip.x()), QString::number(grip.y() - 30)});
    testing::xdotool({"mousemove", QString::number(grip.x()), "20"});
    QThread::msleep(200);
    testing::xdotool({"mouseup", "1"});
    QThread::msleep(300);
    // Idle: the pointer stays away from the window.
    programOutput("xdotool", {"mousemove", "10", "500"});
    QThread::sleep(3);
    const int top = testing::findWindow(pid, isMainWindow).geometry.top();
    std::printf("card docked and hidden:                   %s (window top at %d px)\n", top < 0 ? "yes" : "NO", top);
    const double cpu0 = cpuSeconds(pid);
    const qint64 wake0 = wakeUps(pid);
    QElapsedTimer t;
    t.start();
    QThread::sleep(idleSeconds);
    const double used = cpuSeconds(pid) - cpu0;
    const double seconds = t.elapsed() / 1000.0;
    std::printf("CPU over %d idle seconds:                  %.3f %% of one core   (target < 0.1 %%)\n", idleSeconds,
                100.0 * used / seconds);
    std::printf("wake-ups over %d idle seconds:             %.2f per second, all threads   (target < 2)\n",
                idleSeconds, (wakeUps(pid) - wake0) / seconds);
    std::printf("resident memory after the idle period:    %.1f MB\n", residentMegabytes(pid));
    stop(second);
    return 0;
}
