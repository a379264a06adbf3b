#pragma once
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace mosvel {

// Separator of multi-field setting values.
inline const QString kFieldSeparator = QStringLiteral("〗★〖");

// Reads one setting of 参数 ("" when absent).
QString SettingValue(const QString &key);
// Writes one setting of 参数: replaces the value of the key's row, or adds one.
// Returns false (after the query message) when it could not be written.
bool SaveSettingValue(const QString &key, const QString &value);

// Column widths (twips) as stored: joined by "〗★〖".
QString ColumnWidthListText(const QList<int> &widthsTwips);
// The widths of a stored list when it holds exactly `columns` pieces.
bool ParseColumnWidthList(const QString &text, int columns, QList<int> *widthsTwips);
bool SaveColumnWidthList(const QList<int> &widthsTwips, const QString &key);
bool LoadColumnWidthList(const QString &key, int columns, QList<int> *widthsTwips);

// What a stored placement does to a window that loads.
struct PlacementDecision {
    bool move = false;
    QPoint position; // twips
    bool resize = false;
    QSize size;      // twips
};
PlacementDecision DecidePlacement(const QString &stored, const QSize &screenTwips);
// "L;T;W;H" in twips, or "0;0;0;0" for a window at least as wide as the screen.
QString WindowPlacementText(const QRect &windowTwips, int screenWidthTwips);

void SaveWindowPlacement(QWidget *window, const QString &name);
void RestoreWindowPlacement(QWidget *window, const QString &name);

// Height in twips of the strip below the desktop's work area.
int TaskbarHeight();
// True when a window of this program, shown or hidden, has exactly this title.
bool IsFormOpen(const QString &caption);
// Centres a window on the screen above the taskbar strip; where the hub's
// card would cover it there, it moves beside the card (KeepClearOfCard).
void CenterForm(QWidget *window);

// The title of the hub's card, the always-on-top window docked at a screen edge.
inline const QString kHubCardTitle = QStringLiteral("MosvelAssistant1.13");
// The card's rectangle in pixels from its stored placement ("L;T;W;H" in
// twips, as the hub keeps it under "窗口参数：主窗口"); null when none is stored.
QRect StoredCardRect(const QString &stored);
// Where a tool's window frame opens so that the card does not cover it, all in
// pixels. `window` is where it would open, `minimum` the smallest size it may
// take, `desk` the screen's work area. A card docked at an edge (mostly off
// the screen) counts where it shows when the pointer touches it. The window
// moves beside the card; where it does not fit there at its size it is made
// smaller down to `minimum`; failing that it goes where the title bar's right
// end (the close button) stays clear and the least of it lies under the card.
QRect ClearOfCard(const QRect &window, const QSize &minimum, const QRect &card, const QRect &desk);
// The one rule every window of the suite opens by, all in pixels: the frame
// `window` would open with, kept inside the work area `desk` (made smaller,
// down to `minimum`, where it does not fit) and then moved clear of the card
// (ClearOfCard).
QRect PlaceFrame(const QRect &window, const QSize &minimum, const QRect &card, const QRect &desk);
// The frame of a window opened maximised: the work area less the card's side
// (the largest part of the work area that the card leaves free and that holds
// the window's `minimum` frame). Where no such part is left, the work area
// itself: a window larger than that part would run past the screen's edge.
QRect MaximisedFrame(const QRect &card, const QRect &desk, const QSize &minimum = QSize());
// The card of the running hub as it shows now; else where the hub stored it.
QRect HubCardRect();
// Places a tool's main window before it first shows: centred, and moved
// beside the hub's card when the card would cover it. A stored placement of
// `placementName` is brought back, and moved only where it would lie under
// the card or past the work area's edge.
void PlaceToolWindow(QWidget *window, const QString &placementName = QString());
// Moves (and where needed shrinks) a window, shown or about to show, by
// PlaceFrame from where it stands now.
void KeepClearOfCard(QWidget *window);
// Makes every top-level window of the program pass KeepClearOfCard as it
// shows, Qt's own file and input dialogs included (which then open as Qt's
// dialogs, not a desktop's). Each program calls it once at start-up, right
// after making its QApplication.
void InstallWindowPlacement();
// Places a message box or small dialog as it shows: over the middle of its
// owner when the owner shows on the screen, else in the middle of the
// screen; then by PlaceFrame.
void CenterOverOwner(QWidget *window, const QWidget *owner);
// Shows a window maximised, or, when the card stands on the screen, filling
// the work area less the card's side (MaximisedFrame).
void ShowMaximisedClearOfCard(QWidget *window);
// Makes a window belong to another one: the window manager keeps it above
// its owner (also when a message closes and hands the focus back).
void KeepAboveOwner(QWidget *window, const QWidget *owner);
// Lets events run until no window has this title.
void WaitWhileFormOpen(const QString &caption);

} // namespace mosvel
