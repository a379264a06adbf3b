// Times LookupValue and SaveSettingValue on a real file against the same
// statements through the bare C API, in turns round by round (which side
// goes first alternates), and prints the median of the rounds' ratios with
// their lowest and highest, beside the load average.
#include "bench/benchsupport.h"
#include "common/database.h"
#include "common/settings.h"
#include "testing/testsupport.h"

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/registry.h"

#include <QCoreApplication>
#include <QSettings>
#include <QElapsedTimer>

#include <sqlite3.h>
#include <cstdio>
#include <functional>

namespace {

// Opens its own connection to the file, keys it, prepares the one SELECT and starts the clock only
// after that, so the figure covers binding, stepping, reading the text and resetting, with opening
// and closing left out.
double bareLookups(const QString &file, int n)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // The 8-byte key is set before any other statement runs, because a keyed file's pages can't be
    // read until then.
    sqlite3_key(db, "46382417", 8);
    // Puts the file into WAL journal mode before the timed loop starts.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT Con FROM 参数 WHERE Var=? LIMIT 1", -1, &st, nullptr);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        // The names cycle through the 100 seeded in main, 键0 to 键99, so every look-up finds a row;
        // for example, i = 10234 looks up 键34.
        const QByteArray key = QStringLiteral("键%1").arg(i % 100).toUtf8();
        // SQLITE_TRANSIENT has SQLite copy the bytes, because key is destroyed at the end of each
        // pass.
        sqlite3_bind_text(st, 1, key.constData(), key.size(), SQLITE_TRANSIENT);
        // Turns the found text into a QString, so the bare loop also pays for building a Qt
        // string; a name with no row skips this step.
        if (sqlite3_step(st) == SQLITE_ROW)
            (void)QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        // The reset is needed before the next bind and step; without it the statement would not
        // run again from the start.
        sqlite3_reset(st);
    }
    // Microseconds per look-up: for example, 25,000,000 ns over 10,000 calls is 2.5 us.
    const double us = t.nsecsElapsed() / 1000.0 / n;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return us;
}

