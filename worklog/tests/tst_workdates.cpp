// Week and month bounds, the range presets and the typed-number readers.
#include "common/startup.h"
#include "worklog/workdates.h"
#include "worklog/worklist.h"

#include <QtTest>

using namespace mosvel;

// None of the tests here sets up a database or a window; they call the date and text helpers
// directly.
class TstWorkDates : public QObject {
    Q_OBJECT
private slots:
    void bounds_data()
    {
        QTest::addColumn<QDateTime>("input");
        QTest::addColumn<QDate>("weekStart");
        QTest::addColumn<QDate>("weekEnd");
        QTest::addColumn<QDate>("monthStart");
        QTest::addColumn<QDate>("monthEnd");
        auto dt = [](int y, int m, int d, int h = 0, int mi = 0) { return QDateTime(QDate(y, m, d), QTime(h, mi)); };
        // Weeks run Monday to Sunday: a Sunday is the last day of its own week and a Monday the
        // first. Every bound comes back at midnight, whatever the input's time.
        QTest::newRow("sunday ends its own week") << dt(2024, 6, 9) << QDate(2024, 6, 3) << QDate(2024, 6, 9)
                                                  << QDate(2024, 6, 1) << QDate(2024, 6, 30);
        QTest::newRow("monday starts its own week") << dt(2024, 6, 3) << QDate(2024, 6, 3) << QDate(2024, 6, 9)
                                                    << QDate(2024, 6, 1) << QDate(2024, 6, 30);
        QTest::newRow("saturday") << dt(2024, 6, 8, 23, 59) << QDate(2024, 6, 3) << QDate(2024, 6, 9)
                                  << QDate(2024, 6, 1) << QDate(2024, 6, 30);
        // A week can straddle a year or month end, while the month bounds stay inside the input's
        // own month.
        QTest::newRow("week across the year end") << dt(2025, 1, 1) << QDate(2024, 12, 30) << QDate(2025, 1, 5)
                                                  << QDate(2025, 1, 1) << QDate(2025, 1, 31);
        QTest::newRow("week across a month end") << dt(2024, 5, 30) << QDate(2024, 5, 27) << QDate(2024, 6, 2)
                                                 << QDate(2024, 5, 1) << QDate(2024, 5, 31);
        // Month ends follow the calendar: the 29th in a leap February, the 28th otherwise, the
        // 30th for April.
        QTest::newRow("leap february") << dt(2024, 2, 14) << QDate(2024, 2, 12) << QDate(2024, 2, 18)
                                       << QDate(2024, 2, 1) << QDate(2024, 2, 29);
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
        const QTime midnight(0, 0);
        // Each expected value is the date at 00:00, so any time of day in the input must be
        // dropped.
        QCOMPARE(WeekStart(input), QDateTime(weekStart, midnight));
        QCOMPARE(WeekEnd(input), QDateTime(weekEnd, midnight));
        QCOMPARE(MonthStart(input), QDateTime(monthStart, midnight));
        QCOMPARE(MonthEnd(input), QDateTime(monthEnd, midnight));
    }

    void boundsDropTheTimeOfDay()
    {
        const QDateTime evening(QDate(2024, 6, 9), QTime(18, 30));
        // WeekEnd of a Sunday evening is Sunday 00:00, earlier than the input; EndOfDay is what
        // stretches a day to 23:59:59 for range ends.
        QVERIFY(WeekEnd(evening) < evening);
        QCOMPARE(EndOfDay(evening), QDateTime(QDate(2024, 6, 9), QTime(23, 59, 59)));
    }

    void presets_data()
    {
        QTest::addColumn<int>("preset");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        // Preset numbers follow the radio buttons. With today a Wednesday, the week preset gives
        // Monday the 13th to Sunday the 19th.
        QTest::newRow("today") << 0 << QDate(2024, 5, 15) << "2024-05-15" << "2024-05-15";
        QTest::newRow("this week") << 1 << QDate(2024, 5, 15) << "2024-05-13" << "2024-05-19";
        QTest::newRow("this month") << 2 << QDate(2024, 5, 15) << "2024-05-01" << "2024-05-31";
        // The all preset ignores today and returns the same far bounds the date boxes end with.
        QTest::newRow("all") << 3 << QDate(2024, 5, 15) << "1900-01-01" << "2100-01-01";
    }
    void presets()
    {
        QFETCH(int, preset);
        QFETCH(QDate, today);
        QFETCH(QString, start);
        QFETCH(QString, end);
        const auto texts = DatePresetTexts(preset, today);
        QCOMPARE(texts.first, start);
        QCOMPARE(texts.second, end);
    }

