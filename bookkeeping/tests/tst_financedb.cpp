// The bookkeeping database: creation, the bound filters, the ID column check
// and the user password, on real SQLCipher files.
#include "bookkeeping/financedb.h"
#include "bookkeeping/parameterfile.h"

#include "platform/registry.h"
#include "testing/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace finance;

// Each slot runs against a fresh temporary home and book set up by init, so no rows, parameters or
// password carry over between test functions or data rows.
class TestFinanceDb : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void createsEncryptedBook();
    void missingFolderCreatesNothing();
    void filter_data();
    void filter();
    void badAmountFilterIsRefused();
    void idColumnCheck_data();
    void idColumnCheck();
    void saveAndLoadRecord();
    void changingAVanishedRecordFails();
    void password_data();
    void password();
    void unlockBelongsToOneFile();
    void distinctValues();

private:
    // Builds a Record from the arguments and stores it through SaveRecord, which writes the new id
    // back into the record. A failed save is only logged, so the calling test catches it later
    // through its own checks.
    qint64 add(const QString &account, const QString &subject, qint64 cents, const QDate &date,
               const QString &person = QString(), const QString &item = QString());
    // Holds the temporary home that holds the book file and the parameters; cleanup releases it
    // after the message recorder.
    std::unique_ptr<testing::TempHome> m_home;
    // Collects the texts of user messages, so a test can assert that nothing was shown or that
    // exactly one given text was.
    std::unique_ptr<testing::MessageRecorder> m_messages;
};

void TestFinanceDb::init()
{
    // The order here builds each test's starting state: a new home first, then a recorder for
    // messages, then freshly loaded parameters, then a book opened or created by
    // EnsureFinanceDatabase. The QVERIFY ends the test at once if the book cannot be had.
    m_home = std::make_unique<testing::TempHome>();
    m_messages = std::make_unique<testing::MessageRecorder>();
    LoadParameterFile();
    QVERIFY(EnsureFinanceDatabase());
}

void TestFinanceDb::cleanup()
{
    // Released in the reverse of the order init creates them.
    m_messages.reset();
    m_home.reset();
}

qint64 TestFinanceDb::add(const QString &account, const QString &subject, qint64 cents, const QDate &date,
                          const QString &person, const QString &item)
{
    Record r;
    r.account = account;
    r.subject = subject;
    r.cents = cents;
    r.date = date;
    r.person = person;
    r.item = item;
    QString reason;
    if (!SaveRecord(r, &reason))
        qWarning() << reason;
    return r.id;
}

