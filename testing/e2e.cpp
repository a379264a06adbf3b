/*
 * These helpers drive end-to-end tests under X. e2eRequired turns a missing prerequisite into a
 * skip, or into a failure when MOSVEL_REQUIRE_E2E is 1. Most queries and input go through xdotool,
 * xwininfo, xprop and xrandr, each run as a child process with a time limit, and their text output
 * is parsed. A process's windows are found by walking the X window tree over xcb and matching
 * _NET_WM_PID. windowsOf feeds findWindow, waitForWindow, shownWindowTitles and pickMenuBarEntry.
 * PrivateDisplay::start starts Xvfb, a window manager and optionally a tray, and points DISPLAY at
 * the new server until it is destroyed. StartedPrograms owns the processes it starts until endAll.
 */
#include "e2e.h"

#include "common/helpers.h"
#include "common/hubwindows.h"
#include "testsupport.h"

#include <QClipboard>
#include <QMimeData>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QThread>
#include <QtTest>

#include <xcb/xcb.h>

#include <memory>

namespace testing {

bool e2eRequired()
{
    // Only the exact value "1" counts. Unset, empty or any other value means skip.
    return qEnvironmentVariable("MOSVEL_REQUIRE_E2E") == QLatin1String("1");
}

// Both qSkip and qFail only record a result, so the calling test function must still return by
// itself.
void e2eMissing(const char *what, const char *file, int line)
{
    if (!e2eRequired()) {
        QTest::qSkip(what, file, line);
        return;
    }
    const QByteArray message = QByteArray(what)
                               + " - MOSVEL_REQUIRE_E2E=1 (scripts/test) makes this a failure: the run must provide it";
    QTest::qFail(message.constData(), file, line);
}

bool hasXDisplay()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    // A test with no QGuiApplication is judged by DISPLAY alone.
    return !qobject_cast<QGuiApplication *>(QCoreApplication::instance())
           || QGuiApplication::platformName() == QLatin1String("xcb");
}

