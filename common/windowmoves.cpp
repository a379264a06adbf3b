/*
 * Keeps a window above the others and moves a window with the left button. SetTopmost sets the
 * stay-on-top flag once and raises the window. DragWindow first asks the window system to move the
 * top-level window; when that is refused, a PointerDrag object filters every event of the program,
 * following the pointer until the button is released, then removes itself.
 */
#include "windowmoves.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace mosvel {

void SetTopmost(QWidget *window)
{
    if (!window)
        return;
    if (!(window->windowFlags() & Qt::WindowStaysOnTopHint)) {
        const bool visible = window->isVisible();
        // Changing a shown window's flags hides it, so it is shown again afterwards.
        window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (visible)
            window->show();
    }
    if (window->isVisible())
        window->raise();
}

namespace {
// Moves a window with the pointer until the left button is released; used
// where the window system offers no move loop of its own (no window manager).
class PointerDrag : public QObject
{
public:
    explicit PointerDrag(QWidget *window)
        : QObject(window), m_window(window), m_offset(QCursor::pos() - window->pos())
    {
        qApp->installEventFilter(this);
        m_window->grabMouse();
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MouseMove) {
            m_window->move(QCursor::pos() - m_offset);
            // Every mouse move in the program is consumed while the drag lasts.
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease) {
            finish();
            return true;
        }
        return false;
    }

private:
    void finish()
    {
        qApp->removeEventFilter(this);
        m_window->releaseMouse();
        deleteLater();
    }
    QWidget *m_window;
    QPoint m_offset;
};
} // namespace

void DragWindow(QWidget *window, int button)
{
    if (!window || button != 1)
        return;
    // A press on a child widget still moves the whole top-level window.
    QWidget *top = window->window();
    QWindow *w = top->windowHandle();
    if (w && w->startSystemMove())
        return;
    new PointerDrag(top);
}

} // namespace mosvel
