// The screen snapshot program.
#include "snapshot/cutscreen.h"

#include "common/database.h"
#include "common/toolstart.h"

int main(int argc, char **argv)
{
    // The window placements live in the shared settings table.
    return mosvel::RunTool<snapshot::CutScreen>(
        argc, argv, {.name = QStringLiteral("MosvelSnapshot"), .openData = [] { mosvel::EnsureSharedDatabase(); }},
        mosvel::LoadAndShow<snapshot::CutScreen>);
}
