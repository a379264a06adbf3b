#include "common/placement.h"

#include <QtTest>

using namespace mosvel;

class TstPlacement : public QObject {
    Q_OBJECT
private slots:
    // Where a tool's window opens beside the hub's card. The card comes as the
    // hub stores it (twips); the hub starts it 40 px from the right edge, 60 px
    // from the top, and docks it mostly off the screen at an edge.
    void toolWindowClearOfCard_data()
    {
        QTest::addColumn<QRect>("desk");
        QTest::addColumn<QString>("storedCard");
        QTest::addColumn<QRect>("window"); // centred
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("expected");
        const QRect desk(0, 0, 1280, 1024);
        const QRect centred(240, 212, 800, 600);
        const QSize fixed = centred.size();
        QTest::newRow("card on the right: to its left") << desk << "14655;900;3945;5820" << centred << fixed
                                                        << QRect(169, 212, 800, 600);
        QTest::newRow("hidden at the right edge: left of where it shows")
            << desk << "19170;900;3945;5820" << centred << fixed << QRect(209, 212, 800, 600);
        QTest::newRow("hidden at the left edge: to its right")
            << desk << "-3885;900;3945;5820" << centred << fixed << QRect(271, 212, 800, 600);
        QTest::newRow("hidden at the top edge: below it") << desk << "6000;-5760;3945;5820" << centred << fixed
                                                          << QRect(240, 396, 800, 600);
        QTest::newRow("no stored card: centred") << desk << "" << centred << fixed << centred;
        QTest::newRow("full-width marker: centred") << desk << "0;0;0;0" << centred << fixed << centred;
        QTest::newRow("small window clear of the card: centred")
            << desk << "14655;900;3945;5820" << QRect(340, 312, 600, 400) << QSize(600, 400)
            << QRect(340, 312, 600, 400);
        // Wider than the room beside the card and taller than the room below it.
        QTest::newRow("too wide: narrowed at the card's left") << desk << "14655;900;3945;5820"
                                                                << QRect(109, 169, 1062, 685) << QSize(700, 400)
                                                                << QRect(0, 169, 969, 685);
        QTest::newRow("docked at the top, too tall: made lower below it")
            << desk << "9000;-5760;3945;5820" << QRect(219, 189, 842, 645) << QSize(600, 400)
            << QRect(219, 396, 842, 628);
        // 1024x768, a window that keeps its size: nowhere clear; the title bar
        // rises above the card and the window keeps away from it.
        QTest::newRow("tiny screen, fixed size: close button clear")
            << QRect(0, 0, 1024, 768) << "10800;900;3945;5820" << QRect(62, 84, 900, 600) << QSize(900, 600)
            << QRect(0, 0, 900, 600);
        QTest::newRow("work area below a panel: kept inside it")
            << QRect(0, 24, 1280, 1000) << "14655;1260;3945;5820" << QRect(240, 224, 800, 600) << fixed
            << QRect(169, 224, 800, 600);
    }
    void toolWindowClearOfCard()
    {
        QFETCH(QRect, desk);
        QFETCH(QString, storedCard);
        QFETCH(QRect, window);
        QFETCH(QSize, minimum);
        QFETCH(QRect, expected);
        const QRect card = StoredCardRect(storedCard);
        const QRect place = ClearOfCard(window, minimum, card, desk);
        QCOMPARE(place, expected);
        QVERIFY(desk.contains(place));
        if (!card.isEmpty() && desk.width() >= 1280) {
            // Clear of the card as it shows: a docked card slid back onto the screen.
            QRect onScreen = card;
            onScreen.moveLeft(qBound(desk.left(), onScreen.left(), desk.right() - onScreen.width() + 1));
            onScreen.moveTop(qBound(desk.top(), onScreen.top(), desk.bottom() - onScreen.height() + 1));
            QVERIFY(!place.intersects(onScreen));
        }
    }

