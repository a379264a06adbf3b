// Where the suite keeps its data, and that the data and its keys stay the
// user's alone whatever the umask.
#include "common/database.h"
#include "common/helpers.h"
#include "common/filedialog.h"
#include "common/startup.h"
#include "platform/files.h"
#include "platform/dbcopy.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "testing/testsupport.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <thread>

using namespace mosvel;

namespace {

int modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// Sets environment variables for one test and puts them back.
class Env {
public:
    void set(const char *name, const QString &value)
    {
        m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }
    ~Env()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }
private:
    struct Saved { const char *name; QByteArray value; bool wasSet; };
    QList<Saved> m_saved;
};

// The copies of settings writes of process pid standing in the folder where
// writes keep them (memory, shared by other programs when it is /dev/shm).
QStringList settingsCopiesOf(qint64 pid)
{
    return QDir(platform::settingsCopyFolder())
        .entryList({QStringLiteral("mosvel-settings-%1-*").arg(pid)}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

// Runs the application's event loop, as a program's main() does, until done
// is true (false when it is not within a generous time).
bool eventLoopRunsUntil(const std::function<bool()> &done)
{
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (done())
            QCoreApplication::exit(0);
    });
    look.start(10);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    limit.start(20000);
    return QCoreApplication::exec() == 0;
}

// The names of what an inotify watch saw in its folder since it was set.
QStringList namesSeen(int watch)
{
    QStringList names;
    alignas(inotify_event) char events[8192];
    for (;;) {
        const ssize_t n = ::read(watch, events, sizeof events);
        if (n <= 0)
            return names;
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events + at);
            names << (event->len ? QFile::decodeName(event->name) : QStringLiteral("(the folder)"));
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

} // namespace

class TstPrivateFiles : public QObject {
    Q_OBJECT
private:
    mode_t m_umask = 0;
private slots:
    void init() { m_umask = ::umask(0); }    // the most open umask there is
    void cleanup() { ::umask(m_umask); }

    void dataFolderIsNeverTheProgramFolder_data()
    {
        QTest::addColumn<bool>("mosvelHome");
        QTest::addColumn<bool>("xdgDataHome");
        QTest::addColumn<QString>("expected");   // relative to the temporary folder
        QTest::newRow("MOSVEL_HOME wins") << true << true << "mosvel";
        QTest::newRow("XDG_DATA_HOME") << false << true << "xdg/Mosvel";
        QTest::newRow("default under HOME") << false << false << "user/.local/share/Mosvel";
    }
    void dataFolderIsNeverTheProgramFolder()
    {
        QFETCH(bool, mosvelHome);
        QFETCH(bool, xdgDataHome);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        Env env;
        env.set("MOSVEL_HOME", mosvelHome ? dir.filePath("mosvel") : QString());
        env.set("XDG_DATA_HOME", xdgDataHome ? dir.filePath("xdg") : QString());
        env.set("HOME", dir.filePath("user"));
        // A writable program folder, as a build folder is.
        env.set("MOSVEL_PROGRAM_DIR", QString());
        QVERIFY(QFileInfo(platform::programFolder()).isWritable());
        const QString folder = platform::dataFolder();
        QCOMPARE(folder, dir.filePath(expected));
        QVERIFY(folder != platform::programFolder());
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(platform::dataFile("data.mdb"), dir.filePath(expected) + "/data.mdb");
    }

