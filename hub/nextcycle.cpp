#include "hub/nextcycle.h"

namespace mosvel {

QDateTime AddPeriodsPast(const QDateTime &time, int count, const QString &unit, const QDateTime &now)
{
    if (count < 1 || !time.isValid() || !now.isValid())
        return {};
    QDateTime t = time;
    if (t > now)
        return t;
    if (unit == QStringLiteral("年") || unit == QStringLiteral("月")) {
        // Month arithmetic clamps, so each step starts from the previous
        // result; at most a few thousand steps between any two dates.
        const int months = unit == QStringLiteral("年") ? 12 * count : count;
        while (t <= now)
            t = t.addMonths(months);
        return t;
    }
    if (unit == QStringLiteral("周") || unit == QStringLiteral("天")) {
        // Calendar days keep the time of day; skip the whole missed span at once.
        const qint64 step = unit == QStringLiteral("周") ? 7LL * count : count;
        const qint64 missed = t.daysTo(now) / step;
        if (missed > 1)
            t = t.addDays((missed - 1) * step);
        while (t <= now)
            t = t.addDays(step);
        return t;
    }
    if (unit == QStringLiteral("时") || unit == QStringLiteral("分")) {
        const qint64 step = (unit == QStringLiteral("时") ? 3600LL : 60LL) * count;
        const qint64 missed = t.secsTo(now) / step;
        if (missed > 1)
            t = t.addSecs((missed - 1) * step);
        while (t <= now)
            t = t.addSecs(step);
        return t;
    }
    return {};
}

} // namespace mosvel
