// The work log program: the list of work records and their editor.
#include "schedule.h"

#include "common/database.h"
#include "common/toolstart.h"

int main(int argc, char **argv)
{
    return mosvel::RunTool<mosvel::Schedule>(
        argc, argv, {.name = QStringLiteral("MosvelWorklog"), .openData = [] { mosvel::EnsureSharedDatabase(); }},
        mosvel::LoadWithRecordId<mosvel::Schedule>);
}
