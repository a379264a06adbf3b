#include "hub/backup.h"

#include "common/database.h"
#include "common/helpers.h"
#include "common/messages.h"
#include "common/filedialog.h"
#include "common/transfer.h"
#include "platform/dbcopy.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/sqldb.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace mosvel {

namespace {

std::function<void(bool)> g_pauseHook;

// Pauses the main window's 50 ms timer for one operation, also on every early return.
class PauseSetFront {
public:
    PauseSetFront() { if (g_pauseHook) g_pauseHook(false); }
    ~PauseSetFront() { if (g_pauseHook) g_pauseHook(true); }
};

QString databaseFile()
{
    return QFileInfo(CurrentDb().path).absoluteFilePath();
}

// Copies a file that the engine cannot open (the current data when it is
// damaged) byte for byte, through a temporary file.
bool copyRawFile(const QString &from, const QString &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // A copy of the data is as private as the data: in the data folder it
    // is owner-only from its first byte and never written through a link.
    platform::StagedFile out(to);
    if (!out.begin())
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() || !out.append(chunk))
            return false;
    }
    return in.error() == QFile::NoError && out.finish() && out.commit();
}

} // namespace

QString ChooseHubFile(const QString &filter, bool open, const QString &initialFolder)
{
    QString f = filter;
    return ChooseFile(f, open, initialFolder, QString());
}

QString BackupFileName(const QString &chosen)
{
    if (chosen.right(4).toUpper() == QLatin1String(".DVT"))
        return chosen;
    return chosen + QStringLiteral(".DVT");
}

QString FreeSafetyCopyName()
{
    const QDir folder(QFileInfo(databaseFile()).absolutePath());
    for (int n = 1; n <= 999; ++n) {
        const QString name = folder.filePath(QStringLiteral("Data%1.MDB").arg(n, 3, 10, QLatin1Char('0')));
        if (!QFileInfo::exists(name))
            return name;
    }
    return {};
}

void SetBackupPauseHook(std::function<void(bool)> setFrontTimer)
{
    g_pauseHook = std::move(setFrontTimer);
}

bool BackupDatabase()
{
    PauseSetFront pause;
    QString path = ChooseHubFile(kBackupFilter, false, QString());
    if (path.isEmpty())
        return false;
    path = BackupFileName(path);
    if (!AcceptableToSave(path))
        return false;
    if (QFileInfo::exists(path)
        && (AskBeforeOverwrite(QStringLiteral("文件“") + path + QStringLiteral("”已经存在，是否覆盖？")) != MsgResult::Yes
            || !AcceptableToReplace(path)))
        return false;

    Connection live = OpenConnection();
    if (!live)
        return false;
    // The existing file is only replaced once the new copy is whole.
    QString error;
    if (!platform::sql::copyDatabaseToFile(live->handle(), path, DatabaseKey(CurrentDb()), &error)) {
        MsgBox(QStringLiteral("数据备份失败，未能写入文件“") + path + QStringLiteral("”！"), MsgButtons::Ok,
               MsgIcon::Critical);
        return false;
    }
    MsgBox(QStringLiteral("数据备份成功！"));
    return true;
}

bool RestoreDatabase()
{
    PauseSetFront pause;
    const QString source = ChooseHubFile(kBackupFilter, true, QString());
    if (source.isEmpty())
        return false;

    const QByteArray key = DatabaseKey(CurrentDb());
    QString error;
    auto backup = platform::sql::ReadOnlyDatabase::open(source, key, &error);
    if (!backup) {
        MsgBox(QStringLiteral("所选文件“") + source
                   + QStringLiteral("”不是可用的数据备份，数据没有恢复，当前数据保持不变。"),
               MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
    const QString safety = FreeSafetyCopyName();
    if (safety.isEmpty()) {
        MsgBox(QStringLiteral("安全副本 Data001.MDB 至 Data999.MDB 已全部存在，请先移走不需要的副本，数据没有恢复。"),
               MsgButtons::Ok, MsgIcon::Warning);
        return false;
    }

    const QString target = databaseFile();
    Connection live = OpenConnection(true);
    bool saved = false;
    if (live)
        saved = platform::sql::copyDatabaseToFile(live->handle(), safety, key, &error);
    else if (QFileInfo::exists(target))
        saved = copyRawFile(target, safety) && platform::makePrivateFile(safety); // damaged data is kept as it is
    else
        saved = true;                          // nothing to keep
    if (!saved) {
        MsgBox(QStringLiteral("无法保存当前数据的安全副本“") + safety + QStringLiteral("”，数据没有恢复。"),
               MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }

    bool restored = false;
    if (live) {
        // One write transaction on the live file: the suite's other programs
        // see the old or the new data, never a mixture.
        restored = platform::sql::copyDatabaseInto(backup->handle(), live->handle(), &error);
        live.reset();
    } else {
        platform::sql::closeConnection(target);
        // The damaged file's log goes with its safety copy; left beside the
        // restored file, the engine would replay it into the restored data.
        restored = platform::sql::moveJournals(target, safety, &error);
        if (restored) {
            restored = platform::sql::copyDatabaseToFile(backup->handle(), target, key, &error);
            if (!restored)
                platform::sql::moveJournals(safety, target, nullptr);
        }
    }
    backup.reset();
    // The next query opens the file afresh.
    platform::sql::closeConnection(target);
    if (!restored) {
        MsgBox(QStringLiteral("数据恢复失败，当前数据保持不变，安全副本为“") + safety + QStringLiteral("”。"),
               MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
    // An older backup may lack tables a newer version ships.
    if (QFileInfo(CurrentDb().path) == QFileInfo(SharedDb().path))
        EnsureSharedDatabase();
    MsgBox(QStringLiteral("数据恢复成功！"));
    return true;
}

} // namespace mosvel
