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
