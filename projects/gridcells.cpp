/*
 * Colours or bolds single RecordGrid cells addressed by grid row, where rows below FixedRows are
 * the header. It also walks a rectangle of cells through a caller's setter. The grid helpers move
 * the current cell to the target first, and do nothing for a null grid or a cell outside it.
 */
#include "projects/gridcells.h"

namespace projects {

void ShadeGridCell(mosvel::RecordGrid *grid, int row, int col, qint64 colour)
{
    if (!grid || row < 0 || col < 0 || row >= grid->Rows() || col >= grid->Cols())
        return;
    grid->setRow(row);
    grid->setCol(col);
    grid->setCellBackColor(colour);
}

void BoldGridCell(mosvel::RecordGrid *grid, int row, int col)
{
    if (!grid || row < 0 || col < 0 || row >= grid->Rows() || col >= grid->Cols())
        return;
    grid->setRow(row);
    grid->setCol(col);
    if (row < grid->FixedRows()) {
        // The title row is the grid's header; its cells are header items.
        if (QTableWidgetItem *hi = grid->horizontalHeaderItem(col)) {
            QFont f = hi->font();
            f.setBold(true);
            hi->setFont(f);
        }
        return;
    }
    // With two fixed rows, grid row 5 is item row 3. An empty cell gets a new item so it can carry
    // the font.
    QTableWidgetItem *item = grid->item(row - grid->FixedRows(), col);
    if (!item) {
        item = new QTableWidgetItem();
        grid->setItem(row - grid->FixedRows(), col, item);
    }
    QFont f = item->font();
    f.setBold(true);
    item->setFont(f);
}

void ColorRange(int r1, int c1, int r2, int c2, qint64 colour, const CellSetter &setter)
{
    // Both ends are inclusive, so rows 1 to 3 by column 2 to 2 sets three cells; an end below its
    // start sets none.
    if (!setter)
        return;
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c)
            setter(r, c, colour);
}

void ColorGridRange(mosvel::RecordGrid *grid, int r1, int c1, int r2, int c2, qint64 colour,
                    const GridCellSetter &setter)
{
    if (!grid || !setter)
        return;
    ColorRange(r1, c1, r2, c2, colour, [&](int r, int c, qint64 v) { setter(grid, r, c, v); });
}

} // namespace projects
