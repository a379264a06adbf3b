/*
 * A QLabel showing a picture file that acts as a button known by its index. Its mouse events are
 * re-emitted as signals that carry the index and the button number from VbButton.
 */
#include "imagebutton.h"

#include "common/pictures.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPixmap>

namespace mosvel {

int VbButton(Qt::MouseButton b)
{
    // Left, right and middle give 1, 2 and 4; any other button gives 0.
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

ImageButton::ImageButton(int index, QWidget *parent)
    : QLabel(parent), m_index(index)
{
    setMouseTracking(true);
    setScaledContents(true);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground, false);
}

bool ImageButton::showFile(const QString &path)
{
    // On failure the picture already shown stays.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    const QPixmap pm = LoadPicture(path);
    if (pm.isNull())
        return false;
    clear();
    setPixmap(pm);
    m_shownFile = path;
    return true;
}

void ImageButton::mousePressEvent(QMouseEvent *e)
{
    emit MouseDown(m_index, VbButton(e->button()));
}

void ImageButton::mouseReleaseEvent(QMouseEvent *e)
{
    emit MouseUp(m_index, VbButton(e->button()));
    // Click fires only on a left release inside the label, so dragging off before releasing gives
    // MouseUp without Click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit Click(m_index);
}

void ImageButton::mouseMoveEvent(QMouseEvent *)
{
    emit MouseMove(m_index);
}

void ImageButton::enterEvent(QEnterEvent *)
{
    // Entering the label is reported as a move too.
    emit MouseMove(m_index);
}

} // namespace mosvel
