// Week and month bounds of a date and the last second of its day.
#include "common/workdates.h"

#include <QtTest>

using namespace mosvel;

// Checks the week and month bounds of a date-time against fixed calendar cases, and the end-of-day
// helper.
class TstWorkDates : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a date-time and its expected Monday, Sunday, first and last day of the month;
    // weeks run Monday to Sunday, so 2024-06-09, a Sunday, lies in 3 to 9 June.
    void bounds_data()
    {
        QTest::addColumn<QDateTime>("input");
        QTest::addColumn<QDate>("weekStart");
        QTest::addColumn<QDate>("weekEnd");
        QTest::addColumn<QDate>("monthStart");
        QTest::addColumn<QDate>("monthEnd");
        // Hour and minute default to zero, so rows that give only a date are at midnight.
        auto dt = [](int y, int m, int d, int h = 0, int mi = 0) { return QDateTime(QDate(y, m, d), QTime(h, mi)); };
        QTest::newRow("sunday ends its own week") << dt(2024, 6, 9) << QDate(2024, 6, 3) << QDate(2024, 6, 9)
                                                  << QDate(2024, 6, 1) << QDate(2024, 6, 30);
        QTest::newRow("monday starts its own week") << dt(2024, 6, 3) << QDate(2024, 6, 3) << QDate(2024, 6, 9)
                                                    << QDate(2024, 6, 1) << QDate(2024, 6, 30);
        QTest::newRow("saturday") << dt(2024, 6, 8, 23, 59) << QDate(2024, 6, 3) << QDate(2024, 6, 9)
                                  << QDate(2024, 6, 1) << QDate(2024, 6, 30);
        // 2025-01-01 is a Wednesday: its week starts on Monday 2024-12-30, but its month bounds
        // stay in January, so week and month are worked out apart.
        QTest::newRow("week across the year end") << dt(2025, 1, 1) << QDate(2024, 12, 30) << QDate(2025, 1, 5)
                                                  << QDate(2025, 1, 1) << QDate(2025, 1, 31);
        QTest::newRow("week across a month end") << dt(2024, 5, 30) << QDate(2024, 5, 27) << QDate(2024, 6, 2)
                                                 << QDate(2024, 5, 1) << QDate(2024, 5, 31);
        QTest::newRow("leap february") << dt(2024, 2, 14) << QDate(2024, 2, 12) << QDate(2024, 2, 18)
                                       << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        // 2023-02-28 is a Tuesday, so its week ends on 5 March while its month ends that same day.
        QTest::newRow("plain february") << dt(2023, 2, 28) << QDate(2023, 2, 27) << QDate(2023, 3, 5)
                                        << QDate(2023, 2, 1) << QDate(2023, 2, 28);
        QTest::newRow("december rolls into january") << dt(2024, 12, 31, 18, 30) << QDate(2024, 12, 30)
                                                     << QDate(2025, 1, 5) << QDate(2024, 12, 1)
                                                     << QDate(2024, 12, 31);
        QTest::newRow("30-day month") << dt(2024, 4, 1) << QDate(2024, 4, 1) << QDate(2024, 4, 7)
                                      << QDate(2024, 4, 1) << QDate(2024, 4, 30);
    }
    void bounds()
    {
        QFETCH(QDateTime, input);
        QFETCH(QDate, weekStart);
        QFETCH(QDate, weekEnd);
        QFETCH(QDate, monthStart);
        QFETCH(QDate, monthEnd);
        // Every expected bound is at midnight, so a time in the input, such as 23:59 in the
        // saturday row, must be dropped.
        const QTime midnight(0, 0);
        QCOMPARE(WeekStart(input), QDateTime(weekStart, midnight));
        QCOMPARE(WeekEnd(input), QDateTime(weekEnd, midnight));
        QCOMPARE(MonthStart(input), QDateTime(monthStart, midnight));
        QCOMPARE(MonthEnd(input), QDateTime(monthEnd, midnight));
    }

    // WeekEnd gives midnight of the Sunday, so 18:30 that Sunday lies after its own week end;
    // EndOfDay reaches 23:59:59 instead.
    void boundsDropTheTimeOfDay()
    {
        const QDateTime evening(QDate(2024, 6, 9), QTime(18, 30));
        QVERIFY(WeekEnd(evening) < evening);
        QCOMPARE(EndOfDay(evening), QDateTime(QDate(2024, 6, 9), QTime(23, 59, 59)));
    }
};

// No window is made, so no display is needed.
QTEST_GUILESS_MAIN(TstWorkDates)
#include "tst_workdates.moc"
