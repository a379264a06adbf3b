#include "bench/benchsupport.h"

#include <sqlite3.h>

#include <QElapsedTimer>

#include <sys/resource.h>

namespace bench {

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

namespace {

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
    const mosvel::Connection c = mosvel::OpenConnection(binding, true);
    if (!c)
        return -1;
    double best = -1;
    for (int round = 0; round < 3; ++round) {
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
                sqlite3_column_text(st, i);
                total += sqlite3_column_bytes(st, i);
            }
        }
        sqlite3_finalize(st);
        const double ms = t.nsecsElapsed() / 1e6;
        if (best < 0 || ms < best)
            best = ms;
        *rows = n;
        *bytes = total;
    }
    return best;
}

namespace {

// A value in the form the engine takes it.
struct EngineValue {
    enum Kind { Null, Whole, Real, Text } kind = Null;
    qint64 whole = 0;
    double real = 0;
    QByteArray text;
};

EngineValue engineValue(const QVariant &v)
{
    EngineValue e;
    if (!v.isValid() || v.isNull())
        return e;
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
        e.kind = EngineValue::Whole;
        e.whole = v.toLongLong();
        break;
    case QMetaType::Double:
        e.kind = EngineValue::Real;
        e.real = v.toDouble();
        break;
    default:
        e.kind = EngineValue::Text;
        e.text = v.toString().toUtf8();
    }
    return e;
}

bool exec(sqlite3 *db, const QString &sql)
{
    return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

__attribute__((noinline)) double bareWriteMs(const mosvel::DbBinding &binding, const QString &clearSql,
                                              const QString &insertSql, const QList<QVariantList> &rows)
{
    const mosvel::Connection c = mosvel::OpenConnection(binding, true);
    if (!c)
        return -1;
    QList<QList<EngineValue>> values;
    for (const QVariantList &row : rows) {
        QList<EngineValue> r;
        for (const QVariant &v : row)
            r << engineValue(v);
        values << r;
    }
    const QByteArray insert = insertSql.toUtf8();
    sqlite3 *db = c->handle();
    QElapsedTimer t;
    t.start();
    if (!exec(db, QStringLiteral("BEGIN IMMEDIATE")))
        return -1;
    sqlite3_stmt *st = nullptr;
    bool ok = exec(db, clearSql)
        && sqlite3_prepare_v2(db, insert.constData(), int(insert.size()), &st, nullptr) == SQLITE_OK;
    for (qsizetype r = 0; ok && r < values.size(); ++r) {
        const QList<EngineValue> &row = values.at(r);
        for (int i = 0; i < row.size(); ++i) {
            const EngineValue &v = row.at(i);
            switch (v.kind) {
            case EngineValue::Null: sqlite3_bind_null(st, i + 1); break;
            case EngineValue::Whole: sqlite3_bind_int64(st, i + 1, v.whole); break;
            case EngineValue::Real: sqlite3_bind_double(st, i + 1, v.real); break;
            case EngineValue::Text:
                sqlite3_bind_text(st, i + 1, v.text.constData(), int(v.text.size()), SQLITE_STATIC);
                break;
            }
        }
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    ok = ok && exec(db, QStringLiteral("COMMIT"));
    const double ms = t.nsecsElapsed() / 1e6;
    if (!ok) {
        exec(db, QStringLiteral("ROLLBACK"));
        return -1;
    }
    return ms;
}

} // namespace bench
