// The image processing program: batch rotation, scaling, cropping and
// watermarks, and screen capture.
#include "imaging/mainwindow.h"

#include "common/database.h"
#include "common/settings.h"
#include "common/startup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Only beside the running hub, and one copy at a time; otherwise end
    // without a word.
    if (!mosvel::HubIsRunning())
        return 0;
    QApplication app(argc, argv);
    mosvel::InstallQtTranslations();
    mosvel::InstallWindowPlacement();
    QApplication::setApplicationName(QStringLiteral("MosvelImaging"));

    mosvel::StartGuard guard(QStringLiteral("MosvelImaging"));
    if (!guard.acquire())
        return mosvel::EndRefusedStart(guard);
    // The capture frame keeps its placement in the shared settings table.
    mosvel::EnsureSharedDatabase();

    imaging::MainWindow window;
    // A request to end from outside (the hub's exit, a logout) closes the windows
    // as the user would.
    mosvel::CloseOnTerminate(&window);
    window.Form_Load();
    window.show();
    return app.exec();
}
