#pragma once
#include "common/database.h"

#include <functional>
#include <optional>

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QPointer>
#include <QTableView>
#include <QVariant>

namespace mosvel {

class GridModel;

// Cell alignment codes of the list grids (stored with layouts and read by
// the sort: 4 and above sorts as numbers).
enum GridAlignment {
    flexAlignLeftTop = 0,
    flexAlignLeftCenter = 1,
    flexAlignLeftBottom = 2,
    flexAlignCenterTop = 3,
    flexAlignCenterCenter = 4,
    flexAlignCenterBottom = 5,
    flexAlignRightTop = 6,
    flexAlignRightCenter = 7,
    flexAlignRightBottom = 8,
    flexAlignGeneral = 9,
};

// Sort codes for RecordGrid::Sort.
enum GridSort {
    flexSortNone = 0,
    flexSortGenericAscending = 1,
    flexSortGenericDescending = 2,
    flexSortNumericAscending = 3,
    flexSortNumericDescending = 4,
    flexSortStringNoCaseAscending = 5,
    flexSortStringNoCaseDescending = 6,
    flexSortStringAscending = 7,
    flexSortStringDescending = 8,
};

// Shift state bits passed with mouse events.
enum GridShift { ShiftMask = 1, CtrlMask = 2, AltMask = 4 };
// Mouse buttons passed with mouse events.
enum GridButton { LeftButton = 1, RightButton = 2, MiddleButton = 4 };

// Holds a grid's repaints while it is reshaped, filled or fitted, then gives
// the grid back the repaint state it had of its own. A parent may have
// repaints off for a moment (a stacked page in its switch): that state is
// the parent's, and writing it back into the grid would keep the grid from
// painting for good.
class GridRepaintHold {
public:
    explicit GridRepaintHold(QWidget *grid);
    ~GridRepaintHold();
    GridRepaintHold(const GridRepaintHold &) = delete;
    GridRepaintHold &operator=(const GridRepaintHold &) = delete;
private:
    QWidget *m_grid;
    bool m_wasHeld;
};

// The record-list grid of every list window. Rows and columns are numbered
// as the list procedures expect: the first FixedRows rows are fixed (row 0
// holds field names at height 0, the last fixed row holds the titles shown
// as the header), data rows follow; column 0 holds the record ID (width 0),
// column 1 the running number "序号". Geometry is in twips (15 per pixel).
// Points (x, y) are measured in twips from the top-left corner of the grid's
// contents (the header's top-left corner, inside the frame).
class RecordGrid : public QTableView {
    Q_OBJECT
public:
    enum class Selection { Free, ByRow, ByColumn };

    explicit RecordGrid(QWidget *parent = nullptr);
    ~RecordGrid() override;

    // Shape.
    int Rows() const;
    void setRows(int rows);
    int Cols() const;
    void setCols(int cols);
    int FixedRows() const { return m_fixedRows; }
    void setFixedRows(int rows);
    int FixedCols() const { return m_fixedCols; }
    void setFixedCols(int cols);

    // Texts by grid row and column ("" outside the grid).
    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString &text);
    // A cell's text in place, for reading many cells fast: valid until the
    // grid changes.
    QStringView TextView(int row, int col) const;
    // Every cell of a row in place, Cols() views into cells (same validity).
    void TextViews(int row, QStringView *cells) const;
    // Text of the current cell (Row, Col).
    QString Text() const { return TextMatrix(Row(), Col()); }
    void setText(const QString &text) { setTextMatrix(Row(), Col(), text); }

    // Widths and heights in twips. A width of 0 hides the column.
    int ColWidth(int col) const;
    void setColWidth(int col, int twips);
    int RowHeight(int row) const;
    void setRowHeight(int row, int twips);
    // Alignment codes (GridAlignment); every column starts left-aligned (0).
    int ColAlignment(int col) const;
    void setColAlignment(int col, int alignment);

    // Current cell and selection corner (grid numbering).
    int Row() const { return m_row; }
    void setRow(int row);
    int Col() const { return m_col; }
    void setCol(int col);
    int RowSel() const { return m_rowSel; }
    void setRowSel(int row);
    int ColSel() const { return m_colSel; }
    void setColSel(int col);
    // First data row / first non-fixed column in view.
    int TopRow() const;
    void setTopRow(int row);
    int LeftCol() const;
    void setLeftCol(int col);
    void setGridSelection(Selection mode);
    Selection gridSelection() const { return m_selection; }

    // The table the grid shows, or a whole SELECT text (it then holds a blank).
    QString Tag() const { return m_tag; }
    void setTag(const QString &tag) { m_tag = tag; }

    // Back colour (&HBBGGRR) of the current cell, or of any cell; -1 = none set.
    qint64 CellBackColor() const { return CellBackColorAt(m_row, m_col); }
    void setCellBackColor(qint64 bgr) { setCellBackColorAt(m_row, m_col, bgr); }
    qint64 CellBackColorAt(int row, int col) const;
    void setCellBackColorAt(int row, int col, qint64 bgr);

