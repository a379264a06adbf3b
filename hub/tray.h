#pragma once
// The hub's icon in the notification area: tooltip "MosvelAssistant"; a
// left click brings the docked main window out and on top, a right click
// opens the tray menu M_Set.
#include <QObject>
#include <QPointer>
#include <QWidget>

class QMenu;
class QSystemTrayIcon;

namespace mosvel::hub {

class MainWindow;

// The tray icon's picture file.
QString TrayIconFile();

class TrayIcon : public QObject
{
    Q_OBJECT
public:
    explicit TrayIcon(QObject *parent = nullptr);
    ~TrayIcon() override;

    void AddTrayIcon(MainWindow *window, QMenu *menu);
    void RemoveTrayIcon();
    bool isShown() const;
    QSystemTrayIcon *icon() const { return m_icon; }

    // The left-click action (also used by tests).
    void leftClick();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QSystemTrayIcon *m_icon = nullptr;
    QMenu *m_menu = nullptr;
    bool m_watching = false; // the right button on any icon window of ours
    MainWindow *m_window = nullptr;
};

} // namespace mosvel::hub
