// Settings writes where the folders a write works in do not take its copy
// (read-only, full, on disk), and beside a program of another process view
// that removes the copies of killed writes: every value is kept, and a write
// that cannot be made at all is told to the user once, naming the file and
// why. The conditions are made in namespaces of a worker's own (a tmpfs
// mounted over /dev/shm or the runtime folder, an ordinary user), so the
// machine's folders are never touched.
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kRoot[] = "MosvelPicBatch";
const char kPath[] = "Transparent\\PicDColor";

QString storedTolerance()
{
    QString v;
    return platform::RegistryStore::queryDefaultValue(kRoot, kPath, &v) ? v : QStringLiteral("<absent>");
}

// What a worker did: how many of its writes went through, and what it told
// its user (the notices, one a line).
struct WorkerRun {
    bool ran = false;
    int written = -1;
    QStringList notices;
    QString output;
};

// The options of unshare that give a worker its view: "mounts", a mount
// namespace of its own where it may mount over folders; "user", an ordinary
// user (only the superuser's run needs one; nothing for an ordinary run).
QStringList viewOptions(const QString &view)
{
    if (view == QLatin1String("mounts"))
        return {"--user", "--map-root-user", "--mount"};
    if (::geteuid() != 0)
        return {};
    return {"--user", "--map-user=1000", "--map-group=1000"};
}

// Whether unshare can give that view here (a container may refuse it).
bool viewAvailable(const QStringList &options)
{
    if (options.isEmpty())
        return true;
    QProcess p;
    p.start(QStringLiteral("unshare"), options + QStringList{QStringLiteral("true")});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Runs this program as a worker that writes the value to two settings
// files, after the shell lines in setup have made its conditions.
WorkerRun runWriter(const QString &view, const QString &setup, const QString &value)
{
    const QStringList options = viewOptions(view);
    const QStringList worker = {QStringLiteral("--worker"), QStringLiteral("write"), value};
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (options.isEmpty()) {
        p.start(QCoreApplication::applicationFilePath(), worker);
    } else {
        const QString script = setup.isEmpty() ? QStringLiteral("exec \"$0\" \"$@\"")
                                               : QStringLiteral("%1 && exec \"$0\" \"$@\"").arg(setup);
        p.start(QStringLiteral("unshare"),
                options + QStringList{QStringLiteral("sh"), QStringLiteral("-c"), script, QCoreApplication::applicationFilePath()}
                    + worker);
    }
    WorkerRun run;
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return run;
    run.output = QString::fromUtf8(p.readAllStandardOutput());
    run.ran = p.exitCode() == 0;
    for (const QString &line : run.output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("written ")))
            run.written = line.mid(8).toInt();
        else if (line.startsWith(QLatin1String("notice ")))
            run.notices << line.mid(7).replace(QLatin1String("\\n"), QLatin1String("\n"));
    }
    return run;
}

QStringList settingsFolderEntries()
{
    return QDir(platform::settingsFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A tmpfs of one page mounted over a folder, filled so that no file more fits.
QString fullTmpfsOver(const QString &folderVariable, const char *mode)
{
    return QStringLiteral("mount -t tmpfs -o size=4k,mode=%2 none \"%1\" && { head -c 65536 /dev/zero > \"%1/fill\" "
                          "2>/dev/null; true; }")
        .arg(folderVariable, QLatin1String(mode));
}

} // namespace

class TstSettingCopies : public QObject {
    Q_OBJECT
private slots:
    void writeKeptWhereNoMemoryFolderTakesTheCopy_data();
    void writeKeptWhereNoMemoryFolderTakesTheCopy();
    void unsavedSettingIsToldOnce_data();
    void unsavedSettingIsToldOnce();
    void copyOfALiveWriterIsNeverTakenAway();
};

void TstSettingCopies::writeKeptWhereNoMemoryFolderTakesTheCopy_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("runtimeFolder"); // XDG_RUNTIME_DIR set (TempHome's, on disk unless mounted over)
    const QString readOnlyShm = QStringLiteral("mount -t tmpfs -o ro,mode=1777 none /dev/shm");
    const QString fullShm = fullTmpfsOver(QStringLiteral("/dev/shm"), "1777");
    const QString fullRuntime = fullTmpfsOver(QStringLiteral("$XDG_RUNTIME_DIR"), "0700");
    QTest::newRow("/dev/shm read-only, runtime folder on disk") << readOnlyShm << true;
    QTest::newRow("/dev/shm full, runtime folder on disk") << fullShm << true;
    QTest::newRow("/dev/shm read-only, no runtime folder") << readOnlyShm << false;
    QTest::newRow("runtime folder full") << fullRuntime << true;
    QTest::newRow("runtime folder and /dev/shm full") << fullRuntime + QStringLiteral(" && ") + fullShm << true;
}

