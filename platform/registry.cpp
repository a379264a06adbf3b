#include "registry.h"
#include "files.h"
#include "folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QDataStream>
#include <QMap>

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

// The INI text of a settings file, in the form QSettings reads and writes,
// kept in memory: a read parses what readOwnFile returned and writes
// nothing; a write puts the whole new text in place through writeOwnFile.
// Values not changed are written back as they were read.
class IniText {
public:
    explicit IniText(const QByteArray &text) { parse(text); }

    bool contains(const QString &key) const { return m_values.contains(key); }
    QVariant value(const QString &key) const { return valueOf(m_values.value(key)); }
    void setValue(const QString &key, const QVariant &value) { m_values.insert(key, rawOf(value)); }
    QByteArray text() const;

private:
    void parse(const QByteArray &text);
    static QString unescapedKey(QByteArrayView raw);
    static QByteArray escapedKey(const QString &key);
    static QVariant valueOf(const QByteArray &raw);
    static QByteArray rawOf(const QVariant &value);
    static QByteArray escapedString(const QString &text);

    QMap<QString, QByteArray> m_values; // full key ("Group/Key") -> value as written
};

bool isHexDigit(char16_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

QString IniText::unescapedKey(QByteArrayView raw)
{
    QString out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw.at(i);
        if (c == '\\') {
            out += QLatin1Char('/');
        } else if (c == '%' && i + 5 < raw.size() && raw.at(i + 1) == 'U') {
            bool ok = false;
            const uint code = raw.sliced(i + 2, 4).toByteArray().toUInt(&ok, 16);
            if (!ok) {
                out += QLatin1Char(c);
                continue;
            }
            out += QChar(char16_t(code));
            i += 5;
        } else if (c == '%' && i + 2 < raw.size() && isHexDigit(raw.at(i + 1)) && isHexDigit(raw.at(i + 2))) {
            out += QChar(char16_t(raw.sliced(i + 1, 2).toByteArray().toUInt(nullptr, 16)));
            i += 2;
        } else {
            out += QChar::fromLatin1(c);
        }
    }
    return out;
}

QByteArray IniText::escapedKey(const QString &key)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == '/') {
            out += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
                   || c == '.') {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += hex[c / 16];
            out += hex[c % 16];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hex[(c >> shift) & 0xF];
        }
    }
    return out;
}

void IniText::parse(const QByteArray &text)
{
    QString section;
    for (QByteArrayView line : text.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            const QByteArrayView name = line.sliced(1, (close < 0 ? line.size() : close) - 1).trimmed();
            section = name == "General" ? QString() : name == "%General" ? QStringLiteral("General") : unescapedKey(name);
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QString key = unescapedKey(line.first(eq).trimmed());
        if (key.isEmpty())
            continue;
        m_values.insert(section.isEmpty() ? key : section + QLatin1Char('/') + key, line.sliced(eq + 1).trimmed().toByteArray());
    }
}

// The value text read as QSettings reads it: quoted parts, escapes, a
// comma outside quotes making a list, and the "@" forms of other types.
QVariant IniText::valueOf(const QByteArray &raw)
{
    QStringList list;
    bool isList = false;
    QString current;
    QByteArray pending; // UTF-8 bytes not yet decoded
    bool quoted = false;
    bool currentQuoted = false;
    auto flushBytes = [&] {
        current += QString::fromUtf8(pending);
        pending.clear();
    };
    auto endItem = [&] {
        flushBytes();
        if (!currentQuoted)
            current = current.trimmed();
        list << current;
        current.clear();
        currentQuoted = false;
    };
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw.at(i);
        if (c == '"') {
            quoted = !quoted;
            currentQuoted = true;
        } else if (c == ',' && !quoted) {
            isList = true;
            endItem();
        } else if (c == '\\' && i + 1 < raw.size()) {
            flushBytes();
            const char e = raw.at(++i);
            static const QByteArray plain = "abfnrtv\"?'\\";
            static const char meant[] = {'\a', '\b', '\f', '\n', '\r', '\t', '\v', '"', '?', '\'', '\\'};
            if (const qsizetype k = plain.indexOf(e); k >= 0) {
                current += QLatin1Char(meant[k]);
            } else if (e == 'x') {
                uint code = 0;
                while (i + 1 < raw.size() && isHexDigit(raw.at(i + 1)))
                    code = code * 16 + QByteArray(1, raw.at(++i)).toUInt(nullptr, 16);
                current += QChar(char16_t(code));
            } else if (e >= '0' && e <= '7') {
                uint code = uint(e - '0');
                while (i + 1 < raw.size() && raw.at(i + 1) >= '0' && raw.at(i + 1) <= '7')
                    code = code * 8 + uint(raw.at(++i) - '0');
                current += QChar(char16_t(code));
            }
        } else {
            pending += c;
        }
    }
    flushBytes();
    if (!currentQuoted && !isList)
        current = current.trimmed();
    if (isList) {
        endItem();
        return list;
    }
    if (!current.startsWith(QLatin1Char('@')))
        return current;
    if (current.startsWith(QLatin1String("@@")))
        return current.mid(1);
    if (current.endsWith(QLatin1Char(')'))) {
        if (current.startsWith(QLatin1String("@String(")))
            return current.mid(8, current.size() - 9);
        if (current.startsWith(QLatin1String("@ByteArray(")))
            return current.mid(11, current.size() - 12).toLatin1();
        if (current.startsWith(QLatin1String("@Variant("))) {
            QByteArray bytes = current.mid(9, current.size() - 10).toLatin1();
            QDataStream in(&bytes, QIODevice::ReadOnly);
            in.setVersion(QDataStream::Qt_4_0);
            QVariant v;
            in >> v;
            return v;
        }
        if (current == QLatin1String("@Invalid()"))
            return QVariant();
    }
    return current;
}

