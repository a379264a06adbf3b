#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Table work of the address book, apart from its windows.
namespace contacts {

inline const QString kContactTable = QStringLiteral("通讯录");
inline const QString kAllTab = QStringLiteral("所有");

// The fields the editor's twelve boxes show, box 0 to box 11.
const QStringList &EditorFields();

// Captions of the letter tabs: "A" to "Z" for 0 to 25, "所有" for 26.
QString LetterTabCaption(int index);
inline constexpr int kLetterTabCount = 27;

// The list's filter for a tab: none for "所有", else WORD equal to the
// caption, bound as a value.
struct ContactFilter {
    QString where;
    QVariantList params;
};
ContactFilter FilterForTab(const QString &caption);

// Upper-case pinyin initial of the first character of a name: a Chinese
// character gives its initial, a Latin letter or digit itself, anything else "".
QString ContactInitial(const QString &name);

// The ordering date a pin gives, from the DAT at that end of the table
// (the newest for the top, the oldest for the bottom; invalid when the table
// is empty or that DAT is empty).
QDateTime PinDate(const QDateTime &endDat, bool toTop);

enum class PinOutcome { NotRun, Pinned, Failed };
// Moves a contact before or after every other by its DAT. NotRun for a
// non-positive ID; Failed when the date could not be read or written, or no
// such contact was stored.
PinOutcome PinRecord(qint64 contactId, bool toTop);
// "第3条记录置顶成功！" and the like; listRow counts from 1.
QString PinMessage(int listRow, bool toTop, bool succeeded);

// One contact's twelve editor fields, in the order of EditorFields(); empty
// when the ID is not positive or names no record.
QStringList LoadContact(qint64 contactId);

struct ContactSave {
    bool ok = false;
    qint64 workingId = 0; // negative: a record that the save added
};
// Writes the twelve fields, WORD and DAT (now) into the record with this ID,
// or into a new record when none has it; one transaction.
ContactSave SaveContact(qint64 contactId, const QStringList &values);
QString ContactSaveFailedMessage();

// The number a command-line argument names: its leading number to the
// nearest whole (halves to even); 0 when it does not start with one.
qint64 ContactIdFromArgument(const QString &text);

} // namespace contacts
