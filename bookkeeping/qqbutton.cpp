/*
 * Draws a push button from a small generated 45 by 20 skin, one per state, stretched over the
 * widget in nine slices, with an optional caption and picture laid out on top. The number PrintB
 * stores picks the skin: 0 disabled, 1 normal, 2 hovered, 3 pressed, and PrintB turns a request
 * for 1 into 0 while the widget is disabled. Mouse, enter, leave and enabled-change events move
 * between these states and repaint. Mouse events are also passed on as signals carrying button and
 * modifier codes and the position in twips. Click comes from a left press released inside, or from
 * Enter or the Alt shortcut while m_leftDown holds.
 */
#include "qqbutton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>

namespace finance {

namespace {

constexpr int kSkinW = 45, kSkinH = 20;

QColor mix(const QColor &a, const QColor &b, double t)
{
    // Blends each channel in a straight line: t of 0 gives a, and t of 1 gives b.
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

// Draws in layers, each overwriting the one before: the gradient, the inner light lines, the
// disabled rings, the outer frame, and last the four corner pixels.
QImage makeSkin(int state)
{
    QImage img(kSkinW, kSkinH, QImage::Format_RGB32);
    struct Look { QColor top, bottom, topLine, bottomLine, frame, right; };
    Look l;
    switch (state) {
    case 2: l = {QColor("#F2F9FF"), QColor("#B8E0FF"), Qt::white, QColor("#CEF7FF"), QColor("#2360B1"), QColor("#2767B7")}; break;
    case 3: l = {QColor("#9AC8EF"), QColor("#CAEBFD"), QColor("#CCF4FC"), QColor("#D1F6FC"), QColor("#2360B1"), QColor("#2665B6")}; break;
    case 0: l = {QColor("#ECF7FF"), QColor("#9ED2FF"), Qt::white, QColor("#BAF4FF"), QColor("#336BA4"), QColor("#346EAB")}; break;
    default: l = {QColor("#ECF7FF"), QColor("#9ED2FF"), Qt::white, QColor("#BAF4FF"), QColor("#2360B1"), QColor("#2665B6")}; break;
    }
    for (int y = 0; y < kSkinH; ++y) {
        // Row y takes t = (y - 1) / 17, so row 1 is exactly the top colour and row 18 exactly the
        // bottom colour. Rows 0 and 19 fall outside 0..1, but the frame drawn later covers them.
        const QColor g = mix(l.top, l.bottom, double(y - 1) / (kSkinH - 3));
        for (int x = 0; x < kSkinW; ++x)
            img.setPixelColor(x, y, g);
    }
    for (int x = 1; x < kSkinW - 1; ++x) {
        img.setPixelColor(x, 1, l.topLine);
        img.setPixelColor(x, kSkinH - 2, l.bottomLine);
    }
    for (int y = 2; y < kSkinH - 2; ++y) {
        img.setPixelColor(1, y, QColor("#DFF6FF"));
        img.setPixelColor(kSkinW - 2, y, QColor("#DFF6FF"));
    }
    // Drawn after the light lines, so the rings replace them on rows 1, 2, 17 and 18 and on
    // columns 1, 2, 42 and 43.
    if (state == 0) {
        // The disabled look: a yellow ring and an orange ring inside the frame.
        for (int x = 1; x < kSkinW - 1; ++x) {
            img.setPixelColor(x, 1, QColor("#FFE762"));
            img.setPixelColor(x, kSkinH - 2, QColor("#FFE762"));
            img.setPixelColor(x, 2, QColor("#FBB833"));
            img.setPixelColor(x, kSkinH - 3, QColor("#EBB133"));
        }
        for (int y = 1; y < kSkinH - 1; ++y) {
            img.setPixelColor(1, y, QColor("#FFE762"));
            img.setPixelColor(kSkinW - 2, y, QColor("#FFE762"));
            if (y > 1 && y < kSkinH - 2) {
                const QColor o = mix(QColor("#FBB833"), QColor("#EBB133"), double(y) / kSkinH);
                img.setPixelColor(2, y, o);
                img.setPixelColor(kSkinW - 3, y, o);
            }
        }
    }
    for (int x = 0; x < kSkinW; ++x) {
        img.setPixelColor(x, 0, l.frame);
        img.setPixelColor(x, kSkinH - 1, l.frame);
    }
    for (int y = 0; y < kSkinH; ++y) {
        img.setPixelColor(0, y, state == 0 ? QColor("#3169A6") : l.frame);
        img.setPixelColor(kSkinW - 1, y, l.right);
    }
    // Set after the frame, so the frame's outermost corner pixels show white instead of the frame
    // colour.
    for (QPoint p : {QPoint(0, 0), QPoint(kSkinW - 1, 0), QPoint(0, kSkinH - 1), QPoint(kSkinW - 1, kSkinH - 1)})
        img.setPixelColor(p, Qt::white);
    return img;
}

// Twips of the skin pieces, in pixels of the 45 x 20 skin.
constexpr int kCorner = 3; // 45 twips

} // namespace

const QImage &QQButton::skin(int state)
{
    // Built once on the first call and shared by every button. qBound sends any state below 0 to
    // the disabled skin and any state above 3 to the pressed one.
    static const QImage skins[4] = {makeSkin(0), makeSkin(1), makeSkin(2), makeSkin(3)};
    return skins[qBound(0, state, 3)];
}

QQButton::QQButton(const QString &caption, QWidget *parent)
    : QWidget(parent), m_caption(caption)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Gives the button its first skin before any event arrives.
    PrintB(1);
}

QSize QQButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // A caption 40 pixels wide gives max(91, 64) = 91, and one 100 pixels wide gives 124. Style 1
    // stacks the picture over the caption and adds its height; the other styles add its width plus
    // an 8 pixel gap.
    int w = std::max(91, fm.horizontalAdvance(m_caption) + 24);
    int h = std::max(25, fm.height() + 10);
    if (!m_picture.isNull()) {
        if (m_style == 1)
            h += m_picture.height();
        else
            w += m_picture.width() + 8;
    }
    return QSize(w, h);
}

