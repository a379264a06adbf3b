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
// the first grid fill). Run each size in its own process: peaks are per process.
#include "common/database.h"
#include "common/grid.h"
#include "testing/testsupport.h"

#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

long peakKb()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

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

// Steps the SELECT through the C API on the process's own connection,
// reading every column's text, and returns the milliseconds it took (best of
// three, so the file's pages are in the cache as they are for the grid).
__attribute__((noinline)) double bareReadMs(const QString &sql, qint64 *bytes)
{
    const mosvel::Connection c = mosvel::OpenConnection(true);
    if (!c)
        return -1;
    double best = -1;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        sqlite3_stmt *st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(c->handle(), text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
            return -1;
        qint64 total = 0;
        const int cols = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < cols; ++i) {
                sqlite3_column_text(st, i);
                total += sqlite3_column_bytes(st, i);
            }
        sqlite3_finalize(st);
        const double ms = t.nsecsElapsed() / 1e6;
        if (best < 0 || ms < best)
            best = ms;
        *bytes = total;
    }
    return best;
}

void line(const char *what, double ms, double bare, const char *target)
{
    std::printf("  %-28s %8.1f ms  %5.2fx the bare read   %s\n", what, ms, bare > 0 ? ms / bare : 0.0, target);
}

// Puts every record of the SELECT into the grid as FillGrid writes its cells,
// without the row limit.
QString fillUnlimited(mosvel::RecordGrid &grid, const QString &sql)
{
    mosvel::Recordset rs = mosvel::OpenRecordset(sql);
    const int rows = rs.RecordCount(), fixed = grid.FixedRows(), cols = grid.Cols();
    QList<int> index;
    for (int c = 0; c < cols; ++c)
        index << rs.result().columnIndex(grid.TextMatrix(0, c));
    grid.setRows(fixed + rows);
    grid.beginBulkUpdate();
    for (int i = 0; i < rows; ++i)
        for (int c = 0; c < cols; ++c) {
            if (index[c] >= 0)
                mosvel::SetGridCell(&grid, fixed + i, c, rs.value(i, index[c]), false);
            else if (c == 1)
                grid.setTextMatrix(fixed + i, c, QString::number(i + 1));
        }
    grid.endBulkUpdate();
    mosvel::CloseRecordset(rs);
    return QStringLiteral("%1/%1").arg(rows);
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
    qint64 bytes = 0;
    const double bare = bareReadMs(sql, &bytes);
    const long empty = peakKb();

    QElapsedTimer t;
    t.start();
    const QString result = unlimited ? fillUnlimited(grid, sql) : mosvel::FillGrid(&grid, {}, "DAT");
    const double fillMs = t.nsecsElapsed() / 1e6;
    app.processEvents();
    const long afterFill = peakKb();

    t.restart();
    mosvel::AutoFormatGrid(nullptr, &grid, grid.FixedRows());
    const double fitMs = t.nsecsElapsed() / 1e6;
    t.restart();
    mosvel::SortGridByColumn(&grid, 2);
    const double sortMs = t.nsecsElapsed() / 1e6;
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
                (peakKb() - empty) / 1024.0);
    std::printf("  %-28s %8lld\n", "messages shown", qlonglong(messages.texts.size()));
    return 0;
}
