/*
 * Database access for the suite: a process-wide current binding (file path, journal mode, key
 * setting) that every call without an explicit binding falls back to, and thin wrappers that open
 * a cached connection, run SQL and report failures in a message box. Each call opens its
 * connection through OpenConnection, which records whether the key was refused for that path, so
 * later failures show the key message once instead of a generic one. SQL text first passes through
 * SqlDateText when the binding asks for it, so dates written with morning/afternoon markers reach
 * the engine in 24-hour form. Seed scripts create a missing database or its missing tables.
 */
#include "database.h"
#include "messages.h"

#include "platform/folders.h"
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace mosvel {

namespace sql = platform::sql;

namespace {

// The binding lives in a function-local static, so it is built on first use. bindingSet tells
// whether CurrentDb or SetCurrentDb has filled it yet.
DbBinding &binding()
{
    static DbBinding b;
    return b;
}
bool &bindingSet()
{
    static bool set = false;
    return set;
}

const QString kMorning = QStringLiteral(" 上午 ");
const QString kAfternoon = QStringLiteral(" 下午 ");

// The hour written between a marker's end and the colon, or -1.
int hourBefore(const QString &s, int from, int colon)
{
    if (colon - from < 1 || colon - from > 2)
        return -1;
    bool ok = false;
    const int h = s.mid(from, colon - from).trimmed().toInt(&ok);
    return ok && h >= 0 && h <= 12 ? h : -1;
}

QString prepared(const DbBinding &b, const QString &sqlText)
{
    // Every query path goes through here, so the date rewrite happens once, just before the text
    // reaches the engine.
    return b.normaliseDates ? SqlDateText(sqlText) : sqlText;
}

// The engine's answer when the key does not open a file (SQLITE_NOTADB).
constexpr int kNotADatabase = 26;

// Files whose last opening the key refused, with why (the engine's text and
// where the key is set), and those the user has been told of.
QHash<QString, QString> &keyRefusals()
{
    static QHash<QString, QString> refused;
    return refused;
}
QSet<QString> &keyRefusalsTold()
{
    static QSet<QString> told;
    return told;
}

// Why the key does not open the file: the engine's text, then which setting
// holds the key and that it must be the file's own.
QString keyRefusalReason(const DbBinding &b, const QString &engineText)
{
    return engineText + QLatin1Char('\n')
           + QStringLiteral("数据库的密钥是设置文件 %1 中的 %2，必须是建立该文件时所用的密钥。")
                 .arg(QDir::toNativeSeparators(platform::suiteSettingsFile()), b.passwordSetting);
}

// Keeps what the last opening of the bound file came to; returns the reason
// to show for a failure.
QString noteOpening(const DbBinding &b, bool opened, int failureCode, const QString &error)
{
    // A success, or any failure other than a refused key, clears the path's refusal entry, so a
    // key fixed later stops the key message. The isEmpty test only skips the lookup when nothing
    // is recorded.
    if (opened || failureCode != kNotADatabase) {
        if (!keyRefusals().isEmpty())
            keyRefusals().remove(b.path);
        return error;
    }
    // A refused key keeps the longer reason, which names the settings file and setting, for
    // TellKeyRefusal to show later.
    const QString reason = keyRefusalReason(b, error);
    keyRefusals().insert(b.path, reason);
    return reason;
}

} // namespace

DbBinding SharedDb()
{
    DbBinding b;
    // The shared database uses write-ahead journaling. Its key comes from the defaults of
    // DbBinding.
    b.path = platform::dataFile(QStringLiteral("data.mdb"));
    b.journal = sql::Journal::WriteAhead;
    return b;
}

const DbBinding &CurrentDb()
{
    // The first call without SetCurrentDb binds the shared database; after that the stored binding
    // is returned unchanged.
    if (!bindingSet()) {
        binding() = SharedDb();
        bindingSet() = true;
    }
    return binding();
}

void SetCurrentDb(const DbBinding &b)
{
    binding() = b;
    bindingSet() = true;
}

QByteArray DatabaseKey(const DbBinding &b)
{
    // The key is the suite setting named by the binding, or its default when unset, as UTF-8
    // bytes.
    return platform::suiteSetting(b.passwordSetting, b.defaultPassword).toString().toUtf8();
}

// Rewrites each " 上午 H:" / " 下午 H:" in a date literal to a 24-hour hour, e.g. "#2009-10-1 下午
// 3:05#" becomes "#2009-10-1 15:05#", "上午 12:05" becomes "0:05" and "下午 12:10" stays 12. The
// morning marker is removed even outside a literal; an afternoon marker outside one is left as
// written.
QString SqlDateText(const QString &sqlText)
{
    QString s = sqlText;
    int pos = 0;
    while (true) {
        const int am = s.indexOf(kMorning, pos);
        const int pm = s.indexOf(kAfternoon, pos);
        if (am < 0 && pm < 0)
            break;
        // When both markers occur, the earlier one is handled first; each pass moves pos past the
        // handled marker so the scan ends.
        const bool morning = pm < 0 || (am >= 0 && am < pm);
        const int a = morning ? am : pm;
        const int hourStart = a + kMorning.size();
        const int colon = s.indexOf(':', a);
        const int close = s.indexOf('#', a);
        // A literal here means a colon after the marker and a '#' after that colon.
        const bool inLiteral = colon > a && close > colon;
        const int hour = inLiteral ? hourBefore(s, hourStart, colon) : -1;
        if (morning) {
            // Midnight hour: 上午 12:05 is 0:05.
            if (hour == 12)
                s = s.left(a + 1) + QStringLiteral("0") + s.mid(colon);
            else
                s = s.left(a + 1) + s.mid(hourStart);
            pos = a + 1;
        } else if (hour >= 0) {
            // Afternoon hours 1–11 become 13–23, and 12 stays 12 (noon).
            const int h24 = hour == 12 ? 12 : hour + 12;
            s = s.left(a + 1) + QString::number(h24) + s.mid(colon);
            pos = a + 1;
        } else {
            pos = hourStart; // not a date literal: left as written
        }
    }
    return s;
}

QString ConnectionFailureText(const QString &reason)
{
    const QString head = QStringLiteral("无法建立数据库连接！");
    return reason.isEmpty() ? head : head + QLatin1Char('\n') + reason;
}

Connection OpenConnection(bool quiet)
{
    return OpenConnection(CurrentDb(), quiet);
}

Connection OpenConnection(const DbBinding &b, bool quiet)
{
    QString error;
    int failureCode = 0;
    // The key is given as a function, so the cache can read the setting when it needs it rather
    // than on every call.
    Connection c = sql::cachedConnection(b.path, [&b] { return DatabaseKey(b); }, &error, b.journal, &failureCode);
    const QString reason = noteOpening(b, c != nullptr, failureCode, error);
    // A quiet call shows nothing. Otherwise a recorded key refusal is shown once through
    // TellKeyRefusal, and any other failure shows the connection message.
    if (!c && !quiet && !TellKeyRefusal(b))
        MsgBox(ConnectionFailureText(reason), MsgButtons::Ok, MsgIcon::Critical);
    return c;
}

// True whenever the path's last opening was refused for its key, so callers skip their own
// message. The message itself is shown only the first time per path in this process.
bool TellKeyRefusal(const DbBinding &b)
{
    const auto refused = keyRefusals().constFind(b.path);
    if (refused == keyRefusals().constEnd())
        return false;
    if (!keyRefusalsTold().contains(b.path)) {
        keyRefusalsTold().insert(b.path);
        MsgBox(ConnectionFailureText(refused.value()), MsgButtons::Ok, MsgIcon::Critical);
    }
    return true;
}

Recordset OpenRecordset(const QString &sqlText, const QVariantList &params)
{
    return OpenRecordset(CurrentDb(), sqlText, params);
}

Recordset OpenRecordset(const DbBinding &b, const QString &sqlText, const QVariantList &params)
{
    const QString text = prepared(b, sqlText);
    Connection c = OpenConnection(b, true);
    sql::Result r;
    if (c)
        r = c->exec(text, params);
    // A missing connection and a failed query both end here: the error is reported with the query
    // text and an empty, unopened Recordset is returned.
    if (!r.ok) {
        ReportQueryError(b, sqlText);
        return Recordset();
    }
    return Recordset(std::move(r));
}

sql::Result ForEachRecord(const QString &sqlText, const QVariantList &params,
                          const std::function<bool(const sql::RowView &)> &onRow)
{
    return ForEachRecord(CurrentDb(), sqlText, params, onRow);
}

sql::Result ForEachRecord(const DbBinding &b, const QString &sqlText, const QVariantList &params,
                          const std::function<bool(const sql::RowView &)> &onRow)
{
    Connection c = OpenConnection(b, true);
    sql::Result r;
    if (c) {
        // Rows are handed to onRow as the engine yields them rather than collected into a Result.
        r = c->forEachRow(prepared(b, sqlText), params, onRow);
    } else {
        // Without a connection the caller still gets a failed result, with code 14 and "no
        // connection", and the error is reported.
        r.code = 14;
        r.error = QStringLiteral("no connection");
    }
    if (!r.ok)
        ReportQueryError(b, sqlText);
    return r;
}

void ReportQueryError(const QString &sqlText)
{
    ReportQueryError(CurrentDb(), sqlText);
}

void ReportQueryError(const DbBinding &b, const QString &sqlText)
{
    if (TellKeyRefusal(b))
        return;
    // The message shows the SQL as the engine received it, after the date rewrite.
    MsgBox(QStringLiteral("数据库打开错误(") + prepared(b, sqlText) + QStringLiteral(")！"), MsgButtons::Ok,
           MsgIcon::Critical);
}

void CloseRecordset(Recordset &rs)
{
    rs = Recordset();
}

sql::Result RunSql(const QString &sqlText, const QVariantList &params)
{
    return RunSql(CurrentDb(), sqlText, params);
}

sql::Result RunSql(const DbBinding &b, const QString &sqlText, const QVariantList &params)
{
    // Unlike OpenRecordset, RunSql reports nothing; the caller reads the result's ok, code and
    // error.
    Connection c = OpenConnection(b, true);
    if (!c) {
        sql::Result r;
        r.code = 14;
        r.error = QStringLiteral("no connection");
        return r;
    }
    return c->exec(prepared(b, sqlText), params);
}

bool ExecuteSql(const QString &sqlText, const QVariantList &params)
{
    return RunSql(CurrentDb(), sqlText, params).ok;
}

bool ExecuteSql(const DbBinding &b, const QString &sqlText, const QVariantList &params)
{
    return RunSql(b, sqlText, params).ok;
}

bool RunInTransaction(const std::function<bool(sql::Connection &)> &work)
{
    return RunInTransaction(CurrentDb(), work);
}

bool RunInTransaction(const DbBinding &b, const std::function<bool(sql::Connection &)> &work)
{
    Connection c = OpenConnection(b, true);
    if (!c)
        return false;
    // An inner call runs the work on the open transaction and returns its result, without
    // beginning or committing; the outermost call alone commits.
    if (c->inTransaction()) // nested: the outer transaction decides
        return work(*c);
    sql::Transaction t(*c);
    if (!t.active())
        return false;
    // Returning before commit leaves the transaction t uncommitted.
    if (!work(*c))
        return false;
    return t.commit();
}

bool TableExists(const QString &table)
{
    return TableExists(CurrentDb(), table);
}

bool TableExists(const DbBinding &b, const QString &table)
{
    // No name, no table: and no connection opened (nor a file made) to say so.
    if (table.isEmpty())
        return false;
    Connection c = OpenConnection(b, true);
    if (!c)
        return false;
    // sqlite_master compares with = on text, which is exact and case-sensitive.
    const sql::Result r = c->exec(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=? AND name NOT LIKE 'sqlite_%'"),
        {table});
    // Only a row whose name matches exactly counts.
    for (const QVariantList &row : r.rows)
        if (row.value(0).toString() == table)
            return true;
    return false;
}

QString QuoteIdentifier(const QString &name)
{
    // Brackets, not double quotes: SQLite reads an unknown "name" as a text
    // literal, while an unknown [name] is an error.
    if (!name.contains(']'))
        return '[' + name + ']';
    QString n = name;
    n.replace('"', QStringLiteral("\"\""));
    return '"' + n + '"';
}

QStringList TableFields(const QString &table, QStringList *declaredTypes)
{
    return TableFields(CurrentDb(), table, declaredTypes);
}

QStringList TableFields(const DbBinding &b, const QString &table, QStringList *declaredTypes)
{
    QStringList names;
    if (!TableExists(b, table))
        return names;
    Connection c = OpenConnection(b, true);
    // In table_info rows, column 1 is the field name and column 2 its declared type, which may be
    // empty.
    const sql::Result r = c->exec(QStringLiteral("PRAGMA table_info(") + QuoteIdentifier(table) + ')');
    for (const QVariantList &row : r.rows) {
        names << row.value(1).toString();
        if (declaredTypes)
            *declaredTypes << row.value(2).toString();
    }
    return names;
}

QString FieldOfTable(const QString &table, const QString &field)
{
    // Matches case-insensitively and returns the table's own spelling, or an empty string when the
    // table has no such field.
    for (const QString &f : TableFields(table))
        if (f.compare(field, Qt::CaseInsensitive) == 0)
            return f;
    return QString();
}

namespace {

// The fields as the table spells them, quoted; empty with a reason when a
// name is not one of the table's.
QStringList quotedFieldsOf(const QString &table, const QStringList &fields, QString *reason)
{
    if (!TableExists(table)) {
        *reason = QStringLiteral("no such table: ") + table;
        return {};
    }
    // Each requested name is matched case-insensitively and quoted in the table's spelling; the
    // first unknown name stops the whole list.
    const QStringList known = TableFields(table);
    QStringList quoted;
    for (const QString &field : fields) {
        const auto stored = std::find_if(known.cbegin(), known.cend(), [&field](const QString &f) {
            return f.compare(field, Qt::CaseInsensitive) == 0;
        });
        if (stored == known.cend()) {
            *reason = QStringLiteral("no such column: ") + field;
            return {};
        }
        quoted << QuoteIdentifier(*stored);
    }
    return quoted;
}

} // namespace

// Updates the row with the given ID, or inserts a new row when none exists, in one transaction.
// The fields and values must pair up one to one. On any failure, inserted and id are reset and
// reason always holds text.
SavedRecord SaveRecordFields(const QString &table, qint64 id, const QStringList &fields, const QVariantList &values)
{
    SavedRecord out;
    if (fields.size() != values.size()) {
        out.reason = QStringLiteral("%1 fields but %2 values").arg(fields.size()).arg(values.size());
        return out;
    }
    const QStringList quoted = quotedFieldsOf(table, fields, &out.reason);
    if (!out.reason.isEmpty())
        return out;
    const QString quotedTable = QuoteIdentifier(table);
    out.ok = RunInTransaction([&](sql::Connection &c) {
        const sql::Result found = c.exec(QStringLiteral("SELECT ID FROM %1 WHERE ID=?").arg(quotedTable), {id});
        if (!found.ok) {
            out.reason = found.error;
            return false;
        }
        sql::Result w;
        // A row counts as found only when the SELECT returns it; zero rows means an insert.
        out.inserted = found.count() == 0;
        if (!out.inserted) {
            QStringList sets;
            for (const QString &f : quoted)
                sets << f + QStringLiteral("=?");
            QVariantList params = values;
            params << id;
            // With no fields there is nothing to write: the successful SELECT stands as the
            // write's result.
            w = sets.isEmpty() ? found
                               : c.exec(QStringLiteral("UPDATE %1 SET %2 WHERE ID=?").arg(quotedTable, sets.join(',')),
                                        params);
            out.id = id;
        } else {
            const QString marks = QStringList(quoted.size(), QStringLiteral("?")).join(',');
            // An insert with no fields still makes a row, filled with the table's defaults.
            w = quoted.isEmpty() ? c.exec(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quotedTable))
                                 : c.exec(QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                                              .arg(quotedTable, quoted.join(','), marks),
                                          values);
            // A new row's ID is the engine's last insert id, not the requested id.
            out.id = w.lastInsertId;
        }
        if (!w.ok)
            out.reason = w.error;
        return w.ok;
    });
    if (!out.ok) {
        out.inserted = false;
        out.id = 0;
        if (out.reason.isEmpty())
            out.reason = QStringLiteral("the save could not be committed");
    }
    return out;
}

