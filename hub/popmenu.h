#pragma once
// The hub's hidden window PopMenu ("弹出菜单"): the tray menu M_Set, the
// hourly-chime timer TimeBroad and the shutdown timer PCShutDown.
//
// Hook points for the hub's services (see PopMenuServices() below):
//  - mSet            -> showSettings        (settings window MySet)
//  - mShutDown       -> showShutdown        (ShutDownSet); PCShutDown's tick ->
//                       shutdownTick; armShutdownTimer(PCShutDown) at load
//  - mSynTime on     -> synchroniseClock    (DateDown)
//  - mTimeBroad      -> switches TimeBroad; its tick -> chimeTick
//  - mTxtEdit        -> showTextReplace     (TxtEdit)
//  - mBackup/mRestore-> backup / restore
// An entry whose service is not installed is shown disabled.
#include "hub/beat.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class QAction;
class QMenu;

namespace mosvel::hub {

struct PopMenuServices {
    std::function<void()> showSettings;
    std::function<void()> showShutdown;
    std::function<void(BeatTimer *pcShutDown)> armShutdownTimer;
    std::function<void()> shutdownTick;
    std::function<void()> synchroniseClock;
    std::function<void()> chimeTick;
    std::function<void()> showTextReplace;
    std::function<void()> backup;
    std::function<void()> restore;
};
PopMenuServices &PopServices();

// Keys of the five switches in 参数: a missing or empty value means on.
inline const QString kSettingSynTime = QStringLiteral("时钟自动同步");
inline const QString kSettingTimeBroad = QStringLiteral("整点报时设置");
inline const QString kSettingDispTime = QStringLiteral("显示：时间日期");
inline const QString kSettingDispCPU = QStringLiteral("显示：CPU温度");
inline const QString kSettingDispFore = QStringLiteral("显示：天气预报");
// On/off of a stored switch value.
bool SwitchIsOn(const QString &stored);
// The address opened for a temporary chat with this number ("" when the
// number is not all digits).
QString ChatLink(const QString &number);

class PopMenu : public QWidget
{
    Q_OBJECT
public:
    explicit PopMenu(QWidget *parent = nullptr);
    ~PopMenu() override;

    void Form_Load();
    void Form_Unload();

    QMenu *M_Set = nullptr;
    QMenu *M_CalMemSet = nullptr; // the month calendar's day menu
    QAction *mSet = nullptr, *mShutDown = nullptr, *mSynTime = nullptr, *mTimeBroad = nullptr,
            *mDispTime = nullptr, *mDispCPU = nullptr, *mDispFore = nullptr, *m_Finance = nullptr,
            *mTxtEdit = nullptr, *mCutScreen = nullptr, *mQQDialog = nullptr, *mRenameFile = nullptr,
            *mPicBatch = nullptr, *mProject = nullptr, *mBackup = nullptr, *mRestore = nullptr, *mHelp = nullptr,
            *mOnline = nullptr, *mReg = nullptr, *m_Exit = nullptr;
    // Both tick on the hub's shared beat (beat.h).
    BeatTimer TimeBroad;
    BeatTimer PCShutDown;

    // Enables the entries whose services are installed (call after wiring).
    void refreshServices();
    // Starts a tool of the program folder by absolute path (no argument).
    static qint64 startTool(const QString &exeName);

signals:
    void exitRequested();                 // 退出
    void weatherDisplayChanged(bool on);  // 天气预报
    void holdMainWindow(bool hold);       // SetFront off/on around an input box

private:
    void toggleSwitch(QAction *item, const QString &key);
    void qqDialog();
    void showAbout();
};

} // namespace mosvel::hub