void TestFinanceDb::createsEncryptedBook()
{
    // In a fresh home the path entry points at 收支记录.dat directly inside the home, as the
    // comparison below requires.
    const QString path = Parameter(kDatabasePathEntry);
    QCOMPARE(path, m_home->file(QStringLiteral("收支记录.dat")));
    QVERIFY(QFile::exists(path));
    // The file is not plain SQLite, and the sqlcipher tool with the key sees the tables.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // A plain SQLite file begins with the 16-byte header "SQLite format 3" plus a NUL, while
    // SQLCipher encrypts the first page too. Reading 16 bytes is therefore enough to tell the two
    // apart.
    QVERIFY(!f.read(16).startsWith("SQLite format 3"));
    f.close();
    QProcess p;
    // Needs the sqlcipher shell on the PATH; if it cannot be started, waitForStarted fails the
    // test.
    p.start(QStringLiteral("sqlcipher"), {path});
    QVERIFY(p.waitForStarted());
    p.write("PRAGMA key='62048153';\nSELECT name FROM sqlite_master WHERE type='table' ORDER BY name;\n.quit\n");
    // Closing the write channel gives the shell end of input, so it ends even without reading
    // .quit.
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(10000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // Each table from FinanceTables must appear in the shell's output, and the whole output is
    // printed when one is missing.
    for (const QString &t : FinanceTables())
        QVERIFY2(out.contains(t), qPrintable(out));
    QVERIFY(IsFinanceDatabase(path));
    // Creating the book must not show the user any message.
    QVERIFY(m_messages->texts.isEmpty());
}

void TestFinanceDb::missingFolderCreatesNothing()
{
    // The folder 没有 does not exist under the home, so neither does the file.
    const QString path = m_home->path() + QStringLiteral("/没有/收支记录.dat");
    SetParameter(kDatabasePathEntry, path);
    // The open fails instead of creating the missing folder; the two checks at the end show that
    // neither the folder nor the file appears.
    QVERIFY(!EnsureFinanceDatabase());
    // The message says which file it looked for.
    QCOMPARE(m_messages->texts,
             QStringList{QStringLiteral("无法建立数据库连接！\n找不到设置文件Parameter.dat中指定的账本文件：\n") + path});
    QVERIFY(!QFile::exists(path));
    QVERIFY(!QDir(m_home->path() + QStringLiteral("/没有")).exists());
}

void TestFinanceDb::filter_data()
{
    // The columns follow the field order of RecordFilter: date range, kind, field, value and
    // comparison, then the expected items sorted. In the rows, kind 0 takes all records, 1 the
    // non-negative ones (r1, r3) and 2 the negative ones (r2, r4).
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("comparison");
    QTest::addColumn<QStringList>("items");
    // The year covers the four 2024 records that filter adds; the fifth, dated 2025-01-01, falls
    // outside every row.
    const QDate a(2024, 1, 1), b(2024, 12, 31);
    QTest::newRow("all of the year") << a << b << 0 << "资金库名" << "全部" << "＝" << QStringList{"r1", "r2", "r3", "r4"};
    // A reversed range still selects the whole year, and an empty value matches every account just
    // as 全部 does.
    QTest::newRow("reversed range") << b << a << 0 << "资金库名" << "" << "＝" << QStringList{"r1", "r2", "r3", "r4"};
    QTest::newRow("one day") << QDate(2024, 3, 5) << QDate(2024, 3, 5) << 0 << "资金库名" << "全部" << "＝"
                             << QStringList{"r2"};
    QTest::newRow("income") << a << b << 1 << "资金库名" << "全部" << "＝" << QStringList{"r1", "r3"};
    QTest::newRow("expense") << a << b << 2 << "资金库名" << "全部" << "＝" << QStringList{"r2", "r4"};
    QTest::newRow("account with apostrophe") << a << b << 0 << "资金库名" << "O'Neil's" << "＝" << QStringList{"r3"};
    // The quote text is compared as a literal account name, matches no account and so returns no
    // rows.
    QTest::newRow("injection stays a value") << a << b << 0 << "资金库名" << "x' OR '1'='1" << "＝" << QStringList{};
    // The value is given in yuan and compared in cents: 100 becomes 10000, so r1 (500000) and r3
    // (10000, equal) pass ≥.
    QTest::newRow("amount at least 100") << a << b << 0 << "收支金额" << "100" << "≥" << QStringList{"r1", "r3"};
    QTest::newRow("amount below 0") << a << b << 0 << "收支金额" << "0" << "＜" << QStringList{"r2", "r4"};
    // -30.25 yuan becomes -3025 cents and matches r2 exactly.
    QTest::newRow("amount exact cents") << a << b << 0 << "收支金额" << "-30.25" << "＝" << QStringList{"r2"};
    // The kind and the field test must both hold: income (≥ 0) and amount < 0 cannot both be true,
    // so no row is left.
    QTest::newRow("income and below zero") << a << b << 1 << "收支金额" << "0" << "＜" << QStringList{};
    QTest::newRow("person") << a << b << 0 << "经手人" << "张三" << "＝" << QStringList{"r4"};
}

void TestFinanceDb::filter()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, kind);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, comparison);
    QFETCH(QStringList, items);
    // The item column carries the tags r1 to r4, which the data rows list as expected results.
    add(QStringLiteral("现金"), QStringLiteral("工资"), 500000, QDate(2024, 1, 1), QString(), QStringLiteral("r1"));
    add(QStringLiteral("现金"), QStringLiteral("餐饮"), -3025, QDate(2024, 3, 5), QString(), QStringLiteral("r2"));
    add(QStringLiteral("O'Neil's"), QStringLiteral("奖金"), 10000, QDate(2024, 6, 30), QString(), QStringLiteral("r3"));
    add(QStringLiteral("银行"), QStringLiteral("交通"), -1, QDate(2024, 12, 31), QStringLiteral("张三"), QStringLiteral("r4"));
    add(QStringLiteral("银行"), QStringLiteral("交通"), -100, QDate(2025, 1, 1), QString(), QStringLiteral("next year"));
    RecordFilter f{from, to, kind, field, value, comparison};
    bool ok = false;
    // RecordCondition returns WHERE text with placeholders, plus the values bound to them, in
    // c.values.
    const mosvel::GridFilter c = RecordCondition(f, &ok);
    QVERIFY(ok);
    // With no quote in the text, every user value went into c.values, including the apostrophe and
    // injection rows.
    QVERIFY(!c.text.contains(QLatin1Char('\''))); // every value is bound
    // Sorting by item gives a stable order to compare with the sorted expected list.
    const auto r = RunSql(QStringLiteral("SELECT 收支项目 FROM 收支列表 WHERE ") + c.text + QStringLiteral(" ORDER BY 收支项目"),
                          c.values);
    QVERIFY2(r.ok, qPrintable(r.error));
    QStringList got;
    for (const auto &row : r.rows)
        got << row.value(0).toString();
    QCOMPARE(got, items);
}

