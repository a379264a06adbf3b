// A request to end a program from outside (SIGTERM: the hub's exit, a logout)
// closes its windows as the user would, each with its own question.
#include "common/editorclose.h"
#include "common/messages.h"
#include "common/startup.h"
#include "platform/folders.h"
#include "testing/testsupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using mosvel::MsgResult;

namespace {

// A window with typed, unsaved work: closing asks "save?"; 取消 keeps it open.
class WorkWindow : public QWidget {
public:
    WorkWindow(const QString &name, QStringList *log) : m_name(name), m_log(log) { setWindowTitle(name); }
    bool saved = false;
protected:
    void closeEvent(QCloseEvent *e) override
    {
        m_log->append(m_name);
        const MsgResult r = mosvel::MsgBox(m_name + QStringLiteral("：保存修改吗？"), mosvel::MsgButtons::YesNoCancel);
        if (r == MsgResult::Cancel) {
            e->ignore();
            return;
        }
        saved = r == MsgResult::Yes;
        e->accept();
    }
private:
    QString m_name;
    QStringList *m_log;
};

// An editor of the suite: its typed work goes through the suite's "save?".
class EditorWindow : public QWidget {
public:
    bool saved = false;
protected:
    void closeEvent(QCloseEvent *e) override
    {
        e->setAccepted(mosvel::MayCloseEditor(true, QStringLiteral("记录已经被修改，是否需要保存？"), [this] {
            saved = true;
            return true;
        }));
    }
};

// Counts the close events a window gets.
class CloseCounter : public QObject {
public:
    CloseCounter(QWidget *w, int *count) : m_count(count) { w->installEventFilter(this); }
protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Close)
            ++*m_count;
        return false;
    }
private:
    int *m_count;
};

void requestEnd(int signal = SIGTERM)
{
    ::kill(::getpid(), signal);
}

// What a program started with the variable below does instead of the tests:
// one close of its main window before its event loop runs, then the loop.
// Each case runs in a process of its own, as a program's start does, so no
// earlier case's request is still about to end its loop.
const char *const kBeforeLoopCase = "MOSVEL_CLOSE_BEFORE_LOOP";
// Its exit status when its loop still ran 2 s after it was entered (0 when
// the program ended it; 4, 5 and 6 for the faults named where they are given).
constexpr int kStillRunning = 3;

int runBeforeLoopCase(const QString &how)
{
    testing::TempHome home; // where the program tells the hub how it stands
    testing::MessageRecorder messages;
    messages.answers = {how.endsWith(QLatin1String("kept")) ? MsgResult::Cancel : MsgResult::Yes};
    QStringList log;
    WorkWindow main(QStringLiteral("主窗口"), &log);
    main.show();
    // A list hidden behind its editor on purpose (a tool started with a
    // record): the program's own close of the list asks the editor first.
    std::unique_ptr<WorkWindow> editor;
    if (how.startsWith(QLatin1String("hidden"))) {
        editor = std::make_unique<WorkWindow>(QStringLiteral("编辑"), &log);
        editor->show();
        main.hide();
    }
    mosvel::CloseOnTerminate(&main);
    if (how.startsWith(QLatin1String("request"))) {
        requestEnd();
    } else if (editor) {
        main.close();
    } else {
        // What the window system delivers on the title bar's × or a window
        // manager's close request, to the window itself.
        QCloseEvent close;
        QCoreApplication::sendEvent(main.windowHandle(), &close);
    }
    // The load goes on and shows the window again at once (a program that
    // shows its window as its load ends): a close it accepted still ends it.
    if (how.startsWith(QLatin1String("shown again")))
        main.show();
    // The rest of a long load, letting events run for its progress window.
    QElapsedTimer loading;
    loading.start();
    while (loading.elapsed() < 600)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (log != QStringList{editor ? QStringLiteral("编辑") : QStringLiteral("主窗口")})
        return 4; // the window was not asked to close
    QTimer stillRunning;
    stillRunning.setSingleShot(true);
    QObject::connect(&stillRunning, &QTimer::timeout, [] { QCoreApplication::exit(kStillRunning); });
    stillRunning.start(2000);
    const int status = QCoreApplication::exec();
    // A kept window is still there for the user.
    if (status == kStillRunning && !(editor ? editor->isVisible() : main.isVisible()))
        return 5;
    // However it ended, it leaves no word for the hub behind.
    if (QFile::exists(platform::dataFile(QStringLiteral("closing-%1").arg(QCoreApplication::applicationPid()))))
        return 6;
    return status;
}

} // namespace

