#pragma once
#include <QDate>
#include <QList>
#include <QString>

namespace mosvel::hub {

inline constexpr int kMonthCells = 42; // six weeks, Monday first

// Where a month lies in the 42 cells.
struct MonthFacts {
    QDate first;
    int offset = 0; // cell of day 1: 0 for a Monday … 6 for a Sunday
    int days = 0;   // length of the month, from the calendar
};
MonthFacts MonthFactsOf(int year, int month);

// What one day cell shows.
struct DayCellContent {
    bool inMonth = false;
    QDate date;
    QString text;     // day number, "\n", lunar month and day, "\n", festivals ["；"] note
    bool bold = false; // an open work-log record runs on that day
    QString toolTip;
    bool today = false;
};

// For each day of the month: does an open work-log record (工作记录 with Sta
// "尚未完成" or "部分完成") span it? Records without SD or ED mark nothing.
// `ok` is false when the query failed (after the query message).
QList<bool> OpenWorkDays(const MonthFacts &month, bool *ok = nullptr);

// The 42 cells of a month, with notes, festivals and work-log marks.
QList<DayCellContent> BuildMonthCells(int year, int month, const QDate &today);

// Year range the window offers: the Gregorian years the lunar table covers.
int MonthCalendarFirstYear();
int MonthCalendarLastYear();

} // namespace mosvel::hub