    void range_data()
    {
        QTest::addColumn<QString>("startText");
        QTest::addColumn<QString>("endText");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        const QDateTime none;
        QTest::newRow("one day") << "2024-05-15" << "2024-05-15" << true
                                 << QDateTime(QDate(2024, 5, 15), QTime(0, 0))
                                 << QDateTime(QDate(2024, 5, 15), QTime(23, 59, 59));
        // A date typed with slashes and no leading zeros is read too; the start gets 00:00 and the
        // end 23:59:59.
        QTest::newRow("typed with slashes") << "2024-05-01" << "2024/5/31" << true
                                            << QDateTime(QDate(2024, 5, 1), QTime(0, 0))
                                            << QDateTime(QDate(2024, 5, 31), QTime(23, 59, 59));
        // If either side fails, the call is false and both outputs stay null, which the default
        // QDateTime expected here checks.
        QTest::newRow("end not a date") << "2024-05-01" << "next week" << false << none << none;
        QTest::newRow("end empty") << "2024-05-01" << "" << false << none << none;
        // A day that does not exist fails instead of rolling over into March.
        QTest::newRow("impossible day") << "2024-02-30" << "2024-03-01" << false << none << none;
    }
    void range()
    {
        QFETCH(QString, startText);
        QFETCH(QString, endText);
        QFETCH(bool, ok);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QDateTime f, t;
        // The outputs are compared even when the call fails, so any partial value written on
        // failure would show up here.
        QCOMPARE(WorkRangeFromTexts(startText, endText, &f, &t), ok);
        QCOMPARE(f, from);
        QCOMPARE(t, to);
    }

    void filterPutsTheRangeInOrder()
    {
        // End before start: the end gets its 23:59:59 first, then the two swap.
        QDateTime f, t;
        QVERIFY(WorkRangeFromTexts("2024-05-10", "2024-05-01", &f, &t));
        const WorkFilter filter = WorkLogFilter(QString(), f, t);
        // After the swap, parameter 0 holds the earlier bound and parameter 1 the later.
        QCOMPARE(filter.params.value(0).toDateTime(), QDateTime(QDate(2024, 5, 1), QTime(23, 59, 59)));
        QCOMPARE(filter.params.value(1).toDateTime(), QDateTime(QDate(2024, 5, 10), QTime(0, 0)));
        QCOMPARE(filter.params.size(), 2);
        // No date text appears in the where clause: both bounds travel only as bound parameters.
        QVERIFY(!filter.where.contains("2024"));
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("hasId");
        QTest::addColumn<qlonglong>("id");
        // With no argument the flag is false; any argument sets it, even 0 or a non-number.
        QTest::newRow("no argument") << QStringList{"prog"} << false << 0LL;
        QTest::newRow("new record") << QStringList{"prog", "0"} << true << 0LL;
        QTest::newRow("modify") << QStringList{"prog", "12"} << true << 12LL;
        QTest::newRow("view") << QStringList{"prog", "-7"} << true << -7LL;
        // Fractions round half to even, and text that is not a number reads as 0, which means a
        // new record.
        QTest::newRow("half to even") << QStringList{"prog", "2.5"} << true << 2LL;
        QTest::newRow("words give 0") << QStringList{"prog", "abc"} << true << 0LL;
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, hasId);
        QFETCH(qlonglong, id);
        // The flag starts opposite to the expected value, so the call must write it in both
        // directions for every row to pass.
        bool has = !hasId;
        QCOMPARE(CommandLineRecordId(args, &has), id);
        QCOMPARE(has, hasId);
    }
};

// Runs the slots with a core application only, with no widgets created.
QTEST_GUILESS_MAIN(TstWorkDates)
#include "tst_workdates.moc"
