#include "platform/writers.h"

#include "platform/folders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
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

namespace {

QString reasonAt(int err, const QString &path)
{
    return errorReason(err) + QStringLiteral("：") + QDir::toNativeSeparators(path);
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

// A regular file of the current user in the folder, looked at without
// following a link.
bool ownRegularFileAt(int folder, const QByteArray &name)
{
    struct stat st {};
    return ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
        && st.st_uid == ::geteuid();
}

void removeCompanionsAt(int folder, const QByteArray &name)
{
    for (const QByteArrayView &c : kCompanions) {
        const QByteArray companion = name + c.toByteArray();
        if (ownRegularFileAt(folder, companion))
            ::unlinkat(folder, companion.constData(), 0);
    }
}

// True when the name in the folder still leads to the open file (not
// removed or replaced).
bool nameIsFileAt(int folder, const QByteArray &name, int fd)
{
    struct stat byName {}, byFd {};
    return ::fstatat(folder, name.constData(), &byName, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &byFd) == 0
        && byName.st_dev == byFd.st_dev && byName.st_ino == byFd.st_ino;
}

// A file being written stands under its temporary's hidden name until it is
// renamed over the name, locked all that time: one found unlocked was left
// by a killed writer. `mode` is given to open(), so the umask applies.
// `note`, when given, is told of each name before the file is made there
// (true) and of a name given up (false).
int createLockedTemporaryAt(int folder, const QByteArray &base, mode_t mode, QByteArray *name,
                            const std::function<void(const QByteArray &, bool)> &note = {})
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        *name = temporaryStem(base) + randomEnding();
        if (note)
            note(*name, true);
        const int fd =
            ::openat(folder, name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && note) {
            const int err = errno;
            note(*name, false);
            errno = err;
        }
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return fd;
        // A start clearing leftovers may have taken it between open and lock.
        if (::flock(fd, LOCK_EX) == 0 && nameIsFileAt(folder, *name, fd))
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// Removes the temporary at `name` in the folder, with what the engine kept
// beside it, when no writer holds its lock: true when it went.
bool removeIfUnlockedAt(int folder, const QByteArray &name)
{
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool removed = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && nameIsFileAt(folder, name, fd)) {
        // The journal first: a temporary left standing is found again.
        removeCompanionsAt(folder, name);
        removed = ::unlinkat(folder, name.constData(), 0) == 0;
    }
    ::close(fd);
    return removed;
}

// The names in the folder.
QList<QByteArray> namesIn(int folder)
{
    QList<QByteArray> names;
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    while (const dirent *entry = ::readdir(dir))
        names << QByteArray(entry->d_name);
    ::closedir(dir);
    return names;
}

// Removes the unlocked temporaries in the folder whose names start with
// `stem` (any temporary's when it is empty), and journals whose temporary
// is gone. Returns how many went.
int removeTemporariesAt(int folder, const QByteArray &stem)
{
    QList<QByteArray> temporaries, companions;
    for (const QByteArray &name : namesIn(folder)) {
        QByteArrayView companion;
        if (isTemporaryName(name, stem, &companion))
            (companion.isEmpty() ? temporaries : companions) << name;
    }
    int removed = 0;
    for (const QByteArray &name : std::as_const(temporaries))
        removed += removeIfUnlockedAt(folder, name) ? 1 : 0;
    // A journal without its temporary: its writer is gone (a live one keeps
    // the temporary until the engine has closed it).
    for (const QByteArray &name : std::as_const(companions)) {
        QByteArrayView companion;
        isTemporaryName(name, stem, &companion);
        struct stat st {};
        if (::fstatat(folder, name.left(name.size() - companion.size()).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0
            && errno == ENOENT && ownRegularFileAt(folder, name) && ::unlinkat(folder, name.constData(), 0) == 0)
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
int openUnnamedAt(int folder, mode_t mode)
{
#ifdef O_TMPFILE
    const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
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
void syncFolder(int folder)
{
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// What stands at the target of a save, looked at without following a link
// or opening it: "" when a rename may replace it (nothing, a regular file,
// a link), else the message naming `shown` (what the user named).
QString inTheWayOfSave(const ReachedName &target, const QString &shown)
{
    struct stat st {};
    if (::fstatat(target.folder(), target.name().constData(), &st, AT_SYMLINK_NOFOLLOW) != 0
        || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
        return QString();
    return notRegularFileText(shown, st.st_mode);
}

// Why a write to `path`, which reached `target`, may not go there, "" when
// it may: the data and settings folders take a file only by their own path
// (the name itself in them, no link, no second mount of them), whatever the
// text of the path was when the save was asked for.
bool namedByOwnPath(const QString &path, const ReachedName &target)
{
    return !target.followedLink()
        && (namesFolderDirectly(path, dataFolder()) || namesFolderDirectly(path, settingsFolder()));
}

QString privateFolderRefusal(const QString &path, const ReachedName &target)
{
    if (!target.inPrivateFolder() || namedByOwnPath(path, target))
        return QString();
    return QStringLiteral("“%1”经链接或另一路径指向本软件的文件夹，不能保存到这里，请另选文件名。")
        .arg(QDir::toNativeSeparators(path));
}

// Puts a finished temporary (a name in the target's folder) in place of the
// target in one rename, unless what stands at the target by now is
// something other than a regular file or a link (a device, a pipe, a socket
// or a folder put there since the save was asked for): then false, with the
// reason, and the temporary is left for the caller to remove. Nothing at the
// target is ever opened.
bool putInPlace(const QByteArray &temporary, const ReachedName &target, const QString &shown, QString *why)
{
    // Looked at once more just before the rename: the save was asked for a
    // while ago, and rename(2) would take the name from whatever now stands
    // there.
    *why = inTheWayOfSave(target, shown);
    if (!why->isEmpty())
        return false;
    if (::renameat(target.folder(), temporary.constData(), target.folder(), target.name().constData()) != 0) {
        *why = errorReason(errno);
        return false;
    }
    return true;
}

// rename(2) that never replaces what stands at the new name.
bool renameNoReplaceAt(int folder, const QByteArray &from, const QByteArray &to, QString *why)
{
#ifdef SYS_renameat2
    if (syscall(SYS_renameat2, folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    int err = errno;
#else
    int err = ENOSYS;
#endif
    if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP) {
        // File systems without the no-replace rename: a hard link fails on an
        // existing target, so link, then drop the old name.
        if (::linkat(folder, from.constData(), folder, to.constData(), 0) == 0) {
            if (::unlinkat(folder, from.constData(), 0) == 0)
                return true;
            err = errno;
            ::unlinkat(folder, to.constData(), 0);
        } else {
            err = errno;
        }
    }
    *why = errorReason(err);
    return false;
}

} // namespace

namespace {

// The note, in the data folder, of the temporaries writers make in other
// folders (a project or a book copied to a folder of the user's): their
// absolute paths, each ended by a NUL byte. A writer notes its temporary
// before it makes it and forgets it once it is placed or removed, so a
// kill at any moment leaves it noted.
constexpr char kTemporariesNote[] = "temporaries.list";
constexpr qint64 kTemporariesNoteLimit = 1 << 20;

// Holds the data folder's lock while the note is read and rewritten: the
// suite's programs change it one at a time.
class NoteLock {
public:
    NoteLock()
        : m_path(dataFile(QString::fromLatin1(kTemporariesNote)))
    {
        m_fd = ::open(QFile::encodeName(dataFolder()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~NoteLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // lets the lock go
    }
    NoteLock(const NoteLock &) = delete;
    NoteLock &operator=(const NoteLock &) = delete;

    QList<QByteArray> entries() const
    {
        QList<QByteArray> list;
        const OwnFileRead read = readOwnFile(m_path, kTemporariesNoteLimit);
        for (const QByteArray &entry : read.data.split('\0'))
            if (entry.startsWith('/') && !list.contains(entry))
                list << entry;
        return list;
    }
    void write(const QList<QByteArray> &list) const
    {
        if (list.isEmpty()) {
            const QByteArray name = QFile::encodeName(m_path);
            struct stat st {};
            if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode))
                ::unlink(name.constData());
            return;
        }
        QByteArray text;
        for (const QByteArray &entry : list)
            text += entry + '\0';
        writeOwnFile(m_path, text);
    }

private:
    QString m_path;
    int m_fd = -1;
};

// Notes, or forgets, a temporary made outside the data and settings folders.
void noteTemporary(const ReachedName &spot, const QByteArray &name, bool note)
{
    if (spot.inPrivateFolder())
        return;
    const QByteArray path = QFile::encodeName(spot.folderPath()) + '/' + name;
    NoteLock lock;
    QList<QByteArray> list = lock.entries();
    if (note == list.contains(path))
        return;
    if (note)
        list << path;
    else
        list.removeAll(path);
    lock.write(list);
}

} // namespace

int removeLeftoversBeside(const QString &target)
{
    const ReachedName at(target, false);
    return at.isValid() ? removeTemporariesAt(at.folder(), temporaryStem(at.name())) : 0;
}

WriteTemporary::WriteTemporary(const QString &path)
    : m_shown(path)
    , m_spot(ReachedName::forSave(path))
{
}

WriteTemporary::~WriteTemporary()
{
    drop();
}

void WriteTemporary::drop()
{
    // Removed while still locked, the journal first.
    if (!m_name.isEmpty()) {
        removeCompanionsAt(m_spot.folder(), m_name);
        ::unlinkat(m_spot.folder(), m_name.constData(), 0);
        noteTemporary(m_spot, m_name, false);
    }
    m_name.clear();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool WriteTemporary::create(QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    drop();
    if (!m_spot.isValid())
        return fail(reasonAt(m_spot.error(), m_shown));
    const QString refused = privateFolderRefusal(m_shown, m_spot);
    if (!refused.isEmpty())
        return fail(refused);
    removeTemporariesAt(m_spot.folder(), temporaryStem(m_spot.name()));
    QByteArray name;
    // Noted before it is made: a kill at any moment leaves it for the next start.
    const int fd = createLockedTemporaryAt(m_spot.folder(), m_spot.name(), 0600, &name,
                                           [this](const QByteArray &n, bool note) { noteTemporary(m_spot, n, note); });
    // The umask may only take bits away; the owner keeps read and write.
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        const int err = errno;
        if (fd >= 0) {
            ::unlinkat(m_spot.folder(), name.constData(), 0);
            ::close(fd);
            noteTemporary(m_spot, name, false);
        }
        return fail(reasonAt(err, m_shown));
    }
    m_fd = fd;
    m_name = name;
    return true;
}

QString WriteTemporary::path() const
{
    return m_name.isEmpty() ? QString() : m_spot.pathTo(m_name);
}

bool WriteTemporary::place(QString *error, bool noReplace)
{
    QString why;
    if (m_fd < 0)
        why = errorReason(ENOENT);
    else if (::fsync(m_fd) != 0)
        why = errorReason(errno);
    else if (noReplace ? renameNoReplaceAt(m_spot.folder(), m_name, m_spot.name(), &why)
                       : putInPlace(m_name, m_spot, m_shown, &why)) {
        const QByteArray placed = m_name;
        m_name.clear();
        drop();
        syncFolder(m_spot.folder());
        noteTemporary(m_spot, placed, false);
        return true;
    }
    if (error)
        *error = why;
    return false; // the temporary goes with this object
}

StagedFile::StagedFile(const QString &path)
    : m_path(path)
    , m_spot(ReachedName::forSave(path))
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
    if (!m_temporary.isEmpty()) {
        ::unlinkat(m_spot.folder(), m_temporary.constData(), 0);
        noteTemporary(m_spot, m_temporary, false);
    }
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
    if (!m_spot.isValid())
        return fail(errorReason(m_spot.error()), error);
    // Refused before a byte is written: a device, a pipe, a socket or a
    // folder is never replaced, and the suite's folders are reached only by
    // their own path.
    QString refused = inTheWayOfSave(m_spot, m_path);
    if (refused.isEmpty())
        refused = privateFolderRefusal(m_path, m_spot);
    if (!refused.isEmpty())
        return fail(refused, error);
    const int folder = m_spot.folder();
    struct stat existing {};
    const bool replacing = ::fstatat(folder, m_spot.name().constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(existing.st_mode);
    const bool ownFolder = m_spot.inPrivateFolder();
    removeTemporariesAt(folder, temporaryStem(m_spot.name()));
    // Made with the mode a new file takes (0666 less the umask), which is
    // read back; owner-only while it is written.
    const mode_t created = ownFolder ? 0600 : 0666;
    QByteArray name;
    int fd = openUnnamedAt(folder, created);
    if (fd < 0)
        fd = createLockedTemporaryAt(folder, m_spot.name(), created, &name,
                                     [this](const QByteArray &n, bool note) { noteTemporary(m_spot, n, note); });
    if (fd < 0)
        return fail(errorReason(errno), error);
    m_fd = fd;
    m_temporary = name;
    struct stat st {};
    // A file without a name is locked too: the name it may take on its way
    // into place is then locked with it.
    if (::fstat(fd, &st) != 0 || (name.isEmpty() && ::flock(fd, LOCK_EX) != 0) || ::fchmod(fd, 0600) != 0)
        return fail(errorReason(errno), error);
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
    return m_temporary.isEmpty() ? QFile::decodeName(procPath(m_fd)) : m_spot.pathTo(m_temporary);
}

bool StagedFile::finish(QString *error)
{
    if (m_fd < 0 || m_finished)
        return fail(errorReason(m_writeError ? m_writeError : EBADF), error);
    int err = m_writeError;
    if (!err && ::fchmod(m_fd, mode_t(m_mode)) != 0)
        err = errno;
    // On the disk, with its mode, before it can take the name.
    if (!err && ::fsync(m_fd) != 0)
        err = errno;
    if (err)
        return fail(errorReason(err), error);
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
    const int folder = m_spot.folder();
    // Nothing at the name: the whole file takes it in one step.
    if (::linkat(AT_FDCWD, from.constData(), folder, m_spot.name().constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != EEXIST) {
        *why = errorReason(errno);
        return false;
    }
    // A file to replace: a hidden name first (locked, as the file is), then
    // one rename over the target.
    const QByteArray stem = temporaryStem(m_spot.name());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = stem + randomEnding();
        noteTemporary(m_spot, name, true);
        if (::linkat(AT_FDCWD, from.constData(), folder, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
            m_temporary = name; // removed by fail() when the rename does not happen
            return putInPlace(m_temporary, m_spot, m_path, why);
        }
        const int err = errno;
        noteTemporary(m_spot, name, false);
        errno = err;
        if (errno != EEXIST)
            break;
    }
    *why = errorReason(errno);
    return false;
}

bool StagedFile::commit(QString *error)
{
    if (m_fd < 0 || !m_finished)
        return false;
    QString why = inTheWayOfSave(m_spot, m_path);
    const bool placed =
        why.isEmpty() && (m_temporary.isEmpty() ? linkInPlace(&why) : putInPlace(m_temporary, m_spot, m_path, &why));
    if (!placed)
        return fail(why, error); // the copy goes, the target stays
    const QByteArray renamed = m_temporary;
    m_temporary.clear();
    dropTemporary();
    if (!renamed.isEmpty())
        noteTemporary(m_spot, renamed, false);
    syncFolder(m_spot.folder());
    return true;
}

bool writeOwnFile(const QString &path, const QByteArray &data, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const ReachedName at(path, false);
    if (!at.isValid())
        return fail(reasonAt(at.error(), path));
    struct stat st {};
    if (::fstatat(at.folder(), at.name().constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
        return fail(notRegularFileText(path, st.st_mode));
    QByteArray name;
    const int fd = createLockedTemporaryAt(at.folder(), at.name(), 0600, &name);
    if (fd < 0)
        return fail(reasonAt(errno, path));
    // Holds the lock until the name is renamed: the writing closes fd.
    const int held = ::dup(fd);
    int err = held < 0 ? errno : 0;
    // The umask may only take bits away; the owner keeps read and write.
    if (!err && ::fchmod(fd, 0600) != 0)
        err = errno;
    err = writeSyncAndClose(fd, data, err);
    // rename() replaces the name itself: a link there goes, its target stays.
    if (!err && ::renameat(at.folder(), name.constData(), at.folder(), at.name().constData()) != 0)
        err = errno;
    if (err)
        ::unlinkat(at.folder(), name.constData(), 0);
    if (held >= 0)
        ::close(held);
    if (err)
        return fail(reasonAt(err, path));
    return true;
}

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error)
{
    const ReachedName named(path, false);
    if (named.inPrivateFolder() && namedByOwnPath(path, named))
        return writeOwnFile(path, data, error);
    // A file the user may not write is left as it is, although the folder
    // would let a new one take its name.
    const QString refused = replaceRefusal(path);
    if (!refused.isEmpty()) {
        if (error)
            *error = refused;
        return false;
    }
    StagedFile file(path);
    return file.write(data, error) && file.commit(error);
}

namespace {

// A hidden folder ".settings-<six letters and digits>" holding nothing but
// "copy.ini": the private copy older versions made of a settings file.
bool isOldSettingsCopy(int folder, const QByteArray &name)
{
    static const QRegularExpression oldCopy(QStringLiteral("^\\.settings-[A-Za-z0-9]{6}$"));
    if (!oldCopy.match(QFile::decodeName(name)).hasMatch())
        return false;
    const int inside = ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inside < 0)
        return false;
    bool onlyCopy = true;
    for (const QByteArray &entry : namesIn(inside))
        onlyCopy = onlyCopy && (entry == "." || entry == ".." || entry == "copy.ini");
    ::close(inside);
    return onlyCopy;
}

// Removes the leftovers of older versions' writes in the folder, each named
// after one of the suite's own files: a temporary ".<name>.<six letters and
// digits>" no writer holds, a whole-database copy ".<name>.<32 hex
// digits>.tmp" (with the engine's files beside it) untouched for an hour,
// and the settings copies above.
int removeOlderVersionsWrites(int folder, const std::function<bool(const QString &)> &ownName)
{
    static const QRegularExpression oldTemporary(QStringLiteral("^\\.(.+)\\.[a-z0-9]{6}$"));
    static const QRegularExpression oldCopy(QStringLiteral("^\\.(.+)\\.[0-9a-f]{32}\\.tmp(-journal|-wal|-shm)?$"));
    const qint64 before = QDateTime::currentSecsSinceEpoch() - 3600;
    int removed = 0;
    for (const QByteArray &name : namesIn(folder)) {
        struct stat st {};
        if (name == "." || name == ".." || ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0
            || st.st_uid != ::geteuid())
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (isOldSettingsCopy(folder, name)) {
                ::unlinkat(folder, (name + "/copy.ini").constData(), 0);
                removed += ::unlinkat(folder, name.constData(), AT_REMOVEDIR) == 0 ? 1 : 0;
            }
            continue;
        }
        if (!S_ISREG(st.st_mode))
            continue;
        const QString fileName = QFile::decodeName(name);
        const QRegularExpressionMatch temporary = oldTemporary.match(fileName);
        if (temporary.hasMatch() && ownName(temporary.captured(1))) {
            removed += removeIfUnlockedAt(folder, name) ? 1 : 0;
            continue;
        }
        const QRegularExpressionMatch copy = oldCopy.match(fileName);
        if (copy.hasMatch() && ownName(copy.captured(1)) && st.st_mtime <= before
            && ::unlinkat(folder, name.constData(), 0) == 0)
            ++removed;
    }
    return removed;
}

} // namespace

int removeUnfinishedWrites(const QString &folder, const std::function<bool(const QString &)> &ownName)
{
    if (folder.isEmpty())
        return 0;
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int removed = removeTemporariesAt(fd, QByteArray());
    if (ownName)
        removed += removeOlderVersionsWrites(fd, ownName);
    ::close(fd);
    return removed;
}

int removeRecordedTemporaries()
{
    struct stat st {};
    if (::lstat(QFile::encodeName(dataFile(QString::fromLatin1(kTemporariesNote))).constData(), &st) != 0)
        return 0;
    NoteLock lock;
    QList<QByteArray> kept;
    int removed = 0;
    for (const QByteArray &path : lock.entries()) {
        const ReachedName at(QFile::decodeName(path), false);
        QByteArrayView companion;
        // Only what a writer of the suite names so; anything else is forgotten.
        if (!at.isValid() || !isTemporaryName(at.name(), QByteArray(), &companion) || !companion.isEmpty())
            continue;
        if (::fstatat(at.folder(), at.name().constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // Gone (placed, or removed with its folder): what the engine kept beside it goes too.
            removeCompanionsAt(at.folder(), at.name());
            continue;
        }
        if (removeIfUnlockedAt(at.folder(), at.name()))
            ++removed;
        else if (ownRegularFileAt(at.folder(), at.name()))
            kept << path; // a writer at work holds it
    }
    lock.write(kept);
    return removed;
}

} // namespace platform
