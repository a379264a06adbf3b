#include "zbutton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <utility>

namespace {

constexpr int kTwipsPerPixel = 15;
// Corners are 3 x 3 pixels; edges are as thick.
constexpr int kCornerPixels = 3;
// The caption sits one pixel low at rest and one pixel left while hovered,
// so that pressing a hovered button nudges it right and down.
constexpr int kCaptionShiftTwips = 15;

// Skin picture indexes: 0-7 normal edges and corners, 8-15 hover edges and
// corners (both in slice order), 16-18 the normal, hover and pressed centre.
constexpr int kHoverFrame = 8;
constexpr int kNormalCentre = 16;
constexpr int kHoverCentre = 17;
constexpr int kPressedCentre = 18;
constexpr int kSkinCount = 19;

const std::array<QPixmap, kSkinCount> &skinPictures()
{
    static const std::array<QPixmap, kSkinCount> pictures = [] {
        std::array<QPixmap, kSkinCount> loaded;
        for (int i = 0; i < kSkinCount; ++i)
            loaded[i] = QPixmap(QStringLiteral(":/dovettabutton/skins/zb%1.png").arg(i, 2, 10, QLatin1Char('0')));
        return loaded;
    }();
    return pictures;
}

int buttonCode(Qt::MouseButtons buttons)
{
    int code = 0;
    if (buttons & Qt::LeftButton)
        code |= ZButton::LeftButton;
    if (buttons & Qt::RightButton)
        code |= ZButton::RightButton;
    if (buttons & Qt::MiddleButton)
        code |= ZButton::MiddleButton;
    return code;
}

int shiftCode(Qt::KeyboardModifiers modifiers)
{
    int code = 0;
    if (modifiers & Qt::ShiftModifier)
        code |= ZButton::ShiftMask;
    if (modifiers & Qt::ControlModifier)
        code |= ZButton::CtrlMask;
    if (modifiers & Qt::AltModifier)
        code |= ZButton::AltMask;
    return code;
}

int toTwips(double pixels) { return int(std::lround(pixels * kTwipsPerPixel)); }
int toPixels(double twips) { return int(std::lround(twips / kTwipsPerPixel)); }

} // namespace

ZButton::ZButton(QWidget *parent)
    : QWidget(parent)
{
    // Hover follows the pointer without a button held down.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(1200 / kTwipsPerPixel, 375 / kTwipsPerPixel);
    placeCaption();
}

ZButton::~ZButton() = default;

QString ZButton::caption() const { return m_caption; }

void ZButton::setCaption(const QString &text)
{
    m_caption = text;
    placeCaption();
    update();
}

QColor ZButton::foreColor() const { return m_foreColor; }

void ZButton::setForeColor(const QColor &color)
{
    m_foreColor = color;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::ButtonText, color);
    setPalette(pal);
    update();
}

QColor ZButton::backColor() const { return m_backColor; }

void ZButton::setBackColor(const QColor &color)
{
    m_backColor = color;
    update();
}

QString ZButton::toolTipText() const { return toolTip(); }
void ZButton::setToolTipText(const QString &text) { setToolTip(text); }

ZButton::Look ZButton::look() const { return m_look; }

ZButton::SliceRects ZButton::sliceLayout(int width, int height, int cornerWidth, int cornerHeight)
{
    const int c = cornerWidth;
    const int r = cornerHeight;
    const int innerWidth = width - 2 * c;
    const int innerHeight = height - 2 * r;
    SliceRects s;
    s[LeftEdge] = QRect(0, r, c, innerHeight);
    s[RightEdge] = QRect(width - c, r, c, innerHeight);
    s[TopEdge] = QRect(c, 0, innerWidth, r);
    s[BottomEdge] = QRect(c, height - r, innerWidth, r);
    s[TopLeft] = QRect(0, 0, c, r);
    s[BottomLeft] = QRect(0, height - r, c, r);
    s[TopRight] = QRect(width - c, 0, c, r);
    s[BottomRight] = QRect(width - c, height - r, c, r);
    s[Centre] = QRect(c, r, innerWidth, innerHeight);
    return s;
}

