#pragma once
// The writers of whole files and the one sweeper of what they leave when a
// kill stops them.
//
// A whole file is written beside the name it is to take and put there only
// once it is whole and synced. Where the file system allows it, the new
// file has no name at all until then (StagedFile): a kill leaves nothing.
// A temporary that needs a name meanwhile (a database copy, whose engine
// keeps a journal beside it, or a file system without unnamed files) is
// hidden and marked, ".<name>.mosvel-tmp-<six letters and digits>" (the
// engine's journal adds "-journal", "-wal" or "-shm"), and its writer holds
// a lock on it for as long as it may still put it in place. One found
// unlocked was left by a killed writer: the next write to the same name
// removes it (removeLeftoversBeside), and so does every program's start:
// in the data and settings folders (removeUnfinishedWrites), and anywhere
// else (removeRecordedTemporaries), as a writer that makes a named
// temporary outside those folders notes its path in the data folder
// ("temporaries.list") before it makes it and forgets it once it is placed
// or removed.
//
// Every step of a write (the look at what stands at the name, the new file,
// the link and the rename) happens in the folder the kernel reached when
// the write began (ReachedName), so what was looked at is what is written.
#include "platform/files.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace platform {

// Writes the bytes to `path` through a temporary file beside it that is
// renamed over the target only when whole, so a failure leaves an existing
// file as it was. A file in the data folder or the settings folder is the
// suite's own: written as writeOwnFile writes it (0600 from its first byte,
// never through a link). Elsewhere it is written as StagedFile writes it (a
// link followed, never onto what is no regular file). False, with the
// reason, on failure.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr);

// Writes such a file whole: a new owner-only (0600) file beside it, synced
// and renamed over the name, so a link, pipe or device standing there is
// replaced, never written through. A folder at the name is refused.
bool writeOwnFile(const QString &path, const QByteArray &data, QString *error = nullptr);

// A named temporary for a writer that needs a path (the database engine).
// It is owner-only: what goes through it is a copy of the data.
class WriteTemporary {
public:
    // `path`: the name the finished file takes, as the user or the suite
    // named it (a link there is followed as for StagedFile).
    explicit WriteTemporary(const QString &path);
    // Unless placed, removes the temporary and what the engine kept beside it.
    ~WriteTemporary();
    WriteTemporary(const WriteTemporary &) = delete;
    WriteTemporary &operator=(const WriteTemporary &) = delete;

    // Removes what killed writes left beside the target, then makes the
    // temporary: empty, 0600, locked by this object.
    bool create(QString *error = nullptr);
    // A path through which the engine opens the temporary (and makes its
    // journal beside it), in the folder reached when the write began.
    QString path() const;
    // Syncs the temporary and puts it in place of the target, or, with
    // noReplace, only while nothing stands at the target. Whatever wrote it
    // must have closed it first.
    bool place(QString *error = nullptr, bool noReplace = false);

private:
    void drop();
    QString m_shown;     // as named, for messages
    ReachedName m_spot;  // the folder it goes in and the name it takes there
    QByteArray m_name;   // the temporary's name in that folder, "" while it has none
    int m_fd = -1;       // holds the lock
};

// Removes the temporaries killed writes left beside `target` (unlocked, the
// user's own, with what the engine kept beside them). Returns how many went.
int removeLeftoversBeside(const QString &target);

// writeFileAtomically in steps that may run on different threads: the bytes
// go into a new file beside the target (write(), or begin(), append() and
// finish() for a file made piece by piece, or a library writing to
// writablePath()) and are synced to disk (the slow part); commit() only puts
// it in place. A staged file dropped without commit() is removed and leaves
// the target as it was. A link at the name is followed (but not in the data
// and settings folders, where the name itself is replaced); what is not a
// regular file there is refused before anything is written, and so is a
// name that reaches the data or settings folder by another way than its
// own path. A new file takes the usual mode (0666 less the umask;
// owner-only in the data and settings folders), a replaced one keeps its
// mode; until finish() the new file is owner-only.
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
    ReachedName m_spot;  // the folder it goes in and the name it takes there
    QByteArray m_temporary; // the hidden name of the copy there, "" while it has none
    int m_fd = -1;       // the copy, open (and locked) until commit() or drop
    unsigned m_mode = 0; // the mode it takes at finish()
    bool m_finished = false;
    int m_writeError = 0;
};

// The one sweeper. Removes what the suite's writers left in the folder when
// their process was killed, and nothing else: the marked temporaries that
// no writer holds, with what the engine kept beside them, and, with
// `ownName` (which tells the names of the suite's own files there), what
// older versions' writes of those files left (".<own name>.<six letters and
// digits>" unlocked, ".<own name>.<32 hex digits>.tmp" untouched for an
// hour, their ".settings-<six>" copy folders holding only "copy.ini"). Only
// regular files of the current user go. Returns how many went. Each private
// folder is cleared of the marked temporaries the first time a process asks
// for it (makePrivateFolder).
int removeUnfinishedWrites(const QString &folder, const std::function<bool(const QString &)> &ownName = {});

// Removes the temporaries writers noted outside the data and settings
// folders (a project or a book copied to a folder of the user's) that no
// writer holds any more, with the engine's files beside them, and forgets
// them; one still held stays noted. Only names marked as temporaries are
// ever removed. Returns how many went.
int removeRecordedTemporaries();

} // namespace platform
