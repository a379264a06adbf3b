// The hub's card on desktops whose monitors are not one plain row: two
// monitors of different scale (the second at twice the first), both scaled
// to 150 %, a primary monitor that is not the first, and a hole between two
// monitors. Under openbox on a private display, with the monitors made by
// xrandr: the card is whole on each monitor and keeps its size in twips,
// the hub's windows and a tool's open beside it on its monitor, the first
// start puts it on the primary monitor (wholly inside it and not docked at
// every scale, and again when the scale changes while the hub runs), and
// dragged by its title across a hole, or into one, it comes to rest on one
// monitor.
#include "common/placement.h"
#include "common/settings.h"
#include "hub/tests/suite_support.h"
#include "platform/sqldb.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

using namespace testing;

namespace {

constexpr char kPlacementKey[] = "窗口参数：主窗口";

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The monitors as xrandr makes them (M0, M1, ...), `primary` the primary
// one: the first set takes over the server's own output.
bool setMonitorsWithPrimary(const QList<QRect> &monitors, int primary)
{
    for (int i = 0; i < monitors.size(); ++i) {
        const QRect &m = monitors[i];
        const QString name = QStringLiteral("%1M%2").arg(i == primary ? QStringLiteral("*") : QString()).arg(i);
        const QString geometry = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                     .arg(m.width()).arg(m.width() * 254 / 960)
                                     .arg(m.height()).arg(m.height() * 254 / 960)
                                     .arg(m.x()).arg(m.y());
        QProcess xrandr;
        xrandr.start(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), name, geometry,
                                                i == 0 ? QStringLiteral("screen") : QStringLiteral("none")});
        if (!xrandr.waitForFinished(5000) || xrandr.exitCode() != 0)
            return false;
    }
    return programOutput(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")})
        .startsWith(QStringLiteral("Monitors: %1").arg(monitors.size()));
}

// The whole display as it shows now.
QImage screenImage()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("screen.png"));
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
    return QImage(file);
}

// The card's seven card buttons and its close button (×), in the card's
// own pixels at 100 %.
QList<QRect> cardButtons()
{
    QList<QRect> buttons;
    for (int twipsTop : {1425, 1980, 2535, 3075, 3630, 4185, 4740})
        buttons << QRect(60 / 15, twipsTop / 15, 405 / 15, 450 / 15);
    buttons << QRect(3645 / 15, 105 / 15, 150 / 15, 150 / 15);
    return buttons;
}

// The mean colour of a part of a picture.
QColor meanColour(const QImage &image, const QRect &area)
{
    qint64 r = 0, g = 0, b = 0, n = 0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
            ++n;
        }
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor(Qt::black);
}

// Where the card, drawn at `scale` into `frame`, does not show a button as
// the card at 100 % in `reference` does: each button's area must hold the
// same picture, by its mean colour (a card drawn in a quarter of its frame
// shows its card area or nothing there). "" when every button shows.
QString buttonsMissing(const QImage &shot, const QRect &frame, int scale, const QImage &reference, const QRect &refFrame)
{
    QStringList missing;
    const QList<QRect> buttons = cardButtons();
    for (int i = 0; i < buttons.size(); ++i) {
        const QRect b = buttons[i];
        const QColor want = meanColour(reference, b.translated(refFrame.topLeft()));
        const QRect at(frame.topLeft() + b.topLeft() * scale, b.size() * scale);
        const QColor got = frame.contains(at) ? meanColour(shot, at) : QColor(Qt::black);
        const int distance = qAbs(want.red() - got.red()) + qAbs(want.green() - got.green()) + qAbs(want.blue() - got.blue());
        if (distance > 45)
            missing << QStringLiteral("%1 (%2 instead of %3)")
                           .arg(i < 7 ? QStringLiteral("card button %1").arg(i + 1) : QStringLiteral("×"),
                                got.name(), want.name());
    }
    return missing.join(QStringLiteral(", "));
}