QByteArray IniText::escapedString(const QString &text)
{
    QByteArray out;
    bool quotes = false;
    bool escapeNextIfHex = false;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == ';' || c == ',' || c == '=')
            quotes = true;
        if (escapeNextIfHex && isHexDigit(c)) {
            out += "\\x" + QByteArray::number(uint(c), 16);
            continue;
        }
        escapeNextIfHex = false;
        switch (c) {
        case '\0': out += "\\0"; escapeNextIfHex = true; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += char(c);
            break;
        default:
            if (c <= 0x1F) {
                out += "\\x" + QByteArray::number(uint(c), 16);
                escapeNextIfHex = true;
            } else {
                out += QString(qc).toUtf8();
            }
        }
    }
    if (quotes || out.startsWith(' ') || out.endsWith(' '))
        out = '"' + out + '"';
    return out;
}

QByteArray IniText::rawOf(const QVariant &value)
{
    if (!value.isValid())
        return "@Invalid()";
    if (value.typeId() == QMetaType::QStringList) {
        const QStringList items = value.toStringList();
        if (items.isEmpty())
            return "@Invalid()";
        QList<QByteArray> parts;
        for (const QString &item : items)
            parts << escapedString(item.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + item : item);
        return items.size() == 1 ? parts.first() + QByteArrayLiteral(",") : parts.join(", ");
    }
    const QString text = value.toString();
    return escapedString(text.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + text : text);
}

QByteArray IniText::text() const
{
    // Grouped by the key's first part; keys without one under [General].
    QMap<QString, QList<QPair<QString, QByteArray>>> sections;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        const qsizetype slash = it.key().indexOf(QLatin1Char('/'));
        const QString section = slash < 0 ? QString() : it.key().first(slash);
        sections[section].append({slash < 0 ? it.key() : it.key().mid(slash + 1), it.value()});
    }
    QByteArray out;
    for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
        if (!out.isEmpty())
            out += '\n';
        out += '[' + (it.key().isEmpty() ? QByteArrayLiteral("General") : it.key() == QLatin1String("General") ? QByteArrayLiteral("%General") : escapedKey(it.key())) + "]\n";
        for (const auto &[key, raw] : it.value())
            out += escapedKey(key) + '=' + raw + '\n';
    }
    return out;
}

// The settings files are the suite's own files, read and written by the
// rule of files.h: never opened before it is known what stands at the name,
// never read or written through a link, written whole as a new owner-only
// file renamed over the name. Their text is parsed here, in memory: no
// copy of it (database keys among it) is ever put on the disk.
std::optional<IniText> readSettingsFile(const QString &file)
{
    const OwnFileRead read = readOwnFile(file, kSettingsFileLimit);
    if (read.exists && !read.ok) {
        sayRefused(file, read.tooLarge
                             ? QStringLiteral("%1 太大，不是本软件的设置文件，不能读写。").arg(QDir::toNativeSeparators(file))
                             : read.error);
        return std::nullopt;
    }
    return IniText(read.data);
}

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
    std::optional<IniText> ini = readSettingsFile(file);
    if (!ini)
        return false;
    ini->setValue(key, value);
    QString error;
    if (writeOwnFile(file, ini->text(), &error))
        return true;
    qWarning("%s", qUtf8Printable(error));
    return false;
}

std::optional<QVariant> readSetting(const QString &file, const QString &key)
{
    const std::optional<IniText> ini = readSettingsFile(file);
    if (!ini || !ini->contains(key))
        return std::nullopt;
    return ini->value(key);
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
