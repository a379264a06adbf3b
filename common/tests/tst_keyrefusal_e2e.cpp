// The database key changed by hand in the settings while the suite's files
// keep the key they were made with: the real planner and look-up program,
// started beside the hub, each say once that the key does not open their
// file, naming it, and then show their window; no box per query follows.
#include "lookup/lookupdb.h"
#include "projects/settingsstore.h"

#include "common/database.h"
#include "platform/registry.h"
#include "platform/sqldb.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QProcess>
#include <QtTest>

using namespace testing;

namespace {

const QString kCardTitle = QStringLiteral("MosvelAssistant1.13");

// A message box of the process: a window of a box's size that is not its
// main window.
bool isBox(const XWindow &w, const QString &mainTitle)
{
    return w.name != mainTitle && w.geometry.width() > 100 && w.geometry.width() < 900 && w.geometry.height() > 60
           && w.geometry.height() < 400;
}

} // namespace

class TstKeyRefusalE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString missing = testing::missingForDesktop({"openbox", "trayer", "xdotool"});
        MOSVEL_E2E_REQUIRE(missing.isEmpty(), qPrintable(missing));
    }

    void toldOnceThenTheWindow_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("mainTitle");
        QTest::newRow("planner, PAR.DAT") << "MosvelProjects.exe" << "MosvelProjects2.00";
        QTest::newRow("look-ups, D_S.MDB") << "MosvelLookup.exe" << "Mosvelzev";
    }
    void toldOnceThenTheWindow()
    {
        QFETCH(QString, program);
        QFETCH(QString, mainTitle);
        TempHome home;
        // The tools' files, made with the built-in key.
        QVERIFY(projects::EnsureSettingsFile());
        QString error;
        QVERIFY2(mosvel::lookup::OpenLookupDatabase(&error), qPrintable(error));
        platform::sql::closeAllConnections();
        mosvel::SetCurrentDb(mosvel::SharedDb());
        // Then another key set in Mosvel.ini; the shared file is made with
        // it, so the hub runs.
        platform::setSuiteSetting(QStringLiteral("Database/Password"), QStringLiteral("13572468"));
        QVERIFY(home.makeSharedDatabase());
        platform::sql::closeAllConnections();

        PrivateDisplay display;
        QVERIFY(display.start(QStringLiteral("openbox")));
        QVERIFY(display.startTray());
        StartedPrograms programs;
        QProcess *hub = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
        QVERIFY2(waitForWindow(hub->processId(), [](const XWindow &w) { return w.name == kCardTitle; }, 15000)
                     .viewable,
                 "the hub's card did not show");

        QProcess *tool = programs.start(program, {});
        const qint64 pid = tool->processId();
        const auto box = [&mainTitle](const XWindow &w) { return isBox(w, mainTitle); };
        int boxes = 0;
        for (XWindow shown = waitForWindow(pid, box, 20000); shown.viewable && boxes < 20;
             shown = waitForWindow(pid, box, 5000)) {
            ++boxes;
            if (boxes == 1)
                saveScreenPicture(QStringLiteral("keyrefusal-") + program.section('.', 0, 0));
            xdotool({"windowactivate", "--sync", shown.id});
            QTest::qWait(300);
            xdotool({"key", "--window", shown.id, "Return"});
            QTRY_VERIFY_WITH_TIMEOUT(!findWindow(pid, [&](const XWindow &w) { return w.id == shown.id; }).viewable,
                                     5000);
        }
        QCOMPARE(boxes, 1);
        QVERIFY2(waitForWindow(pid, [&](const XWindow &w) { return w.name == mainTitle; }, 10000).viewable,
                 qPrintable(shownWindowTitles(pid)));
        QCOMPARE(tool->state(), QProcess::Running);
    }
};

QTEST_MAIN(TstKeyRefusalE2E)
#include "tst_keyrefusal_e2e.moc"
