#pragma once
// Waiting with the program's events running: a few passes of them, or
// until no window of a title is left.
#include <QString>

namespace mosvel {

// True when a window of this program, shown or hidden, has exactly this title.
bool IsFormOpen(const QString &caption);
// Lets events run until no window has this title.
void WaitWhileFormOpen(const QString &caption);

// The exit flag Delay obeys (each program that links Delay points it at its own).
void SetDelayExitFlag(const bool *flag);
// Lets pending events run passes + 1 times; none for a negative count; gives
// up at once while the exit flag is set.
void Delay(int passes);

} // namespace mosvel
