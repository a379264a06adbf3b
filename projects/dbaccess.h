#pragma once
// The planner's working file and its dialogs: queries on the file in
// CurrentDbPath, the project file filters and the pointer position. The
// queries on a file any program holds, the dialogs and file dates are in
// common/dbaccess.h.
//
// Usage:
//   mosvel::DbBinding db = projects::ProjectDb(path);
//   mosvel::Recordset rs = projects::OpenCurrentDbRecordset("SELECT * FROM 任务 WHERE ID=?", {id});
//   QString name = projects::AskSaveFileName(dialog);                  // "" on cancel
//   int x, y; projects::CursorPositionTwips(x, y);
#include "common/dbaccess.h"

#include <QString>
#include <QVariantList>

namespace projects {

// A project-style database file: keyed by the suite's "Database/Password"
// setting, date-times normalised.
mosvel::DbBinding ProjectDb(const QString &path);

// The working file of the projects program (empty until a project opens).
QString CurrentDbPath();
void SetCurrentDbPath(const QString &path);

// mosvel::OpenCurrentDbRecordset on CurrentDbPath().
mosvel::Recordset OpenCurrentDbRecordset(const QString &sql, const QVariantList &params = {});

// The project file filters.
inline const QString kProjectOpenFilter = QStringLiteral("项目文件(*.pro)|*.pro|所有文件(*.*)|*.*");
inline const QString kProjectSaveFilter = QStringLiteral("项目文件 (*.Pro)|*.Pro");

// The save dialog with the project save filter; "" on cancel.
QString AskSaveFileName(mosvel::CommonDialog &dialog);

// The mouse pointer's position on the screen, in twips.
void CursorPositionTwips(int &x, int &y);

} // namespace projects
