// Project files and PAR.DAT: values in 参数, first-run settings, the recent
// list, loading, saving in place and under another name, and saves that
// fail half way. Files are checked with the sqlcipher tool.
#include "projects/tests/filedump.h"
#include "projects/dbaccess.h"
#include "projects/projectfile.h"
#include "projects/settingsstore.h"

#include "platform/sqldb.h"
#include "testing/testsupport.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <unistd.h>

using namespace projects;

namespace {


// Reads every task column in stored order; roundTrip splits each dumped row on '|' and relies on
// this order, so PID is field 2, Tit field 3, EDAT field 10 and ORD field 11.
const QStringList kTaskQuery = {"SELECT ID, Cls, PID, Tit, Exc, Res, Mem, DNum, Stu, SDAT, EDAT, ORD FROM 任务 ORDER BY ORD"};

// Builds a five-row sheet A, B, C, D, E at levels 0, 1, 2, 1, 0, with dates, durations and states.
// Row i starts on 2024-03-01 plus i days, lasts i+2 days and ends 2i+1 days after 2024-03-01, so
// each stored end agrees with start plus duration minus one.
TaskSheet outline(const QStringList &fields, const QStringList &titles)
{
    TaskSheet s(fields, titles);
    // Each entry is "level:title". section(':', 0, 0) gives the level for Cls and section(':', 1)
    // the title.
    const QStringList rows = {"0:A", "1:B", "2:C", "1:D", "0:E"};
    for (int i = 0; i < rows.size(); ++i) {
        // The returned row index is used for every setCell that follows.
        const int r = s.AddTaskRow(-1, QDate(2024, 3, 1).addDays(i));
        s.setCell(r, "Cls", rows[i].section(':', 0, 0));
        s.setCell(r, "Tit", rows[i].section(':', 1));
        // Dated here: a task added under a task that ends before its day
        // starts on that task's first day.
        s.setCell(r, "SDAT", DateCellText(QDate(2024, 3, 1).addDays(i)));
        // Row 1 has two executors joined by '/' and row 2 has a memo with a comma and quotes, so
        // the save and load must carry these characters through as they are.
        s.setCell(r, "Exc", i == 1 ? "张三/李四" : "王五");
        s.setCell(r, "Mem", i == 2 ? "带,逗号 \"引号\"" : "");
        s.setCell(r, "DNum", QString::number(i + 2));
        // Worked example: for row 4 (E), the start is 03-05 and the duration is 6, so the end is
        // 03-05 plus 5 days, which is 2024-03-10. roundTrip expects this end after a load.
        s.setCell(r, "EDAT", DateCellText(QDate(2024, 3, 1).addDays(i + i + 1)));
        // The states run 0%, 25%, 50%, 75% and 100%; roundTrip checks that E's 100% is stored
        // without the percent sign.
        s.setCell(r, "Stu", QString::number(i * 25) + "%");
    }
    // Numbers the titles here so that this sheet matches a loaded one cell for cell. For example,
    // C becomes "      1.1.1\t C": six spaces for level 2 at three spaces per level.
    s.RenumberOutline(-1, -1, true);
    return s;
}

} // namespace

// Each slot that touches files first opens a testing::TempHome. Slots that watch for shown
// messages hold a MessageRecorder and expect it to stay empty.
class TestProjectFile : public QObject {
    Q_OBJECT
private slots:
    // PAR.DAT is the planner's own: a link, pipe or folder planted at its
    // name is named, never opened (no wait on a pipe, no write through a
    // link), and the settings are the defaults.
    void plantedSettingsFileRefused_data()
    {
        // planted names what plantAt puts at PAR.DAT's path. kind is the word the error text must
        // contain.
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("kind");
        QTest::newRow("symbolic link to a project") << "link" << QStringLiteral("符号链接");
        QTest::newRow("named pipe") << "pipe" << QStringLiteral("命名管道");
        QTest::newRow("folder") << "folder" << QStringLiteral("文件夹");
    }