void QQButton::setCaption(const QString &caption)
{
    m_caption = caption;
    updateGeometry();
    PrintB(1);
}

void QQButton::setStyle(int style)
{
    m_style = style;
    PrintB(1);
}

void QQButton::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    updateGeometry();
    PrintB(1);
}

void QQButton::setEnabledState(bool enabled)
{
    setEnabled(enabled);
    PrintB(1);
}

void QQButton::setKeys(const QString &keys)
{
    // Only the first character, uppercased, becomes an Alt+letter shortcut. The old shortcut is
    // released first, so only one key is held at a time, and empty keys leave the id at 0.
    m_keys = keys.left(1).toUpper();
    if (m_shortcutId)
        releaseShortcut(m_shortcutId);
    m_shortcutId = m_keys.isEmpty() ? 0 : grabShortcut(QKeySequence(QStringLiteral("Alt+") + m_keys));
}

void QQButton::PrintB(int state)
{
    // update only schedules a repaint, so several calls in a row paint once.
    m_state = (state == 1 && !isEnabled()) ? 0 : state;
    update();
}

void QQButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QImage &s = skin(m_state);
    // The 3 by 3 corners are copied one to one, so frame and corners keep their size at any button
    // size. The edges stretch along one axis and the centre along both, with smoothing off so the
    // stretched pixels stay sharp.
    const int W = width(), H = height(), c = kCorner;
    const int sw = s.width(), sh = s.height();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Nine pieces: corners as they are, edges and centre stretched.
    p.drawImage(QRect(0, 0, c, c), s, QRect(0, 0, c, c));
    p.drawImage(QRect(W - c, 0, c, c), s, QRect(sw - c, 0, c, c));
    p.drawImage(QRect(W - c, H - c, c, c), s, QRect(sw - c, sh - c, c, c));
    p.drawImage(QRect(0, H - c, c, c), s, QRect(0, sh - c, c, c));
    p.drawImage(QRect(c, 0, W - 2 * c, c), s, QRect(c, 0, sw - 2 * c, c));
    p.drawImage(QRect(W - c, c, c, H - 2 * c), s, QRect(sw - c, c, c, sh - 2 * c));
    p.drawImage(QRect(0, c, c, H - 2 * c), s, QRect(0, c, c, sh - 2 * c));
    p.drawImage(QRect(c, H - c, W - 2 * c, c), s, QRect(c, sh - c, sw - 2 * c, c));
    p.drawImage(QRect(c, c, W - 2 * c, H - 2 * c), s, QRect(c, c, sw - 2 * c, sh - 2 * c));

    const bool hasIcon = !m_picture.isNull();
    if (m_caption.isEmpty() && !hasIcon)
        return;
    const QFontMetrics fm(font());
    const int tw = fm.horizontalAdvance(m_caption), th = fm.height();
    const int iw = m_picture.width(), ih = m_picture.height();
    int x = 0, y = 0;
    if (!hasIcon) {
        x = (W - tw) / 2;
        y = (H - th) / 2;
    } else if (m_caption.isEmpty()) {
        p.drawPixmap((W - iw) / 2, (H - ih) / 2, m_picture);
        return;
    } else if (m_style == 0) {
        p.drawPixmap((W - iw - tw) / 3, (H - ih) / 2, m_picture);
        x = iw + (W - iw - tw) * 2 / 3;
        y = (H - th) / 2;
    } else if (m_style == 1) {
        // The same three-way split is used vertically, with the picture above the caption.
        p.drawPixmap((W - iw) / 2, (H - ih - th) / 3, m_picture);
        x = (W - tw) / 2;
        y = ih + (H - th - ih) * 2 / 3;
    } else {
        return;
    }
    p.setFont(font());
    const QRect r(x, y, tw + 2, th);
    if (isEnabled()) {
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop, m_caption);
    } else {
        // Drawing white one pixel down and right under grey text gives an engraved look.
        p.setPen(Qt::white); // engraved: white shifted under grey
        p.drawText(r.translated(1, 1), Qt::AlignLeft | Qt::AlignTop, m_caption);
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop, m_caption);
    }
}

