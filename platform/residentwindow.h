#pragma once
// For a program that stays open all day and repaints a few small lines every
// few seconds (the hub's card): on X11 its images travel to the display
// through the connection instead of shared memory, whose completion event
// woke the program a second time for every repaint. Call before the
// QApplication is made; a choice already made in the environment stands.
namespace platform {

void PrepareResidentWindowProgram();

} // namespace platform
