// Times LookupValue and SaveSettingValue on a real file against the same
// statements through the bare C API.
#include "common/database.h"
#include "common/settings.h"
#include "testing/testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sqlite3.h>
#include <cstdio>

namespace {

double bareLookups(const QString &file, int n)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_key(db, "46382417", 8);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT Con FROM 参数 WHERE Var=? LIMIT 1", -1, &st, nullptr);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        const QByteArray key = QStringLiteral("键%1").arg(i % 100).toUtf8();
        sqlite3_bind_text(st, 1, key.constData(), key.size(), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW)
            (void)QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_reset(st);
    }
    const double us = t.nsecsElapsed() / 1000.0 / n;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return us;
}

double bareSaves(const QString &file, int n)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_key(db, "46382417", 8);
    sqlite3_stmt *upd = nullptr, *ins = nullptr;
    sqlite3_prepare_v2(db, "UPDATE 参数 SET Con=? WHERE ID=(SELECT ID FROM 参数 WHERE Var=? ORDER BY ID LIMIT 1)", -1,
                       &upd, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO 参数(Var,Con) VALUES(?,?)", -1, &ins, nullptr);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        const QByteArray key = QStringLiteral("裸%1").arg(i % 100).toUtf8();
        const QByteArray val = QByteArray::number(i);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text(upd, 1, val.constData(), val.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(upd, 2, key.constData(), key.size(), SQLITE_TRANSIENT);
        sqlite3_step(upd);
        sqlite3_reset(upd);
        if (sqlite3_changes(db) == 0) {
            sqlite3_bind_text(ins, 1, key.constData(), key.size(), SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 2, val.constData(), val.size(), SQLITE_TRANSIENT);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    const double us = t.nsecsElapsed() / 1000.0 / n;
    sqlite3_finalize(upd);
    sqlite3_finalize(ins);
    sqlite3_close(db);
    return us;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    testing::TempHome home;
    home.makeSharedDatabase();
    const int n = 10000;
    for (int i = 0; i < 100; ++i)
        mosvel::SaveSettingValue(QStringLiteral("键%1").arg(i), QString::number(i));

    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i)
        mosvel::LookupValue(QStringLiteral("参数"), QStringLiteral("键%1").arg(i % 100), "Var", "Con");
    const double lookupUs = t.nsecsElapsed() / 1000.0 / n;
    t.restart();
    for (int i = 0; i < n; ++i)
        mosvel::SaveSettingValue(QStringLiteral("键%1").arg(i % 100), QString::number(i));
    const double saveUs = t.nsecsElapsed() / 1000.0 / n;
    platform::sql::closeAllConnections();

    const double bareLookupUs = bareLookups(home.file("data.mdb"), n);
    const double bareSaveUs = bareSaves(home.file("data.mdb"), n);
    std::printf("LookupValue      %8.2f us/call   bare C API %8.2f us/call   ratio %.2f (target <= 1.5)\n", lookupUs,
                bareLookupUs, lookupUs / bareLookupUs);
    std::printf("SaveSettingValue %8.2f us/call   bare C API %8.2f us/call   ratio %.2f (target <= 1.5)\n", saveUs,
                bareSaveUs, saveUs / bareSaveUs);
    return 0;
}
