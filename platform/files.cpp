/*
 * Guards and names the files the user and the suite touch, using POSIX calls beneath Qt. Error
 * numbers become Chinese messages through reasonOf, and file modes become kinds through
 * kindOfMode, which every check here shares. ReachedName opens the folder a path leads to and
 * keeps the descriptor, so renames, tests and /proc paths made through it act in that one folder
 * even if the path's text changes meanwhile; saveTarget and replaceRefusal build on it. Reads go
 * through openUserFile or readOwnFile, which open without blocking and look at what was opened
 * before reading it.
 */
#include "platform/files.h"

#include "platform/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <optional>
#include <utility>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
// The kernel's flag value, for headers that do not define it; renameAt2 passes it straight to the
// system call.
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace platform {

// Each pass writes what remains from offset done. An interrupted write is retried, and a write of
// zero bytes returns EIO rather than looping for ever. Empty data returns 0 without any write.
int writeAll(int fd, const QByteArray &data)
{
    for (qsizetype done = 0; done < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        done += n;
    }
    return 0;
}

namespace {

// Several error numbers share one message (EACCES, EPERM and EROFS all read as no permission). Any
// number not listed falls back to the system's strerror text, decoded from the local encoding.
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
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘空间不足");
    default:
        return QString::fromLocal8Bit(strerror(err));
    }
}

// Writes all of data to fd, puts it on the disk and closes fd (always). An

