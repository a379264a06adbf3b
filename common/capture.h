#pragma once
// Capture of the whole screen, a rectangle or the window in front, with or
// without the pointer; rectangles come in twips as the windows store them.
// A capture counts the screen's own pixels (15 twips each), whatever scale
// the desktop draws its windows at: its picture has the monitors' pixels.
#include <QImage>
#include <QString>

namespace imaging {

// Twips to pixels as the capture takes them: whole division, remainder dropped.
int CaptureTwipsToPixels(int twips);

// A rectangle of the desktop, wherever it stands (across monitors too),
// clamped to the desktop; a negative width or height means the screen's (the
// primary monitor's, the screen of a whole-screen capture). Null (with the
// reason in *why) when nothing of it is on the desktop or the screen cannot
// be read.
QImage CaptureScreen(bool withCursor, int leftTwips, int topTwips, int widthTwips, int heightTwips,
                     QString *why = nullptr);
// The whole screen: the primary monitor, wherever it stands on the desktop.
QImage CaptureWholeScreen(bool withCursor, QString *why = nullptr);
// The window in front with its frame, clamped to the desktop.
QImage CaptureActiveWindow(bool withCursor, QString *why = nullptr);
// The screen's (the primary monitor's) size in twips.
QSize ScreenSizeTwips();

// Whether the area that the capture frame stood over shows again what lies
// under it, once the frame is off the screen: `now` agrees with the grab
// taken just `before` it, and no tile of it (16 x 16 pixels) still holds the
// frame as `withFrame` (the area grabbed while the frame showed) held it.
// Without a compositor the windows under the frame draw themselves again
// only when they get to it; until then the frame's pixels stay. A tile that
// was wholly black under the frame lies on no monitor and is not looked at.
bool FrameGoneFromArea(const QImage &withFrame, const QImage &before, const QImage &now);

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
