/*
 * Computes the bounds of a week or month from the date part of a QDateTime, at local midnight, and
 * the last second of a day; the argument's time is ignored.
 */
#include "workdates.h"

namespace mosvel {

namespace {

// Days since the week's Monday: Monday 0 … Sunday 6.
int daysSinceMonday(const QDate &d)
{
    // dayOfWeek is 1 for Monday to 7 for Sunday, so a Sunday gives 6 and WeekStart goes back six
    // days.
    return d.dayOfWeek() - 1;
}

QDateTime midnight(const QDate &d)
{
    return QDateTime(d, QTime(0, 0));
}

} // namespace

QDateTime WeekStart(const QDateTime &date)
{
    const QDate d = date.date();
    return midnight(d.addDays(-daysSinceMonday(d)));
}

QDateTime WeekEnd(const QDateTime &date)
{
    const QDate d = date.date();
    return midnight(d.addDays(6 - daysSinceMonday(d)));
}

QDateTime MonthStart(const QDateTime &date)
{
    const QDate d = date.date();
    return midnight(QDate(d.year(), d.month(), 1));
}

QDateTime MonthEnd(const QDateTime &date)
{
    const QDate d = date.date();
    // First of the next month less one day, so February ends on the 28th or 29th as the year has
    // it.
    return midnight(QDate(d.year(), d.month(), 1).addMonths(1).addDays(-1));
}

QDateTime EndOfDay(const QDateTime &date)
{
    return QDateTime(date.date(), QTime(23, 59, 59));
}

} // namespace mosvel
