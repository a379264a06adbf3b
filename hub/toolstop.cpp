#include "hub/toolstop.h"

#include "common/helpers.h"
#include "platform/processes.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace mosvel {

namespace {

QList<qint64> stillRunning(const QList<qint64> &pids)
{
    QList<qint64> left;
    for (qint64 pid : pids)
        if (platform::processAlive(pid))
            left << pid;
    return left;
}

// Lets the hub's own events run for a moment while the tools close.
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

QList<qint64> StopTools(const QStringList &exeNames, int waitMs)
{
    QList<qint64> asked;
    for (const QString &exe : exeNames)
        for (qint64 pid : platform::sessionProcessesOfFile(ProgramPath(exe)))
            if (platform::terminateProcess(pid))
                asked << pid;
    QElapsedTimer waited;
    waited.start();
    QList<qint64> left = stillRunning(asked);
    while (!left.isEmpty() && waited.elapsed() < waitMs) {
        pause(100);
        left = stillRunning(left);
    }
    for (qint64 pid : left)
        platform::killProcess(pid);
    return left;
}

} // namespace mosvel
