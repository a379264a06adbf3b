// The record-list grid over real tables: filling, cells, widths, sorting,
// searching, marking, swapping and deleting.
#include "common/database.h"
#include "common/grid.h"
#include "common/helpers.h"
#include "common/progress.h"
#include "common/settings.h"
#include "testing/testsupport.h"

#include <QHeaderView>
#include <QVBoxLayout>
#include <QtTest>

using namespace mosvel;

namespace {

// Adds n contacts named prefix + number, with Mob = the number.
bool addContacts(int n, const QString &prefix = QStringLiteral("联系人"))
{
    // Runs every insert inside one RunInTransaction call: the lambda gives back false at the first
    // insert whose result is not ok, and the call's own result is returned. For i = 8 the row is
    // Name 联系人8, Corp 单位1 (8 % 7 = 1), Mob "8" and DAT 2011-04-02 09:00:08.
    return RunInTransaction([&](platform::sql::Connection &c) {
        for (int i = 1; i <= n; ++i) {
            // Corp cycles through seven values by i % 7, and DAT moves on by one second per row,
            // so no two added rows share a DAT.
            const auto r = c.exec("INSERT INTO 通讯录(Name, Corp, Mob, DAT) VALUES (?, ?, ?, ?)",
                                  {prefix + QString::number(i), QStringLiteral("单位%1").arg(i % 7),
                                   QString::number(i), QDateTime(QDate(2011, 4, 2), QTime(9, 0)).addSecs(i)});
            if (!r.ok)
                return false;
        }
        return true;
    });
}

// Reads the single row of the COUNT query by its alias n. Callers compare it with the rows they
// expect to be left after a fill or deletion.
int contactCount() { return OpenRecordset("SELECT COUNT(*) AS n FROM 通讯录").Field("n").toInt(); }

// A grid shaped for the contacts table with its shipped layout.
void shapeContacts(RecordGrid &grid)
{
    // The field names and titles come from LoadFieldLayout for the contacts table.
    // fillRespectsTheRowLimit expects the resulting grid to have 10 columns.
    QStringList names, titles;
    LoadFieldLayout("通讯录", names, titles, true);
    SetGridHeaders(&grid, names, titles);
    // FillGrid and the deletions read the table name from the Tag, so it is set after the headers.
    grid.setTag("通讯录");
}

// A grid with the usual two fixed rows and columns and the given data rows.
void shapeManual(RecordGrid &grid, const QStringList &names, const QList<QStringList> &rows)
{
    // Column 0 holds the ID and column 1 the running number, under an empty field name with the
    // title 序号. Each given name gets its upper-case form as title, so a column named "name" reads
    // "NAME" in title row 1. Data rows start at grid row 2.
    QStringList allNames{"ID", ""}, titles{"ID", "序号"};
    for (const QString &n : names) {
        allNames << n;
        titles << n.toUpper();
    }
    SetGridHeaders(&grid, allNames, titles);
    // Called again on the same grid, this resets the rows to 2 plus the new data rows.
    // autoFormatFitsTheTexts relies on that to reshape one grid.
    grid.setRows(2 + rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        // Columns 0 and 1 both get the 1-based row number. The tests then check whether IDs
        // (column 0) travel with sorted rows and whether running numbers (column 1) are rewritten.
        grid.setTextMatrix(2 + r, 0, QString::number(r + 1));
        grid.setTextMatrix(2 + r, 1, QString::number(r + 1));
        for (int c = 0; c < rows[r].size(); ++c)
            grid.setTextMatrix(2 + r, 2 + c, rows[r][c]);
    }
}

// Notes the task texts of the progress window while a long operation lets
// events run.
class ProgressWatcher {
public:
    // A zero-interval timer fires only when the event loop runs. During a long grid operation it
    // therefore samples only while that operation lets events through. Texts gathers each distinct
    // label of the shown progress window in first-seen order, with no duplicates.
    ProgressWatcher()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (ProgressShown() && !texts.contains(ProgressText("LBL")))
                texts << ProgressText("LBL");
        });
        m_timer.start();
    }
    QStringList texts;

private:
    // The timer is a member, so it stops and its connection ends when the watcher goes out of
    // scope at the end of the test.
    QTimer m_timer;
};

// Gathers the data rows only, from FixedRows up to Rows − 1, including rows whose height is zero.
QStringList column(const RecordGrid &grid, int col)
{
    QStringList out;
    for (int r = grid.FixedRows(); r < grid.Rows(); ++r)
        out << grid.TextMatrix(r, col);
    return out;
}

// Middle of a cell in grid twips, for simulated presses.
QPointF cellCentre(RecordGrid &grid, int row, int col)
{
    // CellPosition gives the cell's top-left corner in twips. Half the column width and row
    // height, also in twips, are added to reach the cell's middle. GridHeaderClick and
    // CheckMarkClick take that point as it is.
    int x = 0, y = 0;
    CellPosition(&grid, row, col, x, y);
    return QPointF(x + grid.ColWidth(col) / 2.0, y + grid.RowHeight(row) / 2.0);
}

// A press with the left button on a data row (column 2), as the user makes it.
void pressRow(RecordGrid &grid, int row, Qt::KeyboardModifiers modifiers)
{
    // The coordinates are taken in twips and converted to pixels for the viewport. The y value
    // first drops the height of the last fixed row (the title row when there are two fixed rows),
    // and 4 pixels move the press inside the cell's border.
    int x = 0, y = 0;
    CellPosition(&grid, row, 2, x, y);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers,
                      QPoint(TwipsToPixels(x) + 4, TwipsToPixels(y - grid.RowHeight(grid.FixedRows() - 1)) + 4));
}

// The texts of a column in the rows the user sees highlighted (and not
// hidden), top down.
QStringList highlighted(const RecordGrid &grid, int col)
{
    // Model row r shows grid row r + FixedRows, so model row 0 is grid row 2. Rows hidden by
    // height stay out even when the selection spans them.
    QStringList out;
    for (int r = 0; r < grid.rowCount(); ++r)
        if (!grid.isRowHidden(r) && grid.selectionModel()->rowIntersectsSelection(r, {}))
            out << grid.TextMatrix(r + grid.FixedRows(), col);
    return out;
}

QStringList storedContactNames()
{
    QStringList stored;
    // Ordered by ID, which matches the order in which addContacts inserted the names.
    for (Recordset rs = OpenRecordset("SELECT Name FROM 通讯录 ORDER BY ID"); !rs.EOF_(); rs.MoveNext())
        stored << rs.Field("Name").toString();
    return stored;
}

} // namespace