// Imaging's 透明色过渡区 answered 88: kept, and read back by the next start.
void TstSettingCopies::writeKeptWhereNoMemoryFolderTakesTheCopy()
{
    QFETCH(QString, setup);
    QFETCH(bool, runtimeFolder);
    const QStringList options = viewOptions(QStringLiteral("mounts"));
    if (!viewAvailable(options))
        MOSVEL_E2E_REQUIRE(false, "needs a user and mount namespace of its own (unshare --user --mount)");
    testing::TempHome home;
    if (!runtimeFolder)
        qunsetenv("XDG_RUNTIME_DIR");
    QVERIFY(platform::RegistryStore::setDefaultValue(kRoot, kPath, QStringLiteral("60")));
    const WorkerRun run = runWriter(QStringLiteral("mounts"), setup, QStringLiteral("88"));
    QVERIFY2(run.ran, qPrintable(run.output));
    QCOMPARE(run.notices, QStringList());
    QCOMPARE(run.written, 2);
    QCOMPARE(storedTolerance(), QStringLiteral("88"));
    QCOMPARE(platform::suiteSetting(QStringLiteral("Hub/ToolCloseWaitMs"), 0).toInt(), 88);
    // The copy went with the write: only the settings files stand there.
    QCOMPARE(settingsFolderEntries(), QStringList({QStringLiteral("Mosvel.ini"), QStringLiteral("MosvelPicBatch.ini")}));
}

void TstSettingCopies::unsavedSettingIsToldOnce_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("setup"); // "$S" is the settings folder
    QTest::addColumn<QString>("reason");
    QTest::newRow("settings folder read-only, an ordinary user") << "user" << "" << "没有修改权限";
    QTest::newRow("settings folder on a read-only mount")
        << "mounts" << R"(mount --bind "$S" "$S" && mount -o remount,bind,ro "$S")" << "没有修改权限";
    // The files are put back on a small tmpfs that they and a filler fill.
    QTest::newRow("settings folder full")
        << "mounts"
        << R"(keep=$(mktemp -d) && cp -a "$S/." "$keep" && mount -t tmpfs -o size=12k,mode=0700 none "$S" )"
           R"(&& cp -a "$keep/." "$S" && { head -c 65536 /dev/zero > "$S/fill" 2>/dev/null; true; } && rm -rf "$keep")"
        << "磁盘空间不足";
}

// Two writes to two files that cannot be made: the user hears it once,
// with the first file's name and the reason; both files keep their values.
void TstSettingCopies::unsavedSettingIsToldOnce()
{
    QFETCH(QString, view);
    QFETCH(QString, setup);
    QFETCH(QString, reason);
    if (!viewAvailable(viewOptions(view)))
        MOSVEL_E2E_REQUIRE(false, "needs a user namespace of its own (unshare --user)");
    testing::TempHome home;
    QVERIFY(platform::RegistryStore::setDefaultValue(kRoot, kPath, QStringLiteral("60")));
    QVERIFY(platform::setSuiteSetting(QStringLiteral("Hub/ToolCloseWaitMs"), 60));
    const QByteArray folder = QFile::encodeName(platform::settingsFolder());
    qputenv("S", folder);
    const auto restore = qScopeGuard([&] {
        ::chmod(folder.constData(), 0700);
        qunsetenv("S");
    });
    if (view == QLatin1String("user"))
        QVERIFY(::chmod(folder.constData(), 0500) == 0);
    const WorkerRun run = runWriter(view, setup, QStringLiteral("88"));
    QVERIFY2(run.ran, qPrintable(run.output));
    QCOMPARE(run.written, 0);
    const QString file = QDir::toNativeSeparators(platform::RegistryStore::fileOf(kRoot));
    QCOMPARE(run.notices, QStringList{QStringLiteral("不能保存设置，%1：%2\n修改的设置只在本次运行中有效。").arg(reason, file)});
    QCOMPARE(storedTolerance(), QStringLiteral("60"));
    QCOMPARE(platform::suiteSetting(QStringLiteral("Hub/ToolCloseWaitMs"), 0).toInt(), 60);
    if (view == QLatin1String("user"))
        QCOMPARE(settingsFolderEntries(), QStringList({QStringLiteral("Mosvel.ini"), QStringLiteral("MosvelPicBatch.ini")}));
}

