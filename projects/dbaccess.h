#pragma once
// Database access on a file the calling program holds, and the small helpers
// the project planner shares with bookkeeping, imaging and snapshot.
//
// Usage:
//   mosvel::DbBinding db = projects::ProjectDb(path);   // or your own binding
//   mosvel::Recordset rs = projects::OpenCurrentDbRecordset(db, "SELECT * FROM 任务 WHERE ID=?", {id});
//   while (!rs.EOF_()) { ... rs.Field("Tit") ...; rs.MoveNext(); }
//   mosvel::CloseRecordset(rs);
//   QString name = projects::AskSaveFileName(dialog);                  // "" on cancel
//   QString pic  = projects::AskSaveFileName(dialog, "JPEG(*.jpg)|*.jpg");
//   QDate changed = projects::GetFileDate(path, 0);
//   int x, y; projects::CursorPositionTwips(x, y);
// Values always travel as bound parameters; SQL texts are written in code.
#include "common/database.h"
#include "common/popmenu.h"

#include <QDate>
#include <QString>
#include <QVariantList>

namespace projects {

// A project-style database file: keyed by the suite's "Database/Password"
// setting, date-times normalised.
mosvel::DbBinding ProjectDb(const QString &path);

// The working file of the projects program (empty until a project opens).
QString CurrentDbPath();
void SetCurrentDbPath(const QString &path);

// The process's connection to the bound file; shows "无法建立数据库连接！"
// and returns null when it cannot be had.
mosvel::Connection OpenCurrentDbConnection(const mosvel::DbBinding &db);

// Runs one query on the bound file, positioned on its first row. Any
// failure (no path, missing file, wrong key, bad SQL) shows
// "数据库打开错误(" + SQL + ")！" and returns a closed recordset.
mosvel::Recordset OpenCurrentDbRecordset(const mosvel::DbBinding &db, const QString &sql,
                                         const QVariantList &params = {});
// The same on CurrentDbPath().
mosvel::Recordset OpenCurrentDbRecordset(const QString &sql, const QVariantList &params = {});

// The project file filters.
inline const QString kProjectOpenFilter = QStringLiteral("项目文件(*.pro)|*.pro|所有文件(*.*)|*.*");
inline const QString kProjectSaveFilter = QStringLiteral("项目文件 (*.Pro)|*.Pro");

// Shows the open / save dialog with the filter (first entry selected) and
// returns the chosen name, or "" when the user cancels. The dialog keeps
// the last name and offers it again.
QString AskOpenFileName(mosvel::CommonDialog &dialog, const QString &filter);
QString AskSaveFileName(mosvel::CommonDialog &dialog, const QString &filter = kProjectSaveFilter);

// The day (no time) of a file's last change (kind 0), last access (1) or
// creation (2); any other kind gives today. A missing file gives an invalid
// date and ok = false, whatever the kind.
QDate GetFileDate(const QString &path, int kind, bool *ok = nullptr);

// The mouse pointer's position on the screen, in twips.
void CursorPositionTwips(int &x, int &y);

} // namespace projects
