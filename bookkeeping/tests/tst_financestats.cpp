// Balances, monthly totals, composition shares, transfers, imports and book
// file moves over real book files, each checked against its own SQL.
#include "bookkeeping/bookfiles.h"
#include "bookkeeping/financedb.h"
#include "bookkeeping/importer.h"
#include "bookkeeping/parameterfile.h"
#include "bookkeeping/stats.h"
#include "bookkeeping/textfuncs.h"

#include "platform/sqldb.h"
#include "platform/workbook.h"
#include "testing/testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

using namespace finance;

// Each test builds its rows, calls the statistics or import code, and checks the result against
// SQL queries of its own over the same tables.
class TestFinanceStats : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void balances_data();
    void balances();
    void monthlyTotals();
    void compositionShares();
    void transfer_data();
    void transfer();
    void newNamesJoinTheirLists_data();
    void newNamesJoinTheirLists();
    void import_data();
    void import();
    void importWrongSheetSavesNothing();
    void importOfWhatIsNoFileIsRefused_data();
    void importOfWhatIsNoFileIsRefused();
    void importBadAmountSavesNothing();
    void importRefusesIncompleteRows_data();
    void importRefusesIncompleteRows();
    void importNamesRowsLeft_data();
    void importNamesRowsLeft();
    void importOfNothingIsNoSuccess_data();
    void importOfNothingIsNoSuccess();
    void colChange_data();
    void colChange();
    void bookFiles();
    void failedCopyKeepsSource();

private:
    // Inserts straight into 收支列表 with SQL, unlike SaveRecord, so the account, subject and person
    // lists stay as the test left them.
    void add(const QString &account, const QString &subject, qint64 cents, const QDate &date);
    qint64 sql(const QString &text, const QVariantList &values = {});
    std::unique_ptr<testing::TempHome> m_home;
    std::unique_ptr<testing::MessageRecorder> m_messages;
};

void TestFinanceStats::init()
{
    m_home = std::make_unique<testing::TempHome>();
    m_messages = std::make_unique<testing::MessageRecorder>();
    LoadParameterFile();
    QVERIFY(EnsureFinanceDatabase());
}

void TestFinanceStats::cleanup()
{
    m_messages.reset();
    m_home.reset();
}

void TestFinanceStats::add(const QString &account, const QString &subject, qint64 cents, const QDate &date)
{
    // The date goes through DateToStored, the form the library writes, for example "2024-05-01
    // 00:00:00" as the transfer check shows.
    QVERIFY(RunSql(QStringLiteral("INSERT INTO 收支列表(资金库名, 收支科目, 收支金额, 收支日期) VALUES(?, ?, ?, ?)"),
                   {account, subject, cents, DateToStored(date)}).ok);
}

qint64 TestFinanceStats::sql(const QString &text, const QVariantList &values)
{
    return RunSql(text, values).value(0, 0).toLongLong();
}

void TestFinanceStats::balances_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::newRow("March") << QDate(2024, 3, 1) << QDate(2024, 3, 31);
    QTest::newRow("reversed") << QDate(2024, 3, 31) << QDate(2024, 3, 1);
    QTest::newRow("one day on a record") << QDate(2024, 3, 15) << QDate(2024, 3, 15);
    QTest::newRow("before everything") << QDate(2020, 1, 1) << QDate(2020, 2, 1);
}

void TestFinanceStats::balances()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    // The initial amounts are in cents. 空账户 has no records, so both of its balances equal its
    // initial 5.
    QVERIFY(RunSql(QStringLiteral("INSERT INTO 资金库列表(资金库名, 初始额) VALUES('现金', 10000), ('银行', 0), ('空账户', 5)")).ok);
    add(QStringLiteral("现金"), QStringLiteral("工资"), 500000, QDate(2024, 2, 28));
    add(QStringLiteral("现金"), QStringLiteral("餐饮"), -3050, QDate(2024, 3, 1));
    // This large expense drives the cash closing balance below zero.
    add(QStringLiteral("现金"), QStringLiteral("餐饮"), -12345650, QDate(2024, 3, 15));
    // A zero amount counts as income under the ≥ 0 rule in the reference query below.
    add(QStringLiteral("银行"), QStringLiteral("利息"), 0, QDate(2024, 3, 31));
    add(QStringLiteral("银行"), QStringLiteral("工资"), 70001, QDate(2024, 4, 1));
    const QList<AccountBalance> b = AccountBalances(from, to);
    // All three accounts are listed, even the one without records.
    QCOMPARE(b.size(), 3);
    QStringList names;
    for (const AccountBalance &a : b)
        names << a.name;
    QCOMPARE(names, (QStringList{QStringLiteral("银行"), QStringLiteral("空账户"), QStringLiteral("现金")}));
    // AccountBalances accepts the range in either order, so the reference queries swap it into
    // ascending order first.
    QDate a = from, z = to;
    if (z < a)
        std::swap(a, z);
    for (const AccountBalance &acc : b) {
        const qint64 initial = sql(QStringLiteral("SELECT 初始额 FROM 资金库列表 WHERE 资金库名=?"), {acc.name});
        // Opening = initial amount + everything strictly before the first day; closing = initial
        // amount + everything up to and including the last day.
        const qint64 before = sql(QStringLiteral("SELECT TOTAL(收支金额) FROM 收支列表 WHERE 资金库名=? AND date(收支日期)<?"),
                                  {acc.name, a.toString(Qt::ISODate)});
        const qint64 upto = sql(QStringLiteral("SELECT TOTAL(收支金额) FROM 收支列表 WHERE 资金库名=? AND date(收支日期)<=?"),
                                {acc.name, z.toString(Qt::ISODate)});
        QCOMPARE(acc.opening, initial + before);
        QCOMPARE(acc.closing, initial + upto);
    }
    const qint64 income = sql(QStringLiteral("SELECT TOTAL(收支金额) FROM 收支列表 WHERE 收支金额>=0 AND date(收支日期) BETWEEN ? AND ?"),
                              {a.toString(Qt::ISODate), z.toString(Qt::ISODate)});
    const qint64 expense = sql(QStringLiteral("SELECT TOTAL(收支金额) FROM 收支列表 WHERE 收支金额<0 AND date(收支日期) BETWEEN ? AND ?"),
                               {a.toString(Qt::ISODate), z.toString(Qt::ISODate)});
    // PeriodTotal with 1 sums the non-negative amounts in the range and with -1 the negative ones;
    // both keep their sign.
    QCOMPARE(PeriodTotal(from, to, 1), income);
    QCOMPARE(PeriodTotal(from, to, -1), expense);
    if (from == QDate(2024, 3, 1))
        QCOMPARE(CentsMoneyLabel(b[2].closing), QStringLiteral("￥-118,387.00"));
}

