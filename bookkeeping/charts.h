#pragma once
#include <QRectF>
#include "stats.h"

#include <QImage>
#include <QWidget>

namespace mosvel { class RecordGrid; }

namespace finance {

// A picture box: a white image the charts draw on, in twips (15 a pixel).
class ChartPicture : public QWidget {
    Q_OBJECT
public:
    explicit ChartPicture(QWidget *parent = nullptr);
    QImage &image() { return m_image; }
    const QImage &image() const { return m_image; }
    // Width and height in twips.
    int ScaleWidth() const { return width() * 15; }
    int ScaleHeight() const { return height() * 15; }
    void Cls();
signals:
    void resized();
protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
private:
    QImage m_image;
};

// Colour of bar series j (1, 2, …) and of pie slice i (1, 2, …).
QColor SeriesColour(int j);
QColor SliceColour(int i);

// Writes a text with its top-left corner at (x, y) twips, turned by the
// angle (counter-clockwise positive), in a font of this pixel height.
void DrawRotatedText(QImage &picture, double x, double y, const QString &text, int angle, int height);

// A text the bar chart wrote under its bars or above them, in pixels.
struct ChartText {
    QRectF rect;
    QString text;
};
// The grouped bar chart of rows first..last of the grid: row 0 holds the
// series titles, column 0 the category labels, columns 1.. the values.
// A value stands above the highest bar under its width, so no bar crosses
// it. With many rows the category labels and the bar values are thinned
// out: one that would overlap the last one written is left out. drawn, when
// given, receives those texts as written.
void DrawBarChart(ChartPicture *picture, mosvel::RecordGrid *grid, double x1, double y1, double x2, double y2,
                  const QString &title, int firstRow, int lastRow, QList<ChartText> *drawn = nullptr);

// The pie of the composition with its legend and its two-line title.
void DrawPieChart(ChartPicture *picture, const QList<SubjectShare> &shares);
void DrawCompositionTitle(ChartPicture *picture, const QString &fund, const QString &kind, const QString &from,
                          const QString &to);
// The sector angles (radians, counter-clockwise from three o'clock) of the
// slices; the last one always closes the circle.
QList<QPair<double, double>> SliceAngles(const QList<SubjectShare> &shares);

} // namespace finance