    // Text colour and tooltip of any cell (data rows); an invalid colour or
    // an empty tip clears it.
    QColor CellForeColorAt(int row, int col) const;
    void setCellForeColorAt(int row, int col, const QColor &colour);
    void setCellToolTipAt(int row, int col, const QString &tip);
    // Bold text of any cell; on the title row it makes that title bold.
    bool CellFontBoldAt(int row, int col) const;
    void setCellFontBoldAt(int row, int col, bool bold);
    // The face a data cell is drawn in (the grid's own unless one was set),
    // a face of its own, and an alignment of its own over its column's.
    QFont CellFontAt(int row, int col) const;
    void setCellFontAt(int row, int col, const QFont &font);
    void setCellAlignmentAt(int row, int col, Qt::Alignment alignment);

    // Data rows and columns as the view counts them (no fixed rows), and the
    // view's current cell in the same numbering (-1 when there is none).
    int rowCount() const;
    int columnCount() const;
    int currentRow() const;
    int currentColumn() const;

    // Size of the grid and its font.
    int Width() const;  // twips
    int Height() const; // twips
    double FontSize() const;

    // Sorts the data rows by the columns Col … ColSel (GridSort code).
    void Sort(int how);

    // Fast filling: make room for n data rows after the fixed ones, then
    // write cells; the view repaints once in endBulkUpdate.
    void beginBulkUpdate();
    void endBulkUpdate();

    // Width in twips of the fixed columns, which stay in place while the
    // other columns scroll.
    int FixedWidth() const;

    // Point of a grid position in the widget's own pixel coordinates.
    QPoint gridPointToWidget(double xTwips, double yTwips) const;

    // A fit asked for while the grid was hidden is done again once it shows,
    // when its real width is known; stored widths cancel it.
    void setPendingFit(QWidget *form, int fromRow);
    void clearPendingFit();

signals:
    // Mouse press anywhere on the grid (titles included), before the grid
    // moves its current cell. button/shift: GridButton / GridShift bits.
    void MouseDown(int button, int shift, double x, double y);
    void DblClick();
    // The current cell changed (by the user or by code).
    void RowColChange();
    // A data cell's text changed, by an edit in place or by code (view
    // numbering: data rows from 0). Not raised inside a bulk update.
    void cellChanged(int row, int col);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class RecordGridDelegate;
    void reshape(int rows, int fixedRows);
    void refreshHeader();
    void applySelection();
    void onCurrentChanged(int row, int col);
    void onSelectionChanged();
    void notifyRowColChange();
    void syncFrozenColumns();
    void placeFrozenView();
    void applyColumnWidth(int col);
    // Shows a data row at a height in pixels, 0 hiding it (both views).
    void placeRowHeight(int row, int pixels);
    int dataRow(int row) const { return row - m_fixedRows; }

    int m_fixedRows = 0;
    int m_fixedCols = 0;
    QList<QStringList> m_fixed;     // texts of fixed rows, the last one is the header
    QList<int> m_fixedHeights;      // twips; -1 = natural
    QList<int> m_colTwips;          // twips as set, -1 = natural
    QList<int> m_alignment;
    QString m_tag;
    int m_row = 0, m_col = 0, m_rowSel = 0, m_colSel = 0;
    Selection m_selection = Selection::Free;
    bool m_syncing = false;
    bool m_bulk = false;
    std::optional<GridRepaintHold> m_bulkHold;
    int m_notifiedRow = -1, m_notifiedCol = -1;
    QTableView *m_frozen = nullptr; // the fixed columns, laid over the left edge
    int m_pendingFitRow = -1;
    QPointer<QWidget> m_pendingFitForm;
    GridModel *m_model = nullptr;
};

// The row limit of a fill: about 350000 cells.
int GridRowLimit(int cols);

// Column layout of a table: names "ID", "" and titles "ID", "序号", then one
// entry per stored layout item (shown items only when shownOnly).
void LoadFieldLayout(const QString &table, QStringList &names, QStringList &titles, bool shownOnly);
// Shapes the grid: field-name row, title row, no data rows.
void SetGridHeaders(RecordGrid *grid, const QStringList &names, const QStringList &titles);

// A filter for FillGrid: an SQL condition written in code with "?" where
// values go, and the values. Texts typed by the user only ever travel in
// values.
struct GridFilter {
    GridFilter() = default;
    GridFilter(const QString &condition, const QVariantList &values = {})
        : text(condition), values(values) {}
    GridFilter(const char *condition) : text(QString::fromUtf8(condition)) {}
    QString text;
    QVariantList values;
};

// Replaces the data rows by the records of the grid's Tag (a table name,
// or a whole SELECT text), filtered and ordered. order: field names of the
// table, each optionally followed by ASC or DESC, joined by ","; anything
// else is refused. rowCap >= 0 adds at most that many rows. rowLimit is
// how many rows the grid may show before it says the rest are left out;
// -1 takes the grid's own limit for its columns (GridRowLimit). Returns
// "shown/total", or "" when the table does not exist or the query fails.
QString FillGrid(RecordGrid *grid, const GridFilter &filter = GridFilter(), const QString &order = QString(),
                 bool dateOnly = false, int rowCap = -1, int rowLimit = -1);