int renameAt2(const QByteArray &from, const QByteArray &to)
{
#ifdef SYS_renameat2
    // Calls the system call directly, so no C library wrapper is needed. Without SYS_renameat2 at
    // build time the call fails with ENOSYS, which renameNoReplace treats like an unsupported file
    // system.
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
    // An empty name is reported as missing rather than passed to the kernel.
    if (from.isEmpty() || to.isEmpty()) {
        if (error)
            *error = reasonOf(ENOENT);
        return false;
    }
    if (renameAt2(f, t) == 0)
        return true;
    int err = errno;
    // These three errors mean the flag or the call is unsupported. Any other error, such as EEXIST
    // for an existing target, is reported as it is.
    if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP) {
        // File systems without the no-replace rename: a hard link fails on an
        // existing target, so link, then drop the old name.
        struct stat st {};
        // Folders are left out, since link() makes no hard link to a folder.
        if (::lstat(f.constData(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            if (::link(f.constData(), t.constData()) == 0) {
                if (::unlink(f.constData()) == 0)
                    return true;
                // The new name is removed again so the file is not left under both names. The
                // unlink error is the one reported.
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

namespace {

// Returns "" for a regular file, and callers read "" as nothing to refuse. Any mode not matched is
// named a special file.
QString kindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return QString();
    if (S_ISLNK(mode))
        return QStringLiteral("符号链接");
    if (S_ISFIFO(mode))
        return QStringLiteral("命名管道");
    if (S_ISDIR(mode))
        return QStringLiteral("文件夹");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("设备文件");
    if (S_ISSOCK(mode))
        return QStringLiteral("套接字");
    return QStringLiteral("特殊文件");
}

QString notRegularText(const QString &path, const QString &kind)
{
    return QStringLiteral("%1 不是普通文件，而是%2，不能读写。").arg(QDir::toNativeSeparators(path), kind);
}

} // namespace
QString notRegularFileText(const QString &path, unsigned mode)
{
    const QString kind = kindOfMode(mode_t(mode));
    return kind.isEmpty() ? QString() : notRegularText(path, kind);
}

QString irregularFileKind(const QString &path)
{
    struct stat st {};
    // lstat reports a link as a link, not as what it leads to. A missing path gives "".
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    return kindOfMode(st.st_mode);
}

QString irregularFileText(const QString &path)
{
    const QString kind = irregularFileKind(path);
    return kind.isEmpty() ? QString() : notRegularText(path, kind);
}

QString followedFileKind(const QString &path)
{
    struct stat st {};
    // stat follows links, so a link to a regular file gives "".
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    return kindOfMode(st.st_mode);
}

QString followedFileText(const QString &path)
{
    const QString kind = followedFileKind(path);
    return kind.isEmpty() ? QString() : notRegularText(path, kind);
}

bool openUserFile(QFile &file, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Closed first so that opening from a descriptor can take over the QFile. The name is read
    // before it is lost.
    file.close();
    const QString path = file.fileName();
    if (path.isEmpty())
        return fail(reasonOf(ENOENT));
    // Without O_NONBLOCK, open() of a pipe waits for a writer for ever.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(reasonOf(errno) + QStringLiteral("：") + QDir::toNativeSeparators(path));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        ::close(fd);
        // st is zero-initialised, so a failed fstat leaves st_mode 0 and the message comes from
        // errno. Otherwise the mode names what was opened.
        return fail(st.st_mode ? notRegularText(path, kindOfMode(st.st_mode)) : reasonOf(err));
    }
    // A regular file: its reads go on as usual (blocking).
    const int flags = ::fcntl(fd, F_GETFL);
    // Once file.open succeeds, the QFile owns fd (AutoCloseHandle). On any failure here fd is
    // closed by hand, since nothing owns it yet.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || !file.open(fd, QIODevice::ReadOnly,
                                                                                QFileDevice::AutoCloseHandle)) {
        const int err = errno;
        ::close(fd);
        return fail(reasonOf(err) + QStringLiteral("：") + QDir::toNativeSeparators(path));
    }
    return true;
}

OwnFileRead readOwnFile(const QString &path, qint64 maxBytes)
{
    OwnFileRead r;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (path.isEmpty())
        return r;
    // ENOENT and ENOTDIR mean nothing stands at the name: exists stays false and there is no
    // error. Any other failure counts as existing but unreadable.
    if (::lstat(name.constData(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            r.exists = true;
            r.error = reasonOf(errno) + QStringLiteral("：") + QDir::toNativeSeparators(path);
        }
        return r;
    }
    r.exists = true;
    if (!S_ISREG(st.st_mode)) {
        r.error = notRegularText(path, kindOfMode(st.st_mode));
        return r;
    }
    // Opened without waiting and without following a link, and looked at
    // again once open: what was checked may have been swapped meanwhile.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // With O_NOFOLLOW, ELOOP means a link now stands at the name, so the link message is
        // given.
        r.error = (errno == ELOOP ? notRegularText(path, kindOfMode(S_IFLNK)) : reasonOf(errno) + QStringLiteral("：")
                       + QDir::toNativeSeparators(path));
        return r;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        r.error = notRegularText(path, kindOfMode(st.st_mode));
        ::close(fd);
        return r;
    }
    r.size = st.st_size;
    // The size from fstat is checked first, so a file already too large is never read.
    if (r.size > maxBytes) {
        r.tooLarge = true;
        ::close(fd);
        return r;
    }
    // Read no further than the limit, should the file grow meanwhile.
    QByteArray data;
    char buffer[65536];
    int err = 0;
    // The loop stops once the data passes maxBytes. With maxBytes 100 and a file that grew to 150
    // bytes after fstat, one read gives 150, the loop ends, and the check below marks it too large
    // with size 150.
    while (data.size() <= maxBytes) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            err = errno;
            break;
        }
        if (n == 0)
            break;
        data.append(buffer, qsizetype(n));
    }
    ::close(fd);
    if (err) {
        r.error = reasonOf(err) + QStringLiteral("：") + QDir::toNativeSeparators(path);
        return r;
    }
    if (data.size() > maxBytes) {
        r.tooLarge = true;
        // size keeps the larger of the fstat size and the amount read.
        r.size = qMax(r.size, qint64(data.size()));
        return r;
    }
    r.ok = true;
    r.data = data;
    return r;
}

// Same as followedFileText: a link is followed, and only a regular file or nothing gives "".
QString saveRefusal(const QString &path)
{
    return followedFileText(path);
}

