// The timers program: the list of one-time and periodic reminders and their editor.
#include "timerwindow.h"

#include "common/database.h"
#include "common/toolstart.h"

int main(int argc, char **argv)
{
    return mosvel::RunTool<mosvel::MF>(
        argc, argv, {.name = QStringLiteral("MosvelTimer"), .openData = [] { mosvel::EnsureSharedDatabase(); }},
        mosvel::LoadWithRecordId<mosvel::MF>);
}