ZButton::SliceRects ZButton::sliceRectsTwips() const
{
    const int corner = kCornerPixels * kTwipsPerPixel;
    return sliceLayout(width() * kTwipsPerPixel, height() * kTwipsPerPixel, corner, corner);
}

QRect ZButton::captionRect() const { return m_captionRect; }

QSize ZButton::sizeHint() const
{
    const int textWidth = fontMetrics().horizontalAdvance(m_caption);
    return QSize(qMax(1200 / kTwipsPerPixel, textWidth + 4 * kCornerPixels), 375 / kTwipsPerPixel);
}

void ZButton::setLook(Look look)
{
    if (m_look == look)
        return;
    m_look = look;
    placeCaption();
    update();
}

void ZButton::placeCaption()
{
    // The caption is measured like a label that sizes itself to its text and
    // centred in twips, as stored forms expect.
    const QFontMetrics fm = fontMetrics();
    const double labelWidth = toTwips(fm.horizontalAdvance(m_caption));
    const double labelHeight = toTwips(fm.height());
    const double controlWidth = toTwips(width());
    const double controlHeight = toTwips(height());
    double top = (controlHeight - labelHeight) / 2;
    double left = (controlWidth - labelWidth) / 2;
    if (m_look == Look::Hover)
        left -= kCaptionShiftTwips;
    else
        top += kCaptionShiftTwips;
    m_captionRect = QRect(toPixels(left), toPixels(top), fm.horizontalAdvance(m_caption), fm.height());
}

void ZButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_backColor);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    const auto &skins = skinPictures();
    const int frame = m_look == Look::Hover ? kHoverFrame : 0;
    const int centre = m_look == Look::Hover ? kHoverCentre
                       : m_look == Look::Pressed ? kPressedCentre
                                                 : kNormalCentre;
    const SliceRects slices = sliceLayout(width(), height(), kCornerPixels, kCornerPixels);
    for (int i = 0; i < 8; ++i) {
        if (!slices[i].isEmpty())
            p.drawPixmap(slices[i], skins[frame + i]);
    }
    if (!slices[Centre].isEmpty())
        p.drawPixmap(slices[Centre], skins[centre]);

    if (!m_caption.isEmpty()) {
        p.setPen(m_foreColor);
        p.setFont(font());
        p.drawText(m_captionRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_caption);
    }
}

void ZButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCaption();
}

void ZButton::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        placeCaption();
}

void ZButton::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // Another widget holding the mouse (a menu, a drag) keeps its claim.
    if (QWidget::mouseGrabber() == nullptr && QApplication::mouseButtons() == Qt::NoButton)
        setLook(Look::Hover);
}

void ZButton::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setLook(Look::Normal);
}

void ZButton::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    const bool inside = rect().contains(pos.toPoint());
    if (!inside)
        setLook(Look::Normal);
    else if (m_look == Look::Normal && event->buttons() == Qt::NoButton)
        setLook(Look::Hover);
    emit MouseMove(buttonCode(event->buttons()), shiftCode(event->modifiers()), toTwips(pos.x()), toTwips(pos.y()));
}

void ZButton::mousePressEvent(QMouseEvent *event)
{
    setLook(Look::Pressed);
    // Hosts often act at once (a dialog, a long query): show the pressed face first.
    repaint();
    const QPointF pos = event->position();
    emit MouseDown(buttonCode(event->button()), shiftCode(event->modifiers()), toTwips(pos.x()), toTwips(pos.y()));
}

void ZButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click shows the pressed face but raises no
    // MouseDown: hosts act on MouseDown, so a quick double click on a key
    // acts once.
    setLook(Look::Pressed);
    m_secondPress = true;
    event->accept();
}

void ZButton::mouseReleaseEvent(QMouseEvent *event)
{
    const bool secondPress = std::exchange(m_secondPress, false);
    const QPointF pos = event->position();
    const bool inside = rect().contains(pos.toPoint());
    // A release away from the button leaves it at rest rather than lit.
    setLook(inside ? Look::Hover : Look::Normal);
    emit MouseUp(buttonCode(event->button()), shiftCode(event->modifiers()), toTwips(pos.x()), toTwips(pos.y()));
    if (inside && event->button() == Qt::LeftButton && !secondPress)
        emit Click();
}
