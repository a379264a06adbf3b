#include "platform/thermal.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <dirent.h>

namespace platform {

namespace {
QString g_root;
}

void setThermalRoot(const QString &root) { g_root = root; }

namespace {
// The zones in a folder (number and name), in the order of their numbers.
// Listed with the system's own directory calls: the hub asks every 5 s all
// day, and the general listing (entries, their details, a sort of names)
// cost more than the reading itself.
QList<std::pair<int, QString>> zonesIn(const QString &folder)
{
    QList<std::pair<int, QString>> zones;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return zones;
    static constexpr char prefix[] = "thermal_zone";
    constexpr size_t prefixLength = sizeof(prefix) - 1;
    while (const dirent *e = ::readdir(dir)) {
        const char *name = e->d_name;
        if (std::strncmp(name, prefix, prefixLength) != 0)
            continue;
        const char *digits = name + prefixLength;
        bool ok = *digits != '\0' && std::strlen(digits) <= 9;
        for (const char *c = digits; ok && *c; ++c)
            ok = *c >= '0' && *c <= '9';
        if (ok)
            zones.append({std::atoi(digits), QFile::decodeName(name)});
    }
    ::closedir(dir);
    std::sort(zones.begin(), zones.end());
    return zones;
}
} // namespace

std::optional<qint64> readCpuTemperatureMilli(const QString &root)
{
    const QString folder = !root.isEmpty() ? root : !g_root.isEmpty() ? g_root : kThermalRoot;
    std::optional<qint64> reading;
    for (const auto &zone : zonesIn(folder)) {
        QFile f(folder + QLatin1Char('/') + zone.second + QStringLiteral("/temp"));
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
