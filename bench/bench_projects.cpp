// The planner's load and save of a project beside the same work done through
// the engine's C API (the floor), at 100, 1,000 and 10,000 tasks, and the
// chart at the largest size.
//
//   bench_projects [--rounds N] [SIZE ...]     sizes default to 100 1000 10000
//
// Each round runs both sides of each comparison one after the other (which
// side goes first alternates), so both meet the same machine; a comparison is
// printed as the median of the rounds' ratios (ours / C API) with their
// spread, beside each side's median time; a second line gives the same for
// the processor time each side's thread spent, which a busy machine's waits
// for a free core do not swell.
// - Load with the file already open (printed first): the table checks, the
//   value rows and the task rows, every column, on the open connection; ours
//   also builds the task sheet and its outline numbering.
// - Load with the file opened: the same, opening and keying the file first.
//   The key derivation is nearly all of it on both sides.
// - Save: ours is the planner's 保存, which writes the project into a whole
//   copy of the file beside it and renames the copy over it (then reads the
//   new file's stamp, as the window does); the C API writes the task rows
//   and the values in one transaction on the open file, with the file's own
//   journal and sync settings (what the planner's save did before).
// Ours runs as the planner does. Those loads are repeated ones: after the
// first, the process holds the memory and the engine the pages a load needs.
// A planner's first load after its start has neither, so each round also
// loads once in a fresh process of this program per side (the same start on
// both: its settings read, the file opened and keyed before the clock
// starts, or with the opening timed too),
// printed beside the repeated load.
// Then the growth from 1,000 to 10,000 tasks of each side's median time, and
// the chart painted while scrolling (frame median, 95th percentile, worst).
// Every figure comes with the machine's load average.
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
#include <QElapsedTimer>
#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace projects;

namespace {

// What a load asks of the file: that both tables have the planner's
// fields, then the values and the tasks, every column.
QStringList capiLoadQueries()
{
    return {QStringLiteral("PRAGMA table_info(\"任务\")"), QStringLiteral("PRAGMA table_info(\"参数\")"),
            QStringLiteral("SELECT Var, Con FROM 参数 ORDER BY ID"), QStringLiteral("SELECT * FROM 任务 ORDER BY ORD")};
}

// One side's round: its wall-clock time and the processor time its thread
// spent (on a busy machine the wall clock also counts waits for a core).
struct Run {
    double wallMs = 0, cpuMs = 0;
};

// One comparison at one size: each side's times per round.
struct Sides {
    QList<double> ours, capi, oursCpu, capiCpu;

    void add(const Run &o, const Run &c)
    {
        ours << o.wallMs;
        capi << c.wallMs;
        oursCpu << o.cpuMs;
        capiCpu << c.cpuMs;
    }
    static bench::Spread ratioOf(const QList<double> &a, const QList<double> &b)
    {
        QList<double> r;
        for (int i = 0; i < a.size(); ++i)
            r << a.at(i) / b.at(i);
        return bench::spreadOf(r);
    }
    bench::Spread ratio() const { return ratioOf(ours, capi); }
    bench::Spread cpuRatio() const { return ratioOf(oursCpu, capiCpu); }
};

struct SizeFigures {
    int tasks = 0;
    Sides alreadyOpen, opened, save, firstOpen, firstOpened;
    double renumberMs = 0, chartModelMs = 0;
};

QString withSeparators(int n) { return QLocale(QLocale::English).toString(n); }

double msSince(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "bench_projects: %s\n", qPrintable(why));
    std::exit(1);
}