    void databaseAndItsCompanionsAreOwnerOnly()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(ExecuteSql("INSERT INTO 便笺 (Tit) VALUES ('私人的')"));
        QCOMPARE(modeOf(home.home()), 0700);
        for (const char *suffix : {"", "-wal", "-shm"}) {
            const QString f = home.file("data.mdb") + suffix;
            QVERIFY2(QFileInfo::exists(f), qPrintable(f));
            QCOMPARE(modeOf(f), 0600);
        }
        // Copies of the data (backups, safety copies) too.
        Connection c = OpenConnection();
        QVERIFY(c);
        QString error;
        const QString copy = home.path() + "/elsewhere.DVT";
        QVERIFY2(platform::sql::copyDatabaseToFile(c->handle(), copy, DatabaseKey(CurrentDb()), &error),
                 qPrintable(error));
        QCOMPARE(modeOf(copy), 0600);
    }

    void settingsHoldingKeysAreOwnerOnly()
    {
        testing::TempHome home;
        platform::setSuiteSetting("Database/Password", "12345678");
        QVERIFY(platform::RegistryStore::setDefaultValue("DovettaDesktop", "Para\\iDir", "/x"));
        QCOMPARE(modeOf(platform::settingsFolder()), 0700);
        QCOMPARE(modeOf(platform::suiteSettingsFile()), 0600);
        QCOMPARE(modeOf(platform::RegistryStore::fileOf("DovettaDesktop")), 0600);
    }

    void filesOfAnOlderVersionAreTightenedAtStart()
    {
        QTemporaryDir dir;
        Env env;
        const QString data = dir.filePath("data");
        const QString config = dir.filePath("config");
        QVERIFY(QDir().mkpath(data));
        QVERIFY(QDir().mkpath(config + "/Mosvel"));
        const QStringList files = {data + "/data.mdb", data + "/data.mdb-wal", data + "/Data001.MDB",
                                   data + "/MosvelAssistant.lock", config + "/Mosvel/Mosvel.ini"};
        for (const QString &f : files) {
            QFile out(f);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("kept");
            out.close();
            QVERIFY(::chmod(QFile::encodeName(f).constData(), 0644) == 0);
        }
        QVERIFY(::chmod(QFile::encodeName(data).constData(), 0755) == 0);
        env.set("MOSVEL_HOME", data);
        env.set("XDG_CONFIG_HOME", config);
        QCOMPARE(platform::dataFolder(), data);
        QCOMPARE(modeOf(data), 0700);
        QCOMPARE(modeOf(config + "/Mosvel"), 0700);
        for (const QString &f : files) {
            QCOMPARE(modeOf(f), 0600);
            QFile in(f);
            QVERIFY(in.open(QIODevice::ReadOnly));
            QCOMPARE(in.readAll(), QByteArray("kept"));
        }
    }

    // Copies older versions' killed restores left of the suite's own files
    // go at the next start; a copy still being written, files that only
    // look alike, and a copy named after a file of the user's (which the
    // start cannot tell from the user's own file) stay.
    void staleCopiesRemovedAtStart()
    {
        testing::TempHome home;
        const QString data = platform::dataFolder();
        QTemporaryDir backups;
        const QString hex = QStringLiteral("0123456789abcdef0123456789abcdef");
        const QStringList stale = {data + "/.data.mdb." + hex + ".tmp", data + "/.data.mdb." + hex + ".tmp-journal"};
        const QStringList kept = {data + "/.data.mdb.fedcba9876543210fedcba9876543210.tmp",   // being written
                                  data + "/.notes.tmp", data + "/data.mdb." + hex + ".tmp",
                                  backups.filePath(".备份.MDB." + hex.left(31) + ".tmp"),
                                  backups.filePath(".备份.MDB." + hex + ".tmp"), data + "/.备份.MDB." + hex + ".tmp"};
        const QDateTime old = QDateTime::currentDateTime().addSecs(-2 * 3600);
        for (const QString &f : stale + kept) {
            QFile out(f);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("copy");
            out.flush();
            if (f != kept.first())
                QVERIFY(out.setFileTime(old, QFileDevice::FileModificationTime));
        }
        // The last file chosen lies in the backups' folder.
        SaveRegString(QStringLiteral("DovettaDesktop"), QStringLiteral("Para"), QStringLiteral("iDir"),
                      backups.filePath(QStringLiteral("备份.MDB")));
        StartGuard guard(QStringLiteral("MosvelTest"), false);
        QVERIFY(guard.acquire());
        for (const QString &f : stale)
            QVERIFY2(!QFileInfo::exists(f), qPrintable(f));
        for (const QString &f : kept)
            QVERIFY2(QFileInfo::exists(f), qPrintable(f));
    }

    // Files the suite writes into its data folder are owner-only as they are
    // made, not only after the next start has tightened the folder.
    void writtenFilesAreOwnerOnlyFromTheStart()
    {
        testing::TempHome home;
        const QString data = platform::dataFolder();
        const QString inside = platform::dataFile(QStringLiteral("Para.txt"));
        QTemporaryDir other;
        const QString outside = other.filePath(QStringLiteral("导出.txt"));
        QVERIFY(platform::writeFileAtomically(inside, "values"));
        QVERIFY(platform::writeFileAtomically(outside, "values"));
        QCOMPARE(modeOf(inside), 0600);
        QCOMPARE(modeOf(outside), 0666);   // umask 0: the usual mode, not tightened
        // Replacing a file that an older version left open keeps it closed now.
        QVERIFY(::chmod(QFile::encodeName(inside).constData(), 0644) == 0);
        QVERIFY(platform::writeFileAtomically(inside, "again"));
        QCOMPARE(modeOf(inside), 0600);
        QVERIFY(!data.isEmpty());
    }

    // What the suite keeps for itself in the data folder (a status word, a
    // settings file, a lock) is never read through a link or waited on: a
    // link, a pipe or a folder planted at the name is refused with what it
    // is. A write puts a new owner-only file in its place, so a link's
    // target stays as it was; a folder cannot be replaced and is refused.
    void plantedThingsAtOwnFileNames_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("kind");
        QTest::newRow("symbolic link to a database copy") << "link" << QStringLiteral("符号链接");
        QTest::newRow("named pipe") << "pipe" << QStringLiteral("命名管道");
        QTest::newRow("folder") << "folder" << QStringLiteral("文件夹");
    }

    void plantedThingsAtOwnFileNames()
    {
        QFETCH(QString, planted);
        QFETCH(QString, kind);
        testing::TempHome home;
        const QString copy = home.file(QStringLiteral("备份.dat"));
        QVERIFY(testing::writeFile(copy, QByteArray(50 * 1024, 'd')));
        const QString name = platform::dataFile(QStringLiteral("status.dat"));
        QVERIFY(testing::plantAt(name, planted, copy));

        platform::OwnFileRead read;
        QVERIFY(testing::returnsWithoutWaiting([&] { read = platform::readOwnFile(name, 1024); }, name));
        QVERIFY(read.exists);
        QVERIFY(!read.ok);
        QVERIFY2(read.error.contains(kind) && read.error.contains(name), qPrintable(read.error));

        QString error;
        bool written = false;
        QVERIFY(testing::returnsWithoutWaiting([&] { written = platform::writeOwnFile(name, "closing", &error); }, name));
        if (planted == QLatin1String("folder")) {
            QVERIFY(!written);
            QVERIFY2(error.contains(kind), qPrintable(error));
            QVERIFY(QFileInfo(name).isDir());
        } else {
            QVERIFY2(written, qPrintable(error));
            QVERIFY(!QFileInfo(name).isSymLink());
            QCOMPARE(platform::irregularFileKind(name), QString());
            QCOMPARE(modeOf(name), 0600);
            QCOMPARE(platform::readOwnFile(name, 1024).data, QByteArray("closing"));
        }
        QCOMPARE(QFileInfo(copy).size(), qint64(50 * 1024)); // the link's target is untouched
        QCOMPARE(modeOf(copy), 0666);
    }

    // The settings files every program reads as it starts, with a link or a
    // pipe planted at their names: nothing waits on the pipe, nothing is read
    // or written through the link (its target stays byte for byte), the
    // setting reads as its default and a write is refused, and the user is
    // told once in a message box naming the file, also when the first read
    // came before the program's start installed the notices (the hub reads
    // its database key before its window exists).
    void plantedThingsAtSettingsNames_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("root");
        for (const char *planted : {"link", "pipe"}) {
            for (const char *root : {"Mosvel", "DovettaDesktop", "VeDar"})
                QTest::newRow(qPrintable(QStringLiteral("%1 at %2.ini").arg(planted, root))) << planted << root;
        }
    }

    void plantedThingsAtSettingsNames()
    {
        QFETCH(QString, planted);
        QFETCH(QString, root);
        testing::TempHome home;
        const QString outside = home.file(QStringLiteral("outside.ini"));
        const QByteArray outsideBytes = "[General]\nDefault=outside\nDatabase/Password=outside\n";
        QVERIFY(testing::writeFile(outside, outsideBytes));
        QVERIFY(platform::makePrivateFolder(platform::settingsFolder()));
        const QString name = platform::RegistryStore::fileOf(root);
        QVERIFY(testing::plantAt(name, planted, outside));
        const bool suite = root == QLatin1String("Mosvel");
        QCOMPARE(name == platform::suiteSettingsFile(), suite);

        // Said once, naming the file.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(name)));
        platform::setSettingsNoticeHandler(nullptr);
        QString read = QStringLiteral("unread");
        QVERIFY(testing::returnsWithoutWaiting(
            [&] {
                if (suite) {
                    read = platform::suiteSetting(QStringLiteral("Database/Password"), QStringLiteral("default")).toString();
                } else {
                    QString v;
                    read = platform::RegistryStore::queryDefaultValue(root, QString(), &v) ? v : QStringLiteral("default");
                }
            },
            name));
        QCOMPARE(read, QStringLiteral("default"));

        testing::MessageRecorder messages;
        InstallSettingsNotices();
        bool written = true;
        QVERIFY(testing::returnsWithoutWaiting(
            [&] {
                if (suite) {
                    platform::setSuiteSetting(QStringLiteral("Database/Password"), QStringLiteral("new"));
                    written = false;
                } else {
                    written = platform::RegistryStore::setDefaultValue(root, QString(), QStringLiteral("new"));
                }
            },
            name));
        QVERIFY(!written);
        const QString kind = planted == QLatin1String("link") ? QStringLiteral("符号链接") : QStringLiteral("命名管道");
        QCOMPARE(platform::irregularFileKind(name), kind);
        auto naming = [&] { return messages.texts.filter(QDir::toNativeSeparators(name)); };
        // Not in the middle of work that lets events run (a start filling its
        // grids): only once the program's own loop waits.
        QCoreApplication::processEvents();
        QCOMPARE(naming(), QStringList());
        QVERIFY(eventLoopRunsUntil([&] { return !naming().isEmpty(); }));
        for (int i = 0; i < 3; ++i)
            platform::suiteSetting(QStringLiteral("Database/Password"), QString());
        QString v;
        platform::RegistryStore::queryDefaultValue(root, QString(), &v);
        testing::EventLoopRunsFor(100);
        QCOMPARE(naming(), QStringList{QStringLiteral("%1 不是普通文件，而是%2，不能读写。\n"
                                                      "本次没有使用其中的设置（改用默认设置），修改的设置也不会保存。")
                                           .arg(name, kind)});
        platform::setSettingsNoticeHandler(nullptr);
        QCOMPARE(platform::readOwnFile(outside, 1024).data, outsideBytes);
        QCOMPARE(modeOf(outside), 0666);
    }

    // Settings written and read back through the private copy: every kind
    // of value the suite keeps, the file owner-only and whole.
    void settingsRoundTrip()
    {
        testing::TempHome home;
        platform::setSuiteSetting(QStringLiteral("Hub/ToolCloseWaitMs"), 5000);
        platform::setSuiteSetting(QStringLiteral("Lookup/中文键"), QStringLiteral("值 = ;,\"x\""));
        QVERIFY(platform::RegistryStore::setDefaultValue("DovettaDesktop", "Para\\iDir", QStringLiteral("/图片/x")));
        QCOMPARE(platform::suiteSetting(QStringLiteral("Hub/ToolCloseWaitMs"), 1).toInt(), 5000);
        QCOMPARE(platform::suiteSetting(QStringLiteral("Lookup/中文键"), QString()).toString(),
                 QStringLiteral("值 = ;,\"x\""));
        QCOMPARE(platform::suiteSetting(QStringLiteral("Lookup/none"), QStringLiteral("d")).toString(), QStringLiteral("d"));
        QString v;
        QVERIFY(platform::RegistryStore::queryDefaultValue("DovettaDesktop", "Para\\iDir", &v));
        QCOMPARE(v, QStringLiteral("/图片/x"));
        QVERIFY(!platform::RegistryStore::queryDefaultValue("DovettaDesktop", "Para\\other", &v));
        QCOMPARE(modeOf(platform::suiteSettingsFile()), 0600);
        // Only the settings files stand in the folder: no copy is left, here
        // nor where the writes kept theirs.
        QCOMPARE(QDir(platform::settingsFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({QStringLiteral("DovettaDesktop.ini"), QStringLiteral("Mosvel.ini")}));
        QCOMPARE(settingsCopiesOf(QCoreApplication::applicationPid()), QStringList());
    }

    // The word a closing program leaves for the hub, and a program's lock,
    // with something planted at their names: the hub reads no answer, the
    // start refuses with the path; neither waits on a pipe.
    void plantedThingsAtStatusAndLockNames_data()
    {
        plantedThingsAtOwnFileNames_data();
    }

    void plantedThingsAtStatusAndLockNames()
    {
        QFETCH(QString, planted);
        QFETCH(QString, kind);
        testing::TempHome home;
        const QString copy = home.file(QStringLiteral("备份.dat"));
        QVERIFY(testing::writeFile(copy, "closing"));
        const qint64 pid = 4000000 + QCoreApplication::applicationPid() % 100000; // no process of ours
        const QString answer = platform::dataFile(QStringLiteral("closing-%1").arg(pid));
        QVERIFY(testing::plantAt(answer, planted, copy));
        mosvel::CloseAnswer read = mosvel::CloseAnswer::Closing;
        QVERIFY(testing::returnsWithoutWaiting([&] { read = mosvel::ReadCloseAnswer(pid); }, answer));
        QCOMPARE(read, mosvel::CloseAnswer::None);

        mosvel::StartGuard guard(QStringLiteral("MosvelProbe"), false);
        QVERIFY(testing::plantAt(guard.lockPath(), planted, copy));
        bool acquired = true;
        QVERIFY(testing::returnsWithoutWaiting([&] { acquired = guard.acquire(); }, guard.lockPath()));
        QVERIFY(!acquired);
        QVERIFY(!guard.anotherCopyRuns());
        QVERIFY2(guard.problem().contains(kind) && guard.problem().contains(guard.lockPath()), qPrintable(guard.problem()));
        QCOMPARE(platform::readOwnFile(copy, 100).data, QByteArray("closing"));
    }

    // A staged file is written and synced on one thread and put in place
    // (or dropped) on another: until commit() the target stays as it was,
    // a dropped one leaves no copy behind, and the modes are those of
    // writeFileAtomically (a replaced file keeps its own).
    void stagedFileComesIntoPlaceOnlyOnCommit_data()
    {
        QTest::addColumn<bool>("inDataFolder");
        QTest::addColumn<int>("existingMode"); // -1: no file yet
        QTest::addColumn<bool>("commit");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("expectedMode"); // -1: no file
        QTest::newRow("new file") << false << -1 << true << QByteArray("new") << 0666;
        QTest::newRow("new file in the data folder") << true << -1 << true << QByteArray("new") << 0600;
        QTest::newRow("replaced file keeps its mode") << false << 0640 << true << QByteArray("new") << 0640;
        QTest::newRow("dropped: the old file stays") << false << 0644 << false << QByteArray("old") << 0644;
        QTest::newRow("dropped: no file appears") << false << -1 << false << QByteArray() << -1;
    }
    void stagedFileComesIntoPlaceOnlyOnCommit()
    {
        QFETCH(bool, inDataFolder);
        QFETCH(int, existingMode);
        QFETCH(bool, commit);
        QFETCH(QByteArray, expected);
        QFETCH(int, expectedMode);
        testing::TempHome home;
        QTemporaryDir other;
        const QString folder = inDataFolder ? platform::dataFolder() : other.path();
        const QString path = folder + QStringLiteral("/图片.jpg");
        const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        if (existingMode >= 0) {
            QVERIFY(platform::writeFileAtomically(path, "old"));
            QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(existingMode)) == 0);
        }
        {
            auto staged = std::make_unique<platform::StagedFile>(path);
            bool written = false;
            // Written on a worker thread, as the picture batch does.
            std::thread worker([&] { written = staged->write("new"); });
            worker.join();
            QVERIFY(written);
            QFile current(path);
            QCOMPARE(current.open(QIODevice::ReadOnly) ? current.readAll() : QByteArray(),
                     existingMode >= 0 ? QByteArray("old") : QByteArray());
            if (commit)
                QVERIFY(staged->commit());
        }
        QFile result(path);
        QCOMPARE(result.open(QIODevice::ReadOnly) ? result.readAll() : QByteArray(), expected);
        QCOMPARE(result.exists() ? modeOf(path) : -1, expectedMode);
        QStringList after = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        after.removeAll(QStringLiteral("图片.jpg"));
        QCOMPARE(after, before); // no temporary copy left
    }

    // A save is asked for a regular file, and by the time its copy is
    // written something else stands at the name: a pipe or a socket is
    // refused when the copy would take its place (never opened, so never
    // waited on), and no copy stays behind; a link put there is replaced
    // itself, the device it leads to untouched.
    void stagedFileNeverReplacesWhatCameSince_data()
    {
        QTest::addColumn<QString>("since");  // testing::irregularChoice
        QTest::addColumn<bool>("committed");
        QTest::newRow("pipe") << "pipe" << false;
        QTest::newRow("socket") << "socket" << false;
        QTest::newRow("link to a device") << "device" << true;
    }
    void stagedFileNeverReplacesWhatCameSince()
    {
        QFETCH(QString, since);
        QFETCH(bool, committed);
        testing::TempHome home;
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("导出.csv"));
        QVERIFY(testing::writeFile(path, "old"));
        platform::StagedFile staged(path);
        bool written = false;
        std::thread worker([&] { written = staged.write("new"); });
        worker.join();
        QVERIFY(written);
        QVERIFY(QFile::remove(path));
        QCOMPARE(testing::irregularChoice(since, folder.path(), QStringLiteral("导出.csv")), path);
        const QString device = QFileInfo(path).symLinkTarget();
        const QString deviceBefore = testing::standingAt(device);
        const QString before = testing::standingAt(path);
        const QStringList entries = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);

        QString why;
        QCOMPARE(staged.commit(&why), committed);
        if (committed) {
            QVERIFY2(testing::standingAt(path).startsWith(QStringLiteral("a file of 3 bytes")),
                     qPrintable(testing::standingAt(path)));
            QCOMPARE(testing::standingAt(device), deviceBefore);
            return;
        }
        QCOMPARE(why, path + QStringLiteral(" 不是普通文件，而是") + testing::irregularKindWord(since)
                          + QStringLiteral("，不能读写。"));
        QCOMPARE(testing::standingAt(path), before);
        QStringList after = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        QCOMPARE(after, entries.filter(QRegularExpression(QStringLiteral("^(?!导出\\.csv\\.)"))));
    }

    // A read of a setting parses the file and writes nothing beside it, nor
    // in the folder where writes keep their copies (no copy of the keys it
    // holds, not even for a moment).
    void settingReadsWriteNothing()
    {
        testing::TempHome home;
        platform::setSuiteSetting(QStringLiteral("Database/Password"), QStringLiteral("12345678"));
        QVERIFY(platform::RegistryStore::setDefaultValue("DovettaDesktop", "Para\\iDir", QStringLiteral("/图片/x")));
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(platform::settingsFolder()).constData(),
                                    IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_DELETE | IN_ATTRIB) >= 0);
        const int copyWatch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(copyWatch >= 0);
        QVERIFY(!platform::settingsCopyFolder().isEmpty());
        QVERIFY(::inotify_add_watch(copyWatch, QFile::encodeName(platform::settingsCopyFolder()).constData(),
                                    IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_DELETE | IN_ATTRIB) >= 0);
        for (int i = 0; i < 100; ++i) {
            QCOMPARE(platform::suiteSetting(QStringLiteral("Database/Password"), QString()).toString(),
                     QStringLiteral("12345678"));
            QString v;
            QVERIFY(platform::RegistryStore::queryDefaultValue("DovettaDesktop", "Para\\iDir", &v));
            QCOMPARE(v, QStringLiteral("/图片/x"));
            QVERIFY(!platform::RegistryStore::queryDefaultValue("VeDar", "Parameter", &v));
        }
        char events[4096];
        const ssize_t n = ::read(watch, events, sizeof events);
        const int err = errno;
        ::close(watch);
        QCOMPARE(n, ssize_t(-1));
        QCOMPARE(err, EAGAIN);
        // Other programs may keep their copies there too: only this one's count.
        const QStringList copies = namesSeen(copyWatch).filter(
            QRegularExpression(QStringLiteral("^mosvel-settings-%1-").arg(QCoreApplication::applicationPid())));
        ::close(copyWatch);
        QCOMPARE(copies, QStringList());
    }

    // The temporaries killed writes left go at the next start of any
    // program (in the data folder and the folder of the last file chosen),
    // however new, with their journals; one whose writer still holds it, and
    // files that only look alike, stay.
    void temporariesOfKilledWritesGoAtStart()
    {
        testing::TempHome home;
        const QString data = platform::dataFolder();
        QTemporaryDir backups;
        const QStringList left = {data + "/.data.mdb.mosvel-tmp-k3x9q2", data + "/.data.mdb.mosvel-tmp-k3x9q2-journal",
                                  data + "/.Data001.MDB.mosvel-tmp-a1b2c3-journal",   // its temporary went already
                                  backups.filePath(".备份.DVT.mosvel-tmp-zz9911"),
                                  backups.filePath(".导出.xlsx.mosvel-tmp-000000")};
        const QStringList kept = {data + "/.Data002.MDB.mosvel-tmp-held00", data + "/.Data002.MDB.mosvel-tmp-held00-journal",
                                  data + "/.data.mdb.mosvel-tmp-ABC123", data + "/data.mdb.mosvel-tmp-k3x9q2",
                                  backups.filePath(".备份.DVT.mosvel-tmp-zz99"), backups.filePath("备份.DVT")};
        for (const QString &f : left + kept)
            QVERIFY(testing::writeFile(f, "copy"));
        const int held = ::open(QFile::encodeName(kept.first()).constData(), O_RDONLY);
        QVERIFY(held >= 0);
        const auto release = qScopeGuard([held] { ::close(held); });
        QVERIFY(::flock(held, LOCK_EX) == 0);
        SaveRegString(QStringLiteral("DovettaDesktop"), QStringLiteral("Para"), QStringLiteral("iDir"),
                      backups.filePath(QStringLiteral("备份.DVT")));
        StartGuard guard(QStringLiteral("MosvelTest"), false);
        QVERIFY(guard.acquire());
        for (const QString &f : left)
            QVERIFY2(!QFileInfo::exists(f), qPrintable(f));
        for (const QString &f : kept)
            QVERIFY2(QFileInfo::exists(f), qPrintable(f));
    }

    // The next write to a name removes what killed writes left beside that
    // name (not beside others), whoever writes it.
    void nextWriteRemovesLeftoversBesideItsName_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("staged file") << "staged file";
        QTest::newRow("database copy") << "database copy";
    }
    void nextWriteRemovesLeftoversBesideItsName()
    {
        QFETCH(QString, writer);
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("导出.DVT"));
        const QStringList left = {folder.filePath(".导出.DVT.mosvel-tmp-k3x9q2"),
                                  folder.filePath(".导出.DVT.mosvel-tmp-k3x9q2-journal"),
                                  folder.filePath(".导出.DVT.mosvel-tmp-a1b2c3-wal")};
        const QStringList kept = {folder.filePath(".其他.DVT.mosvel-tmp-k3x9q2"), folder.filePath("导出.DVT.k3x9q2")};
        for (const QString &f : left + kept)
            QVERIFY(testing::writeFile(f, "copy"));
        QString error;
        if (writer == QLatin1String("staged file")) {
            QVERIFY(platform::writeFileAtomically(path, "new", &error));
        } else {
            Connection c = OpenConnection();
            QVERIFY(c);
            QVERIFY2(platform::sql::copyDatabaseToFile(c->handle(), path, DatabaseKey(CurrentDb()), &error),
                     qPrintable(error));
        }
        QStringList expected = {QStringLiteral("导出.DVT")};
        for (const QString &f : kept)
            expected << QFileInfo(f).fileName();
        expected.sort();
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                 expected);
    }

    // A program killed at any moment of a setting's read or write leaves no
    // copy of the settings; what a write killed before its rename leaves
    // (the hidden temporary name) the next start removes, and the files stay
    // whole throughout.
    void killedSettingWorkLeavesNothingBehind()
    {
        testing::TempHome home;
        platform::setSuiteSetting(QStringLiteral("Database/Password"), QStringLiteral("start"));
        QVERIFY(platform::RegistryStore::setDefaultValue("DovettaDesktop", "Para\\iDir", QStringLiteral("/start")));
        const QStringList settingsFiles = {QStringLiteral("DovettaDesktop.ini"), QStringLiteral("Mosvel.ini")};
        auto leftovers = [&] {
            QStringList names = QDir(platform::settingsFolder())
                                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString &f : settingsFiles)
                names.removeAll(f);
            return names;
        };
        static const QRegularExpression unfinishedWrite(
            QStringLiteral("^\\.(Mosvel|DovettaDesktop)\\.ini\\.mosvel-tmp-[a-z0-9]{6}$"));
        auto runWorker = [](const QString &mode, QProcess &p) {
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--settings-worker"), mode});
            return p.waitForStarted(10000);
        };
        QRandomGenerator random(20261214);
        for (int round = 0; round < 40; ++round) {
            QProcess worker;
            QVERIFY(runWorker(QStringLiteral("work"), worker));
            const qint64 workerPid = worker.processId();
            // Killed once it is at work: anywhere in a read or a write.
            QVERIFY(worker.waitForReadyRead(10000));
            QThread::usleep(random.bounded(15000));
            ::kill(pid_t(workerPid), SIGKILL);
            QVERIFY(worker.waitForFinished(10000));
            for (const QString &name : leftovers())
                QVERIFY2(unfinishedWrite.match(name).hasMatch(), qPrintable(QStringLiteral("round %1 left %2").arg(round).arg(name)));
            QProcess start;
            QVERIFY(runWorker(QStringLiteral("start"), start));
            QVERIFY(start.waitForFinished(10000));
            QCOMPARE(start.exitCode(), 0);
            QCOMPARE(leftovers(), QStringList());
            QCOMPARE(settingsCopiesOf(workerPid), QStringList());
            QVERIFY(!platform::suiteSetting(QStringLiteral("Database/Password"), QString()).toString().isEmpty());
            QString v;
            QVERIFY(platform::RegistryStore::queryDefaultValue("DovettaDesktop", "Para\\iDir", &v));
            QVERIFY(v.startsWith(QLatin1Char('/')));
        }
    }

    // The copy a write killed half-way left where writes keep their copies
    // goes at the next start of any program; a copy of a process that still
    // runs (a write at work) stays.
    void startRemovesCopiesOfKilledWrites()
    {
        testing::TempHome home;
        const QString folder = platform::settingsCopyFolder();
        QVERIFY(!folder.isEmpty());
        QProcess ended;
        ended.start(QStringLiteral("/bin/true"));
        QVERIFY(ended.waitForStarted(10000));
        const qint64 endedPid = ended.processId();
        QVERIFY(ended.waitForFinished(10000));
        const QString killed = folder + QStringLiteral("/mosvel-settings-%1-Ab12Cd").arg(endedPid);
        const QString atWork = folder + QStringLiteral("/mosvel-settings-%1-Ef34Gh").arg(QCoreApplication::applicationPid());
        // The folder may be the machine's /dev/shm: nothing of the test stays there.
        const auto removeBoth = qScopeGuard([&] {
            QDir(killed).removeRecursively();
            QDir(atWork).removeRecursively();
        });
        for (const QString &copy : {killed, atWork}) {
            QVERIFY(QDir().mkdir(copy));
            QVERIFY(testing::writeFile(copy + QStringLiteral("/settings.ini"), "[Database]\nPassword=1\n"));
            QVERIFY(testing::writeFile(copy + QStringLiteral("/settings.ini.lock"), "1"));
        }
        QProcess start;
        start.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        start.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--settings-worker"), QStringLiteral("start")});
        QVERIFY(start.waitForFinished(10000));
        QCOMPARE(start.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(killed));
        QVERIFY(QFileInfo::exists(atWork + QStringLiteral("/settings.ini")));
    }

    // A file named outside the suite's folders that the kernel resolves
    // into the data folder (a relative link inside a linked folder, whose
    // text says otherwise, or a second mount of the folder) is never
    // written there by any writer, whatever the save's own checks said:
    // the database stays byte for byte, and nothing is left beside it.
    void writersNeverReachTheDataFolderByAnotherWay_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("way");
        for (const char *writer : {"staged file", "atomic write", "database copy"})
            for (const char *way : {"relative link in a linked folder", "second mount"})
                QTest::newRow(qPrintable(QStringLiteral("%1 through a %2").arg(QLatin1String(writer), QLatin1String(way))))
                    << QString::fromLatin1(writer) << QString::fromLatin1(way);
    }
    void writersNeverReachTheDataFolderByAnotherWay()
    {
        QFETCH(QString, writer);
        QFETCH(QString, way);
        const bool mounted = way == QLatin1String("second mount");
        if (mounted)
            MOSVEL_RUN_ROW_WITH_OWN_MOUNTS("writersNeverReachTheDataFolderByAnotherWay");
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        platform::sql::closeAllConnections();
        const QString database = platform::dataFile(QStringLiteral("data.mdb"));
        const QString docs = home.path() + QStringLiteral("/文档");
        QVERIFY(QDir().mkpath(docs));
        QString path;
        if (mounted) {
            const QString mountPoint = docs + QStringLiteral("/挂载");
            QVERIFY(QDir().mkpath(mountPoint));
            QVERIFY2(::mount(QFile::encodeName(platform::dataFolder()).constData(),
                             QFile::encodeName(mountPoint).constData(), nullptr, MS_BIND, nullptr)
                         == 0,
                     strerror(errno));
            path = mountPoint + QStringLiteral("/data.mdb");
        } else {
            const QString inner = platform::dataFile(QStringLiteral("子文件夹"));
            QVERIFY(QDir().mkpath(inner));
            QVERIFY(QFile::link(inner, docs + QStringLiteral("/链接夹")));
            QVERIFY(::symlink("../data.mdb", QFile::encodeName(inner + QStringLiteral("/名单.csv")).constData()) == 0);
            path = docs + QStringLiteral("/链接夹/名单.csv");
        }
        const auto unmount = qScopeGuard([&] {
            if (mounted)
                ::umount2(QFile::encodeName(docs + QStringLiteral("/挂载")).constData(), MNT_DETACH);
        });
        const QByteArray before = platform::readOwnFile(database, 1 << 26).data;
        QVERIFY(!before.isEmpty());
        const QStringList entries = QDir(platform::dataFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        QString error;
        bool written = false;
        if (writer == QLatin1String("staged file")) {
            platform::StagedFile file(path);
            written = file.write("名字,电话\n", &error) && file.commit(&error);
        } else if (writer == QLatin1String("atomic write")) {
            written = platform::writeFileAtomically(path, "名字,电话\n", &error);
        } else {
            const auto source = platform::sql::ReadOnlyDatabase::open(database, DatabaseKey(SharedDb()), &error);
            QVERIFY2(source, qPrintable(error));
            written = platform::sql::copyDatabaseToFile(source->handle(), path, DatabaseKey(SharedDb()), &error);
        }
        QVERIFY(!written);
        QVERIFY2(error.contains(QStringLiteral("不能保存到这里")), qPrintable(error));
        QCOMPARE(platform::readOwnFile(database, 1 << 26).data, before);
        QCOMPARE(QDir(platform::dataFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), entries);
    }

    // A copy of a database (the planner's 另存, bookkeeping's book copies)
    // killed while it writes leaves its marked temporary, and the engine's
    // journal, in the user's folder: the next start of any program removes
    // them, wherever that folder is. A program killed while it asks leaves
    // its closing word in the data folder: the next start removes it, and
    // keeps the word of a program still running.
    void nextStartRemovesWhatKilledCopiesLeft()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        {
            // Big enough that the copy is seen under way.
            Connection c = OpenConnection();
            QVERIFY(c);
            QVERIFY(c->exec(QStringLiteral("CREATE TABLE 大表 (x TEXT)")).ok);
            QVERIFY(c->exec(QStringLiteral("BEGIN IMMEDIATE")).ok);
            const QString text(20000, QLatin1Char('x'));
            for (int i = 0; i < 1500; ++i)
                QVERIFY(c->exec(QStringLiteral("INSERT INTO 大表 VALUES (?)"), {text}).ok);
            QVERIFY(c->exec(QStringLiteral("COMMIT")).ok);
        }
        platform::sql::closeAllConnections();
        QTemporaryDir docs;
        const QString target = docs.filePath(QStringLiteral("账本备份.dat"));
        QVERIFY(testing::writeFile(target, "the user's older copy"));
        const QStringList before = QDir(docs.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const auto underWay = [&] {
            const QStringList now = QDir(docs.path()).entryList(QDir::Files | QDir::Hidden);
            for (const QString &name : now)
                if (name.contains(QStringLiteral(".mosvel-tmp-")) && QFileInfo(docs.filePath(name)).size() > 0)
                    return true;
            return false;
        };
        QProcess copy;
        copy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--settings-worker"), QStringLiteral("copy"), target});
        QVERIFY(copy.waitForStarted(10000));
        QElapsedTimer waited;
        waited.start();
        while (!underWay() && copy.state() == QProcess::Running && waited.elapsed() < 120000)
            QThread::usleep(200);
        QVERIFY2(underWay(), "the copy was not seen under way");
        ::kill(pid_t(copy.processId()), SIGKILL);
        QVERIFY(copy.waitForFinished(10000));
        QVERIFY(QDir(docs.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) != before);

        // A closing word of a program that ended, and one of a program at work.
        QProcess ended;
        ended.start(QStringLiteral("/bin/true"));
        QVERIFY(ended.waitForStarted(10000));
        const qint64 endedPid = ended.processId();
        QVERIFY(ended.waitForFinished(10000));
        const QString endedWord = platform::dataFile(QStringLiteral("closing-%1").arg(endedPid));
        const QString liveWord = platform::dataFile(QStringLiteral("closing-%1").arg(QCoreApplication::applicationPid()));
        QVERIFY(platform::writeOwnFile(endedWord, "asking"));
        QVERIFY(platform::writeOwnFile(liveWord, "asking"));

        QProcess start;
        start.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        start.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--settings-worker"), QStringLiteral("start")});
        QVERIFY(start.waitForFinished(60000));
        QCOMPARE(start.exitCode(), 0);
        QCOMPARE(QDir(docs.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        QCOMPARE(testing::standingAt(target).contains(QStringLiteral("a file")), true);
        QVERIFY(!QFileInfo::exists(endedWord));
        QVERIFY(QFileInfo::exists(liveWord));
        QFile::remove(liveWord);
    }

    // A start removes only what the suite's writers leave: the marked
    // temporaries no writer holds, with their journals, and of older
    // versions' shapes only those made from the suite's own file names.
    // The user's hidden files in the data and settings folders (an editor's
    // swap file beside Mosvel.ini, exports and a book named there) stay.
    void startRemovesOnlyWhatTheSuiteLeft_data()
    {
        QTest::addColumn<QString>("folder"); // "data" or "settings"
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("removed");
        QTest::newRow("editor's swap file of the settings") << "settings" << ".Mosvel.ini.swp" << false;
        QTest::newRow("editor's second swap file") << "settings" << ".Mosvel.ini.swo" << false;
        QTest::newRow("user's workbook") << "data" << ".backup.xlsx" << false;
        QTest::newRow("user's export") << "data" << ".计划.csv" << false;
        QTest::newRow("user's picture") << "data" << ".photo.jpg" << false;
        QTest::newRow("user's notes") << "data" << ".notes.txt" << false;
        QTest::newRow("a book named so") << "data" << ".账本.dat" << false;
        QTest::newRow("older shape of a user's name") << "data" << ".报告.xlsx.k3x9q2" << false;
        QTest::newRow("marked temporary") << "data" << ".data.mdb.mosvel-tmp-k3x9q2" << true;
        QTest::newRow("marked temporary's journal") << "data" << ".导出.Pro.mosvel-tmp-a1b2c3-journal" << true;
        QTest::newRow("marked settings temporary") << "settings" << ".Mosvel.ini.mosvel-tmp-a1b2c3" << true;
        QTest::newRow("older shape of the planner's settings") << "data" << ".PAR.DAT.k3x9q2" << true;
        QTest::newRow("older shape of a settings file") << "settings" << ".VeDar.ini.0a1b2c" << true;
    }
    void startRemovesOnlyWhatTheSuiteLeft()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(bool, removed);
        testing::TempHome home;
        const QString dir = folder == QLatin1String("data") ? platform::dataFolder() : platform::settingsFolder();
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + QLatin1Char('/') + name;
        QVERIFY(testing::writeFile(path, "the user's"));
        QProcess start;
        start.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        start.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--settings-worker"), QStringLiteral("start")});
        QVERIFY(start.waitForFinished(60000));
        QCOMPARE(start.exitCode(), 0);
        QCOMPARE(!QFileInfo::exists(path), removed);
    }

    // What a killed write left is removed at the start; a write at work
    // (its temporary name still locked by its writer) is left alone.
    void startRemovesOnlyUnfinishedWrites()
    {
        testing::TempHome home;
        const QString folder = platform::settingsFolder();
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/.settings-Ab12Cd")));
        QVERIFY(testing::writeFile(folder + QStringLiteral("/.settings-Ab12Cd/copy.ini"), "[Database]\nPassword=1\n"));
        QVERIFY(testing::writeFile(folder + QStringLiteral("/.Mosvel.ini.k3x9q2"), "left"));
        QVERIFY(testing::writeFile(folder + QStringLiteral("/.Mosvel.ini.a1b2c3"), "at work"));
        QVERIFY(testing::writeFile(folder + QStringLiteral("/Mosvel.ini"), "[General]\n"));
        const int atWork = ::open(QFile::encodeName(folder + QStringLiteral("/.Mosvel.ini.a1b2c3")).constData(), O_RDONLY);
        QVERIFY(atWork >= 0);
        QVERIFY(::flock(atWork, LOCK_EX) == 0);
        QCOMPARE(platform::removeUnfinishedWrites(folder, IsOwnSettingsFileName), 2);
        ::close(atWork);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({QStringLiteral(".Mosvel.ini.a1b2c3"), QStringLiteral("Mosvel.ini")}));
    }

    // Something planted at the shared database's name: never opened or
    // written through; "无法建立数据库连接！" says what stands there, and a
    // file a link leads to stays byte for byte as it was.
    void plantedThingsAtTheDatabaseName_data()
    {
        QTest::addColumn<QString>("planted"); // link, pipe, folder, garbage, wal link
        QTest::addColumn<QString>("reason");
        QTest::newRow("link") << "link" << "符号链接";
        QTest::newRow("link to the log") << "wal link" << "符号链接";
        QTest::newRow("pipe") << "pipe" << "命名管道";
        QTest::newRow("folder") << "folder" << "文件夹";
        QTest::newRow("not a database") << "garbage" << "不是本软件的数据库";
    }
    void plantedThingsAtTheDatabaseName()
    {
        QFETCH(QString, planted);
        QFETCH(QString, reason);
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        platform::sql::closeAllConnections();
        const QString name = home.file(QStringLiteral("data.mdb"));
        const QString outside = home.path() + QStringLiteral("/outside.mdb");
        QVERIFY(QFile::rename(name, outside));
        const QByteArray before = platform::readOwnFile(outside, 1 << 26).data;
        QVERIFY(!before.isEmpty());
        if (planted == "garbage") {
            QVERIFY(testing::writeFile(name, QByteArray(8192, 'x')));
        } else if (planted == "wal link") {
            QVERIFY(QFile::copy(outside, name));
            QVERIFY(testing::plantAt(name + QStringLiteral("-wal"), "link", outside));
        } else {
            QVERIFY(testing::plantAt(name, planted, outside));
        }
        testing::MessageRecorder messages;
        QString error;
        bool ensured = true;
        Connection c;
        QVERIFY(testing::returnsWithin(1000, [&] {
            ensured = EnsureSharedDatabase(&error);
            c = OpenConnection();
        }, name));
        QVERIFY(!ensured);
        QVERIFY(!c);
        QVERIFY2(error.contains(reason), qPrintable(error));
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY2(messages.texts.first().startsWith(QStringLiteral("无法建立数据库连接！\n"))
                     && messages.texts.first().contains(reason),
                 qPrintable(messages.texts.first()));
        // Also for the hub's idle work, which opens the same way.
        QVERIFY(!OpenConnection(true));
        QCOMPARE(platform::readOwnFile(outside, 1 << 26).data, before);
    }

    void sharedFolderIsLeftAlone()
    {
        // A data folder pointed at a shared folder must not close it to others.
        QTemporaryDir dir;
        Env env;
        const QString shared = dir.filePath("shared");
        QVERIFY(QDir().mkpath(shared));
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
        QFile other(shared + "/someone-elses.txt");
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        QVERIFY(::chmod(QFile::encodeName(other.fileName()).constData(), 0644) == 0);
        env.set("MOSVEL_HOME", shared);
        QCOMPARE(platform::dataFolder(), shared);
        QCOMPARE(modeOf(shared), 01777);
        QCOMPARE(modeOf(other.fileName()), 0644);
    }
};

