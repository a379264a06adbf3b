#pragma once
#include <QString>
#include <QStringList>

namespace finance {

// Copying, moving and renaming the book file. A copy goes through the
// engine's backup, is checked to open with the key and to hold the four
// tables, and only then is a source removed.
// RecordFailed: the settings file could not be written, so the move was
// undone (the source stays, the copy went). RemoveFailed: the source could
// not be removed and the move was undone. SourceLeft: the book moved, but the
// source could not be removed nor the settings file name it again, so it is
// left where it was.
enum class BookFileResult { Done, TargetExists, SourceMissing, CopyFailed, RecordFailed, RemoveFailed, SourceLeft };

BookFileResult CopyBook(const QString &source, const QString &target, QString *error = nullptr);
// Copy, check, point entry 51 at the target and write the settings file,
// then remove the source.
BookFileResult MoveBook(const QString &source, const QString &target, QString *error = nullptr);

// The folder of the current book (its path when the file is missing).
QString BookFolder(const QString &path);
// The path in a folder for a file name (one separator, as a path).
QString PathInFolder(const QString &folder, const QString &fileName);

// Points the program at another book: entry 51 changes, the book is bound
// for the list procedures and its ID columns are checked.
void SwitchBook(const QString &path);
// Puts the path first in entries 91..100 unless it is already there.
void AddToRecentOnce(const QString &path);

} // namespace finance
