#include "calendarcardrows.h"
#include "daynote.h"
#include "festival.h"
#include "lunar.h"

namespace mosvel::hub {

QString WeekdayChar(const QDate &date)
{
    static const QString names = QStringLiteral("一二三四五六日");
    const int d = date.dayOfWeek(); // Monday = 1
    return d >= 1 && d <= 7 ? QString(names.at(d - 1)) : QString();
}

QList<CalendarCardRow> CalendarCardRows(const QDate &first, int count)
{
    QList<CalendarCardRow> rows;
    EnsureDayNoteTable();
    for (int i = 0; i < count; ++i) {
        CalendarCardRow r;
        r.date = first.addDays(i);
        r.day = GregorianNoteKey(r.date);
        r.weekday = WeekdayChar(r.date);
        const QString lunar = LunarMonthDayText(r.date);
        r.lunar = lunar.isEmpty() ? kLunarOutOfRangeShort : lunar;
        r.festival = FestivalText(r.date);
        r.note = DayNoteFor(r.day, lunar.isEmpty() ? QString() : lunar);
        r.weekend = r.date.dayOfWeek() >= 6;
        rows << r;
    }
    return rows;
}

QString LunarLabelText(const QDate &date)
{
    return LunarDateText(date) + QStringLiteral("\n节日:") + FestivalText(date).trimmed();
}

QString ClockLabelText(const QDateTime &now)
{
    // The lunar and festival lines change with the day only: worked out once
    // a day, not on every refresh of the clock.
    static QDate linesDate;
    static QString lines;
    if (now.date() != linesDate || lines.isEmpty()) {
        lines = LunarLabelText(now.date());
        linesDate = now.date();
    }
    return QStringLiteral("日期:") + now.toString(QStringLiteral("yy-MM-dd HH:mm:ss")) + '\n' + lines;
}

} // namespace mosvel::hub
