/*
 * Tools the benchmarks share: process memory and page faults from getrusage, the load average read
 * from /proc/loadavg, and the median and range of figures taken over several rounds. The bare
 * SQLite baselines prepare each statement, bind any values and step every row, reading each column
 * as text, and report milliseconds or -1 on failure. BareWrite converts its values when they are
 * added, and runMs binds and steps them inside one BEGIN IMMEDIATE/COMMIT transaction. Stopwatch
 * pairs the wall clock with the calling thread's processor time for the open-read, read-once and
 * write rounds.
 */
#include "bench/benchsupport.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <ctime>

#include <sys/resource.h>

namespace bench {

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

long minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("load unknown");
    // Only the first three space-separated fields are used: the 1, 5 and 15 minute averages.
    const QList<QByteArray> parts = f.readAll().split(' ');
    if (parts.size() < 3)
        return QStringLiteral("load unknown");
    return QStringLiteral("load %1 %2 %3").arg(QString::fromLatin1(parts[0]), QString::fromLatin1(parts[1]),
                                               QString::fromLatin1(parts[2]));
}

// Takes the list by value, so sorting does not touch the caller's list; an empty list gives all
// zeros.
Spread spreadOf(QList<double> values)
{
    if (values.isEmpty())
        return {};
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    // With an even count the median is the mean of the two middle values: sorted {1, 2, 3, 4}
    // gives (2 + 3) / 2 = 2.5. With 5 values it is the third.
    const double median = n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
    return {median, values.first(), values.last()};
}

QString ratioText(const Spread &ratio)
{
    // Each figure is printed with two decimals, for example 1.234 as 1.23.
    return QStringLiteral("%1x (%2 to %3)")
        .arg(ratio.median, 0, 'f', 2)
        .arg(ratio.low, 0, 'f', 2)
        .arg(ratio.high, 0, 'f', 2);
}

namespace {

// SQLite numbers its parameters from 1, hence i + 1. Int and LongLong are bound as 64-bit integers
// and Double as a double; every other type is bound as the UTF-8 of its toString text. Binding
// stops at the first error.
bool bind(sqlite3_stmt *st, const QVariantList &params)
{
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &v = params.at(i);
        int rc;
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            rc = sqlite3_bind_int64(st, i + 1, v.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(st, i + 1, v.toDouble());
            break;
        default: {
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        }
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

} // namespace

__attribute__((noinline)) double bareReadMs(const mosvel::DbBinding &binding, const QString &sql,
                                             const QVariantList &params, qint64 *rows, qint64 *bytes)
{
    // The connection is opened before the clock starts, so its cost is left out of the figure.
    const mosvel::Connection c = mosvel::OpenConnection(binding, true);
    if (!c)
        return -1;
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(c->handle(), text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK
        || !bind(st, params)) {
        sqlite3_finalize(st);
        return -1;
    }
    qint64 total = 0, n = 0;
    const int cols = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++n;
        for (int i = 0; i < cols; ++i) {
            // Asking for the text first makes sqlite3_column_bytes give the length of that UTF-8
            // text, so numbers are converted and counted as text.
            sqlite3_column_text(st, i);
            total += sqlite3_column_bytes(st, i);
        }
    }
    sqlite3_finalize(st);
    // The clock stops after finalize, so that cost is included; rows and bytes are only written
    // when the read succeeds.
    const double ms = t.nsecsElapsed() / 1e6;
    *rows = n;
    *bytes = total;
    return ms;
}

namespace {

BareWrite::Value engineValue(const QVariant &v)
{
    BareWrite::Value e;
    // An invalid or null variant keeps the Null kind, which runMs binds as NULL.
    if (!v.isValid() || v.isNull())
        return e;
    switch (v.typeId()) {
    // A Bool is stored as a whole number, true as 1 and false as 0.
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
        e.kind = BareWrite::Value::Whole;
        e.whole = v.toLongLong();
        break;
    case QMetaType::Double:
        e.kind = BareWrite::Value::Real;
        e.real = v.toDouble();
        break;
    default:
        e.kind = BareWrite::Value::Text;
        e.text = v.toString().toUtf8();
    }
    return e;
}

bool exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Steps each query, reading every column's text; the rows read, -1 on failure.
qint64 readAll(sqlite3 *db, const QList<QByteArray> &queries)
{
    // The count adds up rows over all the queries; the first query that fails to prepare or ends
    // without SQLITE_DONE makes the result -1.
    qint64 n = 0;
    for (const QByteArray &q : queries) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, q.constData(), int(q.size()), &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            return -1;
        }
        const int cols = sqlite3_column_count(st);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            ++n;
            for (int i = 0; i < cols; ++i) {
                sqlite3_column_text(st, i);
                sqlite3_column_bytes(st, i);
            }
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            return -1;
    }
    return n;
}