// The cases run against a real database made per case by TempHome, or against grids shaped by
// hand. MessageRecorder catches the message texts, and for questions it answers with the results
// queued in answers.
class TstGrid : public QObject {
    Q_OBJECT
private slots:
    void fillRespectsTheRowLimit_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("messages");
        // The result text reads shown/total. With 40000 records only 34998 rows are shown and one
        // message explains why. At exactly 34998 records nothing is said. An empty table gives
        // 0/0.
        QTest::newRow("40000 records") << 40000 << "34998/40000"
                                       << QStringList{"数据库里共有40000条记录，表格只能显示34998条记录，因此无法全部显示，请修改筛选条件。"};
        QTest::newRow("exactly the limit") << 34998 << "34998/34998" << QStringList{};
        QTest::newRow("empty table") << 0 << "0/0" << QStringList{};
    }
    void fillRespectsTheRowLimit()
    {
        QFETCH(int, records);
        QFETCH(QString, result);
        QFETCH(QStringList, messages);
        // The expectations assume the contacts table starts empty, so IDs run from 1 and the last
        // row's ID equals its running number.
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(addContacts(records));
        testing::MessageRecorder msgs;
        RecordGrid grid;
        shapeContacts(grid);
        QCOMPARE(grid.Cols(), 10);
        ProgressWatcher progress;
        // No filter and order by ID; the returned text is compared whole, for example
        // "34998/40000".
        QCOMPARE(FillGrid(&grid, {}, "ID"), result);
        QCOMPARE(msgs.texts, messages);
        const int shown = result.section('/', 0, 0).toInt();
        QCOMPARE(progress.texts, shown > 100 ? QStringList{"正在读取记录……"} : QStringList{});
        QCOMPARE(grid.Rows(), 2 + shown);
        QVERIFY(!ProgressShown());
        if (shown > 0) {
            QCOMPARE(grid.TextMatrix(2, 1), QString("1"));
            QCOMPARE(grid.TextMatrix(2, 2), QString("联系人1"));
            // With IDs starting at 1 and ordered by ID, the last row's running number and ID both
            // equal the shown count, for example 34998.
            QCOMPARE(grid.TextMatrix(grid.Rows() - 1, 1), QString::number(shown));
            QCOMPARE(grid.TextMatrix(grid.Rows() - 1, 0), QString::number(shown));
        }
    }

    void rowCapLimitsTheRowsAdded_data()
    {
        QTest::addColumn<int>("cap");
        QTest::addColumn<int>("rows");
        // The fifth argument caps the rows added, while the result still counts all 20 records. A
        // cap of 5 adds 5 rows, 0 adds none, and −1 adds all 20.
        QTest::newRow("five") << 5 << 5;
        QTest::newRow("zero") << 0 << 0;
        QTest::newRow("none") << -1 << 20;
    }
    void rowCapLimitsTheRowsAdded()
    {
        QFETCH(int, cap);
        QFETCH(int, rows);
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(addContacts(20));
        RecordGrid grid;
        shapeContacts(grid);
        QCOMPARE(FillGrid(&grid, {}, {}, false, cap), QString("20/20"));
        QCOMPARE(grid.Rows() - grid.FixedRows(), rows);
    }

    void missingTableLeavesTheGridEmpty()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(addContacts(3));
        RecordGrid grid;
        shapeContacts(grid);
        QCOMPARE(FillGrid(&grid), QString("3/3"));
        // After a good fill of 3 rows, a Tag that names no table makes FillGrid return an empty
        // string. The grid drops back to its two fixed rows, and no message is shown.
        grid.setTag("没有这个表");
        testing::MessageRecorder msgs;
        QCOMPARE(FillGrid(&grid), QString());
        QCOMPARE(grid.Rows(), 2);
        QVERIFY(msgs.texts.isEmpty());
    }

    void streamingFillsAtMostTheRowsAskedFor_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("messages");
        const QString all = "SELECT Name FROM 通讯录 ORDER BY ID";
        // The grid starts with eight old rows. Comparing the whole column with names shows that
        // only the rows actually read remain: with 4 records and 6 asked, the grid keeps 4 data
        // rows, not 6 or 8.
        QTest::newRow("fewer asked than records") << all << 2 << true << QStringList{"联系人1", "联系人2"} << QStringList{};
        // Records removed since they were counted leave no empty rows.
        QTest::newRow("more asked than records")
            << all << 6 << true << QStringList{"联系人1", "联系人2", "联系人3", "联系人4"} << QStringList{};
        QTest::newRow("none asked") << all << 0 << true << QStringList{} << QStringList{};
        // A failing query returns ok false and reads nothing. It shows one message quoting the SQL
        // and leaves no data rows.
        QTest::newRow("failing query") << "SELECT Name FROM 没有这个表" << 3 << false << QStringList{}
                                       << QStringList{"数据库打开错误(SELECT Name FROM 没有这个表)！"};
    }
    void streamingFillsAtMostTheRowsAskedFor()
    {
        QFETCH(QString, sql);
        QFETCH(int, asked);
        QFETCH(bool, ok);
        QFETCH(QStringList, names);
        QFETCH(QStringList, messages);
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(addContacts(4));
        RecordGrid grid;
        shapeManual(grid, {"Name"}, {{"旧行"}, {"旧行"}, {"旧行"}, {"旧行"}, {"旧行"}, {"旧行"}, {"旧行"}, {"旧行"}});
        testing::MessageRecorder msgs;
        QList<int> indexes;
        const StreamedRows streamed = StreamRecordsIntoGrid(
            &grid, CurrentDb(), sql, {}, asked, [&](const platform::sql::RowView &record, int index) {
                indexes << index;
                grid.setTextMatrix(grid.FixedRows() + index, 2, record.value(0).toString());
            });
        QCOMPARE(streamed.result.ok, ok);
        QCOMPARE(streamed.read, names.size());
        QCOMPARE(column(grid, 2), names);
        QCOMPARE(indexes.size(), names.size());
        for (int i = 0; i < indexes.size(); ++i)
            QCOMPARE(indexes[i], i);
        QCOMPARE(msgs.texts, messages);
    }

    void filterValuesAreBoundAndOrderIsChecked_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<int>("messages");
        // A LIKE value bound as a parameter matches 乙1 and 乙2; ordered by Name, 乙1 comes first.
        QTest::newRow("bound like") << "Name LIKE ?" << QVariantList{"%乙%"} << "Name" << "2/2" << "乙1" << 0;
        // The quotes in the bound value are compared as plain text, so nothing matches and the
        // result is 0/0. The table still holds 4 contacts afterwards.
        QTest::newRow("quote in value") << "Name = ?" << QVariantList{"x' OR '1'='1"} << "" << "0/0" << "" << 0;
        // Mob values are '1', '2', '4' and '3', so descending puts 乙2 (Mob '4') first.
        QTest::newRow("descending") << "" << QVariantList{} << "Mob DESC" << "4/4" << "乙2" << 0;
        // A bracketed field and a lower-case "desc" are both accepted. Corp A holds 乙1 and 甲2, and
        // Name descending puts 甲2 first because 甲 comes after 乙 in code-point order.
        QTest::newRow("two keys") << "" << QVariantList{} << "[Corp] ASC, Name desc" << "4/4" << "甲2" << 0;
        QTest::newRow("unknown field") << "" << QVariantList{} << "Nobody" << "" << "" << 1;
        QTest::newRow("injected order") << "" << QVariantList{} << "Name; DROP TABLE 通讯录" << "" << "" << 1;
    }
    void filterValuesAreBoundAndOrderIsChecked()
    {
        QFETCH(QString, filter);
        QFETCH(QVariantList, values);
        QFETCH(QString, order);
        QFETCH(QString, result);
        QFETCH(QString, firstName);
        QFETCH(int, messages);
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        // Four rows are inserted directly so that Corp and Mob are known: Corp splits A/B and Mob
        // is a one-character text.
        QVERIFY(ExecuteSql("INSERT INTO 通讯录(Name, Corp, Mob) VALUES ('甲1','B','1'),('乙1','A','2'),"
                           "('乙2','B','4'),('甲2','A','3')"));
        testing::MessageRecorder msgs;
        RecordGrid grid;
        shapeContacts(grid);
        QCOMPARE(FillGrid(&grid, GridFilter(filter, values), order), result);
        QCOMPARE(msgs.texts.size(), messages);
        QCOMPARE(grid.TextMatrix(2, 2), firstName);
        QCOMPARE(contactCount(), 4);
    }

    void wholeSelectInTagStaysSupported()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(addContacts(6));
        RecordGrid grid;
        shapeContacts(grid);
        // A Tag that is a whole SELECT is run as it is. Mob is text, so Mob > '3' keeps '4', '5'
        // and '6', and descending order yields 联系人6, 联系人5, 联系人4.
        grid.setTag("SELECT * FROM 通讯录 WHERE Mob > '3' ORDER BY Mob DESC");
        QCOMPARE(FillGrid(&grid), QString("3/3"));
        QCOMPARE(column(grid, 2), (QStringList{"联系人6", "联系人5", "联系人4"}));
    }

    void cellTextByValueType_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("dateOnly");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("alignment");
        // A field named C plus one character pads whole numbers to two digits: 7 becomes "07" and
        // −7 becomes "-07". A lower-case c or a longer name leaves 7 as "7". Numbers expect
        // alignment 8 and other values 0.
        QTest::newRow("C + one letter") << "C1" << QVariant(qlonglong(7)) << false << "07" << 8;
        QTest::newRow("C, negative") << "Cx" << QVariant(-7) << false << "-07" << 8;
        QTest::newRow("lower c") << "cA" << QVariant(7) << false << "7" << 8;
        QTest::newRow("longer name") << "Cyc" << QVariant(qlonglong(7)) << false << "7" << 8;
        // Doubles show two decimals (3.14159 becomes "3.14"), true shows √, and dates show as
        // yyyy.MM.dd, adding HH:mm unless dateOnly is set.
        QTest::newRow("double") << "Sum" << QVariant(3.14159) << false << "3.14" << 8;
        QTest::newRow("boolean") << "Rem" << QVariant(true) << false << "√" << 0;
        QTest::newRow("date only") << "SD" << QVariant(QDateTime(QDate(2011, 4, 2), QTime(9, 5))) << true
                                   << "2011.04.02" << 0;
        QTest::newRow("date time") << "SD" << QVariant(QDateTime(QDate(2011, 4, 2), QTime(9, 5))) << false
                                   << "2011.04.02 09:05" << 0;
        // The date 1900-01-01 00:00 leaves the cell empty. Text is kept with its spaces, and a
        // null value keeps the cell's old text.
        QTest::newRow("absent date") << "SD" << QVariant(QDateTime(QDate(1900, 1, 1), QTime(0, 0))) << false << ""
                                     << 0;
        QTest::newRow("text") << "Name" << QVariant(QString(" 张三 ")) << false << " 张三 " << 0;
        QTest::newRow("null keeps") << "Name" << QVariant() << false << "old" << 0;
    }
    void cellTextByValueType()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(bool, dateOnly);
        QFETCH(QString, text);
        QFETCH(int, alignment);
        RecordGrid grid;
        shapeManual(grid, {field}, {{"old"}, {"old"}});
        SetGridCell(&grid, 2, 2, value, dateOnly);
        QCOMPARE(grid.TextMatrix(2, 2), text);
        QCOMPARE(grid.ColAlignment(2), alignment);
        // Only the first data row decides the column's alignment.
        grid.setColAlignment(2, 0);
        SetGridCell(&grid, 3, 2, value, dateOnly);
        QCOMPARE(grid.ColAlignment(2), 0);
    }

    void storedDatesShowAsTheirValues_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("dateOnly");
        QTest::addColumn<QString>("text");
        // Stored texts in several layouts (seconds, minutes, day only, surrounding blanks, ISO
        // "T") all show as yyyy.MM.dd HH:mm, or as the day alone under dateOnly. A day-only value
        // gains 00:00.
        QTest::newRow("date and time") << "2011-04-02 09:05:30" << false << "2011.04.02 09:05";
        QTest::newRow("date only") << "2011-04-02 09:05:30" << true << "2011.04.02";
        QTest::newRow("minutes stored") << "2011-04-02 23:59" << false << "2011.04.02 23:59";
        QTest::newRow("day stored") << "2011-04-02" << false << "2011.04.02 00:00";
        QTest::newRow("blanks around") << " 2011-04-02 09:05:00 " << false << "2011.04.02 09:05";
        QTest::newRow("ISO form") << "2011-04-02T09:05:00" << false << "2011.04.02 09:05";
        // The 1900-01-01 value shows empty in either form. Year 812 keeps four digits as 0812.
        QTest::newRow("absent date") << "1900-01-01 00:00:00" << false << "";
        QTest::newRow("absent date, day only") << "1900-01-01" << true << "";
        QTest::newRow("early year") << "0812-03-04 00:07:00" << false << "0812.03.04 00:07";
        // A text that looks like a date but names an impossible day, or that is no date at all, is
        // shown exactly as stored.
        QTest::newRow("impossible day") << "2011-02-30 10:00:00" << false << "2011-02-30 10:00:00";
        QTest::newRow("no date") << "下周" << false << "下周";
    }
    void storedDatesShowAsTheirValues()
    {
        QFETCH(QString, stored);
        QFETCH(bool, dateOnly);
        QFETCH(QString, text);
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(ExecuteSql("INSERT INTO 通讯录(Name, DAT) VALUES ('甲', ?)", {stored}));
        RecordGrid grid;
        // Only Name and DAT are laid out, so DAT sits in column 3 of a grid filled from the
        // contacts table.
        SetGridHeaders(&grid, {"ID", "", "Name", "DAT"}, {"ID", "序号", "姓名", "日期"});
        grid.setTag("通讯录");
        const int datCol = 3;
        QCOMPARE(FillGrid(&grid, {}, {}, dateOnly), QString("1/1"));
        QCOMPARE(grid.TextMatrix(2, datCol), text);
        // The same text the cell gets from the value the query layer reads.
        const QString filled = grid.TextMatrix(2, datCol);
        grid.setTextMatrix(2, datCol, QString());
        SetGridCell(&grid, 2, datCol, OpenRecordset("SELECT DAT FROM 通讯录").Field(0), dateOnly);
        QCOMPARE(grid.TextMatrix(2, datCol), filled);
    }

    // A fill writes each stored value as the cell rules say, whatever the
    // storage class met in a column of whatever declared type: the same
    // text, alignment and colour the value read through the query layer
    // gives.
    void fillShowsEachStoredValue_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("declared");
        QTest::addColumn<QString>("stored"); // an SQL literal
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<qlonglong>("bgr");
        // C1 in an INTEGER column pads 7 and −7 and leaves 12 as "12". In a TEXT column the stored
        // 7 becomes text, so it shows "7" with alignment 0: the value's kind decides, not the name
        // alone.
        QTest::newRow("two digits") << "C1" << "INTEGER" << "7" << "07" << 8 << qlonglong(-1);
        QTest::newRow("two digits, negative") << "C1" << "INTEGER" << "-7" << "-07" << 8 << qlonglong(-1);
        QTest::newRow("two digits, wide") << "C1" << "INTEGER" << "12" << "12" << 8 << qlonglong(-1);
        QTest::newRow("two digits, text") << "C1" << "TEXT" << "7" << "7" << 0 << qlonglong(-1);
        QTest::newRow("whole number") << "Num" << "INTEGER" << "123456789012" << "123456789012" << 8
                                      << qlonglong(-1);
        // Text stored in an INTEGER column shows as text with alignment 0. A REAL column stores 3
        // as a real, which shows as "3.00".
        QTest::newRow("text in a number column") << "Num" << "INTEGER" << "'十二'" << "十二" << 0 << qlonglong(-1);
        QTest::newRow("decimal") << "Amt" << "REAL" << "3.14159" << "3.14" << 8 << qlonglong(-1);
        QTest::newRow("whole in a decimal column") << "Amt" << "REAL" << "3" << "3.00" << 8 << qlonglong(-1);
        QTest::newRow("yes") << "Flag" << "BOOLEAN" << "1" << "√" << 0 << qlonglong(-1);
        // A column with no declared type keeps what it was given: text with its blanks, 5 as a
        // number with alignment 8, and bytes x'41' shown as "A".
        QTest::newRow("untyped text") << "Note" << "" << "' 备注 '" << " 备注 " << 0 << qlonglong(-1);
        QTest::newRow("untyped number") << "Note" << "" << "5" << "5" << 8 << qlonglong(-1);
        QTest::newRow("empty text") << "Note" << "TEXT" << "''" << "" << 0 << qlonglong(-1);
        QTest::newRow("bytes") << "Note" << "" << "x'41'" << "A" << 0 << qlonglong(-1);
        // NULL shows empty with alignment 0. A number in a DATETIME column stays a number,
        // "20110402" with alignment 8, and is not read as a date.
        QTest::newRow("null") << "Num" << "INTEGER" << "NULL" << "" << 0 << qlonglong(-1);
        QTest::newRow("date") << "SD" << "DATETIME" << "'2011-04-02 09:05:30'" << "2011.04.02 09:05" << 0
                              << qlonglong(-1);
        QTest::newRow("number in a date column") << "SD" << "DATETIME" << "20110402" << "20110402" << 8
                                                 << qlonglong(-1);
        // A Cor column writes no text and paints the cell. 255 gives a back colour of 255, while 0
        // is expected as 0x010101. Every other case expects CellBackColorAt to give −1.
        QTest::newRow("colour") << "Cor" << "INTEGER" << "255" << "" << 0 << qlonglong(255);
        QTest::newRow("colour zero") << "Cor" << "INTEGER" << "0" << "" << 0 << qlonglong(0x010101);
    }
    void fillShowsEachStoredValue()
    {
        QFETCH(QString, field);
        QFETCH(QString, declared);
        QFETCH(QString, stored);
        QFETCH(QString, text);
        QFETCH(int, alignment);
        QFETCH(qlonglong, bgr);
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        // The field name and declared type are placed into the CREATE TABLE statement, and an
        // empty declared type leaves the column untyped.
        QVERIFY(ExecuteSql(QString("CREATE TABLE 试表(ID INTEGER PRIMARY KEY, Name TEXT, %1 %2)").arg(field, declared)));
        // The stored value goes into the INSERT as an SQL literal rather than as a bound value, so
        // NULL, quoted text and x'..' bytes arrive as written.
        QVERIFY(ExecuteSql(QString("INSERT INTO 试表(Name, %1) VALUES ('甲', %2)").arg(field, stored)));
        RecordGrid grid;
        SetGridHeaders(&grid, {"ID", "", "Name", field}, {"ID", "序号", "姓名", "值"});
        grid.setTag("试表");
        const int col = 3;
        QCOMPARE(FillGrid(&grid, {}, {}, false), QString("1/1"));
        QCOMPARE(grid.TextMatrix(2, 2), QString("甲"));
        QCOMPARE(grid.TextMatrix(2, col), text);
        QCOMPARE(grid.ColAlignment(col), alignment);
        QCOMPARE(grid.CellBackColorAt(2, col), bgr);

        // A second grid that only has headers and three rows receives the same value read back by
        // OpenRecordset. It must match the fill in text, alignment and colour.
        RecordGrid byValue;
        SetGridHeaders(&byValue, {"ID", "", "Name", field}, {"ID", "序号", "姓名", "值"});
        byValue.setRows(3);
        SetGridCell(&byValue, 2, col, OpenRecordset(QString("SELECT %1 FROM 试表").arg(field)).Field(0), false);
        QCOMPARE(byValue.TextMatrix(2, col), text);
        QCOMPARE(byValue.ColAlignment(col), alignment);
        QCOMPARE(byValue.CellBackColorAt(2, col), bgr);
    }

    void colourColumnPaintsTheCell_data()
    {
        QTest::addColumn<qlonglong>("value");
        QTest::addColumn<qlonglong>("bgr");
        QTest::addColumn<QColor>("colour");
        // A stored 255 paints pure red, QColor(255, 0, 0). A stored 0 is kept as 0x010101 and
        // paints (1, 1, 1).
        QTest::newRow("red") << qlonglong(255) << qlonglong(255) << QColor(255, 0, 0);
        QTest::newRow("zero") << qlonglong(0) << qlonglong(0x010101) << QColor(1, 1, 1);
    }
    void colourColumnPaintsTheCell()
    {
        QFETCH(qlonglong, value);
        QFETCH(qlonglong, bgr);
        QFETCH(QColor, colour);
        RecordGrid grid;
        shapeManual(grid, {"Cor"}, {{"x"}});
        SetGridCell(&grid, 2, 2, value, false);
        QCOMPARE(grid.CellBackColorAt(2, 2), bgr);
        // The model index (0, 2) is grid row 2, column 2. The colour is read through the
        // background role the view paints with.
        QCOMPARE(grid.model()->index(0, 2).data(Qt::BackgroundRole).value<QBrush>().color(), colour);
        // Writing a colour value leaves the cell's text "x" unchanged.
        QCOMPARE(grid.TextMatrix(2, 2), QString("x"));
    }

    void lookupColumnShowsTheOtherTable()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(addContacts(3));
        QVERIFY(ExecuteSql("CREATE TABLE 测试 (ID INTEGER PRIMARY KEY AUTOINCREMENT, PID INTEGER, Note TEXT)"));
        // The PID values 2 and 3 match contact IDs, and 9 matches none.
        QVERIFY(ExecuteSql("INSERT INTO 测试(PID, Note) VALUES (2, 'a'), (3, 'b'), (9, 'c')"));
        RecordGrid grid;
        // With four colon-separated parts, the PID value is looked up as an ID in 通讯录 and that
        // row's Name is shown. The expected column reads 联系人2, 联系人3, and empty for PID 9. A
        // two-part header, or one naming an absent table, leaves its column empty and shows no
        // message.
        SetGridHeaders(&grid, {"ID", "", "Note", "PID:通讯录:ID:Name", "PID:通讯录", "PID:没有:ID:Name"},
                       {"ID", "序号", "备注", "姓名", "坏", "坏2"});
        grid.setTag("测试");
        testing::MessageRecorder msgs;
        QCOMPARE(FillGrid(&grid), QString("3/3"));
        QCOMPARE(column(grid, 3), (QStringList{"联系人2", "联系人3", ""}));
        QCOMPARE(column(grid, 4), (QStringList{"", "", ""}));
        QCOMPARE(column(grid, 5), (QStringList{"", "", ""}));
        QVERIFY(msgs.texts.isEmpty());
    }

    void autoFormatFitsTheTexts()
    {
        RecordGrid grid;
        grid.resize(800, 300);
        shapeManual(grid, {"a", "b"}, {{"", "一个相当长的文字"}, {"", "短"}});
        // AutoFormatGrid gives column 0 width 0 and hides it.
        AutoFormatGrid(nullptr, &grid, 2);
        QCOMPARE(grid.ColWidth(0), 0);
        QVERIFY(grid.isColumnHidden(0));
        // A column whose data cells are all empty gets 70 regardless of its title.
        QCOMPARE(grid.ColWidth(2), 70); // all empty: 50 + 20 whatever the title
        QFontMetricsF fm(grid.font());
        // The expected width is the text's advance times 15 plus 120, rounded. A difference of up
        // to 15 is allowed.
        const int expected = int(std::lround(fm.horizontalAdvance("一个相当长的文字") * 15 + 120));
        QVERIFY2(qAbs(grid.ColWidth(3) - expected) <= 15, qPrintable(QString::number(grid.ColWidth(3))));
        // At most half the grid's width (+20).
        shapeManual(grid, {"a"}, {{QString(200, QChar(u'长'))}});
        AutoFormatGrid(nullptr, &grid, 2);
        QVERIFY(qAbs(grid.ColWidth(2) - (grid.Width() / 2 + 20)) <= 15);
    }

    // A grid on a page that has not been shown yet has no width: its fit
    // is redone, with the half-width cap, once it shows at its real size.
    void autoFormatOfAnUnsizedGridIsRedoneWhenShown()
    {
        // The grid sits in a layout on a page that is not shown yet. Its first fit therefore gets
        // no cap and takes the full text width.
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        auto *grid = new RecordGrid;
        layout->addWidget(grid);
        shapeManual(*grid, {"a", "b"}, {{QString(40, QChar(u'长')), "短"}});
        AutoFormatGrid(nullptr, grid, 2);
        const QFontMetricsF fm(grid->font());
        const int uncapped = int(std::lround(fm.horizontalAdvance(QString(40, QChar(u'长'))) * 15 + 120));
        QVERIFY(qAbs(grid->ColWidth(2) - uncapped) <= 15);
        page.resize(300, 200);
        page.show();
        // QTRY_VERIFY keeps the event loop running until the shown page triggers the refit and the
        // column shrinks below the uncapped width.
        QTRY_VERIFY(grid->ColWidth(2) < uncapped);
        QVERIFY(qAbs(grid->ColWidth(2) - (grid->Width() / 2 + 20)) <= 15);
        // Stored widths applied meanwhile win over a pending fit.
        auto *other = new RecordGrid;
        layout->addWidget(other);
        other->hide();
        shapeManual(*other, {"a"}, {{QString(40, QChar(u'长'))}});
        AutoFormatGrid(nullptr, other, 2);
        // clearPendingFit drops the fit waiting for the first show. The width of 999 set
        // afterwards must still be there after showing and 50 ms of events.
        other->clearPendingFit();
        other->setColWidth(2, 999);
        other->show();
        QTest::qWait(50);
        QCOMPARE(other->ColWidth(2), 999);
    }

    void refreshRewritesOneRow()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(addContacts(3));
        RecordGrid grid;
        shapeContacts(grid);
        QCOMPARE(FillGrid(&grid, {}, "ID"), QString("3/3"));
        // Only the record with ID 2 changes in the database; the grid still shows the old name
        // until the row is refreshed.
        QVERIFY(ExecuteSql("UPDATE 通讯录 SET Name=? WHERE ID=2", {"改过的名字"}));
        grid.setTextMatrix(3, 1, "2");
        // Only grid row 3 is rewritten from the database: it takes the new name and keeps running
        // number 2, while row 2 keeps 联系人1.
        RefreshGridRow(&grid, 3);
        QCOMPARE(grid.TextMatrix(3, 2), QString("改过的名字"));
        QCOMPARE(grid.TextMatrix(3, 1), QString("2"));
        QCOMPARE(grid.TextMatrix(2, 2), QString("联系人1"));
        // Row 1 is the title row, and refreshing it leaves the title 姓名 in place.
        RefreshGridRow(&grid, 1); // title row: nothing
        QCOMPARE(grid.TextMatrix(1, 2), QString("姓名"));
    }

    void columnWidthsSurviveSaveAndRestore()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        RecordGrid grid;
        shapeManual(grid, {"a", "b", "c"}, {{"1", "2", "3"}});
        // Five widths cover all five columns, with 0 standing for column 0's hidden width.
        const QList<int> widths{0, 450, 1200, 1515, 2010};
        for (int c = 0; c < widths.size(); ++c)
            grid.setColWidth(c, widths[c]);
        SaveColumnWidths(&grid, "列宽：测试表格");
        // The widths are stored under the given setting name in column order, joined by 〗★〖.
        QCOMPARE(SettingValue("列宽：测试表格"), QString("0〗★〖450〗★〖1200〗★〖1515〗★〖2010"));
        RecordGrid other;
        shapeManual(other, {"a", "b", "c"}, {});
        QVERIFY(RestoreColumnWidths(&other, "列宽：测试表格"));
        for (int c = 0; c < widths.size(); ++c)
            QCOMPARE(other.ColWidth(c), widths[c]);
        RecordGrid narrower;
        shapeManual(narrower, {"a"}, {});
        const int before = narrower.ColWidth(2);
        // A grid with three columns cannot take the five stored widths. The call returns false and
        // its widths stay as they were, and an unknown name also returns false.
        QVERIFY(!RestoreColumnWidths(&narrower, "列宽：测试表格"));
        QCOMPARE(narrower.ColWidth(2), before);
        QVERIFY(!RestoreColumnWidths(&narrower, "列宽：没有"));
    }

    void sortingByTitleClick_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QStringList>("ascending");
        // Alignment 8 sorts the column as numbers (2, 9, 10); alignment 0 sorts it as text ("10",
        // "2", "9").
        QTest::newRow("numeric") << 8 << QStringList{"2", "9", "10"};
        QTest::newRow("text") << 0 << QStringList{"10", "2", "9"};
    }
    void sortingByTitleClick()
    {
        QFETCH(int, alignment);
        QFETCH(QStringList, ascending);
        RecordGrid grid;
        grid.resize(600, 300);
        grid.show();
        shapeManual(grid, {"n", "t"}, {{"10", "乙"}, {"9", "甲"}, {"2", "丙"}});
        grid.setColAlignment(2, alignment);
        const QPointF title = cellCentre(grid, 1, 2);
        GridHeaderClick(nullptr, &grid, title.x(), title.y());
        QCOMPARE(column(grid, 2), ascending);
        // The first click sorts ascending and marks the title with △; a second click on the same
        // title reverses the order and marks ▽.
        QCOMPARE(grid.TextMatrix(1, 2), QString("N△"));
        // Running numbers are rewritten to 1, 2, 3 after the sort. Column 0 moves with its row, so
        // "10", first entered with ID 1, still carries ID 1.
        QCOMPARE(column(grid, 1), (QStringList{"1", "2", "3"}));
        // IDs travel with their rows.
        QCOMPARE(grid.TextMatrix(2 + ascending.indexOf("10"), 0), QString("1"));
        GridHeaderClick(nullptr, &grid, title.x(), title.y());
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(column(grid, 2), descending);
        QCOMPARE(grid.TextMatrix(1, 2), QString("N▽"));
        // Another column takes the mark away; texts sort by pinyin (GBK order).
        const QPointF other = cellCentre(grid, 1, 3);
        GridHeaderClick(nullptr, &grid, other.x(), other.y());
        // Clicking another title removes the mark from the previous one. 丙, 甲, 乙 then sort in GBK
        // order.
        QCOMPARE(grid.TextMatrix(1, 2), QString("N"));
        QCOMPARE(grid.TextMatrix(1, 3), QString("T△"));
        QCOMPARE(column(grid, 3), (QStringList{"丙", "甲", "乙"}));
        // A press below the titles does nothing.
        const QPointF cell = cellCentre(grid, 2, 3);
        // A press on a data row is not a title press, so the mark stays T△.
        GridHeaderClick(nullptr, &grid, cell.x(), cell.y());
        QCOMPARE(grid.TextMatrix(1, 3), QString("T△"));
    }

    void sortOrders_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("numbers a text starts with")
            << int(flexSortNumericAscending) << QStringList{"12abc", " 7 ", "-3", ".5", "1e2", "abc", "inf", "１２"}
            << QStringList{"-3", "abc", "inf", "１２", ".5", " 7 ", "12abc", "1e2"};
        QTest::newRow("numbers descending") << int(flexSortNumericDescending) << QStringList{"1", "3", "2.5"}
                                            << QStringList{"3", "2.5", "1"};
        // Text ascending follows GBK bytes: the empty text first, then B before a and b, then 甲,
        // 甲乙 and 乙, so a prefix comes before the longer text.
        QTest::newRow("texts by their GBK bytes") << int(flexSortStringAscending)
                                                  << QStringList{"乙", "甲乙", "甲", "b", "B", "a", ""}
                                                  << QStringList{"", "B", "a", "b", "甲", "甲乙", "乙"};
        QTest::newRow("texts descending") << int(flexSortStringDescending) << QStringList{"甲", "乙", "甲乙"}
                                          << QStringList{"乙", "甲乙", "甲"};
        // Ignoring case, a and A tie and keep their input order, as do b and B.
        QTest::newRow("texts ignoring case") << int(flexSortStringNoCaseAscending) << QStringList{"b", "B", "a", "A"}
                                             << QStringList{"a", "A", "b", "B"};
        // Generic ascending puts the numbers first in numeric order (" 2", 9, 10) and the texts
        // after them.
        QTest::newRow("numbers before texts") << int(flexSortGenericAscending) << QStringList{"x", "10", "9", "abc", " 2"}
                                              << QStringList{" 2", "9", "10", "abc", "x"};
    }
    void sortOrders()
    {
        QFETCH(int, how);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, sorted);
        QList<QStringList> rows;
        for (const QString &t : texts)
            rows << QStringList{t};
        RecordGrid grid;
        shapeManual(grid, {"v"}, rows);
        // Sort works on the range from Col to ColSel, so both are set to the one column being
        // sorted.
        grid.setCol(2);
        grid.setColSel(2);
        grid.Sort(how);
        QCOMPARE(column(grid, 2), sorted);
    }

    void titleClickOnFixedColumnsRefits()
    {
        RecordGrid grid;
        grid.resize(600, 300);
        grid.show();
        shapeManual(grid, {"n"}, {{"一段很长很长很长的文字"}});
        grid.setColWidth(1, 300);
        grid.setColWidth(2, 300);
        // The press lands exactly on the right edge of the fixed columns, which counts as a press
        // on them.
        const int edge = grid.ColWidth(0) + grid.ColWidth(1);
        GridHeaderClick(nullptr, &grid, edge, 30); // exactly on the edge
        // Instead of sorting, the press refits column 2 to its long text, above 1000, and leaves
        // the title unmarked.
        QVERIFY(grid.ColWidth(2) > 1000);
        QCOMPARE(grid.TextMatrix(1, 2), QString("N"));
        // Mark columns do not sort.
        const QPointF title = cellCentre(grid, 1, 2);
        // With a final argument of 1, a press on column 2's title does not sort, so the title
        // stays "N".
        GridHeaderClick(nullptr, &grid, title.x(), title.y(), 1);
        QCOMPARE(grid.TextMatrix(1, 2), QString("N"));
    }

    void searchWrapsAround_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("messages");
        // The search starts after the current row. From row 2, "张" skips 张三 itself and finds row
        // 4. From row 4, "王" wraps round to row 3.
        QTest::newRow("next") << 2 << "张" << true << 4 << QStringList{};
        QTest::newRow("wraps") << 4 << "王" << true << 3 << QStringList{};
        // When only the current row matches, the full wrap ends on it and the search counts as
        // found.
        QTest::newRow("only the current row") << 3 << "王" << true << 3 << QStringList{};
        // Matching is case-sensitive, so "abc" misses "ABC". Column 0 is not searched, so "77"
        // there is not found. A miss leaves the row where it was and shows one message.
        QTest::newRow("case-sensitive") << 2 << "abc" << false << 2 << QStringList{"没找到含有关键词“abc”的记录！"};
        QTest::newRow("hidden ID column is not searched") << 2 << "77" << false << 2
                                                             << QStringList{"没找到含有关键词“77”的记录！"};
    }
    void searchWrapsAround()
    {
        QFETCH(int, current);
        QFETCH(QString, key);
        QFETCH(bool, found);
        QFETCH(int, row);
        QFETCH(QStringList, messages);
        RecordGrid grid;
        shapeManual(grid, {"name"}, {{"张三"}, {"王五"}, {"张四 ABC"}});
        grid.setTextMatrix(2, 0, "77");
        grid.setRow(current);
        testing::MessageRecorder msgs;
        QCOMPARE(FindNextInGrid(&grid, key), found);
        QCOMPARE(grid.Row(), row);
        QCOMPARE(msgs.texts, messages);
        if (found) {
            // A hit selects the whole row, from column 0 to the last column.
            QCOMPARE(grid.RowSel(), row);
            QCOMPARE(grid.Col(), 0);
            QCOMPARE(grid.ColSel(), grid.Cols() - 1);
        }
        // An empty key always returns false.
        QVERIFY(!FindNextInGrid(&grid, QString()));
    }

    void searchScrollsTheHitIntoView()
    {
        RecordGrid grid;
        grid.resize(400, 200);
        grid.show();
        QList<QStringList> rows;
        for (int i = 0; i < 200; ++i)
            rows << QStringList{QString::number(i)};
        // Data row 150 is grid row 152, which holds the only target.
        rows[150][0] = "目标";
        shapeManual(grid, {"v"}, rows);
        grid.setRow(2);
        QVERIFY(FindNextInGrid(&grid, "目标"));
        // TopRow is in grid rows (152), while currentRow is in model rows (150 = 152 − 2).
        QCOMPARE(grid.TopRow(), 152);
        QCOMPARE(grid.currentRow(), 150);
    }

    void findRowByText()
    {
        RecordGrid grid;
        shapeManual(grid, {"name"}, {{"a"}, {"b"}, {"a"}});
        // The search starts at the given row itself: from row 3, "a" is found in row 4; from row
        // 2, it is row 2 itself. Starting past the last row returns −1.
        QCOMPARE(FindGridRow(&grid, 2, 3, "a"), 4);
        QCOMPARE(FindGridRow(&grid, 2, 2, "a"), 2);
        QCOMPARE(FindGridRow(&grid, 2, 5, "a"), -1);
        // A negative start still reaches row 0, whose field name "ID" counts as a match.
        QCOMPARE(FindGridRow(&grid, 0, -5, "ID"), 0); // the field-name row counts
    }

    void marks_data()
    {
        QTest::addColumn<bool>("allowMany");
        QTest::addColumn<int>("shift");
        QTest::addColumn<int>("anchorRow");
        QTest::addColumn<int>("pressRow");
        QTest::addColumn<int>("pressCol");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("result");
        // With only one mark allowed, pressing row 4 marks it, clears the others and returns true.
        QTest::newRow("single choice") << false << 0 << 2 << 4 << 2 << QStringList{"√", "", "", "√"}
                                       << QStringList{"", "", "√", ""} << true;
        // With several marks allowed, a press toggles just that row and returns false.
        QTest::newRow("many: toggle on") << true << 0 << 2 << 3 << 2 << QStringList{"√", "", "", ""}
                                         << QStringList{"√", "√", "", ""} << false;
        QTest::newRow("many: toggle off") << true << 0 << 2 << 2 << 2 << QStringList{"√", "", "", ""}
                                          << QStringList{"", "", "", ""} << false;
        // Shift marks every row between the current row and the pressed one, either way, and
        // leaves marks outside that range as they were.
        QTest::newRow("shift range") << true << int(ShiftMask) << 2 << 4 << 2 << QStringList{"", "√", "", "√"}
                                     << QStringList{"√", "√", "√", "√"} << false;
        QTest::newRow("shift range upwards") << true << int(ShiftMask) << 5 << 3 << 2 << QStringList{"", "", "", "√"}
                                             << QStringList{"", "√", "√", "√"} << false;
        // A title press marks all rows when the first data row is blank and clears all when it is
        // marked; both cases return true. With a single allowed mark, a title press changes
        // nothing.
        QTest::newRow("title marks all") << true << 0 << 2 << 1 << 2 << QStringList{"", "√", "", "√"}
                                         << QStringList{"√", "√", "√", "√"} << true;
        QTest::newRow("title clears all") << true << 0 << 2 << 1 << 2 << QStringList{"√", "", "√", ""}
                                          << QStringList{"", "", "", ""} << true;
        QTest::newRow("title, single choice") << false << 0 << 2 << 1 << 2 << QStringList{"√", "", "", ""}
                                              << QStringList{"√", "", "", ""} << false;
        QTest::newRow("not a mark column") << true << 0 << 2 << 3 << 3 << QStringList{"", "", "", ""}
                                           << QStringList{"", "", "", ""} << false;
    }
    void marks()
    {
        QFETCH(bool, allowMany);
        QFETCH(int, shift);
        QFETCH(int, anchorRow);
        QFETCH(int, pressRow);
        QFETCH(int, pressCol);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(bool, result);
        RecordGrid grid;
        grid.resize(500, 300);
        grid.show();
        QList<QStringList> rows;
        for (const QString &m : before)
            rows << QStringList{m, "text"};
        shapeManual(grid, {"mark", "name"}, rows);
        // The current row is the anchor that a shift press extends from.
        grid.setRow(anchorRow);
        grid.setCol(2);
        const QPointF p = cellCentre(grid, pressRow, pressCol);
        QCOMPARE(CheckMarkClick(&grid, shift, p.x(), p.y(), allowMany, 1), result);
        QCOMPARE(column(grid, 2), after);
        QCOMPARE(column(grid, 3), QStringList(before.size(), "text"));
    }

    void pressOnGridReportsGridTwips()
    {
        RecordGrid grid;
        grid.resize(500, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        shapeManual(grid, {"mark", "name"}, {{"", "a"}, {"", "b"}, {"", "c"}});
        QList<QList<double>> presses;
        // MouseDown hands over the button as 1 for the left button, together with the press point
        // in grid twips. The handler passes that point straight to CheckMarkClick.
        connect(&grid, &RecordGrid::MouseDown, &grid, [&](int button, int shift, double x, double y) {
            presses << QList<double>{double(button), double(shift), x, y};
            CheckMarkClick(&grid, shift, x, y, true, 1);
        });
        int x = 0, y = 0;
        CellPosition(&grid, 3, 2, x, y);
        // As in pressRow, the title row's height comes off y, because the press goes to the
        // viewport below the titles.
        const QPoint target(TwipsToPixels(x) + 4, TwipsToPixels(y - grid.RowHeight(1)) + 4);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, target);
        QCOMPARE(presses.size(), 1);
        QCOMPARE(presses[0][0], 1.0);
        int row = 0, col = 0;
        // HitTestCell turns the reported twips back into row 3, column 2, which shows the reported
        // point is in the same units CellPosition gives.
        HitTestCell(&grid, presses[0][2], presses[0][3], row, col);
        QCOMPARE(row, 3);
        QCOMPARE(col, 2);
        QCOMPARE(column(grid, 2), (QStringList{"", "√", ""}));
        // The press also moves the current row to 3.
        QCOMPARE(grid.Row(), 3);
        // A press on the title row arrives above the data rows.
        QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(TwipsToPixels(x) + 4, 4));
        QCOMPARE(presses.size(), 2);
        HitTestCell(&grid, presses[1][2], presses[1][3], row, col);
        QCOMPARE(row, 1);
        QCOMPARE(column(grid, 2), (QStringList{"√", "√", "√"}));
    }

    void currentCellChangesAreAnnounced()
    {
        RecordGrid grid;
        grid.resize(500, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        shapeManual(grid, {"name"}, {{"a"}, {"b"}, {"c"}});
        grid.setRow(2);
        grid.setCol(2);
        QSignalSpy spy(&grid, &RecordGrid::RowColChange);
        // Each real change of row emits RowColChange once; setting the same row again emits
        // nothing.
        grid.setRow(4);
        QCOMPARE(spy.count(), 1);
        grid.setRow(4);
        QCOMPARE(spy.count(), 1);
        // setRow takes grid rows, while currentRow reports model rows: grid row 4 is model row 2.
        QCOMPARE(grid.currentRow(), 2);
        int x = 0, y = 0;
        CellPosition(&grid, 3, 2, x, y);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(TwipsToPixels(x) + 4, TwipsToPixels(y - grid.RowHeight(1)) + 4));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(grid.Row(), 3);
        QCOMPARE(grid.Text(), QString("b"));
        // Shift extends the selection from the current row.
        CellPosition(&grid, 4, 2, x, y);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          QPoint(TwipsToPixels(x) + 4, TwipsToPixels(y - grid.RowHeight(1)) + 4));
        // After the shift press, either Row is 3 and RowSel 4, or Row itself is 4. Either way, the
        // span runs from row 3 to row 4.
        QCOMPARE(grid.Row() == 3 ? grid.RowSel() : grid.Row(), 4);
    }

    void fixedColumnsStayWhileOthersScroll()
    {
        RecordGrid grid;
        grid.resize(300, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QList<QStringList> rows;
        for (int i = 0; i < 30; ++i)
            rows << QStringList{"a", "b", "c", "d", "e", "f"};
        shapeManual(grid, {"c2", "c3", "c4", "c5", "c6", "c7"}, rows);
        // Column 0 is given width 0, so FixedWidth is just column 1's 600.
        grid.setColWidth(0, 0);
        grid.setColWidth(1, 600);
        for (int c = 2; c < 8; ++c)
            grid.setColWidth(c, 1500);
        QCOMPARE(grid.FixedWidth(), 600);
        grid.setLeftCol(5);
        grid.setTopRow(10);
        QCOMPARE(grid.LeftCol(), 5);
        QCOMPARE(grid.TopRow(), 10);
        // A cell's place is the sum of the fixed widths, then of the columns
        // from LeftCol (and likewise of the rows from TopRow).
        int x = 0, y = 0;
        CellPosition(&grid, 11, 5, x, y);
        // Column 5 is LeftCol, so it starts right after the fixed width, at 600. The y value adds
        // the title row and TopRow's row 10, with no term for row 0.
        QCOMPARE(x, 600);
        QCOMPARE(y, grid.RowHeight(1) + grid.RowHeight(10));
        CellPosition(&grid, 11, 1, x, y);
        // Column 1 starts at 0 because column 0 has no width.
        QCOMPARE(x, 0);
        int row = 0, col = 0;
        HitTestCell(&grid, 300, y + 10, row, col);
        QCOMPARE(row, 11);
        QCOMPARE(col, 1);
        // 600 + 1500 + 10 lies 10 twips into the second column after LeftCol 5, which is column 6.
        HitTestCell(&grid, 600 + 1500 + 10, y + 10, row, col);
        QCOMPARE(col, 6);
        // A title press over the number column refits instead of sorting.
        GridHeaderClick(nullptr, &grid, 300, 30);
        QCOMPARE(grid.TextMatrix(1, 2), QString("C2"));
        auto *fixedView = grid.findChild<QTableView *>("FixedColumns");
        QVERIFY(fixedView && fixedView->isVisible());
        // The frozen view scrolls with the grid: its first visible row is model row 8, which is
        // TopRow 10.
        QCOMPARE(fixedView->rowAt(0), 8);
    }

    void hitTestBeyondTheLastCell()
    {
        RecordGrid grid;
        grid.resize(900, 600);
        grid.show();
        shapeManual(grid, {"a"}, {{"1"}, {"2"}});
        int row = 0, col = 0;
        // A point beyond all cells yields row Rows() and column Cols(), one past the last valid
        // index.
        HitTestCell(&grid, 8000, 8000, row, col);
        QCOMPARE(row, grid.Rows());
        QCOMPARE(col, grid.Cols());
    }

    void swapRows_data()
    {
        QTest::addColumn<int>("row1");
        QTest::addColumn<int>("row2");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("numbers");
        // The two rows swap whichever one is named first. Swapping with title row 1, or with a row
        // past the end, changes nothing.
        QTest::newRow("down") << 2 << 3 << QStringList{"b", "a", "c"} << QStringList{"1", "2", "3"};
        QTest::newRow("reversed order") << 4 << 2 << QStringList{"c", "b", "a"} << QStringList{"1", "2", "3"};
        QTest::newRow("with the titles") << 1 << 2 << QStringList{"a", "b", "c"} << QStringList{"1", "2", "3"};
        QTest::newRow("past the end") << 4 << 5 << QStringList{"a", "b", "c"} << QStringList{"1", "2", "3"};
    }
    void swapRows()
    {
        QFETCH(int, row1);
        QFETCH(int, row2);
        QFETCH(QStringList, names);
        QFETCH(QStringList, numbers);
        RecordGrid grid;
        shapeManual(grid, {"name"}, {{"a"}, {"b"}, {"c"}});
        // Running numbers stay 1, 2, 3 in order, and the titles stay in row 1.
        SwapGridRows(&grid, row1, row2, 1);
        QCOMPARE(column(grid, 2), names);
        QCOMPARE(column(grid, 1), numbers);
        QCOMPARE(grid.TextMatrix(1, 2), QString("NAME"));
    }

    void deleteRows_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("names");
        // The question counts data rows from 1, so grid rows 2 to 4 become 第1-3行. A reversed range
        // asks the same question and deletes the same rows.
        QTest::newRow("rows 2 to 4") << 2 << 4 << int(MsgResult::Yes) << "您确定要删除第1-3行数据？" << true
                                     << QStringList{"联系人4", "联系人5"};
        QTest::newRow("swapped order") << 4 << 2 << int(MsgResult::Yes) << "您确定要删除第1-3行数据？" << true
                                       << QStringList{"联系人4", "联系人5"};
        QTest::newRow("middle") << 3 << 3 << int(MsgResult::Yes) << "您确定要删除第2-2行数据？" << true
                                << QStringList{"联系人1", "联系人3", "联系人4", "联系人5"};
        // Answering No returns false and leaves both the grid and the table untouched.
        QTest::newRow("answered no") << 2 << 4 << int(MsgResult::No) << "您确定要删除第1-3行数据？" << false
                                     << QStringList{"联系人1", "联系人2", "联系人3", "联系人4", "联系人5"};
    }
    void deleteRows()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(bool, result);
        QFETCH(QStringList, names);
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(addContacts(5));
        RecordGrid grid;
        shapeContacts(grid);
        QCOMPARE(FillGrid(&grid, {}, "ID"), QString("5/5"));
        testing::MessageRecorder msgs;
        msgs.answers << MsgResult(answer);
        // The fourth argument true makes the call ask first, and the queued answer replies to that
        // question. The rows leave the database as well as the grid.
        QCOMPARE(DeleteGridRows(&grid, first, last, true, QString(), true), result);
        QCOMPARE(msgs.texts, QStringList{question});
        QCOMPARE(column(grid, 2), names);
        QCOMPARE(contactCount(), names.size());
        // The running numbers stay consecutive.
        QStringList numbers;
        for (int i = 1; i <= names.size(); ++i)
            numbers << QString::number(i);
        QCOMPARE(column(grid, 1), numbers);
        QStringList stored;
        for (Recordset rs = OpenRecordset("SELECT Name FROM 通讯录 ORDER BY ID"); !rs.EOF_(); rs.MoveNext())
            stored << rs.Field("Name").toString();
        QCOMPARE(stored, names);
    }

    // A search hides rows; a selection from one shown row to another
    // deletes the rows the user sees there and never the hidden ones.
    void deletionSkipsRowsASearchHid_data()
    {
        // Row r shows 联系人(r−1) because data rows start at grid row 2 and IDs at 1.
        QTest::addColumn<QList<int>>("hidden"); // grid rows; row r shows 联系人(r-1)
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("kept");
        // Only the shown rows in the range go. Rows 3 and 6 are numbered 2 and 5, and since they
        // are not consecutive, the question lists them and adds the count (共2行).
        QTest::newRow("hidden rows inside the range")
            << QList<int>{4, 5} << 3 << 6 << "您确定要删除第2、5行数据（共2行）？"
            << QStringList{"联系人1", "联系人3", "联系人4", "联系人6"};
        QTest::newRow("selection upwards")
            << QList<int>{4, 5} << 6 << 3 << "您确定要删除第2、5行数据（共2行）？"
            << QStringList{"联系人1", "联系人3", "联系人4", "联系人6"};
        QTest::newRow("one row") << QList<int>{4, 5} << 6 << 6 << "您确定要删除第5-5行数据？"
                                 << QStringList{"联系人1", "联系人2", "联系人3", "联系人4", "联系人6"};
        // Shown rows 2, 3, 5 and 7 are numbers 1, 2, 4 and 6. Runs are joined with a dash, giving
        // 1-2、4、6 and 共4行.
        QTest::newRow("all visible rows") << QList<int>{4, 6} << 2 << 7 << "您确定要删除第1-2、4、6行数据（共4行）？"
                                          << QStringList{"联系人3", "联系人5"};
        // With the hidden rows at both ends, the shown rows 3 to 6 form one run, 第2-5行, asked
        // without a count.
        QTest::newRow("hidden rows at both ends") << QList<int>{2, 7} << 2 << 7 << "您确定要删除第2-5行数据？"
                                                  << QStringList{"联系人1", "联系人6"};
    }
    void deletionSkipsRowsASearchHid()
    {
        QFETCH(QList<int>, hidden);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, question);
        QFETCH(QStringList, kept);
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(addContacts(6));
        RecordGrid grid;
        shapeContacts(grid);
        QCOMPARE(FillGrid(&grid, {}, "ID"), QString("6/6"));
        QStringList hiddenNames;
        for (int r : hidden) {
            hiddenNames << grid.TextMatrix(r, 2);
            // A height of 0 is how a search hides a row, so the test hides rows the same way.
            grid.setRowHeight(r, 0);
        }
        testing::MessageRecorder msgs;
        msgs.answers << MsgResult::Yes;
        QVERIFY(DeleteGridRows(&grid, first, last, true, QString(), true));
        QCOMPARE(msgs.texts, QStringList{question});
        QCOMPARE(column(grid, 2), kept);
        QStringList stored;
        for (Recordset rs = OpenRecordset("SELECT Name FROM 通讯录 ORDER BY ID"); !rs.EOF_(); rs.MoveNext())
            stored << rs.Field("Name").toString();
        QCOMPARE(stored, kept);
        // The rows the search hid are still hidden, and only they.
        QStringList stillHidden;
        // After the deletion, exactly the rows hidden earlier still have height 0, in the same
        // order.
        for (int r = grid.FixedRows(); r < grid.Rows(); ++r)
            if (grid.RowHeight(r) == 0)
                stillHidden << grid.TextMatrix(r, 2);
        QCOMPARE(stillHidden, hiddenNames);
    }

    // The user's selection (presses, shift and ctrl presses, ctrl+A) and
    // the rows a deletion of the grid's Row…RowSel removes: exactly the
    // rows highlighted, whichever way they were chosen.
    void deletionTakesTheHighlightedRows_data()
    {
        // A step is a plain press, a shift press, a ctrl press or ctrl+A. Its number is a grid
        // row, and every press lands on column 2.
        QTest::addColumn<QStringList>("steps"); // "row N", "shift N", "ctrl N", "all"; N = grid row
        QTest::addColumn<QList<int>>("hidden");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("deleted");
        const QStringList all{"联系人1", "联系人2", "联系人3", "联系人4", "联系人5", "联系人6", "联系人7", "联系人8"};
        // ctrl+A selects all eight rows, whether the current row is in the middle or last.
        QTest::newRow("ctrl+A with the current row in the middle")
            << QStringList{"row 5", "all"} << QList<int>{} << "您确定要删除第1-8行数据？" << all;
        QTest::newRow("ctrl+A with the last row current")
            << QStringList{"row 9", "all"} << QList<int>{} << "您确定要删除第1-8行数据？" << all;
        QTest::newRow("shift-click down") << QStringList{"row 4", "shift 7"} << QList<int>{} << "您确定要删除第3-6行数据？"
                                          << QStringList{"联系人3", "联系人4", "联系人5", "联系人6"};
        QTest::newRow("shift-click up") << QStringList{"row 7", "shift 4"} << QList<int>{} << "您确定要删除第3-6行数据？"
                                        << QStringList{"联系人3", "联系人4", "联系人5", "联系人6"};
        // A ctrl press makes a range from the previously pressed row to the new one, so rows 3 to
        // 6 are taken, numbered 2 to 5.
        QTest::newRow("ctrl-click extends from the pressed row")
            << QStringList{"row 3", "ctrl 6"} << QList<int>{} << "您确定要删除第2-5行数据？"
            << QStringList{"联系人2", "联系人3", "联系人4", "联系人5"};
        // After ctrl+A, a shift press extends from the row that was current before it: rows 6 to
        // 8, numbered 5 to 7.
        QTest::newRow("shift-click after ctrl+A") << QStringList{"row 6", "all", "shift 8"} << QList<int>{}
                                                  << "您确定要删除第5-7行数据？"
                                                  << QStringList{"联系人5", "联系人6", "联系人7"};
        // ctrl+A over rows hidden by height highlights only the shown rows. The question groups
        // them as 1-2、4-5、7-8 and gives the count, 共6行.
        QTest::newRow("ctrl+A over rows a search hid")
            << QStringList{"row 5", "all"} << QList<int>{4, 7} << "您确定要删除第1-2、4-5、7-8行数据（共6行）？"
            << QStringList{"联系人1", "联系人2", "联系人4", "联系人5", "联系人7", "联系人8"};
    }
    void deletionTakesTheHighlightedRows()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, hidden);
        QFETCH(QString, question);
        QFETCH(QStringList, deleted);
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(addContacts(8));
        RecordGrid grid;
        grid.resize(700, 500);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        shapeContacts(grid);
        QCOMPARE(FillGrid(&grid, {}, "ID"), QString("8/8"));
        for (int r : hidden)
            grid.setRowHeight(r, 0);
        for (const QString &step : steps) {
            const QString kind = step.section(' ', 0, 0);
            const int row = step.section(' ', 1, 1).toInt();
            if (kind == "all")
                QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
            else
                pressRow(grid, row, kind == "shift" ? Qt::ShiftModifier
                                    : kind == "ctrl" ? Qt::ControlModifier
                                                     : Qt::NoModifier);
        }
        // The highlighted rows are checked before deleting. The deletion from Row to RowSel must
        // then remove exactly those rows, from both the database and the grid.
        QCOMPARE(highlighted(grid, 2), deleted);
        testing::MessageRecorder msgs;
        msgs.answers << MsgResult::Yes;
        QVERIFY(DeleteGridRows(&grid, grid.Row(), grid.RowSel(), true, QString(), true));
        QCOMPARE(msgs.texts, QStringList{question});
        QStringList kept;
        for (int i = 1; i <= 8; ++i)
            if (!deleted.contains(QStringLiteral("联系人%1").arg(i)))
                kept << QStringLiteral("联系人%1").arg(i);
        QCOMPARE(storedContactNames(), kept);
        QCOMPARE(column(grid, 2), kept);
    }

    // A sort after a search: the rows the search hid stay hidden wherever
    // the sort takes them, for every kind of column, both ways.
    void sortKeepsTheRowsASearchHid_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("clicks");
        // Each kind of column is sorted once for ascending and twice for descending.
        QTest::newRow("text ascending") << 2 << 0 << 1;
        QTest::newRow("text descending") << 2 << 0 << 2;
        QTest::newRow("number ascending") << 3 << 8 << 1;
        QTest::newRow("number descending") << 3 << 8 << 2;
        QTest::newRow("date ascending") << 4 << 0 << 1;
        QTest::newRow("date descending") << 4 << 0 << 2;
    }
    void sortKeepsTheRowsASearchHid()
    {
        QFETCH(int, col);
        QFETCH(int, alignment);
        QFETCH(int, clicks);
        RecordGrid grid;
        grid.resize(600, 400);
        grid.show();
        // Items with "alpha" are interleaved with the others in every column.
        shapeManual(grid, {"item", "amount", "date"},
                    {{"alpha 1", "30", "2024.05.02"}, {"beta 1", "4", "2024.01.09"}, {"beta 2", "250", "2024.12.01"},
                     {"alpha 2", "-7", "2024.03.15"}, {"gamma", "12", "2024.07.30"}, {"alpha 3", "100", "2024.02.28"},
                     {"beta 3", "-45", "2024.08.08"}, {"alpha 4", "9", "2024.10.10"}});
        // The amount column is given alignment 8 so that it sorts as numbers. The date column
        // keeps alignment 0, and its yyyy.MM.dd texts sort as text.
        grid.setColAlignment(3, 8);
        grid.setColAlignment(col, alignment);
        // Row 2 gets its own height, and its height is read back so that alpha 1 can be followed
        // through the sort.
        grid.setRowHeight(2, 500); // a row of its own height keeps it too
        const int tall = grid.RowHeight(2);
        for (int r = 2; r < grid.Rows(); ++r)
            if (!grid.TextMatrix(r, 2).contains("alpha"))
                grid.setRowHeight(r, 0);
        const QPointF title = cellCentre(grid, 1, col);
        for (int i = 0; i < clicks; ++i)
            GridHeaderClick(nullptr, &grid, title.x(), title.y());
        QStringList sortedColumn = column(grid, col), shown;
        for (int r = 2; r < grid.Rows(); ++r) {
            const QString item = grid.TextMatrix(r, 2);
            // After sorting, only the alpha rows are shown, and only alpha 1 keeps the taller
            // height.
            QCOMPARE(grid.RowHeight(r) > 0, item.contains("alpha"));
            if (grid.RowHeight(r) > 0)
                shown << item;
            QCOMPARE(grid.RowHeight(r) == tall, item == "alpha 1");
            // The frozen number column hides the same rows.
            auto *fixedView = grid.findChild<QTableView *>("FixedColumns");
            // The frozen number view indexes model rows, so grid row r is model row r − 2.
            QCOMPARE(fixedView->isRowHidden(r - 2), !item.contains("alpha"));
        }
        QCOMPARE(shown.size(), 4);
        // The column is in order: the rows did move.
        QStringList expected = sortedColumn;
        // The expected order sorts the whole column, hidden rows included: by numeric value when
        // the alignment is 4 or more, otherwise as text, and reversed after two clicks.
        if (alignment >= 4)
            std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) { return a.toDouble() < b.toDouble(); });
        else
            std::sort(expected.begin(), expected.end());
        if (clicks == 2)
            std::reverse(expected.begin(), expected.end());
        QCOMPARE(sortedColumn, expected);
    }

    void failingDeleteIsReportedAndKeepsTheRows()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(addContacts(5));
        // The trigger aborts the deletion of the contact with ID 3 only.
        QVERIFY(ExecuteSql("CREATE TRIGGER keep3 BEFORE DELETE ON 通讯录 WHEN OLD.ID = 3 "
                           "BEGIN SELECT RAISE(ABORT, 'kept'); END"));
        RecordGrid grid;
        shapeContacts(grid);
        QCOMPARE(FillGrid(&grid, {}, "ID"), QString("5/5"));
        testing::MessageRecorder msgs;
        // The fourth argument false means no question is asked. The failing row makes the call
        // return false and show one message containing 删除记录失败.
        QVERIFY(!DeleteGridRows(&grid, 2, 5, false, QString(), true));
        QCOMPARE(msgs.texts.size(), 1);
        QVERIFY(msgs.texts[0].contains("删除记录失败"));
        // The table still has 5 contacts and the grid still has 7 rows (2 fixed + 5). Even IDs 1
        // and 2, which come before the failing row, were kept.
        QCOMPARE(contactCount(), 5); // nothing went, not even rows before the failing one
        QCOMPARE(grid.Rows(), 7);
        QCOMPARE(column(grid, 2).first(), QString("联系人1"));
    }

    void gridOnlyRowsAndLargeDeletes()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(addContacts(300));
        RecordGrid grid;
        shapeContacts(grid);
        QCOMPARE(FillGrid(&grid, {}, "ID"), QString("300/300"));
        testing::MessageRecorder msgs;
        ProgressWatcher progress;
        // Deleting 200 of 300 rows shows the deletion progress text and closes the window
        // afterwards. Row 2 then shows 联系人201.
        QVERIFY(DeleteGridRows(&grid, 2, 201, false, QString(), true));
        QVERIFY(!ProgressShown());
        QCOMPARE(progress.texts, QStringList{"正在删除记录……"});
        QCOMPARE(contactCount(), 100);
        QCOMPARE(grid.Rows(), 102);
        QCOMPARE(grid.TextMatrix(2, 2), QString("联系人201"));
        // A grid whose Tag is no table loses rows from the grid only.
        grid.setTag("没有这个表");
        QVERIFY(DeleteGridRows(&grid, 2, 2, false, QString(), true));
        QCOMPARE(grid.Rows(), 101);
        QCOMPARE(contactCount(), 100);
        QVERIFY(msgs.texts.isEmpty());
        // No data rows: nothing asked, false.
        RecordGrid empty;
        shapeContacts(empty);
        // A grid with no data rows returns false and asks nothing, even though asking is
        // requested.
        QVERIFY(!DeleteGridRows(&empty, 2, 2, true, QString(), true));
        QVERIFY(msgs.texts.isEmpty());
    }
};

// QTEST_MAIN builds the application and runs each private slot, once per row its _data slot
// supplies.
QTEST_MAIN(TstGrid)
#include "tst_grid.moc"
