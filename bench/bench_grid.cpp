// The record-list grid against the bare database read of the same rows.
//
//   bench_grid          40,000 contacts: FillGrid takes its row limit (34,998
//                       rows x 10 columns), then fits and sorts
//   bench_grid 100000   100,000 contacts through the same FillGrid with its
//                       row limit lifted
//
// Each step is compared with the bare read: the same SELECT stepped through
// the engine's C API with every column's text read, for as many rows as the
// grid takes (with its row limit, the first 34,998 in the same order). The
// bare read and the
// steps take turns, round by round, so both meet the same machine; each
// ratio is the median of the rounds' ratios with their spread, printed with
// the load average. Peak memory is printed above the empty program (after
// the file is made, before the first grid fill). Run each size in its own
// process: peaks are per process.
#include "bench/benchsupport.h"
#include "common/database.h"
#include "common/grid.h"
#include "testing/testsupport.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

bool addContacts(int n)
{
    const QStringList family{"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴"};
    return mosvel::RunInTransaction([&](platform::sql::Connection &c) {
        for (int i = 0; i < n; ++i) {
            const QString name = family[i % family.size()] + QStringLiteral("同事%1").arg(i);
            const auto r = c.exec(
                "INSERT INTO 通讯录(Name, Corp, Tit, Phone, Mob, EMail, Addr, Mem, WORD, DAT) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {name, QStringLiteral("北京市第%1建筑工程有限公司").arg(i % 97), QStringLiteral("项目经理"),
                 QStringLiteral("010-6%1").arg(1000000 + i), QStringLiteral("139%1").arg(10000000 + i),
                 QStringLiteral("user%1@example.com").arg(i), QStringLiteral("北京市海淀区中关村大街%1号").arg(i % 500),
                 QStringLiteral("备注第%1条").arg(i), QStringLiteral("Z"),
                 QDateTime(QDate(2011, 4, 2), QTime(9, 0)).addSecs(i)});
            if (!r.ok)
                return false;
        }
        return true;
    });
}

void line(const char *what, const QList<double> &ms, const QList<double> &bare, const char *target)
{
    QList<double> ratios;
    for (qsizetype i = 0; i < ms.size() && i < bare.size(); ++i)
        ratios << ms.at(i) / bare.at(i);
    const bench::Spread t = bench::spreadOf(ms);
    std::printf("  %-28s %8.1f ms (%.1f to %.1f)  %s the bare read   %s\n", what, t.median, t.low, t.high,
                qPrintable(bench::ratioText(bench::spreadOf(ratios))), target);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::TempHome home;   // private folders before the application starts
    QApplication app(argc, argv);
    const int records = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 40000;
    const bool unlimited = records > 40000;
    if (!home.makeSharedDatabase() || !addContacts(records)) {
        std::fprintf(stderr, "cannot prepare the contacts file\n");
        return 1;
    }
    testing::MessageRecorder messages; // answers the row-limit message

    mosvel::RecordGrid grid;
    grid.resize(1000, 700);
    grid.show();
    QStringList names, titles;
    mosvel::LoadFieldLayout("通讯录", names, titles, true);
    mosvel::SetGridHeaders(&grid, names, titles);
    grid.setTag("通讯录");
    app.processEvents();

    QStringList fields;
    for (const QString &n : names)
        if (!n.isEmpty())
            fields << n;
    // The rows the grid shows and no more: the fill stops at its row limit.
    const int rowLimit = unlimited ? records : mosvel::GridRowLimit(grid.Cols());
    const int shownRows = std::min(records, rowLimit);
    const QString sql =
        QStringLiteral("SELECT %1 FROM 通讯录 ORDER BY DAT LIMIT %2").arg(fields.join(QLatin1Char(','))).arg(shownRows);
    const long empty = bench::peakKb();
    const QString loadBefore = bench::loadAverage();

    constexpr int kRounds = 5;
    // Without the limit the grid takes every record, through the programs' own fill.
    QString result;
    QList<double> bareMs, fillMs, fitMs, fillFitMs, sortMs;
    qint64 bareRows = 0, bytes = 0;
    long afterFill = 0;
    qsizetype firstRoundMessages = 0;
    QElapsedTimer t;
    for (int round = 0; round < kRounds; ++round) {
        bareMs << bench::bareReadMs(mosvel::CurrentDb(), sql, {}, &bareRows, &bytes);
        t.restart();
        result = mosvel::FillGrid(&grid, {}, "DAT", false, -1, unlimited ? rowLimit : -1);
        fillMs << t.nsecsElapsed() / 1e6;
        app.processEvents();
        if (round == 0) {
            afterFill = bench::peakKb();
            firstRoundMessages = messages.texts.size();
        }
        t.restart();
        mosvel::AutoFormatGrid(nullptr, &grid, grid.FixedRows());
        fitMs << t.nsecsElapsed() / 1e6;
        fillFitMs << fillMs.last() + fitMs.last();
        t.restart();
        mosvel::SortGridByColumn(&grid, 2); // ascending, descending, ascending…
        sortMs << t.nsecsElapsed() / 1e6;
    }
    app.processEvents();
    t.restart();
    grid.repaint();
    const double paintMs = t.nsecsElapsed() / 1e6;

    // BENCH_GRID_PICTURE=file.png saves what the grid shows, to look at.
    if (!qEnvironmentVariableIsEmpty("BENCH_GRID_PICTURE"))
        grid.grab().save(qEnvironmentVariable("BENCH_GRID_PICTURE"));

    std::printf("grid: %s rows x %d columns of %d records from a real file (FillGrid%s), %d rounds, %s\n",
                qPrintable(result), grid.Cols(), records, unlimited ? " without its row limit" : " with its row limit",
                kRounds, qPrintable(loadBefore));
    const bench::Spread bare = bench::spreadOf(bareMs);
    const int gridRows = grid.Rows() - grid.FixedRows();
    std::printf("  %-28s %8.1f ms (%.1f to %.1f)  (%lld rows, %.1f MB of text; the grid shows %d)\n",
                "bare read (C API)", bare.median, bare.low, bare.high, qlonglong(bareRows), bytes / 1048576.0,
                gridRows);
    if (bareRows != gridRows) {
        std::printf("  the bare read and the grid took different rows: no ratio\n");
        return 1;
    }
    line("FillGrid", fillMs, bareMs, "");
    line("AutoFormatGrid", fitMs, bareMs, "");
    line("fill + fit", fillFitMs, bareMs, "(target within 3x)");
    line("SortGridByColumn", sortMs, bareMs, "(target within 1x)");
    std::printf("  %-28s %8.1f ms\n", "one repaint", paintMs);
    std::printf("  %-28s %8.1f MB  (empty program %.1f MB)\n", "peak after the fill", (afterFill - empty) / 1024.0,
                empty / 1024.0);
    std::printf("  %-28s %8.1f MB  (target < 100 MB for 100,000 rows)\n", "peak after all, above empty",
                (bench::peakKb() - empty) / 1024.0);
    std::printf("  %-28s %8lld\n", "messages shown by one fill", qlonglong(firstRoundMessages));
    std::printf("  %s at the end\n", qPrintable(bench::loadAverage()));
    return 0;
}
