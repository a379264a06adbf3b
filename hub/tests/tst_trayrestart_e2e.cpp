// The notification area restarts under a running hub (a panel crash: trayer
// killed and started again on the test's own display, under openbox). The
// hub's icon comes back in the new area, a right click on it opens the tray
// menu, and an exit the user stops (系统设置 with typed text, SIGTERM as a
// logout sends it, 取消 to the question) keeps the icon with its menu.
#include "suite_support.h"

#include "platform/sqldb.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QProcess>
#include <QtTest>

#include <csignal>

using suite::XWindow;
using testing::xdotool;

namespace {

QStringList viewableIds(qint64 pid)
{
    QStringList ids;
    for (const XWindow &w : testing::windowsOf(pid))
        if (w.viewable)
            ids << w.id;
    return ids;
}

// A right click on the icon: the menu that opens (an empty window when none
// did within the time). The menu is closed again with Escape.
XWindow menuFromIcon(qint64 hubPid, const XWindow &icon)
{
    const QStringList before = viewableIds(hubPid);
    suite::clickAt(icon.geometry.center(), 3);
    const XWindow menu = testing::waitForWindow(hubPid, [&](const XWindow &w) {
        return !before.contains(w.id) && w.geometry.height() > 100 && !suite::isHubTrayIcon(w);
    }, 5000);
    return menu;
}

void closeMenu(qint64 hubPid, const XWindow &menu)
{
    suite::pressKey(QStringLiteral("Escape"));
    QTRY_VERIFY_WITH_TIMEOUT(!testing::findWindow(hubPid, [&](const XWindow &w) { return w.id == menu.id; }).viewable,
                             5000);
}

} // namespace

class TstTrayRestartE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString missing = testing::missingForDesktop({"openbox", "trayer", "xdotool", "xwininfo"});
        MOSVEL_E2E_REQUIRE(missing.isEmpty(), qPrintable(missing));
    }

    void iconComesBackWithItsMenu()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        platform::sql::closeAllConnections();
        testing::PrivateDisplay display;
        QVERIFY2(display.start(QStringLiteral("openbox"), QSize(1280, 1024)), qPrintable(display.problem()));
        QVERIFY(display.startTray());
        testing::StartedPrograms programs;
        QProcess *hub = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
        const qint64 hubPid = hub->processId();
        QVERIFY2(testing::waitForHubCard(hubPid, 20000).viewable, "the hub's card did not show");
        const XWindow first = testing::waitForWindow(hubPid, suite::isHubTrayIcon, 15000);
        QVERIFY2(first.viewable, "the hub's tray icon did not show");

        // The panel goes and comes back.
        display.killTray();
        QTRY_VERIFY_WITH_TIMEOUT(!testing::findWindow(hubPid, suite::isHubTrayIcon).viewable, 10000);
        QVERIFY(display.startTray());
        const XWindow icon = testing::waitForWindow(hubPid, suite::isHubTrayIcon, 20000);
        testing::saveScreenPicture(QStringLiteral("tray-restarted"));
        QVERIFY2(icon.viewable, qPrintable("no icon after the restart; windows: " + testing::shownWindowTitles(hubPid)));

        // Its right click opens the tray menu.
        XWindow menu = menuFromIcon(hubPid, icon);
        QVERIFY2(menu.viewable, "a right click on the icon opened no menu");
        closeMenu(hubPid, menu);

        // 软件选项设置, the menu's first entry: 系统设置, with text typed in.
        const QStringList before = viewableIds(hubPid);
        // Keys pressed before the menu shows would go to another window.
        QVERIFY2(menuFromIcon(hubPid, icon).viewable, "a right click on the icon opened no menu");
        suite::pressKey(QStringLiteral("Down"));
        suite::pressKey(QStringLiteral("Return"));
        const XWindow settings = suite::waitForWindowNamed(hubPid, QStringLiteral("系统设置"), 10000);
        QVERIFY2(settings.viewable, "系统设置 did not open");
        suite::focusWindow(settings.id);
        suite::pressKey(QStringLiteral("x"));
        QTest::qWait(300);

        // A logout's SIGTERM asks about the typed text; 取消 stops the exit.
        ::kill(pid_t(hubPid), SIGTERM);
        const XWindow question = testing::waitForWindow(hubPid, [&](const XWindow &w) {
            return !before.contains(w.id) && w.id != settings.id && w.geometry.width() > 100
                && w.geometry.height() > 60 && !suite::isHubTrayIcon(w);
        }, 10000);
        QVERIFY2(question.viewable, "the exit asked nothing");
        testing::saveScreenPicture(QStringLiteral("tray-restarted-question"));
        suite::focusWindow(question.id);
        suite::pressKey(QStringLiteral("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(
            !testing::findWindow(hubPid, [&](const XWindow &w) { return w.id == question.id; }).viewable, 10000);
        QTest::qWait(1500);
        QCOMPARE(hub->state(), QProcess::Running);
        QVERIFY(suite::hasWindowNamed(hubPid, QStringLiteral("系统设置")));

        // The icon stayed, and its menu still opens.
        const XWindow kept = testing::findWindow(hubPid, suite::isHubTrayIcon);
        testing::saveScreenPicture(QStringLiteral("tray-after-stopped-exit"));
        QVERIFY2(kept.viewable, "the stopped exit took the icon away");
        menu = menuFromIcon(hubPid, kept);
        QVERIFY2(menu.viewable, "after the stopped exit a right click opened no menu");
        closeMenu(hubPid, menu);
    }
};

MOSVEL_E2E_WIDGETS_MAIN(TstTrayRestartE2E)
#include "tst_trayrestart_e2e.moc"
