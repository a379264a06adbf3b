#pragma once
// Helpers for end-to-end tests that drive the real programs under X.
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testing {

// Runs xdotool with these arguments and returns its output, trimmed.
QString xdotool(const QStringList &args);
// The first visible window of this process whose title matches the pattern,
// or "" when none shows within the time.
QString visibleWindow(const QProcess *owner, const QString &titlePattern, int timeoutMs);
// The size of a window (invalid when it cannot be read).
QSize windowSize(const QString &window);
// A left click at a point of a window.
void clickAt(const QString &window, const QPoint &point);

// The unshare switches that give a program a process view of its own, where
// no hub of another session of this user is seen.
const QStringList &privateProcessView();
bool privateProcessViewWorks();

// The probe program under the hub's name: all the tools' start guard looks for.
class StandInHub {
public:
    ~StandInHub() { stop(); }
    // probePath: the built mosvel-probe; it sleeps this long unless stopped.
    void start(const QString &probePath, int sleepMs = 600000);
    void stop();
private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

// The programs a test started; they are ended with it (or by endAll).
class StartedPrograms {
public:
    ~StartedPrograms() { endAll(); }
    // Starts a program of the program folder ("MosvelNotes.exe"), its errors
    // forwarded to the test's.
    QProcess *start(const QString &exeName, const QStringList &args);
    // Starts it where no hub of this user runs: in a private process view
    // when one can be made, else plainly when no hub runs. Null when neither.
    QProcess *startWithoutHub(const QString &exeName, const QStringList &args);
    void endAll();
private:
    QList<QProcess *> m_processes;
};

} // namespace testing
