/*
 * Keeps the finance book's storage: the list of tables and fields, the schema, checking and
 * creating the book file, loading and saving records, building the records filter, and the user
 * password. Every query goes through FinanceDb(), which joins the book path from the parameter
 * file to the shared database helpers, so a change of that path moves all of them. A saved record
 * and any new account, subject or person name it brings are written in one transaction. The
 * password sits in the 备注 column of a reserved 人员列表 row as a PBKDF2-SHA256 string; unlocking is a
 * process-wide flag tied to the cleaned book path.
 */
#include "financedb.h"
#include "parameterfile.h"
#include "textfuncs.h"

#include "common/dbaccess.h"
#include "common/messages.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

namespace finance {

namespace sql = platform::sql;

QStringList FinanceTables()
{
    // IsFinanceDatabase requires all four of these tables, and CheckFinanceDatabase accepts a file
    // only on that test.
    return {kAccountTable, kRecordTable, kPersonTable, kSubjectTable};
}

QStringList FinanceFields(const QString &table)
{
    // These lists serve as the allow list checked before a field name is placed in SQL text. An
    // unknown table gives an empty list, so every field of it is refused.
    if (table == kRecordTable)
        return {QStringLiteral("ID"), QStringLiteral("资金库名"), QStringLiteral("收支项目"), QStringLiteral("收支科目"),
                QStringLiteral("收支金额"), QStringLiteral("收支日期"), QStringLiteral("经手人"), QStringLiteral("备注")};
    if (table == kAccountTable)
        return {QStringLiteral("ID"), QStringLiteral("资金库名"), QStringLiteral("账户名"), QStringLiteral("账号"),
                QStringLiteral("初始额"), QStringLiteral("备注")};
    if (table == kSubjectTable)
        return {QStringLiteral("ID"), QStringLiteral("科目名称"), QStringLiteral("备注")};
    if (table == kPersonTable)
        return {QStringLiteral("ID"), QStringLiteral("人员名称"), QStringLiteral("备注")};
    return {};
}

bool IsFinanceField(const QString &table, const QString &field)
{
    return FinanceFields(table).contains(field);
}

bool IsMoneyField(const QString &field)
{
    // Both money columns hold integer cents (INTEGER in the schema) and are shown through
    // CentsText.
    return field == QStringLiteral("收支金额") || field == QStringLiteral("初始额");
}

bool IsDateField(const QString &field)
{
    return field == QStringLiteral("收支日期");
}

mosvel::DbBinding FinanceDb()
{
    mosvel::DbBinding b;
    b.path = Parameter(kDatabasePathEntry);
    b.passwordSetting = QStringLiteral("Database/FinancePassword");
    b.defaultPassword = QStringLiteral("62048153");
    // Dates are written as text by DateToStored and read back by DateFromStored.
    b.normaliseDates = false;
    return b;
}

namespace {

// Amounts are INTEGER with default 0; dates are TEXT.
const char *const kSchema = R"(
CREATE TABLE 资金库列表 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 资金库名 TEXT, 账户名 TEXT, 账号 TEXT,
  初始额 INTEGER DEFAULT 0, 备注 TEXT);
CREATE TABLE 收支列表 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 资金库名 TEXT, 收支项目 TEXT, 收支科目 TEXT,
  收支金额 INTEGER DEFAULT 0, 收支日期 TEXT, 经手人 TEXT, 备注 TEXT);
CREATE TABLE 科目列表 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 科目名称 TEXT, 备注 TEXT);
CREATE TABLE 人员列表 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 人员名称 TEXT, 备注 TEXT);
)";

// Indexes that carry the amount, so period totals and balances are read
// from the index alone; added to older books on start.
const char *const kIndexes = R"(
CREATE INDEX IF NOT EXISTS 收支列表_日期金额 ON 收支列表(收支日期, 收支金额);
CREATE INDEX IF NOT EXISTS 收支列表_资金库金额 ON 收支列表(资金库名, 收支日期, 收支金额);
)";

// Builds the key for a given path, which may differ from the configured one, as when a new file is
// being created.
QByteArray KeyOf(const QString &path)
{
    mosvel::DbBinding b = FinanceDb();
    b.path = path;
    return mosvel::DatabaseKey(b);
}

} // namespace

