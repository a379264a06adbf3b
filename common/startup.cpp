#include "startup.h"

#include "common/csv.h"
#include "common/editorclose.h"
#include "common/filedialog.h"
#include "common/helpers.h"
#include "common/messages.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/screencapture.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSessionManager>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <memory>
#include <utility>


namespace mosvel {

qint64 CommandLineRecordId(const QStringList &arguments, bool *hasId)
{
    const QString arg = arguments.value(1).trimmed();
    if (hasId)
        *hasId = !arg.isEmpty();
    if (arg.isEmpty())
        return 0;
    return roundHalfEvenToInt(LeadingNumber(arg));
}

void InstallQtTranslations()
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString &name : {QStringLiteral("qtbase"), QStringLiteral("qtmultimedia")}) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(chinese, name, QStringLiteral("_"), folder))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}

namespace {

bool g_closing = false;

QString closeAnswerFile(qint64 pid)
{
    return platform::dataFile(QStringLiteral("closing-%1").arg(pid));
}

const char *const kAnswerWords[] = {"", "closing", "asking", "kept"};

CloseAnswer g_told = CloseAnswer::None;

void tellCloseAnswer(CloseAnswer a)
{
    if (a == g_told)
        return;
    g_told = a;
    const QString path = closeAnswerFile(QCoreApplication::applicationPid());
    if (a == CloseAnswer::None) {
        QFile::remove(path);
        return;
    }
    // Written whole and renamed into place: the hub never reads half a word,
    // and whatever was planted at the name is replaced, never written through.
    platform::writeOwnFile(path, QByteArray(kAnswerWords[int(a)]));
}

// Says how the program stands until it ends: whatever ends it, it leaves
// no word behind.
void tellUntilTheEnd(CloseAnswer a)
{
    static bool forgetAtTheEnd = false;
    if (!forgetAtTheEnd) {
        forgetAtTheEnd = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         [] { tellCloseAnswer(CloseAnswer::None); });
    }
    tellCloseAnswer(a);
}

// While a request is dealt with: a modal window on screen (a "save?"
// question, the file dialog after 是, any question that was open when the
// request came) means the user has an answer to give.
void tellWhetherAsking()
{
    QWidget *modal = QApplication::activeModalWidget();
    tellUntilTheEnd(modal && modal->isVisible() ? CloseAnswer::Asking : CloseAnswer::Closing);
}

QTimer *askingWatch()
{
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setInterval(200);
        QObject::connect(timer, &QTimer::timeout, tellWhetherAsking);
    }
    return timer;
}

void closingStarts()
{
    g_told = CloseAnswer::None; // the hub cleared the last word before asking again
    tellWhetherAsking();
    askingWatch()->start();
}

void closingEnds(CloseAnswer answer)
{
    g_closing = false;
    askingWatch()->stop();
    tellCloseAnswer(answer);
}

// Ends the program's event loop. quit() does nothing before main() has
// entered the loop, and a request can come earlier: while a program loads
// a long list before the loop runs, events are let run for its progress
// window. Lost there, the request would leave the program running without
// a window and holding its lock, so it is asked again until the loop is
// there to end.
void quitEventLoop()
{
    static QPointer<QTimer> again;
    if (!again) {
        again = new QTimer(QCoreApplication::instance());
        again->setInterval(100);
        QObject::connect(again, &QTimer::timeout, [] { QCoreApplication::quit(); });
        // Once the loop has ended there is nothing left to ask.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, again, &QTimer::stop);
    }
    again->start();
    QCoreApplication::quit();
}

bool g_programClosing = false;

// The one way a tool's main window closes, however the close came (the
// title bar's ×, the window manager, the program's own code, a request from
// outside): the other windows go first, one step at a time through
// CloseWindowsInTurns, so each asks about its unsaved work and a 取消 keeps
// the program; then the main window's own close handling decides, and only
// a close it accepted ends the program. A main window hidden on purpose (a
// list behind its editor) is no sign of an ending. Qt's own end at the last
// window's close does nothing before main() has entered the event loop, so
// the loop is ended here, also for a close that comes while a program loads.
class MainWindowClose : public QObject {
public:
    explicit MainWindowClose(QWidget *mainWindow) : QObject(mainWindow), m_window(mainWindow)
    {
        mainWindow->installEventFilter(this);
    }
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || event->type() != QEvent::Close || m_passing)
            return false;
        auto *close = static_cast<QCloseEvent *>(event);
        close->setAccepted(closeOthersFirst() && passToWindow(close));
        if (close->isAccepted())
            programEnds();
        return true;
    }