void TestFinanceStats::monthlyTotals()
{
    add(QStringLiteral("现金"), QStringLiteral("工资"), 100000, QDate(2024, 1, 31));
    add(QStringLiteral("现金"), QStringLiteral("餐饮"), -12050, QDate(2024, 3, 1));
    add(QStringLiteral("现金"), QStringLiteral("餐饮"), -3000, QDate(2024, 3, 31));
    add(QStringLiteral("银行"), QStringLiteral("餐饮"), -1, QDate(2024, 3, 2));
    // The range is given end first. Months run upward from the first month with a record to the
    // last, and empty months in between are included.
    const QList<MonthTotals> m = MonthlyTotals(QDate(2024, 12, 31), QDate(2024, 1, 1), QStringLiteral("全部资金"),
                                               QStringLiteral("全部科目"));
    QCOMPARE(m.size(), 3);
    QCOMPARE(m[0].month, QStringLiteral("2024-01"));
    QCOMPARE(m[1].month, QStringLiteral("2024-02"));
    QCOMPARE(m[1].income + m[1].expense, qint64(0)); // the gap month
    for (const MonthTotals &t : m) {
        QCOMPARE(t.income, sql(QStringLiteral("SELECT TOTAL(收支金额) FROM 收支列表 WHERE 收支金额>=0 AND strftime('%Y-%m', 收支日期)=?"), {t.month}));
        // Expense is reported as a positive number, so the negative reference total is negated.
        QCOMPARE(t.expense, -sql(QStringLiteral("SELECT TOTAL(收支金额) FROM 收支列表 WHERE 收支金额<0 AND strftime('%Y-%m', 收支日期)=?"), {t.month}));
    }
    // The March expense is 12050 + 3000 + 1 = 15051 cents, giving "150.51".
    QCOMPARE(PlainCentsText(m[2].expense), QStringLiteral("150.51"));
    const QList<MonthTotals> cash = MonthlyTotals(QDate(2024, 1, 1), QDate(2024, 12, 31), QStringLiteral("现金"),
                                                  QStringLiteral("餐饮"));
    QCOMPARE(cash.size(), 1);
    // Only cash and 餐饮 remain: 12050 + 3000 = 15050 cents, and PlainCentsText drops the trailing
    // zero, giving "150.5".
    QCOMPARE(PlainCentsText(cash[0].expense), QStringLiteral("150.5"));
    // A range with no records gives an empty list, not twelve empty months.
    QVERIFY(MonthlyTotals(QDate(2030, 1, 1), QDate(2030, 2, 1), QStringLiteral("全部资金"), QStringLiteral("全部科目")).isEmpty());
    // A name with an apostrophe is a value like any other.
    QVERIFY(MonthlyTotals(QDate(2024, 1, 1), QDate(2024, 12, 31), QStringLiteral("O'Neil"), QStringLiteral("全部科目")).isEmpty());
    QVERIFY(m_messages->texts.isEmpty());
}

