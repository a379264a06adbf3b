/*
 * Converts twip rectangles to pixel rectangles of the desktop and grabs them through
 * platform::screenSource. Each capture is clamped to the desktop and refused when no part lies on
 * a monitor, with the reason written to an optional why string. The whole-screen and active-window
 * captures compute their rectangle and then go through CaptureScreen. WindowGoneFromArea compares
 * pictures tile by tile to decide whether a hidden window's pixels have left an area. The saving
 * half checks that there is a picture, picks a starting folder, and writes BMP or JPEG after
 * confirming any overwrite.
 */
#include "common/capture.h"

#include "common/helpers.h"
#include "platform/screencapture.h"

#include <QPainter>

#include <cstring>

namespace imaging {

int CaptureTwipsToPixels(int twips)
{
    // Integer division truncates toward zero: 100 twips give 6 pixels and the 10 left over are
    // dropped, while -20 twips give -1.
    return twips / mosvel::kTwipsPerPixel;
}

QSize ScreenSizeTwips()
{
    const QSize px = platform::screenSource().screenRect().size();
    // For example, 1920x1080 pixels give 28800x16200 twips.
    return QSize(px.width() * mosvel::kTwipsPerPixel, px.height() * mosvel::kTwipsPerPixel);
}

namespace {

// One byte a pixel: whether the pixel is looked at.
QImage lookedAtMask(const QSize &size, const QRegion &lookedAt)
{
    // Every pixel is set to 1 when the region is empty; otherwise all start at 0 and only each
    // rectangle of the region is set to 1.
    QImage mask(size, QImage::Format_Grayscale8);
    mask.fill(lookedAt.isEmpty() ? 1 : 0);
    for (const QRect &part : lookedAt) {
        // Each part is cut to the image, so the writes stay inside its rows and columns.
        const QRect r = part & QRect(QPoint(0, 0), size);
        for (int y = r.top(); y <= r.bottom(); ++y)
            memset(mask.scanLine(y) + r.left(), 1, size_t(r.width()));
    }
    return mask;
}

} // namespace

bool WindowGoneFromArea(const QImage &withWindow, const QImage &before, const QImage &now, bool late,
                        bool plainTilesCount, const QRegion &lookedAt)
{
    // A null or differently sized now gives false. Before late, any change between before and now
    // also gives false, because the screen is still redrawing.
    if (now.isNull() || withWindow.size() != now.size() || (!late && now != before))
        return false;
    // Both are converted to RGB32 so pixels compare as 32-bit words.
    const QImage window = withWindow.convertToFormat(QImage::Format_RGB32);
    const QImage shown = now.convertToFormat(QImage::Format_RGB32);
    const QImage mask = lookedAtMask(shown.size(), lookedAt);
    const int tile = 16;
    // Tiles at the edges are cut short: an area 40 pixels wide has tiles 16, 16 and 8 wide.
    for (int top = 0; top < shown.height(); top += tile) {
        const int rows = qMin(tile, shown.height() - top);
        for (int left = 0; left < shown.width(); left += tile) {
            const int columns = qMin(tile, shown.width() - left);
            // any means the tile has at least one looked-at pixel; same means each looked-at pixel
            // is unchanged from withWindow; black means each was black in withWindow (alpha
            // ignored); plain means all equal the first.
            bool same = true, black = true, plain = true, any = false;
            QRgb first = 0;
            // The row loop stops as soon as one difference is found.
            for (int y = top; y < top + rows && same; ++y) {
                const auto *f = reinterpret_cast<const QRgb *>(window.constScanLine(y)) + left;
                const auto *n = reinterpret_cast<const QRgb *>(shown.constScanLine(y)) + left;
                const uchar *m = mask.constScanLine(y) + left;
                for (int x = 0; x < columns; ++x) {
                    if (!m[x])
                        continue;
                    if (!any)
                        first = f[x];
                    any = true;
                    same = same && f[x] == n[x];
                    black = black && (f[x] & 0xffffff) == 0;
                    plain = plain && f[x] == first;
                }
            }
            // A tile with no looked-at pixel, a changed tile, or a wholly black tile (no monitor)
            // no longer holds the window.
            if (!any || !same || black)
                continue;
            // An unchanged tile means the window still shows. Once late, an unchanged one-colour
            // tile is let pass, unless plainTilesCount is set.
            if (!late || plainTilesCount || !plain)
                return false;
        }
    }
    // Reached only when no tile still holds the window.
    return true;
}

namespace {

// Why a capture took nothing; the capture programs show it instead of a picture.
const QString kAreaNotOnScreen = QStringLiteral("截取的区域是空的，或者不在屏幕上。");
const QString kWindowNotOnScreen = QStringLiteral("当前窗口不在屏幕上，无法截取。");
const QString kScreenNotRead = QStringLiteral("无法截取屏幕：没有读到屏幕图像。");

// Whether a rectangle of the desktop shows on a monitor at least in part;
// one wholly in a hole between monitors has no pixels to take.
bool onSomeMonitor(const platform::ScreenSource &screen, const QRect &r)
{
    // Overlapping any one monitor is enough.
    for (const QRect &monitor : screen.monitors())
        if (monitor.intersects(r))
            return true;
    return false;
}

// why is optional: with a null pointer the reason is dropped.
void tell(QString *why, const QString &text)
{
    if (why)
        *why = text;
}

} // namespace

QImage CaptureScreen(bool withCursor, int leftTwips, int topTwips, int widthTwips, int heightTwips, QString *why)
{
    platform::ScreenSource &screen = platform::screenSource();
    // why is passed on so available can report its own reason.
    if (!screen.available(why))
        return QImage();
    const QSize screenTw = ScreenSizeTwips();
    // A negative width or height means the primary screen's full size; 0 is kept and gives an
    // empty area.
    if (widthTwips < 0)
        widthTwips = screenTw.width();
    if (heightTwips < 0)
        heightTwips = screenTw.height();
    // Each value is truncated on its own: a left of 25 twips and a width of 25 twips give x 1 and
    // width 1.
    const QRect asked(CaptureTwipsToPixels(leftTwips), CaptureTwipsToPixels(topTwips),
                      CaptureTwipsToPixels(widthTwips), CaptureTwipsToPixels(heightTwips));
    // Wherever it stands on the desktop, across monitors too; what lies
    // beyond the desktop has no pixels to take.
    const QRect area = asked & screen.desktop();
    if (area.isEmpty() || !onSomeMonitor(screen, area)) {
        tell(why, kAreaNotOnScreen);
        return QImage();
    }
    QImage picture = screen.grab(area);
    // A grab of any other size counts as a screen that could not be read.
    if (picture.size() != area.size()) {
        tell(why, kScreenNotRead);
        return QImage();
    }
    if (withCursor) {
        QPoint hot;
        const QImage cursor = screen.cursorImage(&hot);
        if (!cursor.isNull()) {
            QPainter p(&picture);
            // The pointer position is in desktop coordinates. Subtracting the hot spot and the
            // area's corner places the image: pointer (500,300), hot spot (2,2), area at (100,100)
            // draws at (398,198).
            p.drawImage(screen.cursorPosition() - hot - area.topLeft(), cursor);
        }
    }
    return picture;
}

QImage CaptureWholeScreen(bool withCursor, QString *why)
{
    // The screen's corner is where the primary monitor stands, which on this
    // desktop need not be the desktop's corner.
    const QPoint corner = platform::screenSource().screenRect().topLeft() * mosvel::kTwipsPerPixel;
    // -1 for both sizes selects the primary monitor's width and height.
    return CaptureScreen(withCursor, corner.x(), corner.y(), -1, -1, why);
}

QImage CaptureActiveWindow(bool withCursor, QString *why)
{
    platform::ScreenSource &screen = platform::screenSource();
    if (!screen.available(why))
        return QImage();
    const QRect frame = screen.foregroundWindow();
    // A null frame means no window in front was found.
    if (frame.isNull()) {
        tell(why, QStringLiteral("没有找到当前窗口。"));
        return QImage();
    }
    // Clamped to the desktop, never to one monitor: a window on a second
    // monitor lies beyond the first one's width.
    const QRect onDesktop = frame & screen.desktop();
    if (onDesktop.isEmpty() || !onSomeMonitor(screen, onDesktop)) {
        tell(why, kWindowNotOnScreen);
        return QImage();
    }
    const int k = mosvel::kTwipsPerPixel;
    // The pixels are multiplied by k here and divided by k in CaptureScreen, which gives back the
    // same rectangle.
    return CaptureScreen(withCursor, onDesktop.x() * k, onDesktop.y() * k, onDesktop.width() * k,
                         onDesktop.height() * k, why);
}

} // namespace imaging