// A plan of n tasks: an outline three levels deep, titles, people, notes,
// dates across a year, durations and states of every kind.
TaskSheet generatedPlan(int n, const ProjectSettings &st)
{
    TaskSheet sheet(st.ColumnFields, st.ColumnTitles);
    sheet.tabSpaces = st.TabSpaces;
    const int levels[] = {0, 1, 2, 2, 1, 1, 2, 0};
    const QDate start(2024, 1, 1);
    sheet.rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        sheet.rows << QStringList(st.ColumnFields.size());
        const QDate s = start.addDays((i * 7) % 330);
        sheet.setCell(i, sheet.numberColumn(), QString::number(i + 1));
        sheet.setCell(i, "Cls", QString::number(levels[i % 8]));
        sheet.setCell(i, "Tit", QStringLiteral("任务%1").arg(i));
        sheet.setCell(i, "Exc", QStringLiteral("张三/李四"));
        sheet.setCell(i, "Res", i % 3 ? QString() : QStringLiteral("会议室%1").arg(i % 7));
        sheet.setCell(i, "Mem", i % 4 ? QString() : QStringLiteral("备注 %1").arg(i));
        sheet.setCell(i, "SDAT", DateCellText(s));
        sheet.setCell(i, "DNum", QString::number(1 + i % 35));
        sheet.setCell(i, "EDAT", DateCellText(s.addDays(i % 35)));
        sheet.setCell(i, "Stu", QString::number((i % 5) * 25) + "%");
    }
    return sheet;
}

