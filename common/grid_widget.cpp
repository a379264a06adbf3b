// The record-list grid widget: grid numbering over a table view of the
// compact row model, whose header shows the last fixed row.
#include "common/grid.h"
#include "common/gridmodel.h"

#include "common/helpers.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <QStringEncoder>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <utility>

namespace mosvel {

// Draws cells with their column's alignment, and the fixed columns in the
// colour of the title row.
class RecordGridDelegate : public QStyledItemDelegate {
public:
    explicit RecordGridDelegate(RecordGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const int col = index.column();
        const int code = m_grid->m_alignment.value(col, 0);
        Qt::Alignment h = Qt::AlignLeft;
        if (code >= flexAlignCenterTop && code <= flexAlignCenterBottom)
            h = Qt::AlignHCenter;
        else if (code >= flexAlignRightTop && code <= flexAlignRightBottom)
            h = Qt::AlignRight;
        // Rows are one line high: the text sits in the middle whatever the code.
        option->displayAlignment = h | Qt::AlignVCenter;
        // A cell aligned on its own keeps its alignment.
        const QVariant own = index.data(Qt::TextAlignmentRole);
        if (own.isValid())
            option->displayAlignment = Qt::Alignment(own.toInt());
        if (col < m_grid->m_fixedCols && !index.data(Qt::BackgroundRole).isValid()) {
            option->backgroundBrush = m_grid->palette().brush(QPalette::Button);
            option->state &= ~QStyle::State_Selected;
        }
    }

private:
    RecordGrid *m_grid;
};

namespace {

// The view of the fixed columns, laid over the grid's left edge. Each view
// works its row offset out from its own scroll bar, and the two part: at the
// end of the list the grid shows its last row whole at the bottom (an offset
// that is no row's top), and rows added and scrolled to in one go reach the
// grid before this view has laid them out. So after any scroll or layout of
// either, this view takes the grid's offset as it stands.
class FixedColumnsView : public QTableView {
public:
    explicit FixedColumnsView(QTableView *grid) : QTableView(grid), m_grid(grid) {}

    void followGrid()
    {
        const int offset = m_grid->verticalHeader()->offset();
        if (verticalHeader()->offset() == offset)
            return;
        verticalHeader()->setOffset(offset);
        viewport()->update();
    }

protected:
    void scrollContentsBy(int dx, int dy) override
    {
        QTableView::scrollContentsBy(dx, dy);
        followGrid();
    }
    void updateGeometries() override
    {
        QTableView::updateGeometries();
        followGrid();
    }

private:
    QTableView *m_grid;
};

} // namespace

RecordGrid::RecordGrid(QWidget *parent) : QTableView(parent)
{
    m_model = new GridModel(this);
    setModel(m_model);
    // Only a change of one cell raises cellChanged; ranges that cover several cells do not. The
    // model's signals are blocked during a bulk update or a sort, so neither raises it.
    connect(m_model, &GridModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        if (from == to)
            emit cellChanged(from.row(), from.column());
    });
    setItemDelegate(new RecordGridDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    // A data row is the font's line height plus 8 pixels. The frozen view copies this value so
    // that rows in both views line up.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView *h = horizontalHeader();
    h->setMinimumSectionSize(1);
    // A column starts 960 twips wide, which is 64 pixels at 15 twips per pixel. applyColumnWidth
    // also falls back to this width for a column whose stored width is negative.
    h->setDefaultSectionSize(TwipsToPixels(960));
    // The header takes no clicks of its own. Presses on it reach the form only as MouseDown
    // through eventFilter, and GridHeaderClick then refits or sorts.
    h->setSectionsClickable(false);
    h->setHighlightSections(false);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    h->setStretchLastSection(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    setSortingEnabled(false);
    setAlternatingRowColors(false);
    setShowGrid(true);
    // The grid watches presses on its own viewport and on its header, and later on both viewports
    // of the frozen view. This is how MouseDown and DblClick are raised for every part of the
    // grid.
    viewport()->installEventFilter(this);
    h->viewport()->installEventFilter(this);

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) {
                onCurrentChanged(current.isValid() ? current.row() : -1, current.column());
            });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { onSelectionChanged(); });
    // Widths dragged by the user are stored as twips. applyColumnWidth sets m_syncing while code
    // sets a width, so a width given in twips is not overwritten by its whole-pixel value
    // multiplied by 15. Resizing a fixed column also resizes the overlay.
    connect(h, &QHeaderView::sectionResized, this, [this](int col, int, int newSize) {
        if (!m_syncing && col < m_colTwips.size())
            m_colTwips[col] = newSize == 0 ? 0 : PixelsToTwips(newSize);
        if (col < m_fixedCols)
            syncFrozenColumns();
    });

    // The fixed columns stay at the left edge while the others scroll: a
    // second view of the same cells lies over them.
    m_frozen = new FixedColumnsView(this);
    m_frozen->setObjectName(QStringLiteral("FixedColumns"));
    // The frozen view shares the model, the selection model and the delegate with the grid. Its
    // cells are the same cells, so a click or a selection in either view shows in both.
    m_frozen->setModel(model());
    m_frozen->setSelectionModel(selectionModel());
    m_frozen->setItemDelegate(itemDelegate());
    // The frozen view takes no focus, so keys always go to the grid.
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->setFrameShape(QFrame::NoFrame);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_frozen->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_frozen->setWordWrap(false);
    m_frozen->verticalHeader()->hide();
    m_frozen->verticalHeader()->setMinimumSectionSize(1);
    m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    m_frozen->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView *fh = m_frozen->horizontalHeader();
    fh->setMinimumSectionSize(1);
    fh->setSectionsClickable(false);
    fh->setHighlightSections(false);
    fh->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fh->setSectionResizeMode(QHeaderView::Fixed);
    // The grid's viewport is put below the frozen view, so the fixed columns are drawn over the
    // left edge of the scrolling cells.
    viewport()->stackUnder(m_frozen);
    m_frozen->viewport()->installEventFilter(this);
    fh->viewport()->installEventFilter(this);
    // The two vertical scroll bars drive each other. QScrollBar only emits valueChanged when the
    // value really changes, so the echo stops after one step.
    connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(), &QScrollBar::setValue);
    // A new grid has two rows and two columns, one of each fixed.
    reshape(2, 1);
    setCols(2);
    setFixedCols(1);
}

