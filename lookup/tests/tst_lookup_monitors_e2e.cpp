// Two monitors side by side under openbox: the look-up window moved onto the
// second one, closed with its × and started again, opens where it was.
#include "platform/sqldb.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QtTest>

using namespace testing;

class TstLookupMonitorsE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Names whichever of the desktop tools cannot be found; an empty text means all are there.
        const QString missing = missingForDesktop({"Xvfb", "openbox", "xrandr", "xdotool", "xwininfo"});
        MOSVEL_E2E_REQUIRE(missing.isEmpty(), qPrintable(missing));
    }

    void placeKeptOnTheSecondMonitor_data()
    {
        QTest::addColumn<QList<QRect>>("monitors");
        QTest::addColumn<QPoint>("movedTo"); // where the window is dragged
        // The second monitor starts at the first one's width: x = 1920 in one layout and x = 1280
        // in the other.
        const QList<QRect> wideFirst{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
        const QList<QRect> squareFirst{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)};
        QTest::newRow("1920+1280, middle of the second") << wideFirst << QPoint(2150, 180);
        // One pixel inside the second monitor's left edge.
        QTest::newRow("1920+1280, top left of the second") << wideFirst << QPoint(1921, 21);
        QTest::newRow("1280+1920, middle of the second") << squareFirst << QPoint(1800, 300);
    }
    void placeKeptOnTheSecondMonitor()
    {
        QFETCH(QList<QRect>, monitors);
        QFETCH(QPoint, movedTo);
        // A fresh home per row, so the place stored by an earlier row cannot carry over.
        TempHome home;
        QVERIFY(home.makeSharedDatabase());
        // This process's connections are closed before the program opens the same database.
        platform::sql::closeAllConnections();
        PrivateDisplay display;
        // 3200 × 1080 is the two monitors side by side: 1920 + 1280 = 3200 wide, and 1080 is the
        // taller of their heights.
        QVERIFY2(display.start(QStringLiteral("openbox"), QSize(3200, 1080)), qPrintable(display.problem()));
        QVERIFY2(display.setMonitors(monitors), qPrintable(display.problem()));
        StandInHub hub;
        hub.start(QStringLiteral(PROBE_PATH));
        StartedPrograms programs;
        // The look-up window is found by its title among the windows of a process.
        auto isLookup = [](const XWindow &w) { return w.name == QStringLiteral("Mosvelzev"); };

        QProcess *first = programs.start(QStringLiteral("MosvelLookup.exe"), {});
        XWindow window = waitForWindow(first->processId(), isLookup, 30000);
        QVERIFY2(window.viewable, "the look-up window did not show");
        // The window's place is read only after it settles, so the move below starts from where
        // the program put it.
        settledFrameGeometry(window.id);
        // Moved by the window manager, as when the user drags its title bar.
        xdotool({"windowmove", "--sync", window.id, QString::number(movedTo.x()), QString::number(movedTo.y())});
        const QRect moved = settledFrameGeometry(window.id);
        // The whole frame must lie inside the second monitor, not just its corner.
        QVERIFY2(monitors[1].contains(moved), qPrintable(QStringLiteral("moved to %1,%2, not onto the second monitor")
                                                             .arg(moved.x()).arg(moved.y())));
        // The window is found again and its close box clicked until that succeeds, for up to 10
        // seconds.
        QVERIFY2(QTest::qWaitFor([&] { return clickCloseBox(findWindow(first->processId(), isLookup)); }, 10000),
                 "the look-up window's close box could not be found");
        QVERIFY2(waitForEnd(first, 30000), "the look-up program did not end after its × was clicked");

        QProcess *again = programs.start(QStringLiteral("MosvelLookup.exe"), {});
        window = waitForWindow(again->processId(), isLookup, 30000);
        QVERIFY2(window.viewable, "the look-up window did not show again");
        const QRect back = settledFrameGeometry(window.id);
        saveScreenPicture(QStringLiteral("lookup-second-monitor-%1").arg(QTest::currentDataTag()));
        // The frame after the restart must equal the frame after the move, pixel for pixel.
        QCOMPARE(back, moved);
    }
};

QTEST_MAIN(TstLookupMonitorsE2E)
#include "tst_lookup_monitors_e2e.moc"