// The C-API side of a save: the rows the planner writes, in the engine's
// forms, made before any clock starts.
bench::BareWrite bareSaveOf(const TaskSheet &sheet, const ProjectValues &values)
{
    QList<QVariantList> taskRows;
    QList<int> lastRowAtLevel;
    for (int r = 0; r < sheet.count(); ++r) {
        const int lv = sheet.level(r);
        const int pid = r > 0 && lv > 0 && lv - 1 < lastRowAtLevel.size() ? lastRowAtLevel[lv - 1] : 0;
        while (lastRowAtLevel.size() <= lv)
            lastRowAtLevel << 0;
        lastRowAtLevel[lv] = r + 1;
        taskRows << QVariantList{lv,
                                 pid,
                                 TaskSheet::BareTitle(sheet.cell(r, QStringLiteral("Tit"))),
                                 sheet.cell(r, QStringLiteral("Exc")),
                                 sheet.cell(r, QStringLiteral("Res")),
                                 sheet.cell(r, QStringLiteral("Mem")),
                                 LeadingNumber(sheet.cell(r, QStringLiteral("DNum"))),
                                 LeadingNumber(sheet.cell(r, QStringLiteral("Stu"))),
                                 DateCellText(DateFromCell(sheet.cell(r, QStringLiteral("SDAT"))))
                                     + QStringLiteral(" 00:00:00"),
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
    bench::BareWrite save;
    save.add(QStringLiteral("DELETE FROM 任务"));
    save.add(QStringLiteral("INSERT INTO 任务 (Cls, PID, Tit, Exc, Res, Mem, DNum, Stu, SDAT, ORD) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             taskRows);
    save.add(QStringLiteral("DELETE FROM 参数 WHERE Var=?"), valueKeys);
    save.add(QStringLiteral("INSERT INTO 参数 (Var, Con) VALUES (?, ?)"), valueInserts);
    return save;
}

Run checked(double ms, double cpuMs, qint64 rows, qint64 least, const char *what)
{
    if (ms < 0 || rows < least)
        fail(QStringLiteral("the C-API %1 failed (%2 rows)").arg(QLatin1String(what)).arg(rows));
    return {ms, cpuMs};
}

// In a fresh process of this program (firstLoadChild): one load of the file,
// "open" with the file opened and keyed before the clock starts, "opening"
// with that in the time; side "ours" or "capi".
Run firstLoadInFreshProcess(const char *mode, const char *side, const QString &path, int tasks)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--first-load"), QLatin1String(mode), QLatin1String(side), path, QString::number(tasks)});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        fail(QStringLiteral("the first load (%1, %2) in a fresh process failed").arg(QLatin1String(mode),
                                                                                      QLatin1String(side)));
    const QList<QByteArray> figures = p.readAllStandardOutput().trimmed().split(' ');
    return {figures.value(0).toDouble(), figures.value(1).toDouble()};
}

// The fresh process's side of firstLoadInFreshProcess: both sides start
// alike (the application, its settings read), so that the comparison is of
// the load alone; then one load, printed as "wall-ms cpu-ms".
int firstLoadChild(const QStringList &args)
{
    const QString mode = args.value(0), side = args.value(1), path = args.value(2);
    const int tasks = args.value(3).toInt();
    LoadSettings();
    const ProjectSettings &st = Settings();
    const mosvel::DbBinding db = ProjectDb(path);
    const QByteArray key = mosvel::DatabaseKey(db);
    const QStringList queries = capiLoadQueries();
    const bool opening = mode == QLatin1String("opening");
    if (!opening && !mosvel::RunSql(db, QStringLiteral("SELECT count(*) FROM sqlite_master")).ok)
        fail(QStringLiteral("cannot open ") + path);
    Run run;
    if (side == QLatin1String("capi")) {
        qint64 rows = 0;
        const double ms = opening ? bench::bareOpenReadMs(path, key, queries, &rows, &run.cpuMs)
                                  : bench::bareReadOnceMs(db, queries, &rows, &run.cpuMs);
        run = checked(ms, run.cpuMs, rows, tasks, "first read");
    } else {
        TaskSheet sheet;
        ProjectValues v;
        QString why;
        const bench::Stopwatch t;
        const bool ok = ReadProjectFile(path, st.ColumnFields, st.ColumnTitles, st.TabSpaces, &sheet, &v, &why);
        run = {t.wallMs(), t.cpuMs()};
        if (!ok || sheet.count() != tasks)
            fail(QStringLiteral("first load failed: ") + why);
    }
    std::printf("%.3f %.3f\n", run.wallMs, run.cpuMs);
    return 0;
}

SizeFigures measureSize(int n, int rounds, const ProjectSettings &st, const testing::TempHome &home,
                        TaskSheet *loadedOut)
{
    SizeFigures fig;
    fig.tasks = n;
    const QString path = home.file(QStringLiteral("plan-%1.pro").arg(n));
    QString error;
    if (!CreateProjectFile(path, &error))
        fail(error);
    ProjectValues values;
    values.autoNumber = true;
    values.title.Title = QStringLiteral("计划");
    if (!SaveProjectFile(path, path, generatedPlan(n, st), values, &error))
        fail(error);

    const mosvel::DbBinding db = ProjectDb(path);
    const QByteArray key = mosvel::DatabaseKey(db);
    const QStringList loadQueries = capiLoadQueries();
    const auto load = [&] {
        ProjectValues v;
        TaskSheet sheet;
        const bench::Stopwatch t;
        QString why;
        const bool ok = ReadProjectFile(path, st.ColumnFields, st.ColumnTitles, st.TabSpaces, &sheet, &v, &why);
        const Run run{t.wallMs(), t.cpuMs()};
        if (!ok || sheet.count() != n)
            fail(QStringLiteral("load failed: ") + why);
        return run;
    };
    const qint64 leastRows = n;
    const auto capiLoadOpen = [&] {
        qint64 rows = 0;
        double cpu = 0;
        const double ms = bench::bareReadOnceMs(db, loadQueries, &rows, &cpu);
        return checked(ms, cpu, rows, leastRows, "read");
    };
    const auto capiLoadOpening = [&] {
        qint64 rows = 0;
        double cpu = 0;
        const double ms = bench::bareOpenReadMs(path, key, loadQueries, &rows, &cpu);
        return checked(ms, cpu, rows, leastRows, "open and read");
    };
    const auto oursOpening = [&] {
        // Not open yet: the planner opens and keys the file.
        platform::sql::closeConnection(path);
        return load();
    };

    ProjectValues loadedValues;
    TaskSheet loaded = LoadProjectFile(path, st.ColumnFields, st.ColumnTitles, st.TabSpaces, &loadedValues);
    const bench::BareWrite capiSave = bareSaveOf(loaded, loadedValues);
    const auto capiSaving = [&] {
        double cpu = 0;
        const double ms = capiSave.runMs(db, &cpu);
        if (ms < 0)
            fail(QStringLiteral("the C-API save failed"));
        return Run{ms, cpu};
    };
    const auto oursSaving = [&] {
        // The planner's 保存 and the look at the file that follows it.
        const bench::Stopwatch t;
        QString why;
        if (!SaveProjectFile(path, path, loaded, loadedValues, &why) || ReadProjectFileState(path).stamp.isEmpty())
            fail(QStringLiteral("save failed: ") + why);
        return Run{t.wallMs(), t.cpuMs()};
    };
    // One round of a comparison, the side that goes first alternating.
    const auto pair = [](Sides &sides, int round, const std::function<Run()> &ours,
                         const std::function<Run()> &capi) {
        Run o, c;
        if (round % 2) {
            o = ours();
            c = capi();
        } else {
            c = capi();
            o = ours();
        }
        sides.add(o, c);
    };
    // Warm both sides once: the pages in the cache, the statements prepared.
    load();
    capiLoadOpen();
    for (int round = 0; round < rounds; ++round) {
        pair(fig.alreadyOpen, round, load, capiLoadOpen);
        pair(fig.opened, round, oursOpening, capiLoadOpening);
        pair(fig.save, round, oursSaving, capiSaving);
    }
    // The first load of a fresh process, one process per side and round.
    const auto first = [&](const char *mode, const char *side) {
        return [=] { return firstLoadInFreshProcess(mode, side, path, n); };
    };
    for (int round = 0; round < rounds; ++round) {
        pair(fig.firstOpen, round, first("open", "ours"), first("open", "capi"));
        pair(fig.firstOpened, round, first("opening", "ours"), first("opening", "capi"));
    }

    QList<double> renumber, chartModel;
    TaskSheet numbered = loaded;
    GanttChart chart;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer t;
        t.start();
        numbered.RenumberOutline(-1, -1, true);
        renumber << msSince(t);
        t.start();
        chart = FillGanttGrid(loaded, st.colours, QDate(2024, 1, 1));
        chartModel << msSince(t);
    }
    fig.renumberMs = bench::spreadOf(renumber).median;
    fig.chartModelMs = bench::spreadOf(chartModel).median;
    if (loadedOut)
        *loadedOut = std::move(loaded);
    return fig;
}

