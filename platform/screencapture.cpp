#include "platform/screencapture.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QList>
#include <QtGui/qguiapplication_platform.h>
#include <QPainter>

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

xcb_connection_t *connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t *c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

// The child of the root that holds the window: its frame when a window
// manager reparented it, else the window itself.
xcb_window_t topLevelOf(xcb_connection_t *c, xcb_window_t w)
{
    const xcb_window_t root = rootWindow(c);
    for (int guard = 0; w != XCB_WINDOW_NONE && guard < 64; ++guard) {
        xcb_query_tree_reply_t *t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!t)
            return XCB_WINDOW_NONE;
        const xcb_window_t parent = t->parent;
        free(t);
        if (parent == root || parent == XCB_WINDOW_NONE)
            return w;
        w = parent;
    }
    return XCB_WINDOW_NONE;
}

// The monitors as the X server lists them, in its own pixels, the primary
// one first. Qt counts in units of its own on a scaled desktop (Xft.dpi, a
// monitor's factor of its own); the server's pixels are what a capture
// takes. No monitor listed (no RandR): the root window is the one monitor.
QList<QRect> monitorsInPixels(xcb_connection_t *c)
{
    QList<QRect> monitors;
    xcb_randr_get_monitors_reply_t *r =
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, rootWindow(c), 1), nullptr);
    if (r) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(r); it.rem; xcb_randr_monitor_info_next(&it)) {
            const QRect m(it.data->x, it.data->y, it.data->width, it.data->height);
            if (m.isEmpty())
                continue;
            if (it.data->primary)
                monitors.prepend(m);
            else
                monitors.append(m);
        }
        free(r);
    }
    if (monitors.isEmpty()) {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        monitors << QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    }
    return monitors;
}

// The root window's pixels of a rectangle (wholly inside the root), as the
// server holds them; null when it gives none or in a layout not read here.
QImage rootPixels(xcb_connection_t *c, const QRect &r)
{
    xcb_get_image_reply_t *img = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, rootWindow(c), int16_t(r.x()), int16_t(r.y()),
                         uint16_t(r.width()), uint16_t(r.height()), ~0u),
        nullptr);
    if (!img)
        return QImage();
    int bitsPerPixel = 0, scanlinePad = 0;
    const xcb_setup_t *setup = xcb_get_setup(c);
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == img->depth) {
            bitsPerPixel = f.data->bits_per_pixel;
            scanlinePad = f.data->scanline_pad;
        }
    QImage out;
    const int bytes = xcb_get_image_data_length(img);
    if ((img->depth == 24 || img->depth == 32) && bitsPerPixel == 32 && scanlinePad > 0
        && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) {
        const int stride = ((r.width() * 32 + scanlinePad - 1) / scanlinePad) * scanlinePad / 8;
        if (bytes >= stride * r.height()) {
            out = QImage(r.size(), QImage::Format_RGB32);
            const uint8_t *data = xcb_get_image_data(img);
            for (int y = 0; y < r.height(); ++y) {
                const auto *from = reinterpret_cast<const quint32 *>(data + size_t(y) * stride);
                auto *to = reinterpret_cast<quint32 *>(out.scanLine(y));
                for (int x = 0; x < r.width(); ++x)
                    to[x] = from[x] | 0xff000000u; // the unused byte is no alpha
            }
        }
    }
    free(img);
    return out;
}

class XScreenSource : public ScreenSource {
public:
    bool available(QString *why) const override
    {
        if (connection())
            return true;
        if (why)
            *why = QStringLiteral("无法截取屏幕：当前桌面不提供屏幕图像（需要 X11 或 XWayland）。");
        return false;
    }

    QRect screenRect() const override
    {
        xcb_connection_t *c = connection();
        return c ? monitorsInPixels(c).constFirst() : QRect();
    }

    QRect desktop() const override
    {
        xcb_connection_t *c = connection();
        QRect all;
        if (c)
            for (const QRect &m : monitorsInPixels(c))
                all |= m;
        return all;
    }

