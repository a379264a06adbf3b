#include "projects/dbaccess.h"

#include "common/helpers.h"
#include "common/messages.h"
#include "platform/clock.h"

#include <QCursor>
#include <QFileInfo>

namespace projects {

namespace {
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

mosvel::Connection OpenCurrentDbConnection(const mosvel::DbBinding &db)
{
    if (db.path.isEmpty()) {
        mosvel::MsgBox(QStringLiteral("无法建立数据库连接！"), mosvel::MsgButtons::Ok, mosvel::MsgIcon::Critical);
        return nullptr;
    }
    return mosvel::OpenConnection(db, false);
}

mosvel::Recordset OpenCurrentDbRecordset(const mosvel::DbBinding &db, const QString &sql, const QVariantList &params)
{
    if (db.path.isEmpty()) {
        // No file yet: the same message as any other failed query.
        const QString text = db.normaliseDates ? mosvel::SqlDateText(sql) : sql;
        mosvel::MsgBox(QStringLiteral("数据库打开错误(") + text + QStringLiteral(")！"), mosvel::MsgButtons::Ok,
                       mosvel::MsgIcon::Critical);
        return mosvel::Recordset();
    }
    mosvel::Recordset rs = mosvel::OpenRecordset(db, sql, params);
    rs.MoveFirst();
    return rs;
}

mosvel::Recordset OpenCurrentDbRecordset(const QString &sql, const QVariantList &params)
{
    return OpenCurrentDbRecordset(ProjectDb(CurrentDbPath()), sql, params);
}

QString AskOpenFileName(mosvel::CommonDialog &dialog, const QString &filter)
{
    dialog.Filter = filter;
    dialog.FilterIndex = 1;
    return dialog.ShowOpen() ? dialog.FileName : QString();
}

QString AskSaveFileName(mosvel::CommonDialog &dialog, const QString &filter)
{
    dialog.Filter = filter;
    dialog.FilterIndex = 1;
    return dialog.ShowSave() ? dialog.FileName : QString();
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
    default: return platform::now().date();
    }
    return t.date();
}

void CursorPositionTwips(int &x, int &y)
{
    const QPoint p = QCursor::pos();
    x = mosvel::PixelsToTwips(p.x());
    y = mosvel::PixelsToTwips(p.y());
}

} // namespace projects
