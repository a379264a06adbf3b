/*
 * Keeps the day notes in table 日历备注, one DAT key text and one MEM note per row. The functions
 * create the table, read a note by its exact key, pick the note a day shows, and replace a note in
 * a transaction. A successful save is announced through the shared DayNoteEvents object.
 */
#include "daynote.h"
#include "festival.h"

#include "common/database.h"

namespace mosvel::hub {

namespace {
const QString kTable = QStringLiteral("日历备注");
}

void EnsureDayNoteTable()
{
    if (!TableExists(kTable))
        ExecuteSql(QStringLiteral("CREATE TABLE 日历备注 (ID INTEGER PRIMARY KEY AUTOINCREMENT, DAT TEXT, MEM TEXT)"));
}

QString LoadDayNote(const QString &key)
{
    return LookupValue(kTable, key, QStringLiteral("DAT"), QStringLiteral("MEM")).toString();
}

QString DayNoteFor(const QString &gregorianKey, const QString &lunarKey)
{
    // Rows under the Gregorian key sort first, then by lowest ID, so a single row comes back. An
    // empty lunar key is replaced by the Gregorian key, so only Gregorian notes can match.
    Recordset rs = OpenRecordset(QStringLiteral("SELECT MEM FROM 日历备注 WHERE DAT=? OR DAT=? "
                                                "ORDER BY CASE WHEN DAT=? THEN 0 ELSE 1 END, ID LIMIT 1"),
                                 {gregorianKey, lunarKey.isEmpty() ? gregorianKey : lunarKey, gregorianKey});
    QString note;
    if (rs.RecordCount() > 0)
        note = rs.Field(QStringLiteral("MEM")).toString();
    CloseRecordset(rs);
    return note;
}

bool SaveDayNote(const QString &key, const QString &text)
{
    const QString note = text.trimmed();
    const bool ok = RunInTransaction([&](platform::sql::Connection &c) {
        // Every row under the key is deleted first, so duplicates disappear and an empty trimmed
        // text leaves no note at all.
        if (!c.exec(QStringLiteral("DELETE FROM 日历备注 WHERE DAT=?"), {key}).ok)
            return false;
        if (note.isEmpty())
            return true;
        return c.exec(QStringLiteral("INSERT INTO 日历备注(DAT,MEM) VALUES(?,?)"), {key, note}).ok;
    });
    // Views are told to refill only after the transaction went through.
    if (ok)
        emit DayNoteEvents::instance()->notesChanged();
    return ok;
}

QString GregorianNoteKey(const QDate &date)
{
    return date.toString(QStringLiteral("MM-dd"));
}

bool IsLunarNoteKey(const QString &key)
{
    QString k = key;
    if (k.startsWith(QStringLiteral("闰")))
        k.remove(0, 1);
    const QString code = LunarDayKey(k);
    // A leading 闰 is stripped, so a leap month is checked as its plain month. A code that is
    // empty, or that starts or ends with "00", is refused.
    return !code.isEmpty() && !code.startsWith(QStringLiteral("00")) && !code.endsWith(QStringLiteral("00"));
}

DayNoteEvents *DayNoteEvents::instance()
{
    // A function-local static, created on first use and shared by every sender and listener.
    static DayNoteEvents events;
    return &events;
}

} // namespace mosvel::hub
