#pragma once
#include <QByteArray>
#include <QString>

class QFile;

namespace platform {

// Gives a file a new path without ever replacing what already stands there:
// false, with the reason in `error` (Chinese, for the user), when the target
// exists or the file system refuses. The file may move into another folder of
// the same file system.
bool renameNoReplace(const QString &from, const QString &to, QString *error = nullptr);

// Writes the bytes to `path` through a temporary file beside it that is
// renamed over the target only when whole, so a failure leaves an existing
// file as it was. A file in the data folder or the settings folder is the
// suite's own: written as writeOwnFile writes it (0600 from its first byte,
// never through a link). Elsewhere it is written as StagedFile writes it (a
// link followed, never onto what is no regular file). False, with the
// reason, on failure.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr);

// ---- saves of files the user names ----
// A save replaces a file the user named only with a whole new one, and only
// a regular file: a device, a pipe or a socket at the name (or where a link
// there leads) is never replaced or written to.

// Why a save may not write at the path the user named, "" when it may: the
// name is, or a link there leads to, something other than a regular file (a
// device, a pipe, a socket, a folder). The text is the one an open of such a
// file gives (followedFileText). Every save asks it before its question
// about replacing a file.
QString saveRefusal(const QString &path);

// saveRefusal for a save of a file the user names (an export, a capture, a
// backup, a project saved under a new name, the picture batch's outputs),
// and the suite's own folders besides. Such a save never reaches them
// behind the user's back:
// - the settings folder: never (nothing of the user's is kept there);
// - the data folder: only where the user named a file in it (the planner's
//   dialogs start there, and its projects, exports and the book live
//   there), never through a link, in the name or in a folder on the way,
//   and never onto a file the suite keeps there for itself
//   (isOwnDataFileName), which the user may see listed and pick.
// The message names what stands there. Asked before any question about
// replacing a file, and again after it.
QString userSaveRefusal(const QString &path);
// True for the name of a file the suite keeps in the data folder for
// itself: the shared and look-up databases, the planner's settings,
// template and scratch files, bookkeeping's and image processing's settings,
// the watermark pictures, the safety copies a restore makes, the programs'
// lock and closing-word files, and the engine's journals beside them.
bool isOwnDataFileName(const QString &fileName);
// Why the file that stands at the name (a link followed) may not be
// replaced, "" when it may or nothing stands there: the user may not write
// the file (read-only) or the folder it is replaced in.
QString replaceRefusal(const QString &path);

// The file a save to `path` replaces: a link there is followed, link by
// link, to what it leads to, so the file is replaced and the link stays. A
// name in the data or settings folder is the suite's own and is replaced
// itself, never written through. The path itself when no link stands there.
QString saveTarget(const QString &path);

// Puts a finished temporary file in place of `target` (a path saveTarget
// gave) in one rename, unless what stands at the target by now is something
// other than a regular file or a link (a device, a pipe, a socket or a
// folder put there since the save was asked for): then false, with the
// reason, and the temporary file is left for the caller to remove. Nothing
// at the target is ever opened.
bool putInPlace(const QString &temporary, const QString &target, QString *error = nullptr);

// ---- temporaries of writes ----
// A whole file is written beside the name it is to take and put there only
// once it is whole and synced. Where the file system allows it, the new
// file has no name at all until then (StagedFile): a kill leaves nothing.
// A temporary that needs a name meanwhile (a database copy, whose engine
// keeps a journal beside it, or a file system without unnamed files) is
// hidden and marked, ".<name>.mosvel-tmp-<six letters and digits>" (the
// engine's journal adds "-journal", "-wal" or "-shm"), and its writer holds
// a lock on it for as long as it may still put it in place. One found
// unlocked was left by a killed writer: the next write to the same name
// removes it (removeLeftoversBeside), and so does every program's start in
// the data folder and the folder of the last file chosen, whatever its age.

// A named temporary for a writer that needs a path (the database engine).
// It is owner-only: what goes through it is a copy of the data.
class WriteTemporary {
public:
    // `target`: the path the finished file takes (a path saveTarget gave).
    explicit WriteTemporary(const QString &target);
    // Unless placed, removes the temporary and what the engine kept beside it.
    ~WriteTemporary();
    WriteTemporary(const WriteTemporary &) = delete;
    WriteTemporary &operator=(const WriteTemporary &) = delete;

