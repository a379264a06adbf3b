#pragma once
// The docked main window keeps itself above other programs' windows; the
// hub's own windows (menus, message boxes, dialogs, the reminder pop-up, its
// other windows) must still show above it, with or without a window manager.
#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace mosvel::hub {

class OwnWindowsAbove : public QObject
{
    Q_OBJECT
public:
    // Watches the windows the application shows from now on.
    explicit OwnWindowsAbove(QWidget *mainWindow);
    ~OwnWindowsAbove() override;

    // Raises the main window, then the hub's own visible windows above it:
    // the most recently shown last, modal windows and open menus on top.
    void raiseMainWindow();
    // The hub's own windows that are visible now, in the order they are
    // raised (tests).
    QList<QWidget *> ownWindows() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isOwnWindow(const QWidget *w) const;

    QPointer<QWidget> m_main;
    QList<QPointer<QWidget>> m_shown; // in the order they were shown
};

} // namespace mosvel::hub
