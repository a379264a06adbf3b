/*
 * Builds the hub's tray menu and its two beat timers. Each entry goes to one of three places: a
 * tool program in the program folder, a stored on/off switch, or a service function in the shared
 * PopServices() table. Service entries read that table only when clicked, so the hub may wire
 * services after construction, but it must call refreshServices again to enable them. Form_Load
 * loads the switch states, starts or stops the chime timer and hands the shutdown timer to its
 * service. Form_Unload stops both timers.
 */
#include "popmenu.h"

#include "hubstate.h"
#include "monthcalendar.h"

#include "common/about.h"
#include "common/database.h"
#include "common/helpers.h"
#include "common/messages.h"
#include "common/settings.h"
#include "platform/folders.h"
#include "platform/processes.h"
#include "platform/registry.h"

#include <QAction>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>

namespace mosvel::hub {

// One table per process, created on first use. Every member starts empty, so each caller tests a
// function before calling it.
PopMenuServices &PopServices()
{
    static PopMenuServices s;
    return s;
}

// Only an empty value means on. "False", or any other non-empty text, means off; toggleSwitch
// writes exactly these two forms.
bool SwitchIsOn(const QString &stored)
{
    return stored.isEmpty();
}

QString ChatLink(const QString &number)
{
    if (number.isEmpty())
        return QString();
    // Only ASCII 0 to 9 pass. "12345" yields a link, while "123 45" or full-width digits yield an
    // empty string, which qqDialog turns into a warning.
    for (const QChar c : number)
        if (c < '0' || c > '9')
            return QString();
    return QStringLiteral("tencent://message/?uin=") + number + QStringLiteral("&Site=&Menu=yes");
}

PopMenu::PopMenu(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("弹出菜单"));
    setObjectName(QStringLiteral("PopMenu"));
    // The window stays hidden and only hosts the menu and timers, so closing it does not count
    // towards ending the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The chime ticks every 5 s and the shutdown timer every 10 s. Each tick calls its service
    // only when one is installed, so an unwired timer ticks without effect.
    TimeBroad.setInterval(5000);
    PCShutDown.setInterval(10000);
    connect(&TimeBroad, &BeatTimer::timeout, this, [] {
        if (PopServices().chimeTick)
            PopServices().chimeTick();
    });
    connect(&PCShutDown, &BeatTimer::timeout, this, [] {
        if (PopServices().shutdownTick)
            PopServices().shutdownTick();
    });

    // The month calendar's day menu: its item opens the day-note editor.
    M_CalMemSet = CreateCalMemMenu(this);
    SetCalMemMenu(M_CalMemSet);
    M_Set = new QMenu(QStringLiteral("设置"), this);
    M_Set->setStyleSheet(QStringLiteral(
        "QMenu { background: #fbfcff; border: 1px solid #9fb0d0; padding: 3px; font-size: 12px; }"
        "QMenu::item { padding: 4px 24px 4px 26px; color: #1b2540; }"
        "QMenu::item:selected { background: #ffe1c0; color: #1b2540; }"
        "QMenu::item:disabled { color: #a0a8b8; }"
        "QMenu::separator { height: 1px; background: #d6deec; margin: 3px 6px; }"));
    // Adds a plain entry. The action is copied into the slot, so a temporary passed here outlives
    // this constructor.
    auto command = [this](const QString &caption, std::function<void()> action) {
        QAction *a = M_Set->addAction(caption);
        connect(a, &QAction::triggered, this, [action] { action(); });
        return a;
    };
    // Switch entries start checked, and Form_Load replaces the marks with the stored values. A
    // click goes to toggleSwitch with the entry's settings key.
    auto check = [this](const QString &caption, const QString &key) {
        QAction *a = M_Set->addAction(caption);
        a->setCheckable(true);
        a->setChecked(true);
        connect(a, &QAction::triggered, this, [this, a, key] { toggleSwitch(a, key); });
        return a;
    };
    // Wraps a pointer to a PopServices member that is looked up at click time, not now, so a
    // service installed later is the one that gets called.
    auto service = [](std::function<void()> PopMenuServices::*member) {
        return [member] {
            if (PopServices().*member)
                (PopServices().*member)();
        };
    };

    mSet = command(QStringLiteral("软件选项设置"), service(&PopMenuServices::showSettings));
    M_Set->addSeparator();
    mShutDown = command(QStringLiteral("定时关机"), service(&PopMenuServices::showShutdown));
    mSynTime = check(QStringLiteral("时钟校准"), kSettingSynTime);
    mTimeBroad = check(QStringLiteral("整点报时"), kSettingTimeBroad);
    mDispTime = check(QStringLiteral("时间日期"), kSettingDispTime);
    mDispCPU = check(QStringLiteral("CPU温度"), kSettingDispCPU);
    mDispFore = check(QStringLiteral("天气预报"), kSettingDispFore);
    M_Set->addSeparator();
    // Tool entries start a program beside the hub by file name. refreshServices disables those
    // whose file is not executable.
    m_Finance = command(QStringLiteral("Mosvel理财"), [] { startTool(QStringLiteral("MosvelFinance.exe")); });
    mTxtEdit = command(QStringLiteral("文本替换"), service(&PopMenuServices::showTextReplace));
    mCutScreen = command(QStringLiteral("屏幕快照"), [] { startTool(QStringLiteral("MosvelSnapshot.exe")); });
    mQQDialog = command(QStringLiteral("QQ临时对话"), [this] { qqDialog(); });
    mRenameFile = command(QStringLiteral("文件批量改名"), [] { startTool(QStringLiteral("MosvelRename.exe")); });
    mPicBatch = command(QStringLiteral("图像批量处理"), [] { startTool(QStringLiteral("MosvelImaging.exe")); });
    mProject = command(QStringLiteral("Mosvel项目管理"), [] { startTool(QStringLiteral("MosvelProjects.exe")); });
    M_Set->addSeparator();
    mBackup = command(QStringLiteral("备份数据"), service(&PopMenuServices::backup));
    mRestore = command(QStringLiteral("恢复数据"), service(&PopMenuServices::restore));
    M_Set->addSeparator();
    mHelp = command(QStringLiteral("使用说明"), [] { OpenDocument(Rightform::manualPath()); });
    mOnline = command(QStringLiteral("在线帮助"), [] {
        OpenUrl(platform::suiteSetting(QStringLiteral("Hub/OnlineHelp"), QStringLiteral("https://mosvel.cn/help"))
                    .toString());
    });
    mReg = command(QStringLiteral("版权说明"), [this] { showAbout(); });
    M_Set->addSeparator();
    // The menu only asks to quit; quitting is left to whoever handles exitRequested.
    m_Exit = command(QStringLiteral("退出"), [this] { emit exitRequested(); });
    // Any service not yet installed leaves its entry disabled here.
    refreshServices();
}

