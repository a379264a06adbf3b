// The real hub and MosvelProjects under openbox: leaving the hub while the
// planner holds an unsaved change brings up the planner's own "save?"
// question, and its answer is what lands in the project file; 取消 keeps the
// planner and the hub running; closing the hub's card through the window
// manager (alt+F4) asks the hub's exit question.
#include "projects/tests/filedump.h"
#include "projects/settingsstore.h"

#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/sqldb.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace testing;

namespace {

const QString kCardTitle = QStringLiteral("MosvelAssistant1.13");
const QString kPlannerTitle = QStringLiteral("MosvelProjects2.00");

// A message box of the process: a small window that is not its main window.
XWindow waitForQuestion(qint64 pid, const QString &mainTitle, int timeoutMs)
{
    return waitForWindow(pid, [&](const XWindow &w) {
        return w.name != mainTitle && w.geometry.width() > 100 && w.geometry.width() < 700
               && w.geometry.height() > 60 && w.geometry.height() < 400;
    }, timeoutMs);
}

void answer(const XWindow &box, const QString &key)
{
    xdotool({"windowactivate", "--sync", box.id});
    QTest::qWait(300);
    xdotool({"key", "--window", box.id, key});
}

// Waits for the planner's window and for the project to be open there, then
// adds a task (编辑 > 添加) that is not saved; the window, not viewable when
// it did not show or the project did not open.
XWindow addUnsavedTask(QProcess *planner, const QString &project)
{
    const XWindow window =
        waitForWindow(planner->processId(), [](const XWindow &w) { return w.name == kPlannerTitle; }, 15000);
    if (!window.viewable
        || !QTest::qWaitFor([&] { return testing::holdsOpen(planner->processId(), project); }, 60000))
        return {};
    xdotool({"windowactivate", "--sync", window.id});
    QTest::qWait(800);
    pickMenuBarEntry(window.id, 60, 1); // 编辑 > 添加
    QTest::qWait(300);
    return window;
}

bool isTrayIcon(const XWindow &w)
{
    return w.name == "MosvelAssistant" && w.geometry.width() <= 32 && w.geometry.height() <= 32
           && w.geometry.top() < 24;
}

void trayExit(qint64 hub)
{
    const XWindow tray = waitForWindow(hub, isTrayIcon, 15000);
    QVERIFY2(tray.viewable, "no tray icon");
    QStringList shown;
    for (const XWindow &w : windowsOf(hub))
        if (w.viewable)
            shown << w.id;
    const QPoint c = tray.geometry.center();
    xdotool({"mousemove", QString::number(c.x()), QString::number(c.y()), "click", "3"});
    // Keys pressed before the menu shows would go to another window.
    const XWindow menu = waitForWindow(hub, [&](const XWindow &w) { return !shown.contains(w.id); }, 15000);
    QVERIFY2(menu.viewable, "the tray menu did not open");
    xdotool({"key", "Up"}); // 退出, the menu's last entry
    QTest::qWait(100);
    xdotool({"key", "Return"});
}

} // namespace