RecordGrid::~RecordGrid()
{
    // The frozen view's widgets pass through eventFilter while they are torn
    // down; by then the view is only half an object and must not be asked.
    delete std::exchange(m_frozen, nullptr);
}

// The sum is in twips. Hidden columns add 0, because ColWidth reports 0 for them.
int RecordGrid::FixedWidth() const
{
    int w = 0;
    for (int c = 0; c < m_fixedCols; ++c)
        w += ColWidth(c);
    return w;
}

// Every column that is not fixed, and every fixed column the grid hides, is hidden in the frozen
// view. Each fixed column that is shown gets the grid's pixel width, then the overlay is placed
// again.
void RecordGrid::syncFrozenColumns()
{
    if (!m_frozen)
        return;
    for (int c = 0; c < columnCount(); ++c) {
        const bool shown = c < m_fixedCols && !isColumnHidden(c);
        m_frozen->setColumnHidden(c, !shown);
        if (shown)
            m_frozen->setColumnWidth(c, columnWidth(c));
    }
    placeFrozenView();
}

// The overlay is as wide as the shown fixed columns together. It is hidden when that width is 0,
// or when there is neither a data row nor a header. Otherwise it covers the header and the
// viewport, inside the frame, and is never wider than the viewport.
void RecordGrid::placeFrozenView()
{
    if (!m_frozen)
        return;
    int w = 0;
    for (int c = 0; c < m_fixedCols && c < columnCount(); ++c)
        w += isColumnHidden(c) ? 0 : columnWidth(c);
    if (w == 0 || rowCount() + (horizontalHeader()->isVisible() ? 1 : 0) == 0) {
        m_frozen->hide();
        return;
    }
    QHeaderView *h = horizontalHeader();
    m_frozen->horizontalHeader()->setVisible(h->isVisible());
    if (h->isVisible())
        m_frozen->horizontalHeader()->setFixedHeight(h->height());
    const int top = h->isVisible() ? h->height() : 0;
    m_frozen->setGeometry(frameWidth(), frameWidth(), std::min(w, viewport()->width()), viewport()->height() + top);
    // The new geometry can lose the frozen view's scroll position, so it takes the grid's value
    // again.
    m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
    m_frozen->show();
}

void RecordGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    placeFrozenView();
}

void RecordGrid::setPendingFit(QWidget *form, int fromRow)
{
    // A negative starting row becomes 0. The form is held by a QPointer, which turns null if that
    // form is destroyed before the grid is shown.
    m_pendingFitRow = std::max(fromRow, 0);
    m_pendingFitForm = form;
}

void RecordGrid::clearPendingFit()
{
    // A row of -1 means that no fit is waiting. showEvent and its deferred call both check this
    // before fitting.
    m_pendingFitRow = -1;
}

void RecordGrid::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    // Nothing is waiting, so showing the grid does nothing more.
    if (m_pendingFitRow < 0)
        return;
    // After the layout has given the grid its width.
    QTimer::singleShot(0, this, [this] {
        if (m_pendingFitRow < 0 || !isVisible())
            return;
        const int row = m_pendingFitRow;
        m_pendingFitRow = -1;
        AutoFormatGrid(m_pendingFitForm, this, row);
    });
}

// Any layout of the grid can move the header or change row offsets. The overlay is placed again
// and takes the grid's offset.
void RecordGrid::updateGeometries()
{
    QTableView::updateGeometries();
    placeFrozenView();
    if (m_frozen)
        static_cast<FixedColumnsView *>(m_frozen)->followGrid();
}

void RecordGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (m_frozen)
        static_cast<FixedColumnsView *>(m_frozen)->followGrid();
}

// Scrolling keeps the target cell clear of the fixed overlay. For example, with fixed columns 80
// pixels wide and a target column starting at 30, the view scrolls back by 50 so that the column
// begins at 80.
void RecordGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    int fixedPx = 0;
    for (int c = 0; c < m_fixedCols; ++c)
        fixedPx += isColumnHidden(c) ? 0 : columnWidth(c);
    // A cell in a fixed column is always in view under the overlay. Its horizontal scroll is
    // undone, and only the vertical move is kept.
    if (index.column() < m_fixedCols) {
        // The fixed columns are always in view: only the row matters.
        const int h = horizontalScrollBar()->value();
        QTableView::scrollTo(index, hint);
        horizontalScrollBar()->setValue(h);
        return;
    }
    QTableView::scrollTo(index, hint);
    const int left = columnViewportPosition(index.column());
    if (left < fixedPx)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (fixedPx - left));
}