QString missingForDesktop(const QStringList &programs)
{
    // Programs are checked before the display, so a missing program is reported first. The message
    // names the whole list: for {a, b, c} with b missing it reads "needs a, b and c (… installs
    // them)", and for a single program it ends in "it".
    for (const QString &program : programs)
        if (QStandardPaths::findExecutable(program).isEmpty())
            return QStringLiteral("needs %1 (scripts/setup installs %2)")
                .arg(programs.size() == 1 ? programs.first()
                                          : programs.mid(0, programs.size() - 1).join(QStringLiteral(", "))
                                                + QStringLiteral(" and ") + programs.last(),
                     programs.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
    if (!hasXDisplay())
        return QStringLiteral("needs an X display (scripts/test provides Xvfb)");
    return QString();
}

bool hasTray()
{
    return hasXDisplay() && qobject_cast<QGuiApplication *>(QCoreApplication::instance())
           && QSystemTrayIcon::isSystemTrayAvailable();
}

QString programOutput(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // A heavily loaded X server can keep a query waiting for seconds.
    p.waitForFinished(20000);
    // If the program fails to start or runs past 20 s, whatever output has arrived is returned,
    // possibly empty. The QProcess going out of scope ends a program still running.
    return QString::fromUtf8(p.readAllStandardOutput());
}

void saveScreenPicture(const QString &name)
{
    const QString shots = qEnvironmentVariable("MOSVEL_SCREENSHOT_DIR");
    // Without MOSVEL_SCREENSHOT_DIR this does nothing. Otherwise the root window is written to
    // <name>.png in that directory.
    if (!shots.isEmpty())
        programOutput(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"), QDir(shots).filePath(name + ".png")});
}

QRect displayGeometry()
{
    const QStringList size = xdotool({QStringLiteral("getdisplaygeometry")}).split(QLatin1Char(' '));
    // Unreadable output parses to zeros, which gives an empty rectangle.
    return QRect(0, 0, size.value(0).toInt(), size.value(1).toInt());
}

QRect cardShownOnScreen(QRect card, const QRect &screen)
{
    // Each edge is clamped so the card lies inside the screen. With a screen 1024 wide and a card
    // 300 wide at x 900, the upper bound is 1023-300+1 = 724, and the card moves there. A card
    // wider than the screen ends up at the screen's left, because qBound then yields its lower
    // bound.
    card.moveLeft(qBound(screen.left(), card.left(), screen.right() - card.width() + 1));
    card.moveTop(qBound(screen.top(), card.top(), screen.bottom() - card.height() + 1));
    return card;
}

QRect workArea()
{
    const QString text = programOutput(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")});
    // For "_NET_WORKAREA(CARDINAL) = 0, 24, 1024, 744", this yields QRect(0, 24, 1024, 744). Only
    // the first four numbers are used. Fewer than four, as when the property is missing, fall back
    // to the display's geometry.
    const QStringList numbers = text.section(QLatin1Char('='), 1).split(QLatin1Char(','));
    if (numbers.size() >= 4)
        return QRect(numbers[0].trimmed().toInt(), numbers[1].trimmed().toInt(), numbers[2].trimmed().toInt(),
                     numbers[3].trimmed().toInt());
    return displayGeometry();
}

bool waitForEnd(QProcess *process, int timeoutMs)
{
    // The early test is needed because waitForFinished answers false for a process that is not
    // running.
    return process->state() == QProcess::NotRunning || process->waitForFinished(timeoutMs);
}

namespace {

// The keys a "key" command names, its options and their values left out.
QStringList keysNamed(const QStringList &args)
{
    // The loop starts after the command word. For key --window 123 ctrl+v, it skips "123" and
    // returns {ctrl+v}.
    static const QStringList optionsWithValue = {QStringLiteral("--window"), QStringLiteral("--delay"),
                                                 QStringLiteral("--repeat"), QStringLiteral("--repeat-delay")};
    QStringList keys;
    for (int i = 1; i < args.size(); ++i) {
        if (optionsWithValue.contains(args.at(i)))
            ++i;
        else if (!args.at(i).startsWith(QLatin1String("--")))
            keys << args.at(i);
    }
    return keys;
}

} // namespace

QString xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    const bool ended = p.waitForFinished(10000);
    // A key sent to a window that closes on the press (a message box
    // answered with Return) makes xdotool fail on the release and leaves the
    // key held down on the display, where it would reach every later program.
    if (args.value(0) == QLatin1String("key") && (!ended || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)) {
        const QStringList keys = keysNamed(args);
        if (!keys.isEmpty())
            xdotool(QStringList{QStringLiteral("keyup")} + keys);
    }
    // Standard output is returned trimmed even when xdotool failed or was cut off.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

namespace {

// Clipboard text that notes when a program has taken it.
class WatchedText : public QMimeData {
public:
    // The shared flag lets the caller see a read after the clipboard has taken ownership of this
    // object.
    WatchedText(const QString &text, std::shared_ptr<bool> taken) : m_taken(std::move(taken)) { setText(text); }

protected:
    // Any request for the data in any format sets the flag, and this includes reads by this
    // process.
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        *m_taken = true;
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    std::shared_ptr<bool> m_taken;
};

bool typedKeyByKey(QChar c)
{
    // Printable ASCII, newline and tab are typed key by key; every other character is pasted.
    return (c.unicode() >= 0x20 && c.unicode() < 0x7f) || c == u'\n' || c == u'\t';
}

bool pasteText(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    auto taken = std::make_shared<bool>(false);
    clipboard->setMimeData(new WatchedText(text, taken));
    *taken = false;
    // When another client holds the clipboard, Ctrl+V would paste that client's text instead.
    if (!clipboard->ownsClipboard()) {
        QTest::qFail("the test could not hold the clipboard to paste with", __FILE__, __LINE__);
        return false;
    }
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+v")});
    // This proves only that some program asked for the data within 20 s, not that the text was
    // inserted.
    if (!QTest::qWaitFor([&] { return *taken; }, 20000)) {
        const QByteArray said = "no program took the pasted text \"" + text.toUtf8() + "\" within 20 s";
        QTest::qFail(said.constData(), __FILE__, __LINE__);
        return false;
    }
    return true;
}

} // namespace

bool typeText(const QString &text, int delayMs)
{
    // The text is split into maximal runs of one kind: "abéc" types "ab", pastes "é" and types
    // "c". A failed paste returns false with the earlier runs already entered.
    for (qsizetype i = 0; i < text.size();) {
        const bool keys = typedKeyByKey(text.at(i));
        qsizetype end = i;
        while (end < text.size() && typedKeyByKey(text.at(end)) == keys)
            ++end;
        const QString run = text.mid(i, end - i);
        if (keys)
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delayMs), run});
        else if (!pasteText(run))
            return false;
        i = end;
    }
    return true;
}

