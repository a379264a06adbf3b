// The planner's 保存 of an open project stopped by a kill: once the engine's
// journal is synced, while the file itself is being written, and after each
// change of a name the save makes. The project file alone, copied without
// anything beside it, must pass the engine's integrity check and hold the
// old project or the new one, never a mixture.
#include "projects/dbaccess.h"
#include "projects/projectfile.h"
#include "projects/settingsstore.h"

#include "common/database.h"
#include "platform/sqldb.h"
#include "testing/killpoints.h"
#include "testing/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <cstdio>

using namespace projects;

namespace {

// Enough tasks that writing them takes many pages of the file.
constexpr int kTasks = 3000;

// A plan whose every title and the title block carry its label.
TaskSheet plan(const QString &label, int tasks, ProjectValues *values)
{
    // Columns come from the loaded settings; runJob and prepare both call LoadSettings before
    // this, and planInFileAlone reads the file back with the same settings.
    const ProjectSettings &st = Settings();
    TaskSheet sheet(st.ColumnFields, st.ColumnTitles);
    sheet.tabSpaces = st.TabSpaces;
    // Row i takes levels[i % 4]: rows 0 to 3 get 0, 1, 2, 1, and row 6 gets 2.
    const int levels[] = {0, 1, 2, 1};
    for (int i = 0; i < tasks; ++i) {
        sheet.rows << QStringList(st.ColumnFields.size());
        sheet.setCell(i, sheet.numberColumn(), QString::number(i + 1));
        sheet.setCell(i, QStringLiteral("Cls"), QString::number(levels[i % 4]));
        // The title carries the label and the row index, e.g. label 新 and i = 7 give 新任务7;
        // planInFileAlone rebuilds exactly this text for each row to tell the two plans apart.
        sheet.setCell(i, QStringLiteral("Tit"), QStringLiteral("%1任务%2").arg(label).arg(i));
        sheet.setCell(i, QStringLiteral("Exc"), label);
        // Start dates wrap every 300 rows: row 305 gets the same date as row 5, five days after
        // the first row's.
        sheet.setCell(i, QStringLiteral("SDAT"), DateCellText(QDate(2024, 1, 1).addDays(i % 300)));
        // Durations run from 1 to 20 and repeat: row 19 gets 20, row 20 gets 1.
        sheet.setCell(i, QStringLiteral("DNum"), QString::number(1 + i % 20));
        sheet.setCell(i, QStringLiteral("Stu"), QStringLiteral("50%"));
    }
    values->autoNumber = true;
    // The title block's title is the second marker planInFileAlone checks, beside the task count
    // and every task title.
    values->title.Title = label + QStringLiteral("计划");
    return sheet;
}

// The child: the planner's 保存 of the open project with the new plan.
int runJob(const QStringList &args)
{
    testing::MessageRecorder messages;
    LoadSettings();
    // The arguments follow the list the tests give runChild: value(0) is "save", 1 the project
    // path, 2 the label, 3 the task count.
    const QString path = args.value(1);
    ProjectValues values;
    const TaskSheet sheet = plan(args.value(2), args.value(3).toInt(), &values);
    SetCurrentDbPath(path);
    QString error;
    // The same path is passed twice, as for saving the open project onto itself.
    const bool ok = SaveProjectFile(path, path, sheet, values, &error);
    // The printed line ends up in the child's output, which the tests show beside a failure; the
    // exit code 0 or 1 is what killedAfterEachChangeOfAName checks.
    std::printf("save: %s\n", ok ? "ok" : qPrintable(error));
    return ok ? 0 : 1;
}

// Which plan the file alone holds: its label, or why it holds none.
QString planInFileAlone(const QString &file, const QString &folder)
{
    // Only the project file is copied into a folder of its own, so no file the engine keeps beside
    // it can help the copy open: the file must stand alone.
    QDir().mkpath(folder);
    const QString alone = QDir(folder).filePath(QFileInfo(file).fileName());
    // A copy from an earlier call is removed first, because QFile::copy does not overwrite an
    // existing file.
    QFile::remove(alone);
    if (!QFile::copy(file, alone))
        return QStringLiteral("no file");
    {
        QString error;
        auto c = platform::sql::Connection::open(alone, mosvel::DatabaseKey(ProjectDb(alone)), &error);
        if (!c)
            return QStringLiteral("does not open: ") + error;
        // integrity_check answers a single row "ok" when the file is whole; otherwise its first
        // row names a problem, and that text becomes the returned reason.
        const platform::sql::Result check = c->exec(QStringLiteral("PRAGMA integrity_check"));
        if (!check.ok || check.value(0, 0).toString() != QLatin1String("ok"))
            return QStringLiteral("integrity_check: ") + (check.ok ? check.value(0, 0).toString() : check.error);
    }
    const ProjectSettings &st = Settings();
    TaskSheet sheet;
    ProjectValues values;
    QString error;
    const bool read = ReadProjectFile(alone, st.ColumnFields, st.ColumnTitles, st.TabSpaces, &sheet, &values, &error);
    platform::sql::closeConnection(alone);
    if (!read)
        return QStringLiteral("cannot be read: ") + error;
    // A plan counts only when the title, the task count and every task title all match one label;
    // a file with the old title and even one new task title falls through to "a mixture".
    for (const QString &label : {QStringLiteral("旧"), QStringLiteral("新")}) {
        if (values.title.Title != label + QStringLiteral("计划") || sheet.count() != kTasks)
            continue;
        bool all = true;
        // The loop stops at the first row whose title differs from the label's.
        for (int r = 0; r < sheet.count() && all; ++r)
            all = TaskSheet::BareTitle(sheet.cell(r, QStringLiteral("Tit"))) == QStringLiteral("%1任务%2").arg(label).arg(r);
        if (all)
            return label;
    }
    // Reached when neither label matched in full; the count and the title show how far the file is
    // from either plan.
    return QStringLiteral("a mixture: %1 tasks, title %2").arg(sheet.count()).arg(values.title.Title);
}

} // namespace