    void plantedSettingsFileRefused()
    {
        QFETCH(QString, planted);
        QFETCH(QString, kind);
        testing::TempHome home;
        testing::MessageRecorder messages;
        const QString project = home.file(QStringLiteral("计划.Pro"));
        QVERIFY(CreateProjectFile(project, nullptr));
        // Keeps the project's bytes so the test can show that nothing was written through a
        // planted link.
        const QByteArray before = [&] {
            QFile f(project);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // Plants the link, pipe or folder at the settings path; the link points at the project
        // made above.
        QVERIFY(testing::plantAt(SettingsFilePath(), planted, project));
        QString error;
        bool ensured = true;
        // returnsWithoutWaiting fails if the call blocks, which is how a plain open of a named
        // pipe with no writer would behave.
        QVERIFY(testing::returnsWithoutWaiting([&] { ensured = EnsureSettingsFile(&error); }, SettingsFilePath()));
        QVERIFY(!ensured);
        // The error must name both the kind of thing found and the settings path.
        QVERIFY2(error.contains(kind) && error.contains(SettingsFilePath()), qPrintable(error));
        QString read = QStringLiteral("x");
        // Starts read at "x" so an empty result proves ReadParam returned an empty string rather
        // than leaving read untouched.
        QVERIFY(testing::returnsWithoutWaiting([&] { read = ReadParam(QStringLiteral("TabSpaces"), true); }, SettingsFilePath()));
        QCOMPARE(read, QString());
        QVERIFY(!WriteParam(QStringLiteral("AutoNumber"), QStringLiteral("0"), true));
        // Closes the planner's connections before the project is read back, so no open handle sits
        // between the save path and the byte comparison.
        platform::sql::closeAllConnections();
        QFile f(project);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The linked project must be byte-for-byte as before, so no write went through the link.
        QCOMPARE(f.readAll(), before);
        // The refusal comes back only as the error string; nothing is shown to the user.
        QCOMPARE(messages.texts, QStringList());
    }

    void firstRun()
    {
        testing::TempHome home;
        testing::MessageRecorder messages;
        // The first start creates both PAR.DAT and the DATA.Pro template.
        QVERIFY(EnsureSettingsFile());
        QVERIFY(QFile::exists(home.file("PAR.DAT")));
        QVERIFY(QFile::exists(home.file("DATA.Pro")));
        LoadSettings();
        const ProjectSettings &s = Settings();
        // These are the five default colours the first start must store, compared as raw integers.
        QCOMPARE(s.colours.pending, qint64(0xFEECDD));
        QCOMPARE(s.colours.running, qint64(0xFFC0C0));
        QCOMPARE(s.colours.finished, qint64(0xE0E0E0));
        QCOMPARE(s.colours.weekend, qint64(0xD0D0FF));
        QCOMPARE(s.colours.today, qint64(0xFF));
        QCOMPARE(s.TabSpaces, 3);
        QCOMPARE(s.ColumnFields.value(1), QString("Cls"));
        // The column list holds twelve entries, with "Cls" second, and one entry is the empty
        // field name.
        QVERIFY(s.ColumnFields.contains(QString()));
        QCOMPARE(s.ColumnFields.size(), 12);
        // dump runs an SQL query through the sqlcipher tool and returns one string per row. Here
        // TabSpaces is stored as the text "3".
        QCOMPARE(dump(home.file("PAR.DAT"), "SELECT Con FROM 参数 WHERE Var='TabSpaces'"), QStringList{"3"});
        // The template DATA.Pro is created with an empty task table.
        QCOMPARE(dump(home.file("DATA.Pro"), "SELECT count(*) FROM 任务"), QStringList{"0"});
        QVERIFY(messages.texts.isEmpty());
        // A second start keeps what is there.
        QVERIFY(WriteParam("TabSpaces", "5", true));
        QVERIFY(EnsureSettingsFile());
        QCOMPARE(ReadParam("TabSpaces", true), QString("5"));
    }

    void params_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("rows");
        QTest::newRow("one row") << "abc" << 1;
        QTest::newRow("two bars, three rows") << "a|b|c" << 3;
        QTest::newRow("empty deletes") << "" << 0;
        QTest::newRow("empty parts kept") << "|x|" << 3;
        // The value contains a quote and a semicolon; it must come back exactly and affect one
        // row, not the table.
        QTest::newRow("quote and semicolon are data") << "'; DROP TABLE 参数; --" << 1;
    }
    void params()
    {
        QFETCH(QString, value);
        QFETCH(int, rows);
        testing::TempHome home;
        QVERIFY(EnsureSettingsFile());
        // Stores a two-part value first, so the second write must replace both old rows rather
        // than add to them.
        QVERIFY(WriteParam("键", "old|older", true));
        QVERIFY(WriteParam("键", value, true));
        QCOMPARE(ReadParam("键", true), value);
        QCOMPARE(dump(home.file("PAR.DAT"), "SELECT count(*) FROM 参数 WHERE Var='键'"),
                 QStringList{QString::number(rows)});
        // The same on the working project file.
        SetCurrentDbPath(home.file("DATA.Pro"));
        QVERIFY(WriteParam("键", value, false));
        QCOMPARE(ReadParam("键", false), value);
        // PAR.DAT still holds the value from the first write, which shows that writing to the
        // project left PAR.DAT alone.
        QCOMPARE(ReadParam("键", true), value);
        // Clears the working path so that it does not carry over into other slots.
        SetCurrentDbPath(QString());
    }

