/*
 * Turns a sensor reading in millidegrees into the CPU temperature line and shows it, or hides the
 * label without reading.
 */
#include "hub/cputemp.h"
#include "hub/lineslabel.h"

#include "common/helpers.h"
#include "platform/thermal.h"

#include <QLabel>

namespace mosvel::hub {

QString CpuTemperatureText(std::optional<qint64> milliCelsius)
{
    if (!milliCelsius)
        return QStringLiteral("CPU温度:无传感器");
    // Example: 45500 gives 45.5, which rounds to 46; 44500 gives 44.
    return QStringLiteral("CPU温度:") + QString::number(roundHalfEvenToInt(double(*milliCelsius) / 1000.0))
           + QStringLiteral("℃");
}

void ShowCpuTemperature(QLabel *label, bool show)
{
    if (!label)
        return;
    if (!show) {
        label->hide();
        return;
    }
    ShowLabelText(label, CpuTemperatureText(platform::readCpuTemperatureMilli()));
    label->show();
}

} // namespace mosvel::hub
