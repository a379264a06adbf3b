#pragma once
// Picture files read by the format their names say, ahead of their use,
// and a window shaped by the key colour of its picture.
#include <QString>
#include <QStringList>

class QImage;
class QPixmap;
class QWidget;

namespace mosvel {

// Makes every pixel of exactly this colour (stored as &HBBGGRR) in the window's
// own picture (its background, not its controls) see-through. Call again
// after the window's look changed.
void SetWindowColorKey(QWidget *window, qint64 bgrKey);
// The same from the picture the window draws as its background over its
// whole area, when the caller has it: the window itself is not drawn.
void SetWindowColorKey(QWidget *window, qint64 bgrKey, const QImage &picture);
// Reads a picture file (a resource path too) by the format its name ends
// in; a name that does not tell it is read as Qt guesses. Null when it cannot
// be read. A file read before comes from the pixmap cache.
QPixmap LoadPicture(const QString &path);
// Starts reading these picture files on a thread of its own, in this order,
// while the program goes on; LoadPicture then takes each from there (waiting
// for it when it is not read yet). Call only after the application exists.
void ReadPicturesAhead(const QStringList &paths);

} // namespace mosvel
