#pragma once
#include "platform/sqldb.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace mosvel {

using Connection = std::shared_ptr<platform::sql::Connection>;

// Which database file the query procedures of this process work on, and how.
struct DbBinding {
    QString path;                                   // absolute file path
    QString passwordSetting = QStringLiteral("Database/Password");
    QString defaultPassword = QStringLiteral("46382417");
    bool normaliseDates = true;                     // SqlDateText on every statement
    // Only the shared database, written by several programs at once, keeps
    // a write-ahead log; every other file is a document that stays whole.
    platform::sql::Journal journal = platform::sql::Journal::Document;
};

// The shared database data.mdb in the data folder.
DbBinding SharedDb();
// The binding the procedures below use (the shared database unless a
// program bound another file).
const DbBinding &CurrentDb();
void SetCurrentDb(const DbBinding &binding);
// The key of a binding, read from the suite's settings.
QByteArray DatabaseKey(const DbBinding &binding);

// Rewrites 12-hour "上午"/"下午" date-time literals to the 24-hour form.
QString SqlDateText(const QString &sql);

// The rows of one query, with a cursor the caller walks.
class Recordset {
public:
    Recordset() = default;
    explicit Recordset(platform::sql::Result r) : m_r(std::move(r)) {}
    bool isOpen() const { return m_r.ok; }
    int RecordCount() const { return m_r.count(); }
    bool EOF_() const { return m_pos >= m_r.count(); }
    void MoveFirst() { m_pos = 0; }
    void MoveNext() { ++m_pos; }
    int position() const { return m_pos; }
    void setPosition(int p) { m_pos = p; }
    // Value of a field of the current row (invalid QVariant when absent).
    QVariant Field(const QString &name) const { return m_r.value(m_pos, name); }
    QVariant Field(int column) const { return m_r.value(m_pos, column); }
    QVariant value(int row, const QString &name) const { return m_r.value(row, name); }
    QVariant value(int row, int column) const { return m_r.value(row, column); }
    const platform::sql::Result &result() const { return m_r; }
    int FieldCount() const { return m_r.columns.size(); }
    QString FieldName(int i) const { return m_r.columns.value(i); }
    platform::sql::ColumnKind FieldKind(int i) const
    {
        return m_r.kinds.value(i, platform::sql::ColumnKind::Unknown);
    }
private:
    platform::sql::Result m_r;
    int m_pos = 0;
};

// The process's connection to the bound file. Shows "无法建立数据库连接！"
// and why (ConnectionFailureText) when it cannot be had (unless quiet; a key
// that does not open the file is said once, see TellKeyRefusal) and returns
// null.
Connection OpenConnection(bool quiet = false);
// "无法建立数据库连接！" with the reason on the next line (a link, a pipe or
// a folder at the name, not a database or the wrong key…).
QString ConnectionFailureText(const QString &reason);
Connection OpenConnection(const DbBinding &binding, bool quiet);

// Runs a query with bound values. On failure shows
// "数据库打开错误(" + SQL + ")！" and returns a closed recordset.
Recordset OpenRecordset(const QString &sql, const QVariantList &params = {});
Recordset OpenRecordset(const DbBinding &binding, const QString &sql, const QVariantList &params = {});
void CloseRecordset(Recordset &rs);
// Runs a query and hands its rows to onRow one by one as they are read,
// holding none (long lists); onRow returns false to stop. On failure shows
// the message of OpenRecordset. The result has the columns, no rows.
platform::sql::Result ForEachRecord(const QString &sql, const QVariantList &params,
                                    const std::function<bool(const platform::sql::RowView &)> &onRow);
platform::sql::Result ForEachRecord(const DbBinding &binding, const QString &sql, const QVariantList &params,
                                    const std::function<bool(const platform::sql::RowView &)> &onRow);
// Shows "数据库打开错误(" + SQL + ")！" for a query that could not be run;
// when the bound file's key does not open it, the one message of
// TellKeyRefusal instead.
void ReportQueryError(const QString &sql);
void ReportQueryError(const DbBinding &binding, const QString &sql);

