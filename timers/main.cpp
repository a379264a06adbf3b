// The timers program: the list of one-time and periodic reminders and their editor.
#include "timerwindow.h"

#include "common/database.h"
#include "common/settings.h"
#include "common/startup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // The hub test needs no display, so it comes first.
    if (!mosvel::HubIsRunning())
        return 0;
    QApplication app(argc, argv);
    mosvel::InstallQtTranslations();
    mosvel::InstallWindowPlacement();
    app.setApplicationName(QStringLiteral("MosvelTimer"));
    // Only one copy, and only beside the hub; otherwise end without a word.
    mosvel::StartGuard guard(QStringLiteral("MosvelTimer"));
    if (!guard.acquire())
        return mosvel::EndRefusedStart(guard);
    mosvel::EnsureSharedDatabase();

    bool hasId = false;
    const qint64 id = mosvel::CommandLineRecordId(app.arguments(), &hasId);
    mosvel::MF list;
    QObject::connect(&list, &mosvel::MF::programEnds, &app, &QCoreApplication::quit);
    // A request to end from outside (the hub's exit, a logout) closes the windows
    // as the user would.
    mosvel::CloseOnTerminate(&list);
    list.Form_Load(hasId, id);
    if (!hasId)
        list.show();
    return app.exec();
}
