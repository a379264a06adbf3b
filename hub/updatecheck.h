#pragma once
// Once per run: asks the maker's site (host: setting "Hub/UpdateHost", empty
// = no check; https only) for the hub's latest version. No updater ships on
// this platform: a newer version is announced, and only an `update` program
// placed beside the hub by the user would be started. Nothing downloaded is
// ever run.
#include <QString>

#include <functional>

class QWidget;

namespace mosvel::hub {

inline const QString kUpdateHostSetting = QStringLiteral("Hub/UpdateHost");

// The characters 0-9 and "." of the caption, in order.
QString InstalledVersion(const QString &caption);
// The number at the start of a text (leading blanks skipped, digits with at
// most one point), 0 when there is none.
double LeadingNumber(const QString &text);
// The version a product page names: the number after the first "(" that
// follows the first "<title>", as text ("0" when none, also when no "("
// follows).
QString PageVersion(const QString &page);
// The request address, "" when the host may not be asked (empty, or not
// https; plain http only for this machine's own loopback address).
QString UpdateUrl(const QString &host, int product, const QString &installed);
// First free name BAK_data000.DAT .. BAK_data1000.DAT in the folder, "" when
// every one exists (an earlier copy is never replaced).
QString SafetyCopyPath(const QString &folder);

// Forgets the version read this run (the hub's start does it).
void ResetUpdateState();
// The check. Returns the page's version when it equals the installed one.
QString CheckForUpdate(QWidget *mainWindow, int product);
// What ends the hub when an updater was started (tests replace it).
void SetUpdateExitHook(std::function<void()> exitHub);

} // namespace mosvel::hub
