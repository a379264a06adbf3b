#pragma once
// A keyed database file with one table 任务, for the tests of queries on a
// file the calling program holds.
#include "platform/sqldb.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testing {

// Creates the file with the table 任务 (ID, Tit, SDAT) holding the titles and
// closes it again; "" or the engine's error.
inline QString makeTaskFile(const QString &path, const QStringList &titles, const QByteArray &key = "46382417")
{
    QString error;
    auto c = platform::sql::Connection::create(path, key, &error);
    if (!c)
        return error;
    c->exec("CREATE TABLE 任务 (ID INTEGER PRIMARY KEY AUTOINCREMENT, Tit TEXT, SDAT TEXT)");
    for (const QString &t : titles)
        c->exec("INSERT INTO 任务 (Tit, SDAT) VALUES (?, '2024-03-01 15:00:00')", {t});
    c.reset();
    platform::sql::closeConnection(path);
    return QString();
}

} // namespace testing