    QImage grab(const QRect &pixels) override
    {
        xcb_connection_t *c = connection();
        if (!c || pixels.width() <= 0 || pixels.height() <= 0)
            return QImage();
        QImage out(pixels.size(), QImage::Format_RGB32);
        out.fill(Qt::black);
        QPainter p(&out);
        // Each monitor gives its own part, at its own pixels; what lies on
        // no monitor stays black.
        for (const QRect &monitor : monitorsInPixels(c)) {
            const QRect part = pixels & monitor;
            if (part.isEmpty())
                continue;
            const QImage got = rootPixels(c, part);
            if (got.size() != part.size())
                return QImage();
            p.drawImage(part.topLeft() - pixels.topLeft(), got);
        }
        return out;
    }

    QList<QRect> monitors() const override
    {
        xcb_connection_t *c = connection();
        return c ? monitorsInPixels(c) : QList<QRect>();
    }

    QRect foregroundWindow() override;

    QPoint cursorPosition() override
    {
        xcb_connection_t *c = connection();
        if (!c)
            return QPoint();
        xcb_query_pointer_reply_t *p = xcb_query_pointer_reply(c, xcb_query_pointer(c, rootWindow(c)), nullptr);
        const QPoint at = p ? QPoint(p->root_x, p->root_y) : QPoint();
        free(p);
        return at;
    }

    QImage cursorImage(QPoint *hotSpot) override
    {
        xcb_connection_t *c = connection();
        if (!c)
            return QImage();
        xcb_xfixes_query_version_reply_t *v =
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr);
        free(v);
        xcb_xfixes_get_cursor_image_reply_t *r =
            xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr);
        if (!r)
            return QImage();
        QImage img(r->width, r->height, QImage::Format_ARGB32_Premultiplied);
        const uint32_t *pixels = xcb_xfixes_get_cursor_image_cursor_image(r);
        for (int y = 0; y < r->height; ++y)
            memcpy(img.scanLine(y), pixels + size_t(y) * r->width, size_t(r->width) * 4);
        if (hotSpot)
            *hotSpot = QPoint(r->xhot, r->yhot);
        free(r);
        return img;
    }
};

ScreenSource *g_source = nullptr;

bool isViewable(xcb_connection_t *c, xcb_window_t w)
{
    xcb_get_window_attributes_reply_t *a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    free(a);
    return viewable;
}

QList<xcb_window_t> childrenOf(xcb_connection_t *c, xcb_window_t w)
{
    QList<xcb_window_t> out;
    xcb_query_tree_reply_t *t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (!t)
        return out;
    const xcb_window_t *kids = xcb_query_tree_children(t);
    for (int i = 0; i < xcb_query_tree_children_length(t); ++i)
        out << kids[i];
    free(t);
    return out;
}

// A window below the root, whether it shows and its title, and where its
// own children stand in the list that holds it.
struct WindowNode {
    xcb_window_t id = XCB_WINDOW_NONE;
    bool viewable = false;
    QString title;
    QList<qsizetype> children;
};

// The windows `levels` deep below the root, with the children looked at
// only below shown windows. A window manager puts each program window
// inside a frame (sometimes a frame within a frame), so a search goes a few
// levels down. The questions for a whole level go to the server together
// and their answers are read after: a wait for the server per level, not
// three per window (every program's windows, their frames and helper
// windows count, and each program window asks for this as it opens).
QList<WindowNode> shownWindowTree(xcb_connection_t *c, xcb_window_t root, xcb_atom_t netName, xcb_atom_t utf8,
                                  int levels)
{
    QList<WindowNode> nodes{WindowNode{root, true, {}, {}}};
    QList<qsizetype> parents{0};
    for (int level = 0; level < levels && !parents.isEmpty(); ++level) {
        QList<xcb_query_tree_cookie_t> trees;
        for (const qsizetype p : std::as_const(parents))
            trees << xcb_query_tree(c, nodes.at(p).id);
        QList<qsizetype> found;
        for (qsizetype i = 0; i < trees.size(); ++i) {
            xcb_query_tree_reply_t *t = xcb_query_tree_reply(c, trees.at(i), nullptr);
            if (!t)
                continue;
            const xcb_window_t *kids = xcb_query_tree_children(t);
            for (int k = 0; k < xcb_query_tree_children_length(t); ++k) {
                nodes[parents.at(i)].children << nodes.size();
                found << nodes.size();
                nodes << WindowNode{kids[k], false, {}, {}};
            }
            free(t);
        }
        QList<xcb_get_window_attributes_cookie_t> states;
        QList<xcb_get_property_cookie_t> titles;
        for (const qsizetype n : std::as_const(found)) {
            states << xcb_get_window_attributes(c, nodes.at(n).id);
            titles << xcb_get_property(c, 0, nodes.at(n).id, netName, utf8, 0, 256);
        }
        parents.clear();
        for (qsizetype i = 0; i < found.size(); ++i) {
            WindowNode &node = nodes[found.at(i)];
            xcb_get_window_attributes_reply_t *a = xcb_get_window_attributes_reply(c, states.at(i), nullptr);
            node.viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            free(a);
            xcb_get_property_reply_t *r = xcb_get_property_reply(c, titles.at(i), nullptr);
            if (r && xcb_get_property_value_length(r) > 0)
                node.title = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(r)),
                                               xcb_get_property_value_length(r));
            free(r);
            if (node.viewable)
                parents << found.at(i);
        }
    }
    return nodes;
}

