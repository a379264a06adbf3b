#include "docking.h"

#include "common/helpers.h"
#include "common/placement.h"
#include "platform/screencapture.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace mosvel {

int DockStepOf(int extentTwips)
{
    return int(roundHalfEvenToInt(extentTwips / 10.0));
}

DesktopEdges DesktopEdgesOf(const QRect &m, const QList<QRect> &monitors, const QSize &reach)
{
    // An edge is shared where the strip beyond it, as deep as the card
    // reaches, lies on another monitor.
    auto shared = [&](const QRect &beyond) {
        for (const QRect &other : monitors)
            if (other != m && other.intersects(beyond))
                return true;
        return false;
    };
    const int across = qMax(1, reach.width());
    const int down = qMax(1, reach.height());
    DesktopEdges e;
    e.top = !shared(QRect(m.left(), m.top() - down, m.width(), down));
    e.left = !shared(QRect(m.left() - across, m.top(), across, m.height()));
    e.right = !shared(QRect(m.right() + 1, m.top(), across, m.height()));
    e.bottom = !shared(QRect(m.left(), m.bottom() + 1, m.width(), down));
    return e;
}

DockingDesktop DockingDesktopOf(const QList<QRect> &monitors, const QSize &card)
{
    DockingDesktop d{monitors, {}};
    for (const QRect &m : monitors)
        d.edges << DesktopEdgesOf(m, monitors, card);
    return d;
}

DockingDesktop DockingDesktopNow(const QSize &card)
{
    const QList<MonitorScale> scales = DesktopMonitors();
    QList<QRect> pixels;
    for (const MonitorScale &m : scales)
        pixels << m.devicePixels();
    DockingDesktop d;
    for (const MonitorScale &m : scales) {
        const QRect g = m.geometry;
        d.monitors << QRect(g.topLeft() * kTwipsPerPixel, g.size() * kTwipsPerPixel);
        // The card's size on that monitor, in the window system's pixels.
        const QSize reach = (QSizeF(card) / kTwipsPerPixel * m.ratio).toSize();
        d.edges << DesktopEdgesOf(m.devicePixels(), pixels, reach);
    }
    return d;
}

QPoint DockStep(const QRect &w, int screenWidth, int stepX, int stepY, bool show)
{
    // One screen from 0: its bottom never docks, so its height does not count.
    return DockStep(w, QRect(0, 0, screenWidth, w.y() + w.height() + 1), DesktopEdges{}, stepX, stepY, show);
}

namespace {
// Towards `target` by at most `step`, stopping on it.
int StepTowards(int from, int target, int step)
{
    return from < target ? qMin(target, from + step) : qMax(target, from - step);
}
} // namespace

QPoint DockStep(const QRect &w, const QRect &monitor, DesktopEdges edges, int stepX, int stepY, bool show)
{
    int left = w.x();
    int top = w.y();
    const int width = w.width();
    const int height = w.height();
    const int mTop = monitor.y();
    const int mLeft = monitor.x();
    const int mRight = monitor.x() + monitor.width();
    const int mBottom = monitor.y() + monitor.height();

    // Only the desktop's own edges dock: at an edge another monitor lies
    // beyond, the card rests wholly on its monitor, top or left on the edge.
    if (!edges.top) {
        if (top < mTop)
            top = StepTowards(top, mTop, stepY);
    } else if (top <= mTop) {
        const int hiddenTop = mTop + kDockHiddenStrip - height;
        if (show) {
            if (top < mTop)
                top = (top + stepY >= mTop) ? mTop : top + stepY;
        } else {
            top = (top - stepY <= hiddenTop) ? hiddenTop : top - stepY;
        }
    }
    if (!edges.bottom && top + height > mBottom)
        top = StepTowards(top, qMax(mTop, mBottom - height), stepY);
    if (!edges.left) {
        if (left < mLeft)
            left = StepTowards(left, mLeft, stepX);
    } else if (left <= mLeft) {
        const int hiddenLeft = mLeft + kDockHiddenStrip - width;
        if (show) {
            if (left < mLeft)
                left = (left + stepX >= mLeft) ? mLeft : left + stepX;
        } else {
            left = (left - stepX <= hiddenLeft) ? hiddenLeft : left - stepX;
        }
    }
    if (!edges.right) {
        if (left + width > mRight)
            left = StepTowards(left, qMax(mLeft, mRight - width), stepX);
        return {left, top};
    }
    const int dockedRight = mRight - width + kDockRightOverhang;
    const int hiddenRight = mRight - kDockRightHiddenStrip;
    if (left >= dockedRight) {
        if (show) {
            left = (left - stepX <= dockedRight) ? dockedRight : left - stepX;
        } else if (left < hiddenRight) {
            left = (left + stepX >= hiddenRight) ? hiddenRight : left + stepX;
        }
    }
    return {left, top};
}

