#pragma once
// The database engine's functions, taken from its library when a database
// is first opened: the programs do not name the library, so its loading
// (and that of the crypto library it needs) stays out of their start.
// Private to platform/; the engine's header still gives the types and
// constants.
#include "platform/lazylibrary.h"

#include <QString>

#include <sqlite3.h>

namespace platform::sql {

// Every engine function the platform layer calls, by its name without the
// "sqlite3_" prefix.
#define MOSVEL_SQL_ENGINE_FUNCTIONS(F)                                                                            \
    F(open_v2) F(key) F(close) F(close_v2) F(busy_timeout) F(db_readonly) F(get_autocommit) F(exec) F(free)       \
    F(errcode) F(errmsg) F(errstr) F(changes) F(last_insert_rowid)                                                 \
    F(prepare_v2) F(step) F(reset) F(finalize) F(clear_bindings) F(bind_parameter_count)                          \
    F(bind_null) F(bind_int) F(bind_int64) F(bind_double) F(bind_text) F(bind_blob)                               \
    F(column_count) F(column_name) F(column_decltype) F(column_type) F(column_text) F(column_bytes)                \
    F(column_int64) F(column_double) F(column_blob)                                                                \
    F(backup_init) F(backup_step) F(backup_finish)

struct SqlEngine {
#define MOSVEL_SQL_ENGINE_MEMBER(name) decltype(&sqlite3_##name) name = nullptr;
    MOSVEL_SQL_ENGINE_FUNCTIONS(MOSVEL_SQL_ENGINE_MEMBER)
#undef MOSVEL_SQL_ENGINE_MEMBER
    // Empty when every function was found; else one line saying what is missing.
    QString failure;
    bool loaded() const { return failure.isEmpty(); }
};

// The table filled from the given library (a test hands another one).
SqlEngine loadSqlEngine(LazyLibrary &library);

// The process's table, filled once from the engine's library, from
// whichever thread asks first. Its functions may be called only when
// loaded() holds: every handle the platform gives out comes from it then.
const SqlEngine &sqlEngine();

} // namespace platform::sql
