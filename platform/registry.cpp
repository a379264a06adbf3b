#include "registry.h"
#include "files.h"
#include "folders.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSettings>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <optional>

namespace platform {
namespace {

QString keyOf(const QString &path, const QString &name)
{
    QString p = path;
    p.replace('\\', '/');
    while (p.startsWith('/'))
        p.remove(0, 1);
    return p.isEmpty() ? name : p + '/' + name;
}

bool validRoot(const QString &root)
{
    return !root.isEmpty() && !root.contains('/') && !root.contains('\\') && root != "." && root != "..";
}

// No settings file of the suite comes near this.
constexpr qint64 kSettingsFileLimit = 4 * 1024 * 1024;

// Why a settings file was not used, said once per file and process (every
// look-up of a setting would say it again): on the terminal, and to the
// user through the program's handler, which also gets what was said before
// it was installed (the hub reads its database key before its window
// exists).
struct Notices {
    QMutex mutex;
    QSet<QString> said;
    QStringList waiting;
    SettingsNoticeHandler handler;
};

Notices &notices()
{
    static Notices n;
    return n;
}

// Says a text once per process for the key given: on the terminal, and to
// the user through the handler (or to the handler to come).
void sayOnce(const QString &onceKey, const QString &warning, const QString &text)
{
    Notices &n = notices();
    SettingsNoticeHandler handler;
    {
        QMutexLocker lock(&n.mutex);
        if (n.said.contains(onceKey))
            return;
        n.said.insert(onceKey);
        handler = n.handler;
        if (!handler)
            n.waiting << text;
    }
    qWarning("%s", qUtf8Printable(warning));
    if (handler)
        handler(text);
}

void sayRefused(const QString &file, const QString &why)
{
    sayOnce(file, why, why + QStringLiteral("\n本次没有使用其中的设置（改用默认设置），修改的设置也不会保存。"));
}

// A write that could not be made, said once per program whatever the file:
// what keeps one setting from being saved (a read-only or full folder)
// mostly keeps the next one too, and the user has heard it once. The key is
// no file's path (those are absolute).
void sayUnsaved(const QString &error)
{
    sayOnce(QStringLiteral("<unsaved>"), error,
            QStringLiteral("不能保存设置，%1\n修改的设置只在本次运行中有效。").arg(error));
}

// "<reason>：<settings file>", as writeOwnFile says a failure.
QString failureText(int err, const QString &file)
{
    return errorReason(err) + QStringLiteral("：") + QDir::toNativeSeparators(file);
}

// The settings file's text: nullopt (the refusal said) when something other
// than a regular file stands at its name, or one far too large; exists is
// false when nothing does.
std::optional<OwnFileRead> readSettingsFile(const QString &file)
{
    OwnFileRead read = readOwnFile(file, kSettingsFileLimit);
    if (read.exists && !read.ok) {
        sayRefused(file, read.tooLarge
                             ? QStringLiteral("%1 太大，不是本软件的设置文件，不能读写。").arg(QDir::toNativeSeparators(file))
                             : read.error);
        return std::nullopt;
    }
    return read;
}

// QSettings keeps what it parsed under a file's name and takes it again, without
// reading, while the file's size and time stay the same. A copy may get the
// name an earlier one had (a descriptor number, a folder name), so each gets
// a modification time no earlier copy of this process had.
bool giveOwnTime(int fd)
{
    static std::atomic<qint64> last {0};
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(++last), 0}};
    return ::futimens(fd, times) == 0;
}

// A settings text as QSettings reads a file, kept in an anonymous memory
// file that it opens by its /proc name: a read writes nothing to any
// folder, and nothing of it is left when the process ends, however it ends.
class MemoryCopy {
public:
    explicit MemoryCopy(const QByteArray &text)
    {
        m_fd = ::memfd_create("settings", MFD_CLOEXEC);
        if (m_fd < 0) {
            m_error = errno;
            return;
        }
        m_error = writeAll(m_fd, text);
        if (!m_error && !giveOwnTime(m_fd))
            m_error = errno;
        if (m_error)
            return;
        m_settings.emplace(QStringLiteral("/proc/self/fd/%1").arg(m_fd), QSettings::IniFormat);
        // A format error only says that some line was not understood; QSettings
        // gives what it read all the same.
        if (m_settings->status() == QSettings::AccessError) {
            m_settings.reset();
            m_error = EACCES;
        }
    }
    ~MemoryCopy()
    {
        m_settings.reset(); // before its file goes
        if (m_fd >= 0)
            ::close(m_fd);
    }
    MemoryCopy(const MemoryCopy &) = delete;
    MemoryCopy &operator=(const MemoryCopy &) = delete;

