#pragma once
// Queries on a database file the calling program holds, the open and save
// file dialogs and a file's dates. The planner binds the queries to its
// project files and bookkeeping to its book; imaging and snapshot ask for
// picture names, rename reads file dates.
//
// Usage:
//   mosvel::DbBinding db;  db.path = path;            // the caller's file and key
//   mosvel::Recordset rs = mosvel::OpenCurrentDbRecordset(db, "SELECT * FROM 任务 WHERE ID=?", {id});
//   while (!rs.EOF_()) { ... rs.Field("Tit") ...; rs.MoveNext(); }
//   mosvel::CloseRecordset(rs);
//   QString pic = mosvel::AskSaveFileName(dialog, "JPEG(*.jpg)|*.jpg");   // "" on cancel
//   QDate changed = mosvel::GetFileDate(path, 0);
// Values always travel as bound parameters; SQL texts are written in code.
#include "common/database.h"
#include "common/filedialog.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace mosvel {

// The process's connection to the bound file; shows "无法建立数据库连接！"
// and returns null when it cannot be had.
Connection OpenCurrentDbConnection(const DbBinding &db);

// Runs one query on the bound file, positioned on its first row. Any
// failure (no path, missing file, wrong key, bad SQL) shows
// "数据库打开错误(" + SQL + ")！" and returns a closed recordset.
Recordset OpenCurrentDbRecordset(const DbBinding &db, const QString &sql, const QVariantList &params = {});

// Shows the open / save dialog with the filter (first entry selected) and
// returns the chosen name, or "" when the user cancels. The dialog keeps
// the last name and offers it again (a save not the name last opened).
QString AskOpenFileName(CommonDialog &dialog, const QString &filter);
QString AskSaveFileName(CommonDialog &dialog, const QString &filter);
// The open dialog taking several files at once: every chosen path, or none
// when the user cancels.
QStringList AskOpenFileNames(CommonDialog &dialog, const QString &filter);

// The day (no time) of a file's last change (kind 0), last access (1) or
// creation (2); any other kind gives today. A missing file gives an invalid
// date and ok = false, whatever the kind.
QDate GetFileDate(const QString &path, int kind, bool *ok = nullptr);

} // namespace mosvel
