// Colouring and bolding cells of a grid over a range.
#include "common/gridcells.h"

#include <QSet>
#include <QTableWidget>
#include <QtTest>

using namespace mosvel;

// Checks range colouring and bolding on a RecordGrid, and row colouring on a plain QTableWidget.
class TestGridCells : public QObject {
    Q_OBJECT
private slots:
    void colorRange_data()
    {
        QTest::addColumn<int>("r1");
        QTest::addColumn<int>("c1");
        QTest::addColumn<int>("r2");
        QTest::addColumn<int>("c2");
        QTest::addColumn<int>("count");
        QTest::newRow("one cell") << 2 << 3 << 2 << 3 << 1;
        // Rows 1 to 3 × columns 0 to 2 give 9 cells.
        QTest::newRow("block") << 1 << 0 << 3 << 2 << 9;
        // Bounds are not swapped when reversed: a start past the end colours no cell at all.
        QTest::newRow("rows reversed: nothing") << 3 << 0 << 1 << 2 << 0;
        QTest::newRow("columns reversed: nothing") << 1 << 4 << 3 << 2 << 0;
    }
    void colorRange()
    {
        QFETCH(int, r1);
        QFETCH(int, c1);
        QFETCH(int, r2);
        QFETCH(int, c2);
        QFETCH(int, count);
        RecordGrid grid;
        grid.setCols(6);
        grid.setRows(6);
        // Row 0 is the fixed header, so the check loop below starts at row 1. -1 is what an
        // uncoloured cell reports.
        grid.setFixedRows(1);
        ColorGridRange(&grid, r1, c1, r2, c2, 0x0000FF);
        int coloured = 0;
        for (int r = 1; r < grid.Rows(); ++r)
            for (int c = 0; c < grid.Cols(); ++c) {
                const bool inside = r >= r1 && r <= r2 && c >= c1 && c <= c2;
                QCOMPARE(grid.CellBackColorAt(r, c), inside ? qint64(0x0000FF) : qint64(-1));
                coloured += inside;
            }
        QCOMPARE(coloured, count);
        if (count > 0) {
            // The cell setter leaves the last cell it touched current.
            QCOMPARE(grid.Row(), r2);
            QCOMPARE(grid.Col(), c2);
        }

        // A program's own setter receives exactly the same cells.
        QSet<QPair<int, int>> seen;
        // Given a setter, the range passes each cell to it with the colour. The set counts
        // distinct cells, so the count must match the built-in path exactly.
        ColorGridRange(&grid, r1, c1, r2, c2, 0x00FF00,
                       [&](RecordGrid *, int r, int c, qint64 v) {
                           QCOMPARE(v, qint64(0x00FF00));
                           seen.insert({r, c});
                       });
        QCOMPARE(seen.size(), count);
    }

    void boldCells()
    {
        RecordGrid grid;
        grid.setCols(3);
        grid.setRows(3);
        grid.setFixedRows(1);
        grid.setTextMatrix(0, 1, "3月");
        // Bolding a cell in fixed row 0 bolds that column's horizontal header (column 1 only, not
        // column 0). Bolding a body cell sets its font and leaves its row current.
        BoldGridCell(&grid, 0, 1);
        BoldGridCell(&grid, 2, 2);
        QVERIFY(grid.model()->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
        QVERIFY(!grid.model()->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
        QVERIFY(grid.CellFontBoldAt(2, 2));
        QCOMPARE(grid.Row(), 2);
    }

    void colorGridRow()
    {
        // The table starts with no items. ColorGridRow creates items only in the row it colours,
        // so row 1 stays empty, and it leaves the last column of that row current.
        QTableWidget grid(4, 3);
        ColorGridRow(&grid, 2, Qt::red);
        for (int c = 0; c < 3; ++c)
            QCOMPARE(grid.item(2, c)->foreground().color(), QColor(Qt::red));
        QCOMPARE(grid.currentRow(), 2);
        QCOMPARE(grid.currentColumn(), 2);
        QVERIFY(!grid.item(1, 0));
    }
};

QTEST_MAIN(TestGridCells)
#include "tst_gridcells.moc"
