// The bookkeeping program: income and expense records in a book of its own.
#include "mainwindow.h"

#include "common/messages.h"
#include "common/settings.h"
#include "common/startup.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    mosvel::InstallQtTranslations();
    mosvel::InstallWindowPlacement();
    QApplication::setApplicationName(QStringLiteral("MosvelFinance"));

    // Runs without the hub, but only one copy at a time.
    mosvel::StartGuard guard(QStringLiteral("MosvelFinance"), false);
    if (!guard.acquire()) {
        if (guard.anotherCopyRuns()) {
            mosvel::SayAlreadyRunning();
            return 0;
        }
        // No lock could be made (a read-only data folder, something planted
        // at its name): said with the place, never a silent end.
        return mosvel::EndRefusedStart(guard);
    }

    finance::MF window;
    // A request to end from outside (a logout) closes the windows as the user would.
    mosvel::CloseOnTerminate(&window);
    if (!window.Form_Load())
        return 1; // the user was told what failed and where
    // A sensible size first, for desktops that do not maximise.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window.resize(screen->availableGeometry().size() * 9 / 10);
    // Maximised, less the side of the screen where the hub's card stands.
    mosvel::ShowMaximisedClearOfCard(&window);
    return app.exec();
}