void printComparison(const char *title, const char *target, const QList<SizeFigures> &figures,
                     Sides SizeFigures::*which)
{
    std::printf("%s   %s\n", title, target);
    for (const SizeFigures &f : figures) {
        const Sides &s = f.*which;
        const bench::Spread ours = bench::spreadOf(s.ours), capi = bench::spreadOf(s.capi);
        std::printf("  %7s tasks   ratio %-24s ours %9.2f ms (%.2f to %.2f)   C API %9.2f ms (%.2f to %.2f)\n",
                    qPrintable(withSeparators(f.tasks)), qPrintable(bench::ratioText(s.ratio())), ours.median,
                    ours.low, ours.high, capi.median, capi.low, capi.high);
        const bench::Spread oursCpu = bench::spreadOf(s.oursCpu), capiCpu = bench::spreadOf(s.capiCpu);
        std::printf("  %13s cpu ratio %-24s ours %9.2f ms (%.2f to %.2f)   C API %9.2f ms (%.2f to %.2f)\n", "",
                    qPrintable(bench::ratioText(s.cpuRatio())), oursCpu.median, oursCpu.low, oursCpu.high,
                    capiCpu.median, capiCpu.low, capiCpu.high);
    }
}

// Median, 95th percentile and worst of frame times.
void printFrames(const char *what, QList<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min<qsizetype>(ms.size() - 1, qsizetype(q * ms.size()))]; };
    std::printf("    %-28s median %6.2f ms   95%% %6.2f ms   worst %6.2f ms   (target: median < 16 ms)\n", what,
                bench::spreadOf(ms).median, at(0.95), ms.last());
}

