// The day-by-day chart built from the task rows.
#include "projects/gantt.h"

#include <QtTest>

using namespace projects;

namespace {
// The columns the chart reads from the task rows; the same list serves as titles, and the person,
// resource and note columns are left out.
const QStringList kFields = {"ID", "Cls", "PID", "", "Tit", "SDAT", "EDAT", "DNum", "Stu"};
// The data rows below expect 1 for a pending task, 2 for a half-done one, 3 for a finished one and
// 4 for weekend header days, so each expected colour is one of these five values.
const ChartColours kColours{1, 2, 3, 4, 5};

// Tasks written as "start end state".
TaskSheet tasks(const QStringList &rows)
{
    // Each row goes through AddTaskRow, dated 2000-01-01, and then has its start, end and state
    // written straight into the cells. setCell runs no date rule, so an end before its start stays
    // as written, which the "end before start colours nothing" row needs.
    TaskSheet s(kFields, kFields);
    for (const QString &r : rows) {
        const QStringList p = r.split(' ');
        const int row = s.AddTaskRow(-1, QDate(2000, 1, 1));
        s.setCell(row, "SDAT", p[0]);
        s.setCell(row, "EDAT", p[1]);
        s.setCell(row, "Stu", p[2]);
    }
    return s;
}
} // namespace

class TestGantt : public QObject {
    Q_OBJECT
private slots:
    void chart_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<int>("days");
        QTest::addColumn<QList<int>>("row0Cells"); // coloured columns of the first task
        QTest::addColumn<qint64>("colour");
        QTest::addColumn<int>("todayColumn");
        const QDate d0(2024, 3, 1);
        // With no task the chart starts on today and still spans 32 days; -1 is what an uncoloured
        // cell reports.
        QTest::newRow("no tasks: 32 days from today") << QStringList{} << d0 << d0 << 32 << QList<int>{} << qint64(-1) << 0;
        QTest::newRow("half done") << QStringList{"2024-03-01 2024-03-03 50%"} << d0 << d0 << 32
                                   << QList<int>{0, 1, 2} << qint64(2) << 0;
        QTest::newRow("pending") << QStringList{"2024-03-01 2024-03-03 0%"} << d0 << d0 << 32 << QList<int>{0, 1, 2}
                                 << qint64(1) << 0;
        QTest::newRow("finished") << QStringList{"2024-03-01 2024-03-03 100%"} << d0 << d0 << 32
                                  << QList<int>{0, 1, 2} << qint64(3) << 0;
        QTest::newRow("no number reads as pending") << QStringList{"2024-03-02 2024-03-02 %"} << d0 << d0 << 32
                                                    << QList<int>{1} << qint64(1) << 0;
        QTest::newRow("end before start colours nothing") << QStringList{"2024-03-05 2024-03-03 0%"} << d0 << d0 << 32
                                                          << QList<int>{} << qint64(-1) << 0;
        // 2024-03-01 to 2024-04-30 is 60 days on, so the task's columns run 0..60. The empty cell
        // list with colour 1 is widened by chart() to every column.
        QTest::newRow("60 days on makes 61 columns") << QStringList{"2024-03-01 2024-04-30 0%"} << d0 << d0 << 61
                                                     << QList<int>() << qint64(1) << 0;
        // The task starts 10 days before today (2024-02-20 plus 10 days is 2024-03-01, February
        // having 29 days), so the chart starts on the task's first day and today lands in column
        // 10.
        QTest::newRow("earlier start moves the first day") << QStringList{"2024-02-20 2024-02-21 100%"} << d0
                                                           << QDate(2024, 2, 20) << 32 << QList<int>{0, 1}
                                                           << qint64(3) << 10;
    }
    void chart()
    {
        QFETCH(QStringList, rows);
        QFETCH(QDate, today);
        QFETCH(QDate, first);
        QFETCH(int, days);
        QFETCH(QList<int>, row0Cells);
        QFETCH(qint64, colour);
        QFETCH(int, todayColumn);
        const GanttChart g = FillGanttGrid(tasks(rows), kColours, today);
        QCOMPARE(g.first, first);
        QCOMPARE(g.days, days);
        QCOMPARE(g.rowCount(), rows.size());
        QCOMPARE(g.columnOf(today), todayColumn);
        if (rows.isEmpty())
            return;
        if (row0Cells.isEmpty() && colour >= 0) // a long span: every column
            for (int c = 0; c < days; ++c)
                row0Cells << c;
        // Every column of the first task is checked, so each column outside the expected list must
        // stay uncoloured (-1).
        for (int c = 0; c < g.days; ++c)
            QCOMPARE(g.cellColour(0, c), row0Cells.contains(c) ? colour : qint64(-1));
    }

    void header_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<qint64>("colour");
        // The header shows the day of the month in two digits, the first of a month shows the
        // month with 月 in bold, and weekend days take colour 4 whatever their text.
        QTest::newRow("weekday") << QDate(2024, 9, 3) << "03" << false << qint64(-1);
        QTest::newRow("Saturday") << QDate(2024, 9, 7) << "07" << false << qint64(4);
        QTest::newRow("first of month on a Sunday") << QDate(2024, 9, 1) << "9月" << true << qint64(4);
        QTest::newRow("first of month on a weekday") << QDate(2024, 10, 1) << "10月" << true << qint64(-1);
    }
    void header()
    {
        QFETCH(QDate, day);
        QFETCH(QString, text);
        QFETCH(bool, bold);
        QFETCH(qint64, colour);
        // The chart starts on 2024-09-01 with 32 days, so each day asked for, up to 2024-10-01 in
        // column 30, has a column.
        const GanttChart g = FillGanttGrid(tasks({}), kColours, QDate(2024, 9, 1));
        const int c = g.columnOf(day);
        QVERIFY(c >= 0);
        QCOMPARE(g.headerText(c), text);
        QCOMPARE(g.headerBold(c), bold);
        QCOMPARE(g.headerColour(c), colour);
    }

    // A state change recolours the chart on the next build; the clock
    // passing a task's end moves nothing but the today column.
    void rebuildFollowsStateAndClock()
    {
        TaskSheet s = tasks({"2024-03-01 2024-03-03 0%"});
        GanttChart g = FillGanttGrid(s, kColours, QDate(2024, 3, 1));
        QCOMPARE(g.cellColour(0, 1), qint64(1));
        s.setCell(0, "Stu", "100%");
        g = FillGanttGrid(s, kColours, QDate(2024, 3, 1));
        QCOMPARE(g.cellColour(0, 1), qint64(3));
        // The task fixes the first day at 03-01, so 03-05 is column 4; column 2 (03-03) keeps the
        // finished colour though today is past the task's end.
        g = FillGanttGrid(s, kColours, QDate(2024, 3, 5));
        QCOMPARE(g.columnOf(QDate(2024, 3, 5)), 4);
        QCOMPARE(g.cellColour(0, 2), qint64(3));
    }
};

QTEST_GUILESS_MAIN(TestGantt)
#include "tst_gantt.moc"