bool AddFilledField(const DbBinding &b, const QString &table, const QString &field, const QString &declaredType,
                    const QString &value, const QVariantList &params)
{
    if (!TableExists(b, table))
        return false;
    const QString quotedTable = QuoteIdentifier(table);
    const QString quotedField = QuoteIdentifier(field);
    return RunInTransaction(b, [&](sql::Connection &c) {
        // The column is added and, when value is not empty, filled in the same transaction. value
        // is placed as the SQL text of the assignment, with params bound to it, so a failed fill
        // also undoes the new column.
        if (!c.exec(QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(quotedTable, quotedField, declaredType)).ok)
            return false;
        return value.isEmpty()
            || c.exec(QStringLiteral("UPDATE %1 SET %2=%3").arg(quotedTable, quotedField, value), params).ok;
    });
}

QVariant LookupValue(const QString &table, const QVariant &key, const QString &keyField,
                     const QString &resultField)
{
    return LookupValue(CurrentDb(), table, key, keyField, resultField);
}

QVariant LookupValue(const DbBinding &b, const QString &table, const QVariant &key, const QString &keyField,
                     const QString &resultField)
{
    Connection c = OpenConnection(b, true);
    if (!c) {
        // A key refusal is shown through TellKeyRefusal; any other opening failure names the table
        // in the message.
        if (!TellKeyRefusal(b))
            MsgBox(QStringLiteral("数据库打开错误(SELECT * FROM ") + table + QStringLiteral(")！"), MsgButtons::Ok,
                   MsgIcon::Critical);
        return QString();
    }
    // Names come from callers' data: only real tables and fields are used.
    const QString sqlText = QStringLiteral("SELECT %1 FROM %2 WHERE %3=? LIMIT 1")
                                .arg(QuoteIdentifier(resultField), QuoteIdentifier(table), QuoteIdentifier(keyField));
    // The key is bound as a parameter, and a missing row yields an empty string.
    sql::Result r = c->exec(sqlText, {key});
    if (!r.ok) {
        // Every failure is told (a busy or damaged file too): "" alone would
        // read as "no row", which for the hub's on/off settings means on.
        MsgBox(QStringLiteral("数据库打开错误(") + sqlText + QStringLiteral(")！"), MsgButtons::Ok,
               MsgIcon::Critical);
        return QString();
    }
    if (r.rows.isEmpty())
        return QString();
    return r.rows.first().value(0);
}

