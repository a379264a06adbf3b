/*
 * Opens the look-up database and reads and writes its result cache, where each row holds a text
 * (Res) under a kind (Cls) and a key, with the time of saving (Dat). OpenLookupDatabase must run
 * before the other calls, since it makes the file from the seed and binds the queries to it.
 */
#include "lookup/lookupdb.h"

#include "common/helpers.h"
#include "common/database.h"
#include "platform/clock.h"
#include "platform/folders.h"

namespace mosvel::lookup {

DbBinding LookupDb()
{
    DbBinding b;
    b.path = platform::dataFile(QStringLiteral("D_S.MDB"));
    return b;
}

bool OpenLookupDatabase(QString *error)
{
    const DbBinding b = LookupDb();
    const bool ok = EnsureDatabaseFromSeed(b, QStringLiteral(":/seed/lookup"), error);
    // The binding is made even when creation failed; the false result and error carry the reason.
    SetCurrentDb(b);
    return ok;
}

QString LoadCachedResult(const QString &cls, const QString &key)
{
    return LookupValueWhere(QStringLiteral("查询结果"), QStringLiteral("Cls=? AND Key=?"), QStringLiteral("Res"),
                            {cls, key})
        .toString();
}

bool SaveCachedResult(const QString &cls, const QString &key, const QString &res)
{
    const QString now = DateTimeText(platform::now());
    return RunInTransaction([&](platform::sql::Connection &c) {
        const auto updated =
            c.exec(QStringLiteral("UPDATE 查询结果 SET Dat=?, Res=? WHERE Cls=? AND Key=?"), {now, res, cls, key});
        if (!updated.ok)
            return false;
        // When no row changed, the kind and key are new and a row is inserted. A failed update
        // returns false without inserting.
        if (updated.changes > 0)
            return true;
        return c.exec(QStringLiteral("INSERT INTO 查询结果(Cls, Key, Dat, Res) VALUES(?,?,?,?)"), {cls, key, now, res})
            .ok;
    });
}

} // namespace mosvel::lookup
