// Every writer of whole files puts its new file on the disk before the file
// takes its name: the test stands between the writers and the system calls
// that sync, rename and link (passing each on), and checks that the file a
// name received had been synced as it then was (same size, same time of its
// last change). It also plays a file system without unnamed files, where
// the writers fall back on a hidden temporary name.
#include "platform/dbcopy.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/sqldb.h"
#include "platform/workbook.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Device and inode pick out one file, and size and last-change time stand for its contents at a
// moment. Equality needs all four, so a file written again after its sync no longer equals what
// the sync recorded.
struct FileState {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    qint64 changedNs = 0;
    bool operator==(const FileState &o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && changedNs == o.changedNs;
    }
};

FileState stateOf(const struct stat &st)
{
    // The seconds are widened to qint64 before the multiplication so it cannot overflow a narrow
    // time_t; for example 2 s and 500 ns give 2000000500.
    return {st.st_dev, st.st_ino, st.st_size, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Guards the four globals below, since the wrapped calls may come from any thread a writer uses.
QMutex g_mutex;
// Only while this is set are syncs and placements recorded, so the test's own set-up, such as the
// old file it writes, leaves no records.
bool g_watching = false;
bool g_noUnnamedFiles = false;
// One entry for each successful sync of a regular file, holding that file's state right after the
// sync.
QList<FileState> g_synced;
QList<QPair<QByteArray, FileState>> g_placed; // the name given, the file that took it

template <typename F>
F real(const char *name)
{
    // RTLD_NEXT finds the next definition after this program's own, so each wrapper passes its
    // call on to the C library; each wrapper keeps the result in a function-local static and looks
    // it up only once.
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

void noteSynced(int fd)
{
    struct stat st {};
    // Only regular files are recorded, so syncing a folder's descriptor adds nothing.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        QMutexLocker lock(&g_mutex);
        if (g_watching)
            g_synced << stateOf(st);
    }
}

// The path a name given in a folder (or the working folder) stands for.
QByteArray pathIn(int dirfd, const char *name)
{
    // Absolute names, and names relative to the working folder, are recorded as given; a folder
    // descriptor is turned into its path through its /proc/self/fd link.
    if (name[0] == '/' || dirfd == AT_FDCWD)
        return QByteArray(name);
    char folder[PATH_MAX + 1];
    // readlink does not end the text with a zero, so its length builds the QByteArray; if it
    // fails, the bare name is kept, and that name then matches neither path the test compares.
    const ssize_t n = ::readlink(("/proc/self/fd/" + QByteArray::number(dirfd)).constData(), folder, PATH_MAX);
    return n > 0 ? QByteArray(folder, n) + '/' + name : QByteArray(name);
}

void notePlaced(int dirfd, const char *from, int flags, int todirfd, const char *to)
{
    struct stat st {};
    // The source is stat'ed before the call is passed on, so the record shows the file as it was
    // when it took the name; if the stat fails, nothing is recorded.
    if (::fstatat(dirfd, from, &st, flags) == 0) {
        const QByteArray path = pathIn(todirfd, to);
        QMutexLocker lock(&g_mutex);
        if (g_watching)
            g_placed << qMakePair(path, stateOf(st));
    }
}

} // namespace

extern "C" {

int fsync(int fd)
{
    static const auto next = real<int (*)(int)>("fsync");
    const int r = next(fd);
    // A failed sync is not recorded, so it cannot count as the file having been synced.
    if (r == 0)
        noteSynced(fd);
    return r;
}

int fdatasync(int fd)
{
    static const auto next = real<int (*)(int)>("fdatasync");
    const int r = next(fd);
    if (r == 0)
        noteSynced(fd);
    return r;
}

int rename(const char *from, const char *to)
{
    static const auto next = real<int (*)(const char *, const char *)>("rename");
    // rename moves a symbolic link itself, so the stat does not follow links.
    notePlaced(AT_FDCWD, from, AT_SYMLINK_NOFOLLOW, AT_FDCWD, to);
    return next(from, to);
}

int renameat(int olddirfd, const char *from, int newdirfd, const char *to)
{
    static const auto next = real<int (*)(int, const char *, int, const char *)>("renameat");
    notePlaced(olddirfd, from, AT_SYMLINK_NOFOLLOW, newdirfd, to);
    return next(olddirfd, from, newdirfd, to);
}

int linkat(int olddirfd, const char *from, int newdirfd, const char *to, int flags)
{
    static const auto next = real<int (*)(int, const char *, int, const char *, int)>("linkat");
    // The stat follows a link only when linkat would, so a /proc/self/fd name given with
    // AT_SYMLINK_FOLLOW is stat'ed through to the file it stands for.
    notePlaced(olddirfd, from, (flags & AT_SYMLINK_FOLLOW) ? 0 : AT_SYMLINK_NOFOLLOW, newdirfd, to);
    return next(olddirfd, from, newdirfd, to, flags);
}

// A file system without unnamed files, when the test asks for one.
static bool unnamedFileRefused(int flags)
{
    // O_TMPFILE includes the O_DIRECTORY bit, so the whole value is compared; a plain O_DIRECTORY
    // open must not be refused.
    if ((flags & O_TMPFILE) != O_TMPFILE || !g_noUnnamedFiles)
        return false;
    // This is the error open gives where a file system has no unnamed files, so the writers take
    // their fallback of a hidden temporary name.
    errno = EOPNOTSUPP;
    return true;
}

int open(const char *path, int flags, ...)
{
    static const auto next = real<int (*)(const char *, int, ...)>("open");
    mode_t mode = 0;
    // The mode argument is present only when O_CREAT or O_TMPFILE is given, and va_arg may read it
    // only then; it is read as int because variadic arguments are promoted.
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
    }
    if (unnamedFileRefused(flags))
        return -1;
    // The mode is always passed; the system ignores it when nothing is created.
    return next(path, flags, mode);
}

int openat(int dirfd, const char *path, int flags, ...)
{
    static const auto next = real<int (*)(int, const char *, int, ...)>("openat");
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
    }
    if (unnamedFileRefused(flags))
        return -1;
    return next(dirfd, path, flags, mode);
}

} // extern "C"

