/*
 * These are table-driven checks of NextCycleTime, which gives the next time at or after which an
 * item fires again. Each row fixes the row's now through a FakeClock installed by a ScopedClock
 * for the test's scope. The result must equal the expected time and lie strictly after now.
 * One-time items, and rows whose count, unit or time make a repeat impossible, all yield the far
 * sentinel 2100-01-01 00:00:00.
 */
#include "hub/nextcycle.h"
#include "hub/reminders.h"
#include "platform/clock.h"

#include <QtTest>

using namespace mosvel;

namespace {
// Parses "yyyy-MM-dd HH:mm:ss"; text in any other form gives an invalid QDateTime.
QDateTime at(const char *text) { return QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd HH:mm:ss"); }
}

class TstNextCycle : public QObject {
    Q_OBJECT
private slots:
    void nextTime_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("periodic");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QDateTime>("expected");

        // The value every spent or unusable row must return.
        const QDateTime spent = at("2100-01-01 00:00:00");
        QTest::newRow("one-time is spent") << at("2026-03-01 08:00:00") << at("2026-03-01 08:00:30") << false << 1
                                           << "天" << spent;
        // Missed firings are skipped: from 03-02 08:00 with now at 03-05 10:30, the first daily
        // step after now is 03-06 08:00.
        QTest::newRow("daily, three days missed")
            << at("2026-03-02 08:00:00") << at("2026-03-05 10:30:00") << true << 1 << "天" << at("2026-03-06 08:00:00");
        QTest::newRow("daily, just passed")
            << at("2026-03-05 08:00:00") << at("2026-03-05 08:00:01") << true << 1 << "天" << at("2026-03-06 08:00:00");
        // A time equal to now counts as passed, so it moves one step on.
        QTest::newRow("time equal to now moves on")
            << at("2026-03-05 08:00:00") << at("2026-03-05 08:00:00") << true << 1 << "天" << at("2026-03-06 08:00:00");
        // Starting at 09:15: 11:15 is still not after 12:00, so the result is 13:15, keeping the
        // minutes.
        QTest::newRow("every 2 hours from 09:15 fired at 12:00")
            << at("2026-03-05 09:15:00") << at("2026-03-05 12:00:00") << true << 2 << "时" << at("2026-03-05 13:15:00");
        // 31 January plus one month clamps to the month's last day: 28 February 2026, or 29
        // February in 2024.
        QTest::newRow("monthly from 31 January")
            << at("2026-01-31 07:00:00") << at("2026-02-01 00:00:00") << true << 1 << "月" << at("2026-02-28 07:00:00");
        QTest::newRow("monthly from 31 January in a leap year")
            << at("2024-01-31 07:00:00") << at("2024-02-01 00:00:00") << true << 1 << "月" << at("2024-02-29 07:00:00");
        // Stepping continues from the clamped day, so March gives 28, not 31.
        QTest::newRow("monthly goes on from the clamped day")
            << at("2026-01-31 07:00:00") << at("2026-03-01 00:00:00") << true << 1 << "月" << at("2026-03-28 07:00:00");
        QTest::newRow("yearly from 29 February")
            << at("2024-02-29 09:00:00") << at("2024-03-01 00:00:00") << true << 1 << "年" << at("2025-02-28 09:00:00");
        // Two-week steps from 03-02 go to 03-16, 03-30 and 04-13; the last is the first one after
        // 04-01.
        QTest::newRow("every 2 weeks, a month missed")
            << at("2026-03-02 18:00:00") << at("2026-04-01 00:00:00") << true << 2 << "周" << at("2026-04-13 18:00:00");
        // Five-minute steps from midnight stay on the five-minute grid over the years, so 10:02
        // leads to 10:05.
        QTest::newRow("every 5 minutes, years missed")
            << at("2001-01-01 00:00:00") << at("2026-06-15 10:02:00") << true << 5 << "分" << at("2026-06-15 10:05:00");
        // The expected day is the start plus (whole 3-day periods up to the current day + 1) × 3
        // days. This relies on 06:30 being earlier than the current time of 10:02.
        QTest::newRow("daily across a long gap")
            << at("1990-05-05 06:30:00") << at("2026-06-15 10:02:00") << true << 3 << "天"
            << QDateTime(QDate(1990, 5, 5).addDays(3 * ((QDate(1990, 5, 5).daysTo(QDate(2026, 6, 15)) / 3) + 1)),
                         QTime(6, 30));
        QTest::newRow("future time stays") << at("2026-09-01 08:00:00") << at("2026-03-05 10:00:00") << true << 1
                                           << "月" << at("2026-09-01 08:00:00");
        // Rows that could never pass now: treated as one-time.
        QTest::newRow("count 0") << at("2026-03-01 08:00:00") << at("2026-03-05 10:00:00") << true << 0 << "天"
                                 << spent;
        QTest::newRow("negative count") << at("2026-03-01 08:00:00") << at("2026-03-05 10:00:00") << true << -3
                                        << "时" << spent;
        QTest::newRow("unknown unit") << at("2026-03-01 08:00:00") << at("2026-03-05 10:00:00") << true << 1 << "秒"
                                      << spent;
        QTest::newRow("empty unit") << at("2026-03-01 08:00:00") << at("2026-03-05 10:00:00") << true << 1 << ""
                                    << spent;
        // An invalid start time is also treated as spent.
        QTest::newRow("no time") << QDateTime() << at("2026-03-05 10:00:00") << true << 1 << "天" << spent;
    }
    void nextTime()
    {
        QFETCH(QDateTime, time);
        QFETCH(QDateTime, now);
        QFETCH(bool, periodic);
        QFETCH(int, count);
        QFETCH(QString, unit);
        QFETCH(QDateTime, expected);
        // The clock is declared before the guard, so it outlives the guard for the whole call.
        platform::FakeClock clock(now);
        platform::ScopedClock guard(&clock);
        const QDateTime next = NextCycleTime(time, periodic, count, unit);
        QCOMPARE(next, expected);
        // This holds for every row, the sentinel included.
        QVERIFY(next > now);
    }
};

QTEST_GUILESS_MAIN(TstNextCycle)
#include "tst_nextcycle.moc"
