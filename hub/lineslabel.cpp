#include "hub/lineslabel.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace mosvel::hub {

LinesLabel::LinesLabel(QWidget *parent) : QLabel(parent) {}

bool LinesLabel::drawsItsOwnLines() const
{
    return isEnabled() && !wordWrap() && margin() == 0 && indent() <= 0 && textFormat() == Qt::PlainText
        && alignment() == (Qt::AlignLeft | Qt::AlignTop) && layoutDirection() == Qt::LeftToRight
        && pixmap().isNull() && !movie();
}

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The glyphs of 0 to 9 in the font, when it has all ten and draws them
// equally wide (digits made to stand in columns, which fonts do not kern);
// none otherwise.
QList<quint32> tabularDigits(const QRawFont &font)
{
    const QList<quint32> glyphs = font.glyphIndexesForString(QStringLiteral("0123456789"));
    if (glyphs.size() != 10 || glyphs.contains(0u))
        return {};
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
    for (const QPointF &a : advances)
        if (a != advances.first())
            return {};
    return glyphs;
}

// The glyphs of a run that start between two x positions.
QGlyphRun glyphsBetween(const QGlyphRun &run, qreal left, qreal right)
{
    const QList<QPointF> positions = run.positions();
    if (positions.isEmpty() || (positions.first().x() >= left && positions.last().x() <= right))
        return run;
    const QList<quint32> glyphs = run.glyphIndexes();
    QList<quint32> keptGlyphs;
    QList<QPointF> keptPositions;
    for (int g = 0; g < glyphs.size() && g < positions.size(); ++g) {
        if (positions.at(g).x() >= left && positions.at(g).x() <= right) {
            keptGlyphs << glyphs.at(g);
            keptPositions << positions.at(g);
        }
    }
    QGlyphRun part = run;
    part.setGlyphIndexes(keptGlyphs);
    part.setPositions(keptPositions);
    return part;
}

} // namespace

bool LinesLabel::Line::swapDigits(const QString &to, QRegion *cells)
{
    if (!laidOut || to.size() != text.size())
        return false;
    QList<int> changed;
    for (int i = 0; i < to.size(); ++i) {
        if (to.at(i) == text.at(i))
            continue;
        if (!isDigit(to.at(i)) || digitGlyphs.at(i).x() < 0)
            return false;
        changed << i;
    }
    for (int i : changed) {
        const QPoint at = digitGlyphs.at(i);
        QGlyphRun &run = runs[at.x()];
        const QRawFont font = run.rawFont();
        QList<quint32> glyphs = run.glyphIndexes();
        const quint32 was = glyphs.at(at.y());
        const quint32 now = runDigits.at(at.x()).at(to.at(i).unicode() - '0');
        glyphs[at.y()] = now;
        run.setGlyphIndexes(glyphs);
        if (cells) {
            // The cell the digit stands in and whatever ink either digit
            // puts past it, whole pixels, one more each side for smoothing.
            const QPointF origin = run.positions().at(at.y());
            const qreal advance = font.advancesForGlyphIndexes({now}).value(0).x();
            const QRectF cell = QRectF(origin.x(), 0, advance, size.height())
                                    .united(font.boundingRect(was).translated(origin))
                                    .united(font.boundingRect(now).translated(origin));
            *cells += cell.toAlignedRect().adjusted(-1, 0, 1, 0);
        }
    }
    text = to;
    return true;
}

LinesLabel::Line LinesLabel::layOut(const QString &text)
{
    Line line;
    line.laidOut = true;
    line.text = text;
    line.digitGlyphs.fill(QPoint(-1, -1), text.size());
    if (text.isEmpty())
        return line;
    // As QStaticText lays out one line of plain text, in the font a painter
    // on this label draws with: the glyphs land where a QLabel puts them.
    QTextLayout layout(text, QFont(font(), this));
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    textLine.setLeadingIncluded(true);
    textLine.setLineWidth(qreal(std::numeric_limits<int>::max() / 256)); // unbounded
    textLine.setPosition(QPointF(0, 0));
    layout.endLayout();
    line.size = layout.boundingRect().size();
    line.runs = layout.glyphRuns();
    for (const QGlyphRun &run : std::as_const(line.runs))
        line.runDigits << tabularDigits(run.rawFont());
    // Each digit's own glyph in the runs: one glyph of a run whose digits
    // are all equally wide.
    for (int i = 0; i < text.size(); ++i) {
        if (!isDigit(text.at(i)))
            continue;
        const QList<QGlyphRun> own = layout.glyphRuns(i, 1);
        if (own.size() != 1 || own.first().glyphIndexes().size() != 1)
            continue;
        const quint32 glyph = own.first().glyphIndexes().first();
        const QPointF position = own.first().positions().first();
        for (int r = 0; r < line.runs.size() && line.digitGlyphs.at(i).x() < 0; ++r) {
            if (line.runDigits.at(r).isEmpty() || line.runs.at(r).rawFont() != own.first().rawFont())
                continue;
            const QList<quint32> glyphs = line.runs.at(r).glyphIndexes();
            const QList<QPointF> positions = line.runs.at(r).positions();
            for (int g = 0; g < glyphs.size(); ++g)
                if (glyphs.at(g) == glyph && positions.at(g) == position)
                    line.digitGlyphs[i] = QPoint(r, g);
        }
    }
    return line;
}

