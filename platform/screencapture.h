#pragma once
// The screen as the capture code sees it: whole-screen pixels, the window in
// front, the pointer and its picture. Tests put a fake in its place.
//
// Every rectangle and point here counts the X server's own pixels, which are
// the monitors' pixels. On a scaled desktop (Xft.dpi, or a factor per
// monitor) Qt counts windows in units of its own; a capture never does.
#include <QImage>
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QWindow>

namespace platform {

class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    // False (with the reason shown to the user) where the screen cannot be
    // read, as under Wayland without XWayland.
    virtual bool available(QString *why) const = 0;
    // The primary monitor's rectangle on the desktop, in pixels: the screen
    // of a whole-screen capture. It need not start at the desktop's corner.
    virtual QRect screenRect() const = 0;
    // The desktop: the rectangle around every monitor, in pixels, where a
    // window or an area may stand.
    virtual QRect desktop() const = 0;
    // The monitors, in pixels: where the desktop shows something. Between
    // them the desktop may have holes that no monitor shows.
    virtual QList<QRect> monitors() const { return {desktop()}; }
    // The pixels of a rectangle of the desktop, from whichever monitors it
    // stands on; parts on no monitor come out black. Null when the screen
    // could not be read.
    virtual QImage grab(const QRect &pixels) = 0;
    // Outer rectangle (frame included) of the window in front, in screen
    // pixels; null when there is none. Only a window that shows counts: one
    // that was just hidden is never the window in front, and then the
    // topmost window that shows is.
    virtual QRect foregroundWindow() = 0;
    virtual QPoint cursorPosition() = 0;
    // The pointer's current picture and its hot spot; null when unknown.
    virtual QImage cursorImage(QPoint *hotSpot) = 0;
};

// The process's source: the X server's unless a test set another.
ScreenSource &screenSource();
// Replaces the source (nullptr puts the X server's back); not owned.
void setScreenSource(ScreenSource *source);

// The rectangle on the screen, in pixels, of a shown top-level window of any
// program of this display whose title is exactly `title` (the window itself,
// without a window manager's frame); null when none shows or the desktop is
// not an X server.
QRect shownWindowWithTitle(const QString &title);

// Brings the main window of another program of this display (by its process
// id) to the front, as a click on it in a task bar would: restored when it is
// minimised, raised and given the focus. False when that process shows no
// window here or the desktop is not an X server.
bool bringProcessWindowForward(qint64 pid);
// Whether another program of this display (by its process id) shows a
// window here that bringProcessWindowForward would bring forward: one a
// window manager manages (a minimised one too), else a shown one.
bool processShowsWindow(qint64 pid);

// The rectangle of a window of this program (its inside) on the screen, in
// the X server's pixels, as the server shows it now; null when the desktop is
// not an X server.
QRect windowOnScreen(WId window);
// The rectangle of a top-level window of this program on the screen with the
// frame a window manager put around it, in the X server's pixels; null when
// it does not show or the desktop is not an X server.
QRect windowFrameOnScreen(WId window);
// The part of that rectangle where the screen shows the window: less what
// shown windows stacked above it cover. Empty when it does not show.
QRegion windowFrameShownPart(WId window);
// Whether a window of this program that it hid is off the screen: the server
// has unmapped it, and no window manager's frame of it still shows. True
// when the desktop is not an X server.
bool windowOffScreen(WId window);

// Sends what the program asked of the window system so far without waiting
// for the program's next pass through its event loop.
void sendWindowSystemRequests();

// Whether the window manager stacks this program's top-level window above
// every other window it manages. False when it cannot tell: no window
// manager keeps a stacking list, or the desktop is not an X server.
bool stackedAboveAll(WId window);
// A number that stays the same while the window manager's stacking order
// does: nothing shown, hidden, raised or lowered. With no window manager it
// stays the same until one sets its stacking list. Where the order cannot be
// watched (no X server), a new number on every call.
quint64 stackingChanges();
// The frame a window manager puts around a top-level window of this program:
// its widths left, top, right and bottom in pixels, as the window manager
// states them (_NET_FRAME_EXTENTS). A window not framed yet has them asked
// for first, as they will be once it shows (_NET_REQUEST_FRAME_EXTENTS).
// With no window manager there is no frame: all zero. `known` is false where
// it cannot tell: not an X server, or a window manager that does not answer.
QMargins windowFrameExtents(WId window, bool *known);
// Puts a top-level window of this program right below another one of it,
// both in the same layer of the window manager (both kept on top, say): of
// a window manager it is asked as the conventions for programs say, without
// one it is done directly. False when the desktop is not an X server.
bool stackBelow(WId window, WId above);

} // namespace platform
