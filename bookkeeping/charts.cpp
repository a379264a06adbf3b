/*
 * Draws bar and pie charts onto the white image held by ChartPicture, taking coordinates in twips
 * and dividing by 15 to get pixels. Each chart starts with Cls, which replaces the image with a
 * blank one sized to the widget and discards the earlier drawing. It then paints through
 * short-lived QPainters and ends with update, so paintEvent copies the image to the screen. The
 * bar chart reads its values from a record grid and skips rows of zero height. The pie chart takes
 * its sectors from SliceAngles, which works from running cent totals, and its legend runs upward
 * beside it.
 */
#include "charts.h"

#include "textfuncs.h"

#include "common/grid.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace finance {

namespace {
double px(double twips)
{
    return twips / 15.0;
}
// The percent sign is stripped, so "12.5%" gives 12.5; any text that does not parse gives 0.
double CellValue(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char('%'));
    return t.trimmed().toDouble();
}
// Centred by the text's pixel advance. topTwips is where the top of the text sits, because the
// baseline is moved down by the ascent, and the size here is in points, not pixels.
void CenteredTitle(QImage &img, int topTwips, int pointSize, const QString &text)
{
    QPainter p(&img);
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPointSize(pointSize);
    p.setFont(f);
    p.setPen(Qt::black);
    const QFontMetrics fm(f);
    const int w = fm.horizontalAdvance(text);
    p.drawText(QPointF((img.width() - w) / 2.0, px(topTwips) + fm.ascent()), text);
}
} // namespace

ChartPicture::ChartPicture(QWidget *parent)
    : QWidget(parent)
{
    setMinimumSize(200, 150);
    // This first image stands until Cls resizes it to the widget.
    m_image = QImage(400, 300, QImage::Format_RGB32);
    m_image.fill(Qt::white);
}

void ChartPicture::Cls()
{
    // The size is at least 1×1, so a widget that has not yet been laid out still yields a usable
    // image.
    m_image = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    m_image.fill(Qt::white);
    update();
}

void ChartPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.drawImage(0, 0, m_image);
}

void ChartPicture::resizeEvent(QResizeEvent *)
{
    // The image is not resized here; drawing anew after this signal is what refits it.
    emit resized();
}

QColor SeriesColour(int j)
{
    // For example, j=1 gives (255,0,255) and j=2 gives (175,80,175). From j=5 on, the clamps give
    // (0,255,0) every time.
    const int k = 80 * (j - 1);
    return QColor(qBound(0, 255 - k, 255), qBound(0, k, 255), qBound(0, 255 - k, 255));
}

QColor SliceColour(int i)
{
    // For example, i=1 gives (50,0,20). Red stops rising at i=6 and blue at i=13.
    return QColor(std::min(255, 50 * i), 0, std::min(255, 20 * i));
}

void DrawRotatedText(QImage &picture, double x, double y, const QString &text, int angle, int height)
{
    QPainter p(&picture);
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(std::max(1, height));
    p.setFont(f);
    p.setPen(Qt::black);
    // The rotation turns about the given corner, and drawing at the ascent puts the unrotated top
    // edge on y.
    p.translate(px(x), px(y));
    p.rotate(-angle);
    p.drawText(QPointF(0, QFontMetrics(f).ascent()), text);
}

