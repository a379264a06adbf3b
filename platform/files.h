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

// writeFileAtomically in steps that may run on different threads: the bytes
// go into a temporary file beside the target (write(), or begin(), append()
// and finish() for a file made piece by piece) and are synced to disk (the
// slow part); commit() only puts it in place (putInPlace). A staged file
// dropped without commit() is removed and leaves the target as it was. The
// target is saveTarget(path); what is not a regular file there is refused
// before anything is written. A new file takes the usual mode (owner-only
// in the data and settings folders), a replaced one keeps its mode.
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
    bool finish(QString *error = nullptr);
    bool commit(QString *error = nullptr);

private:
    bool fail(const QString &why, QString *error);
    void dropTemporary();

    QString m_path;      // as the user named it, for messages
    QString m_target;    // the file replaced
    QString m_temporary; // the copy being written, or waiting for commit()
    int m_fd = -1;       // open while the copy is written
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
// before the rename (the hidden ".<name>.<letters>" beside it, and the
// ".settings-…" copies older versions made), never a write still running.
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

// Removes the hidden temporary copies a whole-database copy leaves when its
// process is killed (".<name>.<32 hex digits>.tmp" and the engine's
// -journal, -wal and -shm beside it), untouched for at least minAgeSecs so
// that a copy still being written is left alone. Only regular files of the
// current user are removed. Returns how many went.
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