void TestFinanceStats::compositionShares()
{
    add(QStringLiteral("现金"), QStringLiteral("餐饮"), -100, QDate(2024, 1, 1));
    add(QStringLiteral("现金"), QStringLiteral("交通"), -100, QDate(2024, 1, 2));
    add(QStringLiteral("银行"), QStringLiteral("房租"), -100, QDate(2024, 1, 3));
    add(QStringLiteral("现金"), QStringLiteral("工资"), 500, QDate(2024, 1, 3));
    add(QStringLiteral("现金"), QStringLiteral("零"), 0, QDate(2024, 1, 3));
    // The range is reversed; 支出 keeps only the three negative records, one per subject.
    const QList<SubjectShare> s = Composition(QDate(2024, 1, 31), QDate(2024, 1, 1), QStringLiteral("全部资金"),
                                              QStringLiteral("支出"));
    QCOMPARE(s.size(), 3);
    qint64 total = 0;
    for (const SubjectShare &x : s) {
        QCOMPARE(x.cents, -sql(QStringLiteral("SELECT TOTAL(收支金额) FROM 收支列表 WHERE 收支科目=? AND 收支金额<0"), {x.subject}));
        // Each subject is 100 of 300 cents, shown with four decimals.
        QCOMPARE(x.shareText, QStringLiteral("0.3333"));
        total += x.cents;
    }
    QCOMPARE(total, qint64(300));
    const QList<SubjectShare> income = Composition(QDate(2024, 1, 1), QDate(2024, 1, 31), QStringLiteral("现金"),
                                                   QStringLiteral("收入"));
    QCOMPARE(income.size(), 1);
    // Only 工资 counts: the zero-amount subject 零 is not listed among the income shares.
    QCOMPARE(income[0].shareText, QStringLiteral("1.0000"));
}

void TestFinanceStats::transfer_data()
{
    QTest::addColumn<QString>("paying");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("payingCents");
    // The paying amount is in yuan and stored negated: 500 becomes -50000 cents.
    QTest::newRow("500 from A to B") << "500" << true << qint64(-50000);
    // A negative paying amount turns positive: -20.5 becomes 2050 cents.
    QTest::newRow("negative paying amount") << "-20.5" << true << qint64(2050);
    QTest::newRow("not a number") << "12abc" << false << qint64(0);
    // More than two decimals is refused, and 0.005 is refused too rather than rounded.
    QTest::newRow("part of a cent") << "12.3456" << false << qint64(0);
    QTest::newRow("half a cent") << "0.005" << false << qint64(0);
}

void TestFinanceStats::transfer()
{
    QFETCH(QString, paying);
    QFETCH(bool, ok);
    QFETCH(qint64, payingCents);
    QString reason;
    // The second paying row is blank (empty account and subject, a space as amount) and yields no
    // record; only two rows are stored.
    const bool saved = SaveTransfer({{QStringLiteral("A"), QStringLiteral("转账"), paying}, {"", "", " "}},
                                    {{QStringLiteral("B"), QStringLiteral("转账"), QStringLiteral("500")}},
                                    QStringLiteral("取现"), QDate(2024, 5, 1), QStringLiteral("张三"), QStringLiteral("备注"),
                                    &reason);
    QCOMPARE(saved, ok);
    const auto r = RunSql(QStringLiteral("SELECT 资金库名, 收支金额, 收支项目, 收支日期, 经手人, 备注 FROM 收支列表 ORDER BY ID"));
    if (!ok) {
        // The reason names the paying side's row 1, the problem text from AmountProblem and the
        // raw value.
        QVERIFY2(reason.contains(QStringLiteral("支出项目第1行的收支金额") + AmountProblem(paying) + QStringLiteral("：") + paying),
                 qPrintable(reason));
        // One refused row means nothing at all is saved.
        QCOMPARE(r.count(), 0);
        return;
    }
    QCOMPARE(r.count(), 2);
    // Both rows share the item, date, person and remark; the date is stored with a midnight time.
    QCOMPARE(r.rows[0], (QVariantList{QStringLiteral("A"), payingCents, QStringLiteral("取现"), QStringLiteral("2024-05-01 00:00:00"),
                                      QStringLiteral("张三"), QStringLiteral("备注")}));
    QCOMPARE(r.rows[1], (QVariantList{QStringLiteral("B"), qint64(50000), QStringLiteral("取现"), QStringLiteral("2024-05-01 00:00:00"),
                                      QStringLiteral("张三"), QStringLiteral("备注")}));
}

// A record saved with an account, subject and person that are not in their
// lists yet adds them, so the balance counts it; known names are not doubled.
void TestFinanceStats::newNamesJoinTheirLists_data()
{
    QTest::addColumn<bool>("transfer");
    QTest::newRow("record editor") << false;
    QTest::newRow("transfer") << true;
}

