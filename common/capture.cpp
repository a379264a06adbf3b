#include "common/capture.h"

#include "common/helpers.h"
#include "platform/screencapture.h"

#include <QPainter>

namespace imaging {

int CaptureTwipsToPixels(int twips)
{
    return twips / mosvel::kTwipsPerPixel;
}

QSize ScreenSizeTwips()
{
    const QSize px = platform::screenSource().screenSize();
    return QSize(px.width() * mosvel::kTwipsPerPixel, px.height() * mosvel::kTwipsPerPixel);
}

QImage CaptureScreen(bool withCursor, int leftTwips, int topTwips, int widthTwips, int heightTwips, QString *why)
{
    platform::ScreenSource &screen = platform::screenSource();
    if (!screen.available(why))
        return QImage();
    const QSize screenTw = ScreenSizeTwips();
    if (widthTwips < 0)
        widthTwips = screenTw.width();
    if (heightTwips < 0)
        heightTwips = screenTw.height();
    const QRect area(CaptureTwipsToPixels(leftTwips), CaptureTwipsToPixels(topTwips),
                     CaptureTwipsToPixels(widthTwips), CaptureTwipsToPixels(heightTwips));
    if (area.width() <= 0 || area.height() <= 0)
        return QImage();
    QImage picture = screen.grab(area);
    if (picture.isNull())
        return picture;
    if (withCursor) {
        QPoint hot;
        const QImage cursor = screen.cursorImage(&hot);
        if (!cursor.isNull()) {
            QPainter p(&picture);
            p.drawImage(screen.cursorPosition() - hot - area.topLeft(), cursor);
        }
    }
    return picture;
}

QImage CaptureActiveWindow(bool withCursor, QString *why)
{
    platform::ScreenSource &screen = platform::screenSource();
    if (!screen.available(why))
        return QImage();
    const QRect frame = screen.foregroundWindow();
    if (frame.isNull()) {
        if (why)
            *why = QStringLiteral("没有找到当前窗口。");
        return QImage();
    }
    const QSize screenTw = ScreenSizeTwips();
    const int k = mosvel::kTwipsPerPixel;
    const int left = qMax(0, frame.left() * k);
    const int top = qMax(0, frame.top() * k);
    const int right = qMin(screenTw.width(), (frame.right() + 1) * k);
    const int bottom = qMin(screenTw.height(), (frame.bottom() + 1) * k);
    return CaptureScreen(withCursor, left, top, right - left, bottom - top, why);
}

} // namespace imaging

#include "common/messages.h"
#include "common/dib.h"
#include "common/popmenu.h"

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
    for (auto where : {QStandardPaths::PicturesLocation, QStandardPaths::DocumentsLocation}) {
        const QString dir = QStandardPaths::writableLocation(where);
        if (!dir.isEmpty() && QFileInfo(dir).isDir())
            return dir;
    }
    return QDir::homePath();
}

bool SaveCapture(const QImage &picture, const QString &path, int quality, const QString &title)
{
    if (path.isEmpty() || picture.isNull() || !mosvel::AcceptableToSave(path, title))
        return false;
    if (QFileInfo::exists(path)
        && mosvel::AskBeforeOverwrite(QStringLiteral("文件“%1”已经存在，是否覆盖？").arg(path), title)
               != mosvel::MsgResult::Yes)
        return false;
    bool ok;
    if (path.right(4).toLower() == QLatin1String(".bmp")) {
        ok = SaveBmp(picture, path);
    } else {
        DibSection section;
        section.CreateFromPicture(picture);
        ok = SaveJPG(section, path, quality);
    }
    if (!ok)
        mosvel::MsgBox(QStringLiteral("保存图片出错！"), mosvel::MsgButtons::Ok, mosvel::MsgIcon::Warning, title);
    return ok;
}

} // namespace imaging
