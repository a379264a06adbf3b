// The project window driven as a user would: new project, tasks added,
// edited in each cell editor, moved, demoted, deleted, saved and found in
// the file; the chart after a state change and after midnight; closing
// with unsaved changes; statistics and export.
#include "projects/tests/filedump.h"
#include "projects/dbaccess.h"
#include "projects/exporter.h"
#include "projects/projectdialogs.h"
#include "projects/projectwindow.h"
#include "projects/settingsstore.h"

#include "common/helpers.h"
#include "common/progress.h"
#include "common/startup.h"
#include "platform/clock.h"
#include "platform/sqldb.h"
#include "testing/testsupport.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSpinBox>
#include <QTabWidget>
#include <QScrollBar>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace projects;

namespace {


// A window with a fresh home at a fixed day, its dialogs answered in code.
struct Fixture {
    testing::TempHome home;
    testing::MessageRecorder messages;
    platform::FakeClock clock{QDateTime(QDate(2024, 3, 4), QTime(9, 0))};
    platform::ScopedClock scoped{&clock};
    QList<std::optional<QString>> files;
    QList<mosvel::FileDialogRequest> asked;
    mosvel::FileChooser previous;
    ProjectWindow w;
    Fixture()
    {
        // The planner runs beside the hub, whose shared database keeps the
        // window's place.
        home.makeSharedDatabase();
        previous = mosvel::SetFileChooser([this](const mosvel::FileDialogRequest &r) {
            asked << r;
            return files.isEmpty() ? std::optional<QString>() : files.takeFirst();
        });
        w.show();
        w.Form_Load();
    }
    ~Fixture()
    {
        w.setModified(false);
        w.close();
        mosvel::SetFileChooser(previous);
        SetCurrentDbPath(QString());
    }
    int col(const QString &field) { return w.sheet().FindColumn(field); }
    void edit(int task, const QString &field)
    {
        w.taskGrid()->setRow(task + 2);
        w.taskGrid()->setCol(col(field));
        w.MSF_DblClick();
    }
    // A cell as the task grid shows it, and as the project holds it.
    QString shown(int task, const QString &field) { return w.taskGrid()->TextMatrix(task + 2, col(field)); }
    QString cell(int task, const QString &field)
    {
        const QString held = w.sheet().cell(task, field);
        QString asShown = held;
        asShown.replace('\t', ' ');
        return shown(task, field) == asShown ? held : QStringLiteral("<grid shows %1>").arg(shown(task, field));
    }
};

// Watches the suite's progress window: its task text when it opens and
// its count when it closes, for every time it is shown.
class ProgressWatch : public QObject {
public:
    ProgressWatch() { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }
    QStringList captions;
    QStringList counts;
protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o->objectName() == QLatin1String("Indicator") && o->isWidgetType()) {
            if (e->type() == QEvent::Show)
                captions << mosvel::ProgressText("LBL");
            else if (e->type() == QEvent::Hide)
                counts << mosvel::ProgressText("L1");
        }
        return false;
    }
};

// A project file holding the rows "level:title[:start:days]", saved with
// outline numbering on.
QString projectWith(Fixture &f, const QString &name, const QStringList &rows)
{
    const QString path = f.home.file(name);
    if (!CreateProjectFile(path))
        return QString();
    TaskSheet sheet(Settings().ColumnFields, Settings().ColumnTitles);
    for (const QString &row : rows) {
        const QStringList p = row.split(':');
        const int r = sheet.AddTaskRow(-1, QDate(2024, 3, 1));
        sheet.setCell(r, "Cls", p.value(0));
        sheet.setCell(r, "Tit", p.value(1));
        if (p.size() > 3) {
            sheet.setCell(r, "SDAT", p[2]);
            sheet.setCell(r, "DNum", p[3]);
            sheet.setCell(r, "EDAT", DateCellText(DateFromCell(p[2]).addDays(p[3].toInt() - 1)));
        }
    }
    ProjectValues values;
    values.autoNumber = true;
    values.splitBarLeft = 6495;
    if (!SaveProjectFile(path, path, sheet, values))
        return QString();
    platform::sql::closeAllConnections();
    return path;
}

// Each task's dates as "start end days", read from the task grid.
QStringList shownDates(Fixture &f)
{
    QStringList out;
    for (int r = 0; r < f.w.sheet().count(); ++r)
        out << f.shown(r, "SDAT") + ' ' + f.shown(r, "EDAT") + ' ' + f.shown(r, "DNum");
    return out;
}

// Tasks that end before they start, last under a day, or lie outside the
// task they belong to (the nearest task above at a lower level).
QStringList badDates(Fixture &f)
{
    QStringList bad;
    const TaskSheet &s = f.w.sheet();
    for (int r = 0; r < s.count(); ++r) {
        const QDate b = DateFromCell(f.shown(r, "SDAT")), e = DateFromCell(f.shown(r, "EDAT"));
        const int days = f.shown(r, "DNum").toInt();
        if (!b.isValid() || e < b || days < 1 || b.daysTo(e) + 1 != days)
            bad << QStringLiteral("task %1: %2").arg(r + 1).arg(shownDates(f).value(r));
        for (int p = r - 1; p >= 0 && s.level(r) > 0; --p)
            if (s.level(p) < s.level(r)) {
                if (b < DateFromCell(f.shown(p, "SDAT")) || e > DateFromCell(f.shown(p, "EDAT")))
                    bad << QStringLiteral("task %1 outside task %2").arg(r + 1).arg(p + 1);
                break;
            }
    }
    return bad;
}

// Adds dated tasks with distinct titles straight to the sheet.
void addTasks(ProjectWindow &w, int n)
{
    for (int i = 0; i < n; ++i) {
        const int r = w.sheet().AddTaskRow(-1, QDate(2024, 3, 4));
        w.sheet().setCell(r, "Tit", QStringLiteral("任务%1").arg(i + 1));
    }
    w.sheet().RenumberOutline(-1, -1, w.numberingBox()->isChecked());
    w.showSheet();
}

// Where the fixed 序号 column stands off the task rows: for each task row in
// view, the number the fixed column shows at that row's middle and where its
// cell lies, against the row's own number and place ("" when every row in
// view has its own number beside it, at its own height).
QString numberColumnFault(ProjectWindow &w)
{
    mosvel::RecordGrid *g = w.taskGrid();
    auto *fixed = g->findChild<QTableView *>(QStringLiteral("FixedColumns"));
    if (!fixed || !fixed->isVisible())
        return QStringLiteral("no fixed columns in view");
    const int number = g->FixedCols() - 1; // 序号, the last fixed column
    const int title = w.sheet().FindColumn(QStringLiteral("Tit"));
    QStringList faults;
    for (int r = 0; r < g->rowCount(); ++r) {
        const QRect row = g->visualRect(g->model()->index(r, title));
        if (row.bottom() < 0 || row.top() >= g->viewport()->height())
            continue;
        const QPoint middle = g->viewport()->mapToGlobal(QPoint(1, row.center().y()));
        const QModelIndex shown = fixed->indexAt(fixed->viewport()->mapFromGlobal(middle));
        const QRect cell = fixed->visualRect(fixed->model()->index(r, number));
        const int cellTop = fixed->viewport()->mapToGlobal(cell.topLeft()).y();
        const int rowTop = g->viewport()->mapToGlobal(row.topLeft()).y();
        if (shown.row() != r || cellTop != rowTop)
            faults << QStringLiteral("task %1 (\"%2\", top %3) beside 序号 \"%4\" (top %5)")
                          .arg(r + 1)
                          .arg(g->TextMatrix(r + g->FixedRows(), title))
                          .arg(rowTop)
                          .arg(shown.isValid() ? shown.data().toString() : QStringLiteral("none"))
                          .arg(cellTop);
    }
    return faults.join(QStringLiteral("; "));
}

// Each task as the task grid shows it: "running number|level|title".
QStringList shownOutline(Fixture &f)
{
    QStringList out;
    for (int r = 0; r < f.w.sheet().count(); ++r)
        out << f.shown(r, "") + '|' + f.shown(r, "Cls") + '|' + f.shown(r, "Tit");
    return out;
}

// The same for a copy of the saved file, opened as the planner opens it
// (indent width and column order of the settings).
QStringList reopenedOutline(Fixture &f, const QString &path)
{
    const QString copy = f.home.file("reopened.pro");
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        return {"<no copy>"};
    TaskSheet sheet;
    const bool read = ReadProjectFile(copy, Settings().ColumnFields, Settings().ColumnTitles, Settings().TabSpaces,
                                      &sheet, nullptr);
    platform::sql::closeConnection(copy);
    if (!read)
        return {"<unreadable>"};
    QStringList out;
    for (int r = 0; r < sheet.count(); ++r) {
        QStringList cells;
        for (const char *field : {"", "Cls", "Tit"})
            cells << sheet.cell(r, QString::fromLatin1(field)).replace('\t', ' ');
        out << cells.join('|');
    }
    return out;
}

// The rows of an outline (as shownOutline gives it) whose level lies more
// than one below the row above, the first row counting from level 0.
QStringList levelGaps(const QStringList &outline)
{
    QStringList gaps;
    int above = -1;
    for (const QString &row : outline) {
        const int lv = row.section('|', 1, 1).toInt();
        if (lv > above + 1)
            gaps << row;
        above = lv;
    }
    return gaps;
}

