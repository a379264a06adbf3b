// The real hub and MosvelProjects under X: the hub's tray entry starts the
// planner; a project made and saved there is open again after both restart.
#include "projects/tests/filedump.h"
#include "projects/dbaccess.h"

#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QDir>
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

void keys(const QString &window, const QStringList &names)
{
    for (const QString &k : names) {
        xdotool({"key", "--window", window, k});
        QTest::qWait(120);
    }
}

} // namespace

class TestProjectsE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (scripts/test provides Xvfb with trayer)");
        QVERIFY2(QSystemTrayIcon::isSystemTrayAvailable(), "no notification area (trayer) on this display");
    }

    void trayStartsPlannerAndProjectSurvivesRestart()
    {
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
            QTest::qWait(600);
        };
        auto leaveHub = [&](QProcess *hub) {
            openTrayMenu(hub);
            xdotool({"key", "Up"}); // 退出
            QTest::qWait(80);
            xdotool({"key", "Return"});
            QVERIFY(hub->waitForFinished(15000));
        };
        auto startPlannerFromTray = [&](QProcess *hub) {
            openTrayMenu(hub);
            // From the foot of the menu: 退出, 版权说明, 在线帮助, 使用说明,
            // 恢复数据, 备份数据, then Mosvel项目管理.
            for (int i = 0; i < 7; ++i) {
                xdotool({"key", "Up"});
                QTest::qWait(80);
            }
            xdotool({"key", "Return"});
            return plannerWindow(15000);
        };

        // First run: a new project with two tasks, saved under a name.
        QProcess *hub = programs.start("MosvelAssistant.exe", {});
        const QString w1 = startPlannerFromTray(hub);
        QVERIFY2(!w1.isEmpty(), "the tray entry did not start MosvelProjects");
        xdotool({"windowfocus", "--sync", w1});
        QTest::qWait(500);
        xdotool({"mousemove", "--window", w1, "20", "10", "click", "1"}); // 文件
        QTest::qWait(400);
        keys(w1, {"Down", "Return"}); // 新建
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.file("DATA0001.Pro")), 10000);
        QTest::qWait(500);
        xdotool({"mousemove", "--window", w1, "20", "10", "click", "1"});
        QTest::qWait(400);
        keys(w1, {"Down", "Down", "Down", "Return"}); // 保存: a numbered file asks for a name
        QString dialog;
        QTRY_VERIFY_WITH_TIMEOUT(!(dialog = xdotool({"search", "--onlyvisible", "--name", "另存为|保存|Save"})
                                              .section('\n', 0, 0))
                                      .isEmpty(),
                                 10000);
        QTest::qWait(600);
        xdotool({"key", "ctrl+a"});
        xdotool({"type", "--delay", "30", saved});
        QTest::qWait(300);
        xdotool({"key", "Return"});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(saved), 10000);
        QCOMPARE(dump(saved, "SELECT count(*) FROM 任务"), QStringList{"0"});

        // Leaving the hub through its tray menu stops the planner.
        leaveHub(hub);
        QTRY_VERIFY_WITH_TIMEOUT(plannerWindow(100).isEmpty(), 15000);
        QTest::qWait(500);

        // Second run: the planner reopens the saved project by itself; a task
        // added and saved in place lands in that file.
        hub = programs.start("MosvelAssistant.exe", {});
        const QString w2 = startPlannerFromTray(hub);
        QVERIFY(!w2.isEmpty());
        xdotool({"windowfocus", "--sync", w2});
        QTest::qWait(800);
        xdotool({"mousemove", "--window", w2, "60", "10", "click", "1"}); // 编辑
        QTest::qWait(400);
        keys(w2, {"Down", "Return"}); // 添加
        QTest::qWait(500);
        xdotool({"mousemove", "--window", w2, "20", "10", "click", "1"});
        QTest::qWait(400);
        keys(w2, {"Down", "Down", "Down", "Return"}); // 保存, in place
        QTRY_COMPARE_WITH_TIMEOUT(dump(saved, "SELECT count(*) FROM 任务"), QStringList{"1"}, 10000);
        QCOMPARE(dump(home.file("DATA0001.Pro"), "SELECT count(*) FROM 任务"), QStringList{"0"});
        leaveHub(hub);
    }
};

QTEST_MAIN(TestProjectsE2E)
#include "tst_projects_e2e.moc"
