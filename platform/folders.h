#pragma once
#include <QString>

namespace platform {

// Folder of the executables and their read-only resources (PIC/, wav/, help).
// MOSVEL_PROGRAM_DIR overrides it for tests that run from another folder.
QString programFolder();
// Absolute path of a file in the program folder.
QString programFile(const QString &name);
// Folder of every data file: $MOSVEL_HOME, else the program folder when it is
// writable, else $XDG_DATA_HOME/Mosvel. Created when missing.
QString dataFolder();
QString dataFile(const QString &name);
// $XDG_CONFIG_HOME (or ~/.config).
QString configFolder();
// The suite's own settings file: <config>/Mosvel/Mosvel.ini.
QString suiteSettingsFile();

} // namespace platform