// Runs one outline step on the window: "add", or an operation and the task
// rows it works on ("insert 0", "demote 1", "delete 2-3", "up 1", ...).
bool runOutlineStep(Fixture &f, const QString &step)
{
    static const QHash<QString, int> buttons = {{"add", 0},    {"insert", 6}, {"delete", 5}, {"promote", 1},
                                                {"demote", 2}, {"up", 3},     {"down", 4}};
    const QStringList p = step.split(' ');
    if (!buttons.contains(p[0]))
        return false;
    if (p.size() > 1) {
        const QStringList range = p[1].split('-');
        f.w.selectTasks(range.first().toInt(), range.last().toInt());
    }
    f.messages.answers << mosvel::MsgResult::Yes; // 删除 asks first
    f.w.Com_Click(buttons[p[0]]);
    f.messages.answers.clear();
    return true;
}

} // namespace

class TestProjectWindow : public QObject {
    Q_OBJECT
private slots:
    // A pipe, a folder or a device chosen as a project is refused at once
    // with a message naming it; the open project stays. A project the user
    // keeps through a link opens as the file it leads to.
    void openingWhatIsNoFileIsRefused_data()
    {
        QTest::addColumn<QString>("what");
        for (const char *what : {"pipe", "folder", "device", "link to a project"})
            QTest::newRow(what) << what;
    }
    void openingWhatIsNoFileIsRefused()
    {
        QFETCH(QString, what);
        Fixture f;
        ProjectWindow &w = f.w;
        w.NewProject();
        addTasks(w, 2);
        const QString kept = f.home.path() + QStringLiteral("/别处.Pro");
        f.files << kept;
        QVERIFY(w.SaveProject(w.projectPath()));
        f.messages.clear();
        QString chosen;
        if (what == "link to a project") {
            chosen = f.home.path() + QStringLiteral("/链接.Pro");
            QVERIFY(testing::plantAt(chosen, "link", kept));
        } else {
            chosen = testing::irregularChoice(what, f.home.path(), QStringLiteral("x.Pro"));
        }
        QVERIFY(!chosen.isEmpty());
        f.files << chosen;
        bool opened = false;
        QVERIFY(testing::returnsWithin(1000, [&] { opened = w.OpenProject(QString()); }, chosen));
        QVERIFY(w.isVisible());
        if (what == "link to a project") {
            QVERIFY(opened);
            QVERIFY(f.messages.texts.isEmpty());
            QCOMPARE(w.sheet().count(), 2);
            return;
        }
        QVERIFY(!opened);
        QCOMPARE(f.messages.texts.size(), 1);
        QVERIFY2(f.messages.texts.first().contains(testing::irregularKindWord(what)), qPrintable(f.messages.texts.first()));
        QCOMPARE(w.projectPath(), kept);
        QCOMPARE(w.sheet().count(), 2);
    }

    void noProjectRefuses()
    {
        Fixture f;
        f.w.Com_Click(2);
        QCOMPARE(f.messages.texts, QStringList{"没有任务数据，请先打开项目文件后，再执行此操作！"});
        QCOMPARE(f.w.sheet().count(), 0);
    }

    void editAndSave()
    {
        Fixture f;
        ProjectWindow &w = f.w;
        w.NewProject();
        QCOMPARE(w.projectPath(), f.home.file("DATA0001.Pro"));
        QCOMPARE(w.findChild<QLabel *>("LTit")->text(), QString("标题：项目管理-工作任务列表"));
        QCOMPARE(w.findChild<QLabel *>("LMem")->text(), QString("( 日期：2024-03-04 )"));
        QVERIFY(w.numberingBox()->isChecked()); // the template numbers its outline
        for (int i = 0; i < 3; ++i)
            w.Com_Click(0);
        QCOMPARE(w.sheet().count(), 3);
        QCOMPARE(f.cell(2, ""), QString("3"));
        QCOMPARE(f.cell(0, "SDAT"), QString("2024-03-04"));

        // Text editor: the title opens bare and is numbered again as typed.
        const QStringList titles = {"需求", "设计", "编码"};
        for (int i = 0; i < 3; ++i) {
            f.edit(i, "Tit");
            QVERIFY(w.textEditor()->isVisible());
            w.textEditor()->setText(titles[i]);
        }
        QCOMPARE(f.cell(2, "Tit"), QString("3、\t编码"));
        f.edit(1, "Tit");
        QCOMPARE(w.textEditor()->text(), QString("设计"));
        w.textEditor()->insert("稿");
        QCOMPARE(f.cell(1, "Tit"), QString("2、\t设计稿"));
        f.edit(0, "Exc");
        w.textEditor()->setText("张三/李四");
        QCOMPARE(f.cell(0, "Exc"), QString("张三/李四"));

        // Up-down editor: duration recalculates the end at once.
        f.edit(0, "DNum");
        QVERIFY(w.stepEditor()->isVisible());
        QCOMPARE(w.stepEditor()->value(), 1);
        w.stepEditor()->setValue(5);
        QCOMPARE(f.cell(0, "EDAT"), QString("2024-03-08"));
        f.edit(0, "Stu");
        QCOMPARE(w.stepEditor()->singleStep(), 10);
        w.stepEditor()->stepUp();
        w.stepEditor()->stepUp();
        QCOMPARE(f.cell(0, "Stu"), QString("20%"));
        // Leaving the editor redraws the chart in the state's colour.
        w.taskGrid()->setFocus();
        w.closeEditors();
        w.rebuildChart();
        QCOMPARE(w.chartView()->chart().cellColour(0, 0), Settings().colours.running);

        // Date editor on the start of the third task.
        f.edit(2, "SDAT");
        QVERIFY(w.dateEditor()->isVisible());
        w.dateEditor()->setDate(QDate(2024, 3, 10));
        QCOMPARE(f.cell(2, "SDAT"), QString("2024-03-10"));
        QCOMPARE(f.cell(2, "EDAT"), QString("2024-03-10"));
        // A double click on the title row closes every editor.
        f.edit(-1, "Tit");
        QVERIFY(!w.dateEditor()->isVisible());

        // Demote the third task under the second, move it above, delete one.
        w.selectTasks(2, 2);
        w.Com_Click(2);
        QCOMPARE(f.cell(2, "Cls"), QString("1"));
        QCOMPARE(f.cell(2, "Tit"), QString("   2.1\t 编码"));
        w.selectTasks(2, 2);
        w.Com_Click(3);
        QCOMPARE(TaskSheet::BareTitle(f.cell(1, "Tit")), QString("编码"));
        QCOMPARE(f.cell(1, "Cls"), QString("1"));
        w.Com_Click(6); // insert before the current row
        QCOMPARE(w.sheet().count(), 4);
        f.messages.answers << mosvel::MsgResult::Yes;
        w.selectTasks(1, 1);
        w.Com_Click(5);
        QVERIFY(f.messages.texts.last().startsWith("您确定要删除第2-2行数据？"));
        QCOMPARE(w.sheet().count(), 3);

        // 编码 (03-10) was a sub-task of 设计稿 and then of 需求: each was
        // widened to cover it, to 03-04..03-10.
        // The numbered file counts as unnamed: saving asks for a name, in
        // the data folder, and a name typed bare gets the project extension.
        f.files << QString(f.home.file("计划"));
        QVERIFY(w.isModified());
        QVERIFY(w.SaveProject(w.projectPath()));
        QCOMPARE(f.asked.size(), 1);
        QVERIFY(!f.asked[0].open);
        QCOMPARE(QFileInfo(f.asked[0].initialFolder), QFileInfo(f.home.home()));
        QCOMPARE(w.projectPath(), f.home.file("计划.Pro"));
        QVERIFY(!QFile::exists(f.home.file("计划")));
        QVERIFY(!w.isModified());
        QCOMPARE(dump(f.home.file("计划.Pro"), "SELECT Tit, Cls, Exc, DNum, Stu FROM 任务 ORDER BY ORD"),
                 QStringList({"需求|0|张三/李四|7|20", "编码|1||1|0", "设计稿|0||7|0"}));
        QCOMPARE(dump(f.home.file("DATA0001.Pro"), "SELECT count(*) FROM 任务"), QStringList{"3"});
        QCOMPARE(RecentFiles().first(), f.home.file("计划.Pro"));
        // Right after the save, with the planner still holding the file, the
        // file alone is the whole project.
        QCOMPARE(sideFiles(f.home.file("计划.Pro")), QStringList());
        QCOMPARE(dumpCopy(f.home.file("计划.Pro"), "SELECT Tit FROM 任务 ORDER BY ORD"),
                 QStringList({"需求", "编码", "设计稿"}));

        // Reopened, the project reads the same; the open dialog starts in
        // the data folder too.
        const QStringList before = w.sheet().rows.first();
        f.files << QString(f.home.file("计划.Pro"));
        QVERIFY(w.OpenProject(QString()));
        QVERIFY(f.asked.last().open);
        QCOMPARE(QFileInfo(f.asked.last().initialFolder), QFileInfo(f.home.home()));
        QCOMPARE(w.sheet().count(), 3);
        QCOMPARE(w.sheet().rows.first().mid(3), before.mid(3));
        QVERIFY(w.numberingBox()->isChecked());
    }

