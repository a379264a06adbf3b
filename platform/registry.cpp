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

void sayRefused(const QString &file, const QString &why)
{
    Notices &n = notices();
    const QString text = why + QStringLiteral("\n本次没有使用其中的设置（改用默认设置），修改的设置也不会保存。");
    SettingsNoticeHandler handler;
    {
        QMutexLocker lock(&n.mutex);
        if (n.said.contains(file))
            return;
        n.said.insert(file);
        handler = n.handler;
        if (!handler)
            n.waiting << text;
    }
    qWarning("%s", qUtf8Printable(why));
    if (handler)
        handler(text);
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

// A settings text as QSettings writes a file. QSettings puts a lock file and
// its new file beside the one it writes, so the copy stands in a private
// folder of its own in memory (settingsCopyFolder()), locked while in use and
// removed with all it holds once the new text is taken. One a killed process
// left is removed at the next start or write (removeKilledSettingsCopies).
class FolderCopy {
public:
    FolderCopy(const OwnFileRead &read, const QString &file)
    {
        const QString base = settingsCopyFolder();
        if (base.isEmpty()) {
            m_error = QStringLiteral("没有只在内存中的私有文件夹（XDG_RUNTIME_DIR 或 /dev/shm），不能保存设置：%1")
                          .arg(QDir::toNativeSeparators(file));
            return;
        }
        QByteArray folder = copyFolderPattern(base);
        if (!::mkdtemp(folder.data())) {
            fail(file);
            return;
        }
        m_folder = folder;
        m_folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (m_folderFd < 0 || ::flock(m_folderFd, LOCK_EX) != 0) {
            fail(file);
            return;
        }
        m_path = QFile::decodeName(folder) + QStringLiteral("/settings.ini");
        // A file that is not there stays away, as QSettings finds it.
        if (read.exists) {
            const int fd = ::open(QFile::encodeName(m_path).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                fail(file);
                return;
            }
            int err = writeAll(fd, read.data);
            if (!err && !giveOwnTime(fd))
                err = errno;
            ::close(fd);
            if (err) {
                errno = err;
                fail(file);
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
        } else if (!m_folder.isEmpty()) {
            ::rmdir(m_folder.constData());
        }
    }
    FolderCopy(const FolderCopy &) = delete;
    FolderCopy &operator=(const FolderCopy &) = delete;

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

    // The text QSettings leaves with the value set.
    std::optional<QByteArray> textWith(const QString &key, const QVariant &value)
    {
        {
            QSettings settings(m_path, QSettings::IniFormat);
            settings.setValue(key, value);
            settings.sync();
            // A format error is only what it found on reading; it wrote all the same.
            if (settings.status() == QSettings::AccessError)
                return std::nullopt;
        }
        const OwnFileRead written = readOwnFile(m_path, kSettingsFileLimit);
        if (!written.ok)
            return std::nullopt;
        return written.data;
    }

private:
    void fail(const QString &file)
    {
        const int err = errno;
        m_error = QStringLiteral("不能保存设置（%1）：%2")
                      .arg(QString::fromLocal8Bit(std::strerror(err)), QDir::toNativeSeparators(file));
    }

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

bool writeSetting(const QString &file, const QString &key, const QVariant &value)
{
    makePrivateFolder(settingsFolder());
    SettingsWriteLock lock;
    const std::optional<OwnFileRead> read = readSettingsFile(file);
    if (!read)
        return false;
    removeKilledSettingsCopies();
    FolderCopy copy(*read, file);
    if (!copy.ok()) {
        qWarning("%s", qUtf8Printable(copy.error()));
        return false;
    }
    const std::optional<QByteArray> text = copy.textWith(key, value);
    QString error = QStringLiteral("不能保存设置：%1").arg(QDir::toNativeSeparators(file));
    if (text && writeOwnFile(file, *text, &error))
        return true;
    qWarning("%s", qUtf8Printable(error));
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

int removeKilledSettingsCopies()
{
    const QString base = settingsCopyFolder();
    if (base.isEmpty())
        return 0;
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

void setSuiteSetting(const QString &key, const QVariant &value)
{
    writeSetting(suiteSettingsFile(), key, value);
}

} // namespace platform