QVariant LookupValueWhere(const QString &table, const QString &condition, const QString &field,
                          const QVariantList &params)
{
    if (!TableExists(table))
        return QString();
    // The field is taken in the table's own spelling; an unknown table or field yields an empty
    // string without running a query.
    const QString realField = FieldOfTable(table, field);
    if (realField.isEmpty())
        return QString();
    QString sql = QStringLiteral("SELECT ") + QuoteIdentifier(realField) + QStringLiteral(" FROM ")
                  + QuoteIdentifier(table);
    // condition is SQL text added as it stands, with params bound to its placeholders; a blank
    // condition takes the table's first row.
    if (!condition.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    sql += QStringLiteral(" LIMIT 1");
    Recordset rs = OpenRecordset(sql, params);
    QVariant result = QString();
    if (rs.isOpen() && rs.RecordCount() >= 1) {
        result = rs.Field(0);
        if (!result.isValid())
            result = QVariant();
    }
    CloseRecordset(rs);
    return result;
}

bool FieldExists(const QString &table, const QString &field)
{
    if (!TableExists(table))
        return false;
    // Unlike FieldOfTable, the match here is case-sensitive.
    return TableFields(table).contains(field, Qt::CaseSensitive);
}

namespace {

struct SeedFile {
    QString table;   // the table whose absence makes the seed run
    QString script;
};

// Scripts are taken in file-name order. A file that cannot be opened is skipped. The first "--
// table: name" line names the table the script creates; a script without one has an empty table
// and always runs.
QList<SeedFile> seedFiles(const QString &folder)
{
    QList<SeedFile> out;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString &n : names) {
        QFile f(folder + '/' + n);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        static const QRegularExpression tableLine(QStringLiteral("^--\\s*table:\\s*(\\S+)"),
                                                  QRegularExpression::MultilineOption);
        const auto m = tableLine.match(text);
        out.append({m.hasMatch() ? m.captured(1) : QString(), text});
    }
    return out;
}

bool applyMissingSeeds(sql::Connection &c, const QList<SeedFile> &seeds, QString *error)
{
    for (const SeedFile &s : seeds) {
        if (!s.table.isEmpty()) {
            const sql::Result r =
                c.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?"), {s.table});
            // A seed whose table already exists is skipped, so running the seeds again adds only
            // the missing tables.
            if (r.ok && r.rows.value(0).value(0).toInt() > 0)
                continue;
        }
        // Each script runs in its own transaction: a failing script is rolled back, while the
        // seeds committed before it stay.
        if (!c.begin(error))
            return false;
        if (!c.execScript(s.script, error)) {
            c.rollback();
            return false;
        }
        if (!c.commit(error))
            return false;
    }
    return true;
}

} // namespace

