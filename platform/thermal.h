#pragma once
// The processor temperature from the kernel's thermal zones
// (<root>/thermal_zoneN/temp, millidegrees Celsius).
#include <QString>

#include <optional>

namespace platform {

inline const QString kThermalRoot = QStringLiteral("/sys/class/thermal");

// The reading of the last zone (by number) that gives one, in millidegrees
// Celsius; nothing when no zone does. `root` defaults to the system's folder
// (tests pass a folder of their own).
std::optional<qint64> readCpuTemperatureMilli(const QString &root = QString());
// The folder read when no root is passed ("" = the system's).
void setThermalRoot(const QString &root);

} // namespace platform