// Moves a window's frame as a drag with the pointer does, and waits until it
// has stopped (the card's size follows its monitor).
QRect dropAt(const QString &window, const QPoint &at)
{
    xdotool({"windowmove", "--sync", topLevelOf(window), QString::number(at.x()), QString::number(at.y())});
    QTest::qWait(1500);
    return settledFrameGeometry(window);
}

// Drags the card by its title as a user does: the left button pressed on
// the title, the pointer moved in steps, and released once the window
// manager has brought the card's top left to `to`.
void dragByTitle(const QString &card, const QPoint &to)
{
    const QString frame = topLevelOf(card);
    const QRect from = frameGeometry(frame);
    const QPoint grip(24, 12);
    const QPoint start = from.topLeft() + grip;
    const QPoint end = to + grip;
    xdotool({"mousemove", QString::number(start.x()), QString::number(start.y())});
    xdotool({"mousedown", "1"});
    constexpr int kSteps = 12;
    for (int i = 1; i <= kSteps; ++i) {
        const QPoint p = start + (end - start) * i / kSteps;
        xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
    }
    // The window manager follows the pointer at its own pace.
    for (int i = 0; i < 50 && frameGeometry(frame).topLeft() != to; ++i)
        QTest::qWait(100);
    xdotool({"mouseup", "1"});
}

// The card's frame once it rests with the pointer away from it: read once
// it has kept still, then watched for three seconds more; `moves` gets each
// other place it took meanwhile.
QRect restingFrame(const QString &card, const QPoint &pointerAway, QStringList *moves)
{
    settledFrameGeometry(card);
    xdotool({"mousemove", QString::number(pointerAway.x()), QString::number(pointerAway.y())});
    QTest::qWait(1000);
    const QRect settled = settledFrameGeometry(card);
    for (int i = 0; i < 30; ++i) {
        QTest::qWait(100);
        const QRect now = frameGeometry(card);
        if (now != settled)
            *moves << describe(now);
    }
    return settled;
}

// What is wrong with the card standing at `card` as the first start's
// place at `scale`: it stands wholly inside the work area near its top
// right corner, 40 and 60 of the card's pixels from the edges (give or take
// the rounding of the scaled sizes). "" when nothing is.
QString firstPlaceFault(const QRect &card, qreal scale)
{
    const QRect work = workArea();
    if (!work.contains(card))
        return QStringLiteral("the card at %1 is not wholly inside %2").arg(describe(card), describe(work));
    if (qAbs(work.right() - card.right() - 40 * scale) > 4 || qAbs(card.top() - work.top() - 60 * scale) > 4)
        return QStringLiteral("the card at %1 is not near the top right corner of %2").arg(describe(card), describe(work));
    return QString();
}

// Passes the pointer over the card standing at `card` and away: a card that
// is not docked stays where it is. "" when it does; else where it went.
QString movesWhenPointerPasses(const QString &window, const QRect &card)
{
    xdotool({"mousemove", QString::number(card.center().x()), QString::number(card.center().y())});
    QTest::qWait(500);
    QStringList moves;
    const QRect after = restingFrame(window, QPoint(200, 900), &moves);
    if (after == card && moves.isEmpty())
        return QString();
    return QStringLiteral("from %1 to %2").arg(describe(card), (QStringList{describe(after)} + moves).join(", then "));
}

// A desktop's settings daemon (xsettingsd) on the display of this process:
// it hands programs their scale through XSETTINGS (Xft/DPI, in 1024ths of a
// dot per inch), and changes it while they run, as a desktop does that
// applies its settings after the programs it starts at login.
class SettingsDaemon {
public:
    ~SettingsDaemon()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(5000);
        }
    }
    // Serving Xft/DPI for `dpi` dots per inch, once it owns the display's
    // settings.
    bool start(int dpi)
    {
        if (!m_dir.isValid() || !writeDpi(dpi))
            return false;
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("xsettingsd"), {QStringLiteral("-c"), m_dir.filePath(QStringLiteral("xsettingsd.conf"))});
        return m_process.waitForStarted(5000) && waitForOutput("Took ownership", 1) && waitForOutput("Loaded", 1);
    }
    // Makes it `dpi`, as a change in the desktop's settings does: the daemon
    // reads its file again on SIGHUP.
    bool setDpi(int dpi)
    {
        const int loaded = int(m_output.count("Loaded"));
        return writeDpi(dpi) && ::kill(pid_t(m_process.processId()), SIGHUP) == 0 && waitForOutput("Loaded", loaded + 1);
    }
    QString output() const { return QString::fromLocal8Bit(m_output); }