private:
    // True when no other window is left; false when one stays, or when the
    // closing waits for a question and comes back to the main window later.
    bool closeOthersFirst()
    {
        if (m_othersClosing)
            return false; // the closing under way goes on to this window itself
        const QPointer<QWidget> main(m_window);
        auto others = [main] { return ClosableWindows({main.data()}); };
        if (others().isEmpty() && !QApplication::activeModalWidget())
            return true;
        struct Outcome {
            bool done = false, waited = false;
            QPointer<QWidget> kept;
        };
        auto outcome = std::make_shared<Outcome>();
        m_othersClosing = true;
        g_programClosing = true;
        const QPointer<MainWindowClose> self(this);
        CloseWindowsInTurns(others, [self, outcome](QWidget *kept) {
            outcome->done = true;
            outcome->kept = kept;
            if (!self)
                return;
            self->m_othersClosing = false;
            g_programClosing = false;
            // The closing waited for an answer: the main window's turn comes now.
            if (outcome->waited && !kept && self->m_window)
                self->m_window->close();
        });
        outcome->waited = !outcome->done;
        return outcome->done && !outcome->kept;
    }
    // The main window's own close handling, whose answer is read here.
    bool passToWindow(QCloseEvent *close)
    {
        const QScopedValueRollback<bool> passing(m_passing, true);
        const QScopedValueRollback<bool> closing(g_programClosing, true);
        close->accept();
        QCoreApplication::sendEvent(m_window, close);
        return close->isAccepted();
    }
    static void programEnds()
    {
        // A second start meanwhile waits for this copy to end rather than
        // pointing the user at what is left on screen of its load.
        tellUntilTheEnd(CloseAnswer::Closing);
        quitEventLoop();
    }
    QPointer<QWidget> m_window;
    bool m_passing = false;
    bool m_othersClosing = false;
};

} // namespace

namespace {

// Who waits for the closing under way to settle: true when a window stays.
QList<std::function<void(bool kept)>> g_closingWaiters;

void closingSettled(bool kept)
{
    const auto waiters = std::exchange(g_closingWaiters, {});
    for (const auto &settled : waiters)
        settled(kept);
}

} // namespace

void CloseProgramWindows(QWidget *mainWindow, std::function<void(bool kept)> settled)
{
    if (settled)
        g_closingWaiters << std::move(settled);
    if (g_closing)
        return; // a second request while a question is open changes nothing
    g_closing = true;
    closingStarts();
    // Every other window first, the main window last. Once it is gone,
    // whatever is left (a hidden list behind an editor) ends with the program.
    const QPointer<QWidget> main(mainWindow);
    CloseWindowsInTurns(
        [main] {
            QList<QPointer<QWidget>> windows = ClosableWindows({main.data()});
            if (main)
                windows << main;
            return windows;
        },
        [](QWidget *kept) {
            if (kept) {
                closingEnds(CloseAnswer::Kept); // kept open by its own answer
                return closingSettled(true);
            }
            closingEnds(CloseAnswer::Closing);
            closingSettled(false);
            quitEventLoop();
        });
}

CloseAnswer ReadCloseAnswer(qint64 pid)
{
    // Read without waiting: a pipe or a link at the name is no answer.
    const platform::OwnFileRead r = platform::readOwnFile(closeAnswerFile(pid), 16);
    if (!r.ok)
        return CloseAnswer::None;
    const QByteArray &word = r.data;
    for (int a = 1; a < 4; ++a)
        if (word == kAnswerWords[a])
            return CloseAnswer(a);
    return CloseAnswer::None;
}

void ForgetCloseAnswer(qint64 pid)
{
    QFile::remove(closeAnswerFile(pid));
}

bool ProgramClosing()
{
    return g_programClosing || g_closing;
}

void CloseOnTerminate(QWidget *mainWindow)
{
    if (mainWindow)
        new MainWindowClose(mainWindow);
    QPointer<QWidget> main(mainWindow);
    platform::onTerminateRequest([main] { CloseProgramWindows(main); });
    AnswerSessionEnd([main](std::function<void(bool kept)> settled) { CloseProgramWindows(main, std::move(settled)); });
}