// These count in view numbering: data rows only, with the fixed rows left out.
int RecordGrid::rowCount() const { return m_model->rowCount(); }
int RecordGrid::columnCount() const { return m_model->columnCount(); }

int RecordGrid::currentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

int RecordGrid::currentColumn() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : -1;
}

int RecordGrid::Rows() const { return m_fixedRows + rowCount(); }
int RecordGrid::Cols() const { return columnCount(); }

void RecordGrid::setRows(int rows)
{
    // Asking for fewer rows than are fixed also lowers the number of fixed rows. For example,
    // setRows(1) with two fixed rows leaves one fixed row and no data rows.
    reshape(std::max(rows, 0), std::min(m_fixedRows, std::max(rows, 0)));
}

void RecordGrid::setFixedRows(int rows)
{
    // The number of rows stays the same, and only the split between fixed and data rows moves,
    // limited to 0 … Rows().
    rows = std::clamp(rows, 0, Rows());
    reshape(Rows(), rows);
}

// Moves rows between the fixed part and the table so that the grid has
// `rows` rows of which the first `fixedRows` are fixed.
void RecordGrid::reshape(int rows, int fixedRows)
{
    // Model signals are let through while rows move, even inside a bulk update, so that both views
    // hear of each removal and insertion. The caller's blocked state is restored at the end.
    const bool blocked = m_model->signalsBlocked();
    m_model->blockSignals(false);
    const int cols = columnCount();
    // Data rows that become fixed.
    while (m_fixedRows < fixedRows) {
        // The first data row becomes the new last fixed row, padded to the column count. With no
        // data rows, an empty fixed row is added instead. Its height is -1, which means natural.
        QStringList t = rowCount() > 0 ? m_model->rowTexts(0) : QStringList();
        while (t.size() < cols)
            t << QString();
        if (rowCount() > 0)
            m_model->removeRowAt(0);
        m_fixed << t;
        m_fixedHeights << -1;
        ++m_fixedRows;
    }
    // Fixed rows that become data rows.
    while (m_fixedRows > fixedRows) {
        // The last fixed row, which holds the titles, goes back into the table as the first data
        // row.
        const QStringList t = m_fixed.takeLast();
        m_fixedHeights.removeLast();
        --m_fixedRows;
        m_model->insertRowAt(0, t);
    }
    // Data rows are then added at the end or cut from it until the total is rows.
    m_model->setRowCount(std::max(0, rows - m_fixedRows));
    m_model->blockSignals(blocked);
    refreshHeader();
    syncFrozenColumns();
    // The current cell stays inside the grid.
    const int last = Rows() - 1;
    // Row is moved back inside the grid. Above the data rows it goes to the first data row; below
    // the last row it goes to that last row. With no data rows it ends at m_fixedRows, one past
    // the last row. For example, with one fixed row and Rows() == 1, Row becomes 1.
    if (m_row > last || m_row < m_fixedRows)
        m_row = m_row > last && last >= m_fixedRows ? last : m_fixedRows;
    if (m_rowSel > last || m_rowSel < m_fixedRows)
        m_rowSel = m_row;
    applySelection();
}

void RecordGrid::setCols(int cols)
{
    // A negative count means no columns. Fixed-row texts, stored widths (new ones -1, natural) and
    // alignments (new ones left-top) are all kept at exactly cols entries, and the fixed columns,
    // Col and ColSel are limited to the new count.
    cols = std::max(cols, 0);
    m_model->setColumnCount(cols);
    for (QStringList &t : m_fixed) {
        while (t.size() < cols)
            t << QString();
        while (t.size() > cols)
            t.removeLast();
    }
    while (m_colTwips.size() < cols)
        m_colTwips << -1;
    while (m_colTwips.size() > cols)
        m_colTwips.removeLast();
    while (m_alignment.size() < cols)
        m_alignment << flexAlignLeftTop;
    while (m_alignment.size() > cols)
        m_alignment.removeLast();
    if (m_fixedCols > cols)
        m_fixedCols = cols;
    if (m_col >= cols)
        m_col = std::max(0, cols - 1);
    if (m_colSel >= cols)
        m_colSel = m_col;
    refreshHeader();
    syncFrozenColumns();
    applySelection();
}

void RecordGrid::setFixedCols(int cols)
{
    // The count is limited to 0 … Cols(). The overlay shows the new set of columns at once.
    m_fixedCols = std::clamp(cols, 0, Cols());
    syncFrozenColumns();
    viewport()->update();
}

void RecordGrid::refreshHeader()
{
    QHeaderView *h = horizontalHeader();
    // With no fixed rows there are no titles, so the header is hidden.
    if (m_fixedRows == 0) {
        h->hide();
        placeFrozenView();
        return;
    }
    // The header shows the last fixed row. A stored height of 0 hides it, and a positive height
    // fixes it in twips. A negative height leaves the header's height as it already stands.
    m_model->setHeaderTexts(m_fixed.last());
    const int heightTwips = m_fixedHeights.last();
    h->setVisible(heightTwips != 0);
    if (heightTwips > 0)
        h->setFixedHeight(TwipsToPixels(heightTwips));
    placeFrozenView();
}