QString visibleWindow(const QProcess *owner, const QString &titlePattern, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    // The do-while searches at least once even with a zero timeout. titlePattern goes to xdotool
    // as its name pattern, and only the first id listed is returned. An empty string means no
    // visible window of the owner matched in time.
    do {
        // Only the windows of the program under test count.
        const QString ids = xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(owner->processId()),
                                     "--name", titlePattern});
        if (!ids.isEmpty())
            return ids.split('\n').first();
        QTest::qWait(100);
    } while (t.elapsed() < timeoutMs);
    return QString();
}

QSize windowSize(const QString &window)
{
    const QString text = xdotool({"getwindowgeometry", window});
    const auto m = QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(text);
    // "Geometry: 800x600" gives QSize(800, 600). Output without that line gives an invalid QSize.
    return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
}

void clickAt(const QString &window, const QPoint &point)
{
    xdotool({"mousemove", "--window", window, QString::number(point.x()), QString::number(point.y()), "click", "1"});
}

namespace {

int numberAfter(const QString &info, const QString &label)
{
    // The label is escaped, so its characters match literally, and the number may be negative. A
    // missing label yields an empty capture, which reads as 0.
    const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral(R"(:\s+(-?\d+))"));
    return re.match(info).captured(1).toInt();
}

} // namespace

namespace {

// The windows below `parent` at any depth that carry the process id, in the
// X server's stacking order. A window that goes while the tree is read is
// left out, never the rest: xdotool's search ends at such a window, and a
// window closing anywhere on the display (a dialog a test just answered)
// would cut the listing short.
void collectWindowsOf(xcb_connection_t *c, xcb_window_t parent, uint32_t pid, xcb_atom_t pidAtom, QStringList &ids)
{
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr);
    // A window that went before its children could be read is left out together with its
    // descendants, and the walk goes on.
    if (!tree)
        return;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    QList<xcb_get_property_cookie_t> asked;
    // All property requests go out before any reply is awaited, which costs one round trip per
    // level rather than one per child.
    for (int i = 0; i < count; ++i)
        asked << xcb_get_property(c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1);
    for (int i = 0; i < count; ++i) {
        xcb_get_property_reply_t *p = xcb_get_property_reply(c, asked[i], nullptr);
        // Only a single 32-bit value equal to the pid matches. Every child is walked whether or
        // not it matched, so a parent comes before its own windows.
        if (p && xcb_get_property_value_length(p) == 4 && *static_cast<uint32_t *>(xcb_get_property_value(p)) == pid)
            ids << QString::number(children[i]);
        free(p);
        collectWindowsOf(c, children[i], pid, pidAtom, ids);
    }
    free(tree);
}

QStringList windowIdsOf(qint64 pid)
{
    QStringList ids;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(c)) {
        static const char kPid[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t *a =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kPid - 1, kPid), nullptr);
        if (a && a->atom != XCB_ATOM_NONE)
            for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
                collectWindowsOf(c, it.data->root, uint32_t(pid), a->atom, ids);
        free(a);
    }
    // xcb_connect returns a connection object even on error, so it is disconnected on both paths.
    xcb_disconnect(c);
    return ids;
}

} // namespace

