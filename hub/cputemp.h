#pragma once
// The CPU temperature line of the main window.
#include <QString>

#include <optional>

class QLabel;

namespace mosvel::hub {

// "CPU温度:" + whole degrees (half to even) + "℃"; without a sensor the line
// says so instead of showing a number.
QString CpuTemperatureText(std::optional<qint64> milliCelsius);
// With show: reads the sensor, writes the line and shows it; otherwise only
// hides the label (no reading is taken).
void ShowCpuTemperature(QLabel *label, bool show);

} // namespace mosvel::hub
