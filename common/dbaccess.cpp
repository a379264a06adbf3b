/*
 * Runs queries on a database file the caller binds, shows the file dialogs and reads file dates.
 * OpenCurrentDbConnection and OpenCurrentDbRecordset turn down a binding with no path themselves,
 * with the same messages a failed connection or query gives. Otherwise they pass the binding to
 * OpenConnection and OpenRecordset. The three Ask functions set the dialog's filter and select its
 * first entry before showing it, and give back an empty name or list on cancel. GetFileDate maps a
 * kind number to one of QFileInfo's times and keeps only the day.
 */
#include "common/dbaccess.h"

#include "common/messages.h"
#include "platform/clock.h"

#include <QFileInfo>

namespace mosvel {

Connection OpenCurrentDbConnection(const DbBinding &db)
{
    // An empty path is turned down before OpenConnection is asked, with the bare message and no
    // reason line under it.
    if (db.path.isEmpty()) {
        MsgBox(QStringLiteral("无法建立数据库连接！"), MsgButtons::Ok, MsgIcon::Critical);
        return nullptr;
    }
    return OpenConnection(db, false);
}

Recordset OpenCurrentDbRecordset(const DbBinding &db, const QString &sql, const QVariantList &params)
{
    // The shown SQL goes through SqlDateText only when the binding normalises dates, so it reads
    // as the text that would have run.
    if (db.path.isEmpty()) {
        // No file yet: the same message as any other failed query.
        const QString text = db.normaliseDates ? SqlDateText(sql) : sql;
        MsgBox(QStringLiteral("数据库打开错误(") + text + QStringLiteral(")！"), MsgButtons::Ok, MsgIcon::Critical);
        return Recordset();
    }
    Recordset rs = OpenRecordset(db, sql, params);
    // Puts the cursor on row 0, so the caller's EOF_/MoveNext loop starts at the first row.
    rs.MoveFirst();
    return rs;
}

QString AskOpenFileName(CommonDialog &dialog, const QString &filter)
{
    dialog.Filter = filter;
    dialog.FilterIndex = 1;
    return dialog.ShowOpen() ? dialog.FileName : QString();
}

QString AskSaveFileName(CommonDialog &dialog, const QString &filter)
{
    dialog.Filter = filter;
    dialog.FilterIndex = 1;
    return dialog.ShowSave() ? dialog.FileName : QString();
}

QStringList AskOpenFileNames(CommonDialog &dialog, const QString &filter)
{
    dialog.Filter = filter;
    dialog.FilterIndex = 1;
    return dialog.ShowOpenMany() ? dialog.FileNames : QStringList();
}

QDate GetFileDate(const QString &path, int kind, bool *ok)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        if (ok)
            *ok = false;
        return QDate();
    }
    if (ok)
        *ok = true;
    QDateTime t;
    switch (kind) {
    case 0: t = info.lastModified(); break;
    case 1: t = info.lastRead(); break;
    case 2:
        t = info.birthTime();
        // File systems that keep no birth time: the oldest time they do keep.
        if (!t.isValid())
            t = std::min(info.metadataChangeTime(), info.lastModified());
        break;
    // Any kind other than 0, 1 or 2 gives today from platform::now(); for an existing file ok is
    // still true.
    default: return platform::now().date();
    }
    return t.date();
}

} // namespace mosvel
