#include "hub/reminderwindow.h"
#include "hub/reminders.h"
#include "hub/chime.h"

#include "common/database.h"
#include "common/helpers.h"
#include "common/settings.h"
#include "platform/folders.h"
#include "platform/sound.h"

#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include "button/zbutton.h"

namespace mosvel {

namespace {
int px(int twips) { return TwipsToPixels(twips); }
}

QString AlarmSoundFile()
{
    const QString stored = SettingValue(QStringLiteral("闹铃铃声")).trimmed();
    if (!stored.isEmpty())
        return stored;
    return InstalledSoundFile(QStringLiteral("闹铃1.wav"));
}

ReminderWindow::ReminderWindow()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                           | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kReminderCaption);
    setFixedSize(px(4545), px(2850));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(208, 208, 255));
    setPalette(pal);

    m_lbl = new QLabel(this);
    m_lbl->setObjectName(QStringLiteral("Lbl"));
    m_lbl->setGeometry(px(120), px(120), px(4320), px(1905));
    m_lbl->setWordWrap(true);
    m_lbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lbl->setTextFormat(Qt::PlainText);
    m_lbl->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0); background: transparent;"));

    // An etched separator above the button: a dark line with a white one below.
    auto *dark = new QFrame(this);
    dark->setGeometry(0, px(2190), px(4545), 1);
    dark->setStyleSheet(QStringLiteral("background: palette(dark);"));
    auto *light = new QFrame(this);
    light->setGeometry(px(30), px(2205), px(4545), 1);
    light->setStyleSheet(QStringLiteral("background: white;"));

    m_pic = new ZButton(this);
    m_pic->setObjectName(QStringLiteral("Pic"));
    m_pic->setCaption(QStringLiteral("知 道 了"));
    m_pic->setForeColor(palette().color(QPalette::ButtonText));
    m_pic->setBackColor(QColor(208, 208, 255));
    m_pic->setGeometry(px(1395), px(2295), px(1620), px(480));
    // Any mouse button, on the press.
    connect(m_pic, &ZButton::MouseDown, this, [this](int, int, int, int) { Pic_MouseDown(); });

    m_playMusic.setInterval(500);
    connect(&m_playMusic, &QTimer::timeout, this, &ReminderWindow::PlayMusic_Timer);
    m_playMusic.start();
}

ReminderWindow::~ReminderWindow()
{
    closeAlarm();
}

void ReminderWindow::setReminder(const QString &text, const QString &method)
{
    m_method = method;
    m_lbl->setText(text);
}

QString ReminderWindow::text() const
{
    return m_lbl->text();
}

void ReminderWindow::PlayMusic_Timer()
{
    if (!m_method.contains(QStringLiteral("声音"))) {
        m_playMusic.stop();
        return;
    }
    platform::SoundDevice &device = platform::soundDevice();
    const bool wasOpen = m_alarmOpen;
    // The alarm has ended (or another sound took the device and ended too):
    // release it so the next tick starts the alarm again.
    if (m_alarmOpen && !device.isPlaying()) {
        device.stop();
        m_alarmOpen = false;
    }
    // A file that cannot be played is tried again on every tick, silently;
    // a device that can play nothing says so once.
    if (!wasOpen && PlayHubSound(AlarmSoundFile()))
        m_alarmOpen = true;
}

void ReminderWindow::Pic_MouseDown()
{
    close();
}

void ReminderWindow::closeEvent(QCloseEvent *event)
{
    m_playMusic.stop();
    closeAlarm();
    QWidget::closeEvent(event);
}

void ReminderWindow::closeAlarm()
{
    if (m_alarmOpen)
        platform::soundDevice().stop();
    m_alarmOpen = false;
}

} // namespace mosvel
