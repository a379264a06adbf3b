/*
 * Holds the timed-shutdown logic: the stored setting "定时关机设置" is parsed into the shared
 * ShutdownState by ArmShutdownTimer, and CheckShutdownDue compares it against the suite clock on
 * each 5 s tick of the tray window's timer. When the time is due, ShowCountdownBox puts up a
 * ZMsgBox whose one-second timer counts down to the default answer, while 是, 否, Escape and the
 * close box write their own answer into the shared CountdownAnswer string. ShutDownSet edits the
 * setting; confirming stores it and re-arms the same timer, and closing with unconfirmed edits
 * goes through MayCloseEditor.
 */
#include "hub/shutdown.h"

#include "hub/calculatorkey.h"
#include "hub/hubstate.h"

#include "common/editorclose.h"
#include "common/helpers.h"
#include "common/messages.h"
#include "common/pagecut.h"
#include "common/settings.h"
#include "common/waits.h"
#include "common/windowmoves.h"
#include "platform/clock.h"
#include "platform/sysactions.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace mosvel::hub {

namespace {
const QString kDailyMode = QStringLiteral("True");
QPointer<ZMsgBox> g_box;
QPointer<ShutDownSet> g_settings;
} // namespace

// Full-width colons are turned into ASCII ones before matching, and the date prefix is optional,
// so "23：05" and "1899-12-30 23:05" both give 23:05:00. Text that matches but is out of range,
// such as "25:00", still builds an invalid QTime.
QTime ParseTimeOfDay(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(?:\\d{4}-\\d{1,2}-\\d{1,2}\\s+)?(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*$"));
    QString t = text;
    t.replace(QStringLiteral("："), QStringLiteral(":"));
    const auto m = re.match(t);
    if (!m.hasMatch())
        return {};
    return QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
}

ShutdownSetting ParseShutdownSetting(const QString &stored)
{
    ShutdownSetting s;
    if (stored.isEmpty())
        return s;
    // Any non-empty stored value means on; only a mode equal to kDailyMode makes it daily, and
    // every other mode is treated as once.
    s.on = true;
    QString rest = stored;
    const QString mode = CutAt(rest, kFieldSeparator, true);
    s.daily = mode == kDailyMode;
    s.time = ParseTimeOfDay(rest);
    return s;
}

QString ShutdownSettingText(bool daily, const QTime &time)
{
    // The once-only form puts the fixed date 1899-12-30 in front of the time, and ParseTimeOfDay
    // skips that date again when it reads the value back.
    if (daily)
        return kDailyMode + kFieldSeparator + time.toString(QStringLiteral("HH:mm:ss"));
    return QStringLiteral("False") + kFieldSeparator + DateTimeText(QDateTime(QDate(1899, 12, 30), time));
}

ShutdownState &Shutdown()
{
    static ShutdownState s;
    return s;
}

void ArmShutdownTimer(BeatTimer *timer)
{
    const ShutdownSetting s = ParseShutdownSetting(SettingValue(kShutdownSetting));
    if (!s.on) {
        if (timer)
            timer->stop();
        return;
    }
    // An unparsable time leaves the previous ShutdownTime (00:00 at first) in place.
    if (s.time.isValid())
        Shutdown().ShutdownTime = s.time;
    Shutdown().ShutdownDaily = s.daily;
    // Clearing askedOn lets a re-armed daily timer ask again on a day it has already asked.
    Shutdown().askedOn = QDate();
    if (timer) {
        timer->setInterval(5000);
        timer->start();
    }
}

// Compares whole seconds, and the window does not wrap at midnight. For 23:00 (t = 82800), 23:10
// (n = 83400) is due because 82800 <= 83400 < 84600. For 23:50, the window ends at 87600, so 00:05
// (n = 300) is never due.
bool ShutdownDue(const QTime &time, const QTime &now)
{
    const int t = time.msecsSinceStartOfDay() / 1000;
    const int n = now.msecsSinceStartOfDay() / 1000;
    return t <= n && n < t + 1800;
}

void CheckShutdownDue(BeatTimer *timer)
{
    const QDateTime now = platform::now();
    ShutdownState &s = Shutdown();
    if (!ShutdownDue(s.ShutdownTime, now.time()))
        return;
    // Each 5 s tick inside the 30-minute window reaches this check; askedOn limits a daily timer
    // to one question per day.
    if (s.ShutdownDaily && s.askedOn == now.date())
        return;
    if (s.ShutdownDaily) {
        // Every day: the timer keeps running and asks again tomorrow.
        s.askedOn = now.date();
    } else {
        // A once-only timer is disarmed and its setting cleared before asking, so a 否 or a closed
        // box does not ask again. wasActive is then false, and the timer stays stopped after the
        // question.
        if (timer)
            timer->stop();
        SaveSettingValue(kShutdownSetting, QString());
    }
    // Stopping the running daily timer around the question keeps its ticks from re-entering this
    // check while the box is waited on.
    const bool wasActive = timer && timer->isActive();
    if (wasActive)
        timer->stop(); // no second question while this one is open
    const QString question = QStringLiteral("\r\n软件设定的定时关机时间已到，您是否确定要关机？\r\n\r\n\r\n"
                                            "注：等待30秒后如未选择，自动默认为“是”。");
    const int answer = ShowCountdownBox(kShutdownQuestionCaption, question, 6, 30);
    if (wasActive)
        timer->start();
    // 6 is the default code passed here, so a countdown that runs out powers off as well.
    if (answer == 6)
        platform::powerControl().powerOff();
}

// ---- countdown box ------------------------------------------------------------

QString &CountdownAnswer()
{
    // Shared by the open box, which writes it, and ShowCountdownBox, which reads it after the
    // wait.
    static QString answer;
    return answer;
}

ZMsgBox *OpenCountdownBox() { return g_box; }

ZMsgBox::ZMsgBox(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("询问窗口"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    LBL = new QLabel(this);
    LBL->setObjectName(QStringLiteral("LBL"));
    LBL->setWordWrap(true);
    LS = new QLabel(QStringLiteral("剩余：秒"), this);
    LS->setObjectName(QStringLiteral("LS"));
    LS->hide();
    ZB[0] = CreateKeyButton(QStringLiteral("是"), this, [this] { pressAnswer(0); });
    ZB[1] = CreateKeyButton(QStringLiteral("否"), this, [this] { pressAnswer(1); });
    for (int i = 0; i < 2; ++i) {
        ZB[i]->setObjectName(QStringLiteral("ZB%1").arg(i));
        ZB[i]->setFixedSize(80, 26);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(LS);
    buttons->addStretch(1);
    buttons->addWidget(ZB[0]);
    buttons->addWidget(ZB[1]);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LBL, 1);
    layout->addLayout(buttons);
    resize(380, 170);

    // The countdown ticks from construction on, but WaitTime stays at -1 until ShowCountdownBox
    // sets it, so early ticks only keep LS hidden.
    ShutDown.setInterval(1000);
    connect(&ShutDown, &QTimer::timeout, this, &ZMsgBox::ShutDown_Timer);
    // A button press only sets the tag and starts this 10 ms single shot. The answer "6" for 是
    // (tag 0) or "7" for 否 (tag 1) is written and the box unloaded from the timer.
    TCom.setInterval(10);
    TCom.setSingleShot(true);
    connect(&TCom, &QTimer::timeout, this, [this] {
        const int v = TagNumber(TCom.property("tag").toString());
        if (v == 0)
            CountdownAnswer() = QStringLiteral("6");
        else if (v == 1)
            CountdownAnswer() = QStringLiteral("7");
        unload();
    });
    SetTopmost(this);
    ShutDown.start();
}

void ZMsgBox::ShutDown_Timer()
{
    if (WaitTime < 0) {
        LS->hide();
        return;
    }
    LS->show();
    // With 30 seconds, ticks 1 to 30 show 29 down to 0, and tick 31 unloads. CountdownAnswer then
    // still holds the default written by ShowCountdownBox.
    if (WaitTime > 0) {
        --WaitTime;
        LS->setText(QStringLiteral("剩余：%1秒").arg(WaitTime));
        return;
    }
    unload();
}

void ZMsgBox::pressAnswer(int index)
{
    TCom.setProperty("tag", QString::number(index));
    TCom.start();
}

void ZMsgBox::unload()
{
    ShutDown.stop();
    TCom.stop();
    // The mark tells closeEvent that the answer is already settled, so a later close does not
    // overwrite it with no. deleteLater also clears g_box once the box is gone.
    setProperty("mosvelUnloaded", true);
    hide();
    deleteLater();
}

void ZMsgBox::answerNo()
{
    CountdownAnswer() = QStringLiteral("7");
    unload();
}

void ZMsgBox::reject()
{
    // Escape dismisses the question: that is a no, never a hidden box that
    // goes on counting down to its default.
    answerNo();
}

void ZMsgBox::closeEvent(QCloseEvent *e)
{
    // Closing the box from its title bar is a no as well; only 是 or the
    // countdown the user can see running out gives the default.
    e->accept();
    // Without the unloaded mark, a close is a dismissal and answers no.
    if (!property("mosvelUnloaded").toBool())
        answerNo();
}

int ShowCountdownBox(const QString &caption, const QString &question, int defaultCode, int seconds)
{
    auto *box = new ZMsgBox;
    g_box = box;
    box->setWindowTitle(caption);
    box->LBL->setText(question);
    box->show();
    box->WaitTime = seconds;
    // The default is written before waiting; whichever path ends the box either keeps it or
    // overwrites it.
    CountdownAnswer() = QString::number(defaultCode);
    (defaultCode == 6 ? box->ZB[0] : box->ZB[1])->setFocus();
    // The result is the number read from CountdownAnswer once the box with this caption is no
    // longer open.
    WaitWhileFormOpen(caption);
    return TagNumber(CountdownAnswer());
}

// ---- settings window --------------------------------------------------------------

ShutDownSet::ShutDownSet(BeatTimer *pcShutDown, QWidget *parent)
    : QWidget(parent, Qt::Window), m_timer(pcShutDown)
{
    // With delete-on-close the window is destroyed after each close, and g_settings then lets
    // ShowShutdownSettings build a fresh one from the stored setting.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("定时关机设置"));
    Op[0] = new QRadioButton(QStringLiteral("禁止定时关机"), this);
    Op[1] = new QRadioButton(QStringLiteral("开启定时关机"), this);
    // Two button groups keep the on/off pair and the daily/once pair exclusive independently of
    // each other.
    auto *outer = new QButtonGroup(this);
    outer->addButton(Op[0], 0);
    outer->addButton(Op[1], 1);
    Frm = new QFrame(this);
    Frm->setFrameShape(QFrame::StyledPanel);
    auto *frameTitle = new QLabel(QStringLiteral("定时关机时间设置"), Frm);
    Op[3] = new QRadioButton(QStringLiteral("仅一次定时关机"), Frm);
    Op[2] = new QRadioButton(QStringLiteral("每天都定时关机"), Frm);
    auto *inner = new QButtonGroup(this);
    inner->addButton(Op[2], 2);
    inner->addButton(Op[3], 3);
    LBL = new QLabel(QStringLiteral("关机时间(格式:23:59:59)"), Frm);
    TT = new QLineEdit(Frm);
    TT->setObjectName(QStringLiteral("TT"));
    for (int i = 0; i < 4; ++i)
        Op[i]->setObjectName(QStringLiteral("Op%1").arg(i));
    Op[0]->setChecked(true);
    Op[3]->setChecked(true);

    auto *frameLayout = new QGridLayout(Frm);
    frameLayout->addWidget(frameTitle, 0, 0, 1, 2);
    frameLayout->addWidget(Op[3], 1, 0);
    frameLayout->addWidget(Op[2], 1, 1);
    frameLayout->addWidget(LBL, 2, 0, 1, 2);
    frameLayout->addWidget(TT, 3, 0, 1, 2);

    ZB[0] = CreateKeyButton(QStringLiteral("确  定"), this, [this] { ZB_MouseDown(0); });
    ZB[1] = CreateKeyButton(QStringLiteral("取  消"), this, [this] { ZB_MouseDown(1); });
    for (int i = 0; i < 2; ++i) {
        ZB[i]->setObjectName(QStringLiteral("ZB%1").arg(i));
        ZB[i]->setFixedSize(80, 26);
    }
    auto *choice = new QHBoxLayout;
    choice->addWidget(Op[0]);
    choice->addWidget(Op[1]);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ZB[0]);
    buttons->addWidget(ZB[1]);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(choice);
    layout->addWidget(Frm);
    layout->addLayout(buttons);
    resize(320, 220);

    for (int i = 0; i < 4; ++i)
        connect(Op[i], &QRadioButton::toggled, this, &ShutDownSet::applyEnabling);

    SetTopmost(this);
    const QString stored = SettingValue(kShutdownSetting);
    if (!stored.isEmpty()) {
        Op[1]->setChecked(true);
        QString rest = stored;
        const QString mode = CutAt(rest, kFieldSeparator, true);
        // The stored time goes in unchanged, so a once-only value shows with its 1899-12-30 date,
        // which ParseTimeOfDay accepts again.
        TT->setText(rest);
        (mode == kDailyMode ? Op[2] : Op[3])->setChecked(true);
    } else {
        Op[0]->setChecked(true);
    }
    applyEnabling();
    // Taken after loading and enabling, so a freshly opened window reports no unsaved changes.
    m_storedChoice = shownChoice();
}

QStringList ShutDownSet::shownChoice() const
{
    // For example {"1", "0", "23:00:00"} means on, once, at 23:00. Op[3] is left out because its
    // group makes it the opposite of Op[2].
    return {QString::number(Op[1]->isChecked()), QString::number(Op[2]->isChecked()), TT->text().trimmed()};
}

bool ShutDownSet::hasUnsavedChanges() const
{
    return shownChoice() != m_storedChoice;
}

void ShutDownSet::applyEnabling()
{
    // Runs on every toggle of the four options; the time controls are usable only while shutdown
    // is not disabled.
    const bool on = !Op[0]->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(Frm), static_cast<QWidget *>(TT), static_cast<QWidget *>(Op[2]),
                       static_cast<QWidget *>(Op[3]), static_cast<QWidget *>(LBL)})
        w->setEnabled(on);
}

