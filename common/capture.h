#pragma once
// Capture of the whole screen, a rectangle or the window in front, with or
// without the pointer; rectangles come in twips as the windows store them.
// A capture counts the screen's own pixels (15 twips each), whatever scale
// the desktop draws its windows at: its picture has the monitors' pixels.
#include <QImage>
#include <QRegion>
#include <QString>

namespace imaging {

// Twips to pixels as the capture takes them: whole division, remainder dropped.
int CaptureTwipsToPixels(int twips);

// A rectangle of the desktop, wherever it stands (across monitors too),
// clamped to the desktop; a negative width or height means the screen's (the
// primary monitor's, the screen of a whole-screen capture). Null (with the
// reason in *why) when nothing of it is on a monitor (off the desktop, or in
// a hole between monitors) or the screen cannot be read.
QImage CaptureScreen(bool withCursor, int leftTwips, int topTwips, int widthTwips, int heightTwips,
                     QString *why = nullptr);
// The whole screen: the primary monitor, wherever it stands on the desktop.
QImage CaptureWholeScreen(bool withCursor, QString *why = nullptr);
// The window in front with its frame, clamped to the desktop; null (with the
// reason) when it stands on no monitor.
QImage CaptureActiveWindow(bool withCursor, QString *why = nullptr);
// The screen's (the primary monitor's) size in twips.
QSize ScreenSizeTwips();

// Whether a part of the screen that a window of this program stood over
// shows again what lies under it, once the window is off the screen: no tile
// of it (16 x 16 pixels) still holds the window as `withWindow` (the part
// grabbed while the window showed) held it, and, until `late`, `now` agrees
// with the grab taken just `before` it. Without a compositor the windows
// under it draw themselves again only when they get to it; until then the
// window's pixels stay. A tile that was wholly black lies on no monitor and
// is not looked at. Once `late`, what keeps changing is taken as it is, and
// a tile of one colour counts only where `plainTilesCount`: a stretch of
// plain white may well be what lies beneath too. Only the pixels in
// `lookedAt` (the area's own coordinates; all of them when it is empty) are
// looked at: elsewhere another window stood above the hidden one.
bool WindowGoneFromArea(const QImage &withWindow, const QImage &before, const QImage &now, bool late,
                        bool plainTilesCount, const QRegion &lookedAt = QRegion());

} // namespace imaging

class QWidget;

namespace imaging {

// Saves a captured picture under the chosen name as written (NameToWrite:
// without blanks around it): asks before replacing an existing file (No
// keeps it), writes BMP data for a name ending in ".bmp" in any letter case
// and JPEG data at the quality for any other name. The old file is replaced only
// once the new one is complete. "保存图片出错！" when writing fails.
// The save dialog's filter of both capture programs.
inline const QString kCaptureFilter = QStringLiteral("JPEG (*.jpg)|*.jpg|BMP (*.bmp)|*.bmp");

bool SaveCapture(const QImage &picture, const QString &chosen, int quality, const QString &title);
// True when there is a picture to save; otherwise says so (before any dialog).
bool HasPictureToSave(const QImage &picture, const QString &title);
inline const QString kNoPictureMessage = QStringLiteral("没有可保存的图片，请先截图！");

// Where the pictures dialogs start: the user's pictures folder
// (xdg-user-dir PICTURES), else the documents folder, else the home folder;
// never the program folder, which the user cannot write in an install.
QString PicturesFolder();

} // namespace imaging
