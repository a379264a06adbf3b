#pragma once
// Where the program's windows go: the one placement rule every window
// opens by, on the monitor it belongs on and clear of the hub's card.
#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace mosvel {

// The size a window is stored with: its own, unless the placement rule made
// it smaller and the user has not resized it since.
QSize UsersSize(const QWidget *window);

// Height in twips of the strip below the desktop's work area.
int TaskbarHeight();
// Centres a window above the taskbar strip of the monitor it opens on (its
// owner's, its program's other windows', else the card's). Every window is
// placed as it shows anyway (InstallWindowPlacement): one not moved by its
// program opens centred there, or over its owner.
void CenterForm(QWidget *window);

// A monitor as Qt counts it and as the window system does. A monitor with a
// scale of its own (a scaled desktop, or monitors of different scales)
// counts from its top-left corner, which both share, in pixels `ratio`
// times the window system's; so Qt's monitors may leave gaps between them,
// or overlap, where the window system's touch.
struct MonitorScale {
    QRect geometry; // as Qt counts it
    qreal ratio = 1;
    // The same monitor in the window system's pixels.
    QRect devicePixels() const;
};
// The monitors of the desktop, in the order Qt lists them.
QList<MonitorScale> DesktopMonitors();
// A rectangle the window system tells in its pixels (where another
// program's window stands) as Qt counts it: by the monitor that holds the
// rectangle's middle (as Qt assigns a window to a monitor), else the one
// holding most of it, else the nearest.
QRect FromDevicePixels(const QRect &rect, const QList<MonitorScale> &monitors);

// The monitor (of `monitors`, each a rectangle of the desktop) a rectangle
// stands on: the one holding most of it, else the nearest one; -1 when there
// is none or the rectangle is empty.
int MonitorHolding(const QRect &rect, const QList<QRect> &monitors);
// The card as it counts for a window on `monitor`: the card as it shows
// there (CardAsShown) when it stands on that monitor, else null: a card on
// another monitor takes no room from this one.
QRect CardOnMonitor(const QRect &card, const QRect &monitor, const QList<QRect> &monitors);
// The card as it shows on `desk`: docked at an edge it lies mostly off the
// screen and slides back in up to that edge.
QRect CardAsShown(const QRect &card, const QRect &desk);
// The card's rectangle in pixels from its stored placement ("L;T;W;H" in
// twips, as the hub keeps it under "窗口参数：主窗口"); null when none is stored.
QRect StoredCardRect(const QString &stored);
// Where a window's frame opens so that the card does not cover it, all in
// pixels: `window` is where it would open, `minimum` the smallest frame its
// controls allow, `desk` the screen's work area. A card docked at an edge
// (mostly off the screen) counts where it shows when the pointer touches it.
// The window moves beside the card, a small gap between them where the room
// allows, at its size or, where only that fits, smaller down to `minimum`.
// Where no side of the card holds its minimum it keeps its size (no control
// is cut off) and goes where its title bar's right end (the close button)
// stays clear and the least of it lies under the card, which floats over it.
QRect ClearOfCard(const QRect &window, const QSize &minimum, const QRect &card, const QRect &desk);
// The one rule every window of the suite opens by, all in pixels: the frame
// `window` would open with is kept inside the work area `desk`, made smaller
// where it does not fit but never below `minimum`, and then moved clear of
// the card (ClearOfCard). A frame whose minimum is larger than the work area
// (a window that cannot scroll its contents, see InstallWindowPlacement)
// keeps its title bar on the screen: its top and its right end, where the
// close button is; the user can move it to reach the rest.
QRect PlaceFrame(const QRect &window, const QSize &minimum, const QRect &card, const QRect &desk);
// PlaceFrame for a window's inside: `client` and `minimum` without the frame,
// `frame` what the window manager's frame adds on each side. The result is
// the inside again.
QRect PlaceWindow(const QRect &client, const QSize &minimum, const QMargins &frame, const QRect &card,
                  const QRect &desk);
// The frame of a window opened maximised: the work area less the card's side
// (the largest part of the work area that the card leaves free and that holds
// the window's `minimum` frame). Where no such part is left, the work area
// itself: a window larger than that part would run past the screen's edge.
QRect MaximisedFrame(const QRect &card, const QRect &desk, const QSize &minimum = QSize());
// The card of the running hub as it shows now; else where the hub stored it.
QRect HubCardRect();
// Places a shown window again by the rule, with its real frame (as after a
// stored placement was brought back); a window not shown yet is placed as
// it shows.
void KeepClearOfCard(QWidget *window);
// Makes every top-level window of the program pass the rule (PlaceFrame)
// as it shows, Qt's own file and input dialogs included (which then open as
// Qt's dialogs, not a desktop's), with the frame the window manager says it
// gives the window. A window its program did not move opens over the middle
// of its owner, or in the middle of the work area. A resizable window whose
// controls need more than the work area gets its contents (a main window's
// central part, any other window's layout) put into a scroll area first, so
// it fits the screen; on a screen with the room it looks as it always did.
// Each program calls it once at start-up, right after making its
// QApplication.
void InstallWindowPlacement();
// Shows a window maximised, or, when the card stands on the screen, filling
// the work area less the card's side (MaximisedFrame). A window whose
// minimum does not fit the work area scrolls its contents as the rule says
// (InstallWindowPlacement); one that cannot opens at its size instead.
void ShowMaximisedClearOfCard(QWidget *window);
// Makes a window belong to another one: the window manager keeps it above
// its owner (also when a message closes and hands the focus back).
void KeepAboveOwner(QWidget *window, const QWidget *owner);

} // namespace mosvel
