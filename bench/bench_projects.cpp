// Load, renumber and save a 1,000-task project, and build the chart model
// for 1,000 tasks over 365 days, and paint the chart while scrolling it.
// Load and save are set beside the same work done through the engine's C API
// (the floor): a load opens the keyed file (its key derivation included) and
// reads the task and value rows; a save writes the same rows in one
// transaction on the already open file, with the file's own journal and sync
// settings, as the planner's save does on the file it loaded. The runs of
// both sides are interleaved. Prints milliseconds (median of the runs, with
// the spread; frame times as median, 95th percentile and worst).
#include "projects/dbaccess.h"
#include "projects/gantt.h"
#include "projects/ganttview.h"
#include "projects/projectfile.h"
#include "projects/settingsstore.h"

#include "bench/benchsupport.h"
#include "common/database.h"
#include "platform/sqldb.h"
#include "testing/testsupport.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWindow>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace projects;

namespace {

struct Timing {
    double median, low, high;
};

Timing timingOf(QList<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.first(), times.last()};
}

Timing timeRuns(int runs, const std::function<void()> &work)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times << t.nsecsElapsed() / 1e6;
    }
    return timingOf(times);
}

double medianMs(int runs, const std::function<void()> &work)
{
    return timeRuns(runs, work).median;
}

void print(const char *what, double ms)
{
    std::printf("%-44s %8.2f ms\n", what, ms);
}

