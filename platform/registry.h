#pragma once
#include <QString>
#include <QVariant>

#include <functional>

namespace platform {

// Stand-in for the per-user registry: one INI file per root key
// (<config>/Mosvel/<root>.ini); a key's default value is the entry "Default"
// under the key path.
//
// Every settings file is read and written by QSettings in its INI format,
// so the text is exactly what QSettings reads and writes, hand-edited files
// included; but QSettings never opens the file's name. The settings files
// are the suite's own files (files.h): a link, a pipe, a folder or a device
// standing at one's name is never opened, read or written through; reads
// give nothing (the caller's default) and writes fail, and the user is told
// once per file and process (setSettingsNoticeHandler). A read hands
// QSettings the file's text in an anonymous memory file and writes nothing
// anywhere; a write lets QSettings work on a copy in a private folder in
// memory (settingsCopyFolder()), or in the settings folder itself when no
// memory folder takes it, then puts a whole new owner-only file in place of
// a regular one. A write that cannot be made is told to the user once per
// process (setSettingsNoticeHandler), naming the file and the reason. Each
// read takes the file as it is now, so a value another program wrote is
// seen at once.
class RegistryStore {
public:
    // Writes the default value of root\path (the path separated by '\').
    static bool setDefaultValue(const QString &root, const QString &path, const QString &text);
    // Reads the default value; false when the key or its value is absent.
    static bool queryDefaultValue(const QString &root, const QString &path, QString *text);
    // Named values under a key (used by programs that keep one value per setting).
    static bool setValue(const QString &root, const QString &path, const QString &name, const QString &text);
    static bool queryValue(const QString &root, const QString &path, const QString &name, QString *text);
    static QString fileOf(const QString &root);
};

// The suite's own settings (database keys and the like), <config>/Mosvel/Mosvel.ini.
QVariant suiteSetting(const QString &key, const QVariant &defaultValue);
bool setSuiteSetting(const QString &key, const QVariant &value);

// Receives, for the user, why a settings file was not used (what stands at
// its name, with the name) and that the defaults are used instead, once per
// file and process; and why a setting could not be saved (the reason and
// the file), once per process. From whatever thread read or wrote it. What
// was said before a handler came is handed to it when it is installed.
using SettingsNoticeHandler = std::function<void(const QString &text)>;
void setSettingsNoticeHandler(SettingsNoticeHandler handler);

// Where a write's copy of a settings file stands while QSettings writes it:
// the runtime folder ($XDG_RUNTIME_DIR) when it is the user's own (0700) and
// kept in memory, else /dev/shm; "" when neither is. A write whose copy none
// of them takes (read-only, full) makes it in the settings folder.
QString settingsCopyFolder();
// Removes the copies of writes whose process was killed, in every folder a
// copy may stand in; returns how many went. A copy its writer holds locked
// stays, whatever process view the writer runs in. Every start
// (dataFolder()) and every write runs it.
int removeKilledSettingsCopies();

} // namespace platform
