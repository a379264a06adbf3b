/*
 * Implements the helpers that drive the real programs under X from a test. Window lookups pass a
 * predicate on name, id or size to testing's waitForWindow and findWindow. Pointer and keyboard
 * input goes through xdotool, with fixed pauses so the program sees each step before the next one.
 * A close request is sent as a WM_PROTOCOLS client message over a separate xcb connection.
 * RunningHub owns the hub's QProcess and waits for its tray icon and main window. ProgramWatch
 * records the processes of its program files when it is built, so later calls see and kill only
 * the processes started after that.
 */
#include "suite_support.h"

#include "platform/processes.h"
#include "testing/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <csignal>
#include <cstring>

namespace suite {

using testing::xdotool;

XWindow waitForWindowNamed(qint64 pid, const QString &name, int timeoutMs)
{
    return waitForWindow(pid, [&](const XWindow &w) { return w.name == name; }, timeoutMs);
}

bool hasWindowNamed(qint64 pid, const QString &name)
{
    // Only the viewable flag of the result counts, so a matching window that is unmapped counts as
    // absent.
    return testing::findWindow(pid, [&](const XWindow &w) { return w.name == name; }).viewable;
}

XWindow settledWindow(qint64 pid, const XWindow &window)
{
    // The geometry this returns is not used; the call only waits until the frame stops moving, and
    // the window is then read again by id.
    testing::settledFrameGeometry(window.id);
    const XWindow now = testing::findWindow(pid, [&](const XWindow &w) { return w.id == window.id; });
    // If the window is gone or unmapped by now, the caller's copy comes back instead of an empty
    // window.
    return now.viewable ? now : window;
}

QStringList viewableWindowIds(qint64 pid)
{
    QStringList ids;
    for (const XWindow &w : windowsOf(pid))
        if (w.viewable)
            ids << w.id;
    return ids;
}

XWindow waitForNewWindow(qint64 pid, const QStringList &known, int timeoutMs,
                         const std::function<bool(const XWindow &)> &also)
{
    // An empty `also` adds no condition, so any viewable window whose id is not in `known`
    // matches.
    return waitForWindow(pid, [&](const XWindow &w) { return !known.contains(w.id) && (!also || also(w)); }, timeoutMs);
}

bool isLargerThanATooltip(const XWindow &w)
{
    // Both limits are strict, so a window of exactly 60×40 still counts as a tooltip.
    return w.geometry.width() > 60 && w.geometry.height() > 40;
}

void pointAt(const QPoint &screen)
{
    xdotool({"mousemove", QString::number(screen.x()), QString::number(screen.y())});
    QTest::qWait(150);
}

void clickAt(const QPoint &screen, int button, int count)
{
    pointAt(screen);
    // X numbers the buttons 1 for left and 3 for right; with count 2 the two clicks are 80 ms
    // apart and make a double click.
    xdotool({"click", "--repeat", QString::number(count), "--delay", "80", QString::number(button)});
}

void focusWindow(const QString &windowId)
{
    // With --sync, xdotool returns only once the focus has moved; the pause then lets the program
    // process the focus change.
    xdotool({"windowfocus", "--sync", windowId});
    QTest::qWait(200);
}

void pressKey(const QString &keys)
{
    xdotool({"key", "--delay", "60", keys});
}

bool chooseExitInTrayMenu(qint64 hubPid)
{
    const XWindow tray = waitForWindow(hubPid, isHubTrayIcon, 15000);
    if (!tray.viewable)
        return false;
    // The ids are taken before the right-click, so the menu that the click opens is the only new
    // window.
    const QStringList known = viewableWindowIds(hubPid);
    clickAt(tray.geometry.center(), 3);
    // Keys pressed before the menu shows would go to another window.
    if (!waitForNewWindow(hubPid, known, 15000).viewable)
        return false;
    testing::xdotool({"key", "Up"}); // 退出 is the menu's last entry
    // The pause lets the menu move its highlight before Return picks the entry.
    QTest::qWait(100);
    testing::xdotool({"key", "Return"});
    return true;
}

void layOutLike(QWidget &w, const QSize &size)
{
    // The widget is laid out and shown to Qt but never mapped on screen.
    w.setAttribute(Qt::WA_DontShowOnScreen);
    w.resize(size);
    w.show();
    QCoreApplication::processEvents();
    // The size is set again after the show has been processed, so the final geometry is the one
    // asked for even if showing changed it.
    w.resize(size);
    QCoreApplication::processEvents();
}

QPoint placeOf(const XWindow &window, QWidget &layout, const QWidget *control)
{
    // The control's centre in the layout's coordinates is added to the window's top-left. Example:
    // window at (100,200) and centre at (30,40) give (130,240).
    return window.geometry.topLeft() + control->mapTo(&layout, control->rect().center());
}

bool requestClose(const QString &windowId)
{
    bool ok = false;
    // Ids are parsed as decimal, so a hex id such as "0x1c00003" fails here and the function
    // returns false.
    const xcb_window_t window = xcb_window_t(windowId.toULong(&ok));
    if (!ok)
        return false;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return false;
    }
    // Interning with only_if_exists 0 creates the atom if needed; a failed reply gives
    // XCB_ATOM_NONE, and free on a null reply does nothing.
    auto atom = [c](const char *atomName) {
        xcb_intern_atom_reply_t *r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(atomName)), atomName), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
        free(r);
        return a;
    };
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = protocols;
    event.data.data32[0] = deleteWindow;
    event.data.data32[1] = XCB_CURRENT_TIME;
    const xcb_void_cookie_t sent =
        xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    // Checking the request flushes the connection and waits until the server has accepted or
    // refused the send.
    xcb_generic_error_t *error = xcb_request_check(c, sent);
    // The event goes out even when an atom is NONE, but the result is true only with both atoms
    // and no error.
    ok = protocols != XCB_ATOM_NONE && deleteWindow != XCB_ATOM_NONE && !error;
    free(error);
    xcb_disconnect(c);
    return ok;
}

