#include "hub/lineslabel.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace mosvel::hub {

LinesLabel::LinesLabel(QWidget *parent) : QLabel(parent) {}

bool LinesLabel::drawsItsOwnLines() const
{
    return isEnabled() && !wordWrap() && margin() == 0 && indent() <= 0 && textFormat() == Qt::PlainText
        && alignment() == (Qt::AlignLeft | Qt::AlignTop) && layoutDirection() == Qt::LeftToRight
        && pixmap().isNull() && !movie();
}

const QStaticText &LinesLabel::lineAt(int index, const QString &text)
{
    if (index >= m_lines.size())
        m_lines.resize(index + 1);
    QStaticText &line = m_lines[index];
    if (line.text() != text || line.text().isNull() != text.isNull()) {
        line.setText(text);
        line.setTextFormat(Qt::PlainText);
        line.setPerformanceHint(QStaticText::AggressiveCaching);
        line.prepare(QTransform(), QFont(font(), this)); // as a painter on this label sets it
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
        const QStaticText &line = lineAt(i, texts.at(i));
        const qreal height =
            texts.at(i).isEmpty() ? emptyHeight : line.size().height() - std::max<qreal>(leading, 0);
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
    for (int i = 0; i < rects.size(); ++i)
        if (event->region().intersects(rects.at(i)))
            painter.drawStaticText(rects.at(i).topLeft(), m_lines.at(i));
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
