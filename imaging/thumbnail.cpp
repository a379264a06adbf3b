#include "imaging/thumbnail.h"

#include "imaging/picturefile.h"

namespace imaging {

Thumbnail LoadThumbnail(const QString &path, const QSize &box)
{
    Thumbnail t;
    t.path = path;
    const PictureInfo info = ProbePicture(path);
    int reduce = 1;
    if (info.jpeg)
        for (int k : {8, 4, 2})
            if (info.size.width() / k >= box.width() * 2 && info.size.height() / k >= box.height() * 2) {
                reduce = k;
                break;
            }
    const LoadedPicture loaded = ReadPicture(path, reduce);
    if (!loaded.image.isNull()) {
        t.image = loaded.image.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        t.size = loaded.size;
    }
    return t;
}

} // namespace imaging
