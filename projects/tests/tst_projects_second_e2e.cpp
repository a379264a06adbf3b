// The real hub and two MosvelProjects under openbox, in one data folder: the
// second start says that the program is already running, brings the first
// copy's window to the front (behind another window, or minimised) and ends;
// the first copy goes on as it was.
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace testing;

namespace {

const QString kCardTitle = QStringLiteral("MosvelAssistant1.13");
const QString kPlannerTitle = QStringLiteral("MosvelProjects2.00");

// The window that has the focus, as the window manager says.
qulonglong activeWindow()
{
    return xdotool({"getactivewindow"}).toULongLong(nullptr, 0);
}

// True when the first window's frame stands above the second's.
bool stacksAbove(const QString &upper, const QString &lower)
{
    const QStringList order = stackingOrder();
    return order.indexOf(topLevelOf(upper)) > order.indexOf(topLevelOf(lower));
}

} // namespace

class TstProjectsSecondE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString missing = testing::missingForDesktop({"openbox", "trayer", "xdotool", "xmessage"});
        MOSVEL_E2E_REQUIRE(missing.isEmpty(), qPrintable(missing));
    }

    void secondStartBringsTheFirstForward_data()
    {
        QTest::addColumn<bool>("minimised"); // else behind another program's window
        QTest::newRow("behind another window") << false;
        QTest::newRow("minimised") << true;
    }
    void secondStartBringsTheFirstForward()
    {
        QFETCH(bool, minimised);
        TempHome home;
        QVERIFY(home.makeSharedDatabase());
        PrivateDisplay display;
        QVERIFY(display.start(QStringLiteral("openbox")));
        QVERIFY(display.startTray());
        StartedPrograms programs;
        QProcess *hub = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
        QVERIFY2(waitForWindow(hub->processId(), [](const XWindow &w) { return w.name == kCardTitle; }, 15000).viewable,
                 "the hub's card did not show");

        QProcess *first = programs.start(QStringLiteral("MosvelProjects.exe"), {});
        const XWindow planner =
            waitForWindow(first->processId(), [](const XWindow &w) { return w.name == kPlannerTitle; }, 15000);
        QVERIFY2(planner.viewable, "the planner did not show");
        QTest::qWait(500);

        // The planner out of the way: another window over it, or minimised.
        QProcess cover;
        cover.start(QStringLiteral("xmessage"), {"-title", "cover", "-geometry", "1200x900+0+0", "cover"});
        QVERIFY(cover.waitForStarted(5000));
        QString coverId;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(coverId = xdotool({"search", "--onlyvisible", "--name", "^cover$"}).section('\n', 0, 0)).isEmpty(), 10000);
        xdotool({"windowactivate", "--sync", coverId});
        if (minimised)
            xdotool({"windowminimize", "--sync", planner.id});
        QTest::qWait(500);
        QVERIFY(activeWindow() != planner.id.toULongLong(nullptr, 0));
        if (minimised)
            QVERIFY(!findWindow(first->processId(), [&](const XWindow &w) { return w.id == planner.id; }).viewable);
        else
            QVERIFY(stacksAbove(coverId, planner.id));

        // The second start says so; the first copy goes on.
        QProcess *second = programs.start(QStringLiteral("MosvelProjects.exe"), {});
        const XWindow box = waitForWindow(second->processId(), [](const XWindow &w) {
            return w.name == QLatin1String("MosvelProjects") && w.geometry.width() > 100 && w.geometry.height() > 40;
        }, 15000);
        QVERIFY2(box.viewable, "the second start showed no message");
        QVERIFY(findWindow(second->processId(), [](const XWindow &w) { return w.name == kPlannerTitle; }).id.isEmpty());
        testing::saveScreenPicture(QStringLiteral("second-planner-message"));
        QCOMPARE(first->state(), QProcess::Running);

        xdotool({"windowactivate", "--sync", box.id});
        QTest::qWait(300);
        xdotool({"key", "--window", box.id, "Return"});
        QVERIFY(testing::waitForEnd(second, 10000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);

        // The first copy's window is shown, in front and active.
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), planner.id.toULongLong(nullptr, 0), 5000);
        QVERIFY(findWindow(first->processId(), [&](const XWindow &w) { return w.id == planner.id; }).viewable);
        QVERIFY(stacksAbove(planner.id, coverId));
        testing::saveScreenPicture(QStringLiteral("second-planner-after"));
        QCOMPARE(first->state(), QProcess::Running);

        cover.kill();
        cover.waitForFinished(3000);
    }
};

QTEST_MAIN(TstProjectsSecondE2E)
#include "tst_projects_second_e2e.moc"
