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

// The last second (23:59:59) of the day of a date. Built from the date and
// the clock time: a day with a daylight-saving change is 23 or 25 hours long.
QDateTime EndOfDay(const QDateTime &date);

} // namespace mosvel
