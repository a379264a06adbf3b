#pragma once
// The hub's web and system services in its frame: the look-up card, weather
// and CPU lines, update check, clock synchronisation, shutdown timer and text
// replace tool.
namespace mosvel::hub {

// Fills their hooks in MainServices() and PopServices(). Called once by the
// hub's start before the main window loads.
void InstallWebServices();

} // namespace mosvel::hub