void TestFinanceStats::newNamesJoinTheirLists()
{
    QFETCH(bool, transfer);
    QVERIFY(RunSql(QStringLiteral("INSERT INTO 资金库列表(资金库名, 初始额) VALUES('现金', 100)")).ok);
    QVERIFY(RunSql(QStringLiteral("INSERT INTO 科目列表(科目名称) VALUES('餐饮')")).ok);
    const QDate day(2024, 6, 3);
    // The second round uses the same names, to show they are not added to their lists again.
    for (int round = 0; round < 2; ++round) {
        if (transfer) {
            QString reason;
            QVERIFY2(SaveTransfer({{QStringLiteral("现金"), QStringLiteral("转账"), QStringLiteral("20")}},
                                  {{QStringLiteral("新卡"), QStringLiteral("转账"), QStringLiteral("20")}},
                                  QStringLiteral("存钱"), day, QStringLiteral("王五"), QString(), &reason),
                     qPrintable(reason));
        } else {
            Record r;
            r.account = QStringLiteral("新卡");
            r.subject = QStringLiteral("餐饮");
            r.person = QStringLiteral("王五");
            r.cents = 2000;
            r.date = day;
            QVERIFY(SaveRecord(r));
        }
    }
    QMap<QString, qint64> closing;
    for (const AccountBalance &b : AccountBalances(day, day))
        closing[b.name] = b.closing;
    // 新卡 received 2000 cents twice. It shows up in the balances only because saving added it to
    // the account list.
    QCOMPARE(closing.value(QStringLiteral("新卡")), qint64(4000));
    // The transfer takes 2000 cents from cash each round, 100 − 4000; the record editor leaves
    // cash untouched.
    QCOMPARE(closing.value(QStringLiteral("现金")), transfer ? qint64(100 - 4000) : qint64(100));
    QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM 资金库列表")), qint64(2));
    QCOMPARE(sql(QStringLiteral("SELECT 初始额 FROM 资金库列表 WHERE 资金库名='新卡'")), qint64(0));
    // The transfer adds its subject 转账; the record editor used the existing 餐饮.
    QCOMPARE(DistinctValues(kSubjectTable, QStringLiteral("科目名称")),
             transfer ? (QStringList{QStringLiteral("转账"), QStringLiteral("餐饮")}) : QStringList{QStringLiteral("餐饮")});
    QCOMPARE(DistinctValues(kPersonTable, QStringLiteral("人员名称")), QStringList{QStringLiteral("王五")});
    QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM 人员列表")), qint64(1));
}

void TestFinanceStats::import_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("xlsx") << "xlsx";
    QTest::newRow("csv") << "csv";
    QTest::newRow("xls") << "xls";
}

void TestFinanceStats::import()
{
    QFETCH(QString, kind);
    // 餐饮 exists beforehand, so the import must not add it a second time.
    QVERIFY(RunSql(QStringLiteral("INSERT INTO 科目列表(科目名称) VALUES('餐饮')")).ok);
    ImportRequest req;
    int expectedRecords = 0;
    if (kind == QLatin1String("xls")) {
        // 名单: 姓名, 单位, 手机, 生日; row 2 is 张三, 东方公司, 13800138000, 2009-10-01 08:30.
        req.file = QStringLiteral(TRANSFER_DATA_DIR "/transfer_contacts.xls");
        req.sheet = QStringLiteral("名单");
        req.firstRow = 2;
        req.lastRow = 2;
        // The slots map record fields to 1-based sheet columns. As the checks below bear out, slot
        // 0 is the account, 3 the amount, 4 the date and 5 the person.
        const int cols[7] = {1, 2, 2, 3, 4, 1, 2};
        std::copy(std::begin(cols), std::end(cols), req.columns);
        expectedRecords = 1;
    } else {
        // The heading, one record, a blank row and a second record: the blank row is skipped, so
        // two records are stored. The amount is in yuan, and the date is written with dots.
        const QList<QStringList> rows = {
            {"序号", "资金库", "收支项目", "收支科目", "收支金额", "收支日期", "经手人", "备注"},
            {"1", "现金", "午饭", "餐饮", "-28.5", "2024.5.6", "张三", ""},
            {"", "", "", "", "", "", "", ""},
            {"3", "新卡", "工资", "工资", "8000", "2024-05-10", "李四", "五月"},
        };
        req.file = m_home->file("导入." + kind);
        if (kind == QLatin1String("xlsx")) {
            platform::workbook::WorkbookWriter w;
            auto &sheet = w.addSheet(QStringLiteral("Mosvel理财"));
            // Empty cells are left unset, so the blank row is truly blank in the workbook.
            for (int r = 0; r < rows.size(); ++r)
                for (int c = 0; c < rows[r].size(); ++c)
                    if (!rows[r][c].isEmpty())
                        sheet.setText(r, c, rows[r][c]);
            QVERIFY(w.save(req.file));
        } else {
            QFile f(req.file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The CSV file is written in GBK with CRLF line ends and no quoting, so no value may
            // contain a comma.
            QStringEncoder gbk("GBK");
            for (const QStringList &row : rows)
                f.write(gbk.encode(row.join(',') + "\r\n"));
        }
        req.sheet = QStringLiteral("Mosvel理财");
        req.firstRow = 2;
        // The range runs past the data, and that is not reported as rows left over.
        req.lastRow = 10;
        expectedRecords = 2;
    }
    const ImportResult res = ImportRecords(req);
    QCOMPARE(res.errorNumber, 0);
    QString expectedMessage = QStringLiteral("数据导入成功（共导入%1行数据）！").arg(expectedRecords);
    if (kind == QLatin1String("xls")) // the list goes on after the one row taken
        expectedMessage += QStringLiteral("\n文件中第2行以后的1行没有导入。\n如需导入，请从第3行开始再导入一次。");
    QCOMPARE(res.message, expectedMessage);
    QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM 收支列表")), qint64(expectedRecords));
    if (kind == QLatin1String("xls")) {
        // The phone number 13800138000, read as yuan, becomes 1380013800000 cents.
        QCOMPARE(sql(QStringLiteral("SELECT 收支金额 FROM 收支列表")), qint64(1380013800000));
        // The 08:30 in the date cell is dropped; only the day is stored.
        QCOMPARE(RunSql(QStringLiteral("SELECT 收支日期 FROM 收支列表")).value(0, 0).toString(), QStringLiteral("2009-10-01 00:00:00"));
        QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM 资金库列表 WHERE 资金库名='张三'")), qint64(1));
        return;
    }
    // -28.5 yuan becomes -2850 cents, and the dotted 2024.5.6 is stored in the usual form.
    QCOMPARE(sql(QStringLiteral("SELECT 收支金额 FROM 收支列表 WHERE 收支项目='午饭'")), qint64(-2850));
    QCOMPARE(RunSql(QStringLiteral("SELECT 收支日期 FROM 收支列表 WHERE 收支项目='午饭'")).value(0, 0).toString(),
             QStringLiteral("2024-05-06 00:00:00"));
    // Missing reference rows were added once; the existing subject was not doubled.
    QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM 资金库列表")), qint64(2));
    QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM 科目列表")), qint64(2));
    QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM 人员列表")), qint64(2));
    QCOMPARE(sql(QStringLiteral("SELECT 初始额 FROM 资金库列表 WHERE 资金库名='新卡'")), qint64(0));
}

void TestFinanceStats::importWrongSheetSavesNothing()
{
    platform::workbook::WorkbookWriter w;
    // Only Sheet1 exists, so the requested sheet cannot be opened.
    w.addSheet(QStringLiteral("Sheet1")).setText(1, 1, QStringLiteral("现金"));
    ImportRequest req;
    req.file = m_home->file("a.xlsx");
    QVERIFY(w.save(req.file));
    req.sheet = QStringLiteral("Mosvel理财");
    const ImportResult res = ImportRecords(req);
    QCOMPARE(res.errorNumber, 9);
    QCOMPARE(res.message, QStringLiteral("输入表格名称有误，无法打开表格，请重新输入！错误行：2"));
    QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM 收支列表")), qint64(0));
    // No account was added either: nothing is stored when the sheet cannot be read.
    QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM 资金库列表")), qint64(0));
}

// 导入数据 with a pipe, a folder or a device named as its file (typed, or
// chosen): refused at once with a message naming it, nothing saved.
void TestFinanceStats::importOfWhatIsNoFileIsRefused_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("name");
    for (const char *what : {"pipe", "folder", "device"})
        for (const char *name : {"x.csv", "x.xlsx"})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(what, name))) << what << name;
}

