// Every window the user meets, on a small (1024x768) and a large
// (1920x1080) screen under openbox, with the hub's card floating in the
// middle of the screen or docked at its right edge: bookkeeping's start and
// its dialogs, the hub's text replace tool, its QQ input box, backup and
// restore file dialogs and the "already running" box, the timers' list and
// the look-up window brought back at a size and place kept on a larger
// screen. Each frame lies inside the screen, and clear of the card wherever
// the room beside the card holds the window's smallest frame. A card kept on
// a large screen comes back on a small one docked at the same edge. With two
// monitors on one X screen (both orders) the card comes back on the monitor
// it was kept on and stays on the one it was moved to, and an editor opens
// on its list's monitor; nothing stands on both. With three monitors, an L,
// tops not aligned and a hole narrower than the card between two monitors
// the card rests at an edge two monitors share (or that faces the hole),
// and a monitor taken away under it brings it back onto one that remains.
#include "common/placement.h"
#include "common/settings.h"
#include "hub/beat.h"
#include "hub/tests/suite_support.h"
#include "platform/sqldb.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace testing;

namespace {

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The smallest inside a window may take, as it tells the window manager;
// its present size when it tells none (it cannot be made smaller).
QSize minimumInside(const XWindow &w)
{
    const QString hints = programOutput(QStringLiteral("xprop"), {"-id", w.id, "WM_NORMAL_HINTS"});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("minimum size: (\\d+) by (\\d+)")).match(hints);
    if (!m.hasMatch())
        return w.geometry.size();
    return QSize(m.captured(1).toInt(), m.captured(2).toInt()).boundedTo(w.geometry.size());
}

// True when one side of the card leaves room for a frame of this size.
bool roomBesideCard(const QRect &card, const QRect &screen, const QSize &frame)
{
    return card.left() - screen.left() >= frame.width() || screen.right() - card.right() >= frame.width()
        || card.top() - screen.top() >= frame.height() || screen.bottom() - card.bottom() >= frame.height();
}

// The pointer away from the card and from every window, so a docked card
// slides off again.
void pointerAway(const QRect &screen)
{
    xdotool({"mousemove", QString::number(screen.center().x()), QString::number(screen.bottom() - 2)});
    QTest::qWait(600);
}


// Closes a window as its close box does and waits until it has gone.
bool closeAndWait(qint64 pid, const XWindow &w)
{
    suite::requestClose(w.id);
    for (int i = 0; i < 50; ++i) {
        if (!findWindow(pid, [&](const XWindow &x) { return x.id == w.id; }).viewable)
            return true;
        QTest::qWait(100);
    }
    return false;
}

// Puts the pointer on a docked card's strip and waits up to 3 s for the card
// to slide out whole into `area`; the card's frame as it then stands. The
// pointer comes just after one of the hub's beats, so the card's coming out
// cannot be left to the next one, 5 s later: it comes out at the pointer.
QRect slideOutFromStrip(const QString &card, const QRect &strip, const QRect &area)
{
    const int toBeat = mosvel::hub::MsToNextBeat(QDateTime::currentMSecsSinceEpoch());
    QTest::qWait(toBeat + 200);
    xdotool({"mousemove", QString::number(strip.center().x()), QString::number(strip.center().y())});
    QRect out = frameGeometry(card);
    for (int i = 0; i < 30 && !area.contains(out.adjusted(0, 0, -1, 0)); ++i) {
        QTest::qWait(100);
        out = frameGeometry(card);
    }
    return out;
}

} // namespace

