// A resident program connects to the session bus on a thread of its own
// before its application exists: the application still runs on the
// program's first thread, and the connection made ahead serves the window's
// thread (calls answered, signals delivered through its event loop).
#include "platform/residentwindow.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QLabel>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

QStringList &warnings()
{
    static QStringList list;
    return list;
}

void recordWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings() << text;
}

// A session bus of the test's own, named in the environment before anything
// connects; empty when this machine has no bus daemon.
QString &busAddress()
{
    static QString address;
    return address;
}

// Started with no Qt call at all, so that nothing of Qt's has met a thread
// before the connector does (as in a program's main()).
std::string findInPath(const char *program)
{
    const char *path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t from = 0;
    while (from <= dirs.size()) {
        const size_t to = std::min(dirs.find(':', from), dirs.size());
        const std::string candidate = dirs.substr(from, to - from) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        from = to + 1;
    }
    return std::string();
}

pid_t startPrivateBus(std::string *address)
{
    const std::string daemon = findInPath("dbus-daemon");
    int out[2];
    if (daemon.empty() || pipe(out) != 0)
        return -1;
    char *args[] = {const_cast<char *>(daemon.c_str()), const_cast<char *>("--session"),
                    const_cast<char *>("--nofork"), const_cast<char *>("--print-address=1"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, args[0], &actions, nullptr, args, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char c;
    while (started && read(out[0], &c, 1) == 1 && c != '\n')
        *address += c;
    close(out[0]);
    if (!started || address->empty())
        return -1;
    setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);
    return pid;
}

} // namespace

class TstResidentWindow : public QObject
{
    Q_OBJECT
private slots:
    void theApplicationRunsOnTheProgramsFirstThread();
    void aLabelChangesItsTextWithoutAWord();
    void theConnectionMadeAheadAnswersTheWindowsThread();
};

void TstResidentWindow::theApplicationRunsOnTheProgramsFirstThread()
{
    QCOMPARE(QThread::currentThread(), qApp->thread());
    QCOMPARE(gettid(), getpid());
    for (const QString &w : warnings())
        QVERIFY2(!w.contains(QStringLiteral("main() thread")), qPrintable(w));
}

void TstResidentWindow::aLabelChangesItsTextWithoutAWord()
{
    // The first text change asks the bus whether a screen reader listens.
    const qsizetype before = warnings().size();
    QLabel label;
    label.setText(QStringLiteral("农历十一月初六"));
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    label.setText(QStringLiteral("冬至"));
    QCOMPARE(warnings().mid(before), QStringList());
}

void TstResidentWindow::theConnectionMadeAheadAnswersTheWindowsThread()
{
    if (busAddress().isEmpty())
        QSKIP("no dbus-daemon on this machine");
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY(bus.isConnected());
    QVERIFY(bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")));
    // A signal of the bus reaches an object of this thread through its loop.
    const QString name = QStringLiteral("org.mosvel.ResidentProbe");
    QDBusServiceWatcher watcher(name, bus, QDBusServiceWatcher::WatchForRegistration);
    QSignalSpy registered(&watcher, &QDBusServiceWatcher::serviceRegistered);
    QDBusConnection other = QDBusConnection::connectToBus(busAddress(), QStringLiteral("probe"));
    QVERIFY(other.isConnected());
    QVERIFY(other.registerService(name));
    QTRY_COMPARE(registered.count(), 1);
    QCOMPARE(registered.at(0).at(0).toString(), name);
    QDBusConnection::disconnectFromBus(QStringLiteral("probe"));
}

int main(int argc, char **argv)
{
    std::string address;
    const pid_t bus = startPrivateBus(&address);
    // The bus answers nothing until the application exists: the connector
    // meets Qt first and is still connecting when the application is made,
    // as in a start without a bus or on a loaded machine.
    if (bus > 0)
        kill(bus, SIGSTOP);
    platform::ConnectSessionBusAhead();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    qInstallMessageHandler(recordWarnings);
    busAddress() = QString::fromStdString(address);
    int result;
    {
        QApplication app(argc, argv);
        if (bus > 0)
            kill(bus, SIGCONT);
        TstResidentWindow test;
        result = QTest::qExec(&test, argc, argv);
    }
    if (bus > 0) {
        kill(bus, SIGTERM);
        waitpid(bus, nullptr, 0);
    }
    return result;
}

#include "tst_residentwindow.moc"
