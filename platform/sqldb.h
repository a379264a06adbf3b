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
    // Field lookup is case-insensitive, as the original engine's was.
    int columnIndex(const QString &name) const;
    QVariant value(int row, const QString &field) const;
    QVariant value(int row, int column) const;
};

class Connection {
public:
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens an existing file with its key. A missing file is an error: files
    // are only created through create().
    static std::shared_ptr<Connection> open(const QString &path, const QByteArray &key, QString *error);
    // Creates a new keyed file (fails when the file exists).
    static std::shared_ptr<Connection> create(const QString &path, const QByteArray &key, QString *error);

    Result exec(const QString &sql, const QVariantList &params = {});
    // Runs several statements without parameters (seed scripts).
    bool execScript(const QString &sql, QString *error);

    // Write transactions take the write lock at once (BEGIN IMMEDIATE).
    bool begin(QString *error = nullptr);
    bool commit(QString *error = nullptr);
    void rollback();
    bool inTransaction() const;

    QString path() const { return m_path; }
    sqlite3 *handle() const { return m_db; }

private:
    Connection(sqlite3 *db, const QString &path);
    static std::shared_ptr<Connection> openWith(const QString &path, const QByteArray &key, int flags, QString *error);
    sqlite3_stmt *prepare(const QString &sql, int *rc);
    void finalizeAll();

    sqlite3 *m_db = nullptr;
    QString m_path;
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
std::shared_ptr<Connection> cachedConnection(const QString &path, const QByteArray &key, QString *error);
std::shared_ptr<Connection> cachedConnection(const QString &path, const std::function<QByteArray()> &key,
                                             QString *error);
void closeConnection(const QString &path);
void closeAllConnections();

} // namespace platform::sql
