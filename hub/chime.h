#pragma once
// The hourly chime. The tray menu's 5 s timer TimeBroad runs while the item
// "整点报时" is checked and calls the tick below.
#include <QString>

namespace mosvel {

// A sound shipped beside the programs (wav/<name> in the program folder), or
// "" when the installation has no such file: a default never names a file
// that is not there.
QString InstalledSoundFile(const QString &name);

// The chime file: the setting "整点铃声", or the shipped wav/Broad.wav.
QString ChimeSoundFile();

// The tick: plays the chime when the minute is 0 and the second 5 or less.
// Returns whether it started the chime.
bool TimeBroad_Timer();

} // namespace mosvel
