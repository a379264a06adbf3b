#pragma once
// What the entries of the tray menu "设置" do: the five stored switches, the
// tools it starts, the temporary chat, backup and restore, help, about and
// exit. The hidden window PopMenu holds the menu and calls these slots.
#include "hub/chime.h"
#include "hub/settingswindow.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace mosvel {


// Keys in 参数 of the five check items.
inline const QString kSwitchSynTime = QStringLiteral("时钟自动同步");
inline const QString kSwitchTimeBroad = QStringLiteral("整点报时设置");
inline const QString kSwitchDispTime = QStringLiteral("显示：时间日期");
inline const QString kSwitchDispCPU = QStringLiteral("显示：CPU温度");
inline const QString kSwitchDispFore = QStringLiteral("显示：天气预报");

// A stored switch is on when its row is missing or its value empty; any
// other value ("False", "0", ...) is off.
bool SwitchSettingOn(const QString &key);
// Stores "" for on and "False" for off.
bool SaveSwitchSetting(const QString &key, bool on);

// The link that asks the instant-messaging client for a temporary chat with
// this number; empty unless the number is all digits.
QString TemporaryChatLink(const QString &number);

// What the services need of the rest of the hub. Unset functions do nothing.
struct TrayMenuHooks {
    std::function<void(bool running)> setFrontTimer;   // main window's 50 ms timer SetFront
    std::function<void()> restartWeatherTimer;         // main window's TSR (weather city changed)
    std::function<void(bool visible)> showWeather;     // weather label LFW(0) and pictures FW(0), FW(1)
    std::function<void()> startClockSync;              // load the clock synchronisation window
    std::function<void()> showShutdownSettings;        // shutdown settings window
    std::function<void()> showTextReplace;             // text replace window
    std::function<void()> showAbout;                   // about window
    std::function<void()> exitHub;                     // unload the main window (ends the hub)
};

// The input box of the temporary chat: prompt and default answer; nothing
// when cancelled. Tests install an answerer.
using ChatNumberAsker = std::function<std::optional<QString>(const QString &prompt, const QString &defaultAnswer)>;
ChatNumberAsker SetChatNumberAsker(ChatNumberAsker asker);

class TrayMenuServices : public QObject {
    Q_OBJECT
public:
    explicit TrayMenuServices(QObject *parent = nullptr);
    ~TrayMenuServices() override;

    void setHooks(const TrayMenuHooks &hooks);
    const TrayMenuHooks &hooks() const { return m_hooks; }
    HourlyChime &chime() { return m_chime; }

    // PopMenu's Form_Load: the check marks from the stored switches, in this
    // order: 时钟校准, 整点报时, CPU温度, 时间日期, 天气预报. The chime runs
    // exactly when 整点报时 is checked.
    struct Switches {
        bool synTime = true;
        bool timeBroad = true;
        bool dispCPU = true;
        bool dispTime = true;
        bool dispFore = true;
    };
    Switches Form_Load();
    // PopMenu's Form_Unload: the chime stops.
    void Form_Unload();

    // The settings window, one instance (nullptr while closed).
    SettingsWindow *settingsWindow() const { return m_settings; }

public slots:
    // Check items: `checked` is the item's new state (Qt has already inverted it).
    void mSynTime_Click(bool checked);
    void mTimeBroad_Click(bool checked);
    void mDispTime_Click(bool checked);
    void mDispCPU_Click(bool checked);
    void mDispFore_Click(bool checked);

    void mSet_Click();
    void mShutDown_Click();
    void mTxtEdit_Click();
    void m_Finance_Click();
    void mCutScreen_Click();
    void mQQDialog_Click();
    void mRenameFile_Click();
    void mPicBatch_Click();
    void mProject_Click();
    void mBackup_Click();
    void mRestore_Click();
    void mHelp_Click();
    void mOnline_Click();
    void mReg_Click();
    void m_Exit_Click();

private:
    void pauseSetFront(bool running);

    TrayMenuHooks m_hooks;
    HourlyChime m_chime;
    QPointer<SettingsWindow> m_settings;
};

// Starts a tool of the program folder ("MosvelFinance.exe" and the like) by
// its absolute path, without a shell; a missing program is not started and
// nothing is reported. Returns the process id or 0.
qint64 StartTool(const QString &exeName);

} // namespace mosvel