    // Null when the text could not be handed to QSettings (no descriptor
    // left, no /proc), with the error number.
    QSettings *settings() { return m_settings ? &*m_settings : nullptr; }
    int error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
    std::optional<QSettings> m_settings;
};

bool inMemory(const struct statfs &fs)
{
    return fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC;
}

// A folder kept in memory where only this user can make a private folder:
// the user's own runtime folder, or the shared /dev/shm.
bool usableForCopies(const QString &folder, bool shared)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat st {};
    struct statfs fs {};
    if (folder.isEmpty() || !folder.startsWith(QLatin1Char('/')) || ::lstat(name.constData(), &st) != 0
        || !S_ISDIR(st.st_mode) || ::statfs(name.constData(), &fs) != 0 || !inMemory(fs))
        return false;
    if (shared)
        return (st.st_mode & S_ISVTX) != 0;
    return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

constexpr char kCopyPrefix[] = "mosvel-settings-";

// The copy folders this process makes: "mosvel-settings-<pid>-XXXXXX".
QByteArray copyFolderPattern(const QString &base)
{
    return QFile::encodeName(base) + '/' + kCopyPrefix + QByteArray::number(::getpid()) + "-XXXXXX";
}

// Empties and removes a copy folder (the copy, the lock file and new file
// QSettings makes beside it), opened as folderFd.
bool removeCopyFolder(int folderFd, const QByteArray &path)
{
    const int listFd = ::dup(folderFd);
    DIR *dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return false;
    }
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(dir);
    return ::rmdir(path.constData()) == 0;
}

// True while the folder open as fd still stands at its path.
bool stillAt(int fd, const QByteArray &path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && opened.st_nlink > 0 && ::lstat(path.constData(), &named) == 0
        && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// Where a write's copy may stand, in the order tried: the folders kept in
// memory, then the settings folder itself, which holds the file already, so
// a memory folder that is missing, on disk, read-only or full never keeps a
// setting from being saved.
QStringList copyFolders()
{
    QStringList folders;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (usableForCopies(runtime, false))
        folders << runtime;
    const QString shared = QStringLiteral("/dev/shm");
    if (usableForCopies(shared, true))
        folders << shared;
    folders << settingsFolder();
    return folders;
}

// A settings text as QSettings writes a file. QSettings puts a lock file and
// its new file beside the one it writes, so the copy stands in a private
// folder of its own (copyFolders()), locked while in use and removed with
// all it holds once the new text is taken. One a killed process left is
// removed at the next start or write (removeKilledSettingsCopies).
class FolderCopy {
public:
    FolderCopy(const QString &base, const OwnFileRead &read, const QString &file)
        : m_file(file)
    {
        if (!makeLockedFolder(base)) {
            fail(errno);
            return;
        }
        m_path = QFile::decodeName(m_folder) + QStringLiteral("/settings.ini");
        // A file that is not there stays away, as QSettings finds it.
        if (read.exists) {
            const int fd = ::open(QFile::encodeName(m_path).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                fail(errno);
                return;
            }
            int err = writeAll(fd, read.data);
            if (!err && !giveOwnTime(fd))
                err = errno;
            ::close(fd);
            if (err) {
                fail(err);
                return;
            }
        }
        m_ok = true;
    }
    ~FolderCopy()
    {
        if (m_folderFd >= 0) {
            removeCopyFolder(m_folderFd, m_folder);
            ::close(m_folderFd); // lets the lock go
        }
    }
    FolderCopy(const FolderCopy &) = delete;
    FolderCopy &operator=(const FolderCopy &) = delete;

    bool ok() const { return m_ok; }
    // Why the copy could not be made or written, as failureText says it.
    QString error() const { return m_error; }

    // The text QSettings leaves with the value set.
    std::optional<QByteArray> textWith(const QString &key, const QVariant &value)
    {
        {
            errno = 0;
            QSettings settings(m_path, QSettings::IniFormat);
            settings.setValue(key, value);
            settings.sync();
            // A format error is only what it found on reading; it wrote all the same.
            if (settings.status() == QSettings::AccessError) {
                fail(errno ? errno : EIO);
                return std::nullopt;
            }
        }
        const OwnFileRead written = readOwnFile(m_path, kSettingsFileLimit);
        if (!written.ok) {
            m_error = written.tooLarge ? QStringLiteral("设置文件将超过4MB：%1").arg(QDir::toNativeSeparators(m_file))
                                       : written.error;
            return std::nullopt;
        }
        return written.data;
    }

private:
    // Makes this write's folder and locks it. A program that removes the
    // copies of killed writes from another process view (a container
    // sharing /dev/shm, where this process's id names no process) may take
    // a new folder away before it is locked; a new one is made then. Once
    // locked, no one else removes it.
    bool makeLockedFolder(const QString &base)
    {
        for (int attempt = 0; attempt < 16; ++attempt) {
            QByteArray folder = copyFolderPattern(base);
            if (!::mkdtemp(folder.data()))
                return false;
            const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT)
                continue;
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
                const int err = errno;
                if (fd >= 0)
                    ::close(fd);
                ::rmdir(folder.constData());
                errno = err;
                return false;
            }
            if (stillAt(fd, folder)) {
                m_folder = folder;
                m_folderFd = fd;
                return true;
            }
            ::close(fd);
        }
        errno = EBUSY;
        return false;
    }

    void fail(int err) { m_error = failureText(err, m_file); }

    QString m_file;
    QByteArray m_folder;
    int m_folderFd = -1;
    QString m_path;
    bool m_ok = false;
    QString m_error;
};

