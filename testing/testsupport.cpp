/*
 * Gives the suite's tests their shared helpers. TempHome points four variables at a temporary
 * folder and reopens the shared database there; when it ends, it closes connections, kills
 * processes whose environment still names that home, and restores the variables. MessageRecorder
 * and ShownMessages each replace the message handler for their lifetime and put the previous one
 * back on destruction. The file helpers plant links, pipes, sockets, devices and mounts where a
 * save may land, and standingAt and exportedContent describe what is on disk so a test can compare
 * before and after. returnsWithin and returnsWithoutWaiting free work stuck opening a pipe by
 * briefly opening its write end, and the child-process helpers rerun one test row as user nobody
 * or in a private mount namespace.
 */
#include "testsupport.h"

#include "common/database.h"
#include "platform/folders.h"
#include "platform/processes.h"
#include "platform/sqldb.h"
#include "platform/workbook.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace testing {
namespace {
// The variables TempHome saves on construction and restores on destruction; the constructor sets
// each of them, so a name left out here would keep the temporary path after the test.
const char *kVars[] = {"MOSVEL_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME"};

// The processes other than this one whose environment names this data folder:
// programs a test started, and the tools those started in turn.
QList<qint64> processesUsingHome(const QString &home)
{
    // Compared as a whole NUL-separated entry, so a home that is a prefix of another (/tmp/x and
    // /tmp/xy) does not match.
    const QByteArray wanted = "MOSVEL_HOME=" + home.toUtf8();
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        // Non-numeric /proc entries such as "self" fail the conversion; this process carries the
        // same variable and is skipped so it never kills itself.
        if (!isPid || pid == QCoreApplication::applicationPid())
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        // A process that has already ended, or whose environ cannot be opened, is simply not
        // listed.
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(wanted))
            found << pid;
    }
    return found;
}

// Ends what still runs on a data folder that is about to go: a program left
// behind by a failed test would otherwise hold its windows on the display
// that the next tests use.
void endProgramsUsing(const QString &home)
{
    // Kills once, then polls every 20 ms until none is left or 5 s pass; the list is read again
    // each time, so processes started meanwhile are waited for too, though not killed.
    QList<qint64> left = processesUsingHome(home);
    for (qint64 pid : left)
        platform::killProcess(pid);
    QElapsedTimer waited;
    waited.start();
    while (!left.isEmpty() && waited.elapsed() < 5000) {
        QThread::msleep(20);
        left = processesUsingHome(home);
    }
}
} // namespace

TempHome::TempHome()
{
    // qgetenv gives a null array for an unset variable, which the destructor uses to unset it
    // again rather than set it to an empty value.
    for (const char *v : kVars)
        m_saved.append({v, qgetenv(v)});
    QDir d(m_dir.path());
    d.mkpath("home");
    d.mkpath("config");
    d.mkpath("runtime");
    d.mkpath("data");
    // Owner-only (0700), the mode Qt expects of a runtime directory; wider permissions draw a
    // warning from Qt.
    QFile::setPermissions(m_dir.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ExeOwner);
    qputenv("MOSVEL_HOME", home().toUtf8());
    qputenv("XDG_CONFIG_HOME", config().toUtf8());
    qputenv("XDG_RUNTIME_DIR", (m_dir.path() + "/runtime").toUtf8());
    qputenv("XDG_DATA_HOME", (m_dir.path() + "/data").toUtf8());
    // Connections opened under the previous home are closed before the current database is reset,
    // so none of them stays in use.
    platform::sql::closeAllConnections();
    mosvel::SetCurrentDb(mosvel::SharedDb());
}

TempHome::~TempHome()
{
    // Members are destroyed after this body, so the temporary folder still exists while
    // connections close and leftover programs are ended.
    platform::sql::closeAllConnections();
    endProgramsUsing(home());
    for (const auto &p : m_saved) {
        if (p.second.isNull())
            qunsetenv(p.first.constData());
        else
            qputenv(p.first.constData(), p.second);
    }
}