void TestFinanceStats::importOfWhatIsNoFileIsRefused()
{
    QFETCH(QString, what);
    QFETCH(QString, name);
    ImportRequest req;
    // The testing helper supplies a path of the given kind under the home.
    req.file = testing::irregularChoice(what, m_home->home(), name);
    QVERIFY(!req.file.isEmpty());
    req.sheet = QStringLiteral("Mosvel理财");
    ImportResult res;
    // The import must return within one second; opening a named pipe that has no writer would
    // otherwise block.
    QVERIFY(testing::returnsWithin(1000, [&] { res = ImportRecords(req); }, req.file));
    QVERIFY(res.errorNumber != 0);
    // The message names the kind of thing that was chosen.
    QVERIFY2(res.message.contains(testing::irregularKindWord(what)), qPrintable(res.message));
    QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM 收支列表")), qint64(0));
}

void TestFinanceStats::importBadAmountSavesNothing()
{
    ImportRequest req;
    req.file = m_home->file("b.csv");
    // Row 2 is valid and row 3 has the amount "ten"; a bad amount stores nothing, not even the
    // valid row.
    QVERIFY(testing::writeFile(req.file, "h\r\n1,A,x,s,10,2024-01-01,p,\r\n2,B,y,s,ten,2024-01-02,p,\r\n"));
    const ImportResult res = ImportRecords(req);
    QVERIFY(res.errorNumber != 0);
    // The heading is row 1, so the bad record is reported as row 3.
    QVERIFY(res.message.contains(QStringLiteral("第3行")));
    QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM 收支列表")), qint64(0));
    QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM 资金库列表")), qint64(0));
}

// Rows that cannot become whole records are refused and named; the rest is
// stored only when the user goes on, and nothing at all when he cancels.
void TestFinanceStats::importRefusesIncompleteRows_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("goOn");
    QTest::addColumn<int>("records");
    QTest::addColumn<QStringList>("refused");
    // In the workbook, E3 holds a formula without a saved result and F4 is empty; row 2 alone
    // becomes a record.
    const QStringList workbook = {QStringLiteral("第3行“收支金额”：单元格E3的公式结果没有保存在文件中"),
                                  QStringLiteral("第4行“收支日期”为空")};
    QTest::newRow("xlsx, go on") << "xlsx" << true << 1 << workbook;
    QTest::newRow("xlsx, cancel") << "xlsx" << false << 0 << workbook;
    QTest::newRow("csv, go on") << "csv" << true << 1 << QStringList{QStringLiteral("第3行“收支日期”为空")};
    // A part of a cent is refused, never rounded away (1.005 once became 1.00).
    QTest::newRow("csv, parts of a cent") << "csv cents" << true << 1
                                          << QStringList{QStringLiteral("第3行“收支金额”“1.005”超过两位小数"),
                                                         QStringLiteral("第4行“收支金额”“0.005”超过两位小数")};
    // The only row in range is refused, so no question is asked and nothing is stored.
    QTest::newRow("xls, only refused rows") << "xls" << true << 0
                                            << QStringList{QStringLiteral("第2行“经手人”：单元格E2的公式结果没有保存在文件中")};
}

