/*
 * Turns a year and month into the contents of 42 Monday-first cells: where day 1 falls, which days
 * an open work-log record spans, and each day's lunar text, festivals and note. BuildMonthCells
 * combines these, and the year helpers limit the window to the whole years the lunar table covers.
 */
#include "monthcalendarmodel.h"
#include "daynote.h"
#include "festival.h"
#include "lunar.h"

#include "common/database.h"

#include <QDateTime>

namespace mosvel::hub {

MonthFacts MonthFactsOf(int year, int month)
{
    MonthFacts f;
    f.first = QDate(year, month, 1);
    // An invalid month leaves days at 0, which callers treat as an empty month.
    if (!f.first.isValid())
        return f;
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday). A month starting on Thursday gets offset 3, so
    // day 31 sits in cell 33; the largest case, 6 + 31 - 1 = 36, still fits.
    f.offset = f.first.dayOfWeek() - 1;
    f.days = f.first.daysInMonth();
    return f;
}

QList<bool> OpenWorkDays(const MonthFacts &month, bool *ok)
{
    QList<bool> marks(month.days, false);
    // ok stays false for an empty month and for a failed query, and every mark is then false.
    if (ok)
        *ok = false;
    if (month.days <= 0)
        return marks;
    const QDateTime from(month.first, QTime(0, 0, 0));
    // The query window runs to 23:59:59 of the day after the last, and the loop below marks only
    // days of the month.
    const QDateTime to(month.first.addDays(month.days), QTime(23, 59, 59));
    Recordset rs = OpenRecordset(
        QStringLiteral("SELECT SD,ED FROM 工作记录 WHERE NOT (ED<? OR SD>?) AND (Sta=? OR Sta=?) ORDER BY SD,ED"),
        {from, to, QStringLiteral("尚未完成"), QStringLiteral("部分完成")});
    if (!rs.isOpen())
        return marks;
    if (ok)
        *ok = true;
    for (int row = 0; row < rs.RecordCount(); ++row) {
        const QDateTime sd = rs.value(row, QStringLiteral("SD")).toDateTime();
        const QDateTime ed = rs.value(row, QStringLiteral("ED")).toDateTime();
        if (!sd.isValid() || !ed.isValid())
            continue;
        for (int i = 0; i < month.days; ++i) {
            const QDate d = month.first.addDays(i);
            // A record spans a day when it starts by that day's last second and ends at or after
            // its first.
            if (sd <= QDateTime(d, QTime(23, 59, 59)) && ed >= QDateTime(d, QTime(0, 0, 0)))
                marks[i] = true;
        }
    }
    CloseRecordset(rs);
    return marks;
}

QList<DayCellContent> BuildMonthCells(int year, int month, const QDate &today)
{
    QList<DayCellContent> cells(kMonthCells);
    const MonthFacts facts = MonthFactsOf(year, month);
    if (facts.days <= 0)
        return cells;
    // Makes sure the note table exists before any DayNoteFor lookup.
    EnsureDayNoteTable();
    const QList<bool> work = OpenWorkDays(facts);
    for (int day = 1; day <= facts.days; ++day) {
        DayCellContent &c = cells[facts.offset + day - 1];
        c.inMonth = true;
        c.date = facts.first.addDays(day - 1);
        const QString lunar = LunarMonthDayText(c.date);
        const QString note = DayNoteFor(GregorianNoteKey(c.date), lunar);
        QString festivals = FestivalText(c.date);
        // The full-width semicolon is added only when there are both festivals and a note.
        if (!festivals.isEmpty() && !note.isEmpty())
            festivals += QStringLiteral("；");
        c.text = QString::number(day) + '\n' + (lunar.isEmpty() ? kLunarOutOfRangeShort : lunar) + '\n'
            + festivals + note;
        // value() gives false past the end of the list, so a failed query marks nothing.
        if (work.value(day - 1)) {
            c.bold = true;
            c.toolTip = QStringLiteral("双击打开此天工作记录");
        }
        c.today = c.date == today;
    }
    return cells;
}

int MonthCalendarFirstYear()
{
    return LunarRangeFirstDay().year();
}

int MonthCalendarLastYear()
{
    // The last year counts only if the table reaches 31 December; otherwise the year before it is
    // the last full year.
    return LunarRangeLastDay().month() == 12 && LunarRangeLastDay().day() == 31 ? LunarRangeLastDay().year()
                                                                                 : LunarRangeLastDay().year() - 1;
}

} // namespace mosvel::hub
