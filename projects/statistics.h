#pragma once
// Per-person task counts over a date range and the stacked bar chart drawn
// from them.
#include "projects/gantt.h"
#include "projects/tasksheet.h"

#include <QDate>
#include <QList>
#include <QString>

class QPainter;

namespace projects {

struct PersonTasks {
    QString name;
    int pending = 0;  // state 0 %
    int running = 0;  // neither 0 % nor 100 %
    int finished = 0; // 100 %
    int all = 0;
};

// Names in Exc are split at blanks, "/", "\", ";", "；", "," and "|"; a task
// counts when it overlaps from..to (both days included). Rows without dates
// are passed over. The result is ordered by the number of tasks, most first
// (first-seen order among equals).
QList<PersonTasks> CountTasks(const TaskSheet &sheet, const QDate &from, const QDate &to);
QStringList SplitPersons(const QString &exc);

// The chart geometry in twips: margins inside a picture of the given size.
struct ChartArea {
    int widthTwips = 0, heightTwips = 0;
    int left = 1000, top = 2000, right = 1000, bottom = 1000;
};

// Scale step: ten steps of it cover the largest count.
int ScaleUnit(int maxValue);
// Axes, ten scale lines with numbers and the names written downward;
// returns the value of the top scale line (0 when nothing is drawn).
int DrawChartFrame(QPainter &p, const ChartArea &a, const QList<PersonTasks> &people, int maxValue);
// One bar per person: pending at the bottom, then in progress, then finished.
void DrawStackedBars(QPainter &p, const ChartArea &a, const QList<PersonTasks> &people, int maxValue,
                     const ChartColours &colours);
// Text at (x, y) twips, turned by angle degrees (negative: clockwise),
// size in pixels; without noShift it ends at x instead of starting there.
void DrawRotatedText(QPainter &p, int x, int y, const QString &text, int angle, bool noShift, int size);

} // namespace projects
