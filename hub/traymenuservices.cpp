#include "hub/traymenuservices.h"
#include "hub/reminders.h"
#include "hub/backup.h"
#include "hub/chime.h"
#include "hub/mainwindow.h"
#include "hub/popmenu.h"
#include "hub/worklogreminder.h"

#include <QApplication>
#include <QPointer>

namespace mosvel {

namespace {

QPointer<SettingsWindow> g_settings;

// The hub's main window, found when a service needs its timers (the services
// are installed before it exists).
hub::MainWindow *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *mf = qobject_cast<hub::MainWindow *>(w))
            return mf;
    return nullptr;
}

void setFrontRunning(bool running)
{
    if (hub::MainWindow *mf = mainWindow()) {
        if (running)
            mf->SetFront.start();
        else
            mf->SetFront.stop();
    }
}

// The weather city changed: the main window fetches the forecast again.
void restartWeather()
{
    if (hub::MainWindow *mf = mainWindow())
        mf->restartWeather();
}

} // namespace

SettingsWindow *ShowSettingsWindow()
{
    if (!g_settings) {
        g_settings = new SettingsWindow();
        g_settings->setWeatherRestart(&restartWeather);
    }
    g_settings->show();
    g_settings->raise();
    g_settings->activateWindow();
    return g_settings;
}

SettingsWindow *OpenSettingsWindow()
{
    return g_settings;
}

void InstallTrayMenuServices()
{
    hub::PopMenuServices &pop = hub::PopServices();
    pop.showSettings = [] { ShowSettingsWindow(); };
    pop.chimeTick = [] { TimeBroad_Timer(); };
    pop.backup = [] { BackupDatabase(); };
    // The remembered reminder's ID may name another row in the restored data.
    pop.restore = [] {
        RestoreDatabase();
        FindNextReminder();
        if (hub::MainWindow *mf = mainWindow())
            mf->forgetWeatherCity();
    };
    SetBackupPauseHook(&setFrontRunning);

    hub::MainWindowServices &main = hub::MainServices();
    main.remindWorkLog = [] { RemindWorkLog(); };
    main.showSettingsWindow = [] { ShowSettingsWindow(); };
}

} // namespace mosvel
