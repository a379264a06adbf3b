#pragma once
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace mosvel::hub {

// One day of the calendar card.
struct CalendarCardRow {
    QDate date;
    QString day;      // "MM-DD"
    QString weekday;  // "一" … "日"
    QString lunar;    // lunar month and day ("八月十五")
    QString festival; // FestivalText, untrimmed
    QString note;     // the day note or ""
    bool weekend = false;
};

// "一" for Monday … "日" for Sunday.
QString WeekdayChar(const QDate &date);
// The card's rows from `first` on, reading the day notes.
QList<CalendarCardRow> CalendarCardRows(const QDate &first, int count);

// Second and third lines of the clock label: the lunar date text, a line
// break and "节日:" with the day's festivals, trimmed.
QString LunarLabelText(const QDate &date);
// The whole clock label: "日期:26-12-11 01:57:20", a line break, LunarLabelText.
QString ClockLabelText(const QDateTime &now);

} // namespace mosvel::hub