QList<QByteArray> utf8(const QStringList &texts)
{
    QList<QByteArray> out;
    for (const QString &t : texts)
        out << t.toUtf8();
    return out;
}

} // namespace

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // For example, 2 s and 500,000 ns give 2000.5 ms.
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

__attribute__((noinline)) double bareOpenReadMs(const QString &path, const QByteArray &key, const QStringList &queries,
                                                 qint64 *rows, double *cpuMs)
{
    const QList<QByteArray> texts = utf8(queries);
    const QByteArray file = path.toUtf8();
    // The stopwatch starts before the open, so opening the file, setting the key and the first
    // read's key work are all in the figure.
    const Stopwatch t;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK
        || sqlite3_key(db, key.constData(), int(key.size())) != SQLITE_OK) {
        sqlite3_close_v2(db);
        *rows = -1;
        return -1;
    }
    *rows = readAll(db, texts);
    const double ms = t.wallMs();
    if (cpuMs)
        *cpuMs = t.cpuMs();
    sqlite3_close_v2(db);
    // The file is closed after the clock has stopped; a failed read still returns -1.
    return *rows < 0 ? -1 : ms;
}

__attribute__((noinline)) double bareReadOnceMs(const mosvel::DbBinding &binding, const QStringList &queries,
                                                 qint64 *rows, double *cpuMs)
{
    const mosvel::Connection c = mosvel::OpenConnection(binding, true);
    if (!c)
        return -1;
    const QList<QByteArray> texts = utf8(queries);
    // The clock starts after the connection is obtained, so only the queries are timed.
    const Stopwatch t;
    *rows = readAll(c->handle(), texts);
    const double ms = t.wallMs();
    if (cpuMs)
        *cpuMs = t.cpuMs();
    return *rows < 0 ? -1 : ms;
}

// Converts every value now, so runMs only binds; a call with no rows leaves s.rows empty, and
// runMs then runs the statement once.
void BareWrite::add(const QString &sql, const QList<QVariantList> &rows)
{
    Statement s;
    s.sql = sql.toUtf8();
    for (const QVariantList &row : rows) {
        QList<Value> r;
        for (const QVariant &v : row)
            r << engineValue(v);
        s.rows << r;
    }
    m_statements << s;
}

__attribute__((noinline)) double BareWrite::runMs(const mosvel::DbBinding &binding, double *cpuMs) const
{
    const mosvel::Connection c = mosvel::OpenConnection(binding, true);
    if (!c)
        return -1;
    sqlite3 *db = c->handle();
    // An empty list of values, used for a statement added without rows.
    static const QList<Value> noValues;
    const Stopwatch t;
    if (!exec(db, "BEGIN IMMEDIATE"))
        return -1;
    bool ok = true;
    for (qsizetype s = 0; ok && s < m_statements.size(); ++s) {
        const Statement &statement = m_statements.at(s);
        sqlite3_stmt *st = nullptr;
        ok = sqlite3_prepare_v2(db, statement.sql.constData(), int(statement.sql.size()), &st, nullptr) == SQLITE_OK;
        // A statement with no rows still runs once.
        const qsizetype runs = std::max<qsizetype>(1, statement.rows.size());
        for (qsizetype r = 0; ok && r < runs; ++r) {
            const QList<Value> &row = statement.rows.isEmpty() ? noValues : statement.rows.at(r);
            for (int i = 0; i < row.size(); ++i) {
                const Value &v = row.at(i);
                switch (v.kind) {
                case Value::Null: sqlite3_bind_null(st, i + 1); break;
                case Value::Whole: sqlite3_bind_int64(st, i + 1, v.whole); break;
                case Value::Real: sqlite3_bind_double(st, i + 1, v.real); break;
                case Value::Text:
                    // SQLITE_STATIC is enough here because the text belongs to m_statements, which
                    // outlives every step in this const call.
                    sqlite3_bind_text(st, i + 1, v.text.constData(), int(v.text.size()), SQLITE_STATIC);
                    break;
                }
            }
            // Any result other than SQLITE_DONE counts as failure, including SQLITE_ROW from a
            // statement that returns rows.
            ok = sqlite3_step(st) == SQLITE_DONE;
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    // COMMIT is attempted only when every statement succeeded.
    ok = ok && exec(db, "COMMIT");
    const double ms = t.wallMs();
    if (cpuMs)
        *cpuMs = t.cpuMs();
    if (!ok) {
        // The rollback comes after the clock has stopped, and the round then reports -1 instead of
        // its time.
        exec(db, "ROLLBACK");
        return -1;
    }
    return ms;
}

} // namespace bench
