// Times on the days the clocks change, in a zone with daylight saving: the
// start of a record, the end of a day and the timers' due ranges keep their
// clock time.
#include "timers/timerlist.h"
#include "common/workdates.h"
#include "worklog/worklist.h"
#include "worklog/workrecord.h"

#include <QtTest>

#include <ctime>

using namespace mosvel;

class TstDaylightSaving : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        // The zone must really change its clocks here, or the test proves nothing.
        QCOMPARE(QDateTime(QDate(2026, 3, 28), QTime(12, 0)).offsetFromUtc(), 3600);
        QCOMPARE(QDateTime(QDate(2026, 3, 29), QTime(12, 0)).offsetFromUtc(), 7200);
        QCOMPARE(QDateTime(QDate(2026, 10, 25), QTime(12, 0)).offsetFromUtc(), 3600);
    }

    void recordTimes_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("minute");
        QTest::addColumn<QString>("expected");
        QTest::newRow("spring forward, morning") << QDate(2026, 3, 29) << "9" << "00" << "2026-03-29 09:00:00";
        QTest::newRow("spring forward, before the change") << QDate(2026, 3, 29) << "1" << "30" << "2026-03-29 01:30:00";
        QTest::newRow("fall back, morning") << QDate(2026, 10, 25) << "09" << "30" << "2026-10-25 09:30:00";
        QTest::newRow("fall back, evening") << QDate(2026, 10, 25) << "23" << "59" << "2026-10-25 23:59:00";
        QTest::newRow("plain day") << QDate(2026, 6, 1) << "8" << "15" << "2026-06-01 08:15:00";
    }
    void recordTimes()
    {
        QFETCH(QDate, day);
        QFETCH(QString, hour);
        QFETCH(QString, minute);
        QFETCH(QString, expected);
        QCOMPARE(ComposeWorkTime(day, hour, minute).toString("yyyy-MM-dd HH:mm:ss"), expected);
    }

    void dayEnds_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::newRow("23-hour day") << QDate(2026, 3, 29);
        QTest::newRow("25-hour day") << QDate(2026, 10, 25);
    }
    void dayEnds()
    {
        QFETCH(QDate, day);
        const QDateTime end = EndOfDay(QDateTime(day, QTime(0, 0)));
        QCOMPARE(end.toString("yyyy-MM-dd HH:mm:ss"), day.toString("yyyy-MM-dd") + " 23:59:59");

        // The work log's 今天 range covers that day exactly.
        QDateTime from, to;
        const auto texts = DatePresetTexts(0, day);
        QVERIFY(WorkRangeFromTexts(texts.first, texts.second, &from, &to));
        QCOMPARE(from, QDateTime(day, QTime(0, 0)));
        QCOMPARE(to, QDateTime(day, QTime(23, 59, 59)));

        // The timers' 今天 tab ends at the same second.
        const TimerFilter f = TimerListFilter(0, TimerKind::All, QDateTime(day, QTime(10, 0)));
        QCOMPARE(f.params.value(0).toDateTime(), QDateTime(day, QTime(23, 59, 59)));
    }

    void monthAcrossAChange()
    {
        // 本月 of March 2026 ends on its last day's last second, after the change.
        const QDateTime now(QDate(2026, 3, 10), QTime(9, 0));
        const TimerFilter f = TimerListFilter(2, TimerKind::All, now);
        QCOMPARE(f.params.value(0).toDateTime(), QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59)));
        const TimerFilter week = TimerListFilter(1, TimerKind::All, QDateTime(QDate(2026, 3, 27), QTime(9, 0)));
        QCOMPARE(week.params.value(0).toDateTime(), QDateTime(QDate(2026, 3, 29), QTime(23, 59, 59)));
    }
};

QTEST_GUILESS_MAIN(TstDaylightSaving)
#include "tst_daylightsaving.moc"
