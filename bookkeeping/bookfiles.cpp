#include "bookfiles.h"
#include "financedb.h"
#include "parameterfile.h"

#include "platform/dbcopy.h"
#include "platform/sqldb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace finance {

namespace {
QByteArray KeyFor(const QString &path)
{
    mosvel::DbBinding b = FinanceDb();
    b.path = path;
    return mosvel::DatabaseKey(b);
}
} // namespace

BookFileResult CopyBook(const QString &source, const QString &target, QString *error)
{
    if (!QFileInfo::exists(source))
        return BookFileResult::SourceMissing;
    if (QFileInfo::exists(target))
        return BookFileResult::TargetExists;
    // Whatever the program wrote is in the file before it is copied.
    platform::sql::closeConnection(source);
    QString why;
    auto db = platform::sql::ReadOnlyDatabase::open(source, KeyFor(source), &why);
    if (!db || !platform::sql::copyDatabaseToFile(db->handle(), target, KeyFor(target), &why)) {
        if (error)
            *error = why;
        return BookFileResult::CopyFailed;
    }
    db.reset();
    if (!IsFinanceDatabase(target)) {
        platform::sql::closeConnection(target);
        QFile::remove(target);
        if (error)
            *error = QStringLiteral("副本无法打开。");
        return BookFileResult::CopyFailed;
    }
    return BookFileResult::Done;
}

BookFileResult MoveBook(const QString &source, const QString &target, QString *error)
{
    const BookFileResult copied = CopyBook(source, target, error);
    if (copied != BookFileResult::Done)
        return copied;
    platform::sql::closeConnection(source);
    platform::sql::closeConnection(target);
    // The settings file names the copy before the source goes: a program
    // stopped at any moment finds a whole book where the file says.
    const QString before = Parameter(kDatabasePathEntry);
    SetParameter(kDatabasePathEntry, target);
    if (!SaveParameterFile()) {
        SetParameter(kDatabasePathEntry, before);
        QFile::remove(target);
        return BookFileResult::RecordFailed;
    }
    if (!QFile::remove(source)) {
        // Both files are whole. The program goes back to the source, and the
        // copy goes only once the settings file names the source again.
        SetParameter(kDatabasePathEntry, before);
        if (SaveParameterFile()) {
            QFile::remove(target);
            return BookFileResult::RemoveFailed;
        }
        SetParameter(kDatabasePathEntry, target);
        SwitchBook(target);
        return BookFileResult::SourceLeft;
    }
    QFile::remove(source + QStringLiteral("-wal"));
    QFile::remove(source + QStringLiteral("-shm"));
    SwitchBook(target);
    return BookFileResult::Done;
}

QString BookFolder(const QString &path)
{
    const QFileInfo fi(path);
    return fi.exists() ? fi.absolutePath() : path;
}

QString PathInFolder(const QString &folder, const QString &fileName)
{
    return QDir::cleanPath(QDir(folder).absoluteFilePath(fileName));
}

void SwitchBook(const QString &path)
{
    SetParameter(kDatabasePathEntry, path);
    mosvel::SetCurrentDb(FinanceDb());
    if (QFileInfo::exists(path))
        EnsureIdColumns();
}

void AddToRecentOnce(const QString &path)
{
    if (RecentDatabases().contains(path))
        return;
    RememberRecentDatabase(path);
}

} // namespace finance
