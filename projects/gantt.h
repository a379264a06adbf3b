#pragma once
// The day-by-day chart beside the task grid, as data: one column per
// calendar day from the first day, one row per task, each task's days in
// the colour of its state, a header of day numbers and month labels.
#include "projects/tasksheet.h"

#include <QDate>
#include <QList>
#include <QString>

namespace projects {

// Colour numbers (&HBBGGRR) of the chart.
struct ChartColours {
    qint64 pending = 0xFEECDD;  // Color_WT, 0 %
    qint64 running = 0xFFC0C0;  // Color_ET
    qint64 finished = 0xE0E0E0; // Color_FT, 100 %
    qint64 weekend = 0xD0D0FF;  // Color_WK, header cells (light red)
    qint64 today = 0xFF;        // Color_TD, the today line
};

// The colour of a task by the number its state cell starts with.
qint64 StateColour(const QString &stateCell, const ChartColours &colours);

class GanttChart {
public:
    struct Span {
        int c1 = 0, c2 = -1; // first and last coloured column (c2 < c1: none)
        qint64 colour = -1;
    };

    QDate first;          // the day of column 0
    int days = 0;         // number of columns
    QList<Span> spans;    // one per task row
    qint64 weekendColour = 0xFF;
    qint64 todayColour = 0xFF;

    int rowCount() const { return spans.size(); }
    QDate day(int col) const { return first.addDays(col); }
    // "3月" on the first of a month, else the day as two digits.
    QString headerText(int col) const;
    bool headerBold(int col) const { return day(col).day() == 1; }
    // Weekend colour of a header cell, -1 on weekdays.
    qint64 headerColour(int col) const;
    // Back colour of a task cell, -1 when uncoloured.
    qint64 cellColour(int row, int col) const;
    // The column of a day, -1 outside the chart.
    int columnOf(const QDate &d) const;
};

// Builds the chart from the task rows: it starts at the earliest of today
// and every start, and ends at the latest of every end and 31 days after
// the first day.
GanttChart FillGanttGrid(const TaskSheet &sheet, const ChartColours &colours, const QDate &today);

} // namespace projects
