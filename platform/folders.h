#pragma once
#include <QString>

namespace platform {

// Folder of the executables and their read-only resources (PIC/, wav/, help).
// MOSVEL_PROGRAM_DIR overrides it for tests that run from another folder.
QString programFolder();
// Absolute path of a file in the program folder.
QString programFile(const QString &name);
// Folder of every data file: $MOSVEL_HOME, else $XDG_DATA_HOME/Mosvel
// (~/.local/share/Mosvel), never the program folder, which a rebuild or a
// deleted build folder takes away. Created private (0700) when missing; its
// files get owner-only modes the first time a process asks for it.
QString dataFolder();
QString dataFile(const QString &name);
// $XDG_CONFIG_HOME (or ~/.config).
QString configFolder();
// The suite's own settings file: <config>/Mosvel/Mosvel.ini.
QString suiteSettingsFile();
// <config>/Mosvel, the folder of the suite's settings files (which hold the
// database keys), made private like the data folder.
QString settingsFolder();

// The data and its keys are for the user alone, whatever the umask: private
// folders are 0700 and the files in them 0600. makePrivateFolder creates the
// folder when missing, tightens it, and the first time in a process also
// tightens every file already in it (left by an older version) and removes
// what writes killed half-way left there (removeUnfinishedWrites).
bool makePrivateFolder(const QString &dir);
// Owner read and write only; false when the file is missing or stays open to others.
bool makePrivateFile(const QString &path);
// Creates an empty owner-only file (a database the engine is about to make:
// its -wal, -shm and journal take the same mode). True when it exists now.
bool createPrivateFile(const QString &path);

} // namespace platform
