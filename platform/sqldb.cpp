#include "sqldb.h"
#include "files.h"
#include "folders.h"
#include "digits.h"
#include "filekey.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>

#include "platform/sqlengine.h"

#include <future>

namespace platform::sql {

ColumnKind kindOfDeclaredType(const QString &declType)
{
    const QString t = declType.trimmed().toUpper();
    if (t.isEmpty())
        return ColumnKind::Unknown;
    if (t.contains("DATE") || t.contains("TIME"))
        return ColumnKind::DateTime;
    if (t.contains("BOOL") || t == "BIT" || t == "YESNO")
        return ColumnKind::Boolean;
    if (t.contains("INT") || t == "COUNTER" || t == "LONG" || t == "SHORT" || t == "BYTE")
        return ColumnKind::Integer;
    if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB") || t.contains("NUM")
        || t.contains("DEC") || t.contains("CURRENCY") || t.contains("SINGLE") || t.contains("MONEY"))
        return ColumnKind::Real;
    if (t.contains("BLOB") || t.contains("BINARY"))
        return ColumnKind::Blob;
    return ColumnKind::Text;
}

QString dateTimeToText(const QDateTime &dt)
{
    return dt.toString(kDateTimeFormat);
}

namespace {

// The stored forms "yyyy-MM-dd", "yyyy-MM-dd HH:mm" and "yyyy-MM-dd HH:mm:ss"
// read directly: a list of many thousand dates would spend most of its time
// in the general parser. False for anything else, which is left to it.
bool storedParts(QStringView s, QDate *date, QTime *time)
{
    const qsizetype n = s.size();
    if (n != 10 && n != 16 && n != 19)
        return false;
    const QChar *p = s.data();
    if (p[4] != u'-' || p[7] != u'-')
        return false;
    const int year = platform::DigitsAt(p, 4);
    *date = QDate(year, platform::DigitsAt(p + 5, 2), platform::DigitsAt(p + 8, 2));
    // The year as read is the date's year: checked without working it back
    // out of the day number, which costs more than the rest of the reading.
    if (year < 1 || !date->isValid())
        return false;
    int hour = 0, minute = 0, second = 0;
    if (n >= 16) {
        if (p[10] != u' ' || p[13] != u':' || (n == 19 && p[16] != u':'))
            return false;
        hour = platform::DigitsAt(p + 11, 2);
        minute = platform::DigitsAt(p + 14, 2);
        second = n == 19 ? platform::DigitsAt(p + 17, 2) : 0;
    }
    *time = QTime(hour, minute, second);
    return time->isValid();
}

QDateTime storedDateTime(QStringView s)
{
    QDate date;
    QTime time;
    if (!storedParts(s, &date, &time))
        return {};
    const QDateTime dt(date, time);
    // A local time the clocks skipped is left to the general parser.
    return dt.isValid() && dt.time() == time && dt.date() == date ? dt : QDateTime();
}

} // namespace

QDate dateFromText(const QString &text)
{
    QDate date;
    QTime time;
    if (storedParts(QStringView(text).trimmed(), &date, &time))
        return date;
    return dateTimeFromText(text).date();
}

QDateTime dateTimeFromText(const QString &text)
{
    const QString s = text.trimmed();
    const QDateTime stored = storedDateTime(s);
    if (stored.isValid())
        return stored;
    static const char *formats[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-ddTHH:mm:ss",
                                    "yyyy-MM-dd H:mm:ss", "yyyy-MM-dd"};
    for (const char *f : formats) {
        const QDateTime dt = QDateTime::fromString(s, f);
        if (dt.isValid())
            return dt;
    }
    return {};
}

namespace {
int columnIndexIn(const QStringList &columns, const QString &name)
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

int Result::columnIndex(const QString &name) const
{
    return columnIndexIn(columns, name);
}

QVariant Result::value(int row, const QString &field) const
{
    return value(row, columnIndex(field));
}

QVariant Result::value(int row, int column) const
{
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows.at(row).size())
        return {};
    return rows.at(row).at(column);
}

