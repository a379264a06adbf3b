// Load, renumber and save a 1,000-task project, and build the chart model
// for 1,000 tasks over 365 days, and paint the chart while scrolling it.
// Load and save are set beside the same rows read and written through the
// engine's C API (the floor, as the list benchmarks use it) and through the
// suite's own query layer. Prints milliseconds (median of several runs, with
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

// Ours beside the C-API floor and the query layer, each as median (spread).
void printAgainstEngine(const char *what, const Timing &ours, const Timing &capi, const Timing &layer)
{
    std::printf("%s\n", what);
    std::printf("    %-40s %8.2f ms  (%.2f to %.2f)\n", "ours", ours.median, ours.low, ours.high);
    std::printf("    %-40s %8.2f ms  (%.2f to %.2f)   ratio %.2f x (target: within 2 x)\n", "engine's C API", capi.median,
                capi.low, capi.high, ours.median / capi.median);
    std::printf("    %-40s %8.2f ms  (%.2f to %.2f)   ratio %.2f x\n", "the suite's query layer", layer.median,
                layer.low, layer.high, ours.median / layer.median);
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
    const int runs = 7;
    std::printf("1,000 tasks, %d runs each (median)\n", runs);

    // Runs of the sides are interleaved, so a machine that gets busier or
    // quieter meanwhile weighs on each alike.
    const QString taskQuery = QStringLiteral("SELECT * FROM 任务 ORDER BY ORD");
    QList<double> capiRead, layerRead, loads;
    TaskSheet loaded;
    for (int i = 0; i < runs; ++i) {
        qint64 rows = 0, bytes = 0;
        capiRead << bench::bareReadMs(db, taskQuery, {}, &rows, &bytes);
        layerRead << timeRuns(1, [&] {
                         auto c = mosvel::OpenConnection(db, true);
                         const platform::sql::Result r = c->exec(taskQuery);
                         volatile int n = r.count();
                         (void)n;
                     }).median;
        loads << timeRuns(1, [&] {
                     ProjectValues v;
                     loaded = LoadProjectFile(path, st.ColumnFields, st.ColumnTitles, st.TabSpaces, &v);
                 }).median;
    }
    printAgainstEngine("load project (query + sheet + numbering)", timingOf(loads), timingOf(capiRead),
                       timingOf(layerRead));

    const double renumber = medianMs(runs, [&] { loaded.RenumberOutline(-1, -1, true); });
    print("renumber outline", renumber);

    // The rows the save writes, in the engine's forms, for the C-API side.
    const QString insert = QStringLiteral("INSERT INTO 任务 (Cls, PID, Tit, Exc, Res, Mem, DNum, Stu, SDAT, ORD) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    QList<QVariantList> taskRows;
    for (int r = 0; r < loaded.count(); ++r)
        taskRows << QVariantList{loaded.level(r), r > 0 && loaded.level(r) > 0 ? r : 0,
                                 TaskSheet::BareTitle(loaded.cell(r, QStringLiteral("Tit"))),
                                 loaded.cell(r, QStringLiteral("Exc")), loaded.cell(r, QStringLiteral("Res")),
                                 loaded.cell(r, QStringLiteral("Mem")), LeadingNumber(loaded.cell(r, QStringLiteral("DNum"))),
                                 LeadingNumber(loaded.cell(r, QStringLiteral("Stu"))),
                                 DateFromCell(loaded.cell(r, QStringLiteral("SDAT"))).toString(QStringLiteral("yyyy-MM-dd 00:00:00")),
                                 r + 1};
    QList<double> capiWrite, layerWrite, saves;
    for (int i = 0; i < runs; ++i) {
        capiWrite << bench::bareWriteMs(db, QStringLiteral("DELETE FROM 任务"), insert, taskRows);
        layerWrite << timeRuns(1, [&] {
                          mosvel::RunInTransaction(db, [&](platform::sql::Connection &c) {
                              c.exec(QStringLiteral("DELETE FROM 任务"));
                              for (const QVariantList &row : taskRows)
                                  c.exec(insert, row);
                              return true;
                          });
                      }).median;
        saves << timeRuns(1, [&] { WriteProjectFile(path, loaded, values); }).median;
    }
    printAgainstEngine("save project (one transaction)", timingOf(saves), timingOf(capiWrite), timingOf(layerWrite));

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
