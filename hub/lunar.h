#pragma once
#include <QDate>
#include <QString>

namespace mosvel::hub {

// First and last lunar year the year-code table covers.
inline constexpr int kLunarFirstYear = 1921;
inline constexpr int kLunarLastYear = 2100;

// A lunar date as the year-code table gives it.
struct LunarDate {
    bool valid = false; // false outside the table's range
    int year = 0;       // lunar year (its first month may start in the next Gregorian year's spring)
    int month = 0;      // 1 to 12
    bool leap = false;  // the leap month that follows `month`
    int day = 0;        // 1 to 30
};

// The table's code of a lunar year, 0 outside the table.
quint32 LunarYearCode(int lunarYear);
// Number of months (12 or 13) and their lengths in calendar order.
int LunarMonthCount(quint32 code);
int LunarLeapMonth(quint32 code);
int LunarMonthLength(quint32 code, int position); // position 1 = first month

// First and last Gregorian day the table covers.
QDate LunarRangeFirstDay();
QDate LunarRangeLastDay();
bool IsInLunarRange(const QDate &date);

LunarDate LunarDateOf(const QDate &date);

// Word tables.
QString HeavenlyStem(int index);
QString EarthlyBranch(int index);
QString ZodiacAnimal(int index);
QString LunarMonthName(int index); // 0 "*", 1 "正" .. 12 "腊"
QString LunarDayName(int index);   // 0 "*", 1 "初一" .. 30 "三十"

// "农历:庚子(鼠)闰四月初三". Outside the table: kLunarOutOfRangeText.
QString LunarDateText(const QDate &date);
inline QString LunarDateText(const QDateTime &dt) { return LunarDateText(dt.date()); }
// What the lunar date text says of a day the table does not cover; it keeps
// the text's "农历:" … ")" shape, with nothing after the ")".
extern const QString kLunarOutOfRangeText;
// Shown in the day lists in place of a lunar month and day the table lacks.
extern const QString kLunarOutOfRangeShort;

// The lunar month and day of a date text: the part after its first ")"
// ("八月十五", "闰四月初三"; "" outside the table).
QString LunarMonthDayText(const QDate &date);

} // namespace mosvel::hub
