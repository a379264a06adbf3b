#include "docking.h"

#include "common/helpers.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace mosvel {

int DockStepOf(int extentTwips)
{
    return int(roundHalfEvenToInt(extentTwips / 10.0));
}

QPoint DockStep(const QRect &w, int screenWidth, int stepX, int stepY, bool show)
{
    int left = w.x();
    int top = w.y();
    const int width = w.width();
    const int height = w.height();

    if (top <= 0) {
        const int hiddenTop = kDockHiddenStrip - height;
        if (show) {
            if (top < 0)
                top = (top + stepY >= 0) ? 0 : top + stepY;
        } else {
            top = (top - stepY <= hiddenTop) ? hiddenTop : top - stepY;
        }
    }
    if (left <= 0) {
        const int hiddenLeft = kDockHiddenStrip - width;
        if (show) {
            if (left < 0)
                left = (left + stepX >= 0) ? 0 : left + stepX;
        } else {
            left = (left - stepX <= hiddenLeft) ? hiddenLeft : left - stepX;
        }
    }
    const int dockedRight = screenWidth - width + kDockRightOverhang;
    const int hiddenRight = screenWidth - kDockRightHiddenStrip;
    if (left >= dockedRight) {
        if (show) {
            left = (left - stepX <= dockedRight) ? dockedRight : left - stepX;
        } else if (left < hiddenRight) {
            left = (left + stepX >= hiddenRight) ? hiddenRight : left + stepX;
        }
    }
    return {left, top};
}

QPoint CardBackOnScreen(const QRect &card, const QRect &screen)
{
    const int screenRight = screen.x() + screen.width();
    const int screenBottom = screen.y() + screen.height();
    int left = card.x();
    int top = card.y();
    if (left + card.width() > screenRight)
        left = screenRight - card.width() + kDockRightOverhang;
    left = qMax(left, screen.x() + kDockHiddenStrip - card.width());
    if (top + card.height() > screenBottom)
        top = screenBottom - card.height();
    top = qMax(top, screen.y() + kDockHiddenStrip - card.height());
    return {left, top};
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
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QRect twips = WindowTwips(window);
    const int screenWidth = (screen->geometry().x() + screen->geometry().width()) * kTwipsPerPixel;
    const QPoint next = DockStep(twips, screenWidth, stepX, stepY, show);
    if (next == twips.topLeft())
        return false;
    window->move(TwipsToPixels(next.x()), TwipsToPixels(next.y()));
    return true;
}

} // namespace mosvel
