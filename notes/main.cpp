// The sticky notes program: one window over the table 便笺.
#include "mem.h"
#include "notebook.h"

#include "common/database.h"
#include "common/toolstart.h"

int main(int argc, char **argv)
{
    // A note's ID on the command line selects that note.
    auto make = [](const QStringList &arguments) {
        return std::make_unique<notes::Mem>(arguments.size() > 1 ? notes::NoteIdFromArgument(arguments.at(1)) : 0);
    };
    return mosvel::RunTool(
        argc, argv, {.name = QStringLiteral("MosvelNotes"), .openData = [] { mosvel::EnsureSharedDatabase(); }}, make,
        mosvel::LoadAndShow<notes::Mem>);
}