namespace {
// Button codes 1, 2 and 4 and the shift bits 1, 2 and 4 combine by sum; for example, Ctrl+Alt
// gives 6.
int buttonCode(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}
int shiftCode(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}
} // namespace

void QQButton::mousePressEvent(QMouseEvent *e)
{
    // Scales the position at 15 twips per pixel, so a press at (10, 4) reports (150, 60).
    const QPointF tw = e->position() * 15;
    emit MouseDown(buttonCode(e->button()), shiftCode(e->modifiers()), tw.x(), tw.y());
    if (e->button() == Qt::LeftButton) {
        m_leftDown = true;
        m_pressInside = true;
        PrintB(3);
    } else {
        // A press of any other button stops the tracking of the left press, so the next left
        // release does not click.
        m_leftDown = false;
        m_pressInside = false;
    }
}

void QQButton::mouseReleaseEvent(QMouseEvent *e)
{
    const QPointF tw = e->position() * 15;
    emit MouseUp(buttonCode(e->button()), shiftCode(e->modifiers()), tw.x(), tw.y());
    m_hover = false;
    PrintB(1);
    // A click needs a left release inside the widget after a left press inside it, with no other
    // button pressed in between.
    const bool click = e->button() == Qt::LeftButton && m_pressInside && rect().contains(e->position().toPoint());
    m_pressInside = false;
    if (click && m_leftDown)
        emit Click();
}

void QQButton::mouseMoveEvent(QMouseEvent *e)
{
    const QPointF tw = e->position() * 15;
    // For move events Qt reports no single button, so the code here is 0; buttons that are held
    // are not passed on.
    emit MouseMove(buttonCode(e->button()), shiftCode(e->modifiers()), tw.x(), tw.y());
    if (!rect().contains(e->position().toPoint())) {
        // Dragging out of a pressed or hovered button drops it to the normal skin. The normal and
        // disabled skins are left as they are.
        if (m_state != 1 && m_state != 0)
            PrintB(1);
        m_hover = false;
    } else if (!m_hover) {
        m_hover = true;
        // Coming back inside with the left button held shows neither hover nor the pressed skin
        // again.
        if (!(e->buttons() & Qt::LeftButton))
            PrintB(2);
    }
}

void QQButton::enterEvent(QEnterEvent *)
{
    if (!m_hover) {
        m_hover = true;
        PrintB(2);
    }
}

void QQButton::leaveEvent(QEvent *)
{
    m_hover = false;
    PrintB(1);
}

void QQButton::keyPressEvent(QKeyEvent *e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        // Works only while m_leftDown holds, which the last mouse press set: true after a left
        // press, false after any other. Either way the key is consumed.
        if (m_leftDown)
            emit Click();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool QQButton::event(QEvent *e)
{
    // A matching shortcut is consumed even when no Click is emitted, so it never reaches the base
    // class.
    if (e->type() == QEvent::Shortcut && static_cast<QShortcutEvent *>(e)->shortcutId() == m_shortcutId) {
        if (m_leftDown)
            emit Click();
        return true;
    }
    return QWidget::event(e);
}

void QQButton::changeEvent(QEvent *e)
{
    // Enabling or disabling switches between the normal and disabled skins through PrintB's
    // mapping.
    if (e->type() == QEvent::EnabledChange)
        PrintB(1);
    QWidget::changeEvent(e);
}

} // namespace finance