bool CreateFinanceDatabase(const QString &path, QString *error)
{
    // An existing file is never overwritten, whatever it contains.
    if (QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("exists");
        return false;
    }
    auto c = sql::Connection::create(path, KeyOf(path), error);
    if (!c)
        return false;
    if (!c->execScript(QString::fromUtf8(kSchema) + QString::fromUtf8(kIndexes), error)) {
        // The connection is closed before the half-built file is removed.
        c.reset();
        QFile::remove(path);
        return false;
    }
    return true;
}

bool IsFinanceDatabase(const QString &path)
{
    QString error;
    // False when the file does not open with its key, when the table list cannot be read, or when
    // any finance table is missing; extra tables do not matter.
    auto c = sql::Connection::open(path, KeyOf(path), &error);
    if (!c)
        return false;
    const sql::Result r = c->exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"));
    if (!r.ok)
        return false;
    QStringList names;
    for (const auto &row : r.rows)
        names.append(row.value(0).toString());
    for (const QString &t : FinanceTables())
        if (!names.contains(t))
            return false;
    return true;
}

BookCheck CheckFinanceDatabase()
{
    const QString path = Parameter(kDatabasePathEntry);
    const QString shown = QDir::toNativeSeparators(path);
    const QString head = QStringLiteral("无法建立数据库连接！\n");
    const QFileInfo fi(path);
    // exists() follows symbolic links, so a link whose target is gone reports false; isSymLink()
    // still sends it down the existing-file path, where it is refused instead of replaced.
    if (!path.isEmpty() && (fi.exists() || fi.isSymLink())) {
        if (IsFinanceDatabase(path))
            return {};
        // A file the suite never opens (a link planted in the data folder, a
        // pipe) says what it is: its content was never looked at.
        const QString refused = sql::Connection::refusal(path);
        if (!refused.isEmpty())
            return {BookProblem::NotABook, head + refused};
        return {BookProblem::NotABook,
                head + QStringLiteral("账本文件无法打开（不是本程序的账本，或者密钥不对、文件已损坏）：\n") + shown};
    }
    // Only the first start makes the empty default book. A book the settings
    // name that has gone (a moved file, a drive not mounted) is never
    // replaced by an empty one: the records would go to the wrong file.
    if (path.isEmpty())
        return {BookProblem::Missing, head + QStringLiteral("设置文件Parameter.dat中没有账本文件的位置。")};
    if (!BookChosenByDefault())
        return {BookProblem::Missing, head + QStringLiteral("找不到设置文件Parameter.dat中指定的账本文件：\n") + shown};
    // The missing folder is reported, not created.
    if (!fi.absoluteDir().exists())
        return {BookProblem::FolderMissing, head + QStringLiteral("无法建立账本文件，文件夹不存在：\n")
                                                + QDir::toNativeSeparators(fi.absolutePath())};
    QString error;
    if (!CreateFinanceDatabase(path, &error))
        return {BookProblem::CannotCreate,
                head + QStringLiteral("无法建立账本文件：\n") + shown + (error.isEmpty() ? QString() : QStringLiteral("\n") + error)};
    return {};
}

bool EnsureFinanceDatabase()
{
    const BookCheck check = CheckFinanceDatabase();
    if (check.problem == BookProblem::None)
        return true;
    mosvel::MsgBox(check.message, mosvel::MsgButtons::Ok, mosvel::MsgIcon::Critical);
    return false;
}

mosvel::Recordset OpenCurrentDbRecordset(const QString &sqlText, const QVariantList &params)
{
    // All record-set reads go through the book binding from FinanceDb().
    return mosvel::OpenCurrentDbRecordset(FinanceDb(), sqlText, params);
}

bool FieldExists(const QString &table, const QString &field)
{
    // Only the four finance tables are asked about; the field list then comes from the book
    // itself, not from FinanceFields.
    if (!FinanceTables().contains(table))
        return false;
    const QStringList fields = mosvel::TableFields(FinanceDb(), table);
    return fields.contains(field); // exact, case-sensitive
}

sql::Result RunSql(const QString &sqlText, const QVariantList &params)
{
    return mosvel::RunSql(FinanceDb(), sqlText, params);
}

