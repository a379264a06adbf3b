// The hub's start-up time to its tray icon, its resident memory after start,
// and its CPU use and wake-ups while idle, with its card showing and with it
// docked and hidden, each measured beside a plain Qt window started in the
// same run (bench_hub_plainwindow), so a busy machine shows in both. Every
// state is measured in rounds: the median, the lowest and the highest round
// are printed, with the load average before and after. The wake-ups are
// printed apart from the preemptions: a wake-up is a wait of the program's
// own that ended (a timer, an event), a preemption the system taking the
// core away while it ran, which grows with the machine's load and not with
// anything the program does. The start to the tray icon is timed over the
// same number of starts, each beside a start of a plain Qt program with a
// tray icon and its menu (bench_hub_plaintray), the two taking turns; the
// icon is watched for over one X connection of the bench's own, so the
// watching costs both programs the same few requests and no process starts.
// Runs on the display in DISPLAY (it needs a notification area there), or,
// with none set, on an Xvfb display of its own with trayer, so it runs with
// no one at the screen.
//   bench_hub [seconds per state, 120] [rounds per state, 6]
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

using testing::programOutput;

// Watches the notification area (trayer's panel) for a program's icon: a
// window of that process inside the panel, viewable. Each look walks the
// panel's few windows with pipelined requests on the bench's own connection.
class TrayWatch {
public:
    TrayWatch()
    {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        xcb_intern_atom_reply_t *a = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, 11, "_NET_WM_PID"), nullptr);
        if (a)
            m_pidAtom = a->atom;
        free(a);
        bool ok = false;
        m_panel = programOutput("xdotool", {"search", "--name", "^panel$"}).section('\n', 0, 0).trimmed().toUInt(&ok);
        if (!ok)
            m_panel = 0;
    }
    ~TrayWatch()
    {
        if (m_c)
            xcb_disconnect(m_c);
    }
    bool ready() const { return m_c && !xcb_connection_has_error(m_c) && m_pidAtom && m_panel; }

    bool iconShown(qint64 pid)
    {
        if (!ready())
            return false;
        QList<xcb_window_t> level{m_panel};
        while (!level.isEmpty()) {
            QList<xcb_query_tree_cookie_t> trees;
            QList<xcb_get_property_cookie_t> pids;
            QList<xcb_get_window_attributes_cookie_t> attributes;
            for (xcb_window_t w : level) {
                trees << xcb_query_tree(m_c, w);
                pids << xcb_get_property(m_c, 0, w, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1);
                attributes << xcb_get_window_attributes(m_c, w);
            }
            QList<xcb_window_t> next;
            bool shown = false;
            for (qsizetype i = 0; i < level.size(); ++i) {
                xcb_query_tree_reply_t *t = xcb_query_tree_reply(m_c, trees.at(i), nullptr);
                if (t) {
                    const xcb_window_t *children = xcb_query_tree_children(t);
                    for (int k = 0; k < xcb_query_tree_children_length(t); ++k)
                        next << children[k];
                }
                free(t);
                xcb_get_property_reply_t *p = xcb_get_property_reply(m_c, pids.at(i), nullptr);
                const bool ours = p && xcb_get_property_value_length(p) == 4
                    && *static_cast<const quint32 *>(xcb_get_property_value(p)) == quint32(pid);
                free(p);
                xcb_get_window_attributes_reply_t *a = xcb_get_window_attributes_reply(m_c, attributes.at(i), nullptr);
                shown = shown || (ours && a && a->map_state == XCB_MAP_STATE_VIEWABLE);
                free(a);
            }
            if (shown)
                return true;
            level = next;
        }
        return false;
    }

private:
    xcb_connection_t *m_c = nullptr;
    xcb_atom_t m_pidAtom = 0;
    xcb_window_t m_panel = 0;
};

TrayWatch *g_trayWatch = nullptr;

bool trayIconShown(qint64 pid)
{
    return g_trayWatch && g_trayWatch->iconShown(pid);
}

// CPU time of each thread of the process, in seconds, from the scheduler's
// nanosecond counts (the clock ticks of /proc/PID/stat are 10 ms, too coarse
// for a process that runs a few milliseconds a minute).
QHash<QString, double> cpuSeconds(qint64 pid)
{
    QHash<QString, double> byThread;
    const QStringList tasks = QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile f(QStringLiteral("/proc/%1/task/%2/schedstat").arg(pid).arg(task));
        if (f.open(QIODevice::ReadOnly))
            byThread.insert(task, QString::fromLatin1(f.readAll()).section(' ', 0, 0).toDouble() / 1e9);
    }
    return byThread;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(' ', 0, 2) : QStringLiteral("?");
}

