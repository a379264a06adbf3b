// Stands in for a tool in the hub's tests: records its arguments in
// $MOSVEL_HOME/<its own file name>.args, then waits to be stopped.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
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
