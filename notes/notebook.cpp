/*
 * Reads and writes the sticky notes table apart from the window. SaveNote updates or inserts a
 * note in one transaction and stamps MTime with the clock's current time. LoadNote reads one
 * note's title and content. NoteIdFromArgument turns a command-line text into a note ID.
 */
#include "notebook.h"

#include "common/csv.h"
#include "common/database.h"
#include "common/helpers.h"
#include "platform/clock.h"
#include "platform/sqldb.h"


namespace notes {

using namespace mosvel;

NoteSave SaveNote(qint64 noteId, const QString &title, const QString &content)
{
    NoteSave out;
    const QDateTime now = platform::now();
    out.ok = RunInTransaction([&](platform::sql::Connection &c) {
        // An ID of 0 or below goes straight to the insert. An update that changes no row, because
        // the ID names no note, falls through to the insert within the same transaction.
        if (noteId > 0) {
            const auto r = c.exec(QStringLiteral("UPDATE 便笺 SET Tit=?, Con=?, MTime=? WHERE ID=?"),
                                  {title, content, now, noteId});
            if (!r.ok)
                return false;
            if (r.changes == 1) {
                out.id = noteId;
                return true;
            }
        }
        const auto r = c.exec(QStringLiteral("INSERT INTO 便笺(Tit, Con, MTime) VALUES(?, ?, ?)"), {title, content, now});
        out.id = r.lastInsertId;
        return r.ok && r.lastInsertId > 0;
    });
    // On failure the result carries the ID that was asked for, not one the insert may have set
    // before the transaction failed.
    if (!out.ok)
        out.id = noteId;
    return out;
}

StoredNote LoadNote(qint64 noteId)
{
    StoredNote n;
    Recordset rs = OpenRecordset(QStringLiteral("SELECT Tit, Con FROM 便笺 WHERE ID=?"), {noteId});
    if (rs.isOpen() && !rs.EOF_()) {
        n.found = true;
        n.title = rs.Field(QStringLiteral("Tit")).toString();
        n.content = rs.Field(QStringLiteral("Con")).toString();
    }
    CloseRecordset(rs);
    return n;
}

qint64 NoteIdFromArgument(const QString &text)
{
    const double v = mosvel::LeadingNumber(text);
    // A qint64 reaches only about ±9.22e18, so larger values are turned away before rounding.
    if (v > 9.0e18 || v < -9.0e18) // no note has such a number
        return 0;
    return roundHalfEvenToInt(v);
}

} // namespace notes
