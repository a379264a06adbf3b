/*
 * Recognises the hub's special top-level windows: the notification-area icon's window by its Qt
 * class name, and the card by its title together with its frameless flag.
 */
#include "hubwindows.h"

#include <QWidget>

namespace mosvel {

bool IsTrayIconWindow(const QWidget *window)
{
    return window && window->isWindow() && qstrcmp(window->metaObject()->className(), "QSystemTrayIconSys") == 0;
}

bool IsHubCard(const QWidget *window)
{
    // A window with the card's title but a frame is not the card.
    return window && window->isWindow() && window->windowTitle() == kHubCardTitle
        && window->windowFlags().testFlag(Qt::FramelessWindowHint);
}

bool IsSpecialWindow(const QWidget *window)
{
    return IsTrayIconWindow(window) || IsHubCard(window);
}

} // namespace mosvel