void DrawBarChart(ChartPicture *picture, mosvel::RecordGrid *grid, double x1, double y1, double x2, double y2,
                  const QString &title, int firstRow, int lastRow, QList<ChartText> *drawn)
{
    const int cols = grid->Cols();
    // At least one value column is needed besides the label column.
    if (cols < 2)
        return;
    picture->Cls();
    QImage &img = picture->image();
    {
        QPainter p(&img);
        // A black rectangle 15 twips (one pixel) larger on each side sits under the grey plot area
        // and forms its frame.
        p.fillRect(QRectF(QPointF(px(x1 - 15), px(y1 - 15)), QPointF(px(x2 + 15), px(y2 + 15))), Qt::black);
        p.fillRect(QRectF(QPointF(px(x1), px(y1)), QPointF(px(x2), px(y2))), QColor(221, 221, 221));
    }
    double maximum = 0;
    // The maximum is taken over every shown row, not just firstRow..lastRow, so the scale stays
    // the same whichever rows are drawn. It never drops below 0.
    for (int r = 1; r < grid->Rows(); ++r) {
        if (grid->RowHeight(r) == 0)
            continue;
        for (int c = 1; c < cols; ++c)
            maximum = std::max(maximum, CellValue(grid->TextMatrix(r, c)));
    }
    // The largest value reaches nine tenths of the plot height. For example, a maximum of 1000 in
    // a plot 3000 twips high gives s = 2.7. A zero maximum makes every bar flat.
    const double s = maximum > 0 ? (y2 - y1) / maximum * 9 / 10 : 0;
    const int n = std::max(1, lastRow - firstRow + 1);
    // The width is shared by every row in the range, hidden ones included, but x advances only for
    // shown rows, so hiding rows leaves space on the right.
    const double G = (x2 - x1) / n;
    const double step = RoundToOneDigit(maximum / 5);
    const double h = std::round(step * s);
    // Only cell (1,1) decides whether the labels get a percent sign.
    const bool percent = grid->TextMatrix(1, 1).contains(QLatin1Char('%'));
    for (int k = 0; k <= 10; ++k) {
        const double y = y2 - k * h;
        if (y < y1)
            break;
        // Twelve significant digits; a leading "." gets a 0 before it.
        QString label = QString::number(k * step, 'g', 12);
        if (label.startsWith(QLatin1Char('.')))
            label.prepend(QLatin1Char('0'));
        if (percent)
            label += QLatin1Char('%');
        // The label is placed left of the frame at 120 twips per character plus 60, and raised 120
        // twips to sit against its line.
        DrawRotatedText(img, x1 - 120 * label.size() - 60, y - 120, label, 0, 14);
        QPainter p(&img);
        p.setPen(Qt::white);
        p.drawLine(QPointF(px(x1), px(y)), QPointF(px(x2), px(y)));
        if (h <= 0)
            break; // every label would stand on the baseline
    }
    // Each row's slot gives five sixths of its width to its bars, shared by the series, and the
    // last sixth is a gap. For example, G=1200 with three series gives bars 333.3 twips wide.
    const double w = (5.0 / 6.0 * G) / (cols - 1);
    QFont valueFont(QStringLiteral("WenQuanYi Micro Hei")), labelFont(valueFont);
    valueFont.setPixelSize(13);
    labelFont.setPixelSize(14);
    const QFontMetricsF valueMetrics(valueFont), labelMetrics(labelFont);
    const int picH = picture->ScaleHeight();
    const int picW = picture->ScaleWidth();
    // Every bar first, then the texts: a value wider than its bar reaches
    // over the bars beside it, and a later bar must not paint over it.
    QList<QRectF> bars; // pixels, in drawing order
    QList<QPair<int, double>> groups; // visible rows and their left edge (twips)
    double x = x1 + 20;
    {
        QPainter p(&img);
        for (int r = firstRow; r <= lastRow && r < grid->Rows(); ++r) {
            if (grid->RowHeight(r) == 0)
                continue;
            groups.append({r, x});
            for (int j = 1; j < cols; ++j) {
                const double v = CellValue(grid->TextMatrix(r, j));
                // normalized() keeps a negative value, drawn below the baseline, from giving a
                // rectangle of negative height.
                const QRectF bar = QRectF(QPointF(px(x + w * (j - 1)), px(y2 - v * s)), QPointF(px(x + w * j), px(y2)))
                                       .normalized();
                p.fillRect(bar, SeriesColour(j));
                bars.append(bar);
            }
            x += G;
        }
    }
    // The legend, centred on the right, when the first row is shown.
    if (!groups.isEmpty() && groups.first().first == firstRow) {
        for (int j = 1; j < cols; ++j) {
            // Entries stand 500 twips apart and the group is centred vertically. Each swatch lies
            // 250 to 450 twips below its title and runs to 100 twips short of the right edge.
            const double t = (picH - (cols - 1) * 500) / 2.0 + (j - 1) * 500;
            DrawRotatedText(img, x2 + 100, t, grid->TextMatrix(0, j), 0, 14);
            QPainter p(&img);
            p.fillRect(QRectF(QPointF(px(x2 + 100), px(t + 250)), QPointF(px(picW - 100), px(t + 450))), SeriesColour(j));
        }
    }
    // Texts are left out where they would run into the last one written:
    // values side by side above the bars, labels turned under them. A value
    // stands above the highest bar under its whole width.
    double valuesEnd = -1e9, labelsEnd = -1e9;
    int next = 0;
    // next walks bars in the order they were appended, row by row and then series by series, so it
    // must run through the same shown rows and columns.
    for (const auto &[r, left] : groups) {
        for (int j = 1; j < cols; ++j, ++next) {
            const QRectF own = bars[next];
            const QString text = grid->TextMatrix(r, j);
            const double textW = valueMetrics.horizontalAdvance(text) + 3, textH = valueMetrics.height();
            double bottom = own.top();
            // Bars of neighbouring groups count too, wherever they fall under the text's span.
            for (const QRectF &b : bars)
                if (b.right() >= own.left() - 1 && b.left() <= own.left() + textW + 1)
                    bottom = std::min(bottom, b.top());
            // Whole pixels clear of the bars' top rows.
            const QRectF valueRect(own.left(), std::floor(bottom) - 1 - textH, textW, textH);
            if (valueRect.left() >= valuesEnd) {
                // The pixel rectangle is multiplied back to twips because DrawRotatedText takes
                // twips.
                DrawRotatedText(img, valueRect.left() * 15, valueRect.top() * 15, text, 0, 13);
                valuesEnd = valueRect.right();
                if (drawn)
                    drawn->append({valueRect, text});
            }
        }
        // Turned a quarter clockwise, a label stands left of its anchor.
        const QRectF labelRect(px(left + 200) - labelMetrics.height(), px(y2 + 40), labelMetrics.height() + 2,
                               labelMetrics.horizontalAdvance(grid->TextMatrix(r, 0)));
        if (labelRect.left() >= labelsEnd) {
            DrawRotatedText(img, left + 200, y2 + 40, grid->TextMatrix(r, 0), -90, 14);
            labelsEnd = labelRect.right();
            if (drawn)
                drawn->append({labelRect, grid->TextMatrix(r, 0)});
        }
    }
    // The title is drawn last, over bars and texts.
    CenteredTitle(img, 200, 20, title);
    picture->update();
}