QVariant LookupById(const QString &table, qint64 id, const QString &field)
{
    // An unknown table or field, or an ID with no row, gives an empty string rather than an
    // invalid QVariant.
    if (!IsFinanceField(table, field))
        return QString();
    mosvel::Recordset rs = OpenCurrentDbRecordset(
        QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(mosvel::QuoteIdentifier(field), mosvel::QuoteIdentifier(table)),
        {id});
    if (rs.RecordCount() == 0)
        return QString();
    return rs.Field(0);
}

QStringList DistinctValues(const QString &table, const QString &field, const QString &order)
{
    QStringList out;
    if (!IsFinanceField(table, field))
        return out;
    // Only DESC or ASC ever reach the SQL: "desc" becomes DESC, and anything else, including an
    // empty order, becomes ASC.
    const QString dir = order.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0 ? QStringLiteral("DESC")
                                                                                       : QStringLiteral("ASC");
    const QString f = mosvel::QuoteIdentifier(field);
    QString extra;
    if (table == kPersonTable && field == QStringLiteral("人员名称"))
        extra = QStringLiteral(" WHERE 人员名称<>'%1'").arg(kPasswordRowName); // the reserved row is no person
    // GROUP BY gives each value once; NULLs and empty texts are then skipped, and money values are
    // turned from cents into text.
    const sql::Result r = RunSql(QStringLiteral("SELECT %1 FROM %2%4 GROUP BY %1 ORDER BY %1 %3")
                                     .arg(f, mosvel::QuoteIdentifier(table), dir, extra));
    for (const auto &row : r.rows) {
        const QVariant v = row.value(0);
        if (v.isNull())
            continue;
        const QString text = IsMoneyField(field) ? CentsText(v.toLongLong()) : v.toString();
        if (!text.isEmpty())
            out.append(text);
    }
    return out;
}

void FillComboFromTable(QComboBox *combo, const QString &table, const QString &field, const QString &order)
{
    // The combo box's items are replaced, not added to.
    combo->clear();
    combo->addItems(DistinctValues(table, field, order));
}

void AddColumnIfMissing(const QString &table, const QString &field, const QString &type, const QString &initialValue)
{
    if (!FinanceTables().contains(table) || FieldExists(table, field))
        return;
    // A counter cannot be added to an existing table here; an integer column
    // numbered from the row ids takes its place.
    const bool counter = type.compare(QLatin1String("COUNTER"), Qt::CaseInsensitive) == 0;
    const QString declared = counter ? QStringLiteral("INTEGER") : type;
    static const QRegularExpression plainType(QStringLiteral("^[A-Za-z]+(\\(\\d+\\))?$"));
    // The declared type must be a bare word with an optional number in brackets: TEXT or
    // VARCHAR(50) pass, while TEXT DEFAULT 0 fails, and then no column is added.
    if (!plainType.match(declared).hasMatch())
        return;
    if (counter)
        mosvel::AddFilledField(FinanceDb(), table, field, declared, QStringLiteral("rowid"));
    else if (!initialValue.isEmpty())
        mosvel::AddFilledField(FinanceDb(), table, field, declared, QStringLiteral("?"), {initialValue});
    else
        mosvel::AddFilledField(FinanceDb(), table, field, declared, QString());
}

void EnsureIdColumns()
{
    // Tables that already have an ID column are skipped by AddColumnIfMissing.
    for (const QString &t : FinanceTables())
        AddColumnIfMissing(t, QStringLiteral("ID"), QStringLiteral("COUNTER"));
    QString error;
    if (mosvel::Connection c = mosvel::OpenConnection(FinanceDb(), true))
        c->execScript(QString::fromUtf8(kIndexes), &error); // a book that refuses keeps working without them
}

QString DateToStored(const QDate &d)
{
    // A day is stored as its yyyy-MM-dd text followed by 00:00:00, so text order is date order; an
    // invalid date is stored as an empty string.
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd 00:00:00")) : QString();
}

QDate DateFromStored(const QVariant &v)
{
    // A value the driver returns as a date or date-time is used directly; any other value is
    // parsed from its text.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return sql::dateFromText(v.toString());
}