QList<XWindow> windowsOf(qint64 pid)
{
    QList<XWindow> out;
    const QStringList ids = windowIdsOf(pid);
    static const QRegularExpression name(QStringLiteral(R"re(Window id: \S+ "(.*)")re"));
    for (const QString &id : ids) {
        // One xwininfo run per window gives the first quoted name and the absolute geometry.
        // Fields missing from the output read as 0.
        const QString info = programOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
        XWindow w;
        w.id = id;
        w.name = name.match(info).captured(1);
        w.geometry = QRect(numberAfter(info, "Absolute upper-left X"), numberAfter(info, "Absolute upper-left Y"),
                           numberAfter(info, "Width"), numberAfter(info, "Height"));
        // IsViewable needs the window and all its ancestors to be mapped.
        w.viewable = info.contains(QStringLiteral("Map State: IsViewable"));
        out << w;
    }
    return out;
}

QString shownWindowTitles(qint64 pid)
{
    QStringList titles;
    for (const XWindow &w : windowsOf(pid))
        if (w.viewable)
            titles << QLatin1Char('"') + w.name + QLatin1Char('"');
    return titles.join(QStringLiteral(", "));
}

bool holdsOpen(qint64 pid, const QString &path)
{
    // A missing path has an empty canonical form, and then nothing matches. A /proc directory that
    // cannot be read lists no entries, which also gives false.
    const QString wanted = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (!wanted.isEmpty() && fd.symLinkTarget() == wanted)
            return true;
    return false;
}

void clickInside(const XWindow &window, const QPoint &point)
{
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window.id, QString::number(point.x()),
             QString::number(point.y())});
    // The pauses give the pointer move and the click time to be handled before the caller goes on.
    QTest::qWait(200);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    QTest::qWait(200);
}

bool clickCloseBox(const XWindow &window)
{
    if (window.id.isEmpty())
        return false;
    // The geometry is that of the top-level ancestor, the frame a window manager adds. The click
    // lands 10 px in from its top right corner.
    const QRect frame = frameGeometry(window.id);
    if (!frame.isValid())
        return false;
    xdotool({QStringLiteral("mousemove"), QString::number(frame.right() - 10), QString::number(frame.top() + 10),
             QStringLiteral("click"), QStringLiteral("1")});
    // true means only that the click was sent, not that the window closed.
    return true;
}

void pickMenuBarEntry(const QString &window, int x, int n)
{
    const qint64 pid = xdotool({QStringLiteral("getwindowpid"), window}).toLongLong();
    QStringList shown;
    // The windows shown before the click are remembered, so the menu's new window can be told
    // apart.
    for (const XWindow &w : windowsOf(pid))
        if (w.viewable)
            shown << w.id;
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x), QStringLiteral("10"),
             QStringLiteral("click"), QStringLiteral("1")});
    // Keys pressed before the menu shows would go to the window itself.
    if (pid > 0)
        waitForWindow(pid, [&](const XWindow &w) { return !shown.contains(w.id); }, 15000);
    for (int i = 0; i < n; ++i) {
        xdotool({QStringLiteral("key"), QStringLiteral("Down")});
        QTest::qWait(150);
    }
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    QTest::qWait(500);
}

XWindow findWindow(qint64 pid, const std::function<bool(const XWindow &)> &match)
{
    for (const XWindow &w : windowsOf(pid))
        if (w.viewable && match(w))
            return w;
    return {};
}

XWindow waitForWindow(qint64 pid, const std::function<bool(const XWindow &)> &match, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    do {
        const XWindow w = findWindow(pid, match);
        // viewable marks a found window, because findWindow's empty result is never viewable.
        if (w.viewable)
            return w;
        QTest::qWait(100);
    } while (t.elapsed() < timeoutMs);
    return {};
}

XWindow waitForHubCard(qint64 hubPid, int timeoutMs)
{
    return waitForWindow(hubPid, [](const XWindow &w) { return w.name == mosvel::kHubCardTitle; }, timeoutMs);
}

