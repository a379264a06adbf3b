// Lunar conversion and festivals against a published lunar table.
#include "hub/calendarcardrows.h"
#include "hub/festival.h"
#include "hub/lunar.h"

#include <QFile>
#include <QTest>

using namespace mosvel::hub;

namespace {

// Word lists of our own, so the reference rows are not read back through the
// tables under test.
const QStringList kMonths = {QString(), "正", "二", "三", "四", "五", "六", "七", "八", "九", "十", "冬", "腊"};
// Index 0 of each list is empty, so a month number of 1 to 12 or a day number of 1 to 30 indexes
// the list directly.
const QStringList kDays = {QString(), "初一", "初二", "初三", "初四", "初五", "初六", "初七", "初八", "初九", "初十",
                           "十一", "十二", "十三", "十四", "十五", "十六", "十七", "十八", "十九", "二十",
                           "廿一", "廿二", "廿三", "廿四", "廿五", "廿六", "廿七", "廿八", "廿九", "三十"};

} // namespace

// Each data-driven slot is paired with a _data slot that fills its rows.
class TestLunar : public QObject {
    Q_OBJECT
private slots:
    void publishedTable_data();
    void publishedTable();
    void yearCodes_data();
    void yearCodes();
    void dateText_data();
    void dateText();
    void outsideTheTable_data();
    void outsideTheTable();
    void festivals_data();
    void festivals();
    void lunarDayKey_data();
    void lunarDayKey();
    void gregorianDayKey();
    void clockLabel();
};

// Reads the reference table from the test data directory and skips blank lines and lines starting
// with "#". Each row has six tab-separated fields: ISO date, lunar year, month, leap flag ("1" for
// leap), day, and a tag. The row name is the date plus the tag.
void TestLunar::publishedTable_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<bool>("leap");
    QTest::addColumn<int>("day");

    QFile f(QStringLiteral(MOSVEL_CALENDAR_TEST_DATA "/lunar_reference.tsv"));
    QVERIFY2(f.open(QIODevice::ReadOnly | QIODevice::Text), "reference table missing");
    int rows = 0;
    QSet<int> newYears;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList p = line.split('\t');
        QCOMPARE(p.size(), 6);
        const QDate date = QDate::fromString(p[0], Qt::ISODate);
        QVERIFY(date.isValid());
        // Rows tagged "newyear" collect their lunar year. The check at the end needs one such year
        // for each year of the covered range.
        if (p[5].contains(QStringLiteral("newyear")))
            newYears << p[1].toInt();
        QTest::newRow(qPrintable(p[0] + ' ' + p[5]))
            << date << p[1].toInt() << p[2].toInt() << (p[3] == QStringLiteral("1")) << p[4].toInt();
        ++rows;
    }
    // Every month's first and last day from 1921 to 2100 is in the sample.
    QVERIFY(rows > 4000);
    QCOMPARE(newYears.size(), kLunarLastYear - kLunarFirstYear + 1);
}

void TestLunar::publishedTable()
{
    QFETCH(QDate, date);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(bool, leap);
    QFETCH(int, day);
    const LunarDate l = LunarDateOf(date);
    QVERIFY(l.valid);
    QCOMPARE(l.year, year);
    QCOMPARE(l.month, month);
    QCOMPARE(l.leap, leap);
    QCOMPARE(l.day, day);
    // The expected text is built from this file's own word lists. For example, month 4 leap day 1
    // gives "闰四月初一", matching the 2020-05-23 row of dateText.
    const QString monthDay = (leap ? QStringLiteral("闰") : QString()) + kMonths.at(month) + QStringLiteral("月")
        + kDays.at(day);
    QCOMPARE(LunarMonthDayText(date), monthDay);
}

// A leap month of 0 goes with 12 months. Each 13-month row names its leap month, and all three
// derived values come from the same year code.
void TestLunar::yearCodes_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("months");
    QTest::addColumn<int>("leapMonth");
    QTest::newRow("1921") << 1921 << 2635 << 12 << 0;
    QTest::newRow("1922") << 1922 << 333387 << 13 << 5;
    QTest::newRow("1984") << 1984 << 661067 << 13 << 10;
    QTest::newRow("2014") << 2014 << 592565 << 13 << 9;
    QTest::newRow("2017") << 2017 << 395863 << 13 << 6;
    QTest::newRow("2019") << 2019 << 2707 << 12 << 0;
    QTest::newRow("2020") << 2020 << 265877 << 13 << 4;
}

void TestLunar::yearCodes()
{
    QFETCH(int, year);
    QFETCH(int, code);
    QFETCH(int, months);
    QFETCH(int, leapMonth);
    QCOMPARE(int(LunarYearCode(year)), code);
    QCOMPARE(LunarMonthCount(LunarYearCode(year)), months);
    QCOMPARE(LunarLeapMonth(LunarYearCode(year)), leapMonth);
}

