#include "platform/dbcopy.h"
#include "platform/files.h"
#include "platform/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "platform/sqlengine.h"


namespace platform::sql {

namespace {

QString engineError(sqlite3 *db, int rc)
{
    if (db && sqlEngine().errcode(db) == rc)
        return QString::fromUtf8(sqlEngine().errmsg(db));
    return QString::fromUtf8(sqlEngine().errstr(rc));
}

bool setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

sqlite3 *openKeyed(const QString &path, const QByteArray &key, int flags, QString *error)
{
    if (!sqlEngine().loaded()) {
        setError(error, sqlEngine().failure);
        return nullptr;
    }
    sqlite3 *db = nullptr;
    const QByteArray file = QFileInfo(path).absoluteFilePath().toUtf8();
    int rc = sqlEngine().open_v2(file.constData(), &db, flags, nullptr);
    if (rc == SQLITE_OK && !key.isEmpty())
        rc = sqlEngine().key(db, key.constData(), key.size());
    if (rc != SQLITE_OK) {
        setError(error, engineError(db, rc));
        sqlEngine().close_v2(db);
        return nullptr;
    }
    sqlEngine().busy_timeout(db, 5000);
    return db;
}

// Runs one statement and returns the first column of its first row.
bool firstText(sqlite3 *db, const char *sql, QString *text, QString *error)
{
    sqlite3_stmt *st = nullptr;
    int rc = sqlEngine().prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlEngine().step(st);
        if (rc == SQLITE_ROW) {
            if (text)
                *text = QString::fromUtf8(reinterpret_cast<const char *>(sqlEngine().column_text(st, 0)));
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
    }
    if (rc != SQLITE_OK)
        setError(error, engineError(db, rc));
    sqlEngine().finalize(st);
    return rc == SQLITE_OK;
}

// Runs the whole backup, waiting out short locks of other connections.
bool runBackup(sqlite3 *source, sqlite3 *target, QString *error)
{
    sqlite3_backup *b = sqlEngine().backup_init(target, "main", source, "main");
    if (!b)
        return setError(error, engineError(target, sqlEngine().errcode(target)));
    int rc = SQLITE_OK;
    for (int attempt = 0; attempt < 100; ++attempt) {
        rc = sqlEngine().backup_step(b, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        QThread::msleep(50);
    }
    const int finish = sqlEngine().backup_finish(b);
    if (rc != SQLITE_DONE)
        return setError(error, engineError(target, rc));
    if (finish != SQLITE_OK)
        return setError(error, engineError(target, finish));
    return true;
}

} // namespace

ReadOnlyDatabase::~ReadOnlyDatabase()
{
    if (m_db)
        sqlEngine().close_v2(m_db);
}

std::unique_ptr<ReadOnlyDatabase> ReadOnlyDatabase::open(const QString &path, const QByteArray &key, QString *error)
{
    if (!QFileInfo(path).isFile()) {
        setError(error, QStringLiteral("file not found"));
        return {};
    }
    sqlite3 *db = openKeyed(path, key, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, error);
    if (!db)
        return {};
    std::unique_ptr<ReadOnlyDatabase> d(new ReadOnlyDatabase(db));
    // A wrong key or a file that is no database shows on the first read.
    QString tables;
    if (!firstText(db, "SELECT count(*) FROM sqlite_master", &tables, error))
        return {};
    // An empty file opens as an empty database; it holds nothing to restore.
    if (tables.toInt() == 0) {
        setError(error, QStringLiteral("the file holds no tables"));
        return {};
    }
    QString check;
    if (!firstText(db, "PRAGMA quick_check", &check, error))
        return {};
    if (check != QLatin1String("ok")) {
        setError(error, check);
        return {};
    }
    return d;
}

bool copyDatabaseToFile(sqlite3 *source, const QString &targetPath, const QByteArray &key, QString *error)
{
    if (!source)
        return setError(error, QStringLiteral("no source database"));
    // A link the user chose is followed: the file it leads to is replaced.
    // Nothing but a regular file is ever replaced (saveRefusal).
    const QString refused = saveRefusal(targetPath);
    if (!refused.isEmpty())
        return setError(error, refused);
    // Written under a hidden, locked name beside the target (owner-only: a
    // copy of the data is as private as the data) and put in place when whole.
    WriteTemporary temp(targetPath);
    if (!temp.create(error))
        return false;
    sqlite3 *copy = openKeyed(temp.path(), key, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, error);
    if (!copy)
        return false;
    bool ok = runBackup(source, copy, error);
    // The copy takes the source's journal mode; a single file is what a user carries away.
    ok = ok && firstText(copy, "PRAGMA journal_mode=DELETE", nullptr, error);
    const int closed = sqlEngine().close(copy);
    if (ok && closed != SQLITE_OK)
        ok = setError(error, QString::fromUtf8(sqlEngine().errstr(closed)));
    // A failed copy goes with `temp`, its journal too.
    return ok && temp.place(error);
}

bool copyDatabaseInto(sqlite3 *source, sqlite3 *target, QString *error)
{
    if (!source || !target)
        return setError(error, QStringLiteral("no database"));
    return runBackup(source, target, error);
}

bool moveJournals(const QString &from, const QString &to, QString *error)
{
    const QStringList logs = {QStringLiteral("-wal"), QStringLiteral("-journal")};
    QStringList moved;
    for (const QString &suffix : logs) {
        if (!QFileInfo::exists(from + suffix))
            continue;
        QFile::remove(to + suffix);
        if (!QFile::rename(from + suffix, to + suffix)) {
            for (const QString &back : moved)
                QFile::rename(to + back, from + back);
            return setError(error, QStringLiteral("cannot move %1").arg(from + suffix));
        }
        makePrivateFile(to + suffix);
        moved << suffix;
    }
    const QString index = from + QStringLiteral("-shm");
    if (QFileInfo::exists(index) && !QFile::remove(index)) {
        for (const QString &back : moved)
            QFile::rename(to + back, from + back);
        return setError(error, QStringLiteral("cannot remove %1").arg(index));
    }
    return true;
}

} // namespace platform::sql