QStringList stackingOrder()
{
    // xwininfo lists the root's children from the top down.
    const QString text = programOutput(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    static const QRegularExpression child(QStringLiteral(R"(^\s+(0x[0-9a-f]+)\s)"), QRegularExpression::MultilineOption);
    QStringList ids;
    for (auto it = child.globalMatch(text.section(QStringLiteral("children:"), 1)); it.hasNext();)
        ids.prepend(it.next().captured(1));
    return ids;
}

QString topLevelOf(const QString &window)
{
    static const QRegularExpression parentRe(QStringLiteral(R"(Parent window id: (0x[0-9a-f]+))"));
    static const QRegularExpression rootRe(QStringLiteral(R"(Root window id: (0x[0-9a-f]+))"));
    // A decimal or hex id becomes lower-case hex like xwininfo prints it: "12582919" becomes
    // "0xc00007".
    QString id = QStringLiteral("0x%1").arg(window.toULongLong(nullptr, 0), 0, 16);
    // The climb ends at the window whose parent is the root, or after eight steps at whatever
    // window it has reached.
    for (int depth = 0; depth < 8; ++depth) {
        const QString info = programOutput(QStringLiteral("xwininfo"), {QStringLiteral("-children"), QStringLiteral("-id"), id});
        const QString parent = parentRe.match(info).captured(1);
        if (parent.isEmpty() || parent == rootRe.match(info).captured(1))
            return id;
        id = parent;
    }
    return id;
}

QRect frameGeometry(const QString &window)
{
    const QString info = programOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), topLevelOf(window)});
    // When xwininfo cannot read the window, the result is an invalid QRect.
    if (!info.contains(QStringLiteral("Absolute upper-left X")))
        return QRect();
    return QRect(numberAfter(info, "Absolute upper-left X"), numberAfter(info, "Absolute upper-left Y"),
                 numberAfter(info, "Width"), numberAfter(info, "Height"));
}

WindowFrame readWindowFrame(const QString &window)
{
    WindowFrame w;
    const QString info =
        programOutput(QStringLiteral("xwininfo"), {QStringLiteral("-stats"), QStringLiteral("-size"), QStringLiteral("-id"), window});
    // client is the given window itself in absolute coordinates, and frame is its top-level
    // ancestor.
    w.client = QRect(numberAfter(info, "Absolute upper-left X"), numberAfter(info, "Absolute upper-left Y"),
                     numberAfter(info, "Width"), numberAfter(info, "Height"));
    w.frame = frameGeometry(window);
    static const QRegularExpression minimum(QStringLiteral(R"(Program supplied minimum size: (\d+) by (\d+))"));
    // minimum stays an invalid QSize unless the program set one.
    if (const auto m = minimum.match(info); m.hasMatch())
        w.minimum = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    return w;
}

QRect settledFrameGeometry(const QString &window)
{
    QRect last = frameGeometry(window);
    // Up to 50 reads 200 ms apart, about 10 s in all. The first value seen twice in a row is
    // returned, and otherwise the last one read.
    for (int i = 0; i < 50; ++i) {
        QTest::qWait(200);
        const QRect now = frameGeometry(window);
        if (now == last)
            return now;
        last = now;
    }
    return last;
}

