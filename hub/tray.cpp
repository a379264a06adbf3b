#include "tray.h"

#include "mainwindow.h"

#include "common/hubwindows.h"
#include "common/pictures.h"
#include "platform/folders.h"
#include "platform/screencapture.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QWindow>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace mosvel::hub {

QString TrayIconFile()
{
    return platform::programFile(QStringLiteral("PIC/Mosvel.png"));
}

namespace {
QIcon hubIcon()
{
    QPixmap pm = LoadPicture(TrayIconFile());
    if (pm.isNull())
        pm = LoadPicture(QStringLiteral(":/design/Mosvel.png"));
    if (!pm.isNull())
        return QIcon(pm);
    // Without the picture: a plain tile in the suite's colours.
    QPixmap fallback(32, 32);
    fallback.fill(QColor(22, 44, 92));
    QPainter p(&fallback);
    p.setPen(QColor(255, 138, 36));
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(22);
    p.setFont(f);
    p.drawText(fallback.rect(), Qt::AlignCenter, QStringLiteral("M"));
    return QIcon(fallback);
}
} // namespace

TrayIcon::TrayIcon(QObject *parent)
    : QObject(parent)
{
}

TrayIcon::~TrayIcon()
{
    RemoveTrayIcon();
}

void TrayIcon::AddTrayIcon(MainWindow *window, QMenu *menu)
{
    m_window = window;
    if (!m_icon) {
        m_icon = new QSystemTrayIcon(hubIcon(), this);
        m_icon->setToolTip(QStringLiteral("MosvelAssistant"));
        connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            // A double click is two left clicks.
            if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick)
                leftClick();
        });
    }
    if (window)
        window->setWindowIcon(m_icon->icon());
    m_menu = menu;
    m_icon->show();
    // The notification area takes the icon in while the start goes on.
    platform::sendWindowSystemRequests();
    // With an XEmbed notification area the icon is a window of ours: the menu
    // opens when the right button is released, so that the release cannot
    // pick the entry that happens to open under the pointer. Elsewhere (a
    // notification area over D-Bus) the icon's own context menu is used.
    // The area may restart (a panel crash): Qt then makes a new icon window,
    // so the release is caught for whatever icon window there is now, and
    // the context menu stays set for an area that comes back over D-Bus.
    m_icon->setContextMenu(menu);
    if (!m_watching) {
        qApp->installEventFilter(this);
        m_watching = true;
    }
}

bool TrayIcon::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() != QEvent::MouseButtonRelease && e->type() != QEvent::MouseButtonPress
        && e->type() != QEvent::ContextMenu)
        return false;
    if (!watched->isWidgetType() || !IsTrayIconWindow(static_cast<QWidget *>(watched)))
        return false;
    // The icon window's own handling would open the context menu on the
    // press; the menu opens on the release instead.
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(e)->button() == Qt::RightButton
        && m_menu) {
        m_menu->popup(QCursor::pos());
        return true;
    }
    if (e->type() == QEvent::ContextMenu
        || (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(e)->button() == Qt::RightButton))
        return true;
    return false;
}

void TrayIcon::leftClick()
{
    if (!m_window)
        return;
    m_window->ForceShow = true;
    m_window->raiseToTop();
    m_window->startDocking();
}

void TrayIcon::RemoveTrayIcon()
{
    if (m_watching && qApp)
        qApp->removeEventFilter(this);
    m_watching = false;
    if (m_icon) {
        m_icon->hide();
        m_icon->setContextMenu(nullptr);
    }
}

bool TrayIcon::isShown() const
{
    return m_icon && m_icon->isVisible();
}

} // namespace mosvel::hub
