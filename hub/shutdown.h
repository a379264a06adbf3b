#pragma once
// The shutdown timer: the setting "定时关机设置", its settings window
// ShutDownSet, the 5 s check on the tray window's timer and the countdown
// question ZMsgBox that answers itself.
#include <QDialog>
#include <QStringList>
#include <QTime>
#include "hub/beat.h"

#include <QTimer>

class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace mosvel::hub {

inline const QString kShutdownSetting = QStringLiteral("定时关机设置");
inline const QString kShutdownQuestionCaption = QStringLiteral("定时关机提示");

// A time of day as typed or stored: "H:M[:S]", optionally after a date
// ("1899-12-30 23:00:00"); full-width colons are taken as colons. Invalid
// when the text is none.
QTime ParseTimeOfDay(const QString &text);

struct ShutdownSetting {
    bool on = false;
    bool daily = false;
    QTime time;        // invalid when the stored time does not convert
};
ShutdownSetting ParseShutdownSetting(const QString &stored);
// The stored form: "True〗★〖hh:mm:ss" daily, "False〗★〖1899-12-30 hh:mm:ss" once.
QString ShutdownSettingText(bool daily, const QTime &time);

// State of the armed timer.
struct ShutdownState {
    QTime ShutdownTime = QTime(0, 0);
    bool ShutdownDaily = false;
    QDate askedOn;     // the day a daily timer asked last
};
ShutdownState &Shutdown();

// Reads the setting and arms (5 s) or stops the timer.
void ArmShutdownTimer(BeatTimer *timer);
// Asks, and powers off on yes, when the time has come (the suite clock).
void CheckShutdownDue(BeatTimer *timer);
// True when `now` lies in [time, time + 30 min) of the same day.
bool ShutdownDue(const QTime &time, const QTime &now);

// The countdown message box: answers `defaultCode` (6 yes, 7 no) by itself
// when the seconds run out; Escape and the title bar's close answer no.
class ZMsgBox : public QDialog {
    Q_OBJECT
public:
    explicit ZMsgBox(QWidget *parent = nullptr);
    int WaitTime = -1;
    QLabel *LBL = nullptr;
    QLabel *LS = nullptr;
    QWidget *ZB[2] = {nullptr, nullptr};
    QTimer ShutDown;
    QTimer TCom;
    // One second of the countdown.
    void ShutDown_Timer();
    // A press on 是 (0) or 否 (1).
    void pressAnswer(int index);
    // Closes and marks the box unloaded.
    void unload();
    // Escape: answers no.
    void reject() override;
protected:
    void closeEvent(QCloseEvent *e) override;
private:
    void answerNo();
};
// The answer the open box leaves ("6" or "7").
QString &CountdownAnswer();
// The box now open, or nullptr (tests drive its countdown).
ZMsgBox *OpenCountdownBox();
int ShowCountdownBox(const QString &caption, const QString &question, int defaultCode, int seconds);

// The settings window "定时关机设置"; confirming re-arms `pcShutDown`.
class ShutDownSet : public QWidget {
    Q_OBJECT
public:
    explicit ShutDownSet(BeatTimer *pcShutDown, QWidget *parent = nullptr);
    QRadioButton *Op[4] = {nullptr, nullptr, nullptr, nullptr};
    QFrame *Frm = nullptr;
    QLabel *LBL = nullptr;
    QLineEdit *TT = nullptr;
    QWidget *ZB[2] = {nullptr, nullptr};
    // 确定 (0) or 取消 (1); false when the window stays open.
    bool ZB_MouseDown(int index);
    void applyEnabling();
    // The choices or the typed time differ from what the window opened with
    // or last stored.
    bool hasUnsavedChanges() const;
protected:
    // Its close box, the hub's exit or a logout: what was typed and not
    // confirmed is asked about.
    void closeEvent(QCloseEvent *e) override;
private:
    QStringList shownChoice() const;
    bool store();
    BeatTimer *m_timer;
    QStringList m_storedChoice;
};
// Shows the one settings window (modeless).
ShutDownSet *ShowShutdownSettings(BeatTimer *pcShutDown);

} // namespace mosvel::hub