    // A file whose tasks cannot all be read is refused with its message;
    // the open project stays, and its next save writes only its own file.
    void unreadableFileIsRefused_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("task table of another program") << false;
        QTest::newRow("one damaged page") << true;
    }
    void unreadableFileIsRefused()
    {
        QFETCH(bool, damaged);
        Fixture f;
        ProjectWindow &w = f.w;
        const QString bad = f.home.file("坏.pro");
        if (damaged) {
            QVERIFY(CreateProjectFile(bad));
            TaskSheet big(Settings().ColumnFields, Settings().ColumnTitles);
            for (int i = 0; i < 400; ++i) {
                const int r = big.AddTaskRow(-1, QDate(2024, 3, 1));
                big.setCell(r, "Tit", QStringLiteral("别人的任务%1").arg(i));
                big.setCell(r, "Mem", QString(60, QChar(u'备')));
            }
            QVERIFY(SaveProjectFile(bad, bad, big, ProjectValues()));
            platform::sql::closeAllConnections();
            QVERIFY(damagePage(bad, int(QFileInfo(bad).size() / 1024 / 2)));
        } else {
            QProcess p;
            p.start("sqlcipher", {bad});
            p.write("PRAGMA key='46382417';\n"
                    "CREATE TABLE 任务 (ID INTEGER PRIMARY KEY, 名称 TEXT, 备注 TEXT);\n"
                    "CREATE TABLE 参数 (ID INTEGER PRIMARY KEY, Var TEXT, Con TEXT);\n"
                    "INSERT INTO 任务 (名称, 备注) VALUES ('客户甲', '一'), ('客户乙', '二');\n.quit\n");
            p.closeWriteChannel();
            QVERIFY(p.waitForFinished(20000));
        }
        const QByteArray badBytes = fileBytes(bad);

        w.NewProject();
        addTasks(w, 3);
        f.files << QString(f.home.file("好.Pro"));
        QVERIFY(w.SaveProject(w.projectPath()));
        f.messages.clear();

        QVERIFY(!w.OpenProject(bad));
        QCOMPARE(f.messages.texts, QStringList{"文件打开错误：“" + bad + "”不是可以打开的项目文件！"});
        QCOMPARE(w.projectPath(), f.home.file("好.Pro"));
        QCOMPARE(w.fileLabel()->text(), f.home.file("好.Pro"));
        QCOMPARE(w.sheet().count(), 3);
        QCOMPARE(w.taskGrid()->Rows(), 2 + 3);
        QCOMPARE(RecentFiles().first(), f.home.file("好.Pro"));

        w.sheet().setCell(0, "Exc", "张三");
        w.setModified(true);
        QVERIFY(w.SaveProject(w.projectPath()));
        QCOMPARE(dump(f.home.file("好.Pro"), "SELECT Exc FROM 任务 ORDER BY ORD").value(0), QString("张三"));
        platform::sql::closeAllConnections();
        QCOMPARE(fileBytes(bad), badBytes);
        QCOMPARE(sideFiles(bad), QStringList());
    }

    // Two copies of the planner on one file: a save over a file that another
    // copy saved (or that another file replaced) since it was loaded here
    // asks first; "否" keeps the other copy's work, "是" writes over it.
    void changedFileAsksBeforeSaving_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("nothing changed: no question") << "none" << true;
        QTest::newRow("saved here before: no question") << "saved here" << true;
        QTest::newRow("another copy saved, kept") << "other copy" << false;
        QTest::newRow("another copy saved, written over") << "other copy" << true;
        QTest::newRow("another file put in place, kept") << "replaced" << false;
        QTest::newRow("another file put in place, written over") << "replaced" << true;
    }
    void changedFileAsksBeforeSaving()
    {
        QFETCH(QString, change);
        QFETCH(bool, overwrite);
        Fixture f;
        ProjectWindow &w = f.w;
        const QString path = f.home.file("共用.Pro");
        QVERIFY(CreateProjectFile(path));
        QVERIFY(w.OpenProject(path));
        addTasks(w, 2);
        w.setModified(true);
        const auto otherSheet = [] {
            TaskSheet other(Settings().ColumnFields, Settings().ColumnTitles);
            other.setCell(other.AddTaskRow(-1, QDate(2024, 3, 1)), "Tit", "另一份的任务");
            return other;
        };
        if (change == "saved here") {
            QVERIFY(w.SaveProject(path));
            w.sheet().setCell(0, "Exc", "李四");
            w.setModified(true);
        } else if (change == "other copy") {
            // What the other copy's save does to the file.
            QVERIFY(SaveProjectFile(path, path, otherSheet(), ProjectValues()));
        } else if (change == "replaced") {
            const QString made = f.home.file("另一份.Pro");
            QVERIFY(CreateProjectFile(made));
            QVERIFY(SaveProjectFile(made, made, otherSheet(), ProjectValues()));
            platform::sql::closeConnection(made);
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::rename(made, path));
        }
        f.messages.clear();
        f.messages.answers << (overwrite ? mosvel::MsgResult::Yes : mosvel::MsgResult::No);
        const bool asks = change == "other copy" || change == "replaced";
        QCOMPARE(w.SaveProject(path), overwrite);
        QCOMPARE(f.messages.texts.size(), asks ? 1 : 0);
        if (asks)
            QCOMPARE(f.messages.texts.first(),
                     "项目文件：“" + path + "”在打开后已被其他程序修改，保存将覆盖这些修改，是否继续保存？");
        QCOMPARE(w.isModified(), !overwrite);
        QCOMPARE(dump(path, "SELECT Tit FROM 任务 ORDER BY ORD"),
                 overwrite ? QStringList({"任务1", "任务2"}) : QStringList{"另一份的任务"});
        // Once written over, the next save asks no more.
        if (overwrite) {
            f.messages.clear();
            w.setModified(true);
            QVERIFY(w.SaveProject(path));
            QCOMPARE(f.messages.texts, QStringList());
        }
    }

    // A 另存 whose copy under the new name fails (its folder is gone) has
    // saved the project in place all the same: it says just that, and the
    // next 保存 takes that write for its own, not another program's.
    void failedSaveAsSaysWhatFailed()
    {
        Fixture f;
        ProjectWindow &w = f.w;
        const QString path = f.home.file("计划.Pro");
        QVERIFY(CreateProjectFile(path));
        QVERIFY(w.OpenProject(path));
        addTasks(w, 2);
        w.setModified(true);
        const QString target = f.home.file("没有的目录/计划副本.Pro");
        f.files << target;
        f.messages.clear();
        QVERIFY(!w.SaveProject(QString()));
        QCOMPARE(f.messages.texts, QStringList{"项目已保存到“" + path + "”，但未能另存为“" + target
                                               + "”。请检查目标文件夹是否存在、是否可以写入，以及磁盘空间是否足够。"});
        QCOMPARE(w.projectPath(), path);
        QVERIFY(!w.isModified());
        QCOMPARE(dump(path, "SELECT Tit FROM 任务 ORDER BY ORD"), QStringList({"任务1", "任务2"}));
        QVERIFY(!QFileInfo::exists(f.home.file("没有的目录")));
        f.messages.clear();
        w.sheet().setCell(0, "Exc", "李四");
        w.setModified(true);
        QVERIFY(w.SaveProject(path));
        QCOMPARE(f.messages.texts, QStringList());
    }

    // A title pasted with a TAB in it keeps every part, the TAB read as a
    // blank (in a cell it would end the outline number and hide the text
    // before it).
    void pastedTitleKeepsItsParts_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("title");
        QTest::newRow("into an empty title") << "" << 0 << "需求\t分析" << "需求 分析";
        QTest::newRow("into the middle") << "设计稿" << 2 << "\t初\t" << "设计 初 稿";
        QTest::newRow("no TAB") << "设计" << 2 << "稿" << "设计稿";
    }
    void pastedTitleKeepsItsParts()
    {
        QFETCH(QString, before);
        QFETCH(int, cursor);
        QFETCH(QString, pasted);
        QFETCH(QString, title);
        Fixture f;
        f.w.NewProject();
        f.w.Com_Click(0);
        f.edit(0, "Tit");
        f.w.textEditor()->setText(before);
        f.w.textEditor()->setCursorPosition(cursor);
        f.w.textEditor()->insert(pasted);
        QCOMPARE(f.w.textEditor()->text(), title);
        QCOMPARE(TaskSheet::BareTitle(f.cell(0, "Tit")), title);
        QCOMPARE(f.cell(0, "Tit"), "1、\t" + title);
    }

    // Edits of a task's dates and level, made in the window's editors and
    // buttons: every sub-task stays inside its task, nothing ends before it
    // starts, and the file, saved and opened again, says the same.
    void datesStayInsideTheirTask_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("task");
        QTest::addColumn<QString>("edit"); // a field, or "demote"
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("dates");
        // A 03-01..03-20 holds B 03-02..03-06 (with C 03-03..03-04) and D 03-15..03-20.
        const QStringList deep = {"0:A:2024-03-01:20", "1:B:2024-03-02:5", "2:C:2024-03-03:2", "1:D:2024-03-15:6"};
        QTest::newRow("task starts later")
            << deep << 0 << "SDAT" << "2024-03-18"
            << QStringList{"2024-03-18 2024-04-06 20", "2024-03-18 2024-03-18 1", "2024-03-18 2024-03-18 1",
                           "2024-03-18 2024-03-20 3"};
        QTest::newRow("task starts earlier")
            << deep << 0 << "SDAT" << "2024-02-20"
            << QStringList{"2024-02-20 2024-03-10 20", "2024-03-02 2024-03-06 5", "2024-03-03 2024-03-04 2",
                           "2024-03-10 2024-03-10 1"};
        QTest::newRow("shorter duration")
            << deep << 0 << "DNum" << "3"
            << QStringList{"2024-03-01 2024-03-03 3", "2024-03-02 2024-03-03 2", "2024-03-03 2024-03-03 1",
                           "2024-03-03 2024-03-03 1"};
        QTest::newRow("longer duration")
            << deep << 0 << "DNum" << "25"
            << QStringList{"2024-03-01 2024-03-25 25", "2024-03-02 2024-03-06 5", "2024-03-03 2024-03-04 2",
                           "2024-03-15 2024-03-20 6"};
        QTest::newRow("earlier end")
            << deep << 0 << "EDAT" << "2024-03-04"
            << QStringList{"2024-03-01 2024-03-04 4", "2024-03-02 2024-03-04 3", "2024-03-03 2024-03-04 2",
                           "2024-03-04 2024-03-04 1"};
        QTest::newRow("sub-task's end picked before its start")
            << deep << 1 << "EDAT" << "2024-02-27"
            << QStringList{"2024-03-01 2024-03-20 20", "2024-03-02 2024-03-02 1", "2024-03-02 2024-03-02 1",
                           "2024-03-15 2024-03-20 6"};
        QTest::newRow("demote under a shorter task")
            << QStringList{"0:A:2024-03-01:2", "0:B:2024-03-05:10", "1:C:2024-03-06:3"} << 1 << "demote" << ""
            << QStringList{"2024-03-01 2024-03-14 14", "2024-03-05 2024-03-14 10", "2024-03-06 2024-03-08 3"};
    }
    void datesStayInsideTheirTask()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, task);
        QFETCH(QString, edit);
        QFETCH(QString, value);
        QFETCH(QStringList, dates);
        Fixture f;
        ProjectWindow &w = f.w;
        const QString path = projectWith(f, "日期.Pro", rows);
        QVERIFY(!path.isEmpty());
        QVERIFY(w.OpenProject(path));
        QCOMPARE(badDates(f), QStringList());
        if (edit == "demote") {
            w.selectTasks(task, task);
            w.Com_Click(2);
        } else if (edit == "DNum") {
            f.edit(task, edit);
            QVERIFY(w.stepEditor()->isVisible());
            w.stepEditor()->setValue(value.toInt());
        } else {
            f.edit(task, edit);
            QVERIFY(w.dateEditor()->isVisible());
            w.dateEditor()->setDate(DateFromCell(value));
            // The editor shows what the cell holds.
            QCOMPARE(DateCellText(w.dateEditor()->date()), f.shown(task, edit));
        }
        w.closeEditors();
        QCOMPARE(shownDates(f), dates);
        QCOMPARE(badDates(f), QStringList());

        QVERIFY(w.SaveProject(path));
        QCOMPARE(dump(path, "SELECT count(*) FROM 任务 WHERE DNum < 1"), QStringList{"0"});
        QVERIFY(w.OpenProject(path));
        QCOMPARE(shownDates(f), dates);
        QCOMPARE(badDates(f), QStringList());
    }

    // Typed into the date and duration editors key by key, a value passes
    // others on its way (a year before its month and day, the "1" of "14"):
    // only the value the user ends with moves any task's dates, in the grid
    // and in the saved file.
    void typedValuesActOnlyAsTheyEnd_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("typed"); // one editing each, in the same editor
        QTest::addColumn<QStringList>("dates"); // every task's "start end days" afterwards
        QTest::addColumn<bool>("changed");      // the project counts as changed (save? on close)
        // 物料 12-21..12-25 under 项目 12-01..12-31, with its sub-tasks
        // 12-21..12-23 and 12-24..12-25, and 交付 after it.
        const QStringList unchanged = {"2026-12-01 2026-12-31 31", "2026-12-21 2026-12-25 5",
                                       "2026-12-21 2026-12-23 3",  "2026-12-24 2026-12-25 2",
                                       "2026-12-28 2026-12-30 3"};
        QTest::newRow("end typed year first, a later year")
            << "EDAT" << QStringList{"20270105"}
            << QStringList{"2026-12-01 2027-01-05 36", "2026-12-21 2027-01-05 16", "2026-12-21 2026-12-23 3",
                           "2026-12-24 2026-12-25 2", "2026-12-28 2026-12-30 3"} << true;
        QTest::newRow("end typed year first, then typed back")
            << "EDAT" << QStringList{"20270105", "20261225"} << unchanged << false;
        QTest::newRow("end typed year first, an earlier day")
            << "EDAT" << QStringList{"20261224"}
            << QStringList{"2026-12-01 2026-12-31 31", "2026-12-21 2026-12-24 4", "2026-12-21 2026-12-23 3",
                           "2026-12-24 2026-12-24 1", "2026-12-28 2026-12-30 3"} << true;
        QTest::newRow("start typed year first")
            << "SDAT" << QStringList{"20261222"}
            << QStringList{"2026-12-01 2026-12-31 31", "2026-12-22 2026-12-26 5", "2026-12-22 2026-12-23 2",
                           "2026-12-24 2026-12-25 2", "2026-12-28 2026-12-30 3"} << true;
        QTest::newRow("duration retyped")
            << "DNum" << QStringList{"14"}
            << QStringList{"2026-12-01 2027-01-03 34", "2026-12-21 2027-01-03 14", "2026-12-21 2026-12-23 3",
                           "2026-12-24 2026-12-25 2", "2026-12-28 2026-12-30 3"} << true;
        QTest::newRow("duration retyped, then typed back") << "DNum" << QStringList{"14", "5"} << unchanged << false;
    }
    void typedValuesActOnlyAsTheyEnd()
    {
        QFETCH(QString, field);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, dates);
        QFETCH(bool, changed);
        Fixture f;
        ProjectWindow &w = f.w;
        const QString path = projectWith(f, "物料.Pro",
                                         {"0:项目:2026-12-01:31", "1:物料:2026-12-21:5", "2:采购:2026-12-21:3",
                                          "2:验收:2026-12-24:2", "1:交付:2026-12-28:3"});
        QVERIFY(!path.isEmpty());
        QVERIFY(w.OpenProject(path));
        // The editor takes the focus as it opens, as it does on the screen.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        f.edit(1, field);
        for (const QString &value : typed) {
            if (field == "DNum") {
                QVERIFY(w.stepEditor()->isVisible());
                w.stepEditor()->selectAll();
                QTest::keyClicks(w.stepEditor(), value);
                QCOMPARE(w.stepEditor()->value(), value.toInt());
            } else {
                QVERIFY(w.dateEditor()->isVisible());
                // The year first: the editor opens with it selected, and a
                // click on it selects it again.
                QTRY_COMPARE(w.dateEditor()->currentSection(), QDateTimeEdit::YearSection);
                QTRY_VERIFY(w.dateEditor()->hasFocus());
                QTest::keyClicks(w.dateEditor(), value);
                // The editor holds what was typed.
                QCOMPARE(w.dateEditor()->date(), QDate::fromString(value, "yyyyMMdd"));
                w.dateEditor()->setSelectedSection(QDateTimeEdit::YearSection);
            }
        }
        QCOMPARE(shownDates(f), dates);
        w.closeEditors();
        QCOMPARE(shownDates(f), dates);
        QCOMPARE(badDates(f), QStringList());
        QCOMPARE(w.isModified(), changed);

        // The file keeps each task's start and days (its end follows).
        QVERIFY(w.SaveProject(path));
        QStringList startAndDays;
        for (const QString &d : dates)
            startAndDays << d.section(' ', 0, 0) + '|' + d.section(' ', 2, 2);
        QCOMPARE(dump(path, "SELECT substr(SDAT, 1, 10), DNum FROM 任务 ORDER BY ORD"), startAndDays);
    }

    // ↑ and ↓ move rows and change no date: each task keeps its start and
    // days in the saved file, and ↑ then ↓ gives back the table.
    void movesKeepDates_data()
    {
        QTest::addColumn<int>("row1");
        QTest::addColumn<int>("row2");
        QTest::addColumn<bool>("upFirst");
        QTest::addColumn<QStringList>("moved"); // the file after the first move
        QTest::addColumn<QStringList>("back");  // after the move the other way
        const QString p = "P|0|2026-12-20|8", s = "S|1|2026-12-22|6", x = "X|0|2026-12-29|3",
                      y = "Y|0|2027-01-04|2", s0 = "S|0|2026-12-22|6";
        QTest::newRow("a task up over another's sub-task, then down")
            << 2 << 2 << true << QStringList{p, x, s, y} << QStringList{p, s, x, y};
        QTest::newRow("a task with its sub-task down, then up")
            << 0 << 1 << false << QStringList{x, p, s, y} << QStringList{p, s, x, y};
        QTest::newRow("a sub-task up over its task, then down")
            << 1 << 1 << true << QStringList{s0, p, x, y} << QStringList{p, s0, x, y};
        QTest::newRow("a block across levels up, then down")
            << 1 << 2 << true << QStringList{s0, x, p, y} << QStringList{p, s0, x, y};
        QTest::newRow("a block up over another's sub-task, then down")
            << 2 << 3 << true << QStringList{p, x, y, s} << QStringList{p, s, x, y};
    }
    void movesKeepDates()
    {
        QFETCH(int, row1);
        QFETCH(int, row2);
        QFETCH(bool, upFirst);
        QFETCH(QStringList, moved);
        QFETCH(QStringList, back);
        Fixture f;
        ProjectWindow &w = f.w;
        const QString path =
            projectWith(f, "移动.Pro", {"0:P:2026-12-20:8", "1:S:2026-12-22:6", "0:X:2026-12-29:3", "0:Y:2027-01-04:2"});
        QVERIFY(!path.isEmpty());
        QVERIFY(w.OpenProject(path));
        // The file keeps each task's start and days; its end follows from them.
        const char *query = "SELECT Tit, Cls, substr(SDAT, 1, 10), DNum FROM 任务 ORDER BY ORD";
        const QStringList before = dump(path, query);
        QCOMPARE(before.size(), 4);
        w.selectTasks(row1, row2);
        w.Com_Click(upFirst ? 3 : 4);
        QVERIFY(w.SaveProject(path));
        QCOMPARE(dump(path, query), moved);
        // The moved block stays selected: the other arrow takes it back.
        w.Com_Click(upFirst ? 4 : 3);
        QVERIFY(w.SaveProject(path));
        QCOMPARE(dump(path, query), back);
        // Where no level had to change, the file is as it was before.
        if (back.at(1).startsWith("S|1"))
            QCOMPARE(back, before);
    }

    // A task without a title keeps an empty title through open, edit,
    // insert, move and save: its outline number is never taken for it.
    void emptyTitlesStayEmpty_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QStringList>("stored"); // titles in the file, in order
        QTest::newRow("open and save") << "" << QStringList{"甲", "", ""};
        QTest::newRow("editor opened on the empty title") << "open editor" << QStringList{"甲", "", ""};
        QTest::newRow("empty title typed into") << "type" << QStringList{"甲", "乙", ""};
        QTest::newRow("insert before it") << "insert" << QStringList{"甲", "", "", ""};
        QTest::newRow("moved up") << "up" << QStringList{"", "甲", ""};
        QTest::newRow("numbering switched off") << "unnumber" << QStringList{"甲", "", ""};
    }
    void emptyTitlesStayEmpty()
    {
        QFETCH(QString, step);
        QFETCH(QStringList, stored);
        Fixture f;
        ProjectWindow &w = f.w;
        const QString path = projectWith(f, "标题.Pro", {"0:甲", "0:", "1:"});
        QVERIFY(!path.isEmpty());
        QVERIFY(w.OpenProject(path));
        QCOMPARE(f.cell(1, "Tit"), QString("2、\t"));
        QCOMPARE(f.cell(2, "Tit"), QString("   2.1\t "));
        if (step == "open editor" || step == "type") {
            f.edit(1, "Tit");
            QCOMPARE(w.textEditor()->text(), QString());
            if (step == "type")
                w.textEditor()->insert("乙");
            w.closeEditors();
        } else if (step == "insert") {
            w.selectTasks(1, 1);
            w.Com_Click(6);
        } else if (step == "up") {
            w.selectTasks(1, 1);
            w.Com_Click(3);
        } else if (step == "unnumber") {
            w.numberingBox()->click();
            QVERIFY(!w.numberingBox()->isChecked());
        }
        // Saved twice, the file keeps the same titles.
        for (int round = 0; round < 2; ++round) {
            w.setModified(true);
            QVERIFY(w.SaveProject(path));
            QCOMPARE(dump(path, "SELECT quote(Tit) FROM 任务 ORDER BY ORD").join('|'),
                     "'" + stored.join("'|'") + "'");
            QVERIFY(w.OpenProject(path));
            for (int r = 0; r < stored.size(); ++r) {
                QCOMPARE(TaskSheet::BareTitle(f.cell(r, "Tit")), stored[r]);
                f.edit(r, "Tit");
                QCOMPARE(w.textEditor()->text(), stored[r]);
                w.closeEditors();
            }
        }
    }

    // With numbering on, after every change of the outline the task grid
    // shows each task's number, indent and level as the saved file shows
    // them when it is opened again.
    void outlineShownAsReopened_data()
    {
        QTest::addColumn<QStringList>("rows");  // the project, "level:title"
        QTest::addColumn<QStringList>("steps"); // see runOutlineStep
        QTest::newRow("tasks added to an empty project, one demoted")
            << QStringList{} << QStringList{"add", "add", "demote 1", "add"};
        QTest::newRow("second top-level task added")
            << QStringList{"0:A"} << QStringList{"add", "add"};
        QTest::newRow("added after a sub-task") << QStringList{"0:A", "1:B"} << QStringList{"add"};
        QTest::newRow("inserted before the first task")
            << QStringList{"0:A", "1:B", "0:C"} << QStringList{"insert 0"};
        QTest::newRow("inserted between top-level tasks")
            << QStringList{"0:A", "0:B", "0:C"} << QStringList{"insert 1", "insert 3"};
        QTest::newRow("inserted before a sub-task")
            << QStringList{"0:A", "1:B", "1:C", "0:D"} << QStringList{"insert 2"};
        QTest::newRow("demoted and promoted")
            << QStringList{"0:A", "0:B", "0:C", "0:D"}
            << QStringList{"demote 1", "demote 2", "demote 2", "promote 1", "demote 3", "promote 1-3"};
        QTest::newRow("parent promoted alone")
            << QStringList{"0:A", "1:B", "2:C", "0:D"} << QStringList{"promote 1"};
        QTest::newRow("moved up and down")
            << QStringList{"0:A", "1:B", "1:C", "0:D", "1:E"}
            << QStringList{"down 0", "up 3", "up 1-2", "down 2-3", "up 4"};
        QTest::newRow("first task deleted with its sub-task kept")
            << QStringList{"0:A", "1:B", "1:C", "0:D"} << QStringList{"delete 0"};
        QTest::newRow("first task deleted with sub-tasks two levels deep")
            << QStringList{"0:A", "1:B", "2:C", "1:D", "0:E"} << QStringList{"delete 0"};
        QTest::newRow("first two levels deleted at once")
            << QStringList{"0:A", "1:B", "2:C", "2:D", "0:E"} << QStringList{"delete 0-1"};
        QTest::newRow("middle parent deleted")
            << QStringList{"0:A", "0:B", "1:C", "2:D", "2:E", "0:F"} << QStringList{"delete 2"};
        QTest::newRow("parent promoted, then the task above deleted")
            << QStringList{"0:A", "1:B", "2:C", "2:D", "0:E"} << QStringList{"promote 1", "delete 0", "add"};
        QTest::newRow("first task deleted, then a move below")
            << QStringList{"0:A", "1:B", "1:C", "0:D", "0:E"} << QStringList{"delete 0", "down 2"};
        QTest::newRow("sub-task deleted")
            << QStringList{"0:A", "1:B", "1:C", "0:D", "1:E"} << QStringList{"delete 1"};
        QTest::newRow("top-level task deleted")
            << QStringList{"0:A", "0:B", "1:C", "0:D"} << QStringList{"delete 1", "delete 0-1"};
        QTest::newRow("every operation in turn")
            << QStringList{"0:A", "1:B", "0:C"}
            << QStringList{"add", "insert 1", "demote 3", "down 1", "promote 2", "up 3", "delete 0", "add"};
    }
    void outlineShownAsReopened()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, steps);
        Fixture f;
        ProjectWindow &w = f.w;
        const QString path = projectWith(f, "大纲.Pro", rows);
        QVERIFY(!path.isEmpty());
        QVERIFY(w.OpenProject(path));
        QVERIFY(w.numberingBox()->isChecked());
        QCOMPARE(shownOutline(f), reopenedOutline(f, path));
        for (const QString &step : steps) {
            QVERIFY2(runOutlineStep(f, step), qPrintable(step));
            QVERIFY(w.SaveProject(path));
            const QStringList shown = shownOutline(f), reopened = reopenedOutline(f, path);
            QVERIFY2(shown == reopened, qPrintable(QStringLiteral("after \"%1\": shown %2, reopened %3")
                                                       .arg(step, shown.join(" / "), reopened.join(" / "))));
            // No task is left more than one level below the task above it,
            // nor the first one below the top level.
            QVERIFY2(levelGaps(shown).isEmpty(), qPrintable(QStringLiteral("after \"%1\": level gaps at %2 in %3")
                                                                .arg(step, levelGaps(shown).join(", "),
                                                                     shown.join(" / "))));
        }
    }

    // A file an older save wrote, holding outline numbers as titles: a
    // title that is exactly its own number opens as empty, any other title
    // as it stands.
    void numbersStoredAsTitlesOpenEmpty()
    {
        Fixture f;
        const QString path =
            projectWith(f, "旧.Pro", {"0:甲", "0:2、", "1:2.1", "1:2.1", "0:9、", "0:4、", "1:4.1", "1:4.1.1"});
        QVERIFY(!path.isEmpty());
        QVERIFY(f.w.OpenProject(path));
        QStringList titles;
        for (int r = 0; r < f.w.sheet().count(); ++r)
            titles << f.cell(r, "Tit");
        QCOMPARE(titles, QStringList({"1、\t甲", "2、\t", "   2.1\t ", "   2.2\t 2.1", "3、\t9、", "4、\t",
                                      "   4.1\t ", "   4.2\t 4.1.1"}));
        f.w.setModified(true);
        QVERIFY(f.w.SaveProject(path));
        QCOMPARE(dump(path, "SELECT quote(Tit) FROM 任务 ORDER BY ORD").join('|'),
                 QString("'甲'|''|''|'2.1'|'9、'|''|''|'4.1.1'"));
    }

    // 插入 puts the new task before the current row; on a header row, at
    // the top.
    void insertAtTheCurrentRow_data()
    {
        QTest::addColumn<int>("gridRow");
        QTest::addColumn<int>("newTask");
        QTest::newRow("field-name row") << 0 << 0;
        QTest::newRow("title row") << 1 << 0;
        QTest::newRow("first task") << 2 << 0;
        QTest::newRow("third task") << 4 << 2;
    }
    void insertAtTheCurrentRow()
    {
        QFETCH(int, gridRow);
        QFETCH(int, newTask);
        Fixture f;
        ProjectWindow &w = f.w;
        const QString path = projectWith(f, "插入.Pro", {"0:甲", "0:乙", "0:丙"});
        QVERIFY(w.OpenProject(path));
        w.taskGrid()->setRow(gridRow);
        w.Com_Click(6);
        QStringList titles;
        for (int r = 0; r < w.sheet().count(); ++r)
            titles << TaskSheet::BareTitle(f.cell(r, "Tit"));
        QStringList expected = {"甲", "乙", "丙"};
        expected.insert(newTask, QString());
        QCOMPARE(titles, expected);
        QCOMPARE(f.cell(newTask, ""), QString::number(newTask + 1));
        QCOMPARE(w.taskGrid()->Row(), newTask + 2);
    }

    // However an editor closes, the chart shows the edit at once.
    void chartRedrawnWhenAnEditorCloses_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the task list scrolls") << "scroll";
        QTest::newRow("a button") << "button";
        QTest::newRow("the focus leaves") << "focus";
    }
    void chartRedrawnWhenAnEditorCloses()
    {
        QFETCH(QString, how);
        Fixture f;
        ProjectWindow &w = f.w;
        w.resize(900, 500);
        w.NewProject();
        addTasks(w, 80);
        const qint64 pending = w.chartView()->chart().cellColour(0, 0);
        f.edit(0, "Stu");
        w.stepEditor()->stepUp();
        w.stepEditor()->stepUp();
        QCOMPARE(f.cell(0, "Stu"), QString("20%"));
        QCOMPARE(w.chartView()->chart().cellColour(0, 0), pending);
        if (how == "scroll") {
            QVERIFY(w.taskGrid()->verticalScrollBar()->maximum() > 0);
            w.taskGrid()->verticalScrollBar()->setValue(3);
        } else if (how == "button") {
            w.selectTasks(5, 5);
            w.Com_Click(1);
        } else {
            QApplication::setActiveWindow(&w);
            QVERIFY(QTest::qWaitForWindowActive(&w));
            w.stepEditor()->setFocus();
            QTRY_VERIFY(w.stepEditor()->hasFocus());
            w.chartView()->setFocus();
        }
        QTRY_VERIFY(!w.stepEditor()->isVisible());
        QCOMPARE(w.chartView()->chart().cellColour(0, 0), Settings().colours.running);
    }

    // On open, every column is fitted to its texts however many tasks the
    // project holds: no date cut to "2024-…".
    void columnsFittedOnOpen_data()
    {
        QTest::addColumn<int>("tasks");
        QTest::newRow("a few tasks") << 5;
        QTest::newRow("250 tasks") << 250;
    }
    void columnsFittedOnOpen()
    {
        QFETCH(int, tasks);
        Fixture f;
        const QString path = f.home.file("大项目.Pro");
        QVERIFY(CreateProjectFile(path));
        TaskSheet sheet(Settings().ColumnFields, Settings().ColumnTitles);
        for (int i = 0; i < tasks; ++i) {
            const int r = sheet.AddTaskRow(-1, QDate(2024, 12, 28));
            sheet.setCell(r, "Tit", QStringLiteral("第%1项：整理客户资料并归档").arg(i + 1));
            sheet.setCell(r, "DNum", "30");
        }
        ProjectValues values;
        values.splitBarLeft = 6495;
        QVERIFY(SaveProjectFile(path, path, sheet, values));
        QVERIFY(f.w.OpenProject(path));
        mosvel::RecordGrid *g = f.w.taskGrid();
        const QFontMetrics fm(g->font());
        for (const QString &field : {"SDAT", "EDAT", "Tit"}) {
            const int c = f.col(field);
            const QString text = g->TextMatrix(2 + tasks - 1, c);
            QVERIFY2(mosvel::TwipsToPixels(g->ColWidth(c)) >= fm.horizontalAdvance(text),
                     qPrintable(QStringLiteral("%1 (%2 px) is narrower than %3 (%4 px)")
                                    .arg(field).arg(mosvel::TwipsToPixels(g->ColWidth(c))).arg(text)
                                    .arg(fm.horizontalAdvance(text))));
        }
    }

    // A project in a deep folder: the path is shortened in the window, which
    // stays as wide as it was; the whole path is in the tip.
    void longPathDoesNotWidenTheWindow()
    {
        Fixture f;
        QString folder = f.home.home();
        for (int i = 0; i < 12; ++i)
            folder += QStringLiteral("/第%1层项目资料文件夹").arg(i + 1);
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/年度工作计划.Pro";
        QVERIFY(CreateProjectFile(path));
        f.w.resize(800, 600);
        const int width = f.w.width();
        QVERIFY(f.w.OpenProject(path));
        QCoreApplication::processEvents();
        QCOMPARE(f.w.fileLabel()->text(), path);
        QCOMPARE(f.w.fileLabel()->toolTip(), path);
        QVERIFY2(f.w.minimumSizeHint().width() < 800, qPrintable(QString::number(f.w.minimumSizeHint().width())));
        QCOMPARE(f.w.width(), width);
    }

    // The window comes back where the user left it, as the other tools do.
    void placementKept()
    {
        Fixture f;
        QVERIFY(f.home.makeSharedDatabase());
        f.w.move(40, 30);
        f.w.resize(700, 520);
        QVERIFY(f.w.close());
        ProjectWindow again;
        again.show();
        again.Form_Load();
        QCOMPARE(again.pos(), QPoint(40, 30));
        QCOMPARE(again.size(), QSize(700, 520));
        again.close();
    }

    // At the end of a long list the chart's rows stand beside their tasks:
    // both scroll exactly as far, and the last task's row lies at the same
    // height in both.
    void chartRowsAlignedAtTheEnd()
    {
        Fixture f;
        ProjectWindow &w = f.w;
        w.resize(900, 560);
        w.NewProject();
        addTasks(w, 300);
        QCoreApplication::processEvents();
        QScrollBar *gridBar = w.taskGrid()->verticalScrollBar();
        QCOMPARE(w.chartView()->verticalScrollBar()->maximum(), gridBar->maximum());
        const auto rowTops = [&w](int task) {
            return QPair<int, int>(
                w.chartView()->viewport()->mapToGlobal(w.chartView()->cellRect(task, 0).topLeft()).y(),
                w.taskGrid()->viewport()->mapToGlobal(QPoint(0, w.taskGrid()->rowViewportPosition(task))).y());
        };
        gridBar->setValue(0);
        QCOMPARE(rowTops(0).first, rowTops(0).second);
        for (const bool fromChart : {false, true}) {
            gridBar->setValue(0);
            if (fromChart)
                w.chartView()->setTopRow(w.chartView()->verticalScrollBar()->maximum());
            else
                gridBar->setValue(gridBar->maximum());
            QCOMPARE(gridBar->value(), gridBar->maximum());
            QCOMPARE(w.chartView()->TopRow(), gridBar->value());
            const int last = w.sheet().count() - 1;
            QCOMPARE(rowTops(last).first, rowTops(last).second);
        }
    }

    // 添 加 scrolls the task grid to each new task, down to the end of the
    // list where the last row stands whole at the bottom: every task row in
    // view keeps its own 序号 beside it, at its height, after each add and
    // after the scrolls that follow (to the top, a page, back to the end).
    void numberColumnBesideItsRows()
    {
        Fixture f;
        ProjectWindow &w = f.w;
        w.resize(900, 560);
        w.NewProject();
        QScrollBar *bar = w.taskGrid()->verticalScrollBar();
        for (int i = 0; i < 45; ++i) {
            w.Com_Click(0); // 添 加
            QCoreApplication::processEvents();
            const QString fault = numberColumnFault(f.w);
            QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("after task %1 was added: %2").arg(i + 1).arg(fault)));
        }
        QVERIFY2(bar->maximum() > 10, "the tasks did not fill the grid");
        QCOMPARE(bar->value(), bar->maximum());
        for (const int to : {0, bar->pageStep(), bar->maximum(), bar->maximum() - 1, bar->maximum()}) {
            bar->setValue(to);
            QCoreApplication::processEvents();
            const QString fault = numberColumnFault(f.w);
            QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("scrolled to %1: %2").arg(to).arg(fault)));
        }
    }

    // Without a project, 添加 says how to begin.
    void addWithoutAProjectSaysHowToBegin()
    {
        Fixture f;
        f.w.Com_Click(0);
        QCOMPARE(f.messages.texts,
                 QStringList{"没有任务数据，请先用“文件→新建”建立项目，或打开项目文件后，再执行此操作！"});
    }

    void chartFollowsTheClock()
    {
        Fixture f;
        f.w.NewProject();
        f.w.Com_Click(0);
        GanttView *chart = f.w.chartView();
        QCOMPARE(chart->chart().columnOf(QDate(2024, 3, 4)), 0);
        const int x0 = chart->todayLineX();
        QCOMPARE(x0, 0);
        f.clock.set(QDateTime(QDate(2024, 3, 6), QTime(0, 1)));
        f.w.checkToday();
        QCOMPARE(chart->today(), QDate(2024, 3, 6));
        QCOMPARE(chart->todayLineX(), 2 * chart->columnWidth());
        // Scrolled out of view, the line hides.
        chart->setLeftCol(5);
        QCOMPARE(chart->todayLineX(), -1);
    }

    void closingAsks()
    {
        Fixture f;
        f.w.NewProject();
        f.w.Com_Click(0);
        // Cancel keeps the window and the change.
        f.messages.answers << mosvel::MsgResult::Cancel;
        QVERIFY(!f.w.close());
        QVERIFY(f.w.isVisible());
        QVERIFY(f.w.isModified());
        // Yes with a save that cannot be made (the dialog is cancelled)
        // keeps the window open too.
        f.messages.answers << mosvel::MsgResult::Yes;
        QVERIFY(!f.w.close());
        QVERIFY(f.w.isModified());
        // Yes and a name: saved and closed.
        f.messages.answers << mosvel::MsgResult::Yes;
        f.files << QString(f.home.file("关闭.pro"));
        QVERIFY(f.w.close());
        QCOMPARE(dump(f.home.file("关闭.pro"), "SELECT count(*) FROM 任务"), QStringList{"1"});
    }

    void statistics()
    {
        Fixture f;
        ProjectWindow &w = f.w;
        w.NewProject();
        struct T { const char *exc, *start, *end, *state; };
        const T tasks[] = {{"张三/李四", "2024-03-01", "2024-03-05", "0%"},
                           {"张三", "2024-03-02", "2024-03-03", "100%"},
                           {"张三；王五", "2024-03-04", "2024-03-09", "50%"},
                           {"李四，王五", "2024-03-04", "2024-03-09", "50%"},
                           {"赵六", "2024-02-01", "2024-02-28", "0%"}};
        for (const T &t : tasks) {
            w.Com_Click(0);
            const int r = w.sheet().count() - 1;
            w.sheet().setCell(r, "Exc", t.exc);
            w.sheet().setCell(r, "SDAT", t.start);
            w.sheet().setCell(r, "EDAT", t.end);
            w.sheet().setCell(r, "Stu", t.state);
        }
        w.showSheet();
        w.pages()->setCurrentIndex(1);
        QCOMPARE(w.rangePicker(0)->date(), QDate(2024, 2, 1));
        QCOMPARE(w.rangePicker(1)->date(), QDate(2024, 3, 9));
        w.rangePicker(0)->setDate(QDate(2024, 3, 1));
        w.resize(1000, 700);
        QApplication::processEvents();
        w.Com_Click(20);
        mosvel::RecordGrid *g = w.statGrid();
        QStringList rows;
        for (int r = 1; r < g->Rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < 6; ++c)
                cells << g->TextMatrix(r, c);
            rows << cells.join(' ');
        }
        QCOMPARE(rows, QStringList({"1 张三 1 1 1 3", "2 李四 1 0 0 1", "3 王五 0 1 0 1", "4 李四，王五 0 1 0 1"}));
        QVERIFY(w.chartTitle(1)->text().endsWith("( 日期范围：2024-03-01 至 2024-03-09 )"));

        // The bars on the picture: the tallest reaches the top scale line
        // (3 tasks, unit 1: 3 of 10 steps), its parts in the three colours.
        const QImage img = w.statChart()->image();
        const ChartArea a = w.statChart()->area();
        const double yT = a.top / 15.0, yB = (a.heightTwips - a.bottom - 15) / 15.0;
        const double perTask = (yB - yT) / 10.0;
        const double x = (a.left + 15) / 15.0 + 3;
        auto colourAt = [&](double tasksUp) {
            return img.pixelColor(int(x), int(yB - tasksUp * perTask));
        };
        const ChartColours &c = Settings().colours;
        QCOMPARE(colourAt(0.5), mosvel::ColorFromBgr(c.pending));
        QCOMPARE(colourAt(1.5), mosvel::ColorFromBgr(c.running));
        QCOMPARE(colourAt(2.5), mosvel::ColorFromBgr(c.finished));
        QCOMPARE(colourAt(3.5), QColor(Qt::white));
        // The second person's bar: one pending task.
        const double step = ((a.widthTwips - a.right) - (a.left + 15)) / 4.0 / 15.0;
        QCOMPARE(img.pixelColor(int(x + step), int(yB - 0.5 * perTask)), mosvel::ColorFromBgr(c.pending));
        QCOMPARE(img.pixelColor(int(x + step), int(yB - 1.5 * perTask)), QColor(Qt::white));
        img.save(QDir::temp().filePath("projects-statistics.png"));
    }

    void exportWorkbook()
    {
        Fixture f;
        ProjectWindow &w = f.w;
        w.NewProject();
        for (int i = 0; i < 3; ++i)
            w.Com_Click(0);
        w.sheet().setCell(0, "Tit", "甲,\"乙\"");
        w.sheet().setCell(1, "Stu", "50%");
        w.sheet().setCell(2, "Stu", "100%");
        w.showSheet();
        const QString xlsx = f.home.file("导出.xlsx");
        f.files << xlsx;
        w.Com_Click(8);
        QVERIFY(QFile::exists(xlsx));
        const QByteArray out = testing::runPython(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
print(ws.title)
print([str(r) for r in ws.merged_cells.ranges][0])
print(ws['A1'].value)
print(ws['A2'].value)
print(ws['A2'].fill.fgColor.rgb)
col = 1
while ws.cell(row=2, column=col).value != '04\t':
    col += 1
print(ws.cell(row=2, column=col).value)
print(ws.cell(row=3, column=col).fill.fgColor.rgb, ws.cell(row=4, column=col).fill.fgColor.rgb, ws.cell(row=5, column=col).fill.fgColor.rgb)
print(ws.cell(row=3, column=col + 1).fill.fgColor.rgb)
)", {xlsx});
        const QStringList lines = QString::fromUtf8(out).split('\n');
        QCOMPARE(lines.value(0), QString("DATA0001"));
        QVERIFY2(lines.value(1).startsWith("A1:"), qPrintable(lines.value(1)));
        QVERIFY(lines.value(2).startsWith("标题：项目管理-工作任务列表( 日期：2024-03-04 )"));
        QCOMPARE(lines.value(3), QString("序号\t"));
        QCOMPARE(lines.value(4), QString("FFFFC080"));
        QCOMPARE(lines.value(5), QString("04\t"));
        QCOMPARE(lines.value(6), QString("FFFF0000 FF0000FF FF00FF00"));
        QCOMPARE(lines.value(7), QString("00000000"));

        // CSV: GBK, every field ends with a TAB, quoted when it must be.
        const QString csv = f.home.file("导出.csv");
        f.files << csv;
        w.Com_Click(8);
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QStringDecoder("GB18030").decode(file.readAll());
        const QStringList csvLines = text.split("\r\n");
        QVERIFY(csvLines.value(0).startsWith("序号\t,工作任务\t,"));
        QVERIFY2(csvLines.value(1).startsWith("1\t,\"甲,\"\"乙\"\"\t\","), qPrintable(csvLines.value(1)));

        // A folder at the name is no file to write: refused as an open
        // refuses it, before any question, and it stays.
        QVERIFY(QDir().mkpath(f.home.file("目录.xlsx")));
        f.messages.clear();
        f.files << f.home.file("目录.xlsx");
        w.Com_Click(8);
        QCOMPARE(f.messages.texts,
                 QStringList{f.home.file("目录.xlsx") + QStringLiteral(" 不是普通文件，而是文件夹，不能读写。")});
        QVERIFY(QFileInfo(f.home.file("目录.xlsx")).isDir());
        // A file that cannot be written (its folder is missing): the message.
        f.messages.clear();
        f.files << f.home.file("没有的目录/计划.xlsx");
        w.Com_Click(8);
        QCOMPARE(f.messages.texts, QStringList{QStringLiteral("文件保存出错！")});
        QVERIFY(!QFileInfo::exists(f.home.file("没有的目录")));
    }

    // The save shows its progress row by row whatever the size; the delete
    // only above 100 rows. Neither changes what is saved or deleted.
    void progressWindows_data()
    {
        QTest::addColumn<int>("tasks");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<bool>("deleteProgress");
        QTest::newRow("few tasks, two deleted") << 5 << 1 << 2 << false;
        QTest::newRow("100 deleted") << 150 << 10 << 109 << false;
        QTest::newRow("101 deleted") << 150 << 10 << 110 << true;
        QTest::newRow("all of many deleted") << 240 << 239 << 0 << true;
    }
    void progressWindows()
    {
        QFETCH(int, tasks);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(bool, deleteProgress);
        Fixture f;
        ProjectWindow &w = f.w;
        w.NewProject();
        addTasks(w, tasks);
        const QString file = f.home.file("进度.pro");

        ProgressWatch saving;
        QVERIFY(w.SaveProject(file));
        QCOMPARE(saving.captions, QStringList{"正在保存任务表..."});
        QCOMPARE(saving.counts, QStringList{QStringLiteral("(%1/%1)").arg(tasks)});
        QVERIFY(!mosvel::ProgressShown());
        QCOMPARE(dump(file, "SELECT count(*), min(ORD), max(ORD) FROM 任务"),
                 QStringList{QStringLiteral("%1|1|%1").arg(tasks)});

        ProgressWatch deleting;
        f.messages.clear();
        w.selectTasks(first, last);
        w.Com_Click(5);
        const int lo = std::min(first, last), hi = std::max(first, last);
        QCOMPARE(f.messages.texts, QStringList{QStringLiteral("您确定要删除第%1-%2行数据？").arg(lo + 1).arg(hi + 1)});
        QCOMPARE(deleting.captions, deleteProgress ? QStringList{"正在删除记录……"} : QStringList());
        QVERIFY(!mosvel::ProgressShown());
        const int left = tasks - (hi - lo + 1);
        QCOMPARE(w.sheet().count(), left);
        QCOMPARE(w.taskGrid()->Rows(), w.taskGrid()->FixedRows() + left);
        // The rows after the deleted block moved up; running numbers stay 1, 2, 3 ...
        if (left > lo)
            QCOMPARE(TaskSheet::BareTitle(f.cell(lo, "Tit")), QStringLiteral("任务%1").arg(hi + 2));
        for (int r = 0; r < left; ++r)
            QCOMPARE(f.cell(r, ""), QString::number(r + 1));
        QVERIFY(w.isModified());
        QVERIFY(w.SaveProject(file));
        QCOMPARE(dump(file, "SELECT count(*) FROM 任务"), QStringList{QString::number(left)});
        if (left > 0)
            QCOMPARE(dump(file, "SELECT Tit FROM 任务 WHERE ORD=1"),
                     QStringList{lo == 0 ? QStringLiteral("任务%1").arg(hi + 2) : QStringLiteral("任务1")});
    }

    // 导出 writes the kind its written name says: blanks typed around a name
    // are no part of it, so "p.csv " is p.csv with CSV text.
    void exportKindFollowsTheWrittenName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("workbook");
        QTest::newRow("csv") << "p.csv" << "p.csv" << false;
        QTest::newRow("csv, a blank after") << "p.csv " << "p.csv" << false;
        QTest::newRow("CSV, blanks and a tab after") << "p.CSV \t " << "p.CSV" << false;
        QTest::newRow("xlsx, a blank after") << "p.xlsx " << "p.xlsx" << true;
        QTest::newRow("csv then more") << "p.csv.xlsx" << "p.csv.xlsx" << true;
    }
    void exportKindFollowsTheWrittenName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QFETCH(bool, workbook);
        Fixture f;
        ProjectWindow &w = f.w;
        w.NewProject();
        w.Com_Click(0);
        w.sheet().setCell(0, "Tit", "导出这一项");
        w.showSheet();
        QTemporaryDir dir;
        f.files << dir.filePath(chosen);
        w.Com_Click(8);
        QCOMPARE(f.messages.texts, QStringList());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
        QFile file(dir.filePath(written));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes.startsWith(QByteArray("PK\x03\x04", 4)), workbook);
        if (!workbook) {
            const QString text = QStringDecoder("GB18030").decode(bytes);
            QVERIFY2(text.contains(QStringLiteral("导出这一项")), qPrintable(text));
        }
    }

    // A task cell is exported as the project holds it, followed by a TAB:
    // the outline number's TAB stays, and characters GBK lacks survive the
    // CSV file (GBK's own bytes unchanged).
    void exportCellText_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("numbering");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("csvField");
        QTest::newRow("numbered title") << "需求分析" << true << "1、\t需求分析\t" << "1、\t需求分析\t";
        QTest::newRow("plain title") << "需求分析" << false << "需求分析\t" << "需求分析\t";
        QTest::newRow("outside GBK") << "𠀀字한😀" << false << "𠀀字한😀\t" << "𠀀字한😀\t";
        QTest::newRow("numbered, quoted") << "甲,\"乙\"" << true << "1、\t甲,\"乙\"\t"
                                          << "\"1、\t甲,\"\"乙\"\"\t\"";
    }
    void exportCellText()
    {
        QFETCH(QString, title);
        QFETCH(bool, numbering);
        QFETCH(QString, cell);
        QFETCH(QString, csvField);
        Fixture f;
        ProjectWindow &w = f.w;
        w.NewProject();
        w.numberingBox()->setChecked(numbering);
        w.Com_Click(0);
        w.sheet().setCell(0, "Tit", title);
        w.sheet().RenumberOutline(-1, -1, numbering);
        w.showSheet();

        const QString csv = f.home.file("导出.csv");
        f.files << csv;
        w.Com_Click(8);
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QString text = QStringDecoder("GB18030").decode(bytes);
        const QString line = text.split("\r\n").value(1);
        QVERIFY2(line.startsWith("1\t," + csvField + ","), qPrintable(line));
        QStringEncoder gbk("GBK");
        const QByteArray asGbk = gbk.encode(text);
        if (!gbk.hasError())
            QCOMPARE(bytes, asGbk);

        const QString xlsx = f.home.file("导出.xlsx");
        f.files << xlsx;
        w.Com_Click(8);
        const QByteArray out = testing::runPython(R"(
import sys, json, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(json.dumps(ws['B3'].value))
)", {xlsx});
        const QJsonArray read = QJsonDocument::fromJson("[" + out.trimmed() + "]").array();
        QCOMPARE(read.at(0).toString(), cell);
    }

    void settingsWindowsAskAboutTypedText_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("way");
        QTest::addColumn<mosvel::MsgResult>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<bool>("stays"); // the settings window (and the project window) stay, with the text
        using mosvel::MsgResult;
        const struct {
            const char *way, *answerName;
            MsgResult answer;
            bool asked, applied, stays;
        } ways[] = {{"close box", "是", MsgResult::Yes, true, true, false},
                    {"close box", "否", MsgResult::No, true, false, false},
                    {"close box", "取消", MsgResult::Cancel, true, false, true},
                    {"Escape", "是", MsgResult::Yes, true, true, false},
                    {"Escape", "取消", MsgResult::Cancel, true, false, true},
                    {"project window close", "是", MsgResult::Yes, true, true, false},
                    {"project window close", "否", MsgResult::No, true, false, false},
                    {"project window close", "取消", MsgResult::Cancel, true, false, true},
                    {"cancel button", "-", MsgResult::Yes, false, false, false}};
        for (const char *window : {"title block", "appearance"})
            for (const auto &w : ways)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3").arg(QLatin1String(window), QLatin1String(w.way),
                                                                          QString::fromUtf8(w.answerName))))
                    << QString::fromLatin1(window) << QString::fromLatin1(w.way) << w.answer << w.asked << w.applied
                    << w.stays;
    }
    void settingsWindowsAskAboutTypedText()
    {
        QFETCH(QString, window);
        QFETCH(QString, way);
        QFETCH(mosvel::MsgResult, answer);
        QFETCH(bool, asked);
        QFETCH(bool, applied);
        QFETCH(bool, stays);
        Fixture f;
        ProjectWindow &w = f.w;
        // Closed as the program closes it: its settings windows first.
        mosvel::CloseOnTerminate(&w);
        w.NewProject();
        w.setModified(false);
        const bool titleBlock = window == "title block";
        const QString question = titleBlock ? QStringLiteral("任务表属性已经被修改，是否需要保存？")
                                            : QStringLiteral("外观设置已经被修改，是否需要保存？");
        const int indentBefore = Settings().TabSpaces;
        const int indentTyped = indentBefore == 7 ? 6 : 7;
        QPointer<QDialog> d;
        QWidget *box = nullptr;
        if (titleBlock) {
            TitleBlockWindow *t = ShowTitleBlockWindow(&w);
            d = t;
            box = t->field(1);
            t->field(1)->selectAll();
            QTest::keyClicks(t->field(1), QStringLiteral("Zhang San"));
        } else {
            AppearanceWindow *a = ShowAppearanceWindow(&w);
            d = a;
            box = a->indentBox();
            a->indentBox()->setFocus();
            a->indentBox()->selectAll();
            QTest::keyClicks(a->indentBox(), QString::number(indentTyped));
        }
        QVERIFY(QTest::qWaitForWindowExposed(d.data()));
        f.messages.answers << answer;

        if (way == "close box")
            d->close();
        else if (way == "Escape")
            QTest::keyClick(box, Qt::Key_Escape);
        else if (way == "project window close")
            w.close();
        else if (titleBlock)
            static_cast<TitleBlockWindow *>(d.data())->Com_Click(1);
        else
            static_cast<AppearanceWindow *>(d.data())->Com_Click(1);

        QCOMPARE(f.messages.texts.contains(question), asked);
        if (titleBlock)
            QCOMPARE(CurrentTitleBlock().Author == QStringLiteral("Zhang San"), applied);
        else
            QCOMPARE(Settings().TabSpaces == indentTyped, applied);
        if (stays) {
            QVERIFY(d && d->isVisible());
            QVERIFY(w.isVisible());
            if (titleBlock)
                QCOMPARE(static_cast<TitleBlockWindow *>(d.data())->field(1)->text(), QStringLiteral("Zhang San"));
            else
                QCOMPARE(static_cast<AppearanceWindow *>(d.data())->indentBox()->value(), indentTyped);
            return;
        }
        QTRY_VERIFY(!d || !d->isVisible());
        if (!titleBlock) {
            Settings().TabSpaces = indentBefore; // the settings are the process's own
            SaveSettings();
        }
    }

    void settingsWindows()
    {
        Fixture f;
        ProjectWindow &w = f.w;
        w.NewProject();
        w.Com_Click(0);
        w.Com_Click(0);
        w.sheet().setCell(1, "Cls", "1");
        w.sheet().RenumberOutline(-1, -1, false);
        w.showSheet();

        // Appearance: a new pending colour redraws the chart, a new indent
        // renumbers the titles, everything is stored.
        AppearanceWindow *a = ShowAppearanceWindow(&w);
        a->setBoxColour(0, 0x00FF00);
        a->indentBox()->setValue(1);
        a->Com_Click(0);
        QCOMPARE(w.chartView()->chart().cellColour(0, 0), qint64(0x00FF00));
        QCOMPARE(f.cell(1, "Tit"), QString(" 1.1\t "));
        QCOMPARE(ReadParam("Color_WT", true), QString::number(0x00FF00));
        QCOMPARE(ReadParam("TabSpaces", true), QString("1"));

        // Title block.
        TitleBlockWindow *t = ShowTitleBlockWindow(&w);
        t->field(1)->setText("张三");
        t->Com_Click(0);
        QCOMPARE(w.findChild<QLabel *>("LMem")->text(), QString("( 编制：张三 日期：2024-03-04 )"));

        // Column order: the first orderable column moved down one place.
        ColumnOrderWindow *c = ShowColumnOrderWindow(&w);
        mosvel::RecordGrid *g = c->grid();
        const QString first = g->TextMatrix(2, 1), second = g->TextMatrix(3, 1);
        g->setRow(2);
        c->COM_Click(3);
        QCOMPARE(g->TextMatrix(3, 1), first);
        QCOMPARE(g->TextMatrix(2, 2), QString("1"));
        c->COM_Click(0);
        QCOMPARE(Settings().ColumnFields.indexOf(first), Settings().ColumnFields.indexOf(second) + 1);
        QCOMPARE(w.taskGrid()->TextMatrix(0, w.sheet().FindColumn(first)), first);
        QCOMPARE(w.sheet().count(), 2);
        QCOMPARE(dump(f.home.file("PAR.DAT"), "SELECT FName FROM 列序 WHERE ORD=1"), QStringList{second});
    }
};

QTEST_MAIN(TestProjectWindow)
#include "tst_projectwindow.moc"
