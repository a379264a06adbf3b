// The work log's range presets, typed ranges and the record id of the
// command line.
#include "common/startup.h"
#include "worklog/worklist.h"

#include <QtTest>

using namespace mosvel;

class TstWorkRanges : public QObject {
    Q_OBJECT
private slots:
    // 15 May 2024 is a Wednesday, so the week row expects Monday the 13th to Sunday the 19th.
    // Preset 3 gives the fixed first and last list dates.
    void presets_data()
    {
        QTest::addColumn<int>("preset");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::newRow("today") << 0 << QDate(2024, 5, 15) << "2024-05-15" << "2024-05-15";
        QTest::newRow("this week") << 1 << QDate(2024, 5, 15) << "2024-05-13" << "2024-05-19";
        QTest::newRow("this month") << 2 << QDate(2024, 5, 15) << "2024-05-01" << "2024-05-31";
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

    // Failing rows expect both outputs to stay null, because nothing is written unless both texts
    // parse. 30 February matches the format but is not a real day, so it fails.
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
        QTest::newRow("typed with slashes") << "2024-05-01" << "2024/5/31" << true
                                            << QDateTime(QDate(2024, 5, 1), QTime(0, 0))
                                            << QDateTime(QDate(2024, 5, 31), QTime(23, 59, 59));
        QTest::newRow("end not a date") << "2024-05-01" << "next week" << false << none << none;
        QTest::newRow("end empty") << "2024-05-01" << "" << false << none << none;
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
        QCOMPARE(WorkRangeFromTexts(startText, endText, &f, &t), ok);
        QCOMPARE(f, from);
        QCOMPARE(t, to);
    }

    void filterPutsTheRangeInOrder()
    {
        // End before start: the end gets its 23:59:59 first, then the two swap.
        QDateTime f, t;
        QVERIFY(WorkRangeFromTexts("2024-05-10", "2024-05-01", &f, &t));
        // An empty status adds no condition, so the filter holds exactly the two range values,
        // bound as parameters rather than written into the WHERE text.
        const WorkFilter filter = WorkLogFilter(QString(), f, t);
        // The bounds swap as whole values, so the range runs from 1 May 23:59:59 to 10 May 00:00
        // rather than over whole days.
        QCOMPARE(filter.params.value(0).toDateTime(), QDateTime(QDate(2024, 5, 1), QTime(23, 59, 59)));
        QCOMPARE(filter.params.value(1).toDateTime(), QDateTime(QDate(2024, 5, 10), QTime(0, 0)));
        QCOMPARE(filter.params.size(), 2);
        QVERIFY(!filter.where.contains("2024"));
    }

    // The id comes from the argument after the program name. With none, the flag is cleared and
    // the id is 0; "2.5" gives 2, and a word gives 0 with the flag still set.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("hasId");
        QTest::addColumn<qlonglong>("id");
        QTest::newRow("no argument") << QStringList{"prog"} << false << 0LL;
        QTest::newRow("new record") << QStringList{"prog", "0"} << true << 0LL;
        QTest::newRow("modify") << QStringList{"prog", "12"} << true << 12LL;
        QTest::newRow("view") << QStringList{"prog", "-7"} << true << -7LL;
        QTest::newRow("half to even") << QStringList{"prog", "2.5"} << true << 2LL;
        QTest::newRow("words give 0") << QStringList{"prog", "abc"} << true << 0LL;
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, hasId);
        QFETCH(qlonglong, id);
        // The flag starts opposite to the expected value, so the check fails unless the function
        // writes it.
        bool has = !hasId;
        QCOMPARE(CommandLineRecordId(args, &has), id);
        QCOMPARE(has, hasId);
    }
};

// Runs the slots under a QCoreApplication without a GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TstWorkRanges)
#include "tst_workranges.moc"
