/*
 * Turns task rows into chart data and answers what each chart cell shows. FillGanttGrid reads the
 * rows twice: once for the date range, then once for each row's span. GanttChart's accessors then
 * map a column or row to a day, header text or colour, giving -1 wherever nothing is drawn.
 */
#include "projects/gantt.h"

namespace projects {

qint64 StateColour(const QString &stateCell, const ChartColours &colours)
{
    // State 0 gives the pending colour and 100 gives the finished colour; any other number, such
    // as 45, gives the running colour.
    const int v = LeadingNumber(stateCell);
    if (v == 0)
        return colours.pending;
    if (v == 100)
        return colours.finished;
    return colours.running;
}

QString GanttChart::headerText(int col) const
{
    const QDate d = day(col);
    if (d.day() == 1)
        return QString::number(d.month()) + QStringLiteral("月");
    return QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
}

qint64 GanttChart::headerColour(int col) const
{
    const int wd = day(col).dayOfWeek();
    return wd == Qt::Saturday || wd == Qt::Sunday ? weekendColour : -1;
}

qint64 GanttChart::cellColour(int row, int col) const
{
    if (row < 0 || row >= spans.size() || col < 0 || col >= days)
        return -1;
    const Span &s = spans[row];
    return col >= s.c1 && col <= s.c2 ? s.colour : -1;
}

int GanttChart::columnOf(const QDate &d) const
{
    if (!first.isValid() || !d.isValid())
        return -1;
    // With first on 1 May, 3 May gives 2; 30 April gives -1, as does any day at or past column
    // days.
    const qint64 c = first.daysTo(d);
    return c >= 0 && c < days ? int(c) : -1;
}

GanttChart FillGanttGrid(const TaskSheet &sheet, const ChartColours &colours, const QDate &today)
{
    GanttChart g;
    g.weekendColour = colours.weekend;
    g.todayColour = colours.today;
    const int sc = sheet.FindColumn(QStringLiteral("SDAT"));
    const int ec = sheet.FindColumn(QStringLiteral("EDAT"));
    const int uc = sheet.FindColumn(QStringLiteral("Stu"));
    // Both ends start at today, so today's column stays in the chart even when every task lies
    // before or after it.
    QDate first = today, last = today;
    for (int r = 0; r < sheet.count(); ++r) {
        const QDate s = DateFromCell(sheet.cell(r, sc));
        const QDate e = DateFromCell(sheet.cell(r, ec));
        if (s.isValid() && s < first)
            first = s;
        if (e.isValid() && e > last)
            last = e;
    }
    // With first on 1 January and the last end on 10 January, last moves to 1 February and days
    // becomes 32.
    if (first.addDays(31) > last)
        last = first.addDays(31);
    g.first = first;
    g.days = int(first.daysTo(last)) + 1;
    // Every row gets a span. The default span (c2 below c1) draws nothing, so undated rows and
    // rows ending before they start stay blank.
    g.spans.resize(sheet.count());
    for (int r = 0; r < sheet.count(); ++r) {
        const QDate s = DateFromCell(sheet.cell(r, sc));
        const QDate e = DateFromCell(sheet.cell(r, ec));
        GanttChart::Span &span = g.spans[r];
        if (!s.isValid() || !e.isValid())
            continue; // a row without dates stays blank
        // A task's days are one run of columns, kept as its ends.
        span.c1 = int(first.daysTo(s));
        span.c2 = int(first.daysTo(e));
        span.colour = StateColour(sheet.cell(r, uc), colours);
    }
    return g;
}

} // namespace projects
