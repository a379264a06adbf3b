// The look-up program: trains, flights, translation, vehicles, parcel
// carriers, unit conversion, currency and input codes.
#include "lookup/lookupdb.h"
#include "lookup/lookupwindow.h"

#include "common/messages.h"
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
    QApplication::setApplicationName(QStringLiteral("MosvelLookup"));

    mosvel::StartGuard guard(QStringLiteral("MosvelLookup"));
    if (!guard.acquire())
        return mosvel::EndRefusedStart(guard);

    // Without its database the window still starts with its design texts;
    // each settings read then says the connection failed.
    mosvel::lookup::OpenLookupDatabase();

    mosvel::lookup::LookupWindow window;
    // A request to end from outside (the hub's exit, a logout) closes the windows
    // as the user would.
    mosvel::CloseOnTerminate(&window);
    window.show();
    window.Form_Load();
    return app.exec();
}
