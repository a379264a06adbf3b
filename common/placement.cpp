#include "placement.h"
#include "database.h"
#include "helpers.h"
#include "hubwindows.h"

#include "platform/screencapture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QBoxLayout>
#include <QLayout>
#include <QMainWindow>
#include <QScrollArea>
#include <QPointer>
#include <QList>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <tuple>

namespace mosvel {

namespace {

// Properties a window keeps for the placement rule: the size it had before
// the rule made it smaller, and the size the rule gave it.
constexpr char kSizeBeforePlacement[] = "mosvelSizeBeforePlacement";
constexpr char kPlacedSize[] = "mosvelPlacedSize";
// Set on a window whose contents were put into a scroll area to fit the screen.
constexpr char kContentsScroll[] = "mosvelContentsScroll";

} // namespace

QSize UsersSize(const QWidget *w)
{
    const QVariant before = w->property(kSizeBeforePlacement);
    if (before.isValid() && w->property(kPlacedSize).toSize() == w->size())
        return before.toSize();
    return w->size();
}

int TaskbarHeight()
{
    QScreen *s = QGuiApplication::primaryScreen();
    if (!s)
        return 0;
    const int below = s->geometry().bottom() - s->availableGeometry().bottom();
    return below > 0 ? below * kTwipsPerPixel : 0;
}

QRect StoredCardRect(const QString &stored)
{
    const QStringList p = stored.split(';');
    if (p.size() < 4)
        return QRect();
    auto px = [](const QString &s) { return TwipsToPixels(s.trimmed().toDouble()); };
    const QRect r(px(p[0]), px(p[1]), px(p[2]), px(p[3]));
    return r.isEmpty() ? QRect() : r;
}

// A card that shows (it may stand over a panel's strip, outside the work
// area) stays where it is.
QRect CardAsShown(const QRect &card, const QRect &desk)
{
    QRect r = card;
    const QRect on = card & desk;
    if (on.width() < card.width() / 2) {
        if (r.right() > desk.right())
            r.moveRight(desk.right());
        if (r.left() < desk.left())
            r.moveLeft(desk.left());
    }
    if (on.height() < card.height() / 2) {
        if (r.bottom() > desk.bottom())
            r.moveBottom(desk.bottom());
        if (r.top() < desk.top())
            r.moveTop(desk.top());
    }
    return r;
}

int MonitorHolding(const QRect &rect, const QList<QRect> &monitors)
{
    if (rect.isEmpty())
        return -1;
    int best = -1;
    qint64 bestArea = 0;
    for (int i = 0; i < monitors.size(); ++i) {
        const QRect on = rect & monitors[i];
        const qint64 area = on.isEmpty() ? 0 : qint64(on.width()) * on.height();
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    if (best >= 0)
        return best;
    // Wholly off every monitor: the nearest one.
    qint64 bestDistance = 0;
    const QPoint c = rect.center();
    for (int i = 0; i < monitors.size(); ++i) {
        const QRect &m = monitors[i];
        const QPoint nearest(qBound(m.left(), c.x(), m.right()), qBound(m.top(), c.y(), m.bottom()));
        const QPoint d = c - nearest;
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

QRect CardOnMonitor(const QRect &card, const QRect &monitor, const QList<QRect> &monitors)
{
    if (card.isEmpty())
        return QRect();
    const int holding = MonitorHolding(card, monitors);
    if (holding >= 0 && monitors[holding] != monitor)
        return QRect();
    return CardAsShown(card, monitor);
}

namespace {

// Room kept between the card and a window beside it, where there is room.
constexpr int kCardGap = 8;
// The right end of a title bar: the close, maximise and minimise buttons.
constexpr int kTitleEndWidth = 90;
constexpr int kTitleHeight = 32;
// What a window manager's frame adds, where it cannot say: a guess on the
// large side, so a window placed by it does not reach under the card.
const QMargins kGuessedFrame(4, 30, 4, 4);


// A start of an extent moved so the extent lies within [low, high]. An
// extent longer than that keeps its start on the screen (a title bar), or,
// with `keepEnd`, its end (the close button at a title bar's right end).
// Only a window that cannot scroll its contents is ever longer than the
// screen (see SmallestFitting).
int KeptWithin(int start, int extent, int low, int high, bool keepEnd = false)
{
    if (extent > high - low + 1)
        return keepEnd ? high - extent + 1 : low;
    return qBound(low, start, high - extent + 1);
}

QRect KeptOnDesk(const QPoint &at, const QSize &size, const QRect &desk)
{
    return QRect(KeptWithin(at.x(), size.width(), desk.left(), desk.right(), true),
                 KeptWithin(at.y(), size.height(), desk.top(), desk.bottom()), size.width(), size.height());
}

qint64 AreaOf(const QRect &r)
{
    return r.isEmpty() ? 0 : qint64(r.width()) * r.height();
}

// The free parts of the work area on each side of the card's keep-out
// rectangle: left, right, above, below.
QList<QRect> SidesOfCard(const QRect &keepOut, const QRect &desk)
{
    return {
        QRect(QPoint(desk.left(), desk.top()), QPoint(keepOut.left() - 1, desk.bottom())),
        QRect(QPoint(keepOut.right() + 1, desk.top()), QPoint(desk.right(), desk.bottom())),
        QRect(QPoint(desk.left(), desk.top()), QPoint(desk.right(), keepOut.top() - 1)),
        QRect(QPoint(desk.left(), keepOut.bottom() + 1), QPoint(desk.right(), desk.bottom())),
    };
}

QRect KeepOutOf(const QRect &card, const QRect &desk, int gap = kCardGap)
{
    return CardAsShown(card, desk).adjusted(-gap, -gap, gap, gap);
}

// A window of this size beside, above or below the card, or against a screen
// edge, each kept on the screen.
QList<QRect> PlacesAround(const QPoint &from, const QSize &size, const QRect &keepOut, const QRect &desk)
{
    const int w = size.width();
    const int h = size.height();
    const int xs[] = {from.x(), keepOut.left() - w, keepOut.right() + 1, desk.left(), desk.right() - w + 1};
    const int ys[] = {from.y(), keepOut.top() - h, keepOut.bottom() + 1, desk.top(), desk.bottom() - h + 1};
    QList<QRect> places;
    for (int x : xs)
        for (int y : ys)
            places << KeptOnDesk(QPoint(x, y), size, desk);
    return places;
}

// The place clear of the keep-out rectangle and on the screen that takes
// the least off the window's size, then moves it least; null when none. The
// window may be made as small as a side of the card, down to its minimum. A
// window wider (or taller) than the work area still goes above or below the
// card (beside it), its title bar kept on the screen.
QRect BestClearPlace(const QRect &window, const QSize &minimum, const QRect &keepOut, const QRect &desk)
{
    QList<QSize> sizes{window.size()};
    for (const QRect &side : SidesOfCard(keepOut, desk)) {
        if (side.isEmpty())
            continue;
        const QSize size(qMax(minimum.width(), qMin(window.width(), side.width())),
                         qMax(minimum.height(), qMin(window.height(), side.height())));
        if (!sizes.contains(size))
            sizes << size;
    }
    QRect best;
    std::pair<qint64, int> bestScore;
    for (const QSize &size : sizes) {
        for (const QRect &place : PlacesAround(window.topLeft(), size, keepOut, desk)) {
            if (place.intersects(keepOut))
                continue;
            const std::pair<qint64, int> score{AreaOf(window) - AreaOf(place),
                                               (place.topLeft() - window.topLeft()).manhattanLength()};
            if (best.isNull() || score < bestScore) {
                best = place;
                bestScore = score;
            }
        }
    }
    return best;
}

// A window no side of the card holds, at its own size: its close button
// clear of the card where it can be, then the least of it under the card,
// then the shortest move.
QRect LeastUnderCard(const QRect &window, const QRect &keepOut, const QRect &desk)
{
    QRect best;
    std::tuple<bool, qint64, int> bestScore;
    for (const QRect &place : PlacesAround(window.topLeft(), window.size(), keepOut, desk)) {
        const int endWidth = qMin(place.width(), kTitleEndWidth);
        const QRect titleEnd(place.right() - endWidth + 1, place.top(), endWidth, qMin(place.height(), kTitleHeight));
        const std::tuple<bool, qint64, int> score{titleEnd.intersects(keepOut), AreaOf(place & keepOut),
                                                  (place.topLeft() - window.topLeft()).manhattanLength()};
        if (best.isNull() || score < bestScore) {
            best = place;
            bestScore = score;
        }
    }
    return best;
}

} // namespace

QRect ClearOfCard(const QRect &window, const QSize &minimum, const QRect &card, const QRect &desk)
{
    if (card.isEmpty() || window.isEmpty() || desk.isEmpty())
        return window;
    if (!window.intersects(KeepOutOf(card, desk)))
        return window;
    // With a gap where the room allows; a side with just the window's room
    // holds it too.
    for (int gap : {kCardGap, 0}) {
        const QRect place = BestClearPlace(window, minimum, KeepOutOf(card, desk, gap), desk);
        if (!place.isNull())
            return place;
    }
    return LeastUnderCard(window, KeepOutOf(card, desk, 0), desk);
}

QRect PlaceFrame(const QRect &window, const QSize &minimum, const QRect &card, const QRect &desk)
{
    if (window.isEmpty() || desk.isEmpty())
        return window;
    // Inside the work area first, no smaller than its minimum.
    const QSize size = window.size().boundedTo(desk.size()).expandedTo(minimum);
    return ClearOfCard(KeptOnDesk(window.topLeft(), size, desk), minimum, card, desk);
}

QRect PlaceWindow(const QRect &client, const QSize &minimum, const QMargins &frame, const QRect &card,
                  const QRect &desk)
{
    const QSize extra(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QRect place = PlaceFrame(client.marginsAdded(frame), minimum + extra, card, desk);
    return place.marginsRemoved(frame);
}

QRect MaximisedFrame(const QRect &card, const QRect &desk, const QSize &minimum)
{
    if (card.isEmpty() || desk.isEmpty())
        return desk;
    const QRect keepOut = KeepOutOf(card, desk);
    if (!keepOut.intersects(desk))
        return desk;
    QRect best;
    for (const QRect &side : SidesOfCard(keepOut, desk)) {
        const QRect free = side & desk;
        if (free.width() >= minimum.width() && free.height() >= minimum.height() && AreaOf(free) > AreaOf(best))
            best = free;
    }
    // No side holds the window: the whole work area, as any maximised window
    // under a card that stays on top; never a frame past its edge.
    return best.isEmpty() ? desk : best;
}

namespace {

// The hub's stored card, read quietly from the shared database: a program
// working on a database of its own, or none, places its windows all the same.
QRect StoredHubCard()
{
    const Connection c = OpenConnection(SharedDb(), true);
    if (!c)
        return QRect();
    const platform::sql::Result r =
        c->exec(QStringLiteral("SELECT Con FROM 参数 WHERE Var=? LIMIT 1"), {QStringLiteral("窗口参数：主窗口")});
    if (!r.ok || r.rows.isEmpty())
        return QRect();
    return StoredCardRect(r.rows.first().value(0).toString());
}

} // namespace

QRect MonitorScale::devicePixels() const
{
    return QRect(geometry.topLeft(), (QSizeF(geometry.size()) * ratio).toSize());
}

QList<MonitorScale> DesktopMonitors()
{
    QList<MonitorScale> out;
    for (const QScreen *s : QGuiApplication::screens())
        out << MonitorScale{s->geometry(), s->devicePixelRatio()};
    return out;
}

QRect FromDevicePixels(const QRect &rect, const QList<MonitorScale> &monitors)
{
    QList<QRect> pixels;
    int holding = -1;
    for (int i = 0; i < monitors.size(); ++i) {
        pixels << monitors[i].devicePixels();
        if (holding < 0 && pixels[i].contains(rect.center()))
            holding = i;
    }
    if (holding < 0)
        holding = MonitorHolding(rect, pixels);
    if (holding < 0)
        return rect;
    const MonitorScale &m = monitors[holding];
    const QPoint origin = m.geometry.topLeft();
    const QPointF at = origin + QPointF(rect.topLeft() - origin) / m.ratio;
    return QRect(at.toPoint(), (QSizeF(rect.size()) / m.ratio).toSize());
}

QRect HubCardRect()
{
    // The window system tells where the card shows in its own pixels.
    const QRect shown = platform::shownWindowWithTitle(kHubCardTitle);
    if (!shown.isEmpty())
        return FromDevicePixels(shown, DesktopMonitors());
    return StoredHubCard();
}

namespace {

QList<QRect> MonitorRects()
{
    QList<QRect> rects;
    for (const QScreen *s : QGuiApplication::screens())
        rects << s->geometry();
    return rects;
}

// The screen (monitor) a rectangle of the desktop stands on.
QScreen *ScreenHolding(const QRect &rect)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    const int i = MonitorHolding(rect, MonitorRects());
    return i >= 0 && i < screens.size() ? screens[i] : QGuiApplication::primaryScreen();
}

// The card as it shows on the window's screen (docked at a screen edge, it
// slides in up to that edge, over a panel that may stand there); null when
// it stands on another monitor.
QRect CardOnScreen(const QScreen *screen)
{
    return CardOnMonitor(HubCardRect(), screen->geometry(), MonitorRects());
}

} // namespace

namespace {

// What the window manager's frame adds on each side of a window: as it
// framed a shown window, as it says it will frame one about to show, or a
// guess where it cannot say.
QMargins FrameMarginsOf(QWidget *window)
{
    if (window->isVisible() && window->frameGeometry() != window->geometry())
        return QMargins(window->geometry().left() - window->frameGeometry().left(),
                        window->geometry().top() - window->frameGeometry().top(),
                        window->frameGeometry().right() - window->geometry().right(),
                        window->frameGeometry().bottom() - window->geometry().bottom());
    if (window->testAttribute(Qt::WA_WState_Created)) {
        bool known = false;
        const QMargins m = platform::windowFrameExtents(window->winId(), &known);
        if (known)
            return m;
    }
    return kGuessedFrame;
}

// The smallest size a window's controls allow: a fixed window's own size; a
// laid-out window's layout minimum (or a larger one it declares); a window
// whose controls stand where it put them, the minimum it declares, or, with
// none, the size it has (nothing says which of its controls could be cut).
QSize SmallestSize(const QWidget *window)
{
    if (window->minimumSize() == window->maximumSize())
        return window->size();
    if (window->layout())
        return window->minimumSize().expandedTo(window->minimumSizeHint());
    if (!window->minimumSize().isEmpty())
        return window->minimumSize();
    return window->size();
}

QScrollArea *FittingScroller(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("mosvelFitScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The contents take the whole room, and scroll only along the side where
    // the room is less than their controls need.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

// The contents of a window whose controls need more room than the work area
// go into a scroll area, once: the window then fits the screen at any size
// and its controls keep their sizes and places, the rest reached by
// scrolling. Where the room suffices the scroll area shows no bar and looks
// as the window always did. A main window's central part moves (its menus
// and bars stay); any other window's layout moves whole. A window whose
// controls stand where its own code puts them has nothing to move; false.
// The window keeps as its smallest size what its controls need, as far as
// `room` (the inside the work area leaves) holds it: it is narrowed to the
// screen, never squeezed beside the card to a sliver that shows nothing.
bool ScrollContentsToFit(QWidget *window, const QSize &room)
{
    if (window->property(kContentsScroll).toBool() || window->minimumSize() == window->maximumSize())
        return false;
    const QSize need = SmallestSize(window);
    if (auto *main = qobject_cast<QMainWindow *>(window)) {
        if (!main->centralWidget())
            return false;
        QWidget *central = main->takeCentralWidget();
        QScrollArea *scroll = FittingScroller(main);
        scroll->setWidget(central);
        main->setCentralWidget(scroll);
        central->show();
        scroll->show();
    } else if (QLayout *layout = window->layout()) {
        auto *inside = new QWidget;
        inside->setObjectName(QStringLiteral("mosvelFitContents"));
        // A minimum the window declares goes with the controls it was set
        // for; the window keeps only as much of it as the screen holds.
        inside->setMinimumSize(window->minimumSize());
        window->setMinimumSize(0, 0);
        inside->setLayout(layout); // takes the layout and its controls off the window
        QScrollArea *scroll = FittingScroller(window);
        scroll->setWidget(inside);
        auto *outer = new QVBoxLayout(window);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(scroll);
        inside->show();
        scroll->show();
    } else {
        return false;
    }
    window->setProperty(kContentsScroll, true);
    window->setMinimumSize(need.boundedTo(room));
    if (QLayout *layout = window->layout())
        layout->activate();
    return true;
}

// The smallest inside a window's controls allow, once a window whose
// controls need more than the work area `desk` (with the window manager's
// frame) has had its contents put into a scroll area where it can.
QSize SmallestFitting(QWidget *window, const QMargins &frame, const QRect &desk)
{
    const QSize smallest = SmallestSize(window);
    const QSize smallestFrame = smallest.grownBy(frame);
    if (smallestFrame.width() <= desk.width() && smallestFrame.height() <= desk.height())
        return smallest;
    const QSize room = desk.size().shrunkBy(frame);
    return ScrollContentsToFit(window, room) ? SmallestSize(window) : smallest;
}

// The window a window belongs to: its parent's, or the one it is kept above.
QWidget *OwnerOf(const QWidget *window)
{
    if (QWidget *parent = window->parentWidget())
        return parent->window();
    const QWindow *handle = window->windowHandle();
    const QWindow *owner = handle ? handle->transientParent() : nullptr;
    if (!owner)
        return nullptr;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (w->windowHandle() == owner)
            return w;
    return nullptr;
}

// A window without an owner belongs with the program's other windows: the
// active one, else one that shows, else one put somewhere while it hides (a
// list that hides while its editor is open); nullptr when there is none.
QWidget *ProgramWindowBeside(const QWidget *window)
{
    auto counts = [window](const QWidget *w) {
        if (!w || w == window || !w->isWindow() || IsTrayIconWindow(w) || w->testAttribute(Qt::WA_DontShowOnScreen))
            return false;
        const Qt::WindowType type = w->windowType();
        return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop && type != Qt::SplashScreen;
    };
    if (QWidget *active = QApplication::activeWindow(); counts(active))
        return active;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (counts(w) && w->isVisible())
            return w;
    for (QWidget *w : windows)
        if (counts(w) && (w->testAttribute(Qt::WA_Moved) || w->property("mosvelPlaced").toBool()))
            return w;
    return nullptr;
}

// The monitor a window opens on: where it stands when it is shown or was
// put somewhere (by its program or a stored placement); else its owner's,
// shown or hidden (an editor opens where its list is, also while the list
// hides); else the program's other windows' (ProgramWindowBeside: the hub's
// own windows and file dialogs stand with the card); else the card's (a
// tool's window with no kept place); else the primary one.
QScreen *ScreenToOpenOn(QWidget *window, bool placed)
{
    if (window->isVisible() && window->frameGeometry() != window->geometry())
        return ScreenHolding(window->frameGeometry());
    if (placed)
        return ScreenHolding(QRect(window->pos(), window->size()));
    if (const QWidget *owner = OwnerOf(window))
        return ScreenHolding(owner->frameGeometry());
    if (const QWidget *main = ProgramWindowBeside(window))
        return ScreenHolding(main->frameGeometry());
    const QRect card = HubCardRect();
    return card.isEmpty() ? QGuiApplication::primaryScreen() : ScreenHolding(card);
}

// Where a window's frame would open: where the program or its stored
// placement put it; else over the middle of its owner when the owner shows
// on the screen; else in the middle of the work area.
QRect IntendedFrame(QWidget *window, const QMargins &margins, const QRect &desk, bool placedBefore)
{
    // A window's position is its frame's (QWidget::move), also before the
    // window manager has framed it.
    QRect frame(window->pos(), window->size().grownBy(margins));
    if (window->testAttribute(Qt::WA_Moved) || placedBefore)
        return frame;
    const QWidget *owner = OwnerOf(window);
    const QRect ownerFrame = owner && owner->isVisible() ? owner->frameGeometry() : QRect();
    frame.moveCenter(!ownerFrame.isEmpty() && desk.contains(ownerFrame.center()) ? ownerFrame.center() : desk.center());
    return frame;
}

// The window's inside set where the rule puts it. A size the rule took off
// is remembered, so the placement stored when the window closes keeps the
// size the user gave it, not one a small screen forced (SaveWindowPlacement).
void MoveAndSize(QWidget *window, const QRect &client)
{
    const bool sizeGiven = window->testAttribute(Qt::WA_Resized);
    const QSize before = window->size();
    if (client.size() != before) {
        // Made smaller again before the user resized it: the size to keep
        // is still the one from before the first time.
        const bool placedSizeStill = window->property(kPlacedSize).toSize() == before;
        const bool smaller = client.width() < before.width() || client.height() < before.height();
        if (!placedSizeStill)
            window->setProperty(kSizeBeforePlacement, smaller ? QVariant(before) : QVariant());
        window->setProperty(kPlacedSize, client.size());
    }
    // The inside, not the frame: Qt then asks the window manager to keep
    // the inside where it is put, and the frame goes around it.
    if (client != window->geometry())
        window->setGeometry(client);
    if (client.size() == before)
        window->setAttribute(Qt::WA_Resized, sizeGiven);
}

// Places a window by the rule: as it shows, or, shown already, again.
void Place(QWidget *window, bool showing)
{
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const bool placedBefore = window->property("mosvelPlaced").toBool();
    QScreen *s = ScreenToOpenOn(window, window->testAttribute(Qt::WA_Moved) || placedBefore);
    if (!s)
        return;
    const QRect desk = s->availableGeometry();
    window->setProperty("mosvelPlaced", true);
    const QMargins margins = FrameMarginsOf(window);
    const QSize smallest = SmallestFitting(window, margins, desk);
    const bool framed = !showing && window->frameGeometry() != window->geometry();
    const QRect frame = framed ? window->frameGeometry() : IntendedFrame(window, margins, desk, placedBefore);
    const QRect client = PlaceWindow(frame.marginsRemoved(margins), smallest, margins, CardOnScreen(s), desk);
    MoveAndSize(window, client);
}

// Windows that stand where the program puts them on purpose are left alone:
// menus and tips, and frameless ones (the hub's card docked at an edge, the
// capture frames laid over the screen).
bool PlacedAsItShows(const QWidget *w)
{
    if (!w->isWindow() || w->testAttribute(Qt::WA_DontShowOnScreen))
        return false;
    const Qt::WindowType type = w->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop
        || type == Qt::Drawer)
        return false;
    if (w->windowFlags() & (Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint))
        return false;
    return !IsSpecialWindow(w);
}

QWidget *WidgetOf(const QWindow *handle)
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (w->windowHandle() == handle)
            return w;
    return nullptr;
}

// Applies the placement rule to every top-level window as it shows: when
// its native window is about to be mapped, after the widget's own show
// handling has settled its size (a message box sizes itself then). The
// events themselves go on as they came.
class PlacementWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWindowType())
            return false;
        if (QWidget *w = WidgetOf(static_cast<QWindow *>(watched)); w && PlacedAsItShows(w))
            Place(w, true);
        return false;
    }
};

} // namespace

void KeepClearOfCard(QWidget *window)
{
    // A window not shown yet is placed as it shows.
    if (window && window->isVisible() && PlacedAsItShows(window))
        Place(window, false);
}

void InstallWindowPlacement()
{
    // Qt's own file and input dialogs are windows of the program, so the rule
    // can place them; a desktop's native dialog would open where it likes.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    static QPointer<PlacementWatch> watch;
    if (!watch && QCoreApplication::instance()) {
        watch = new PlacementWatch(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(watch);
    }
}

void CenterForm(QWidget *window)
{
    if (!window || window->isMaximized() || window->isFullScreen())
        return;
    // The monitor it opens on (its owner's, the card's), not the first one.
    QScreen *s = ScreenToOpenOn(window, false);
    if (!s)
        return;
    const QRect g = s->geometry();
    const int taskbar = qMax(0, g.bottom() - s->availableGeometry().bottom());
    const QSize size = window->frameGeometry().size();
    window->move(g.x() + (g.width() - size.width()) / 2, g.y() + (g.height() - size.height() - taskbar) / 2);
    KeepClearOfCard(window);
}

void ShowMaximisedClearOfCard(QWidget *window)
{
    if (!window)
        return;
    QScreen *s = ScreenToOpenOn(window, window->testAttribute(Qt::WA_Moved));
    if (!s)
        return;
    const QRect desk = s->availableGeometry();
    window->winId(); // its native window, so the window manager can tell its frame
    const QMargins margins = FrameMarginsOf(window);
    const QSize extra(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QSize minimum = SmallestFitting(window, margins, desk) + extra;
    // A window whose controls need more than the screen (and cannot scroll
    // them) cannot be maximised into it: it opens at its own size, placed by
    // the rule.
    if (minimum.width() > desk.width() || minimum.height() > desk.height()) {
        window->show();
        return;
    }
    const QRect place = MaximisedFrame(CardOnScreen(s), desk, minimum);
    if (place == desk) {
        // Onto that monitor first: the window manager maximises a window on
        // the monitor it stands on.
        window->move(desk.topLeft());
        window->showMaximized();
        return;
    }
    window->resize(place.size() - extra);
    window->move(place.topLeft());
    window->show();
}

void KeepAboveOwner(QWidget *window, const QWidget *owner)
{
    if (!window || !owner || !window->isWindow())
        return;
    window->winId(); // makes the window's handle, so it can be told its owner
    QWidget *ownerWindow = owner->window();
    ownerWindow->winId();
    if (QWindow *handle = window->windowHandle(); handle && handle != ownerWindow->windowHandle())
        handle->setTransientParent(ownerWindow->windowHandle());
}

} // namespace mosvel
