#pragma once
// The docked main window keeps itself above other programs' windows; the
// hub's own windows (menus, message boxes, dialogs, the reminder pop-up, its
// other windows) must still show above it, with or without a window manager.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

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
    // While none of its own windows shows and the window manager still
    // stacks the main window above every other, nothing is raised: a raise
    // makes the window manager restack and tell every program on the
    // desktop, the idle hub included, every few seconds.
    void raiseMainWindow();
    // The hub's own windows that are visible now, in the order they are
    // raised (tests).
    QList<QWidget *> ownWindows() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isOwnWindow(const QWidget *w) const;
    bool mainWindowStillOnTop();
    // Of the windows raised in this order, the first one kept on top that a
    // window manager stacks (no menu); null when there is none.
    static QWidget *lowestKeptOnTop(const QList<QWidget *> &raised);
    // While a question of the hub shows: the main window put back below it
    // when something (a click on it) raised it over the question.
    void keepQuestionAboveMain();

    QPointer<QWidget> m_main;
    QList<QPointer<QWidget>> m_shown; // in the order they were shown
    // The window manager's stacking when it was last asked, and whether the
    // main window was on top of it then.
    bool m_looked = false;
    bool m_seenOnTop = false;
    quint64 m_seenAtStacking = 0;
    QTimer m_questionWatch;
    quint64 m_questionSeenAt = 0;
};

} // namespace mosvel::hub