void TestFinanceStats::importRefusesIncompleteRows()
{
    QFETCH(QString, kind);
    QFETCH(bool, goOn);
    QFETCH(int, records);
    QFETCH(QStringList, refused);
    ImportRequest req;
    req.firstRow = 2;
    // Rows 2 to 4 are one good record followed by two problem rows in every case.
    req.lastRow = 4;
    if (kind == QLatin1String("xlsx")) {
        // openpyxl stores formulas without their results, as a program that
        // never calculated the sheet does.
        req.file = m_home->file(QStringLiteral("公式.xlsx"));
        // Runs the script with the file path as its argument; it prints ok once the workbook is
        // saved.
        const QByteArray ok = testing::runPython(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Mosvel理财'
ws.append(['序号', '资金库', '收支项目', '收支科目', '收支金额', '收支日期', '经手人', '备注'])
ws.append([1, '现金', '午饭', '餐饮', -28.5, '2024-05-06', '张三', ''])
ws.append([2, '银行', '工资', '工资', '=8000*1', '2024-05-10', '李四', ''])
ws.append([3, '银行', '奖金', '工资', 500, None, '李四', ''])
wb.save(sys.argv[1])
print('ok')
)"), {req.file});
        QCOMPARE(ok.trimmed(), QByteArray("ok"));
        req.sheet = QStringLiteral("Mosvel理财");
    } else if (kind == QLatin1String("csv cents")) {
        req.file = m_home->file(QStringLiteral("零头.csv"));
        // Rows 3 and 4 have amounts with three decimals, which must be refused, not rounded.
        const QByteArray text = QStringEncoder("GBK").encode(QStringLiteral("h\r\n1,现金,午饭,餐饮,-28.5,2024-05-06,张三,\r\n"
                                                                             "2,银行,利息,利息,1.005,2024-05-10,李四,\r\n"
                                                                             "3,银行,利息,利息,0.005,2024-05-11,李四,\r\n"));
        QVERIFY(testing::writeFile(req.file, text));
    } else if (kind == QLatin1String("csv")) {
        req.file = m_home->file(QStringLiteral("无日期.csv"));
        // Row 3 has an empty date field.
        const QByteArray text = QStringEncoder("GBK").encode(QStringLiteral("h\r\n1,现金,午饭,餐饮,-28.5,2024-05-06,张三,\r\n"
                                                                             "2,银行,工资,工资,8000,,李四,\r\n"));
        QVERIFY(testing::writeFile(req.file, text));
    } else {
        // 数据 row 2: A 5, B 甲乙, C False, D #DIV/0!, E a formula saved without its result, F 2009-10-01.
        req.file = QStringLiteral(TRANSFER_DATA_DIR "/transfer_formulas.xls");
        req.sheet = QStringLiteral("数据");
        req.lastRow = 2;
        // The amount comes from A (5), the date from F and the person from E, the formula without
        // a saved result, which refuses the row.
        const int cols[7] = {2, 3, 4, 1, 6, 5, 2};
        std::copy(std::begin(cols), std::end(cols), req.columns);
    }
    QString asked;
    // The callback gets the question listing the refused rows and returns whether to store the
    // rest.
    const ImportResult res = ImportRecords(req, [&](const QString &question) {
        asked = question;
        return goOn;
    });
    // One text per refused row, in row order.
    QCOMPARE(res.refusedRows, refused);
    QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM 收支列表")), qint64(records));
    QCOMPARE(res.recordsAdded, records);
    // The question is asked only when there is something else to import.
    QCOMPARE(asked.isEmpty(), kind == QLatin1String("xls"));
    if (!asked.isEmpty())
        QVERIFY(asked.contains(refused.join('\n')));
    if (records > 0) {
        QCOMPARE(res.message, QStringLiteral("数据导入成功（共导入%1行数据）！\n未导入以下%2行：\n").arg(records).arg(refused.size())
                                  + refused.join('\n'));
        QCOMPARE(RunSql(QStringLiteral("SELECT 收支项目, 收支金额, 收支日期 FROM 收支列表")).rows.first(),
                 (QVariantList{QStringLiteral("午饭"), qint64(-2850), QStringLiteral("2024-05-06 00:00:00")}));
    } else {
        QCOMPARE(res.message, QStringLiteral("没有导入任何数据！以下%1行不能导入：\n").arg(refused.size()) + refused.join('\n'));
        // After a cancel no account or person was added: the lists are filled only together with
        // stored records.
        QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM 资金库列表")), qint64(0));
        QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM 人员列表")), qint64(0));
    }
}