    // Two monitors side by side (1920x1080 and 1280x1024, both orders): the
    // card counts only on the monitor it stands on. A window on the other
    // one is neither pushed nor narrowed by it, and a maximised one fills its
    // monitor's work area.
    void cardOnAnotherMonitor_data()
    {
        QTest::addColumn<QList<QRect>>("monitors");
        QTest::addColumn<int>("on"); // the monitor the window opens on
        QTest::addColumn<QRect>("card");
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QRect>("expected");
        QTest::addColumn<QRect>("maximised");
        const QList<QRect> wideFirst{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
        const QList<QRect> squareFirst{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)};
        const QRect nearRightOfWide(1100, 200, 800, 600);
        QTest::newRow("card in the middle of the second, window on the first")
            << wideFirst << 0 << QRect(2428, 318, 263, 388) << nearRightOfWide << nearRightOfWide << wideFirst[0];
        QTest::newRow("card hidden right on the second, window on the first")
            << wideFirst << 0 << QRect(3198, 84, 263, 388) << nearRightOfWide << nearRightOfWide << wideFirst[0];
        QTest::newRow("card docked top on the second, window on the first")
            << wideFirst << 0 << QRect(2400, -384, 263, 388) << QRect(1100, 0, 800, 600) << QRect(1100, 0, 800, 600)
            << wideFirst[0];
        QTest::newRow("card on the first (1280), window on the second")
            << squareFirst << 1 << QRect(1013, 84, 263, 388) << QRect(1300, 100, 800, 600)
            << QRect(1300, 100, 800, 600) << squareFirst[1];
        QTest::newRow("card hidden left on the first, window on the second")
            << squareFirst << 1 << QRect(-259, 84, 263, 388) << QRect(1280, 100, 800, 600)
            << QRect(1280, 100, 800, 600) << squareFirst[1];
        // Where it stands, it counts as on one screen.
        QTest::newRow("card on the same monitor: beside it")
            << wideFirst << 1 << QRect(2428, 318, 263, 388) << QRect(2200, 200, 800, 600)
            << QRect(2699, 200, 501, 600) << QRect(2699, 0, 501, 1024);
        QTest::newRow("card hidden right on the same monitor: left of where it shows")
            << squareFirst << 1 << QRect(3198, 84, 263, 388) << QRect(2300, 200, 800, 600)
            << QRect(2129, 200, 800, 600) << QRect(1280, 0, 1649, 1080);
    }
    void cardOnAnotherMonitor()
    {
        QFETCH(QList<QRect>, monitors);
        QFETCH(int, on);
        QFETCH(QRect, card);
        QFETCH(QRect, window);
        QFETCH(QRect, expected);
        QFETCH(QRect, maximised);
        const QRect desk = monitors[on];
        const QRect counted = CardOnMonitor(card, desk, monitors);
        QCOMPARE(PlaceFrame(window, QSize(400, 300), counted, desk), expected);
        QCOMPARE(MaximisedFrame(counted, desk, QSize(400, 300)), maximised);
    }
    void monitorHolding_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<int>("monitor");
        QTest::newRow("inside the second") << QRect(2428, 318, 263, 388) << 1;
        QTest::newRow("across, mostly on the second (157 of 263 px)") << QRect(1814, 318, 263, 388) << 1;
        QTest::newRow("across, mostly on the first") << QRect(1750, 318, 263, 388) << 0;
        QTest::newRow("hidden right: its strip") << QRect(3198, 84, 263, 388) << 1;
        QTest::newRow("hidden top on the second: its strip") << QRect(2400, -384, 263, 388) << 1;
        QTest::newRow("wholly off, nearest the second") << QRect(3400, 100, 263, 388) << 1;
        QTest::newRow("wholly off, nearest the first") << QRect(-600, 100, 263, 388) << 0;
        QTest::newRow("below the shorter second, nearest it") << QRect(2400, 1050, 263, 10) << 1;
        QTest::newRow("empty") << QRect() << -1;
    }
    void monitorHolding()
    {
        QFETCH(QRect, rect);
        QFETCH(int, monitor);
        QCOMPARE(MonitorHolding(rect, {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)}), monitor);
    }

    // A window the window system tells in its pixels (the card, as another
    // program finds it) as Qt counts it: two 1920x1080 monitors side by
    // side, the second at twice the first's scale (Qt counts it as 960x540
    // from 1920,0), or both at 1.5 (1280x720 each, the second from 1920,0).
    void fromDevicePixels_data()
    {
        QTest::addColumn<QList<MonitorScale>>("monitors");
        QTest::addColumn<QRect>("pixels");
        QTest::addColumn<QRect>("counted");
        const QList<MonitorScale> oneAndTwo{{QRect(0, 0, 1920, 1080), 1}, {QRect(1920, 0, 960, 540), 2}};
        const QList<MonitorScale> both15{{QRect(0, 0, 1280, 720), 1.5}, {QRect(1920, 0, 1280, 720), 1.5}};
        QTest::newRow("1 and 2: on the first") << oneAndTwo << QRect(600, 200, 263, 388) << QRect(600, 200, 263, 388);
        QTest::newRow("1 and 2: on the second") << oneAndTwo << QRect(2500, 200, 526, 776) << QRect(2210, 100, 263, 388);
        QTest::newRow("1 and 2: hidden at the second's top") << oneAndTwo << QRect(2500, -768, 526, 776)
                                                            << QRect(2210, -384, 263, 388);
        QTest::newRow("1 and 2: across, its middle on the second") << oneAndTwo << QRect(1800, 100, 526, 776)
                                                                  << QRect(1860, 50, 263, 388);
        QTest::newRow("1.5: near the first's top right") << both15 << QRect(1464, 90, 395, 582)
                                                         << QRect(976, 60, 263, 388);
        QTest::newRow("1.5: on the second") << both15 << QRect(3000, 150, 395, 582) << QRect(2640, 100, 263, 388);
    }
    void fromDevicePixels()
    {
        QFETCH(QList<MonitorScale>, monitors);
        QFETCH(QRect, pixels);
        QFETCH(QRect, counted);
        QCOMPARE(FromDevicePixels(pixels, monitors), counted);
    }

    // The one rule every window opens by (1280x1024, frames in pixels): the
    // card undocked at the top right or docked (hidden) at the right, left or
    // top edge, as the hub stores it, against each kind of window: a tool's or
    // a centred dialog's frame (resizable down to its minimum, or fixed), a
    // message box over its owner, a window past the screen's edge, one
    // taller than the screen, and a maximised one.
    void placeFrame_data()
    {
        QTest::addColumn<QString>("storedCard");
        QTest::addColumn<QString>("kind"); // "window" or "maximised"
        QTest::addColumn<QRect>("window");  // where it would open
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("expected");
        QTest::addColumn<QRect>("desk");
        const QString topRight = "14640;1260;3945;5820"; // 976,84 263x388
        const QString right = "19170;1260;3945;5820";    // hidden at the right edge
        const QString left = "-3885;1260;3945;5820";     // hidden at the left edge
        const QString top = "9000;-5760;3945;5820";      // hidden at the top edge
        const QRect timerList(146, 195, 988, 634);       // centred, resizable
        const QSize timerMinimum(600, 400);
        const QRect calendar(305, 243, 670, 538);        // centred, fixed
        const QRect message(490, 212, 300, 150);         // over its owner, fixed
        const QRect below(146, 400, 988, 634);           // its bottom past the screen's
        const QRect tall(340, 0, 600, 1100);             // taller than the screen
        struct Row {
            const char *name;
            QString card;
            QString kind;
            QRect window;
            QSize minimum;
            QRect expected;
            QRect desk = QRect(0, 0, 1280, 1024);
        };
        // A 1024x768 screen leaves no room beside a card in its middle (or
        // docked at a side) for a large window: it stays whole on the
        // screen, the card over it, its title bar's buttons clear of it.
        const QRect small(0, 0, 1024, 768);
        const QString middle = "5700;3000;3945;5820";      // 380,200 263x388
        const QString smallRight = "15330;1260;3945;5820"; // hidden at the right edge of 1024
        const QSize bookkeepingMinimum(964, 600);
        const Row rows[] = {
            {"top right, tool window", topRight, "window", timerList, timerMinimum, QRect(0, 195, 968, 634)},
            {"top right, fixed dialog", topRight, "window", calendar, calendar.size(), QRect(298, 243, 670, 538)},
            {"top right, message box", topRight, "window", message.translated(550, 0), message.size(),
              QRect(980, 480, 300, 150)},
            {"top right, below the screen", topRight, "window", below, timerMinimum, QRect(0, 390, 968, 634)},
            {"top right, taller than the screen", topRight, "window", tall, QSize(400, 300), QRect(340, 0, 600, 1024)},
            {"top right, maximised", topRight, "maximised", QRect(), QSize(), QRect(0, 0, 968, 1024)},
            {"right, tool window", right, "window", timerList, timerMinimum, QRect(21, 195, 988, 634)},
            {"right, fixed dialog", right, "window", calendar, calendar.size(), calendar},
            {"right, message box", right, "window", message.translated(650, 0), message.size(),
              QRect(980, 480, 300, 150)},
            {"right, below the screen", right, "window", below, timerMinimum, QRect(21, 390, 988, 634)},
            {"right, maximised", right, "maximised", QRect(), QSize(), QRect(0, 0, 1009, 1024)},
            {"left, tool window", left, "window", timerList, timerMinimum, QRect(271, 195, 988, 634)},
            {"left, fixed dialog", left, "window", calendar.translated(-250, 0), calendar.size(),
              QRect(271, 243, 670, 538)},
            {"left, message box", left, "window", message.translated(-450, 0), message.size(),
              QRect(271, 212, 300, 150)},
            {"left, maximised", left, "maximised", QRect(), QSize(), QRect(271, 0, 1009, 1024)},
            {"top, tool window", top, "window", timerList, timerMinimum, QRect(146, 396, 988, 628)},
            {"top, fixed dialog", top, "window", calendar, calendar.size(), QRect(305, 396, 670, 538)},
            {"top, message box", top, "window", message.translated(0, -100), message.size(), QRect(292, 112, 300, 150)},
            {"top, maximised", top, "maximised", QRect(), QSize(), QRect(0, 396, 1280, 628)},
            {"no card, below the screen", "", "window", below, timerMinimum, QRect(146, 390, 988, 634)},
            {"no card, taller than the screen", "", "window", tall, QSize(400, 300), QRect(340, 0, 600, 1024)},
            {"no card, maximised", "", "maximised", QRect(), QSize(), QRect(0, 0, 1280, 1024)},
            {"1024, middle, tool window no side holds: whole, its close button clear", middle, "window",
              QRect(18, 67, 988, 634), timerMinimum, QRect(18, 67, 988, 634), small},
            {"1024, middle, fixed calendar", middle, "window", QRect(111, 164, 802, 440), QSize(802, 440),
              QRect(111, 0, 802, 440), small},
            {"1024, middle, maximised", middle, "maximised", QRect(), bookkeepingMinimum, small, small},
            {"1024, right, maximised", smallRight, "maximised", QRect(), bookkeepingMinimum, small, small},
            {"1024, left, maximised", left, "maximised", QRect(), bookkeepingMinimum, small, small},
            {"1024, right, wider than the screen", smallRight, "window", QRect(-20, 100, 1100, 500), QSize(700, 300),
              QRect(0, 100, 753, 500), small},
        };
        for (const Row &r : rows)
            QTest::newRow(r.name) << r.card << r.kind << r.window << r.minimum << r.expected << r.desk;
    }
    void placeFrame()
    {
        QFETCH(QString, storedCard);
        QFETCH(QString, kind);
        QFETCH(QRect, window);
        QFETCH(QSize, minimum);
        QFETCH(QRect, expected);
        QFETCH(QRect, desk);
        const QRect card = StoredCardRect(storedCard);
        const QRect place =
            kind == "maximised" ? MaximisedFrame(card, desk, minimum) : PlaceFrame(window, minimum, card, desk);
        QCOMPARE(place, expected);
        QVERIFY(desk.contains(place));
        QVERIFY(place.width() >= minimum.width() && place.height() >= minimum.height());
        if (!card.isEmpty()) {
            QRect shown = card;
            shown.moveLeft(qBound(desk.left(), shown.left(), desk.right() - shown.width() + 1));
            shown.moveTop(qBound(desk.top(), shown.top(), desk.bottom() - shown.height() + 1));
            // Clear of the card wherever a side of it holds the window's
            // minimum; else the close button is.
            const QRect keepOut = shown;
            const QSize need = minimum.expandedTo(QSize(1, 1));
            const bool room = keepOut.left() - desk.left() >= need.width()
                || desk.right() - keepOut.right() >= need.width() || keepOut.top() - desk.top() >= need.height()
                || desk.bottom() - keepOut.bottom() >= need.height();
            if (room)
                QVERIFY(!place.intersects(shown));
            else if (kind == "window")
                QVERIFY(!QRect(place.right() - 89, place.top(), 90, 32).intersects(keepOut));
        }
    }

    // The rule with the frame the window manager states (openbox: 1 px at
    // the sides, a 20 px title bar, a 4 px grip below a window that can be
    // resized, none below one that cannot), on the small screens where a
    // few pixels decide: a side with just the window's room holds it; a
    // window whose minimum no side holds keeps its size, the card over it;
    // one whose minimum is larger than the screen (it cannot scroll its
    // contents) keeps its title bar's buttons on it; a window is made
    // smaller beside the card down to its minimum and no further.
    void placeWindowWithItsFrame_data()
    {
        QTest::addColumn<QRect>("desk");
        QTest::addColumn<QRect>("card");    // as it shows
        QTest::addColumn<QRect>("client");  // where it would open, without its frame
        QTest::addColumn<QSize>("minimum"); // without its frame
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("expected"); // without its frame
        const QRect desk(0, 0, 800, 600);
        const QMargins resizable(1, 20, 1, 4);
        const QMargins fixed(1, 20, 1, 0);
        const QRect middle(268, 100, 263, 388); // 268 px free at its left, 269 at its right
        // 266 + 2 = 268: the frame fills the room at the card's left.
        QTest::newRow("just the room at the card's left")
            << desk << middle << QRect(100, 200, 266, 180) << QSize(266, 180) << fixed << QRect(1, 200, 266, 180);
        QTest::newRow("just the room at the card's right, too little at its left")
            << desk << middle << QRect(267, 200, 267, 180) << QSize(267, 180) << fixed << QRect(532, 200, 267, 180);
        QTest::newRow("a pixel too wide for either side: below the card")
            << desk << middle << QRect(267, 300, 268, 80) << QSize(268, 80) << fixed << QRect(267, 516, 268, 80);
        // The look-up window: no side holds its 660 px; it is made as large
        // as the screen (its design size does not fit), never narrower.
        QTest::newRow("look-up window beside a card in the middle: whole")
            << desk << middle << QRect(-20, -10, 840, 620) << QSize(660, 400) << resizable
            << QRect(1, 20, 798, 576);
        QTest::newRow("look-up window, card docked right: whole")
            << desk << QRect(537, 60, 263, 388) << QRect(0, 0, 700, 500) << QSize(660, 400) << resizable
            << QRect(1, 20, 700, 500);
        // A message box under a card docked at the top: its title bar below it.
        QTest::newRow("message box below a card docked at the top")
            << desk << QRect(268, 0, 263, 388) << QRect(250, 240, 300, 120) << QSize(300, 120) << fixed
            << QRect(250, 416, 300, 120);
        // A window whose controls need 962 px on an 800 px screen (one that
        // cannot scroll them): its title bar's top and its buttons on the
        // screen, wherever it would have opened and wherever the card stands.
        QTest::newRow("wider than the screen, no card") << desk << QRect() << QRect(0, 0, 962, 560)
                                                        << QSize(962, 500) << resizable << QRect(-163, 20, 962, 560);
        QTest::newRow("wider than the screen, opened past its left edge")
            << desk << QRect() << QRect(-300, 10, 962, 560) << QSize(962, 500) << resizable << QRect(-163, 20, 962, 560);
        QTest::newRow("wider than the screen, opened past its right edge")
            << desk << QRect() << QRect(200, 10, 962, 560) << QSize(962, 500) << resizable << QRect(-163, 20, 962, 560);
        QTest::newRow("wider and taller than the screen") << desk << QRect() << QRect(40, 40, 962, 700)
                                                          << QSize(962, 640) << resizable << QRect(-163, 20, 962, 640);
        QTest::newRow("wider than the screen, card docked right")
            << desk << QRect(537, 60, 263, 388) << QRect(0, 0, 962, 560) << QSize(962, 500) << resizable
            << QRect(-163, 20, 962, 560);
        QTest::newRow("wider than the screen, card docked left")
            << desk << QRect(0, 60, 263, 388) << QRect(0, 0, 962, 560) << QSize(962, 500) << resizable
            << QRect(-163, 20, 962, 560);
        // The work log's 830 px on a portrait 768 px screen, the card in the
        // middle: above the card, made as low as the room there, its close
        // button on the screen.
        QTest::newRow("wider than the screen: above the card")
            << QRect(0, 0, 768, 1024) << QRect(252, 318, 263, 388) << QRect(0, 0, 830, 620) << QSize(830, 248)
            << resizable << QRect(-63, 20, 830, 286);
        // Rename on 1280x800 with the card at the top right: narrowed to the
        // room at the card's left, down to its minimum.
        QTest::newRow("narrowed beside the card to the room")
            << QRect(0, 0, 1280, 800) << QRect(976, 84, 263, 388) << QRect(150, 150, 978, 529) << QSize(533, 460)
            << resizable << QRect(1, 150, 966, 529);
        // Portrait 768x1024, the card in the middle: no side holds it; the
        // least of it under the card.
        QTest::newRow("no narrower than its minimum: whole")
            << QRect(0, 0, 768, 1024) << QRect(252, 300, 263, 388) << QRect(0, 200, 700, 529) << QSize(533, 460)
            << resizable << QRect(1, 491, 700, 529);
    }
    void placeWindowWithItsFrame()
    {
        QFETCH(QRect, desk);
        QFETCH(QRect, card);
        QFETCH(QRect, client);
        QFETCH(QSize, minimum);
        QFETCH(QMargins, frame);
        QFETCH(QRect, expected);
        const QRect place = PlaceWindow(client, minimum, frame, card, desk);
        QCOMPARE(place, expected);
        // Never smaller than its controls need.
        QVERIFY(place.width() >= minimum.width() && place.height() >= minimum.height());
        const QRect outer = place.marginsAdded(frame);
        // Its title bar on the screen: the top, and the right end with its
        // buttons; all of it where it fits.
        QVERIFY(outer.top() >= desk.top() && outer.right() <= desk.right());
        if (outer.width() <= desk.width())
            QVERIFY(outer.left() >= desk.left());
    }
};

QTEST_MAIN(TstPlacement)
#include "tst_placement.moc"
