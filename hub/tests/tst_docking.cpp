// Edge docking geometry at the top, left and right edges.
#include "hub/docking.h"
#include "hub/skins.h"
#include "common/placement.h"

#include <QtTest>

using namespace mosvel;

class TstDocking : public QObject
{
    Q_OBJECT
private slots:
    void steps_data();
    void steps();
    void oneStep_data();
    void oneStep();
    void slideLeft();
    void slideTop();
    void slideRight();
    void cardBackOnScreen_data();
    void cardBackOnScreen();
    void cardBackOnSeveralMonitors_data();
    void cardBackOnSeveralMonitors();
    void dockingOnSeveralMonitors_data();
    void dockingOnSeveralMonitors();
    void pointerTest_data();
    void pointerTest();
    void skinPointerTest_data();
    void skinPointerTest();
};

void TstDocking::steps_data()
{
    QTest::addColumn<int>("extent");
    QTest::addColumn<int>("step");
    QTest::newRow("main window width") << 3940 << 394;
    QTest::newRow("main window height") << 5820 << 582;
    QTest::newRow("half to even down") << 3925 << 392;
    QTest::newRow("half to even up") << 3935 << 394;
}

void TstDocking::steps()
{
    QFETCH(int, extent);
    QFETCH(int, step);
    QCOMPARE(DockStepOf(extent), step);
}

void TstDocking::oneStep_data()
{
    const int screen = 1280 * 15;
    QTest::addColumn<QRect>("window");
    QTest::addColumn<bool>("show");
    QTest::addColumn<QPoint>("next");
    QTest::newRow("not docked stays") << QRect(3000, 2000, 3000, 1500) << false << QPoint(3000, 2000);
    QTest::newRow("top pushed beyond, pointer over") << QRect(3000, -100, 3000, 1500) << true << QPoint(3000, 0);
    QTest::newRow("top 0, pointer elsewhere hides") << QRect(3000, 0, 3000, 1500) << false << QPoint(3000, -150);
    QTest::newRow("top 0, pointer over stays") << QRect(3000, 0, 3000, 1500) << true << QPoint(3000, 0);
    QTest::newRow("top last step shortened") << QRect(3000, -1300, 3000, 1500) << false << QPoint(3000, -1440);
    QTest::newRow("top hidden stays") << QRect(3000, -1440, 3000, 1500) << false << QPoint(3000, -1440);
    QTest::newRow("left 0 hides") << QRect(0, 2000, 3000, 1500) << false << QPoint(-300, 2000);
    QTest::newRow("left hidden, pointer on strip") << QRect(-2940, 2000, 3000, 1500) << true << QPoint(-2640, 2000);
    QTest::newRow("right +14 not docked") << QRect(screen - 3000 + 14, 2000, 3000, 1500) << false
                                          << QPoint(screen - 3000 + 14, 2000);
    QTest::newRow("right +15 docked hides") << QRect(screen - 3000 + 15, 2000, 3000, 1500) << false
                                            << QPoint(screen - 3000 + 315, 2000);
    QTest::newRow("right hidden stays") << QRect(screen - 30, 2000, 3000, 1500) << false << QPoint(screen - 30, 2000);
    QTest::newRow("right hidden slides back") << QRect(screen - 30, 2000, 3000, 1500) << true
                                              << QPoint(screen - 330, 2000);
    QTest::newRow("right pushed beyond, pointer over") << QRect(screen - 2900, 2000, 3000, 1500) << true
                                                       << QPoint(screen - 3000 + 15, 2000);
    QTest::newRow("corner slides diagonally") << QRect(0, 0, 3000, 1500) << false << QPoint(-300, -150);
}

void TstDocking::oneStep()
{
    QFETCH(QRect, window);
    QFETCH(bool, show);
    QFETCH(QPoint, next);
    const int screen = 1280 * 15;
    QCOMPARE(DockStep(window, screen, DockStepOf(window.width()), DockStepOf(window.height()), show), next);
}

