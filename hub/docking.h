#pragma once
// Edge docking of the main window: pushed against the top, left or right
// screen edge it slides almost off the screen while the pointer is away and
// back in when the pointer touches the strip left visible. The position is
// the only state. Geometry is in twips (15 per pixel), as the window's
// placement is stored.
#include <QList>
#include <QPoint>
#include <QRect>

class QWidget;

namespace mosvel {

// The strips left visible, in twips.
inline constexpr int kDockHiddenStrip = 60;      // top and left edge
inline constexpr int kDockRightOverhang = 15;    // docked right: 15 twips beyond the edge
inline constexpr int kDockRightHiddenStrip = 30; // hidden right

// The steps the docking timer passes: width / 10 and height / 10, halves to even.
int DockStepOf(int extentTwips);

// The edges of a monitor that are the desktop's: no other monitor lies
// beyond them within `reach` (the card's width across a side edge, its
// height across the top or bottom). The card docks only there: across an
// edge another monitor touches it would stand on two monitors, and across a
// gap narrower than itself it would, hidden, stand on the monitor beyond
// (and slide back and forth between the two).
struct DesktopEdges {
    bool top = true;
    bool left = true;
    bool right = true;
    bool bottom = true;
};
DesktopEdges DesktopEdgesOf(const QRect &monitor, const QList<QRect> &monitors, const QSize &reach = QSize(1, 1));

// The desktop as the docking sees it: its monitors in twips and, for each,
// its edges that are the desktop's for the card.
struct DockingDesktop {
    QList<QRect> monitors;
    QList<DesktopEdges> edges;
};
// The edges told from the monitors themselves, for a card of this size.
DockingDesktop DockingDesktopOf(const QList<QRect> &monitorsTwips, const QSize &cardTwips);
// The desktop of the window system now, for a card of this size (twips as
// Qt counts them). Monitors with a scale of their own lie in Qt's
// coordinates with gaps and overlaps that are not there on the screen, so
// which monitors touch is told in the window system's pixels.
DockingDesktop DockingDesktopNow(const QSize &cardTwips);

// One docking step. `window` is Left, Top, Width, Height in twips; `show` is
// true when the pointer is over the window or the window is held out.
// Returns the new Left and Top.
QPoint DockStep(const QRect &windowTwips, int screenWidthTwips, int stepX, int stepY, bool show);
// The same on one monitor of several (`monitorTwips`, the one the window
// stands on): it docks at the monitor's top, left and right edges where they
// are the desktop's; across an edge shared with another monitor it slides
// back onto its own, as it would slide out at a docking edge.
QPoint DockStep(const QRect &windowTwips, const QRect &monitorTwips, DesktopEdges edges, int stepX, int stepY,
                bool show);
// One docking step on the desktop made of `monitorsTwips`: on the monitor
// holding most of the window, with that monitor's desktop edges. A window on
// no monitor at all comes at once where CardBackOnDesktop puts it: onto the
// nearest monitor.
QPoint DockStepOnDesktop(const QRect &windowTwips, const QList<QRect> &monitorsTwips, int stepX, int stepY,
                         bool show);
QPoint DockStepOnDesktop(const QRect &windowTwips, const DockingDesktop &desktop, int stepX, int stepY, bool show);

// Where the card stored at `cardTwips` (perhaps on a larger screen) comes
// back on `screenTwips`: a card past the right edge is docked at the right
// edge, one below the bottom stands on the screen's bottom, and one docked at
// the left or top edge stays docked there, never further out than its hidden
// strip; a card inside the screen stays where it was. Returns Left and Top.
QPoint CardBackOnScreen(const QRect &cardTwips, const QRect &screenTwips);
// The same with several monitors (twips): the card comes back on the monitor
// it was kept on (the one holding most of it, else the nearest), docked at
// that monitor's edges only where they are the desktop's, and else wholly on
// that monitor.
QPoint CardBackOnDesktop(const QRect &cardTwips, const QList<QRect> &monitorsTwips);
QPoint CardBackOnDesktop(const QRect &cardTwips, const DockingDesktop &desktop);
// The monitors of the desktop in twips.
QList<QRect> MonitorsTwips();

// The pointer test of the docking: the window's rectangle in whole pixels,
// its edges included.
bool CursorOverWindowRect(const QRect &windowTwips, const QPoint &cursorPixels);

// The main window's rectangle in twips (its outer geometry).
QRect WindowTwips(const QWidget *window);
// Whether the pointer stands on the window, both as the window system shows
// them now (where Qt last heard of the window may be out of date).
bool IsCursorOverWindow(const QWidget *window);

// One docking step of a real window; true when it moved the window (the
// slide goes on), false when the window stands where it belongs.
bool DockMainWindow(QWidget *window, int stepX, int stepY, bool forceShow);
// One step of the same, with whether the window is to show already known
// (the pointer over it by the window's own enter and leave events), so no
// question goes to the window system.
bool DockMainWindowStep(QWidget *window, int stepX, int stepY, bool show);

} // namespace mosvel
