#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::sql {

// How a column's declared type is shown and converted.
enum class ColumnKind { Text, Integer, Real, Boolean, DateTime, Blob, Unknown };
ColumnKind kindOfDeclaredType(const QString &declType);

// The text form dates are stored in.
inline constexpr const char *kDateTimeFormat = "yyyy-MM-dd HH:mm:ss";
QString dateTimeToText(const QDateTime &dt);
// Accepts "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd" and the ISO 'T' form.
QDateTime dateTimeFromText(const QString &text);
// The date part of such a text, read without the local-time conversion a
// date-time costs (invalid when the text is no date).
QDate dateFromText(const QString &text);

// Every row a statement produced, with values typed by the declared column types.
struct Result {
    bool ok = false;
    int code = 0;          // SQLite result code on failure
    QString error;         // engine's message; never holds the key
    QStringList columns;
    QStringList declaredTypes;
    QList<ColumnKind> kinds;
    QList<QVariantList> rows;
    qint64 changes = 0;
    qint64 lastInsertId = 0;

    int count() const { return rows.size(); }
    // Field lookup is case-insensitive, as SQL names are: a caller may spell
    // a field otherwise than the table's CREATE text does ("Id" for "ID").
    int columnIndex(const QString &name) const;
    QVariant value(int row, const QString &field) const;
    QVariant value(int row, int column) const;
};

// The row a statement stands on while it is stepped (see forEachRow): its
// values are read straight from the engine and are valid only while the
// callback that received the row runs.
class RowView {
public:
    int count() const { return int(m_kinds->size()); }
    const QStringList &columns() const { return *m_columns; }
    // Case-insensitive, as Result::columnIndex.
    int columnIndex(const QString &name) const;
    // The value typed as exec() types it (invalid for NULL or a bad column).
    QVariant value(int column) const;
    // For a date column holding a date text of the stored forms: its date and
    // time as written, read without the local-time conversion value() costs
    // (a long list of dates would spend most of its time there). False for
    // any other value, which value() reads.
    bool storedDateTime(int column, QDate *date, QTime *time) const;
    // The text or whole number a column holds when value() would give it
    // unchanged (a text outside the date columns; a whole number outside the
    // yes/no and decimal columns), read without the
    // QVariant: a long list reads several of them on every row. False for
    // any other value, which value() reads.
    bool storedText(int column, QString *text) const;
    bool storedWhole(int column, qint64 *value) const;

private:
    friend class Connection;
    RowView(sqlite3_stmt *st, const QStringList *columns, const QList<ColumnKind> *kinds)
        : m_st(st), m_columns(columns), m_kinds(kinds) {}
    sqlite3_stmt *m_st;
    const QStringList *m_columns;
    const QList<ColumnKind> *m_kinds;
};

// How a connection keeps its file between writes. A document (a project
// file, a book, a backup) stays one whole file that can be copied, mailed or
// opened from a read-only folder: the engine's rollback journal, and opening
// changes nothing. The shared database several programs write at once may
// use the write-ahead log, which lets readers go on while one writes.
enum class Journal { Document, WriteAhead };

class Connection {
public:
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens an existing file with its key. A missing file is an error: files
    // are only created through create(). A Document is read as it is
    // stored; a file the process may not write (a read-only folder or file)
    // opens for reading. failureCode (may be null) receives the engine's
    // result code of a failed open, 0 when the engine was not asked;
    // SQLITE_NOTADB (26) means the key does not open the file, or it is no
    // database at all.
    static std::shared_ptr<Connection> open(const QString &path, const QByteArray &key, QString *error,
                                            Journal journal = Journal::Document, int *failureCode = nullptr);
    // Why open() refuses the path before the engine is asked, "" when it
    // does not: a file of the suite's own folders that is (or whose journal
    // or log is) a link or no regular file, or a file elsewhere that leads
    // to no regular file. The message names the file and what it is.
    static QString refusal(const QString &path);
    // Creates a new keyed file (fails when the file exists).
    static std::shared_ptr<Connection> create(const QString &path, const QByteArray &key, QString *error);

    Result exec(const QString &sql, const QVariantList &params = {});
    // Steps a query and hands each row to onRow as it comes, keeping none, so
    // a long list costs one row of memory at a time. onRow returns false to
    // stop early. The result holds the columns, success and error, no rows.
    // onRow may run other statements on this connection.
    Result forEachRow(const QString &sql, const QVariantList &params,
                      const std::function<bool(const RowView &)> &onRow);
    // Runs several statements without parameters (seed scripts).
    bool execScript(const QString &sql, QString *error);

    // Write transactions take the write lock at once (BEGIN IMMEDIATE).
    bool begin(QString *error = nullptr);
    bool commit(QString *error = nullptr);
    void rollback();
    bool inTransaction() const;

    QString path() const { return m_path; }
    sqlite3 *handle() const { return m_db; }
    // True when the file was opened for reading only.
    bool readOnly() const;

private:
    Connection(sqlite3 *db, const QString &path);
    static std::shared_ptr<Connection> openWith(const QString &path, const QByteArray &key, int flags,
                                                Journal journal, QString *error, int *failureCode = nullptr);
    sqlite3_stmt *prepare(const QString &sql, int *rc);
    void finalizeAll();
    void leaveDocumentWhole();

    sqlite3 *m_db = nullptr;
    QString m_path;
    // A document an older version left in write-ahead mode: put back into
    // one file after the next commit.
    bool m_documentInLog = false;
    QHash<QString, sqlite3_stmt *> m_statements;
};

// Commits on commit(), rolls back when it goes out of scope otherwise.
class Transaction {
public:
    explicit Transaction(Connection &c) : m_c(c) { m_active = c.begin(&m_error); }
    ~Transaction() { if (m_active) m_c.rollback(); }
    bool active() const { return m_active; }
    bool commit() { if (!m_active) return false; m_active = false; return m_c.commit(&m_error); }
    QString error() const { return m_error; }
private:
    Connection &m_c;
    bool m_active = false;
    QString m_error;
};

// One connection per file per process. Opening costs a key derivation, so it
// is kept until closeConnection() or process end.
// The key is only asked for when the file has to be opened. Call
// closeConnection() before a file is replaced (restore) or removed.
// The journal is that of the connection's first opening in the process.
std::shared_ptr<Connection> cachedConnection(const QString &path, const QByteArray &key, QString *error,
                                             Journal journal = Journal::Document);
// failureCode as Connection::open's.
std::shared_ptr<Connection> cachedConnection(const QString &path, const std::function<QByteArray()> &key,
                                             QString *error, Journal journal = Journal::Document,
                                             int *failureCode = nullptr);
void closeConnection(const QString &path);
void closeAllConnections();
// Starts opening an existing file's connection (its key derivation above
// all) on a thread of its own; the first cachedConnection() of the file on
// this thread takes it over, waiting for it when it is not done. A file
// that does not exist yet is left alone.
void openAhead(const QString &path, const QByteArray &key, Journal journal = Journal::Document);

} // namespace platform::sql
