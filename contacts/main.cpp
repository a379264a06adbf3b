// The address book program: the contact list with its editor and column settings.
#include "addredit.h"

#include "common/database.h"
#include "common/helpers.h"
#include "platform/folders.h"

#include <QApplication>
#include <QLockFile>

int main(int argc, char **argv)
{
    // Only beside the running hub, and one copy at a time; otherwise end
    // without a word. The hub test needs no display, so it comes first.
    if (!mosvel::IsProcessRunning(QStringLiteral("MosvelAssistant.exe")))
        return 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MosvelContacts"));

    QLockFile lock(platform::dataFile(QStringLiteral("MosvelContacts.lock")));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return 0;

    mosvel::EnsureSharedDatabase();
    const QStringList args = app.arguments();

    contacts::AddrEdit book;
    book.Form_Load(args.value(1));
    if (!book.editor())
        book.show();
    return app.exec();
}
