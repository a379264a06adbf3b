// 移动数据库 and 数据库更名 stopped by a kill after each change of a name
// they make (the copy put in place, the settings file written, the old file
// removed): the next start finds a whole book where Parameter.dat says, with
// everything it held.
#include "bookkeeping/bookfiles.h"
#include "bookkeeping/financedb.h"
#include "bookkeeping/parameterfile.h"

#include "common/database.h"
#include "platform/sqldb.h"
#include "testing/killpoints.h"
#include "testing/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <cstdio>

using namespace finance;

namespace {

constexpr qint64 kAmount = 12345;

// The child: the program's start reads its settings, then the move.
int runJob(const QStringList &args)
{
    testing::MessageRecorder messages;
    LoadParameterFile();
    mosvel::SetCurrentDb(FinanceDb());
    QString error;
    const BookFileResult r = MoveBook(args.value(1), args.value(2), &error);
    std::printf("move: %d %s\n", int(r), qPrintable(error));
    return r == BookFileResult::Done ? 0 : 1;
}

} // namespace

class TestFinanceMoveKill : public QObject {
    Q_OBJECT
private slots:
    void killedAnywhereTheBookOpens_data()
    {
        QTest::addColumn<QString>("folder");   // of the target, under the data folder ("" = the book's own)
        QTest::addColumn<QString>("fileName"); // of the target
        QTest::newRow("move to another folder") << QStringLiteral("新目录") << QString();
        QTest::newRow("rename in its folder") << QString() << QStringLiteral("改名账本.dat");
    }
    void killedAnywhereTheBookOpens()
    {
        QFETCH(QString, folder);
        QFETCH(QString, fileName);
        bool finished = false;
        for (int n = 1; n <= 40 && !finished; ++n) {
            testing::TempHome home;
            testing::MessageRecorder messages;
            LoadParameterFile();
            QVERIFY(EnsureFinanceDatabase());
            QVERIFY(RunSql(QStringLiteral("INSERT INTO 收支列表(资金库名, 收支科目, 收支金额) VALUES(?, ?, ?)"),
                           {QStringLiteral("现金"), QStringLiteral("工资"), kAmount}).ok);
            const QString book = Parameter(kDatabasePathEntry);
            QVERIFY(SaveParameterFile());
            platform::sql::closeAllConnections();
            QString targetFolder = QFileInfo(book).absolutePath();
            if (!folder.isEmpty()) {
                targetFolder = home.file(folder);
                QVERIFY(QDir().mkpath(targetFolder));
            }
            const QString target =
                PathInFolder(targetFolder, fileName.isEmpty() ? QFileInfo(book).fileName() : fileName);

            const testing::killpoints::ChildEnd end =
                testing::killpoints::runChild({QStringLiteral("move"), book, target}, QStringLiteral("change:%1").arg(n));
            QVERIFY(end.started);
            const QString seen = QStringLiteral("killed after change %1: %2").arg(n).arg(end.output);

            // The next start.
            LoadParameterFile();
            mosvel::SetCurrentDb(FinanceDb());
            const BookCheck check = CheckFinanceDatabase();
            QVERIFY2(check.problem == BookProblem::None, qPrintable(seen + check.message));
            QVERIFY2(RunSql(QStringLiteral("SELECT SUM(收支金额) FROM 收支列表")).value(0, 0).toLongLong() == kAmount,
                     qPrintable(seen));
            if (!end.killed) {
                QVERIFY2(end.exitCode == 0, qPrintable(seen));
                QCOMPARE(Parameter(kDatabasePathEntry), target);
                QVERIFY(!QFileInfo::exists(book));
                finished = true;
            }
        }
        QVERIFY2(finished, "the move never ran to its end");
    }

    // A settings file that cannot be written (here a folder stands at its
    // name) could not name the new place: the move is undone, the book stays
    // where it was and in use.
    void moveUndoneWhenTheSettingsFileCannotBeWritten()
    {
        testing::TempHome home;
        testing::MessageRecorder messages;
        QVERIFY(QDir().mkpath(ParameterFilePath()));
        LoadParameterFile();
        const QString book = home.file(QStringLiteral("账本.dat"));
        QString error;
        QVERIFY2(CreateFinanceDatabase(book, &error), qPrintable(error));
        SwitchBook(book);
        QVERIFY(RunSql(QStringLiteral("INSERT INTO 收支列表(资金库名, 收支科目, 收支金额) VALUES(?, ?, ?)"),
                       {QStringLiteral("现金"), QStringLiteral("工资"), kAmount}).ok);
        QVERIFY(QDir().mkpath(home.file(QStringLiteral("新目录"))));
        const QString target = PathInFolder(home.file(QStringLiteral("新目录")), QStringLiteral("账本.dat"));
        QCOMPARE(MoveBook(book, target), BookFileResult::RecordFailed);
        QVERIFY(QFileInfo::exists(book));
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(Parameter(kDatabasePathEntry), book);
        QCOMPARE(RunSql(QStringLiteral("SELECT SUM(收支金额) FROM 收支列表")).value(0, 0).toLongLong(), kAmount);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (testing::killpoints::isChild(argc, argv))
        return runJob(app.arguments().mid(2));
    TestFinanceMoveKill test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_finance_movekill.moc"
