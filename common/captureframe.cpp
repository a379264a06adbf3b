/*
 * A frameless, translucent, always-on-top tool window that the user drags, or resizes through nine
 * small grip widgets whose mouse events reach it through an event filter. The read-out label in
 * its top-left corner shows the area in screen pixels. A 30 ms timer refreshes it while the frame
 * is shown, and it is also refreshed after drags, resizes and nudges. A double click on the face
 * or on a grip starts leaveArea, which gives the frame to HiddenWindowsWatch and waits for the
 * result. It then emits taken in twips or notTaken, and closes. Closing saves the placement under
 * the constructor's name, and open restores it.
 */
#include "common/captureframe.h"

#include "common/capturewait.h"

#include "common/helpers.h"
#include "common/placement.h"
#include "common/settings.h"

#include "platform/screencapture.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace imaging {

namespace {
// The side length of each square grip.
const int kGrip = 4; // pixels
// How often the read-out looks where the frame stands.
const int kReadoutEveryMs = 30;

// The cursor for grip i, in the order of layoutGrips' positions: corners get diagonal cursors, the
// top and bottom middles vertical, the left and right middles horizontal, and the centre grip 8
// the arrow.
Qt::CursorShape gripCursor(int i)
{
    switch (i) {
    case 0: case 7: return Qt::SizeFDiagCursor;
    case 1: case 6: return Qt::SizeVerCursor;
    case 2: case 5: return Qt::SizeBDiagCursor;
    case 3: case 4: return Qt::SizeHorCursor;
    default: return Qt::ArrowCursor;
    }
}
// A window's rectangle in the screen's pixels as Qt maps it: from its
// monitor's corner, at that monitor's scale. Only where no X server shows
// the window: on a scaled desktop it can be a pixel off what a server shows.
QRect inScreenPixels(const QWidget *w)
{
    const QRect g = w->geometry();
    const QScreen *s = w->screen();
    if (!s)
        return g;
    const QPoint corner = s->geometry().topLeft();
    const qreal f = s->devicePixelRatio();
    // Offsets from the monitor's corner are scaled but the corner is not: on a monitor at (1920,0)
    // with ratio 2, a window at (2020,50) sized 100x80 maps to (2120,100) sized 200x160.
    return QRect(corner + (g.topLeft() - corner) * f, g.size() * f);
}

} // namespace

CaptureFrame::CaptureFrame(Style style, const QString &placementName, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
    , m_style(style)
    , m_name(placementName)
    , m_label(new QLabel(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("屏幕指定区域"));
    // An opacity of 150 out of 255, about 59%.
    setWindowOpacity(150.0 / 255.0);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, mosvel::ColorFromBgr(0xFFC0C0));
    setPalette(pal);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(1, 1);
    m_label->move(0, 0);
    m_label->setStyleSheet(QStringLiteral("color: rgb(255,0,0); background: transparent;"));
    // Presses pass through the label to the frame, so the frame can also be dragged by its corner.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (int i = 0; i < 9; ++i) {
        auto *g = new QWidget(this);
        g->setFixedSize(kGrip, kGrip);
        g->setAutoFillBackground(true);
        QPalette gp = g->palette();
        gp.setColor(QPalette::Window, mosvel::ColorFromBgr(0x800000));
        g->setPalette(gp);
        g->setCursor(gripCursor(i));
        // Grip events go to eventFilter, which finds the grip by comparing pointers.
        g->installEventFilter(this);
        m_grips[i] = g;
    }
    // A starting size in twips, converted to pixels; open may replace it with the stored
    // placement.
    resize(mosvel::TwipsToPixels(4680), mosvel::TwipsToPixels(3090));
    m_readout = new QTimer(this);
    m_readout->setInterval(kReadoutEveryMs);
    connect(m_readout, &QTimer::timeout, this, &CaptureFrame::refreshLabel);
}

