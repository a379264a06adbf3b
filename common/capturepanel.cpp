/*
 * Builds the column of capture controls as a CapturePanel whose widget pointers the caller then
 * wires up. It also maps a pending capture's mode to the capture taken and to the desktop part
 * that a hidden window must leave. BuildCapturePanel creates and lays out every widget, and
 * barFrame makes each scroll bar mirror its value into a read-only text box. CaptureByMode and
 * CapturedPart share the numbering 0 window, 1 area, 2 whole screen.
 */
#include "common/capturepanel.h"

#include "common/capture.h"
#include "platform/screencapture.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace imaging {

namespace {

// Hands the new bar and text box back through the out-pointers; the frame's layout parents both.
// The bar spans 0 to max and starts at value.
QGroupBox *barFrame(const QString &title, const QString &label, int max, int value, QScrollBar **bar, QLineEdit **text)
{
    auto *frame = new QGroupBox(title);
    auto *g = new QGridLayout(frame);
    g->addWidget(new QLabel(label), 0, 0);
    *text = new QLineEdit(QString::number(value));
    (*text)->setReadOnly(true);
    (*text)->setMaximumWidth(40);
    g->addWidget(*text, 0, 1);
    *bar = new QScrollBar(Qt::Horizontal);
    (*bar)->setRange(0, max);
    (*bar)->setValue(value);
    (*bar)->setPageStep(5);
    g->addWidget(*bar, 1, 0, 1, 2);
    // The text box is both the receiver and the captured target, so the connection ends when that
    // box is destroyed.
    QObject::connect(*bar, &QScrollBar::valueChanged, *text, [t = *text](int v) { t->setText(QString::number(v)); });
    return frame;
}

} // namespace

CapturePanel BuildCapturePanel(int delay, const QStringList &buttonNames, int minimumWidth)
{
    CapturePanel p;
    p.column = new QWidget;
    auto *col = new QVBoxLayout(p.column);
    col->setContentsMargins(0, 0, 0, 0);
    const QStringList captions = {QStringLiteral("截取指定窗口"), QStringLiteral("截取指定区域"),
                                  QStringLiteral("截取整个屏幕"), QStringLiteral("保存图片"),
                                  QStringLiteral("清除图片")};
    // The captions fill the buttons in the order window, area, screen, save, clear. If fewer than
    // five names are passed, buttonNames.value(i) gives an empty object name.
    for (int i = 0; i < 5; ++i) {
        p.buttons[i] = new QPushButton(captions[i]);
        p.buttons[i]->setObjectName(buttonNames.value(i));
        p.buttons[i]->setMinimumHeight(26);
    }
    for (int i = 0; i < 3; ++i)
        col->addWidget(p.buttons[i]);
    col->addWidget(barFrame(QStringLiteral("抓屏延时"), QStringLiteral("延时(秒)："), 30, delay, &p.delay, &p.delayText));
    p.withCursor = new QCheckBox(QStringLiteral("连同鼠标截取"));
    p.hideWindow = new QCheckBox(QStringLiteral("截屏时隐藏本窗口"));
    p.hideWindow->setChecked(true);
    col->addWidget(p.withCursor);
    col->addWidget(p.hideWindow);
    col->addSpacing(8);
    col->addWidget(p.buttons[3]);
    col->addWidget(barFrame(QStringLiteral("JPG保存质量"), QStringLiteral("当前值："), 100, 90, &p.quality, &p.qualityText));
    col->addWidget(p.buttons[4]);
    col->addStretch();
    // The width is the larger of minimumWidth and the laid-out hint, fixed so the column neither
    // grows nor shrinks.
    p.column->setFixedWidth(qMax(minimumWidth, p.column->sizeHint().width()));
    return p;
}

QImage CaptureByMode(int mode, bool withCursor, const QRect &areaTwips, QString *why)
{
    switch (mode) {
    case 0: return CaptureActiveWindow(withCursor, why);
    // The area is passed on unchanged, still in twips, as x, y, width, height.
    case 1: return CaptureScreen(withCursor, areaTwips.x(), areaTwips.y(), areaTwips.width(), areaTwips.height(), why);
    case 2: return CaptureWholeScreen(withCursor, why);
    default: return QImage();
    }
}

QRect CapturedPart(int mode)
{
    platform::ScreenSource &screen = platform::screenSource();
    // Only mode 2 narrows to the screen; the window and area modes, and any unknown mode, get the
    // whole desktop.
    return mode == 2 ? screen.screenRect() : screen.desktop();
}

} // namespace imaging
