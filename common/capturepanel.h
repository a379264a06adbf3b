#pragma once
// The column of capture controls that the imaging capture card and the
// snapshot window share: three capture buttons, the delay, the two check
// boxes, save, the JPEG quality and clear.
#include <QImage>
#include <QRect>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QWidget;

namespace imaging {

struct CapturePanel {
    QWidget *column = nullptr;
    QPushButton *buttons[5] = {}; // window, area, screen, save, clear
    QScrollBar *delay = nullptr;  // seconds, 0 … 30
    QLineEdit *delayText = nullptr;
    QCheckBox *withCursor = nullptr;
    QCheckBox *hideWindow = nullptr;
    QScrollBar *quality = nullptr; // 0 … 100
    QLineEdit *qualityText = nullptr;
};

// buttonNames: the object names of the five buttons ("Com20"… or "COM0"…).
CapturePanel BuildCapturePanel(int delay, const QStringList &buttonNames, int minimumWidth);

// The capture a pending request takes: 0 the window in front, 1 the area
// (twips), 2 the whole screen; any other mode takes nothing.
QImage CaptureByMode(int mode, bool withCursor, const QRect &areaTwips, QString *why);
// The part of the desktop, in pixels, that a capture of that kind may take,
// where a window hidden for it must be gone from the screen: the screen for
// the whole screen; else the whole desktop, as the window in front and the
// area are known only later.
QRect CapturedPart(int mode);

} // namespace imaging
