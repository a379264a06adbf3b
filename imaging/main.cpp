// The image processing program: batch rotation, scaling, cropping and
// watermarks, and screen capture.
#include "imaging/mainwindow.h"

#include "common/database.h"
#include "common/toolstart.h"

int main(int argc, char **argv)
{
    // The capture frame keeps its placement in the shared settings table.
    return mosvel::RunTool<imaging::MainWindow>(
        argc, argv, {.name = QStringLiteral("MosvelImaging"), .openData = [] { mosvel::EnsureSharedDatabase(); }},
        mosvel::LoadAndShow<imaging::MainWindow>);
}
