/*
 * Helpers that colour or embolden single cells of a RecordGrid or a QTableWidget, each first
 * checking that the cell lies inside the grid. ColorGridRange walks a rectangle through ColorRange
 * and hands each cell to a setter, which is ShadeGridCell unless the caller passes another.
 */
#include "common/gridcells.h"

#include <QTableWidget>

namespace mosvel {

void ShadeGridCell(RecordGrid *grid, int row, int col, qint64 colour)
{
    if (!grid || row < 0 || col < 0 || row >= grid->Rows() || col >= grid->Cols())
        return;
    // setCellBackColor takes no coordinates, so the cell is chosen by making it the current one
    // first.
    grid->setRow(row);
    grid->setCol(col);
    grid->setCellBackColor(colour);
}

void BoldGridCell(RecordGrid *grid, int row, int col)
{
    if (!grid || row < 0 || col < 0 || row >= grid->Rows() || col >= grid->Cols())
        return;
    grid->setRow(row);
    grid->setCol(col);
    // On the title row this makes the title bold.
    grid->setCellFontBoldAt(row, col, true);
}

void ColorRange(int r1, int c1, int r2, int c2, qint64 colour, const CellSetter &setter)
{
    if (!setter)
        return;
    // ColorRange does no bounds checks of its own; with the default setter, cells outside the grid
    // are skipped by ShadeGridCell's check.
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c)
            setter(r, c, colour);
}

void ColorGridRange(RecordGrid *grid, int r1, int c1, int r2, int c2, qint64 colour,
                    const GridCellSetter &setter)
{
    if (!grid || !setter)
        return;
    ColorRange(r1, c1, r2, c2, colour, [&](int r, int c, qint64 v) { setter(grid, r, c, v); });
}

void ColorGridCell(QTableWidget *grid, int row, int col, const QColor &colour)
{
    if (!grid || row < 0 || col < 0 || row >= grid->rowCount() || col >= grid->columnCount())
        return;
    grid->setCurrentCell(row, col);
    QTableWidgetItem *item = grid->item(row, col);
    // A cell that was never written has no item, so one is created and given to the grid before
    // its text colour can be set.
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, col, item);
    }
    item->setForeground(colour);
}

void ColorGridRow(QTableWidget *grid, int row, const QColor &colour)
{
    if (!grid)
        return;
    for (int c = 0; c < grid->columnCount(); ++c)
        ColorGridCell(grid, row, c, colour);
}

} // namespace mosvel