bool EnsureDatabaseFromSeed(const DbBinding &b, const QString &seedFolder, QString *error)
{
    const QList<SeedFile> seeds = seedFiles(seedFolder);
    const QByteArray key = DatabaseKey(b);
    // A new database is made whole under "<path>.new" and then renamed into place.
    if (!QFileInfo::exists(b.path)) {
        QDir().mkpath(QFileInfo(b.path).absolutePath());
        // Build the whole file under a temporary name so no other program
        // ever opens a half-made database.
        const QString temp = b.path + QStringLiteral(".new");
        QFile::remove(temp);
        {
            auto c = sql::Connection::create(temp, key, error);
            if (!c)
                return false;
            // The temporary file uses a rollback journal, so it stays a single file while it is
            // built and renamed.
            c->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            if (!applyMissingSeeds(*c, seeds, error)) {
                // The connection is dropped before the temporary file is removed.
                c.reset();
                QFile::remove(temp);
                return false;
            }
        }
        if (!QFile::rename(temp, b.path)) {
            if (error)
                *error = QStringLiteral("cannot place %1").arg(b.path);
            QFile::remove(temp);
            // When the rename fails but a file now exists at the path, the call still succeeds;
            // error keeps the rename message.
            return QFileInfo::exists(b.path); // another program may have won the race
        }
        return true;
    }
    QString failure;
    int failureCode = 0;
    // An existing file opens through the same cache as every other call, and a refused key is
    // recorded for later messages.
    Connection c = sql::cachedConnection(b.path, [&key] { return key; }, &failure, b.journal, &failureCode);
    const QString reason = noteOpening(b, c != nullptr, failureCode, failure);
    if (!c) {
        if (error)
            *error = reason;
        return false;
    }
    return applyMissingSeeds(*c, seeds, error);
}

void OpenSharedDatabaseAhead()
{
    const DbBinding b = SharedDb();
    // Starts opening the shared database with its key and journal mode, ahead of the first query.
    sql::openAhead(b.path, DatabaseKey(b), b.journal);
}

bool EnsureSharedDatabase(QString *error)
{
    // The shared seeds come from the application's Qt resources.
    return EnsureDatabaseFromSeed(SharedDb(), QStringLiteral(":/seed/shared"), error);
}

} // namespace mosvel
