#include "tray.h"

#include "hubhelpers.h"
#include "mainwindow.h"

#include "platform/folders.h"

#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace mosvel::hub {

namespace {
QIcon hubIcon()
{
    QPixmap pm(platform::programFile(QStringLiteral("PIC/Mosvel.png")));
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
    m_icon->setContextMenu(menu);
    m_icon->show();
}

void TrayIcon::leftClick()
{
    if (!m_window)
        return;
    m_window->ForceShow = true;
    SetTopmost(m_window);
}

void TrayIcon::RemoveTrayIcon()
{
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
