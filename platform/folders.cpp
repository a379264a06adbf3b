#include "folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDirIterator>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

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
        QString base = qEnvironmentVariable("XDG_DATA_HOME");
        if (base.isEmpty() || QDir::isRelativePath(base))
            base = QDir::homePath() + QStringLiteral("/.local/share");
        dir = base + QStringLiteral("/Mosvel");
    }
    dir = QDir(dir).absolutePath();
    makePrivateFolder(dir);
    // Every program asks for the data folder as it starts: settings written
    // by an older version are tightened at the same time.
    if (QFileInfo(settingsFolder()).isDir())
        makePrivateFolder(settingsFolder());
    return dir;
}

bool makePrivateFile(const QString &path)
{
    constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    QFileInfo info(path);
    if (!info.exists() || info.isSymLink() || !info.isFile())
        return false;
    const QFile::Permissions open = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    if (!(info.permissions() & open))
        return true;
    return QFile::setPermissions(path, ownerOnly);
}

bool createPrivateFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    return QFileInfo::exists(path) && makePrivateFile(path);
}

bool makePrivateFolder(const QString &dir)
{
    constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QString path = QDir(dir).absolutePath();
    static QMutex mutex;
    static QSet<QString> done;
    QMutexLocker lock(&mutex);
    if (done.contains(path) && QFileInfo(path).isDir())
        return true;
    if (!QFileInfo(path).isDir()) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QDir().mkdir(path, ownerOnly);
    }
    if (!QFileInfo(path).isDir() || !QFile::setPermissions(path, ownerOnly))
        return false;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext())
        makePrivateFile(it.next());
    done.insert(path);
    return true;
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
    return settingsFolder() + QStringLiteral("/Mosvel.ini");
}

QString settingsFolder()
{
    return configFolder() + QStringLiteral("/Mosvel");
}

} // namespace platform
