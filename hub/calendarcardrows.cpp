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
    // Written digit by digit: a date format goes through the locale and the
    // calendar on every call, most of what making this text cost.
    const QDate d = now.date();
    const QTime t = now.time();
    QString text = QStringLiteral("日期:");
    const auto twoDigits = [&text](int n, char after) {
        text += QLatin1Char(char('0' + n / 10 % 10));
        text += QLatin1Char(char('0' + n % 10));
        text += QLatin1Char(after);
    };
    twoDigits((d.year() % 100 + 100) % 100, '-');
    twoDigits(d.month(), '-');
    twoDigits(d.day(), ' ');
    twoDigits(t.hour(), ':');
    twoDigits(t.minute(), ':');
    twoDigits(t.second(), '\n');
    return text + lines;
}

} // namespace mosvel::hub
