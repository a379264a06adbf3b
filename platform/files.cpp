#include "platform/files.h"

#include "platform/folders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace platform {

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
// error already met skips the writing; the first error is returned, 0 for none.
int writeSyncAndClose(int fd, const QByteArray &data, int err)
{
    if (!err)
        err = writeAll(fd, data);
    if (!err && ::fdatasync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && !err)
        err = errno;
    return err;
}

// Six random letters and digits, the ending of a temporary's name.
QByteArray randomEnding()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray ending;
    for (int i = 0; i < 6; ++i)
        ending += letters[QRandomGenerator::global()->bounded(36)];
    return ending;
}

// Makes a new file at prefix plus a random ending of six letters and
// digits, never one that stands there already, and opens it for writing: its
// descriptor, or -1 with errno set (EEXIST when every name tried was taken).
int createFreshFile(const QByteArray &prefix, mode_t mode, QByteArray *name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = prefix + randomEnding();
        const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// What marks a temporary's hidden name, and what the engine keeps beside it.
constexpr QByteArrayView kTemporaryMark(".mosvel-tmp-");
const QByteArrayView kCompanions[] = {"-journal", "-wal", "-shm"};

// The start of the hidden names of the temporaries for a file named `base`
// ("." + base + the mark). A long base is cut (never inside a character) so
// that the longest of those names, a journal's, still fits the file system.
QByteArray temporaryStem(const QByteArray &base)
{
    const qsizetype room = NAME_MAX - 1 - kTemporaryMark.size() - 6 - QByteArrayView("-journal").size();
    qsizetype cut = qMin(base.size(), room);
    while (cut > 0 && cut < base.size() && (uchar(base.at(cut)) & 0xC0) == 0x80)
        --cut;
    return '.' + base.left(cut) + kTemporaryMark.toByteArray();
}

// The companion suffix the name ends in ("" for none), when it is a
// temporary's: `stem` (or, when empty, any hidden name with the mark) then
// six letters and digits.
bool isTemporaryName(const QByteArray &name, const QByteArray &stem, QByteArrayView *companion)
{
    qsizetype at = -1;
    if (!stem.isEmpty()) {
        if (!name.startsWith(stem))
            return false;
        at = stem.size();
    } else {
        const qsizetype mark = name.lastIndexOf(kTemporaryMark);
        if (!name.startsWith('.') || mark < 2)
            return false;
        at = mark + kTemporaryMark.size();
    }
    if (name.size() < at + 6)
        return false;
    for (qsizetype i = at; i < at + 6; ++i) {
        const char c = name.at(i);
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    const QByteArrayView rest = QByteArrayView(name).sliced(at + 6);
    *companion = QByteArrayView();
    if (rest.isEmpty())
        return true;
    for (const QByteArrayView &c : kCompanions)
        if (rest == c) {
            *companion = c;
            return true;
        }
    return false;
}

// A regular file of the current user, looked at without following a link.
bool ownRegularFile(const QByteArray &name)
{
    struct stat st {};
    return ::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

void removeCompanions(const QByteArray &name)
{
    for (const QByteArrayView &c : kCompanions) {
        const QByteArray companion = name + c.toByteArray();
        if (ownRegularFile(companion))
            ::unlink(companion.constData());
    }
}

// True when the name still leads to the open file (not removed or replaced).
bool nameIsFile(const QByteArray &name, int fd)
{
    struct stat byName {}, byFd {};
    return ::lstat(name.constData(), &byName) == 0 && ::fstat(fd, &byFd) == 0 && byName.st_dev == byFd.st_dev
        && byName.st_ino == byFd.st_ino;
}

// A file being written stands under its temporary's hidden name until it is
// renamed over the name, locked all that time: one found unlocked was left
// by a killed writer. `mode` is given to open(), so the umask applies.
int createLockedTemporary(const QByteArray &folder, const QByteArray &base, mode_t mode, QByteArray *name)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = createFreshFile(folder + '/' + temporaryStem(base), mode, name);
        if (fd < 0)
            return fd;
        // A start clearing leftovers may have taken it between open and lock.
        if (::flock(fd, LOCK_EX) == 0 && nameIsFile(*name, fd))
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// Removes the temporary at `name`, with what the engine kept beside it,
// when no writer holds its lock: true when it went.
bool removeIfUnlocked(const QByteArray &name)
{
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool removed = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && nameIsFile(name, fd)) {
        // The journal first: a temporary left standing is found again.
        removeCompanions(name);
        removed = ::unlink(name.constData()) == 0;
    }
    ::close(fd);
    return removed;
}

// Removes the unlocked temporaries in the folder whose names start with
// `stem` (any temporary's when it is empty), and journals whose temporary
// is gone. Returns how many went.
int removeTemporariesIn(const QByteArray &folder, const QByteArray &stem)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return 0;
    QList<QByteArray> temporaries, companions;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        QByteArrayView companion;
        if (isTemporaryName(name, stem, &companion))
            (companion.isEmpty() ? temporaries : companions) << name;
    }
    ::closedir(dir);
    int removed = 0;
    for (const QByteArray &name : std::as_const(temporaries))
        removed += removeIfUnlocked(folder + '/' + name) ? 1 : 0;
    // A journal without its temporary: its writer is gone (a live one keeps
    // the temporary until the engine has closed it).
    for (const QByteArray &name : std::as_const(companions)) {
        QByteArrayView companion;
        isTemporaryName(name, stem, &companion);
        const QByteArray path = folder + '/' + name;
        struct stat st {};
        if (::lstat(path.left(path.size() - companion.size()).constData(), &st) != 0 && errno == ENOENT
            && ownRegularFile(path) && ::unlink(path.constData()) == 0)
            ++removed;
    }
    return removed;
}

