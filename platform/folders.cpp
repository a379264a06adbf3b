#include "folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

QString programFolder()
{
    const QString over = qEnvironmentVariable("MOSVEL_PROGRAM_DIR");
    if (!over.isEmpty())
        return QDir(over).absolutePath();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists (a tool checking for the hub
    // first) the running executable still tells where it lives.
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (!exe.isEmpty())
        return QFileInfo(exe).absolutePath();
    return QDir::currentPath();
}

QString programFile(const QString &name)
{
    return QDir(programFolder()).filePath(name);
}

QString dataFolder()
{
    QString dir = qEnvironmentVariable("MOSVEL_HOME");
    if (dir.isEmpty()) {
        const QFileInfo prog(programFolder());
        if (prog.isDir() && prog.isWritable() && qEnvironmentVariableIsEmpty("MOSVEL_PROGRAM_DIR"))
            dir = prog.absoluteFilePath();
        else
            dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Mosvel";
    }
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

QString dataFile(const QString &name)
{
    return QDir(dataFolder()).filePath(name);
}

QString configFolder()
{
    QString dir = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (dir.isEmpty())
        dir = QDir::homePath() + "/.config";
    return dir;
}

QString suiteSettingsFile()
{
    return configFolder() + "/Mosvel/Mosvel.ini";
}

} // namespace platform