void TstDocking::slideLeft()
{
    // Width 3000 hidden at the left, pointer on its strip: ten ticks to 0, then back.
    QRect w(-2940, 2000, 3000, 1500);
    const int screen = 1280 * 15;
    QList<int> lefts;
    for (int i = 0; i < 10; ++i) {
        w.moveTopLeft(DockStep(w, screen, 300, 150, true));
        lefts << w.x();
    }
    QCOMPARE(lefts.first(), -2640);
    QCOMPARE(lefts.last(), 0);
    QCOMPARE(DockStep(w, screen, 300, 150, true).x(), 0);
    int ticks = 0;
    while (w.x() != -2940 && ticks < 20) {
        w.moveTopLeft(DockStep(w, screen, 300, 150, false));
        ++ticks;
    }
    QCOMPARE(w.x(), -2940);
    QCOMPARE(ticks, 10);
    QCOMPARE(DockStep(w, screen, 300, 150, false).x(), -2940);
}

void TstDocking::slideTop()
{
    QRect w(5000, 0, 3940, 5820);
    const int screen = 1280 * 15;
    int ticks = 0;
    while (w.y() != 60 - 5820 && ticks < 20) {
        w.moveTopLeft(DockStep(w, screen, 394, 582, false));
        ++ticks;
    }
    QCOMPARE(w.y(), 60 - 5820);
    QCOMPARE(ticks, 10);
    while (w.y() != 0 && ticks < 40) {
        w.moveTopLeft(DockStep(w, screen, 394, 582, true));
        ++ticks;
    }
    QCOMPARE(w.y(), 0);
    QCOMPARE(w.x(), 5000);
}

void TstDocking::slideRight()
{
    const int screen = 1280 * 15;
    QRect w(screen - 3940 + 15, 3000, 3940, 5820);
    int ticks = 0;
    while (w.x() != screen - 30 && ticks < 20) {
        w.moveTopLeft(DockStep(w, screen, 394, 582, false));
        ++ticks;
    }
    QCOMPARE(w.x(), screen - 30);
    QCOMPARE(ticks, 10);
    while (w.x() != screen - 3940 + 15 && ticks < 40) {
        w.moveTopLeft(DockStep(w, screen, 394, 582, true));
        ++ticks;
    }
    QCOMPARE(w.x(), screen - 3940 + 15);
}

// A card stored on one screen and brought back on another (twips): inside
// the screen, or docked at the edge it stood at, never further out than its
// hidden strip.
void TstDocking::cardBackOnScreen_data()
{
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("expected");
    const QRect small(0, 0, 1024 * 15, 768 * 15);
    const QRect large(0, 0, 1920 * 15, 1080 * 15);
    struct Row {
        const char *name;
        QRect stored;
        QRect screen;
        QPoint expected;
    };
    const Row rows[] = {
        {"floating at the right of 1920, on 1024", QRect(24240, 1260, 3945, 5820), small, QPoint(11430, 1260)},
        {"docked right on 1920, on 1024", QRect(24870, 1260, 3945, 5820), small, QPoint(11430, 1260)},
        {"hidden right on 1920, on 1024", QRect(28770, 1260, 3945, 5820), small, QPoint(11430, 1260)},
        {"below the bottom of 1024", QRect(3000, 14000, 3945, 5820), small, QPoint(3000, 5700)},
        {"docked left stays docked", QRect(-3885, 1260, 3945, 5820), small, QPoint(-3885, 1260)},
        {"docked top stays docked", QRect(9000, -5760, 3945, 5820), small, QPoint(9000, -5760)},
        {"far past the left edge", QRect(-20000, 1260, 3945, 5820), small, QPoint(-3885, 1260)},
        {"inside stays", QRect(14640, 1260, 3945, 5820), large, QPoint(14640, 1260)},
        {"docked right stays docked", QRect(24870, 1260, 3945, 5820), large, QPoint(24870, 1260)},
    };
    for (const Row &r : rows)
        QTest::newRow(r.name) << r.stored << r.screen << r.expected;
}

