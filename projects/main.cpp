// The project planner: project files of tasks beside a day-by-day chart.
#include "projects/projectfile.h"
#include "projects/projectwindow.h"

#include "common/settings.h"
#include "common/startup.h"

#include <QApplication>

namespace {
// How long a second start waits for the copy that runs to show its window
// or to end: a large project's start-up, on a busy machine.
constexpr int kAnotherCopyWaitMs = 15000;
} // namespace

int main(int argc, char **argv)
{
    // Only beside the running hub; otherwise end without a word. The hub
    // test needs no display, so it comes first.
    if (!mosvel::HubIsRunning())
        return 0;
    projects::KeepMemoryBetweenLoads();
    QApplication app(argc, argv);
    mosvel::InstallQtTranslations();
    mosvel::InstallWindowPlacement();
    QApplication::setApplicationName(QStringLiteral("MosvelProjects"));

    mosvel::StartGuard guard(QStringLiteral("MosvelProjects"));
    if (!guard.acquire()) {
        if (!guard.anotherCopyRuns())
            return mosvel::EndRefusedStart(guard);
        // One copy at a time: a second start says so and brings the copy
        // that runs to the front, where the user can go on with it. A copy
        // still starting or ending has no window yet: it is waited for, and
        // one that ends leaves its place to this start; the user is never
        // pointed at a copy that shows nothing.
        switch (guard.waitForAnotherCopy(kAnotherCopyWaitMs)) {
        case mosvel::StartGuard::AnotherCopy::Gone:
            break;
        case mosvel::StartGuard::AnotherCopy::Shown:
            mosvel::SayAlreadyRunning();
            guard.bringAnotherCopyForward();
            return 0;
        case mosvel::StartGuard::AnotherCopy::Windowless:
            return 0;
        case mosvel::StartGuard::AnotherCopy::Refused:
            return mosvel::EndRefusedStart(guard);
        }
    }

    projects::ProjectWindow window;
    // A request to end from outside (the hub's exit, a logout) closes the windows
    // as the user would.
    mosvel::CloseOnTerminate(&window);
    window.show();
    // A project named on the command line opens instead of the last one.
    window.Form_Load(app.arguments().value(1));
    return app.exec();
}
