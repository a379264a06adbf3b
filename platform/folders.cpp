#include "folders.h"
#include "files.h"
#include "registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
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

namespace {

// Once a process (again should a test point it at another runtime folder).
void removeKilledSettingsCopiesOnce()
{
    static QMutex mutex;
    static QSet<QString> done;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QMutexLocker lock(&mutex);
    if (done.contains(runtime))
        return;
    done.insert(runtime);
    removeKilledSettingsCopies();
}

} // namespace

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
    // by an older version are tightened at the same time, and the copies of
    // settings writes whose process was killed go.
    if (QFileInfo(settingsFolder()).isDir())
        makePrivateFolder(settingsFolder());
    removeKilledSettingsCopiesOnce();
    return dir;
}

bool makePrivateFile(const QString &path)
{
    // Only what the group and others may do goes; the owner's bits stay.
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if ((st.st_mode & 077) == 0)
        return true;
    return ::chmod(name.constData(), st.st_mode & 07700) == 0;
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
    const QString path = QDir(dir).absolutePath();
    const QByteArray name = QFile::encodeName(path);
    static QMutex mutex;
    static QSet<QString> done;
    QMutexLocker lock(&mutex);
    if (done.contains(path) && QFileInfo(path).isDir())
        return true;
    if (!QFileInfo(path).isDir()) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ::mkdir(name.constData(), 0700);
    }
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // A shared folder (/tmp and the like) or another user's is left alone.
    if ((st.st_mode & S_ISVTX) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 077) && ::chmod(name.constData(), st.st_mode & 07700) != 0)
        return false;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext())
        makePrivateFile(it.next());
    // What a write killed half-way left: the first start after it clears it.
    removeUnfinishedWrites(path);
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
