// The bookkeeping program: income and expense records in a book of its own.
#include "mainwindow.h"

#include "common/placement.h"
#include "common/toolstart.h"

#include <QGuiApplication>
#include <QScreen>

int main(int argc, char **argv)
{
    // Runs without the hub, but only one copy at a time.
    return mosvel::RunTool<finance::MF>(
        argc, argv,
        {.name = QStringLiteral("MosvelFinance"), .needsHub = false,
         .secondStart = mosvel::ToolOptions::SecondStart::SaysSo},
        [](finance::MF &window, const QStringList &) {
            if (!window.Form_Load())
                return false; // the user was told what failed and where
            // A sensible size first, for desktops that do not maximise.
            if (const QScreen *screen = QGuiApplication::primaryScreen())
                window.resize(screen->availableGeometry().size() * 9 / 10);
            // Maximised, less the side of the screen where the hub's card stands.
            mosvel::ShowMaximisedClearOfCard(&window);
            return true;
        });
}
