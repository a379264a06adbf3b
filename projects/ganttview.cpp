/*
 * Draws a GanttChart in a scroll area whose scroll bar values count rows and day columns rather
 * than pixels. Setters store the chart, today or a size, recompute the scroll ranges and repaint.
 * Vertical scrolling is announced through topRowChanged, while setTopRowLimit and setRowShift let
 * a partner grid decide how far the rows scroll and where they sit. cellRect and todayLineX turn
 * row and column numbers into viewport pixels for painting.
 */
#include "projects/ganttview.h"

#include "common/helpers.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace projects {

GanttView::GanttView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // Each day column takes the width of its widest header text and a margin.
    QFont bold = font();
    bold.setBold(true);
    m_colWidth = QFontMetrics(bold).horizontalAdvance(QStringLiteral("12月")) + 8;
    // Only vertical moves are announced, so a partner grid can follow the chart's top row;
    // horizontal moves just repaint.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        viewport()->update();
        emit topRowChanged(v);
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

void GanttView::setChart(const GanttChart &chart)
{
    m_chart = chart;
    updateScrollBars();
    viewport()->update();
}

void GanttView::setToday(const QDate &today)
{
    m_today = today;
    viewport()->update();
}

void GanttView::setRowHeight(int px)
{
    // Clamped to 1 because visibleRows divides by the row height.
    m_rowHeight = std::max(1, px);
    updateScrollBars();
    viewport()->update();
}

void GanttView::setHeaderHeight(int px)
{
    m_headerHeight = std::max(1, px);
    updateScrollBars();
    viewport()->update();
}

int GanttView::TopRow() const { return verticalScrollBar()->value(); }
void GanttView::setTopRow(int row) { verticalScrollBar()->setValue(row); }
int GanttView::LeftCol() const { return horizontalScrollBar()->value(); }
void GanttView::setLeftCol(int col) { horizontalScrollBar()->setValue(col); }

int GanttView::visibleRows() const { return std::max(0, (viewport()->height() - m_headerHeight) / m_rowHeight); }
int GanttView::visibleCols() const { return std::max(0, viewport()->width() / m_colWidth); }

void GanttView::setTopRowLimit(int row)
{
    m_topRowLimit = row;
    updateScrollBars();
}

void GanttView::setRowShift(int px)
{
    if (px == m_rowShift)
        return;
    m_rowShift = px;
    viewport()->update();
}

void GanttView::updateScrollBars()
{
    // With 50 task rows and 20 in view, the chart scrolls to row 30 at most. A limit of 0 or more
    // from setTopRowLimit replaces that figure.
    const int ownLimit = std::max(0, m_chart.rowCount() - visibleRows());
    verticalScrollBar()->setRange(0, m_topRowLimit >= 0 ? m_topRowLimit : ownLimit);
    verticalScrollBar()->setPageStep(std::max(1, visibleRows()));
    horizontalScrollBar()->setRange(0, std::max(0, m_chart.days - visibleCols()));
    horizontalScrollBar()->setPageStep(std::max(1, visibleCols()));
}

void GanttView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Visible row and column counts depend on the viewport size, so the ranges are redone on every
    // resize.
    updateScrollBars();
}

QRect GanttView::cellRect(int row, int col) const
{
    const int x = (col - LeftCol()) * m_colWidth;
    // Row -1 is the header cell at the top. Task rows follow below it, moved down by the row shift
    // and up by the top row.
    if (row < 0)
        return QRect(x, 0, m_colWidth, m_headerHeight);
    return QRect(x, m_headerHeight + m_rowShift + (row - TopRow()) * m_rowHeight, m_colWidth, m_rowHeight);
}

int GanttView::todayLineX() const
{
    const int c = m_chart.columnOf(m_today);
    // Columns scrolled off to the left, or lying past the viewport's right edge, hide the line.
    if (c < 0 || c < LeftCol())
        return -1;
    const int x = (c - LeftCol()) * m_colWidth;
    return x < viewport()->width() ? x : -1;
}

void GanttView::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    const QRect area = event->rect();
    const int left = LeftCol(), top = TopRow();
    // One column and one row beyond the whole ones in view are included, so a partly visible last
    // cell still gets painted. The min keeps both inside the chart, and an empty chart gives -1,
    // so no rows are drawn.
    const int lastCol = std::min(m_chart.days - 1, left + viewport()->width() / m_colWidth + 1);
    const int lastRow = std::min(m_chart.rowCount() - 1, top + visibleRows() + 1);
    const QColor gridLine(0xC0, 0xC0, 0xC0);

    // Task cells: each row's run of days in its colour.
    for (int r = top; r <= lastRow; ++r) {
        const GanttChart::Span &s = m_chart.spans[r];
        if (s.c2 < s.c1 || s.c2 < left || s.c1 > lastCol)
            continue;
        // The run is clipped to the painted columns and filled as one rectangle, from its first
        // cell's top left to its last cell's bottom right.
        const int c1 = std::max(s.c1, left), c2 = std::min(s.c2, lastCol);
        const QRect a = cellRect(r, c1), b = cellRect(r, c2);
        p.fillRect(QRect(a.topLeft(), b.bottomRight()), mosvel::ColorFromBgr(s.colour));
    }
    p.setPen(gridLine);
    // Vertical lines stop at the bottom of the last painted row or at the viewport's bottom,
    // whichever is higher.
    const int bottom = std::min(viewport()->height(), m_headerHeight + m_rowShift + (lastRow - top + 1) * m_rowHeight);
    for (int c = left; c <= lastCol + 1; ++c) {
        // Each line sits one pixel left of its column's start, on the right edge of the column
        // before.
        const int x = (c - left) * m_colWidth - 1;
        p.drawLine(x, 0, x, bottom);
    }
    for (int r = top; r <= lastRow + 1; ++r) {
        const int y = m_headerHeight + m_rowShift + (r - top) * m_rowHeight - 1;
        p.drawLine(0, y, (lastCol - left + 1) * m_colWidth, y);
    }

    // Header: day numbers, month labels in bold, weekends shaded.
    p.fillRect(QRect(0, 0, viewport()->width(), m_headerHeight), palette().button());
    QFont normal = font(), bold = font();
    bold.setBold(true);
    for (int c = left; c <= lastCol; ++c) {
        const QRect cell = cellRect(-1, c);
        const qint64 wk = m_chart.headerColour(c);
        if (wk >= 0)
            p.fillRect(cell, mosvel::ColorFromBgr(wk));
        p.setPen(gridLine);
        p.drawRect(cell.adjusted(-1, -1, -1, -1));
        p.setPen(palette().color(QPalette::ButtonText));
        p.setFont(m_chart.headerBold(c) ? bold : normal);
        p.drawText(cell, Qt::AlignCenter, m_chart.headerText(c));
    }

    // The today line is painted last, so it lies over the cells, the grid and the header alike.
    const int tx = todayLineX();
    if (tx >= 0)
        p.fillRect(QRect(tx, 0, 1, viewport()->height()), mosvel::ColorFromBgr(m_chart.todayColour));
    Q_UNUSED(area);
}

} // namespace projects
