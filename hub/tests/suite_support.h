#pragma once
// Driving the real programs of the suite under X from a test, beside the
// helpers of testing/e2e.h: every window of a process with its place on the
// screen, pointer and keyboard at screen positions, a close request as a
// window manager sends it, and the processes the programs start.
#include <QDateTime>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>

#include "testing/e2e.h"

class QProcess;
class QSize;
class QWidget;

#include <functional>

namespace suite {

using testing::XWindow;
using testing::windowsOf;

// The first viewable window of the process that matches, or an empty one
// (viewable false) when none does before the deadline.
using testing::waitForWindow;
XWindow waitForWindowNamed(qint64 pid, const QString &name, int timeoutMs);
bool hasWindowNamed(qint64 pid, const QString &name);
// The window read again once its frame has stopped moving (the window
// manager places a new window after it maps, a card slides): its inside where
// it rests, or the window as given when it went meanwhile.
XWindow settledWindow(qint64 pid, const XWindow &window);
// The first viewable window of the process that is not among `known` (a
// popup menu, a question) and matches `also` when given, or an empty one when
// none shows in time.
XWindow waitForNewWindow(qint64 pid, const QStringList &known, int timeoutMs,
                         const std::function<bool(const XWindow &)> &also = {});
// A window larger than a tooltip or a helper's few pixels: a menu of several
// entries, a dialog, a tool's window.
bool isLargerThanATooltip(const XWindow &w);
// The ids of the viewable windows of the process now: a menu shown before
// keeps its window unmapped and shows it again.
QStringList viewableWindowIds(qint64 pid);

// Pointer moves and clicks at a screen position; a small pause after the move
// lets the program see the pointer arrive, as a user's hand would.
void pointAt(const QPoint &screen);
void clickAt(const QPoint &screen, int button = 1, int count = 1);
// Gives a window the keyboard (there is no window manager to do it).
void focusWindow(const QString &windowId);
using testing::typeText;
void pressKey(const QString &keys);

// Asks a window to close the way a window manager's close box does
// (WM_DELETE_WINDOW). False when the request could not be sent.
bool requestClose(const QString &windowId);

// The arguments a process was started with, program first (/proc/PID/cmdline).
QStringList commandLineOf(qint64 pid);

// The hub as the X server shows it: its tray icon in trayer's strip and its
// docked main window.
bool isHubTrayIcon(const XWindow &w);
bool isHubMainWindow(const XWindow &w);

// Picks 退出 in the hub's tray menu, its last entry, as a user does, once the
// menu shows. False when the hub shows no tray icon or no menu in time.
bool chooseExitInTrayMenu(qint64 hubPid);

// Lays a window of the program out as the running one is, without showing it,
// so that the places of its controls can be read; placeOf gives a control's
// centre on the screen where the running window stands.
void layOutLike(QWidget &w, const QSize &size);
QPoint placeOf(const XWindow &window, QWidget &layout, const QWidget *control);

// With MOSVEL_E2E_SHOT_DIR set, a picture of that part of the screen is left
// there as mosvel-<name>.png.
void leavePicture(const QString &name, const QRect &area);

// The real hub, started with no argument and its output forwarded; it is
// killed when the object goes (the tools it started are the watch's).
class RunningHub {
public:
    ~RunningHub() { stop(); }
    // False when it did not start or showed no tray icon and main window in time.
    bool start();
    void stop();
    qint64 pid() const;
    bool running() const;
    XWindow tray;
    XWindow main;
private:
    QProcess *m_process = nullptr;
};

// Processes of the programs in the program folder that a test brought into
// being, directly or through the hub: those running now are left alone, any
// that appear later are ended by stopAll().
class ProgramWatch {
public:
    explicit ProgramWatch(const QStringList &programFiles);
    // Processes of that file started since the watch began.
    QList<qint64> newProcessesOf(const QString &programFile) const;
    // Waits for a new process of the file that is not among those already
    // known; 0 when none came before the deadline.
    qint64 waitForNewProcess(const QString &programFile, int timeoutMs, const QList<qint64> &known = {}) const;
    void stopAll();
private:
    QStringList m_files;
    QSet<qint64> m_before;
};

} // namespace suite