// Run as a helper by killedSettingWorkLeavesNothingBehind: "start" starts
// as a program does and ends; "work" reads and writes settings until killed,
// saying so once it is at work; "copy <file>" copies the shared database there.
static int settingsWorker(const QByteArray &mode, const QString &target)
{
    platform::dataFolder();
    if (mode == "copy") {
        // A copy of the shared database to the target, as the planner's
        // 另存 and bookkeeping's book copies make theirs.
        Connection c = OpenConnection();
        QString error;
        return c && platform::sql::copyDatabaseToFile(c->handle(), target, DatabaseKey(SharedDb()), &error) ? 0 : 1;
    }
    if (mode != "work") {
        RemoveStaleCopies();
        return 0;
    }
    for (int i = 0;; ++i) {
        platform::setSuiteSetting(QStringLiteral("Database/Password"), QString::number(i));
        platform::suiteSetting(QStringLiteral("Database/Password"), QString());
        platform::RegistryStore::setDefaultValue("DovettaDesktop", "Para\\iDir", QStringLiteral("/%1").arg(i));
        QString v;
        platform::RegistryStore::queryDefaultValue("DovettaDesktop", "Para\\iDir", &v);
        if (i == 0) {
            std::fputs("at work\n", stdout);
            std::fflush(stdout);
        }
    }
}

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--settings-worker") == 0) {
        QCoreApplication app(argc, argv);
        return settingsWorker(argv[2], argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString());
    }
    QCoreApplication app(argc, argv);
    TstPrivateFiles test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_privatefiles.moc"
