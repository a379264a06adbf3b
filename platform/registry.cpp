#include "registry.h"
#include "files.h"
#include "folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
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
// look-up of a setting would say it again).
void sayRefused(const QString &file, const QString &why)
{
    static QMutex mutex;
    static QSet<QString> said;
    QMutexLocker lock(&mutex);
    if (said.contains(file))
        return;
    said.insert(file);
    qWarning("%s", qUtf8Printable(why));
}

// The settings files are the suite's own files, read and written by the
// rule of files.h: never opened before it is known what stands at the name,
// never read or written through a link, written whole as a new owner-only
// file renamed over the name. QSettings, which would open the name itself
// (waiting for ever on a pipe) and write through a link, only reads and
// writes the INI text of a private copy here.
class SettingsCopy {
public:
    explicit SettingsCopy(const QString &file) : m_file(file)
    {
        const OwnFileRead read = readOwnFile(file, kSettingsFileLimit);
        if (read.exists && !read.ok) {
            sayRefused(file, read.tooLarge
                                 ? QStringLiteral("%1 太大，不是本软件的设置文件，不能读写。").arg(QDir::toNativeSeparators(file))
                                 : read.error);
            return;
        }
        // Beside the file, in the private settings folder, where it can be
        // made; the copy holds what the file holds (database keys among it).
        m_folder.emplace(QFileInfo(file).absolutePath() + QStringLiteral("/.settings-XXXXXX"));
        if (!m_folder->isValid())
            m_folder.emplace();
        const QString copy = m_folder->filePath(QStringLiteral("copy.ini"));
        QFile out(copy);
        if (!m_folder->isValid() || !out.open(QIODevice::WriteOnly) || out.write(read.data) != read.data.size()) {
            sayRefused(file, QStringLiteral("不能读取设置文件：%1").arg(QDir::toNativeSeparators(file)));
            return;
        }
        out.close();
        m_settings.emplace(copy, QSettings::IniFormat);
    }

    bool usable() const { return m_settings.has_value(); }
    QSettings &settings() { return *m_settings; }

    // Puts the copy's text in place of the file.
    bool save()
    {
        m_settings->sync();
        if (m_settings->status() != QSettings::NoError)
            return false;
        QFile in(m_settings->fileName());
        if (!in.open(QIODevice::ReadOnly))
            return false;
        QString error;
        if (writeOwnFile(m_file, in.readAll(), &error))
            return true;
        qWarning("%s", qUtf8Printable(error));
        return false;
    }

private:
    QString m_file;
    std::optional<QTemporaryDir> m_folder;
    std::optional<QSettings> m_settings; // goes before its folder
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
    SettingsCopy copy(file);
    if (!copy.usable())
        return false;
    copy.settings().setValue(key, value);
    return copy.save();
}

std::optional<QVariant> readSetting(const QString &file, const QString &key)
{
    if (!QFileInfo::exists(file) && !QFileInfo(file).isSymLink())
        return std::nullopt;
    SettingsCopy copy(file);
    if (!copy.usable() || !copy.settings().contains(key))
        return std::nullopt;
    return copy.settings().value(key);
}

} // namespace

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
