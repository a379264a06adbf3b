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
// never through a link). Elsewhere the file takes the usual mode. False,
// with the reason, on failure.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr);

// writeFileAtomically in two steps that may run on different threads: write()
// puts the bytes in a temporary file beside `path` and syncs them to disk (the
// slow part); commit() only renames it over the target. A staged file dropped
// without commit() is removed and leaves the target as it was. A new file
// takes the usual mode (owner-only in the data and settings folders), a
// replaced one keeps its mode; a symbolic link is written through.
class StagedFile {
public:
    explicit StagedFile(const QString &path);
    ~StagedFile();
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    bool write(const QByteArray &data, QString *error = nullptr);
    bool commit(QString *error = nullptr);

private:
    QString m_target;
    QString m_temporary; // set while a written copy waits for commit()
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

// Which file stands at the path (device and inode), "" when none: another
// file put in its place (renamed over it) has another identity, although
// its name, size and times may be the same.
QString fileIdentity(const QString &path);

} // namespace platform
