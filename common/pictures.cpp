#include "pictures.h"

#include "common/helpers.h"

#include <QBitmap>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QPixmapCache>
#include <QRegion>
#include <QThreadPool>
#include <QTransform>
#include <QWidget>

#include <future>
#include <memory>
#include <vector>

namespace mosvel {

namespace {

// The 32-bit layout a pixmap keeps its pixels in.
void convertToPixmapLayout(QImage &image)
{
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

// A picture file as an image, by the format its name ends in. Safe on any
// thread.
QImage readPictureImage(const QString &path, const QFileInfo &file)
{
    // Left to guess, Qt loads every image plugin it has to ask each about a
    // format it reads itself (a PNG); the name's ending is the format here.
    QImageReader reader(path, file.suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull())
        image = QImage(path); // a picture whose name does not tell its format
    // Made here, a pixmap made of it takes the pixels as they are.
    if (!image.isNull())
        convertToPixmapLayout(image);
    return image;
}

// Pictures being read ahead, by path. Only the thread that asked for them
// (the GUI thread) touches the table; the reader only keeps its promises.
QHash<QString, std::shared_future<QImage>> &picturesAhead()
{
    static QHash<QString, std::shared_future<QImage>> ahead;
    return ahead;
}

QImage takePictureReadAhead(const QString &path)
{
    const std::shared_future<QImage> image = picturesAhead().take(path);
    return image.valid() ? image.get() : QImage();
}

} // namespace

void ReadPicturesAhead(const QStringList &paths)
{
    auto promises = std::make_shared<std::vector<std::pair<QString, std::promise<QImage>>>>();
    for (const QString &path : paths) {
        if (path.isEmpty() || picturesAhead().contains(path))
            continue;
        promises->emplace_back(path, std::promise<QImage>());
        picturesAhead().insert(path, promises->back().second.get_future().share());
    }
    if (promises->empty())
        return;
    // The application waits for its pool's work as it ends.
    QThreadPool::globalInstance()->start([promises] {
        for (auto &[path, promise] : *promises) {
            const QFileInfo file(path);
            promise.set_value(file.isFile() ? readPictureImage(path, file) : QImage());
        }
    });
}

QPixmap LoadPicture(const QString &path)
{
    const QFileInfo file(path);
    const QImage readAhead = takePictureReadAhead(path);
    if (path.isEmpty() || !file.isFile())
        return QPixmap();
    // The file's size and time are part of the key, so a picture replaced
    // on disk is read again.
    const QString key = QStringLiteral("mosvel-picture:%1:%2:%3")
                            .arg(file.absoluteFilePath())
                            .arg(file.size())
                            .arg(file.lastModified().toMSecsSinceEpoch());
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    QImage image = readAhead.isNull() ? readPictureImage(path, file) : readAhead;
    if (image.isNull())
        return QPixmap();
    picture = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(key, picture);
    return picture;
}

namespace {

// The first pixel of the key colour in reading order; (-1, -1) when the
// picture has none.
QPoint firstKeyPixel(const QImage &image, QRgb key)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == key)
                return {x, y};
    }
    return {-1, -1};
}

// The window's mask: what the key colour leaves of its picture (an image of
// 32-bit pixels the size of the window in device pixels).
void applyColorKey(QWidget *window, const QImage &image, QRgb key)
{
    // The pixels of the key colour, as a region (whichever bit value the
    // bitmap gives them).
    const QImage bits = image.createMaskFromColor(key, Qt::MaskOutColor);
    QRegion region(QBitmap::fromImage(bits));
    const QRect all(QPoint(0, 0), image.size());
    const QPoint keyPixel = firstKeyPixel(image, key);
    if (keyPixel.x() < 0) {
        window->clearMask();
        return;
    }
    QRegion keyed = region.contains(keyPixel) ? region : QRegion(all).subtracted(region);
    QRegion shown = QRegion(all).subtracted(keyed);
    const qreal dpr = window->devicePixelRatioF();
    if (dpr != 1.0) {
        QTransform t;
        t.scale(1 / dpr, 1 / dpr);
        shown = t.map(shown);
    }
    window->setMask(shown);
}

} // namespace

void SetWindowColorKey(QWidget *window, qint64 bgrKey)
{
    if (!window)
        return;
    // X11 has no colour-keyed windows; the shape of the window (its mask) is
    // what the key colour leaves of the window's own picture. Its controls
    // are not drawn for it: none shows the key colour, and drawing every
    // card and list once more cost the start more than the rest of the mask.
    if (window->size().isEmpty())
        return;
    QImage image(window->size() * window->devicePixelRatioF(), QImage::Format_RGB32);
    image.setDevicePixelRatio(window->devicePixelRatioF());
    image.fill(Qt::white);
    window->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    applyColorKey(window, image, ColorFromBgr(bgrKey).rgb());
}

void SetWindowColorKey(QWidget *window, qint64 bgrKey, const QImage &picture)
{
    if (!window || window->size().isEmpty())
        return;
    if (picture.isNull()) {
        SetWindowColorKey(window, bgrKey);
        return;
    }
    // Stretched to the window as its background draws it. A pixel that is
    // not fully opaque never shows the key colour (drawn over white, it was
    // never pure), so 32-bit pixels are compared as they are.
    const QSize size = window->size() * window->devicePixelRatioF();
    QImage image = picture.size() == size ? picture : picture.scaled(size);
    if (image.depth() != 32)
        convertToPixmapLayout(image);
    applyColorKey(window, image, ColorFromBgr(bgrKey).rgb());
}

} // namespace mosvel