// Rows with content after the chosen range are named in the closing
// message, as every import of the suite names them; past the last row the
// range boxes can hold, no row to start again from is offered.
void TestFinanceStats::importNamesRowsLeft_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("dataRows"); // records after the heading row
    QTest::addColumn<int>("lastRow");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("multiLine"); // the third record's remark runs over two lines
    const QString stored = QStringLiteral("数据导入成功（共导入9行数据）！");
    // 101 records take rows 2 to 102; the range stores 9, and rows 11 to 102 are the 92 left.
    QTest::newRow("csv, 101 rows, range 2-10")
        << "csv" << 101 << 10
        << stored + QStringLiteral("\n文件中第10行以后的92行没有导入。\n如需导入，请从第11行开始再导入一次。") << false;
    QTest::newRow("xlsx, 101 rows, range 2-10")
        << "xlsx" << 101 << 10
        << stored + QStringLiteral("\n文件中第10行以后的92行没有导入。\n如需导入，请从第11行开始再导入一次。") << false;
    // Megabytes after the range are counted on a thread of their own.
    QTest::newRow("csv, 150,000 rows, range 2-10")
        << "csv" << 150000 << 10
        << stored + QStringLiteral("\n文件中第10行以后的149991行没有导入。\n如需导入，请从第11行开始再导入一次。") << false;
    // 9 records fill rows 2 to 10 exactly, so the message has no tail.
    QTest::newRow("csv, range to the file's end") << "csv" << 9 << 10 << stored << false;
    // 10005 records end at row 10006, so 7 are left after row 9999. Row 10000 lies past what the
    // boxes hold, so no restart row is offered.
    QTest::newRow("csv, past the last row the boxes hold")
        << "csv" << 10005 << 9999
        << QStringLiteral("数据导入成功（共导入9998行数据）！\n文件中第9999行以后的7行没有导入。") << false;
    // The range counts records, so does the advice: starting again where it
    // says takes the next record, none skipped.
    QTest::newRow("csv, a field over two lines, range 2-10")
        << "csv" << 12 << 10
        << stored + QStringLiteral("\n文件中第10行以后的3行没有导入。\n如需导入，请从第11行开始再导入一次。") << true;
}

void TestFinanceStats::importNamesRowsLeft()
{
    QFETCH(QString, kind);
    QFETCH(int, dataRows);
    QFETCH(int, lastRow);
    QFETCH(QString, expected);
    QFETCH(bool, multiLine);
    ImportRequest req;
    req.file = m_home->file(QStringLiteral("长表.") + kind);
    req.sheet = QStringLiteral("Mosvel理财");
    req.firstRow = 2;
    req.lastRow = lastRow;
    const QStringList heading = {"序号", "资金库", "收支项目", "收支科目", "收支金额", "收支日期", "经手人", "备注"};
    // Each item "午饭N" is unique, so COUNT(DISTINCT) below finds skipped or doubled records; for
    // record 3 the multi-line remark is quoted with a CRLF inside.
    const auto row = [multiLine](int n) {
        return QStringList{QString::number(n), QStringLiteral("现金"), QStringLiteral("午饭%1").arg(n), QStringLiteral("餐饮"),
                           QStringLiteral("-12.5"), QStringLiteral("2024-05-06"), QStringLiteral("张三"),
                           multiLine && n == 3 ? QStringLiteral("\"第一行\r\n第二行\"") : QString()};
    };
    if (kind == QLatin1String("xlsx")) {
        platform::workbook::WorkbookWriter w;
        auto &sheet = w.addSheet(req.sheet);
        // The heading goes in row index 0 and record r in row index r, so record r sits in sheet
        // row r + 1.
        for (int c = 0; c < heading.size(); ++c)
            sheet.setText(0, c, heading[c]);
        for (int r = 1; r <= dataRows; ++r) {
            const QStringList cells = row(r);
            for (int c = 0; c < cells.size(); ++c)
                if (!cells[c].isEmpty())
                    sheet.setText(r, c, cells[c]);
        }
        QVERIFY(w.save(req.file));
    } else {
        QByteArray text = QStringEncoder("GBK").encode(heading.join(',') + "\r\n");
        for (int r = 1; r <= dataRows; ++r)
            text += QStringEncoder("GBK").encode(row(r).join(',') + "\r\n");
        QVERIFY(testing::writeFile(req.file, text));
    }
    const ImportResult res = ImportRecords(req);
    QCOMPARE(res.errorNumber, 0);
    QCOMPARE(res.message, expected);
    // A range starting at row 2 holds lastRow − 1 records, and fewer if the file ends sooner.
    QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM 收支列表")), qint64(qMin(dataRows, lastRow - 1)));
    // The follow-up run happens only when restart advice was given and every record fits within
    // kLastImportRow.
    if (!expected.contains(QStringLiteral("请从第")) || dataRows > kLastImportRow)
        return;
    // Following the advice stores the rest: every record once.
    req.firstRow = lastRow + 1;
    req.lastRow = kLastImportRow;
    QCOMPARE(ImportRecords(req).errorNumber, 0);
    // As many distinct items as records, and as many rows as records: each record stored exactly
    // once.
    QCOMPARE(sql(QStringLiteral("SELECT COUNT(DISTINCT 收支项目) FROM 收支列表")), qint64(dataRows));
    QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM 收支列表")), qint64(dataRows));
}