namespace {

QString errorText(sqlite3 *db, int rc)
{
    const char *msg = db ? sqlEngine().errmsg(db) : sqlEngine().errstr(rc);
    return QString::fromUtf8(msg ? msg : sqlEngine().errstr(rc));
}

// UTF-8 of the texts of one statement run, written into one buffer the
// caller keeps until the statement is reset: the engine reads them in place
// (SQLITE_STATIC) instead of each text getting a conversion and a copy of its
// own. An import binds a few hundred thousand of them.
class TextArena {
public:
    explicit TextArena(QByteArray &buffer) : m_buffer(buffer) {}
    // Room for every text of params, taken before the first is bound: the
    // buffer must not move while the engine holds pointers into it.
    void reserveFor(const QVariantList &params)
    {
        qsizetype need = 0;
        for (const QVariant &v : params)
            if (v.typeId() == QMetaType::QString)
                need += m_encoder.requiredSpace(static_cast<const QString *>(v.constData())->size());
        if (m_buffer.size() < need)
            m_buffer.resize(need);
        m_used = 0;
    }
    QByteArrayView put(const QString &text)
    {
        char *start = m_buffer.data() + m_used;
        char *end = m_encoder.appendToBuffer(start, text);
        m_used += end - start;
        return QByteArrayView(start, end - start);
    }
private:
    QByteArray &m_buffer;
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    qsizetype m_used = 0;
};

bool bindValue(sqlite3_stmt *st, int index, const QVariant &v, TextArena &texts)
{
    int rc = SQLITE_OK;
    if (!v.isValid() || v.isNull()) {
        rc = sqlEngine().bind_null(st, index);
    } else {
        switch (v.typeId()) {
        case QMetaType::Bool:
            rc = sqlEngine().bind_int(st, index, v.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            rc = sqlEngine().bind_int64(st, index, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlEngine().bind_double(st, index, v.toDouble());
            break;
        case QMetaType::QDateTime: {
            const QByteArray t = dateTimeToText(v.toDateTime()).toUtf8();
            rc = sqlEngine().bind_text(st, index, t.constData(), t.size(), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDate: {
            const QByteArray t = dateTimeToText(v.toDate().startOfDay()).toUtf8();
            rc = sqlEngine().bind_text(st, index, t.constData(), t.size(), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            rc = sqlEngine().bind_blob(st, index, b.constData(), b.size(), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QString: {
            // A null pointer would bind NULL: the empty text stays a text.
            const QByteArrayView t = texts.put(*static_cast<const QString *>(v.constData()));
            rc = sqlEngine().bind_text(st, index, t.isEmpty() ? "" : t.data(), int(t.size()), SQLITE_STATIC);
            break;
        }
        default: {
            const QByteArray t = v.toString().toUtf8();
            rc = sqlEngine().bind_text(st, index, t.constData(), t.size(), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    return rc == SQLITE_OK;
}

QVariant readValue(sqlite3_stmt *st, int col, ColumnKind kind)
{
    const int type = sqlEngine().column_type(st, col);
    if (type == SQLITE_NULL)
        return QVariant();
    switch (kind) {
    case ColumnKind::DateTime: {
        if (type == SQLITE_TEXT) {
            const QString s = QString::fromUtf8(reinterpret_cast<const char *>(sqlEngine().column_text(st, col)),
                                                sqlEngine().column_bytes(st, col));
            const QDateTime dt = dateTimeFromText(s);
            return dt.isValid() ? QVariant(dt) : QVariant(s);
        }
        break;
    }
    case ColumnKind::Boolean:
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
            return QVariant(sqlEngine().column_int64(st, col) != 0);
        break;
    case ColumnKind::Real:
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
            return QVariant(sqlEngine().column_double(st, col));
        break;
    default:
        break;
    }
    switch (type) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlEngine().column_int64(st, col)));
    case SQLITE_FLOAT:
        return QVariant(sqlEngine().column_double(st, col));
    case SQLITE_BLOB:
        return QVariant(QByteArray(reinterpret_cast<const char *>(sqlEngine().column_blob(st, col)),
                                   sqlEngine().column_bytes(st, col)));
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlEngine().column_text(st, col)),
                                          sqlEngine().column_bytes(st, col)));
    }
}

} // namespace

Connection::Connection(sqlite3 *db, const QString &path) : m_db(db), m_path(path) {}

Connection::~Connection()
{
    finalizeAll();
    if (m_db)
        sqlEngine().close_v2(m_db);
}

void Connection::finalizeAll()
{
    for (sqlite3_stmt *st : std::as_const(m_statements))
        sqlEngine().finalize(st);
    m_statements.clear();
}

namespace {
// An open flag of our own, never one of the engine's: key with the
// passphrase itself, not with the key derived here.
constexpr int kPassphraseOnly = 0x40000000;

// False, with the open failure's text, when the engine's library cannot be
// loaded: no file of the suite can be opened then, and none is made.
bool engineReady(const QString &path, QString *error)
{
    const SqlEngine &engine = sqlEngine();
    if (!engine.loaded() && error)
        *error = QStringLiteral("无法打开数据库文件 %1：%2").arg(QDir::toNativeSeparators(path), engine.failure);
    return engine.loaded();
}
} // namespace

std::shared_ptr<Connection> Connection::openWith(const QString &path, const QByteArray &key, int flags,
                                                 Journal journal, QString *error, int *failureCode)
{
    // An existing file is keyed with the key derived here from its salt
    // (the same key, in a fraction of the time); should the engine read the
    // file differently, it is opened again with the passphrase. The flag
    // saying so is ours alone and never reaches the engine.
    if (!engineReady(path, error))
        return {};
    const bool derive = !key.isEmpty() && !(flags & (SQLITE_OPEN_CREATE | kPassphraseOnly));
    flags &= ~kPassphraseOnly;
    sqlite3 *db = nullptr;
    const QByteArray file = QFileInfo(path).absoluteFilePath().toUtf8();
    int rc = sqlEngine().open_v2(file.constData(), &db, flags, nullptr);
    auto fail = [&](const QString &what, int code) {
        if (error)
            *error = what;
        if (failureCode)
            *failureCode = code;
        if (db)
            sqlEngine().close_v2(db);
        return std::shared_ptr<Connection>();
    };
    if (rc != SQLITE_OK)
        return fail(QStringLiteral("无法打开数据库文件 %1：%2").arg(QDir::toNativeSeparators(path), errorText(db, rc)),
                    rc);
    const QByteArray derived = derive ? derivedFileKey(path, key) : QByteArray();
    const QByteArray &used = derived.isEmpty() ? key : derived;
    if (!used.isEmpty()) {
        rc = sqlEngine().key(db, used.constData(), used.size());
        if (rc != SQLITE_OK)
            return fail(QStringLiteral("cannot key %1: %2").arg(path, errorText(db, rc)), rc);
    }
    sqlEngine().busy_timeout(db, 5000);
    std::shared_ptr<Connection> c(new Connection(db, path));
    // A wrong key only shows on the first real read.
    Result probe = c->exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (!probe.ok && !derived.isEmpty() && (probe.code & 0xff) == SQLITE_NOTADB) {
        c->finalizeAll();
        c.reset(); // closes the handle
        db = nullptr;
        return openWith(path, key, flags | kPassphraseOnly, journal, error, failureCode);
    }
    if (!probe.ok) {
        c->m_db = nullptr;
        c->finalizeAll();
        return fail((probe.code & 0xff) == SQLITE_NOTADB
                        ? QStringLiteral("%1 不是本软件的数据库，或者数据库的密钥不对。").arg(QDir::toNativeSeparators(path))
                        : QStringLiteral("无法读取数据库文件 %1：%2").arg(QDir::toNativeSeparators(path), probe.error),
                    probe.code & 0xff);
    }
    if (journal == Journal::WriteAhead) {
        c->exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    } else {
        // Asking for the mode changes nothing; setting it would write.
        const Result mode = c->exec(QStringLiteral("PRAGMA journal_mode"));
        c->m_documentInLog = mode.value(0, 0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
    }
    c->exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
    return c;
}

namespace {

// Why a database file cannot be opened before the engine is asked, "" when
// it may be. The suite's own files (in the data folder) are never reached
// through a link, nor their journal and log beside them; a file the user
// chose may be (a book kept on another disk), but only a regular file is
// opened: a pipe would hold the program for good.
QString refusalOf(const QString &path)
{
    if (!inPrivateFolder(path))
        return followedFileText(path);
    for (const char *companion : {"", "-journal", "-wal", "-shm"}) {
        const QString text = irregularFileText(path + QLatin1String(companion));
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

} // namespace

QString Connection::refusal(const QString &path)
{
    return refusalOf(path);
}

std::shared_ptr<Connection> Connection::open(const QString &path, const QByteArray &key, QString *error,
                                             Journal journal, int *failureCode)
{
    if (failureCode)
        *failureCode = 0;
    const QString refused = refusalOf(path);
    if (!refused.isEmpty() || !QFileInfo(path).isFile()) {
        if (error)
            *error = !refused.isEmpty() ? refused
                                        : QStringLiteral("找不到数据库文件：%1").arg(QDir::toNativeSeparators(path));
        return {};
    }
    // The engine falls back to reading when the file cannot be written.
    return openWith(path, key, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, journal, error, failureCode);
}

bool Connection::readOnly() const
{
    return m_db && sqlEngine().db_readonly(m_db, "main") == 1;
}

std::shared_ptr<Connection> Connection::create(const QString &path, const QByteArray &key, QString *error)
{
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        if (error)
            *error = QStringLiteral("file already exists: %1").arg(path);
        return {};
    }
    if (!engineReady(path, error))
        return {};
    // The engine would create it open to everyone under the usual umask.
    createPrivateFile(path);
    return openWith(path, key, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, Journal::Document,
                    error);
}

sqlite3_stmt *Connection::prepare(const QString &sql, int *rc)
{
    auto it = m_statements.find(sql);
    if (it != m_statements.end()) {
        *rc = SQLITE_OK;
        return it.value();
    }
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    *rc = sqlEngine().prepare_v2(m_db, text.constData(), text.size(), &st, nullptr);
    if (*rc != SQLITE_OK)
        return nullptr;
    if (m_statements.size() >= 128)
        finalizeAll();
    m_statements.insert(sql, st);
    return st;
}

namespace {

// Binds the values and reads the statement's columns into r; false (with
// r's error set) when a value cannot be bound. The texts are bound from
// textBuffer, which must stay untouched until the statement is reset.
bool prepareRun(sqlite3 *db, sqlite3_stmt *st, const QVariantList &params, Result &r, QByteArray &textBuffer)
{
    if (sqlEngine().bind_parameter_count(st) != params.size()) {
        r.code = SQLITE_RANGE;
        r.error = QStringLiteral("statement expects %1 values, got %2")
                      .arg(sqlEngine().bind_parameter_count(st))
                      .arg(params.size());
        return false;
    }
    TextArena texts(textBuffer);
    texts.reserveFor(params);
    for (int i = 0; i < params.size(); ++i) {
        if (!bindValue(st, i + 1, params.at(i), texts)) {
            r.code = sqlEngine().errcode(db);
            r.error = errorText(db, r.code);
            return false;
        }
    }
    const int cols = sqlEngine().column_count(st);
    for (int c = 0; c < cols; ++c) {
        r.columns << QString::fromUtf8(sqlEngine().column_name(st, c));
        const char *decl = sqlEngine().column_decltype(st, c);
        r.declaredTypes << QString::fromUtf8(decl ? decl : "");
        r.kinds << kindOfDeclaredType(r.declaredTypes.last());
    }
    return true;
}

// Marks r done or failed by the last step's code.
void finishRun(sqlite3 *db, int rc, Result &r)
{
    if (rc == SQLITE_DONE) {
        r.ok = true;
        r.changes = sqlEngine().changes(db);
        r.lastInsertId = sqlEngine().last_insert_rowid(db);
    } else {
        r.code = rc;
        r.error = errorText(db, rc);
        r.rows.clear();
    }
}

} // namespace

int RowView::columnIndex(const QString &name) const
{
    return columnIndexIn(*m_columns, name);
}

QVariant RowView::value(int column) const
{
    if (column < 0 || column >= count())
        return {};
    return readValue(m_st, column, m_kinds->at(column));
}

bool RowView::storedDateTime(int column, QDate *date, QTime *time) const
{
    if (column < 0 || column >= count() || m_kinds->at(column) != ColumnKind::DateTime
        || sqlEngine().column_type(m_st, column) != SQLITE_TEXT)
        return false;
    const char *text = reinterpret_cast<const char *>(sqlEngine().column_text(m_st, column));
    const int bytes = sqlEngine().column_bytes(m_st, column);
    // The stored forms are ASCII; blanks around them are allowed, as in value().
    char16_t wide[32];
    int n = 0;
    for (int i = 0; i < bytes; ++i) {
        if (n == 32 || (text[i] & 0x80))
            return false;
        wide[n++] = char16_t(text[i]);
    }
    return storedParts(QStringView(wide, n).trimmed(), date, time);
}

bool RowView::storedText(int column, QString *text) const
{
    if (column < 0 || column >= count() || sqlEngine().column_type(m_st, column) != SQLITE_TEXT)
        return false;
    if (m_kinds->at(column) == ColumnKind::DateTime)
        return false;
    *text = QString::fromUtf8(reinterpret_cast<const char *>(sqlEngine().column_text(m_st, column)),
                              sqlEngine().column_bytes(m_st, column));
    return true;
}

bool RowView::storedWhole(int column, qint64 *value) const
{
    if (column < 0 || column >= count() || sqlEngine().column_type(m_st, column) != SQLITE_INTEGER)
        return false;
    const ColumnKind kind = m_kinds->at(column);
    if (kind == ColumnKind::Boolean || kind == ColumnKind::Real)
        return false;
    *value = sqlEngine().column_int64(m_st, column);
    return true;
}

Result Connection::exec(const QString &sql, const QVariantList &params)
{
    Result r;
    if (!m_db) {
        r.code = SQLITE_MISUSE;
        r.error = QStringLiteral("connection is closed");
        return r;
    }
    int rc = SQLITE_OK;
    sqlite3_stmt *st = prepare(sql, &rc);
    if (!st) {
        r.code = rc;
        r.error = errorText(m_db, rc);
        return r;
    }
    // No other statement runs in this thread before this one is reset, so
    // every exec() of the thread may bind from the same buffer.
    thread_local QByteArray textBuffer;
    if (!prepareRun(m_db, st, params, r, textBuffer)) {
        sqlEngine().reset(st);
        sqlEngine().clear_bindings(st);
        return r;
    }
    const int cols = r.columns.size();
    while ((rc = sqlEngine().step(st)) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(cols);
        for (int c = 0; c < cols; ++c)
            row << readValue(st, c, r.kinds.at(c));
        r.rows << row;
    }
    finishRun(m_db, rc, r);
    sqlEngine().reset(st);
    sqlEngine().clear_bindings(st);
    if (textBuffer.size() > (1 << 20))
        textBuffer = QByteArray();   // a rare long text: its room is not kept
    return r;
}

Result Connection::forEachRow(const QString &sql, const QVariantList &params,
                              const std::function<bool(const RowView &)> &onRow)
{
    Result r;
    if (!m_db) {
        r.code = SQLITE_MISUSE;
        r.error = QStringLiteral("connection is closed");
        return r;
    }
    // A statement of its own, not one of the kept ones: the callback may run
    // the same text again, or enough others to have the kept ones finalized.
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    int rc = sqlEngine().prepare_v2(m_db, text.constData(), int(text.size()), &st, nullptr);
    if (rc != SQLITE_OK) {
        r.code = rc;
        r.error = errorText(m_db, rc);
        sqlEngine().finalize(st);
        return r;
    }
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> owner(st, sqlEngine().finalize);
    // The callback may run other statements: these texts have a buffer of their own.
    QByteArray textBuffer;
    if (!prepareRun(m_db, st, params, r, textBuffer))
        return r;
    const RowView row(st, &r.columns, &r.kinds);
    while ((rc = sqlEngine().step(st)) == SQLITE_ROW) {
        if (!onRow(row)) {
            rc = SQLITE_DONE;
            break;
        }
    }
    finishRun(m_db, rc, r);
    return r;
}

bool Connection::execScript(const QString &sql, QString *error)
{
    char *msg = nullptr;
    const int rc = sqlEngine().exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(msg ? msg : sqlEngine().errstr(rc));
        sqlEngine().free(msg);
        return false;
    }
    return true;
}

bool Connection::begin(QString *error)
{
    const Result r = exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (!r.ok && error)
        *error = r.error;
    return r.ok;
}

bool Connection::commit(QString *error)
{
    const Result r = exec(QStringLiteral("COMMIT"));
    if (!r.ok) {
        if (error)
            *error = r.error;
        rollback();
        return false;
    }
    leaveDocumentWhole();
    return true;
}

void Connection::leaveDocumentWhole()
{
    if (!m_documentInLog)
        return;
    // Takes the log into the file and removes it; refused (and tried again
    // after the next commit) while another connection holds the file.
    const Result mode = exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    m_documentInLog = !(mode.ok && mode.value(0, 0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0);
}

void Connection::rollback()
{
    if (inTransaction())
        exec(QStringLiteral("ROLLBACK"));
}

bool Connection::inTransaction() const
{
    return m_db && sqlEngine().get_autocommit(m_db) == 0;
}

namespace {
QHash<QString, std::shared_ptr<Connection>> &cache()
{
    static QHash<QString, std::shared_ptr<Connection>> c;
    return c;
}
QString cacheKey(const QString &path)
{
    const QFileInfo fi(path);
    const QString canon = fi.canonicalFilePath();
    return canon.isEmpty() ? fi.absoluteFilePath() : canon;
}
// Connections being opened ahead on a thread of their own (openAhead).
QHash<QString, std::shared_future<std::shared_ptr<Connection>>> &opening()
{
    static QHash<QString, std::shared_future<std::shared_ptr<Connection>>> o;
    return o;
}
// The connection opened ahead for this cache key, once its opening is done;
// null when none was, or when it failed (the caller then opens as usual and
// so gets the failure's text).
std::shared_ptr<Connection> takeOpenedAhead(const QString &key)
{
    const auto ahead = opening().take(key);
    return ahead.valid() ? ahead.get() : nullptr;
}
} // namespace

void openAhead(const QString &path, const QByteArray &key, Journal journal)
{
    const QString k = cacheKey(path);
    if (cache().contains(k) || opening().contains(k) || !QFileInfo(path).isFile())
        return;
    // Only this thread ever uses the connection once it is taken over: the
    // future hands it across.
    opening().insert(k, std::async(std::launch::async, [path, key, journal] {
                            QString error;
                            return Connection::open(path, key, &error, journal);
                        }).share());
}

std::shared_ptr<Connection> cachedConnection(const QString &path, const std::function<QByteArray()> &key,
                                             QString *error, Journal journal, int *failureCode)
{
    // The path as given is looked up first: resolving it costs system calls.
    auto it = cache().constFind(path);
    if (it != cache().constEnd())
        return it.value();
    const QString k = cacheKey(path);
    it = cache().constFind(k);
    if (it != cache().constEnd()) {
        cache().insert(path, it.value());
        return it.value();
    }
    auto c = takeOpenedAhead(k);
    if (!c)
        c = Connection::open(path, key(), error, journal, failureCode);
    if (c) {
        cache().insert(k, c);
        cache().insert(path, c);
    }
    return c;
}

std::shared_ptr<Connection> cachedConnection(const QString &path, const QByteArray &key, QString *error,
                                             Journal journal)
{
    return cachedConnection(path, [&key] { return key; }, error, journal);
}

void closeConnection(const QString &path)
{
    const QString canon = cacheKey(path);
    takeOpenedAhead(canon);
    std::shared_ptr<Connection> target = cache().value(path);
    if (!target)
        target = cache().value(canon);
    for (auto it = cache().begin(); it != cache().end();) {
        if ((target && it.value() == target) || it.key() == path || it.key() == canon)
            it = cache().erase(it);
        else
            ++it;
    }
}

void closeAllConnections()
{
    for (const QString &k : opening().keys())
        takeOpenedAhead(k);
    cache().clear();
}

} // namespace platform::sql
