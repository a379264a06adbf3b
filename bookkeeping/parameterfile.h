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

// A real settings file holds 141 short lines, a few kilobytes. One far
// larger is not ours (or not a settings file at all): it is not read.
inline constexpr qint64 kParameterFileLimit = qint64(1) << 20;

// What loading Parameter.dat found. A damaged file (unreadable, cut inside
// a field, bytes that are not text, or no usable book path) is kept beside
// it as Parameter.dat.bad (an older copy there is never overwritten: the
// next free Parameter.dat.bad2 … takes it); the book paths it still names
// are kept, entries that cannot be read are emptied, and the mended
// settings replace the damaged file at once, so it is reported once. A
// damaged file that could not be copied is left as it is for the run.
struct ParameterLoad {
    bool damaged = false;
    QString keptCopy;        // the copy of the damaged file ("" when none made)
    bool tooLarge = false;   // larger than kParameterFileLimit: not read
    QString notRegular;      // why a link, pipe or folder at the name was not read
    qint64 size = 0;         // the file's size in bytes
    // Entry 51 names no book that is there (none, a lost one, a missing
    // one): a book of the recent list that is, offered when the start asks.
    QString offeredBook;
};
// Fills the array from Parameter.dat (GBK, one quoted field per entry);
// missing or damaged entries stay empty. Entry 51 holds the book path as
// read; one that is empty or no path stays empty, and the start asks for
// the book (no settings file at all, the first start, names the default
// database instead). Locks the database again for this run. A file above the limit,
// and anything but a regular file at the name (a link, a pipe, a folder),
// is neither read nor written in this run (SaveParameterFile refuses).
ParameterLoad LoadParameterFile();
// The message for a damaged file: what happened and which book is open now.
QString DamagedParameterMessage(const ParameterLoad &load);
// The message for a file above the limit.
QString TooLargeParameterMessage(const ParameterLoad &load);
// The message for a link, pipe or folder at the settings file's name.
QString NotRegularParameterMessage(const ParameterLoad &load);
// What the start tells the user about the settings file ("" when nothing).
QString ParameterLoadMessage(const ParameterLoad &load);
// Writes the array to Parameter.dat through a temporary file, so a failed
// write leaves the old file whole. False when it could not be written, or
// when this run must leave the file as it found it.
bool SaveParameterFile();
// True when entry 51 holds the default book because there was no settings
// file (the first start): only then may a missing book be created. Setting entry
// 51 names the book.
bool BookChosenByDefault();

// The file's fields: a quoted field runs to its closing quote (commas
// inside are kept), an unquoted one ends at a comma or the line's end.
QStringList ParseParameterText(const QString &text, int maxFields);
// The file's text for these entries (CR LF lines, each entry quoted).
QString ParameterText(const QStringList &entries);

// Puts a path at the head of the recent list (entries 91..100).
void RememberRecentDatabase(const QString &path);
QStringList RecentDatabases();

} // namespace finance
