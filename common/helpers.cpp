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

qint64 roundHalfEvenToInt(double v)
{
    return qint64(std::nearbyint(v));
}

QColor ColorFromBgr(qint64 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

qint64 BgrFromColor(const QColor &c)
{
    return qint64(c.red()) | (qint64(c.green()) << 8) | (qint64(c.blue()) << 16);
}

void OpenUrl(const QString &target)
{
    if (target.trimmed().isEmpty())
        return;
    // A file name stays a file: a missing one is said so, never looked up
    // on the web.
    if (platform::isFileTarget(target) && !QFileInfo::exists(target.trimmed())) {
        MsgBox(QStringLiteral("找不到文件“") + target.trimmed() + QStringLiteral("”！"), MsgButtons::Ok,
               MsgIcon::Warning);
        return;
    }
    platform::openWithDesktop(target);
}

QString DateTimeText(const QDateTime &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime EmptyDate()
{
    return QDateTime(QDate(1900, 1, 1), QTime(0, 0));
}

bool IsEmptyDate(const QDateTime &d)
{
    return d.date() == QDate(1900, 1, 1) && d.time() == QTime(0, 0);
}

QVariant FieldDisplayText(const QVariant &value, bool dateOnly)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return roundHalfEven(value.toDouble() * 100.0) / 100.0;
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        const QDateTime d = value.toDateTime();
        if (IsEmptyDate(d))
            return QString();
        return d.toString(dateOnly ? QStringLiteral("yyyy.MM.dd") : QStringLiteral("yyyy.MM.dd HH:mm"));
    }
    case QMetaType::Bool:
        return CheckMarkText(value);
    default:
        return value.isNull() ? QString() : value.toString();
    }
}

QString CheckMarkText(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("√") : QString();
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok && d != 0 ? QStringLiteral("√") : QString();
}

QString SecondsText(qint64 n)
{
    if (n <= 0)
        return QStringLiteral("0:0");
    const qint64 s = n % 60;
    const qint64 m = (n / 60) % 60;
    const qint64 h = n / 3600; // hours keep counting past 59
    QString text = QStringLiteral("%1:%2:%3").arg(h).arg(m).arg(s);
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
    if (platform::RegistryStore::queryDefaultValue(app, section + '\\' + key, &v) && !v.isEmpty())
        return v;
    return defaultValue;
}

QString ProgramFileName(const QString &exeName)
{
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
    if (exeName.contains('/'))
        return false;
    return platform::isProcessRunning(ProgramFileName(exeName));
}

} // namespace mosvel
