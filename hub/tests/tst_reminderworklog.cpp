/*
 * Tests RemindWorkLog, which compares a fake today with the last work-log save date (SchLastDay)
 * and the last reminder date (SchRemin) stored under DovettaDesktop/SInfo. It shows one message on
 * a weekday later than the day after the last save. The table rows cover weekends, a Friday save
 * seen on Monday, an earlier reminder, and unparsable dates. Each row also checks that a second
 * call later the same day adds nothing. The first-run test shows that a missing save date is set
 * to today's midnight without a message.
 */
#include "hub/worklogreminder.h"

#include "common/helpers.h"
#include "platform/clock.h"
#include "testing/testsupport.h"

#include <QtTest>

using namespace mosvel;

class TstReminderWorklog : public QObject {
    Q_OBJECT
private:
    // Missing keys read as an empty string.
    static QString reg(const char *key) { return GetRegString("DovettaDesktop", "SInfo", key, QString()); }
    // The exact text expected, including the leading and trailing newlines.
    static const inline QString kText =
        QStringLiteral("\n温馨提示：\n\n您已经超过一个工作日没有记工作记录了，请保持记工作记录的好习惯！\n");

private slots:
    void remindsOnWorkingDaysOnly_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("lastSave");
        QTest::addColumn<QString>("lastReminder");
        QTest::addColumn<bool>("message");
        // 2026-03-09 is a Monday.
        QTest::newRow("saved yesterday") << QDate(2026, 3, 11) << "2026-03-10 00:00:00" << "" << false;
        // Saved Monday the 9th, today Wednesday the 11th: the day after the save, the 10th, lies
        // before today, so the message comes.
        QTest::newRow("saved the day before yesterday") << QDate(2026, 3, 11) << "2026-03-09 00:00:00" << "" << true;
        QTest::newRow("Monday after a Friday save") << QDate(2026, 3, 9) << "2026-03-06 00:00:00" << "" << true;
        QTest::newRow("Saturday") << QDate(2026, 3, 14) << "2026-03-01 00:00:00" << "" << false;
        QTest::newRow("Sunday") << QDate(2026, 3, 15) << "2026-03-01 00:00:00" << "" << false;
        // A reminder stored in MM-dd-yyyy form for today blocks a second one.
        QTest::newRow("already reminded today") << QDate(2026, 3, 11) << "2026-03-01 00:00:00" << "03-11-2026"
                                                << false;
        QTest::newRow("reminded yesterday") << QDate(2026, 3, 11) << "2026-03-01 00:00:00" << "03-10-2026" << true;
        // An unparsable save date gives no message rather than an error.
        QTest::newRow("last save is no date") << QDate(2026, 3, 11) << "不是日期" << "" << false;
        QTest::newRow("last reminder is no date") << QDate(2026, 3, 11) << "2026-03-01 00:00:00" << "x" << false;
    }
    void remindsOnWorkingDaysOnly()
    {
        QFETCH(QDate, today);
        QFETCH(QString, lastSave);
        QFETCH(QString, lastReminder);
        QFETCH(bool, message);
        testing::TempHome home;
        testing::MessageRecorder messages;
        // The clock stands at 15:20 on the row's day, so weekday and date come only from the
        // table.
        platform::FakeClock clock(QDateTime(today, QTime(15, 20)));
        platform::ScopedClock guard(&clock);
        QVERIFY(SaveRegString("DovettaDesktop", "SInfo", "SchLastDay", lastSave));
        // An empty column means SchRemin is never written, not stored empty.
        if (!lastReminder.isEmpty())
            QVERIFY(SaveRegString("DovettaDesktop", "SInfo", "SchRemin", lastReminder));

        RemindWorkLog();
        QCOMPARE(messages.texts, message ? QStringList({kText}) : QStringList());
        // Showing the message stores today in SchRemin, which is what keeps the second call quiet.
        if (message)
            QCOMPARE(reg("SchRemin"), today.toString("MM-dd-yyyy"));
        // Further checks the same day stay quiet.
        clock.advanceSecs(20 * 60);
        RemindWorkLog();
        QCOMPARE(messages.texts.size(), message ? 1 : 0);
        // In every row the stored save date is left untouched.
        QCOMPARE(reg("SchLastDay"), lastSave);
    }

    void firstRunStartsTheCountToday()
    {
        testing::TempHome home;
        testing::MessageRecorder messages;
        platform::FakeClock clock(QDateTime(QDate(2026, 3, 11), QTime(9, 0)));
        platform::ScopedClock guard(&clock);
        RemindWorkLog();
        QVERIFY(messages.texts.isEmpty());
        // With no stored save date, today's midnight is stored as the start of the count.
        QCOMPARE(reg("SchLastDay"), QStringLiteral("2026-03-11 00:00:00"));
        // Two days later without a save the message comes.
        clock.set(QDateTime(QDate(2026, 3, 13), QTime(9, 0)));
        // The 13th against a save on the 11th: the 12th lies before the 13th, so the message
        // comes.
        RemindWorkLog();
        QCOMPARE(messages.texts.size(), 1);
        // After a save in the work log the next day stays quiet.
        QVERIFY(SaveRegString("DovettaDesktop", "SInfo", "SchLastDay", "2026-03-13 00:00:00"));
        clock.set(QDateTime(QDate(2026, 3, 16), QTime(9, 0)));
        RemindWorkLog();
        QCOMPARE(messages.texts.size(), 2);   // Friday + 1 day < Monday
        clock.set(QDateTime(QDate(2026, 3, 17), QTime(9, 0)));
        QVERIFY(SaveRegString("DovettaDesktop", "SInfo", "SchLastDay", "2026-03-16 00:00:00"));
        // A save on the 16th and today the 17th: the day after the save is today, so it stays
        // quiet.
        RemindWorkLog();
        QCOMPARE(messages.texts.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TstReminderWorklog)
#include "tst_reminderworklog.moc"
