// The screen snapshot program.
#include "snapshot/cutscreen.h"

#include "common/database.h"
#include "common/settings.h"
#include "common/startup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    if (!mosvel::HubIsRunning())
        return 0;
    QApplication app(argc, argv);
    mosvel::InstallQtTranslations();
    mosvel::InstallWindowPlacement();
    QApplication::setApplicationName(QStringLiteral("MosvelSnapshot"));

    mosvel::StartGuard guard(QStringLiteral("MosvelSnapshot"));
    if (!guard.acquire())
        return mosvel::EndRefusedStart(guard);
    // The window placements live in the shared settings table.
    mosvel::EnsureSharedDatabase();

    snapshot::CutScreen window;
    // A request to end from outside (the hub's exit, a logout) closes the windows
    // as the user would.
    mosvel::CloseOnTerminate(&window);
    window.Form_Load();
    window.show();
    return app.exec();
}
