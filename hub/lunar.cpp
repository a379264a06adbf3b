/*
 * Converts Gregorian dates to lunar dates using a table with one code per lunar year from 1921 to
 * 2100, counting days from the first day of lunar 1921. LunarDateOf walks the years and their
 * months, subtracting each month's length until the remaining day number fits inside one month.
 * Each year's code supplies its month count, leap month and month lengths. The text functions then
 * turn the resulting date into stem, branch, animal, month and day words.
 */
#include "lunar.h"

#include <array>

namespace mosvel::hub {

namespace {

// One code per lunar year; see scripts/gen-lunar-table.js for the layout.
constexpr quint32 kYearCodes[] = {
#include "lunar_table.inc"
};
static_assert(std::size(kYearCodes) == kLunarLastYear - kLunarFirstYear + 1,
              "the year-code table must cover every lunar year of its range");

const QDate kFirstDay(1921, 2, 8); // 正月初一 of lunar 1921

const std::array<const char *, 10> kStems = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸"};
const std::array<const char *, 12> kBranches = {"子", "丑", "寅", "卯", "辰", "巳",
                                                "午", "未", "申", "酉", "戌", "亥"};
const std::array<const char *, 12> kAnimals = {"鼠", "牛", "虎", "兔", "龙", "蛇",
                                               "马", "羊", "猴", "鸡", "狗", "猪"};
const std::array<const char *, 13> kMonthNames = {"*",  "正", "二", "三", "四", "五", "六",
                                                  "七", "八", "九", "十", "冬", "腊"};
const std::array<const char *, 31> kDayNames = {
    "*",    "初一", "初二", "初三", "初四", "初五", "初六", "初七", "初八", "初九", "初十",
    "十一", "十二", "十三", "十四", "十五", "十六", "十七", "十八", "十九", "二十",
    "廿一", "廿二", "廿三", "廿四", "廿五", "廿六", "廿七", "廿八", "廿九", "三十"};

// An index outside the table gives "" rather than reading past its end, so a bad index leaves that
// part of the text empty.
template <size_t N>
QString word(const std::array<const char *, N> &table, int index)
{
    if (index < 0 || index >= int(N))
        return QString();
    return QString::fromUtf8(table[size_t(index)]);
}

// Sums every month of the year, so a 13-month year counts its leap month as well.
int lunarYearLength(quint32 code)
{
    int days = 0;
    for (int p = 1; p <= LunarMonthCount(code); ++p)
        days += LunarMonthLength(code, p);
    return days;
}

// Last Gregorian day of the table, worked out once from the codes.
QDate computeLastDay()
{
    qint64 days = 0;
    for (quint32 code : kYearCodes)
        days += lunarYearLength(code);
    // The last covered day is the first day plus the total minus one: a table of 354 days ends on
    // kFirstDay plus 353.
    return kFirstDay.addDays(days - 1);
}

} // namespace

const QString kLunarOutOfRangeText = QStringLiteral("农历:(超出%1—%2年)").arg(kLunarFirstYear).arg(kLunarLastYear);
const QString kLunarOutOfRangeShort = QStringLiteral("超出农历表");

quint32 LunarYearCode(int lunarYear)
{
    if (lunarYear < kLunarFirstYear || lunarYear > kLunarLastYear)
        return 0;
    return kYearCodes[lunarYear - kLunarFirstYear];
}

int LunarMonthCount(quint32 code)
{
    // A code of 4095 or more is read as a 13-month year; LunarLeapMonth reads the leap month from
    // the bits above 15.
    return code >= 4095 ? 13 : 12;
}

int LunarLeapMonth(quint32 code)
{
    return int(code >> 16);
}

int LunarMonthLength(quint32 code, int position)
{
    const int count = LunarMonthCount(code);
    if (position < 1 || position > count)
        return 0;
    // In a 13-month year, position 1 reads bit 12 and position 13 reads bit 0. A set bit gives 30
    // days, a clear one 29.
    const int bit = count - position; // first month in the highest bit used
    return 29 + int((code >> bit) & 1u);
}

QDate LunarRangeFirstDay()
{
    return kFirstDay;
}

QDate LunarRangeLastDay()
{
    // Summed over the whole table on the first call only; later calls return the stored day.
    static const QDate last = computeLastDay();
    return last;
}

bool IsInLunarRange(const QDate &date)
{
    return date.isValid() && date >= kFirstDay && date <= LunarRangeLastDay();
}

LunarDate LunarDateOf(const QDate &date)
{
    LunarDate r;
    if (!IsInLunarRange(date))
        return r;
    // Day number 1 is the first day of lunar 1921. Counted by the calendar
    // itself, so 2100 (no 29 February) comes out right.
    qint64 total = kFirstDay.daysTo(date) + 1;
    for (int i = 0; i < int(std::size(kYearCodes)); ++i) {
        const quint32 code = kYearCodes[i];
        const int count = LunarMonthCount(code);
        for (int p = 1; p <= count; ++p) {
            const int length = LunarMonthLength(code, p);
            if (total <= length) {
                r.valid = true;
                r.year = kLunarFirstYear + i;
                r.day = int(total);
                const int leap = count == 13 ? LunarLeapMonth(code) : 0;
                // With leap 4 in a 13-month year, positions 1 to 4 are months 1 to 4, position 5
                // is the leap fourth month, and position 6 is month 5.
                if (leap > 0 && p == leap + 1) {
                    r.month = leap;
                    r.leap = true;
                } else {
                    r.month = (leap > 0 && p > leap + 1) ? p - 1 : p;
                }
                return r;
            }
            total -= length;
        }
    }
    return r;
}

QString HeavenlyStem(int index) { return word(kStems, index); }
QString EarthlyBranch(int index) { return word(kBranches, index); }
QString ZodiacAnimal(int index) { return word(kAnimals, index); }
QString LunarMonthName(int index) { return word(kMonthNames, index); }
QString LunarDayName(int index) { return word(kDayNames, index); }

QString LunarDateText(const QDate &date)
{
    const LunarDate l = LunarDateOf(date);
    if (!l.valid)
        return kLunarOutOfRangeText;
    // Lunar 1924 gives stem 0 and branch 0, the first word of each table. Years in range are at
    // least 1921, so neither remainder is negative.
    const int stem = (l.year - 4) % 10;
    const int branch = (l.year - 4) % 12;
    return QStringLiteral("农历:") + HeavenlyStem(stem) + EarthlyBranch(branch) + '(' + ZodiacAnimal(branch) + ')'
        + (l.leap ? QStringLiteral("闰") : QString()) + LunarMonthName(l.month) + QStringLiteral("月")
        + LunarDayName(l.day);
}

QString LunarMonthDayText(const QDate &date)
{
    const QString text = LunarDateText(date);
    // The first ")" closes the animal, so what follows is the optional 闰, the month and the day.
    // The out-of-range text ends at its ")", so it yields "".
    const int p = text.indexOf(')');
    return p < 0 ? QString() : text.mid(p + 1);
}

} // namespace mosvel::hub