// Ours beside the C-API floor, each as median (spread), and their ratio.
void printAgainstEngine(const char *what, const Timing &ours, const Timing &capi, const char *target)
{
    std::printf("%s\n", what);
    std::printf("    %-40s %8.2f ms  (%.2f to %.2f)\n", "ours", ours.median, ours.low, ours.high);
    std::printf("    %-40s %8.2f ms  (%.2f to %.2f)\n", "engine's C API, same work", capi.median, capi.low,
                capi.high);
    std::printf("    %-40s %8.2f x   %s\n", "ratio of the medians", ours.median / capi.median, target);
}

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Median, 95th percentile and worst of frame times.
void printFrames(const char *what, QList<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min<qsizetype>(ms.size() - 1, qsizetype(q * ms.size()))]; };
    std::printf("    %-40s median %6.2f ms   95%% %6.2f ms   worst %6.2f ms   (target < 16 ms)\n", what, at(0.5),
                at(0.95), ms.last());
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::TempHome home;
    if (!EnsureSettingsFile())
        return 1;
    LoadSettings();
    const ProjectSettings &st = Settings();
    const QString path = home.file("bench.pro");
    CreateProjectFile(path);

    TaskSheet sheet(st.ColumnFields, st.ColumnTitles);
    const int levels[] = {0, 1, 2, 2, 1, 1, 2, 0};
    const QDate start(2024, 1, 1);
    for (int i = 0; i < 1000; ++i) {
        const int r = sheet.AddTaskRow(-1, start);
        sheet.setCell(r, "Cls", QString::number(levels[i % 8]));
        sheet.setCell(r, "Tit", QStringLiteral("任务%1").arg(i));
        sheet.setCell(r, "Exc", QStringLiteral("张三/李四"));
        const QDate s = start.addDays((i * 7) % 330);
        sheet.setCell(r, "SDAT", DateCellText(s));
        sheet.setCell(r, "DNum", QString::number(1 + i % 35));
        sheet.setCell(r, "EDAT", DateCellText(s.addDays(i % 35)));
        sheet.setCell(r, "Stu", QString::number((i % 5) * 25) + "%");
    }
    ProjectValues values;
    values.autoNumber = true;
    SaveProjectFile(path, path, sheet, values);

    const mosvel::DbBinding db = ProjectDb(path);
    const QByteArray key = mosvel::DatabaseKey(db);
    const int runs = 9;
    std::printf("1,000 tasks, %d interleaved runs of each side (median and spread)\n", runs);

    // What a load reads: the values and the tasks, every column.
    const QStringList loadQueries = {QStringLiteral("SELECT Var, Con FROM 参数 ORDER BY ID"),
                                     QStringLiteral("SELECT * FROM 任务 ORDER BY ORD")};
    const auto load = [&] {
        ProjectValues v;
        TaskSheet sheet;
        QElapsedTimer t;
        t.start();
        QString error;
        const bool ok = ReadProjectFile(path, st.ColumnFields, st.ColumnTitles, st.TabSpaces, &sheet, &v, &error);
        const double ms = t.nsecsElapsed() / 1e6;
        if (!ok || sheet.count() != 1000) {
            std::fprintf(stderr, "load failed: %s\n", qPrintable(error));
            std::exit(1);
        }
        return ms;
    };
    const auto check = [](double ms, const qint64 &rows) {
        if (ms < 0 || rows < 1000) {
            std::fprintf(stderr, "the C-API side failed (%lld rows)\n", rows);
            std::exit(1);
        }
        return ms;
    };
    // Opening a project: the file is not open yet, on either side.
    QList<double> capiOpenRead, opens;
    for (int i = 0; i < runs; ++i) {
        qint64 rows = 0;
        capiOpenRead << check(bench::bareOpenReadMs(path, key, loadQueries, &rows), rows);
        platform::sql::closeConnection(path);
        opens << load();
    }
    printAgainstEngine("load project, file opened (key, check, rows, sheet, numbering)", timingOf(opens),
                       timingOf(capiOpenRead), "(target: within 2 x)");
    // The same with the file already open, as when it is opened again: what
    // is left besides the key derivation.
    QList<double> capiRead, loads;
    for (int i = 0; i < runs; ++i) {
        qint64 rows = 0;
        capiRead << check(bench::bareReadOnceMs(db, loadQueries, &rows), rows);
        loads << load();
    }
    printAgainstEngine("load project, file already open", timingOf(loads), timingOf(capiRead), "");

    ProjectValues loadedValues;
    TaskSheet loaded = LoadProjectFile(path, st.ColumnFields, st.ColumnTitles, st.TabSpaces, &loadedValues);
    const double renumber = medianMs(runs, [&] { loaded.RenumberOutline(-1, -1, true); });
    print("renumber outline", renumber);

    // The rows the save writes, in the engine's forms, for the C-API side:
    // the tasks (parents by level) and the values, each value's old rows
    // deleted first.
    QList<QVariantList> taskRows;
    QList<int> lastRowAtLevel;
    for (int r = 0; r < loaded.count(); ++r) {
        const int lv = loaded.level(r);
        const int pid = r > 0 && lv > 0 && lv - 1 < lastRowAtLevel.size() ? lastRowAtLevel[lv - 1] : 0;
        while (lastRowAtLevel.size() <= lv)
            lastRowAtLevel << 0;
        lastRowAtLevel[lv] = r + 1;
        taskRows << QVariantList{lv, pid, TaskSheet::BareTitle(loaded.cell(r, QStringLiteral("Tit"))),
                                 loaded.cell(r, QStringLiteral("Exc")), loaded.cell(r, QStringLiteral("Res")),
                                 loaded.cell(r, QStringLiteral("Mem")), LeadingNumber(loaded.cell(r, QStringLiteral("DNum"))),
                                 LeadingNumber(loaded.cell(r, QStringLiteral("Stu"))),
                                 DateFromCell(loaded.cell(r, QStringLiteral("SDAT"))).toString(QStringLiteral("yyyy-MM-dd 00:00:00")),
                                 r + 1};
    }
    const QList<QPair<QString, QString>> valueRows = {
        {QStringLiteral("AutoNumber"), values.autoNumber ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("SplitBarLeft"), QString::number(values.splitBarLeft)},
        {QStringLiteral("P_Tit"), values.title.Title},
        {QStringLiteral("P_Author"), values.title.Author},
        {QStringLiteral("P_Company"), values.title.Company},
        {QStringLiteral("P_Depart"), values.title.Depart},
        {QStringLiteral("P_Date"), values.title.Date.toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("SaveStamp"), QStringLiteral("00000000-0000-0000-0000-000000000000")},
    };
    QList<QVariantList> valueKeys, valueInserts;
    for (const auto &p : valueRows) {
        valueKeys << QVariantList{p.first};
        if (!p.second.isEmpty())
            valueInserts << QVariantList{p.first, p.second};
    }
    bench::BareWrite capiSave;
    capiSave.add(QStringLiteral("DELETE FROM 任务"));
    capiSave.add(QStringLiteral("INSERT INTO 任务 (Cls, PID, Tit, Exc, Res, Mem, DNum, Stu, SDAT, ORD) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 taskRows);
    capiSave.add(QStringLiteral("DELETE FROM 参数 WHERE Var=?"), valueKeys);
    capiSave.add(QStringLiteral("INSERT INTO 参数 (Var, Con) VALUES (?, ?)"), valueInserts);
    // The planner's save writes the file it loaded, which it keeps open.
    QList<double> capiWrite, saves;
    for (int i = 0; i < runs; ++i) {
        const double capi = capiSave.runMs(db);
        if (capi < 0)
            return 1;
        capiWrite << capi;
        saves << timeRuns(1, [&] {
                     if (!WriteProjectFile(path, loaded, values))
                         std::exit(1);
                 }).median;
    }
    printAgainstEngine("save project (one transaction, file open)", timingOf(saves), timingOf(capiWrite),
                       "(target: within 2 x)");

    TaskSheet yearLong = loaded;
    for (int r = 0; r < yearLong.count(); ++r) {
        yearLong.setCell(r, "SDAT", "2024-01-01");
        yearLong.setCell(r, "EDAT", "2024-12-30");
    }
    GanttChart chart;
    const double gantt = medianMs(runs, [&] { chart = FillGanttGrid(yearLong, st.colours, QDate(2024, 1, 1)); });
    std::printf("%-44s %8.2f ms   (%d rows x %d days)\n", "build chart model", gantt, chart.rowCount(), chart.days);

    // The chart view scrolled through the year-long project, one frame per
    // step of three rows and five days. The first QWidget::render of a
    // process sets up the widget painting machinery (about 15 ms whatever
    // is drawn), so a plain widget of the same size is rendered once before,
    // and that cost is printed apart.
    GanttView view;
    view.resize(900, 700);
    view.setChart(chart);
    view.setToday(QDate(2024, 6, 1));
    view.show();
    // Painting on screen needs the window exposed first.
    QElapsedTimer exposing;
    exposing.start();
    while (!(view.windowHandle() && view.windowHandle()->isExposed()) && exposing.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
    QImage frame(view.viewport()->size(), QImage::Format_RGB32);
    {
        QWidget plain;
        plain.resize(frame.size());
        plain.setAutoFillBackground(true);
        QElapsedTimer t;
        t.start();
        plain.render(&frame);
        std::printf("chart paint per frame while scrolling (%dx%d px)\n", frame.width(), frame.height());
        std::printf("  %-42s %8.2f ms\n", "first render of any widget (set-up)", t.nsecsElapsed() / 1e6);
    }
    const auto scroll = [&](const char *what, const std::function<void()> &paint) {
        QList<double> wall, cpu;
        for (int step = 0; step < 300; ++step) {
            view.setTopRow((step * 3) % 960);
            view.setLeftCol((step * 5) % 330);
            QElapsedTimer t;
            t.start();
            const double c0 = threadCpuMs();
            paint();
            cpu << threadCpuMs() - c0;
            wall << t.nsecsElapsed() / 1e6;
        }
        std::printf("  %s, %d frames\n", what, int(wall.size()));
        std::printf("    %-40s %8.2f ms   (cpu %.2f ms)\n", "first frame", wall.first(), cpu.first());
        printFrames("later frames, wall clock", wall.mid(1));
        printFrames("later frames, thread cpu", cpu.mid(1));
    };
    scroll("rendered into an image", [&] { view.viewport()->render(&frame); });
    scroll("painted on screen (repaint)", [&] { view.viewport()->repaint(); });
    return 0;
}