bool SessionRequestCanWait()
{
    return QThread::currentThread()->loopLevel() <= 1 && !QApplication::activeModalWidget() && !ProgramClosing();
}

bool CloseForSessionEnd(bool mayAsk, bool canWait, const SessionClose &closeAll)
{
    if (!canWait) {
        // What is open holds the call stack below this one: it cannot end
        // before the session has its answer. With room for questions the
        // user settles it first, and the logout waits for another try.
        if (mayAsk)
            return false;
        // Without it: every "save?" of the closing is answered as 是 would
        // answer it, and the closing goes on once what is open has returned.
        auto keep = std::make_shared<SaveWithoutAsking>(true);
        closeAll([keep](bool) {});
        return true;
    }
    // Where the session allows no question, each "save?" is answered as 是
    // would answer it: the typed work is kept.
    const SaveWithoutAsking keep(!mayAsk);
    struct Outcome {
        bool settled = false, kept = false;
    };
    auto outcome = std::make_shared<Outcome>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    closeAll([outcome, waiting](bool kept) {
        outcome->settled = true;
        outcome->kept = kept;
        if (waiting)
            waiting->quit();
    });
    // The closing runs over several turns of the event loop, its questions
    // among them; the session's answer waits for all of it. A loop that
    // returns at once was told the program is ending.
    while (!outcome->settled)
        if (loop.exec() < 0)
            break;
    return !outcome->kept;
}

void AnswerSessionEnd(SessionClose closeAll, std::function<bool()> closingUnderWay)
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    static QMetaObject::Connection answering;
    QObject::disconnect(answering);
    // Called while the session manager waits for the answer: what can be
    // closed is closed (or kept) before the handler returns.
    answering = QObject::connect(
        app, &QGuiApplication::commitDataRequest, app,
        [closeAll = std::move(closeAll), closingUnderWay = std::move(closingUnderWay)](QSessionManager &manager) {
            const bool canWait = SessionRequestCanWait() && !(closingUnderWay && closingUnderWay());
            const bool mayAsk = manager.allowsInteraction();
            const bool letGo = CloseForSessionEnd(mayAsk, canWait, closeAll);
            if (mayAsk) {
                if (!letGo)
                    manager.cancel(); // a window its user keeps open, or a question still to answer
                manager.release();
            }
        },
        Qt::DirectConnection);
}

bool HubIsRunning()
{
    return IsProcessRunning(QStringLiteral("MosvelAssistant.exe"));
}

StartGuard::StartGuard(const QString &programName, bool needsHub)
    : m_path(platform::dataFile(programName + QStringLiteral(".lock"))), m_needsHub(needsHub)
{
}

QString LockFileProblem(const QString &lockPath)
{
    const QString folder = QFileInfo(lockPath).absolutePath();
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("数据文件夹不存在，也无法建立，程序不能启动：\n") + QDir::toNativeSeparators(folder);
    const QString kind = platform::irregularFileKind(lockPath);
    if (!kind.isEmpty())
        return QStringLiteral("锁文件不是普通文件，而是%1，程序不能启动。请删除它后再启动：\n").arg(kind)
            + QDir::toNativeSeparators(lockPath);
    return QString();
}

QString LockFailureText(const QString &lockPath, platform::InstanceLock::Result result)
{
    const QString folder = QDir::toNativeSeparators(QFileInfo(lockPath).absolutePath());
    if (result == platform::InstanceLock::Result::PermissionDenied)
        return QStringLiteral("无法在数据文件夹中建立锁文件（没有写入权限），程序不能启动：\n") + folder;
    return QStringLiteral("无法建立锁文件，程序不能启动：\n") + QDir::toNativeSeparators(lockPath);
}

bool StartGuard::acquire()
{
    m_anotherCopy = false;
    m_anotherPid = 0;
    m_problem = LockFileProblem(m_path);
    if (!m_problem.isEmpty())
        return false;
    // A lock left by a crashed copy is taken over; one held by a running copy
    // never goes stale, however old it is.
    auto lock = std::make_unique<platform::InstanceLock>(m_path);
    const platform::InstanceLock::Result result = lock->tryLock();
    if (result != platform::InstanceLock::Result::Taken) {
        m_anotherCopy = result == platform::InstanceLock::Result::HeldByAnother;
        if (m_anotherCopy)
            m_anotherPid = lock->holderPid();
        else
            m_problem = LockFailureText(m_path, result);
        return false;
    }
    if (m_needsHub && !HubIsRunning())
        return false; // the lock is released with `lock`
    m_lock = std::move(lock);
    RemoveStaleCopies();
    return true;
}