class TstPlacementE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString missing = missingForDesktop({"openbox", "trayer", "xdotool", "xwininfo", "xprop"});
        MOSVEL_E2E_REQUIRE(missing.isEmpty(), qPrintable(missing));
    }

    void everyWindowInView_data()
    {
        QTest::addColumn<QSize>("screenSize");
        QTest::addColumn<QString>("storedCard"); // the hub's stored placement (twips)
        QTest::addColumn<QString>("tag");        // the screenshots' names
        // The card's middle: (1024-263)/2, (768-388)/2 and the same on 1920x1080.
        QTest::newRow("1024x768, card in the middle")
            << QSize(1024, 768) << QStringLiteral("5700;2850;3945;5820") << QStringLiteral("1024-middle");
        QTest::newRow("1024x768, card docked right")
            << QSize(1024, 768) << QStringLiteral("15330;1260;3945;5820") << QStringLiteral("1024-right");
        QTest::newRow("1920x1080, card in the middle")
            << QSize(1920, 1080) << QStringLiteral("12420;5190;3945;5820") << QStringLiteral("1920-middle");
        QTest::newRow("1920x1080, card docked right")
            << QSize(1920, 1080) << QStringLiteral("28770;1260;3945;5820") << QStringLiteral("1920-right");
    }
    void everyWindowInView()
    {
        QFETCH(QSize, screenSize);
        QFETCH(QString, storedCard);
        QFETCH(QString, tag);
        TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(mosvel::SaveSettingValue(QStringLiteral("窗口参数：主窗口"), storedCard));
        // The look-up window as it was left on a 1920-pixel screen: 842x645 at 1000,100.
        QVERIFY(mosvel::SaveSettingValue(QStringLiteral("窗口参数：Mosvelzev"), QStringLiteral("15000;1500;12630;9675")));
        platform::sql::closeAllConnections();

        // The tray menu is walked by the keyboard: each tool it names is
        // there (a stand-in for one this build lacks), so no entry is greyed
        // out and each stands where the walk expects it.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QByteArray builtFolder = qgetenv("MOSVEL_PROGRAM_DIR");
        QVERIFY(!builtFolder.isEmpty());
        const QDir built(QString::fromLocal8Bit(builtFolder));
        for (const QString &entry : built.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            QVERIFY(QFile::link(built.filePath(entry), folder.filePath(entry)));
        for (const char *tool : {"MosvelSnapshot", "MosvelRename", "MosvelImaging", "MosvelProjects"}) {
            QFile standIn(folder.filePath(QString::fromLatin1(tool)));
            if (standIn.exists())
                continue;
            QVERIFY(standIn.open(QIODevice::WriteOnly));
            standIn.write("#!/bin/sh\nexit 0\n");
            standIn.close();
            standIn.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("MOSVEL_PROGRAM_DIR", folder.path().toLocal8Bit());
        const auto restoreFolder = qScopeGuard([&] { qputenv("MOSVEL_PROGRAM_DIR", builtFolder); });

        PrivateDisplay display;
        QVERIFY(display.start(QStringLiteral("openbox"), screenSize));
        QVERIFY(display.startTray());
        StartedPrograms programs;
        QProcess *hub = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
        const qint64 hubPid = hub->processId();
        const XWindow card = waitForHubCard(hubPid, 20000);
        QVERIFY2(card.viewable, "the hub's card did not show");
        const XWindow tray = waitForWindow(hubPid, suite::isHubTrayIcon, 10000);
        QVERIFY2(tray.viewable, "the hub's tray icon did not show");
        const QRect screen = displayGeometry();
        QCOMPARE(screen.size(), screenSize);
        pointerAway(screen);
        // A docked card slides off; read once it has stopped.
        const QRect cardShown = cardShownOnScreen(settledFrameGeometry(card.id), screen);

        // Each frame against the screen and the card as it shows when out.
        QStringList faults;
        int checked = 0;
        auto check = [&](const XWindow &window, const QString &what) {
            // Read once the frame has stopped moving or growing: on a busy
            // machine a window may still be finding its place.
            QTest::qWait(500);
            const QRect frame = settledFrameGeometry(window.id);
            const QSize inside = windowSize(window.id);
            const QSize smallestFrame = minimumInside(window) + (frame.size() - inside);
            const bool room = roomBesideCard(cardShown, screen, smallestFrame);
            seen().noquote() << what << describe(frame) << "smallest" << smallestFrame << "card" << describe(cardShown)
                              << (room ? "room beside the card" : "no room beside the card");
            saveScreenPicture(QStringLiteral("%1-%2").arg(tag, what));
            ++checked;
            if (frame.isEmpty())
                faults << QStringLiteral("%1: no frame").arg(what);
            else if (!screen.contains(frame))
                faults << QStringLiteral("%1 at %2 runs past the screen %3").arg(what, describe(frame), describe(screen));
            else if (room && frame.intersects(cardShown))
                faults << QStringLiteral("%1 at %2 lies under the card at %3").arg(what, describe(frame), describe(cardShown));
        };

        // The hub's windows from its tray menu, each found by its place in
        // the menu (the keyboard walks it).
        const QList<QPair<int, QString>> menuWindows = {
            {9, QStringLiteral("textreplace")},
            {11, QStringLiteral("qq")},
            {15, QStringLiteral("backup")},
            {16, QStringLiteral("restore")},
        };
        for (const auto &[downs, what] : menuWindows) {
            const QStringList before = suite::viewableWindowIds(hubPid);
            XWindow opened;
            for (int attempt = 0; attempt < 3 && !opened.viewable; ++attempt) {
                xdotool({"mousemove", QString::number(tray.geometry.center().x()),
                         QString::number(tray.geometry.center().y())});
                QTest::qWait(200);
                xdotool({"click", "3"});
                const XWindow menu = suite::waitForNewWindow(hubPid, before, 5000, suite::isLargerThanATooltip);
                if (!menu.viewable)
                    continue;
                QTest::qWait(300);
                for (int i = 0; i < downs; ++i)
                    xdotool({"key", "Down"});
                xdotool({"key", "Return"});
                opened = suite::waitForNewWindow(hubPid, before, 8000, [&](const XWindow &w) {
                    return w.id != menu.id && suite::isLargerThanATooltip(w);
                });
            }
            if (!opened.viewable) {
                faults << QStringLiteral("%1 did not open").arg(what);
                continue;
            }
            pointerAway(screen);
            check(opened, what);
            if (!closeAndWait(hubPid, opened))
                faults << QStringLiteral("%1 did not close").arg(what);
        }

        // A second hub only says that one runs.
        {
            QProcess *second = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
            const XWindow box = waitForWindow(second->processId(), [](const XWindow &w) {
                return w.geometry.width() > 60 && w.geometry.height() > 40;
            }, 15000);
            if (box.viewable) {
                check(box, QStringLiteral("already-running"));
                xdotool({"key", "--window", box.id, "Return"});
            } else {
                faults << QStringLiteral("the second hub's box did not show");
            }
            second->waitForFinished(5000);
        }

        // The timers' list and the look-up window (brought back at the size
        // and place it had on a larger screen).
        const QList<QPair<QString, QString>> tools = {
            {QStringLiteral("MosvelTimer.exe"), QStringLiteral("Mosvel定时设置列表")},
            {QStringLiteral("MosvelLookup.exe"), QStringLiteral("Mosvelzev")},
        };
        for (const auto &[exe, title] : tools) {
            QProcess *tool = programs.start(exe, {});
            const XWindow window = waitForWindow(
                tool->processId(), [&title](const XWindow &w) { return w.name.startsWith(title); }, 40000);
            if (window.viewable) {
                check(window, exe.section('.', 0, 0));
            } else {
                saveScreenPicture(QStringLiteral("%1-no-%2").arg(tag, exe.section('.', 0, 0)));
                faults << exe + QStringLiteral(" showed no window");
            }
            tool->kill();
            tool->waitForFinished(5000);
        }

        // Bookkeeping, opened maximised, then each of its dialogs, each in a
        // bookkeeping of its own, from the navigation bar's item (and a
        // button of the page it shows), found by its title.
        struct Dialog {
            QString what;
            QString title;
        };
        const QList<Dialog> dialogs = {
            {QStringLiteral("finance"), QString()},
            {QStringLiteral("record-editor"), QStringLiteral("添加/修改收支记录")},
            {QStringLiteral("transfer"), QStringLiteral("资金账内转移")},
            {QStringLiteral("calculator"), QStringLiteral("Mosvel计算器")},
            {QStringLiteral("account-editor"), QStringLiteral("编辑账号")},
            {QStringLiteral("subject-editor"), QStringLiteral("编辑科目")},
        };
        for (const Dialog &d : dialogs) {
            QProcess *finance = programs.start(QStringLiteral("MosvelFinance.exe"), {});
            const qint64 financePid = finance->processId();
            const XWindow main = waitForWindow(
                financePid, [](const XWindow &w) { return w.name.startsWith(QLatin1String("MosvelFinance1.55")); },
                20000);
            QVERIFY2(main.viewable, "bookkeeping showed no window");
            QTest::qWait(500);
            if (d.title.isEmpty()) {
                check(main, d.what);
            } else {
                const QSize inside = windowSize(main.id);
                // The buttons of the records page move right as the window
                // widens (its search box takes part of the room).
                const int opsShift = (inside.width() - 1024) * 308 / 896;
                QList<QPoint> clicks;
                if (d.what == QLatin1String("record-editor"))
                    clicks = {kRecordsItem, QPoint(474 + opsShift, 123)};
                else if (d.what == QLatin1String("transfer"))
                    clicks = {kRecordsItem, QPoint(762 + opsShift, 123)};
                else if (d.what == QLatin1String("calculator"))
                    clicks = {kCalculatorItem};
                else // the second group's title sits at the foot of the bar while the first is open
                    clicks = {QPoint(44, inside.height() - 45),
                              d.what == QLatin1String("account-editor") ? kAccountsItem : kSubjectsItem,
                              kAddListButton};
                XWindow dialog;
                for (int attempt = 0; attempt < 2 && !dialog.viewable; ++attempt) {
                    for (const QPoint &p : clicks) {
                        clickInside(main, p);
                        QTest::qWait(300);
                    }
                    dialog = waitForWindow(financePid, [&](const XWindow &w) { return w.name == d.title; }, 4000);
                }
                if (dialog.viewable) {
                    check(dialog, d.what);
                } else {
                    saveScreenPicture(QStringLiteral("%1-no-%2").arg(tag, d.what));
                    faults << d.what + QStringLiteral(" did not open");
                }
            }
            finance->kill();
            finance->waitForFinished(5000);
        }
        QVERIFY2(checked >= 13, qPrintable(faults.join('\n')));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // The card kept at x = 1616 on a 1920-pixel screen, the hub started on a
    // 1024-pixel one: the card comes back docked at the right edge, and slid
    // out it shows whole.
    void cardKeptOnALargerScreen()
    {
        TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(mosvel::SaveSettingValue(QStringLiteral("窗口参数：主窗口"), QStringLiteral("24240;1260;3945;5820")));
        platform::sql::closeAllConnections();
        PrivateDisplay display;
        QVERIFY(display.start(QStringLiteral("openbox"), QSize(1024, 768)));
        QVERIFY(display.startTray());
        StartedPrograms programs;
        QProcess *hub = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
        const XWindow card = waitForHubCard(hub->processId(), 20000);
        QVERIFY2(card.viewable, "the hub's card did not show");
        const QRect screen = displayGeometry();
        pointerAway(screen);
        QTest::qWait(1500);
        const QRect docked = frameGeometry(card.id);
        seen() << "card docked at" << docked;
        QVERIFY2(docked.intersects(screen) && docked.right() >= screen.right() && docked.left() > screen.center().x()
                     && docked.top() >= screen.top() && docked.bottom() <= screen.bottom(),
                 qPrintable(QStringLiteral("the card stands at %1").arg(describe(docked))));
        // The pointer on its strip slides it out whole.
        const QRect strip = docked & screen;
        const QRect out = slideOutFromStrip(card.id, strip, screen);
        saveScreenPicture(QStringLiteral("card-from-1920-on-1024"));
        QVERIFY2(screen.contains(out.adjusted(0, 0, -1, 0)), qPrintable(describe(out)));
    }

    // Two monitors on one X screen, in both orders: the card kept in the
    // middle, at the right edge or docked at the top of either monitor comes
    // back on that monitor, docked where the edge is the desktop's, and
    // never standing on both.
    void cardOnTwoMonitors_data()
    {
        QTest::addColumn<bool>("wideFirst");
        QTest::addColumn<int>("monitor");
        QTest::addColumn<QString>("place");
        for (bool wideFirst : {true, false})
            for (int monitor : {0, 1})
                for (const char *place : {"middle", "right", "top"})
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2 monitor, %3")
                                                 .arg(wideFirst ? "1920+1280" : "1280+1920",
                                                      monitor == 0 ? "first" : "second", place)))
                        << wideFirst << monitor << QString::fromLatin1(place);
    }
    void cardOnTwoMonitors()
    {
        QFETCH(bool, wideFirst);
        QFETCH(int, monitor);
        QFETCH(QString, place);
        const QList<QRect> monitors = twoMonitors(wideFirst);
        const QRect m = monitors[monitor];
        const bool rightIsDesktops = monitor == 1;
        QRect kept(0, 0, 263, 388);
        if (place == "middle")
            kept.moveTo(m.x() + (m.width() - 263) / 2, m.y() + (m.height() - 388) / 2);
        else if (place == "right")
            kept.moveTo(m.x() + m.width() - 262, 84); // docked: one pixel past the edge
        else
            kept.moveTo(m.x() + 200, 4 - 388); // hidden at the top
        TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(mosvel::SaveSettingValue(QStringLiteral("窗口参数：主窗口"),
                                         QStringLiteral("%1;%2;3945;5820").arg(kept.x() * 15).arg(kept.y() * 15)));
        platform::sql::closeAllConnections();
        PrivateDisplay display;
        QVERIFY2(display.start(QStringLiteral("openbox"), QSize(3200, 1080)), qPrintable(display.problem()));
        QVERIFY2(display.setMonitors(monitors), qPrintable(display.problem()));
        QVERIFY(display.startTray());
        StartedPrograms programs;
        QProcess *hub = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
        const XWindow card = waitForHubCard(hub->processId(), 20000);
        QVERIFY2(card.viewable, "the hub's card did not show");
        pointerAway(m);
        // A card the pointer never left slides away on the hub's next beat (5 s).
        QTest::qWait(place == "middle" ? 1000 : 6000);
        const QRect back = settledFrameGeometry(card.id);
        saveScreenPicture(QStringLiteral("two-monitors-%1-%2-%3").arg(wideFirst ? "wide-first" : "square-first").arg(monitor).arg(place));
        seen() << "kept at" << describe(kept) << "back at" << describe(back);
        QCOMPARE(mosvel::MonitorHolding(back, monitors), monitor);
        QVERIFY2(!(back.intersects(monitors[0]) && back.intersects(monitors[1])),
                 qPrintable(QStringLiteral("the card at %1 stands on both monitors").arg(describe(back))));
        // Slid away at a docking edge, openbox keeps a few more pixels of it
        // on the screen than the docking asks for (as on one monitor).
        if (place == "middle") {
            QCOMPARE(back.topLeft(), kept.topLeft());
            return;
        }
        if (place == "right" && !rightIsDesktops) {
            // The edge the monitors share does not dock: wholly on its monitor, at that edge.
            QCOMPARE(back.topLeft(), QPoint(m.x() + m.width() - 263, kept.y()));
            return;
        }
        if (place == "right")
            QVERIFY2(back.y() == kept.y() && back.left() > m.right() - 40 && back.right() > m.right(),
                     qPrintable(QStringLiteral("not slid away at the right edge: %1").arg(describe(back))));
        else
            QVERIFY2(back.x() == kept.x() && back.top() < 0 && back.bottom() < 60,
                     qPrintable(QStringLiteral("not slid away at the top edge: %1").arg(describe(back))));
        // Docked: the pointer on its strip slides it out, whole on its monitor.
        const QRect strip = back & m;
        const QRect out = slideOutFromStrip(card.id, strip, m);
        QVERIFY2(m.contains(out.adjusted(0, 0, -1, 0)), qPrintable(describe(out)));
    }

    // The card kept on the first monitor and moved onto the second: opening
    // and closing the tray menu (the card gets the focus back and snaps to
    // its kept place) leaves it on the second, wholly.
    void movedCardStaysOnItsMonitor()
    {
        const QList<QRect> monitors = twoMonitors(true);
        TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(mosvel::SaveSettingValue(QStringLiteral("窗口参数：主窗口"),
                                         QStringLiteral("%1;%2;3945;5820").arg(828 * 15).arg(346 * 15)));
        platform::sql::closeAllConnections();
        PrivateDisplay display;
        QVERIFY2(display.start(QStringLiteral("openbox"), QSize(3200, 1080)), qPrintable(display.problem()));
        QVERIFY2(display.setMonitors(monitors), qPrintable(display.problem()));
        QVERIFY(display.startTray());
        StartedPrograms programs;
        QProcess *hub = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
        const qint64 hubPid = hub->processId();
        const XWindow card = waitForHubCard(hubPid, 20000);
        QVERIFY2(card.viewable, "the hub's card did not show");
        const XWindow tray = waitForWindow(hubPid, suite::isHubTrayIcon, 10000);
        QVERIFY2(tray.viewable, "the hub's tray icon did not show");
        xdotool({"windowmove", "--sync", topLevelOf(card.id), "2428", "318"});
        QTest::qWait(800);
        QCOMPARE(settledFrameGeometry(card.id).topLeft(), QPoint(2428, 318));
        for (int round = 0; round < 2; ++round) {
            const QStringList before = suite::viewableWindowIds(hubPid);
            xdotool({"mousemove", QString::number(tray.geometry.center().x()), QString::number(tray.geometry.center().y())});
            QTest::qWait(200);
            xdotool({"click", "3"});
            const XWindow menu = suite::waitForNewWindow(hubPid, before, 5000, suite::isLargerThanATooltip);
            QVERIFY2(menu.viewable, "the tray menu did not open");
            QTest::qWait(300);
            xdotool({"key", "Escape"});
            QTest::qWait(1500);
        }
        const QRect after = settledFrameGeometry(card.id);
        saveScreenPicture(QStringLiteral("two-monitors-moved-card"));
        QCOMPARE(mosvel::MonitorHolding(after, monitors), 1);
        QVERIFY2(!after.intersects(monitors[0]), qPrintable(describe(after)));
    }

    // A card at an edge another monitor lies beyond rests there, wholly on
    // its monitor: three monitors side by side (1920x1080, 1280x1024,
    // 1024x768), an L, and tops not aligned, the card kept there or dropped
    // across an edge. Only the desktop's own edges dock (the card then
    // hides at the top). Sampled for seconds once the pointer has left, the
    // card never moves again and stands on one monitor.
    void cardRestsAtASharedEdge_data()
    {
        QTest::addColumn<QSize>("displaySize");
        QTest::addColumn<QList<QRect>>("monitors");
        QTest::addColumn<QPoint>("kept");    // the card's kept place
        QTest::addColumn<QPoint>("dropAt");  // where the user then drops it; (-1,-1): not moved
        QTest::addColumn<int>("monitor");    // the monitor it rests on
        QTest::addColumn<QPoint>("rest");    // where; y -1: slid away at that monitor's top
        const QPoint notMoved(-1, -1);
        const QList<QRect> three = threeSideBySide();
        const QList<QRect> l = lLayout();
        const QList<QRect> n = topsNotAligned();
        QTest::newRow("three, dropped mostly on the middle")
            << QSize(4224, 1080) << three << QPoint(2400, 300) << QPoint(1900, 300) << 1 << QPoint(1920, 300);
        QTest::newRow("three, kept in the third's top-left corner")
            << QSize(4224, 1080) << three << QPoint(3200, 0) << notMoved << 2 << QPoint(3200, -1);
        QTest::newRow("L, kept at the lower's top edge")
            << QSize(1920, 2104) << l << QPoint(200, 1080) << notMoved << 1 << QPoint(200, 1080);
        QTest::newRow("tops not aligned, dropped in the second's top-left corner")
            << QSize(3200, 1224) << n << QPoint(2400, 500) << QPoint(1920, 200) << 1 << QPoint(1920, -1);
        QTest::newRow("tops not aligned, dropped across the edge")
            << QSize(3200, 1224) << n << QPoint(2400, 500) << QPoint(1900, 400) << 1 << QPoint(1920, 400);
        // A hole of 100 pixels between two 1920x1080 monitors, narrower
        // than the card: its edges do not dock.
        const QList<QRect> beside = holeBeside();
        const QList<QRect> below = holeBelow();
        QTest::newRow("hole beside, dropped at the first's right edge")
            << QSize(3940, 1080) << beside << QPoint(1000, 300) << QPoint(1920 - 262, 300) << 0 << QPoint(1920 - 263, 300);
        QTest::newRow("hole beside, dropped at the second's left edge")
            << QSize(3940, 1080) << beside << QPoint(1000, 300) << QPoint(2020, 300) << 1 << QPoint(2020, 300);
        QTest::newRow("hole below, dropped at the second's top")
            << QSize(1920, 2260) << below << QPoint(300, 1500) << QPoint(300, 1180) << 1 << QPoint(300, 1180);
    }
    void cardRestsAtASharedEdge()
    {
        QFETCH(QSize, displaySize);
        QFETCH(QList<QRect>, monitors);
        QFETCH(QPoint, kept);
        QFETCH(QPoint, dropAt);
        QFETCH(int, monitor);
        QFETCH(QPoint, rest);
        TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(mosvel::SaveSettingValue(QStringLiteral("窗口参数：主窗口"),
                                         QStringLiteral("%1;%2;3945;5820").arg(kept.x() * 15).arg(kept.y() * 15)));
        platform::sql::closeAllConnections();
        PrivateDisplay display;
        QVERIFY2(display.start(QStringLiteral("openbox"), displaySize), qPrintable(display.problem()));
        QVERIFY2(display.setMonitors(monitors), qPrintable(display.problem()));
        QVERIFY(display.startTray());
        StartedPrograms programs;
        QProcess *hub = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
        const XWindow card = waitForHubCard(hub->processId(), 20000);
        QVERIFY2(card.viewable, "the hub's card did not show");
        xdotool({"mousemove", QString::number(monitors[0].center().x()), QString::number(monitors[0].center().y())});
        QTest::qWait(800);
        if (dropAt != QPoint(-1, -1))
            xdotool({"windowmove", "--sync", topLevelOf(card.id), QString::number(dropAt.x()), QString::number(dropAt.y())});
        // A card the pointer never left slides away on the hub's next beat (5 s).
        QTest::qWait(6000);
        const QRect settled = settledFrameGeometry(card.id);
        QStringList moves;
        for (int i = 0; i < 30; ++i) {
            QTest::qWait(100);
            const QRect now = frameGeometry(card.id);
            if (now != settled)
                moves << describe(now);
        }
        saveScreenPicture(QStringLiteral("card-at-shared-edge-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
        seen() << "card at rest at" << describe(settled);
        QVERIFY2(moves.isEmpty(), qPrintable(QStringLiteral("at %1, then at %2").arg(describe(settled), moves.join(", "))));
        QStringList standsOn;
        for (int i = 0; i < monitors.size(); ++i)
            if (settled.intersects(monitors[i]))
                standsOn << QString::number(i);
        QCOMPARE(standsOn, QStringList{QString::number(monitor)});
        if (rest.y() >= 0) {
            QCOMPARE(settled.topLeft(), rest);
            return;
        }
        const QRect m = monitors[monitor];
        QVERIFY2(settled.x() == rest.x() && settled.top() < m.top() && settled.bottom() < m.top() + 60,
                 qPrintable(QStringLiteral("not slid away at the top edge: %1").arg(describe(settled))));
        // The pointer on its strip brings it out, wholly on its monitor.
        const QRect out = slideOutFromStrip(card.id, settled & m, m);
        QVERIFY2(m.contains(out), qPrintable(QStringLiteral("slid out to %1").arg(describe(out))));
    }

    // A monitor taken away under the card: the card comes back onto a
    // monitor that remains and rests there on it alone; from the lower
    // monitor of an L wholly onto the upper one (the bottom does not dock),
    // from the right one of three onto the middle one (wholly, or docked at
    // its right edge, now the desktop's).
    void cardBackWhenItsMonitorGoes_data()
    {
        QTest::addColumn<QSize>("displaySize");
        QTest::addColumn<QList<QRect>>("monitors");
        QTest::addColumn<QPoint>("kept");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("monitor"); // the monitor it comes back on
        QTest::newRow("L, the lower goes") << QSize(1920, 2104) << lLayout() << QPoint(400, 1400) << 1 << 0;
        QTest::newRow("L, the lower goes, card at its top edge") << QSize(1920, 2104) << lLayout() << QPoint(200, 1080)
                                                                 << 1 << 0;
        QTest::newRow("three, the third goes") << QSize(4224, 1080) << threeSideBySide() << QPoint(3500, 200) << 2 << 1;
    }
    void cardBackWhenItsMonitorGoes()
    {
        QFETCH(QSize, displaySize);
        QFETCH(QList<QRect>, monitors);
        QFETCH(QPoint, kept);
        QFETCH(int, removed);
        QFETCH(int, monitor);
        TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(mosvel::SaveSettingValue(QStringLiteral("窗口参数：主窗口"),
                                         QStringLiteral("%1;%2;3945;5820").arg(kept.x() * 15).arg(kept.y() * 15)));
        platform::sql::closeAllConnections();
        PrivateDisplay display;
        QVERIFY2(display.start(QStringLiteral("openbox"), displaySize), qPrintable(display.problem()));
        QVERIFY2(display.setMonitors(monitors), qPrintable(display.problem()));
        QVERIFY(display.startTray());
        StartedPrograms programs;
        QProcess *hub = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
        const XWindow card = waitForHubCard(hub->processId(), 20000);
        QVERIFY2(card.viewable, "the hub's card did not show");
        xdotool({"mousemove", QString::number(monitors[0].center().x()), QString::number(monitors[0].center().y())});
        const QRect before = settledFrameGeometry(card.id);
        QCOMPARE(mosvel::MonitorHolding(before, monitors), removed);
        QVERIFY2(display.removeMonitor(removed), qPrintable(display.problem()));
        const QRect left = monitors[monitor];
        QTest::qWait(6000);
        const QRect after = settledFrameGeometry(card.id);
        saveScreenPicture(QStringLiteral("card-monitor-gone-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
        seen() << "card at" << describe(before) << "then at" << describe(after);
        QList<QRect> remaining = monitors;
        remaining.removeAt(removed);
        for (const QRect &m : remaining)
            QVERIFY2(m == left || !after.intersects(m), qPrintable(describe(after)));
        if (after.right() > left.right()) {
            // Docked at the desktop's right edge: slid out it stands whole on its monitor.
            const QRect out = slideOutFromStrip(card.id, after & left, left);
            QVERIFY2(left.contains(out.adjusted(0, 0, -1, 0)), qPrintable(describe(out)));
            return;
        }
        QVERIFY2(left.contains(after), qPrintable(QStringLiteral("the card at %1 is not wholly on %2")
                                                      .arg(describe(after), describe(left))));
        QTest::qWait(1500);
        QCOMPARE(frameGeometry(card.id), after);
    }

    // Before the hub has once been left no place is kept: the card starts
    // near the top right corner, and a card the user then drags elsewhere
    // stays there when it gets the focus back from one of the hub's windows
    // (the month calendar opened from its card button and closed).
    void draggedCardBeforeTheFirstExit()
    {
        TempHome home;
        QVERIFY(home.makeSharedDatabase());
        PrivateDisplay display;
        QVERIFY2(display.start(QStringLiteral("openbox"), QSize(1280, 1024)), qPrintable(display.problem()));
        QVERIFY(display.startTray());
        StartedPrograms programs;
        QProcess *hub = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
        const qint64 hubPid = hub->processId();
        const XWindow card = waitForHubCard(hubPid, 20000);
        QVERIFY2(card.viewable, "the hub's card did not show");
        QVERIFY(mosvel::SettingValue(QStringLiteral("窗口参数：主窗口")).isEmpty());
        const QPoint dropped(300, 300);
        xdotool({"windowmove", "--sync", topLevelOf(card.id), QString::number(dropped.x()), QString::number(dropped.y())});
        QCOMPARE(settledFrameGeometry(card.id).topLeft(), dropped);
        for (int round = 0; round < 2; ++round) {
            // The month calendar's card button (card 7), then its close box.
            clickAt(card.id, QPoint(17, 331));
            const XWindow calendar =
                waitForWindow(hubPid, [](const XWindow &w) { return w.name == QStringLiteral("日历"); }, 10000);
            QVERIFY2(calendar.viewable, qPrintable(shownWindowTitles(hubPid)));
            QVERIFY(closeAndWait(hubPid, calendar));
            // The card has the focus again (a click on its list).
            clickAt(card.id, QPoint(150, 300));
            QTest::qWait(1000);
            QCOMPARE(settledFrameGeometry(card.id).topLeft(), dropped);
        }
    }

    // Windows whose controls need more than a small screen (bookkeeping's
    // main window some 962 px, the work log's list 830 px) on 800x600 and on
    // a portrait 768x1024, the card where the hub first puts it or docked at
    // a side: the frame lies inside the screen, its left edge on it, and a
    // control at its left works where the user sees it: the navigation bar's
    // 计算器 opens the calculator, the list's start date box opens its list.
    void wideWindowOnASmallScreen_data()
    {
        QTest::addColumn<QSize>("screenSize");
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QString>("storedCard"); // "" where the hub first puts it
        const QString left = QStringLiteral("-3885;900;3945;5820");
        const QString right800 = QStringLiteral("11970;900;3945;5820");
        for (const char *exe : {"MosvelFinance.exe", "MosvelWorklog.exe"}) {
            const QString name = QString::fromLatin1(exe).section('.', 0, 0);
            QTest::addRow("800x600, %s", exe) << QSize(800, 600) << name << QString();
            QTest::addRow("800x600, card docked left, %s", exe) << QSize(800, 600) << name << left;
            QTest::addRow("800x600, card docked right, %s", exe) << QSize(800, 600) << name << right800;
            QTest::addRow("768x1024, %s", exe) << QSize(768, 1024) << name << QString();
        }
    }
    void wideWindowOnASmallScreen()
    {
        QFETCH(QSize, screenSize);
        QFETCH(QString, exe);
        QFETCH(QString, storedCard);
        const bool finance = exe == QLatin1String("MosvelFinance");
        TempHome home;
        QVERIFY(home.makeSharedDatabase());
        if (!storedCard.isEmpty())
            QVERIFY(mosvel::SaveSettingValue(QStringLiteral("窗口参数：主窗口"), storedCard));
        platform::sql::closeAllConnections();
        PrivateDisplay display;
        QVERIFY2(display.start(QStringLiteral("openbox"), screenSize), qPrintable(display.problem()));
        QVERIFY(display.startTray());
        StartedPrograms programs;
        QProcess *hub = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
        QVERIFY2(waitForHubCard(hub->processId(), 20000).viewable, "the hub's card did not show");
        const QRect screen = displayGeometry();
        pointerAway(screen);
        QProcess *tool = programs.start(exe + QStringLiteral(".exe"), {});
        const qint64 pid = tool->processId();
        const QString title = finance ? QStringLiteral("MosvelFinance1.55") : QStringLiteral("工作安排");
        const XWindow window = waitForWindow(pid, [&](const XWindow &w) { return w.name.startsWith(title); }, 30000);
        QVERIFY2(window.viewable, qPrintable(exe + " showed no window"));
        QTest::qWait(800);
        const QRect frame = settledFrameGeometry(window.id);
        const QString tag = QStringLiteral("%1x%2-%3-%4")
                                .arg(screenSize.width()).arg(screenSize.height())
                                .arg(storedCard.isEmpty() ? "card" : storedCard.startsWith('-') ? "left" : "right", exe);
        saveScreenPicture(QStringLiteral("small-%1").arg(tag));
        seen() << exe << "at" << describe(frame) << "on" << describe(screen);
        QVERIFY2(frame.left() >= screen.left() && frame.top() >= screen.top(),
                 qPrintable(QStringLiteral("%1 at %2: its left part is off the screen").arg(exe, describe(frame))));
        QVERIFY2(screen.contains(frame),
                 qPrintable(QStringLiteral("%1 at %2 runs past the screen %3").arg(exe, describe(frame), describe(screen))));
        // The control at its left, clicked where it shows.
        const QStringList before = suite::viewableWindowIds(pid);
        clickInside(window, finance ? kCalculatorText : kWorkStartDateArrow);
        // The calculator by its title; the date box's list, a popup of one
        // line or more, as any new window.
        const XWindow opened = waitForWindow(pid, [&](const XWindow &w) {
            return !before.contains(w.id) && (!finance || w.name == QStringLiteral("Mosvel计算器"));
        }, 5000);
        saveScreenPicture(QStringLiteral("small-%1-clicked").arg(tag));
        QVERIFY2(opened.viewable, qPrintable(QStringLiteral("%1: %2 does not answer where it shows")
                                                 .arg(exe, finance ? "计算器" : "the start date box")));
    }

    // On a 640x480 screen bookkeeping's 资金账内转移 (798 px where there is
    // room) opens narrowed into the work area: its title bar with its close
    // button, and its 取消 button, on the screen. It is opened from the main
    // window as a user does there: from the page scrolled to its end.
    void transferDialogOnA640Screen()
    {
        TempHome home;
        PrivateDisplay display;
        QVERIFY2(display.start(QStringLiteral("openbox"), QSize(640, 480)), qPrintable(display.problem()));
        QVERIFY(display.startTray());
        StartedPrograms programs;
        QProcess *finance = programs.start(QStringLiteral("MosvelFinance.exe"), {});
        const qint64 financePid = finance->processId();
        const XWindow main = waitForWindow(
            financePid, [](const XWindow &w) { return w.name.startsWith(QLatin1String("MosvelFinance1.55")); }, 20000);
        QVERIFY2(main.viewable, "bookkeeping showed no window");
        QTest::qWait(500);
        // The main window's controls need more than this screen: it fits
        // and its contents scroll. The navigation bar shows at its left; the
        // records page's 转账操作 is reached by scrolling to the page's
        // right end (the horizontal wheel over the page's filters), where
        // it stands 244 px left of the view's right edge.
        const QSize inside = windowSize(main.id);
        XWindow dialog;
        for (int attempt = 0; attempt < 2 && !dialog.viewable; ++attempt) {
            clickInside(main, kRecordsItem);
            QTest::qWait(500);
            xdotool({"mousemove", "--window", main.id, "300", "40"});
            for (int i = 0; i < 15; ++i)
                xdotool({"click", "7"});
            QTest::qWait(500);
            clickInside(main, QPoint(inside.width() - 244, 123));
            dialog = waitForWindow(financePid, [](const XWindow &w) { return w.name == QStringLiteral("资金账内转移"); }, 4000);
        }
        QVERIFY2(dialog.viewable, "资金账内转移 did not open");
        QTest::qWait(800);
        const QRect frame = settledFrameGeometry(dialog.id);
        saveScreenPicture(QStringLiteral("640-transfer"));
        seen() << "transfer at" << describe(frame);
        const QRect screen = displayGeometry();
        QVERIFY2(frame.top() >= screen.top() && frame.left() >= screen.left() && frame.right() <= screen.right()
                     && frame.bottom() <= screen.bottom(),
                 qPrintable(QStringLiteral("资金账内转移 at %1 runs past the screen %2").arg(describe(frame), describe(screen))));
    }

    // The work log opened for a record (its list hides) with the list kept
    // on the second monitor and the card on the first: the editor opens on
    // the list's monitor, wholly on it.
    void editorOnItsListsMonitor_data()
    {
        QTest::addColumn<bool>("wideFirst");
        QTest::newRow("1920+1280") << true;
        QTest::newRow("1280+1920") << false;
    }
    void editorOnItsListsMonitor()
    {
        QFETCH(bool, wideFirst);
        const QList<QRect> monitors = twoMonitors(wideFirst);
        const QRect second = monitors[1];
        TempHome home;
        QVERIFY(home.makeSharedDatabase());
        const QRect card(monitors[0].x() + 300, 200, 263, 388);
        QVERIFY(mosvel::SaveSettingValue(QStringLiteral("窗口参数：主窗口"),
                                         QStringLiteral("%1;%2;3945;5820").arg(card.x() * 15).arg(card.y() * 15)));
        const QRect list(second.x() + 100, 150, 830, 560);
        QVERIFY(mosvel::SaveSettingValue(QStringLiteral("窗口参数：编辑工作表"),
                                         QStringLiteral("%1;%2;%3;%4")
                                             .arg(list.x() * 15).arg(list.y() * 15)
                                             .arg(list.width() * 15).arg(list.height() * 15)));
        platform::sql::closeAllConnections();
        PrivateDisplay display;
        QVERIFY2(display.start(QStringLiteral("openbox"), QSize(3200, 1080)), qPrintable(display.problem()));
        QVERIFY2(display.setMonitors(monitors), qPrintable(display.problem()));
        QVERIFY(display.startTray());
        StartedPrograms programs;
        QProcess *hub = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
        QVERIFY2(waitForHubCard(hub->processId(), 20000).viewable, "the hub's card did not show");
        QProcess *worklog = programs.start(QStringLiteral("MosvelWorklog.exe"), {QStringLiteral("0")});
        const XWindow editor = waitForWindow(worklog->processId(), [](const XWindow &w) {
            return w.name == QStringLiteral("添加工作记录");
        }, 30000);
        QVERIFY2(editor.viewable, qPrintable("no editor; windows: " + shownWindowTitles(worklog->processId())));
        QTest::qWait(800);
        const QRect frame = settledFrameGeometry(editor.id);
        saveScreenPicture(QStringLiteral("two-monitors-editor-%1").arg(wideFirst ? "wide-first" : "square-first"));
        seen() << "editor at" << describe(frame);
        QVERIFY2(second.contains(frame), qPrintable(QStringLiteral("the editor at %1 is not wholly on the list's monitor %2")
                                                        .arg(describe(frame), describe(second))));
    }

    // What a check saw is told only when it fails, so that a failure stands
    // among the first lines of the output rather than after pages of frames.
    void cleanup()
    {
        if (QTest::currentTestFailed())
            for (const QString &line : std::as_const(m_seen))
                qInfo().noquote() << line;
        m_seen.clear();
    }

private:
    QDebug seen()
    {
        m_seen.append(QString());
        return QDebug(&m_seen.last());
    }
    QStringList m_seen;

    // 1920x1080 and 1280x1024 side by side, the left one primary.
    static QList<QRect> threeSideBySide()
    {
        return {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024), QRect(3200, 0, 1024, 768)};
    }
    // 1920x1080 above, 1280x1024 below its left part.
    static QList<QRect> lLayout() { return {QRect(0, 0, 1920, 1080), QRect(0, 1080, 1280, 1024)}; }
    // Side by side, the second's top 200 pixels lower.
    static QList<QRect> topsNotAligned() { return {QRect(0, 0, 1920, 1080), QRect(1920, 200, 1280, 1024)}; }
    // Two 1920x1080 monitors with a hole of 100 pixels between them.
    static QList<QRect> holeBeside() { return {QRect(0, 0, 1920, 1080), QRect(2020, 0, 1920, 1080)}; }
    static QList<QRect> holeBelow() { return {QRect(0, 0, 1920, 1080), QRect(0, 1180, 1920, 1080)}; }
    static QList<QRect> twoMonitors(bool wideFirst)
    {
        if (wideFirst)
            return {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
        return {QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)};
    }

    // Points inside bookkeeping's main window: items of the navigation bar
    // and the add button of the account and subject pages.
    const QPoint kRecordsItem{44, 56};
    const QPoint kCalculatorItem{26, 311};
    const QPoint kAccountsItem{32, 91};
    const QPoint kSubjectsItem{32, 148};
    const QPoint kAddListButton{377, 25};
    // The end of 计算器's caption, clear of a card docked at the left edge
    // (whose strip stands over the bar's first pixels).
    const QPoint kCalculatorText{40, 321};
    // The arrow of the work log's start date box, at the list window's top left.
    const QPoint kWorkStartDateArrow{224, 80};
};

QTEST_MAIN(TstPlacementE2E)
#include "tst_placement_e2e.moc"
