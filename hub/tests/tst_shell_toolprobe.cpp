// Stands in for a tool in the hub's tests: records its arguments in
// $MOSVEL_HOME/<its own file name>.args, then waits to be stopped. With
// MOSVEL_TOOLPROBE_STAYS=1 it stands for a tool that stays open when asked
// to close (SIGTERM) and says nothing about it.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariable("MOSVEL_TOOLPROBE_STAYS") == QLatin1String("1"))
        std::signal(SIGTERM, SIG_IGN);
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QFile f(qEnvironmentVariable("MOSVEL_HOME") + '/' + name + ".args");
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write(app.arguments().mid(1).join('\n').toUtf8());
        f.write("\n");
        f.close();
    }
    QThread::sleep(60);
    return 0;
}