namespace {

QString describeRect(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

// The checks run in a fixed order, and only the first problem is reported. An empty string means
// the placement passes. An empty card skips the check against the card.
QString placementFault(const WindowFrame &w, const QRect &card, const QRect &work)
{
    if (w.frame.isEmpty() || w.client.isEmpty())
        return QStringLiteral("its frame cannot be read");
    const QString at = QStringLiteral("at %1 (inside %2)").arg(describeRect(w.frame), describeRect(w.client));
    if (w.minimum.isValid() && (w.client.width() < w.minimum.width() || w.client.height() < w.minimum.height()))
        return QStringLiteral("%1 is smaller than its minimum %2x%3").arg(at).arg(w.minimum.width()).arg(w.minimum.height());
    // The frame's top or right edge lies outside the work area here, so the title bar's buttons
    // cannot all be reached.
    if (w.frame.top() < work.top() || w.frame.right() > work.right())
        return QStringLiteral("%1 has its title bar's buttons off the work area %2").arg(at, describeRect(work));
    // The smallest frame is the minimum inside plus the frame's border. With a minimum of 400x300,
    // an inside of 410x310 and a frame of 420x340, the border is 10x30, so the smallest frame is
    // 410x330. Only a window whose smallest frame fits must lie wholly inside the work area.
    const QSize smallest = (w.minimum.isValid() ? w.minimum : w.client.size()) + (w.frame.size() - w.client.size());
    if (smallest.width() <= work.width() && smallest.height() <= work.height() && !work.contains(w.frame))
        return QStringLiteral("%1 runs past the work area %2").arg(at, describeRect(work));
    if (card.isEmpty())
        return QString();
    // Overlapping the card counts only when some side of the card leaves space for the smallest
    // frame. With the work area starting at x 0 and the card's left edge at 700, a smallest width
    // of 410 fits.
    const bool room = card.left() - work.left() >= smallest.width() || work.right() - card.right() >= smallest.width()
        || card.top() - work.top() >= smallest.height() || work.bottom() - card.bottom() >= smallest.height();
    if (room && w.frame.intersects(card))
        return QStringLiteral("%1 lies under the card at %2").arg(at, describeRect(card));
    return QString();
}

PrivateDisplay::~PrivateDisplay()
{
    // Clients end before their server: tray, then manager, then Xvfb. Each gets 3 s after
    // terminate before it is killed.
    for (QProcess *p : {&m_tray, &m_manager, &m_server}) {
        if (p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(3000)) {
                p->kill();
                p->waitForFinished();
            }
        }
    }
    // One never started left this process's display as it was.
    if (!m_madeCurrent)
        return;
    if (m_hadDisplay)
        qputenv("DISPLAY", m_savedDisplay);
    else
        qunsetenv("DISPLAY");
}

bool PrivateDisplay::startTray()
{
    m_tray.setProcessChannelMode(QProcess::MergedChannels);
    // trayer sits at the top right, 24 px high, as wide as its icons ask.
    m_tray.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                            QStringLiteral("right"), QStringLiteral("--widthtype"),
                                            QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("24")});
    return m_tray.waitForStarted(5000);
}

void PrivateDisplay::killTray()
{
    if (m_tray.state() == QProcess::NotRunning)
        return;
    m_tray.kill();
    m_tray.waitForFinished(5000);
}

bool PrivateDisplay::setMonitors(const QList<QRect> &monitors)
{
    // The server's own monitor covers the whole display; the first monitor
    // takes over its output, so the server lists only those set here.
    for (int i = 0; i < monitors.size(); ++i) {
        const QRect &m = monitors[i];
        // The names are "*M0", "M1" and so on, and the star marks the primary monitor. The size
        // goes in millimetres: 1024x768 at 0,0 gives "1024/270x768/203+0+0", since 1024*254/960 is
        // 270 in integer division.
        const QString name = QStringLiteral("%1M%2").arg(i == 0 ? QStringLiteral("*") : QString()).arg(i);
        // Sizes in millimetres at about 96 dots per inch.
        const QString geometry = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                     .arg(m.width()).arg(m.width() * 254 / 960)
                                     .arg(m.height()).arg(m.height() * 254 / 960)
                                     .arg(m.x()).arg(m.y());
        QProcess xrandr;
        xrandr.start(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), name, geometry,
                                                i == 0 ? QStringLiteral("screen") : QStringLiteral("none")});
        if (!xrandr.waitForFinished(5000) || xrandr.exitCode() != 0) {
            m_problem = QStringLiteral("xrandr --setmonitor failed: ") + QString::fromLocal8Bit(xrandr.readAllStandardError());
            return false;
        }
    }
    const QString listed = programOutput(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")});
    // The check passes only if the listing starts with "Monitors: N", where N is the number of
    // monitors set.
    if (!listed.startsWith(QStringLiteral("Monitors: %1").arg(monitors.size()))) {
        m_problem = QStringLiteral("the server lists other monitors: ") + listed;
        return false;
    }
    return true;
}

bool PrivateDisplay::removeMonitor(int index)
{
    const QString name = QStringLiteral("M%1").arg(index);
    QProcess xrandr;
    xrandr.start(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), name});
    if (!xrandr.waitForFinished(5000) || xrandr.exitCode() != 0) {
        m_problem = QStringLiteral("xrandr --delmonitor failed: ") + QString::fromLocal8Bit(xrandr.readAllStandardError());
        return false;
    }
    const QString listed = programOutput(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")});
    // The name may stand after a space, a '+' or a '*', as in the listing's forms for the monitor.
    if (listed.contains(QRegularExpression(QStringLiteral("[ +*]%1 ").arg(name)))) {
        m_problem = QStringLiteral("the server still lists the monitor: ") + listed;
        return false;
    }
    return true;
}

