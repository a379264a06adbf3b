// The project planner: project files of tasks beside a day-by-day chart.
#include "projects/projectfile.h"
#include "projects/projectwindow.h"

#include "common/toolstart.h"

int main(int argc, char **argv)
{
    // One copy at a time: a second start says so and brings the copy that
    // runs to the front; a copy still starting or ending is waited for.
    return mosvel::RunTool<projects::ProjectWindow>(
        argc, argv,
        {.name = QStringLiteral("MosvelProjects"), .secondStart = mosvel::ToolOptions::SecondStart::WaitsThenSays},
        [](projects::ProjectWindow &window, const QStringList &arguments) {
            window.show();
            // A project named on the command line opens instead of the last one.
            window.Form_Load(arguments.value(1));
            return true;
        });
}