QStringList commandLineOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList args;
    // Arguments are separated by NUL, so "prog\0-x\0" splits into "prog", "-x" and a trailing
    // empty piece, which is dropped below.
    for (const QByteArray &part : f.readAll().split('\0'))
        args << QString::fromLocal8Bit(part);
    if (!args.isEmpty() && args.last().isEmpty())
        args.removeLast(); // the text ends with a NUL
    return args;
}

bool isHubTrayIcon(const XWindow &w)
{
    // At most 32×32 and starting within 24 pixels of the top of the screen.
    return w.name == QLatin1String("MosvelAssistant") && w.geometry.width() <= 32 && w.geometry.height() <= 32
           && w.geometry.top() < 24;
}

bool isHubMainWindow(const XWindow &w)
{
    // Only this exact size matches, so a main window of any other size is not recognised.
    return w.name == QLatin1String("MosvelAssistant1.13") && w.geometry.size() == QSize(263, 388);
}

void leavePicture(const QString &name, const QRect &area)
{
    const QString folder = qEnvironmentVariable("MOSVEL_E2E_SHOT_DIR");
    if (folder.isEmpty())
        return;
    // Window id 0 grabs the area from the whole screen, not from one window.
    QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .save(QDir(folder).filePath(QStringLiteral("mosvel-%1.png").arg(name)));
}

bool RunningHub::start()
{
    // Any hub started earlier is killed first, so a second start never leaves the old process
    // running.
    stop();
    pointAt(QPoint(300, 600));
    m_process = new QProcess;
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->start(testing::programFolder() + QStringLiteral("/MosvelAssistant"), {});
    if (!m_process->waitForStarted())
        return false;
    // The tray icon may take up to 15 s to appear; the main window then gets a further 5 s.
    tray = waitForWindow(m_process->processId(), isHubTrayIcon, 15000);
    main = waitForWindow(m_process->processId(), isHubMainWindow, 5000);
    QTest::qWait(500); // the first docking ticks
    // Both windows must be viewable; a start that shows only one of them counts as failed.
    return tray.viewable && main.viewable;
}

void RunningHub::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        // kill() sends SIGKILL; the hub gets no chance to clean up.
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    delete m_process;
    m_process = nullptr;
}

qint64 RunningHub::pid() const
{
    // 0 while no process has been started.
    return m_process ? m_process->processId() : 0;
}

bool RunningHub::running() const
{
    return m_process && m_process->state() == QProcess::Running;
}

ProgramWatch::ProgramWatch(const QStringList &programFiles)
    : m_files(programFiles)
{
    // Processes found here stay in m_before, so newProcessesOf and stopAll never touch them.
    for (const QString &file : m_files)
        for (qint64 pid : platform::userProcessesOfFile(file))
            m_before.insert(pid);
}

QList<qint64> ProgramWatch::newProcessesOf(const QString &programFile) const
{
    QList<qint64> out;
    for (qint64 pid : platform::userProcessesOfFile(programFile))
        if (!m_before.contains(pid))
            out << pid;
    return out;
}

qint64 ProgramWatch::waitForNewProcess(const QString &programFile, int timeoutMs, const QList<qint64> &known) const
{
    QElapsedTimer t;
    t.start();
    // The do-while checks once even with a timeout of 0. Passing the pid of a first process in
    // `known` makes the call wait for a second one.
    do {
        for (qint64 pid : newProcessesOf(programFile))
            if (!known.contains(pid))
                return pid;
        QTest::qWait(100);
    } while (t.elapsed() < timeoutMs);
    return 0;
}

void ProgramWatch::stopAll()
{
    for (const QString &file : m_files) {
        for (qint64 pid : newProcessesOf(file))
            ::kill(pid_t(pid), SIGKILL);
    }
    // Give the kernel a moment to reap them, so the next test starts clean.
    QElapsedTimer t;
    t.start();
    // Polls every 50 ms for up to 3 s and stops as soon as none of the new processes is left.
    while (t.elapsed() < 3000) {
        bool any = false;
        for (const QString &file : m_files)
            any = any || !newProcessesOf(file).isEmpty();
        if (!any)
            break;
        QTest::qWait(50);
    }
}

} // namespace suite
