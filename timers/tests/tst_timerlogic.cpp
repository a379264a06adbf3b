// The timer list's filters by due period and kind, the composition of the
// first and next times and the timer rows, against a real database file.
#include "timers/timerlist.h"
#include "timers/timerrecord.h"

#include "common/database.h"
#include "testing/testsupport.h"

#include <QtTest>

using namespace mosvel;

namespace {

// Parses only the seconds-precise format; any other shape gives an invalid QDateTime.
QDateTime dt(const QString &text)
{
    return QDateTime::fromString(text, "yyyy-MM-dd HH:mm:ss");
}

void addTimer(const QString &title, const QString &next, bool periodic)
{
    // sTim and nTim both get `next`, with a fixed count of 1 in unit 天; Meth and Mem are not set.
    RunSql("INSERT INTO 定时器(Tit,sTim,nTim,Cyc,cTim,cUnit) VALUES(?,?,?,?,1,'天')",
           {title, dt(next), dt(next), periodic});
}

// Applies the filter's where text with its bound params and returns titles ordered by nTim, then
// ID, so each expected list is in due order. An empty where selects every row.
QStringList listed(const TimerFilter &f)
{
    QString sql = "SELECT Tit FROM 定时器";
    if (!f.where.isEmpty())
        sql += " WHERE " + f.where;
    QStringList out;
    Recordset rs = OpenRecordset(sql + " ORDER BY nTim, ID", f.params);
    for (; !rs.EOF_(); rs.MoveNext())
        out << rs.Field("Tit").toString();
    CloseRecordset(rs);
    return out;
}

} // namespace