// The growth from 1,000 to 10,000 tasks of each side's median, and the
// medians at every size.
void printGrowth(const QList<SizeFigures> &figures)
{
    std::printf("\ntimes by size (medians, ms)\n  %-22s", "");
    for (const SizeFigures &f : figures)
        std::printf(" %17s", qPrintable(withSeparators(f.tasks) + QStringLiteral(" tasks")));
    std::printf("\n");
    const auto row = [&](const char *what, const std::function<double(const SizeFigures &)> &ms) {
        std::printf("  %-22s", what);
        for (const SizeFigures &f : figures)
            std::printf(" %17.2f", ms(f));
        std::printf("\n");
    };
    const auto med = [](const QList<double> &v) { return bench::spreadOf(v).median; };
    row("already open, ours", [&](const SizeFigures &f) { return med(f.alreadyOpen.ours); });
    row("already open, C API", [&](const SizeFigures &f) { return med(f.alreadyOpen.capi); });
    row("opened, ours", [&](const SizeFigures &f) { return med(f.opened.ours); });
    row("opened, C API", [&](const SizeFigures &f) { return med(f.opened.capi); });
    row("first, open, ours", [&](const SizeFigures &f) { return med(f.firstOpen.ours); });
    row("first, open, C API", [&](const SizeFigures &f) { return med(f.firstOpen.capi); });
    row("save, ours", [&](const SizeFigures &f) { return med(f.save.ours); });
    row("save, C API", [&](const SizeFigures &f) { return med(f.save.capi); });
    row("renumber outline", [](const SizeFigures &f) { return f.renumberMs; });
    row("chart model", [](const SizeFigures &f) { return f.chartModelMs; });

    const SizeFigures *small = nullptr, *large = nullptr;
    for (const SizeFigures &f : figures) {
        if (f.tasks == 1000)
            small = &f;
        if (f.tasks == 10000)
            large = &f;
    }
    if (!small || !large)
        return;
    std::printf("\ngrowth from 1,000 to 10,000 tasks (median at 10,000 / median at 1,000)\n");
    std::printf("  %-22s %10s %10s %16s\n", "", "ours", "C API", "ours / C API");
    const auto growth = [&](const char *what, Sides SizeFigures::*which) {
        const double ours = med((large->*which).ours) / med((small->*which).ours);
        const double capi = med((large->*which).capi) / med((small->*which).capi);
        std::printf("  %-22s %9.2fx %9.2fx %15.2fx   (target: within 1.5 x)\n", what, ours, capi, ours / capi);
    };
    growth("load, already open", &SizeFigures::alreadyOpen);
    {
        const auto &l = large->alreadyOpen, &sm = small->alreadyOpen;
        const double ours = med(l.oursCpu) / med(sm.oursCpu), capi = med(l.capiCpu) / med(sm.capiCpu);
        std::printf("  %-22s %9.2fx %9.2fx %15.2fx   (processor time)\n", "load, already open", ours, capi,
                    ours / capi);
    }
    growth("load, opened", &SizeFigures::opened);
    growth("first load, open", &SizeFigures::firstOpen);
    growth("save", &SizeFigures::save);
    std::printf("  %-22s %9.2fx %10s\n", "renumber outline", large->renumberMs / small->renumberMs, "");
    std::printf("  %-22s %9.2fx %10s\n", "chart model", large->chartModelMs / small->chartModelMs, "");
}