QByteArray procPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// A new file in the folder that has no name at all, open for writing, or -1
// where the file system has no such files or /proc (through which it is
// linked into place, and opened by other libraries) is missing.
int openUnnamed(const QByteArray &folder, mode_t mode)
{
#ifdef O_TMPFILE
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    if (::access(procPath(fd).constData(), F_OK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
#else
    Q_UNUSED(folder);
    Q_UNUSED(mode);
    return -1;
#endif
}

// Puts the folder's entries (a rename, a new name) on the disk; a file
// system that cannot sync a folder is left to its own ways.
void syncFolderOf(const QString &path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

const QRegularExpression &unfinishedWriteName()
{
    static const QRegularExpression re(QStringLiteral("^\\..+\\.[a-z0-9]{1,6}$"));
    return re;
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

namespace {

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

QString irregularFileKind(const QString &path)
{
    struct stat st {};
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
        return fail(st.st_mode ? notRegularText(path, kindOfMode(st.st_mode)) : reasonOf(err));
    }
    // A regular file: its reads go on as usual (blocking).
    const int flags = ::fcntl(fd, F_GETFL);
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
    if (r.size > maxBytes) {
        r.tooLarge = true;
        ::close(fd);
        return r;
    }
    // Read no further than the limit, should the file grow meanwhile.
    QByteArray data;
    char buffer[65536];
    int err = 0;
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
        r.size = qMax(r.size, qint64(data.size()));
        return r;
    }
    r.ok = true;
    r.data = data;
    return r;
}

bool writeOwnFile(const QString &path, const QByteArray &data, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QByteArray target = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(target.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return fail(notRegularText(path, kindOfMode(st.st_mode)));
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray base = QFile::encodeName(info.fileName());
    QByteArray name;
    const int fd = createLockedTemporary(folder, base, 0600, &name);
    if (fd < 0)
        return fail(reasonOf(errno) + QStringLiteral("：") + QDir::toNativeSeparators(path));
    // Holds the lock until the name is renamed: the writing closes fd.
    const int held = ::dup(fd);
    int err = held < 0 ? errno : 0;
    // The umask may only take bits away; the owner keeps read and write.
    if (!err && ::fchmod(fd, 0600) != 0)
        err = errno;
    err = writeSyncAndClose(fd, data, err);
    // rename() replaces the name itself: a link there goes, its target stays.
    if (!err && ::rename(name.constData(), target.constData()) != 0)
        err = errno;
    if (err)
        ::unlink(name.constData());
    if (held >= 0)
        ::close(held);
    if (err)
        return fail(reasonOf(err) + QStringLiteral("：") + QDir::toNativeSeparators(path));
    return true;
}

int removeUnfinishedWrites(const QString &folder)
{
    int removed = removeTemporariesIn(QFile::encodeName(folder), QByteArray());
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString fileName = it.fileName();
        const QByteArray name = QFile::encodeName(path);
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0 || st.st_uid != ::geteuid())
            continue;
        // The private copies older versions made of a settings file.
        static const QRegularExpression oldCopy(QStringLiteral("^\\.settings-[A-Za-z0-9]{6}$"));
        if (S_ISDIR(st.st_mode) && oldCopy.match(fileName).hasMatch()) {
            const QByteArray copy = name + "/copy.ini";
            struct stat cst {};
            if (::lstat(copy.constData(), &cst) == 0 && S_ISREG(cst.st_mode))
                ::unlink(copy.constData());
            if (::rmdir(name.constData()) == 0)
                ++removed;
            continue;
        }
        // A whole-database copy's name ends in ".tmp"; removeStaleCopies
        // looks after those.
        if (!S_ISREG(st.st_mode) || fileName.endsWith(QLatin1String(".tmp"))
            || !unfinishedWriteName().match(fileName).hasMatch())
            continue;
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A writer still at work holds the lock.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && nameIsFile(name, fd) && ::unlink(name.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error)
{
    if (inPrivateFolder(path))
        return writeOwnFile(path, data, error);
    // A file the user may not write is left as it is, although the folder
    // would let a new one take its name.
    const QByteArray target = QFile::encodeName(saveTarget(path));
    struct stat st {};
    if (::stat(target.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::access(target.constData(), W_OK) != 0) {
        if (error)
            *error = reasonOf(errno) + QStringLiteral("：") + QDir::toNativeSeparators(path);
        return false;
    }
    StagedFile file(path);
    return file.write(data, error) && file.commit(error);
}

QString saveRefusal(const QString &path)
{
    return followedFileText(path);
}

namespace {

// Where the name leads once its own links are followed, link by link (the
// last one may lead nowhere); the name itself when it is no link.
QString nameLinksFollowed(const QString &absolutePath)
{
    QString at = absolutePath;
    for (int hop = 0; hop < 40; ++hop) {
        const QByteArray name = QFile::encodeName(at);
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return at;
        QByteArray to(qMax<qsizetype>(st.st_size, 255) + 1, '\0');
        const ssize_t n = ::readlink(name.constData(), to.data(), size_t(to.size()));
        if (n <= 0 || n >= to.size())
            return at;
        to.truncate(n);
        const QString next = QFile::decodeName(to);
        at = QDir::cleanPath(QDir::isAbsolutePath(next) ? next : QFileInfo(at).absolutePath() + QLatin1Char('/') + next);
    }
    return at;
}

bool sameFolder(const QString &canonicalFolder, const QString &folder)
{
    const QString other = QFileInfo(folder).canonicalFilePath();
    return !canonicalFolder.isEmpty() && canonicalFolder == other;
}

} // namespace

bool isOwnDataFileName(const QString &fileName)
{
    static const QRegularExpression own(QStringLiteral(
        "^(data\\.mdb|D_S\\.MDB|PAR\\.DAT|DATA\\.Pro|TEMP\\.pro|Parameter\\.dat|Para\\.txt|WM_Pic\\.bmp|WM_Word\\.bmp"
        "|Data[0-9]{3}\\.MDB|.+\\.lock|closing-[0-9]+)(-wal|-shm|-journal)?$"));
    return own.match(fileName).hasMatch();
}

QString userSaveRefusal(const QString &path)
{
    const QString refused = saveRefusal(path);
    if (!refused.isEmpty() || path.isEmpty())
        return refused;
    const QString named = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString reached = nameLinksFollowed(named);
    // The folder the file really is in, every link on the way followed.
    const QString folder = QFileInfo(QFileInfo(reached).absolutePath()).canonicalFilePath();
    const bool inSettings = sameFolder(folder, settingsFolder());
    const bool inData = !inSettings && sameFolder(folder, dataFolder());
    if (!inSettings && !inData)
        return QString();
    const QString shown = QDir::toNativeSeparators(path);
    const QString where = inSettings ? QStringLiteral("设置文件夹") : QStringLiteral("数据文件夹");
    // Named there: no link in the name, and the folder as the user named it
    // is that folder (as the suite names it, or its real path).
    const QString namedFolder = QFileInfo(named).absolutePath();
    const QString own = QDir(inSettings ? settingsFolder() : dataFolder()).absolutePath();
    const bool namedThere = reached == named && (namedFolder == own || namedFolder == folder);
    if (!namedThere) {
        const QString behind = folder + QLatin1Char('/') + QFileInfo(reached).fileName();
        return QStringLiteral("“%1”经链接指向本软件%2中的“%3”，不能保存到这里，请另选文件名。")
            .arg(shown, where, QDir::toNativeSeparators(behind));
    }
    if (inSettings)
        return QStringLiteral("“%1”在本软件的设置文件夹中，不能保存到这里，请另选文件名。").arg(shown);
    if (isOwnDataFileName(QFileInfo(named).fileName()))
        return QStringLiteral("“%1”是本软件自己的数据文件，不能保存到这里，请另选文件名。").arg(shown);
    return QString();
}

QString replaceRefusal(const QString &path)
{
    if (path.isEmpty())
        return QString();
    // The file a save replaces, and the folder its rename happens in.
    const QString target = saveTarget(path);
    const QByteArray name = QFile::encodeName(target);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QString();
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    if (::access(name.constData(), W_OK) != 0 || ::access(folder.constData(), W_OK | X_OK) != 0)
        return reasonOf(errno) + QStringLiteral("：") + QDir::toNativeSeparators(path);
    return QString();
}

QString saveTarget(const QString &path)
{
    if (path.isEmpty())
        return path;
    QString target = QFileInfo(path).absoluteFilePath();
    // Links run out after as many hops as the kernel follows; a loop is
    // left standing at the name (a rename replaces the link itself).
    for (int hop = 0; hop < 40; ++hop) {
        if (inPrivateFolder(target))
            return target;
        const QByteArray name = QFile::encodeName(target);
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return target;
        QByteArray to(qMax<qsizetype>(st.st_size, 255) + 1, '\0');
        const ssize_t n = ::readlink(name.constData(), to.data(), size_t(to.size()));
        if (n <= 0 || n >= to.size())
            return target;
        to.truncate(n);
        // A relative link counts from its own folder, as the kernel reads it.
        const QString next = QFile::decodeName(to);
        target = QDir::isAbsolutePath(next) ? next : target.left(target.lastIndexOf(QLatin1Char('/')) + 1) + next;
    }
    return QFileInfo(path).absoluteFilePath();
}

namespace {

// What stands at the target of a save, looked at without following a link
// or opening it: "" when a rename may replace it (nothing, a regular file,
// a link), else the message naming `shown` (what the user named).
QString inTheWayOfSave(const QString &target, const QString &shown)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(target).constData(), &st) != 0 || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
        return QString();
    return notRegularText(shown, kindOfMode(st.st_mode));
}

} // namespace

bool putInPlace(const QString &temporary, const QString &target, QString *error)
{
    // Looked at once more just before the rename: the save was asked for a
    // while ago, and rename(2) would take the name from whatever now stands
    // there. It never opens it, so nothing here waits on a pipe or a device.
    const QString refused = inTheWayOfSave(target, target);
    if (!refused.isEmpty()) {
        if (error)
            *error = refused;
        return false;
    }
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        if (error)
            *error = reasonOf(errno);
        return false;
    }
    return true;
}

int removeLeftoversBeside(const QString &target)
{
    const QFileInfo info(target);
    return removeTemporariesIn(QFile::encodeName(info.absolutePath()), temporaryStem(QFile::encodeName(info.fileName())));
}

WriteTemporary::WriteTemporary(const QString &target)
    : m_target(QFileInfo(target).absoluteFilePath())
{
}

WriteTemporary::~WriteTemporary()
{
    drop();
}

void WriteTemporary::drop()
{
    // Removed while still locked, the journal first.
    if (!m_path.isEmpty()) {
        const QByteArray name = QFile::encodeName(m_path);
        removeCompanions(name);
        ::unlink(name.constData());
    }
    m_path.clear();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool WriteTemporary::create(QString *error)
{
    drop();
    removeLeftoversBeside(m_target);
    const QFileInfo info(m_target);
    QByteArray name;
    const int fd = createLockedTemporary(QFile::encodeName(info.absolutePath()), QFile::encodeName(info.fileName()),
                                         0600, &name);
    // The umask may only take bits away; the owner keeps read and write.
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        const int err = errno;
        if (fd >= 0) {
            ::unlink(name.constData());
            ::close(fd);
        }
        if (error)
            *error = reasonOf(err) + QStringLiteral("：") + QDir::toNativeSeparators(m_target);
        return false;
    }
    m_fd = fd;
    m_path = QFile::decodeName(name);
    return true;
}

bool WriteTemporary::place(QString *error, bool noReplace)
{
    QString why;
    if (m_fd < 0)
        why = reasonOf(ENOENT);
    else if (::fsync(m_fd) != 0)
        why = reasonOf(errno);
    else if (noReplace ? renameNoReplace(m_path, m_target, &why) : putInPlace(m_path, m_target, &why)) {
        m_path.clear();
        drop();
        syncFolderOf(m_target);
        return true;
    }
    if (error)
        *error = why;
    return false; // the temporary goes with this object
}

StagedFile::StagedFile(const QString &path)
    : m_path(path)
    , m_target(saveTarget(path))
{
}

StagedFile::~StagedFile()
{
    dropTemporary();
}

void StagedFile::dropTemporary()
{
    // A named copy is removed while still locked; one without a name goes
    // with its descriptor.
    if (!m_temporary.isEmpty())
        ::unlink(QFile::encodeName(m_temporary).constData());
    m_temporary.clear();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_finished = false;
}

bool StagedFile::fail(const QString &why, QString *error)
{
    dropTemporary();
    if (error)
        *error = why;
    return false;
}

bool StagedFile::begin(QString *error)
{
    dropTemporary();
    m_writeError = 0;
    if (m_target.isEmpty())
        return fail(reasonOf(ENOENT), error);
    // Refused before a byte is written: a device, a pipe, a socket or a
    // folder is never replaced.
    const QString refused = inTheWayOfSave(m_target, m_path);
    if (!refused.isEmpty())
        return fail(refused, error);
    const QByteArray target = QFile::encodeName(m_target);
    struct stat existing {};
    const bool replacing = ::lstat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode);
    const bool ownFolder = inPrivateFolder(m_target);
    removeLeftoversBeside(m_target);
    const QFileInfo info(m_target);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    // Made with the mode a new file takes (0666 less the umask), which is
    // read back; owner-only while it is written.
    const mode_t created = ownFolder ? 0600 : 0666;
    QByteArray name;
    int fd = openUnnamed(folder, created);
    if (fd < 0)
        fd = createLockedTemporary(folder, QFile::encodeName(info.fileName()), created, &name);
    if (fd < 0)
        return fail(reasonOf(errno), error);
    m_fd = fd;
    m_temporary = QFile::decodeName(name);
    struct stat st {};
    // A file without a name is locked too: the name it may take on its way
    // into place is then locked with it.
    if (::fstat(fd, &st) != 0 || (name.isEmpty() && ::flock(fd, LOCK_EX) != 0) || ::fchmod(fd, 0600) != 0)
        return fail(reasonOf(errno), error);
    m_mode = ownFolder ? 0600 : replacing ? existing.st_mode & 07777 : st.st_mode & 07777;
    return true;
}

bool StagedFile::append(const QByteArray &data)
{
    if ((m_fd < 0 || m_finished) && !m_writeError)
        m_writeError = EBADF;
    if (!m_writeError)
        m_writeError = writeAll(m_fd, data);
    return !m_writeError;
}

QString StagedFile::writablePath() const
{
    if (m_fd < 0)
        return QString();
    return m_temporary.isEmpty() ? QFile::decodeName(procPath(m_fd)) : m_temporary;
}

bool StagedFile::finish(QString *error)
{
    if (m_fd < 0 || m_finished)
        return fail(reasonOf(m_writeError ? m_writeError : EBADF), error);
    int err = m_writeError;
    if (!err && ::fchmod(m_fd, mode_t(m_mode)) != 0)
        err = errno;
    // On the disk, with its mode, before it can take the name.
    if (!err && ::fsync(m_fd) != 0)
        err = errno;
    if (err)
        return fail(reasonOf(err), error);
    m_finished = true;
    return true;
}

bool StagedFile::write(const QByteArray &data, QString *error)
{
    if (!begin(error))
        return false;
    append(data);
    return finish(error);
}

bool StagedFile::linkInPlace(QString *why)
{
    const QByteArray from = procPath(m_fd);
    const QByteArray target = QFile::encodeName(m_target);
    // Nothing at the name: the whole file takes it in one step.
    if (::linkat(AT_FDCWD, from.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != EEXIST) {
        *why = reasonOf(errno);
        return false;
    }
    // A file to replace: a hidden name first (locked, as the file is), then
    // one rename over the target.
    const QFileInfo info(m_target);
    const QByteArray stem =
        QFile::encodeName(info.absolutePath()) + '/' + temporaryStem(QFile::encodeName(info.fileName()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = stem + randomEnding();
        if (::linkat(AT_FDCWD, from.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
            m_temporary = QFile::decodeName(name); // removed by fail() when the rename does not happen
            return putInPlace(m_temporary, m_target, why);
        }
        if (errno != EEXIST)
            break;
    }
    *why = reasonOf(errno);
    return false;
}

bool StagedFile::commit(QString *error)
{
    if (m_fd < 0 || !m_finished)
        return false;
    QString why = inTheWayOfSave(m_target, m_path);
    const bool placed =
        why.isEmpty() && (m_temporary.isEmpty() ? linkInPlace(&why) : putInPlace(m_temporary, m_target, &why));
    if (!placed)
        return fail(why, error); // the copy goes, the target stays
    m_temporary.clear();
    dropTemporary();
    syncFolderOf(m_target);
    return true;
}

int removeStaleCopies(const QString &folder, qint64 minAgeSecs)
{
    static const QRegularExpression copyName(QStringLiteral("^\\..+\\.[0-9a-f]{32}\\.tmp(-journal|-wal|-shm)?$"));
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return 0;
    int removed = removeTemporariesIn(QFile::encodeName(folder), QByteArray());
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-minAgeSecs);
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

QString errorReason(int err)
{
    return reasonOf(err);
}

QString fileIdentity(const QString &path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    return QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
}

} // namespace platform