double residentMegabytes(qint64 pid)
{
    const qint64 kb = testing::residentKb(pid);
    return kb < 0 ? -1 : kb / 1024.0;
}

// Each thread's context switches: the voluntary ones (a wait of its own
// that ended: its wake-ups) and the others (preempted while it ran).
struct Switches {
    QHash<QString, double> voluntary, preempted;
};

Switches contextSwitches(qint64 pid)
{
    Switches out;
    const QStringList tasks = QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    static const QRegularExpression voluntary(R"(\nvoluntary_ctxt_switches:\s+(\d+))");
    static const QRegularExpression preempted(R"(\nnonvoluntary_ctxt_switches:\s+(\d+))");
    for (const QString &task : tasks) {
        QFile f(QStringLiteral("/proc/%1/task/%2/status").arg(pid).arg(task));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString status = QString::fromLatin1(f.readAll());
        out.voluntary.insert(task, voluntary.match(status).captured(1).toDouble());
        out.preempted.insert(task, preempted.match(status).captured(1).toDouble());
    }
    return out;
}

// What the threads alive at the end did since the start: a thread that
// ended meanwhile (an idle pool thread expiring) takes its counts with it,
// and a new one counts from nothing.
double grownBy(const QHash<QString, double> &from, const QHash<QString, double> &to)
{
    double sum = 0;
    for (auto it = to.cbegin(); it != to.cend(); ++it)
        sum += it.value() - from.value(it.key(), 0);
    return sum;
}

bool isMainWindow(const testing::XWindow &w)
{
    return w.name.startsWith(QLatin1String("MosvelAssistant")) && w.geometry.height() > 300;
}

struct Start {
    QProcess *process = nullptr;
    qint64 msToTray = -1;
    double cpuMsToTray = -1; // processor time of all its threads by then
};

QProcessEnvironment benchEnvironment(const QTemporaryDir &dir, const QString &programDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MOSVEL_HOME", dir.path() + "/home");
    env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
    env.insert("XDG_RUNTIME_DIR", dir.path() + "/runtime");
    env.insert("MOSVEL_PROGRAM_DIR", programDir);
    env.insert("QT_QPA_PLATFORM", "xcb");
    return env;
}

// Processor time of the whole process, threads that already ended
// included (a start may hand work to a thread that is gone by then), in
// milliseconds; the system counts it in ticks of 10 ms.
double processCpuMs(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    // utime and stime: fields 14 and 15 of the line, 12 and 13 after the name.
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// Starts a program and times it to its tray icon, looking every 2 ms.
Start startToTray(const QString &exe, const QStringList &args, const QTemporaryDir &dir, const QString &programDir)
{
    Start s;
    s.process = new QProcess;
    s.process->setProcessEnvironment(benchEnvironment(dir, programDir));
    s.process->setStandardOutputFile(QProcess::nullDevice());
    s.process->setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    s.process->start(exe, args);
    s.process->waitForStarted();
    while (t.elapsed() < 15000) {
        if (trayIconShown(s.process->processId())) {
            s.msToTray = t.elapsed();
            s.cpuMsToTray = processCpuMs(s.process->processId());
            break;
        }
        QThread::msleep(2);
    }
    return s;
}

Start startHub(const QString &exe, const QTemporaryDir &dir, const QString &programDir)
{
    return startToTray(exe, {}, dir, programDir);
}

void stop(Start &s)
{
    s.process->terminate();
    if (!s.process->waitForFinished(5000))
        s.process->kill();
    s.process->waitForFinished(2000);
    delete s.process;
}

// One process's figures over the rounds of one state.
struct Rounds {
    QList<double> cpuPercent;
    QList<double> wakesPerSecond;
    QList<double> preemptsPerSecond;
};

struct Mark {
    QHash<QString, double> cpu;
    Switches switches;
};

Mark markOf(qint64 pid)
{
    return {cpuSeconds(pid), contextSwitches(pid)};
}

void addRound(Rounds &r, const Mark &from, const Mark &to, double seconds)
{
    r.cpuPercent << 100.0 * grownBy(from.cpu, to.cpu) / seconds;
    r.wakesPerSecond << grownBy(from.switches.voluntary, to.switches.voluntary) / seconds;
    r.preemptsPerSecond << grownBy(from.switches.preempted, to.switches.preempted) / seconds;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v.at(v.size() / 2) : (v.at(v.size() / 2 - 1) + v.at(v.size() / 2)) / 2;
}

QString spread(const QList<double> &v, int decimals)
{
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return QStringLiteral("%1 (%2-%3)")
        .arg(median(v), 0, 'f', decimals)
        .arg(*lo, 0, 'f', decimals)
        .arg(*hi, 0, 'f', decimals);
}

// Measures the hub and the plain window side by side, round by round, and
// prints the medians with the lowest and highest round.
void measureState(const char *state, qint64 hub, qint64 plain, int seconds, int rounds)
{
    const QString loadBefore = loadAverage();
    Rounds h, p;
    const int roundMs = seconds * 1000 / rounds;
    for (int i = 0; i < rounds; ++i) {
        const Mark h0 = markOf(hub), p0 = markOf(plain);
        QElapsedTimer t;
        t.start();
        QThread::msleep(roundMs);
        const Mark h1 = markOf(hub), p1 = markOf(plain);
        const double s = t.elapsed() / 1000.0;
        addRound(h, h0, h1, s);
        addRound(p, p0, p1, s);
    }
    std::printf("%s: %d rounds of %.0f s, load average %s before, %s after\n", state, rounds, roundMs / 1000.0,
                qPrintable(loadBefore), qPrintable(loadAverage()));
    std::printf("  %-16s %-24s %-22s %-22s\n", "", "CPU % of one core", "wake-ups a second", "preemptions a second");
    std::printf("  %-16s %-24s %-22s %-22s (median, lowest-highest)\n", "", "", "(its own waits ended)",
                "(the load's doing)");
    std::printf("  %-16s %-24s %-22s %-22s (goal < 0.1 %%, < 0.5 wake-ups/s)\n", "hub",
                qPrintable(spread(h.cpuPercent, 3)), qPrintable(spread(h.wakesPerSecond, 2)),
                qPrintable(spread(h.preemptsPerSecond, 2)));
    std::printf("  %-16s %-24s %-22s %-22s\n", "plain Qt window", qPrintable(spread(p.cpuPercent, 3)),
                qPrintable(spread(p.wakesPerSecond, 2)), qPrintable(spread(p.preemptsPerSecond, 2)));
}

} // namespace

