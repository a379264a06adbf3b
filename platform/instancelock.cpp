#include "platform/instancelock.h"

#include "platform/files.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The holder's process id from the file's first line.
qint64 pidInFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const qint64 pid = f.readLine(32).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

// True while the path still names the file open as fd: a holder that let go
// in between removed it, and a lock on the removed file holds nothing.
bool pathStillNames(const QByteArray &path, int fd)
{
    struct stat atPath {}, open {};
    return ::lstat(path.constData(), &atPath) == 0 && ::fstat(fd, &open) == 0 && atPath.st_dev == open.st_dev
        && atPath.st_ino == open.st_ino;
}

// What the file says of its holder, as QLockFile writes it.
QByteArray holderText()
{
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const QString program = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
    return QByteArray::number(qint64(::getpid())) + '\n' + program.toUtf8() + '\n' + QByteArray(host) + '\n';
}

} // namespace

InstanceLock::InstanceLock(const QString &path) : m_path(path) {}

InstanceLock::~InstanceLock()
{
    unlock();
}

InstanceLock::Result InstanceLock::tryLock()
{
    if (isLocked())
        return Result::Taken;
    m_holderPid = 0;
    const QByteArray name = QFile::encodeName(m_path);
    // A holder letting go removes the file between our open and our lock:
    // then the lock is tried again on the file at the path now.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return errno == EACCES || errno == EPERM || errno == EROFS ? Result::PermissionDenied : Result::Failed;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK;
            ::close(fd);
            if (!held)
                return Result::Failed;
            m_holderPid = pidInFile(m_path);
            return Result::HeldByAnother;
        }
        if (!pathStillNames(name, fd)) {
            ::close(fd);
            continue;
        }
        // The user's alone, whoever made the file.
        if (::fchmod(fd, 0600) != 0 || ::ftruncate(fd, 0) != 0 || writeAll(fd, holderText()) != 0) {
            ::unlink(name.constData());
            ::close(fd);
            return Result::Failed;
        }
        m_fd = fd;
        return Result::Taken;
    }
    return Result::Failed;
}

void InstanceLock::unlock()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so no one takes the lock on a file about to go.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}

} // namespace platform
