#include "hub/chime.h"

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
    platform::SoundDevice &device = platform::soundDevice();
    device.stop();
    return device.play(ChimeSoundFile());
}

} // namespace mosvel