// The first shown window with the title below nodes[at], each window's own
// descendants looked at before its next sibling.
xcb_window_t firstShownWithTitle(const QList<WindowNode> &nodes, qsizetype at, const QString &title)
{
    for (const qsizetype child : nodes.at(at).children) {
        const WindowNode &node = nodes.at(child);
        if (!node.viewable)
            continue;
        if (node.title == title)
            return node.id;
        const xcb_window_t inner = firstShownWithTitle(nodes, child, title);
        if (inner != XCB_WINDOW_NONE)
            return inner;
    }
    return XCB_WINDOW_NONE;
}

// The windows a property of the root lists (none when it is not set).
QList<xcb_window_t> rootWindowList(xcb_connection_t *c, xcb_atom_t property)
{
    QList<xcb_window_t> out;
    if (property == XCB_ATOM_NONE)
        return out;
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, rootWindow(c), property, XCB_ATOM_WINDOW, 0, 4096), nullptr);
    if (r && r->format == 32) {
        const auto *w = static_cast<const xcb_window_t *>(xcb_get_property_value(r));
        for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i)
            out << w[i];
    }
    free(r);
    return out;
}

qint64 processOfWindow(xcb_connection_t *c, xcb_window_t w, xcb_atom_t pidAtom)
{
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    qint64 pid = 0;
    if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
        pid = *static_cast<const uint32_t *>(xcb_get_property_value(r));
    free(r);
    return pid;
}

// A dialog names the window it belongs to; a main window names none.
bool belongsToAnother(xcb_connection_t *c, xcb_window_t w)
{
    xcb_get_property_reply_t *r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool owned = r && xcb_get_property_value_length(r) >= 4
                       && *static_cast<const xcb_window_t *>(xcb_get_property_value(r)) != XCB_WINDOW_NONE;
    free(r);
    return owned;
}

// Counts the window manager's changes of its stacking list, which it
// announces as a change of a property of the root window (this program's
// X connection hears the root's property changes).
class StackingWatch : public QAbstractNativeEventFilter {
public:
    StackingWatch(xcb_window_t root, xcb_atom_t list) : m_root(root), m_list(list) {}

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *e = static_cast<const xcb_generic_event_t *>(message);
        if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *p = reinterpret_cast<const xcb_property_notify_event_t *>(e);
        if (p->window == m_root && p->atom == m_list)
            ++changes;
        return false;
    }

    quint64 changes = 0;

private:
    const xcb_window_t m_root;
    const xcb_atom_t m_list;
};

// The window manager's stacking list. Its name is made when no window
// manager has made it yet, so that it is asked for once and the list is
// watched from the start: a program that finds no list asked the X server
// for the name again on every look, and a window manager that comes later
// is heard when it sets the list.
xcb_atom_t stackingListAtom(xcb_connection_t *c)
{
    static xcb_atom_t list = XCB_ATOM_NONE;
    if (list == XCB_ATOM_NONE) {
        static const char name[] = "_NET_CLIENT_LIST_STACKING";
        xcb_intern_atom_reply_t *r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(sizeof name - 1), name), nullptr);
        list = r ? r->atom : XCB_ATOM_NONE;
        free(r);
    }
    return list;
}

