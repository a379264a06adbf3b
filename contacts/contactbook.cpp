/*
 * Holds the address book's work on the 通讯录 table, with no widgets: the editor's field list, the
 * letter tabs and their WORD filter, the initial written to WORD, pinning by DAT, loading and
 * saving one contact, and reading an ID from the command line. A save writes the twelve box values
 * plus WORD and DAT in one call and hands back a sign-coded ID that the editor uses to update the
 * list. A pin reads the DAT at one end of the table and writes the new one inside a single
 * transaction.
 */
#include "contactbook.h"

#include "common/csv.h"
#include "common/database.h"
#include "common/helpers.h"
#include "common/pinyin.h"
#include "platform/clock.h"
#include "platform/sqldb.h"


namespace contacts {

using namespace mosvel;

const QStringList &EditorFields()
{
    static const QStringList fields = {
        QStringLiteral("Name"), QStringLiteral("Corp"),  QStringLiteral("Tit"),  QStringLiteral("Phone"),
        QStringLiteral("Fax"),  QStringLiteral("ICQ"),   QStringLiteral("Mob"),  QStringLiteral("EMail"),
        QStringLiteral("Addr"), QStringLiteral("PC"),    QStringLiteral("HPhone"), QStringLiteral("Mem")};
    return fields;
}

QString LetterTabCaption(int index)
{
    // 'A' + index maps 0 to "A" and 25 to "Z"; 26 is the "所有" tab, and any other index gives an
    // empty caption.
    if (index >= 0 && index < 26)
        return QString(QChar('A' + index));
    if (index == 26)
        return kAllTab;
    return QString();
}

ContactFilter FilterForTab(const QString &caption)
{
    if (caption == kAllTab)
        return {};
    // The caption is bound as a parameter rather than pasted into the SQL text.
    return {QStringLiteral("WORD=?"), {caption}};
}

QString ContactInitial(const QString &name)
{
    if (name.isEmpty())
        return QString();
    // A character outside the basic plane is two UTF-16 units; it has no
    // initial either way, but take it whole.
    const int len = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    InitInitialTables();
    // Only the first character, one or two UTF-16 units, is converted, and InitInitialTables runs
    // before every GetInitials call made here.
    return GetInitials(name.left(len)).toUpper();
}

QDateTime PinDate(const QDateTime &endDat, bool toTop)
{
    // Each end has a fixed start date, used as it stands when the end DAT is invalid, that is,
    // when the table is empty or that DAT is empty.
    const QDateTime start = toTop ? QDateTime(QDate(2100, 1, 1), QTime(0, 0, 0))
                                  : QDateTime(QDate(1900, 1, 1), QTime(23, 59, 59));
    if (!endDat.isValid())
        return start;
    if (toTop)
        return start <= endDat ? endDat.addSecs(1) : start;
    return start >= endDat ? endDat.addSecs(-1) : start;
}

PinOutcome PinRecord(qint64 contactId, bool toTop)
{
    if (contactId <= 0)
        return PinOutcome::NotRun;
    // Read and write in one transaction, so two pins at once cannot both
    // take the same end date.
    const bool ok = RunInTransaction([&](platform::sql::Connection &c) {
        const auto end = c.exec(toTop ? QStringLiteral("SELECT DAT FROM 通讯录 ORDER BY DAT DESC LIMIT 1")
                                      : QStringLiteral("SELECT DAT FROM 通讯录 ORDER BY DAT ASC LIMIT 1"));
        if (!end.ok)
            return false;
        QDateTime endDat;
        if (end.count() > 0)
            endDat = end.value(0, 0).toDateTime();
        const QDateTime when = PinDate(endDat, toTop);
        const auto upd = c.exec(QStringLiteral("UPDATE 通讯录 SET DAT=? WHERE ID=?"), {when, contactId});
        // Exactly one changed row is required, so an ID that names no stored contact ends as
        // Failed.
        return upd.ok && upd.changes == 1;
    });
    return ok ? PinOutcome::Pinned : PinOutcome::Failed;
}

QString PinMessage(int listRow, bool toTop, bool succeeded)
{
    QString text = QStringLiteral("第") + QString::number(listRow);
    if (succeeded)
        return text + (toTop ? QStringLiteral("条记录置顶成功！") : QStringLiteral("条记录置底成功！"));
    return text + (toTop ? QStringLiteral("条记录置顶失败，请重试！") : QStringLiteral("条记录置底失败，请重试！"));
}

QStringList LoadContact(qint64 contactId)
{
    QStringList values;
    // The list starts as twelve empty strings, so it has one entry per editor field even when no
    // record is found.
    for (int i = 0; i < EditorFields().size(); ++i)
        values << QString();
    if (contactId <= 0)
        return values;
    Recordset rs = OpenRecordset(QStringLiteral("SELECT * FROM 通讯录 WHERE ID=?"), {contactId});
    if (rs.isOpen() && !rs.EOF_()) {
        for (int i = 0; i < EditorFields().size(); ++i) {
            const QVariant v = rs.Field(EditorFields().at(i));
            // A NULL field leaves its entry empty.
            if (!v.isNull())
                values[i] = v.toString();
        }
    }
    // CloseRecordset runs whether or not the query found a row.
    CloseRecordset(rs);
    return values;
}

ContactSave SaveContact(qint64 contactId, const QStringList &values)
{
    QStringList fields = EditorFields();
    QVariantList params;
    // values.value(i) gives an empty string for a missing index, so a short list still binds
    // twelve values.
    for (int i = 0; i < fields.size(); ++i)
        params << values.value(i); // an empty box writes an empty text
    fields << QStringLiteral("WORD") << QStringLiteral("DAT");
    // WORD takes the name's first initial and DAT the current time, so every save also moves the
    // DAT that pinning compares.
    params << ContactInitial(values.value(0)) << platform::now();

    const SavedRecord saved = SaveRecordFields(QStringLiteral("通讯录"), contactId, fields, params);
    ContactSave out;
    out.ok = saved.ok;
    // A new contact's ID is handed back negative.
    out.workingId = !saved.ok ? contactId : saved.inserted ? -saved.id : saved.id;
    return out;
}

QString ContactSaveFailedMessage()
{
    return QStringLiteral("通讯录保存失败，修改尚未保存，请重试！");
}

qint64 ContactIdFromArgument(const QString &text)
{
    const double v = mosvel::LeadingNumber(text);
    // Outside ±9e18 the value could not fit a qint64, whose limit is about 9.22e18, so 0 is
    // returned instead of rounding.
    if (v > 9.0e18 || v < -9.0e18) // no contact has such a number
        return 0;
    // "12.5abc" rounds to 12 and "13.5" to 14, halves going to the even neighbour.
    return roundHalfEvenToInt(v);
}

} // namespace contacts
