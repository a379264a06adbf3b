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
    return qMax(0.0, qMin(fw / picture.width(), fh / picture.height()));
}

double StepZoom(double zoom, double delta)
{
    return qBound(0.0, zoom + delta, 200.0);
}

QString ZoomTipText(const QString &tip, double zoom)
{
    const int cut = tip.lastIndexOf(QStringLiteral("；"));
    const QString head = cut < 0 ? tip : tip.left(cut);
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

void PreviewView::setPicture(const QImage &picture)
{
    m_picture = picture;
    if (picture.isNull()) {
        clearView();
        return;
    }
    m_box->setToolTip(SizeTipText(picture.size()));
    zoomBy(0);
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
    const double zoom = delta == 0 ? FitZoom(viewport()->size() + QSize(2, 2), m_picture.size())
                                   : StepZoom(m_zoom, delta);
    // The view is a real bitmap: past about 64 million pixels a further step
    // would only exhaust memory, so it stops there.
    if (double(m_picture.width()) * zoom * double(m_picture.height()) * zoom > 64e6 && zoom > m_zoom)
        return;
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
    const QSize size(qMax(0, int(m_picture.width() * m_zoom)), qMax(0, int(m_picture.height() * m_zoom)));
    if (size.isEmpty()) {
        clearView();
        return;
    }
    m_box->setPixmap(QPixmap::fromImage(
        m_picture.scaled(size, Qt::IgnoreAspectRatio, m_zoom < 1 ? Qt::SmoothTransformation : Qt::FastTransformation)));
    m_box->resize(size);
}

} // namespace imaging