// Programs of the suite write the same settings files: one change at a time,
// each on the file as the last one left it.
class SettingsWriteLock {
public:
    SettingsWriteLock()
    {
        m_fd = ::open(QFile::encodeName(settingsFolder()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~SettingsWriteLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // lets the lock go
    }
    SettingsWriteLock(const SettingsWriteLock &) = delete;
    SettingsWriteLock &operator=(const SettingsWriteLock &) = delete;

private:
    int m_fd = -1;
};

// The file's new text with the value set, made in the first copy folder
// that takes it; nullopt, with the last folder's reason, when none does.
std::optional<QByteArray> newTextWith(const OwnFileRead &read, const QString &file, const QString &key,
                                      const QVariant &value, QString *error)
{
    for (const QString &base : copyFolders()) {
        FolderCopy copy(base, read, file);
        std::optional<QByteArray> text = copy.ok() ? copy.textWith(key, value) : std::nullopt;
        if (text)
            return text;
        *error = copy.error();
    }
    return std::nullopt;
}

bool writeSetting(const QString &file, const QString &key, const QVariant &value)
{
    makePrivateFolder(settingsFolder());
    SettingsWriteLock lock;
    const std::optional<OwnFileRead> read = readSettingsFile(file);
    if (!read)
        return false;
    removeKilledSettingsCopies();
    QString error = failureText(EIO, file);
    const std::optional<QByteArray> text = newTextWith(*read, file, key, value, &error);
    if (text && writeOwnFile(file, *text, &error))
        return true;
    sayUnsaved(error);
    return false;
}

// What QSettings read from each settings file's last text, by the key asked:
// the file is read at every look-up, but a text that has not changed (nearly
// always) is not parsed again.
class ReadAnswers {
public:
    std::optional<std::optional<QVariant>> find(const QString &file, const QByteArray &text, const QString &key)
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_files.constFind(file);
        if (it == m_files.cend() || it->text != text)
            return std::nullopt;
        const auto answer = it->answers.constFind(key);
        if (answer == it->answers.cend())
            return std::nullopt;
        return *answer;
    }
    // Keeps the answer for the key asked, and those for every key QSettings
    // found (the next keys a program asks for at its start).
    void keep(const QString &file, const QByteArray &text, const QString &key, const std::optional<QVariant> &answer,
              const QSettings &settings)
    {
        QMutexLocker lock(&m_mutex);
        Texts &kept = m_files[file];
        if (kept.text != text) {
            kept.text = text;
            kept.answers.clear();
            for (const QString &found : settings.allKeys())
                kept.answers.insert(found, settings.value(found));
        }
        kept.answers.insert(key, answer);
    }

private:
    struct Texts {
        QByteArray text;
        QHash<QString, std::optional<QVariant>> answers;
    };
    QMutex m_mutex;
    QHash<QString, Texts> m_files;
};

ReadAnswers &readAnswers()
{
    static ReadAnswers answers;
    return answers;
}

std::optional<QVariant> readSetting(const QString &file, const QString &key)
{
    const std::optional<OwnFileRead> read = readSettingsFile(file);
    if (!read || read->data.isEmpty())
        return std::nullopt;
    if (const auto known = readAnswers().find(file, read->data, key))
        return *known;
    MemoryCopy copy(read->data);
    QSettings *settings = copy.settings();
    if (!settings) {
        sayRefused(file, QStringLiteral("不能读取设置文件（%1）：%2")
                             .arg(QString::fromLocal8Bit(std::strerror(copy.error())), QDir::toNativeSeparators(file)));
        return std::nullopt;
    }
    const std::optional<QVariant> answer = settings->contains(key) ? std::optional(settings->value(key)) : std::nullopt;
    readAnswers().keep(file, read->data, key, answer, *settings);
    return answer;
}

} // namespace