class TestProjectSaveKill : public QObject {
    Q_OBJECT
private:
    // A home with the old project saved in the folder (the data folder when
    // empty); its path.
    QString prepare(const testing::TempHome &home, const QString &folder = QString())
    {
        QString error;
        if (!EnsureSettingsFile(&error))
            return QString();
        LoadSettings();
        // An empty folder means the home's data folder; a given folder is created first, and
        // failing to create it gives the empty path the tests check.
        if (!folder.isEmpty() && !QDir().mkpath(folder))
            return QString();
        const QString path = QDir(folder.isEmpty() ? home.home() : folder).filePath(QStringLiteral("计划.Pro"));
        ProjectValues values;
        // The old plan has the same kTasks rows as the one the child saves, so only the labels
        // tell the two apart.
        const TaskSheet old = plan(QStringLiteral("旧"), kTasks, &values);
        if (!CreateProjectFile(path, &error) || !WriteProjectFile(path, old, values, &error))
            return QString();
        // Done before returning, so no connection opened while preparing is still open during the
        // child's run.
        platform::sql::closeAllConnections();
        return path;
    }

private slots:
    void killedWhileTheFileIsWritten_data()
    {
        QTest::addColumn<QString>("killAt");
        // The kill point is handed to runChild as text; the row names read journal:N as the Nth
        // write after the journal is synced.
        QTest::newRow("first write after the journal is synced") << "journal:1";
        QTest::newRow("tenth write after the journal is synced") << "journal:10";
        QTest::newRow("hundredth write after the journal is synced") << "journal:100";
    }
    void killedWhileTheFileIsWritten()
    {
        QFETCH(QString, killAt);
        testing::TempHome home;
        const QString path = prepare(home);
        QVERIFY(!path.isEmpty());
        // The child is this same program; main sends it to runJob with the save's arguments.
        const auto end = testing::killpoints::runChild(
            {QStringLiteral("save"), path, QStringLiteral("新"), QString::number(kTasks)}, killAt);
        QVERIFY(end.started);
        const QString held = planInFileAlone(path, home.file(QStringLiteral("alone")));
        // Killed or not, the copy must hold one whole plan; the failure message adds the child's
        // output.
        QVERIFY2(held == QStringLiteral("旧") || held == QStringLiteral("新"), qPrintable(held + " / " + end.output));
        // A child that was not killed finished its save, so only the new plan is right.
        if (!end.killed)
            QCOMPARE(held, QStringLiteral("新"));
    }

    void killedAfterEachChangeOfAName()
    {
        bool finished = false;
        // Kill points change:1, change:2 and so on are tried in turn, up to 30, until one run is
        // not killed, which means the save made fewer than n changes of a name.
        for (int n = 1; n <= 30 && !finished; ++n) {
            testing::TempHome home;
            const QString path = prepare(home);
            QVERIFY(!path.isEmpty());
            const auto end = testing::killpoints::runChild(
                {QStringLiteral("save"), path, QStringLiteral("新"), QString::number(kTasks)},
                QStringLiteral("change:%1").arg(n));
            QVERIFY(end.started);
            const QString held = planInFileAlone(path, home.file(QStringLiteral("alone")));
            const QString seen = QStringLiteral("killed after change %1: %2 / %3").arg(n).arg(held, end.output);
            QVERIFY2(held == QStringLiteral("旧") || held == QStringLiteral("新"), qPrintable(seen));
            if (!end.killed) {
                // The first run that goes past the last change must also report success and leave
                // the new plan.
                QVERIFY2(end.exitCode == 0 && held == QStringLiteral("新"), qPrintable(seen));
                finished = true;
            }
        }
        QVERIFY2(finished, "the save never ran to its end");
    }

    // In a folder of the user's, the save keeps the file's mode and leaves
    // nothing beside it.
    void savedInPlaceKeepsModeAndLeavesNothing()
    {
        testing::TempHome home;
        // A folder outside the data folder, as a user's own documents folder would be.
        const QString folder = home.path() + QStringLiteral("/文档");
        const QString path = prepare(home, folder);
        QVERIFY(!path.isEmpty());
        // Read and write for owner and group, read only for others; the save must leave exactly
        // these bits.
        const QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                              | QFileDevice::WriteGroup | QFileDevice::ReadOther;
        QVERIFY(QFile::setPermissions(path, mode));
        const auto end = testing::killpoints::runChild(
            {QStringLiteral("save"), path, QStringLiteral("新"), QString::number(kTasks)}, QString());
        QVERIFY2(end.started && !end.killed && end.exitCode == 0, qPrintable(end.output));
        // The User bits describe the current user rather than the file's mode, so they are masked
        // out before comparing.
        QCOMPARE(QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), mode);
        // Hidden and system entries are listed too, so any file left beside the project fails the
        // comparison.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("计划.Pro")});
        QCOMPARE(planInFileAlone(path, home.file(QStringLiteral("alone"))), QStringLiteral("新"));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A process started by runChild takes this branch; its first two arguments are dropped before
    // runJob reads the rest.
    if (testing::killpoints::isChild(argc, argv))
        return runJob(app.arguments().mid(2));
    TestProjectSaveKill test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_savekill.moc"
