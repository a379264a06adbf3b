#include "waits.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

namespace mosvel {

bool IsFormOpen(const QString &caption)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (w->windowTitle() == caption && !w->property("mosvelUnloaded").toBool())
            return true;
    return false;
}

void WaitWhileFormOpen(const QString &caption)
{
    // Sleeps in the event loop until something happens: processEvents with
    // a time limit never waits (it drops WaitForMoreEvents) and would spin a
    // core for as long as the window stays. The timer wakes the loop to look
    // again when the window went without an event of this thread.
    QTimer wake;
    wake.start(50);
    while (IsFormOpen(caption))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

namespace {
const bool *g_exitFlag = nullptr;
}

void SetDelayExitFlag(const bool *flag)
{
    g_exitFlag = flag;
}

void Delay(int passes)
{
    if (passes < 0)
        return;
    for (int i = 0; i <= passes; ++i) {
        if (g_exitFlag && *g_exitFlag)
            return;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

} // namespace mosvel