// A range that holds no record stores nothing and never says it succeeded.
void TestFinanceStats::importOfNothingIsNoSuccess_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<int>("firstRow");
    QTest::addColumn<int>("lastRow");
    QTest::addColumn<QString>("expected");
    // Three records, on rows 2 to 4.
    const QByteArray three = "h\r\n1,A,x,s,10,2024-01-01,p,\r\n2,A,y,s,20,2024-01-02,p,\r\n3,A,z,s,30,2024-01-03,p,\r\n";
    QTest::newRow("range past the file's end") << three << 6 << 10
                                               << QStringLiteral("没有导入任何数据：第6行至第10行没有数据！");
    // Rows of bare commas and an empty line count as no data.
    QTest::newRow("only empty rows") << QByteArray("h\r\n,,,,,,,\r\n\r\n,,,,,,,\r\n") << 2 << 4
                                     << QStringLiteral("没有导入任何数据：第2行至第4行没有数据！");
    // A first row after the last row gets its own message.
    QTest::newRow("first row after the last") << three << 5 << 2
                                              << QStringLiteral("没有导入任何数据：起始行（第5行）在终止行（第2行）之后！");
}

void TestFinanceStats::importOfNothingIsNoSuccess()
{
    QFETCH(QByteArray, csv);
    QFETCH(int, firstRow);
    QFETCH(int, lastRow);
    QFETCH(QString, expected);
    ImportRequest req;
    req.file = m_home->file(QStringLiteral("空.csv"));
    QVERIFY(testing::writeFile(req.file, csv));
    req.firstRow = firstRow;
    req.lastRow = lastRow;
    const ImportResult res = ImportRecords(req);
    QCOMPARE(res.message, expected);
    QVERIFY(res.errorNumber != 0); // told as a warning, not as a success
    QCOMPARE(res.recordsAdded, 0);
    QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM 收支列表")), qint64(0));
    QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM 资金库列表")), qint64(0));
}

void TestFinanceStats::colChange_data()
{
    QTest::addColumn<QString>("letters");
    QTest::addColumn<int>("number");
    // The letters are trimmed before conversion: " A " gives 1.
    QTest::newRow("A") << " A " << 1;
    QTest::newRow("Z") << "Z" << 26;
    QTest::newRow("AA") << "AA" << 27;
    // Three letters, or none, give 0.
    QTest::newRow("three") << "AAA" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestFinanceStats::colChange()
{
    QFETCH(QString, letters);
    QFETCH(int, number);
    QCOMPARE(ColChange(letters), number);
    // ColChange trims its argument in place, so " A " has become "A" after the call.
    QCOMPARE(letters, letters.trimmed());
}

void TestFinanceStats::bookFiles()
{
    // One record of 123 cents, to follow through the copy and the move.
    add(QStringLiteral("现金"), QStringLiteral("x"), 123, QDate(2024, 1, 1));
    const QString book = Parameter(kDatabasePathEntry);
    // Backup: a copy that opens with the key; an existing target is refused.
    const QString backup = m_home->file(QStringLiteral("备份.dat"));
    QCOMPARE(CopyBook(book, backup), BookFileResult::Done);
    QVERIFY(IsFinanceDatabase(backup));
    // A second copy to the same target is refused, and the existing backup is left as it is.
    QCOMPARE(CopyBook(book, backup), BookFileResult::TargetExists);
    // Move: the source goes only after the copy; entry 51 follows.
    QVERIFY(QDir(m_home->home()).mkdir(QStringLiteral("新目录")));
    const QString moved = PathInFolder(m_home->file(QStringLiteral("新目录")), QStringLiteral("收支记录.dat"));
    // After the move the source is gone, the path entry points at the new file, and the data is
    // read from it.
    QCOMPARE(MoveBook(book, moved), BookFileResult::Done);
    QVERIFY(!QFileInfo::exists(book));
    QCOMPARE(Parameter(kDatabasePathEntry), moved);
    QCOMPARE(sql(QStringLiteral("SELECT 收支金额 FROM 收支列表")), qint64(123));
    // Moving onto the existing backup is refused, and the moved book stays in place.
    QCOMPARE(MoveBook(moved, backup), BookFileResult::TargetExists);
    QVERIFY(QFileInfo::exists(moved));
}

void TestFinanceStats::failedCopyKeepsSource()
{
    add(QStringLiteral("现金"), QStringLiteral("x"), 7, QDate(2024, 1, 1));
    const QString book = Parameter(kDatabasePathEntry);
    // The copy cannot be made (its folder is gone): the source stays in use.
    const QString target = m_home->file(QStringLiteral("不存在/收支记录.dat"));
    QString error;
    // The copy fails and MoveBook stops before touching the source: the book stays, no target
    // appears, and the entry and the data are unchanged.
    QCOMPARE(MoveBook(book, target, &error), BookFileResult::CopyFailed);
    QVERIFY(!error.isEmpty());
    QVERIFY(QFileInfo::exists(book));
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(Parameter(kDatabasePathEntry), book);
    QCOMPARE(sql(QStringLiteral("SELECT 收支金额 FROM 收支列表")), qint64(7));
}

QTEST_GUILESS_MAIN(TestFinanceStats)
#include "tst_financestats.moc"