private:
    bool writeDpi(int dpi)
    {
        QFile file(m_dir.filePath(QStringLiteral("xsettingsd.conf")));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(QByteArray("Xft/DPI ") + QByteArray::number(dpi * 1024) + '\n') > 0;
    }
    bool waitForOutput(const QByteArray &what, int times)
    {
        for (int i = 0; i < 100 && m_output.count(what) < times; ++i) {
            m_process.waitForReadyRead(100);
            m_output += m_process.readAll();
        }
        return m_output.count(what) >= times;
    }
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_output;
};

// The monitors a rectangle stands on, by their index.
QList<int> monitorsUnder(const QRect &r, const QList<QRect> &monitors)
{
    QList<int> under;
    for (int i = 0; i < monitors.size(); ++i)
        if (r.intersects(monitors[i]))
            under << i;
    return under;
}

// The size part ("W;H") of the card's kept place.
QString keptSize()
{
    platform::sql::closeAllConnections();
    return mosvel::SettingValue(QString::fromUtf8(kPlacementKey)).section(QLatin1Char(';'), 2, 3);
}

bool keepCardAt(const QPoint &logical)
{
    const bool ok = mosvel::SaveSettingValue(QString::fromUtf8(kPlacementKey),
                                             QStringLiteral("%1;%2;3945;5820").arg(logical.x() * 15).arg(logical.y() * 15));
    platform::sql::closeAllConnections();
    return ok;
}


// The hub's icon in the notification area, at any scale (the strip stands
// at the top of the display).
bool isTrayIcon(const XWindow &w)
{
    return w.name == QLatin1String("MosvelAssistant") && w.geometry.width() <= 64 && w.geometry.height() <= 64
        && w.geometry.top() < 48;
}

// 定时关机设置, opened from the tray menu (its second entry).
XWindow openShutdownSettings(qint64 hubPid)
{
    const XWindow tray = waitForWindow(hubPid, isTrayIcon, 10000);
    if (!tray.viewable)
        return {};
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QStringList before = suite::viewableWindowIds(hubPid);
        suite::clickAt(tray.geometry.center(), 3);
        const XWindow menu = suite::waitForNewWindow(hubPid, before, 5000, suite::isLargerThanATooltip);
        if (!menu.viewable)
            continue;
        QTest::qWait(300);
        xdotool({"key", "Down"});
        xdotool({"key", "Down"});
        xdotool({"key", "Return"});
        const XWindow opened = waitForWindow(hubPid, [](const XWindow &w) {
            return w.name == QStringLiteral("定时关机设置");
        }, 8000);
        if (opened.viewable)
            return opened;
    }
    return {};
}

} // namespace