// A program of another process view sharing /dev/shm (a container, a test
// in a namespace of its own) removes the copies of writes whose process it
// cannot see, over and over, while a program writes: none of the writes is
// lost, and the copy a killed write left still goes. Both run on a /dev/shm
// of their own, so the cleaner touches nothing of the machine's.
void TstSettingCopies::copyOfALiveWriterIsNeverTakenAway()
{
    const QStringList options = viewOptions(QStringLiteral("mounts"));
    if (!viewAvailable(options + QStringList{"--pid", "--fork", "--mount-proc"}))
        MOSVEL_E2E_REQUIRE(false, "needs a process view of its own (unshare --user --mount --pid)");
    testing::TempHome home; // its runtime folder is on disk: the copies go to /dev/shm
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QStringLiteral("unshare"),
                 options + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                       QStringLiteral("mount -t tmpfs -o mode=1777 none /dev/shm && exec \"$0\" \"$@\""),
                                       QCoreApplication::applicationFilePath(), QStringLiteral("--worker"),
                                       QStringLiteral("race"), home.path()});
    QVERIFY(writer.waitForFinished(240000));
    const QString output = QString::fromUtf8(writer.readAllStandardOutput());
    QCOMPARE(writer.exitCode(), 0);
    QVERIFY2(output.contains(QLatin1String("killed copy removed\n")), qPrintable(output));
    QVERIFY2(output.contains(QLatin1String("lost 0 of 2500\n")), qPrintable(output));
}

namespace {

// The writer of copyOfALiveWriterIsNeverTakenAway, on its own /dev/shm:
// starts the cleaner in a process view of its own and writes.
int raceWorker(const QString &work)
{
    if (platform::settingsCopyFolder() != QLatin1String("/dev/shm"))
        return 3;
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"));
    if (!ended.waitForStarted(10000))
        return 4;
    const QString killed = QStringLiteral("/dev/shm/mosvel-settings-%1-Zq81Wx").arg(ended.processId());
    ended.waitForFinished(10000);
    QDir().mkdir(killed);
    const QString stop = work + QStringLiteral("/stop");
    QProcess cleaner;
    cleaner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    cleaner.start(QStringLiteral("unshare"),
                  {QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("--mount-proc"),
                   QStringLiteral("--kill-child"), QCoreApplication::applicationFilePath(), QStringLiteral("--worker"),
                   QStringLiteral("clean"), stop});
    if (!cleaner.waitForReadyRead(10000))
        return 5;
    QDeadlineTimer gone(10000);
    while (QFileInfo::exists(killed) && !gone.hasExpired())
        QThread::msleep(10);
    if (!QFileInfo::exists(killed))
        std::printf("killed copy removed\n");
    int lost = 0;
    const int writes = 2500;
    for (int i = 0; i < writes; ++i) {
        const QString value = QString::number(i);
        if (!platform::RegistryStore::setDefaultValue(kRoot, kPath, value) || storedTolerance() != value)
            ++lost;
    }
    const bool cleaning = cleaner.state() == QProcess::Running; // it cleaned all along
    testing::writeFile(stop, "stop");
    if (!cleaner.waitForFinished(10000))
        cleaner.kill();
    std::printf("lost %d of %d\n", lost, writes);
    return cleaning ? 0 : 6;
}

} // namespace

// The workers: "write <value>" writes the value to imaging's tolerance and
// to the suite's settings, printing what it tells its user and how many
// writes went through; "clean <stop file>" removes the copies of killed
// writes over and over until the stop file appears.
static int worker(const QByteArray &mode, const QString &argument)
{
    if (mode == "write") {
        platform::setSettingsNoticeHandler([](const QString &text) {
            std::printf("notice %s\n", qUtf8Printable(QString(text).replace(QLatin1Char('\n'), QLatin1String("\\n"))));
            std::fflush(stdout);
        });
        int written = 0;
        written += platform::RegistryStore::setDefaultValue(kRoot, kPath, argument) ? 1 : 0;
        written += platform::setSuiteSetting(QStringLiteral("Hub/ToolCloseWaitMs"), argument.toInt()) ? 1 : 0;
        std::printf("written %d\n", written);
        return 0;
    }
    if (mode == "race")
        return raceWorker(argument);
    if (mode == "clean") {
        std::printf("cleaning\n");
        std::fflush(stdout);
        for (int i = 0; i < 1000000; ++i) {
            platform::removeKilledSettingsCopies();
            if (i % 64 == 0 && QFileInfo::exists(argument))
                return 0;
        }
        return 0;
    }
    return 2;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--worker") == 0)
        return worker(argv[2], QString::fromLocal8Bit(argv[3]));
    TstSettingCopies test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingcopies.moc"
