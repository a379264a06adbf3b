// The work list query against a real database file, the record rows the
// editor writes, the keeping stamp and the start guard.
#include "common/startup.h"
#include "worklog/worklist.h"
#include "worklog/workrecord.h"

#include "common/database.h"
#include "common/helpers.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QtTest>

using namespace mosvel;

namespace {

// Parses only the exact yyyy-MM-dd HH:mm:ss form; any other text yields an invalid QDateTime.
QDateTime dt(const QString &text)
{
    return QDateTime::fromString(text, "yyyy-MM-dd HH:mm:ss");
}

// The dates are QVariant so a test can pass a null SD or ED; Rem is fixed at 0, and the new row's
// ID is returned.
qint64 addRecord(const QVariant &sd, const QVariant &ed, const QString &sta, const QString &con)
{
    const auto r = RunSql("INSERT INTO 工作记录(SD,ED,Sta,Con,Rem) VALUES(?,?,?,?,0)", {sd, ed, sta, con});
    return r.lastInsertId;
}

QStringList listed(const WorkFilter &f)
{
    QStringList out;
    // Uses the filter's where text and bound values the way ShowWorkLog does, ordered by ED, so
    // each expected list below reads in deadline order.
    Recordset rs = OpenRecordset("SELECT Con FROM 工作记录 WHERE " + f.where + " ORDER BY ED", f.params);
    for (; !rs.EOF_(); rs.MoveNext())
        out << rs.Field("Con").toString();
    CloseRecordset(rs);
    return out;
}

} // namespace