// The lunar year may differ from the calendar year: 1922-01-01 still belongs to lunar 辛酉. The 2020
// rows bracket a 29-day leap fourth month, and the first and last rows are the ends of the covered
// range.
void TestLunar::dateText_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");
    QTest::newRow("first day covered") << QDate(1921, 2, 8) << "农历:辛酉(鸡)正月初一";
    QTest::newRow("last day of lunar 2020") << QDate(2021, 2, 11) << "农历:庚子(鼠)腊月三十";
    QTest::newRow("lunar 1921 in January 1922") << QDate(1922, 1, 1) << "农历:辛酉(鸡)腊月初四";
    QTest::newRow("spring festival 1922") << QDate(1922, 1, 28) << "农历:壬戌(狗)正月初一";
    QTest::newRow("jiazi 1984") << QDate(1984, 2, 2) << "农历:甲子(鼠)正月初一";
    QTest::newRow("before leap 2020") << QDate(2020, 5, 22) << "农历:庚子(鼠)四月三十";
    QTest::newRow("leap starts 2020") << QDate(2020, 5, 23) << "农历:庚子(鼠)闰四月初一";
    QTest::newRow("leap example") << QDate(2020, 5, 25) << "农历:庚子(鼠)闰四月初三";
    QTest::newRow("leap ends 2020") << QDate(2020, 6, 20) << "农历:庚子(鼠)闰四月廿九";
    QTest::newRow("after leap 2020") << QDate(2020, 6, 21) << "农历:庚子(鼠)五月初一";
    QTest::newRow("2000-02-28") << QDate(2000, 2, 28) << "农历:庚辰(龙)正月廿四";
    QTest::newRow("2000-02-29") << QDate(2000, 2, 29) << "农历:庚辰(龙)正月廿五";
    QTest::newRow("2000-03-01") << QDate(2000, 3, 1) << "农历:庚辰(龙)正月廿六";
    QTest::newRow("spring festival 2026") << QDate(2026, 2, 17) << "农历:丙午(马)正月初一";
    QTest::newRow("leap eleventh month 2033") << QDate(2033, 12, 22) << "农历:癸丑(牛)闰冬月初一";
    QTest::newRow("spring festival 2034") << QDate(2034, 2, 19) << "农历:甲寅(虎)正月初一";
    QTest::newRow("2057-09-28") << QDate(2057, 9, 28) << "农历:丁丑(牛)八月三十";
    QTest::newRow("spring festival 2100") << QDate(2100, 2, 9) << "农历:庚申(猴)正月初一";
    // 2100 has no 29 February: a count by "every fourth year" is a day off here.
    QTest::newRow("2100-02-28") << QDate(2100, 2, 28) << "农历:庚申(猴)正月二十";
    QTest::newRow("2100-03-01") << QDate(2100, 3, 1) << "农历:庚申(猴)正月廿一";
    QTest::newRow("2100-12-31") << QDate(2100, 12, 31) << "农历:庚申(猴)腊月初一";
    QTest::newRow("last day covered") << QDate(2101, 1, 28) << "农历:庚申(猴)腊月廿九";
}

void TestLunar::dateText()
{
    QFETCH(QDate, date);
    QFETCH(QString, text);
    // The date-time overload must give the same text one second before midnight, so the time of
    // day never shifts the lunar day.
    QCOMPARE(LunarDateText(date), text);
    QCOMPARE(LunarDateText(QDateTime(date, QTime(23, 59, 59))), text);
}

void TestLunar::outsideTheTable_data()
{
    QTest::addColumn<QDate>("date");
    // Dates one day either side of the covered range, far dates, and an invalid QDate must all be
    // outside the range.
    QTest::newRow("day before the table") << QDate(1921, 2, 7);
    QTest::newRow("1900") << QDate(1900, 1, 1);
    QTest::newRow("day after the table") << QDate(2101, 1, 29);
    QTest::newRow("2200") << QDate(2200, 6, 1);
    QTest::newRow("invalid date") << QDate();
}

void TestLunar::outsideTheTable()
{
    QFETCH(QDate, date);
    QVERIFY(!IsInLunarRange(date));
    QVERIFY(!LunarDateOf(date).valid);
    const QString text = LunarDateText(date);
    QCOMPARE(text, kLunarOutOfRangeText);
    // Callers cut the text at its ")", so it keeps the shape of a date text.
    QVERIFY(text.startsWith(QStringLiteral("农历:")));
    QCOMPARE(text.count('('), 1);
    QCOMPARE(text.count(')'), 1);
    // Out of range there is no month-day text, so the derived key is empty too.
    QCOMPARE(LunarMonthDayText(date), QString());
    QCOMPARE(LunarDayKey(LunarMonthDayText(date)), QString());
}

