// The address book program: the contact list with its editor and column settings.
#include "addredit.h"

#include "common/database.h"
#include "common/toolstart.h"

int main(int argc, char **argv)
{
    // A contact's ID on the command line opens its editor instead of the list.
    return mosvel::RunTool<contacts::AddrEdit>(
        argc, argv, {.name = QStringLiteral("MosvelContacts"), .openData = [] { mosvel::EnsureSharedDatabase(); }},
        [](contacts::AddrEdit &book, const QStringList &arguments) {
            book.Form_Load(arguments.value(1));
            if (!book.editor())
                book.show();
            return true;
        });
}
