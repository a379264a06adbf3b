#include "imaging/thumbnail.h"

#include "imaging/picturefile.h"

namespace imaging {

namespace {

// The reduction that still leaves twice the slot's size to scale down from:
// a JPEG decoder divides by 2, 4 or 8, a PNG by any whole number.
int thumbnailReduction(const PictureInfo &info, const QSize &box)
{
    const int byWidth = info.size.width() / qMax(1, box.width() * 2);
    const int byHeight = info.size.height() / qMax(1, box.height() * 2);
    const int most = qMax(1, qMin(byWidth, byHeight));
    if (!info.jpeg)
        return most;
    for (int k : {8, 4, 2})
        if (k <= most)
            return k;
    return 1;
}

} // namespace

Thumbnail LoadThumbnail(const QString &path, const QSize &box)
{
    Thumbnail t;
    t.path = path;
    const PictureInfo info = ProbePicture(path);
    if (info.failure != PictureFailure::None)
        return t;
    // A picture decoded whole costs its full size in memory and time, for a
    // few thousand pixels shown.
    if (!info.reducible && info.decodePixels > kMaxWholeViewPixels)
        return t;
    const LoadedPicture loaded = ReadPicture(path, info.reducible || info.jpeg ? thumbnailReduction(info, box) : 1);
    if (!loaded.image.isNull()) {
        t.image = loaded.image.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        t.size = loaded.size;
    }
    return t;
}

} // namespace imaging