class TstProjectsExitE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString missing = testing::missingForDesktop({"openbox", "trayer", "xdotool"});
        MOSVEL_E2E_REQUIRE(missing.isEmpty(), qPrintable(missing));
    }

    void leavingHubAsksPlannerToSave_data()
    {
        QTest::addColumn<bool>("altF4");        // leave through alt+F4 on the card, else the tray menu's 退出
        QTest::addColumn<QString>("saveAnswer"); // the key for the planner's question
        QTest::addColumn<QString>("tasksAfter");
        QTest::newRow("tray 退出, 是 saves") << false << "alt+y" << "1";
        QTest::newRow("alt+F4 on the card, 否 leaves the file") << true << "alt+n" << "0";
    }
    void leavingHubAsksPlannerToSave()
    {
        QFETCH(bool, altF4);
        QFETCH(QString, saveAnswer);
        QFETCH(QString, tasksAfter);
        TempHome home;
        QVERIFY(home.makeSharedDatabase());
        const QString project = home.file("计划.pro");
        QVERIFY(projects::EnsureSettingsFile());
        QVERIFY(projects::CreateProjectFile(project));
        projects::AddRecentFile(project);
        platform::sql::closeAllConnections();

        PrivateDisplay display;
        QVERIFY(display.start(QStringLiteral("openbox")));
        QVERIFY(display.startTray());
        StartedPrograms programs;
        QProcess *hub = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
        const XWindow card = waitForWindow(hub->processId(), [](const XWindow &w) { return w.name == kCardTitle; }, 15000);
        QVERIFY2(card.viewable, "the hub's card did not show");

        // The planner, started beside the hub, gets a task that is not saved.
        QProcess *planner = programs.start(QStringLiteral("MosvelProjects.exe"), {});
        const XWindow plannerWindow = addUnsavedTask(planner, project);
        QVERIFY2(plannerWindow.viewable, "the planner did not show its window with the project open");
        QCOMPARE(dump(project, "SELECT count(*) FROM 任务"), QStringList{"0"});

        if (altF4) {
            xdotool({"windowactivate", "--sync", card.id});
            QTest::qWait(300);
            xdotool({"key", "alt+F4"});
            const XWindow question = waitForQuestion(hub->processId(), kCardTitle, 8000);
            QVERIFY2(question.viewable, "alt+F4 on the card asked nothing");
            testing::saveScreenPicture(QStringLiteral("exit-altf4-question"));
            answer(question, QStringLiteral("alt+y"));
        } else {
            trayExit(hub->processId());
            if (QTest::currentTestFailed())
                return;
        }

        // The planner asks before it goes; the hub waits for the answer.
        const XWindow save = waitForQuestion(planner->processId(), kPlannerTitle, 10000);
        QVERIFY2(save.viewable, "the planner was not asked to save");
        testing::saveScreenPicture(QStringLiteral("exit-save-question"));
        QTest::qWait(1000);
        QCOMPARE(hub->state(), QProcess::Running);
        QCOMPARE(planner->state(), QProcess::Running);
        answer(save, saveAnswer);

        QVERIFY(testing::waitForEnd(planner, 15000));
        QCOMPARE(planner->exitStatus(), QProcess::NormalExit);
        QVERIFY(testing::waitForEnd(hub, 15000));
        QCOMPARE(hub->exitStatus(), QProcess::NormalExit);
        QCOMPARE(dump(project, "SELECT count(*) FROM 任务"), QStringList{tasksAfter});
    }

    // 取消 in the planner's question during the hub's 退出: the hub waits for
    // the answer however long it takes, never ends the planner, and when the
    // planner stays open its card comes back with a message; the edit is
    // still there for 保存.
    void cancelKeepsPlannerAndHub()
    {
        TempHome home;
        QVERIFY(home.makeSharedDatabase());
        const QString project = home.file("计划.pro");
        QVERIFY(projects::EnsureSettingsFile());
        QVERIFY(projects::CreateProjectFile(project));
        projects::AddRecentFile(project);
        platform::sql::closeAllConnections();
        // A tool that says nothing counts as open after this; one that asks is waited for.
        const int limitMs = 1500;
        platform::setSuiteSetting(QStringLiteral("Hub/ToolCloseWaitMs"), limitMs);

        PrivateDisplay display;
        QVERIFY(display.start(QStringLiteral("openbox")));
        QVERIFY(display.startTray());
        StartedPrograms programs;
        QProcess *hub = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
        const auto isCard = [](const XWindow &w) { return w.name == kCardTitle; };
        QVERIFY2(waitForWindow(hub->processId(), isCard, 15000).viewable, "the hub's card did not show");
        QProcess *planner = programs.start(QStringLiteral("MosvelProjects.exe"), {});
        const XWindow plannerWindow = addUnsavedTask(planner, project);
        QVERIFY2(plannerWindow.viewable, "the planner did not show its window with the project open");
        QCOMPARE(dump(project, "SELECT count(*) FROM 任务"), QStringList{"0"});
        const QByteArray before = fileBytes(project);

        trayExit(hub->processId());
        if (QTest::currentTestFailed())
            return;
        const XWindow save = waitForQuestion(planner->processId(), kPlannerTitle, 10000);
        QVERIFY2(save.viewable, "the planner was not asked to save");
        // The user thinks longer than the limit: the hub waits.
        QTest::qWait(2 * limitMs);
        QCOMPARE(hub->state(), QProcess::Running);
        QCOMPARE(planner->state(), QProcess::Running);
        QVERIFY(findWindow(planner->processId(), [&](const XWindow &w) { return w.id == save.id; }).viewable);
        QVERIFY(clickCloseBox(save)); // 取消

        // The hub's exit stops: its card is back, with a message naming the planner.
        const XWindow message = waitForQuestion(hub->processId(), kCardTitle, 10000);
        QVERIFY2(message.viewable, "the hub said nothing about the planner still open");
        QVERIFY(waitForWindow(hub->processId(), isCard, 5000).viewable);
        QTest::qWait(500);
        testing::saveScreenPicture(QStringLiteral("exit-cancelled-hub-message"));
        QTest::qWait(2 * limitMs);
        QCOMPARE(hub->state(), QProcess::Running);
        QCOMPARE(planner->state(), QProcess::Running);
        QCOMPARE(fileBytes(project), before);
        answer(message, QStringLiteral("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(
            !findWindow(hub->processId(), [&](const XWindow &w) { return w.id == message.id; }).viewable, 5000);
        QVERIFY(findWindow(hub->processId(), isCard).viewable);

        // The edit is still there: 文件 > 保存 writes it.
        xdotool({"windowactivate", "--sync", plannerWindow.id});
        QTest::qWait(500);
        pickMenuBarEntry(plannerWindow.id, 20, 3); // 文件 > 保存
        QTRY_COMPARE_WITH_TIMEOUT(dump(project, "SELECT count(*) FROM 任务"), QStringList{"1"}, 10000);
        QCOMPARE(planner->state(), QProcess::Running);
        QCOMPARE(hub->state(), QProcess::Running);
    }

    // alt+F4 on the card asks "您确定要退出软件？"; 否 keeps the hub running.
    void altF4OnCardAsksFirst()
    {
        TempHome home;
        QVERIFY(home.makeSharedDatabase());
        PrivateDisplay display;
        QVERIFY(display.start(QStringLiteral("openbox")));
        StartedPrograms programs;
        QProcess *hub = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
        const XWindow card = waitForWindow(hub->processId(), [](const XWindow &w) { return w.name == kCardTitle; }, 15000);
        QVERIFY(card.viewable);
        xdotool({"windowactivate", "--sync", card.id});
        QTest::qWait(300);
        xdotool({"key", "alt+F4"});
        const XWindow question = waitForQuestion(hub->processId(), kCardTitle, 8000);
        QVERIFY2(question.viewable, "alt+F4 on the card asked nothing");
        QTest::qWait(1000);
        QCOMPARE(hub->state(), QProcess::Running);
        answer(question, QStringLiteral("alt+n"));
        QTRY_VERIFY_WITH_TIMEOUT(!findWindow(hub->processId(), [&](const XWindow &w) { return w.id == question.id; })
                                      .viewable,
                                 5000);
        QTest::qWait(1000);
        QCOMPARE(hub->state(), QProcess::Running);
        QVERIFY(findWindow(hub->processId(), [](const XWindow &w) { return w.name == kCardTitle; }).viewable);
    }
};

QTEST_MAIN(TstProjectsExitE2E)
#include "tst_projects_exit_e2e.moc"
