#pragma once
// The hourly chime. The tray menu's 5 s timer TimeBroad runs while the item
// "整点报时" is checked and calls the tick below.
#include <QString>

namespace mosvel {

// A sound shipped beside the programs (wav/<name> in the program folder), or
// "" when the installation has no such file: a default never names a file
// that is not there.
QString InstalledSoundFile(const QString &name);

// Plays a file on the hub's one device (whatever played ends). When the
// device can play nothing at all (its module is missing or broken) the user
// is told once in a run, naming the file, so no alarm or chime falls silent
// unsaid; a sound file that will not play stays silent, as it always has.
bool PlayHubSound(const QString &file);

// What the hub says when its device can play nothing; `why` names the file.
QString NoSoundMessage(const QString &why);

// The chime file: the setting "整点铃声", or the shipped wav/Broad.wav.
QString ChimeSoundFile();

// The tick: plays the chime when the minute is 0 and the second 5 or less.
// Returns whether it started the chime.
bool TimeBroad_Timer();

} // namespace mosvel
