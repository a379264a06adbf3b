/*
 * Tests the suite's database layer against throwaway homes: date text in SQL, single-value
 * lookups, table and field checks, recordsets, record saving, field upgrades, and how files are
 * keyed, journaled and left on disk. Most tests build a fresh testing::TempHome, seed the shared
 * database with makeSharedDatabase, and use a MessageRecorder to compare the messages shown to the
 * user. Any test that reads file bytes or hands a file to the sqlcipher shell first calls
 * closeAllConnections, because the layer keeps its connections open between calls. The helpers in
 * the anonymous namespace make keyed documents and read a copy of the main file alone, so a change
 * held only in a side log does not show.
 */
#include "common/database.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "testing/testsupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace mosvel;
namespace sql = platform::sql;

namespace {

// Returns the "<missing>" marker when the file cannot be opened, so a vanished file never compares
// equal to the bytes of an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// What the engine left beside a file.
QStringList sideFiles(const QString &path)
{
    // An empty result means the main file stands alone, with no write-ahead log, shared-memory
    // index or rollback journal beside it.
    QStringList found;
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        if (QFile::exists(path + suffix))
            found << QString::fromLatin1(suffix);
    return found;
}

// A keyed file with one table, made as the suite makes its files.
bool makeDocument(const QString &path, bool writeAheadLog)
{
    QString error;
    // Uses the same key that the tests later give the shell and rowsOfCopy. On failure c is empty
    // and error is filled, but only false reaches the caller.
    auto c = platform::sql::Connection::create(path, "46382417", &error);
    return c && c->exec("CREATE TABLE 记录 (ID INTEGER PRIMARY KEY, 内容 TEXT)").ok
           && c->exec("INSERT INTO 记录 (内容) VALUES ('旧')").ok
           && (!writeAheadLog || c->exec("PRAGMA journal_mode=WAL").value(0, 0).toString() == "wal");
}

// The rows of the file alone, copied into a folder of its own and read there.
QStringList rowsOfCopy(const QString &path)
{
    // c is declared after dir, so it is destroyed first. The connection is closed before the
    // temporary folder and the copy are removed.
    QTemporaryDir dir;
    const QString copy = dir.filePath("copy.dat");
    // Only the main file is copied, and any -wal file stays behind. Rows committed only to a log
    // are therefore missing from the result.
    if (!QFile::copy(path, copy))
        return {"<no copy>"};
    QString error;
    auto c = platform::sql::Connection::open(copy, "46382417", &error);
    // A failure comes back as a single marker row, so a QCOMPARE failure prints the reason next to
    // the expected rows.
    if (!c)
        return {"<" + error + ">"};
    QStringList rows;
    for (const QVariantList &row : c->exec("SELECT 内容 FROM 记录 ORDER BY ID").rows)
        rows << row.value(0).toString();
    return rows;
}

} // namespace

