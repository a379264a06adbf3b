// The outline operations on a task sheet: numbering, add and insert, move,
// promote and demote, delete, and the date rules between tasks.
#include "projects/tasksheet.h"

#include <QtTest>

#include <limits>

using namespace projects;

namespace {

// The running-number column is the empty field name at index 3; every helper below reads cells by
// field name, so the order here only matters for the cell-by-cell comparison in movesKeepDates.
const QStringList kFields = {"ID", "Cls", "PID", "", "Tit", "SDAT", "EDAT", "DNum", "Stu", "Exc", "Res", "Mem"};

// Rows written as "level:title" (dates optional: "level:title:start:days").
TaskSheet sheetOf(const QStringList &rows, int tabSpaces = 3)
{
    // Titles are the field names themselves; only the field list matters to the operations tested
    // here.
    TaskSheet s(kFields, kFields);
    s.tabSpaces = tabSpaces;
    for (const QString &r : rows) {
        const QStringList p = r.split(':');
        // AddTaskRow dates each row 2024-01-01 and picks a level, but Cls and Tit are then
        // overwritten raw, so a level jump ("0:A", "2:B") and an old number in a title ("9、\tA")
        // reach the tested operation unchanged. p.value gives an empty title for "0:".
        const int row = s.AddTaskRow(-1, QDate(2024, 1, 1));
        s.setCell(row, "Cls", p.value(0));
        s.setCell(row, "Tit", p.value(1));
        // Only a row with both start and days gets dates of its own; the end is start + days - 1,
        // e.g. "2024-03-01" and "5" give 2024-03-05. Other rows keep AddTaskRow's 2024-01-01.
        if (p.size() > 3) {
            s.setCell(row, "SDAT", p[2]);
            s.setCell(row, "DNum", p[3]);
            s.setCell(row, "EDAT", DateCellText(DateFromCell(p[2]).addDays(p[3].toInt() - 1)));
        }
    }
    return s;
}

// The rows back as "level:bare title".
QStringList shape(const TaskSheet &s)
{
    // Compares levels and titles without indentation or outline numbers, so expectations do not
    // depend on renumbering.
    QStringList out;
    for (int r = 0; r < s.count(); ++r)
        out << QString::number(s.level(r)) + ':' + TaskSheet::BareTitle(s.cell(r, "Tit"));
    return out;
}

QStringList numbers(const TaskSheet &s)
{
    // The running-number cells, which every operation must leave as 1, 2, 3 ... (see
    // expectedNumbers).
    QStringList out;
    for (int r = 0; r < s.count(); ++r)
        out << s.cell(r, "");
    return out;
}

QStringList expectedNumbers(int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QString::number(i);
    return out;
}

// Rows that end before they start, last under a day, or lie outside the
// task they belong to.
QStringList badDates(const TaskSheet &s)
{
    // Three rules per row: the end not before the start, at least one day, and DNum equal to the
    // days from start to end counted inclusively; then the row must lie within its parent task's
    // start and end.
    QStringList bad;
    for (int r = 0; r < s.count(); ++r) {
        const QDate b = DateFromCell(s.cell(r, "SDAT")), e = DateFromCell(s.cell(r, "EDAT"));
        if (e < b || s.cell(r, "DNum").toInt() < 1 || b.daysTo(e) + 1 != s.cell(r, "DNum").toInt())
            bad << QStringLiteral("row %1: %2..%3, %4 days").arg(r).arg(b.toString(Qt::ISODate), e.toString(Qt::ISODate), s.cell(r, "DNum"));
        const int p = s.parentRow(r);
        if (p >= 0 && (b < DateFromCell(s.cell(p, "SDAT")) || e > DateFromCell(s.cell(p, "EDAT"))))
            bad << QStringLiteral("row %1 outside row %2").arg(r).arg(p);
    }
    return bad;
}

QStringList datesOf(const TaskSheet &s)
{
    QStringList out;
    for (int r = 0; r < s.count(); ++r)
        out << s.cell(r, "SDAT") + ' ' + s.cell(r, "EDAT") + ' ' + s.cell(r, "DNum");
    return out;
}

} // namespace

