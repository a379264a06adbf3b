#pragma once
// The settings rows of 参数: single values, column widths and the places
// windows are kept at.
#include <QList>
#include <QPair>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace mosvel {

// Separator of multi-field setting values.
inline const QString kFieldSeparator = QStringLiteral("〗★〖");

// Reads one setting of 参数 ("" when absent).
QString SettingValue(const QString &key);
// Writes one setting of 参数: replaces the value of the key's row, or adds one.
// Returns false (after the query message) when it could not be written.
bool SaveSettingValue(const QString &key, const QString &value);
// Writes several settings of 参数 in one transaction, in the order given:
// all of them, or none when one cannot be written (after the query message
// naming its key). A window's one confirmation is never stored in part.
bool SaveSettingValues(const QList<QPair<QString, QString>> &values);

// Column widths (twips) as stored: joined by "〗★〖".
QString ColumnWidthListText(const QList<int> &widthsTwips);
// The widths of a stored list when it holds exactly `columns` pieces.
bool ParseColumnWidthList(const QString &text, int columns, QList<int> *widthsTwips);
bool SaveColumnWidthList(const QList<int> &widthsTwips, const QString &key);
bool LoadColumnWidthList(const QString &key, int columns, QList<int> *widthsTwips);

// What a stored placement does to a window that loads.
struct PlacementDecision {
    bool move = false;
    QPoint position; // twips
    bool resize = false;
    QSize size;      // twips
};
PlacementDecision DecidePlacement(const QString &stored, const QSize &screenTwips);
// "L;T;W;H" in twips, or "0;0;0;0" for a window at least as wide as the screen.
QString WindowPlacementText(const QRect &windowTwips, int screenWidthTwips);

void SaveWindowPlacement(QWidget *window, const QString &name);
void RestoreWindowPlacement(QWidget *window, const QString &name);
// What the placement stored under "窗口参数：" + name does to the window as
// it loads: its place is tested against the whole desktop, every monitor
// together, so a window kept on a second monitor comes back there.
PlacementDecision StoredPlacement(QWidget *window, const QString &name);

} // namespace mosvel
