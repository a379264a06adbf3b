#pragma once
#include "common/grid.h"

#include <QString>
#include <QStringList>

namespace finance {

// Binds the suite's list procedures (deletion, table tests) to the
// bookkeeping file named by entry 51; called whenever that entry changes.
void BindFinanceDb();

// Two fixed rows (field names hidden, titles) and two fixed columns (ID,
// "序号"); the Tag names the table.
void SetupGridColumns(mosvel::RecordGrid *grid, const QStringList &names, const QStringList &titles);
// Replaces the data rows by the records of the grid's table. Amounts show
// as money texts, dates as "yyyy.MM.dd"; a column "table:field:shown" looks
// the shown field up by the record's ID field; "Color" colours the cell.
// order: fields of the table with ASC/DESC, joined by ",". Fits the columns.
// Returns the number of records, or -1 when the query failed.
int FillGridFromTag(QWidget *form, mosvel::RecordGrid *grid, const mosvel::GridFilter &filter,
                    const QString &order);
// The record rows first..last (either order) the user can see go from the
// grid and the table, after "您确定要删除第…至第…行？" when ask is true; rows
// a search hid stay.
bool DeleteRowsWithRecords(mosvel::RecordGrid *grid, int first, int last, bool ask);

// The search display: rows holding the text turn blue, the others are
// hidden. The selected column only, when its whole data range is selected.
void ShowSearchResults(mosvel::RecordGrid *grid, const QString &text);
void ClearSearchDisplay(mosvel::RecordGrid *grid);
// True while a search result is on display.
bool SearchShown(const mosvel::RecordGrid *grid);

// The grid's amount columns (by the field names in row 0), which an export
// writes into a workbook as numbers.
QList<int> MoneyColumns(const mosvel::RecordGrid *grid);
// Column widths under HKCU\VeDar\Parameter\<key>, joined by "〕〔". Only a
// grid marked filled stores its widths (FillGridFromTag marks it); restored
// widths are widened where the grid's texts need more.
void MarkGridFilled(mosvel::RecordGrid *grid);
void SaveRegistryWidths(mosvel::RecordGrid *grid, const QString &key);
bool RestoreRegistryWidths(mosvel::RecordGrid *grid, const QString &key);
QString RegistryWidthText(const QString &key);

// Mouse-down on a grid: sorts by the clicked title, refits over the fixed
// columns; the running numbers follow the new order.
void SortOnHeaderClick(QWidget *form, mosvel::RecordGrid *grid, double x, double y);

// Gives every cell of a row this text colour (&HBBGGRR).
void ColorRowText(mosvel::RecordGrid *grid, int row, qint64 bgr);

} // namespace finance