#include "common/messages.h"
#include "common/dib.h"
#include "common/filedialog.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace imaging {

bool HasPictureToSave(const QImage &picture, const QString &title)
{
    if (!picture.isNull())
        return true;
    mosvel::MsgBox(kNoPictureMessage, mosvel::MsgButtons::Ok, mosvel::MsgIcon::Warning, title);
    return false;
}

QString PicturesFolder()
{
    // Pictures is tried first, then Documents; a location that is empty or is not an existing
    // folder is skipped.
    for (auto where : {QStandardPaths::PicturesLocation, QStandardPaths::DocumentsLocation}) {
        const QString dir = QStandardPaths::writableLocation(where);
        if (!dir.isEmpty() && QFileInfo(dir).isDir())
            return dir;
    }
    return QDir::homePath();
}

bool SaveCapture(const QImage &picture, const QString &chosen, int quality, const QString &title)
{
    const QString path = mosvel::NameToWrite(chosen);
    if (path.isEmpty() || picture.isNull() || !mosvel::AcceptableToSave(path, title))
        return false;
    // When the file exists, any answer other than Yes, or a refusal from AcceptableToReplace,
    // keeps the file and returns false.
    if (QFileInfo::exists(path)
        && (mosvel::AskBeforeOverwrite(QStringLiteral("文件“%1”已经存在，是否覆盖？").arg(path), title)
                != mosvel::MsgResult::Yes
            || !mosvel::AcceptableToReplace(path, title)))
        return false;
    bool ok;
    // Only the last four characters decide, in any case: "a.BMP" writes BMP, "a.bmpx" writes JPEG.
    if (path.right(4).toLower() == QLatin1String(".bmp")) {
        ok = SaveBmp(picture, path);
    } else {
        // JPEG is written from a DibSection built from the picture; quality goes to SaveJPG
        // unchanged.
        DibSection section;
        section.CreateFromPicture(picture);
        ok = SaveJPG(section, path, quality);
    }
    if (!ok)
        mosvel::MsgBox(QStringLiteral("保存图片出错！"), mosvel::MsgButtons::Ok, mosvel::MsgIcon::Warning, title);
    return ok;
}

} // namespace imaging