    void loadSettings_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("autoOpen");
        QTest::addColumn<int>("tabSpaces");
        QTest::addColumn<bool>("open");
        // TabSpaces below 1, or missing, reads as 3. Large values are held to 20, even when they
        // are too long to parse as a number. AutoOpen is on only for values such as "1" or "1.0",
        // not for "yes" or an empty value.
        QTest::newRow("zero indent reads as 3") << "0" << "1" << 3 << true;
        QTest::newRow("missing indent reads as 3") << "" << "0" << 3 << false;
        QTest::newRow("indent 5") << "5" << "" << 5 << false;
        QTest::newRow("huge indent kept to the window's 20") << "100000000" << "0" << 20 << false;
        QTest::newRow("indent beyond any number kept to 20") << "99999999999999999999999" << "0" << 20 << false;
        QTest::newRow("text is off") << "2" << "yes" << 2 << false;
        QTest::newRow("1.0 is on") << "2" << "1.0" << 2 << true;
    }
    void loadSettings()
    {
        QFETCH(QString, tab);
        QFETCH(QString, autoOpen);
        QFETCH(int, tabSpaces);
        QFETCH(bool, open);
        testing::TempHome home;
        QVERIFY(EnsureSettingsFile());
        QVERIFY(WriteParam("TabSpaces", tab, true));
        QVERIFY(WriteParam("AutoOpen", autoOpen, true));
        // Empties the weekend colour so the load has to fall back to 0.
        QVERIFY(WriteParam("Color_WK", "", true));
        LoadSettings();
        QCOMPARE(Settings().TabSpaces, tabSpaces);
        QCOMPARE(Settings().AutoOpen, open);
        QCOMPARE(Settings().colours.weekend, qint64(0)); // a missing colour is black
        // SaveSettings stores colours as decimal text, so 0x123456 is read back as "1193046".
        // AutoOpen is stored as "1" or "0", whatever text it was loaded from.
        Settings().colours.weekend = 0x123456;
        QVERIFY(SaveSettings());
        QCOMPARE(ReadParam("Color_WK", true), QString::number(0x123456));
        QCOMPARE(ReadParam("AutoOpen", true), open ? QString("1") : QString("0"));
    }

    // The appearance window's one confirmation: a value PAR.DAT refuses (a
    // trigger stands for a kill or a full disk at that write) leaves every
    // value as it was.
    void saveSettingsStoresAllOrNone_data()
    {
        QTest::addColumn<QString>("refused");
        // The trigger refuses either the second key in save order or the last one. The last one
        // means the save fails only after six values have been written, and those must be undone
        // as well.
        QTest::newRow("second value") << "Color_ET";
        QTest::newRow("last value") << "TabSpaces";
    }
    void saveSettingsStoresAllOrNone()
    {
        QFETCH(QString, refused);
        testing::TempHome home;
        QVERIFY(EnsureSettingsFile());
        LoadSettings();
        // These are the keys SaveSettings writes, in the order the after list below expects.
        const QStringList keys = {"Color_WT", "Color_ET", "Color_FT", "Color_WK", "Color_TD", "AutoOpen", "TabSpaces"};
        QStringList before;
        for (const QString &k : keys)
            before << ReadParam(k, true);
        const mosvel::DbBinding par = ProjectDb(SettingsFilePath());
        // The trigger fires on INSERT into 参数 for the one refused key, so the save is refused at
        // that write.
        QVERIFY(mosvel::ExecuteSql(par, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON 参数 WHEN NEW.Var='%1' "
                                                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                            .arg(refused)));
        ProjectSettings &s = Settings();
        // In aggregate order, the five colours map onto Color_WT through Color_TD, as the after
        // list checks.
        s.colours = {0x010101, 0x020202, 0x030303, 0x040404, 0x050505};
        s.AutoOpen = false;
        s.TabSpaces = 7;
        // The save must fail, and every key must still read as before, so it stores all values or
        // none.
        QVERIFY(!SaveSettings());
        for (int i = 0; i < keys.size(); ++i)
            QCOMPARE(ReadParam(keys[i], true), before[i]);
        // Once the trigger is gone, the same settings must save in full.
        QVERIFY(mosvel::ExecuteSql(par, QStringLiteral("DROP TRIGGER refuse")));
        QVERIFY(SaveSettings());
        const QStringList after = {QString::number(0x010101), QString::number(0x020202), QString::number(0x030303),
                                   QString::number(0x040404), QString::number(0x050505), "0", "7"};
        for (int i = 0; i < keys.size(); ++i)
            QCOMPARE(ReadParam(keys[i], true), after[i]);
    }

    void recentFiles()
    {
        testing::TempHome home;
        QVERIFY(EnsureSettingsFile());
        QCOMPARE(RecentFiles(), QStringList());
        AddRecentFile("/p/a.pro");
        AddRecentFile("/p/b.pro");
        // Adding a path that is already listed moves it to the front without making a second
        // entry.
        QCOMPARE(AddRecentFile("/p/a.pro"), QStringList({"/p/a.pro", "/p/b.pro"}));
        // Paths are compared with case, so "/p/A.pro" is a new entry.
        QCOMPARE(AddRecentFile("/p/A.pro"), QStringList({"/p/A.pro", "/p/a.pro", "/p/b.pro"}));
        // The list is [A, a, b] before this loop. Adding 0 to 8 would give twelve entries, so the
        // oldest, "/p/b.pro", is dropped, leaving eleven with "/p/8.pro" first and "/p/a.pro"
        // last.
        for (int i = 0; i < 9; ++i)
            AddRecentFile(QString("/p/%1.pro").arg(i));
        const QStringList list = RecentFiles();
        QCOMPARE(list.size(), 11);
        QCOMPARE(list.first(), QString("/p/8.pro"));
        QVERIFY(!list.contains("/p/b.pro"));
        QCOMPARE(list.last(), QString("/p/a.pro"));
    }

    void titleLine_data()
    {
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("depart");
        QTest::addColumn<QString>("line");
        // Only non-empty fields appear, in the order 编制, 公司, 部门. The date always comes last.
        QTest::newRow("date only") << "" << "" << "" << "( 日期：2024-03-05 )";
        QTest::newRow("all") << "张三" << "某公司" << "研发部" << "( 编制：张三 公司：某公司 部门：研发部 日期：2024-03-05 )";
        QTest::newRow("company only") << "" << "某公司" << "" << "( 公司：某公司 日期：2024-03-05 )";
    }
    void titleLine()
    {
        QFETCH(QString, author);
        QFETCH(QString, company);
        QFETCH(QString, depart);
        QFETCH(QString, line);
        TitleBlock t;
        t.Author = author;
        t.Company = company;
        t.Depart = depart;
        t.Date = QDate(2024, 3, 5);
        QCOMPARE(TitleBlockSecondLine(t), line);
    }

    // Load -> save -> load gives the same project, and the file holds what
    // the save rules say: bare titles, parents by level, order, no end date.
    void roundTrip()
    {
        testing::TempHome home;
        testing::MessageRecorder messages;
        QVERIFY(EnsureSettingsFile());
        LoadSettings();
        const ProjectSettings &st = Settings();
        const QString path = home.file("计划.pro");
        QVERIFY(CreateProjectFile(path));
        TaskSheet sheet = outline(st.ColumnFields, st.ColumnTitles);
        ProjectValues values;
        values.autoNumber = true;
        values.splitBarLeft = 4321;
        values.title.Title = "标题：测试";
        values.title.Author = "张三";
        values.title.Date = QDate(2024, 2, 29);
        QString error;
        // Passing the same path twice saves the project in place.
        QVERIFY2(SaveProjectFile(path, path, sheet, values, &error), qPrintable(error));

        const QStringList rows = dump(path, kTaskQuery.first());
        QCOMPARE(rows.size(), 5);
        QStringList ids, pids, titles, ords, ends;
        for (const QString &r : rows) {
            const QStringList f = r.split('|');
            ids << f[0];
            pids << f[2];
            titles << f[3];
            ends << f[10];
            ords << f[11];
        }
        QCOMPARE(titles, QStringList({"A", "B", "C", "D", "E"}));
        // Parents come from levels: A and E have parent 0, B hangs under A, C under B, and D under
        // A again.
        QCOMPARE(pids, QStringList({"0", ids[0], ids[1], ids[0], "0"}));
        QCOMPARE(ords, QStringList({"1", "2", "3", "4", "5"}));
        // No end date is stored, because a load derives it from the start and the duration.
        QCOMPARE(ends, QStringList({"", "", "", "", ""}));
        // The state is stored as a number without '%', and the start date as a date with midnight
        // time.
        QCOMPARE(dump(path, "SELECT Stu, SDAT FROM 任务 WHERE Tit='E'"), QStringList{"100|2024-03-05 00:00:00"});
        QCOMPARE(dump(path, "SELECT Con FROM 参数 WHERE Var='SplitBarLeft'"), QStringList{"4321"});

        ProjectValues loaded;
        TaskSheet back = LoadProjectFile(path, st.ColumnFields, st.ColumnTitles, st.TabSpaces, &loaded);
        QVERIFY(loaded.autoNumber);
        QCOMPARE(loaded.splitBarLeft, 4321);
        QCOMPARE(loaded.title.Title, QString("标题：测试"));
        QCOMPARE(loaded.title.Author, QString("张三"));
        QCOMPARE(loaded.title.Date, QDate(2024, 2, 29));
        QCOMPARE(back.count(), 5);
        for (int r = 0; r < 5; ++r)
            for (const QString &f : {"Cls", "Tit", "Exc", "Res", "Mem", "DNum", "Stu", "SDAT", "EDAT", ""})
                QCOMPARE(back.cell(r, f), sheet.cell(r, f));
        QCOMPARE(back.cell(2, "Tit"), QString("      1.1.1\t C"));
        // The derived end is 2024-03-05 plus a 6-day duration minus one, which is 2024-03-10, as
        // set in outline.
        QCOMPARE(back.cell(4, "EDAT"), QString("2024-03-10"));

        const QStringList before = dump(path, "SELECT Cls, PID, Tit, Exc, Res, Mem, DNum, Stu, SDAT, ORD FROM 任务 ORDER BY ORD");
        QVERIFY(SaveProjectFile(path, path, back, loaded, &error));
        // The counter gives new IDs; everything else is the same.
        QCOMPARE(dump(path, "SELECT Cls, (PID>0), Tit, Exc, Res, Mem, DNum, Stu, SDAT, ORD FROM 任务 ORDER BY ORD").size(), 5);
        QStringList after = dump(path, "SELECT Cls, PID, Tit, Exc, Res, Mem, DNum, Stu, SDAT, ORD FROM 任务 ORDER BY ORD");
        for (int i = 0; i < 5; ++i) {
            QStringList a = after[i].split('|'), b = before[i].split('|');
            // Drops PID from both lists, because the second save gives new IDs and the parent IDs
            // change with them.
            a.removeAt(1);
            b.removeAt(1);
            QCOMPARE(a, b);
        }
        QVERIFY(messages.texts.isEmpty());
    }

    // A file made by an older save whose end dates disagree with start and
    // duration shows the derived end; an empty state shows "%".
    void loadDerivesEnd()
    {
        testing::TempHome home;
        testing::MessageRecorder messages;
        QVERIFY(EnsureSettingsFile());
        LoadSettings();
        const QString path = home.file("old.pro");
        QVERIFY(CreateProjectFile(path));
        // These raw rows bypass the save rules. 甲 has an empty state and an end that contradicts
        // its 5-day duration; 乙 has a date without a time and no end.
        QVERIFY(mosvel::ExecuteSql(ProjectDb(path),
                                   "INSERT INTO 任务 (Cls, Tit, DNum, Stu, SDAT, EDAT, ORD) VALUES "
                                   "(0, '甲', 5, NULL, '2024-03-01 00:00:00', '2030-01-01 00:00:00', 1),"
                                   "(2, '乙', 1, 50, '2024-03-01', NULL, 2)"));
        // An empty AutoNumber must load as off, which is why 乙's title below carries no number.
        QVERIFY(WriteParamIn(path, "AutoNumber", ""));
        ProjectValues v;
        // Presets the date so that the check below can show the load leaves it alone when the file
        // stores no date.
        v.title.Date = QDate(2020, 1, 1);
        const TaskSheet s = LoadProjectFile(path, Settings().ColumnFields, Settings().ColumnTitles, 3, &v);
        // The end is derived as 2024-03-01 plus 5 days minus one, which is 2024-03-05; the stored
        // 2030 end is ignored.
        QCOMPARE(s.cell(0, "EDAT"), QString("2024-03-05"));
        QCOMPARE(s.cell(0, "Stu"), QString("%"));
        QCOMPARE(s.cell(1, "EDAT"), QString("2024-03-01"));
        // Level 2 with TabSpaces 3 indents the title by six spaces.
        QCOMPARE(s.cell(1, "Tit"), QString("      乙"));
        QVERIFY(!v.autoNumber);
        QVERIFY(!v.hasSplitBarLeft);
        QCOMPARE(v.title.Date, QDate(2020, 1, 1)); // no P_Date: the date stays
        QVERIFY(messages.texts.isEmpty());
    }

    // A level no outline can draw is read as one below the row above, and
    // the rows are named; levels within reach stay as stored.
    void absurdLevelsAreKeptInReach()
    {
        testing::TempHome home;
        testing::MessageRecorder messages;
        QVERIFY(EnsureSettingsFile());
        LoadSettings();
        const QString path = home.file("deep.pro");
        QVERIFY(CreateProjectFile(path));
        // The stored levels are 0, 400000000, 3 and 99999999999999. The second and fourth cannot
        // be drawn.
        QVERIFY(mosvel::ExecuteSql(ProjectDb(path),
                                   "INSERT INTO 任务 (Cls, Tit, DNum, ORD) VALUES "
                                   "(0, '甲', 1, 1), (400000000, '乙', 1, 2), (3, '丙', 1, 3), "
                                   "(99999999999999, '丁', 1, 4)"));
        ProjectValues v;
        const TaskSheet s = LoadProjectFile(path, Settings().ColumnFields, Settings().ColumnTitles, 3, &v);
        QCOMPARE(s.count(), 4);
        QCOMPARE(s.level(0), 0);
        // Row 1 becomes the level of row 0 plus one, which is 1. Row 2 keeps its stored 3 although
        // it jumps two levels. Row 3 becomes 3 plus one, which is 4.
        QCOMPARE(s.level(1), 1);
        QCOMPARE(s.level(2), 3);
        QCOMPARE(s.level(3), 4);
        QCOMPARE(s.cell(1, "Tit"), QString("   1.1\t 乙"));
        // The fixed rows are one-based, so sheet rows 1 and 3 are reported as 2 and 4.
        QCOMPARE(v.levelFixedRows, (QList<int>{2, 4}));
        QCOMPARE(LevelFixedMessage(v.levelFixedRows),
                 QString("项目文件中第2、4行任务的级别超过99级，无法显示，已改为上一行任务的下一级。"));
    }

    void failedSaves_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("trigger refuses a row, in place") << "trigger";
        QTest::newRow("trigger refuses a row, save as") << "trigger-as";
        QTest::newRow("read-only target folder") << "readonly";
    }
    void failedSaves()
    {
        QFETCH(QString, how);
        testing::TempHome home;
        testing::MessageRecorder messages;
        QVERIFY(EnsureSettingsFile());
        LoadSettings();
        const ProjectSettings &st = Settings();
        const QString working = home.file("w.pro");
        // The target sits in its own folder, so the read-only case can remove write access from
        // that folder alone.
        const QString target = home.path() + "/ro/t.pro";
        QVERIFY(QDir().mkpath(home.path() + "/ro"));
        QVERIFY(CreateProjectFile(working));
        QVERIFY(CreateProjectFile(target));
        TaskSheet sheet = outline(st.ColumnFields, st.ColumnTitles);
        ProjectValues values;
        // Both files are first saved with the five-row outline, so later failures can be measured
        // against it.
        QVERIFY(SaveProjectFile(working, working, sheet, values));
        QVERIFY(SaveProjectFile(working, target, sheet, values));
        const QStringList workingBefore = dump(working, kTaskQuery.first());
        const QStringList targetBefore = dump(target, kTaskQuery.first());
        QCOMPARE(workingBefore.size(), 5);

        // The title "坏" is what the trigger refuses. The sheet is also cut, so a partial save
        // would show up as a change in row count.
        sheet.setCell(2, "Tit", "坏");
        sheet.DeleteRows(3, 4);
        QString error;
        if (how.startsWith("trigger")) {
            // In both trigger cases the trigger lives in the working file. A save as writes the
            // working file too (see saveAs), so "trigger-as" must also fail and leave the target
            // alone.
            QVERIFY(mosvel::ExecuteSql(ProjectDb(working),
                                       "CREATE TRIGGER refuse BEFORE INSERT ON 任务 WHEN NEW.Tit='坏' "
                                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
            QVERIFY(!SaveProjectFile(working, how == "trigger" ? working : target, sheet, values, &error));
        } else {
            // Root ignores folder permissions, so the read-only case cannot fail as intended
            // there.
            if (geteuid() == 0)
                QSKIP("folder permissions do not bind the superuser");
            QFile::setPermissions(home.path() + "/ro", QFile::ReadOwner | QFile::ExeOwner);
            const bool saved = SaveProjectFile(working, target, sheet, values, &error);
            // Restores write access before checking the result, so TempHome can still remove the
            // folder if the check fails.
            QFile::setPermissions(home.path() + "/ro", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QVERIFY(!saved);
        }
        QVERIFY(!error.isEmpty());
        platform::sql::closeAllConnections();
        // In the read-only case the working file may already have been written by the save as, so
        // only the target is compared.
        if (how != "readonly")
            QCOMPARE(dump(working, kTaskQuery.first()), workingBefore);
        QCOMPARE(dump(target, kTaskQuery.first()), targetBefore);
        // The read-only folder holds only the target file, with no temporary or hidden file left
        // behind.
        QCOMPARE(QDir(home.path() + "/ro").entryList(QDir::Files | QDir::Hidden), QStringList{"t.pro"});
    }

    // Save as: the working file is written too, and the new file is whole.
    void saveAs()
    {
        testing::TempHome home;
        QVERIFY(EnsureSettingsFile());
        LoadSettings();
        // A numbered scratch path is used as the working file, as for a project that has no name
        // of its own.
        const QString working = NumberedProjectPath(7);
        QVERIFY(CreateProjectFile(working));
        TaskSheet sheet = outline(Settings().ColumnFields, Settings().ColumnTitles);
        QVERIFY(SaveProjectFile(working, home.file("new.pro"), sheet, ProjectValues()));
        // The save as must leave the same titles in the working file as in the new one.
        QCOMPARE(dump(home.file("new.pro"), "SELECT Tit FROM 任务 ORDER BY ORD"),
                 dump(working, "SELECT Tit FROM 任务 ORDER BY ORD"));
        QCOMPARE(dump(home.file("new.pro"), "SELECT count(*) FROM 任务"), QStringList{"5"});
        // Nothing open: the file is made new.
        QVERIFY(SaveProjectFile(QString(), home.file("fresh.pro"), sheet, ProjectValues()));
        QCOMPARE(dump(home.file("fresh.pro"), "SELECT count(*) FROM 任务"), QStringList{"5"});
    }

    // A file whose tasks cannot all be read is refused: nothing of it is
    // handed on (the sheet and values stay as they were), no message is
    // shown by the read itself, and the file keeps every byte.
    void unreadableFilesAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("task table of another program") << "other columns";
        QTest::newRow("no value table") << "no values";
        QTest::newRow("one damaged page") << "damaged";
        QTest::newRow("another key") << "other key";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("no file") << "missing";
    }
    void unreadableFilesAreRefused()
    {
        QFETCH(QString, kind);
        testing::TempHome home;
        testing::MessageRecorder messages;
        QVERIFY(EnsureSettingsFile());
        LoadSettings();
        const ProjectSettings &st = Settings();
        const QString path = home.file("坏.pro");
        const auto run = [&](const QString &sql) {
            QProcess p;
            p.start("sqlcipher", {path});
            p.write(("PRAGMA key='" + QString(kind == "other key" ? "12345678" : "46382417") + "';\n" + sql
                     + "\n.quit\n").toUtf8());
            p.closeWriteChannel();
            // run waits up to 20 seconds and counts as a success only if the tool exits with code
            // 0.
            return p.waitForFinished(20000) && p.exitCode() == 0;
        };
        if (kind == "other columns") {
            // The task table has columns the planner does not use, and there is a 参数 table, so the
            // refusal must come from the columns.
            QVERIFY(run("CREATE TABLE 任务 (ID INTEGER PRIMARY KEY, 名称 TEXT, 备注 TEXT);"
                        "CREATE TABLE 参数 (ID INTEGER PRIMARY KEY, Var TEXT, Con TEXT);"
                        "INSERT INTO 任务 (名称, 备注) VALUES ('客户甲', '一'), ('客户乙', '二');"));
        } else if (kind == "no values" || kind == "other key") {
            // The task columns are complete but there is no 参数 table. For "other key" the same
            // content is written under a different key.
            QVERIFY(run("CREATE TABLE 任务 (ID INTEGER PRIMARY KEY AUTOINCREMENT, Cls INTEGER, PID INTEGER, "
                        "Tit TEXT, Exc TEXT, Res TEXT, Mem TEXT, DNum INTEGER, Stu INTEGER, SDAT DATE, "
                        "EDAT DATE, ORD INTEGER);"
                        "INSERT INTO 任务 (Tit, ORD) VALUES ('甲', 1);"));
        } else if (kind == "damaged") {
            // A real project of several hundred tasks, one page of its rows
            // spoilt.
            QVERIFY(CreateProjectFile(path));
            // Four hundred rows with 60-character memos give a file of many pages, so spoiling one
            // page in the middle leaves most rows readable.
            TaskSheet big(st.ColumnFields, st.ColumnTitles);
            for (int i = 0; i < 400; ++i) {
                const int r = big.AddTaskRow(-1, QDate(2024, 3, 1));
                big.setCell(r, "Tit", QStringLiteral("任务%1").arg(i));
                big.setCell(r, "Mem", QString(60, QChar(u'备')));
            }
            QVERIFY(SaveProjectFile(path, path, big, ProjectValues()));
            platform::sql::closeAllConnections();
            // Counts pages of 1024 bytes and requires more than 40 before damaging the middle one.
            const int pages = int(QFileInfo(path).size() / 1024);
            QVERIFY(pages > 40);
            QVERIFY(damagePage(path, pages / 2));
        } else if (kind == "empty") {
            // Opening for writing leaves a zero-byte file. For "missing", no file is made at all.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QByteArray before = fileBytes(path);
        // A project that is already open, which the failed read must leave as it is.
        TaskSheet sheet(st.ColumnFields, st.ColumnTitles);
        sheet.AddTaskRow(-1, QDate(2024, 1, 1));
        sheet.setCell(0, "Tit", "开着的项目");
        ProjectValues values;
        values.title.Title = "开着的标题";
        QString error;
        QVERIFY(!ReadProjectFile(path, st.ColumnFields, st.ColumnTitles, 3, &sheet, &values, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(sheet.count(), 1);
        QCOMPARE(sheet.cell(0, "Tit"), QString("开着的项目"));
        QCOMPARE(values.title.Title, QString("开着的标题"));
        QCOMPARE(messages.texts, QStringList());
        platform::sql::closeAllConnections();
        QCOMPARE(fileBytes(path), before);
        // sideFiles must come back empty: the read leaves no file next to the project.
        QCOMPARE(sideFiles(path), QStringList());
    }

    // A saved project is one whole file while the planner still holds it:
    // a copy of the file alone has the saved rows, nothing lies beside it,
    // and the file opens from a folder the user may not write to without
    // a byte of it changing.
    void savedFileIsWholeAndReadsFromAReadOnlyFolder()
    {
        testing::TempHome home;
        testing::MessageRecorder messages;
        QVERIFY(EnsureSettingsFile());
        LoadSettings();
        const ProjectSettings &st = Settings();
        const QString folder = home.path() + "/只读";
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/计划.pro";
        QVERIFY(CreateProjectFile(path));
        TaskSheet sheet = outline(st.ColumnFields, st.ColumnTitles);
        QVERIFY(SaveProjectFile(path, path, sheet, ProjectValues()));
        QCOMPARE(sideFiles(path), QStringList());
        // dumpCopy reads a copy of the file alone, so the saved rows must already be inside the
        // file itself.
        QCOMPARE(dumpCopy(path, "SELECT Tit FROM 任务 ORDER BY ORD"), QStringList({"A", "B", "C", "D", "E"}));
        sheet.setCell(0, "Tit", "甲");
        QVERIFY(SaveProjectFile(path, path, sheet, ProjectValues()));
        QCOMPARE(dumpCopy(path, "SELECT Tit FROM 任务 ORDER BY ORD").value(0), QString("甲"));
        QCOMPARE(sideFiles(path), QStringList());

        // Connections are closed before the bytes are taken and the permissions are removed.
        platform::sql::closeAllConnections();
        if (geteuid() == 0)
            QSKIP("folder permissions do not bind the superuser");
        const QByteArray before = fileBytes(path);
        // Both the file and its folder become read-only, so the read below cannot write anything.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        TaskSheet back;
        QString error;
        // Passes nullptr for the values, so the read fills in only the sheet.
        const bool read = ReadProjectFile(path, st.ColumnFields, st.ColumnTitles, 3, &back, nullptr, &error);
        platform::sql::closeAllConnections();
        // Restores the permissions before the checks, so cleanup works even if a check fails.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(back.count(), 5);
        // BareTitle removes the outline numbering that the load puts in front of the title.
        QCOMPARE(TaskSheet::BareTitle(back.cell(0, "Tit")), QString("甲"));
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(sideFiles(path), QStringList());
        QCOMPARE(messages.texts, QStringList());
    }

    void scratchNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("scratch");
        // Only "DATA", four digits and ".Pro", in that exact case, count. Names with a leading
        // slash go under home.home(); the last row goes under home.path() and must not count.
        QTest::newRow("numbered") << "/DATA0007.Pro" << true;
        QTest::newRow("other case is a name") << "/data0007.pro" << false;
        QTest::newRow("extension case") << "/DATA0007.pro" << false;
        QTest::newRow("letters") << "/DATAabcd.Pro" << false;
        QTest::newRow("template") << "/DATA.Pro" << false;
        QTest::newRow("other folder") << "elsewhere/DATA0007.Pro" << false;
    }
    void scratchNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, scratch);
        testing::TempHome home;
        const QString full = name.startsWith('/') ? home.home() + name : home.path() + '/' + name;
        QCOMPARE(IsScratchName(full), scratch);
    }

    void newProjectNames()
    {
        testing::TempHome home;
        QVERIFY(EnsureSettingsFile());
        QVERIFY(CreateProjectFile(NumberedProjectPath(1)));
        QVERIFY(CreateProjectFile(NumberedProjectPath(3)));
        QString made, error;
        // Numbers 1 and 3 are taken, so the lowest free number, 2, is picked. The new file has
        // AutoNumber set to "1".
        QVERIFY(MakeNewProjectFile(QString(), &made, &error));
        QCOMPARE(made, NumberedProjectPath(2));
        QCOMPARE(dump(made, "SELECT Con FROM 参数 WHERE Var='AutoNumber'"), QStringList{"1"});

        // All names taken: the oldest day, lowest number on equal days.
        for (int n = 1; n <= 1000; ++n) {
            QFile f(NumberedProjectPath(n));
            if (!f.exists())
                QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            // The file is reopened for appending because setFileTime works only on an open file.
            QVERIFY(f.open(QIODevice::Append));
            const QDate day = (n == 500 || n == 600) ? QDate(2001, 1, 1) : QDate(2010, 1, 1);
            QVERIFY(f.setFileTime(QDateTime(day, QTime(12, 0)), QFileDevice::FileModificationTime));
        }
        bool reuse = false;
        // Both 500 and 600 have the oldest day, so the lower number, 500, is picked, and reuse
        // reports that an existing file is replaced.
        QCOMPARE(PickNewProjectName(&reuse), NumberedProjectPath(500));
        QVERIFY(reuse);
        // The open project is never the one replaced.
        QVERIFY(!MakeNewProjectFile(NumberedProjectPath(500), &made, &error));
        QVERIFY(MakeNewProjectFile(QString(), &made, &error));
        QCOMPARE(made, NumberedProjectPath(500));
        // The reused file comes back with an empty task table.
        QCOMPARE(dump(made, "SELECT count(*) FROM 任务"), QStringList{"0"});
    }
};

// Runs the tests under a core application with no windows.
QTEST_GUILESS_MAIN(TestProjectFile)
#include "tst_projectfile.moc"