// Each private slot is run as a test by QtTest. A slot ending in _data supplies the rows for the
// slot of the same name, and that slot reads them with QFETCH.
class TstDatabase : public QObject {
    Q_OBJECT
private slots:
    void sqlDateText_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // The rows expect 下午 to add 12 to the hour (3:05 becomes 15:05, 11:59 becomes 23:59)
        // except at 12. 上午 keeps the hour except that 12 becomes 0. The marker and the space
        // before it are dropped, and every # literal in the statement is rewritten.
        QTest::newRow("afternoon") << "SELECT * FROM t WHERE d<#2011-4-2 下午 3:05:00#"
                                   << "SELECT * FROM t WHERE d<#2011-4-2 15:05:00#";
        QTest::newRow("morning") << "#2011-4-2 上午 9:05:00#" << "#2011-4-2 9:05:00#";
        QTest::newRow("late evening") << "#2011-4-2 下午 11:59:59#" << "#2011-4-2 23:59:59#";
        QTest::newRow("noon stays 12") << "#2011-4-2 下午 12:30:00#" << "#2011-4-2 12:30:00#";
        QTest::newRow("midnight hour is 0") << "#2011-4-2 上午 12:05:00#" << "#2011-4-2 0:05:00#";
        QTest::newRow("every literal") << "d>#2011-4-2 下午 1:00:00# AND d<#2011-4-3 下午 2:00:00#"
                                       << "d>#2011-4-2 13:00:00# AND d<#2011-4-3 14:00:00#";
        QTest::newRow("mixed") << "a=#2011-4-2 上午 8:00:00# OR b=#2011-4-2 下午 8:00:00#"
                               << "a=#2011-4-2 8:00:00# OR b=#2011-4-2 20:00:00#";
        // 下午 is left untouched when no #-closed time follows it, or when nothing like a time
        // follows it. A bare 上午 is still removed with its leading space, as the "morning without
        // time" row shows.
        QTest::newRow("no hash after colon") << "x=' 下午 3:05'" << "x=' 下午 3:05'";
        QTest::newRow("no colon") << "Con=' 下午 好' #" << "Con=' 下午 好' #";
        QTest::newRow("morning without time") << "a 上午 b" << "a b";
        QTest::newRow("plain") << "SELECT 1" << "SELECT 1";
    }
    void sqlDateText()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(SqlDateText(in), out);
    }

    void lookupValue_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QVariant>("key");
        QTest::addColumn<QString>("keyField");
        QTest::addColumn<QString>("resultField");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<QStringList>("messages");
        // The apostrophe row shows that the key is bound rather than spliced into the text. A miss
        // gives an empty value and no message. An unknown field or table shows one message quoting
        // the statement with bracketed names and a ? placeholder.
        QTest::newRow("numeric key") << "便笺" << QVariant(2) << "ID" << "Tit" << QVariant("second") << QStringList();
        QTest::newRow("text key") << "参数" << QVariant("列宽：MSF") << "Var" << "Con" << QVariant("1〗★〖2")
                                  << QStringList();
        QTest::newRow("apostrophe") << "参数" << QVariant("O'Brien") << "Var" << "Con" << QVariant("quoted")
                                    << QStringList();
        QTest::newRow("no match") << "参数" << QVariant("absent") << "Var" << "Con" << QVariant("") << QStringList();
        QTest::newRow("unknown field") << "参数" << QVariant("absent") << "Nope" << "Con" << QVariant("")
                                       << QStringList{"数据库打开错误(SELECT [Con] FROM [参数] WHERE [Nope]=? LIMIT 1)！"};
        QTest::newRow("unknown table") << "没有的表" << QVariant(1) << "ID" << "Tit" << QVariant("")
                                       << QStringList{"数据库打开错误(SELECT [Tit] FROM [没有的表] WHERE [ID]=? LIMIT 1)！"};
    }
    void lookupValue()
    {
        QFETCH(QString, table);
        QFETCH(QVariant, key);
        QFETCH(QString, keyField);
        QFETCH(QString, resultField);
        QFETCH(QVariant, expected);
        QFETCH(QStringList, messages);
        // Each data row gets a fresh home, so the two notes inserted below are the only ones. The
        // numeric-key row expects them to get IDs 1 and 2.
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(ExecuteSql("INSERT INTO 便笺(Tit) VALUES ('first'),('second')"));
        QVERIFY(ExecuteSql("INSERT INTO 参数(Var,Con) VALUES (?,?)", {"列宽：MSF", "1〗★〖2"}));
        QVERIFY(ExecuteSql("INSERT INTO 参数(Var,Con) VALUES (?,?)", {"O'Brien", "quoted"}));
        testing::MessageRecorder msgs;
        // The values are compared as strings, so an invalid QVariant and an empty string count as
        // equal here.
        QCOMPARE(LookupValue(table, key, keyField, resultField).toString(), expected.toString());
        QCOMPARE(msgs.texts, messages);
    }

    void lookupValueTellsADamagedTable()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(ExecuteSql("INSERT INTO 参数(Var,Con) VALUES (?,?)", {"整点报时设置", "False"}));
        // The table's pages are lost: its names are known, its rows unreadable.
        platform::sql::closeAllConnections();
        {
            QString error;
            // The file is opened with the key the layer itself derives for the current binding.
            // Pointing the table's root page far past the file keeps its columns listed while its
            // rows cannot be read.
            auto c = platform::sql::Connection::open(CurrentDb().path, DatabaseKey(CurrentDb()), &error);
            QVERIFY2(c, qPrintable(error));
            QVERIFY(c->exec("PRAGMA writable_schema=ON").ok);
            QVERIFY(c->exec("UPDATE sqlite_master SET rootpage=99999 WHERE type='table' AND name='参数'").ok);
        }
        // The field list is still readable, so the failure below comes from reading rows, not from
        // resolving the names.
        QVERIFY(TableFields("参数").contains("Con"));
        testing::MessageRecorder msgs;
        // "" alone would read as "on" for this setting.
        QCOMPARE(LookupValue("参数", "整点报时设置", "Var", "Con").toString(), QString());
        QCOMPARE(msgs.texts, QStringList{"数据库打开错误(SELECT [Con] FROM [参数] WHERE [Var]=? LIMIT 1)！"});
    }

    void tableExistsIsExact_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::newRow("contacts") << "通讯录" << true;
        QTest::newRow("settings") << "参数" << true;
        QTest::newRow("other name") << "定时器X" << false;
        // Names are compared exactly: the engine's own schema table in another case is not found,
        // and an empty name is never found.
        QTest::newRow("latin case") << "sqlite_MASTER" << false;
        QTest::newRow("empty") << "" << false;
    }
    void tableExistsIsExact()
    {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        // Every data row also checks a table the test makes itself, in the exact case and in lower
        // case.
        QVERIFY(ExecuteSql("CREATE TABLE Tasks (ID INTEGER)"));
        QCOMPARE(TableExists(name), exists);
        QVERIFY(TableExists("Tasks"));
        QVERIFY(!TableExists("tasks"));
    }

    void executeSqlFailsQuietly()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        testing::MessageRecorder msgs;
        // ExecuteSql returns false for a missing table or text that is not SQL without showing any
        // message, unlike OpenRecordset and LookupValue.
        QVERIFY(!ExecuteSql("INSERT INTO NoSuchTable VALUES (1)"));
        QVERIFY(!ExecuteSql("THIS IS NOT SQL"));
        QVERIFY(msgs.texts.isEmpty());
        // A bound delete that matches no row still counts as success.
        QVERIFY(ExecuteSql("DELETE FROM 参数 WHERE Var=?", {"x"}));
    }

    void openRecordsetShowsQueryError()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        testing::MessageRecorder msgs;
        // The message quotes the failing statement in full.
        Recordset rs = OpenRecordset("SELECT * FROM 没有的表");
        QVERIFY(!rs.isOpen());
        QCOMPARE(msgs.texts, QStringList{"数据库打开错误(SELECT * FROM 没有的表)！"});
        // rs is reused after the failed open. The seeded settings hold exactly one 工作记录 row, whose
        // Con includes "Rem,".
        rs = OpenRecordset("SELECT * FROM 参数 WHERE Var=?", {"工作记录"});
        QVERIFY(rs.isOpen());
        QCOMPARE(rs.RecordCount(), 1);
        QVERIFY(rs.Field("Con").toString().contains("Rem,"));
        // CloseRecordset leaves the same object closed, as the next check shows.
        CloseRecordset(rs);
        QVERIFY(!rs.isOpen());
    }

    void sharedDatabaseIsEncryptedAndOpensWithTheTool()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        const QString file = home.file("data.mdb");
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A plain SQLite file begins with the "SQLite format 3" header. Its absence shows that the
        // first page is encrypted.
        QVERIFY(!f.read(16).startsWith("SQLite format 3"));
        f.close();
        // The shell needs the file free of the suite's open connections.
        platform::sql::closeAllConnections();
        QProcess tool;
        tool.start("sqlcipher", {file});
        QVERIFY(tool.waitForStarted());
        // The shell reads commands from standard input: the key is set before the first read, and
        // .quit ends the session. closeWriteChannel then signals end of input.
        tool.write("PRAGMA key='46382417';\nSELECT count(*) FROM 参数 WHERE Var='通讯录';\n.quit\n");
        tool.closeWriteChannel();
        QVERIFY(tool.waitForFinished());
        // A count of 1 shows that the seeded settings row can be read with that key outside the
        // suite.
        QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()).trimmed(), QString("1"));
    }

    void wrongKeyShowsMessagesAndChangesNothing()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        platform::sql::closeAllConnections();
        QFile f(home.file("data.mdb"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The hash taken before the failed attempt is compared at the end to show that not a byte
        // of the file changed.
        const QByteArray before = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
        f.close();
        // The settings now hold a key other than the one the file was made with.
        platform::setSuiteSetting("Database/Password", "00000000");
        testing::MessageRecorder msgs;
        QVERIFY(!OpenConnection());
        // Why, on the next lines: the key (or the file) is not the right one,
        // and where the key is set. Said once: the queries that fail after
        // it for the same reason add nothing.
        QVERIFY(!OpenRecordset("SELECT * FROM 参数").isOpen());
        QVERIFY(!ExecuteSql("DELETE FROM 参数"));
        // Exactly one message is expected for the three failing calls. It names the database file
        // and the settings file, and it quotes neither key.
        QCOMPARE(msgs.texts, QStringList{QStringLiteral("无法建立数据库连接！\n%1 不是本软件的数据库，或者数据库的密钥不对。\n"
                                                        "数据库的密钥是设置文件 %2 中的 Database/Password，"
                                                        "必须是建立该文件时所用的密钥。")
                                             .arg(home.file("data.mdb"), platform::suiteSettingsFile())});
        // Neither the wrong key nor the right one may appear in any message shown.
        for (const QString &t : msgs.texts)
            QVERIFY(!t.contains("00000000") && !t.contains("46382417"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256), before);
    }

    // A document (any file but the shared database) is one whole file after
    // every write, while the connection stays open: a copy of the file alone
    // holds the change and nothing is left beside it. A document an older
    // version left in write-ahead mode is made whole by its next save. The
    // shared database keeps its log, which lets the programs write at once.
    void documentsStayWhole_data()
    {
        // shared chooses the shared binding or a plain document. storedInLog first puts the
        // document in write-ahead mode. inTransaction chooses RunInTransaction or a single
        // ExecuteSql. mode is the journal mode expected afterwards.
        QTest::addColumn<bool>("shared");
        QTest::addColumn<bool>("storedInLog");
        QTest::addColumn<bool>("inTransaction");
        QTest::addColumn<QString>("mode");
        QTest::newRow("document, transaction") << false << false << true << "delete";
        QTest::newRow("document, single statement") << false << false << false << "delete";
        QTest::newRow("document left in the log") << false << true << true << "delete";
        QTest::newRow("shared database") << true << false << true << "wal";
    }
    void documentsStayWhole()
    {
        QFETCH(bool, shared);
        QFETCH(bool, storedInLog);
        QFETCH(bool, inTransaction);
        QFETCH(QString, mode);
        testing::TempHome home;
        // The shared row keeps SharedDb's settings but moves the path into the temporary home. A
        // default-built DbBinding stands for a document.
        DbBinding b = shared ? SharedDb() : DbBinding();
        b.path = home.file(shared ? "data.mdb" : "账本.dat");
        QVERIFY(makeDocument(b.path, storedInLog));
        // Closing here makes the write below open the file through the layer's own connection.
        platform::sql::closeAllConnections();
        const auto write = [&](sql::Connection &c) {
            return c.exec("INSERT INTO 记录 (内容) VALUES ('新')").ok;
        };
        if (inTransaction)
            QVERIFY(RunInTransaction(b, write));
        else
            QVERIFY(ExecuteSql(b, "INSERT INTO 记录 (内容) VALUES ('新')"));
        // The connection is still open, as it stays for the whole session.
        Connection c = OpenConnection(b, true);
        QVERIFY(c);
        // Documents report "delete" even when they were created in WAL mode, so the save switched
        // them back. The shared database stays in "wal".
        QCOMPARE(c->exec("PRAGMA journal_mode").value(0, 0).toString(), mode);
        if (!shared) {
            // Checked while the connection is still open: no side file exists, and a copy of the
            // main file alone already holds the new row.
            QCOMPARE(sideFiles(b.path), QStringList());
            QCOMPARE(rowsOfCopy(b.path), QStringList({"旧", "新"}));
        }
    }

    // A new key, the way the README gives it: with every program closed,
    // the sqlcipher shell opens the file with its key and re-keys it; with
    // the new key in the settings the suite reads and writes the file again
    // (the shared file in its write-ahead log too), and the old key no longer
    // opens it.
    void fileRekeyedByTheShellOpensWithTheNewKey_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::newRow("shared data.mdb") << true;
        QTest::newRow("a document (project file, PAR.DAT, D_S.MDB)") << false;
    }
    void fileRekeyedByTheShellOpensWithTheNewKey()
    {
        QFETCH(bool, shared);
        testing::TempHome home;
        DbBinding b = shared ? SharedDb() : DbBinding();
        b.path = home.file(shared ? "data.mdb" : "PAR.DAT");
        // Each row starts in rollback mode. The layer's own write below then puts the file into
        // the state the suite leaves it in, WAL for the shared file.
        QVERIFY(makeDocument(b.path, false));
        platform::sql::closeAllConnections();
        QVERIFY(ExecuteSql(b, "INSERT INTO 记录 (内容) VALUES ('新')"));
        // The shell must be the only process using the file while it changes the key.
        platform::sql::closeAllConnections();

        QProcess shell;
        shell.start("sqlcipher", {b.path});
        QVERIFY(shell.waitForStarted());
        // rekey rewrites the file under the new key, and the old key no longer opens it
        // afterwards.
        shell.write("PRAGMA key='46382417';\nPRAGMA rekey='13572468';\n.quit\n");
        shell.closeWriteChannel();
        QVERIFY(shell.waitForFinished());
        QCOMPARE(shell.exitCode(), 0);
        QCOMPARE(shell.readAllStandardError(), QByteArray());

        testing::MessageRecorder messages;
        platform::setSuiteSetting("Database/Password", "13572468");
        QVERIFY(ExecuteSql(b, "INSERT INTO 记录 (内容) VALUES ('再')"));
        const Recordset rs = OpenRecordset(b, "SELECT 内容 FROM 记录 ORDER BY ID");
        // Three rows are expected: 旧 from makeDocument, 新 from before the re-key, and 再 written
        // under the new key.
        QCOMPARE(rs.RecordCount(), 3);
        QCOMPARE(rs.value(2, "内容").toString(), QStringLiteral("再"));
        QCOMPARE(messages.texts, QStringList());
        platform::sql::closeAllConnections();
        QString error;
        // Opening directly with the old key must now fail.
        QVERIFY(!platform::sql::Connection::open(b.path, "46382417", &error));
    }

    // Opening a document and reading it changes not a byte of it, and
    // leaves nothing beside it; a file that is no database (an empty one)
    // stays as it was after the failed read.
    void openingChangesNothing_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::newRow("document") << false;
        QTest::newRow("empty file") << true;
    }
    void openingChangesNothing()
    {
        QFETCH(bool, empty);
        testing::TempHome home;
        DbBinding b;
        b.path = home.file("项目.pro");
        // Opening the file WriteOnly creates it with zero bytes; f closes at the end of the block.
        if (empty) {
            QFile f(b.path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(makeDocument(b.path, false));
        }
        platform::sql::closeAllConnections();
        const QByteArray before = fileBytes(b.path);
        testing::MessageRecorder messages;
        const Recordset rs = OpenRecordset(b, "SELECT 内容 FROM 记录");
        // The empty file is not a database, so the read fails, but the file must not be turned
        // into one.
        QCOMPARE(rs.isOpen(), !empty);
        QCOMPARE(fileBytes(b.path), before);
        QCOMPARE(sideFiles(b.path), QStringList());
        platform::sql::closeAllConnections();
        // Checked again after closing, because closing a connection could also write to the file
        // or leave something beside it.
        QCOMPARE(fileBytes(b.path), before);
        QCOMPARE(sideFiles(b.path), QStringList());
    }

    // No database is made here, so data.mdb does not exist. The query must fail with exactly one
    // message without creating the file.
    void missingDatabaseIsNotCreatedByAQuery()
    {
        testing::TempHome home;
        testing::MessageRecorder msgs;
        QVERIFY(!OpenRecordset("SELECT * FROM 参数").isOpen());
        QVERIFY(!QFile::exists(home.file("data.mdb")));
        QCOMPARE(msgs.texts.size(), 1);
    }

    void seedAddsTablesMissingFromAnOlderFile()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        // Dropping a seeded table stands in for a file made before that table existed.
        QVERIFY(ExecuteSql("DROP TABLE 日历备注"));
        QVERIFY(!TableExists("日历备注"));
        QVERIFY(EnsureSharedDatabase());
        QVERIFY(TableExists("日历备注"));
        // The settings rows are not seeded twice.
        QCOMPARE(OpenRecordset("SELECT * FROM 参数 WHERE Var='通讯录'").RecordCount(), 1);
    }

    // ID 1 exists, so it is updated. ID 40 and ID 0 name no row, so a new row is inserted and gets
    // ID 2. Field names are matched regardless of case. Unknown fields or tables and mismatched
    // value counts are refused before anything is written, and the triggers below make the engine
    // itself refuse a 'blocked' title.
    void saveRecordFields_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<qlonglong>("id");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("inserted");
        QTest::addColumn<qlonglong>("savedId");
        QTest::addColumn<QString>("reason");  // part of the reason; "" when saved
        QTest::addColumn<int>("rows");         // rows of 便笺 afterwards
        QTest::addColumn<QString>("title");    // Tit of the saved row, or of row 1 when refused
        const QStringList tit = {"Tit"};
        QTest::newRow("update existing") << "便笺" << 1LL << QStringList{"Tit", "Con"} << QVariantList{"changed", "two"}
                                         << true << false << 1LL << "" << 1 << "changed";
        QTest::newRow("field in another case") << "便笺" << 1LL << QStringList{"tit"} << QVariantList{"lower"} << true
                                               << false << 1LL << "" << 1 << "lower";
        QTest::newRow("update without fields") << "便笺" << 1LL << QStringList{} << QVariantList{} << true << false << 1LL
                                               << "" << 1 << "first";
        QTest::newRow("insert when the ID names none") << "便笺" << 40LL << tit << QVariantList{"new"} << true << true
                                                       << 2LL << "" << 2 << "new";
        QTest::newRow("insert with defaults") << "便笺" << 0LL << QStringList{} << QVariantList{} << true << true << 2LL
                                              << "" << 2 << "";
        QTest::newRow("value with quote is bound") << "便笺" << 1LL << tit << QVariantList{"O'Brien"} << true << false
                                                   << 1LL << "" << 1 << "O'Brien";
        QTest::newRow("unknown field refused") << "便笺" << 1LL << QStringList{"Tit", "Nope"} << QVariantList{"x", "y"}
                                               << false << false << 0LL << "Nope" << 1 << "first";
        QTest::newRow("unknown table refused") << "便笺X" << 1LL << tit << QVariantList{"x"} << false << false << 0LL
                                               << "便笺X" << 1 << "first";
        QTest::newRow("table name with SQL refused") << "便笺 WHERE 1;--" << 1LL << tit << QVariantList{"x"} << false
                                                     << false << 0LL << "no such table" << 1 << "first";
        QTest::newRow("values must match fields") << "便笺" << 1LL << QStringList{"Tit", "Con"} << QVariantList{"x"}
                                                  << false << false << 0LL << "values" << 1 << "first";
        QTest::newRow("engine refuses an insert") << "便笺" << 40LL << tit << QVariantList{"blocked"} << false << false
                                                  << 0LL << "blocked title" << 1 << "first";
        QTest::newRow("engine refuses an update") << "便笺" << 1LL << tit << QVariantList{"blocked"} << false << false
                                                  << 0LL << "blocked title" << 1 << "first";
    }
    void saveRecordFields()
    {
        QFETCH(QString, table);
        QFETCH(qlonglong, id);
        QFETCH(QStringList, fields);
        QFETCH(QVariantList, values);
        QFETCH(bool, ok);
        QFETCH(bool, inserted);
        QFETCH(qlonglong, savedId);
        QFETCH(QString, reason);
        QFETCH(int, rows);
        QFETCH(QString, title);
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        // This is the only row before the save: ID 1, Tit 'first', Con 'one'.
        QVERIFY(ExecuteSql("INSERT INTO 便笺(Tit, Con) VALUES ('first', 'one')"));
        for (const char *when : {"INSERT", "UPDATE"}) {
            // %1 fills in both the trigger name and the event, giving refuse_INSERT and
            // refuse_UPDATE.
            QVERIFY(ExecuteSql(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON 便笺 WHEN NEW.Tit='blocked' "
                                              "BEGIN SELECT RAISE(ABORT, 'blocked title'); END")
                                   .arg(when)));
        }
        testing::MessageRecorder msgs;

        const SavedRecord saved = SaveRecordFields(table, id, fields, values);

        QCOMPARE(saved.ok, ok);
        QCOMPARE(saved.inserted, inserted);
        QCOMPARE(saved.id, savedId);
        if (reason.isEmpty())
            QVERIFY2(saved.reason.isEmpty(), qPrintable(saved.reason));
        else
            QVERIFY2(saved.reason.contains(reason), qPrintable(saved.reason));
        QCOMPARE(OpenRecordset("SELECT ID FROM 便笺").RecordCount(), rows);
        // The title is read at the saved ID, or at row 1 when the save was refused. For example,
        // the insert with ID 40 is read back from row 2.
        QCOMPARE(LookupValue("便笺", ok ? savedId : 1LL, "ID", "Tit").toString(), title);
        // Row 1's Con becomes "two" only in the "update existing" row. Every refused save leaves
        // it as "one".
        QCOMPARE(LookupValue("便笺", 1LL, "ID", "Con").toString(), ok && id == 1 && fields.contains("Con") ? "two" : "one");
        QVERIFY(TableExists("参数"));
        // SaveRecordFields reports problems only through saved.reason and never shows a message.
        QVERIFY(msgs.texts.isEmpty());
    }

    // A field added to rows already there comes with its values or not at
    // all: when filling it fails, the table is left as it was, so the next
    // start tries the upgrade again instead of keeping an empty field.
    void addFilledField_data()
    {
        // value is the expression used to fill the new field: "?" binds params, "rowid" copies
        // each row's id, and "" leaves the default. With updates refused, "" still succeeds, while
        // "rowid" fails and leaves no field. An existing field returns false and keeps its values.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<bool>("refuseUpdates");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QVariantList>("values");   // the field in rows 1-3; empty: the field is not there
        QTest::newRow("bound value") << "便笺" << "Stamp" << "?" << QVariantList{"2026-01-02 03:04:05"} << false << true
                                     << QVariantList{"2026-01-02 03:04:05", "2026-01-02 03:04:05", "2026-01-02 03:04:05"};
        QTest::newRow("numbered from the row ids") << "便笺" << "Seq" << "rowid" << QVariantList{} << false << true
                                                   << QVariantList{1LL, 2LL, 3LL};
        QTest::newRow("left at its default") << "便笺" << "Seq" << "" << QVariantList{} << true << true
                                             << QVariantList{QVariant(), QVariant(), QVariant()};
        QTest::newRow("filling refused: no field") << "便笺" << "Seq" << "rowid" << QVariantList{} << true << false
                                                   << QVariantList{};
        QTest::newRow("field already there") << "便笺" << "Tit" << "rowid" << QVariantList{} << false << false
                                             << QVariantList{"a", "b", "c"};
        QTest::newRow("unknown table") << "便笺X" << "Seq" << "rowid" << QVariantList{} << false << false
                                       << QVariantList{};
    }
    void addFilledField()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QVariantList, params);
        QFETCH(bool, refuseUpdates);
        QFETCH(bool, ok);
        QFETCH(QVariantList, values);
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        // Three notes, a, b and c, get IDs 1 to 3.
        for (const char *t : {"a", "b", "c"})
            QVERIFY(ExecuteSql("INSERT INTO 便笺(Tit) VALUES (?)", {QString::fromLatin1(t)}));
        if (refuseUpdates)
            QVERIFY(ExecuteSql("CREATE TRIGGER refuse BEFORE UPDATE ON 便笺 BEGIN SELECT RAISE(ABORT, 'no'); END"));

        // Every row adds the field as INTEGER.
        QCOMPARE(AddFilledField(CurrentDb(), table, field, QStringLiteral("INTEGER"), value, params), ok);

        // FieldOfTable gives the field's name as stored, or empty when it is absent. The lookups
        // then use the stored name.
        const QString stored = FieldOfTable("便笺", field);
        QCOMPARE(!stored.isEmpty(), !values.isEmpty());
        QVariantList got;
        for (qlonglong id = 1; id <= 3 && !stored.isEmpty(); ++id)
            got << LookupValue("便笺", id, "ID", stored);
        // A null first value stands for "left at its default": each row may read back as null or
        // as an empty string.
        if (!values.isEmpty() && values.first().isNull()) {
            for (const QVariant &v : got)
                QVERIFY(v.isNull() || v.toString().isEmpty());
        } else {
            // Values are compared as strings, so a stored 1 matches 1LL.
            QCOMPARE(got.size(), values.size());
            for (int i = 0; i < got.size(); ++i)
                QCOMPARE(got.at(i).toString(), values.at(i).toString());
        }
    }

    void fieldExists()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        // The checks are case-sensitive: MTime is found but mtime is not, and a missing table
        // gives false rather than an error.
        QVERIFY(FieldExists("便笺", "ID"));
        QVERIFY(FieldExists("便笺", "MTime"));
        QVERIFY(!FieldExists("便笺", "mtime"));
        QVERIFY(!FieldExists("便笺", "Nope"));
        QVERIFY(!FieldExists("没有的表", "ID"));
    }

    void lookupValueWhere()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        testing::MessageRecorder messages;
        QVERIFY(ExecuteSql("INSERT INTO 日历备注(DAT,MEM) VALUES(?,?)", {"2011-04-02", "生日"}));
        QVERIFY(ExecuteSql("INSERT INTO 日历备注(DAT,MEM) VALUES(?,NULL)", {"2011-04-03"}));
        // A match returns the stored value.
        QCOMPARE(LookupValueWhere("日历备注", "DAT=?", "MEM", {"2011-04-02"}).toString(), QStringLiteral("生日"));
        const QVariant none = LookupValueWhere("日历备注", "DAT=?", "MEM", {"2011-05-01"});
        // No matching row gives a non-null empty value, while a matching row whose MEM is NULL
        // gives a null QVariant.
        QVERIFY(!none.isNull());
        QCOMPARE(none.toString(), QString());
        QVERIFY(LookupValueWhere("日历备注", "DAT=?", "MEM", {"2011-04-03"}).isNull());
        // A value that would change the statement stays a value.
        QCOMPARE(LookupValueWhere("日历备注", "DAT=?", "MEM", {"x' OR '1'='1"}).toString(), QString());
        // A table name carrying another statement gives an empty value, and 便笺 must still exist
        // afterwards, with no message shown.
        QCOMPARE(LookupValueWhere("日历备注; DROP TABLE 便笺", "DAT=?", "MEM", {"2011-04-02"}).toString(), QString());
        QVERIFY(TableExists("便笺"));
        QVERIFY(messages.texts.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstDatabase)
#include "tst_database.moc"