class TstCardMonitorsE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString missing = missingForDesktop({"openbox", "trayer", "xdotool", "xwininfo", "xrandr", "import"});
        MOSVEL_E2E_REQUIRE(missing.isEmpty(), qPrintable(missing));
    }

    void cleanup()
    {
        qunsetenv("QT_SCREEN_SCALE_FACTORS");
        qunsetenv("QT_SCALE_FACTOR");
    }

    // Two 1920x1080 monitors, the second at twice the scale of the first.
    // The card dragged onto the second is twice as large in the screen's
    // pixels, every button and its × showing as on the first; dragged back
    // it is its size again; its place is kept with the same size in twips.
    void cardWholeOnMonitorsOfDifferentScale()
    {
        const QList<QRect> monitors{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)};
        qputenv("QT_SCREEN_SCALE_FACTORS", "M0=1;M1=2");
        TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(keepCardAt(QPoint(600, 200)));
        PrivateDisplay display;
        QVERIFY2(display.start(QStringLiteral("openbox"), QSize(3840, 1080)), qPrintable(display.problem()));
        QVERIFY2(setMonitorsWithPrimary(monitors, 0), "xrandr did not make the monitors");
        QVERIFY(display.startTray());
        StartedPrograms programs;
        QProcess *hub = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
        const XWindow card = waitForHubCard(hub->processId(), 20000);
        QVERIFY2(card.viewable, "the hub's card did not show");
        xdotool({"mousemove", "900", "1000"});
        const QRect onFirst = settledFrameGeometry(card.id);
        QCOMPARE(onFirst, QRect(600, 200, 263, 388));
        const QImage first = screenImage();
        QVERIFY(!first.isNull());

        const QRect onSecond = dropAt(card.id, QPoint(2400, 100));
        const QImage second = screenImage();
        saveScreenPicture(QStringLiteral("card-scale-2-on-second"));
        qInfo() << "card on the second monitor at" << describe(onSecond);
        QCOMPARE(onSecond.size(), QSize(526, 776));
        QVERIFY2(monitors[1].contains(onSecond), qPrintable(describe(onSecond)));
        const QString missingOnSecond = buttonsMissing(second, onSecond, 2, first, onFirst);
        QVERIFY2(missingOnSecond.isEmpty(), qPrintable("on the second monitor: " + missingOnSecond));

        const QRect back = dropAt(card.id, QPoint(700, 150));
        const QImage again = screenImage();
        saveScreenPicture(QStringLiteral("card-scale-1-back-on-first"));
        QCOMPARE(back, QRect(700, 150, 263, 388));
        const QString missingBack = buttonsMissing(again, back, 1, first, onFirst);
        QVERIFY2(missingBack.isEmpty(), qPrintable("back on the first monitor: " + missingBack));

        // Left on the second monitor, its place is kept with its own size.
        dropAt(card.id, QPoint(2400, 100));
        QVERIFY(suite::chooseExitInTrayMenu(hub->processId()));
        QVERIFY2(waitForEnd(hub, 20000), "the hub did not end");
        QCOMPARE(keptSize(), QStringLiteral("3945;5820"));
    }

    // The card on the scaled monitor (the second at twice the first, or
    // both at 150 %) with room beside it: 定时关机设置 and the snapshot open
    // on the card's monitor, clear of it.
    void windowsBesideTheCardOnAScaledMonitor_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QPoint>("kept"); // the card's kept place, as the hub counts it
        QTest::addColumn<int>("monitor");  // the monitor it stands on
        // On the second monitor at 2: Qt counts it from 1920,0 in pixels of
        // two; the card stands at 2500,200 on the screen, the room at its
        // right.
        QTest::newRow("second monitor at 2") << QByteArray("QT_SCREEN_SCALE_FACTORS") << QByteArray("M0=1;M1=2")
                                             << QPoint(1920 + 290, 100) << 1;
        // Both at 1.5, the card where the first start puts it: near the top
        // right of the first monitor (1280x720 as Qt counts it), at
        // 1464,90 on the screen.
        QTest::newRow("both at 1.5") << QByteArray("QT_SCALE_FACTOR") << QByteArray("1.5") << QPoint(976, 60) << 0;
    }
    void windowsBesideTheCardOnAScaledMonitor()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        QFETCH(QPoint, kept);
        QFETCH(int, monitor);
        const QList<QRect> monitors{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)};
        qputenv(variable.constData(), value);
        TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(keepCardAt(kept));
        PrivateDisplay display;
        QVERIFY2(display.start(QStringLiteral("openbox"), QSize(3840, 1080)), qPrintable(display.problem()));
        QVERIFY2(setMonitorsWithPrimary(monitors, 0), "xrandr did not make the monitors");
        QVERIFY(display.startTray());
        StartedPrograms programs;
        QProcess *hub = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
        const qint64 hubPid = hub->processId();
        const XWindow card = waitForHubCard(hubPid, 20000);
        QVERIFY2(card.viewable, "the hub's card did not show");
        xdotool({"mousemove", "900", "1000"});
        const QRect cardFrame = settledFrameGeometry(card.id);
        qInfo() << "card at" << describe(cardFrame);
        QCOMPARE(mosvel::MonitorHolding(cardFrame, monitors), monitor);
        QVERIFY2(monitors[monitor].contains(cardFrame), qPrintable(describe(cardFrame)));
        const QRect work = workArea() & monitors[monitor];

        const XWindow shutdown = openShutdownSettings(hubPid);
        QVERIFY2(shutdown.viewable, qPrintable("定时关机设置 did not open; windows: " + shownWindowTitles(hubPid)));
        QTest::qWait(800);
        const WindowFrame shutdownFrame = readWindowFrame(shutdown.id);
        saveScreenPicture(QStringLiteral("scaled-%1-shutdown").arg(QTest::currentDataTag()).replace(' ', '-'));
        qInfo() << "定时关机设置 at" << describe(shutdownFrame.frame);
        const QString shutdownFault = placementFault(shutdownFrame, cardFrame, work);
        QVERIFY2(shutdownFault.isEmpty(), qPrintable("定时关机设置 " + shutdownFault));
        QVERIFY(suite::requestClose(shutdown.id));

        QProcess *snapshot = programs.start(QStringLiteral("MosvelSnapshot.exe"), {});
        const XWindow shot = waitForWindow(snapshot->processId(), [](const XWindow &w) {
            return w.geometry.width() > 60 && w.geometry.height() > 40;
        }, 20000);
        QVERIFY2(shot.viewable, "the snapshot showed no window");
        QTest::qWait(800);
        const WindowFrame shotFrame = readWindowFrame(shot.id);
        saveScreenPicture(QStringLiteral("scaled-%1-snapshot").arg(QTest::currentDataTag()).replace(' ', '-'));
        qInfo() << "snapshot at" << describe(shotFrame.frame);
        const QString shotFault = placementFault(shotFrame, cardFrame, work);
        QVERIFY2(shotFault.isEmpty(), qPrintable("the snapshot " + shotFault));
    }

    // Two 1920x1080 monitors with a hole between them, beside or below. The
    // card dragged by its title and dropped across a hole narrower than
    // itself comes to rest wholly on the monitor holding most of it; one
    // dropped wholly into a hole comes onto the nearest monitor, at its
    // edge: slid away there when that edge is the desktop's (the hole wider
    // than the card), slid out whole when the pointer touches its strip.
    void cardDroppedBesideAHole_data()
    {
        QTest::addColumn<QSize>("displaySize");
        QTest::addColumn<QList<QRect>>("monitors");
        QTest::addColumn<QPoint>("dropAt");
        QTest::addColumn<int>("monitor"); // the monitor it rests on
        QTest::addColumn<QRect>("rest");  // where; null: docked and slid away at that monitor's edge
        auto beside = [](int gap) { return QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1920 + gap, 0, 1920, 1080)}; };
        auto below = [](int gap) { return QList<QRect>{QRect(0, 0, 1920, 1080), QRect(0, 1080 + gap, 1920, 1080)}; };
        QTest::newRow("gap of 100 beside, mostly on the second")
            << QSize(3940, 1080) << beside(100) << QPoint(1900, 400) << 1 << QRect(2020, 400, 263, 388);
        QTest::newRow("gap of 100 beside, mostly on the first")
            << QSize(3940, 1080) << beside(100) << QPoint(1780, 400) << 0 << QRect(1920 - 263, 400, 263, 388);
        QTest::newRow("gap of 100 below, mostly on the second")
            << QSize(1920, 2260) << below(100) << QPoint(800, 1150) << 1 << QRect(800, 1180, 263, 388);
        QTest::newRow("gap of 100 below, mostly on the first")
            << QSize(1920, 2260) << below(100) << QPoint(800, 800) << 0 << QRect(800, 1080 - 388, 263, 388);
        QTest::newRow("gap of 280 beside, wholly in it, nearer the first")
            << QSize(4120, 1080) << beside(280) << QPoint(1925, 400) << 0 << QRect();
        QTest::newRow("gap of 280 beside, wholly in it, nearer the second")
            << QSize(4120, 1080) << beside(280) << QPoint(1935, 400) << 1 << QRect();
        QTest::newRow("gap of 600 below, wholly in it, nearer the second")
            << QSize(1920, 2760) << below(600) << QPoint(800, 1250) << 1 << QRect();
        QTest::newRow("gap of 600 below, wholly in it, nearer the first")
            << QSize(1920, 2760) << below(600) << QPoint(800, 1100) << 0 << QRect(800, 1080 - 388, 263, 388);
    }
    void cardDroppedBesideAHole()
    {
        QFETCH(QSize, displaySize);
        QFETCH(QList<QRect>, monitors);
        QFETCH(QPoint, dropAt);
        QFETCH(int, monitor);
        QFETCH(QRect, rest);
        TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(keepCardAt(QPoint(600, 200)));
        PrivateDisplay display;
        QVERIFY2(display.start(QStringLiteral("openbox"), displaySize), qPrintable(display.problem()));
        QVERIFY2(display.setMonitors(monitors), qPrintable(display.problem()));
        QVERIFY(display.startTray());
        StartedPrograms programs;
        QProcess *hub = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
        const XWindow card = waitForHubCard(hub->processId(), 20000);
        QVERIFY2(card.viewable, "the hub's card did not show");
        QCOMPARE(settledFrameGeometry(card.id), QRect(600, 200, 263, 388));

        dragByTitle(card.id, dropAt);
        QStringList moves;
        const QRect settled = restingFrame(card.id, QPoint(300, 1000), &moves);
        saveScreenPicture(QStringLiteral("card-dropped-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
        qInfo() << "dropped at" << dropAt << "rests at" << describe(settled);
        QVERIFY2(moves.isEmpty(), qPrintable(QStringLiteral("at %1, then at %2").arg(describe(settled), moves.join(", "))));
        QCOMPARE(monitorsUnder(settled, monitors), QList<int>{monitor});
        const QRect m = monitors[monitor];
        if (!rest.isNull()) {
            QCOMPARE(settled, rest);
            return;
        }
        // Docked at the edge facing the hole: a strip shows (openbox keeps a
        // tenth of a window on its monitor, more than the docking asks for),
        // and the pointer on it brings the card out whole on that monitor.
        const QRect strip = settled & m;
        QVERIFY2(!strip.isEmpty() && (strip.width() < settled.width() / 5 || strip.height() < settled.height() / 5),
                 qPrintable(describe(settled)));
        xdotool({"mousemove", QString::number(strip.center().x()), QString::number(strip.center().y())});
        QRect out = frameGeometry(card.id);
        for (int i = 0; i < 60 && !m.contains(out.adjusted(0, 0, -1, 0)); ++i) {
            QTest::qWait(100);
            out = frameGeometry(card.id);
        }
        QVERIFY2(m.contains(out.adjusted(0, 0, -1, 0)), qPrintable(QStringLiteral("slid out to %1").arg(describe(out))));
    }

    // No place kept yet, one 1280x1024 monitor at 100 % to 200 %
    // (Xft.dpi): the first start puts the card wholly inside the screen near
    // its top right corner, not docked: the pointer passing over it and
    // leaving does not slide it away.
    void firstStartWhollyInsideAtEveryScale_data()
    {
        QTest::addColumn<int>("dpi");
        for (int dpi : {96, 120, 144, 168, 192})
            QTest::addRow("%d %%", dpi * 100 / 96) << dpi;
    }
    void firstStartWhollyInsideAtEveryScale()
    {
        QFETCH(int, dpi);
        const qreal scale = dpi / 96.0;
        TempHome home;
        QVERIFY(home.makeSharedDatabase());
        platform::sql::closeAllConnections();
        PrivateDisplay display;
        QVERIFY2(display.start(QStringLiteral("openbox"), QSize(1280, 1024)), qPrintable(display.problem()));
        QVERIFY(display.startTray());
        QVERIFY(mergeResources(QStringLiteral("Xft.dpi: %1").arg(dpi)));
        StartedPrograms programs;
        QProcess *hub = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
        const XWindow card = waitForHubCard(hub->processId(), 20000);
        QVERIFY2(card.viewable, "the hub's card did not show");
        const QRect first = settledFrameGeometry(card.id);
        qInfo() << "card at" << describe(first) << "in the work area" << describe(workArea());
        const QString placeFault = firstPlaceFault(first, scale);
        QVERIFY2(placeFault.isEmpty(), qPrintable(placeFault));
        // The pointer over it, then away: it stays where it is.
        const QString moved = movesWhenPointerPasses(card.id, first);
        QVERIFY2(moved.isEmpty(), qPrintable(moved));
    }

    // No place kept yet, one 1280x1024 monitor whose scale the desktop's
    // settings change while the hub runs (as a desktop applying them after
    // its programs started does). A card the user has not moved comes to
    // the first start's place at the new scale, wholly inside the screen and
    // not docked; one the user dragged stays where it was put, whole at the
    // new scale.
    void firstPlaceHeldWhenTheScaleChanges_data()
    {
        QTest::addColumn<int>("fromDpi");
        QTest::addColumn<int>("toDpi");
        QTest::addColumn<QPoint>("draggedTo"); // where the user put the card before; null: left where it started
        QTest::newRow("100 % to 150 %") << 96 << 144 << QPoint();
        QTest::newRow("100 % to 125 %") << 96 << 120 << QPoint();
        QTest::newRow("150 % to 100 %") << 144 << 96 << QPoint();
        QTest::newRow("125 % to 200 %") << 120 << 192 << QPoint();
        QTest::newRow("175 % to 125 %") << 168 << 120 << QPoint();
        // A card the user put somewhere keeps its top left on the screen and
        // takes its size at the new scale there, moved up where it would
        // reach past the screen's bottom.
        QTest::newRow("dragged, 100 % to 150 %") << 96 << 144 << QPoint(200, 200);
        QTest::newRow("dragged, 150 % to 100 %") << 144 << 96 << QPoint(300, 300);
        QTest::newRow("dragged low, 100 % to 150 %") << 96 << 144 << QPoint(700, 600);
    }
    void firstPlaceHeldWhenTheScaleChanges()
    {
        QFETCH(int, fromDpi);
        QFETCH(int, toDpi);
        QFETCH(QPoint, draggedTo);
        const QString missing = missingForDesktop({"xsettingsd"});
        MOSVEL_E2E_REQUIRE(missing.isEmpty(), qPrintable(missing));
        const qreal from = fromDpi / 96.0;
        const qreal to = toDpi / 96.0;
        TempHome home;
        QVERIFY(home.makeSharedDatabase());
        platform::sql::closeAllConnections();
        PrivateDisplay display;
        QVERIFY2(display.start(QStringLiteral("openbox"), QSize(1280, 1024)), qPrintable(display.problem()));
        QVERIFY(display.startTray());
        SettingsDaemon settings;
        QVERIFY2(settings.start(fromDpi), qPrintable("xsettingsd did not start: " + settings.output()));
        StartedPrograms programs;
        QProcess *hub = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
        const XWindow card = waitForHubCard(hub->processId(), 20000);
        QVERIFY2(card.viewable, "the hub's card did not show");
        const QRect first = settledFrameGeometry(card.id);
        QVERIFY2(firstPlaceFault(first, from).isEmpty(), qPrintable(firstPlaceFault(first, from)));
        QRect before = first;
        if (!draggedTo.isNull()) {
            dragByTitle(card.id, draggedTo);
            QStringList moves;
            before = restingFrame(card.id, QPoint(200, 900), &moves);
            QVERIFY2(before != first, "the card was not dragged");
        }

        QVERIFY2(settings.setDpi(toDpi), qPrintable("xsettingsd did not take the new setting: " + settings.output()));
        // The card takes its size at the new scale (the window system's
        // pixels of its 263x388).
        const QSize scaled(qRound(263 * to), qRound(388 * to));
        QRect now = frameGeometry(card.id);
        for (int i = 0; i < 150 && now.size() != scaled; ++i) {
            QTest::qWait(100);
            now = frameGeometry(card.id);
        }
        QVERIFY2(now.size() == scaled, qPrintable(QStringLiteral("the card stays %1 at %2 %")
                                                      .arg(describe(now)).arg(toDpi * 100 / 96)));
        // Read once the hub has settled the card on the screen as it is now.
        QStringList settling;
        const QRect after = restingFrame(card.id, QPoint(200, 900), &settling);
        saveScreenPicture(QStringLiteral("scale-change-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
        qInfo() << "card at" << describe(before) << "then at" << describe(after);
        if (draggedTo.isNull()) {
            const QString placeFault = firstPlaceFault(after, to);
            QVERIFY2(placeFault.isEmpty(), qPrintable(placeFault));
        } else {
            // Its top left where it was on the screen, moved up where it
            // would reach past the bottom; give or take a pixel of the
            // rounding of the scaled place.
            const QPoint restsAt(before.x(), qMin(before.y(), 1024 - scaled.height()));
            QVERIFY2(qAbs(after.x() - restsAt.x()) <= 1 && qAbs(after.y() - restsAt.y()) <= 1,
                     qPrintable(QStringLiteral("the card dragged to %1 is at %2").arg(describe(before), describe(after))));
        }
        const QString moved = movesWhenPointerPasses(card.id, after);
        QVERIFY2(moved.isEmpty(), qPrintable(moved));
    }

    // No place kept yet and the primary monitor not the first (to its
    // right, or below it): the card starts near the primary's top right.
    void firstStartOnThePrimaryMonitor_data()
    {
        QTest::addColumn<QSize>("displaySize");
        QTest::addColumn<QList<QRect>>("monitors");
        QTest::newRow("primary to the right") << QSize(3840, 1080)
                                              << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)};
        QTest::newRow("primary below") << QSize(1920, 2160)
                                       << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(0, 1080, 1920, 1080)};
    }
    void firstStartOnThePrimaryMonitor()
    {
        QFETCH(QSize, displaySize);
        QFETCH(QList<QRect>, monitors);
        TempHome home;
        QVERIFY(home.makeSharedDatabase());
        platform::sql::closeAllConnections();
        PrivateDisplay display;
        QVERIFY2(display.start(QStringLiteral("openbox"), displaySize), qPrintable(display.problem()));
        QVERIFY2(setMonitorsWithPrimary(monitors, 1), "xrandr did not make the monitors");
        QVERIFY(display.startTray());
        StartedPrograms programs;
        QProcess *hub = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
        const XWindow card = waitForHubCard(hub->processId(), 20000);
        QVERIFY2(card.viewable, "the hub's card did not show");
        const QRect primary = monitors[1];
        xdotool({"mousemove", QString::number(primary.center().x()), QString::number(primary.bottom() - 2)});
        const QRect at = settledFrameGeometry(card.id);
        saveScreenPicture(QStringLiteral("first-start-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
        qInfo() << "card at" << describe(at);
        QVERIFY2(primary.contains(at), qPrintable(QStringLiteral("the card at %1 is not on the primary monitor %2")
                                                       .arg(describe(at), describe(primary))));
        // Near its top right corner, clear of the edges (and of the
        // notification area's strip where it stands there).
        const QRect work = workArea() & primary;
        QCOMPARE(at.topLeft(), QPoint(work.right() - 263 - 40, work.top() + 60));
    }
};

MOSVEL_E2E_WIDGETS_MAIN(TstCardMonitorsE2E)
#include "tst_cardmonitors_e2e.moc"
