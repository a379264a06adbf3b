#pragma once
#include "common/database.h"
#include "common/grid.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

class QComboBox;

namespace finance {

// The four tables and their fields, the only names the program puts into SQL.
inline const QString kRecordTable = QStringLiteral("收支列表");
inline const QString kAccountTable = QStringLiteral("资金库列表");
inline const QString kSubjectTable = QStringLiteral("科目列表");
inline const QString kPersonTable = QStringLiteral("人员列表");
QStringList FinanceTables();
// Fields of a table in their order ("" table: none).
QStringList FinanceFields(const QString &table);
bool IsFinanceField(const QString &table, const QString &field);
// Amount fields: whole cents in the file, shown as money texts.
bool IsMoneyField(const QString &field);
// The one date field (TEXT "yyyy-MM-dd HH:mm:ss").
bool IsDateField(const QString &field);

// The bookkeeping file named by settings entry 51, read anew at every call,
// keyed by the setting Database/FinancePassword.
mosvel::DbBinding FinanceDb();

// Whether the book of entry 51 can be worked on, as the start finds it.
// The default database is created with its four tables when the settings
// named no book (the first start) and the file is missing; a book the
// settings name is never replaced by an empty one.
enum class BookProblem {
    None,
    Missing,        // the book the settings name is not there
    NotABook,       // a file is there, but it does not open as a book (or the suite
                    // never opens it: a link in the data folder, a pipe)
    FolderMissing,  // the default book's folder is missing
    CannotCreate,   // the default book could not be made
};
struct BookCheck {
    BookProblem problem = BookProblem::None;
    QString message; // "无法建立数据库连接！" and what failed where
};
BookCheck CheckFinanceDatabase();
// CheckFinanceDatabase, its message shown; false when the book cannot be used.
bool EnsureFinanceDatabase();
// Creates a new, empty bookkeeping file at path (false when it exists).
bool CreateFinanceDatabase(const QString &path, QString *error);
// True when the file opens with the key and holds the four tables.
bool IsFinanceDatabase(const QString &path);

// The shared query procedure on a caller's file, bound to the bookkeeping file.
mosvel::Recordset OpenCurrentDbRecordset(const QString &sql, const QVariantList &params = {});
// True when the table has a field of exactly this name (case-sensitive).
bool FieldExists(const QString &table, const QString &field);
// Runs a statement on the bookkeeping file; the engine's result.
platform::sql::Result RunSql(const QString &sql, const QVariantList &params = {});
// The field of the row of the table with this ID ("" when none has it).
QVariant LookupById(const QString &table, qint64 id, const QString &field);
// Distinct, non-empty values of a field, ascending ("ASC") or descending.
QStringList DistinctValues(const QString &table, const QString &field, const QString &order = QStringLiteral("ASC"));
void FillComboFromTable(QComboBox *combo, const QString &table, const QString &field,
                        const QString &order = QStringLiteral("ASC"));
// Adds the field when the table lacks it (exact name); the column type
// "COUNTER" becomes an integer column.
void AddColumnIfMissing(const QString &table, const QString &field, const QString &type,
                        const QString &initialValue = QString());
// The start-up check of the four tables' ID columns.
void EnsureIdColumns();

// Date of a record as stored and back.
QString DateToStored(const QDate &d);
QDate DateFromStored(const QVariant &v);

// The record page's filter.
struct RecordFilter {
    QDate from, to;
    int kind = 0;             // 0 all, 1 income, 2 expense
    QString field;            // one of the record fields, or ""
    QString value;            // "" or "全部": no field condition
    QString comparison;       // "＝", "＞", "＜", "≥", "≤", "≠" (amount only)
};
// The condition with every value bound. ok is false (with a reason) for an
// amount filter that is not a number or a field outside the table.
mosvel::GridFilter RecordCondition(const RecordFilter &filter, bool *ok = nullptr, QString *reason = nullptr);
// The operator for a comparison text ("=" for anything unknown).
QString ComparisonOperator(const QString &text);

// One record of 收支列表.
struct Record {
    qint64 id = 0;
    QString account, item, subject, person, remark;
    qint64 cents = 0;
    QDate date;
};
// The name field of the account, subject or person table ("" for others).
QString NameField(const QString &table);
// Adds the name to the account, subject or person table when the table lacks
// it (an account opens with 0); an empty name is never added. known, when
// given, holds the names already checked in this transaction.
bool AddMissingName(platform::sql::Connection &c, const QString &table, const QString &name,
                    QSet<QString> *known = nullptr);
// Adds (id 0) or changes a record, and adds its account, subject and person
// to their lists when they are new; false with the engine's reason.
bool SaveRecord(Record &record, QString *reason = nullptr);
bool LoadRecord(qint64 id, Record *record);

// The user password of the program, kept in the 备注 of the 人员列表 row
// named "用户密码" as a salted PBKDF2 hash, never as the password itself.
inline const QString kPasswordRowName = QStringLiteral("用户密码");
// Whether the book asks for a password. Unreadable: the password row could
// not be read (reason says why); such a book stays locked.
enum class PasswordState { None, Set, Unreadable };
PasswordState UserPasswordState(QString *reason = nullptr);
// True unless the book surely has no password.
bool HasUserPassword();
bool CheckUserPassword(const QString &typed);
// Sets the new password after checking the old one. Empty new = no password.
enum class PasswordChange { Done, WrongOld, WriteFailed };
PasswordChange ChangeUserPassword(const QString &oldPassword, const QString &newPassword);
QString HashPassword(const QString &password, const QByteArray &salt);
bool MatchesStoredPassword(const QString &stored, const QString &typed);

// The unlocked state belongs to one database file: pointing entry 51 at
// another file asks again.
bool DatabaseUnlocked();
void UnlockDatabase();
void LockDatabase();

} // namespace finance
