// The record-list grid against the bare database read of the same rows.
//
//   bench_grid          40,000 contacts: FillGrid takes its row limit (34,998
//                       rows x 10 columns), then fits and sorts
//   bench_grid 100000   100,000 contacts put into the grid without the row
//                       limit, cell by cell as FillGrid writes them
//
// Each step prints its time and its ratio to the bare read: the same SELECT
// stepped through the engine's C API with every column's text read. Peak
// memory is printed above the empty program (after the file is made, before
// the first grid fill). Times are the best of three runs of each step. Run
// each size in its own process: peaks are per process.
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

void line(const char *what, double ms, double bare, const char *target)
{
    std::printf("  %-28s %8.1f ms  %5.2fx the bare read   %s\n", what, ms, bare > 0 ? ms / bare : 0.0, target);
}

// Puts every record of the SELECT into the grid as FillGrid writes its cells
// (counted first, then read row by row), without the row limit.
QString fillUnlimited(mosvel::RecordGrid &grid, const QString &sql)
{
    const int rows = int(mosvel::RunSql(QStringLiteral("SELECT COUNT(*) FROM 通讯录")).value(0, 0).toLongLong());
    const int fixed = grid.FixedRows(), cols = grid.Cols();
    grid.setRows(fixed + rows);
    grid.beginBulkUpdate();
    QList<int> index;
    int i = 0;
    mosvel::ForEachRecord(sql, {}, [&](const platform::sql::RowView &record) {
        if (index.isEmpty())
            for (int c = 0; c < cols; ++c)
                index << record.columnIndex(grid.TextMatrix(0, c));
        for (int c = 0; c < cols; ++c) {
            if (index[c] >= 0)
                mosvel::SetGridCellFromRecord(&grid, fixed + i, c, record, index[c], false);
            else if (c == 1)
                grid.setTextMatrix(fixed + i, c, QString::number(i + 1));
        }
        return ++i < rows;
    });
    grid.endBulkUpdate();
    return QStringLiteral("%1/%2").arg(i).arg(rows);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 40000;
    const bool unlimited = records > 40000;
    testing::TempHome home;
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
    const QString sql = QStringLiteral("SELECT %1 FROM 通讯录 ORDER BY DAT").arg(fields.join(QLatin1Char(',')));
    qint64 bareRows = 0, bytes = 0;
    const double bare = bench::bareReadMs(mosvel::CurrentDb(), sql, {}, &bareRows, &bytes);
    const long empty = bench::peakKb();

    // Each step is timed three times and its best time kept, as the bare
    // read is: on a busy machine a single run says more about the others.
    constexpr int kRounds = 3;
    QString result;
    double fillMs = -1, fitMs = -1, sortMs = -1;
    long afterFill = 0;
    qsizetype firstRoundMessages = 0;
    auto best = [](double &kept, double ms) { kept = kept < 0 ? ms : std::min(kept, ms); };
    QElapsedTimer t;
    for (int round = 0; round < kRounds; ++round) {
        t.restart();
        result = unlimited ? fillUnlimited(grid, sql) : mosvel::FillGrid(&grid, {}, "DAT");
        best(fillMs, t.nsecsElapsed() / 1e6);
        app.processEvents();
        if (round == 0) {
            afterFill = bench::peakKb();
            firstRoundMessages = messages.texts.size();
        }
        t.restart();
        mosvel::AutoFormatGrid(nullptr, &grid, grid.FixedRows());
        best(fitMs, t.nsecsElapsed() / 1e6);
    }
    for (int round = 0; round < kRounds; ++round) {
        t.restart();
        mosvel::SortGridByColumn(&grid, 2); // ascending, descending, ascending
        best(sortMs, t.nsecsElapsed() / 1e6);
    }
    app.processEvents();
    t.restart();
    grid.repaint();
    const double paintMs = t.nsecsElapsed() / 1e6;

    // BENCH_GRID_PICTURE=file.png saves what the grid shows, to look at.
    if (!qEnvironmentVariableIsEmpty("BENCH_GRID_PICTURE"))
        grid.grab().save(qEnvironmentVariable("BENCH_GRID_PICTURE"));

    std::printf("grid: %s rows x %d columns of %d records from a real file (%s)\n", qPrintable(result), grid.Cols(),
                records, unlimited ? "without the row limit" : "FillGrid with its row limit");
    std::printf("  %-28s %8.1f ms  (%d records, %.1f MB of text)\n", "bare read (C API)", bare, records,
                bytes / 1048576.0);
    line(unlimited ? "fill, cell by cell" : "FillGrid", fillMs, bare, "");
    line("AutoFormatGrid", fitMs, bare, "");
    line("fill + fit", fillMs + fitMs, bare, "(target within 3x)");
    line("SortGridByColumn", sortMs, bare, "(target within 1x)");
    line("one repaint", paintMs, bare, "");
    std::printf("  %-28s %8.1f MB  (empty program %.1f MB)\n", "peak after the fill", (afterFill - empty) / 1024.0,
                empty / 1024.0);
    std::printf("  %-28s %8.1f MB  (target < 100 MB for 100,000 rows)\n", "peak after all, above empty",
                (bench::peakKb() - empty) / 1024.0);
    std::printf("  %-28s %8lld\n", "messages shown by one fill", qlonglong(firstRoundMessages));
    return 0;
}
