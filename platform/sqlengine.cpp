/*
 * Binds each engine function from its library into one table that is kept whole or cleared, and
 * fills the process's table once, on first use.
 */
#include "platform/sqlengine.h"

namespace platform::sql {

SqlEngine loadSqlEngine(LazyLibrary &library)
{
    SqlEngine e;
    bool ok = library.load(&e.failure);
// The && skips every bind after the first failure, so e.failure keeps that first failure's
// message.
#define MOSVEL_SQL_ENGINE_BIND(name) ok = ok && library.bind(e.name, "sqlite3_" #name, &e.failure);
    MOSVEL_SQL_ENGINE_FUNCTIONS(MOSVEL_SQL_ENGINE_BIND)
#undef MOSVEL_SQL_ENGINE_BIND
    if (!ok) {
        // None of a half-found set is ever called.
        const QString why = e.failure;
        e = SqlEngine{};
        e.failure = why;
    }
    return e;
}

const SqlEngine &sqlEngine()
{
    static LazyLibrary library(MOSVEL_SQLCIPHER_SONAME);
    static const SqlEngine engine = loadSqlEngine(library);
    return engine;
}

} // namespace platform::sql