QString RecordGrid::TextMatrix(int row, int col) const
{
    // Positions outside the grid give an empty text. A fixed row that is shorter than the column
    // count also gives an empty text, through value().
    if (row < 0 || col < 0 || row >= Rows() || col >= Cols())
        return QString();
    if (row < m_fixedRows)
        return m_fixed[row].value(col);
    return m_model->text(row - m_fixedRows, col);
}

QStringView RecordGrid::TextView(int row, int col) const
{
    // Views point into the stored strings, so a change to the grid leaves them dangling.
    // Out-of-range cells give a null view.
    if (row < 0 || col < 0 || row >= Rows() || col >= Cols())
        return QStringView();
    if (row < m_fixedRows)
        return col < m_fixed[row].size() ? QStringView(m_fixed[row][col]) : QStringView();
    return m_model->textView(row - m_fixedRows, col);
}

// cells must have room for Cols() views. A data row is filled by the model in one call. Fixed rows
// and rows outside the grid are filled cell by cell, with empty views outside.
void RecordGrid::TextViews(int row, QStringView *cells) const
{
    const int cols = Cols();
    if (row >= m_fixedRows && row < Rows()) {
        m_model->rowViews(row - m_fixedRows, cells);
        return;
    }
    for (int c = 0; c < cols; ++c)
        cells[c] = TextView(row, c);
}

void RecordGrid::setTextMatrix(int row, int col, const QString &text)
{
    if (row < 0 || col < 0 || row >= Rows() || col >= Cols())
        return;
    // Writing the title row also updates the header text, so the header never differs from
    // TextMatrix.
    if (row < m_fixedRows) {
        m_fixed[row][col] = text;
        if (row == m_fixedRows - 1)
            m_model->setHeaderText(col, text);
        return;
    }
    m_model->setText(row - m_fixedRows, col, text);
}

int RecordGrid::ColWidth(int col) const
{
    if (col < 0 || col >= Cols())
        return 0;
    // A hidden column counts as 0 twips whatever width is stored for it.
    if (isColumnHidden(col))
        return 0;
    // A stored twips value is given back while the column still has the pixel width that value
    // produced. After a drag, or for a natural width, the width comes from the pixels.
    const int stored = m_colTwips.value(col, -1);
    // A width set in twips is kept exactly as long as the column shows it.
    if (stored > 0 && TwipsToPixels(stored) == columnWidth(col))
        return stored;
    return PixelsToTwips(columnWidth(col));
}

void RecordGrid::setColWidth(int col, int twips)
{
    if (col < 0 || col >= Cols())
        return;
    // The width is stored first, so that ColWidth and a later applyColumnWidth see it.
    m_colTwips[col] = twips;
    applyColumnWidth(col);
}

void RecordGrid::applyColumnWidth(int col)
{
    m_syncing = true;
    const int twips = m_colTwips.value(col, -1);
    // A width that rounds to 0 pixels hides the column, just as 0 does. A negative width shows the
    // column at the default width.
    if (twips == 0 || (twips > 0 && TwipsToPixels(twips) == 0)) {
        setColumnHidden(col, true);
    } else {
        setColumnHidden(col, false);
        setColumnWidth(col, twips < 0 ? horizontalHeader()->defaultSectionSize() : TwipsToPixels(twips));
    }
    m_syncing = false;
    // The column's new width is copied to the overlay only when that column is fixed.
    if (col < m_fixedCols)
        syncFrozenColumns();
}

int RecordGrid::RowHeight(int row) const
{
    if (row < 0 || row >= Rows())
        return 0;
    // Of the fixed rows only the titles are drawn, as the header. Other fixed rows always report
    // 0.
    if (row < m_fixedRows) {
        // Only the last fixed row (the titles) is on screen.
        if (row != m_fixedRows - 1)
            return 0;
        if (!horizontalHeader()->isVisible() && m_fixedHeights[row] == 0)
            return 0;
        // A stored height is reported as the pixels it gives, converted back to twips. Without
        // one, the header's natural height is reported.
        const int h = m_fixedHeights[row] > 0 ? TwipsToPixels(m_fixedHeights[row])
                                                : horizontalHeader()->sizeHint().height();
        return PixelsToTwips(h);
    }
    const int r = row - m_fixedRows;
    // A data row that a search or setRowHeight(…, 0) hid counts 0.
    return isRowHidden(r) ? 0 : PixelsToTwips(rowHeight(r));
}

void RecordGrid::setRowHeight(int row, int twips)
{
    if (row < 0 || row >= Rows())
        return;
    // Heights of fixed rows are stored. Only the title row changes the screen, through
    // refreshHeader.
    if (row < m_fixedRows) {
        m_fixedHeights[row] = twips;
        if (row == m_fixedRows - 1)
            refreshHeader();
        return;
    }
    const int r = row - m_fixedRows;
    // Data-row heights are set in both views at once, so rows stay aligned. 0 hides the row, and a
    // negative height goes back to the default.
    if (twips == 0) {
        setRowHidden(r, true);
        m_frozen->setRowHidden(r, true);
    } else {
        const int px = twips < 0 ? verticalHeader()->defaultSectionSize() : TwipsToPixels(twips);
        setRowHidden(r, false);
        QTableView::setRowHeight(r, px);
        m_frozen->setRowHidden(r, false);
        m_frozen->setRowHeight(r, px);
    }
}

int RecordGrid::ColAlignment(int col) const { return m_alignment.value(col, 0); }

