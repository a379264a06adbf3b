#pragma once
// The hourly chime. The tray menu's 5 s timer TimeBroad runs while the item
// "整点报时" is checked and calls the tick below.
#include <QString>

namespace mosvel {

// The chime file: the setting "整点铃声", or wav/Broad.wav in the program folder.
QString ChimeSoundFile();

// The tick: plays the chime when the minute is 0 and the second 5 or less.
// Returns whether it started the chime.
bool TimeBroad_Timer();

} // namespace mosvel