bool StartGuard::bringAnotherCopyForward() const
{
    return m_anotherCopy && platform::bringProcessWindowForward(m_anotherPid);
}

StartGuard::AnotherCopy StartGuard::waitForAnotherCopy(int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // A copy that has taken up a request to close may still show its
        // window for a moment: it is ending, not there to be pointed at.
        if (m_anotherCopy && ReadCloseAnswer(m_anotherPid) != CloseAnswer::Closing
            && platform::processShowsWindow(m_anotherPid))
            return AnotherCopy::Shown;
        if (waited.elapsed() >= timeoutMs)
            return AnotherCopy::Windowless;
        QThread::msleep(100);
        if (acquire())
            return AnotherCopy::Gone;
        if (!m_anotherCopy)
            return AnotherCopy::Refused;
    }
}

namespace {

// Shows the box once the program's own event loop waits with nothing to do:
// a setting is read anywhere (another thread, the middle of a start whose
// grids let events run for their progress), and a box there would hold that
// work until it is answered. A modal window's loop is waited out too; the
// loop of a box shown before the program's loop runs counts as its own.
void sayWhenIdle(const QString &text)
{
    // The program may hold only a QCoreApplication (a program without windows):
    // the application is reached as what it is.
    QCoreApplication *app = QCoreApplication::instance();
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!app || !dispatcher)
        return;
    auto waiting = std::make_shared<QMetaObject::Connection>();
    *waiting = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, app, [waiting, app, text] {
        if (QThread::currentThread()->loopLevel() != 1)
            return;
        QObject::disconnect(*waiting);
        QMetaObject::invokeMethod(
            app, [text] { MsgBox(text, MsgButtons::Ok, MsgIcon::Warning); }, Qt::QueuedConnection);
    });
}

} // namespace

void InstallSettingsNotices()
{
    platform::setSettingsNoticeHandler([](const QString &text) {
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [text] { sayWhenIdle(text); }, Qt::QueuedConnection);
    });
}

void SayAlreadyRunning()
{
    MsgBox(QStringLiteral("该软件已经在运行(0)！"), MsgButtons::Ok);
}

int EndRefusedStart(const StartGuard &guard)
{
    if (guard.problem().isEmpty())
        return 0;
    MsgBox(guard.problem(), MsgButtons::Ok, MsgIcon::Critical);
    return 1;
}

namespace {

// The word a program killed while it asked left for the hub: its process is
// gone, so nobody reads it any more.
void removeClosingWordsOfEndedPrograms()
{
    static const QRegularExpression word(QStringLiteral("^closing-([0-9]+)$"));
    const QStringList names = QDir(platform::dataFolder()).entryList(QDir::Files | QDir::System | QDir::Hidden);
    for (const QString &name : names) {
        const QRegularExpressionMatch m = word.match(name);
        if (m.hasMatch() && !platform::processAlive(m.captured(1).toLongLong()))
            ForgetCloseAnswer(m.captured(1).toLongLong());
    }
}

} // namespace

void RemoveStaleCopies()
{
    // What the suite's writes left when a kill stopped them, and nothing
    // else: in the data and settings folders (older versions' leftovers
    // too, named after the suite's own files there), and the marked
    // temporaries in the folder of the last file chosen (where backups go).
    platform::removeUnfinishedWrites(platform::dataFolder(), IsOwnDataFileName);
    platform::removeUnfinishedWrites(platform::settingsFolder(), IsOwnSettingsFileName);
    const QString last = GetRegString(QStringLiteral("DovettaDesktop"), QStringLiteral("Para"), QStringLiteral("iDir"), QString());
    if (!last.isEmpty()) {
        const QString folder = QFileInfo(last).absolutePath();
        if (!platform::sameFolder(folder, platform::dataFolder()) && !platform::sameFolder(folder, platform::settingsFolder()))
            platform::removeUnfinishedWrites(folder);
    }
    // Temporaries made anywhere else, as their writers noted them.
    platform::removeRecordedTemporaries();
    removeClosingWordsOfEndedPrograms();
}

} // namespace mosvel