bool TempHome::makeSharedDatabase()
{
    QString error;
    const bool ok = mosvel::EnsureSharedDatabase(&error);
    if (!ok)
        qWarning() << "cannot create data.mdb:" << error;
    // The current database is reset whether or not creation succeeded.
    mosvel::SetCurrentDb(mosvel::SharedDb());
    return ok;
}

MessageRecorder::MessageRecorder()
{
    // Each text is recorded and answers are taken from the queue in order; with the queue empty,
    // yes/no questions get Yes and everything else gets Ok. For example, answers {No} followed by
    // two YesNo boxes give No, then Yes.
    m_previous = mosvel::SetMessageHandler([this](const QString &text, mosvel::MsgButtons b, const QString &) {
        texts << text;
        if (!answers.isEmpty())
            return answers.takeFirst();
        return (b == mosvel::MsgButtons::YesNo || b == mosvel::MsgButtons::YesNoCancel) ? mosvel::MsgResult::Yes
                                                                                      : mosvel::MsgResult::Ok;
    });
}

MessageRecorder::~MessageRecorder()
{
    // Restores the handler that was in place before, so recorders and ShownMessages must end in
    // the reverse order of their creation.
    mosvel::SetMessageHandler(m_previous);
}

QString shownMessageText(const QMessageBox &box)
{
    // Finds the label that holds the box's text and returns its accessible name, the text as the
    // label renders it; the fallback string makes a missing label show up in a comparison.
    for (QLabel *label : box.findChildren<QLabel *>())
        if (label->text() == box.text())
            if (QAccessibleInterface *shown = QAccessible::queryAccessibleInterface(label))
                return shown->text(QAccessible::Name);
    return QStringLiteral("<no label holds the box's text>");
}

ShownMessages::ShownMessages()
    : m_previous(mosvel::SetMessageHandler(nullptr))
{
    // Installed on the application object, so it sees the events of every object, including each
    // QMessageBox as it is shown.
    qApp->installEventFilter(this);
}

ShownMessages::~ShownMessages()
{
    qApp->removeEventFilter(this);
    mosvel::SetMessageHandler(m_previous);
}

bool ShownMessages::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show)
        if (auto *box = qobject_cast<QMessageBox *>(watched)) {
            // Read once the box has been laid out and its question loop runs.
            QPointer<QMessageBox> shown(box);
            QMetaObject::invokeMethod(
                this, [this, shown] { readAndAnswer(shown); }, Qt::QueuedConnection);
        }
    // Never consumes the event, so the box shows as usual.
    return false;
}

void ShownMessages::readAndAnswer(QMessageBox *box)
{
    // A box that is already gone or hidden is left alone.
    if (!box || !box->isVisible())
        return;
    texts << shownMessageText(*box);
    // The default button first, else the first button; a box with no buttons has its text read but
    // is not answered.
    QAbstractButton *answer = box->defaultButton();
    if (!answer && !box->buttons().isEmpty())
        answer = box->buttons().first();
    if (answer)
        answer->click();
}

void addUnsavedEditorCloseRows(const char *refusal)
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<mosvel::MsgResult>("answer");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<bool>("editorStays");
    // Three answers for each way: Yes stores one row and closes the editor, No stores nothing and
    // closes it, Cancel keeps it open.
    const struct {
        const char *name;
        mosvel::MsgResult answer;
        qint64 stored;
        bool stays;
    } answers[] = {{"是", mosvel::MsgResult::Yes, 1, false},
                   {"否", mosvel::MsgResult::No, 0, false},
                   {"取消", mosvel::MsgResult::Cancel, 0, true}};
    const char *const ways[] = {"close box", "list close", "SIGTERM"};
    // Nine ordinary rows (three ways times three answers), named for example "close box, 否", then
    // three refused-save rows: twelve in all.
    for (const char *way : ways)
        for (const auto &a : answers)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(way), QString::fromUtf8(a.name))))
                << QString::fromLatin1(way) << a.answer << false << a.stored << a.stays;
    // A refused save answers Yes yet expects nothing stored and the editor still open.
    for (const char *way : ways)
        QTest::newRow(qPrintable(QStringLiteral("%1, 是, %2").arg(QLatin1String(way), QLatin1String(refusal))))
            << QString::fromLatin1(way) << mosvel::MsgResult::Yes << true << qint64(0) << true;
}

