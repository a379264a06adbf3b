#pragma once
// This part's services in the hub's frame: the tray menu's settings window,
// the hourly chime's tick, backup and restore, and the main window's work-log
// keeping reminder. The menu itself (check items, tools, chat, help, about,
// exit) lives in the frame's PopMenu; these fill its service hooks.
#include "hub/settingswindow.h"

namespace mosvel {

// Fills PopServices() (showSettings, chimeTick, backup, restore) and
// MainServices() (remindWorkLog, showSettingsWindow). Called once by the hub's
// start before the main window loads.
void InstallTrayMenuServices();

// Shows the settings window, loading it first when it is not open; the hub
// keeps one instance.
SettingsWindow *ShowSettingsWindow();
// The open settings window, or nullptr.
SettingsWindow *OpenSettingsWindow();

} // namespace mosvel
