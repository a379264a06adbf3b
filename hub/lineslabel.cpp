#include "hub/lineslabel.h"

#include <QEvent>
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
        ++m_laidOut;
    }
    return line;
}

void LinesLabel::paintEvent(QPaintEvent *event)
{
    if (!drawsItsOwnLines()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect();
    painter.setClipRect(area, Qt::IntersectClip);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Active, foregroundRole()));
    // As QPainter::drawText steps its lines: each line starts on a whole
    // pixel, one line's height and the font's leading below the last; an
    // empty line is as tall as the font. A laid-out line's height holds its
    // leading.
    const QFontMetricsF metrics(font());
    const qreal leading = metrics.leading();
    const qreal emptyHeight = metrics.ascent() + metrics.descent();
    const QStringList texts = text().split(QLatin1Char('\n'));
    qreal top = -leading;
    for (int i = 0; i < texts.size() && top < area.height(); ++i) {
        top = std::ceil(top + leading);
        const QStaticText &line = lineAt(i, texts.at(i));
        painter.drawStaticText(QPointF(area.left(), area.top() + top), line);
        top += texts.at(i).isEmpty() ? emptyHeight : line.size().height() - std::max<qreal>(leading, 0);
    }
    if (m_lines.size() > texts.size())
        m_lines.resize(texts.size());
}

void LinesLabel::changeEvent(QEvent *event)
{
    // A new font lays every line out again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_lines.clear();
    QLabel::changeEvent(event);
}

} // namespace mosvel::hub
