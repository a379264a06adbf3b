#include "platform/files.h"

#include "platform/folders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace platform {

namespace {

QString reasonOf(int err)
{
    switch (err) {
    case EEXIST:
    case ENOTEMPTY:
        return QStringLiteral("目标文件已经存在");
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("没有修改权限");
    case ENOENT:
        return QStringLiteral("文件或目标文件夹不存在");
    case ENOTDIR:
        return QStringLiteral("目标路径不是文件夹");
    case EXDEV:
        return QStringLiteral("不能移到另一个磁盘分区");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    case EINVAL:
        return QStringLiteral("文件名无效");
    case EBUSY:
        return QStringLiteral("文件正在使用中");
    default:
        return QString::fromLocal8Bit(strerror(err));
    }
}

int renameAt2(const QByteArray &from, const QByteArray &to)
{
#ifdef SYS_renameat2
    return int(syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE));
#else
    errno = ENOSYS;
    return -1;
#endif
}

} // namespace

bool renameNoReplace(const QString &from, const QString &to, QString *error)
{
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
    if (from.isEmpty() || to.isEmpty()) {
        if (error)
            *error = reasonOf(ENOENT);
        return false;
    }
    if (renameAt2(f, t) == 0)
        return true;
    int err = errno;
    if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP) {
        // File systems without the no-replace rename: a hard link fails on an
        // existing target, so link, then drop the old name.
        struct stat st {};
        if (::lstat(f.constData(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            if (::link(f.constData(), t.constData()) == 0) {
                if (::unlink(f.constData()) == 0)
                    return true;
                err = errno;
                ::unlink(t.constData());
            } else {
                err = errno;
            }
        }
    }
    if (error)
        *error = reasonOf(err);
    return false;
}

bool inPrivateFolder(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    return folder == QDir(dataFolder()).absolutePath() || folder == QDir(settingsFolder()).absolutePath();
}

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    bool ok = file.open(QIODevice::WriteOnly);
    // Set on the temporary file before a byte is written: the file is never
    // open to others, not even until the next start tightens the folder.
    if (ok && inPrivateFolder(path))
        ok = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ok = ok && file.write(data) == data.size() && file.commit();
    if (!ok) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
    }
    return ok;
}

int removeStaleCopies(const QString &folder, qint64 minAgeSecs)
{
    static const QRegularExpression copyName(QStringLiteral("^\\..+\\.[0-9a-f]{32}\\.tmp(-journal|-wal|-shm)?$"));
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return 0;
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-minAgeSecs);
    int removed = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        if (!copyName.match(info.fileName()).hasMatch() || info.isSymLink())
            continue;
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        if (info.lastModified().toUTC() > before)
            continue;
        if (QFile::remove(path))
            ++removed;
    }
    return removed;
}

} // namespace platform

namespace platform {

QString fileIdentity(const QString &path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    return QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
}

} // namespace platform