QPoint DockStepOnDesktop(const QRect &w, const QList<QRect> &monitors, int stepX, int stepY, bool show)
{
    return DockStepOnDesktop(w, DockingDesktopOf(monitors, w.size()), stepX, stepY, show);
}

namespace {
bool OnAnyMonitor(const QRect &w, const QList<QRect> &monitors)
{
    for (const QRect &m : monitors)
        if (m.intersects(w))
            return true;
    return false;
}
} // namespace

QPoint DockStepOnDesktop(const QRect &w, const DockingDesktop &desktop, int stepX, int stepY, bool show)
{
    // The monitor the card stands on, its edges the desktop's or shared.
    const int holding = MonitorHolding(w, desktop.monitors);
    if (holding < 0 || holding >= desktop.edges.size())
        return w.topLeft();
    // A card on no monitor (dropped into a hole between monitors, or off the
    // desktop) would stay where no one sees it: it comes onto the nearest
    // monitor at once, where a start would put it. Sliding there step by
    // step would leave it in the hole meanwhile, where a window manager
    // may push it onto another monitor.
    if (!OnAnyMonitor(w, desktop.monitors))
        return CardBackOnDesktop(w, desktop);
    return DockStep(w, desktop.monitors[holding], desktop.edges[holding], stepX, stepY, show);
}

QPoint CardBackOnScreen(const QRect &card, const QRect &screen)
{
    return CardBackOnDesktop(card, {screen});
}

QPoint CardBackOnDesktop(const QRect &card, const QList<QRect> &monitors)
{
    return CardBackOnDesktop(card, DockingDesktopOf(monitors, card.size()));
}

QPoint CardBackOnDesktop(const QRect &card, const DockingDesktop &desktop)
{
    const int holding = MonitorHolding(card, desktop.monitors);
    if (holding < 0 || holding >= desktop.edges.size())
        return card.topLeft();
    const QRect screen = desktop.monitors[holding];
    const DesktopEdges edges = desktop.edges[holding];
    const int screenRight = screen.x() + screen.width();
    const int screenBottom = screen.y() + screen.height();
    int left = card.x();
    int top = card.y();
    if (left + card.width() > screenRight)
        left = screenRight - card.width() + (edges.right ? kDockRightOverhang : 0);
    left = qMax(left, edges.left ? screen.x() + kDockHiddenStrip - card.width() : screen.x());
    if (top + card.height() > screenBottom)
        top = screenBottom - card.height();
    top = qMax(top, edges.top ? screen.y() + kDockHiddenStrip - card.height() : screen.y());
    return {left, top};
}

QList<QRect> MonitorsTwips()
{
    QList<QRect> out;
    for (const QScreen *s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        out << QRect(g.topLeft() * kTwipsPerPixel, g.size() * kTwipsPerPixel);
    }
    return out;
}

bool CursorOverWindowRect(const QRect &w, const QPoint &p)
{
    const int left = TwipsToPixels(w.x());
    const int top = TwipsToPixels(w.y());
    const int right = left + TwipsToPixels(w.width());
    const int bottom = top + TwipsToPixels(w.height());
    return left <= p.x() && p.x() <= right && top <= p.y() && p.y() <= bottom;
}

QRect WindowTwips(const QWidget *window)
{
    const QRect g = window->frameGeometry();
    return {g.x() * kTwipsPerPixel, g.y() * kTwipsPerPixel, g.width() * kTwipsPerPixel,
            g.height() * kTwipsPerPixel};
}

bool IsCursorOverWindow(const QWidget *window)
{
    if (!window)
        return false;
    // As the window system shows both now. A window manager may keep the
    // window elsewhere than where the program asked (openbox keeps a tenth
    // of a window that a program moves on the screen) without a word, and
    // Qt's idea of the place is then not where the pointer meets the card.
    const QRect shown = window->isVisible() ? platform::windowOnScreen(window->internalWinId()) : QRect();
    if (!shown.isNull())
        return CursorOverWindowRect(QRect(shown.topLeft() * kTwipsPerPixel, shown.size() * kTwipsPerPixel),
                                    platform::screenSource().cursorPosition());
    return CursorOverWindowRect(WindowTwips(window), QCursor::pos());
}

bool DockMainWindow(QWidget *window, int stepX, int stepY, bool forceShow)
{
    if (!window)
        return false;
    return DockMainWindowStep(window, stepX, stepY, forceShow || IsCursorOverWindow(window));
}

bool DockMainWindowStep(QWidget *window, int stepX, int stepY, bool show)
{
    if (!window)
        return false;
    const QRect twips = WindowTwips(window);
    const QPoint next = DockStepOnDesktop(twips, DockingDesktopNow(twips.size()), stepX, stepY, show);
    if (next == twips.topLeft())
        return false;
    window->move(TwipsToPixels(next.x()), TwipsToPixels(next.y()));
    return true;
}

} // namespace mosvel
