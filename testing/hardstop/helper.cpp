// Works on the data file of $MOSVEL_HOME through the suite's own import,
// record save, backup and restore, logging each step before it begins and
// after it ends, so that a checker can tell what a stop may have left.
//
//   prepare                                   the starting file; prints the kept record's ID
//   run <log> <csv folder> <rows> <saves> <backup file> <record ID>
//   writer <log> <number> <saves> <csv> <rows>   many small saves with one import among them
//   fill <csv> <rows>                         the starting file with an import of the CSV file
//   write <kind> <target> <log> <rows> <again>   a CSV or workbook export of `rows` rows, a backup to
//                                             or a restore from `target`; over and over while `again`
//   start                                     the hub's start
#include "testing/hardstop/hardstop.h"

#include "common/database.h"
#include "common/messages.h"
#include "common/filedialog.h"
#include "common/transfer.h"
#include "common/grid.h"
#include "hub/backup.h"
#include "hub/mainwindow.h"
#include "platform/sqldb.h"
#include "worklog/workrecord.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <cstdio>

using namespace mosvel;

namespace {

int g_messages = 0;
QString g_lastMessage;
hardstop::StepLog *g_log = nullptr;

QString messageWords(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

// The tool's "导入记录" with columns A-D mapped onto the contact fields.
bool importFile(hardstop::StepLog &log, const QString &csv, int batch, int rows)
{
    log.line(QStringLiteral("begin import %1").arg(batch));
    const int before = g_messages;
    int first = 1, last = rows;
    QStringList specs = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
    ImportCsv(QStringLiteral("通讯录"), csv, first, last, hardstop::ImportFields(), specs);
    // A whole import closes with one word: how many records it stored.
    const bool ok = g_messages == before + 1 && g_lastMessage == hardstop::WholeImportMessage(rows);
    log.line(QStringLiteral("end import %1 %2").arg(batch).arg(QLatin1String(ok ? "ok" : "fail")));
    return ok;
}

// The work log editor's save.
bool save(hardstop::StepLog &log, hardstop::SaveKind kind, qint64 id, int k)
{
    const char *name = kind == hardstop::SaveKind::Update ? "update" : "insert";
    log.line(QStringLiteral("begin %1 %2").arg(QLatin1String(name)).arg(k));
    qint64 saved = 0;
    QString error;
    const bool ok = SaveWorkRecordTexts(kind == hardstop::SaveKind::Update ? id : 0,
                                        hardstop::RecordTexts(kind, k), &saved, &error);
    log.line(QStringLiteral("end %1 %2 %3 %4").arg(QLatin1String(name)).arg(k).arg(QLatin1String(ok ? "ok" : "fail"), messageWords(error)));
    return ok;
}

QByteArray liveDigest()
{
    Connection c = OpenConnection(true);
    return c ? hardstop::DataDigest(*c) : QByteArray("none");
}

int prepare()
{
    QString error;
    if (!EnsureSharedDatabase(&error)) {
        std::fprintf(stderr, "cannot create the data file: %s\n", qPrintable(error));
        return 1;
    }
    qint64 id = 0;
    if (!SaveWorkRecordTexts(0, hardstop::RecordTexts(hardstop::SaveKind::Update, 0), &id, &error)) {
        std::fprintf(stderr, "cannot save the kept record: %s\n", qPrintable(error));
        return 1;
    }
    // Closing folds the write-ahead log into the file, which is then copied alone.
    platform::sql::closeAllConnections();
    std::printf("%lld\n", static_cast<long long>(id));
    return 0;
}

int run(const QStringList &a)
{
    hardstop::StepLog log(a.value(0));
    g_log = &log;
    const QDir csv(a.value(1));
    const int rows = a.value(2).toInt();
    const int saves = a.value(3).toInt();
    const QString backup = a.value(4);
    const qint64 id = a.value(5).toLongLong();
    if (!log.isOpen() || rows <= 0 || saves <= 0 || id <= 0)
        return 2;
    // The backup's save dialog and the restore's open dialog both take the backup file.
    SetFileChooser([backup](const FileDialogRequest &) -> std::optional<QString> { return backup; });

    int k = 0;
    auto phase = [&] {
        for (int i = 0; i < saves; ++i) {
            ++k;
            save(log, hardstop::SaveKind::Update, id, k);
            save(log, hardstop::SaveKind::Insert, id, k);
        }
    };
    importFile(log, csv.filePath(QStringLiteral("import1.csv")), 1, rows);
    phase();
    log.line(QStringLiteral("begin backup 0"));
    const bool backedUp = BackupDatabase();
    log.line(QStringLiteral("end backup 0 %1 %2").arg(QLatin1String(backedUp ? "ok" : "fail"), QString::fromLatin1(liveDigest())));
    importFile(log, csv.filePath(QStringLiteral("import2.csv")), 2, rows);
    phase();
    log.line(QStringLiteral("begin restore 0 %1").arg(QString::fromLatin1(liveDigest())));
    const bool restored = RestoreDatabase();
    log.line(QStringLiteral("end restore 0 %1").arg(QLatin1String(restored ? "ok" : "fail")));
    phase();
    log.line(QStringLiteral("done"));
    return 0;
}

int writer(const QStringList &a)
{
    hardstop::StepLog log(a.value(0));
    g_log = &log;
    const int number = a.value(1).toInt();
    const int saves = a.value(2).toInt();
    const QString csv = a.value(3);
    const int rows = a.value(4).toInt();
    if (!log.isOpen() || number <= 0 || saves <= 0 || rows <= 0)
        return 2;
    // Numbers of this writer's records: number * 100000 + i.
    for (int i = 1; i <= saves; ++i) {
        save(log, hardstop::SaveKind::Insert, 0, number * 100000 + i);
        if (i == saves / 2)
            importFile(log, csv, 100 + number, rows);
    }
    log.line(QStringLiteral("done"));
    return 0;
}

int fill(const QStringList &a)
{
    if (prepare() != 0)
        return 1;
    int first = 1, last = a.value(1).toInt();
    QStringList specs = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
    ImportCsv(QStringLiteral("通讯录"), a.value(0), first, last, hardstop::ImportFields(), specs);
    platform::sql::closeAllConnections();
    return g_lastMessage == hardstop::WholeImportMessage(last) ? 0 : 1;
}

// One writer of the suite, as its window calls it.
bool writeOnce(const QString &kind, const QString &target, RecordGrid &grid)
{
    if (kind == QLatin1String("csv"))
        return ExportGridToCsv(&grid, target);
    if (kind == QLatin1String("workbook"))
        return ExportGridToExcel(&grid, target, QStringLiteral("导出"));
    if (kind == QLatin1String("backup"))
        return BackupDatabase();
    if (kind == QLatin1String("restore")) {
        // The safety copies of earlier rounds go, or 999 rounds would use up their names.
        const QDir data(QFileInfo(CurrentDb().path).absolutePath());
        for (const QString &copy : data.entryList({QStringLiteral("Data[0-9][0-9][0-9].MDB")}, QDir::Files))
            QFile::remove(data.filePath(copy));
        return RestoreDatabase();
    }
    return false;
}

int write(const QStringList &a)
{
    const QString kind = a.value(0);
    const QString target = a.value(1);
    hardstop::StepLog log(a.value(2));
    const int rows = a.value(3).toInt();
    const bool again = a.value(4) == QLatin1String("1");
    if (!log.isOpen() || rows <= 0)
        return 2;
    SetFileChooser([target](const FileDialogRequest &) -> std::optional<QString> { return target; });
    QWidget form;
    RecordGrid grid(&form);
    grid.setCols(5);
    grid.setRows(rows + 1);
    grid.setFixedRows(1);
    grid.beginBulkUpdate();
    for (int c = 0; c < 5; ++c)
        grid.setTextMatrix(0, c, QStringLiteral("第%1列").arg(c));
    for (int r = 1; r <= rows; ++r)
        for (int c = 0; c < 5; ++c)
            grid.setTextMatrix(r, c, QStringLiteral("第%1行，第%2列的文字").arg(r).arg(c));
    grid.endBulkUpdate();
    std::printf("ready\n");
    std::fflush(stdout);
    int round = 0;
    do {
        ++round;
        log.line(QStringLiteral("begin %1 %2").arg(kind).arg(round));
        const bool ok = writeOnce(kind, target, grid);
        log.line(QStringLiteral("end %1 %2 %3").arg(kind).arg(round).arg(QLatin1String(ok ? "ok" : "fail")));
        if (!ok)
            return 1;
    } while (again);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // Messages are answered as a user would answer them, and counted: a
    // whole import says only how many records it stored.
    SetMessageHandler([](const QString &text, MsgButtons buttons, const QString &) {
        ++g_messages;
        g_lastMessage = text;
        if (g_log)
            g_log->line(QStringLiteral("message ") + messageWords(text));
        return buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel ? MsgResult::Yes : MsgResult::Ok;
    });
    const QString mode = args.value(0);
    if (mode == QLatin1String("prepare"))
        return prepare();
    if (mode == QLatin1String("run"))
        return run(args.mid(1));
    if (mode == QLatin1String("writer"))
        return writer(args.mid(1));
    if (mode == QLatin1String("fill"))
        return fill(args.mid(1));
    if (mode == QLatin1String("write"))
        return write(args.mid(1));
    if (mode == QLatin1String("start"))
        return hub::CheckSingleInstance() ? 0 : 1;
    std::fprintf(stderr, "usage: prepare | run … | writer … | fill … | write … | start\n");
    return 2;
}