QList<QPair<double, double>> SliceAngles(const QList<SubjectShare> &shares)
{
    QList<QPair<double, double>> out;
    double start = 0;
    qint64 total = 0;
    for (const SubjectShare &s : shares)
        total += s.cents;
    qint64 done = 0;
    for (int i = 0; i < shares.size(); ++i) {
        done += shares[i].cents;
        // From the running sum of cents, so the last slice ends exactly at a
        // full turn and no rounding of the shown shares drops it.
        const double end = total > 0 ? 2 * M_PI * double(done) / double(total) : 0;
        out.append({start, end});
        start = end;
    }
    return out;
}

void DrawPieChart(ChartPicture *picture, const QList<SubjectShare> &shares)
{
    picture->Cls();
    QImage &img = picture->image();
    const double W = picture->ScaleWidth(), H = picture->ScaleHeight();
    // For example, a picture of 9000×6000 twips gives cx 3900 and cy 3300. Since 2700 is not more
    // than 3900, r = cy − 1000 = 2300.
    const double cx = (W - 1200) / 2, cy = (H - 600) / 2 + 600;
    const double r = std::round(cy - 600 > cx ? cx - 600 : cy - 1000);
    // A picture too small for a positive radius stays blank after Cls.
    if (r <= 0)
        return;
    // The legend starts 400 twips right of the pie, with its first entry at cy + r − 600, and each
    // further entry stands 600 twips higher.
    const double l = cx + r + 400;
    double B = cy + r - 600;
    const QList<QPair<double, double>> angles = SliceAngles(shares);
    for (int i = 0; i < shares.size(); ++i) {
        const QColor colour = SliceColour(i + 1);
        const double a0 = angles[i].first, a1 = angles[i].second;
        // An empty slice draws no sector but keeps its legend entry.
        if (a1 > a0) {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(colour);
            p.setBrush(colour);
            const QRectF box(px(cx - r), px(cy - r), px(2 * r), px(2 * r));
            // Counter-clockwise from three o'clock, in 1/16 degree.
            p.drawPie(box, qRound(qRadiansToDegrees(a0) * 16), qRound(qRadiansToDegrees(a1 - a0) * 16));
        }
        {
            QPainter p(&img);
            // Each swatch is 1500 twips wide and lies 300 to 600 twips below its entry's top.
            p.fillRect(QRectF(QPointF(px(l), px(B + 300)), QPointF(px(l + 1500), px(B + 600))), colour);
        }
        DrawRotatedText(img, l, B + 40, shares[i].subject, 0, 14);
        B -= 600;
    }
    picture->update();
}

void DrawCompositionTitle(ChartPicture *picture, const QString &fund, const QString &kind, const QString &from,
                          const QString &to)
{
    // These titles go onto the current image without Cls, so DrawPieChart must come first, or they
    // are wiped.
    CenteredTitle(picture->image(), 200, 20, QStringLiteral("收支构成图表(") + fund + QLatin1Char('-') + kind + QLatin1Char(')'));
    CenteredTitle(picture->image(), 580, 12, QLatin1Char('(') + from + QStringLiteral("至") + to + QLatin1Char(')'));
    picture->update();
}

} // namespace finance