// Counts the table's records that pass the filter: one row, one value.
platform::sql::Result CountRecords(const DbBinding &binding, const QString &table, const GridFilter &filter);
// Replaces the grid's data rows by a query's rows as they are read, at most
// `rows` of them: fillRow(record, index) fills the empty data row `index`
// (0 is the first row below the fixed ones). The grid is sized for `rows`
// first and ends with as many data rows as were read (records another
// program removed since they were counted leave no empty rows), or none
// when the read fails; the failure's message is shown. Returns the read's
// result (ok, column kinds) and how many rows were read.
struct StreamedRows {
    platform::sql::Result result;
    int read = 0;
};
StreamedRows StreamRecordsIntoGrid(RecordGrid *grid, const DbBinding &binding, const QString &sql,
                                   const QVariantList &params, int rows,
                                   const std::function<void(const platform::sql::RowView &, int)> &fillRow);
// Writes one cell by the value's type (the column "Cor" gets a back colour).
void SetGridCell(RecordGrid *grid, int row, int col, const QVariant &value, bool dateOnly);
// SetGridCell with a field of the row a query stands on.
void SetGridCellFromRecord(RecordGrid *grid, int row, int col, const platform::sql::RowView &record, int field,
                           bool dateOnly);

// A column shown through another table: "keyField:table:tableKey:resultField".
struct LookupColumnSpec {
    bool valid = false;
    QString recordField, table, tableKey, resultField;
};
LookupColumnSpec ParseLookupColumn(const QString &columnName);
// The value the column shows for the current record of rs ("" when the name
// is malformed or nothing matches).
QVariant LookupColumn(const QString &columnName, const Recordset &rs);

// Fits every column to its texts from fromRow on (and its title).
void AutoFormatGrid(QWidget *form, RecordGrid *grid, int fromRow);
// Widens each column narrower than its data texts (rows from fromRow on, at
// least the first data row) and then its title need, as AutoFormatGrid
// measures them; wider columns and columns without data keep their width.
// Columns left of the running number (the record ID) get width 0.
void WidenColumnsToTexts(QWidget *form, RecordGrid *grid, int fromRow);
// Rewrites one data row from its record (found by the ID in column 0).
void RefreshGridRow(RecordGrid *grid, int row);

// Column widths under a "列宽：…" key of 参数. Restored widths are widened
// where the grid's texts need more (WidenColumnsToTexts).
void SaveColumnWidths(RecordGrid *grid, const QString &key);
bool RestoreColumnWidths(RecordGrid *grid, const QString &key);

// Mouse-down on the title rows: refit over the fixed columns, sort elsewhere.
void GridHeaderClick(QWidget *form, RecordGrid *grid, double x, double y, int markCols = 0);
// Sorts by the column (numbers when its alignment is 4 or more), toggling
// the title's "△"/"▽" mark, and renumbers.
void SortGridByColumn(RecordGrid *grid, int col);
void RenumberGridRows(RecordGrid *grid);
// Selects the next row holding the key word (wrapping); tells when none does.
bool FindNextInGrid(RecordGrid *grid, const QString &key);
void SelectGridRow(RecordGrid *grid, int row);
// First row from start (negative = 0) whose cell in col equals text; -1 if none.
int FindGridRow(RecordGrid *grid, int col, int start, const QString &text);
// Exchanges the texts of two data rows, except in column keep.
void SwapGridRows(RecordGrid *grid, int row1, int row2, int keep);
// Mouse-down in mark columns; true after a title-row or single-choice change.
bool CheckMarkClick(RecordGrid *grid, int shift, double x, double y, bool allowMany, int markCols);
QString ToggleMarkText(const QString &text);
// Cell under a point (row = Rows / col = Cols when below / right of the last).
void HitTestCell(RecordGrid *grid, double x, double y, int &row, int &col);
// Twips offset of a cell's top-left corner as the grid shows it.
void CellPosition(RecordGrid *grid, int row, int col, int &x, int &y);
// The data rows first … last (either order) the user can see, top down:
// rows a search hid inside a selection are not part of it.
QList<int> VisibleRowsBetween(const RecordGrid *grid, int first, int last);
// Rows as the user counts them (running positions from 1), consecutive ones
// as runs: {first, last} pairs, top down.
QList<QPair<int, int>> RowRuns(const RecordGrid *grid, const QList<int> &rows);
// Deletes the records of the rows first … last (either order) the user can
// see from the Tag's table in one transaction, then those rows from the
// grid; rows a search hid stay. Asks first when ask is true, naming the rows.
// A failed deletion is reported, keeps every row and returns false.
bool DeleteGridRows(RecordGrid *grid, int first, int last, bool ask = true, const QString &text = QString(),
                    bool closeProgress = true);

} // namespace mosvel
