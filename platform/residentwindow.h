#pragma once
// For a program that stays open all day and repaints a few small lines every
// few seconds (the hub's card): on X11 its images travel to the display
// through the connection instead of shared memory, whose completion event
// woke the program a second time for every repaint. Call before the
// QApplication is made; a choice already made in the environment stands.
namespace platform {

void PrepareResidentWindowProgram();

// Starts reading the system's font configuration on a thread of its own
// (tens of milliseconds of files) while the program's start does other
// work; WaitForFontConfiguration() before the first window lays out text,
// so that the library never reads it twice over on two threads.
void ReadFontConfigurationAhead();
void WaitForFontConfiguration();
// Once the application exists and the configuration is read: lists the
// system's fonts for Qt's font database on a thread of its own (the
// database is shared by all threads), so the first text laid out finds it
// filled.
void ReadFontDatabaseAhead();
// The first control that changes its text or shows asks the session bus
// whether a screen reader listens, and waits for the bus connection; with no
// bus named in the environment the bus library first tries to start one (a
// process of its own). Call at the very start of main(), before the
// QApplication: the connection is made on a thread of its own meanwhile and
// is there when the window needs it. The application joins that thread as it
// ends.
void ConnectSessionBusAhead();

} // namespace platform
