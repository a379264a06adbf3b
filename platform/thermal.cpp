#include "platform/thermal.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace platform {

namespace {
QString g_root;
}

void setThermalRoot(const QString &root) { g_root = root; }

std::optional<qint64> readCpuTemperatureMilli(const QString &root)
{
    const QString folder = !root.isEmpty() ? root : !g_root.isEmpty() ? g_root : kThermalRoot;
    static const QRegularExpression zoneName(QStringLiteral("^thermal_zone(\\d+)$"));
    QList<QPair<int, QString>> zones;
    const QStringList entries = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &e : entries) {
        const auto m = zoneName.match(e);
        if (m.hasMatch())
            zones.append({m.captured(1).toInt(), e});
    }
    std::sort(zones.begin(), zones.end());
    std::optional<qint64> reading;
    for (const auto &z : zones) {
        QFile f(folder + QLatin1Char('/') + z.second + QStringLiteral("/temp"));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        bool ok = false;
        const qint64 v = f.readAll().trimmed().toLongLong(&ok);
        if (ok)
            reading = v; // the last zone listed counts
    }
    return reading;
}

} // namespace platform
