#pragma once
// What the list and file benchmarks measure against.
#include "common/database.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace bench {

// The process's peak resident memory so far, in KiB.
long peakKb();
// The process's minor page faults so far (fresh pages given to it, each
// cleared by the system), all its threads together.
long minorFaults();

// The machine's load average over 1, 5 and 15 minutes, as "load 9.8 10.2 10.5":
// every figure of a shared machine is printed with it.
QString loadAverage();

// A series of figures taken round by round: their median and both ends.
struct Spread {
    double median = 0, low = 0, high = 0;
};
Spread spreadOf(QList<double> values);
// "1.23x (1.10 to 1.41)": a ratio's median with its spread.
QString ratioText(const Spread &ratio);

// Steps the query through the engine's C API on the binding's connection,
// reading every column's text, and returns the milliseconds of that one
// round: the floor for anything that shows the same rows. Callers take it
// round by round beside what they compare with it, so both meet the same
// machine. rows and bytes get what was read.
double bareReadMs(const mosvel::DbBinding &binding, const QString &sql, const QVariantList &params, qint64 *rows,
                  qint64 *bytes);

// Opens the keyed file through the engine's C API (sqlite3_open_v2 for
// reading and writing, sqlite3_key), steps each query reading every
// column's text, and returns the milliseconds of that one round; the file is
// closed after the clock stops, as a program keeps its file open after
// loading it. The key derivation the first read costs is in the figure, as
// it is in the suite's opening of a keyed file. rows gets the rows read, -1
// on failure.
// cpuMs, when given, gets the processor time the calling thread spent in
// the same round: on a busy machine the wall clock also counts the waits
// for a free core, the processor time only the work.
double bareOpenReadMs(const QString &path, const QByteArray &key, const QStringList &queries, qint64 *rows,
                      double *cpuMs = nullptr);
// The same queries on the binding's connection, already open: one round.
double bareReadOnceMs(const mosvel::DbBinding &binding, const QStringList &queries, qint64 *rows,
                      double *cpuMs = nullptr);

// Processor time of the calling thread, in milliseconds.
double threadCpuMs();

// The wall-clock and the calling thread's processor time since it was made
// (or restarted), in milliseconds.
class Stopwatch {
public:
    Stopwatch() { restart(); }
    void restart()
    {
        m_cpu0 = threadCpuMs();
        m_wall.start();
    }
    double wallMs() const { return m_wall.nsecsElapsed() / 1e6; }
    double cpuMs() const { return threadCpuMs() - m_cpu0; }

private:
    QElapsedTimer m_wall;
    double m_cpu0 = 0;
};

// Writes rows through the engine's C API, as a program that knows its tables
// writes them. The values are turned into the engine's forms (UTF-8 texts,
// whole numbers, doubles) when added, before any clock starts.
class BareWrite {
public:
    // A statement run once for each of rows (once without values when rows
    // is empty), in the order added.
    void add(const QString &sql, const QList<QVariantList> &rows = {});
    // One round on the binding's connection: BEGIN IMMEDIATE, each statement
    // prepared once and each row's values bound and stepped, COMMIT.
    // Milliseconds, or -1 on failure (then rolled back).
    double runMs(const mosvel::DbBinding &binding, double *cpuMs = nullptr) const;

    struct Value {
        enum Kind { Null, Whole, Real, Text } kind = Null;
        qint64 whole = 0;
        double real = 0;
        QByteArray text;
    };

private:
    struct Statement {
        QByteArray sql;
        QList<QList<Value>> rows;
    };
    QList<Statement> m_statements;
};

} // namespace bench
