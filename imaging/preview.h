#pragma once
// A picture shown at a zoom inside a scrolling frame, with the size and zoom
// in its tooltip ("尺寸:800×600；比例:62.5%").
#include <QImage>
#include <QScrollArea>

class QLabel;

namespace imaging {

// The preview is made at most this many pixels wide or high; the view's
// zoom and size still refer to the whole result.
constexpr int kPreviewLongestSide = 1600;
// What the preview keeps of a whole result: the result itself when it is no
// larger than the preview, else a copy reduced to kPreviewLongestSide.
QImage PreviewCopy(const QImage &result);
// The most a preview's copy takes, in bytes.
constexpr qint64 kPreviewCopyBytes = qint64(kPreviewLongestSide) * kPreviewLongestSide * 4;

// Zoom that fits the whole picture into the frame (both in pixels, the
// frame less its 2-pixel border); 0 for an empty picture.
double FitZoom(const QSize &frame, const QSize &picture);
// zoom + delta, kept within 0 … 200.
double StepZoom(double zoom, double delta);
// The tooltip up to its last "；" followed by "；比例:" and the zoom in per cent.
QString ZoomTipText(const QString &tip, double zoom);
// "尺寸:" + width + "×" + height.
QString SizeTipText(const QSize &size);

class PreviewView : public QScrollArea {
    Q_OBJECT
public:
    explicit PreviewView(QWidget *parent = nullptr);
    // Shows a new picture fitted into the frame (a null picture clears the view).
    void setPicture(const QImage &picture);
    // Shows a new picture at 100 %, with scroll bars when it is larger than the frame.
    void setPictureActualSize(const QImage &picture);
    // Shows a reduced picture standing for a whole one of fullSize: the size
    // and zoom refer to the whole picture.
    void setReducedPicture(const QImage &shown, const QSize &fullSize);
    // Clears the view; the picture itself is kept for zooming again.
    void clearView();
    // delta 0 fits; ±0.1 zooms by ten points. Nothing before any picture.
    void zoomBy(double delta);
    const QImage &picture() const { return m_picture; }
    double zoom() const { return m_zoom; }
    QString boxToolTip() const;
    QLabel *box() const { return m_box; }
private:
    void redraw();
    QLabel *m_box;
    void present(const QImage &picture, const QSize &fullSize, bool fit);
    QImage m_picture;
    QSize m_full; // the size m_picture stands for
    double m_zoom = 1;
};

} // namespace imaging
