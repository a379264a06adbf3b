#pragma once
// Program-wide state of the hub and the arithmetic of its main-window timers.
// The tick procedures here hold no widgets, so tests drive them tick by tick.
#include <QString>

#include <functional>

class QObject;

namespace mosvel {

struct HubGlobals {
    bool ExitRequested = false;     // the hub is leaving: waiting loops give up
    bool TimersLaunched = false;    // launch flags: the main window started that tool
    bool ContactsLaunched = false;
    bool NotesLaunched = false;
    bool WorklogLaunched = false;
    int PageWaitLimit = 2000;       // page-wait limit of the web fetches
    int CurrentCard = -1;           // card button pressed last, -1 when none
    QObject *HoveredControl = nullptr; // the skinned control showing its hover look
};

// The one set of hub-wide state of this process.
HubGlobals &Hub();
// Sets every member to its start value (and empties the remembered update
// version through the hook the update check installs).
void InitGlobals();
// Installed by the update check: what InitGlobals calls to forget the latest version.
void SetResetUpdateStateHook(std::function<void()> hook);

// Whole-number value of a counter text as the timers keep them: leading
// blanks, an optional sign and the digits that follow; anything else is 0.
int TagNumber(const QString &text);

// The card shown at start from the stored "主窗口卡片编号": 3 when empty,
// 2 when outside 1..7.
int StartupCardNumber(const QString &stored);

// SetFront (50 ms): the counter lives in the text `counterTag` (the Tag of WTM).
struct SetFrontActions {
    bool raise = false;          // SetTopmost, every 120th tick
    bool refreshLines = false;   // clock, lunar date and CPU lines, every 100th tick
    bool remindWorkLog = false;  // once per full cycle 0..24001
};
inline constexpr int kSetFrontCycle = 24001;
SetFrontActions SetFrontStep(QString &counterTag);
// `steps` steps at once: what any of them asked for, the counter after the last.
SetFrontActions SetFrontSteps(QString &counterTag, int steps);

// TSR (5 s): the update check on the first tick and the weather on ticks
// 1, 5, 9, ... until a forecast arrives. `fetchWeather` returns the weather
// text; the result says whether TSR is to stop.
struct TsrActions {
    bool checkUpdate = false;
    bool fetchWeather = false;
    bool stop = false;
};
TsrActions TsrStep(QString &tag, const std::function<QString()> &fetchWeather);

// InSearch (100 ms): the next caption of the look-up's "正在查询" label.
QString InSearchStep(const QString &caption);

// WTM (6 s): which cards to reload and whether to fire reminders. `running`
// answers whether a process of exactly that file name ("MosvelTimer.exe")
// runs. Launch flags are cleared as the tick decides.
struct WtmActions {
    bool reloadContacts = false;
    bool reloadNotes = false;
    bool reloadReminders = false; // the timers program ended: card 1 + search again
    bool reloadWork = false;      // the work-log program ended: card 3 + search again
    bool checkDue = false;        // nothing held back: fire a due reminder
};
WtmActions WtmStep(HubGlobals &g, const std::function<bool(const QString &)> &running);

} // namespace mosvel