void RecordGrid::setColAlignment(int col, int alignment)
{
    // An unchanged code or a column outside the grid does nothing. Inside a bulk update the
    // repaint waits for endBulkUpdate.
    if (col < 0 || col >= Cols() || m_alignment[col] == alignment)
        return;
    m_alignment[col] = alignment;
    if (!m_bulk) {
        viewport()->update();
        m_frozen->viewport()->update();
    }
}

void RecordGrid::setRow(int row)
{
    // Moving the current row also moves the selection corner to it, which leaves a one-row block.
    // setRowSel moves only the corner.
    m_row = row;
    m_rowSel = row;
    applySelection();
}

void RecordGrid::setCol(int col)
{
    m_col = col;
    m_colSel = col;
    applySelection();
}

void RecordGrid::setRowSel(int row)
{
    m_rowSel = row;
    applySelection();
}

void RecordGrid::setColSel(int col)
{
    m_colSel = col;
    applySelection();
}

// Shows Row/Col/RowSel/ColSel as the view's current cell and selection.
void RecordGrid::applySelection()
{
    // m_syncing guards against the selection signals this call raises itself. In a bulk update the
    // selection is applied in endBulkUpdate.
    if (m_syncing || m_bulk || !selectionModel())
        return;
    m_syncing = true;
    const int rows = rowCount(), cols = columnCount();
    const int r = m_row - m_fixedRows;
    if (r >= 0 && r < rows && m_col >= 0 && m_col < cols) {
        // The current index is set without touching the selection. The block from Row/Col to
        // RowSel/ColSel is then selected in one step, limited to the data cells.
        selectionModel()->setCurrentIndex(model()->index(r, m_col), QItemSelectionModel::NoUpdate);
        int r1 = std::clamp(std::min(m_row, m_rowSel) - m_fixedRows, 0, rows - 1);
        int r2 = std::clamp(std::max(m_row, m_rowSel) - m_fixedRows, 0, rows - 1);
        int c1 = std::clamp(std::min(m_col, m_colSel), 0, cols - 1);
        int c2 = std::clamp(std::max(m_col, m_colSel), 0, cols - 1);
        // Selecting by rows widens the block to every column, and selecting by columns widens it
        // to every data row.
        if (m_selection == Selection::ByRow) {
            c1 = 0;
            c2 = cols - 1;
        } else if (m_selection == Selection::ByColumn) {
            r1 = 0;
            r2 = rows - 1;
        }
        selectionModel()->select(QItemSelection(model()->index(r1, c1), model()->index(r2, c2)),
                                 QItemSelectionModel::ClearAndSelect);
    } else {
        // If the current cell is not a data cell, for example on the titles or when there are no
        // data rows, nothing is highlighted.
        selectionModel()->clearSelection();
    }
    m_syncing = false;
    notifyRowColChange();
}

void RecordGrid::notifyRowColChange()
{
    // RowColChange is raised once for each new current cell and never inside a bulk update.
    // endBulkUpdate calls applySelection, which raises any change still owed.
    if (m_bulk || (m_row == m_notifiedRow && m_col == m_notifiedCol))
        return;
    m_notifiedRow = m_row;
    m_notifiedCol = m_col;
    emit RowColChange();
}

void RecordGrid::onCurrentChanged(int row, int col)
{
    // These are the view's echoes of applySelection's own changes, so they are ignored.
    if (m_syncing)
        return;
    // When the view has no current cell, Row and Col keep their values.
    if (row >= 0) {
        m_row = row + m_fixedRows;
        m_col = col;
    }
    notifyRowColChange();
}

void RecordGrid::onSelectionChanged()
{
    if (m_syncing)
        return;
    if (currentRow() >= 0) {
        m_row = currentRow() + m_fixedRows;
        m_col = currentColumn();
    }
    notifyRowColChange();
    const QItemSelection ranges = selectionModel()->selection();
    if (ranges.isEmpty()) {
        m_rowSel = m_row;
        m_colSel = m_col;
        return;
    }
    // The list procedures act on the block from Row/Col to RowSel/ColSel, so
    // that block must be what is highlighted. The current cell is a corner
    // of it after a click, a shift-click or a drag; a select-all leaves the
    // current cell inside: the block then runs from its top-left corner,
    // which becomes the current cell. A current cell outside the selection
    // was put there by code while the selection was being made (a window
    // that keeps the user on a row): the selection follows it.
    const int dataRows = rowCount(), cols = columnCount();
    // This is the bounding box of every selected range, in view numbering.
    int top = dataRows, bottom = -1, left = cols, right = -1;
    for (const QItemSelectionRange &rg : ranges) {
        top = std::min(top, rg.top());
        bottom = std::max(bottom, rg.bottom());
        left = std::min(left, rg.left());
        right = std::max(right, rg.right());
    }
    const int row = m_row - m_fixedRows;
    // On the axis that the selection mode always spans in full, the current cell cannot fall
    // outside.
    const bool outside = (m_selection != Selection::ByColumn && (row < top || row > bottom))
                         || (m_selection != Selection::ByRow && (m_col < left || m_col > right));
    if (outside) {
        m_rowSel = m_row;
        m_colSel = m_selection == Selection::ByRow ? Cols() - 1 : m_col;
        applySelection();
        return;
    }
    // In this example a select-all on 10 data rows × 5 columns leaves the current cell at (4, 2).
    // That is no corner, so Row/Col become (0, 0) and RowSel/ColSel become (9, 4), plus the fixed
    // rows. applySelection then redraws the block around that corner.
    const bool rowAtEnd = row == top || row == bottom || m_selection == Selection::ByColumn;
    const bool colAtEnd = m_col == left || m_col == right || m_selection == Selection::ByRow;
    if (!rowAtEnd || !colAtEnd) {
        m_row = top + m_fixedRows;
        m_rowSel = bottom + m_fixedRows;
        m_col = m_selection == Selection::ByRow ? m_col : left;
        m_colSel = m_selection == Selection::ByRow ? Cols() - 1 : right;
    } else {
        // The current cell is one corner, so RowSel/ColSel take the opposite corner. For example,
        // after a drag ending at data row 5, column 3, over rows 2 … 5 and columns 1 … 3, RowSel
        // becomes row 2 and ColSel column 1.
        m_rowSel = (row == top ? bottom : top) + m_fixedRows;
        if (m_selection == Selection::ByRow)
            m_colSel = Cols() - 1;
        else
            m_colSel = m_col == left ? right : left;
    }
    // Pieces that do not make one block (a selection made in code) become
    // the block around them, so nothing highlighted is left out.
    qsizetype selected = 0;
    for (const QItemSelectionRange &rg : ranges)
        selected += qsizetype(rg.height()) * rg.width();
    // Rows 0 … 1 and 4 … 5 of one column hold 4 cells, while their box holds 6, so the box is
    // selected in full.
    const bool oneBlock = selected == qsizetype(bottom - top + 1) * (right - left + 1);
    if (!rowAtEnd || !colAtEnd || !oneBlock)
        applySelection();
}