class TstTimerLogic : public QObject {
    Q_OBJECT
private slots:
    // Row names give the tab meanings: 0 today, 1 this week, 2 this month, 3 after this month, 4
    // spent, 5 all. Kinds are 0 all, 1 one-time, 2 periodic. The two 2100 rows appear only under
    // tabs 4 and 5.
    void filters_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("expected");
        // Timers: overdue (once), today late (periodic), this Sunday (once),
        // the last second of May (once), 2 June at the day's end (periodic), next
        // month's 20th (once), spent (once), spent (periodic).
        const QString wed = "2024-05-29 10:00:00"; // its week runs to Sunday 2 June
        const QString sun = "2024-06-02 08:00:00";
        // Due by 29 May 23:59:59, which includes overdue from 20 May; month-last on 31 May is
        // outside today.
        QTest::newRow("today") << wed << 0 << 0 << QStringList{"overdue", "today"};
        // From Wednesday 29 May the week ends on Sunday 2 June at 23:59:59, so june-2, due at
        // exactly that second, is in.
        QTest::newRow("this week reaches into next month")
            << wed << 1 << 0 << QStringList{"overdue", "today", "month-last", "sunday", "june-2"};
        // month-last, due at 23:59:59 on 31 May, is in; sunday and june-2 fall in June and are
        // out.
        QTest::newRow("this month keeps its last second")
            << wed << 2 << 0 << QStringList{"overdue", "today", "month-last"};
        // Tab 3 begins after the month's last second and leaves out both 2100 rows.
        QTest::newRow("after this month, not spent") << wed << 3 << 0 << QStringList{"sunday", "june-2", "june-20"};
        QTest::newRow("spent") << wed << 4 << 0 << QStringList{"spent", "spent-cyc"};
        QTest::newRow("all") << wed << 5 << 0
                             << QStringList{"overdue", "today",   "month-last", "sunday",
                                            "june-2",  "june-20", "spent",      "spent-cyc"};
        QTest::newRow("all one-time") << wed << 5 << 1
                                      << QStringList{"overdue", "month-last", "sunday", "june-20", "spent"};
        QTest::newRow("all periodic") << wed << 5 << 2 << QStringList{"today", "june-2", "spent-cyc"};
        QTest::newRow("today periodic") << wed << 0 << 2 << QStringList{"today"};
        QTest::newRow("spent one-time") << wed << 4 << 1 << QStringList{"spent"};
        QTest::newRow("later periodic") << wed << 3 << 2 << QStringList{"june-2"};
        // On a Sunday, today and this week are the same list.
        QTest::newRow("sunday today") << sun << 0 << 0
                                      << QStringList{"overdue", "today", "month-last", "sunday", "june-2"};
        QTest::newRow("sunday week") << sun << 1 << 0
                                     << QStringList{"overdue", "today", "month-last", "sunday", "june-2"};
    }
    // Each row gets a fresh temporary home and database, so the eight timers are the only rows in
    // the table.
    void filters()
    {
        QFETCH(QString, now);
        QFETCH(int, tab);
        QFETCH(int, kind);
        QFETCH(QStringList, expected);
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        addTimer("overdue", "2024-05-20 08:00:00", false);
        addTimer("today", "2024-05-29 23:59:00", true);
        addTimer("sunday", "2024-06-02 12:00:00", false);
        addTimer("month-last", "2024-05-31 23:59:59", false);
        addTimer("june-2", "2024-06-02 23:59:59", true);
        addTimer("june-20", "2024-06-20 08:00:00", false);
        addTimer("spent", "2100-01-01 00:00:00", false);
        addTimer("spent-cyc", "2100-01-01 00:00:00", true);
        // TimerKind(kind) casts the row's int, so the data rows rely on 0, 1 and 2 mapping to all,
        // one-time and periodic.
        QCOMPARE(listed(TimerListFilter(tab, TimerKind(kind), dt(now))), expected);
    }

    // Dates are bound as parameters and never written into the where text. Tab 0 for one-time
    // timers has the day's last second as its only parameter, tab 5 for all kinds has no where,
    // and tab 5 for one-time timers filters by kind alone.
    void filterTextsHoldNoValues()
    {
        const TimerFilter f = TimerListFilter(0, TimerKind::Once, dt("2024-05-29 10:00:00"));
        QCOMPARE(f.where, QString("Cyc=0 AND nTim<=?"));
        QCOMPARE(f.params, QVariantList{dt("2024-05-29 23:59:59")});
        QCOMPARE(TimerListFilter(5, TimerKind::All, dt("2024-05-29 10:00:00")).where, QString());
        QCOMPARE(TimerListFilter(5, TimerKind::Once, dt("2024-05-29 10:00:00")).where, QString("Cyc=0"));
    }

    // The composed text keeps hour and minute unpadded and always ends in ":00"; "9" and "5" on
    // 2024-03-05 give "2024-03-05 9:5:00", which TimerTimeFromText reads back as 09:05:00.
    void composition_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("minute");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("time");
        QTest::newRow("plain numbers") << QDate(2024, 3, 5) << "9" << "5" << "2024-03-05 9:5:00"
                                       << dt("2024-03-05 09:05:00");
        QTest::newRow("midnight") << QDate(2024, 1, 1) << "0" << "0" << "2024-01-01 0:0:00"
                                  << dt("2024-01-01 00:00:00");
        QTest::newRow("last minute of a year") << QDate(2024, 12, 31) << "23" << "59" << "2024-12-31 23:59:00"
                                               << dt("2024-12-31 23:59:00");
        QTest::newRow("leap day") << QDate(2024, 2, 29) << "8" << "30" << "2024-02-29 8:30:00"
                                  << dt("2024-02-29 08:30:00");
    }
    void composition()
    {
        QFETCH(QDate, day);
        QFETCH(QString, hour);
        QFETCH(QString, minute);
        QFETCH(QString, text);
        QFETCH(QDateTime, time);
        QCOMPARE(ComposeTimerTimeText(day, hour, minute), text);
        QCOMPARE(TimerTimeFromText(text), time);
    }

    // An empty text, 30 February and hour 24 each give an invalid QDateTime rather than a
    // rolled-over date.
    void unreadableTimes()
    {
        QVERIFY(!TimerTimeFromText("").isValid());
        QVERIFY(!TimerTimeFromText("2024-02-30 9:5:00").isValid());
        QVERIFY(!TimerTimeFromText("2024-03-05 24:5:00").isValid());
    }

    // Only a periodic timer needs both a count and a unit; a one-time timer with neither passes
    // with an empty message.
    void refusal_data()
    {
        QTest::addColumn<bool>("periodic");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("message");
        const QString msg = "周期及单位不能为空！";
        QTest::newRow("periodic complete") << true << "1" << "天" << "";
        QTest::newRow("periodic without unit") << true << "1" << "" << msg;
        QTest::newRow("periodic without count") << true << "" << "天" << msg;
        QTest::newRow("one-time without either") << false << "" << "" << "";
    }
    void refusal()
    {
        QFETCH(bool, periodic);
        QFETCH(QString, count);
        QFETCH(QString, unit);
        QFETCH(QString, message);
        QCOMPARE(TimerSaveRefusal(periodic, count, unit), message);
    }

    // ID 0 inserts a row; MAX(ID) then finds it because the fresh database holds no other row.
    // cTim comes back readable as a double.
    void rowRoundTrip()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        TimerRecord r;
        r.tit = "交电费";
        r.sTim = dt("2024-01-01 08:00:00");
        r.nTim = r.sTim;
        r.cyc = true;
        r.cTim = 1;
        r.cUnit = "月";
        r.meth = "声音&窗口";
        r.mem = "每月一号";
        QVERIFY(SaveTimerRow(0, r));
        const qint64 id = OpenRecordset("SELECT MAX(ID) AS m FROM 定时器").Field("m").toLongLong();
        QVariantMap row;
        QVERIFY(LoadTimerRow(id, &row));
        QCOMPARE(row.value("Tit").toString(), r.tit);
        QCOMPARE(row.value("sTim").toDateTime(), r.sTim);
        QCOMPARE(row.value("nTim").toDateTime(), r.nTim);
        QCOMPARE(row.value("Cyc").toBool(), true);
        QCOMPARE(row.value("cTim").toDouble(), 1.0);
        QCOMPARE(row.value("cUnit").toString(), QString("月"));
        QCOMPARE(row.value("Mem").toString(), r.mem);
        // The same ID again updates in place.
        r.nTim = dt("2024-03-01 08:00:00");
        r.cyc = false;
        QVERIFY(SaveTimerRow(id, r));
        // Still one row, so the second save changed the existing row instead of inserting.
        QCOMPARE(OpenRecordset("SELECT COUNT(*) AS n FROM 定时器").Field("n").toLongLong(), 1LL);
        QCOMPARE(LookupValue("定时器", id, "ID", "nTim").toDateTime(), r.nTim);
        QCOMPARE(LookupValue("定时器", id, "ID", "Cyc").toBool(), false);
        // An ID without a row adds one.
        QVERIFY(SaveTimerRow(id + 40, r));
        QCOMPARE(OpenRecordset("SELECT COUNT(*) AS n FROM 定时器").Field("n").toLongLong(), 2LL);
    }

    // The trigger aborts every insert. SaveTimerRow must return false, pass the database's message
    // through the error text and leave the table empty.
    void failedSaveWritesNothing()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(ExecuteSql("CREATE TRIGGER refuse BEFORE INSERT ON 定时器 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        TimerRecord r;
        r.tit = "x";
        QString error;
        QVERIFY(!SaveTimerRow(0, r, &error));
        QVERIFY(error.contains("refused"));
        QCOMPARE(OpenRecordset("SELECT COUNT(*) AS n FROM 定时器").Field("n").toLongLong(), 0LL);
    }
};

// Runs without a GUI application; these tests touch only the database and text functions.
QTEST_GUILESS_MAIN(TstTimerLogic)
#include "tst_timerlogic.moc"
