#include "imaging/thumbnail.h"

#include "imaging/picturefile.h"

namespace imaging {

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
    // Read to no less than twice the slot's size, to scale down from.
    const LoadedPicture loaded = ReadPicture(path, DecoderReduction(info, box * 2));
    if (!loaded.image.isNull()) {
        t.image = loaded.image.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        t.size = loaded.size;
    }
    return t;
}

} // namespace imaging