// The window the window manager names as active, or else the one with the
// keyboard; none when that window does not show (a window just hidden may
// still be named for a moment).
xcb_window_t shownActiveWindow(xcb_connection_t *c)
{
    xcb_window_t w = XCB_WINDOW_NONE;
    const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
    if (active != XCB_ATOM_NONE) {
        xcb_get_property_reply_t *r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, rootWindow(c), active, XCB_ATOM_WINDOW, 0, 1), nullptr);
        if (r && xcb_get_property_value_length(r) >= 4)
            w = *static_cast<xcb_window_t *>(xcb_get_property_value(r));
        free(r);
    }
    if (w == XCB_WINDOW_NONE) {
        xcb_get_input_focus_reply_t *f = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        if (f && f->focus != XCB_INPUT_FOCUS_POINTER_ROOT && f->focus != rootWindow(c))
            w = f->focus;
        free(f);
    }
    return w != XCB_WINDOW_NONE && isViewable(c, w) ? w : XCB_WINDOW_NONE;
}

// Whether a window is a panel or the desktop's background, which a window
// manager keeps in its list but which no user calls a window in front.
bool isPanelOrDesktop(xcb_connection_t *c, xcb_window_t w)
{
    const xcb_atom_t type = atom(c, "_NET_WM_WINDOW_TYPE");
    if (type == XCB_ATOM_NONE)
        return false;
    const xcb_atom_t dock = atom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    const xcb_atom_t desktop = atom(c, "_NET_WM_WINDOW_TYPE_DESKTOP");
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, type, XCB_ATOM_ATOM, 0, 16), nullptr);
    bool found = false;
    if (r && r->format == 32) {
        const auto *types = static_cast<const xcb_atom_t *>(xcb_get_property_value(r));
        for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i)
            found = found || types[i] == dock || types[i] == desktop;
    }
    free(r);
    return found;
}

// The topmost window that shows: the window manager's stacking list from
// the top, else (no window manager) the root's children from the top,
// leaving out the windows that only pop up (menus, tips).
xcb_window_t topmostShownWindow(xcb_connection_t *c)
{
    QList<xcb_window_t> order = rootWindowList(c, stackingListAtom(c));
    const bool managed = !order.isEmpty();
    if (!managed)
        order = childrenOf(c, rootWindow(c));
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        if (!isViewable(c, *it) || isPanelOrDesktop(c, *it))
            continue;
        if (!managed) {
            xcb_get_window_attributes_reply_t *a =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, *it), nullptr);
            const bool popup = !a || a->override_redirect || a->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT;
            free(a);
            if (popup)
                continue;
        }
        return *it;
    }
    return XCB_WINDOW_NONE;
}

// The outer rectangle of the top-level window (a window manager's frame)
// that holds a window, border included; null when it has none.
QRect outerRectangle(xcb_connection_t *c, xcb_window_t w)
{
    w = topLevelOf(c, w);
    if (w == XCB_WINDOW_NONE)
        return QRect();
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (!g)
        return QRect();
    const int border = g->border_width;
    const QRect rect(g->x, g->y, g->width + 2 * border, g->height + 2 * border);
    free(g);
    return rect;
}

QRect XScreenSource::foregroundWindow()
{
    xcb_connection_t *c = connection();
    if (!c)
        return QRect();
    xcb_window_t w = shownActiveWindow(c);
    if (w == XCB_WINDOW_NONE)
        w = topmostShownWindow(c);
    return w == XCB_WINDOW_NONE ? QRect() : outerRectangle(c, w);
}

} // namespace

void sendWindowSystemRequests()
{
    if (xcb_connection_t *c = connection())
        xcb_flush(c);
}

bool stackedAboveAll(WId window)
{
    xcb_connection_t *c = connection();
    if (!c || window == 0)
        return false;
    const QList<xcb_window_t> order = rootWindowList(c, stackingListAtom(c));
    return !order.isEmpty() && order.last() == xcb_window_t(window);
}

quint64 stackingChanges()
{
    static quint64 unwatched = 0;
    static StackingWatch *watch = nullptr;
    if (!watch) {
        xcb_connection_t *c = connection();
        const xcb_atom_t list = c ? stackingListAtom(c) : XCB_ATOM_NONE;
        if (list == XCB_ATOM_NONE)
            return ++unwatched;
        // Lives as long as the program's connection to the X server.
        watch = new StackingWatch(rootWindow(c), list);
        qApp->installNativeEventFilter(watch);
    }
    return watch->changes;
}

