/*
 * Keeps the working file's path in one static and passes queries, the save dialog and the pointer
 * position through to the mosvel helpers with the project's settings.
 */
#include "projects/dbaccess.h"

#include "common/helpers.h"

#include <QCursor>

namespace projects {

namespace {
// Made on first call, so it is ready before any caller sets or reads it.
QString &workingPath()
{
    static QString path;
    return path;
}
} // namespace

mosvel::DbBinding ProjectDb(const QString &path)
{
    mosvel::DbBinding b;
    b.path = path;
    return b;
}

QString CurrentDbPath() { return workingPath(); }
void SetCurrentDbPath(const QString &path) { workingPath() = path; }

mosvel::Recordset OpenCurrentDbRecordset(const QString &sql, const QVariantList &params)
{
    return mosvel::OpenCurrentDbRecordset(ProjectDb(CurrentDbPath()), sql, params);
}

QString AskSaveFileName(mosvel::CommonDialog &dialog) { return mosvel::AskSaveFileName(dialog, kProjectSaveFilter); }

void CursorPositionTwips(int &x, int &y)
{
    const QPoint p = QCursor::pos();
    x = mosvel::PixelsToTwips(p.x());
    y = mosvel::PixelsToTwips(p.y());
}

} // namespace projects
