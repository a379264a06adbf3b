#pragma once
// Whole-database copies for backup and restore, through SQLite's backup API so
// that a database in use is copied consistently and a copy is never half made.
#include <QByteArray>
#include <QString>

#include <memory>

struct sqlite3;

namespace platform::sql {

// A database file opened read-only with its key, for copying from.
class ReadOnlyDatabase {
public:
    ~ReadOnlyDatabase();
    ReadOnlyDatabase(const ReadOnlyDatabase &) = delete;
    ReadOnlyDatabase &operator=(const ReadOnlyDatabase &) = delete;
    // Null, with a reason, when the file is missing, is no database, has
    // another key or fails the engine's integrity check.
    static std::unique_ptr<ReadOnlyDatabase> open(const QString &path, const QByteArray &key, QString *error);
    sqlite3 *handle() const { return m_db; }
private:
    explicit ReadOnlyDatabase(sqlite3 *db) : m_db(db) {}
    sqlite3 *m_db = nullptr;
};

// Copies the database behind `source` into the file `targetPath`, keyed with
// `key`. The copy is written to a temporary file in the target's folder and
// renamed over the target only when it is whole, so an existing target stays
// as it was when anything fails. The copy is left in rollback-journal mode so
// that it is one self-contained file.
bool copyDatabaseToFile(sqlite3 *source, const QString &targetPath, const QByteArray &key, QString *error);

// Replaces the whole content of `target` with that of `source` in one write
// transaction of the target's connection: other connections see either the old
// or the new content, never a mixture, and a failure leaves the old one.
bool copyDatabaseInto(sqlite3 *source, sqlite3 *target, QString *error);

// Before another file is put in place of the database `from`, takes away what
// the engine keeps beside it, or it would replay the old log into the new
// file: the write-ahead log and a rollback journal become those of `to` (they
// hold the last changes of the old data, which `to` keeps), the shared-memory
// index is removed. Nothing may hold `from` open. False, with everything
// moved back, when a file cannot be moved.
bool moveJournals(const QString &from, const QString &to, QString *error);

} // namespace platform::sql
