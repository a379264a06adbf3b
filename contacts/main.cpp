// The address book program: the contact list with its editor and column settings.
#include "addredit.h"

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
    QApplication::setApplicationName(QStringLiteral("MosvelContacts"));

    mosvel::StartGuard guard(QStringLiteral("MosvelContacts"));
    if (!guard.acquire())
        return mosvel::EndRefusedStart(guard);

    mosvel::EnsureSharedDatabase();
    const QStringList args = app.arguments();

    contacts::AddrEdit book;
    // A request to end from outside (the hub's exit, a logout) closes the windows
    // as the user would.
    mosvel::CloseOnTerminate(&book);
    book.Form_Load(args.value(1));
    if (!book.editor())
        book.show();
    return app.exec();
}
