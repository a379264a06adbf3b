#pragma once
// Calendar steps of periodic timers.
#include <QDateTime>
#include <QString>

namespace mosvel {

// Adds `count` steps of the unit ("年", "月", "周", "天", "时", "分") to `time`,
// again and again, until the result is later than `now`. Month and year steps
// land on the target month's last day when it has no such day, and the next
// step continues from there. An invalid result when the count is below 1 or
// the unit is none of the six (no step could ever pass `now`).
QDateTime AddPeriodsPast(const QDateTime &time, int count, const QString &unit, const QDateTime &now);

} // namespace mosvel
