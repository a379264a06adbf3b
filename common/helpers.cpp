/*
 * Small shared helpers: rounding halves to even, converting stored &HBBGGRR colour numbers,
 * opening files and links through the desktop with a warning box when that fails, date and
 * duration texts for lists, a per-user text store, and finding or checking the suite's program
 * files. ListDateText, DateTimeDisplayText and FieldDisplayText share the fast date writer
 * listDateText, and OpenDocument goes through OpenUrl.
 */
#include "helpers.h"

#include "platform/folders.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "common/messages.h"

#include <QFileInfo>

#include <cmath>

namespace mosvel {

double roundHalfEven(double v)
{
    return std::nearbyint(v); // the default rounding mode is to nearest, ties to even
}

qint64 roundHalfEvenToInt(double v, bool *ok)
{
    const double r = std::nearbyint(v);
    // Converting a value outside the 64-bit range (or NaN) is undefined.
    const bool fits = r >= -9223372036854775808.0 && r < 9223372036854775808.0;
    if (ok)
        *ok = fits;
    return fits ? qint64(r) : 0;
}

QColor ColorFromBgr(qint64 bgr)
{
    // The low byte is red: 0x0000FF gives pure red, and 0xFF0000 gives pure blue.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

qint64 BgrFromColor(const QColor &c)
{
    return qint64(c.red()) | (qint64(c.green()) << 8) | (qint64(c.blue()) << 16);
}

QString CannotOpenMessage(const QString &target)
{
    const QString t = target.trimmed();
    // The target is trimmed once so the message names it without surrounding spaces; files and
    // links get different wording.
    return (platform::isFileTarget(t) ? QStringLiteral("无法打开文件“") : QStringLiteral("无法打开链接“")) + t
        + QStringLiteral("”：本机没有可以打开它的程序。");
}

void OpenUrl(const QString &target)
{
    // Blank or all-space targets are ignored without a message.
    if (target.trimmed().isEmpty())
        return;
    // A file name stays a file: a missing one is said so, never looked up
    // on the web.
    if (platform::isFileTarget(target) && !QFileInfo::exists(target.trimmed())) {
        MsgBox(QStringLiteral("找不到文件“") + target.trimmed() + QStringLiteral("”！"), MsgButtons::Ok,
               MsgIcon::Warning);
        return;
    }
    // The desktop may have nothing that opens it (no link handler at all):
    // the user clicked and must hear why nothing came.
    if (!platform::openWithDesktop(target))
        MsgBox(CannotOpenMessage(target), MsgButtons::Ok, MsgIcon::Warning);
}

QString ShortPathOf(const QString &path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo fi(path);
    // A missing file gives an empty path rather than an absolute one.
    if (!fi.exists())
        return QString();
    return fi.absoluteFilePath();
}

void OpenDocument(const QString &path)
{
    OpenUrl(path);
}

QString DateTimeText(const QDateTime &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime EmptyDate()
{
    return QDateTime(QDate(1900, 1, 1), QTime(0, 0));
}

namespace {
bool isEmptyDate(const QDate &date, const QTime &time)
{
    // Only exactly midnight counts as the absent date, so 1900-01-01 with any other time shows as
    // a real date.
    return date == QDate(1900, 1, 1) && time == QTime(0, 0);
}
} // namespace

bool IsEmptyDate(const QDateTime &d)
{
    return isEmptyDate(d.date(), d.time());
}

namespace {

// Writes value as digits (zero-padded) at buf.
void putDigits(char16_t *buf, int value, int digits)
{
    // Digits are written from the right, so 7 with two digits gives "07".
    for (int i = digits - 1; i >= 0; --i, value /= 10)
        buf[i] = char16_t(u'0' + value % 10);
}

// "yyyy.MM.dd" or "yyyy.MM.dd HH:mm". Lists show thousands of dates, so the
// common years are written digit by digit rather than through a format.
QString listDateText(const QDate &date, const QTime &time, bool withTime)
{
    const int year = date.year();
    // Invalid dates and years outside 1..9999 would not fit four digits, so they go through the
    // slower Qt format.
    if (!date.isValid() || year < 1 || year > 9999)
        return withTime ? QDateTime(date, time).toString(QStringLiteral("yyyy.MM.dd HH:mm"))
                        : date.toString(QStringLiteral("yyyy.MM.dd"));
    // The 16 characters hold exactly "yyyy.MM.dd HH:mm", and the date alone is the first ten.
    char16_t buf[16];
    putDigits(buf, year, 4);
    buf[4] = u'.';
    putDigits(buf + 5, date.month(), 2);
    buf[7] = u'.';
    putDigits(buf + 8, date.day(), 2);
    if (!withTime)
        return QString(reinterpret_cast<const QChar *>(buf), 10);
    buf[10] = u' ';
    putDigits(buf + 11, time.hour(), 2);
    buf[13] = u':';
    putDigits(buf + 14, time.minute(), 2);
    return QString(reinterpret_cast<const QChar *>(buf), 16);
}

} // namespace

QString ListDateText(const QDate &date)
{
    return listDateText(date, QTime(), false);
}

QString DateTimeDisplayText(const QDate &date, const QTime &time, bool dateOnly)
{
    if (isEmptyDate(date, time))
        return QString();
    return listDateText(date, time, !dateOnly);
}

QVariant FieldDisplayText(const QVariant &value, bool dateOnly)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // The result stays a double: 1.125 becomes 112.5, which rounds to 112 and returns as 1.12.
        return roundHalfEven(value.toDouble() * 100.0) / 100.0;
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        const QDateTime d = value.toDateTime();
        return DateTimeDisplayText(d.date(), d.time(), dateOnly);
    }
    case QMetaType::Bool:
        return CheckMarkText(value);
    default:
        // Null values of other types show as empty rather than as their default text.
        return value.isNull() ? QString() : value.toString();
    }
}