namespace {

// The main window a process shows on this display (a window of its that
// belongs to no other first), or none; managed: a window manager lists it.
xcb_window_t processMainWindow(xcb_connection_t *c, qint64 pid, bool *managed)
{
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    if (pid <= 0 || pidAtom == XCB_ATOM_NONE)
        return XCB_WINDOW_NONE;
    // The windows a window manager manages, else the shown top-level ones.
    QList<xcb_window_t> windows = rootWindowList(c, atom(c, "_NET_CLIENT_LIST"));
    *managed = !windows.isEmpty();
    if (!*managed)
        for (xcb_window_t w : childrenOf(c, rootWindow(c)))
            if (isViewable(c, w))
                windows << w;
    xcb_window_t chosen = XCB_WINDOW_NONE;
    for (xcb_window_t w : windows) {
        if (processOfWindow(c, w, pidAtom) != pid)
            continue;
        if (chosen == XCB_WINDOW_NONE)
            chosen = w;
        if (!belongsToAnother(c, w))
            return w;
    }
    return chosen;
}

} // namespace

bool processShowsWindow(qint64 pid)
{
    xcb_connection_t *c = connection();
    bool managed = false;
    return c && processMainWindow(c, pid, &managed) != XCB_WINDOW_NONE;
}

bool bringProcessWindowForward(qint64 pid)
{
    xcb_connection_t *c = connection();
    if (!c)
        return false;
    const xcb_window_t root = rootWindow(c);
    bool managed = false;
    const xcb_window_t chosen = processMainWindow(c, pid, &managed);
    if (chosen == XCB_WINDOW_NONE)
        return false;
    if (managed) {
        // The window manager restores, raises and focuses it (and a dialog
        // open over it); source 2 marks the request as the user's own, as a
        // task bar sends it.
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = chosen;
        e.type = atom(c, "_NET_ACTIVE_WINDOW");
        e.data.data32[0] = 2;
        e.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&e));
    } else {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, chosen, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, chosen, XCB_CURRENT_TIME);
    }
    xcb_flush(c);
    return true;
}

// A window's rectangle in the root window's pixels, empty when the server
// no longer knows it.
static QRect rectOnRoot(xcb_connection_t *c, xcb_window_t w, xcb_window_t root)
{
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    xcb_translate_coordinates_reply_t *at =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
    QRect rect;
    if (g && at)
        rect = QRect(at->dst_x, at->dst_y, g->width, g->height);
    free(g);
    free(at);
    return rect;
}

QRect shownWindowWithTitle(const QString &title)
{
    xcb_connection_t *c = connection();
    if (!c || title.isEmpty())
        return QRect();
    const xcb_atom_t netName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    if (netName == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE)
        return QRect();
    const xcb_window_t root = rootWindow(c);
    const xcb_window_t w = firstShownWithTitle(shownWindowTree(c, root, netName, utf8, 3), 0, title);
    if (w == XCB_WINDOW_NONE)
        return QRect();
    return rectOnRoot(c, w, root);
}

QRect windowFrameOnScreen(WId window)
{
    xcb_connection_t *c = connection();
    if (!c || window == 0 || !isViewable(c, xcb_window_t(window)))
        return QRect();
    return outerRectangle(c, xcb_window_t(window));
}

QRegion windowFrameShownPart(WId window)
{
    xcb_connection_t *c = connection();
    if (!c || window == 0 || !isViewable(c, xcb_window_t(window)))
        return QRegion();
    const xcb_window_t top = topLevelOf(c, xcb_window_t(window));
    QRegion shown(outerRectangle(c, top));
    // The root's children come bottom first.
    const QList<xcb_window_t> stack = childrenOf(c, rootWindow(c));
    for (qsizetype i = stack.indexOf(top) + 1; i > 0 && i < stack.size(); ++i)
        if (isViewable(c, stack[i]))
            shown -= outerRectangle(c, stack[i]);
    return shown;
}

QRect windowOnScreen(WId window)
{
    xcb_connection_t *c = connection();
    if (!c || window == 0)
        return QRect();
    return rectOnRoot(c, xcb_window_t(window), rootWindow(c));
}