double bareSaves(const QString &file, int n)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_key(db, "46382417", 8);
    sqlite3_stmt *upd = nullptr, *ins = nullptr;
    // Only the row with the lowest ID for a name is updated, so any later rows with the same Var
    // keep their values.
    sqlite3_prepare_v2(db, "UPDATE 参数 SET Con=? WHERE ID=(SELECT ID FROM 参数 WHERE Var=? ORDER BY ID LIMIT 1)", -1,
                       &upd, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO 参数(Var,Con) VALUES(?,?)", -1, &ins, nullptr);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        // The 裸 names are not the 键 names that LookupValue reads, so these writes change none of
        // the seeded rows. The first round inserts 100 rows, and later rounds only update them.
        const QByteArray key = QStringLiteral("裸%1").arg(i % 100).toUtf8();
        const QByteArray val = QByteArray::number(i);
        // Each save is its own transaction, taking the write lock at BEGIN and committing at once,
        // just as each SaveSettingValue call commits.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text(upd, 1, val.constData(), val.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(upd, 2, key.constData(), key.size(), SQLITE_TRANSIENT);
        sqlite3_step(upd);
        sqlite3_reset(upd);
        // A count of zero changed rows means no row had the name, so the INSERT adds one.
        if (sqlite3_changes(db) == 0) {
            sqlite3_bind_text(ins, 1, key.constData(), key.size(), SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 2, val.constData(), val.size(), SQLITE_TRANSIENT);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    const double us = t.nsecsElapsed() / 1000.0 / n;
    sqlite3_finalize(upd);
    sqlite3_finalize(ins);
    sqlite3_close(db);
    return us;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Both sides work on the same file, home.file("data.mdb").
    testing::TempHome home;
    home.makeSharedDatabase();
    const int n = 10000;
    // A save commits to disk each time: fewer of them make a round.
    const int saves = 1000;
    constexpr int kRounds = 5;
    // Seeds the 100 names that both look-up loops ask for, so neither loop takes a miss path.
    for (int i = 0; i < 100; ++i)
        mosvel::SaveSettingValue(QStringLiteral("键%1").arg(i), QString::number(i));

    const auto oursLookups = [&] {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i)
            mosvel::LookupValue(QStringLiteral("参数"), QStringLiteral("键%1").arg(i % 100), "Var", "Con");
        return t.nsecsElapsed() / 1000.0 / n;
    };
    const auto oursSaves = [&] {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < saves; ++i)
            mosvel::SaveSettingValue(QStringLiteral("键%1").arg(i % 100), QString::number(i));
        return t.nsecsElapsed() / 1000.0 / saves;
    };
    // Taken before any round runs, so it can be set beside the reading printed at the end.
    const QString loadBefore = bench::loadAverage();
    QList<double> lookup, bareLookup, save, bareSave, lookupRatio, saveRatio;
    for (int round = 0; round < kRounds; ++round) {
        // Odd rounds run ours first and even rounds run the bare API first. With 5 rounds, the
        // bare side goes first in rounds 0, 2 and 4, and ours in rounds 1 and 3.
        if (round % 2) {
            lookup << oursLookups();
            bareLookup << bareLookups(home.file("data.mdb"), n);
            save << oursSaves();
            bareSave << bareSaves(home.file("data.mdb"), saves);
        } else {
            bareLookup << bareLookups(home.file("data.mdb"), n);
            lookup << oursLookups();
            bareSave << bareSaves(home.file("data.mdb"), saves);
            save << oursSaves();
        }
        // Each ratio pairs two runs from the same round; above 1 means ours is slower. For
        // example, 3.0 us against 2.0 us gives 1.5. The median is taken over these ratios, not
        // over the two medians.
        lookupRatio << lookup.last() / bareLookup.last();
        saveRatio << save.last() / bareSave.last();
    }
    std::printf("%d look-ups and %d saves a round, %d rounds, %s\n", n, saves, kRounds, qPrintable(loadBefore));
    const auto line = [](const char *what, const QList<double> &ours, const QList<double> &bare,
                         const QList<double> &ratio) {
        const bench::Spread o = bench::spreadOf(ours), b = bench::spreadOf(bare);
        // The 1.5 target is only printed; nothing checks the ratio against it.
        std::printf("%-16s %8.2f us/call (%.2f to %.2f)   bare C API %8.2f us/call (%.2f to %.2f)   ratio %s "
                    "(target <= 1.5)\n",
                    what, o.median, o.low, o.high, b.median, b.low, b.high,
                    qPrintable(bench::ratioText(bench::spreadOf(ratio))));
    };
    line("LookupValue", lookup, bareLookup, lookupRatio);
    line("SaveSettingValue", save, bareSave, saveRatio);

    // The settings file (Mosvel.ini): a read through the suite, which looks
    // at what stands at the name, reads the text and has QSettings parse it
    // from memory when it changed, against QSettings reading the same file.
    for (int i = 0; i < 20; ++i)
        platform::setSuiteSetting(QStringLiteral("Bench/键%1").arg(i), QString::number(i));
    const int reads = 1000;
    const auto oursReads = [&] {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < reads; ++i)
            platform::suiteSetting(QStringLiteral("Bench/键%1").arg(i % 20), QString());
        return t.nsecsElapsed() / 1000.0 / reads;
    };
    const auto qtReads = [&] {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < reads; ++i)
            QSettings(platform::suiteSettingsFile(), QSettings::IniFormat).value(QStringLiteral("Bench/键%1").arg(i % 20));
        return t.nsecsElapsed() / 1000.0 / reads;
    };
    QList<double> settingRead, qtRead, readRatio;
    // Runs the same alternation as the database rounds, so each side goes first in turn.
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2) {
            settingRead << oursReads();
            qtRead << qtReads();
        } else {
            qtRead << qtReads();
            settingRead << oursReads();
        }
        readRatio << settingRead.last() / qtRead.last();
    }
    const bench::Spread o = bench::spreadOf(settingRead), q = bench::spreadOf(qtRead);
    std::printf("%-16s %8.2f us/call (%.2f to %.2f)   QSettings  %8.2f us/call (%.2f to %.2f)   ratio %s "
                "(%d reads a round)\n",
                "suiteSetting", o.median, o.low, o.high, q.median, q.low, q.high,
                qPrintable(bench::ratioText(bench::spreadOf(readRatio))), reads);

    // The first read after another program changed the file, which parses
    // the text again; the change is made outside the timing, and its two
    // texts differ in size, so QSettings sees each change too.
    const QByteArray text = platform::readOwnFile(platform::suiteSettingsFile(), 1 << 20).data;
    // The two tails differ by one byte (18 and 19 bytes), so each write alternates the file's
    // size.
    const QByteArray changes[2] = {text + "[Changed]\nvalue=1\n", text + "[Changed]\nvalue=22\n"};
    const int changedReads = 200;
    // Only the read is timed: the write stays outside the clock, and the nanoseconds are summed
    // and divided by 200.
    const auto afterChanges = [&](const std::function<void(int)> &read) {
        qint64 ns = 0;
        for (int i = 0; i < changedReads; ++i) {
            platform::writeOwnFile(platform::suiteSettingsFile(), changes[i % 2]);
            QElapsedTimer t;
            t.start();
            read(i);
            ns += t.nsecsElapsed();
        }
        return ns / 1000.0 / changedReads;
    };
    const auto oursChanged = [&] {
        // Reads cycle through the same 20 names as the unchanged reads.
        return afterChanges([](int i) { platform::suiteSetting(QStringLiteral("Bench/键%1").arg(i % 20), QString()); });
    };
    const auto qtChanged = [&] {
        return afterChanges([](int i) {
            QSettings(platform::suiteSettingsFile(), QSettings::IniFormat).value(QStringLiteral("Bench/键%1").arg(i % 20));
        });
    };
    QList<double> changedRead, qtChangedRead, changedRatio;
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2) {
            changedRead << oursChanged();
            qtChangedRead << qtChanged();
        } else {
            qtChangedRead << qtChanged();
            changedRead << oursChanged();
        }
        changedRatio << changedRead.last() / qtChangedRead.last();
    }
    const bench::Spread oc = bench::spreadOf(changedRead), qc = bench::spreadOf(qtChangedRead);
    std::printf("%-16s %8.2f us/call (%.2f to %.2f)   QSettings  %8.2f us/call (%.2f to %.2f)   ratio %s "
                "(%d reads a round, each after a change)\n",
                "changed file", oc.median, oc.low, oc.high, qc.median, qc.low, qc.high,
                qPrintable(bench::ratioText(bench::spreadOf(changedRatio))), changedReads);
    // Set beside the reading taken before the rounds, this shows whether the machine's load
    // changed while they ran.
    std::printf("%s at the end\n", qPrintable(bench::loadAverage()));
    return 0;
}