void TestLunar::festivals_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("festival");
    QTest::newRow("spring festival 2020") << QDate(2020, 1, 25) << "春节";
    // Two festivals on one day are joined with no separator. Some names keep a leading space. A
    // leap fifth month gets no dragon-boat festival. Fixed-date festivals are still found outside
    // the lunar range, both in 2101 and on 1921-01-01, before the table starts.
    QTest::newRow("mid-autumn and national day") << QDate(2020, 10, 1) << "中秋节国庆节";
    QTest::newRow("april fool keeps its space") << QDate(2021, 4, 1) << " 愚人节";
    QTest::newRow("army day keeps its space") << QDate(2021, 8, 1) << " 建军节";
    QTest::newRow("dragon boat 2009") << QDate(2009, 5, 28) << "端午节";
    QTest::newRow("leap fifth month has none") << QDate(2009, 6, 27) << "";
    QTest::newRow("july first") << QDate(2021, 7, 1) << "建党节 香港回归纪念";
    QTest::newRow("laba 2026") << QDate(2026, 1, 26) << "腊八节";
    QTest::newRow("xiaonian 2026") << QDate(2026, 2, 11) << "小年";
    QTest::newRow("lantern 2100") << QDate(2100, 2, 23) << "元宵节";
    QTest::newRow("christmas") << QDate(2050, 12, 25) << "圣诞节";
    QTest::newRow("plain day") << QDate(2026, 12, 12) << "";
    QTest::newRow("new year outside the table") << QDate(2101, 1, 1) << "元旦";
    QTest::newRow("new year day 1921") << QDate(1921, 1, 1) << "元旦";
}

void TestLunar::festivals()
{
    QFETCH(QDate, date);
    QFETCH(QString, festival);
    QCOMPARE(FestivalText(date), festival);
}

void TestLunar::lunarDayKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    // The key is month then day, two digits each, so "八月十五" gives "0815". A leap month, an unknown
    // day word, a missing 月 or an empty text each give an empty key.
    QTest::newRow("mid-autumn") << "八月十五" << "0815";
    QTest::newRow("xiaonian") << "腊月廿四" << "1224";
    QTest::newRow("first day") << "正月初一" << "0101";
    QTest::newRow("leap month") << "闰四月初一" << "";
    QTest::newRow("unknown day") << "八月卅一" << "";
    QTest::newRow("no month mark") << "八十五" << "";
    QTest::newRow("empty") << "" << "";
}

void TestLunar::lunarDayKey()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QCOMPARE(LunarDayKey(text), key);
}

void TestLunar::gregorianDayKey()
{
    QCOMPARE(GregorianDayKey(QDate(2020, 10, 1)), QStringLiteral("20201001"));
    // The year is not zero-padded: 999 followed by "0105" gives "9990105".
    QCOMPARE(GregorianDayKey(QDate(999, 1, 5)), QStringLiteral("9990105"));
}

void TestLunar::clockLabel()
{
    // The label puts the lunar line and the festival line on separate lines. The festival's
    // leading space is dropped here, as the 愚人节 row shows.
    QCOMPARE(LunarLabelText(QDate(2020, 10, 1)), QStringLiteral("农历:庚子(鼠)八月十五\n节日:中秋节国庆节"));
    QCOMPARE(LunarLabelText(QDate(2021, 4, 1)), QStringLiteral("农历:辛丑(牛)二月二十\n节日:愚人节"));
    // The clock text is the date and time as yy-MM-dd HH:mm:ss followed by the lunar label of the
    // same date. A plain day ends with an empty festival field.
    QCOMPARE(ClockLabelText(QDateTime(QDate(2026, 12, 11), QTime(1, 57, 20))),
             QStringLiteral("日期:26-12-11 01:57:20\n农历:丙午(马)冬月初三\n节日:"));
    // Past midnight the lunar and festival lines are the new day's.
    QCOMPARE(ClockLabelText(QDateTime(QDate(2020, 9, 30), QTime(23, 59, 58))),
             QStringLiteral("日期:20-09-30 23:59:58\n") + LunarLabelText(QDate(2020, 9, 30)));
    QCOMPARE(ClockLabelText(QDateTime(QDate(2020, 10, 1), QTime(0, 0, 3))),
             QStringLiteral("日期:20-10-01 00:00:03\n农历:庚子(鼠)八月十五\n节日:中秋节国庆节"));
}

// No widgets are used, so a core application object is enough.
QTEST_GUILESS_MAIN(TestLunar)
#include "tst_lunar.moc"