// The chart view scrolled through a plan of year-long tasks from top to
// bottom, one frame per step.
void measureChart(const TaskSheet &plan, const ProjectSettings &st)
{
    TaskSheet yearLong = plan;
    for (int r = 0; r < yearLong.count(); ++r) {
        yearLong.setCell(r, "SDAT", "2024-01-01");
        yearLong.setCell(r, "EDAT", "2024-12-30");
    }
    const GanttChart chart = FillGanttGrid(yearLong, st.colours, QDate(2024, 1, 1));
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
    std::printf("\nchart of %s year-long tasks painted while scrolling top to bottom (%dx%d px)\n",
                qPrintable(withSeparators(chart.rowCount())), frame.width(), frame.height());
    {
        // The first QWidget::render of a process sets up the widget painting
        // machinery (about 15 ms whatever is drawn): a plain widget takes it.
        QWidget plain;
        plain.resize(frame.size());
        plain.setAutoFillBackground(true);
        QElapsedTimer t;
        t.start();
        plain.render(&frame);
        std::printf("  %-30s %8.2f ms\n", "first render of any widget (set-up)", msSince(t));
    }
    const int frames = 300;
    const int rowStep = std::max(1, chart.rowCount() / frames);
    const auto scroll = [&](const char *what, const std::function<void()> &paint) {
        QList<double> wall, cpu;
        for (int step = 0; step < frames; ++step) {
            view.setTopRow((step * rowStep) % std::max(1, chart.rowCount()));
            view.setLeftCol((step * 5) % 330);
            const bench::Stopwatch t;
            paint();
            cpu << t.cpuMs();
            wall << t.wallMs();
        }
        std::printf("  %s, %d frames, %d rows a step\n", what, int(wall.size()), rowStep);
        std::printf("    %-28s %6.2f ms   (cpu %.2f ms)\n", "first frame", wall.first(), cpu.first());
        printFrames("later frames, wall clock", wall.mid(1));
        printFrames("later frames, thread cpu", cpu.mid(1));
    };
    scroll("rendered into an image", [&] { view.viewport()->render(&frame); });
    scroll("painted on screen (repaint)", [&] { view.viewport()->repaint(); });
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--first-load"))
        return firstLoadChild(args.mid(1));
    QList<int> sizes;
    int rounds = 9;
    for (int i = 0; i < args.size(); ++i) {
        bool ok = false;
        if (args[i] == QLatin1String("--rounds") && i + 1 < args.size()) {
            rounds = args[++i].toInt(&ok);
        } else {
            sizes << args[i].toInt(&ok);
            ok = ok && sizes.last() > 0;
        }
        if (!ok || rounds < 1) {
            std::fprintf(stderr, "usage: bench_projects [--rounds N] [TASKS ...]\n");
            return 2;
        }
    }
    if (sizes.isEmpty())
        sizes = {100, 1000, 10000};
    std::sort(sizes.begin(), sizes.end());

    testing::TempHome home;
    if (!EnsureSettingsFile())
        return 1;
    LoadSettings();
    const ProjectSettings &st = Settings();

    std::printf("planner load and save beside the same work through the engine's C API\n");
    std::printf("%d rounds at each size, the two sides of each comparison run one after the other in every round;\n"
                "ratios are the median of the rounds' ratios (ours / C API) with their spread.   %s\n\n",
                rounds, qPrintable(bench::loadAverage()));
    QList<SizeFigures> figures;
    TaskSheet largest;
    for (int n : sizes)
        figures << measureSize(n, rounds, st, home, &largest);

    printComparison("load with the file already open", "(target: within 2 x)", figures, &SizeFigures::alreadyOpen);
    printComparison("load with the file opened (key derivation nearly all of it)", "(target: within 2 x)", figures,
                    &SizeFigures::opened);
    printComparison("first load in a fresh process, the file opened before the clock", "(target: within 2 x)",
                    figures, &SizeFigures::firstOpen);
    printComparison("first load in a fresh process, opening the file", "(target: within 2 x)", figures,
                    &SizeFigures::firstOpened);
    printComparison("save (ours: a whole copy renamed over the file; C API: one transaction in place)",
                    "(target: within 1.5 x)", figures, &SizeFigures::save);
    printGrowth(figures);
    measureChart(largest, st);
    std::printf("\n%s\n", qPrintable(bench::loadAverage()));
    return 0;
}
