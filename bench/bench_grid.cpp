// Fills a contacts list grid from a real file: 40000 records, 10 shown
// columns, so the grid takes its row limit of 34998 rows. Prints the time
// and the peak memory of the fill (and, for comparison, of sorting and
// fitting the columns).
#include "common/database.h"
#include "common/grid.h"
#include "testing/testsupport.h"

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

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::TempHome home;
    if (!home.makeSharedDatabase() || !addContacts(40000)) {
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

    const long before = peakKb();
    QElapsedTimer t;
    t.start();
    const QString result = mosvel::FillGrid(&grid, {}, "DAT");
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

    std::printf("grid fill: %s rows x %d columns from a real file\n", qPrintable(result), grid.Cols());
    std::printf("  FillGrid          %8.1f ms   (target < 1500 ms)\n", fillMs);
    std::printf("  peak memory       %8.1f MB   (target < 200 MB; %.1f MB before the fill)\n", afterFill / 1024.0,
                before / 1024.0);
    std::printf("  AutoFormatGrid    %8.1f ms\n", fitMs);
    std::printf("  SortGridByColumn  %8.1f ms\n", sortMs);
    std::printf("  peak after all    %8.1f MB\n", peakKb() / 1024.0);
    std::printf("  messages shown    %lld\n", qlonglong(messages.texts.size()));
    return 0;
}
