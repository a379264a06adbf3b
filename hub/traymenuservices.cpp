#include "hub/traymenuservices.h"
#include "hub/backup.h"
#include "hub/hubhelpers.h"
#include "hub/settingswindow.h"

#include "common/helpers.h"
#include "common/messages.h"
#include "common/settings.h"
#include "platform/folders.h"
#include "platform/processes.h"
#include "platform/registry.h"

#include <QApplication>
#include <QFileInfo>
#include <QInputDialog>
#include <QRegularExpression>

namespace mosvel {

namespace {

ChatNumberAsker g_chatAsker;

std::optional<QString> askWithDialog(const QString &prompt, const QString &defaultAnswer)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(QApplication::activeWindow(), QApplication::applicationName(), prompt,
                                                 QLineEdit::Normal, defaultAnswer, &ok);
    if (!ok)
        return std::nullopt;
    return answer;
}

void call(const std::function<void()> &f)
{
    if (f)
        f();
}

} // namespace

bool SwitchSettingOn(const QString &key)
{
    return SettingValue(key).isEmpty();
}

bool SaveSwitchSetting(const QString &key, bool on)
{
    return SaveSettingValue(key, on ? QString() : QStringLiteral("False"));
}

QString TemporaryChatLink(const QString &number)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,15}$"));
    if (!digits.match(number).hasMatch())
        return {};
    return QStringLiteral("tencent://message/?uin=") + number + QStringLiteral("&Site=&Menu=yes");
}

ChatNumberAsker SetChatNumberAsker(ChatNumberAsker asker)
{
    ChatNumberAsker previous = std::move(g_chatAsker);
    g_chatAsker = std::move(asker);
    return previous;
}

qint64 StartTool(const QString &exeName)
{
    const QString path = ProgramPath(exeName);
    if (!QFileInfo(path).isExecutable())
        return 0;
    return platform::startProgram(path);
}

TrayMenuServices::TrayMenuServices(QObject *parent) : QObject(parent), m_chime(this) {}

TrayMenuServices::~TrayMenuServices()
{
    if (m_settings)
        delete m_settings;
}

void TrayMenuServices::setHooks(const TrayMenuHooks &hooks)
{
    m_hooks = hooks;
    SetBackupPauseHook(m_hooks.setFrontTimer);
}

TrayMenuServices::Switches TrayMenuServices::Form_Load()
{
    Switches s;
    s.synTime = SwitchSettingOn(kSwitchSynTime);
    s.timeBroad = SwitchSettingOn(kSwitchTimeBroad);
    s.dispCPU = SwitchSettingOn(kSwitchDispCPU);
    s.dispTime = SwitchSettingOn(kSwitchDispTime);
    s.dispFore = SwitchSettingOn(kSwitchDispFore);
    m_chime.setEnabled(s.timeBroad);
    return s;
}

void TrayMenuServices::Form_Unload()
{
    m_chime.setEnabled(false);
}

void TrayMenuServices::pauseSetFront(bool running)
{
    if (m_hooks.setFrontTimer)
        m_hooks.setFrontTimer(running);
}

void TrayMenuServices::mSynTime_Click(bool checked)
{
    SaveSwitchSetting(kSwitchSynTime, checked);
    // Switching on synchronises once; switching off only stores the choice.
    if (checked)
        call(m_hooks.startClockSync);
}

void TrayMenuServices::mTimeBroad_Click(bool checked)
{
    SaveSwitchSetting(kSwitchTimeBroad, checked);
    m_chime.setEnabled(checked);
}

void TrayMenuServices::mDispTime_Click(bool checked)
{
    SaveSwitchSetting(kSwitchDispTime, checked);
}

void TrayMenuServices::mDispCPU_Click(bool checked)
{
    SaveSwitchSetting(kSwitchDispCPU, checked);
}

void TrayMenuServices::mDispFore_Click(bool checked)
{
    SaveSwitchSetting(kSwitchDispFore, checked);
    if (m_hooks.showWeather)
        m_hooks.showWeather(checked);
}

void TrayMenuServices::mSet_Click()
{
    if (!m_settings) {
        m_settings = new SettingsWindow();
        m_settings->setWeatherRestart(m_hooks.restartWeatherTimer);
    }
    m_settings->show();
    m_settings->raise();
    m_settings->activateWindow();
}

void TrayMenuServices::mShutDown_Click() { call(m_hooks.showShutdownSettings); }
void TrayMenuServices::mTxtEdit_Click() { call(m_hooks.showTextReplace); }
void TrayMenuServices::m_Finance_Click() { StartTool(QStringLiteral("MosvelFinance.exe")); }
void TrayMenuServices::mCutScreen_Click() { StartTool(QStringLiteral("MosvelSnapshot.exe")); }
void TrayMenuServices::mRenameFile_Click() { StartTool(QStringLiteral("MosvelRename.exe")); }
void TrayMenuServices::mPicBatch_Click() { StartTool(QStringLiteral("MosvelImaging.exe")); }
void TrayMenuServices::mProject_Click() { StartTool(QStringLiteral("MosvelProjects.exe")); }

void TrayMenuServices::mQQDialog_Click()
{
    pauseSetFront(false);
    const QString last = SettingValue(QStringLiteral("临时会话QQ号"));
    const QString prompt = QStringLiteral("请输入要临时会话的QQ号码：");
    const std::optional<QString> answer = g_chatAsker ? g_chatAsker(prompt, last) : askWithDialog(prompt, last);
    pauseSetFront(true);
    if (!answer)
        return;
    const QString number = answer->trimmed();
    if (number.isEmpty())
        return;
    // The number becomes part of a link: only digits pass.
    const QString link = TemporaryChatLink(number);
    if (link.isEmpty()) {
        MsgBox(QStringLiteral("QQ号码只能由数字组成，请重新输入！"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    SaveSettingValue(QStringLiteral("临时会话QQ号"), number);
    OpenUrl(link);
}

void TrayMenuServices::mBackup_Click() { BackupDatabase(); }
void TrayMenuServices::mRestore_Click() { RestoreDatabase(); }

void TrayMenuServices::mHelp_Click()
{
    // The help ships as a web page beside the programs.
    const QString html = platform::programFile(QStringLiteral("Help.html"));
    OpenDocument(QFileInfo::exists(html) ? html : platform::programFile(QStringLiteral("Help.doc")));
}

void TrayMenuServices::mOnline_Click()
{
    OpenUrl(platform::suiteSetting(QStringLiteral("Hub/OnlineHelpPage"),
                                   QStringLiteral("https://www.mosvelsoft.com/mosvelsoft/help.html"))
                .toString());
}

void TrayMenuServices::mReg_Click() { call(m_hooks.showAbout); }
void TrayMenuServices::m_Exit_Click() { call(m_hooks.exitHub); }

} // namespace mosvel