void RecordGrid::setGridSelection(Selection mode)
{
    m_selection = mode;
    // Both views get the same behaviour, so a click on the overlay selects as a click on the grid
    // does.
    const auto behaviour = mode == Selection::ByRow      ? QAbstractItemView::SelectRows
                           : mode == Selection::ByColumn ? QAbstractItemView::SelectColumns
                                                         : QAbstractItemView::SelectItems;
    setSelectionBehavior(behaviour);
    m_frozen->setSelectionBehavior(behaviour);
    applySelection();
}

int RecordGrid::TopRow() const
{
    // rowAt(0) is the data row at the top of the viewport. When there are no rows it is taken as
    // the first data row.
    const int r = rowAt(0);
    return (r < 0 ? 0 : r) + m_fixedRows;
}

void RecordGrid::setTopRow(int row)
{
    const int r = row - m_fixedRows;
    // Only data rows can be scrolled to the top.
    if (r < 0 || r >= rowCount())
        return;
    // Scroll ranges must reflect the current sizes first.
    executeDelayedItemsLayout();
    updateGeometries();
    // Rows scroll one per step; hidden rows take no step.
    int value = 0;
    for (int i = 0; i < r; ++i)
        if (!isRowHidden(i))
            ++value;
    verticalScrollBar()->setValue(value);
}

int RecordGrid::LeftCol() const
{
    // The first column to the right of the overlay, never one of the fixed columns.
    const int c = columnAt(TwipsToPixels(FixedWidth()));
    return std::max(c < 0 ? 0 : c, m_fixedCols);
}

void RecordGrid::setLeftCol(int col)
{
    if (col < 0 || col >= Cols())
        return;
    executeDelayedItemsLayout();
    updateGeometries();
    int fixedWidth = 0;
    for (int c = 0; c < m_fixedCols; ++c)
        fixedWidth += isColumnHidden(c) ? 0 : columnWidth(c);
    // sectionPosition is measured from the first column whatever the scroll. Subtracting the
    // overlay's width puts the column just right of the fixed columns.
    horizontalScrollBar()->setValue(std::max(0, horizontalHeader()->sectionPosition(col) - fixedWidth));
}

qint64 RecordGrid::CellBackColorAt(int row, int col) const
{
    // Only data cells have back colours. Fixed rows and positions outside give -1.
    if (row < m_fixedRows || row >= Rows() || col < 0 || col >= Cols())
        return -1;
    const QColor c = m_model->background(row - m_fixedRows, col);
    return c.isValid() ? BgrFromColor(c) : -1;
}

void RecordGrid::setCellBackColorAt(int row, int col, qint64 bgr)
{
    if (row < m_fixedRows || row >= Rows() || col < 0 || col >= Cols())
        return;
    m_model->setBackground(row - m_fixedRows, col, ColorFromBgr(bgr));
}

QColor RecordGrid::CellForeColorAt(int row, int col) const
{
    if (row < m_fixedRows || row >= Rows() || col < 0 || col >= Cols())
        return QColor();
    return m_model->foreground(row - m_fixedRows, col);
}

void RecordGrid::setCellForeColorAt(int row, int col, const QColor &colour)
{
    if (row < m_fixedRows || row >= Rows() || col < 0 || col >= Cols())
        return;
    m_model->setForeground(row - m_fixedRows, col, colour);
}

void RecordGrid::setCellToolTipAt(int row, int col, const QString &tip)
{
    if (row < m_fixedRows || row >= Rows() || col < 0 || col >= Cols())
        return;
    m_model->setToolTip(row - m_fixedRows, col, tip);
}

bool RecordGrid::CellFontBoldAt(int row, int col) const
{
    if (row < m_fixedRows || row >= Rows() || col < 0 || col >= Cols())
        return false;
    return m_model->bold(row - m_fixedRows, col);
}

