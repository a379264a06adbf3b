#pragma once
// The chart grid beside the task grid: day columns, a header of day numbers
// and month labels, each task's days in its state colour, and the today
// line while today's column is in view. Only the cells in view are painted.
#include "projects/gantt.h"

#include <QAbstractScrollArea>
#include <QDate>

namespace projects {

class GanttView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit GanttView(QWidget *parent = nullptr);

    void setChart(const GanttChart &chart);
    const GanttChart &chart() const { return m_chart; }
    // The day the today line stands on.
    void setToday(const QDate &today);
    QDate today() const { return m_today; }

    // Heights in pixels, matched to the task grid's rows.
    void setRowHeight(int px);
    void setHeaderHeight(int px);
    int rowHeight() const { return m_rowHeight; }
    int headerHeight() const { return m_headerHeight; }
    int columnWidth() const { return m_colWidth; }

    // First task row / first day column in view.
    int TopRow() const;
    void setTopRow(int row);
    // The last first row the chart may scroll to (the partner grid's), or
    // -1 for as far as its own rows reach.
    void setTopRowLimit(int row);
    // Pixels the rows stand lower than a whole-row scroll puts them: at the
    // end of its list the partner grid shows its last row whole at the
    // bottom, and the chart's rows follow it there.
    void setRowShift(int px);
    int LeftCol() const;
    void setLeftCol(int col);

    // The x (viewport pixels) of the today line, or -1 while it is hidden.
    int todayLineX() const;
    // Where a cell lies in the viewport.
    QRect cellRect(int row, int col) const;

signals:
    void topRowChanged(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateScrollBars();
    int visibleRows() const;
    int visibleCols() const;

    GanttChart m_chart;
    QDate m_today;
    int m_rowHeight = 17;
    int m_headerHeight = 17;
    int m_colWidth = 24;
    int m_topRowLimit = -1;
    int m_rowShift = 0;
};

} // namespace projects