PopMenu::~PopMenu() = default;

void PopMenu::refreshServices()
{
    const PopMenuServices &s = PopServices();
    mSet->setEnabled(bool(s.showSettings));
    mShutDown->setEnabled(bool(s.showShutdown));
    mTxtEdit->setEnabled(bool(s.showTextReplace));
    mBackup->setEnabled(bool(s.backup));
    mRestore->setEnabled(bool(s.restore));
    // A tool that is not installed beside the hub would start nothing.
    const std::pair<QAction *, const char *> tools[] = {
        {m_Finance, "MosvelFinance.exe"}, {mCutScreen, "MosvelSnapshot.exe"}, {mRenameFile, "MosvelRename.exe"},
        {mPicBatch, "MosvelImaging.exe"}, {mProject, "MosvelProjects.exe"},
    };
    // The check runs on every refresh, so a tool installed or removed while the hub runs is picked
    // up the next time this is called.
    for (const auto &[item, exe] : tools)
        item->setEnabled(QFileInfo(ProgramPath(QString::fromLatin1(exe))).isExecutable());
}

void PopMenu::Form_Load()
{
    const std::pair<QAction *, QString> items[] = {
        {mSynTime, kSettingSynTime}, {mTimeBroad, kSettingTimeBroad}, {mDispCPU, kSettingDispCPU},
        {mDispTime, kSettingDispTime}, {mDispFore, kSettingDispFore},
    };
    // An empty setting reads as on, so switches with no stored value show checked.
    for (const auto &[item, key] : items)
        item->setChecked(SwitchIsOn(SettingValue(key)));
    // Only the chime switch drives a timer in this window.
    if (mTimeBroad->isChecked())
        TimeBroad.start();
    else
        TimeBroad.stop();
    // PCShutDown is handed over by pointer, and the shutdown service decides whether it runs.
    if (PopServices().armShutdownTimer)
        PopServices().armShutdownTimer(&PCShutDown);
    refreshServices();
}

void PopMenu::Form_Unload()
{
    PCShutDown.stop();
    TimeBroad.stop();
}

void PopMenu::toggleSwitch(QAction *item, const QString &key)
{
    // QAction has already inverted its check mark.
    const bool on = item->isChecked();
    // On is stored as an empty value and off as "False", the two forms SwitchIsOn reads.
    SaveSettingValue(key, on ? QString() : QStringLiteral("False"));
    if (item == mSynTime) {
        // The clock is synchronised only when the switch is turned on; turning it off only stores
        // the value.
        if (on && PopServices().synchroniseClock)
            PopServices().synchroniseClock();
    } else if (item == mTimeBroad) {
        if (on)
            TimeBroad.start();
        else
            TimeBroad.stop();
    } else if (item == mDispFore) {
        // Only the weather switch notifies anyone. The time and CPU display switches just store
        // their value here.
        emit weatherDisplayChanged(on);
    }
}

qint64 PopMenu::startTool(const QString &exeName)
{
    const QString path = ProgramPath(exeName);
    // Returns 0 without trying when the file is missing or not executable; otherwise returns what
    // platform::startProgram returns.
    if (!QFileInfo(path).isExecutable())
        return 0;
    return platform::startProgram(path);
}

void PopMenu::qqDialog()
{
    // The main window's hold is lifted right after the input box whatever the answer, so a
    // cancelled dialog also releases it.
    emit holdMainWindow(true);
    const QString last = SettingValue(QStringLiteral("临时会话QQ号"));
    bool ok = false;
    const QString answer = QInputDialog::getText(nullptr, QStringLiteral("MosvelAssistant"),
                                                 QStringLiteral("请输入要临时会话的QQ号码："), QLineEdit::Normal,
                                                 last, &ok)
                               .trimmed();
    emit holdMainWindow(false);
    // Cancel and an all-blank answer do nothing. Trimming makes " 123 " count as "123".
    if (!ok || answer.isEmpty())
        return;
    const QString link = ChatLink(answer);
    if (link.isEmpty()) {
        MsgBox(QStringLiteral("QQ号码只能由数字组成！"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    // The number is saved only after it passes the digit check, so an invalid entry never becomes
    // the next default.
    SaveSettingValue(QStringLiteral("临时会话QQ号"), answer);
    OpenUrl(link);
}

void PopMenu::showAbout()
{
    Rightform::showAbout();
}

} // namespace mosvel::hub
