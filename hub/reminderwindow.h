#pragma once
// The reminder pop-up "有事要做啦！": shows one due reminder in front of all
// windows and, when its method asks for sound, repeats the alarm until the
// user closes it.
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;
class ZButton;

namespace mosvel {

// The alarm file: the setting "闹铃铃声", or wav/闹铃1.wav in the program folder.
QString AlarmSoundFile();

class ReminderWindow : public QWidget {
    Q_OBJECT
public:
    ReminderWindow();
    ~ReminderWindow() override;

    // Text and method of the reminder; the alarm sounds when the method
    // contains "声音".
    void setReminder(const QString &text, const QString &method);
    QString text() const;
    QString method() const { return m_method; }
    bool alarmOpen() const { return m_alarmOpen; }
    bool soundTimerActive() const { return m_playMusic.isActive(); }

public slots:
    // The 500 ms sound timer's tick.
    void PlayMusic_Timer();
    // The button "知 道 了".
    void Pic_MouseDown();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void closeAlarm();

    QLabel *m_lbl = nullptr;
    ZButton *m_pic = nullptr;
    QTimer m_playMusic;
    QString m_method;
    bool m_alarmOpen = false;
};

} // namespace mosvel