class TstFileSync : public QObject {
    Q_OBJECT
private:
    // One temporary folder serves every row; each row works in a subfolder of its own, so no row
    // sees another row's leftovers.
    QTemporaryDir m_dir;

    // The writer's output at `path`, written by the suite's own code.
    static bool writeWith(const QString &writer, const QString &path, QString *error)
    {
        if (writer == QLatin1String("staged file")) {
            platform::StagedFile file(path);
            return file.write(QByteArray(200000, 'x'), error) && file.commit(error);
        }
        if (writer == QLatin1String("workbook")) {
            platform::workbook::WorkbookWriter book;
            platform::workbook::SheetBuilder &sheet = book.addSheet(QStringLiteral("表"));
            for (int r = 0; r < 500; ++r)
                sheet.setText(r, 0, QStringLiteral("第%1行").arg(r));
            return book.save(path, nullptr, error);
        }
        if (writer == QLatin1String("database copy")) {
            // The source database stays beside the output under the .source suffix, which the
            // final listing allows.
            const QByteArray key = "46382417";
            const QString source = path + QStringLiteral(".source");
            auto c = platform::sql::Connection::create(source, key, error);
            if (!c || !c->exec(QStringLiteral("CREATE TABLE 便笺 (ID INTEGER PRIMARY KEY, Tit TEXT)")).ok)
                return false;
            for (int i = 0; i < 200; ++i)
                c->exec(QStringLiteral("INSERT INTO 便笺 (Tit) VALUES (?)"), {QStringLiteral("便笺%1").arg(i)});
            return platform::sql::copyDatabaseToFile(c->handle(), path, key, error);
        }
        if (writer == QLatin1String("own file"))
            return platform::writeOwnFile(path, QByteArray(5000, 'o'), error);
        return false;
    }

private slots:
    void syncedBeforeItTakesTheName_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<bool>("unnamedFiles");
        QTest::addColumn<bool>("replacing");
        // Four writers, each with and without unnamed files and with and without an existing file,
        // give 16 rows.
        for (const char *writer : {"staged file", "workbook", "database copy", "own file"})
            for (bool unnamed : {true, false})
                for (bool replacing : {false, true})
                    QTest::addRow("%s, %s, %s", writer, unnamed ? "unnamed files" : "no unnamed files",
                                  replacing ? "replacing a file" : "new file")
                        << QString::fromLatin1(writer) << unnamed << replacing;
    }
    void syncedBeforeItTakesTheName()
    {
        QFETCH(QString, writer);
        QFETCH(bool, unnamedFiles);
        QFETCH(bool, replacing);
        const QString folder = m_dir.filePath(QStringLiteral("%1-%2-%3").arg(writer).arg(unnamedFiles).arg(replacing));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/文件.out");
        // The old file is closed when it leaves this scope, before watching starts, so it leaves
        // no records.
        if (replacing) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        {
            QMutexLocker lock(&g_mutex);
            g_synced.clear();
            g_placed.clear();
            g_watching = true;
            // Records are cleared and watching starts under the lock right before the writer runs.
            g_noUnnamedFiles = !unnamedFiles;
        }
        QString error;
        const bool written = writeWith(writer, path, &error);
        QList<FileState> synced;
        QList<QPair<QByteArray, FileState>> placed;
        {
            QMutexLocker lock(&g_mutex);
            // Watching and the refusal of unnamed files stop before any check, because a failing
            // check returns early and would otherwise leave them on for the next row.
            g_watching = false;
            g_noUnnamedFiles = false;
            synced = g_synced;
            placed = g_placed;
        }
        QVERIFY2(written, qPrintable(error));
        // The file now at the name came there whole, and had been synced so.
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        const FileState now = stateOf(st);
        const QByteArray name = QFile::encodeName(path);
        // pathIn records the folder's real path, while rename from the working folder records the
        // name as given, so both forms are accepted.
        const QByteArray realName = QFile::encodeName(QFileInfo(path).canonicalFilePath());
        bool cameByName = false;
        // Every placement at the name must match some sync exactly, not only the last placement.
        for (const auto &p : std::as_const(placed)) {
            if (p.first != name && p.first != realName)
                continue;
            cameByName = true;
            QVERIFY2(synced.contains(p.second), qPrintable(QStringLiteral("%1 took the name unsynced").arg(writer)));
        }
        QVERIFY(cameByName);
        // The file now at the name must still be exactly as it was when synced, so nothing changed
        // it after its sync.
        QVERIFY(synced.contains(now));
        // Nothing but the file (and a database copy's source) is left in the folder.
        QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.removeAll(QStringLiteral("文件.out.source"));
        // Hidden entries are listed, so a fallback's temporary name left behind would fail this
        // comparison.
        QCOMPARE(left, QStringList{QStringLiteral("文件.out")});
    }
};

QTEST_GUILESS_MAIN(TstFileSync)
#include "tst_filesync.moc"