QString CheckMarkText(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("√") : QString();
    bool ok = false;
    // Values that are not Booleans count as checked when they convert to a non-zero number; text
    // that is not a number gives no mark.
    const double d = value.toDouble(&ok);
    return ok && d != 0 ? QStringLiteral("√") : QString();
}

QString SecondsText(qint64 n)
{
    // Zero and negative durations both show "0:0".
    if (n <= 0)
        return QStringLiteral("0:0");
    const qint64 s = n % 60;
    const qint64 m = (n / 60) % 60;
    const qint64 h = n / 3600; // hours keep counting past 59
    QString text = QStringLiteral("%1:%2:%3").arg(h).arg(m).arg(s);
    // Only a leading zero hour is removed: 65 seconds builds "0:1:5" and shows "1:5", while a zero
    // minute field stays, as in "0:5".
    if (text.startsWith(QStringLiteral("0:")))
        text.remove(0, 2);
    return text;
}

bool SaveRegString(const QString &app, const QString &section, const QString &key, const QString &value)
{
    return platform::RegistryStore::setDefaultValue(app, section + '\\' + key, value);
}

QString GetRegString(const QString &app, const QString &section, const QString &key, const QString &defaultValue)
{
    QString v;
    // A stored empty text counts as absent, so the default is returned.
    if (platform::RegistryStore::queryDefaultValue(app, section + '\\' + key, &v) && !v.isEmpty())
        return v;
    return defaultValue;
}

QString ProgramFileName(const QString &exeName)
{
    // The match is case-sensitive, so "Timer.EXE" keeps its extension.
    if (exeName.endsWith(QStringLiteral(".exe")))
        return exeName.left(exeName.size() - 4);
    return exeName;
}

QString ProgramPath(const QString &exeName)
{
    return platform::programFile(ProgramFileName(exeName));
}

bool IsProcessRunning(const QString &exeName)
{
    // A name containing '/' is refused, so only bare executable names are looked up.
    if (exeName.contains('/'))
        return false;
    return platform::isProcessRunning(ProgramFileName(exeName));
}

} // namespace mosvel