    // Removes what killed writes left beside the target, then makes the
    // temporary: empty, 0600, locked by this object.
    bool create(QString *error = nullptr);
    QString path() const { return m_path; }
    // Syncs the temporary and puts it in place of the target (putInPlace),
    // or, with noReplace, only while nothing stands at the target. Whatever
    // wrote it must have closed it first.
    bool place(QString *error = nullptr, bool noReplace = false);

private:
    void drop();
    QString m_target;
    QString m_path;
    int m_fd = -1;   // holds the lock
};

// Removes the temporaries killed writes left beside `target` (unlocked, the
// user's own, with what the engine kept beside them). Returns how many went.
int removeLeftoversBeside(const QString &target);

// writeFileAtomically in steps that may run on different threads: the bytes
// go into a new file beside the target (write(), or begin(), append() and
// finish() for a file made piece by piece, or a library writing to
// writablePath()) and are synced to disk (the slow part); commit() only puts
// it in place (putInPlace). A staged file dropped without commit() is
// removed and leaves the target as it was. The target is saveTarget(path);
// what is not a regular file there is refused before anything is written.
// A new file takes the usual mode (0666 less the umask; owner-only in the
// data and settings folders), a replaced one keeps its mode; until finish()
// the new file is owner-only.
class StagedFile {
public:
    explicit StagedFile(const QString &path);
    ~StagedFile();
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    bool write(const QByteArray &data, QString *error = nullptr);
    bool begin(QString *error = nullptr);
    // False once a write failed; finish() then says why.
    bool append(const QByteArray &data);
    // After begin(): a path another library may open and write the new file
    // through (it has no name of its own where the file system allows).
    QString writablePath() const;
    bool finish(QString *error = nullptr);
    bool commit(QString *error = nullptr);

private:
    bool fail(const QString &why, QString *error);
    void dropTemporary();
    bool linkInPlace(QString *why);

    QString m_path;      // as the user named it, for messages
    QString m_target;    // the file replaced
    QString m_temporary; // the hidden name of the copy, "" while it has none
    int m_fd = -1;       // the copy, open (and locked) until commit() or drop
    unsigned m_mode = 0; // the mode it takes at finish()
    bool m_finished = false;
    int m_writeError = 0;
};

// Writes all of data to the open descriptor fd, carrying on after an
// interrupted or partial write: 0, or the error number that stopped it.
int writeAll(int fd, const QByteArray &data);

// True for a path whose folder is the data folder or the settings folder.
bool inPrivateFolder(const QString &path);

// The files the suite keeps for itself (settings and status files, the word
// a closing program leaves for the hub) pass these two, and nothing else.
// What stands at such a name is looked at without following a link or
// opening it first: a link, a pipe, a folder or a device planted there is
// refused with the reason, never read through and never waited on.
struct OwnFileRead {
    bool exists = false;    // something stands at the name
    bool ok = false;        // a regular file, read
    bool tooLarge = false;  // a regular file larger than the limit: not read
    qint64 size = 0;
    QByteArray data;
    QString error;          // why not (Chinese, for the user) when it exists and !ok
};
OwnFileRead readOwnFile(const QString &path, qint64 maxBytes);
// Writes such a file whole: a new owner-only (0600) file beside it, synced
// and renamed over the name, so a link, pipe or device standing there is
// replaced, never written through. A folder at the name is refused.
bool writeOwnFile(const QString &path, const QByteArray &data, QString *error = nullptr);
// Removes what writes of such files left when their process was killed
// before the rename (the temporaries described above, the hidden
// ".<name>.<letters>" of older versions, and the ".settings-…" copies older
// versions made), never a write still running.
// Returns how many went. Each private folder is cleared so the first time a
// process asks for it (makePrivateFolder).
int removeUnfinishedWrites(const QString &folder);
// What stands at the path, in words ("符号链接", "命名管道", "文件夹" …),
// "" for a regular file or nothing.
QString irregularFileKind(const QString &path);
// The message for something other than a regular file at the path ("" for
// a regular file or nothing): what readOwnFile says of it.
QString irregularFileText(const QString &path);

// What the path names once a link is followed, in words ("命名管道",
// "文件夹", "设备文件" …); "" for a regular file or nothing. A user may keep a
// file behind a link; only what it leads to counts.
QString followedFileKind(const QString &path);
// The message for a path that leads to something other than a regular file
// ("" for a regular file or nothing).
QString followedFileText(const QString &path);

// Opens a file the user named (an import's source, a picture, a book) for
// reading, never waiting on it: opened without blocking, looked at once
// open, and only a regular file (a link followed) is kept, then read as
// usual. A pipe, a device or a folder is closed again at once, with the
// reason in `error` (Chinese, for the user). The file is opened from its
// descriptor, so fileName() is empty afterwards: a caller that needs the
// name again keeps it.
bool openUserFile(QFile &file, QString *error = nullptr);

// Removes the temporaries killed writes left in the folder, whatever their
// age (a write at work holds its lock), and the hidden copies older versions
// made of a whole database (".<name>.<32 hex digits>.tmp" and the engine's
// -journal, -wal and -shm beside it), which hold no lock: those only once
// untouched for at least minAgeSecs. Only regular files of the current user
// are removed. Returns how many went.
int removeStaleCopies(const QString &folder, qint64 minAgeSecs = 3600);

} // namespace platform

namespace platform {

// Why a file operation failed, from its error number, in words for the
// user ("没有修改权限", "磁盘空间不足" …).
QString errorReason(int err);

// Which file stands at the path (device and inode), "" when none: another
// file put in its place (renamed over it) has another identity, although
// its name, size and times may be the same.
QString fileIdentity(const QString &path);

} // namespace platform
