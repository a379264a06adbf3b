#include "stacking.h"

#include "common/hubwindows.h"
#include "common/windowmoves.h"
#include "platform/screencapture.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace mosvel::hub {

OwnWindowsAbove::OwnWindowsAbove(QWidget *mainWindow)
    : QObject(mainWindow)
    , m_main(mainWindow)
{
    QCoreApplication::instance()->installEventFilter(this);
    m_questionWatch.setInterval(200);
    connect(&m_questionWatch, &QTimer::timeout, this, &OwnWindowsAbove::keepQuestionAboveMain);
}

OwnWindowsAbove::~OwnWindowsAbove()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool OwnWindowsAbove::isOwnWindow(const QWidget *w) const
{
    if (!w || w == m_main || !w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    if (type == Qt::ToolTip || type == Qt::Desktop || type == Qt::SplashScreen)
        return false;
    // The tray icon's window lives inside the notification area.
    return !IsSpecialWindow(w);
}

bool OwnWindowsAbove::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(watched);
    if (!m_main || !isOwnWindow(w))
        return false;
    m_shown.removeAll(w);
    m_shown.removeAll(nullptr);
    m_shown << w;
    // The show event comes before the window is mapped: a window manager
    // keeps a window that is transient for the main window above it, in the
    // main window's layer. Menus are not managed and need no hint.
    if (w->windowType() != Qt::Popup && m_main->windowHandle()) {
        if (QWindow *handle = w->windowHandle(); handle && !handle->transientParent())
            handle->setTransientParent(m_main->windowHandle());
    }
    if (w->isModal())
        m_questionWatch.start();
    return false;
}

void OwnWindowsAbove::keepQuestionAboveMain()
{
    // A click on the card while a question shows: the window manager raises
    // the card over it (the program does not see the click, the question
    // blocks it). The stacking is looked at again only once it changed.
    QWidget *question = QApplication::activeModalWidget();
    if (!m_main || !question || !isOwnWindow(question) || !question->isVisible()) {
        m_questionWatch.stop();
        return;
    }
    const quint64 stacking = platform::stackingChanges();
    if (stacking == m_questionSeenAt)
        return;
    m_questionSeenAt = stacking;
    if (m_main->isVisible() && (question->windowFlags() & Qt::WindowStaysOnTopHint)
        && platform::stackedAboveAll(m_main->winId()))
        platform::stackBelow(m_main->winId(), question->winId());
}

QList<QWidget *> OwnWindowsAbove::ownWindows() const
{
    QList<QWidget *> normal, modal, popups;
    for (const QPointer<QWidget> &p : m_shown) {
        QWidget *w = p.data();
        if (!isOwnWindow(w) || !w->isVisible())
            continue;
        // The window that holds the input, and above it open menus, come out on top.
        if (w->windowType() == Qt::Popup)
            popups << w;
        else if (w->isModal())
            modal << w;
        else
            normal << w;
    }
    return normal + modal + popups;
}

void OwnWindowsAbove::raiseMainWindow()
{
    if (!m_main || !m_main->isVisible())
        return;
    const QList<QWidget *> own = ownWindows();
    if (own.isEmpty() && mainWindowStillOnTop())
        return;
    SetTopmost(m_main);
    for (QWidget *w : own)
        w->raise();
    // A window manager that raises a question raises the window it belongs
    // to instead, and the question with it only within that window's layer:
    // a question kept on top over a window that is not stays where it was,
    // under the card just raised. The card goes back right below the lowest
    // of the windows kept on top.
    if (QWidget *lowest = lowestKeptOnTop(own))
        platform::stackBelow(m_main->winId(), lowest->winId());
}

QWidget *OwnWindowsAbove::lowestKeptOnTop(const QList<QWidget *> &raised)
{
    // Menus are no window manager's: they stand above every window anyway.
    for (QWidget *w : raised)
        if (w->windowType() != Qt::Popup && (w->windowFlags() & Qt::WindowStaysOnTopHint))
            return w;
    return nullptr;
}

bool OwnWindowsAbove::mainWindowStillOnTop()
{
    // Asked of the window manager once after each change of its stacking;
    // while it stays as it was, so does the answer (without a window
    // manager: not on top, and no round trip to ask again every tick).
    const quint64 stacking = platform::stackingChanges();
    if (m_looked && stacking == m_seenAtStacking)
        return m_seenOnTop;
    m_looked = true;
    m_seenAtStacking = stacking;
    m_seenOnTop = (m_main->windowFlags() & Qt::WindowStaysOnTopHint)
                  && platform::stackedAboveAll(m_main->winId());
    return m_seenOnTop;
}

} // namespace mosvel::hub
