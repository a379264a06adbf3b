#pragma once
// The door every file a user opens or saves passes: the file dialog, its
// filters, and what a chosen name may be.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace mosvel {

// What a file dialog is asked: the filter in the "text|pattern|text|pattern"
// form the suite's callers write, the 1-based filter index, the folder (or a
// file in it) to start in and the file name to offer.
struct FileDialogRequest {
    bool open = true;
    QString filter;
    int filterIndex = 1;
    QString initialFolder;
    QString fileName;
    // An open dialog that takes several files at once.
    bool multiple = false;
    // Set by the chooser: the 1-based filter the user left selected (0: not known).
    mutable int chosenFilterIndex = 0;
    // Set by the chooser of a multiple choice: every chosen path, in order
    // (the returned path is the first of them).
    mutable QStringList chosenFiles;
};

// The one seam through which every file dialog of the library is shown.
// Returns the chosen path, or nothing when the user cancelled. Tests install
// a chooser that answers without a window.
using FileChooser = std::function<std::optional<QString>(const FileDialogRequest &request)>;
FileChooser SetFileChooser(FileChooser chooser);
// Where a file dialog starts when nothing else tells it: the user's
// documents folder (xdg-user-dir DOCUMENTS), or the data folder when there
// is none; never the program folder a tool was started in.
QString DefaultDialogFolder();
// The files a name box of a file dialog names in the folder: one name as it
// stands, or several each in double quotes and separated by a blank, as the
// dialog writes a selection (a name may hold quotes itself, and dot-files
// count). Empty unless every name is a file there.
QStringList FilesNamedInBox(const QString &text, const QString &folder);
// The Qt filter text ("a;;b") of a "text|pattern|…" filter.
QString QtFileFilter(const QString &vbFilter);
// The 1-based place in `filters` (Qt filter texts) of the filter a dialog
// says was selected, matched also when the dialog tidied its text (runs of
// blanks made one) or shows only its patterns; 0 when none matches.
int ChosenFilterIndex(const QStringList &filters, const QString &selected);
// The extension (".csv") of the first pattern of the 1-based filter, or "".
QString FilterExtension(const QString &vbFilter, int index);
// A name whose ending is not the extension of one of the filter's kinds
// takes the chosen filter's ("报告" → "报告.Pro", "报告." and "月报 12.5"
// too); a name ending in one of the kinds, or a filter without an
// extension ("*.*"), stays.
QString WithFilterExtension(const QString &name, const QString &vbFilter, int index);
// The file a save writes for the name the user gave: the name without the
// blanks around it ("x.bmp " writes x.bmp). Each save judges the kind of
// file it writes on this same name, so the name never promises another kind.
QString NameToWrite(const QString &given);

// True when every file is one that can be opened for reading: a pipe, a
// device or a folder (a link followed) is refused with a message naming
// what it is, and nothing is opened. Every open dialog of the library
// passes its choice here.
bool AcceptableToOpen(const QStringList &files);
// True when a save may write the file: a name that is, or leads through a
// link to, a device, a pipe, a socket or a folder is refused with the
// message an open of it gives, and so is one that reaches the suite's own
// files (UserSaveRefusal: the settings folder, the data folder
// through a link, the files the suite keeps there), with a message naming
// what stands there; nothing is asked or written. Every save of a file the
// user names passes its final name here, before it asks about replacing a
// file. A link to a regular file elsewhere passes: the save replaces that
// file.
bool AcceptableToSave(const QString &file, const QString &title = QString());
// Why a save of a file the user names (an export, a capture, a backup, a
// project saved under a new name, the picture batch's outputs) may not
// write there, "" when it may: what platform::saveRefusal refuses, and the
// suite's own folders, compared by what the kernel reaches (device and
// inode), so a link, a relative link inside a linked folder or a second
// mount of a folder counts as that folder:
// - the settings folder: never (nothing of the user's is kept there);
// - the data folder: only where the user named a file in it by the
//   folder's own path (the planner's dialogs start there, and its
//   projects, exports and the book live there), never through a link or
//   another way in, and never onto a file the suite keeps there for itself
//   (IsOwnDataFileName), which the user may see listed and pick.
// The message names what stands there. Asked before any question about
// replacing a file, and again after it; the writers refuse the second way
// in once more on the folder they write in.
QString UserSaveRefusal(const QString &path);
// True for the name of a file the suite keeps in the data folder for
// itself: the shared and look-up databases, the planner's settings,
// template and scratch files, bookkeeping's and image processing's settings,
// the watermark pictures, the safety copies a restore makes, the programs'
// lock and closing-word files, the writers' note of their temporaries, and
// the engine's journals beside them.
bool IsOwnDataFileName(const QString &fileName);
// True for the name of one of the suite's settings files in the settings
// folder (Mosvel.ini and the stores of the programs' stored texts).
bool IsOwnSettingsFileName(const QString &fileName);
// What every save says of a file at the name that it may not replace.
QString CannotReplaceMessage();
// Why a save may not replace what stands at the file's name, now that the
// user agreed to replace it, "" when it may: what AcceptableToSave refuses
// (looked at again: it may have changed while the question showed), else
// CannotReplaceMessage() for a file the user may not write (read-only, or
// in a folder not theirs to write).
QString ReplaceRefusal(const QString &file);
// The same as a message: true when the save may go on. Every save passes
// here after 是 to its question about replacing a file, so a read-only
// file is refused alike at every door and stays as it was.
bool AcceptableToReplace(const QString &file, const QString &title = QString());

// The library's common file dialog: its properties stay set from one use to
// the next, as the export and ChooseFile expect. It starts in InitDir, else
// in the folder of the file last chosen, else in DefaultDialogFolder(). A
// save never offers the file last chosen for reading: it starts in that
// file's folder with an empty name, so Enter cannot write over the source.
struct CommonDialog {
    QString FileName;
    QStringList FileNames;   // after ShowOpenMany: every chosen path (FileName is the first)
    QString Filter;
    int FilterIndex = 1;   // after a use: the filter the user chose
    bool FilterReported = false;   // after a use: the dialog said which filter that was
    QString InitDir;
    // False when the user cancelled or chose what is not a file to read
    // (AcceptableToOpen; FileName then stays as it was). A name saved
    // without an extension gets the chosen filter's.
    bool ShowOpen();
    bool ShowSave();
    bool ShowOpenMany();
private:
    bool show(bool open, bool multiple);
    QString m_readName;   // FileName as the last open dialog chose it
};

} // namespace mosvel
