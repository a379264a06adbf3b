#pragma once
// Colouring cells of a grid over a range, with the cell setter the calling
// program chooses.
//
// Usage:
//   mosvel::ColorGridRange(grid, r1, c1, r2, c2, bgr);                      // back colours
//   mosvel::ColorGridRange(grid, r1, c1, r2, c2, bgr, myTextColourSetter);  // any setter
//   mosvel::ColorRange(r1, c1, r2, c2, bgr, [&](int r, int c, qint64 v) { ... }); // no grid
#include "common/grid.h"

#include <QColor>

#include <functional>

class QTableWidget;

namespace mosvel {

// Sets one cell of a grid to a colour number (&HBBGGRR).
using GridCellSetter = std::function<void(RecordGrid *grid, int row, int col, qint64 colour)>;
// Sets one cell of anything laid out in rows and columns.
using CellSetter = std::function<void(int row, int col, qint64 colour)>;

// Makes (row, col) the current cell and gives it the back colour.
void ShadeGridCell(RecordGrid *grid, int row, int col, qint64 colour);
// Makes (row, col) the current cell and sets its font bold.
void BoldGridCell(RecordGrid *grid, int row, int col);

// Calls the setter for every cell of rows r1..r2 and columns c1..c2; an
// empty range (r1 > r2 or c1 > c2) sets nothing.
void ColorRange(int r1, int c1, int r2, int c2, qint64 colour, const CellSetter &setter);
void ColorGridRange(RecordGrid *grid, int r1, int c1, int r2, int c2, qint64 colour,
                    const GridCellSetter &setter = ShadeGridCell);

// Text colour of one cell / every cell of one row; the grid's current cell
// ends on the last cell coloured.
void ColorGridCell(QTableWidget *grid, int row, int col, const QColor &colour);
void ColorGridRow(QTableWidget *grid, int row, const QColor &colour);

} // namespace mosvel