void TstDocking::cardBackOnScreen()
{
    QFETCH(QRect, stored);
    QFETCH(QRect, screen);
    QFETCH(QPoint, expected);
    const QPoint back = CardBackOnScreen(stored, screen);
    QCOMPARE(back, expected);
    // Slid out, the whole card shows on the screen.
    QPoint out = back;
    for (int i = 0; i < 30; ++i)
        out = DockStep(QRect(out, stored.size()), screen.width(), DockStepOf(stored.width()),
                       DockStepOf(stored.height()), true);
    QVERIFY(screen.adjusted(0, 0, kDockRightOverhang, 0).contains(QRect(out, stored.size())));
}

namespace {
constexpr int T = 15; // twips per pixel
// 1920x1080 and 1280x1024 side by side, in both orders (twips).
QList<QRect> wideThenSquare()
{
    return {QRect(0, 0, 1920 * T, 1080 * T), QRect(1920 * T, 0, 1280 * T, 1024 * T)};
}
QList<QRect> squareThenWide()
{
    return {QRect(0, 0, 1280 * T, 1024 * T), QRect(1280 * T, 0, 1920 * T, 1080 * T)};
}
// Three side by side, tops aligned: 1920x1080, 1280x1024, 1024x768.
QList<QRect> threeSideBySide()
{
    return {QRect(0, 0, 1920 * T, 1080 * T), QRect(1920 * T, 0, 1280 * T, 1024 * T),
            QRect(3200 * T, 0, 1024 * T, 768 * T)};
}
// An L: 1920x1080 above, 1280x1024 below its left part.
QList<QRect> lLayout()
{
    return {QRect(0, 0, 1920 * T, 1080 * T), QRect(0, 1080 * T, 1280 * T, 1024 * T)};
}
// Side by side, the second's top 200 pixels lower than the first's.
QList<QRect> topsNotAligned()
{
    return {QRect(0, 0, 1920 * T, 1080 * T), QRect(1920 * T, 200 * T, 1280 * T, 1024 * T)};
}
// Two 1920x1080 monitors with a hole between them: 100 pixels beside
// (the second at 2020,0), 100 below (at 0,1180), and 400 beside, more than
// the card is wide.
QList<QRect> gapBeside(int gap = 100)
{
    return {QRect(0, 0, 1920 * T, 1080 * T), QRect((1920 + gap) * T, 0, 1920 * T, 1080 * T)};
}
QList<QRect> gapBelow(int gap = 100)
{
    return {QRect(0, 0, 1920 * T, 1080 * T), QRect(0, (1080 + gap) * T, 1920 * T, 1080 * T)};
}
const QSize kCard(3945, 5820);
QRect cardAt(int xPixels, int yPixels)
{
    return QRect(QPoint(xPixels * T, yPixels * T), kCard);
}

// The monitor a card at this place stands on, and whether it stands on it alone.
bool onOneMonitor(const QRect &card, const QList<QRect> &monitors)
{
    int touched = 0;
    for (const QRect &m : monitors)
        touched += m.intersects(card) ? 1 : 0;
    return touched == 1;
}
} // namespace

