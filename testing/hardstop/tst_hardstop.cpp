// A program killed in the middle of an import, a record save, a backup or a
// restore leaves a data file that opens, is whole, and holds each import and
// each save entirely or not at all. Two programs writing one file lose no row.
#include "testing/hardstop/hardstop.h"

#include "common/database.h"
#include "platform/sqldb.h"
#include "testing/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace hardstop;

Q_DECLARE_METATYPE(hardstop::WriteKind)

namespace {

const QByteArray kKey = mosvel::DbBinding().defaultPassword.toUtf8();

void addContacts(int batch, int rows)
{
    for (int i = 1; i <= rows; ++i)
        QVERIFY(mosvel::ExecuteSql(QStringLiteral("INSERT INTO 通讯录 (Name, Corp) VALUES (?, ?)"),
                                   {QStringLiteral("导入%1第%2条").arg(batch).arg(i), ImportMarker(batch)}));
}

// A work record with the texts of a save; `mixedFrom` >= 0 puts the memo of
// another save in it.
void addRecord(SaveKind kind, int k, int mixedFrom = -1)
{
    QHash<QString, QString> t = RecordTexts(kind, k);
    if (mixedFrom >= 0)
        t[QStringLiteral("Mem")] = RecordTexts(kind, mixedFrom).value(QStringLiteral("Mem"));
    QVERIFY(mosvel::ExecuteSql(QStringLiteral("INSERT INTO 工作记录 (SD, ED, Con, Mem, Sta, Rem) VALUES (?,?,?,?,?,?)"),
                               {t.value("SD"), t.value("ED"), t.value("Con"), t.value("Mem"), t.value("Sta"),
                                t.value("Rem").toInt()}));
}

// Overwrites bytes inside the second page.
void damage(const QString &file)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(1024 + 100));
    QVERIFY(f.write(QByteArray(64, '\x5a')) == 64);
}

bool helperBuilt()
{
    return QFileInfo(QStringLiteral(HARDSTOP_HELPER)).isExecutable();
}

} // namespace

