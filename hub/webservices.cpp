/*
 * Puts the hub's web and system service functions into the hook tables of MainServices() and
 * PopServices(), through which the main window and pop-up menu reach them. Two guarded pointers
 * remember the look-up card last created and the shutdown timer last armed. Being QPointer, each
 * reads null once its object is destroyed.
 */
#include "hub/webservices.h"

#include "hub/clocksync.h"
#include "hub/cputemp.h"
#include "hub/hubstate.h"
#include "hub/lookupcard.h"
#include "hub/mainwindow.h"
#include "hub/popmenu.h"
#include "hub/shutdown.h"
#include "hub/textreplace.h"
#include "hub/updatecheck.h"
#include "hub/weather.h"

#include <QAction>
#include <QPointer>

namespace mosvel::hub {

namespace {
QPointer<LookupCard> g_card;
QPointer<BeatTimer> g_pcShutDown;
} // namespace

void InstallWebServices()
{
    SetResetUpdateStateHook(&ResetUpdateState);

    MainWindowServices &m = MainServices();
    m.showCpuTemperature = &ShowCpuTemperature;
    // The lambda drops the version CheckForUpdate returns.
    m.checkForUpdate = [](QWidget *window, int product) { CheckForUpdate(window, product); };
    m.showWeather = [](QLabel *pic0, QLabel *pic1, QLabel *label, const QString &city) {
        MainWindow *mf = MF();
        // The pictures and label can show only when the main window, its pop-up menu and a checked
        // mDispFore item all exist; otherwise the report is still fetched but stays hidden.
        const bool on = mf && mf->popMenu() && mf->popMenu()->mDispFore->isChecked();
        return ShowWeather(pic0, pic1, label, city, on);
    };
    m.createLookupCard = [](QWidget *parent) -> QWidget * {
        // Each new card replaces the one remembered, so runLookup reaches only the latest and does
        // nothing once it is gone.
        g_card = new LookupCard(parent);
        return g_card;
    };
    m.runLookup = [] {
        if (g_card)
            g_card->RunLookup();
    };

    PopMenuServices &p = PopServices();
    p.armShutdownTimer = [](BeatTimer *timer) {
        // shutdownTick and showShutdown act on this timer; until one is armed, they are passed a
        // null pointer.
        g_pcShutDown = timer;
        ArmShutdownTimer(timer);
    };
    p.shutdownTick = [] { CheckShutdownDue(g_pcShutDown); };
    p.showShutdown = [] { ShowShutdownSettings(g_pcShutDown); };
    p.synchroniseClock = [] { SynchroniseClock(); };
    p.showTextReplace = [] { ShowTextReplace(); };
}

} // namespace mosvel::hub