namespace {

// Opens a folder to work in: for reading where the user may (so that it can
// be synced), else only as a place.
int openFolderAt(int at, const QByteArray &path)
{
    // An empty folder part means the path had no slash, so the folder is "." relative to at.
    const QByteArray p = path.isEmpty() ? QByteArray(".") : path;
    int fd = ::openat(at, p.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // When the folder cannot be read, O_PATH still gives a descriptor that the *at calls can start
    // from, but not one that can be synced.
    if (fd < 0 && errno == EACCES)
        fd = ::openat(at, p.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

// Splits a path at its last '/': the folder ("/" at the root, "" for none)
// and the name in it.
void splitPath(const QByteArray &path, QByteArray *folder, QByteArray *name)
{
    // For example, "/a/b" gives "/a" and "b", "/x" gives "/" and "x", "x" gives "" and "x", and
    // "a/" gives "a" and "".
    const qsizetype slash = path.lastIndexOf('/');
    *folder = slash < 0 ? QByteArray() : slash == 0 ? QByteArray("/") : path.left(slash);
    *name = slash < 0 ? path : path.mid(slash + 1);
}

// What the link at the name in the folder says, when a link stands there.
std::optional<QByteArray> linkTextAt(int folder, const QByteArray &name)
{
    struct stat st {};
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
        return std::nullopt;
    // The buffer is one byte larger than the link's stat size and at least 256 bytes, so a link
    // reporting size 0 still fits. A result that fills the whole buffer is taken as cut short and
    // refused, as is an empty one.
    QByteArray to(qMax<qsizetype>(st.st_size, 255) + 1, '\0');
    const ssize_t n = ::readlinkat(folder, name.constData(), to.data(), size_t(to.size()));
    if (n <= 0 || n >= to.size())
        return std::nullopt;
    to.truncate(n);
    return to;
}

bool sameIdentity(const struct stat &a, const struct stat &b)
{
    // Device and inode together identify a file; the inode alone may repeat across file systems.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

ReachedName::ReachedName(const QString &path, bool followLinks)
{
    if (path.isEmpty()) {
        m_error = ENOENT;
        return;
    }
    QByteArray folder;
    splitPath(QFile::encodeName(path), &folder, &m_name);
    m_folderText = QFileInfo(path).absolutePath();
    // The folder is opened relative to the current directory once; every later step works from
    // descriptors.
    m_folder = openFolderAt(AT_FDCWD, folder);
    if (m_folder < 0) {
        m_error = errno;
        return;
    }
    if (followLinks) {
        // A copy of the named folder is kept so that a loop can go back to the name itself.
        const int named = ::fcntl(m_folder, F_DUPFD_CLOEXEC, 0);
        const QByteArray namedName = m_name;
        const QString namedText = m_folderText;
        int hop = 0;
        // Each hop replaces the held folder and name with those of the link's target. A relative
        // target opens from the folder reached so far: a link "../d/f" in /a/b moves to /a/d with
        // name f, and m_folderText becomes "/a/b/../d".
        for (; hop < 40; ++hop) {
            const std::optional<QByteArray> to = linkTextAt(m_folder, m_name);
            if (!to)
                break;
            QByteArray toFolder, toName;
            splitPath(*to, &toFolder, &toName);
            const bool absolute = to->startsWith('/');
            const int next = absolute ? openFolderAt(AT_FDCWD, toFolder) : openFolderAt(m_folder, toFolder);
            // A target folder that cannot be opened stops the walk with its error, and the object
            // is then invalid.
            if (next < 0) {
                m_error = errno;
                break;
            }
            ::close(m_folder);
            m_folder = next;
            m_name = toName;
            m_followed = true;
            if (!toFolder.isEmpty())
                m_folderText = absolute ? QFile::decodeName(toFolder) : m_folderText + '/' + QFile::decodeName(toFolder);
        }
        // Reached only when the fortieth hop still found a link.
        if (hop == 40 && named >= 0) {
            // A loop: the name itself is what a rename replaces.
            ::close(m_folder);
            m_folder = ::fcntl(named, F_DUPFD_CLOEXEC, 0);
            m_name = namedName;
            m_folderText = namedText;
            m_followed = false;
            m_error = m_folder < 0 ? errno : 0;
        }
        if (named >= 0)
            ::close(named);
    }
    // A path ending in '/' or naming "." or ".." has no file name in its folder, so it is refused
    // with EISDIR.
    if (!m_error && (m_name.isEmpty() || m_name == "." || m_name == ".."))
        m_error = EISDIR;
}

ReachedName ReachedName::forSave(const QString &path)
{
    // Resolved first without following links. A name in the data or settings folder is kept as it
    // stands; anywhere else the walk is done again with links followed.
    ReachedName named(path, false);
    if (named.inPrivateFolder())
        return named;
    return ReachedName(path, true);
}

ReachedName::~ReachedName()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

ReachedName::ReachedName(ReachedName &&other) noexcept
{
    *this = std::move(other);
}

ReachedName &ReachedName::operator=(ReachedName &&other) noexcept
{
    if (this != &other) {
        if (m_folder >= 0)
            ::close(m_folder);
        // The other object gives up its descriptor (set to -1), so only this one closes it. The
        // move constructor relies on m_folder starting at -1, so nothing is closed on its first
        // assignment.
        m_folder = std::exchange(other.m_folder, -1);
        m_error = other.m_error;
        m_name = std::move(other.m_name);
        m_folderText = std::move(other.m_folderText);
        m_followed = other.m_followed;
    }
    return *this;
}

bool ReachedName::inFolder(const QString &folder) const
{
    struct stat here {}, there {};
    // Compares the held descriptor's identity with the folder path's, which stat follows through
    // links.
    return m_folder >= 0 && !folder.isEmpty() && ::fstat(m_folder, &here) == 0
        && ::stat(QFile::encodeName(folder).constData(), &there) == 0 && sameIdentity(here, there);
}

bool ReachedName::inPrivateFolder() const
{
    return inFolder(dataFolder()) || inFolder(settingsFolder());
}

QString ReachedName::pathTo(const QByteArray &nameInFolder) const
{
    // /proc/self/fd/N names the open folder itself, so a path through it leads there even if the
    // folder has been renamed. Without /proc, the remembered folder text is used.
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(m_folder);
    if (m_folder >= 0 && ::access(proc.constData(), F_OK) == 0)
        return QFile::decodeName(proc + '/' + nameInFolder);
    return m_folderText + QLatin1Char('/') + QFile::decodeName(nameInFolder);
}

QString ReachedName::folderPath() const
{
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(m_folder);
    char buffer[PATH_MAX + 1];
    const ssize_t n = m_folder >= 0 ? ::readlink(proc.constData(), buffer, PATH_MAX) : -1;
    // readlink gives the kernel's current path for the descriptor. A failure, or a result not
    // starting with '/', falls back to the cleaned remembered text; the result is taken by its
    // length n, as readlink adds no terminator.
    if (n <= 0 || buffer[0] != '/')
        return QDir::cleanPath(m_folderText);
    return QFile::decodeName(QByteArray(buffer, n));
}

bool sameFolder(const QString &a, const QString &b)
{
    struct stat sa {}, sb {};
    // Both paths must exist and a must be a folder; equal identity then makes b the same folder.
    return !a.isEmpty() && !b.isEmpty() && ::stat(QFile::encodeName(a).constData(), &sa) == 0
        && ::stat(QFile::encodeName(b).constData(), &sb) == 0 && S_ISDIR(sa.st_mode) && sameIdentity(sa, sb);
}

bool namesFolderDirectly(const QString &path, const QString &folder)
{
    // Purely textual: the path is made absolute and cleaned, and its parent is compared with the
    // folder's cleaned absolute path, or else with the folder's canonical path.
    const QString named = QFileInfo(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).absolutePath();
    return named == QDir::cleanPath(QDir(folder).absolutePath()) || named == QFileInfo(folder).canonicalFilePath();
}

bool inPrivateFolder(const QString &path)
{
    return ReachedName(path, false).inPrivateFolder();
}

QString saveTarget(const QString &path)
{
    if (path.isEmpty())
        return path;
    const ReachedName target = ReachedName::forSave(path);
    // When no link was followed, including in the private folders, the path as given is made
    // absolute.
    if (!target.isValid() || !target.followedLink())
        return QFileInfo(path).absoluteFilePath();
    return target.folderPath() + QLatin1Char('/') + QFile::decodeName(target.name());
}

QString replaceRefusal(const QString &path)
{
    if (path.isEmpty())
        return QString();
    // The file a save replaces, and the folder its rename happens in.
    const ReachedName target = ReachedName::forSave(path);
    struct stat st {};
    // fstatat follows a final link here. Anything but a regular file, or nothing at all, gives "".
    if (!target.isValid() || ::fstatat(target.folder(), target.name().constData(), &st, 0) != 0
        || !S_ISREG(st.st_mode))
        return QString();
    // A file nobody may write is read-only for the superuser too, whom
    // access() would let through.
    int err = (st.st_mode & 0222) == 0 ? EACCES : 0;
    // Write access to the file itself is checked, then write and search access to the folder the
    // rename happens in; the first refusal is reported.
    if (!err && ::faccessat(target.folder(), target.name().constData(), W_OK, 0) != 0)
        err = errno;
    if (!err && ::faccessat(target.folder(), ".", W_OK | X_OK, 0) != 0)
        err = errno;
    return err ? reasonOf(err) + QStringLiteral("：") + QDir::toNativeSeparators(path) : QString();
}

QString errorReason(int err)
{
    return reasonOf(err);
}

QString fileIdentity(const QString &path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    // For example, a file on device 2049 with inode 12 gives "2049:12".
    return QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
}

} // namespace platform
