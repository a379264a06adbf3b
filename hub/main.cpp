// MosvelAssistant: the suite's hub. Its life is the life of the main window.
#include "hub/mainwindow.h"
#include "hub/popmenu.h"
#include "hub/traymenuservices.h"
#include "hub/webservices.h"

#include "common/database.h"
#include "common/pictures.h"
#include "common/placement.h"
#include "common/startup.h"
#include "common/messages.h"
#include "platform/heap.h"
#include "platform/processes.h"
#include "platform/residentwindow.h"

#include <QApplication>
#include <QFont>

// The hub's services that live in other parts install themselves here, before
// the main window loads (MainServices() and PopServices()).
static void installServices()
{
    mosvel::InstallTrayMenuServices();
    mosvel::hub::InstallWebServices();
}

int main(int argc, char **argv)
{
    // Before the threads below start.
    platform::shareOneHeap();
    // The card repaints its clock every few seconds all day: keep each
    // repaint to one wake-up.
    platform::PrepareResidentWindowProgram();
    platform::ConnectSessionBusAhead();
    platform::ReadFontConfigurationAhead();
    // Keying the shared file takes longer than anything else of the start:
    // when this is the only hub, it runs while the application starts.
    const bool took = mosvel::hub::TakeSingleInstanceQuietly();
    if (took)
        mosvel::OpenSharedDatabaseAhead();
    QApplication app(argc, argv);
    // The pictures of the window and its tray icon are read, and the
    // system's fonts listed, while the window is made.
    if (took) {
        mosvel::ReadPicturesAhead(mosvel::hub::StartPictures());
        platform::ReadFontDatabaseAhead();
    }
    mosvel::InstallQtTranslations();
    mosvel::InstallWindowPlacement();
    mosvel::InstallSettingsNotices();
    QApplication::setApplicationName(QStringLiteral("MosvelAssistant"));
    QApplication::setQuitOnLastWindowClosed(false);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPointSize(9);
    QApplication::setFont(font);
    // Every text from here on is laid out with it.
    platform::WaitForFontConfiguration();

    // A second hub only says so; it touches neither the database nor the first hub.
    if (!mosvel::hub::CheckSingleInstance())
        return 0;
    installServices();
    // The window's controls need no database: they are made while the shared
    // file is still being keyed, and the first query waits for it.
    mosvel::hub::MainWindow mf;
    QString error;
    if (!mosvel::EnsureSharedDatabase(&error)) {
        mosvel::MsgBox(mosvel::ConnectionFailureText(error), mosvel::MsgButtons::Ok, mosvel::MsgIcon::Critical);
        return 1;
    }
    if (!mf.Form_Load())
        return 0;
    mf.show();
    // A logout ends the hub after the tools have been asked to close.
    platform::onTerminateRequest([&mf] { mf.endForLogout(); });
    mosvel::AnswerSessionEnd([&mf](std::function<void(bool kept)> settled) { mf.endForLogout(std::move(settled)); },
                             [&mf] { return mf.exitUnderWay(); });
    return app.exec();
}
