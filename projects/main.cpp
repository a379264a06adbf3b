// The project planner: project files of tasks beside a day-by-day chart.
#include "projects/projectfile.h"
#include "projects/projectwindow.h"

#include "common/settings.h"
#include "common/startup.h"

#include <QApplication>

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
        // One copy at a time: a second start says so and brings the copy
        // that runs to the front, where the user can go on with it.
        if (guard.anotherCopyRuns()) {
            mosvel::SayAlreadyRunning();
            guard.bringAnotherCopyForward();
        }
        return 0;
    }

    projects::ProjectWindow window;
    // A request to end from outside (the hub's exit, a logout) closes the windows
    // as the user would.
    mosvel::CloseOnTerminate(&window);
    // Placed before it shows, clear of the hub's card.
    mosvel::PlaceToolWindow(&window);
    window.show();
    // A project named on the command line opens instead of the last one.
    window.Form_Load(app.arguments().value(1));
    return app.exec();
}
