#pragma once
// The small pictures the settings card shows of the listed files.
#include <QImage>
#include <QSize>
#include <QString>

namespace imaging {

struct Thumbnail {
    QString path;
    QImage image;
    QSize size;
};

// Reads a thumbnail upright at the slot's size; a large JPEG is reduced while
// it is decoded. The image is null when the file cannot be read.
Thumbnail LoadThumbnail(const QString &path, const QSize &box);

} // namespace imaging
