// The real MosvelProjects under X opening a large project: a request to end
// (SIGTERM, what the hub's exit and a logout send) or a click on its
// window's × at any moment of the load or right after it ends the program
// and releases its lock, so the next start shows its window.
#include "projects/settingsstore.h"
#include "projects/projectfile.h"

#include "common/startup.h"
#include "platform/sqldb.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLockFile>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace testing;

namespace {

const QString kPlannerTitle = QStringLiteral("MosvelProjects2.00");

bool isPlanner(const XWindow &w) { return w.name == kPlannerTitle; }

// A project of n tasks in a few levels, numbered, as a long plan is.
bool makeProject(const QString &path, int n)
{
    if (!projects::EnsureSettingsFile() || !projects::CreateProjectFile(path))
        return false;
    projects::LoadSettings();
    projects::TaskSheet sheet(projects::Settings().ColumnFields, projects::Settings().ColumnTitles);
    for (int i = 0; i < n; ++i) {
        const int r = sheet.AddTaskRow(-1, QDate(2024, 3, 1).addDays(i % 40));
        sheet.setCell(r, "Cls", QString::number(i % 10 == 0 ? 0 : 2 - i % 2));
        sheet.setCell(r, "Tit", QStringLiteral("任务%1").arg(i + 1));
        sheet.setCell(r, "Exc", QStringLiteral("张三"));
        sheet.setCell(r, "DNum", QString::number(1 + i % 7));
    }
    projects::ProjectValues values;
    values.autoNumber = true;
    values.splitBarLeft = 6495;
    const bool saved = projects::SaveProjectFile(path, path, sheet, values);
    platform::sql::closeAllConnections();
    return saved;
}

// True once the process has a handler for SIGTERM (its start-up installed it).
bool handlesTerminate(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

// True when the task grid, the left part of the window below its title
// block, shows rows: dark text on a light ground. An empty grid is light
// only; a window not yet painted is one colour.
bool rowsShown(const XWindow &w)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || !w.geometry.isValid())
        return false;
    const QRect g = w.geometry;
    const QImage image = screen->grabWindow(0, g.left(), g.top() + g.height() / 2, g.width() * 2 / 5,
                                            g.height() * 2 / 5).toImage();
    if (image.isNull())
        return false;
    qint64 dark = 0, light = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            dark += grey < 100;
            light += grey > 200;
        }
    const qint64 all = qint64(image.width()) * image.height();
    return all > 0 && dark * 200 > all && dark * 3 < all && light * 2 > all;
}

// The planner's lock in the data folder is free: the copy that held it ended
// or let it go.
bool lockIsFree(const QString &path)
{
    QLockFile lock(path);
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return false;
    lock.unlock();
    return true;
}

} // namespace

