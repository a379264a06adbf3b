/*
 * Shows a picture in a QLabel inside a scroll area at a zoom relative to the full size it stands
 * for. Each of the three set functions goes through present, which stores the picture and full
 * size and writes the size tooltip, then either fits through zoomBy(0) or sets zoom 1. zoomBy and
 * present call redraw, which scales m_picture to m_full times m_zoom, then replace the tooltip's
 * zoom part.
 */
#include "imaging/preview.h"

#include "common/helpers.h"

#include <QLabel>
#include <QPixmap>

namespace imaging {

double FitZoom(const QSize &frame, const QSize &picture)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return 0;
    const double fw = frame.width() - 2;
    const double fh = frame.height() - 2;
    // Example: frame 402×302 and picture 800×600 give min(400/800, 300/600) = 0.5; qMax keeps a
    // frame under 2 pixels from giving a negative zoom.
    return qMax(0.0, qMin(fw / picture.width(), fh / picture.height()));
}

double StepZoom(double zoom, double delta)
{
    return qBound(0.0, zoom + delta, 200.0);
}

QString ZoomTipText(const QString &tip, double zoom)
{
    // Text from the last "；" on is replaced, so repeated zooms replace the old zoom text instead
    // of adding to it; a size-only tip has no "；" and is appended to.
    const int cut = tip.lastIndexOf(QStringLiteral("；"));
    const QString head = cut < 0 ? tip : tip.left(cut);
    // 0.625 becomes 625 after rounding, then 62.5 per cent.
    const double percent = mosvel::roundHalfEven(zoom * 1000) / 10;
    return head + QStringLiteral("；比例:") + QString::number(percent, 'g', 12) + QStringLiteral("%");
}

QString SizeTipText(const QSize &size)
{
    return QStringLiteral("尺寸:%1×%2").arg(size.width()).arg(size.height());
}

PreviewView::PreviewView(QWidget *parent)
    : QScrollArea(parent)
    , m_box(new QLabel)
{
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Dark);
    m_box->setScaledContents(false);
    setWidget(m_box);
    setWidgetResizable(false);
}

QImage PreviewCopy(const QImage &result)
{
    if (result.width() <= kPreviewLongestSide && result.height() <= kPreviewLongestSide)
        return result;
    return result.scaled(kPreviewLongestSide, kPreviewLongestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void PreviewView::setPicture(const QImage &picture)
{
    present(picture, picture.size(), true);
}

void PreviewView::setPictureActualSize(const QImage &picture)
{
    present(picture, picture.size(), false);
}

void PreviewView::setReducedPicture(const QImage &shown, const QSize &fullSize)
{
    // An invalid fullSize falls back to the shown picture's own size.
    present(shown, fullSize.isValid() ? fullSize : shown.size(), true);
}

void PreviewView::present(const QImage &picture, const QSize &fullSize, bool fit)
{
    m_picture = picture;
    m_full = fullSize;
    if (picture.isNull()) {
        clearView();
        m_box->setToolTip(QString()); // no size of a picture no longer shown
        return;
    }
    m_box->setToolTip(SizeTipText(fullSize));
    if (fit) {
        zoomBy(0);
        return;
    }
    m_zoom = 1;
    redraw();
    m_box->setToolTip(ZoomTipText(m_box->toolTip(), m_zoom));
}

void PreviewView::clearView()
{
    m_box->clear();
    m_box->resize(0, 0);
}

void PreviewView::zoomBy(double delta)
{
    if (m_picture.isNull())
        return;
    // The 2 pixels are added because FitZoom takes them off as border.
    const double zoom = delta == 0 ? FitZoom(viewport()->size() + QSize(2, 2), m_full) : StepZoom(m_zoom, delta);
    // The view is a real bitmap: past about 64 million pixels a further step
    // would only exhaust memory, so it stops there.
    if (double(m_full.width()) * zoom * double(m_full.height()) * zoom > 64e6 && zoom > m_zoom)
        return;
    // A zoom that shrinks is taken even past the bound, so a huge picture can still be zoomed out.
    m_zoom = zoom;
    redraw();
    m_box->setToolTip(ZoomTipText(m_box->toolTip(), m_zoom));
}

QString PreviewView::boxToolTip() const
{
    return m_box->toolTip();
}

void PreviewView::redraw()
{
    // Built from m_full, not the picture's own size, so a reduced copy is stretched to the whole
    // picture's scale.
    const QSize size(qMax(0, int(m_full.width() * m_zoom)), qMax(0, int(m_full.height() * m_zoom)));
    if (size.isEmpty()) {
        clearView();
        return;
    }
    // Smooth scaling only when shrinking.
    m_box->setPixmap(QPixmap::fromImage(
        m_picture.scaled(size, Qt::IgnoreAspectRatio, size.width() < m_picture.width() ? Qt::SmoothTransformation : Qt::FastTransformation)));
    m_box->resize(size);
}

} // namespace imaging
