// The batch rename program: a list of files renamed by date and insertion rules.
#include "rename/filerename.h"

#include "common/settings.h"
#include "common/startup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Only beside the running hub, and one copy at a time; otherwise end
    // without a word. The hub test needs no display, so it comes first.
    if (!mosvel::HubIsRunning())
        return 0;
    QApplication app(argc, argv);
    mosvel::InstallQtTranslations();
    mosvel::InstallWindowPlacement();
    QApplication::setApplicationName(QStringLiteral("MosvelRename"));

    mosvel::StartGuard guard(QStringLiteral("MosvelRename"));
    if (!guard.acquire())
        return mosvel::EndRefusedStart(guard);

    mosvel::rename::FileRename window;
    // A request to end from outside (the hub's exit, a logout) closes the windows
    // as the user would.
    mosvel::CloseOnTerminate(&window);
    window.show();
    return app.exec();
}