class TestProjectsLoadCloseE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        MOSVEL_E2E_REQUIRE(testing::hasXDisplay(), "needs an X display (scripts/test provides Xvfb with trayer)");
        QVERIFY(m_projects.isValid());
    }

    void closeRequestEndsThePlanner_data()
    {
        QTest::addColumn<int>("tasks");
        QTest::addColumn<QString>("moment"); // "start": before the window maps; "window"; "rows"
        QTest::addColumn<int>("afterMs");    // after that moment
        QTest::addColumn<bool>("startAtOnce"); // the next start right after the request, else once it ended
        QTest::addColumn<bool>("closeBox");    // the title bar's × under a window manager, else SIGTERM
        QTest::newRow("10,000 tasks, before the window maps") << 10000 << "start" << 0 << false << false;
        QTest::newRow("10,000 tasks, as the window maps") << 10000 << "window" << 0 << false << false;
        QTest::newRow("10,000 tasks, 0.2 s after the window maps") << 10000 << "window" << 200 << false << false;
        QTest::newRow("10,000 tasks, as its rows show") << 10000 << "rows" << 0 << false << false;
        QTest::newRow("10,000 tasks, 0.5 s after its rows show") << 10000 << "rows" << 500 << false << false;
        QTest::newRow("30,000 tasks, as the window maps") << 30000 << "window" << 0 << false << false;
        QTest::newRow("30,000 tasks, as its rows show") << 30000 << "rows" << 0 << false << false;
        QTest::newRow("30,000 tasks, 0.2 s after its rows show") << 30000 << "rows" << 200 << false << false;
        QTest::newRow("30,000 tasks, 0.5 s after its rows show") << 30000 << "rows" << 500 << false << false;
        QTest::newRow("30,000 tasks, 2 s after its rows show") << 30000 << "rows" << 2000 << false << false;
        // Started again as soon as the copy has taken the request up, while
        // it still ends.
        QTest::newRow("10,000 tasks, as its rows show, started again at once") << 10000 << "rows" << 0 << true << false;
        QTest::newRow("30,000 tasks, 0.5 s after its rows show, started again at once")
            << 30000 << "rows" << 500 << true << false;
        // The window manager's close request from the × within a second of the
        // window's map, while the project still loads.
        QTest::newRow("30,000 tasks, × as the window maps") << 30000 << "window" << 0 << false << true;
        QTest::newRow("30,000 tasks, × 0.5 s after the window maps") << 30000 << "window" << 500 << false << true;
        QTest::newRow("30,000 tasks, × 1 s after the window maps") << 30000 << "window" << 1000 << false << true;
        QTest::newRow("10,000 tasks, × 0.2 s after the window maps, started again at once")
            << 10000 << "window" << 200 << true << true;
    }
    void closeRequestEndsThePlanner()
    {
        QFETCH(int, tasks);
        QFETCH(QString, moment);
        QFETCH(int, afterMs);
        QFETCH(bool, startAtOnce);
        QFETCH(bool, closeBox);
        // A close box is the window manager's: the planner on a display of
        // its own under openbox.
        PrivateDisplay display;
        if (closeBox) {
            const QString missing = testing::missingForDesktop({"openbox", "xdotool", "xwininfo"});
            MOSVEL_E2E_REQUIRE(missing.isEmpty(), qPrintable(missing));
            QVERIFY(display.start(QStringLiteral("openbox")));
        }
        TempHome home;
        QVERIFY(home.makeSharedDatabase());
        const QString project = home.file(QStringLiteral("大计划.pro"));
        QVERIFY(QFile::copy(projectOf(tasks), project));
        StandInHub hub;
        hub.start(QStringLiteral(PROBE_PATH));
        StartedPrograms programs;

        QProcess *planner = programs.start(QStringLiteral("MosvelProjects.exe"), {project});
        const qint64 pid = planner->processId();
        QVERIFY(pid > 0);
        if (moment == "start") {
            QTRY_VERIFY_WITH_TIMEOUT(handlesTerminate(pid), 30000);
        } else {
            const XWindow window = waitForWindow(pid, isPlanner, 30000);
            QVERIFY2(window.viewable, "the planner did not show");
            if (moment == "rows") {
                // The moment is taken from the screen's pixels; should they
                // never read as rows, the request still comes at some moment
                // of the load, and everything below must hold all the same.
                if (QTest::qWaitFor([&] { return rowsShown(findWindow(pid, isPlanner)); }, 180000))
                    saveScreenPicture(QStringLiteral("planner-rows-%1").arg(tasks));
                else
                    qWarning("no rows seen on the screen; the request comes now");
            }
        }
        if (afterMs > 0)
            QTest::qWait(afterMs); // the moment of the request, not a wait for a result
        if (closeBox)
            QVERIFY2(QTest::qWaitFor([&] { return clickCloseBox(findWindow(pid, isPlanner)); }, 30000),
                     "the planner's close box could not be found");
        else
            QVERIFY(::kill(pid_t(pid), SIGTERM) == 0);
        // A copy still loading takes the request up once its load lets it;
        // until then it shows its window and a start is rightly told it runs.
        // The start comes once the copy has taken the request up.
        if (startAtOnce)
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             return mosvel::ReadCloseAnswer(pid) == mosvel::CloseAnswer::Closing
                                    || planner->state() == QProcess::NotRunning;
                         },
                         120000),
                     "the planner never took the request up");
        // A start while the copy is still ending waits for it to go, and is
        // never told of a copy that shows no window.
        QProcess *again = startAtOnce ? programs.start(QStringLiteral("MosvelProjects.exe"), {}) : nullptr;

        // It ends, as a close of its window, and lets its lock go.
        QVERIFY2(testing::waitForEnd(planner, 120000),
                 closeBox ? "the planner did not end after its × was clicked" : "the planner did not end after the request");
        QCOMPARE(planner->exitStatus(), QProcess::NormalExit);
        if (!again) {
            QVERIFY(lockIsFree(home.file(QStringLiteral("MosvelProjects.lock"))));
            again = programs.start(QStringLiteral("MosvelProjects.exe"), {});
        }

        // The next start shows its window, and no "already running".
        const bool shown = waitForWindow(again->processId(), isPlanner, 30000).viewable;
        QVERIFY2(shown, qPrintable(QStringLiteral("a new start showed no window; %1")
                                       .arg(again->state() == QProcess::NotRunning
                                                ? QStringLiteral("it ended with %1").arg(again->exitCode())
                                                : QStringLiteral("it shows: ") + shownWindowTitles(again->processId()))));
        QVERIFY(findWindow(again->processId(), [](const XWindow &w) { return w.name == "MosvelProjects"; }).id.isEmpty());
        QCOMPARE(again->state(), QProcess::Running);
    }

private:
    // One project file of each size, made once and copied for each case.
    QString projectOf(int tasks)
    {
        const QString path = m_projects.filePath(QStringLiteral("p%1.pro").arg(tasks));
        if (!QFile::exists(path)) {
            TempHome maker; // the settings it needs live in a home of its own
            if (!makeProject(maker.file(QStringLiteral("p.pro")), tasks)
                || !QFile::copy(maker.file(QStringLiteral("p.pro")), path))
                return QString();
        }
        return path;
    }

    QTemporaryDir m_projects;
};

QTEST_MAIN(TestProjectsLoadCloseE2E)
#include "tst_projects_loadclose_e2e.moc"