namespace {

// Whether the probe stands framed by a window manager and shows.
bool framedAndShown(xcb_connection_t *c, xcb_window_t probe, xcb_window_t root)
{
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, probe), nullptr);
    xcb_get_window_attributes_reply_t *a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, probe), nullptr);
    // A window manager frames the probe by reparenting it, so a parent other than the root, with
    // the probe viewable, means framed.
    const bool framed = tree && tree->parent != root && a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    free(tree);
    free(a);
    return framed;
}

// The window manager of this process's display at work: it has framed a
// probe window. Openbox drops a window mapped in the first moments after it
// announces itself (the window stays unmapped for good, with no frame), so
// the probe is mapped again until it is framed; a test's first window comes
// after that.
bool windowManagerFrames(int timeoutMs)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    bool framed = false;
    QElapsedTimer t;
    t.start();
    while (!framed && t.elapsed() < timeoutMs) {
        // The map request is repeated about every 500 ms, ten checks 50 ms apart, until the probe
        // is framed or the time runs out.
        xcb_map_window(c, probe);
        xcb_flush(c);
        for (int i = 0; i < 10 && !(framed = framedAndShown(c, probe, screen->root)); ++i)
            QThread::msleep(50);
    }
    xcb_destroy_window(c, probe);
    xcb_flush(c);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // carried out before the test goes on
    xcb_disconnect(c);
    return framed;
}

} // namespace

bool PrivateDisplay::start(const QString &windowManager, const QSize &screen)
{
    // The server picks a free display itself and tells its number once it
    // takes connections. A number chosen here from the sockets in /tmp could
    // be taken by another test run between the look and the server's start:
    // the second server then fails, and this test's programs end up on the
    // other run's display, gone when that run ends.
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.setStandardErrorFile(QProcess::nullDevice());
    // With -displayfd 1 the server writes its display number on standard output. Its error output
    // is discarded.
    m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()), QStringLiteral("-nolisten"),
                                            QStringLiteral("tcp")});
    if (!m_server.waitForStarted(5000)) {
        m_problem = QStringLiteral("Xvfb did not start");
        return false;
    }
    QByteArray told;
    QElapsedTimer t;
    t.start();
    // Reading stops at the first newline, when the server ends, or after 30 s.
    while (!told.contains('\n') && m_server.state() == QProcess::Running && t.elapsed() < 30000) {
        m_server.waitForReadyRead(200);
        told += m_server.readAllStandardOutput();
    }
    bool isNumber = false;
    const int n = told.trimmed().toInt(&isNumber);
    if (!told.contains('\n') || !isNumber) {
        m_problem = QStringLiteral("Xvfb told no display number within 30 s");
        return false;
    }
    m_name = QStringLiteral(":%1").arg(n);
    // The old DISPLAY is saved before it is replaced. m_madeCurrent is set only here, and the
    // destructor uses it to decide whether to restore.
    m_hadDisplay = qEnvironmentVariableIsSet("DISPLAY");
    m_savedDisplay = qgetenv("DISPLAY");
    m_madeCurrent = true;
    qputenv("DISPLAY", m_name.toLocal8Bit());
    if (windowManager.isEmpty())
        return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n));
    m_manager.setProcessChannelMode(QProcess::MergedChannels);
    // A window manager announces itself on the root window (slowly on a
    // busy machine). One that ends or stays silent is started once more,
    // and what went wrong is kept for the test's message.
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_manager.start(windowManager, {});
        if (!m_manager.waitForStarted(5000)) {
            m_problem = windowManager + QStringLiteral(" did not start");
            continue;
        }
        t.restart();
        bool announced = false;
        while (!announced && t.elapsed() < 20000 && m_manager.state() == QProcess::Running) {
            announced = programOutput(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                            .contains(QStringLiteral("window id"));
            if (!announced)
                QTest::qWait(50);
        }
        if (announced && m_manager.state() == QProcess::Running && windowManagerFrames(10000))
            return true;
        if (m_manager.state() == QProcess::Running) {
            m_problem = windowManager + (announced ? QStringLiteral(" framed no window within 10 s")
                                                   : QStringLiteral(" did not announce itself within 20 s"));
            m_manager.kill();
            m_manager.waitForFinished(3000);
        } else {
            // Merged channels let readAll return both outputs of a manager that ended.
            m_problem = windowManager + QStringLiteral(" ended: ") + QString::fromLocal8Bit(m_manager.readAll()).trimmed();
        }
    }
    return false;
}

