/*
 * Fills and manages record grids for the bookkeeping tables. Row 0 holds the field names, and
 * FillGridFromTag reads the table named by the grid's Tag into the rows below the fixed ones, then
 * fits the columns and marks the grid filled. The search display hides rows by setting their
 * height to zero and colours the rows that match; a dynamic property records that it is showing,
 * and SetupGridColumns, FillGridFromTag and ClearSearchDisplay reset it. Column widths go to the
 * registry as one joined string, and only a grid already marked filled saves them. Deletion asks
 * about the visible rows only and binds the finance database first.
 */
#include "bkgrid.h"
#include "financedb.h"
#include "parameterfile.h"
#include "textfuncs.h"

#include "common/helpers.h"
#include "common/messages.h"
#include "common/progress.h"

#include <QBrush>
#include <QRegularExpression>

#include <optional>

namespace finance {

namespace sql = platform::sql;

namespace {
// RestoreRegistryWidths splits on this same string, so a text stored with any other separator
// fails its column-count check.
const QString kWidthSeparator = QStringLiteral("〕〔");
// Dynamic property that ShowSearchResults sets to true and SetupGridColumns, FillGridFromTag and
// ClearSearchDisplay set to false. SearchShown reads it.
const char *const kSearchProperty = "financeSearchShown";
// Set only by MarkGridFilled and never cleared here. SaveRegistryWidths stores nothing until it is
// set.
const char *const kFilledProperty = "financeFilled";

// "field [ASC|DESC], …" over the table's own fields, else "".
QString CheckedOrder(const QString &table, const QString &order)
{
    // One bad item rejects the whole order and the query runs unsorted. For example, "Date DESC,
    // Amount" over fields of the table gives the quoted Date with DESC, then the quoted Amount,
    // while "Date DOWN" gives "".
    QStringList parts;
    for (const QString &item : order.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // simplified() collapses runs of spaces, so "  Date   desc " splits into exactly two
        // words.
        const QStringList words = item.simplified().split(QLatin1Char(' '));
        if (words.isEmpty() || words.size() > 2 || !IsFinanceField(table, words.at(0)))
            return QString();
        QString p = mosvel::QuoteIdentifier(words.at(0));
        if (words.size() == 2) {
            // The direction is compared upper-cased, so "desc" passes and is written out as
            // "DESC".
            const QString dir = words.at(1).toUpper();
            if (dir != QLatin1String("ASC") && dir != QLatin1String("DESC"))
                return QString();
            p += QLatin1Char(' ') + dir;
        }
        parts << p;
    }
    return parts.join(QStringLiteral(", "));
}

// Null and invalid values show as empty text. A date that DateFromStored cannot read falls back to
// its raw text rather than showing blank.
QString CellText(const QString &field, const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    if (IsMoneyField(field))
        return CentsText(v.toLongLong());
    if (IsDateField(field)) {
        const QDate d = DateFromStored(v);
        return d.isValid() ? mosvel::ListDateText(d) : v.toString();
    }
    return mosvel::FieldDisplayText(v, true).toString();
}
} // namespace

void BindFinanceDb()
{
    mosvel::SetCurrentDb(FinanceDb());
}

void SetupGridColumns(mosvel::RecordGrid *grid, const QStringList &names, const QStringList &titles)
{
    // When the lists differ in length, the grid is left exactly as it was, search state included.
    if (names.size() != titles.size())
        return;
    mosvel::SetGridHeaders(grid, names, titles);
    // Fixed columns are capped by the name count, so a one-column grid gets a single fixed column.
    grid->setFixedCols(std::min<int>(2, names.size()));
    grid->setProperty(kSearchProperty, false);
    grid->setStyleSheet(QString());
}

int FillGridFromTag(QWidget *form, mosvel::RecordGrid *grid, const mosvel::GridFilter &filter, const QString &order)
{
    const QString table = grid->Tag();
    // The data rows go before any check, so an unknown table or a failed query still leaves an
    // empty grid with the search display cleared.
    grid->setRows(grid->FixedRows());
    grid->setProperty(kSearchProperty, false);
    grid->setStyleSheet(QString());
    if (!FinanceTables().contains(table))
        return -1;
    QString sqlText = QStringLiteral("SELECT * FROM ") + mosvel::QuoteIdentifier(table);
    // filter.text is appended as written; its parameters travel separately as filter.values.
    if (!filter.text.isEmpty())
        sqlText += QStringLiteral(" WHERE ") + filter.text;
    const QString checkedOrder = CheckedOrder(table, order);
    if (!checkedOrder.isEmpty())
        sqlText += QStringLiteral(" ORDER BY ") + checkedOrder;
    // The rows go into the grid as they are read (a book may hold a hundred
    // thousand); the count comes first for the progress bar.
    const mosvel::DbBinding db = FinanceDb();
    const sql::Result count = mosvel::CountRecords(db, table, filter);
    if (!count.ok) {
        // The error is reported with the SELECT text, not with the count query that failed.
        mosvel::ReportQueryError(db, sqlText);
        return -1;
    }
    const int expected = int(count.value(0, 0).toLongLong());
    // Smaller reads show no bar at all.
    const bool progress = expected >= 101;
    if (progress)
        mosvel::ShowProgress(QStringLiteral("正在读取数据记录，生成表格……"), expected);
    const int fixedRows = grid->FixedRows();
    const int cols = grid->Cols();
    QStringList names;
    // Row 0 holds the field names and is read once here, not for each record.
    for (int c = 0; c < cols; ++c)
        names << grid->TextMatrix(0, c);
    // Each column's source: a field index, a look-up or the running number;
    // known from the first row.
    QList<int> fieldIndex;
    // For example, 12345 expected records give a step of 123, so the bar advances by 123 at every
    // 123rd record, about a hundred times in all.
    const int step = std::max(1, expected / 100);
    const mosvel::StreamedRows streamed = mosvel::StreamRecordsIntoGrid(
        grid, db, sqlText, filter.values, expected, [&](const sql::RowView &record, int index) {
            // Indexes are resolved on the first record only, which assumes every record has the
            // same columns. Blank and look-up columns get -1.
            if (fieldIndex.isEmpty())
                for (const QString &name : names)
                    fieldIndex << (name.isEmpty() || name.contains(QLatin1Char(':')) ? -1 : record.columnIndex(name));
            const int row = fixedRows + index;
            for (int c = 0; c < cols; ++c) {
                const QString &name = names.at(c);
                if (name.isEmpty()) {
                    // Only the last fixed column gets the running number, counted from 1. Other
                    // blank columns stay empty.
                    if (c == grid->FixedCols() - 1)
                        grid->setTextMatrix(row, c, QString::number(index + 1));
                } else if (name.contains(QLatin1Char(':'))) {
                    // In "table:field:shown", the record's own field parts.at(1) gives the id, and
                    // the shown value comes from that row of table parts.at(0). Fewer than three
                    // parts leave the cell empty.
                    const QStringList parts = name.split(QLatin1Char(':'));
                    if (parts.size() >= 3) {
                        const qint64 id = record.value(record.columnIndex(parts.at(1))).toLongLong();
                        grid->setTextMatrix(row, c, LookupById(parts.at(0), id, parts.at(2)).toString());
                    }
                } else if (name == QLatin1String("Color")) {
                    qint64 colour = record.value(record.columnIndex(name)).toLongLong();
                    // A stored zero is swapped for the same fixed value that ColorRowText uses for
                    // zero.
                    grid->setCellBackColorAt(row, c, colour == 0 ? 65793 : colour);
                } else if (fieldIndex.at(c) >= 0) {
                    grid->setTextMatrix(row, c, CellText(name, record.value(fieldIndex.at(c))));
                }
            }
            if (progress && (index + 1) % step == 0)
                mosvel::StepProgress(step);
        });
    const sql::Result &read = streamed.result;
    const int n = streamed.read;
    // Number columns sort as numbers (alignment above 4).
    for (int c = 0; c < cols; ++c) {
        // Money columns are right-aligned even when nothing was read. Other plain fields are
        // right-aligned only when records came back and the result reports an integer or real
        // kind; ID is always left out.
        const int index = read.columnIndex(names.at(c));
        const auto kind = read.kinds.value(index, sql::ColumnKind::Unknown);
        if (IsMoneyField(names.at(c))
            || (n > 0 && !names.at(c).isEmpty() && !names.at(c).contains(QLatin1Char(':')) && index >= 0
                && (kind == sql::ColumnKind::Integer || kind == sql::ColumnKind::Real) && names.at(c) != QLatin1String("ID")))
            grid->setColAlignment(c, mosvel::flexAlignRightBottom);
    }
    // The bar closes before the failure check, so a failed read does not leave it open.
    if (progress)
        mosvel::CloseProgress();
    // A failed read is neither fitted nor marked filled.
    if (!read.ok)
        return -1;
    mosvel::AutoFormatGrid(form, grid, 1);
    MarkGridFilled(grid);
    return n;
}

namespace {

// "您确定要删除第2至第4行？"; rows apart: "您确定要删除第2、第5至第7行（共4行）？".
QString DeletionQuestion(const mosvel::RecordGrid *grid, const QList<int> &rows)
{
    // RowRuns groups the rows into (first, last) runs. With ten runs, only the first eight are
    // named, followed by the marker, and the total still counts every row.
    const QList<QPair<int, int>> runs = mosvel::RowRuns(grid, rows);
    if (runs.size() == 1)
        return QStringLiteral("您确定要删除第%1至第%2行？").arg(runs[0].first).arg(runs[0].second);
    constexpr int kRunsNamed = 8;
    QStringList named;
    for (int i = 0; i < runs.size() && i < kRunsNamed; ++i)
        named << (runs[i].first == runs[i].second
                      ? QStringLiteral("第%1").arg(runs[i].first)
                      : QStringLiteral("第%1至第%2").arg(runs[i].first).arg(runs[i].second));
    const QString list = named.join(QStringLiteral("、")) + (runs.size() > kRunsNamed ? QStringLiteral("等") : QString());
    return QStringLiteral("您确定要删除%1行（共%2行）？").arg(list).arg(rows.size());
}

} // namespace

bool DeleteRowsWithRecords(mosvel::RecordGrid *grid, int first, int last, bool ask)
{
    // Rows a search hid inside the selection are not deleted, nor counted.
    const QList<int> rows = mosvel::VisibleRowsBetween(grid, first, last);
    // With no visible row in the range, nothing is asked and nothing is deleted.
    if (rows.isEmpty())
        return false;
    if (ask
        && mosvel::MsgBox(DeletionQuestion(grid, rows), mosvel::MsgButtons::YesNo, mosvel::MsgIcon::Question)
               != mosvel::MsgResult::Yes)
        return false;
    // The finance book is bound first, so the deletion reaches its tables.
    BindFinanceDb();
    return mosvel::DeleteGridRows(grid, first, last, false);
}

bool SearchShown(const mosvel::RecordGrid *grid)
{
    return grid->property(kSearchProperty).toBool();
}

void ShowSearchResults(mosvel::RecordGrid *grid, const QString &text)
{
    if (text.isEmpty())
        return;
    // With no text or no data rows, the grid and its search state stay unchanged.
    const int fixedRows = grid->FixedRows();
    const int rows = grid->Rows();
    if (rows <= fixedRows)
        return;
    // A column whose whole data range is selected is searched alone.
    int firstCol = grid->FixedCols(), lastCol = grid->Cols() - 1;
    const int r1 = std::min(grid->Row(), grid->RowSel()), r2 = std::max(grid->Row(), grid->RowSel());
    // For example, with two fixed rows and 50 rows, a selection spanning rows 2..49 limits the
    // search to the selected columns. Any shorter selection searches every non-fixed column.
    if (r1 == fixedRows && r2 == rows - 1) {
        firstCol = std::min(grid->Col(), grid->ColSel());
        lastCol = std::max(grid->Col(), grid->ColSel());
    }
    const bool progress = rows > 500;
    if (progress)
        mosvel::ShowProgress(QStringLiteral("设置搜索结果显示……"), rows - fixedRows);
    // Held in an optional so that painting can resume before the selection and scrolling change
    // below.
    std::optional<mosvel::GridRepaintHold> hold(std::in_place, grid);
    int firstMatch = -1;
    for (int r = fixedRows; r < rows; ++r) {
        // A second search therefore narrows the first one, looking only at rows still shown.
        if (grid->RowHeight(r) == 0)
            continue; // hidden by an earlier search
        bool match = false;
        // Case-sensitive substring match; the search stops at the first matching column.
        for (int c = firstCol; c <= lastCol && !match; ++c)
            match = grid->TextMatrix(r, c).contains(text, Qt::CaseSensitive);
        if (match) {
            ColorRowText(grid, r, 0xFF0000); // blue, &HBBGGRR
            if (firstMatch < 0)
                firstMatch = r;
        } else {
            grid->setRowHeight(r, 0);
        }
        if (progress && (r - fixedRows) % 100 == 99)
            mosvel::StepProgress(100);
    }
    grid->setProperty(kSearchProperty, true);
    grid->setStyleSheet(QStringLiteral("QTableView { gridline-color: #0000ff; }"));
    // Painting resumes here, before the selection moves.
    hold.reset();
    // The rows the next action (删除记录, 修改记录) works on are rows the
    // user sees: a current row the search hid, with no shown row in its
    // selection, gives way to the first row found.
    const int selFirst = std::min(grid->Row(), grid->RowSel()), selLast = std::max(grid->Row(), grid->RowSel());
    bool selectionShown = false;
    // The loop starts at the first data row, so selected fixed rows never count as shown.
    for (int r = std::max(selFirst, fixedRows); r <= selLast && r < rows && !selectionShown; ++r)
        selectionShown = grid->RowHeight(r) > 0;
    if (firstMatch >= 0 && !selectionShown)
        mosvel::SelectGridRow(grid, firstMatch);
    // This keeps up to 19 rows above the first match in view. For example, a match at row 30 makes
    // row 11 the top, and a match at row 5 clamps to the first data row.
    if (firstMatch >= 0)
        grid->setTopRow(std::max(fixedRows, firstMatch - 19) );
    if (progress)
        mosvel::CloseProgress();
}

void ClearSearchDisplay(mosvel::RecordGrid *grid)
{
    const int fixedRows = grid->FixedRows();
    // A search that every row matched hid nothing, but its blue marks
    // still go.
    bool anyHidden = SearchShown(grid);
    // Rows hidden by anything else, such as a zero height, also trigger the reset.
    for (int r = fixedRows; r < grid->Rows() && !anyHidden; ++r)
        anyHidden = grid->RowHeight(r) == 0;
    if (!anyHidden)
        return;
    const bool progress = grid->Rows() > 500;
    if (progress)
        mosvel::ShowProgress(QStringLiteral("取消搜索结果显示……"), grid->Rows() - fixedRows);
    std::optional<mosvel::GridRepaintHold> hold(std::in_place, grid);
    // Every data row takes the height of the last fixed row, whatever height it had before the
    // search.
    const int height = grid->RowHeight(fixedRows - 1);
    for (int r = fixedRows; r < grid->Rows(); ++r) {
        grid->setRowHeight(r, height);
        for (int c = 0; c < grid->Cols(); ++c)
            grid->setCellForeColorAt(r, c, QColor());
    }
    grid->setProperty(kSearchProperty, false);
    grid->setStyleSheet(QString());
    hold.reset();
    if (progress)
        mosvel::CloseProgress();
}

void ColorRowText(mosvel::RecordGrid *grid, int row, qint64 bgr)
{
    const int fixedRows = grid->FixedRows();
    // Fixed rows and rows past the end are ignored.
    if (row < fixedRows || row >= grid->Rows())
        return;
    const QColor colour = mosvel::ColorFromBgr(bgr == 0 ? 65793 : bgr);
    for (int c = 0; c < grid->Cols(); ++c)
        grid->setCellForeColorAt(row, c, colour);
}

QString RegistryWidthText(const QString &key)
{
    // Returns an empty string when nothing is stored under the key.
    return mosvel::GetRegString(QStringLiteral("VeDar"), QStringLiteral("Parameter"), key, QString());
}

void MarkGridFilled(mosvel::RecordGrid *grid)
{
    grid->setProperty(kFilledProperty, true);
}

void SaveRegistryWidths(mosvel::RecordGrid *grid, const QString &key)
{
    // A grid that never held the page's data (a book that could not be
    // opened) has only default widths: they would hide nothing and cut
    // everything once stored.
    if (!grid->property(kFilledProperty).toBool())
        return;
    QStringList widths;
    // Every column is stored, fixed ones included. For example, widths 0, 600 and 1200 are stored
    // as "0〕〔600〕〔1200".
    for (int c = 0; c < grid->Cols(); ++c)
        widths << QString::number(grid->ColWidth(c));
    mosvel::SaveRegString(QStringLiteral("VeDar"), QStringLiteral("Parameter"), key, widths.join(kWidthSeparator));
}

bool RestoreRegistryWidths(mosvel::RecordGrid *grid, const QString &key)
{
    const QString text = RegistryWidthText(key);
    if (text.isEmpty())
        return false;
    const QStringList widths = text.split(kWidthSeparator);
    // After a column is added or removed, the stored widths no longer fit, and the grid keeps its
    // current widths.
    if (widths.size() != grid->Cols())
        return false;
    for (int c = 0; c < widths.size(); ++c)
        grid->setColWidth(c, int(mosvel::roundHalfEven(widths.at(c).toDouble())));
    grid->clearPendingFit();
    // Widths stored from an empty list never cut amounts, dates or sums;
    // the ID column stays hidden whatever was stored for it.
    mosvel::WidenColumnsToTexts(grid->window(), grid, std::max(0, grid->FixedRows() - 1));
    return true;
}

void SortOnHeaderClick(QWidget *form, mosvel::RecordGrid *grid, double x, double y)
{
    mosvel::GridHeaderClick(form, grid, x, y);
}

QList<int> MoneyColumns(const mosvel::RecordGrid *grid)
{
    // Row 0 holds field names, so this tests fields, not titles.
    QList<int> money;
    for (int c = 0; c < grid->Cols(); ++c)
        if (IsMoneyField(grid->TextMatrix(0, c)))
            money << c;
    return money;
}

} // namespace finance
