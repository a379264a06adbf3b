// The address book program: the contact list with its editor and column settings.
#include "addredit.h"

#include "common/database.h"
#include "common/helpers.h"
#include "platform/folders.h"

#include <QApplication>
#include <QLockFile>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MosvelContacts"));

    // One copy at a time, and only beside the running hub; otherwise end
    // without a word.
    QLockFile lock(platform::dataFile(QStringLiteral("MosvelContacts.lock")));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return 0;
    if (!mosvel::IsProcessRunning(QStringLiteral("MosvelAssistant.exe")))
        return 0;

    mosvel::EnsureSharedDatabase();
    const QStringList args = app.arguments();

    contacts::AddrEdit book;
    book.Form_Load(args.value(1));
    if (!book.editor())
        book.show();
    return app.exec();
}