void CaptureFrame::open()
{
    // The frame is centred first, so it stays centred when no placement is stored.
    mosvel::CenterForm(this);
    mosvel::RestoreWindowPlacement(this, m_name);
    layoutGrips();
    // Runs before show, so the frame is not yet visible and areaInPixels uses Qt's own mapping for
    // the first text.
    refreshLabel();
    show();
    raise();
    activateWindow();
    setFocus();
}

QString CaptureFrame::labelText() const
{
    return m_label->text();
}

QRect CaptureFrame::areaInPixels() const
{
    // As the server shows it; Qt's own mapping where there is no X server.
    const QRect shown = isVisible() ? platform::windowOnScreen(internalWinId()) : QRect();
    return shown.isNull() ? inScreenPixels(this) : shown;
}

void CaptureFrame::refreshLabel()
{
    const QRect g = areaInPixels();
    const QString text = m_style == Style::Imaging
                             ? QStringLiteral("(%1:%2 %3*%4)").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())
                             : QStringLiteral("(%1:%2)").arg(g.width()).arg(g.height());
    // Unchanged text skips setText and adjustSize, which the 30 ms timer would otherwise repeat
    // each time.
    if (text == m_label->text())
        return;
    m_label->setText(text);
    m_label->adjustSize();
}

void CaptureFrame::layoutGrips()
{
    const int W = width(), H = height();
    // The middle grips sit on the centre line, with halves rounded to even: a width of 101 gives
    // 97/2 = 48.5, which becomes 48.
    const int mx = int(mosvel::roundHalfEven((W - kGrip) / 2.0));
    const int my = int(mosvel::roundHalfEven((H - kGrip) / 2.0));
    const int rx = W - kGrip, by = H - kGrip;
    const QPoint at[9] = {{0, 0}, {mx, 0}, {rx, 0}, {0, my}, {rx, my}, {0, by}, {mx, by}, {rx, by}, {mx, my}};
    for (int i = 0; i < 9; ++i)
        m_grips[i]->move(at[i]);
}

void CaptureFrame::dragGrip(int index, const QPoint &d)
{
    QRect g = geometry();
    // Each change on its own: one that would leave no size is skipped.
    auto setLeft = [&](int dx) { g.moveLeft(g.left() + dx); };
    auto setTop = [&](int dy) { g.moveTop(g.top() + dy); };
    // With width 5, dragging grip 0 ten pixels right moves the left edge by 10 but keeps the width
    // at 5, so the frame slides instead of shrinking.
    auto addWidth = [&](int dw) { if (g.width() + dw > 0) g.setWidth(g.width() + dw); };
    auto addHeight = [&](int dh) { if (g.height() + dh > 0) g.setHeight(g.height() + dh); };
    switch (index) {
    case 0: setLeft(d.x()); setTop(d.y()); addWidth(-d.x()); addHeight(-d.y()); break;
    case 1: setTop(d.y()); addHeight(-d.y()); break;
    case 2: addWidth(d.x()); setTop(d.y()); addHeight(-d.y()); break;
    case 3: setLeft(d.x()); addWidth(-d.x()); break;
    case 4: addWidth(d.x()); break;
    case 5: addWidth(-d.x()); setLeft(d.x()); addHeight(d.y()); break;
    case 6: addHeight(d.y()); break;
    case 7: addWidth(d.x()); addHeight(d.y()); break;
    // The centre grip moves the frame without changing its size.
    case 8: setLeft(d.x()); setTop(d.y()); break;
    }
    setGeometry(g);
    layoutGrips();
    refreshLabel();
}