void TestFinanceDb::badAmountFilterIsRefused()
{
    RecordFilter f{QDate(2024, 1, 1), QDate(2024, 2, 1), 0, QStringLiteral("收支金额"), QStringLiteral("abc"),
                   QStringLiteral("≥")};
    // ok starts true, so the check below shows that RecordCondition itself cleared it.
    bool ok = true;
    QString reason;
    RecordCondition(f, &ok, &reason);
    QVERIFY(!ok);
    // The refusal reason quotes the bad value.
    QVERIFY(reason.contains(QStringLiteral("abc")));
    // Column names cannot be bound as SQL values, so a field that is not a known column has to be
    // refused whatever the value is.
    f.field = QStringLiteral("ID; DROP TABLE 收支列表");
    f.value = QStringLiteral("1");
    RecordCondition(f, &ok, &reason);
    QVERIFY(!ok);
}

void TestFinanceDb::idColumnCheck_data()
{
    QTest::addColumn<QString>("createSql");
    QTest::addColumn<bool>("addsColumn");
    // An empty createSql keeps the subject table that EnsureFinanceDatabase created, which already
    // has an ID.
    QTest::newRow("has ID") << "" << false;
    QTest::newRow("no ID") << "CREATE TABLE 科目列表 (科目名称 TEXT, 备注 TEXT)" << true;
    // SQLite column names ignore case, so id already counts as the ID column and nothing is added.
    QTest::newRow("lower-case id") << "CREATE TABLE 科目列表 (id INTEGER, 科目名称 TEXT, 备注 TEXT)" << false;
}

void TestFinanceDb::idColumnCheck()
{
    QFETCH(QString, createSql);
    QFETCH(bool, addsColumn);
    if (!createSql.isEmpty()) {
        // The subject table is replaced by the given layout and filled with two rows, so the added
        // ID can be shown to number rows that already exist.
        QVERIFY(RunSql(QStringLiteral("DROP TABLE 科目列表")).ok);
        QVERIFY(RunSql(createSql).ok);
        QVERIFY(RunSql(QStringLiteral("INSERT INTO 科目列表(科目名称) VALUES('a'),('b')")).ok);
    }
    const QStringList before = mosvel::TableFields(FinanceDb(), kSubjectTable);
    EnsureIdColumns();
    // The second call must find the column already there and change nothing, so the count below
    // grows by at most one.
    EnsureIdColumns(); // repeated on every start: nothing more happens
    const QStringList after = mosvel::TableFields(FinanceDb(), kSubjectTable);
    QCOMPARE(after.size(), before.size() + (addsColumn ? 1 : 0));
    if (addsColumn) {
        QVERIFY(FieldExists(kSubjectTable, QStringLiteral("ID")));
        const auto r = RunSql(QStringLiteral("SELECT COUNT(DISTINCT ID) FROM 科目列表"));
        // With two existing rows, two distinct values show that each row got its own ID.
        QCOMPARE(r.value(0, 0).toInt(), 2); // the rows are numbered
    }
    QVERIFY(m_messages->texts.isEmpty());
}

void TestFinanceDb::saveAndLoadRecord()
{
    Record r;
    r.account = QStringLiteral("现金");
    r.item = QStringLiteral("午饭");
    r.subject = QStringLiteral("餐饮");
    // -5050 cents is -50.50 yuan; 2024-02-29 tests that a leap day survives the round trip.
    r.cents = -5050;
    r.date = QDate(2024, 2, 29);
    r.person = QStringLiteral("李四");
    r.remark = QStringLiteral("含'引号");
    QVERIFY(SaveRecord(r));
    // Saving a new record writes the id it received back into r.
    QVERIFY(r.id > 0);
    Record back;
    QVERIFY(LoadRecord(r.id, &back));
    QCOMPARE(back.cents, qint64(-5050));
    QCOMPARE(back.date, QDate(2024, 2, 29));
    QCOMPARE(back.remark, r.remark);
    // Saving a loaded record, which carries its id, changes that row instead of adding another.
    back.cents = 7;
    QVERIFY(SaveRecord(back));
    // typeof shows that the amount is stored as a SQLite integer of cents, not as text or a real.
    QCOMPARE(RunSql(QStringLiteral("SELECT 收支金额, typeof(收支金额) FROM 收支列表 WHERE ID=?"), {r.id}).rows.first(),
             (QVariantList{qint64(7), QStringLiteral("integer")}));
}