QString ComparisonOperator(const QString &text)
{
    // Any text that is not one of the five symbols, an empty one included, gives "=", so only six
    // fixed operators ever reach the SQL.
    if (text == QStringLiteral("≠"))
        return QStringLiteral("<>");
    if (text == QStringLiteral("≤"))
        return QStringLiteral("<=");
    if (text == QStringLiteral("≥"))
        return QStringLiteral(">=");
    if (text == QStringLiteral("＜"))
        return QStringLiteral("<");
    if (text == QStringLiteral("＞"))
        return QStringLiteral(">");
    return QStringLiteral("=");
}

mosvel::GridFilter RecordCondition(const RecordFilter &filter, bool *ok, QString *reason)
{
    if (ok)
        *ok = true;
    QDate a = filter.from, b = filter.to;
    // A range given backwards is swapped, so the filter still finds the days between the two
    // dates.
    if (b < a)
        std::swap(a, b);
    mosvel::GridFilter f;
    f.text = QStringLiteral("收支日期>=? AND 收支日期<=?");
    // The upper bound is the end day at 23:59:59, so a stored "yyyy-MM-dd 00:00:00" on that day is
    // still within the range when the texts are compared.
    f.values = {DateToStored(a), b.toString(QStringLiteral("yyyy-MM-dd 23:59:59"))};
    // Kind 1 keeps incomes, zero included; kind 2 keeps expenses; any other kind adds no sign
    // test.
    if (filter.kind == 1)
        f.text += QStringLiteral(" AND 收支金额>=0");
    else if (filter.kind == 2)
        f.text += QStringLiteral(" AND 收支金额<0");
    // An empty value or 全部 adds no field condition.
    if (!filter.value.isEmpty() && filter.value != QStringLiteral("全部")) {
        // The ID field is refused like an unknown one. On any refusal *ok is false, and the
        // condition built so far is still returned.
        if (!IsFinanceField(kRecordTable, filter.field) || filter.field == QLatin1String("ID")) {
            if (ok)
                *ok = false;
            if (reason)
                *reason = QStringLiteral("无效的字段：") + filter.field;
            return f;
        }
        if (IsMoneyField(filter.field)) {
            bool numeric = false;
            const qint64 cents = ParseCents(filter.value, &numeric);
            if (!numeric) {
                if (ok)
                    *ok = false;
                if (reason)
                    *reason = QStringLiteral("收支金额必须是数字，最多两位小数：") + filter.value;
                return f;
            }
            f.text += QStringLiteral(" AND 收支金额") + ComparisonOperator(filter.comparison) + QStringLiteral("?");
            f.values.append(cents);
        } else if (IsDateField(filter.field)) {
            f.text += QStringLiteral(" AND substr(收支日期,1,10)=?");
            // A date typed with dots (yyyy.MM.dd) is read as yyyy-MM-dd and compared with the
            // first ten characters of the stored text. A value that is not a date is compared as
            // typed.
            const QDate d = QDate::fromString(filter.value.left(10).replace(QLatin1Char('.'), QLatin1Char('-')),
                                              QStringLiteral("yyyy-MM-dd"));
            f.values.append(d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : filter.value);
        } else {
            f.text += QStringLiteral(" AND ") + mosvel::QuoteIdentifier(filter.field) + QStringLiteral("=?");
            f.values.append(filter.value);
        }
    }
    return f;
}

bool AddMissingName(sql::Connection &c, const QString &table, const QString &name, QSet<QString> *known)
{
    // An empty name, or one already in known, is done without a query; known keeps repeated names
    // from being looked up twice.
    if (name.isEmpty() || (known && known->contains(name)))
        return true;
    const QString field = NameField(table);
    const sql::Result found = c.exec(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=?")
                                         .arg(mosvel::QuoteIdentifier(table), mosvel::QuoteIdentifier(field)),
                                     {name});
    if (!found.ok)
        return false;
    if (found.value(0, 0).toInt() == 0) {
        // A new account row gets empty account name and number texts and an opening amount of 0.
        const sql::Result r = table == kAccountTable
            ? c.exec(QStringLiteral("INSERT INTO 资金库列表(资金库名, 账户名, 账号, 初始额, 备注) VALUES(?, '', '', 0, '')"), {name})
            : c.exec(QStringLiteral("INSERT INTO %1(%2, 备注) VALUES(?, '')")
                         .arg(mosvel::QuoteIdentifier(table), mosvel::QuoteIdentifier(field)),
                     {name});
        if (!r.ok)
            return false;
    }
    // A name is added to known only once it is found or inserted.
    if (known)
        known->insert(name);
    return true;
}

