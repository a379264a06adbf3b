#pragma once
// Backup of the shared database to a .DVT file of the user's choice, and
// restore from such a file with a numbered safety copy of the current data.
#include <QString>

#include <functional>

namespace mosvel {

// The hub's file dialogs (backup, restore, sound files): the shared
// library's ChooseFile, whose one replaceable chooser tests answer and which
// remembers the last chosen file under DovettaDesktop\Para\iDir. Arguments:
// filter in the "text|pattern|..." form, open (true) or save dialog, folder
// to start in ("" = that of the last chosen file). "" when cancelled.
QString ChooseHubFile(const QString &filter, bool open, const QString &initialFolder);

inline const QString kBackupFilter = QStringLiteral("Dovetta数所备份格式(*.DVT)|*.DVT");

// The chosen name with ".DVT" appended unless it already ends so (any case).
QString BackupFileName(const QString &chosen);
// The first free safety-copy name Data001.MDB .. Data999.MDB in the data
// folder, or "" when all of them exist.
QString FreeSafetyCopyName();

// What the backup and restore need of the main window: pausing its 50 ms
// timer for the duration.
void SetBackupPauseHook(std::function<void(bool running)> setFrontTimer);

// "备份数据": returns true when a backup file was written.
bool BackupDatabase();
// "恢复数据": returns true when the database now holds the chosen file's data.
bool RestoreDatabase();

} // namespace mosvel