void RecordGrid::setCellFontBoldAt(int row, int col, bool bold)
{
    // On the title row the header's font, made bold or not, is given to that one column's header.
    // Other fixed rows are left as they are.
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols())
        return;
    if (row == m_fixedRows - 1) {
        QFont f = horizontalHeader()->font();
        f.setBold(bold);
        m_model->setHeaderFont(col, f);
        return;
    }
    if (row >= m_fixedRows)
        m_model->setBold(row - m_fixedRows, col, bold);
}

QFont RecordGrid::CellFontAt(int row, int col) const
{
    // A cell without its own font is drawn in the grid's font. An own font takes any attributes it
    // leaves unset from the grid's font.
    if (row < m_fixedRows || row >= Rows() || col < 0 || col >= Cols()
        || !m_model->hasFont(row - m_fixedRows, col))
        return font();
    return m_model->font(row - m_fixedRows, col).resolve(font());
}

void RecordGrid::setCellFontAt(int row, int col, const QFont &font)
{
    if (row < m_fixedRows || row >= Rows() || col < 0 || col >= Cols())
        return;
    m_model->setFont(row - m_fixedRows, col, font);
}

void RecordGrid::setCellAlignmentAt(int row, int col, Qt::Alignment alignment)
{
    if (row < m_fixedRows || row >= Rows() || col < 0 || col >= Cols())
        return;
    m_model->setAlignment(row - m_fixedRows, col, alignment);
}

// The widget's size is in pixels, converted to twips.
int RecordGrid::Width() const { return PixelsToTwips(width()); }
int RecordGrid::Height() const { return PixelsToTwips(height()); }
double RecordGrid::FontSize() const { return font().pointSizeF(); }