bool trayerRunning()
{
    return !programOutput("xdotool", {"search", "--name", "^panel$"}).trimmed().isEmpty();
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // With no display given, one of its own with a notification area.
    testing::PrivateDisplay display;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        if (!display.start(QString()) || !display.startTray()) {
            std::printf("bench_hub: no X display given and none could be started (Xvfb, trayer). Nothing measured.\n");
            return 1;
        }
        QElapsedTimer waiting;
        waiting.start();
        while (!trayerRunning() && waiting.elapsed() < 10000)
            QThread::msleep(50);
        std::printf("on a display of its own: Xvfb %s with trayer\n", qPrintable(display.name()));
    }
    const QString programDir = testing::programFolder();
    const QString exe = programDir + "/MosvelAssistant";
    if (!QFile::exists(exe)) {
        std::printf("bench_hub: %s is not built. Nothing measured.\n", qPrintable(exe));
        return 0;
    }
    if (!trayerRunning())
        std::printf("note: no trayer panel found on %s; the tray icon may never show.\n",
                    qPrintable(qEnvironmentVariable("DISPLAY")));
    const int stateSeconds = argc > 1 ? std::max(10, QString::fromLocal8Bit(argv[1]).toInt()) : 120;
    const int rounds = argc > 2 ? std::max(2, QString::fromLocal8Bit(argv[2]).toInt()) : 6;
    const QString plainExe = QCoreApplication::applicationDirPath() + "/bench_hub_plainwindow";
    if (!QFile::exists(plainExe)) {
        std::printf("bench_hub: %s is not built. Nothing measured.\n", qPrintable(plainExe));
        return 0;
    }

    const QString plainTrayExe = QCoreApplication::applicationDirPath() + "/bench_hub_plaintray";
    if (!QFile::exists(plainTrayExe)) {
        std::printf("bench_hub: %s is not built. Nothing measured.\n", qPrintable(plainTrayExe));
        return 0;
    }
    TrayWatch watch;
    if (!watch.ready()) {
        std::printf("bench_hub: no notification area (trayer's panel) to watch on %s. Nothing measured.\n",
                    qPrintable(qEnvironmentVariable("DISPLAY")));
        return 1;
    }
    g_trayWatch = &watch;

    QTemporaryDir dir;
    for (const char *sub : {"home", "config", "runtime"})
        QDir(dir.path()).mkpath(sub);
    QFile::setPermissions(dir.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // First start: the data folder is empty, so data.mdb is created too.
    const QString startLoad = loadAverage();
    Start first = startHub(exe, dir, programDir);
    std::printf("start-up to tray icon, fresh data folder: %lld ms   (load average %s)\n", first.msToTray,
                qPrintable(startLoad));
    QThread::sleep(1);
    stop(first);
    QFile::remove(dir.path() + "/home/MosvelAssistant.lock");

    // Then as a user starts it every day, as many times as there are rounds,
    // each beside a start of the plain tray program, the two taking turns
    // (which goes first changes every round), never both running at once;
    // one more start stays for the idle periods.
    QList<double> startMs, plainStartMs, startRatios, startCpu, plainStartCpu;
    Start second;
    const QString loadBeforeStarts = loadAverage();
    const QString icon = programDir + "/PIC/Mosvel.png";
    for (int i = 0; i < rounds; ++i) {
        double plainCpu = -1;
        const auto timePlain = [&] {
            QThread::sleep(1);
            Start plainTray = startToTray(plainTrayExe, {icon}, dir, programDir);
            const qint64 ms = plainTray.msToTray;
            plainCpu = plainTray.cpuMsToTray;
            QThread::sleep(1);
            stop(plainTray);
            return ms;
        };
        const qint64 plainFirst = i % 2 ? timePlain() : 0;
        QThread::sleep(1);
        Start hub = startHub(exe, dir, programDir);
        QThread::sleep(1);
        stop(hub);
        QFile::remove(dir.path() + "/home/MosvelAssistant.lock");
        const qint64 plainMs = i % 2 ? plainFirst : timePlain();
        if (hub.msToTray < 0 || plainMs < 0) {
            std::printf("the tray icon did not show within 15 s; is a notification area running?\n");
            return 1;
        }
        startMs << double(hub.msToTray);
        plainStartMs << double(plainMs);
        startRatios << double(hub.msToTray) / double(std::max<qint64>(1, plainMs));
        startCpu << hub.cpuMsToTray;
        plainStartCpu << plainCpu;
        std::printf("  start %d: hub %lld ms (processor %.0f ms), plain tray program %lld ms (processor %.0f ms)\n",
                    i + 1, hub.msToTray, hub.cpuMsToTray, plainMs, plainCpu);
    }
    std::printf("start to tray icon: ours %.0f ms, plain tray program %.0f ms, ratio %.2fx (medians over %d starts "
                "each; ours %s, plain %s, ratio %s; load average %s before, %s after)\n",
                median(startMs), median(plainStartMs), median(startRatios), rounds, qPrintable(spread(startMs, 0)),
                qPrintable(spread(plainStartMs, 0)), qPrintable(spread(startRatios, 2)), qPrintable(loadBeforeStarts),
                qPrintable(loadAverage()));
    std::printf("  processor time to the tray icon (all threads, in 10 ms ticks): ours %s ms, plain tray program %s ms\n",
                qPrintable(spread(startCpu, 0)), qPrintable(spread(plainStartCpu, 0)));
    QThread::sleep(1);
    second = startHub(exe, dir, programDir);
    if (second.msToTray < 0) {
        std::printf("the tray icon did not show within 15 s; is a notification area running?\n");
        stop(second);
        return 1;
    }
    QThread::sleep(2);
    const qint64 pid = second.process->processId();
    std::printf("resident memory 2 s after start:          %.1f MB   (target < 80 MB)\n", residentMegabytes(pid));

    // The plain window beside it, in the same environment.
    QProcess plain;
    plain.setProcessEnvironment(benchEnvironment(dir, programDir));
    plain.setStandardOutputFile(QProcess::nullDevice());
    plain.setStandardErrorFile(QProcess::nullDevice());
    plain.start(plainExe, {});
    plain.waitForStarted();
    const qint64 plainPid = plain.processId();
    for (int i = 0; i < 300 && !testing::findWindow(plainPid, [](const testing::XWindow &w) {
                                     return w.name == "bench_hub_plainwindow";
                                 }).viewable;
         ++i)
        QThread::msleep(20);

    // Idle with the card showing: the pointer stays away from both windows.
    programOutput("xdotool", {"mousemove", "10", "500"});
    QThread::sleep(3);
    const int shownTop = testing::findWindow(pid, isMainWindow).geometry.top();
    std::printf("card showing:                             %s (window top at %d px)\n", shownTop >= 0 ? "yes" : "NO",
                shownTop);
    measureState("card showing", pid, plainPid, stateSeconds, rounds);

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
    programOutput("xdotool", {"mousemove", "10", "500"});
    QThread::sleep(3);
    const int top = testing::findWindow(pid, isMainWindow).geometry.top();
    std::printf("card docked and hidden:                   %s (window top at %d px)\n", top < 0 ? "yes" : "NO", top);
    measureState("card hidden", pid, plainPid, stateSeconds, rounds);

    std::printf("resident memory after the idle periods:   %.1f MB\n", residentMegabytes(pid));
    plain.terminate();
    if (!plain.waitForFinished(5000))
        plain.kill();
    stop(second);
    return 0;
}
