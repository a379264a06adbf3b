// The real hub and MosvelProjects under X: the hub's tray entry starts the
// planner; a project made and saved there is open again after both restart.
#include "projects/tests/filedump.h"
#include "projects/settingsstore.h"

#include "hub/popmenu.h"
#include "platform/processes.h"
#include "platform/sqldb.h"

#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QtTest>


using testing::XWindow;
using testing::xdotool;

namespace {

bool isTrayIcon(const XWindow &w)
{
    return w.name == "MosvelAssistant" && w.geometry.width() <= 32 && w.geometry.height() <= 32
           && w.geometry.top() < 24;
}


// The planner's window, once it shows.
QString plannerWindow(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        const QString id = xdotool({"search", "--onlyvisible", "--name", "^MosvelProjects2.00$"}).section('\n', 0, 0);
        if (!id.isEmpty())
            return id;
        QTest::qWait(100);
    }
    return QString();
}

// Ends a planner that a failed run left behind.
void endPlanners()
{
    const QStringList ids = xdotool({"search", "--name", "^MosvelProjects2.00$"}).split('\n', Qt::SkipEmptyParts);
    for (const QString &id : ids) {
        const qint64 pid = xdotool({"getwindowpid", id}).toLongLong();
        if (pid > 0)
            platform::terminateProcess(pid);
    }
}

} // namespace

class TestProjectsE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        MOSVEL_E2E_REQUIRE(testing::hasXDisplay(), "needs an X display (scripts/test provides Xvfb with trayer)");
        MOSVEL_E2E_REQUIRE(testing::hasTray(), "needs a notification area on the X display (scripts/test starts trayer)");
    }

    void cleanup() { endPlanners(); }

    void trayStartsPlannerAndProjectSurvivesRestart()
    {
        endPlanners();
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        testing::StartedPrograms programs;
        const QString saved = home.file("计划.pro");

        auto openTrayMenu = [](QProcess *hub) {
            XWindow tray;
            QElapsedTimer t;
            t.start();
            while (!(tray = testing::findWindow(hub->processId(), isTrayIcon)).viewable && t.elapsed() < 15000)
                QTest::qWait(100);
            const QPoint c = tray.geometry.center();
            xdotool({"mousemove", QString::number(c.x()), QString::number(c.y())});
            xdotool({"click", "3"});
        };
        // The hub's tray menu, as it shows (tall and narrow).
        auto isTrayMenu = [](const XWindow &w) { return w.geometry.height() > 300 && w.geometry.width() < 260; };
        auto leaveHub = [&](QProcess *hub) {
            openTrayMenu(hub);
            // Keys pressed before the menu shows would go to another window.
            QVERIFY2(testing::waitForWindow(hub->processId(), isTrayMenu, 15000).viewable, "the tray menu did not open");
            xdotool({"key", "Up"}); // 退出
            QTest::qWait(80);
            xdotool({"key", "Return"});
            QVERIFY(testing::waitForEnd(hub, 15000));
        };
        // Where the entry lies in the menu: the same menu, laid out here.
        mosvel::hub::PopMenu layout;
        layout.M_Set->ensurePolished();
        layout.M_Set->adjustSize();
        const QRect entry = layout.M_Set->actionGeometry(layout.mProject);
        QVERIFY(entry.isValid());
        auto startPlannerFromTray = [&](QProcess *hub) {
            openTrayMenu(hub);
            XWindow menu;
            QElapsedTimer t;
            t.start();
            while (!(menu = testing::findWindow(hub->processId(), isTrayMenu)).viewable
                   && t.elapsed() < 5000)
                QTest::qWait(100);
            if (!menu.viewable)
                return QString();
            QTest::qWait(300);
            const int y = menu.geometry.top() + entry.center().y();
            xdotool({"mousemove", QString::number(menu.geometry.center().x()), QString::number(y)});
            QTest::qWait(200);
            xdotool({"click", "1"});
            return plannerWindow(15000);
        };

        // Once the planner holds the project open: 编辑 > 添加, then 文件 >
        // 保存; the file then holds `tasks` tasks.
        auto addTaskAndSave = [&](const QString &window, int tasks) {
            const qint64 pid = xdotool({"getwindowpid", window}).toLongLong();
            QVERIFY2(QTest::qWaitFor([&] { return testing::holdsOpen(pid, saved); }, 60000),
                     qPrintable("the planner did not open the last project; it shows: " + testing::shownWindowTitles(pid)));
            xdotool({"windowfocus", "--sync", window});
            QTest::qWait(800);
            testing::pickMenuBarEntry(window, 60, 1); // 编辑 > 添加
            testing::pickMenuBarEntry(window, 20, 3); // 文件 > 保存
            const QStringList expected{QString::number(tasks)};
            if (!QTest::qWaitFor([&] { return dump(saved, "SELECT count(*) FROM 任务") == expected; }, 15000)) {
                testing::saveScreenPicture(QStringLiteral("tst_projects_e2e-%1").arg(tasks));
                QFAIL(qPrintable(QStringLiteral("the file holds %1 tasks, not %2; the planner shows: %3")
                                     .arg(dump(saved, "SELECT count(*) FROM 任务").join(QString()))
                                     .arg(tasks)
                                     .arg(testing::shownWindowTitles(pid))));
            }
        };

        // A named project, last opened: the planner opens it by itself.
        QVERIFY(projects::EnsureSettingsFile());
        QVERIFY(projects::CreateProjectFile(saved));
        projects::AddRecentFile(saved);
        platform::sql::closeAllConnections();

        // First run from the tray: a task added and saved in place.
        QProcess *hub = programs.start("MosvelAssistant.exe", {});
        const QString w1 = startPlannerFromTray(hub);
        QVERIFY2(!w1.isEmpty(), "the tray entry did not start MosvelProjects");
        addTaskAndSave(w1, 1);
        if (QTest::currentTestFailed())
            return;

        // Leaving the hub through its tray menu stops the planner.
        leaveHub(hub);
        QTRY_VERIFY_WITH_TIMEOUT(plannerWindow(100).isEmpty(), 15000);
        QTest::qWait(500);

        // Second run: the planner reopens the saved project; a second task
        // saved in place lands in the same file.
        hub = programs.start("MosvelAssistant.exe", {});
        const QString w2 = startPlannerFromTray(hub);
        QVERIFY(!w2.isEmpty());
        addTaskAndSave(w2, 2);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!QFile::exists(home.file("DATA0001.Pro")));
        leaveHub(hub);
    }
};

QTEST_MAIN(TestProjectsE2E)
#include "tst_projects_e2e.moc"
