#include "settings.h"
#include "database.h"
#include "helpers.h"
#include "messages.h"

#include "platform/screencapture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QList>
#include <QScreen>
#include <QTimer>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <tuple>

namespace mosvel {

QString SettingValue(const QString &key)
{
    return LookupValue(QStringLiteral("参数"), key, QStringLiteral("Var"), QStringLiteral("Con")).toString();
}

bool SaveSettingValue(const QString &key, const QString &value)
{
    const bool ok = RunInTransaction([&](platform::sql::Connection &c) {
        const auto upd = c.exec(QStringLiteral("UPDATE 参数 SET Con=? WHERE ID=(SELECT ID FROM 参数 WHERE Var=? "
                                               "ORDER BY ID LIMIT 1)"),
                                {value, key});
        if (!upd.ok)
            return false;
        if (upd.changes > 0)
            return true;
        return c.exec(QStringLiteral("INSERT INTO 参数(Var,Con) VALUES(?,?)"), {key, value}).ok;
    });
    if (!ok)
        MsgBox(QStringLiteral("数据库打开错误(SELECT * FROM 参数 WHERE Var='") + key + QStringLiteral("')！"),
               MsgButtons::Ok, MsgIcon::Critical);
    return ok;
}

QString ColumnWidthListText(const QList<int> &widths)
{
    QStringList parts;
    for (int w : widths)
        parts << QString::number(w);
    return parts.join(kFieldSeparator);
}

bool ParseColumnWidthList(const QString &text, int columns, QList<int> *widths)
{
    if (text.isEmpty())
        return false;
    const QStringList parts = text.split(kFieldSeparator);
    if (parts.size() != columns)
        return false;
    QList<int> out;
    for (const QString &p : parts)
        out << int(roundHalfEvenToInt(p.trimmed().toDouble()));
    if (widths)
        *widths = out;
    return true;
}

bool SaveColumnWidthList(const QList<int> &widths, const QString &key)
{
    return SaveSettingValue(key, ColumnWidthListText(widths));
}

bool LoadColumnWidthList(const QString &key, int columns, QList<int> *widths)
{
    return ParseColumnWidthList(SettingValue(key), columns, widths);
}

PlacementDecision DecidePlacement(const QString &stored, const QSize &screen)
{
    PlacementDecision d;
    if (stored.isEmpty())
        return d;
    const QStringList p = stored.split(';');
    if (p.size() < 4)
        return d;
    auto num = [](const QString &s) { return int(roundHalfEvenToInt(s.trimmed().toDouble())); };
    const int l = num(p[0]), t = num(p[1]), w = num(p[2]), h = num(p[3]);
    if (screen.width() > l && screen.height() > t && t + h > 0 && l + w > 0) {
        d.move = true;
        d.position = QPoint(l, t);
    }
    if (w > 0 && h > 0) {
        d.resize = true;
        d.size = QSize(w, h);
    }
    return d;
}

QString WindowPlacementText(const QRect &r, int screenWidth)
{
    if (r.width() >= screenWidth)
        return QStringLiteral("0;0;0;0");
    return QStringLiteral("%1;%2;%3;%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

namespace {

QScreen *screenOf(QWidget *w)
{
    if (w && w->screen())
        return w->screen();
    return QGuiApplication::primaryScreen();
}

QSize screenTwips(QWidget *w)
{
    QScreen *s = screenOf(w);
    if (!s)
        return {};
    return s->geometry().size() * kTwipsPerPixel;
}

} // namespace

void SaveWindowPlacement(QWidget *window, const QString &name)
{
    if (!window)
        return;
    const QRect px(window->pos(), window->size());
    const QRect tw(px.topLeft() * kTwipsPerPixel, px.size() * kTwipsPerPixel);
    const QString key = QStringLiteral("窗口参数：") + name;
    const QString value = WindowPlacementText(tw, screenTwips(window).width());
    // One transaction: the old row is never lost without the new one.
    RunInTransaction([&](platform::sql::Connection &c) {
        return c.exec(QStringLiteral("DELETE FROM 参数 WHERE Var=?"), {key}).ok
            && c.exec(QStringLiteral("INSERT INTO 参数(Var,Con) VALUES(?,?)"), {key, value}).ok;
    });
}

void RestoreWindowPlacement(QWidget *window, const QString &name)
{
    if (!window)
        return;
    const PlacementDecision d = DecidePlacement(SettingValue(QStringLiteral("窗口参数：") + name), screenTwips(window));
    if (d.move)
        window->move(TwipsToPixels(d.position.x()), TwipsToPixels(d.position.y()));
    if (d.resize)
        window->resize(TwipsToPixels(d.size.width()), TwipsToPixels(d.size.height()));
}

int TaskbarHeight()
{
    QScreen *s = QGuiApplication::primaryScreen();
    if (!s)
        return 0;
    const int below = s->geometry().bottom() - s->availableGeometry().bottom();
    return below > 0 ? below * kTwipsPerPixel : 0;
}

bool IsFormOpen(const QString &caption)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (w->windowTitle() == caption && !w->property("mosvelUnloaded").toBool())
            return true;
    return false;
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

namespace {

// Room left between the card and a window beside it.
constexpr int kCardGap = 8;
// The right end of a title bar: the close, maximise and minimise buttons.
constexpr int kTitleEndWidth = 90;
constexpr int kTitleHeight = 32;
// What a window manager's frame adds to a window that has not shown yet.
constexpr int kFrameExtraWidth = 8;
constexpr int kFrameExtraHeight = 34;

// The card where it shows: docked at an edge it lies mostly off the screen
// and slides back in up to that edge.
QRect CardAsShown(const QRect &card, const QRect &desk)
{
    QRect r = card;
    if (r.right() > desk.right())
        r.moveRight(desk.right());
    if (r.left() < desk.left())
        r.moveLeft(desk.left());
    if (r.bottom() > desk.bottom())
        r.moveBottom(desk.bottom());
    if (r.top() < desk.top())
        r.moveTop(desk.top());
    return r;
}

// A start of an extent moved so the extent lies within [low, high] (at low
// when it is longer).
int KeptWithin(int start, int extent, int low, int high)
{
    start = qMin(start, high - extent + 1);
    return qMax(start, low);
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

QRect KeepOutOf(const QRect &card, const QRect &desk)
{
    return CardAsShown(card, desk).adjusted(-kCardGap, -kCardGap, kCardGap, kCardGap);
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
            places << QRect(KeptWithin(x, w, desk.left(), desk.right()), KeptWithin(y, h, desk.top(), desk.bottom()),
                            w, h);
    return places;
}

} // namespace

QRect ClearOfCard(const QRect &window, const QSize &minimum, const QRect &card, const QRect &desk)
{
    if (card.isEmpty() || window.isEmpty() || desk.isEmpty())
        return window;
    const QRect keepOut = KeepOutOf(card, desk);
    if (!window.intersects(keepOut))
        return window;
    QList<QRect> places;
    // At its size, and where no side of the card holds it, made smaller
    // toward its minimum so that less of it lies under the card.
    QList<QSize> sizes{window.size(), minimum.boundedTo(window.size())};
    for (const QRect &side : SidesOfCard(keepOut, desk)) {
        const QSize size = window.size().boundedTo(side.size().expandedTo(QSize(1, 1))).expandedTo(minimum);
        if (!sizes.contains(size))
            sizes << size;
    }
    for (const QSize &size : sizes)
        places << PlacesAround(window.topLeft(), size, keepOut, desk);
    // Made smaller to fit the free part of the screen on one side of the card.
    for (const QRect &side : SidesOfCard(keepOut, desk)) {
        const QSize size = window.size().boundedTo(side.size());
        if (side.isEmpty() || size.width() < minimum.width() || size.height() < minimum.height())
            continue;
        places << QRect(KeptWithin(window.x(), size.width(), side.left(), side.right()),
                        KeptWithin(window.y(), size.height(), side.top(), side.bottom()), size.width(), size.height());
    }
    // The best in this order: the close button clear, the least of the window
    // under the card, the least taken off its size, the shortest move.
    QRect best;
    std::tuple<bool, qint64, qint64, int> bestScore;
    for (const QRect &place : places) {
        const int endWidth = qMin(place.width(), kTitleEndWidth);
        const QRect titleEnd(place.right() - endWidth + 1, place.top(), endWidth, qMin(place.height(), kTitleHeight));
        const std::tuple<bool, qint64, qint64, int> score{titleEnd.intersects(keepOut), AreaOf(place & keepOut),
                                                          AreaOf(window) - AreaOf(place),
                                                          (place.topLeft() - window.topLeft()).manhattanLength()};
        if (best.isNull() || score < bestScore) {
            best = place;
            bestScore = score;
        }
    }
    return best;
}

QRect PlaceFrame(const QRect &window, const QSize &minimum, const QRect &card, const QRect &desk)
{
    if (window.isEmpty() || desk.isEmpty())
        return window;
    // Inside the work area first: no smaller than its minimum, and a window
    // larger than the screen keeps its title bar on it.
    const QSize size = window.size().boundedTo(desk.size()).expandedTo(minimum.boundedTo(window.size()));
    const QRect inside(KeptWithin(window.x(), size.width(), desk.left(), desk.right()),
                       KeptWithin(window.y(), size.height(), desk.top(), desk.bottom()), size.width(), size.height());
    return ClearOfCard(inside, minimum.boundedTo(size), card, desk);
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

QRect HubCardRect()
{
    const QRect shown = platform::shownWindowWithTitle(kHubCardTitle);
    if (!shown.isEmpty())
        return shown;
    return StoredHubCard();
}

namespace {

// A window's frame on the screen, and what the frame adds to the window.
// Before a window manager has framed it, the frame it is about to get.
QRect FrameOf(const QWidget *window, QSize *extra)
{
    QRect frame = window->frameGeometry();
    if (frame.size() == window->size())
        frame.setSize(frame.size() + QSize(kFrameExtraWidth, kFrameExtraHeight));
    *extra = frame.size() - window->size();
    return frame;
}

QSize SmallestSize(const QWidget *window)
{
    if (window->minimumSize() == window->maximumSize())
        return window->size();
    return window->minimumSize().expandedTo(window->minimumSizeHint()).boundedTo(window->size());
}

// Moves a window so its frame's top left corner lands on the point. A window
// whose native window exists but has no frame yet would otherwise take the
// point for its inside, and its frame would start above the screen.
void MoveFrameTo(QWidget *window, const QPoint &point)
{
    const bool unframed = window->testAttribute(Qt::WA_WState_Created) && window->frameGeometry() == window->geometry();
    window->move(point);
    if (QWindow *handle = window->windowHandle(); handle && unframed)
        handle->setFramePosition(point);
}

void PlaceFrom(QWidget *window, const QRect &frame, const QSize &extra)
{
    QScreen *s = screenOf(window);
    if (!s)
        return;
    const QRect place = PlaceFrame(frame, SmallestSize(window) + extra, HubCardRect(), s->availableGeometry());
    if (place.size() != frame.size())
        window->resize(place.size() - extra);
    if (place.topLeft() != frame.topLeft())
        MoveFrameTo(window, place.topLeft());
}

// A window about to show takes its layout's smallest size now: grown by its
// layout as it shows, it would take its position for its inside, not its
// frame, and could run past the place it was given.
void SettleSize(QWidget *window)
{
    if (!window->isVisible() && window->layout())
        window->layout()->activate();
}

} // namespace

void KeepClearOfCard(QWidget *window)
{
    if (!window || window->isMaximized() || window->isFullScreen())
        return;
    SettleSize(window);
    QSize extra;
    const QRect frame = FrameOf(window, &extra);
    PlaceFrom(window, frame, extra);
}

namespace {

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
    // The tray icon's window lives inside the notification area.
    return qstrcmp(w->metaObject()->className(), "QSystemTrayIconSys") != 0;
}

// Applies the placement rule to every top-level window as it shows, once the
// window's own show handling has settled its size (a message box sizes itself
// then), and before it is mapped.
class PlacementWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || event->spontaneous() || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        if (!PlacedAsItShows(w))
            return false;
        watched->event(event);
        KeepClearOfCard(w);
        return true;
    }
};

} // namespace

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
    QScreen *s = screenOf(window);
    if (!window || !s || window->isMaximized() || window->isFullScreen())
        return;
    SettleSize(window);
    const QRect g = s->geometry();
    const int taskbar = TaskbarHeight() / kTwipsPerPixel;
    const QSize size = window->frameGeometry().size();
    MoveFrameTo(window, QPoint(g.x() + (g.width() - size.width()) / 2,
                               g.y() + (g.height() - size.height() - taskbar) / 2));
    QSize extra;
    const QRect frame = FrameOf(window, &extra);
    PlaceFrom(window, frame, extra);
}

void CenterOverOwner(QWidget *window, const QWidget *owner)
{
    QScreen *s = screenOf(window);
    if (!window || !s)
        return;
    QSize extra;
    QRect frame = FrameOf(window, &extra);
    const QRect desk = s->availableGeometry();
    const QRect ownerFrame = owner && owner->isVisible() ? owner->frameGeometry() : QRect();
    // An owner moved out of sight (as the mapping window is while it imports)
    // leaves its message in the middle of the screen.
    // A message with no owner (a second start's "already running") has no
    // frame to go over: the null rectangle's centre would be the corner.
    frame.moveCenter(!ownerFrame.isEmpty() && desk.contains(ownerFrame.center()) ? ownerFrame.center() : desk.center());
    MoveFrameTo(window, frame.topLeft());
    PlaceFrom(window, frame, extra);
}

void ShowMaximisedClearOfCard(QWidget *window)
{
    QScreen *s = screenOf(window);
    if (!window || !s)
        return;
    const QRect desk = s->availableGeometry();
    SettleSize(window);
    QSize extra;
    FrameOf(window, &extra);
    const QRect place = MaximisedFrame(HubCardRect(), desk, SmallestSize(window) + extra);
    if (place == desk) {
        window->showMaximized();
        return;
    }
    window->resize(place.size() - extra);
    MoveFrameTo(window, place.topLeft());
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

void PlaceToolWindow(QWidget *window, const QString &placementName)
{
    if (!window)
        return;
    // A tool whose window shows before its load runs is placed before it
    // shows; its load then only brings back the stored placement.
    const bool placedBefore = window->property("mosvelToolPlaced").toBool();
    window->setProperty("mosvelToolPlaced", true);
    const QString key = QStringLiteral("窗口参数：") + placementName;
    if (!placementName.isEmpty() && !SettingValue(key).isEmpty()) {
        if (!placedBefore)
            CenterForm(window);
        RestoreWindowPlacement(window, placementName);
        // Where the user left it, unless the card now stands there or the
        // screen has become smaller.
        KeepClearOfCard(window);
        return;
    }
    if (placedBefore)
        return;
    // The size it shows with: its layout may ask for more than it was given.
    if (window->layout())
        window->layout()->activate();
    CenterForm(window);
}

void WaitWhileFormOpen(const QString &caption)
{
    // Sleeps in the event loop until something happens: processEvents with
    // a time limit never waits (it drops WaitForMoreEvents) and would spin a
    // core for as long as the window stays. The timer wakes the loop to look
    // again when the window went without an event of this thread.
    QTimer wake;
    wake.start(50);
    while (IsFormOpen(caption))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace mosvel
