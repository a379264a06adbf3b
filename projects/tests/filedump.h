#pragma once
// What a project file holds, read by the sqlcipher command-line tool rather
// than by our own code: one line per row, fields joined by "|".
#include <QProcess>
#include <QString>
#include <QStringList>

inline QStringList dump(const QString &path, const QString &query)
{
    QProcess p;
    p.start("sqlcipher", {path});
    p.write(("PRAGMA key='46382417';\n" + query + ";\n").toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(10000);
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Newer tools answer the key pragma with "ok".
    if (!lines.isEmpty() && lines.first() == "ok")
        lines.removeFirst();
    return lines;
}

#include <QFile>
#include <QTemporaryDir>

// The bytes of a file ("<missing>" when there is none).
inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// What the engine left beside a file.
inline QStringList sideFiles(const QString &path)
{
    QStringList found;
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        if (QFile::exists(path + suffix))
            found << QString::fromLatin1(suffix);
    return found;
}

// The rows of the file alone, copied into a folder of its own and read
// there: what a user who copies the file takes away.
inline QStringList dumpCopy(const QString &path, const QString &query)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath("copy.pro");
    if (!QFile::copy(path, copy))
        return {"<no copy>"};
    return dump(copy, query);
}

// Overwrites the middle of one page (1024 bytes, the engine's page here)
// with other bytes, as a failing disk would: the page no longer passes the
// engine's check, every other page still does.
inline bool damagePage(const QString &path, int page)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || f.size() < qint64(page) * 1024)
        return false;
    const qint64 at = qint64(page - 1) * 1024 + 400;
    f.seek(at);
    QByteArray bytes = f.read(64);
    for (char &b : bytes)
        b = char(~b);
    f.seek(at);
    return f.write(bytes) == bytes.size();
}
