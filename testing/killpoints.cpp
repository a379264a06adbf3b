/*
 * Runs this same executable again as a child job and reports how it ended. isChild spots the child
 * by its first argument. runChild builds that argument list, passes the parent's environment with
 * the kill point set or removed, merges the output channels, waits, and then tells a kill from an
 * ordinary exit.
 */
#include "testing/killpoints.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstring>

namespace testing::killpoints {

bool isChild(int argc, char **argv)
{
    return argc > 1 && std::strcmp(argv[1], "--job") == 0;
}

ChildEnd runChild(const QStringList &arguments, const QString &killAt)
{
    ChildEnd end;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Dropping an inherited value first means an empty killAt really gives a child with no kill
    // point.
    env.remove(QStringLiteral("MOSVEL_KILL_AT"));
    if (!killAt.isEmpty())
        env.insert(QStringLiteral("MOSVEL_KILL_AT"), killAt);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--job")} + arguments);
    end.started = child.waitForStarted(60000);
    if (!end.started)
        return end;
    // A loaded machine may take long; the child ends by itself or by its kill.
    child.waitForFinished(300000);
    end.output = QString::fromLocal8Bit(child.readAll());
    // A kill shows up as a crash exit, whose exit code carries nothing, so -1 stands in its place.
    end.killed = child.exitStatus() == QProcess::CrashExit;
    end.exitCode = end.killed ? -1 : child.exitCode();
    return end;
}

} // namespace testing::killpoints