const LinesLabel::Line &LinesLabel::lineAt(int index, const QString &text)
{
    if (index >= m_lines.size())
        m_lines.resize(index + 1);
    Line &line = m_lines[index];
    if (!line.laidOut || (line.text != text && !line.swapDigits(text, nullptr))) {
        line = layOut(text);
        ++m_laidOut;
    }
    return line;
}

QList<QRect> LinesLabel::lineRects(const QStringList &texts)
{
    // As QPainter::drawText steps its lines: each line starts on a whole
    // pixel, one line's height and the font's leading below the last; an
    // empty line is as tall as the font. A laid-out line's height holds its
    // leading.
    const QRect area = contentsRect();
    const QFontMetricsF metrics(font());
    const qreal leading = metrics.leading();
    const qreal emptyHeight = metrics.ascent() + metrics.descent();
    QList<QRect> rects;
    qreal top = -leading;
    for (int i = 0; i < texts.size() && top < area.height(); ++i) {
        top = std::ceil(top + leading);
        const Line &line = lineAt(i, texts.at(i));
        const qreal height =
            texts.at(i).isEmpty() ? emptyHeight : line.size.height() - std::max<qreal>(leading, 0);
        rects << QRect(area.left(), area.top() + int(top), area.width(), int(std::ceil(top + height) - top));
        top += height;
    }
    if (m_lines.size() > rects.size())
        m_lines.resize(rects.size());
    return rects;
}

void LinesLabel::paintEvent(QPaintEvent *event)
{
    if (!drawsItsOwnLines()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    painter.setClipRect(contentsRect(), Qt::IntersectClip);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Active, foregroundRole()));
    const QStringList texts = text().split(QLatin1Char('\n'));
    const QList<QRect> rects = lineRects(texts);
    const QRect dirty = event->region().boundingRect();
    for (int i = 0; i < rects.size(); ++i) {
        if (!event->region().intersects(rects.at(i)))
            continue;
        // A clock change repaints a few digits' cells: the glyphs far from
        // them would be clipped away whole, one by one.
        const QPoint at = rects.at(i).topLeft();
        const int margin = rects.at(i).height();
        const qreal left = dirty.left() - at.x() - margin;
        const qreal right = dirty.right() + 1 - at.x() + margin;
        for (const QGlyphRun &run : std::as_const(m_lines.at(i).runs)) {
            const QGlyphRun near = glyphsBetween(run, left, right);
            if (!near.isEmpty())
                painter.drawGlyphRun(at, near);
        }
    }
}

void LinesLabel::showText(const QString &text)
{
    if (text == this->text())
        return;
    const QStringList before = this->text().split(QLatin1Char('\n'));
    const QStringList after = text.split(QLatin1Char('\n'));
    if (!isVisible() || !drawsItsOwnLines() || before.size() != after.size()) {
        setText(text);
        return;
    }
    const QList<QRect> was = lineRects(before);
    // Digits changed into digits: swapped in the kept lines, their cells
    // repainted, the label's shape and size hint as they were.
    QList<Line> swapped = m_lines;
    QRegion cells;
    bool inPlace = true;
    for (int i = 0; i < after.size() && inPlace; ++i) {
        if (before.at(i) == after.at(i))
            continue;
        // A line clipped away is not laid out, so not known to keep its width.
        QRegion lineCells;
        inPlace = i < was.size() && swapped[i].swapDigits(after.at(i), &lineCells);
        if (inPlace)
            cells += lineCells.translated(was.at(i).topLeft()) & was.at(i);
    }
    if (inPlace) {
        m_lines = swapped;
        setTextInPlace(text);
        update(cells);
        return;
    }
    const QList<QRect> now = lineRects(after);
    QRegion changed;
    for (int i = 0; i < now.size(); ++i) {
        if (before.at(i) == after.at(i))
            continue;
        // A line of another height moves the lines below it: all of it then.
        if (i >= was.size() || was.at(i) != now.at(i)) {
            setText(text);
            return;
        }
        changed += now.at(i);
    }
    // QLabel repaints all of itself for a new text; the lines that read as
    // before stand as they were drawn. Updates are held back only while the
    // text is set: this label has no children to keep in step.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setText(text);
    setAttribute(Qt::WA_UpdatesDisabled, false);
    update(changed);
}

void LinesLabel::setTextInPlace(const QString &text)
{
    // QLabel::setText repaints all of itself and asks the parent for a new
    // layout (a posted event that wakes the hub once more). Every changed
    // character is as wide as the one before, so the size hint stands: the
    // label counts as hidden while the text is set, which keeps QLabel from
    // asking (nothing else reads that state meanwhile), and updates are
    // held back (it has no children to keep in step).
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setAttribute(Qt::WA_WState_Hidden, true);
    setText(text);
    setAttribute(Qt::WA_WState_Hidden, false);
    setAttribute(Qt::WA_UpdatesDisabled, false);
}

void LinesLabel::changeEvent(QEvent *event)
{
    // A new font lays every line out again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_lines.clear();
    QLabel::changeEvent(event);
}

void ShowLabelText(QLabel *label, const QString &text)
{
    if (label->text() == text)
        return;
    if (auto *lines = qobject_cast<LinesLabel *>(label))
        lines->showText(text);
    else
        label->setText(text);
}

} // namespace mosvel::hub