QString NameField(const QString &table)
{
    if (table == kAccountTable)
        return QStringLiteral("资金库名");
    if (table == kSubjectTable)
        return QStringLiteral("科目名称");
    if (table == kPersonTable)
        return QStringLiteral("人员名称");
    return QString();
}

bool SaveRecord(Record &r, QString *reason)
{
    // The bound values follow the column order of both the UPDATE and the INSERT, and the UPDATE
    // appends the ID last.
    const QVariantList values = {r.account, r.item, r.subject, r.cents, DateToStored(r.date), r.person, r.remark};
    bool ok = mosvel::RunInTransaction(FinanceDb(), [&](sql::Connection &c) {
        sql::Result res;
        if (r.id > 0) {
            res = c.exec(QStringLiteral("UPDATE 收支列表 SET 资金库名=?, 收支项目=?, 收支科目=?, 收支金额=?, 收支日期=?, "
                                        "经手人=?, 备注=? WHERE ID=?"),
                         values + QVariantList{r.id});
            // An UPDATE that changes no row means the record was deleted meanwhile; it counts as a
            // failure so the edit is not silently lost.
            if (res.ok && res.changes == 0) {
                res.ok = false;
                res.error = QStringLiteral("该记录已不存在。");
            }
        } else {
            res = c.exec(QStringLiteral("INSERT INTO 收支列表(资金库名, 收支项目, 收支科目, 收支金额, 收支日期, 经手人, 备注) "
                                        "VALUES(?, ?, ?, ?, ?, ?, ?)"),
                         values);
            // r.id is set only when the INSERT succeeds.
            if (res.ok)
                r.id = res.lastInsertId;
        }
        // A name typed into the editor joins its list, so the balances and
        // the editor's lists count the record.
        if (res.ok && !(AddMissingName(c, kAccountTable, r.account) && AddMissingName(c, kSubjectTable, r.subject)
                        && AddMissingName(c, kPersonTable, r.person))) {
            res.ok = false;
            res.error = QStringLiteral("无法添加资金库、科目或人员。");
        }
        if (!res.ok && reason)
            *reason = res.error;
        return res.ok;
    });
    return ok;
}

// Columns are read by name, so the order of columns in the table does not matter.
bool LoadRecord(qint64 id, Record *r)
{
    const sql::Result res = RunSql(QStringLiteral("SELECT * FROM 收支列表 WHERE ID=?"), {id});
    if (!res.ok || res.count() == 0)
        return false;
    r->id = id;
    r->account = res.value(0, QStringLiteral("资金库名")).toString();
    r->item = res.value(0, QStringLiteral("收支项目")).toString();
    r->subject = res.value(0, QStringLiteral("收支科目")).toString();
    r->cents = res.value(0, QStringLiteral("收支金额")).toLongLong();
    r->date = DateFromStored(res.value(0, QStringLiteral("收支日期")));
    r->person = res.value(0, QStringLiteral("经手人")).toString();
    r->remark = res.value(0, QStringLiteral("备注")).toString();
    return true;
}

// Password ------------------------------------------------------------------

namespace {

// New hashes use this count; checking uses the count written in the stored string.
constexpr int kIterations = 100000;
const QString kHashPrefix = QStringLiteral("pbkdf2-sha256$");

// *readOk is false when the query fails. *rowExists is true only when the query succeeds and finds
// the reserved row.
QString StoredPassword(bool *rowExists, bool *readOk)
{
    const sql::Result r = RunSql(QStringLiteral("SELECT 备注 FROM 人员列表 WHERE 人员名称=?"), {kPasswordRowName});
    if (readOk)
        *readOk = r.ok;
    if (rowExists)
        *rowExists = r.ok && r.count() > 0;
    if (!r.ok || r.count() == 0)
        return QString();
    return r.value(0, 0).toString();
}

// Unlocking lasts only for this process and only for the path it was granted for.
QString g_unlockedPath;
bool g_unlocked = false;

} // namespace

