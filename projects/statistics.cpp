/*
 * Turns a task sheet into per-person task counts and paints them as a bar chart on a QPainter,
 * with every position worked in twips and turned into pixels only when drawn. CountTasks builds
 * the list ordered by total. DrawChartFrame paints the axes, names and scale, and DrawStackedBars
 * paints the bars. Both take a maxValue and derive the scale through ScaleUnit, so bars meet the
 * scale lines only when both get the same value.
 */
#include "projects/statistics.h"

#include "common/helpers.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>

namespace projects {

namespace {
double px(double twips) { return twips / mosvel::kTwipsPerPixel; }
} // namespace

QStringList SplitPersons(const QString &exc)
{
    // A character class, so a run such as ", " yields empty pieces, which SkipEmptyParts drops;
    // the full-width "；" sits beside the ASCII ";".
    static const QRegularExpression separators(QStringLiteral("[ /\\\\;；,|]"));
    return exc.split(separators, Qt::SkipEmptyParts);
}

QList<PersonTasks> CountTasks(const TaskSheet &sheet, const QDate &from, const QDate &to)
{
    QList<PersonTasks> people;
    for (int r = 0; r < sheet.count(); ++r) {
        const QDate s = DateFromCell(sheet.cell(r, QStringLiteral("SDAT")));
        const QDate e = DateFromCell(sheet.cell(r, QStringLiteral("EDAT")));
        // Overlap test: a task from day 3 to day 5 counts for the range 5..9, since neither s > to
        // nor e < from holds.
        if (!s.isValid() || !e.isValid() || s > to || e < from)
            continue;
        // "0%" reads as 0. Any value other than exactly 0 or 100, negatives and values over 100
        // included, counts as running.
        const int state = LeadingNumber(sheet.cell(r, QStringLiteral("Stu")));
        for (const QString &name : SplitPersons(sheet.cell(r, QStringLiteral("Exc")))) {
            // A linear search keeps first-seen order, which the stable sort then keeps among equal
            // totals; a name given twice in one cell is counted twice.
            auto it = std::find_if(people.begin(), people.end(), [&](const PersonTasks &p) { return p.name == name; });
            if (it == people.end()) {
                people.append(PersonTasks{name});
                it = people.end() - 1;
            }
            if (state == 0)
                ++it->pending;
            else if (state == 100)
                ++it->finished;
            else
                ++it->running;
            ++it->all;
        }
    }
    std::stable_sort(people.begin(), people.end(),
                     [](const PersonTasks &a, const PersonTasks &b) { return a.all > b.all; });
    return people;
}

// Rounds up: a largest count of 23 gives 3, so the scale runs to 30; a count of 1 gives 1.
int ScaleUnit(int maxValue) { return (maxValue + 9) / 10; }

void DrawRotatedText(QPainter &p, int x, int y, const QString &text, int angle, bool noShift, int size)
{
    QFont f = p.font();
    f.setPixelSize(std::max(1, size));
    f.setBold(false);
    const QFontMetrics fm(f);
    double xt = x;
    if (!noShift)
        xt -= (angle != 0 ? fm.height() : fm.horizontalAdvance(text)) * mosvel::kTwipsPerPixel;
    p.save();
    p.setFont(f);
    p.translate(px(xt), px(y));
    // Qt's y axis points down, so rotating by -angle turns a negative angle clockwise, and -90
    // makes names read downward.
    p.rotate(-angle);
    // The point is the text's top-left corner.
    p.drawText(QPointF(0, fm.ascent()), text);
    p.restore();
}

int DrawChartFrame(QPainter &p, const ChartArea &a, const QList<PersonTasks> &people, int maxValue)
{
    if (maxValue <= 0)
        return 0;
    const double x0 = a.left, xR = a.widthTwips - a.right, yT = a.top, yB = a.heightTwips - a.bottom;
    QPen pen(Qt::black, 1, Qt::SolidLine);
    p.setPen(pen);
    p.drawLine(QPointF(px(x0), px(yB)), QPointF(px(xR), px(yB)));
    p.drawLine(QPointF(px(x0), px(yT)), QPointF(px(x0), px(yB)));
    const int n = people.size();
    const double step = n > 1 ? (xR - x0) / n : xR - x0;
    if (step > 0) {
        pen.setStyle(Qt::DotLine);
        p.setPen(QColor(0, 0, 255));
        // Each name sits a tenth of a step plus 180 twips into its slot and 30 twips below the
        // axis.
        for (int i = 0; i < n; ++i)
            DrawRotatedText(p, int(std::lround((i + 0.1) * step + x0 + 180)), int(std::lround(yB + 30)),
                            people[i].name, -90, true, 12);
    }
    const int unit = ScaleUnit(maxValue);
    const double h = (yB - yT) / 10;
    for (int k = 1; k <= 10; ++k) {
        const double y = yB - k * h;
        // The lines are solid only when the plot has no width (step not positive).
        p.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 1, step > 0 ? Qt::DotLine : Qt::SolidLine));
        p.drawLine(QPointF(px(x0 + 20), px(y)), QPointF(px(xR), px(y)));
        p.setPen(QColor(0, 0, 255));
        // The number ends just left of the axis, centred on its line.
        DrawRotatedText(p, int(x0 - 20), int(y - 6 * mosvel::kTwipsPerPixel), QString::number(k * unit), 0, false, 12);
    }
    return unit * 10;
}

void DrawStackedBars(QPainter &p, const ChartArea &a, const QList<PersonTasks> &people, int maxValue,
                     const ChartColours &colours)
{
    if (maxValue <= 0 || people.isEmpty())
        return;
    double x = a.left + 15;
    // Bars start 15 twips right of the left axis and stand 15 twips above the bottom axis.
    const double xR = a.widthTwips - a.right, yT = a.top, yB = a.heightTwips - a.bottom - 15;
    const double step = (xR - x) / people.size();
    // The twips per task, chosen so that 10 × ScaleUnit tasks reach the top scale line.
    const double perTask = (yB - yT) / (10.0 * ScaleUnit(maxValue));
    p.setPen(Qt::NoPen);
    for (const PersonTasks &person : people) {
        // Bars are painted tallest first, each later one over the lower part of the one before.
        // With 1 pending, 2 running and 2 finished, the finished colour shows from 3 to 5 and the
        // running colour from 1 to 3.
        const struct {
            int value;
            qint64 colour;
        } parts[] = {{person.all, colours.finished},
                     {person.pending + person.running, colours.running},
                     {person.pending, colours.pending}};
        for (const auto &part : parts) {
            if (part.value <= 0)
                continue;
            // Each bar is half a step wide, and the other half is left as a gap.
            const QRectF box(QPointF(px(x), px(yB - part.value * perTask)), QPointF(px(x + step / 2), px(yB)));
            p.fillRect(box, mosvel::ColorFromBgr(part.colour));
        }
        x += step;
    }
}

} // namespace projects
