// Prints how long the bookkeeping program takes over a book of 100,000
// records: opening the record page (fill and fit of the grid), its totals,
// and the bare SQL read and aggregation of the same rows beside them.
#include "bookkeeping/financedb.h"
#include "bookkeeping/mainwindow.h"
#include "bookkeeping/parameterfile.h"
#include "bookkeeping/stats.h"

#include "bench/benchsupport.h"
#include "testing/testsupport.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>

using namespace finance;

namespace {

// Converts the timer's elapsed nanoseconds to milliseconds without restarting it, so each timed
// step below calls restart() first.
double ms(QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is built, so the window can be created and shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::TempHome home;
    testing::MessageRecorder messages;
    QTextStream out(stdout);
    LoadParameterFile();
    // Without the finance database nothing can be filled or timed, so the run exits with 1.
    if (!EnsureFinanceDatabase())
        return 1;

    const int n = 100000;
    const QStringList accounts = {"现金", "工商银行", "建设银行", "支付宝", "微信"};
    const QStringList subjects = {"工资", "餐饮", "交通", "购物", "房租", "医疗", "教育", "娱乐"};
    const QDate first(2015, 1, 1);
    QElapsedTimer t;
    t.start();
    mosvel::RunInTransaction(FinanceDb(), [&](platform::sql::Connection &c) {
        for (int i = 0; i < n; ++i) {
            // Every seventh record (i = 0, 7, 14, …) is income of 100000 + i cents. Every other
            // record is an expense of -(100 + (i*37) % 50000) cents; i = 1 gives -137, so expenses
            // run from -100 to -50099.
            const qint64 cents = (i % 7 == 0) ? 100000 + i : -(100 + (i * 37) % 50000);
            // Dates cycle through first.addDays(i % 3650), which is about ten years. Accounts and
            // subjects cycle by index, so each one gets an even share of the rows.
            c.exec(QStringLiteral("INSERT INTO 收支列表(资金库名, 收支项目, 收支科目, 收支金额, 收支日期, 经手人, 备注) "
                                  "VALUES(?, ?, ?, ?, ?, ?, ?)"),
                   {accounts[i % accounts.size()], QStringLiteral("项目%1").arg(i), subjects[i % subjects.size()], cents,
                    DateToStored(first.addDays(i % 3650)), QStringLiteral("张三"), QString()});
        }
        // Each of the five accounts gets an opening amount of 1000000 after the records are in,
        // inside the same transaction.
        for (const QString &a : accounts)
            c.exec(QStringLiteral("INSERT INTO 资金库列表(资金库名, 初始额) VALUES(?, ?)"), {a, 1000000});
        return true;
    });
    // This figure covers the whole transaction: every record insert plus the account rows.
    out << "fill " << n << " records: " << ms(t) << " ms\n";

    const QDate from = first, to = first.addDays(3650);
    // The period runs from first to first + 3650 days, and every filled date is at most 3649 days
    // after first, so the filter matches all n records.
    RecordFilter f{from, to, 0, QStringLiteral("资金库名"), QStringLiteral("全部"), QStringLiteral("＝")};
    const mosvel::GridFilter cond = RecordCondition(f);

    // The floor: the page's SELECT stepped through the engine's C API,
    // taking turns with the page round by round so both meet the same
    // machine; the ratio is the median of the rounds' ratios.
    const QString pageSql = QStringLiteral("SELECT * FROM 收支列表 WHERE ") + cond.text
                            + QStringLiteral(" ORDER BY 收支日期 DESC, ID DESC");
    // This is the baseline for pagePeak, taken before the window exists, so pagePeak counts only
    // what the first page opening adds.
    const long before = bench::peakKb();
    const QString loadBefore = bench::loadAverage();

    MF window;
    window.Form_Load();
    window.resize(1280, 900);
    window.show();
    // DTP5[2] and DTP5[3] are given the same period the filter uses, so the page and the bare read
    // select the same rows.
    window.DTP5[2]->setDate(from);
    window.DTP5[3]->setDate(to);
    constexpr int kRounds = 5;
    QList<double> bareMs, pageMs, ratios;
    qint64 bareRows = 0, bareBytes = 0;
    double firstMs = -1;
    long pagePeak = 0;
    // Each round runs the bare read first and then opens the page. The round's ratio divides one
    // by the other, so both sides meet the same machine state.
    for (int round = 0; round < kRounds; ++round) {
        bareMs << bench::bareReadMs(FinanceDb(), pageSql, cond.values, &bareRows, &bareBytes);
        t.restart();
        window.List_ItemClick(1, 1);
        pageMs << ms(t);
        ratios << pageMs.last() / bareMs.last();
        // Only the first opening is kept apart: its time and the peak rise it caused.
        if (round == 0) {
            firstMs = pageMs.last();
            pagePeak = bench::peakKb() - before;
        }
    }
    const bench::Spread bare = bench::spreadOf(bareMs), page = bench::spreadOf(pageMs);
    out << "record page beside the bare read, " << kRounds << " rounds taking turns, " << loadBefore << "\n";
    out << "  bare read of the page's rows through the C API (" << bareRows << "): median " << bare.median << " ms ("
        << bare.low << " to " << bare.high << ")\n";
    out << "  open the record page (query, fill and fit " << window.M[3]->Rows() - 2 << " rows): median "
        << page.median << " ms (" << page.low << " to " << page.high << "; first opening " << firstMs << " ms)\n";
    out << "  ratio " << bench::ratioText(bench::spreadOf(ratios)) << " the bare read (target under 1 s and within 3x)\n";
    // pagePeak is in kilobytes; integer division by 1024 truncates it to whole megabytes.
    out << "peak memory of the page above what was in use before it: " << pagePeak / 1024 << " MB\n";
    t.restart();
    const auto whole = RunSql(pageSql, cond.values);
    out << "the same rows as one whole result of the query layer (" << whole.count() << "): " << ms(t) << " ms\n";

    t.restart();
    // Income sums the non-negative amounts and expense sums the negative ones, over the same
    // condition as the page, together with the row count.
    const auto totals = RunSql(QStringLiteral("SELECT SUM(CASE WHEN 收支金额>=0 THEN 收支金额 ELSE 0 END), "
                                              "SUM(CASE WHEN 收支金额<0 THEN 收支金额 ELSE 0 END), COUNT(*) "
                                              "FROM 收支列表 WHERE ") + cond.text, cond.values);
    out << "totals of the page (income " << totals.value(0, 0).toLongLong() << " / expense "
        << totals.value(0, 1).toLongLong() << " cents): " << ms(t) << " ms\n";
    t.restart();
    const QList<AccountBalance> balances = AccountBalances(from, to);
    out << "balances of " << balances.size() << " accounts over the period: " << ms(t) << " ms\n";
    t.restart();
    // This baseline for the balances filters only by the end date and groups by account.
    const auto bareBalances = RunSql(QStringLiteral("SELECT 资金库名, SUM(收支金额) FROM 收支列表 WHERE 收支日期<=? GROUP BY 资金库名"),
                                     {DateToStored(to)});
    out << "bare SQL aggregation per account: " << ms(t) << " ms\n";
    t.restart();
    const QList<MonthTotals> months = MonthlyTotals(from, to, QStringLiteral("全部资金"), QStringLiteral("全部科目"));
    out << "monthly statistics (" << months.size() << " months): " << ms(t) << " ms\n";
    t.restart();
    // The first seven characters of the stored date form the month key. This query has no WHERE
    // clause, so it aggregates every row.
    const auto bareMonths = RunSql(QStringLiteral("SELECT substr(收支日期,1,7), SUM(收支金额) FROM 收支列表 GROUP BY 1"));
    out << "bare SQL aggregation per month: " << ms(t) << " ms\n";
    // These results are only timed, never read.
    Q_UNUSED(bareBalances);
    Q_UNUSED(bareMonths);
    // Unlike pagePeak, this is the peak of the whole process, baseline included.
    out << "peak memory: " << bench::peakKb() / 1024 << " MB\n";
    out << bench::loadAverage() << " at the end\n";
    return 0;
}
