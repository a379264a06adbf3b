#pragma once
// The hub's main window MF: a borderless, colour-keyed window docked at a
// screen edge, with a banner (title, settings and close buttons, clock, CPU
// and weather lines) and seven cards switched by a column of picture buttons.
// Its load runs the hub's start-up and its unload the hub's exit.
//
// Hook points for the hub's services (filled in by their own code, see
// MainServices() below and main.cpp):
//  - WTM (6 s) fires reminders through hub/reminders.h (FindNextReminder,
//    CheckReminderDue) and switches itself through SetReminderTimerSwitch;
//  - SetFront (50 ms) calls showClockLabel / showCpuTemperature every 100
//    ticks and remindWorkLog once per 24002 ticks;
//  - TSR (5 s) calls checkForUpdate once and showWeather until it has text;
//  - TCom (10 ms) runs runLookup for the look-up card (card 6), whose
//    widget comes from createLookupCard; InSearch animates its label L2;
//  - the CPU line's double click opens showSettingsWindow (MySet);
//  - the look-up card restores its last query ("查询记录") when it is built;
//  - InitGlobals forgets the update check's latest version through
//    SetResetUpdateStateHook (hubstate.h).
#include "hub/beat.h"

#include "common/grid.h"
#include "common/hubwindows.h"

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace mosvel {
class ImageButton;
}

namespace mosvel::hub {

class CalendarCard;
class CalculatorCard;
class OwnWindowsAbove;
class PopMenu;
class TrayIcon;

// Services of other parts of the hub that the main window calls. Empty
// functions are skipped.
struct MainWindowServices {
    std::function<void(QLabel *label, bool show)> showClockLabel;      // clock and lunar line LFW(1)
    std::function<void(QLabel *label, bool show)> showCpuTemperature;  // CPU line LFW(2)
    std::function<void()> remindWorkLog;                               // work-log keeping reminder
    std::function<void(QWidget *window, int product)> checkForUpdate;  // update check, TSR's first tick
    // Fills the weather pictures and returns the report for LFW(0) ("" = try again).
    std::function<QString(QLabel *pic0, QLabel *pic1, QLabel *label, const QString &city)> showWeather;
    // The look-up card's content (card 6) and its action for TCom; the card
    // hands its "正在查询" label to setSearchLabel.
    std::function<QWidget *(QWidget *parent)> createLookupCard;
    std::function<void()> runLookup;
    std::function<void()> showSettingsWindow;                          // MySet
};
MainWindowServices &MainServices();

// The main window's caption; the update check reads the version from its end.
inline const QString kMainCaption = kHubCardTitle;
// What the close button asks before the hub leaves.
inline const QString kExitQuestion = QStringLiteral("您确定要退出软件？");
// Program files stopped at the hub's exit, in this order (never bookkeeping).
const QStringList &ToolsStoppedAtExit();

// The picture files the main window and its tray icon show first, for
// ReadPicturesAhead.
QStringList StartPictures();

// Single instance: holds a lock in the data folder for the whole run.
// False (after the message "该软件已经在运行(0)！") when another hub holds it.
bool CheckSingleInstance();
// Takes the same lock without a word, before the application starts; false
// when it cannot (CheckSingleInstance then says why).
bool TakeSingleInstanceQuietly();
// Gives up the lock (tests).
void ReleaseSingleInstance();
// Adds the field MTime to 便笺 when it is missing and stamps every note with now.
void UpgradeNotesTable();

class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The start-up; false when another hub runs (nothing else was done).
    bool Form_Load();
    // The exit; ends the process through `endProgram` (std::exit by default).
    void Form_Unload();
    // What the exit's last step does (tests keep the process alive).
    void setEndProgram(std::function<void()> end) { m_endProgram = std::move(end); }
    // A logout (SIGTERM or SIGHUP to the hub, a session manager's request):
    // the exit without waiting for the tools, also when it comes while the
    // exit waits for them. settled, when given, is told how it ended: kept
    // when a window of the hub stays by its user's answer (the hub goes on),
    // else just before the program ends.
    void endForLogout(std::function<void(bool kept)> settled = {});
    // True while the exit runs or its question is open.
    bool exitUnderWay() const { return m_leaving || m_askingExit; }

    void Com_Click(int index);
    void InitDisp();
    void DispCurFrm(int card);
    void ResizeMF();
    void SaveMainWindowState();

    // The timers' ticks (also called directly by tests).
    void SetFront_Timer();
    void TSR_Timer();
    void WTM_Timer();
    void TCom_Timer();
    void TInButton_Timer();
    void InSearch_Timer();

    // Starts a card's tool; id < 0 starts it without an argument. Returns
    // the process id (0 when the file could not be started).
    qint64 launchCardTool(int card, qint64 id = -1);
    // A tool started from a card whose end the 6 s tick has not seen yet.
    bool toolLaunchedFromCard() const;
    // A double click on a row of card grid 1..4.
    void MSF_DblClick(int card);
    // SetTopmost of this window, with the hub's own windows kept above it.
    void raiseToTop();
    OwnWindowsAbove *ownWindows() const { return m_ownWindows; }

    bool ForceShow = false;
    // SetFront ticks every 5 s (clock and CPU lines, raising, the work-log
    // reminder; stopped while the window is held still). The
    // docking slides on DockSlide's 50 ms ticks only while the window moves:
    // the pointer entering or leaving the window, a move of the window or a
    // call to startDocking sets it going, and it stops once the window stands.
    // SetFront, TSR and WTM tick on the hub's shared beat (beat.h).
    BeatTimer SetFront, TSR, WTM;
    QTimer TCom, TInButton, InSearch;
    QTimer DockSlide;
    void startDocking();
    void settleDocking();
    // Docked at an edge and hidden there.
    bool slidAway() const;
    // The clock and CPU lines brought up to date.
    void refreshLines();
    // The weather city may have changed (a restored database): the next
    // weather try reads it again.
    void forgetWeatherCity() { m_weatherCityRead = false; }
    // A new weather city was chosen: the tries read it and start over.
    void restartWeather();

