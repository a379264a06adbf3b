#include "platform/files.h"

#include <QCoreApplication>
#include <QFile>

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