class TstHardStop : public QObject {
    Q_OBJECT
private slots:
    // The checker tells each kind of damage a stop could leave; a check
    // that found nothing wrong here would prove nothing in the runs below.
    void checkerFindsFaults_data()
    {
        QTest::addColumn<QList<int>>("batchRows");     // rows of batch 1 and 2 in the file
        QTest::addColumn<int>("keptVersion");
        QTest::addColumn<int>("keptMixedFrom");         // -1: the kept record is whole
        QTest::addColumn<QList<int>>("inserts");        // new records in the file
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QStringList>("log");
        // partial imports, partial saves, lost, stray, mixed restores, failed steps
        QTest::addColumn<QList<int>>("expected");
        QTest::addColumn<bool>("whole");                // opens and passes integrity_check

        const QStringList importOne = {"0 start 1", "5 begin import 1", "9 end import 1 ok"};
        QTest::newRow("all as logged") << QList<int>{10, 0} << 1 << -1 << QList<int>{1} << false
                                       << importOne + QStringList{"10 begin update 1", "11 end update 1 ok",
                                                                  "12 begin insert 1", "13 end insert 1 ok"}
                                       << QList<int>{0, 0, 0, 0, 0, 0} << true;
        QTest::newRow("stopped in an import, none of it") << QList<int>{0, 0} << 0 << -1 << QList<int>{} << false
                                                          << QStringList{"0 start 1", "5 begin import 1"}
                                                          << QList<int>{0, 0, 0, 0, 0, 0} << true;
        QTest::newRow("half an import") << QList<int>{4, 0} << 0 << -1 << QList<int>{} << false
                                        << QStringList{"0 start 1", "5 begin import 1"}
                                        << QList<int>{1, 0, 0, 0, 0, 0} << true;
        QTest::newRow("finished import missing") << QList<int>{0, 0} << 0 << -1 << QList<int>{} << false << importOne
                                                 << QList<int>{0, 0, 1, 0, 0, 0} << true;
        QTest::newRow("import that never began") << QList<int>{10, 10} << 0 << -1 << QList<int>{} << false << importOne
                                                 << QList<int>{0, 0, 0, 1, 0, 0} << true;
        QTest::newRow("record mixing two saves")
            << QList<int>{10, 0} << 1 << 0 << QList<int>{} << false
            << importOne + QStringList{"10 begin update 1"} << QList<int>{0, 1, 0, 0, 0, 0} << true;
        QTest::newRow("finished save missing")
            << QList<int>{10, 0} << 0 << -1 << QList<int>{} << false
            << importOne + QStringList{"10 begin update 1", "11 end update 1 ok", "12 begin insert 1",
                                       "13 end insert 1 ok"}
            << QList<int>{0, 0, 2, 0, 0, 0} << true;
        QTest::newRow("stopped in a save, either is fine")
            << QList<int>{10, 0} << 1 << -1 << QList<int>{1} << false
            << importOne + QStringList{"10 begin update 1", "11 end update 1 ok", "12 begin insert 1"}
            << QList<int>{0, 0, 0, 0, 0, 0} << true;
        QTest::newRow("restore undid what the backup lacked")
            << QList<int>{10, 10} << 1 << -1 << QList<int>{} << false
            << importOne + QStringList{"10 begin backup 0", "11 end backup 0 ok x", "12 begin import 2",
                                       "13 end import 2 ok", "14 begin update 1", "15 end update 1 ok",
                                       "16 begin restore 0 y", "17 end restore 0 ok"}
            << QList<int>{0, 0, 0, 2, 0, 0} << true;
        QTest::newRow("stopped in a restore, data neither old nor restored")
            << QList<int>{10, 0} << 0 << -1 << QList<int>{} << false
            << importOne + QStringList{"10 begin backup 0", "11 end backup 0 ok aa", "16 begin restore 0 bb"}
            << QList<int>{0, 0, 0, 0, 1, 0} << true;
        QTest::newRow("a step reported failure") << QList<int>{0, 0} << 0 << -1 << QList<int>{} << false
                                                 << QStringList{"0 start 1", "5 begin import 1", "6 message 错误",
                                                                "7 end import 1 fail"}
                                                 << QList<int>{0, 0, 0, 0, 0, 1} << true;
        QTest::newRow("damaged file") << QList<int>{10, 0} << 0 << -1 << QList<int>{} << true << importOne
                                      << QList<int>{0, 0, 0, 0, 0, 0} << false;
    }
    void checkerFindsFaults()
    {
        QFETCH(QList<int>, batchRows);
        QFETCH(int, keptVersion);
        QFETCH(int, keptMixedFrom);
        QFETCH(QList<int>, inserts);
        QFETCH(bool, damaged);
        QFETCH(QStringList, log);
        QFETCH(QList<int>, expected);
        QFETCH(bool, whole);

        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        for (int b = 0; b < batchRows.size(); ++b)
            addContacts(b + 1, batchRows.at(b));
        addRecord(SaveKind::Update, keptVersion, keptMixedFrom);
        for (int k : inserts)
            addRecord(SaveKind::Insert, k);
        // Enough rows that the file has pages past the first few.
        if (damaged)
            addContacts(9, 300);
        platform::sql::closeAllConnections();
        const QString data = home.file(QStringLiteral("data.mdb"));
        if (damaged)
            damage(data);
        const QString logFile = home.path() + QStringLiteral("/steps.log");
        QFile f(logFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(log.join('\n').toUtf8() + '\n');
        f.close();

        RunShape shape;
        shape.rows = 10;
        shape.savesPerPhase = 1;
        const RunCheck r = CheckRun(data, home.file(QStringLiteral("无.DVT")), kKey, logFile, shape);
        QCOMPARE(r.opened && r.intact, whole);
        if (!whole)
            return;
        const QList<int> got = {r.partialImports, r.partialSaves, r.lostWrites,
                                r.strayWrites,    r.mixedRestores, r.failedSteps};
        QVERIFY2(got == expected, qPrintable(r.faults.join(QStringLiteral("; "))));
    }

    // The helper is stopped with SIGKILL at points spread over its run, and
    // several times inside the backup and the restore.
    void hardStops()
    {
        QVERIFY(helperBuilt());
        QTemporaryDir work;
        Plan plan;
        plan.helper = QStringLiteral(HARDSTOP_HELPER);
        plan.work = work.path();
        plan.shape.rows = 2000;
        plan.shape.savesPerPhase = 3;
        plan.kills = 24;
        plan.aimedKills = 3;
        plan.seed = 23;
        plan.note = [](const QString &t) { qInfo().noquote() << t; };
        const Figures f = RunCampaign(plan);
        qInfo().noquote() << f.summary();
        QVERIFY2(!f.setupFailed, qPrintable(f.faults.join('\n')));
        QVERIFY2(f.kills >= plan.kills, qPrintable(f.summary()));
        // Stops inside the steps that replace whole files did happen.
        QVERIFY2(f.killsByStep.value(QStringLiteral("backup")) > 0, qPrintable(f.summary()));
        QVERIFY2(f.killsByStep.value(QStringLiteral("restore")) > 0, qPrintable(f.summary()));
        QVERIFY2(f.clean(), qPrintable(f.faults.join('\n')));
        // The measuring run and every stopped run were checked.
        QCOMPARE(f.filesChecked, f.runs);
    }

    // A writer of whole files killed at random moments leaves nothing a
    // user could take for a file of theirs beside the file it writes or in
    // the data folder, and after the next save there and the hub's next
    // start nothing at all.
    void killedWritesLeaveNothing_data()
    {
        QTest::addColumn<WriteKind>("kind");
        QTest::addColumn<int>("rows");
        QTest::newRow("CSV export") << WriteKind::Csv << 12000;
        QTest::newRow("workbook export") << WriteKind::Workbook << 5000;
        QTest::newRow("backup") << WriteKind::Backup << 5000;
        QTest::newRow("restore") << WriteKind::Restore << 5000;
    }
    void killedWritesLeaveNothing()
    {
        QFETCH(WriteKind, kind);
        QFETCH(int, rows);
        QVERIFY(helperBuilt());
        QTemporaryDir work;
        KilledWritesPlan plan;
        plan.helper = QStringLiteral(HARDSTOP_HELPER);
        plan.work = work.path();
        plan.kind = kind;
        plan.rows = rows;
        plan.kills = 8;
        plan.seed = 65 + int(kind);
        plan.note = [](const QString &t) { qInfo().noquote() << t; };
        const KilledWritesFigures f = RunKilledWrites(plan);
        qInfo().noquote() << f.summary();
        QVERIFY2(!f.setupFailed, qPrintable(f.faults.join('\n')));
        // Enough of the kills stopped a write half-way to show anything.
        QVERIFY2(f.inside >= plan.kills / 2, qPrintable(f.summary()));
        QVERIFY2(f.clean(), qPrintable(f.faults.join('\n')));
    }

    // Two programs write the shared file at once, each many small saves and
    // one large import: every row either reports is there. When one of them
    // is killed inside its import, the other loses nothing and the killed
    // one's import is there whole or not at all.
    void twoWriters_data()
    {
        QTest::addColumn<int>("stopMs");
        QTest::newRow("both run to the end") << -1;
        QTest::newRow("the second killed inside its import") << 40;
    }
    void twoWriters()
    {
        QFETCH(int, stopMs);
        QVERIFY(helperBuilt());
        QTemporaryDir work;
        WriterPlan plan;
        plan.helper = QStringLiteral(HARDSTOP_HELPER);
        plan.work = work.path();
        plan.smallSaves = 150;
        // An import long enough that the kill 40 ms into it lands inside it
        // on a quick machine too.
        plan.bigRows = 20000;
        plan.stopLastAfterImportMs = stopMs;
        const WriterFigures f = RunTwoWriters(plan);
        qInfo().noquote() << f.summary();
        QVERIFY2(f.clean(), qPrintable(f.faults.join('\n')));
        QCOMPARE(f.stopped, stopMs >= 0);
        QVERIFY2(f.overlapMs > 0, "the writers never wrote at the same time");
        if (f.stopped) {
            QCOMPARE(f.stoppedIn, QStringLiteral("import"));
            QVERIFY(f.savesReported >= plan.smallSaves + plan.smallSaves / 2);
        } else {
            QCOMPARE(f.savesReported, plan.writers * plan.smallSaves);
            QCOMPARE(f.importRowsFound, plan.writers * plan.bigRows);
        }
    }
};

QTEST_GUILESS_MAIN(TstHardStop)
#include "tst_hardstop.moc"