bool CaptureFrame::eventFilter(QObject *watched, QEvent *event)
{
    int index = -1;
    for (int i = 0; i < 9; ++i)
        if (watched == m_grips[i])
            index = i;
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton) {
            m_dragGrip = index;
            // Only a left press starts a grip drag, but every press on a grip is consumed.
            m_dragStart = e->globalPosition().toPoint();
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        // Resizes only while exactly the left button is held, and only for the grip that was
        // pressed.
        if (m_dragGrip == index && (e->buttons() == Qt::LeftButton)) {
            const QPoint now = e->globalPosition().toPoint();
            dragGrip(index, now - m_dragStart);
            // Each step's delta is measured from the last position, so the geometry follows the
            // pointer step by step.
            m_dragStart = now;
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_dragGrip = -1;
        return true;
    case QEvent::MouseButtonDblClick:
        // A double click on a grip takes the area just as a double click on the face does.
        mouseDoubleClickEvent(static_cast<QMouseEvent *>(event));
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void CaptureFrame::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // escaped is sent before the close that saves the placement and deletes the frame.
        emit escaped();
        close();
        return;
    }
    if (m_style == Style::Imaging) {
        QPoint d;
        switch (event->key()) {
        case Qt::Key_Left: d = {-1, 0}; break;
        case Qt::Key_Up: d = {0, -1}; break;
        case Qt::Key_Right: d = {1, 0}; break;
        case Qt::Key_Down: d = {0, 1}; break;
        default: break;
        }
        if (!d.isNull()) {
            // Moves by one unit of widget coordinates, and refreshes the label at once instead of
            // waiting for the timer.
            move(pos() + d);
            refreshLabel();
            return;
        }
    }
    // Other keys, and the arrow keys in the Snapshot style, go to the base class.
    QWidget::keyPressEvent(event);
}

void CaptureFrame::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_movingFace = true;
        m_dragStart = event->globalPosition().toPoint();
    }
}

void CaptureFrame::mouseMoveEvent(QMouseEvent *event)
{
    if (m_movingFace && (event->buttons() & Qt::LeftButton)) {
        const QPoint now = event->globalPosition().toPoint();
        move(pos() + now - m_dragStart);
        m_dragStart = now;
    }
    // The Snapshot label shows only the size, which a move does not change.
    if (m_style == Style::Imaging)
        refreshLabel();
}

void CaptureFrame::mouseReleaseEvent(QMouseEvent *)
{
    m_movingFace = false;
}

void CaptureFrame::mouseDoubleClickEvent(QMouseEvent *)
{
    // m_leaving stops a second double click from starting another watch.
    if (!m_leaving)
        leaveArea();
}

// The frame takes the area it stands over, as the screen shows it, then goes.
// The capture must not take the frame itself: the area is handed on only
// once the frame is off the screen and the area no longer shows it.
void CaptureFrame::leaveArea()
{
    m_leaving = true;
    // The area is fixed at the moment of the double click; the watch and taken both use this
    // rectangle.
    m_area = areaInPixels();
    auto *watch = new HiddenWindowsWatch(this);
    watch->hideAndWatch({this}, m_area, HiddenWindowsWatch::Face::OwnColour);
    watch->whenGone(
        [this] {
            const int k = mosvel::kTwipsPerPixel;
            // Pixels to twips: an area at (10,20) sized 100x50 becomes (150,300) sized 1500x750.
            emit taken(QRect(m_area.x() * k, m_area.y() * k, m_area.width() * k, m_area.height() * k));
            close();
        },
        [this] {
            emit notTaken();
            close();
        });
}

void CaptureFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutGrips();
}

void CaptureFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QPen(mosvel::ColorFromBgr(0xC00000), 1));
    // Shrunk by one so the 1-pixel pen's right and bottom lines fall inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CaptureFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The timer runs only while the frame is shown; hideEvent stops it.
    m_readout->start();
}

void CaptureFrame::hideEvent(QHideEvent *event)
{
    m_readout->stop();
    QWidget::hideEvent(event);
}

void CaptureFrame::closeEvent(QCloseEvent *event)
{
    // The placement is saved on every close: after Esc, taken or notTaken.
    mosvel::SaveWindowPlacement(this, m_name);
    QWidget::closeEvent(event);
}

} // namespace imaging