// A card kept on one of several monitors comes back on the one it was kept
// on: in the middle where it was, docked at that monitor's right or top edge
// where the edge is the desktop's, and else wholly on that monitor. With
// that monitor gone, it comes back wholly on the nearest one left.
void TstDocking::cardBackOnSeveralMonitors_data()
{
    QTest::addColumn<QList<QRect>>("monitors");
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QPoint>("expected");
    struct Row {
        const char *name;
        QList<QRect> monitors;
        QRect stored;
        QPoint expected;
    };
    const Row rows[] = {
        {"middle of the second (right, 1280)", wideThenSquare(), QRect(2428 * T, 318 * T, 3945, 5820),
         QPoint(2428 * T, 318 * T)},
        {"docked right on the second", wideThenSquare(), QRect((3200 - 262) * T, 84 * T, 3945, 5820),
         QPoint((3200 - 262) * T, 84 * T)},
        {"hidden right on the second: docked there", wideThenSquare(), QRect(3200 * T - 30, 84 * T, 3945, 5820),
         QPoint((3200 - 262) * T, 84 * T)},
        {"docked top on the second", wideThenSquare(), QRect(2500 * T, 60 - 5820, 3945, 5820),
         QPoint(2500 * T, 60 - 5820)},
        {"middle of the second (right, 1920)", squareThenWide(), QRect(2108 * T, 346 * T, 3945, 5820),
         QPoint(2108 * T, 346 * T)},
        {"docked top on the second (1920)", squareThenWide(), QRect(2800 * T, 60 - 5820, 3945, 5820),
         QPoint(2800 * T, 60 - 5820)},
        {"docked left on the first", squareThenWide(), QRect(60 - 3945, 200 * T, 3945, 5820),
         QPoint(60 - 3945, 200 * T)},
        // Across the shared edge: wholly on the monitor holding most of it.
        {"across the boundary, mostly on the first", wideThenSquare(), QRect(1750 * T, 318 * T, 3945, 5820),
         QPoint((1920 - 263) * T, 318 * T)},
        {"across the boundary at 1814, mostly on the second", wideThenSquare(), QRect(1814 * T, 318 * T, 3945, 5820),
         QPoint(1920 * T, 318 * T)},
        // Below the shorter monitor's bottom: up onto it.
        {"below the second's bottom", wideThenSquare(), QRect(2500 * T, 900 * T, 3945, 5820),
         QPoint(2500 * T, 1024 * T - 5820)},
        // Three side by side, an L and tops not aligned: at an edge another
        // monitor lies beyond, the card stays wholly on its own.
        {"three: on the middle's left edge", threeSideBySide(), cardAt(1920, 300), QPoint(1920 * T, 300 * T)},
        {"three: mostly on the middle, across the first's edge", threeSideBySide(), cardAt(1900, 300),
         QPoint(1920 * T, 300 * T)},
        {"three: hidden at the third's top-left corner", threeSideBySide(), QRect(3200 * T, 60 - 5820, 3945, 5820),
         QPoint(3200 * T, 60 - 5820)},
        {"three: docked right on the third", threeSideBySide(), cardAt(4224 - 262, 100),
         QPoint((4224 - 262) * T, 100 * T)},
        {"L: at the lower's top edge", lLayout(), cardAt(200, 1080), QPoint(200 * T, 1080 * T)},
        {"L: mostly on the lower, across the edge", lLayout(), cardAt(200, 1000), QPoint(200 * T, 1080 * T)},
        {"tops not aligned: at the second's top-left corner", topsNotAligned(), cardAt(1920, 200),
         QPoint(1920 * T, 200 * T)},
        // A monitor gone under the card: wholly onto one that remains
        // (docked where it leaves the desktop at its top or right edge).
        {"L: the lower gone under the card", {lLayout()[0]}, cardAt(200, 1080), QPoint(200 * T, 1080 * T - 5820)},
        {"L: the lower gone, card at its middle", {lLayout()[0]}, cardAt(500, 1500), QPoint(500 * T, 1080 * T - 5820)},
        {"three: the third gone under the card", threeSideBySide().mid(0, 2), cardAt(3500, 100),
         QPoint(3200 * T - 3945 + 15, 100 * T)},
        // Beside a hole narrower than the card an edge is no desktop edge:
        // the card comes back wholly on its monitor, at that edge.
        {"gap beside: kept at the first's right edge", gapBeside(), cardAt(1920 - 262, 300),
         QPoint((1920 - 263) * T, 300 * T)},
        {"gap beside: kept hidden at the second's left edge, mostly over the first", gapBeside(),
         QRect(2020 * T + 60 - 3945, 300 * T, 3945, 5820), QPoint((1920 - 263) * T, 300 * T)},
        {"gap below: kept hidden at the second's top", gapBelow(), QRect(300 * T, 1180 * T + 60 - 5820, 3945, 5820),
         QPoint(300 * T, (1080 - 388) * T)},
        {"gap below: kept at the second's top", gapBelow(), cardAt(300, 1180), QPoint(300 * T, 1180 * T)},
        {"wide gap beside: docked at the first's right edge stays docked", gapBeside(400), cardAt(1920 - 262, 300),
         QPoint((1920 - 262) * T, 300 * T)},
        // On no monitor (in a hole wider than the card): onto the nearest
        // monitor, docked at the edge facing the hole, or wholly on it at
        // its bottom. A card dropped there comes back the same way.
        {"wide gap beside: in it, nearer the first", gapBeside(280), cardAt(1925, 300),
         QPoint(1920 * T - 3945 + 15, 300 * T)},
        {"wide gap beside: in it, nearer the second", gapBeside(280), cardAt(1935, 300),
         QPoint(2200 * T + 60 - 3945, 300 * T)},
        {"wide gap below: in it, nearer the second", gapBelow(600), cardAt(800, 1250),
         QPoint(800 * T, 1680 * T + 60 - 5820)},
        {"wide gap below: in it, nearer the first", gapBelow(600), cardAt(800, 1100),
         QPoint(800 * T, (1080 - 388) * T)},
    };
    for (const Row &r : rows)
        QTest::newRow(r.name) << r.monitors << r.stored << r.expected;
}