// True when the last opening of the bound file failed because the key in the
// settings does not open it (or it is no database at all). Every query on
// such a file fails alike, so instead of a box per query the user is told
// once per file and process, naming the file and the setting that holds the
// key; later calls say nothing and only answer true.
bool TellKeyRefusal(const DbBinding &binding);

// Runs a statement that returns no rows; false on any failure, without a message.
bool ExecuteSql(const QString &sql, const QVariantList &params = {});
bool ExecuteSql(const DbBinding &binding, const QString &sql, const QVariantList &params = {});
// As ExecuteSql, with the engine's result (changes, last id, error).
platform::sql::Result RunSql(const QString &sql, const QVariantList &params = {});
platform::sql::Result RunSql(const DbBinding &binding, const QString &sql, const QVariantList &params = {});

// Runs work inside one write transaction; commits when it returns true.
bool RunInTransaction(const std::function<bool(platform::sql::Connection &)> &work);
bool RunInTransaction(const DbBinding &binding, const std::function<bool(platform::sql::Connection &)> &work);

// True when the database holds a user table of exactly this name.
bool TableExists(const QString &table);
bool TableExists(const DbBinding &binding, const QString &table);
// Field names of a table in their declared order, with their declared types.
QStringList TableFields(const QString &table, QStringList *declaredTypes = nullptr);
QStringList TableFields(const DbBinding &binding, const QString &table, QStringList *declaredTypes = nullptr);
// The field of the table spelt as stored (case-insensitive match), or "".
QString FieldOfTable(const QString &table, const QString &field);
// "name" quoted as an SQL identifier.
QString QuoteIdentifier(const QString &name);

// What SaveRecordFields did.
struct SavedRecord {
    bool ok = false;
    qint64 id = 0;          // the row written (the new row's ID after an insert)
    bool inserted = false;  // no row had the ID, so a new one was added
    QString reason;         // why nothing was written
};
// Inside one transaction: writes the values into the given fields of the row
// of the table with this ID, or adds a row with them when none has it (a row
// with no fields given is left as it is, or added with its defaults). Table
// and field names must be those of the database; values are bound. Nothing
// is written when a name is unknown or the engine refuses, and reason says why.
SavedRecord SaveRecordFields(const QString &table, qint64 id, const QStringList &fields, const QVariantList &values);

// Adds a field to a table and sets it in every row already there, in one
// transaction: upgrades run only while the field is missing, so a stop
// between the two statements would leave it empty for good. `value` is an
// SQL expression over the row ("rowid", "?" with params), or empty to leave
// the new field at its default; `declaredType` is put in as written (callers
// pass a plain type name). False, with nothing changed, when either fails.
bool AddFilledField(const DbBinding &binding, const QString &table, const QString &field,
                    const QString &declaredType, const QString &value, const QVariantList &params = {});

// The result field of the first row whose key field equals the key, or ""
// when no row matches (or the names are not those of the table).
QVariant LookupValue(const QString &table, const QVariant &key, const QString &keyField,
                     const QString &resultField);
QVariant LookupValue(const DbBinding &binding, const QString &table, const QVariant &key,
                     const QString &keyField, const QString &resultField);

// One field of the first row of `table` that meets `condition`, or "" when
// no row does (a Null field comes back as a null QVariant). The condition's
// values are bound parameters (`?` in the condition); table and field names
// must be those of the database, or the result is "".
QVariant LookupValueWhere(const QString &table, const QString &condition, const QString &field,
                          const QVariantList &params = {});

// True when the table has a field of exactly this name (case-sensitive).
bool FieldExists(const QString &table, const QString &field);

// Creates data.mdb from the shipped seed when it is missing and adds any
// shipped table a newer version brought. Returns false (with a reason) when
// the file cannot be made or opened.
bool EnsureSharedDatabase(QString *error = nullptr);
// Starts keying the existing shared file on a thread of its own, so that a
// program's start does other work meanwhile; its first query takes the
// connection over.
void OpenSharedDatabaseAhead();
// The same for any file from a seed folder of the resources (":/seed/<name>").
bool EnsureDatabaseFromSeed(const DbBinding &binding, const QString &seedFolder, QString *error = nullptr);

} // namespace mosvel