class TestOutline : public QObject {
    Q_OBJECT
private slots:
    void numbering_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("tabSpaces");
        QTest::addColumn<bool>("numbering");
        QTest::addColumn<int>("first");
        QTest::addColumn<QStringList>("titles");
        // Indent is tabSpaces per level; a top-level number ends in "、" then TAB, a deeper one in
        // TAB and a blank, so level 1 with indent 2 reads "  1.1\t B".
        QTest::newRow("numbered, indent 2")
            << QStringList{"0:A", "1:B", "1:C", "0:D"} << 2 << true << -1
            << QStringList{"1、\tA", "  1.1\t B", "  1.2\t C", "2、\tD"};
        QTest::newRow("not numbered")
            << QStringList{"0:A", "1:B", "1:C", "0:D"} << 2 << false << -1 << QStringList{"A", "  B", "  C", "D"};
        // The raw titles carry stale numbers before a TAB; everything before the TAB is dropped
        // and the real number written.
        QTest::newRow("old numbers replaced")
            << QStringList{"0:9、\tA", "1:   7.7\t B"} << 3 << true << -1 << QStringList{"1、\tA", "   1.1\t B"};
        // A level 2 row straight under a level 0 row keeps its level and gets 0 for the skipped
        // level, indented 2 × 3 = 6 blanks.
        QTest::newRow("level jump gives a 0 in the middle")
            << QStringList{"0:A", "2:B"} << 3 << true << -1 << QStringList{"1、\tA", "      1.0.1\t B"};
        QTest::newRow("three levels")
            << QStringList{"0:A", "1:B", "2:C", "2:D", "1:E", "0:F", "1:G"} << 1 << true << -1
            << QStringList{"1、\tA", " 1.1\t B", "  1.1.1\t C", "  1.1.2\t D", " 1.2\t E", "2、\tF", " 2.1\t G"};
    }
    void numbering()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, tabSpaces);
        QFETCH(bool, numbering);
        QFETCH(int, first);
        QFETCH(QStringList, titles);
        TaskSheet s = sheetOf(rows, tabSpaces);
        s.RenumberOutline(first, -1, numbering);
        QStringList got;
        for (int r = 0; r < s.count(); ++r)
            got << s.cell(r, "Tit");
        QCOMPARE(got, titles);
    }

    // Renumbering from a later row carries on from the number above it.
    void numberingContinues()
    {
        TaskSheet s = sheetOf({"0:A", "1:B", "1:C", "0:D", "1:E"});
        s.RenumberOutline(-1, -1, true);
        // Bare titles are written over the numbered cells so only the one renumbered row changes.
        s.setCell(2, "Tit", "C");
        s.setCell(4, "Tit", "E");
        // Rows above row 2 have levels 0, 1, so the counters stand at {1, 1}; row 2 at level 1
        // steps to {1, 2}. Row 4 follows levels 0, 1, 1, 0, i.e. {2}, and steps to {2, 1}.
        s.RenumberOutline(2, 2, true);
        QCOMPARE(s.cell(2, "Tit"), QString("   1.2\t C"));
        s.RenumberOutline(4, 4, true);
        QCOMPARE(s.cell(4, "Tit"), QString("   2.1\t E"));
    }

    void addAndInsert_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("newRow");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("day"); // start and end of the new task
        // An empty sheet has no parent task, so the new task is dated today (2024-03-09) at level
        // 0.
        QTest::newRow("first task") << QStringList{} << -1 << 0 << "0" << "2024-03-09";
        // The rows made by sheetOf are dated 2024-01-01: today lies outside
        // the parent task A, so a new sub-task takes A's first day.
        QTest::newRow("at the end takes the last level")
            << QStringList{"0:A", "1:B"} << -1 << 2 << "1" << "2024-01-01";
        // Inserting at row 2 between B and C, both level 1, gives the new task level 1, under A.
        QTest::newRow("before a sub-task takes the level above")
            << QStringList{"0:A", "1:B", "1:C"} << 2 << 2 << "1" << "2024-01-01";
        // At row 0 there is no row above, so the task is top level and today's date is used.
        QTest::newRow("before the first task") << QStringList{"0:A", "1:B"} << 0 << 0 << "0" << "2024-03-09";
        // A runs 2024-03-01..03-20, which contains 03-09, so the new sub-task keeps today's date.
        QTest::newRow("today inside the parent task")
            << QStringList{"0:A:2024-03-01:20", "1:B:2024-03-02:3"} << -1 << 2 << "1" << "2024-03-09";
    }
    void addAndInsert()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, pos);
        QFETCH(int, newRow);
        QFETCH(QString, level);
        QFETCH(QString, day);
        TaskSheet s = sheetOf(rows);
        QCOMPARE(s.AddTaskRow(pos, QDate(2024, 3, 9)), newRow);
        QCOMPARE(s.count(), rows.size() + 1);
        QCOMPARE(s.cell(newRow, "Cls"), level);
        QCOMPARE(s.cell(newRow, "Tit"), QString());
        // A new task carries "0" in ID and PID, one day and "0%"; its title is empty, not a
        // number.
        QCOMPARE(s.cell(newRow, "ID"), QString("0"));
        QCOMPARE(s.cell(newRow, "PID"), QString("0"));
        QCOMPARE(s.cell(newRow, "DNum"), QString("1"));
        QCOMPARE(s.cell(newRow, "SDAT"), day);
        QCOMPARE(s.cell(newRow, "EDAT"), day);
        QCOMPARE(s.cell(newRow, "Stu"), QString("0%"));
        QCOMPARE(numbers(s), expectedNumbers(s.count()));
    }

    // AddTaskRow alone leaves the numbers of the rows below as they were
    // (the window renumbers after it).
    void insertKeepsOldNumbers()
    {
        TaskSheet s = sheetOf({"0:A", "0:B"});
        s.RenumberOutline(-1, -1, true);
        s.AddTaskRow(1, QDate(2024, 1, 1));
        // B is now row 2 but still shows the number it had as row 1 until the whole outline is
        // renumbered.
        QCOMPARE(s.cell(2, "Tit"), QString("2、\tB"));
        s.RenumberOutline(-1, -1, true);
        QCOMPARE(s.cell(2, "Tit"), QString("3、\tB"));
    }

    void moves_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("row1");
        QTest::addColumn<int>("row2");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("selFirst");
        // On failure the outputs are not written, so they keep the -1 the test sets.
        QTest::newRow("first task up: nothing") << QStringList{"0:A", "0:B"} << true << 0 << 0 << false
                                                << QStringList{"0:A", "0:B"} << -1;
        QTest::newRow("last task down: nothing") << QStringList{"0:A", "0:B"} << false << 1 << 1 << false
                                                 << QStringList{"0:A", "0:B"} << -1;
        // After the move B is row 0, and the first row must be level 0, so B leaves level 1.
        QTest::newRow("sub-task above its parent becomes top level")
            << QStringList{"0:A", "1:B"} << true << 1 << 1 << true << QStringList{"0:B", "0:A"} << 0;
        // The block is given as 2..1; either order is accepted, and B, C move above A together,
        // starting at row 0.
        QTest::newRow("block up") << QStringList{"0:A", "0:B", "0:C"} << true << 2 << 1 << true
                                  << QStringList{"0:B", "0:C", "0:A"} << 0;
        // Rows 0..1 move below C, so the block's new first row is 1.
        QTest::newRow("block down") << QStringList{"0:A", "0:B", "0:C"} << false << 0 << 1 << true
                                    << QStringList{"0:C", "0:A", "0:B"} << 1;
        // Only B moves; B1 stays in place and is now under A, still level 1.
        QTest::newRow("sub-tasks stay where they are")
            << QStringList{"0:A", "0:B", "1:B1", "0:C"} << false << 1 << 1 << true
            << QStringList{"0:A", "1:B1", "0:B", "0:C"} << 2;
        // After A and B swap, B at row 0 drops to level 0, and C (level 2) under A (level 0) is
        // cut to level 1.
        QTest::newRow("too deep after a move is cut to one below the row above")
            << QStringList{"0:A", "1:B", "2:C", "0:D"} << false << 0 << 0 << true
            << QStringList{"0:B", "0:A", "1:C", "0:D"} << 1;
    }
    void moves()
    {
        QFETCH(QStringList, rows);
        QFETCH(bool, up);
        QFETCH(int, row1);
        QFETCH(int, row2);
        QFETCH(bool, moved);
        QFETCH(QStringList, after);
        QFETCH(int, selFirst);
        TaskSheet s = sheetOf(rows);
        // Start at -1 so a failed move can be told from one that wrote its first row.
        int first = -1, last = -1;
        const bool done = up ? s.MoveTasksUp(row1, row2, true, &first, &last)
                             : s.MoveTasksDown(row1, row2, true, &first, &last);
        QCOMPARE(done, moved);
        QCOMPARE(first, selFirst);
        QStringList got = shape(s);
        QCOMPARE(got, after);
        QCOMPARE(numbers(s), expectedNumbers(s.count()));
    }

    void levels_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("demote");
        QTest::addColumn<int>("row1");
        QTest::addColumn<int>("row2");
        QTest::addColumn<QStringList>("levels");
        QTest::newRow("demote the first task: nothing") << QStringList{"0:A", "0:B"} << true << 0 << 0
                                                        << QStringList{"0", "0"};
        // B at level 1 under A at level 0 would be two below the row above, so it stays at 1.
        QTest::newRow("demote one deeper than above: unchanged") << QStringList{"0:A", "1:B"} << true << 1 << 1
                                                                 << QStringList{"0", "1"};
        // Both rows are demoted but each is kept one below the row above: B goes under A, and C,
        // which would follow at 1, stays at 1 rather than 2.
        QTest::newRow("demote a block follows the row above") << QStringList{"0:A", "0:B", "0:C"} << true << 1 << 2
                                                              << QStringList{"0", "1", "1"};
        // Row 0 cannot go below level 0, so only B is demoted.
        QTest::newRow("demote from the first row skips it") << QStringList{"0:A", "0:B"} << true << 0 << 1
                                                            << QStringList{"0", "1"};
        // Given as 2..1: B goes from 1 to 0 and C from 2 to 1.
        QTest::newRow("promote a block") << QStringList{"0:A", "1:B", "2:C"} << false << 2 << 1
                                         << QStringList{"0", "0", "1"};
        QTest::newRow("promote top level: unchanged") << QStringList{"0:A", "0:B"} << false << 1 << 1
                                                      << QStringList{"0", "0"};
        // Row 0 is already at level 0; B is promoted to 0.
        QTest::newRow("promote from the first row skips it") << QStringList{"0:A", "1:B"} << false << 0 << 1
                                                             << QStringList{"0", "0"};
    }
    void levels()
    {
        QFETCH(QStringList, rows);
        QFETCH(bool, demote);
        QFETCH(int, row1);
        QFETCH(int, row2);
        QFETCH(QStringList, levels);
        TaskSheet s = sheetOf(rows);
        if (demote)
            s.DemoteTasks(row1, row2, true);
        else
            s.PromoteTasks(row1, row2, true);
        QStringList got;
        for (int r = 0; r < s.count(); ++r)
            got << s.cell(r, "Cls");
        QCOMPARE(got, levels);
    }

    // A demoted task is numbered and indented at its new level.
    void demoteRenumbers()
    {
        TaskSheet s = sheetOf({"0:A", "0:B", "0:C"});
        s.RenumberOutline(-1, -1, true);
        s.DemoteTasks(1, 1, true);
        // B is now level 1 under A: three blanks and 1.1. C, formerly 3、, counts on at the top
        // level as 2、.
        QCOMPARE(s.cell(1, "Tit"), QString("   1.1\t B"));
        QCOMPARE(s.cell(2, "Tit"), QString("2、\tC"));
    }

    void deletes_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QStringList>("after");
        // Rows B, C and D go; E stays at level 1 under A.
        QTest::newRow("middle block") << 1 << 3 << QStringList{"0:A", "1:E"};
        QTest::newRow("reversed arguments") << 3 << 1 << QStringList{"0:A", "1:E"};
        // No level gap is left: each sub-task moves up to where its task stood.
        QTest::newRow("a parent alone: its sub-tasks take its place") << 0 << 0
                                                                      << QStringList{"0:B", "1:C", "0:D", "0:E"};
        // Only B goes; C (level 2) moves to one below A, the nearest earlier lower task, and D, E
        // stay at 1.
        QTest::newRow("a middle parent: its sub-task goes under the task above") << 1 << 1
                                                                               << QStringList{"0:A", "1:C", "1:D", "1:E"};
        QTest::newRow("everything") << 0 << 4 << QStringList{};
    }
    void deletes()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QStringList, after);
        TaskSheet s = sheetOf({"0:A", "1:B", "2:C", "1:D", "1:E"});
        s.DeleteRows(first, last);
        QCOMPARE(shape(s), after);
        QCOMPARE(numbers(s), expectedNumbers(s.count()));
    }

    void dates_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("duration sets the end")
            << QStringList{"0:A:2024-03-01:1"} << 0 << "DNum" << "5" << QStringList{"2024-03-01 2024-03-05 5"};
        // 03-01..03-10 counted inclusively is 10 days.
        QTest::newRow("end sets the duration")
            << QStringList{"0:A:2024-03-01:1"} << 0 << "EDAT" << "2024-03-10" << QStringList{"2024-03-01 2024-03-10 10"};
        // The duration (3) is kept and the end follows: 02-28, 02-29, 03-01 in the leap year 2024.
        QTest::newRow("start moves the end")
            << QStringList{"0:A:2024-03-01:3"} << 0 << "SDAT" << "2024-02-28" << QStringList{"2024-02-28 2024-03-01 3"};
        // dates() sets TZ to Europe/Berlin so this span from 03-30 crosses that zone's
        // daylight-saving change; three days must still end on 04-01.
        QTest::newRow("across a daylight-saving change")
            << QStringList{"0:A:2024-03-30:1"} << 0 << "DNum" << "3" << QStringList{"2024-03-30 2024-04-01 3"};
        // C keeps its 2 days (03-05..03-06). B keeps its end 03-14 and starts on 03-05: 10 days. A
        // keeps its end 03-19 and starts on 03-05: 15 days.
        QTest::newRow("sub-task start widens every ancestor")
            << QStringList{"0:A:2024-03-10:10", "1:B:2024-03-12:3", "2:C:2024-03-12:2"} << 2 << "SDAT" << "2024-03-05"
            << QStringList{"2024-03-05 2024-03-19 15", "2024-03-05 2024-03-14 10", "2024-03-05 2024-03-06 2"};
        // B's 10 days from 03-02 end on 03-11; A's end moves from 03-05 to 03-11, giving 11 days.
        QTest::newRow("sub-task end widens the parent")
            << QStringList{"0:A:2024-03-01:5", "1:B:2024-03-02:2"} << 1 << "DNum" << "10"
            << QStringList{"2024-03-01 2024-03-11 11", "2024-03-02 2024-03-11 10"};
        // A ends 03-08 (8 days). B is cut to end 03-08 (4 days); C started after that, so it
        // collapses to one day on 03-08. D is not under A and is untouched.
        QTest::newRow("earlier end pulls sub-tasks back")
            << QStringList{"0:A:2024-03-01:20", "1:B:2024-03-05:10", "2:C:2024-03-10:5", "0:D:2024-03-01:30"} << 0
            << "EDAT" << "2024-03-08"
            << QStringList{"2024-03-01 2024-03-08 8", "2024-03-05 2024-03-08 4", "2024-03-08 2024-03-08 1",
                           "2024-03-01 2024-03-30 30"};
        // A keeps its 20 days from 03-10, ending 03-29. B ended before the new start and becomes
        // one day on 03-10.
        QTest::newRow("later start clamps a sub-task that ended before it")
            << QStringList{"0:A:2024-03-01:20", "1:B:2024-03-02:2"} << 0 << "SDAT" << "2024-03-10"
            << QStringList{"2024-03-10 2024-03-29 20", "2024-03-10 2024-03-10 1"};
        // A(0) 03-01..03-20 with B(1) 03-02..03-06, its C(2) 03-03..03-04,
        // and D(1) 03-15..03-20: every sub-task stays inside its own task.
        const QStringList deep = {"0:A:2024-03-01:20", "1:B:2024-03-02:5", "2:C:2024-03-03:2", "1:D:2024-03-15:6"};
        // A keeps 20 days: 03-18..04-06. B and C lie wholly before the new start and collapse to
        // one day on 03-18. D overlaps and only its start moves, leaving 03-18..03-20, 3 days.
        QTest::newRow("later start, three levels deep")
            << deep << 0 << "SDAT" << "2024-03-18"
            << QStringList{"2024-03-18 2024-04-06 20", "2024-03-18 2024-03-18 1", "2024-03-18 2024-03-18 1",
                           "2024-03-18 2024-03-20 3"};
        // A keeps 20 days: 02-20..03-10. B and C still fit. D starts after the new end and
        // collapses to one day on 03-10.
        QTest::newRow("earlier start cuts a sub-task after the new end")
            << deep << 0 << "SDAT" << "2024-02-20"
            << QStringList{"2024-02-20 2024-03-10 20", "2024-03-02 2024-03-06 5", "2024-03-03 2024-03-04 2",
                           "2024-03-10 2024-03-10 1"};
        // A ends 03-03. B is cut to 03-02..03-03. C is cut to its start, 03-03. D lies after 03-03
        // and becomes one day there.
        QTest::newRow("shorter duration, three levels deep")
            << deep << 0 << "DNum" << "3"
            << QStringList{"2024-03-01 2024-03-03 3", "2024-03-02 2024-03-03 2", "2024-03-03 2024-03-03 1",
                           "2024-03-03 2024-03-03 1"};
        // A only grows, so every sub-task is still inside it.
        QTest::newRow("longer duration leaves the sub-tasks")
            << deep << 0 << "DNum" << "30"
            << QStringList{"2024-03-01 2024-03-30 30", "2024-03-02 2024-03-06 5", "2024-03-03 2024-03-04 2",
                           "2024-03-15 2024-03-20 6"};
        // B keeps 5 days from 03-10 (to 03-14, within A). C ended before B's new start and becomes
        // one day on 03-10. D is not under B.
        QTest::newRow("middle task moved later, its sub-task follows")
            << deep << 1 << "SDAT" << "2024-03-10"
            << QStringList{"2024-03-01 2024-03-20 20", "2024-03-10 2024-03-14 5", "2024-03-10 2024-03-10 1",
                           "2024-03-15 2024-03-20 6"};
        // 03-05 is before the start 03-10, so the end becomes the start and the task lasts one
        // day.
        QTest::newRow("an end before the start is the start")
            << QStringList{"0:A:2024-03-10:5"} << 0 << "EDAT" << "2024-03-05" << QStringList{"2024-03-10 2024-03-10 1"};
        // Zero days is raised to one, so start and end are the same day.
        QTest::newRow("a duration under one day is one day")
            << QStringList{"0:A:2024-03-10:5"} << 0 << "DNum" << "0" << QStringList{"2024-03-10 2024-03-10 1"};
    }
    void dates()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, row);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QStringList, after);
        // TZ is saved and put back so the zone set for the daylight-saving row does not carry into
        // later tests.
        const QByteArray tz = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        TaskSheet s = sheetOf(rows);
        // The edited value is written first; RecalcTaskDates reads it from the cell, given the
        // field that changed.
        s.setCell(row, field, value);
        s.RecalcTaskDates(row, field);
        QCOMPARE(datesOf(s), after);
        QCOMPARE(badDates(s), QStringList());
        qputenv("TZ", tz);
    }

    // Operations that give rows another task: the task is widened to cover
    // them; nothing ends before it starts.
    void subTasksStayInside_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("after"); // "level:title start end days"
        // A ran 03-01..03-02; with B under it, A's end moves to B's end, 03-14, giving 14 days,
        // while its start stays.
        QTest::newRow("demote under a shorter task")
            << QStringList{"0:A:2024-03-01:2", "0:B:2024-03-05:10"} << "demote" << 1
            << QStringList{"0:A 2024-03-01 2024-03-14 14", "1:B 2024-03-05 2024-03-14 10"};
        // C (ending 03-10 + 4 - 1 = 03-13) goes under B, so B and then A are both widened to end
        // 03-13: 13 days each.
        QTest::newRow("demote, three levels deep")
            << QStringList{"0:A:2024-03-01:3", "1:B:2024-03-01:2", "1:C:2024-03-10:4"} << "demote" << 2
            << QStringList{"0:A 2024-03-01 2024-03-13 13", "1:B 2024-03-01 2024-03-13 13",
                           "2:C 2024-03-10 2024-03-13 4"};
        // B becomes top level, and C, now its sub-task, widens B to end 03-14 (13 days). A keeps
        // its own 20 days.
        QTest::newRow("promote: the rows below become its sub-tasks")
            << QStringList{"0:A:2024-03-01:20", "1:B:2024-03-02:2", "1:C:2024-03-10:5"} << "promote" << 1
            << QStringList{"0:A 2024-03-01 2024-03-20 20", "0:B 2024-03-02 2024-03-14 13",
                           "1:C 2024-03-10 2024-03-14 5"};
        // Inserted at row 1 after top-level A, the new task is level 0 and B, C become its
        // sub-tasks; it spans their first start and last end, 03-02..03-14, not the date passed
        // in.
        QTest::newRow("insert before sub-tasks: the new task spans them")
            << QStringList{"0:A:2024-03-01:20", "1:B:2024-03-02:2", "1:C:2024-03-10:5"} << "insert" << 1
            << QStringList{"0:A 2024-03-01 2024-03-20 20", "0: 2024-03-02 2024-03-14 13",
                           "1:B 2024-03-02 2024-03-03 2", "1:C 2024-03-10 2024-03-14 5"};
        // With B gone, C goes under A, which is widened to C's end 03-13, giving 13 days.
        QTest::newRow("delete a task: its sub-tasks widen the task above")
            << QStringList{"0:A:2024-03-01:2", "0:B:2024-03-10:10", "1:C:2024-03-12:2"} << "delete" << 1
            << QStringList{"0:A 2024-03-01 2024-03-13 13", "1:C 2024-03-12 2024-03-13 2"};
    }
    void subTasksStayInside()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, operation);
        QFETCH(int, row);
        QFETCH(QStringList, after);
        TaskSheet s = sheetOf(rows);
        if (operation == "demote")
            s.DemoteTasks(row, row, true);
        else if (operation == "promote")
            s.PromoteTasks(row, row, true);
        else if (operation == "insert")
            s.AddTaskRow(row, QDate(2024, 6, 1));
        else if (operation == "delete")
            s.DeleteRows(row, row);
        QStringList got;
        for (int r = 0; r < s.count(); ++r)
            got << QString::number(s.level(r)) + ':' + TaskSheet::BareTitle(s.cell(r, "Tit")) + ' ' + s.cell(r, "SDAT")
                       + ' ' + s.cell(r, "EDAT") + ' ' + s.cell(r, "DNum");
        QCOMPARE(got, after);
        QCOMPARE(badDates(s), QStringList());
    }

    // A move changes no date, also when a task lands under another task
    // that does not cover it; moved back, every cell is as it was.
    void movesKeepDates_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("row1");
        QTest::addColumn<int>("row2");
        QTest::addColumn<QStringList>("after"); // "level:title start end days"
        const QStringList rows{"0:A:2024-03-01:5", "1:B:2024-03-02:2", "0:C:2024-03-20:3", "1:D:2024-03-21:1"};
        // D moves from row 3 to row 2 and lands under A at level 1; its dates (03-21) stay though
        // A ends 03-05.
        QTest::newRow("a sub-task up under another task")
            << rows << true << 3 << 3
            << QStringList{"0:A 2024-03-01 2024-03-05 5", "1:B 2024-03-02 2024-03-03 2", "1:D 2024-03-21 2024-03-21 1",
                           "0:C 2024-03-20 2024-03-22 3"};
        // C moves past D, which gives the same rows as moving D up.
        QTest::newRow("a task down over another's sub-task")
            << rows << false << 2 << 2
            << QStringList{"0:A 2024-03-01 2024-03-05 5", "1:B 2024-03-02 2024-03-03 2", "1:D 2024-03-21 2024-03-21 1",
                           "0:C 2024-03-20 2024-03-22 3"};
        // C and D move together above B; B stays level 1 and is now under C, with its own dates.
        QTest::newRow("a task and its sub-task up over a sub-task")
            << rows << true << 2 << 3
            << QStringList{"0:A 2024-03-01 2024-03-05 5", "0:C 2024-03-20 2024-03-22 3", "1:D 2024-03-21 2024-03-21 1",
                           "1:B 2024-03-02 2024-03-03 2"};
    }
    void movesKeepDates()
    {
        QFETCH(QStringList, rows);
        QFETCH(bool, up);
        QFETCH(int, row1);
        QFETCH(int, row2);
        QFETCH(QStringList, after);
        TaskSheet s = sheetOf(rows);
        s.RenumberOutline(-1, -1, true); // numbered as a move numbers them
        const TaskSheet before = s;
        int first = -1, last = -1;
        // The first and last rows of the moved block are kept so the same block can be moved back.
        QVERIFY(up ? s.MoveTasksUp(row1, row2, true, &first, &last) : s.MoveTasksDown(row1, row2, true, &first, &last));
        QStringList got;
        for (int r = 0; r < s.count(); ++r)
            got << QString::number(s.level(r)) + ':' + TaskSheet::BareTitle(s.cell(r, "Tit")) + ' ' + s.cell(r, "SDAT")
                       + ' ' + s.cell(r, "EDAT") + ' ' + s.cell(r, "DNum");
        QCOMPARE(got, after);
        // Moved back the other way; every cell, including the running numbers and numbered titles,
        // must match the snapshot, so levels and numbers come back too.
        QVERIFY(up ? s.MoveTasksDown(first, last, true) : s.MoveTasksUp(first, last, true));
        for (int r = 0; r < s.count(); ++r)
            for (int c = 0; c < kFields.size(); ++c)
                QCOMPARE(s.cell(r, c), before.cell(r, c));
    }

    // The TAB ends the outline number; an empty title stays empty.
    void titleParts_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("title");
        // The TAB is found before trimming, so "2、\t" splits into the number and an empty title.
        QTest::newRow("top level, empty title") << "2、\t" << "2、" << "";
        QTest::newRow("sub-task, empty title") << "   1.2\t " << "1.2" << "";
        QTest::newRow("sub-task with title") << "   1.2\t 设计" << "1.2" << "设计";
        QTest::newRow("top level with title") << "12、\t需求 " << "12、" << "需求";
        // Without a TAB the whole trimmed cell is the title and the number is empty.
        QTest::newRow("not numbered") << "   设计" << "" << "设计";
        QTest::newRow("not numbered, empty") << "   " << "" << "";
    }
    void titleParts()
    {
        QFETCH(QString, cell);
        QFETCH(QString, number);
        QFETCH(QString, title);
        QCOMPARE(TaskSheet::SplitTitleCell(cell).number, number);
        QCOMPARE(TaskSheet::SplitTitleCell(cell).title, title);
        QCOMPARE(TaskSheet::BareTitle(cell), title);
    }

    // Renumbering from a later row counts on from the levels of the rows
    // above, as a load does, whatever number the row above shows now.
    void numberingCountsOnFromTheLevelsAbove_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("above"); // the title cell of row 1, out of date
        QTest::addColumn<QString>("last");  // row 2 after renumbering it alone
        // Row 1 (level 0) has no number at all; from the levels 0, 0 above, C at level 1 is 2.1.
        QTest::newRow("row above not numbered yet") << QStringList{"0:A", "0:", "1:C"} << "" << "   2.1\t C";
        // Row 1 shows 1、 but is the second top-level task, so C counts on to 3、.
        QTest::newRow("row above with an old number") << QStringList{"0:A", "0:B", "0:C"} << "1、\tB" << "3、\tC";
        // B shows 0.1, yet from the levels 0, 1 above, C is 1.2.
        QTest::newRow("sub-task above with an old number")
            << QStringList{"0:A", "1:B", "1:C"} << "   0.1\t B" << "   1.2\t C";
    }
    void numberingCountsOnFromTheLevelsAbove()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, above);
        QFETCH(QString, last);
        TaskSheet s = sheetOf(rows);
        s.RenumberOutline(-1, -1, true);
        s.setCell(1, "Tit", above);
        s.RenumberOutline(2, 2, true);
        QCOMPARE(s.cell(2, "Tit"), last);
        // Renumbering row 2 alone must give the same cell as renumbering the whole sheet.
        TaskSheet whole = s;
        whole.RenumberOutline(-1, -1, true);
        QCOMPARE(s.cell(2, "Tit"), whole.cell(2, "Tit"));
    }

    // Renumbering from below a task without a title carries on from its number.
    void numberingContinuesBelowAnEmptyTitle_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("last");
        // Row 1's empty title is numbered 2、 by the first renumbering; row 2 renumbered alone
        // continues with 3、.
        QTest::newRow("top level") << QStringList{"0:A", "0:", "0:C"} << "3、\tC";
        QTest::newRow("sub-task") << QStringList{"0:A", "1:", "1:C"} << "   1.2\t C";
    }
    void numberingContinuesBelowAnEmptyTitle()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, last);
        TaskSheet s = sheetOf(rows);
        s.RenumberOutline(-1, -1, true);
        s.setCell(2, "Tit", "C");
        s.RenumberOutline(2, 2, true);
        QCOMPARE(s.cell(2, "Tit"), last);
        // The number shown for the empty task is not taken as its title.
        QCOMPARE(TaskSheet::BareTitle(s.cell(1, "Tit")), QString());
    }

    // What an older save stored for an empty title (its outline number)
    // reads as empty; any other title stays.
    void numbersStoredAsTitles()
    {
        // The title is cleared only if it equals the row's own number. Row 1 is 2、 and row 2 is
        // 2.1, so both clear. Row 3 is 2.2, so its "2.1" stays. Row 4 is 3、, not 9、. Row 5, 4、,
        // matches after trimming. Row 6 is 4.1, so "1.1" stays.
        TaskSheet s = sheetOf({"0:甲", "0:2、", "1:2.1", "1:2.1", "0:9、", "0:4、 ", "1:1.1"});
        s.ClearNumbersStoredAsTitles();
        QCOMPARE(shape(s), QStringList({"0:甲", "0:", "1:", "1:2.1", "0:9、", "0:", "1:1.1"}));
    }

    void leadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("ok");
        QTest::newRow("percent") << "60%" << 60 << true;
        QTest::newRow("empty") << "" << 0 << false;
        QTest::newRow("letters") << "abc" << 0 << false;
        QTest::newRow("blank first") << " 7天" << 7 << true;
        // A decimal is rounded, not cut: 2.6 gives 3.
        QTest::newRow("decimal rounds") << "2.6" << 3 << true;
        QTest::newRow("signs") << "-12天" << -12 << true;
        QTest::newRow("plus sign, zeros in front") << "+007" << 7 << true;
        // A sign followed by a blank is no number: 0 and not ok.
        QTest::newRow("a sign alone") << "- 5" << 0 << false;
        QTest::newRow("nine digits") << "987654321" << 987654321 << true;
        // Numbers beyond an int are held at the int's limits and still count as read.
        QTest::newRow("beyond an int") << "99999999999" << std::numeric_limits<int>::max() << true;
        QTest::newRow("beyond an int, negative") << "-99999999999" << std::numeric_limits<int>::min() << true;
        // Only ASCII digits count; a full-width digit gives 0 and not ok.
        QTest::newRow("wide digits are no number") << "３" << 0 << false;
    }

    // The date texts of the cells and the file, written and read back.
    void dateCells_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("cell");
        QTest::newRow("cell") << "2024-03-01" << QDate(2024, 3, 1) << "2024-03-01";
        QTest::newRow("stored with a time") << "2024-12-31 00:00:00" << QDate(2024, 12, 31) << "2024-12-31";
        QTest::newRow("blanks around") << "  2024-02-29 " << QDate(2024, 2, 29) << "2024-02-29";
        // One-digit months and days are read and written back with two digits.
        QTest::newRow("short month and day") << "2024-3-5" << QDate(2024, 3, 5) << "2024-03-05";
        QTest::newRow("short, with a time") << "2024-3-5 08:00" << QDate(2024, 3, 5) << "2024-03-05";
        // 2023 is no leap year, so the date is invalid and its cell text empty.
        QTest::newRow("no such day") << "2023-02-29" << QDate() << "";
        // QDate has no year 0, so this reads as invalid.
        QTest::newRow("year 0") << "0000-01-01" << QDate() << "";
        QTest::newRow("early year") << "0005-01-02" << QDate(5, 1, 2) << "0005-01-02";
        QTest::newRow("letters") << "abcd-01-01" << QDate() << "";
        QTest::newRow("empty") << "" << QDate() << "";
    }
    void dateCells()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QFETCH(QString, cell);
        QCOMPARE(DateFromCell(text), date);
        QCOMPARE(DateCellText(DateFromCell(text)), cell);
    }

    void dateCellOfLongYears()
    {
        QCOMPARE(DateCellText(QDate(12345, 6, 7)), QString("12345-06-07"));
        // Years beyond four digits are written in full; a negative year gets its sign before four
        // padded digits.
        QCOMPARE(DateCellText(QDate(-5, 1, 2)), QString("-0005-01-02"));
    }
    void leadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QFETCH(bool, ok);
        // Starting from the opposite of the expected flag shows that LeadingNumber writes the flag
        // itself.
        bool got = !ok;
        QCOMPARE(LeadingNumber(text, &got), value);
        QCOMPARE(got, ok);
    }
};

QTEST_GUILESS_MAIN(TestOutline)
#include "tst_outline.moc"
