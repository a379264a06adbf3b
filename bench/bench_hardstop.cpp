// Kills the hard-stop helper with SIGKILL at many points of a run that
// imports 30,000 CSV rows, saves records, backs up and restores, and checks
// the data file after each kill; then two writers on one file, then exports,
// a backup and a restore killed over and over (what they leave). Prints the
// figures; exits 1 when any check failed.
//
//   bench_hardstop [--rows N] [--kills N] [--aimed N] [--saves N] [--seed N]
//                  [--writer-saves N] [--writer-rows N] [--write-kills N] [--write-rows N] [--keep]
#include "testing/hardstop/hardstop.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

int option(const QStringList &args, const QString &name, int fallback)
{
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

void say(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir work;
    work.setAutoRemove(!args.contains(QStringLiteral("--keep")));
    if (!work.isValid()) {
        say(QStringLiteral("cannot make a work folder"));
        return 2;
    }

    hardstop::Plan plan;
    plan.helper = QStringLiteral(HARDSTOP_HELPER);
    plan.work = work.filePath(QStringLiteral("stops"));
    plan.shape.rows = option(args, QStringLiteral("--rows"), 30000);
    plan.shape.savesPerPhase = option(args, QStringLiteral("--saves"), 5);
    plan.kills = option(args, QStringLiteral("--kills"), 60);
    plan.aimedKills = option(args, QStringLiteral("--aimed"), 5);
    plan.seed = quint32(option(args, QStringLiteral("--seed"), int(QDateTime::currentSecsSinceEpoch() % 100000)));
    plan.note = say;
    say(QStringLiteral("hard stops: %1 rows per import, %2 saves per phase, %3 spread kills + %4 in the backup "
                       "+ %4 in the restore, seed %5")
            .arg(plan.shape.rows)
            .arg(plan.shape.savesPerPhase)
            .arg(plan.kills)
            .arg(plan.aimedKills)
            .arg(plan.seed));
    QElapsedTimer clock;
    clock.start();
    const hardstop::Figures f = hardstop::RunCampaign(plan);
    say(f.summary());
    for (const QString &fault : f.faults)
        say(QStringLiteral("  fault: ") + fault);
    say(QStringLiteral("hard stops took %1 s").arg(clock.elapsed() / 1000.0, 0, 'f', 1));

    hardstop::WriterPlan writers;
    writers.helper = plan.helper;
    writers.smallSaves = option(args, QStringLiteral("--writer-saves"), 500);
    writers.bigRows = option(args, QStringLiteral("--writer-rows"), 30000);
    bool writersClean = true;
    // Both to the end, then the second killed half a second into its import.
    for (int stop : {-1, 500}) {
        writers.work = work.filePath(QStringLiteral("writers%1").arg(stop < 0 ? 0 : 1));
        writers.stopLastAfterImportMs = stop;
        clock.restart();
        const hardstop::WriterFigures w = hardstop::RunTwoWriters(writers);
        say(QStringLiteral("two writers (%1 small saves and a %2-row import each): %3")
                .arg(writers.smallSaves)
                .arg(writers.bigRows)
                .arg(w.summary()));
        for (const QString &fault : w.faults)
            say(QStringLiteral("  fault: ") + fault);
        say(QStringLiteral("two writers took %1 s").arg(clock.elapsed() / 1000.0, 0, 'f', 1));
        writersClean = writersClean && w.clean();
    }
    // Whole-file writers killed at random moments: what stands beside the
    // user's file and in the data folder, then after the next save and start.
    bool writesClean = true;
    for (hardstop::WriteKind kind : {hardstop::WriteKind::Csv, hardstop::WriteKind::Workbook,
                                     hardstop::WriteKind::Backup, hardstop::WriteKind::Restore}) {
        hardstop::KilledWritesPlan writes;
        writes.helper = plan.helper;
        writes.work = work.filePath(QStringLiteral("writes-") + hardstop::WriteKindName(kind));
        writes.kind = kind;
        writes.kills = option(args, QStringLiteral("--write-kills"), 20);
        writes.rows = option(args, QStringLiteral("--write-rows"), 30000);
        writes.seed = plan.seed;
        writes.note = say;
        clock.restart();
        const hardstop::KilledWritesFigures w = hardstop::RunKilledWrites(writes);
        say(QStringLiteral("killed %1 (%2 rows): %3").arg(hardstop::WriteKindName(kind)).arg(writes.rows).arg(w.summary()));
        for (const QString &fault : w.faults)
            say(QStringLiteral("  fault: ") + fault);
        say(QStringLiteral("killed %1 took %2 s").arg(hardstop::WriteKindName(kind)).arg(clock.elapsed() / 1000.0, 0, 'f', 1));
        writesClean = writesClean && w.clean();
    }
    if (!work.autoRemove())
        say(QStringLiteral("kept: ") + work.path());
    return f.clean() && writersClean && writesClean ? 0 : 1;
}
