#include "toolstart.h"

#include "common/placement.h"
#include "platform/heap.h"

#include <QApplication>

namespace mosvel {

namespace {
// How long a second start waits for the copy that runs to show its window
// or to end: a large project's start-up, on a busy machine.
constexpr int kAnotherCopyWaitMs = 15000;
} // namespace

ToolStart::ToolStart(int &argc, char **argv, const ToolOptions &options)
{
    // Before any thread starts (an import's reading thread gives back what
    // it read this way).
    platform::shareOneHeap();
    // The hub test needs no display, so it comes first: a start without the
    // hub ends silently even with no display.
    if (options.needsHub && !HubIsRunning())
        return;
    if (options.beforeApplication)
        options.beforeApplication();
    m_app = std::make_unique<QApplication>(argc, argv);
    InstallQtTranslations();
    InstallWindowPlacement();
    InstallSettingsNotices();
    QApplication::setApplicationName(options.name);
    if (!takeGuard(options))
        return;
    if (options.openData)
        options.openData();
    m_ready = true;
}

ToolStart::~ToolStart() = default;

bool ToolStart::takeGuard(const ToolOptions &options)
{
    m_guard = std::make_unique<StartGuard>(options.name, options.needsHub);
    if (m_guard->acquire())
        return true;
    if (!m_guard->anotherCopyRuns() || options.secondStart == ToolOptions::SecondStart::Silent) {
        // Another copy, or no hub: without a word; a lock that could not be
        // made: said with what failed and where.
        m_exitCode = EndRefusedStart(*m_guard);
        return false;
    }
    if (options.secondStart == ToolOptions::SecondStart::SaysSo) {
        SayAlreadyRunning();
        return false;
    }
    // A copy still starting or ending has no window yet: it is waited for,
    // and one that ends leaves its place to this start; the user is never
    // pointed at a copy that shows nothing.
    switch (m_guard->waitForAnotherCopy(kAnotherCopyWaitMs)) {
    case StartGuard::AnotherCopy::Gone:
        return true;
    case StartGuard::AnotherCopy::Shown:
        SayAlreadyRunning();
        m_guard->bringAnotherCopyForward();
        return false;
    case StartGuard::AnotherCopy::Windowless:
        return false;
    case StartGuard::AnotherCopy::Refused:
        m_exitCode = EndRefusedStart(*m_guard);
        return false;
    }
    return false;
}

QStringList ToolStart::arguments() const
{
    return QCoreApplication::arguments();
}

int ToolStart::run(QWidget *mainWindow, const std::function<bool()> &load)
{
    // Installed before the window loads: a close that comes while a long
    // load lets events run is not lost.
    CloseOnTerminate(mainWindow);
    if (!load())
        return 1;
    return QApplication::exec();
}

} // namespace mosvel
