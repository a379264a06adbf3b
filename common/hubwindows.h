#pragma once
// The hub's own windows, known by what they are: its card and the window
// of its icon in the notification area.
#include <QString>

class QWidget;

namespace mosvel {

// The title of the hub's card, the always-on-top window docked at a screen edge.
inline const QString kHubCardTitle = QStringLiteral("MosvelAssistant1.13");
// The window Qt gives the icon in an XEmbed notification area. It lives
// inside the area, and the area's restart replaces it with a new one.
bool IsTrayIconWindow(const QWidget *window);
// The hub's card: frameless, on top, placed and docked by the hub itself.
bool IsHubCard(const QWidget *window);
// The suite's special windows, known by what they are (never by a pointer
// taken once): the icon's window and the card. The exit does not close
// them, the placement rule does not place them, and they are no dialogs of
// the hub.
bool IsSpecialWindow(const QWidget *window);

} // namespace mosvel