QString HashPassword(const QString &password, const QByteArray &salt)
{
    // A 32-byte key stored as hex. With a 16-byte salt the result reads pbkdf2-sha256$100000$
    // followed by 32 hex digits of salt, $, and 64 hex digits of key.
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                                              kIterations, 32);
    return kHashPrefix + QString::number(kIterations) + QLatin1Char('$') + QString::fromLatin1(salt.toHex())
        + QLatin1Char('$') + QString::fromLatin1(key.toHex());
}

bool MatchesStoredPassword(const QString &stored, const QString &typed)
{
    // With no stored password, only an empty entry matches.
    if (stored.isEmpty())
        return typed.isEmpty();
    if (!stored.startsWith(kHashPrefix))
        return ScrambleText(stored) == typed; // a book kept by an older version
    const QStringList parts = stored.mid(kHashPrefix.size()).split(QLatin1Char('$'));
    // The text after the prefix must split into exactly three parts: iterations, salt and key.
    if (parts.size() != 3)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts.at(1).toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts.at(2).toLatin1());
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, typed.toUtf8(), salt,
                                                              parts.at(0).toInt(), expected.size());
    // Compare every byte so the time does not tell how much matched.
    if (key.size() != expected.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < key.size(); ++i)
        diff |= static_cast<unsigned char>(key.at(i) ^ expected.at(i));
    return diff == 0;
}

PasswordState UserPasswordState(QString *reason)
{
    const sql::Result r = RunSql(QStringLiteral("SELECT 备注 FROM 人员列表 WHERE 人员名称=?"), {kPasswordRowName});
    if (!r.ok) {
        if (reason)
            *reason = r.error;
        return PasswordState::Unreadable;
    }
    // No reserved row and an empty stored value both mean no password.
    return r.count() == 0 || r.value(0, 0).toString().isEmpty() ? PasswordState::None : PasswordState::Set;
}

bool HasUserPassword()
{
    // An unreadable password counts as set, so the caller asks for it.
    return UserPasswordState() != PasswordState::None;
}

bool CheckUserPassword(const QString &typed)
{
    return MatchesStoredPassword(StoredPassword(nullptr, nullptr), typed);
}

PasswordChange ChangeUserPassword(const QString &oldPassword, const QString &newPassword)
{
    bool exists = false, readOk = false;
    const QString stored = StoredPassword(&exists, &readOk);
    // A failed read is reported as WriteFailed, so the dialog shows that the password was not
    // changed.
    if (!readOk)
        return PasswordChange::WriteFailed;
    // When no password is set, the old entry must be empty.
    if (!MatchesStoredPassword(stored, oldPassword))
        return PasswordChange::WrongOld;
    QString value;
    // An empty new password stores an empty value, which UserPasswordState reads as None; this
    // removes the password.
    if (!newPassword.isEmpty()) {
        // Each new hash gets 16 fresh salt bytes from the system random generator.
        QByteArray salt(16, Qt::Uninitialized);
        for (char &ch : salt)
            ch = char(QRandomGenerator::system()->bounded(256));
        value = HashPassword(newPassword, salt);
    }
    const bool ok = mosvel::RunInTransaction(FinanceDb(), [&](sql::Connection &c) {
        // The reserved row is updated when it exists and inserted otherwise.
        sql::Result r = exists
            ? c.exec(QStringLiteral("UPDATE 人员列表 SET 备注=? WHERE 人员名称=?"), {value, kPasswordRowName})
            : c.exec(QStringLiteral("INSERT INTO 人员列表(人员名称, 备注) VALUES(?, ?)"), {kPasswordRowName, value});
        return r.ok;
    });
    return ok ? PasswordChange::Done : PasswordChange::WriteFailed;
}

bool DatabaseUnlocked()
{
    // Pointing the parameter file at another book makes this false again without LockDatabase.
    return g_unlocked && g_unlockedPath == QDir::cleanPath(Parameter(kDatabasePathEntry));
}

void UnlockDatabase()
{
    g_unlocked = true;
    g_unlockedPath = QDir::cleanPath(Parameter(kDatabasePathEntry));
}

void LockDatabase()
{
    g_unlocked = false;
    g_unlockedPath.clear();
}

} // namespace finance