bool EventLoopRunsFor(int ms)
{
    // Only the timer passes this code to exit, so a return of 77 means the full time ran; any
    // other value means something else ended the loop first.
    constexpr int kRanOn = 77;
    // The timer is destroyed on return, so a loop that ended early leaves no pending timeout to
    // end a later loop.
    QTimer ranOn;
    ranOn.setSingleShot(true);
    QObject::connect(&ranOn, &QTimer::timeout, [] { QCoreApplication::exit(kRanOn); });
    ranOn.start(ms);
    return QCoreApplication::exec() == kRanOn;
}

QString programFolder()
{
    const QString given = qEnvironmentVariable("MOSVEL_PROGRAM_DIR");
    // Without an application object there is no applicationDirPath, so the variable is returned as
    // is, even when empty.
    if (!given.isEmpty() || !QCoreApplication::instance())
        return given;
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")).absolutePath();
}

bool copyProgramFolder(const QString &to, const QStringList &leftOut)
{
    const QDir from(programFolder());
    // An empty path would make QDir refer to the current directory, hence the separate check for
    // emptiness.
    if (programFolder().isEmpty() || !from.exists())
        return false;
    // Files only, recursively; folders are made as files need them, so empty folders are not
    // copied.
    QDirIterator it(from.path(), QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString relative = from.relativeFilePath(source);
        // leftOut is compared with the path relative to the program folder, for example
        // "plugins/x.so".
        if (leftOut.contains(relative))
            continue;
        const QString target = QDir(to).filePath(relative);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            return false;
        // A hard link shares the file without copying; when it fails, for instance across file
        // systems, a byte copy is tried. An existing target makes both fail.
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0
            && !QFile::copy(source, target))
            return false;
    }
    return true;
}

QByteArray runPython(const QString &script, const QStringList &args)
{
    QProcess p;
    // The arguments follow "-c script", so the script sees them as sys.argv[1:].
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    // A run that passes 60 s or exits non-zero gives an empty result.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return QByteArray();
    }
    return p.readAllStandardOutput();
}