void setSettingsNoticeHandler(SettingsNoticeHandler handler)
{
    Notices &n = notices();
    QStringList waiting;
    {
        QMutexLocker lock(&n.mutex);
        n.handler = handler;
        if (handler)
            waiting.swap(n.waiting);
    }
    for (const QString &text : std::as_const(waiting))
        handler(text);
}

QString settingsCopyFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (usableForCopies(runtime, false))
        return runtime;
    const QString shared = QStringLiteral("/dev/shm");
    if (usableForCopies(shared, true))
        return shared;
    return QString();
}

namespace {

int removeKilledCopiesIn(const QString &base)
{
    const QByteArray baseName = QFile::encodeName(base);
    DIR *dir = ::opendir(baseName.constData());
    if (!dir)
        return 0;
    int removed = 0;
    const size_t prefixLength = std::strlen(kCopyPrefix);
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, kCopyPrefix, prefixLength) != 0)
            continue;
        // "<pid>-XXXXXX": only a folder of this user whose process is gone,
        // and which no writer holds (a process of another pid namespace).
        const QByteArray rest(entry->d_name + prefixLength);
        const qsizetype dash = rest.indexOf('-');
        bool isPid = false;
        const pid_t pid = pid_t(rest.left(dash).toLong(&isPid));
        if (dash <= 0 || !isPid || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        const QByteArray path = baseName + '/' + entry->d_name;
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && removeCopyFolder(fd, path))
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

} // namespace

int removeKilledSettingsCopies()
{
    int removed = 0;
    for (const QString &base : copyFolders())
        removed += removeKilledCopiesIn(base);
    return removed;
}

QString RegistryStore::fileOf(const QString &root)
{
    return settingsFolder() + "/" + root + ".ini";
}

bool RegistryStore::setValue(const QString &root, const QString &path, const QString &name, const QString &text)
{
    if (!validRoot(root))
        return false;
    return writeSetting(fileOf(root), keyOf(path, name), text);
}

bool RegistryStore::queryValue(const QString &root, const QString &path, const QString &name, QString *text)
{
    if (!validRoot(root))
        return false;
    const std::optional<QVariant> value = readSetting(fileOf(root), keyOf(path, name));
    if (!value)
        return false;
    if (text)
        *text = value->toString();
    return true;
}

bool RegistryStore::setDefaultValue(const QString &root, const QString &path, const QString &text)
{
    return setValue(root, path, "Default", text);
}

bool RegistryStore::queryDefaultValue(const QString &root, const QString &path, QString *text)
{
    return queryValue(root, path, "Default", text);
}

QVariant suiteSetting(const QString &key, const QVariant &defaultValue)
{
    return readSetting(suiteSettingsFile(), key).value_or(defaultValue);
}

bool setSuiteSetting(const QString &key, const QVariant &value)
{
    return writeSetting(suiteSettingsFile(), key, value);
}

} // namespace platform