bool windowOffScreen(WId window)
{
    xcb_connection_t *c = connection();
    if (!c || window == 0)
        return true;
    // The questions below are answered only after the server has carried
    // out what this program asked before them, the unmapping included.
    const xcb_window_t w = xcb_window_t(window);
    if (isViewable(c, w))
        return false;
    // A window manager's frame may still stand where the window was.
    const xcb_window_t top = topLevelOf(c, w);
    return top == XCB_WINDOW_NONE || !isViewable(c, top);
}

ScreenSource &screenSource()
{
    static XScreenSource x;
    return g_source ? *g_source : x;
}

void setScreenSource(ScreenSource *source)
{
    g_source = source;
}

namespace {

// The four widths of a window's _NET_FRAME_EXTENTS; false while it has none.
bool readFrameExtents(xcb_connection_t *c, xcb_window_t w, xcb_atom_t extents, QMargins *out)
{
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    const bool ok = r && r->format == 32 && xcb_get_property_value_length(r) == 16;
    if (ok) {
        const auto *v = static_cast<const quint32 *>(xcb_get_property_value(r));
        *out = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    }
    free(r);
    return ok;
}

// The window manager's check window, or none when no window manager runs.
bool windowManagerRuns(xcb_connection_t *c)
{
    const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_ATOM_NONE)
        return false;
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, rootWindow(c), check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool runs = r && xcb_get_property_value_length(r) == 4;
    free(r);
    return runs;
}

// Whether the window manager says it answers this request.
bool windowManagerSupports(xcb_connection_t *c, xcb_atom_t what)
{
    const xcb_atom_t supported = atom(c, "_NET_SUPPORTED");
    if (supported == XCB_ATOM_NONE || what == XCB_ATOM_NONE)
        return false;
    xcb_get_property_reply_t *r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, rootWindow(c), supported, XCB_ATOM_ATOM, 0, 4096), nullptr);
    bool found = false;
    if (r && r->format == 32) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(r));
        const int n = xcb_get_property_value_length(r) / 4;
        found = std::find(atoms, atoms + n, what) != atoms + n;
    }
    free(r);
    return found;
}

} // namespace

QMargins windowFrameExtents(WId window, bool *known)
{
    *known = false;
    xcb_connection_t *c = connection();
    if (!c || window == 0)
        return QMargins();
    if (!windowManagerRuns(c)) {
        *known = true; // nothing frames the window
        return QMargins();
    }
    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    if (extents == XCB_ATOM_NONE)
        return QMargins();
    QMargins m;
    if (readFrameExtents(c, xcb_window_t(window), extents, &m)) {
        *known = true;
        return m;
    }
    if (!windowManagerSupports(c, request))
        return QMargins();
    xcb_client_message_event_t ev = {};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = xcb_window_t(window);
    ev.type = request;
    xcb_send_event(c, 0, rootWindow(c), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&ev));
    xcb_flush(c);
    // The window manager answers at once when it is idle; a busy machine may
    // keep it a while. The window waits unshown meanwhile.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 1500) {
        if (readFrameExtents(c, xcb_window_t(window), extents, &m)) {
            *known = true;
            return m;
        }
        QThread::msleep(2);
    }
    return QMargins();
}

bool stackBelow(WId window, WId above)
{
    xcb_connection_t *c = connection();
    if (!c || window == 0 || above == 0 || window == above)
        return false;
    const xcb_window_t w = xcb_window_t(window);
    const xcb_window_t sibling = xcb_window_t(above);
    if (topLevelOf(c, w) == w && topLevelOf(c, sibling) == sibling) {
        // Both children of the root, no frames around them.
        const uint32_t values[] = {sibling, XCB_STACK_MODE_BELOW};
        xcb_configure_window(c, w, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    } else {
        // Framed: the window is no sibling of the other's frame, so the
        // window manager gets the request as a ConfigureRequest sent to the
        // root (what Xlib's XReconfigureWMWindow does).
        xcb_configure_request_event_t e{};
        e.response_type = XCB_CONFIGURE_REQUEST;
        e.stack_mode = XCB_STACK_MODE_BELOW;
        e.parent = rootWindow(c);
        e.window = w;
        e.sibling = sibling;
        e.value_mask = XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE;
        char event[32] = {};
        static_assert(sizeof(e) <= sizeof(event));
        memcpy(event, &e, sizeof(e));
        xcb_send_event(c, 0, rootWindow(c),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, event);
    }
    xcb_flush(c);
    return true;
}

} // namespace platform
