// The work log program: the list of work records and their editor.
#include "schedule.h"
#include "common/settings.h"
#include "common/startup.h"

#include "common/database.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // The hub test needs no display, so it comes first.
    if (!mosvel::HubIsRunning())
        return 0;
    QApplication app(argc, argv);
    mosvel::InstallQtTranslations();
    mosvel::InstallWindowPlacement();
    app.setApplicationName(QStringLiteral("MosvelWorklog"));
    // Only one copy, and only beside the hub; otherwise end without a word.
    mosvel::StartGuard guard(QStringLiteral("MosvelWorklog"));
    if (!guard.acquire())
        return mosvel::EndRefusedStart(guard);
    mosvel::EnsureSharedDatabase();

    bool hasId = false;
    const qint64 id = mosvel::CommandLineRecordId(app.arguments(), &hasId);
    mosvel::Schedule list;
    QObject::connect(&list, &mosvel::Schedule::programEnds, &app, &QCoreApplication::quit);
    // A request to end from outside (the hub's exit, a logout) closes the windows
    // as the user would.
    mosvel::CloseOnTerminate(&list);
    list.Form_Load(hasId, id);
    if (!hasId)
        list.show();
    return app.exec();
}
