// The sticky notes program: one window over the table 便笺.
#include "mem.h"
#include "notebook.h"

#include "common/database.h"
#include "common/helpers.h"
#include "common/settings.h"
#include "common/startup.h"
#include "platform/folders.h"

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
    QApplication::setApplicationName(QStringLiteral("MosvelNotes"));

    mosvel::StartGuard guard(QStringLiteral("MosvelNotes"));
    if (!guard.acquire())
        return mosvel::EndRefusedStart(guard);

    mosvel::EnsureSharedDatabase();
    const QStringList args = app.arguments();
    const qint64 startNoteId = args.size() > 1 ? notes::NoteIdFromArgument(args.at(1)) : 0;

    notes::Mem window(startNoteId);
    // A request to end from outside (the hub's exit, a logout) closes the windows
    // as the user would.
    mosvel::CloseOnTerminate(&window);
    window.Form_Load();
    window.show();
    return app.exec();
}
