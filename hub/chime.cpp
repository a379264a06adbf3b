#include "hub/chime.h"

#include "common/messages.h"
#include "common/settings.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/sound.h"

#include <QDir>
#include <QFileInfo>

namespace mosvel {

QString InstalledSoundFile(const QString &name)
{
    const QString path = QDir(platform::programFolder()).filePath(QStringLiteral("wav/") + name);
    return QFileInfo(path).isFile() ? path : QString();
}

QString NoSoundMessage(const QString &why)
{
    return QStringLiteral("无法播放声音：%1，闹铃和整点报时都不会有声音。").arg(why);
}

bool PlayHubSound(const QString &file)
{
    platform::SoundDevice &device = platform::soundDevice();
    if (device.play(file))
        return true;
    static bool told = false;
    const QString why = device.unavailable();
    if (!why.isEmpty() && !told) {
        // Set first: the alarm's timer ticks on while the box is open.
        told = true;
        MsgBox(NoSoundMessage(why), MsgButtons::Ok, MsgIcon::Warning);
    }
    return false;
}

QString ChimeSoundFile()
{
    const QString stored = SettingValue(QStringLiteral("整点铃声")).trimmed();
    if (!stored.isEmpty())
        return stored;
    return InstalledSoundFile(QStringLiteral("Broad.wav"));
}

bool TimeBroad_Timer()
{
    const QTime t = platform::now().time();
    if (t.minute() != 0 || t.second() > 5)
        return false;
    // The chime takes the hub's one device: a playing alarm is cut off and
    // resumes by itself once the chime has ended. A missing file is silent.
    platform::soundDevice().stop();
    return PlayHubSound(ChimeSoundFile());
}

} // namespace mosvel
