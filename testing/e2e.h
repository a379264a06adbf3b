#pragma once
// Helpers for end-to-end tests that drive the real programs under X.
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

// End-to-end tests need an X display, a notification area, a private
// process view and a few X tools. A developer's bare ctest skips a test when
// one of them is missing; scripts/test provides them all and sets
// MOSVEL_REQUIRE_E2E=1, so there a missing one fails the test instead of
// letting a run that tested nothing pass.
#define MOSVEL_E2E_REQUIRE(condition, what)                                                            \
    do {                                                                                               \
        if (!(condition)) {                                                                            \
            ::testing::e2eMissing(what, __FILE__, __LINE__);                                           \
            return;                                                                                    \
        }                                                                                              \
    } while (false)

// main() of an end-to-end test whose object needs a QApplication: with no X
// display the test only says so (e2eMissing), the application kept off xcb.
#define MOSVEL_E2E_WIDGETS_MAIN(TestObject)                                                            \
    int main(int argc, char **argv)                                                                    \
    {                                                                                                  \
        if (qEnvironmentVariableIsEmpty("DISPLAY"))                                                    \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                   \
        QApplication app(argc, argv);                                                                  \
        TestObject test;                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                     \
        return QTest::qExec(&test, argc, argv);                                                        \
    }

namespace testing {

class TempHome;

// True under scripts/test: what end-to-end tests need must be there.
bool e2eRequired();
// Records that the test cannot run without `what`: a skip, or a failure when
// e2eRequired(). The caller returns at once (MOSVEL_E2E_REQUIRE does).
void e2eMissing(const char *what, const char *file, int line);
// An X display to talk to: DISPLAY is set and, in a program with a GUI, Qt
// runs on it rather than on the offscreen stand-in.
bool hasXDisplay();

// True once the process has ended, also when it ended before this call: a
// test that ran the event loop meanwhile (a QTRY, a qWait) may already have
// taken its end, and waitForFinished() then says false at once.
bool waitForEnd(QProcess *process, int timeoutMs);
// A notification area on that display.
bool hasTray();
// What a test driving the desktop lacks: the programs it runs, when one is
// not on the PATH, then an X display; "" when all is there. Said through
// MOSVEL_E2E_REQUIRE.
QString missingForDesktop(const QStringList &programs);

// Runs a program (no shell) and returns what it wrote to its output, waiting
// at most 5 s for it to end.
QString programOutput(const QString &program, const QStringList &args);

// With MOSVEL_SCREENSHOT_DIR set, leaves a picture of the whole display
// there as <name>.png, for a person to look at; does nothing otherwise.
void saveScreenPicture(const QString &name);

// The whole display, as the X server gives its size (empty when xdotool
// cannot tell).
QRect displayGeometry();

// Where the hub's card shows when it is out: a card docked at an edge
// slides back onto the screen.
QRect cardShownOnScreen(QRect card, const QRect &screen);

// The part of the display the window manager leaves to windows (the screen
// less a panel's strip), as it states it; the whole display when it does not.
QRect workArea();

// How a top-level window stands on the screen, read from the X server: its
// inside, its frame (title bar and borders) and the smallest inside its
// program allows (invalid when the program states none).
struct WindowFrame {
    QRect client;
    QRect frame;
    QSize minimum;
};
WindowFrame readWindowFrame(const QString &window);
// The rectangle of a window once it has kept still for a moment (a docked
// card stops sliding), read as frameGeometry reads it.
QRect settledFrameGeometry(const QString &window);
// Whether a window's frame opens where the placement rule puts it: its
// inside no smaller than its program's minimum, its title bar (top and
// right end) on the screen, inside the work area where its minimum fits
// there, and clear of the card (as it shows) where a side of the card in the
// work area holds its minimum frame. "" when it does; else what is wrong.
QString placementFault(const WindowFrame &window, const QRect &card, const QRect &work);

// Runs xdotool with these arguments and returns its output, trimmed.
QString xdotool(const QStringList &args);
// Types the text into the window that has the keyboard. Characters of the
// keyboard's map (printable ASCII, line feed, tab) go key by key; any other
// run (Chinese) is pasted with Ctrl+V from the clipboard of this process,
// which waits until the program has taken it. xdotool would bind each such
// character to a spare key for one press and unbind it at once; a busy
// program reads the key after the unbinding and drops the character.
// False (and the test failed) when a run was not taken within 20 s.
bool typeText(const QString &text, int delayMs = 60);
// The first visible window of this process whose title matches the pattern,
// or "" when none shows within the time.
QString visibleWindow(const QProcess *owner, const QString &titlePattern, int timeoutMs);
// The size of a window (invalid when it cannot be read).
QSize windowSize(const QString &window);
// A left click at a point of a window.
void clickAt(const QString &window, const QPoint &point);

// A top-level window as the X server sees it (xwininfo).
struct XWindow {
    QString id;
    QString name;
    QRect geometry; // on the screen
    bool viewable = false;
};
// The top-level windows of a process, mapped or not.
QList<XWindow> windowsOf(qint64 pid);
// The first viewable window of the process that matches, now; an empty one
// (viewable false) when none does.
XWindow findWindow(qint64 pid, const std::function<bool(const XWindow &)> &match);

// The first viewable window of the process that matches, waited for up to
// timeoutMs; a default XWindow (not viewable) when none showed in time.
XWindow waitForWindow(qint64 pid, const std::function<bool(const XWindow &)> &match, int timeoutMs);
// The hub's card window, once the hub of that process shows it (an empty
// window when it did not within the time).
XWindow waitForHubCard(qint64 hubPid, int timeoutMs = 20000);
// The titles of the viewable windows of a process, joined for a failure
// message ("" when none shows).
QString shownWindowTitles(qint64 pid);

// Whether the process has this file open now (one of /proc/PID/fd leads to it).
bool holdsOpen(qint64 pid, const QString &path);

// Clicks the left button at a point of a window's inside, as the window
// itself counts it, with a short pause before and after.
void clickInside(const XWindow &window, const QPoint &point);

// A left click on the close box (×) of a window's frame, where openbox puts
// it: at the right end of the title bar. The window manager then asks the
// window to close, as for a user's click. False when the window or its frame
// could not be read (a busy X server may keep xwininfo waiting): nothing was
// clicked, and the caller may look for the window again.
bool clickCloseBox(const XWindow &window);

// Opens the menu of a window's menu bar whose title lies x pixels from the
// window's left edge, and picks its n-th entry with the keyboard once the
// menu shows.
void pickMenuBarEntry(const QString &window, int x, int n);

// The top-level windows of the screen from bottom to top, as the X server
// stacks them (with a window manager: its frames, and unmanaged windows such
// as menus).
QStringList stackingOrder();
// The top-level window that holds this window: itself without a window
// manager, its frame with one.
QString topLevelOf(const QString &window);
// The rectangle on the screen of that top-level window (the frame with its
// title bar under a window manager); invalid when it cannot be read.
QRect frameGeometry(const QString &window);

// An X display of its own (Xvfb), optionally with a window manager, made the
// DISPLAY of this process (and so of the programs it starts) until it ends.
class PrivateDisplay {
public:
    ~PrivateDisplay();
    // windowManager: a program such as "openbox", or "" for none; screen: the
    // display's size. False when the display (or the window manager) could
    // not be started.
    bool start(const QString &windowManager, const QSize &screen = QSize(1280, 1024));
    // A notification area (trayer) at the top right, as scripts/test gives
    // the shared display; it ends with the display.
    bool startTray();
    // Kills the notification area, as a panel crash ends it; startTray()
    // starts a new one.
    void killTray();
    // Splits the display into monitors (xrandr --setmonitor), each a
    // rectangle of the display, the first one primary. False when xrandr
    // failed or the server does not list them.
    bool setMonitors(const QList<QRect> &monitors);
    // Takes monitor `index` of those set away, as unplugging it does; the
    // display keeps its size. False when xrandr failed or still lists it.
    bool removeMonitor(int index);
    QString name() const { return m_name; }
    // Why start() failed, where it can tell.
    QString problem() const { return m_problem; }
private:
    QProcess m_server, m_manager, m_tray;
    QString m_name;
    QString m_problem;
    QByteArray m_savedDisplay;
    bool m_hadDisplay = false;
    bool m_madeCurrent = false; // start() made it this process's DISPLAY
};

// Adds X resources to the display of this process (xrdb -merge), as a
// desktop's settings do: "Xft.dpi: 144" scales every Qt program started
// afterwards to 150 %. They last while a program stays connected to the
// display (a PrivateDisplay's window manager). False when xrdb failed.
bool mergeResources(const QString &lines);

// What the stand-in tool (mosvel-toolprobe) copied under this tool's name was
// started with, one argument a line; "<none>" when it has not run.
QString recordedArgs(const TempHome &home, const QString &tool);

// The unshare switches that give a program a process view of its own, where
// no hub of another session of this user is seen.
const QStringList &privateProcessView();
bool privateProcessViewWorks();

// The probe program under the hub's name: all the tools' start guard looks for.
class StandInHub {
public:
    ~StandInHub() { stop(); }
    // probePath: the built mosvel-probe; it sleeps this long unless stopped.
    void start(const QString &probePath, int sleepMs = 600000);
    void stop();
private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

// The programs a test started; they are ended with it (or by endAll).
class StartedPrograms {
public:
    ~StartedPrograms() { endAll(); }
    // Starts a program of the program folder ("MosvelNotes.exe"), its errors
    // forwarded to the test's.
    QProcess *start(const QString &exeName, const QStringList &args);
    // Starts it where no hub of this user runs: in a private process view
    // when one can be made, else plainly when no hub runs. Null when neither.
    QProcess *startWithoutHub(const QString &exeName, const QStringList &args);
    void endAll();
private:
    QList<QProcess *> m_processes;
};

} // namespace testing