class TstCloseOnTerminate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void closesEditorsThenMainWindow_data()
    {
        QTest::addColumn<QList<MsgResult>>("answers");   // editor's, then the main window's
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("editorOpen");
        QTest::addColumn<bool>("mainOpen");
        QTest::addColumn<bool>("editorSaved");
        QTest::newRow("both saved") << QList<MsgResult>{MsgResult::Yes, MsgResult::Yes}
                                    << QStringList{"编辑", "主窗口"} << false << false << true;
        QTest::newRow("editor not saved, main saved") << QList<MsgResult>{MsgResult::No, MsgResult::Yes}
                                                      << QStringList{"编辑", "主窗口"} << false << false << false;
        QTest::newRow("editor kept") << QList<MsgResult>{MsgResult::Cancel} << QStringList{"编辑"} << true << true
                                     << false;
        QTest::newRow("main window kept") << QList<MsgResult>{MsgResult::Yes, MsgResult::Cancel}
                                          << QStringList{"编辑", "主窗口"} << false << true << true;
    }
    void closesEditorsThenMainWindow()
    {
        QFETCH(QList<MsgResult>, answers);
        QFETCH(QStringList, asked);
        QFETCH(bool, editorOpen);
        QFETCH(bool, mainOpen);
        QFETCH(bool, editorSaved);
        testing::MessageRecorder messages;
        messages.answers = answers;
        QStringList log;
        WorkWindow main(QStringLiteral("主窗口"), &log);
        WorkWindow editor(QStringLiteral("编辑"), &log);
        main.show();
        editor.show();
        mosvel::CloseOnTerminate(&main);

        requestEnd();
        QTRY_COMPARE(log, asked);
        QTest::qWait(100);
        QCOMPARE(log, asked);
        QCOMPARE(editor.isVisible(), editorOpen);
        QCOMPARE(main.isVisible(), mainOpen);
        QCOMPARE(editor.saved, editorSaved);

        // A window kept open is asked again by a later request.
        if (mainOpen) {
            log.clear();
            messages.answers = {MsgResult::No, MsgResult::No};
            requestEnd();
            QTRY_VERIFY(!main.isVisible());
            QVERIFY(!editor.isVisible());
        }
    }

    // A modal dialog in front (a file dialog, a settings window) is closed
    // first, its own loop ends, and the main window's question follows.
    void modalDialogClosesFirst()
    {
        testing::MessageRecorder messages;
        messages.answers = {MsgResult::Yes};
        QStringList log;
        WorkWindow main(QStringLiteral("主窗口"), &log);
        main.show();
        mosvel::CloseOnTerminate(&main);
        QPointer<QDialog> dialog = new QDialog(&main);
        int dialogResult = -1;
        bool dialogWasUp = false;
        // The request comes while the dialog's own loop runs.
        QTimer::singleShot(200, [&] {
            dialogWasUp = dialog && dialog->isVisible();
            requestEnd();
        });
        QTimer::singleShot(0, [&] { dialogResult = dialog->exec(); });
        QTRY_COMPARE(dialogResult, int(QDialog::Rejected));
        QVERIFY(dialogWasUp);
        QTRY_VERIFY(!main.isVisible());
        QCOMPARE(log, QStringList{QStringLiteral("主窗口")});
        QVERIFY(main.saved);
    }

    // A modal window that asks as it closes and is kept (取消) ends the
    // closing there and is named as kept; it is never closed again while its
    // user works on in it.
    void keptModalIsNotClosedAgain()
    {
        testing::MessageRecorder messages;
        messages.answers = {MsgResult::Cancel};
        QStringList log;
        WorkWindow main(QStringLiteral("主窗口"), &log);
        WorkWindow dialog(QStringLiteral("对话框"), &log);
        main.show();
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        bool done = false;
        QPointer<QWidget> kept;
        mosvel::CloseWindowsInTurns([&] { return mosvel::ClosableWindows({}); },
                                    [&](QWidget *k) {
                                        done = true;
                                        kept = k;
                                    });
        QTest::qWait(1200);
        QVERIFY(done);
        QCOMPARE(kept.data(), &dialog);
        QCOMPARE(log, QStringList{QStringLiteral("对话框")});
        QVERIFY(dialog.isVisible());
        QVERIFY(main.isVisible());
        messages.answers = {MsgResult::No, MsgResult::No};
        dialog.close();
        main.close();
    }

    // A 是/否 question on screen (it takes no close) is closed once, then
    // left to its user and waited for; once answered, the closing goes on.
    void unansweredQuestionIsWaitedFor()
    {
        QVERIFY(!mosvel::SetMessageHandler(nullptr));
        QStringList log;
        WorkWindow main(QStringLiteral("主窗口"), &log);
        main.show();
        int closes = 0;
        bool done = false, waited = false;
        MsgResult answer = MsgResult::Cancel;
        std::optional<CloseCounter> counter;
        std::optional<testing::MessageRecorder> mainQuestion;
        // The question is open (its own loop runs) when the closing starts.
        QTimer::singleShot(0, [&] { answer = mosvel::MsgBox(QStringLiteral("删除吗？"), mosvel::MsgButtons::YesNo); });
        QTimer::singleShot(300, [&] {
            if (QWidget *box = QApplication::activeModalWidget())
                counter.emplace(box, &closes);
            mosvel::CloseWindowsInTurns([&] { return QList<QPointer<QWidget>>{&main}; }, [&](QWidget *) { done = true; });
        });
        // The user takes a while to answer.
        QTimer::singleShot(1500, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            waited = box && box->isVisible() && !done && main.isVisible();
            mainQuestion.emplace(); // the main window's own question, then
            mainQuestion->answers = {MsgResult::No};
            if (box)
                box->button(QMessageBox::Yes)->click();
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY(waited);
        QCOMPARE(closes, 1);
        QCOMPARE(answer, MsgResult::Yes);
        QVERIFY(!main.isVisible());
        QCOMPARE(log, QStringList{QStringLiteral("主窗口")});
    }

    // What the hub that asked can read: "asking" while the question is on
    // screen (it waits for the answer, however long), "kept" once 取消 kept the
    // window open (its exit stops). The real box, answered by a click.
    void tellsTheHubWhereItStands()
    {
        testing::TempHome home;
        QVERIFY(!mosvel::SetMessageHandler(nullptr));
        QStringList log;
        WorkWindow main(QStringLiteral("主窗口"), &log);
        main.show();
        mosvel::CloseOnTerminate(&main);
        const qint64 pid = QCoreApplication::applicationPid();
        mosvel::ForgetCloseAnswer(pid);
        QCOMPARE(mosvel::ReadCloseAnswer(pid), mosvel::CloseAnswer::None);

        mosvel::CloseAnswer whileAsking = mosvel::CloseAnswer::None;
        bool answered = false;
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box || !box->isVisible())
                    continue;
                // The user takes a while; meanwhile the program says it asks.
                QTest::qWaitFor([&] { return mosvel::ReadCloseAnswer(pid) == mosvel::CloseAnswer::Asking; });
                whileAsking = mosvel::ReadCloseAnswer(pid);
                box->button(QMessageBox::Cancel)->click();
                answered = true;
            }
        });
        poll.start();
        requestEnd();
        QTRY_VERIFY(answered);
        QCOMPARE(whileAsking, mosvel::CloseAnswer::Asking);
        QTRY_COMPARE(mosvel::ReadCloseAnswer(pid), mosvel::CloseAnswer::Kept);
        QVERIFY(main.isVisible());
        QCOMPARE(log, QStringList{QStringLiteral("主窗口")});
        poll.stop();
        testing::MessageRecorder no; // the test's own close: 否
        no.answers = {MsgResult::No};
        main.close();
    }

    // The word for the hub replaces whatever was planted at its name, as a
    // new owner-only file: a link's target (a copy of a book, say) stays as
    // it was, and a pipe there holds nothing up.
    void answerReplacesWhatWasPlanted_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("symbolic link to a database copy") << "link";
        QTest::newRow("named pipe") << "pipe";
    }

    void answerReplacesWhatWasPlanted()
    {
        QFETCH(QString, planted);
        testing::TempHome home;
        const QString copy = home.file(QStringLiteral("备份.dat"));
        QVERIFY(testing::writeFile(copy, QByteArray(50 * 1024, 'd')));
        const qint64 pid = QCoreApplication::applicationPid();
        mosvel::ForgetCloseAnswer(pid);
        const QString answer = platform::dataFile(QStringLiteral("closing-%1").arg(pid));
        QVERIFY(testing::plantAt(answer, planted, copy));
        QStringList log;
        WorkWindow main(QStringLiteral("主窗口"), &log);
        main.show();
        testing::MessageRecorder cancel;
        cancel.answers = {MsgResult::Cancel};
        mosvel::CloseOnTerminate(&main);
        requestEnd();
        QTRY_COMPARE(mosvel::ReadCloseAnswer(pid), mosvel::CloseAnswer::Kept);
        QVERIFY(main.isVisible());
        struct stat st {};
        QVERIFY(::lstat(QFile::encodeName(answer).constData(), &st) == 0);
        QVERIFY(S_ISREG(st.st_mode));
        QCOMPARE(int(st.st_mode & 07777), 0600);
        QCOMPARE(QFileInfo(copy).size(), qint64(50 * 1024));
        cancel.answers = {MsgResult::No};
        main.close();
        mosvel::ForgetCloseAnswer(pid);
    }

    // A logout sends SIGTERM and then SIGHUP; a closed terminal SIGHUP alone.
    // Each is a request to end, and a second request while a question is
    // open asks nothing twice and cuts nothing short.
    void secondRequestWhileAskingChangesNothing_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second"); // 0: none
        QTest::newRow("SIGTERM, then SIGTERM") << int(SIGTERM) << int(SIGTERM);
        QTest::newRow("SIGTERM, then SIGHUP") << int(SIGTERM) << int(SIGHUP);
        QTest::newRow("SIGHUP, then SIGTERM") << int(SIGHUP) << int(SIGTERM);
        QTest::newRow("SIGHUP alone") << int(SIGHUP) << 0;
    }
    void secondRequestWhileAskingChangesNothing()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QStringList log;
        WorkWindow main(QStringLiteral("主窗口"), &log);
        main.show();
        int questions = 0;
        const mosvel::MessageHandler previous = mosvel::SetMessageHandler([&](const QString &, mosvel::MsgButtons, const QString &) {
            ++questions;
            if (questions == 1 && second) {
                // The user is still thinking when the second request comes.
                requestEnd(second);
                QTest::qWait(200);
            }
            return MsgResult::Yes;
        });
        mosvel::CloseOnTerminate(&main);
        requestEnd(first);
        QTRY_VERIFY(!main.isVisible());
        QTest::qWait(200);
        mosvel::SetMessageHandler(previous);
        QCOMPARE(questions, 1);
        QVERIFY(main.saved);
    }

    // A session manager's request before a logout closes through the same
    // path: where questions are allowed the user answers them, and a window
    // kept open (取消) says the logout must not go on; where none are, the
    // typed work is saved as 是 saves it.
    void sessionEndClosesThroughTheSamePath_data()
    {
        QTest::addColumn<bool>("mayAsk");
        QTest::addColumn<MsgResult>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("allClosed");
        QTest::newRow("asked, 是") << true << MsgResult::Yes << 1 << true << true;
        QTest::newRow("asked, 否") << true << MsgResult::No << 1 << false << true;
        QTest::newRow("asked, 取消") << true << MsgResult::Cancel << 1 << false << false;
        QTest::newRow("no question allowed") << false << MsgResult::Cancel << 0 << true << true;
    }
    void sessionEndClosesThroughTheSamePath()
    {
        QFETCH(bool, mayAsk);
        QFETCH(MsgResult, answer);
        QFETCH(int, questions);
        QFETCH(bool, saved);
        QFETCH(bool, allClosed);
        testing::MessageRecorder messages;
        messages.answers = {answer};
        QStringList log;
        WorkWindow main(QStringLiteral("主窗口"), &log);
        EditorWindow editor;
        main.show();
        editor.show();
        mosvel::CloseOnTerminate(&main);
        if (!mayAsk) // the main window's own question would be asked all the same
            messages.answers = {MsgResult::Yes};

        const bool closed = mosvel::CloseForSessionEnd(mayAsk, mosvel::SessionRequestCanWait(), [&main](std::function<void(bool)> settled) {
            mosvel::CloseProgramWindows(&main, std::move(settled));
        });
        QCOMPARE(closed, allClosed);
        QCOMPARE(editor.saved, saved);
        QCOMPARE(editor.isVisible(), !allClosed);
        QCOMPARE(messages.texts.filter(QStringLiteral("记录")).size(), questions);
        if (!allClosed) {
            // Kept: a later request asks again, and 是 keeps the text.
            messages.answers = {MsgResult::Yes, MsgResult::No};
            QVERIFY(mosvel::CloseForSessionEnd(true, true, [&main](std::function<void(bool)> settled) {
                mosvel::CloseProgramWindows(&main, std::move(settled));
            }));
            QVERIFY(editor.saved);
        }
        QVERIFY(!main.isVisible());
    }

    // A session's request that comes while a signal's closing waits for the
    // user's answer cannot wait for it (the question holds the call stack
    // below the request): with room for questions it asks the logout to wait,
    // without it lets the closing save the rest; the open question is asked
    // once and answered by the user, never cut short.
    void sessionRequestWhileAQuestionIsOpen_data()
    {
        QTest::addColumn<bool>("mayAsk");
        QTest::addColumn<bool>("letGo");
        QTest::newRow("questions allowed") << true << false;
        QTest::newRow("no question allowed") << false << true;
    }
    void sessionRequestWhileAQuestionIsOpen()
    {
        QFETCH(bool, mayAsk);
        QFETCH(bool, letGo);
        QStringList asked;
        std::optional<bool> answered;
        QWidget *mainWindow = nullptr;
        const mosvel::MessageHandler previous = mosvel::SetMessageHandler([&](const QString &text, mosvel::MsgButtons, const QString &) {
            asked << text;
            if (asked.size() == 1) {
                // The session's request comes while the user thinks.
                answered = mosvel::CloseForSessionEnd(mayAsk, mosvel::SessionRequestCanWait(),
                                                      [&main = *mainWindow](std::function<void(bool)> settled) {
                                                          mosvel::CloseProgramWindows(&main, std::move(settled));
                                                      });
                return MsgResult::Yes;
            }
            return MsgResult::No;
        });
        EditorWindow editor;
        QStringList log;
        WorkWindow main(QStringLiteral("主窗口"), &log);
        mainWindow = &main;
        main.show();
        editor.show();
        mosvel::CloseOnTerminate(&main);
        requestEnd();
        QTRY_VERIFY(!main.isVisible());
        mosvel::SetMessageHandler(previous);
        QVERIFY(answered.has_value());
        QCOMPARE(*answered, letGo);
        QCOMPARE(asked.size(), 2); // the editor's and the main window's, each once
        QVERIFY(editor.saved);
        QVERIFY(!main.saved);
    }

    // A session that allows no question, while a dialog is open: the request
    // cannot wait (the dialog's loop is below it), yet the closing it starts
    // closes the dialog once the request has returned and saves the typed
    // work without asking.
    void sessionWithoutQuestionsWhileADialogIsOpen()
    {
        testing::MessageRecorder messages;
        messages.answers = {MsgResult::No}; // the main window's own question
        QStringList log;
        WorkWindow main(QStringLiteral("主窗口"), &log);
        EditorWindow editor;
        main.show();
        editor.show();
        mosvel::CloseOnTerminate(&main);
        QPointer<QDialog> dialog = new QDialog(&main);
        std::optional<bool> answered;
        QTimer::singleShot(200, [&] {
            answered = mosvel::CloseForSessionEnd(false, mosvel::SessionRequestCanWait(),
                                                  [&main](std::function<void(bool)> settled) {
                                                      mosvel::CloseProgramWindows(&main, std::move(settled));
                                                  });
        });
        int dialogResult = -1;
        QTimer::singleShot(0, [&] { dialogResult = dialog->exec(); });
        QTRY_COMPARE(dialogResult, int(QDialog::Rejected));
        QVERIFY(answered.has_value());
        QVERIFY(*answered);
        QTRY_VERIFY(!main.isVisible());
        QVERIFY(editor.saved);
        QVERIFY(!editor.isVisible());
        QCOMPARE(messages.texts.filter(QStringLiteral("记录")), QStringList());
        // The closing has settled: an editor's question is asked again.
        EditorWindow later;
        later.show();
        messages.answers = {MsgResult::No};
        later.close();
        QCOMPARE(messages.texts.filter(QStringLiteral("记录")).size(), 1);
        QVERIFY(!later.saved);
    }

    // Every close of the main window that comes before the event loop runs
    // (while a program loads a long list and lets events run for its
    // progress window) ends the program once the loop runs: a request from
    // outside, and the title bar's × or a window manager's close. A close
    // the user refuses keeps it running.
    void closeBeforeTheLoop_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("status");
        QTest::newRow("request from outside") << "request" << 0;
        QTest::newRow("window manager's close") << "window" << 0;
        QTest::newRow("request from outside, kept by 取消") << "request kept" << kStillRunning;
        QTest::newRow("window manager's close, kept by 取消") << "window kept" << kStillRunning;
        QTest::newRow("window manager's close, shown again by the load") << "shown again" << 0;
        QTest::newRow("program's close of a list hidden behind its editor, kept by 取消") << "hidden kept"
                                                                                       << kStillRunning;
    }
    void closeBeforeTheLoop()
    {
        QFETCH(QString, how);
        QFETCH(int, status);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kBeforeLoopCase), how);
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(program.waitForStarted());
        QVERIFY2(program.waitForFinished(30000), "the program did not end");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), status);
    }

    // A request taken up before main() has entered the event loop (while a
    // program loads a long list and lets events run for its progress window)
    // still ends the program: the loop ends as soon as it runs. Last here, as
    // it runs the application's loop.
    void requestBeforeTheLoopEndsTheProgram()
    {
        testing::MessageRecorder messages;
        QStringList log;
        WorkWindow main(QStringLiteral("主窗口"), &log);
        main.show();
        mosvel::CloseOnTerminate(&main);
        requestEnd();
        QTRY_VERIFY(!main.isVisible());
        QCOMPARE(log, QStringList{QStringLiteral("主窗口")});
        // Only there for a loop that never ends: it fails the test instead.
        QTimer neverEnded;
        neverEnded.setSingleShot(true);
        connect(&neverEnded, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        neverEnded.start(60000);
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kBeforeLoopCase))
        return runBeforeLoopCase(qEnvironmentVariable(kBeforeLoopCase));
    TstCloseOnTerminate test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_closeonterminate.moc"