bool mergeResources(const QString &lines)
{
    QProcess xrdb;
    // -nocpp passes the lines through without preprocessing, and -merge adds them to the resources
    // already set.
    xrdb.start(QStringLiteral("xrdb"), {QStringLiteral("-nocpp"), QStringLiteral("-merge")});
    if (!xrdb.waitForStarted(5000))
        return false;
    // The trailing newline ends the last line, so xrdb reads it.
    xrdb.write(lines.toUtf8() + '\n');
    xrdb.closeWriteChannel();
    return xrdb.waitForFinished(5000) && xrdb.exitStatus() == QProcess::NormalExit && xrdb.exitCode() == 0;
}

QString recordedArgs(const TempHome &home, const QString &tool)
{
    QFile f(home.file(tool + ".args"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<none>");
    return QString::fromUtf8(f.readAll()).trimmed();
}

const QStringList &privateProcessView()
{
    // These unshare options make a new user namespace mapped to root and a new pid namespace, with
    // a fork and /proc mounted fresh, so the child sees only its own processes.
    static const QStringList view = {"--user", "--map-root-user", "--pid", "--fork", "--mount-proc"};
    return view;
}

bool privateProcessViewWorks()
{
    QProcess p;
    p.start(QStringLiteral("unshare"), QStringList(privateProcessView()) << QStringLiteral("true"));
    // The view works only if unshare runs `true` and exits 0 within 5 s.
    return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void StandInHub::start(const QString &probePath, int sleepMs)
{
    const QString path = m_dir.filePath(QStringLiteral("MosvelAssistant"));
    // The old copy is removed first because QFile::copy does not overwrite a file. The copy
    // becomes owner-only read, write and execute.
    QFile::remove(path);
    QVERIFY(QFile::copy(probePath, path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_process.start(path, {QStringLiteral("sleep"), QString::number(sleepMs)});
    QVERIFY(m_process.waitForStarted());
    // start returns only once a process that IsProcessRunning reports as MosvelAssistant.exe is
    // seen.
    QTRY_VERIFY(mosvel::IsProcessRunning(QStringLiteral("MosvelAssistant.exe")));
}

void StandInHub::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QProcess *StartedPrograms::start(const QString &exeName, const QStringList &args)
{
    // Each process stays owned by m_processes until endAll. Its error output goes to this test's
    // output.
    auto *p = new QProcess;
    m_processes << p;
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(mosvel::ProgramPath(exeName), args);
    p->waitForStarted();
    return p;
}

QProcess *StartedPrograms::startWithoutHub(const QString &exeName, const QStringList &args)
{
    // In the private view the program is not waited for. Without that view, a running hub makes
    // this return nullptr, which the caller has to handle.
    if (privateProcessViewWorks()) {
        auto *p = new QProcess;
        m_processes << p;
        p->start(QStringLiteral("unshare"), QStringList(privateProcessView()) << mosvel::ProgramPath(exeName) << args);
        return p;
    }
    if (mosvel::IsProcessRunning(QStringLiteral("MosvelAssistant.exe")))
        return nullptr;
    return start(exeName, args);
}

void StartedPrograms::endAll()
{
    // Each process still running is killed and waited for up to 5 s before it is deleted, and the
    // list is emptied.
    for (QProcess *p : m_processes) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
        delete p;
    }
    m_processes.clear();
}

} // namespace testing