QList<QPointer<QWidget>> otherTopLevels(const QWidget *keep)
{
    QList<QPointer<QWidget>> others;
    // QPointer lets the caller skip widgets that are deleted with the main window before their
    // turn.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != keep && !w->parentWidget())
            others << w;
    return others;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Truncates an existing file; after a short write the result is false, but the file keeps what
    // was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool plantAt(const QString &path, const QString &what, const QString &linkTarget)
{
    const QByteArray name = QFile::encodeName(path);
    // symlink, mkfifo and mkdir all fail on an existing path; an unknown kind returns false
    // without touching the disk.
    if (what == QLatin1String("link"))
        return ::symlink(QFile::encodeName(linkTarget).constData(), name.constData()) == 0;
    if (what == QLatin1String("pipe"))
        return ::mkfifo(name.constData(), 0600) == 0;
    if (what == QLatin1String("folder"))
        return QDir().mkdir(path);
    return false;
}

bool returnsWithin(int limitMs, const std::function<void()> &work, const QString &pipePath)
{
    // done stops the watchdog; late records that the limit passed at some point, which alone makes
    // the result false.
    std::atomic_bool done = false;
    std::atomic_bool late = false;
    // A watchdog beside the work: past the limit it lets a waiting open of
    // the pipe return, over and over until the work is done.
    std::unique_ptr<QThread> watchdog(QThread::create([&] {
        QElapsedTimer clock;
        clock.start();
        while (!done) {
            if (clock.elapsed() > limitMs) {
                late = true;
                // A non-blocking open of the write end succeeds only while a reader waits, and it
                // wakes that reader's blocked open. Closing at once gives the reader end of file.
                // It is repeated because the work may open the pipe again.
                const int fd = ::open(QFile::encodeName(pipePath).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
            QThread::msleep(20);
        }
    }));
    watchdog->start();
    QElapsedTimer clock;
    clock.start();
    // The work runs on the calling thread, so any windows it makes belong to the GUI thread.
    work();
    const qint64 took = clock.elapsed();
    done = true;
    watchdog->wait();
    // Either sign of lateness fails the call: the watchdog's clock started a little earlier and
    // may see the limit pass when took does not.
    return !late && took <= limitMs;
}

namespace {

// A character device with the numbers of /dev/null, made in the folder: a
// write that wrongly replaces a device replaces this one, never the
// system's. Where none can be made (no privilege to make devices), the
// system's own, which such a process cannot replace either; "" when
// neither is safe.
QString harmlessDevice(const QString &folder)
{
    const QString own = QDir(folder).filePath(QStringLiteral(".null-device"));
    if (QFileInfo(own).exists() || ::mknod(QFile::encodeName(own).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        return own;
    // A writable /dev would let the device be replaced, so no path is offered and the caller gets
    // an empty string.
    return ::access("/dev", W_OK) == 0 ? QString() : QStringLiteral("/dev/null");
}

bool makeSocket(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address {};
    // sun_path must keep room for the terminating zero, which the zero-initialised address
    // supplies.
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // SOCK_CLOEXEC keeps the descriptor out of any program started meanwhile.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The socket file stays when its descriptor is closed.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

} // namespace

QString irregularChoice(const QString &what, const QString &folder, const QString &name)
{
    const QString path = QDir(folder).filePath(name);
    // A device under a name of the user's kind: a link to one (followed, as
    // a user's link is).
    if (what == QLatin1String("device")) {
        // An empty device path or a failed link both give an empty result.
        const QString device = harmlessDevice(folder);
        return !device.isEmpty() && plantAt(path, QStringLiteral("link"), device) ? path : QString();
    }
    if (what == QLatin1String("socket"))
        return makeSocket(path) ? path : QString();
    // Pipe, folder and any unknown word go to plantAt with no link target; plantAt refuses words
    // it does not know.
    return plantAt(path, what) ? path : QString();
}

QString irregularKindWord(const QString &what)
{
    // startsWith, so "pipe link" also counts as a pipe; any kind not matched gets the device word.
    if (what.startsWith(QLatin1String("pipe")))
        return QStringLiteral("命名管道");
    if (what == QLatin1String("folder"))
        return QStringLiteral("文件夹");
    if (what == QLatin1String("socket"))
        return QStringLiteral("套接字");
    return QStringLiteral("设备文件");
}

QString saveTargetOwnFile(const QString &what)
{
    if (what == QLatin1String("data link") || what == QLatin1String("data relative link")
        || what == QLatin1String("data bind mount"))
        return platform::dataFile(QStringLiteral("data.mdb"));
    if (what != QLatin1String("settings link"))
        return QString();
    // The suite's settings file, made with a setting when there is none yet.
    const QString settings = platform::suiteSettingsFile();
    // Made only when missing, so an existing settings file is linked as it stands.
    if (!QFileInfo::exists(settings)) {
        QDir().mkpath(platform::settingsFolder());
        writeFile(settings, "[Window]\nLeft=120\n");
    }
    return settings;
}

QString saveTargetChoice(const QString &what, const QString &folder, const QString &name)
{
    const QString path = QDir(folder).filePath(name);
    // Link targets sit beside the link under a prefixed name: the name "a.csv" gives the target
    // "链接目标-a.csv".
    const QString behind = QDir(folder).filePath(QStringLiteral("链接目标-") + name);
    if (what == QLatin1String("file"))
        return writeFile(path, "old content") ? path : QString();
    if (what == QLatin1String("file link"))
        return writeFile(behind, "old content") && plantAt(path, QStringLiteral("link"), behind) ? path : QString();
    if (what == QLatin1String("pipe link"))
        return plantAt(behind, QStringLiteral("pipe")) && plantAt(path, QStringLiteral("link"), behind) ? path
                                                                                                    : QString();
    if (what == QLatin1String("read-only file"))
        return writeFile(path, "old content") && QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup
                                                                                 | QFile::ReadOther)
            ? path
            : QString();
    // A link is made only when the suite's file exists as a regular file; the test, not this
    // function, makes data.mdb.
    if (what == QLatin1String("data link") || what == QLatin1String("settings link")) {
        const QString own = saveTargetOwnFile(what);
        return QFileInfo(own).isFile() && plantAt(path, QStringLiteral("link"), own) ? path : QString();
    }
    if (what == QLatin1String("data relative link")) {
        // A folder of the user's linked to a folder inside the data folder,
        // and there a relative link one folder up: the path's text says the
        // user's folder, the kernel reaches the data folder.
        const QString own = saveTargetOwnFile(what);
        const QString inner = platform::dataFile(QStringLiteral("子文件夹"));
        const QString linked = QDir(folder).filePath(QStringLiteral("链接夹"));
        const QString relative = QDir(inner).filePath(name);
        // relative is inner/name, and its target "../data.mdb" resolves one folder above inner.
        // The returned path goes through linked: folder/链接夹/name, then inner/name, then data.mdb.
        const bool made = QFileInfo(own).isFile() && QDir().mkpath(inner) && plantAt(linked, QStringLiteral("link"), inner)
            && ::symlink(QFile::encodeName(QStringLiteral("../") + QFileInfo(own).fileName()).constData(),
                         QFile::encodeName(relative).constData())
                == 0;
        return made ? QDir(linked).filePath(name) : QString();
    }
    if (what == QLatin1String("data bind mount")) {
        // The data folder mounted a second time in the user's folder, and
        // a link there to the database seen through that mount.
        const QString own = saveTargetOwnFile(what);
        const QString mountPoint = QDir(folder).filePath(QStringLiteral("挂载"));
        // The bind mount needs the superuser; without that, mount fails and an empty path comes
        // back.
        const bool made = QFileInfo(own).isFile() && QDir().mkpath(mountPoint)
            && ::mount(QFile::encodeName(platform::dataFolder()).constData(), QFile::encodeName(mountPoint).constData(),
                       nullptr, MS_BIND, nullptr)
                == 0
            && plantAt(path, QStringLiteral("link"), QDir(mountPoint).filePath(QFileInfo(own).fileName()));
        return made ? path : QString();
    }
    // The remaining kinds (device, pipe, socket, folder) are made by irregularChoice.
    return irregularChoice(what, folder, name);
}

bool passesAsOrdinaryUser(const QString &functionAndRow, QString *output)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The superuser's own private folders are not the child's to use.
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    child.setProcessEnvironment(env);
    // setpriv sets the real and effective ids to 65534 and clears the supplementary groups, then
    // reruns this same test binary for just the one row.
    child.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                            QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                                            functionAndRow});
    // Waits up to 240 s; a child that has not ended by then counts as a failure.
    const bool ended = child.waitForFinished(240000);
    if (output)
        *output = QString::fromLocal8Bit(child.readAll()) + child.errorString();
    return ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

QString privateMountsUnavailable()
{
    // Inside the child the mounts are already private, so there is nothing to check.
    if (qEnvironmentVariableIsSet(kOwnMountsVariable))
        return QString();
    if (::geteuid() != 0)
        return QStringLiteral("mounting a folder a second time needs the superuser");
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    // A trial run of the same unshare call with "true": it fails where this run may not make a
    // mount namespace.
    probe.start(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                                            QStringLiteral("private"), QStringLiteral("true")});
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return QStringLiteral("no mount namespace of its own here: ") + QString::fromLocal8Bit(probe.readAll())
            + probe.errorString();
    return QString();
}

bool passesWithOwnMounts(const QString &functionAndRow, QString *output)
{
    if (qEnvironmentVariableIsSet(kOwnMountsVariable))
        return false; // already there: the row runs itself
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable tells the rerun row that it is already in the namespace, so
    // MOSVEL_RUN_ROW_WITH_OWN_MOUNTS runs the row instead of starting another child.
    env.insert(QString::fromLatin1(kOwnMountsVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    // With private propagation, the child's mounts do not reach the outer namespace and go away
    // when the child ends.
    child.start(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                                            QStringLiteral("private"), QCoreApplication::applicationFilePath(),
                                            functionAndRow});
    const bool ended = child.waitForFinished(240000);
    if (output)
        *output = QString::fromLocal8Bit(child.readAll()) + child.errorString();
    return ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

QString exportedContent(const QString &path, const QString &sheet)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("nothing");
    const QByteArray head = f.read(4);
    // The zip signature marks a workbook; anything else, a file shorter than four bytes included,
    // is read as CSV.
    if (head == QByteArray("PK\x03\x04", 4)) {
        platform::workbook::SheetData data;
        if (platform::workbook::readSheet(path, sheet, 1, 2, &data) != platform::workbook::NoError)
            return QStringLiteral("an unreadable workbook");
        QStringList rows;
        // Rows 1 and 2, each up to the last column, so an empty cell shows as nothing between
        // bars, as in "a||c".
        for (int r = 1; r <= 2; ++r) {
            QStringList cells;
            for (int c = 1; c <= data.lastColumn(); ++c)
                cells << data.text(r, c);
            rows << cells.join(QLatin1Char('|'));
        }
        return QStringLiteral("workbook: ") + rows.join(QStringLiteral(" / "));
    }
    // Back to the start, since reading the four signature bytes moved the position.
    f.seek(0);
    // Lines are split on CRLF, so a file with LF endings comes back as a single line.
    const QStringList lines = QString(QStringDecoder("GB18030").decode(f.readAll())).split(QStringLiteral("\r\n"));
    return QStringLiteral("CSV: ") + lines.mid(0, 2).join(QStringLiteral(" / "));
}

QString standingAt(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // lstat describes a link itself rather than what it points to; the target is then described by
    // recursion.
    if (::lstat(name.constData(), &st) != 0)
        return QStringLiteral("nothing");
    if (S_ISLNK(st.st_mode)) {
        const QString target = QFileInfo(path).symLinkTarget();
        return QStringLiteral("a link to %1, where stands %2").arg(target, standingAt(target));
    }
    if (S_ISCHR(st.st_mode))
        return QStringLiteral("a character device %1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev));
    if (S_ISBLK(st.st_mode))
        return QStringLiteral("a block device");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("a pipe");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("a socket");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("a folder");
    // Only regular files reach this point; their content is hashed, so two files of equal size but
    // different bytes still differ.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("an unreadable file");
    return QStringLiteral("a file of %1 bytes, digest %2")
        .arg(st.st_size)
        .arg(QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex()));
}

bool returnsWithoutWaiting(const std::function<void()> &work, const QString &pipePath)
{
    // The work runs on a thread of its own, so this thread stays free to unblock it.
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    // Ending within 30 s counts as returning; no shorter limit is measured.
    if (thread->wait(30000))
        return true;
    // Blocked on the pipe: a writer that comes and goes lets an open and a
    // read of it return.
    for (int i = 0; i < 50 && !thread->isFinished(); ++i) {
        const int fd = ::open(QFile::encodeName(pipePath).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        thread->wait(100);
    }
    thread->wait();
    return false;
}

qint64 residentKb(qint64 pid)
{
    // pid 0 (the default) or a negative pid reads this process's own status.
    QFile f(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

qint64 heldAfterFreeProbeKb()
{
    std::vector<void *> blocks;
    // Reserved ahead for all 300,015 pointers, so the vector does not grow and allocate while the
    // blocks are being taken.
    blocks.reserve(300015);
    const qint64 before = residentKb();
    const auto take = [&blocks](std::size_t size) {
        void *b = std::malloc(size);
        // Each byte is written so its pages become resident; malloc'd memory that is never touched
        // would not count in VmRSS.
        std::memset(b, 1, size);
        blocks.push_back(b);
    };
    for (int i = 0; i < 300000; ++i)
        take(200);
    // 2 << 20 bytes is 2 MiB per block, 30 MiB for the fifteen.
    for (int i = 0; i < 15; ++i)
        take(std::size_t(2) << 20);
    for (void *b : blocks)
        std::free(b);
    // The difference can be negative when the process held less afterwards than at the start.
    return residentKb() - before;
}

} // namespace testing
