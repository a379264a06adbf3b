// The sticky notes program: one window over the table 便笺.
#include "mem.h"
#include "notebook.h"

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
    QApplication::setApplicationName(QStringLiteral("MosvelNotes"));

    QLockFile lock(platform::dataFile(QStringLiteral("MosvelNotes.lock")));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return 0;

    mosvel::EnsureSharedDatabase();
    const QStringList args = app.arguments();
    const qint64 startNoteId = args.size() > 1 ? notes::NoteIdFromArgument(args.at(1)) : 0;

    notes::Mem window(startNoteId);
    window.Form_Load();
    window.show();
    return app.exec();
}
