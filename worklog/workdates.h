#pragma once
#include <QDateTime>

namespace mosvel {

// First and last day of the week (Monday to Sunday, whatever the locale says)
// and of the month containing a date. Every result is at 00:00:00: a caller
// that wants the whole last day adds the day's length itself.
QDateTime WeekStart(const QDateTime &date);
QDateTime WeekEnd(const QDateTime &date);
QDateTime MonthStart(const QDateTime &date);
QDateTime MonthEnd(const QDateTime &date);

// One second short of a whole day: the end of a day given at 00:00:00.
inline constexpr qint64 kDayLessOneSecond = 86399;
// The last second of the day of a date.
QDateTime EndOfDay(const QDateTime &date);

} // namespace mosvel
