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

} // namespace bench