    ImageButton *Com(int index) const;
    QWidget *Frm(int card) const { return m_frames.at(card); }
    // The list of card 1 to 4, built (and filled, after the start's InitDisp)
    // when first asked for; null for the other cards.
    RecordGrid *MSF(int card);
    QLabel *LFW(int i) const { return m_lfw.at(i); }
    QLabel *FW(int i) const { return m_fw.at(i); }
    // Built when first asked for, as the lists are.
    CalendarCard *calendarCard();
    CalculatorCard *calculatorCard();
    PopMenu *popMenu() const { return m_popMenu; }
    TrayIcon *trayIcon() const { return m_tray; }
    // Card shown now (1..7), 0 when none.
    int shownCard() const;
    void setSearchLabel(QLabel *label) { m_searchLabel = label; }
    // Counters of SetFront (kept in WTM's Tag) and TSR.
    QString &wtmTag() { return m_wtmTag; }
    QString &tsrTag() { return m_tsrTag; }
    QString &tcomTag() { return m_tcomTag; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildControls();
    void buildCards();
    void comMouseDown(int index, int button);
    void comMouseUp(int index, int button);
    void comMouseMove(int index);
    void lfwDoubleClick(int index);
    void reloadCard(int card);
    void buildCard(int card);
    void buildCardGrid(int card);
    void buildCalculatorCard();
    void buildLookupCard();
    void buildCalendarCard();
    void setWeatherVisible(bool visible);
    // Sets the weather report and lays the line and its pictures out so the
    // whole text shows with the pictures beside it.
    void placeWeather(const QString &text);
    // Once the window is mapped, puts it back where the hub placed it if the
    // position known to the program went astray meanwhile, then lets the
    // docking run.
    void settlePlacementAfterMap();
    // The first start's place of the card, where no place is kept yet; also
    // after the monitors or their scale changed, while the user has not
    // moved the card.
    void PlaceAtFirstStart();
    // Monitors added, removed or resized put the card back on the desktop
    // (cardBackOnDesktop) once they have settled.
    void watchScreens();
    void cardBackOnDesktop();
    // The scale of a monitor changed: the card shows whole at the new
    // scale, at its first place or where it stood on the screen.
    void keepPlaceAtNewScale();
    // On a monitor of another scale the window system keeps the card's
    // pixels, which Qt then counts as a card of another size: the card's
    // own size is set again, so it shows whole at that monitor's scale.
    void keepSizeOnItsMonitor();
    // Closes every other window of the hub, a step per turn of the event loop
    // (an open question first), then calls then with the one its user kept
    // open by an answer (取消 to a save question), or nullptr when all went.
    void UnloadOtherForms(std::function<void(QWidget *kept)> then, int rounds = 5);
    // The rest of the exit once the hub's own windows have all closed.
    void finishExit(const QList<std::function<void()>> &restart);
    // The exit stopped because the user kept tools (or one of the hub's own
    // editors) open: the card comes back, its timers run again and a message
    // names the tools.
    void stayAfterStoppedExit(const QList<std::function<void()>> &restart, const QStringList &stillOpen);

    std::array<ImageButton *, 11> m_com{};
    std::array<QWidget *, 8> m_frames{};
    std::array<RecordGrid *, 8> m_grids{};
    std::array<QLabel *, 3> m_lfw{};
    std::array<QLabel *, 2> m_fw{};
    QRect m_weatherRoom; // where the weather text and pictures go
    QLabel *m_title = nullptr;
    QLabel *m_image1 = nullptr;
    CalendarCard *m_calendar = nullptr;
    CalculatorCard *m_calculator = nullptr;
    QWidget *m_lookup = nullptr;
    QPointer<QLabel> m_searchLabel;
    PopMenu *m_popMenu = nullptr;
    TrayIcon *m_tray = nullptr;
    OwnWindowsAbove *m_ownWindows = nullptr;
    bool m_focusInOwnWindow = false; // the focus is in another window of the hub
    QPixmap m_background;
    QString m_wtmTag;
    QString m_tsrTag = QStringLiteral("0");
    // The weather city, read once for the tries until it changes.
    QString m_weatherCity;
    bool m_weatherCityRead = false;
    QString m_tcomTag;
    bool m_loaded = false;
    bool m_cardsFilled = false; // InitDisp ran: a list built from now on is filled
    bool m_leaving = false;
    bool m_loggingOut = false;
    QList<std::function<void(bool kept)>> m_logoutWaiters;
    void logoutSettled(bool kept);
    // The close button's question "您确定要退出软件？" is on screen.
    bool m_askingExit = false;
    // Closes that question as 是 (a logout came while it showed); false
    // when it shows no box (a test's message handler answers it).
    bool answerExitQuestion();
    // Between show() and the window's first exposure: the window manager is
    // still framing the window, and a position reported meanwhile may be its
    // new frame's spot (0,0) rather than the window's. The docking waits.
    bool m_awaitingMap = false;
    QPoint m_placedAt; // where the hub put the window before it was mapped
    QTimer m_screensSettle; // the monitors changed: the card comes back once they settle
    // Where the first start put the card (none when a place was kept). A
    // card still standing there has not been moved by its user: after a
    // change of the monitors or their scale it takes the first place again.
    std::optional<QPoint> m_firstPlace;
    std::function<void()> m_endProgram;
};

// The one main window of the process (nullptr before it exists).
MainWindow *MF();

} // namespace mosvel::hub