class TstWorkList : public QObject {
    Q_OBJECT
private slots:
    void overlap_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("startText");
        QTest::addColumn<QString>("endText");
        QTest::addColumn<QStringList>("expected");
        // Records (by content): inside May, across the whole of May, ending on
        // May 1st at midnight, starting on May 31st at 23:59, all of April,
        // June only, and one without a deadline.
        QTest::newRow("month overlaps")
            << "" << "2024-05-01" << "2024-05-31"
            << QStringList{"april-end", "inside", "may-last-minute", "across"};
        // The range is 05-01 00:00 to 23:59:59. april-end's ED at exactly midnight touches it, so
        // both bounds count as inside; "inside" starts on the 10th and is left out.
        QTest::newRow("one day touches bounds")
            << "" << "2024-05-01" << "2024-05-01" << QStringList{"april-end", "across"};
        // The end gets its 23:59:59 before the swap: 05-01 23:59:59 to 05-31 00:00.
        QTest::newRow("swapped range is put in order")
            << "" << "2024-05-31" << "2024-05-01" << QStringList{"inside", "across"};
        // A status filters on its exact text; an empty status lists records of every status.
        QTest::newRow("by status") << "部分完成" << "2024-05-01" << "2024-05-31" << QStringList{"inside"};
        // The empty status also lists records with any other status text, such as 搁置.
        QTest::newRow("other status texts show under all")
            << "" << "2024-06-01" << "2024-06-30" << QStringList{"across", "june-odd"};
        QTest::newRow("nothing in march") << "" << "2024-03-01" << "2024-03-31" << QStringList{};
        // Even the widest range leaves out no-deadline, whose ED is null.
        QTest::newRow("whole span") << "" << "1900-01-01" << "2100-01-01"
                                    << QStringList{"april", "april-end", "inside", "may-last-minute", "across",
                                                   "june-odd"};
    }
    void overlap()
    {
        QFETCH(QString, status);
        QFETCH(QString, startText);
        QFETCH(QString, endText);
        QFETCH(QStringList, expected);
        // The test relies on each data row building its own home and shared database, so the seven
        // records added next are the only ones the query sees.
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        addRecord(dt("2024-05-10 09:00:00"), dt("2024-05-12 17:30:00"), "部分完成", "inside");
        addRecord(dt("2024-04-20 09:00:00"), dt("2024-06-10 17:30:00"), "尚未完成", "across");
        addRecord(dt("2024-04-30 09:00:00"), dt("2024-05-01 00:00:00"), "尚未完成", "april-end");
        addRecord(dt("2024-05-31 23:59:00"), dt("2024-05-31 23:59:30"), "已经完成", "may-last-minute");
        addRecord(dt("2024-04-01 09:00:00"), dt("2024-04-30 17:30:00"), "尚未完成", "april");
        addRecord(dt("2024-06-01 09:00:00"), dt("2024-06-30 17:30:00"), "搁置", "june-odd");
        // Has a null ED; no expected list contains it.
        addRecord(dt("2024-05-02 09:00:00"), QVariant(), "尚未完成", "no-deadline");
        QDateTime from, to;
        // The texts go through the same reader the list window uses, so the 23:59:59 end and the
        // swap are part of what is tested.
        QVERIFY(WorkRangeFromTexts(startText, endText, &from, &to));
        QCOMPARE(listed(WorkLogFilter(status, from, to)), expected);
    }

    void filterValuesAreBound()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        addRecord(dt("2024-05-10 09:00:00"), dt("2024-05-12 17:30:00"), "尚未完成", "a");
        // A status text with a quote is a value, never SQL.
        const WorkFilter f = WorkLogFilter("x' OR '1'='1", dt("1900-01-01 00:00:00"), dt("2100-01-01 00:00:00"));
        // The one record would be listed under an empty status over this span. Bound as a single
        // value, the text matches no status, so nothing comes back.
        QCOMPARE(listed(f), QStringList{});
    }

    void dateCombos()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        // On an empty table, each list holds only its far bound.
        QCOMPARE(DateComboItems(true, kWorkTable), QStringList{"1900-01-01"});
        QCOMPARE(DateComboItems(false, kWorkTable), QStringList{"2100-01-01"});
        addRecord(dt("2024-05-10 09:00:00"), dt("2024-05-12 17:30:00"), "尚未完成", "a");
        addRecord(dt("2024-05-10 14:00:00"), dt("2024-05-20 17:30:00"), "尚未完成", "b");
        addRecord(dt("2024-05-10 09:00:00"), dt("2024-05-12 17:30:00"), "尚未完成", "c");
        addRecord(QVariant(), QVariant(), "尚未完成", "d");
        // Start dates come newest first, one entry per distinct date and time: a and c share 09:00
        // and give one entry, while b at 14:00 adds a second with the same day text. Record d,
        // with null dates, adds nothing, and the far bound closes the list.
        QCOMPARE(DateComboItems(true, kWorkTable), (QStringList{"2024-05-10", "2024-05-10", "1900-01-01"}));
        // End dates work the same way: 05-20 from b, then a single 05-12 shared by a and c.
        QCOMPARE(DateComboItems(false, kWorkTable), (QStringList{"2024-05-20", "2024-05-12", "2100-01-01"}));
        // An unknown table gives the far bound alone instead of failing.
        QCOMPARE(DateComboItems(true, "no such table"), QStringList{"1900-01-01"});
    }

    void recordRoundTrip()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        // Mem holds a quote, so the round trip also shows it is stored as a value; Rem goes in and
        // comes back as text.
        WorkRecordTexts t{{"SD", "2024-05-01 09:05:00"}, {"ED", "2024-05-02 17:30:00"}, {"Con", "写周报"},
                          {"Mem", "备注'一"}, {"Sta", "尚未完成"}, {"Rem", "1"}};
        qint64 id = 0;
        // ID 0 inserts a row and reports the new row's ID through the pointer.
        QVERIFY(SaveWorkRecordTexts(0, t, &id));
        QVERIFY(id > 0);
        WorkRecordTexts back;
        QVERIFY(LoadWorkRecordTexts(id, &back));
        QCOMPARE(back, t);
        // A negative ID (view) loads the same record.
        WorkRecordTexts viewed;
        QVERIFY(LoadWorkRecordTexts(-id, &viewed));
        QCOMPARE(viewed, t);
        // Saving again under that ID updates it; no second row appears.
        t["Con"] = "改过";
        t["Rem"] = "0";
        qint64 again = 0;
        // A positive ID updates that row in place and reports the same ID back.
        QVERIFY(SaveWorkRecordTexts(id, t, &again));
        QCOMPARE(again, id);
        QCOMPARE(OpenRecordset("SELECT COUNT(*) AS n FROM 工作记录").Field("n").toLongLong(), 1LL);
        QCOMPARE(LookupValue("工作记录", id, "ID", "Rem").toLongLong(), 0LL);
        QCOMPARE(LookupValue("工作记录", id, "ID", "Con").toString(), QString("改过"));
        // An ID that no record has reads nothing.
        WorkRecordTexts none;
        // A missing record makes the load return false and leaves the map empty.
        QVERIFY(!LoadWorkRecordTexts(id + 5, &none));
        QVERIFY(none.isEmpty());
    }

    void failedSaveReportsFailure()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        // A trigger that aborts every insert forces the write to fail.
        QVERIFY(ExecuteSql("CREATE TRIGGER refuse BEFORE INSERT ON 工作记录 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        qint64 id = -1;
        QString error;
        // On failure the save returns false, leaves the ID output unchanged, puts the database's
        // message into the error and adds no row.
        QVERIFY(!SaveWorkRecordTexts(0, {{"Con", "x"}, {"SD", "2024-05-01 09:00:00"}}, &id, &error));
        QCOMPARE(id, -1LL);
        QVERIFY(error.contains("refused"));
        QCOMPARE(OpenRecordset("SELECT COUNT(*) AS n FROM 工作记录").Field("n").toLongLong(), 0LL);
    }

    void composeTimes_data()
    {
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("minute");
        QTest::addColumn<QDateTime>("expected");
        // Hour and minute texts with or without leading zeros give the same time on the given day,
        // with seconds at 0 in each case.
        QTest::newRow("list texts") << "09" << "00" << dt("2024-05-01 09:00:00");
        QTest::newRow("plain numbers") << "9" << "5" << dt("2024-05-01 09:05:00");
        QTest::newRow("last minute") << "23" << "59" << dt("2024-05-01 23:59:00");
    }
    void composeTimes()
    {
        QFETCH(QString, hour);
        QFETCH(QString, minute);
        QFETCH(QDateTime, expected);
        QCOMPARE(ComposeWorkTime(QDate(2024, 5, 1), hour, minute), expected);
    }

    void stampIsTheDay()
    {
        testing::TempHome home;
        // The stamp keeps only the day: 18:42:11 is stored as 00:00:00 in the setting read back on
        // the next line.
        QVERIFY(StampSchLastDay(dt("2024-05-01 18:42:11")));
        QCOMPARE(GetRegString("DovettaDesktop", "SInfo", "SchLastDay", ""), QString("2024-05-01 00:00:00"));
    }

    void startGuard()
    {
        testing::TempHome home;
        // Without a hub the guard refuses (a hub of another session on this
        // machine would run as this user too; the end-to-end test covers that case).
        if (!IsProcessRunning("MosvelAssistant.exe")) {
            StartGuard guard("MosvelWorklog");
            QVERIFY(!guard.acquire());
        }
        testing::StandInHub hub;
        hub.start(PROBE_PATH, 20000);
        if (QTest::currentTestFailed())
            return;
        {
            // Inside this scope the first guard holds its name: a second guard under the same name
            // is refused, while a guard under another tool name is granted.
            StartGuard first("MosvelWorklog");
            QVERIFY(first.acquire());
            StartGuard second("MosvelWorklog");
            QVERIFY(!second.acquire());
            StartGuard other("MosvelTimer");
            QVERIFY(other.acquire());
        }
        // Once the three guards have left scope, the name is free again, so a new guard acquires
        // it.
        StartGuard afterwards("MosvelWorklog");
        QVERIFY(afterwards.acquire());
        hub.stop();
    }
};

QTEST_GUILESS_MAIN(TstWorkList)
#include "tst_worklist.moc"