void TstDocking::cardBackOnSeveralMonitors()
{
    QFETCH(QList<QRect>, monitors);
    QFETCH(QRect, stored);
    QFETCH(QPoint, expected);
    const QPoint back = CardBackOnDesktop(stored, monitors);
    QCOMPARE(back, expected);
    // Slid out on its monitor, it stands on that monitor alone.
    const int m = MonitorHolding(QRect(back, kCard), monitors);
    QVERIFY(m >= 0);
    QPoint out = back;
    for (int i = 0; i < 30; ++i)
        out = DockStep(QRect(out, kCard), monitors[m], DesktopEdgesOf(monitors[m], monitors), 394, 582, true);
    QVERIFY2(onOneMonitor(QRect(out, kCard), monitors),
             qPrintable(QStringLiteral("out at %1,%2").arg(out.x()).arg(out.y())));
}

// The docking on several monitors: at the desktop's edges it docks and
// hides; at an edge monitors share it never docks, and a card dropped across
// it slides wholly onto the monitor holding most of it. Once there it rests:
// tick after tick it stays where it is.
void TstDocking::dockingOnSeveralMonitors_data()
{
    QTest::addColumn<QList<QRect>>("monitors");
    QTest::addColumn<QRect>("start");
    QTest::addColumn<bool>("show");
    QTest::addColumn<QPoint>("settled");
    const QList<QRect> a = wideThenSquare();
    const QList<QRect> b = squareThenWide();
    QTest::newRow("docked right on the second hides there")
        << a << QRect((3200 - 262) * T, 84 * T, 3945, 5820) << false << QPoint(3200 * T - 30, 84 * T);
    QTest::newRow("near the first's right edge (shared): no docking, stays")
        << a << QRect((1920 - 264) * T, 84 * T, 3945, 5820) << false << QPoint((1920 - 264) * T, 84 * T);
    QTest::newRow("dropped across the shared edge, mostly on the first")
        << a << QRect((1920 - 200) * T, 84 * T, 3945, 5820) << false << QPoint((1920 - 263) * T, 84 * T);
    QTest::newRow("dropped across the shared edge, mostly on the second")
        << a << QRect(1850 * T, 84 * T, 3945, 5820) << true << QPoint(1920 * T, 84 * T);
    QTest::newRow("dropped across the shared edge, mostly on the second, pointer away")
        << a << QRect(1850 * T, 84 * T, 3945, 5820) << false << QPoint(1920 * T, 84 * T);
    QTest::newRow("docked top on the second hides upwards")
        << a << QRect(2500 * T, 0, 3945, 5820) << false << QPoint(2500 * T, 60 - 5820);
    QTest::newRow("docked top on the second (other order) hides upwards")
        << b << QRect(2500 * T, 0, 3945, 5820) << false << QPoint(2500 * T, 60 - 5820);
    QTest::newRow("docked right on the second (other order) hides there")
        << b << QRect((3200 - 262) * T, 84 * T, 3945, 5820) << false << QPoint(3200 * T - 30, 84 * T);
    QTest::newRow("the second's left edge is shared: no docking there")
        << b << QRect(1280 * T, 84 * T, 3945, 5820) << false << QPoint(1280 * T, 84 * T);
    // The desktop's bottom edge does not dock, as on one screen.
    QTest::newRow("past the shorter second's bottom: stays, as on one screen")
        << a << QRect(2500 * T, 800 * T, 3945, 5820) << true << QPoint(2500 * T, 800 * T);

    const QList<QRect> three = threeSideBySide();
    QTest::newRow("three: dropped mostly on the middle, across the first's edge")
        << three << cardAt(1900, 300) << false << QPoint(1920 * T, 300 * T);
    QTest::newRow("three: on the middle's left edge") << three << cardAt(1920, 300) << false << QPoint(1920 * T, 300 * T);
    QTest::newRow("three: top-left corner of the third hides upwards only")
        << three << cardAt(3200, 0) << false << QPoint(3200 * T, 60 - 5820);
    QTest::newRow("three: top-left corner of the third, pointer over")
        << three << cardAt(3200, 0) << true << QPoint(3200 * T, 0);
    QTest::newRow("three: across the middle and the third, mostly on the third")
        << three << cardAt(3150, 100) << false << QPoint(3200 * T, 100 * T);
    QTest::newRow("three: across the middle and the third, mostly on the middle")
        << three << cardAt(3000, 100) << false << QPoint((3200 - 263) * T, 100 * T);
    // The middle's right edge is shared only down to the third's bottom: it
    // does not dock anywhere along it.
    QTest::newRow("three: the middle's right edge below the third's bottom")
        << three << cardAt(3200 - 262, 700) << false << QPoint((3200 - 263) * T, 700 * T);
    QTest::newRow("three: the third's right edge docks")
        << three << cardAt(4224 - 262, 100) << false << QPoint(4224 * T - 30, 100 * T);

    const QList<QRect> l = lLayout();
    QTest::newRow("L: at the lower's top edge") << l << cardAt(200, 1080) << false << QPoint(200 * T, 1080 * T);
    QTest::newRow("L: at the lower's top edge, pointer over") << l << cardAt(200, 1080) << true
                                                              << QPoint(200 * T, 1080 * T);
    QTest::newRow("L: across the edge, mostly on the lower") << l << cardAt(200, 1000) << false
                                                             << QPoint(200 * T, 1080 * T);
    QTest::newRow("L: across the edge, mostly on the upper") << l << cardAt(200, 800) << false
                                                             << QPoint(200 * T, (1080 - 388) * T);
    // The upper's bottom is shared only along the lower's width.
    QTest::newRow("L: past the upper's bottom beside the lower")
        << l << cardAt(1500, 800) << false << QPoint(1500 * T, 1080 * T - 5820);
    QTest::newRow("L: the lower's left edge docks") << l << cardAt(0, 1300) << false
                                                    << QPoint(60 - 3945, 1300 * T);

    const QList<QRect> n = topsNotAligned();
    QTest::newRow("tops not aligned: the second's top-left corner hides upwards only")
        << n << cardAt(1920, 200) << false << QPoint(1920 * T, 200 * T + 60 - 5820);
    QTest::newRow("tops not aligned: the first's top-right corner hides upwards only")
        << n << cardAt(1920 - 263, 0) << false << QPoint((1920 - 263) * T, 60 - 5820);
    QTest::newRow("tops not aligned: across the edge below the second's top")
        << n << cardAt(1900, 400) << false << QPoint(1920 * T, 400 * T);
    QTest::newRow("tops not aligned: the first's right edge below the second's bottom")
        << n << cardAt(1920 - 263, 1000) << false << QPoint((1920 - 263) * T, 1000 * T);

    // A hole narrower than the card between two monitors: its edges do not
    // dock, and the card rests wholly on the monitor holding most of it.
    const QList<QRect> beside = gapBeside();
    QTest::newRow("gap beside: dropped at the first's right edge")
        << beside << cardAt(1920 - 262, 300) << false << QPoint((1920 - 263) * T, 300 * T);
    QTest::newRow("gap beside: dropped at the first's right edge, pointer over")
        << beside << cardAt(1920 - 262, 300) << true << QPoint((1920 - 263) * T, 300 * T);
    QTest::newRow("gap beside: dropped at the second's left edge")
        << beside << cardAt(2020, 300) << false << QPoint(2020 * T, 300 * T);
    QTest::newRow("gap beside: dropped over the hole, mostly on the second")
        << beside << cardAt(1900, 300) << false << QPoint(2020 * T, 300 * T);
    QTest::newRow("gap beside: dropped over the hole, mostly on the first")
        << beside << cardAt(1800, 300) << false << QPoint((1920 - 263) * T, 300 * T);
    QTest::newRow("gap beside: the second's top still docks")
        << beside << cardAt(2500, 0) << false << QPoint(2500 * T, 60 - 5820);
    QTest::newRow("gap beside: the second's right edge still docks")
        << beside << cardAt(3940 - 262, 300) << false << QPoint(3940 * T - 30, 300 * T);
    const QList<QRect> below = gapBelow();
    QTest::newRow("gap below: dropped at the second's top")
        << below << cardAt(300, 1180) << false << QPoint(300 * T, 1180 * T);
    QTest::newRow("gap below: dropped at the second's top, pointer over")
        << below << cardAt(300, 1180) << true << QPoint(300 * T, 1180 * T);
    QTest::newRow("gap below: dropped over the hole, mostly on the second")
        << below << cardAt(300, 1000) << false << QPoint(300 * T, 1180 * T);
    QTest::newRow("gap below: dropped at the first's bottom, into the hole")
        << below << cardAt(300, 800) << false << QPoint(300 * T, (1080 - 388) * T);
    QTest::newRow("gap below: the first's top still docks")
        << below << cardAt(300, 0) << false << QPoint(300 * T, 60 - 5820);
    // A hole wider than the card: the edge is the desktop's and docks; the
    // card hidden there stands on its own monitor alone.
    QTest::newRow("wide gap beside: the first's right edge docks")
        << gapBeside(400) << cardAt(1920 - 262, 300) << false << QPoint(1920 * T - 30, 300 * T);
    // A card on no monitor (dropped wholly into a hole, or off the desktop)
    // comes onto the nearest one as it does at a start: docked at an edge
    // that is the desktop's, else wholly on it.
    const QList<QRect> wideBeside = gapBeside(280);
    QTest::newRow("wide gap beside: wholly in it, nearer the first, pointer away")
        << wideBeside << cardAt(1925, 300) << false << QPoint(1920 * T - 30, 300 * T);
    QTest::newRow("wide gap beside: wholly in it, nearer the first, pointer over")
        << wideBeside << cardAt(1925, 300) << true << QPoint(1920 * T - 3945 + 15, 300 * T);
    QTest::newRow("wide gap beside: wholly in it, nearer the second, pointer away")
        << wideBeside << cardAt(1935, 300) << false << QPoint(2200 * T + 60 - 3945, 300 * T);
    const QList<QRect> wideBelow = gapBelow(600);
    QTest::newRow("wide gap below: wholly in it, nearer the first")
        << wideBelow << cardAt(800, 1100) << false << QPoint(800 * T, (1080 - 388) * T);
    QTest::newRow("wide gap below: wholly in it, nearer the first, pointer over")
        << wideBelow << cardAt(800, 1100) << true << QPoint(800 * T, (1080 - 388) * T);
    QTest::newRow("wide gap below: wholly in it, nearer the second, pointer away")
        << wideBelow << cardAt(800, 1250) << false << QPoint(800 * T, 1680 * T + 60 - 5820);
    QTest::newRow("off the desktop beyond its right edge")
        << beside << cardAt(4000, 300) << false << QPoint(3940 * T - 30, 300 * T);
    QTest::newRow("off the desktop below its bottom")
        << beside << cardAt(500, 1200) << false << QPoint(500 * T, (1080 - 388) * T);
}

