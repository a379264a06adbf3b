// The real tools under X, beside a stand-in hub: a tool whose lock cannot be
// made in the data folder says so and ends, instead of ending without a word;
// no main window opens on a folder it cannot keep its lock in.
#include "hub/tests/suite_support.h"

#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QProcess>
#include <QtTest>

using testing::XWindow;

class TestToolStartE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        MOSVEL_E2E_REQUIRE(testing::hasXDisplay(), "needs an X display (scripts/test provides Xvfb with trayer)");
    }

    void unmadeLockIsSaid_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("lockName");
        QTest::newRow("work log") << "MosvelWorklog.exe" << "MosvelWorklog";
        QTest::newRow("timers") << "MosvelTimer.exe" << "MosvelTimer";
        QTest::newRow("address book") << "MosvelContacts.exe" << "MosvelContacts";
        QTest::newRow("sticky notes") << "MosvelNotes.exe" << "MosvelNotes";
        QTest::newRow("planner") << "MosvelProjects.exe" << "MosvelProjects";
        QTest::newRow("imaging") << "MosvelImaging.exe" << "MosvelImaging";
        QTest::newRow("snapshot") << "MosvelSnapshot.exe" << "MosvelSnapshot";
        QTest::newRow("look-ups") << "MosvelLookup.exe" << "MosvelLookup";
        QTest::newRow("rename") << "MosvelRename.exe" << "MosvelRename";
    }

    void unmadeLockIsSaid()
    {
        QFETCH(QString, program);
        QFETCH(QString, lockName);
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        testing::StandInHub hub;
        hub.start(QStringLiteral(PROBE_PATH));
        // A folder where the lock file goes: the lock can never be made there.
        QVERIFY(testing::plantAt(home.file(lockName + QStringLiteral(".lock")), QStringLiteral("folder")));

        testing::StartedPrograms programs;
        QProcess *tool = programs.start(program, {});
        QVERIFY(tool->waitForStarted());
        const qint64 pid = tool->processId();
        XWindow message;
        const bool shownOrEnded = QTest::qWaitFor([&] {
            message = testing::findWindow(pid, [](const XWindow &w) { return w.geometry.width() > 60; });
            return message.viewable || tool->state() == QProcess::NotRunning;
        }, 20000);
        QVERIFY2(shownOrEnded, "the tool neither showed a message nor ended");
        QVERIFY2(message.viewable, "the tool ended without a message");
        // The message is all it shows.
        QCOMPARE(testing::shownWindowTitles(pid), QLatin1Char('"') + message.name + QLatin1Char('"'));
        testing::saveScreenPicture(QStringLiteral("tst_toolstart_e2e-") + lockName);
        suite::focusWindow(message.id);
        suite::pressKey(QStringLiteral("Return"));
        QVERIFY2(testing::waitForEnd(tool, 15000), "the tool went on after its lock could not be made");
        QCOMPARE(tool->exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool->exitCode(), 1);
    }
};

QTEST_MAIN(TestToolStartE2E)
#include "tst_toolstart_e2e.moc"
