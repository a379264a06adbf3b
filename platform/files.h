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

// Why the file that stands at the name (a link followed) may not be
// replaced, "" when it may or nothing stands there: the file is read-only
// (no write permission bit: for everyone alike, the superuser too), or this
// process may not write it or the folder it is replaced in.
QString replaceRefusal(const QString &path);

// The file a save to `path` replaces, as a path: a link there is followed,
// link by link, to what it leads to, so the file is replaced and the link
// stays. A name in the data or settings folder is the suite's own and is
// replaced itself, never written through. The path itself when no link
// stands there. (The writers follow the name themselves: ReachedName.)
QString saveTarget(const QString &path);

// Where a name leads as the kernel reaches it: the folder it is in, held
// open, and the name in that folder. With followLinks, a link standing at
// the name is followed link by link, a relative one from the folder the
// kernel reached (not from the path's text), up to as many hops as the
// kernel follows; a loop leaves the name itself. Whatever is done through
// it happens in that folder, whatever becomes of the path meanwhile.
class ReachedName {
public:
    ReachedName() = default;
    ReachedName(const QString &path, bool followLinks);
    // Where a save to the path writes: in the data and settings folders the
    // name itself (a link there is replaced, never written through),
    // elsewhere what a link there leads to.
    static ReachedName forSave(const QString &path);
    ~ReachedName();
    ReachedName(ReachedName &&other) noexcept;
    ReachedName &operator=(ReachedName &&other) noexcept;
    ReachedName(const ReachedName &) = delete;
    ReachedName &operator=(const ReachedName &) = delete;

    // False when the folder could not be opened (error() says why) or the
    // name names no file in it ("", ".", "..": error() is EISDIR).
    bool isValid() const { return m_folder >= 0 && m_error == 0; }
    int error() const { return m_error; }
    int folder() const { return m_folder; }
    const QByteArray &name() const { return m_name; }
    bool followedLink() const { return m_followed; }
    // True when the folder reached is `folder` (by device and inode, so a
    // second mount of it or a link to it counts).
    bool inFolder(const QString &folder) const;
    // The data folder or the settings folder.
    bool inPrivateFolder() const;
    // A path to a name in the folder reached that leads there whatever the
    // path's text does meanwhile (through the process's open folder where
    // the system has /proc), for a library that needs a path.
    QString pathTo(const QByteArray &nameInFolder) const;
    // The folder as the kernel names it now (for messages and notes).
    QString folderPath() const;

private:
    int m_folder = -1;
    int m_error = 0;
    QByteArray m_name;
    QString m_folderText; // the folder as it was named, should /proc be missing
    bool m_followed = false;
};

// True when both paths lead to the same folder (device and inode), links
// and second mounts followed; false when either is missing.
bool sameFolder(const QString &a, const QString &b);
// True when the path's own folder, as its text names it (no link followed,
// no second way in), is `folder` as the suite names it or its real path.
bool namesFolderDirectly(const QString &path, const QString &folder);

// Writes all of data to the open descriptor fd, carrying on after an
// interrupted or partial write: 0, or the error number that stopped it.
int writeAll(int fd, const QByteArray &data);

// True for a path whose folder, as the kernel reaches it, is the data
// folder or the settings folder.
bool inPrivateFolder(const QString &path);
// The message for a regular file's mode that is no regular file's ("" for
// a regular file): what readOwnFile says of it, naming `path`.
QString notRegularFileText(const QString &path, unsigned mode);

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

#include "platform/writers.h"