void TestFinanceDb::changingAVanishedRecordFails()
{
    Record r;
    // No record with this id exists. A save with an id only changes an existing row, so it fails
    // with a reason and inserts nothing.
    r.id = 999;
    r.cents = 100;
    r.date = QDate(2024, 1, 1);
    QString reason;
    QVERIFY(!SaveRecord(r, &reason));
    QVERIFY(!reason.isEmpty());
    QCOMPARE(RunSql(QStringLiteral("SELECT COUNT(*) FROM 收支列表")).value(0, 0).toInt(), 0);
}

void TestFinanceDb::password_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matches");
    QTest::newRow("right") << "Secret密码" << "Secret密码" << true;
    QTest::newRow("letter case") << "Secret" << "secret" << false;
    QTest::newRow("empty typed") << "Secret" << "" << false;
}

void TestFinanceDb::password()
{
    QFETCH(QString, password);
    QFETCH(QString, typed);
    QFETCH(bool, matches);
    // A fresh book has no password. While none is set, a non-empty old password is WrongOld and
    // only an empty one sets the first password.
    QVERIFY(!HasUserPassword());
    QCOMPARE(ChangeUserPassword(QStringLiteral("wrong"), password), PasswordChange::WrongOld);
    QCOMPARE(ChangeUserPassword(QString(), password), PasswordChange::Done);
    QVERIFY(HasUserPassword());
    QCOMPARE(CheckUserPassword(typed), matches);
    // Stored as a salted hash: neither the text nor its scrambled form is in the row.
    const QString stored = RunSql(QStringLiteral("SELECT 备注 FROM 人员列表 WHERE 人员名称='用户密码'")).value(0, 0).toString();
    QVERIFY(!stored.contains(password));
    // The stored text begins with the name of its scheme, pbkdf2-sha256, followed by $.
    QVERIFY(stored.startsWith(QStringLiteral("pbkdf2-sha256$")));
    // Two books with the same password get different salts.
    QVERIFY(HashPassword(password, "salt-one") != HashPassword(password, "salt-two"));
    // The old password is needed to change it; an empty new one removes it.
    QCOMPARE(ChangeUserPassword(typed + QStringLiteral("x"), QString()), PasswordChange::WrongOld);
    QCOMPARE(ChangeUserPassword(password, QString()), PasswordChange::Done);
    QVERIFY(!HasUserPassword());
    // Removing the password keeps its row, so exactly one remains, and HasUserPassword reads it as
    // no password.
    QCOMPARE(RunSql(QStringLiteral("SELECT COUNT(*) FROM 人员列表 WHERE 人员名称='用户密码'")).value(0, 0).toInt(), 1);
}

void TestFinanceDb::unlockBelongsToOneFile()
{
    UnlockDatabase();
    QVERIFY(DatabaseUnlocked());
    const QString first = Parameter(kDatabasePathEntry);
    // Unlocking is tied to the book path: pointing the entry at another file reads as locked, and
    // pointing it back reads as unlocked again.
    SetParameter(kDatabasePathEntry, m_home->file(QStringLiteral("另一个.dat")));
    QVERIFY(!DatabaseUnlocked());
    SetParameter(kDatabasePathEntry, first);
    QVERIFY(DatabaseUnlocked());
}

void TestFinanceDb::distinctValues()
{
    // The amounts are 0.01, 2.50 and -2.50 yuan; the subjects are a, a and empty.
    add(QStringLiteral("银行"), QStringLiteral("a"), 1, QDate(2024, 1, 1));
    add(QStringLiteral("现金"), QStringLiteral("a"), 250, QDate(2024, 1, 1));
    add(QStringLiteral("现金"), QString(), -250, QDate(2024, 1, 1));
    QCOMPARE(DistinctValues(kRecordTable, QStringLiteral("资金库名")).size(), 2);
    // Duplicates appear once, and the empty subject is left out.
    QCOMPARE(DistinctValues(kRecordTable, QStringLiteral("收支科目")), QStringList{QStringLiteral("a")});
    // Amounts come back as yuan text with two decimals.
    QCOMPARE(DistinctValues(kRecordTable, QStringLiteral("收支金额")),
             (QStringList{QStringLiteral("-2.50"), QStringLiteral("0.01"), QStringLiteral("2.50")}));
    // An unknown field gives an empty list rather than an error.
    QVERIFY(DistinctValues(kRecordTable, QStringLiteral("no such field")).isEmpty());
    QCOMPARE(ChangeUserPassword(QString(), QStringLiteral("p")), PasswordChange::Done);
    // Once a password is set, its row is hidden from the list of person names.
    QVERIFY(!DistinctValues(kPersonTable, QStringLiteral("人员名称")).contains(kPasswordRowName));
}

QTEST_GUILESS_MAIN(TestFinanceDb)
#include "tst_financedb.moc"
