// The batch rename program: a list of files renamed by date and insertion rules.
#include "rename/filerename.h"

#include "common/toolstart.h"

int main(int argc, char **argv)
{
    return mosvel::RunTool<mosvel::rename::FileRename>(
        argc, argv, {.name = QStringLiteral("MosvelRename")},
        [](mosvel::rename::FileRename &window, const QStringList &) {
            window.show();
            return true;
        });
}