bool ShutDownSet::store()
{
    // The normalized text is written back to the box so that shownChoice compares the same form
    // that is stored.
    QString typed = TT->text().trimmed();
    typed.replace(QStringLiteral("："), QStringLiteral(":"));
    TT->setText(typed);
    QString value;
    // Switching the timer off needs no time: an empty or old one is not read.
    if (!Op[0]->isChecked()) {
        const QTime t = ParseTimeOfDay(typed);
        if (!t.isValid()) {
            MsgBox(QStringLiteral("关机时间格式不对，请按照“HH:MM:SS”输入！"));
            return false;
        }
        value = ShutdownSettingText(Op[2]->isChecked(), t);
    }
    // An empty value clears the setting, and ArmShutdownTimer then stops the timer.
    SaveSettingValue(kShutdownSetting, value);
    ArmShutdownTimer(m_timer);
    m_storedChoice = shownChoice();
    return true;
}

bool ShutDownSet::ZB_MouseDown(int index)
{
    if (index == 0) {
        if (!store())
            return false;
    } else {
        // Cancel only tidies the typed text; it neither stores nor reverts the saved setting.
        QString typed = TT->text().trimmed();
        typed.replace(QStringLiteral("："), QStringLiteral(":"));
        TT->setText(typed);
    }
    // Marked before close() so closeEvent does not ask about the edits either button has already
    // settled.
    setProperty("mosvelUnloaded", true);
    close();
    return true;
}

void ShutDownSet::closeEvent(QCloseEvent *e)
{
    // Its own buttons have settled it already ("取  消" is the user's word).
    if (!property("mosvelUnloaded").toBool()
        && !MayCloseEditor(hasUnsavedChanges(), QStringLiteral("定时关机设置已经被修改，是否需要保存？"),
                           [this] { return store(); }, windowTitle())) {
        // Otherwise MayCloseEditor decides from whether anything differs, with store as the way to
        // save; a false result keeps the window open.
        e->ignore();
        return;
    }
    e->accept();
}

ShutDownSet *ShowShutdownSettings(BeatTimer *pcShutDown)
{
    if (!g_settings)
        g_settings = new ShutDownSet(pcShutDown);
    g_settings->show();
    g_settings->raise();
    g_settings->activateWindow();
    return g_settings;
}

} // namespace mosvel::hub