namespace {

// The number a text starts with (0 when none), as "12abc" sorts as 12.
double leadingNumber(QStringView text)
{
    // A text that is a plain number is read without the expression.
    const QStringView t = text.trimmed();
    // A trimmed text that is a whole number is read directly, for example " 7 " gives 7. A text
    // that fails this, or gives an infinite value, goes to the expression.
    if (!t.isEmpty()) {
        const char16_t c0 = t.front().unicode();
        if ((c0 >= u'0' && c0 <= u'9') || c0 == u'+' || c0 == u'-' || c0 == u'.') {
            bool ok = false;
            const double v = t.toDouble(&ok);
            if (ok && std::isfinite(v))
                return v;
        }
    }
    // The expression takes a leading number with an optional fraction and exponent. "-3.5e2kg"
    // gives -350, and "abc" gives 0.
    static const QRegularExpression re(QStringLiteral(R"(^\s*([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?))"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

// The whole trimmed text must be a number, so "12abc" and an empty text are not numbers. Under a
// generic sort they sort as texts.
bool isNumber(QStringView text, double *value)
{
    bool ok = false;
    *value = text.trimmed().toDouble(&ok);
    return ok;
}

} // namespace

void RecordGrid::Sort(int how)
{
    const int first = 0, count = rowCount();
    // Only data rows are sorted, all of them, and fewer than two need no sort. The key columns run
    // from Col to ColSel in either order, limited to the grid.
    if (count < 2 || how == flexSortNone)
        return;
    const int c1 = std::clamp(std::min(m_col, m_colSel), 0, Cols() - 1);
    const int c2 = std::clamp(std::max(m_col, m_colSel), 0, Cols() - 1);
    const bool numeric = how == flexSortNumericAscending || how == flexSortNumericDescending;
    const bool noCase = how == flexSortStringNoCaseAscending || how == flexSortStringNoCaseDescending;
    const bool generic = how == flexSortGenericAscending || how == flexSortGenericDescending;
    const bool descending = how == flexSortGenericDescending || how == flexSortNumericDescending
                            || how == flexSortStringNoCaseDescending || how == flexSortStringDescending;

    // Keys once per row. Texts compare by their GBK bytes, which orders the
    // common Chinese characters by pinyin as the users know it; the bytes of
    // all keys share one buffer.
    struct Key {
        double number = 0;
        bool isNum = false;
        qsizetype at = 0, size = 0; // bytes in the buffer
    };
    const int keyCols = c2 - c1 + 1;
    // There is one key per row and key column, laid out row by row.
    std::vector<Key> keys(size_t(count) * size_t(keyCols));
    std::vector<char> bytes;
    QStringEncoder gbk("GBK");
    QString lowered;
    for (int r = 0; r < count; ++r) {
        for (int c = c1; c <= c2; ++c) {
            QStringView t = m_model->textView(first + r, c);
            Key &k = keys[size_t(r) * size_t(keyCols) + size_t(c - c1)];
            // A numeric sort reads each cell as its leading number, so a text without one sorts as
            // 0.
            if (numeric) {
                k.number = leadingNumber(t);
                k.isNum = true;
            } else if (generic && isNumber(t, &k.number)) {
                k.isNum = true;
            } else {
                // Case-blind sorts lower the text before encoding it.
                if (noCase) {
                    lowered = t.toString().toLower();
                    t = lowered;
                }
                const qsizetype at = qsizetype(bytes.size());
                // requiredSpace is an upper bound for the bytes. The buffer is cut back to what
                // the encoder really wrote, so the next key starts right after this one.
                bytes.resize(size_t(at + gbk.requiredSpace(t.size())));
                char *end = gbk.appendToBuffer(bytes.data() + at, t);
                k.at = at;
                k.size = end - (bytes.data() + at);
                bytes.resize(size_t(at + k.size));
            }
        }
    }
    QList<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    auto compare = [&](int a, int b) {
        for (int i = 0; i < keyCols; ++i) {
            const Key &ka = keys[size_t(a) * size_t(keyCols) + size_t(i)];
            const Key &kb = keys[size_t(b) * size_t(keyCols) + size_t(i)];
            int cmp;
            // Under a generic sort, numbers come before texts. Because descending reverses each
            // comparison, texts then come before numbers.
            if (ka.isNum && kb.isNum)
                cmp = ka.number < kb.number ? -1 : (ka.number > kb.number ? 1 : 0);
            else if (ka.isNum != kb.isNum)
                cmp = ka.isNum ? -1 : 1; // numbers before texts
            else {
                const int common = std::memcmp(bytes.data() + ka.at, bytes.data() + kb.at,
                                               size_t(std::min(ka.size, kb.size)));
                // memcmp compares unsigned bytes. Where one text is the start of the other, the
                // shorter one comes first.
                cmp = common != 0 ? common : (ka.size < kb.size ? -1 : (ka.size > kb.size ? 1 : 0));
            }
            if (cmp != 0)
                return descending ? cmp > 0 : cmp < 0;
        }
        return false;
    };
    // With a stable sort, rows with equal keys keep their order, in both directions.
    std::stable_sort(order.begin(), order.end(), compare);

    // Heights belong to the rows, not to their places: a row a search hid
    // stays hidden wherever the sort puts it, and a shown one stays shown.
    std::vector<int> heights(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r)
        heights[size_t(r)] = isRowHidden(r) ? 0 : rowHeight(r);
    // The reorder runs with model signals blocked, so no cellChanged is raised. Both viewports are
    // repainted by hand afterwards.
    m_model->blockSignals(true);
    m_model->reorder(std::vector<int>(order.begin(), order.end()));
    m_model->blockSignals(false);
    for (int r = 0; r < count; ++r)
        placeRowHeight(r, heights[size_t(order[r])]);
    viewport()->update();
    m_frozen->viewport()->update();
}

void RecordGrid::placeRowHeight(int row, int pixels)
{
    const bool hide = pixels == 0;
    // Only what differs is changed, in both views together.
    if (isRowHidden(row) != hide) {
        setRowHidden(row, hide);
        m_frozen->setRowHidden(row, hide);
    }
    if (!hide && rowHeight(row) != pixels) {
        QTableView::setRowHeight(row, pixels);
        m_frozen->setRowHeight(row, pixels);
    }
}

void RecordGrid::beginBulkUpdate()
{
    // The order matters: the flag stops applySelection and repaints, the hold stops painting, and
    // the blocked model raises neither cellChanged nor view updates. reshape still lets the
    // changes in row count through.
    m_bulk = true;
    m_bulkHold.emplace(this);
    model()->blockSignals(true);
}

void RecordGrid::endBulkUpdate()
{
    // The model is unblocked before the views repaint. applySelection then shows
    // Row/Col/RowSel/ColSel and raises RowColChange if the current cell moved.
    model()->blockSignals(false);
    m_bulk = false;
    m_bulkHold.reset();
    viewport()->update();
    m_frozen->viewport()->update();
    applySelection();
}

QPoint RecordGrid::gridPointToWidget(double xTwips, double yTwips) const
{
    // contentsRect lies inside the frame, and the header sits at its top, so grid points count
    // from the header's top-left corner.
    const QRect cr = contentsRect();
    return QPoint(cr.left() + TwipsToPixels(xTwips), cr.top() + TwipsToPixels(yTwips));
}

bool RecordGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The overlay's viewport starts at the same left edge as the grid's, so x needs no shift for
    // either of them.
    const bool onFrozen = m_frozen && watched == m_frozen->viewport();
    const bool onHeader = watched == horizontalHeader()->viewport()
                          || (m_frozen && watched == m_frozen->horizontalHeader()->viewport());
    if ((watched == viewport() || onHeader || onFrozen)
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        auto *me = static_cast<QMouseEvent *>(event);
        // A double click on cells raises DblClick, but one on a header does not.
        if (event->type() == QEvent::MouseButtonDblClick) {
            if (!onHeader)
                emit DblClick();
            return QTableView::eventFilter(watched, event);
        }
        // Buttons other than left, right and middle are passed as 0.
        int button = 0;
        if (me->button() == Qt::LeftButton)
            button = LeftButton;
        else if (me->button() == Qt::RightButton)
            button = RightButton;
        else if (me->button() == Qt::MiddleButton)
            button = MiddleButton;
        int shift = 0;
        if (me->modifiers() & Qt::ShiftModifier)
            shift |= ShiftMask;
        if (me->modifiers() & Qt::ControlModifier)
            shift |= CtrlMask;
        if (me->modifiers() & Qt::AltModifier)
            shift |= AltMask;
        QPointF p = me->position();
        // A point on a viewport is moved down by the header's height, so that y counts from the
        // header's top, as it does for points on the header itself.
        if (!onHeader && horizontalHeader()->isVisible())
            p.ry() += horizontalHeader()->height();
        emit MouseDown(button, shift, p.x() * kTwipsPerPixel, p.y() * kTwipsPerPixel);
    }
    // The event always goes on to the view, which then moves its current cell or selection after
    // MouseDown has been raised.
    return QTableView::eventFilter(watched, event);
}

} // namespace mosvel