void TstDocking::dockingOnSeveralMonitors()
{
    QFETCH(QList<QRect>, monitors);
    QFETCH(QRect, start);
    QFETCH(bool, show);
    QFETCH(QPoint, settled);
    const int stepX = DockStepOf(start.width());
    const int stepY = DockStepOf(start.height());
    QPoint at = start.topLeft();
    for (int i = 0; i < 40; ++i)
        at = DockStepOnDesktop(QRect(at, start.size()), monitors, stepX, stepY, show);
    QCOMPARE(at, settled);
    // At rest: no tick moves it again.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(DockStepOnDesktop(QRect(at, start.size()), monitors, stepX, stepY, show), settled);
    QVERIFY2(onOneMonitor(QRect(at, start.size()), monitors),
             qPrintable(QStringLiteral("resting at %1,%2 on two monitors").arg(at.x()).arg(at.y())));
    // The pointer on it brings it out onto the monitor it rests on, where
    // it stays: its sides and top on that monitor (the bottom edge does not
    // dock, as on one screen).
    const QRect m = monitors[MonitorHolding(QRect(at, start.size()), monitors)];
    QPoint out = at;
    for (int i = 0; i < 40; ++i)
        out = DockStepOnDesktop(QRect(out, start.size()), monitors, stepX, stepY, true);
    QCOMPARE(DockStepOnDesktop(QRect(out, start.size()), monitors, stepX, stepY, true), out);
    const QRect shown(out, start.size());
    QVERIFY2(onOneMonitor(shown, monitors) && shown.left() >= m.left() && shown.top() >= m.top()
                 && shown.right() <= m.right() + kDockRightOverhang,
             qPrintable(QStringLiteral("out at %1,%2, not on its monitor").arg(out.x()).arg(out.y())));
}

