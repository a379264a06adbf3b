#pragma once
// The looks of the main window's skinned controls: picture buttons swap
// between their normal, hover and pressed pictures (PIC folder), the three
// information labels between their normal and hover text colours. One hover
// is tracked at a time, checked by the 200 ms timer TInButton.
#include <QPoint>
#include <QRect>
#include <QString>

class QTimer;
class QWidget;

namespace mosvel {

enum SkinLook { SkinNormal = 0, SkinHover = 1, SkinPressed = 2 };

// Label colours, stored as &HBBGGRR.
inline constexpr qint64 kSkinLabelNormalColor = 0xFFD0D0;
inline constexpr qint64 kSkinLabelHoverColor = 0x48FF;

// The file of one look named by a skin list "normal;hover;pressed", in the
// folder `picFolder`, or "" when the list has no ";", the item is missing or
// the file does not exist.
QString SkinFileFromTag(const QString &tag, int look, const QString &picFolder);
// The program folder's PIC folder.
QString SkinFolder();
// The same for a control (its "Tag" property).
QString SkinFileName(const QWidget *control, int look);
// Shows the file in a picture control when it exists.
void LoadSkinPicture(QWidget *control, const QString &path);

void ShowSkinNormal(QWidget *control);
void ShowSkinHover(QWidget *control);
void ShowSkinPressed(QWidget *control);

// Hover tracking: the main window hands over its TInButton timer.
void SetSkinHoverTimer(QTimer *timer, QWidget *mainWindow);
void SkinHoverEnter(QWidget *control);
void SkinHoverCheck();
// True while the pointer lies inside HoveredControl (edges excluded).
bool IsCursorOverSkin(QWidget *window);
// The pure test: rectangle and pointer in twips, edges excluded.
bool CursorInsideControl(const QRect &controlTwips, const QPoint &cursorTwips);

} // namespace mosvel
