#pragma once
#include <QString>
#include <QStringList>

namespace finance {

// The settings array: 141 text entries, indexes 0 to 140, kept for the run.
inline constexpr int kParameterCount = 141;
// Entries with a fixed meaning.
inline constexpr int kDatabasePathEntry = 51;
inline constexpr int kFirstPickerEntry = 52;   // 52..59: date pickers DTP5(0..7)
inline constexpr int kFirstComboEntry = 81;    // 81..87: combo boxes CMB(0..6)
inline constexpr int kFirstRecentEntry = 91;   // 91..100: recent database files
inline constexpr int kRecentCount = 10;

// The array itself; every part of the program reads and writes it by index.
QStringList &Parameters();
QString Parameter(int index);
void SetParameter(int index, const QString &value);

// Where Parameter.dat lives (the data folder).
QString ParameterFilePath();
// The database file used when entry 51 is empty.
QString DefaultDatabasePath();

// What loading Parameter.dat found. A damaged file (unreadable, cut inside
// a field, bytes that are not text, or no usable book path) is kept beside
// it as Parameter.dat.bad; the book paths it still names are kept.
struct ParameterLoad {
    bool damaged = false;
    QString keptCopy;        // the copy of the damaged file ("" when none made)
};
// Fills the array from Parameter.dat (GBK, one quoted field per entry);
// missing or damaged entries stay empty. An entry 51 that is empty or no
// path names the first known book that exists (entry 51 as read, the recent
// list, any book path the damaged text still holds), else the default
// database. Locks the database again for this run.
ParameterLoad LoadParameterFile();
// The message for a damaged file: what happened and which book is open now.
QString DamagedParameterMessage(const ParameterLoad &load);
// Writes the array to Parameter.dat through a temporary file, so a failed
// write leaves the old file whole. False when it could not be written.
bool SaveParameterFile();

// The file's fields: a quoted field runs to its closing quote (commas
// inside are kept), an unquoted one ends at a comma or the line's end.
QStringList ParseParameterText(const QString &text, int maxFields);
// The file's text for these entries (CR LF lines, each entry quoted).
QString ParameterText(const QStringList &entries);

// Puts a path at the head of the recent list (entries 91..100).
void RememberRecentDatabase(const QString &path);
QStringList RecentDatabases();

} // namespace finance