void TstDocking::pointerTest_data()
{
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<bool>("over");
    // Window at pixels 100,50 size 200x300.
    QTest::newRow("inside") << QPoint(150, 100) << true;
    QTest::newRow("left edge counts") << QPoint(100, 100) << true;
    QTest::newRow("outermost right column counts") << QPoint(300, 100) << true;
    QTest::newRow("bottom edge counts") << QPoint(150, 350) << true;
    QTest::newRow("one left of it") << QPoint(99, 100) << false;
    QTest::newRow("below it") << QPoint(150, 351) << false;
}

void TstDocking::pointerTest()
{
    QFETCH(QPoint, cursor);
    QFETCH(bool, over);
    QCOMPARE(CursorOverWindowRect(QRect(1500, 750, 3000, 4500), cursor), over);
}

void TstDocking::skinPointerTest_data()
{
    // A skinned control at twips 1500,750 size 405x450: its edges count as outside.
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<bool>("inside");
    QTest::newRow("inside") << QPoint(1600, 900) << true;
    QTest::newRow("left edge") << QPoint(1500, 900) << false;
    QTest::newRow("top edge") << QPoint(1600, 750) << false;
    QTest::newRow("just inside right") << QPoint(1904, 900) << true;
    QTest::newRow("right edge") << QPoint(1905, 900) << false;
    QTest::newRow("bottom edge") << QPoint(1600, 1200) << false;
}

void TstDocking::skinPointerTest()
{
    QFETCH(QPoint, cursor);
    QFETCH(bool, inside);
    QCOMPARE(CursorInsideControl(QRect(1500, 750, 405, 450), cursor), inside);
}

QTEST_GUILESS_MAIN(TstDocking)
#include "tst_docking.moc"
