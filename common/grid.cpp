// Procedures of the record-list grids: layout, filling, sorting, searching,
// marking and deleting.
#include "common/grid.h"

#include "common/helpers.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/settings.h"

#include <QFontMetricsF>
#include <QHash>
#include <QHeaderView>
#include <QRegularExpression>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace mosvel {

namespace {

// Lays out, fills, sizes, sorts, searches, marks and deletes the rows of a record grid whose Tag
// names either a table or a whole query. Row 0 holds each column's field name and the last fixed
// row holds its title. A column whose name is empty and whose title is this running-number title
// shows row numbers. SetGridHeaders builds these header rows. FillGrid then counts, streams and
// writes the records, and AutoFormatGrid or WidenColumnsToTexts fit the widths to the texts. The
// sorting, searching, marking and deleting procedures later read these same header rows and the
// Tag.
const QString kNumberTitle = QStringLiteral("序号");
const QString kAscending = QStringLiteral("△");
const QString kDescending = QStringLiteral("▽");
const QString kMark = QStringLiteral("√");

// A null grid counts as having no data rows, so callers need no separate null check.
bool hasDataRows(const RecordGrid *grid) { return grid && grid->FixedRows() < grid->Rows(); }

// The grid's Tag is a whole query when it holds a blank.
bool tagIsQuery(const QString &tag) { return tag.contains(QLatin1Char(' ')); }

// Only the integer types count here; Bool and the floating types are handled separately by
// SetGridCell.
bool isWholeNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// Both an invalid QVariant and a typed null count as empty. Cells given such a value keep whatever
// text they already had.
bool isNullValue(const QVariant &v) { return !v.isValid() || v.isNull(); }

// "field [ASC|DESC], …" with each field checked and quoted; "" when empty,
// false when any part is not acceptable.
bool orderClause(const QString &tag, const QString &order, QString *clause)
{
    clause->clear();
    if (order.trimmed().isEmpty())
        return true;
    // Each comma-separated piece must be a [bracketed] name, a "quoted" name, or a bare name with
    // no blanks, commas, brackets, quotes, semicolons or parentheses, optionally followed by ASC
    // or DESC. Anything else rejects the whole order.
    static const QRegularExpression item(QStringLiteral(R"(^\s*(\[[^\]]+\]|"[^"]+"|[^\s,\[\]"';()]+)(\s+(ASC|DESC))?\s*$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // For a query the names cannot be checked against a table, so they are only quoted. For a
    // table each name must resolve through FieldOfTable.
    const bool isTable = !tagIsQuery(tag);
    QStringList parts;
    // Splitting happens before matching, so a bracketed or quoted name that contains a comma
    // breaks into pieces that fail the pattern.
    for (const QString &piece : order.split(QLatin1Char(','))) {
        const QRegularExpressionMatch m = item.match(piece);
        if (!m.hasMatch())
            return false;
        QString name = m.captured(1);
        // Strips the brackets or quotes. For example "[Date] desc" gives the name Date and the
        // direction DESC.
        if (name.startsWith(QLatin1Char('[')) || name.startsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2);
        if (isTable) {
            name = FieldOfTable(tag, name);
            if (name.isEmpty())
                return false;
        }
        QString part = QuoteIdentifier(name);
        // The direction is upper-cased, so "asc" becomes " ASC" after the quoted name.
        if (!m.captured(3).isEmpty())
            part += QLatin1Char(' ') + m.captured(3).toUpper();
        parts << part;
    }
    *clause = parts.join(QStringLiteral(", "));
    return true;
}

// Per fill: a looked-up column's rule, checked once, and the values found.
struct LookupCache {
    LookupColumnSpec spec;
    // Set once by FillGrid's plan: the spec parsed, its key field is in the result, and the
    // look-up table and both of its fields exist.
    bool usable = false;
    // Keyed by the key's text. A result is stored even when it is empty, so each distinct key is
    // looked up at most once per fill.
    QHash<QString, QVariant> values;
};

// The table's fields the grid's columns show (directly or as a look-up
// key), quoted and joined; "*" when none. Reading only these keeps a large
// fill lean: a list rarely shows every field.
QString shownFields(const RecordGrid *grid, const QString &table)
{
    const QStringList fields = TableFields(table);
    QStringList wanted;
    for (int c = 0; c < grid->Cols(); ++c) {
        QString name = grid->TextMatrix(0, c);
        // For a look-up column "field:table:key:result" only the record's own key field is needed
        // from this table.
        if (name.contains(QLatin1Char(':')))
            name = name.section(QLatin1Char(':'), 0, 0);
        for (const QString &f : fields) {
            // The match ignores case and keeps the table's spelling, so "name" in the header
            // selects the field Name. A field named by two columns is listed once.
            if (f.compare(name, Qt::CaseInsensitive) == 0) {
                const QString quoted = QuoteIdentifier(f);
                if (!wanted.contains(quoted))
                    wanted << quoted;
                break;
            }
        }
    }
    return wanted.isEmpty() ? QStringLiteral("*") : wanted.join(QStringLiteral(", "));
}

// The non-fixed column under x (twips), -1 right of the last one. Columns
// scrolled under the fixed ones are not found.
int dataColumnAt(const RecordGrid *grid, double x)
{
    // x and FixedWidth are compared as twips. The columns' pixel edges are converted below.
    if (x < grid->FixedWidth())
        return -1;
    for (int c = grid->FixedCols(); c < grid->Cols(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        // A column's right edge is its viewport position plus its width. The first visible column
        // whose edge lies beyond x is the one under it.
        const double right = PixelsToTwips(grid->columnViewportPosition(c) + grid->columnWidth(c));
        if (right > x)
            return c;
    }
    return -1;
}

} // namespace

// Disables updates for the object's lifetime. If updates were already switched off explicitly,
// that is remembered, so an inner hold does not re-enable painting under an outer one.
GridRepaintHold::GridRepaintHold(QWidget *grid)
    : m_grid(grid), m_wasHeld(grid && grid->testAttribute(Qt::WA_ForceUpdatesDisabled))
{
    if (m_grid)
        m_grid->setUpdatesEnabled(false);
}

// Only the hold that actually switched updates off switches them back on.
GridRepaintHold::~GridRepaintHold()
{
    if (m_grid && !m_wasHeld)
        m_grid->setUpdatesEnabled(true);
}

// Fewer rows are allowed as the column count grows; the cell budget is shared across columns. Zero
// or negative columns give 0.
int GridRowLimit(int cols)
{
    if (cols <= 0)
        return 0;
    // For example, 3 columns give 350000/3 − 0.5 ≈ 116666.17, which rounds to 116666, and
    // subtracting 2 leaves 116664.
    return int(roundHalfEvenToInt(350000.0 / cols - 0.5)) - 2;
}

// names and titles always start with the hidden ID column and the running-number column. The
// stored layout adds one entry per "name,title,flag" piece, with pieces separated by semicolons.
void LoadFieldLayout(const QString &table, QStringList &names, QStringList &titles, bool shownOnly)
{
    // The second name is empty so that SetGridHeaders fixes the columns up to it and FillGrid
    // treats it as the running-number column.
    names = QStringList{QStringLiteral("ID"), QString()};
    titles = QStringList{QStringLiteral("ID"), kNumberTitle};
    const QString layout = LookupValue(QStringLiteral("参数"), table, QStringLiteral("Var"), QStringLiteral("Con")).toString();
    if (layout.isEmpty())
        return;
    for (const QString &piece : layout.split(QLatin1Char(';'))) {
        if (piece.isEmpty())
            continue;
        const QStringList parts = piece.split(QLatin1Char(','));
        // A piece with fewer or more than three commas-separated parts is skipped silently.
        if (parts.size() != 3)
            continue;
        // An empty third part marks a hidden field. For example "Name,Title,1;Memo,Note," with
        // shownOnly adds only Name.
        if (parts[2].isEmpty() && shownOnly)
            continue;
        names << parts[0];
        titles << parts[1];
    }
}

// Mismatched list sizes leave the grid untouched. Otherwise all data rows are dropped, leaving
// only the two header rows.
void SetGridHeaders(RecordGrid *grid, const QStringList &names, const QStringList &titles)
{
    if (!grid || names.size() != titles.size())
        return;
    const GridRepaintHold hold(grid);
    grid->setCols(names.size());
    grid->setFixedCols(2);
    // Rows are raised to 3 before the fixed rows go to 2, so at that moment the grid has more rows
    // than fixed rows. They then drop to 2, leaving no data rows.
    grid->setRows(3);
    grid->setFixedRows(2);
    grid->setRows(2);
    // The first column with an empty name or the running-number title becomes the last fixed one.
    // With LoadFieldLayout's lists that is column 1, so two columns are fixed.
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].isEmpty() || titles[i] == kNumberTitle) {
            grid->setFixedCols(i + 1);
            break;
        }
    }
    // Gives zero height to every fixed row above the title row, so the field-name row stays hidden
    // while its texts remain readable.
    for (int r = 0; r < grid->FixedRows() - 1; ++r)
        grid->setRowHeight(r, 0);
    for (int i = 0; i < names.size(); ++i) {
        grid->setTextMatrix(0, i, names[i]);
        grid->setTextMatrix(1, i, titles[i]);
        grid->setColAlignment(i, flexAlignLeftTop);
    }
    // The running-number column is aligned differently from the left-top of all the others.
    grid->setColAlignment(1, flexAlignLeftBottom);
}

// Expects "recordField:table:tableKey:resultField". With fewer than four parts the spec stays
// invalid, and parts after the fourth are ignored.
LookupColumnSpec ParseLookupColumn(const QString &columnName)
{
    LookupColumnSpec s;
    const QStringList parts = columnName.split(QLatin1Char(':'));
    if (parts.size() < 4)
        return s;
    s.recordField = parts[0];
    s.table = parts[1];
    s.tableKey = parts[2];
    s.resultField = parts[3];
    s.valid = true;
    return s;
}

// Returns an empty string when the name is not a look-up, the recordset is at its end, the key
// field is invalid, or the table or either of its fields is missing. Only then is LookupValue
// called.
QVariant LookupColumn(const QString &columnName, const Recordset &rs)
{
    const LookupColumnSpec s = ParseLookupColumn(columnName);
    if (!s.valid || rs.EOF_())
        return QString();
    const QVariant key = rs.Field(s.recordField);
    if (!key.isValid() || !TableExists(s.table) || FieldOfTable(s.table, s.tableKey).isEmpty()
        || FieldOfTable(s.table, s.resultField).isEmpty())
        return QString();
    return LookupValue(s.table, key, s.tableKey, s.resultField);
}

namespace {

// A field named "C" and one more character shows whole numbers of one
// digit in two ("07", "-07").
bool isTwoDigitField(const QString &field) { return field.size() == 2 && field.startsWith(QLatin1Char('C')); }

// A one-digit value is padded when twoDigits is set: 7 gives "07", −7 gives "-07", and 12 or
// 0-less values beyond one digit are unchanged.
QString wholeNumberText(qint64 n, bool twoDigits)
{
    if (twoDigits && n > -10 && n < 10)
        return (n < 0 ? QStringLiteral("-0") : QStringLiteral("0")) + QString::number(std::abs(n));
    return QString::number(n);
}

// What a column's field name asks of its cells, worked out once per fill:
// "Cor" colours the cell, a two-digit field pads its small whole numbers.
enum class CellRule { Plain, TwoDigits, Colour };

CellRule cellRuleOf(const QString &field)
{
    if (field == QLatin1String("Cor"))
        return CellRule::Colour;
    return isTwoDigitField(field) ? CellRule::TwoDigits : CellRule::Plain;
}

void setCellByRule(RecordGrid *grid, int row, int col, const platform::sql::RowView &record, int field,
                   CellRule rule, bool dateOnly);

} // namespace

// The column's field name in row 0 picks the treatment, so the header row must be set before any
// cell is written.
void SetGridCell(RecordGrid *grid, int row, int col, const QVariant &value, bool dateOnly)
{
    if (!grid)
        return;
    const QString field = grid->TextMatrix(0, col);
    if (field == QLatin1String("Cor")) {
        if (isNullValue(value))
            return;
        bool ok = false;
        qint64 colour = value.toLongLong(&ok);
        if (!ok)
            return;
        // A stored zero is replaced by the fixed nonzero value before it is applied as a colour.
        if (colour == 0)
            colour = 0x010101;
        // Setting the background moves the grid's current cell to (row, col) as a side effect.
        grid->setRow(row);
        grid->setCol(col);
        grid->setCellBackColor(colour);
        return;
    }
    // For a non-colour column a null value leaves the cell's old text unchanged.
    if (isNullValue(value))
        return;
    QString text;
    bool numeric = false;
    if (isWholeNumber(value)) {
        text = wholeNumberText(value.toLongLong(), isTwoDigitField(field));
        numeric = true;
    } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        // A floating value always shows two decimals, so 3.14159 becomes "3.14".
        text = QString::number(value.toDouble(), 'f', 2);
        numeric = true;
    } else if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate
               || value.typeId() == QMetaType::Bool) {
        text = FieldDisplayText(value, dateOnly).toString();
    } else {
        text = value.toString();
    }
    grid->setTextMatrix(row, col, text);
    // Only a number in the first data row sets the column's alignment, so that row decides the
    // alignment for the whole column.
    if (numeric && row == grid->FixedRows())
        grid->setColAlignment(col, flexAlignRightBottom);
}

// Same as SetGridCell for a RowView, but it can skip building a QVariant when the record already
// holds the value as text, a whole number or a date.
void SetGridCellFromRecord(RecordGrid *grid, int row, int col, const platform::sql::RowView &record, int field,
                           bool dateOnly)
{
    if (!grid)
        return;
    setCellByRule(grid, row, col, record, field, cellRuleOf(grid->TextMatrix(0, col)), dateOnly);
}

namespace {

// Colour columns and any value the three stored forms cannot provide fall through to SetGridCell
// with record.value(field).
void setCellByRule(RecordGrid *grid, int row, int col, const platform::sql::RowView &record, int field,
                   CellRule rule, bool dateOnly)
{
    // A stored text, whole number or date goes to the cell as read: a
    // QVariant (and for a date a local date-time) for each of hundreds of
    // thousands of cells would cost more than the read.
    if (rule != CellRule::Colour) {
        QString text;
        if (record.storedText(field, &text)) {
            grid->setTextMatrix(row, col, text);
            return;
        }
        qint64 n = 0;
        if (record.storedWhole(field, &n)) {
            grid->setTextMatrix(row, col, wholeNumberText(n, rule == CellRule::TwoDigits));
            // As in SetGridCell, only the first data row right-aligns the column, so both paths
            // align a column the same way.
            if (row == grid->FixedRows())
                grid->setColAlignment(col, flexAlignRightBottom);
            return;
        }
        QDate date;
        QTime time;
        if (record.storedDateTime(field, &date, &time)) {
            grid->setTextMatrix(row, col, DateTimeDisplayText(date, time, dateOnly));
            return;
        }
    }
    // The fallback handles colours, floating values and booleans, including the null cases that
    // leave the cell untouched.
    SetGridCell(grid, row, col, record.value(field), dateOnly);
}

} // namespace

// The filter text is appended verbatim after WHERE, while its values go as bound parameters.
platform::sql::Result CountRecords(const DbBinding &binding, const QString &table, const GridFilter &filter)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + QuoteIdentifier(table);
    if (!filter.text.isEmpty())
        sql += QStringLiteral(" WHERE ") + filter.text;
    return RunSql(binding, sql, filter.values);
}

// Resizes the grid to exactly the rows it received and calls fillRow(record, index) for each
// record, with indexes running from 0. It stops after the requested number of rows.
StreamedRows StreamRecordsIntoGrid(RecordGrid *grid, const DbBinding &binding, const QString &sql,
                                   const QVariantList &params, int rows,
                                   const std::function<void(const platform::sql::RowView &, int)> &fillRow)
{
    StreamedRows streamed;
    const int fixedRows = grid->FixedRows();
    rows = std::max(rows, 0);
    grid->beginBulkUpdate();
    // Shrinking to the fixed rows first drops any old data, and the grid is then grown to the full
    // target size before reading begins.
    grid->setRows(fixedRows);
    grid->setRows(fixedRows + rows);
    if (rows > 0) {
        streamed.result = ForEachRecord(binding, sql, params, [&](const platform::sql::RowView &record) {
            // Returning false ends ForEachRecord's loop.
            if (streamed.read >= rows)
                return false;
            fillRow(record, streamed.read);
            // Stops as soon as the requested row count is reached, so a query returning more rows
            // is not read to its end.
            return ++streamed.read < rows;
        });
    } else {
        streamed.result.ok = true;
    }
    // After a failed read every data row is removed, even those filled before the failure.
    if (!streamed.result.ok)
        streamed.read = 0;
    // For example, 100 rows requested but 60 records delivered leave the grid at the fixed rows
    // plus 60.
    if (streamed.read < rows)
        grid->setRows(fixedRows + streamed.read);
    grid->endBulkUpdate();
    return streamed;
}

// Returns "shown/total" after a successful read, or an empty string when the grid, the table, the
// order, the count or the read fails.
QString FillGrid(RecordGrid *grid, const GridFilter &filter, const QString &order, bool dateOnly, int rowCap,
                 int rowLimit)
{
    constexpr int kRowsPerProgressStep = 64;
    QString result;
    if (!grid)
        return result;
    // Held in an optional so painting resumes before CloseProgress at the end.
    std::optional<GridRepaintHold> hold(std::in_place, grid);
    grid->setRows(grid->FixedRows());

    const int cols = grid->Cols();
    // A negative rowLimit means the limit is derived from the column count by GridRowLimit.
    const int limit = rowLimit >= 0 ? rowLimit : GridRowLimit(cols);
    const QString tag = grid->Tag();
    const bool isQuery = tagIsQuery(tag);
    QString sql;
    int shown = 0, total = 0;
    bool counted = false;

    // A one-pass loop: each break skips straight to the cleanup with counted still false.
    do {
        if (cols <= 0)
            break;
        if (!isQuery && !TableExists(tag))
            break;
        // A query Tag is used verbatim as the SQL, and the filter's WHERE is appended to it. A
        // table is read only for the fields its columns show.
        sql = isQuery ? tag : QStringLiteral("SELECT %1 FROM %2").arg(shownFields(grid, tag), QuoteIdentifier(tag));
        if (!filter.text.isEmpty())
            sql += QStringLiteral(" WHERE ") + filter.text;
        QString orderSql;
        // A rejected order shows an error that quotes the SQL and the order, then reads nothing.
        if (!orderClause(tag, order, &orderSql)) {
            MsgBox(QStringLiteral("数据库打开错误(") + sql + QStringLiteral(" ORDER BY ") + order + QStringLiteral(")！"),
                   MsgButtons::Ok, MsgIcon::Critical);
            break;
        }
        // The rows are read as they come, not held twice: the count the
        // limit and the progress need is asked first, without the order.
        const platform::sql::Result count = isQuery
            ? RunSql(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(sql), filter.values)
            : CountRecords(CurrentDb(), tag, filter);
        if (!orderSql.isEmpty())
            sql += QStringLiteral(" ORDER BY ") + orderSql;
        if (!count.ok) {
            ReportQueryError(sql);
            break;
        }
        // The count is taken from the first cell of the first result row.
        total = int(count.value(0, 0).toLongLong());
        shown = total;
        // Too many records are capped at the limit, and the user is told both numbers.
        if (total > limit) {
            shown = limit;
            MsgBox(QStringLiteral("数据库里共有%1条记录，表格只能显示%2条记录，因此无法全部显示，请修改筛选条件。")
                       .arg(total)
                       .arg(limit),
                   MsgButtons::Ok, MsgIcon::Information);
        }
        counted = true;
    } while (false);

    if (counted) {
        // The progress bar appears only for more than 100 rows, and its length is the number of
        // rows to be shown.
        const bool withProgress = shown > 100;
        if (withProgress)
            ShowProgress(QStringLiteral("正在读取记录……"), shown, 0);
        // rowCap further limits the rows read, without any message; a negative cap means no cap.
        const int rows = rowCap >= 0 ? std::min(rowCap, shown) : shown;
        const int fixedRows = grid->FixedRows();
        const int titleRow = fixedRows - 1;

        // What each column shows, worked out once from the first row.
        enum Kind { Empty, Number, Lookup, Field };
        QList<Kind> kinds;
        QList<int> fieldIndex;
        QList<CellRule> rules;
        QList<LookupCache> lookups(cols);
        // Runs on the first record only, because the RowView gives column indexes, and it caches
        // each column's kind, index and cell rule for every later row.
        auto plan = [&](const platform::sql::RowView &record) {
            for (int c = 0; c < cols; ++c) {
                const QString f = grid->TextMatrix(0, c);
                rules << cellRuleOf(f);
                if (f.isEmpty()) {
                    // An unnamed column is numbered only when its title is the running-number
                    // title. Any other unnamed column stays blank.
                    kinds << (grid->TextMatrix(titleRow, c) == kNumberTitle ? Number : Empty);
                    fieldIndex << -1;
                } else if (f.contains(QLatin1Char(':'))) {
                    kinds << Lookup;
                    LookupCache &lc = lookups[c];
                    lc.spec = ParseLookupColumn(f);
                    fieldIndex << (lc.spec.valid ? record.columnIndex(lc.spec.recordField) : -1);
                    // A look-up column whose key field is missing from the result or whose table
                    // or fields are missing is marked unusable, and its cells stay blank.
                    lc.usable = lc.spec.valid && fieldIndex.last() >= 0 && TableExists(lc.spec.table)
                                && !FieldOfTable(lc.spec.table, lc.spec.tableKey).isEmpty()
                                && !FieldOfTable(lc.spec.table, lc.spec.resultField).isEmpty();
                } else {
                    kinds << Field;
                    fieldIndex << record.columnIndex(f);
                }
            }
        };

        // Called by StreamRecordsIntoGrid with each record and its index in the data rows.
        auto addRow = [&](const platform::sql::RowView &record, int index) {
            if (kinds.isEmpty())
                plan(record);
            const int row = fixedRows + index;
            for (int c = 0; c < cols; ++c) {
                switch (kinds[c]) {
                case Empty:
                    break;
                case Number:
                    // Writes row − 1, which gives 1 for the first data row when there are two
                    // fixed rows.
                    grid->setTextMatrix(row, c, QString::number(row - 1));
                    break;
                case Lookup: {
                    LookupCache &lc = lookups[c];
                    if (!lc.usable)
                        break;
                    const QVariant key = record.value(fieldIndex[c]);
                    if (isNullValue(key))
                        break;
                    // The key's text is the cache key, so keys that differ in type but print the
                    // same share one looked-up result.
                    const QString k = key.toString();
                    auto found = lc.values.constFind(k);
                    if (found == lc.values.constEnd())
                        found = lc.values.insert(k, LookupValue(lc.spec.table, key, lc.spec.tableKey, lc.spec.resultField));
                    grid->setTextMatrix(row, c, FieldDisplayText(found.value(), dateOnly).toString());
                    break;
                }
                case Field:
                    if (fieldIndex[c] >= 0)
                        setCellByRule(grid, row, c, record, fieldIndex[c], rules[c], dateOnly);
                    break;
                }
            }
            const int read = index + 1;
            // The bar moves in small batches of rows: letting events run for
            // every row would cost more than reading it.
            if (withProgress && (read % kRowsPerProgressStep == 0 || read == rows))
                StepProgress(((read - 1) % kRowsPerProgressStep) + 1, QStringLiteral("pages"));
        };
        const StreamedRows streamed = StreamRecordsIntoGrid(grid, CurrentDb(), sql, filter.values, rows, addRow);
        if (streamed.result.ok) {
            // If fewer records arrived than the count promised, for example 480 of 500, the result
            // reports 480/500. A read cut short only by rowCap keeps the counted number.
            if (streamed.read < rows && (rowCap < 0 || rowCap > streamed.read))
                shown = std::min(shown, streamed.read);
            result = QStringLiteral("%1/%2").arg(shown).arg(total);
        }
    }

    // CloseProgress is called whether or not a bar was shown.
    hold.reset();
    CloseProgress();
    return result;
}

namespace {

// Text widths in one font. A column may hold a hundred thousand texts:
// measuring each is the slow part of a fit, so every text is first estimated
// from the widths of its characters (each measured once), and only the
// widest estimates are measured as whole texts.
class TextWidths {
public:
    // One float per UTF-16 code unit; −1 marks a unit whose advance has not been measured yet.
    explicit TextWidths(const QFont &font) : m_metrics(font), m_chars(0x10000, -1.0f) {}

    // Adds up per-character advances, so it ignores kerning and shaping. This is why it serves
    // only to rank texts.
    double estimate(QStringView text)
    {
        double w = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar ch = text[i];
            // A surrogate pair is measured as one two-unit string and cached in m_pairs, because
            // its halves have no width of their own.
            if (ch.isHighSurrogate() && i + 1 < text.size()) {
                w += pairWidth(text.mid(i, 2));
                ++i;
                continue;
            }
            float &known = m_chars[ch.unicode()];
            if (known < 0)
                known = float(m_metrics.horizontalAdvance(ch));
            w += known;
        }
        return w;
    }

    // Measures the whole string once and caches it, so repeated texts in a column cost one
    // measurement.
    double exact(const QString &text)
    {
        auto it = m_exact.constFind(text);
        if (it == m_exact.constEnd())
            it = m_exact.insert(text, m_metrics.horizontalAdvance(text));
        return it.value();
    }

private:
    // Keyed by the pair's text; only reached from estimate.
    double pairWidth(QStringView pair)
    {
        const QString key = pair.toString();
        auto it = m_pairs.constFind(key);
        if (it == m_pairs.constEnd())
            it = m_pairs.insert(key, m_metrics.horizontalAdvance(key));
        return it.value();
    }

    QFontMetricsF m_metrics;
    std::vector<float> m_chars;
    QHash<QString, double> m_pairs;
    QHash<QString, double> m_exact;
};

// Pixel widths of the widest texts of the columns over rows from … to-1
// (0 for a column not wanted), read in one pass over the rows: the texts
// with the widest estimates are measured whole and the widest of those is
// kept, so kerning and shaping count where they matter.
std::vector<double> widestTextPixels(const RecordGrid *grid, const std::vector<bool> &wanted, int from, int to,
                                     TextWidths &widths)
{
    // Up to 16 texts per column, those with the largest estimates, are measured exactly.
    constexpr size_t kMeasured = 16;
    const int cols = grid->Cols();
    using Candidate = std::pair<double, int>; // (estimate, row), a min-heap per column
    std::vector<std::vector<Candidate>> widest(static_cast<size_t>(cols));
    // Reversing the comparison makes std heap keep the smallest estimate at front(), ready to be
    // evicted.
    auto smaller = [](const Candidate &a, const Candidate &b) { return a.first > b.first; };
    std::vector<QStringView> cells(static_cast<size_t>(cols));
    for (int r = from; r < to; ++r) {
        grid->TextViews(r, cells.data());
        for (int c = 0; c < cols; ++c) {
            const QStringView t = cells[size_t(c)];
            if (t.isEmpty() || !wanted[size_t(c)])
                continue;
            std::vector<Candidate> &heap = widest[size_t(c)];
            const double e = widths.estimate(t);
            // Once a column holds 16 candidates, a text that is no wider than the smallest of them
            // is skipped before any heap work.
            if (heap.size() == kMeasured && e <= heap.front().first)
                continue;
            heap.emplace_back(e, r);
            std::push_heap(heap.begin(), heap.end(), smaller);
            if (heap.size() > kMeasured) {
                std::pop_heap(heap.begin(), heap.end(), smaller);
                heap.pop_back();
            }
        }
    }
    std::vector<double> w(static_cast<size_t>(cols), 0.0);
    // Only the kept rows are re-read and measured whole. The column's result is the widest exact
    // width, in pixels, or 0 when it had no text.
    for (int c = 0; c < cols; ++c)
        for (const Candidate &candidate : widest[size_t(c)])
            w[size_t(c)] = std::max(w[size_t(c)], widths.exact(grid->TextMatrix(candidate.second, c)));
    return w;
}

} // namespace

// Sets every column's width from its texts, starting at fromRow. Columns before the last fixed one
// get 0, which hides the ID column.
void AutoFormatGrid(QWidget *form, RecordGrid *grid, int fromRow)
{
    if (!grid)
        return;
    const int rows = grid->Rows(), cols = grid->Cols();
    // Progress appears for more than 200 rows and steps once per column.
    const bool withProgress = rows > 200;
    if (withProgress)
        ShowProgress(QStringLiteral("正在做交易数据表格进行格式设置……"), cols, 0);
    // Texts are measured in the form's face at the grid's size.
    QFont font = form ? form->font() : grid->font();
    font.setPointSizeF(grid->FontSize() > 0 ? grid->FontSize() : font.pointSizeF());
    TextWidths widths(font);
    auto textWidth = [&](const QString &t) { return widths.exact(t) * kTwipsPerPixel; };

    int start = fromRow;
    // With no data rows measuring starts at row 0, so the field-name row and the titles are
    // measured too.
    if (grid->FixedRows() >= rows)
        start = 0;
    start = std::max(start, 0);
    // A grid that was never shown or sized (a hidden card page) has no width
    // of its own yet: fit to the texts now and again, capped, when it shows.
    const bool sized = grid->isVisible() || grid->testAttribute(Qt::WA_Resized);
    if (sized)
        grid->clearPendingFit();
    else
        grid->setPendingFit(form, fromRow);
    const double half = sized ? grid->Width() / 2.0 : std::numeric_limits<double>::max();
    // One repaint once every column has its width, not one per column.
    std::optional<GridRepaintHold> hold(std::in_place, grid);
    std::vector<bool> measured(size_t(std::max(cols, 0)));
    for (int c = 0; c < cols; ++c)
        measured[size_t(c)] = c >= grid->FixedCols() - 1;
    const std::vector<double> widest = widestTextPixels(grid, measured, start, rows, widths);
    for (int c = 0; c < cols; ++c) {
        double w = 0;
        // Hidden columns: the record ID left of the running number.
        if (c < grid->FixedCols() - 1) {
            w = 0;
        } else {
            w = widest[size_t(c)] * kTwipsPerPixel;
            if (w != 0 && grid->FixedRows() >= 1)
                w = std::max(w, textWidth(grid->TextMatrix(grid->FixedRows() - 1, c)));
            // A column with text gets its widest text (data, or the title if wider) plus 100
            // twips. An empty column gets 50. For example, data 900 and title 1200 give 1300.
            w = w != 0 ? w + 100 : 50;
            // No column may be wider than half the grid, unless the grid was never sized, in which
            // case half is unlimited. The 20 added afterwards applies in both cases, so 1300
            // becomes 1320.
            if (half < w)
                w = half;
            w += 20;
        }
        grid->setColWidth(c, int(roundHalfEvenToInt(w)));
        if (withProgress)
            StepProgress(1, QStringLiteral("pages"));
    }
    hold.reset();
    if (withProgress)
        CloseProgress();
}

// Like AutoFormatGrid, but it only ever widens: a column already wide enough keeps its width, and
// a column without data is left alone.
void WidenColumnsToTexts(QWidget *form, RecordGrid *grid, int fromRow)
{
    if (!grid)
        return;
    const int rows = grid->Rows(), cols = grid->Cols();
    QFont font = form ? form->font() : grid->font();
    font.setPointSizeF(grid->FontSize() > 0 ? grid->FontSize() : font.pointSizeF());
    TextWidths widths(font);
    // The data decide (a title alone widens nothing): an empty list keeps
    // the widths it was given.
    const int start = std::max(fromRow, grid->FixedRows());
    const bool sized = grid->isVisible() || grid->testAttribute(Qt::WA_Resized);
    const double half = sized ? grid->Width() / 2.0 : std::numeric_limits<double>::max();
    const GridRepaintHold hold(grid);
    std::vector<bool> measured(size_t(std::max(cols, 0)));
    for (int c = 0; c < cols; ++c)
        measured[size_t(c)] = c >= grid->FixedCols() - 1;
    const std::vector<double> widest = widestTextPixels(grid, measured, start, rows, widths);
    for (int c = 0; c < cols; ++c) {
        // The record ID left of the running number is never shown.
        if (c < grid->FixedCols() - 1) {
            grid->setColWidth(c, 0);
            continue;
        }
        double w = widest[size_t(c)] * kTwipsPerPixel;
        if (w == 0)
            continue;
        if (grid->FixedRows() >= 1)
            w = std::max(w, widths.exact(grid->TextMatrix(grid->FixedRows() - 1, c)) * kTwipsPerPixel);
        // The same margins and cap as AutoFormatGrid: text plus 100, capped at half the grid, plus
        // 20.
        w = std::min(w + 100, half) + 20;
        const int needed = int(roundHalfEvenToInt(w));
        if (grid->ColWidth(c) < needed)
            grid->setColWidth(c, needed);
    }
}

// Re-reads one row's record by the ID in column 0 and rewrites its plain field cells. Rows with no
// positive numeric ID, and grids showing a query, are left alone.
void RefreshGridRow(RecordGrid *grid, int row)
{
    if (!grid || row >= grid->Rows() || row < grid->FixedRows())
        return;
    bool ok = false;
    // Leading and trailing blanks around the ID are ignored. Text that is not a number stops the
    // refresh.
    const qint64 id = grid->TextMatrix(row, 0).trimmed().toLongLong(&ok);
    const QString table = grid->Tag().trimmed();
    if (!ok || table.isEmpty() || id < 1)
        return;
    // Only a table's rows can be read back by their ID.
    if (tagIsQuery(table) || !TableExists(table))
        return;
    Recordset rs = OpenRecordset(QStringLiteral("SELECT * FROM %1 WHERE ID=?").arg(QuoteIdentifier(table)), {id});
    if (!rs.isOpen() || rs.EOF_()) {
        CloseRecordset(rs);
        return;
    }
    // Column 0, the ID itself, is not rewritten. Look-up and unnamed columns are skipped because
    // the record cannot fill them directly.
    for (int c = 1; c < grid->Cols(); ++c) {
        const QString f = grid->TextMatrix(0, c);
        if (f.isEmpty() || f.contains(QLatin1Char(':')))
            continue;
        const int idx = rs.result().columnIndex(f);
        if (idx < 0)
            continue;
        // The refreshed cells always show dates without their time, whatever the fill used.
        SetGridCell(grid, row, c, rs.Field(idx), true);
    }
    CloseRecordset(rs);
}

// Saves every column's width, hidden ones included, under key.
void SaveColumnWidths(RecordGrid *grid, const QString &key)
{
    if (!grid)
        return;
    QList<int> widths;
    for (int c = 0; c < grid->Cols(); ++c)
        widths << grid->ColWidth(c);
    SaveColumnWidthList(widths, key);
}

// Returns false and changes nothing when the grid is null or LoadColumnWidthList fails for this
// key and column count.
bool RestoreColumnWidths(RecordGrid *grid, const QString &key)
{
    if (!grid)
        return false;
    QList<int> widths;
    if (!LoadColumnWidthList(key, grid->Cols(), &widths))
        return false;
    // Stored widths take the place of any fit that was still pending for a hidden grid.
    grid->clearPendingFit();
    for (int c = 0; c < widths.size(); ++c)
        grid->setColWidth(c, widths[c]);
    // Stored widths may come from an empty list or another font: the texts
    // the grid holds now are never cut, and the ID stays hidden.
    WidenColumnsToTexts(grid->window(), grid, grid->FixedRows() - 1);
    return true;
}

// Acts only on clicks inside the fixed rows' height of a grid with data. A click over the fixed
// columns refits all widths, and a click elsewhere sorts by the column under it.
void GridHeaderClick(QWidget *form, RecordGrid *grid, double x, double y, int markCols)
{
    if (!hasDataRows(grid))
        return;
    int h = 0;
    // Summed in the same units as y, which are twips for HitTestCell.
    for (int r = 0; r < grid->FixedRows(); ++r)
        h += grid->RowHeight(r);
    if (y >= h)
        return;
    const int w = grid->FixedWidth();
    // Refits from the title row, so titles count toward the widths.
    if (x <= w) {
        AutoFormatGrid(form, grid, grid->FixedRows() - 1);
        return;
    }
    const int clicked = dataColumnAt(grid, x);
    if (clicked < 0)
        return;
    // The markCols columns right after the fixed ones hold check marks and are never sorted.
    if (clicked >= grid->FixedCols() && clicked < grid->FixedCols() + markCols)
        return;
    // Columns without a field name, such as unnamed extra columns, do not sort.
    if (grid->TextMatrix(0, clicked).isEmpty())
        return;
    SortGridByColumn(grid, clicked);
}

// Sorts all data rows by one column, flipping the direction on each click, then moves the arrow
// mark to that column's title and renumbers the rows.
void SortGridByColumn(RecordGrid *grid, int col)
{
    if (!grid || col < 0 || col >= grid->Cols())
        return;
    const int titleRow = grid->FixedRows() - 1;
    // The column's alignment decides between numeric and text sorting. SetGridCell and
    // setCellByRule move a numeric column's alignment when they write numbers.
    const bool numeric = grid->ColAlignment(col) >= 4;
    const QString title = grid->TextMatrix(titleRow, col);
    // A title already marked ascending sorts descending. Any other title, including one marked
    // descending or unmarked, sorts ascending.
    const bool descending = title.endsWith(kAscending);
    const int how = descending ? (numeric ? flexSortNumericDescending : flexSortStringDescending)
                               : (numeric ? flexSortNumericAscending : flexSortStringAscending);
    // Arrow marks are stripped from every title, so only the sorted column shows one.
    if (titleRow >= 0) {
        for (int c = 0; c < grid->Cols(); ++c) {
            QString t = grid->TextMatrix(titleRow, c);
            if (t.contains(kAscending) || t.contains(kDescending))
                grid->setTextMatrix(titleRow, c, t.remove(kAscending).remove(kDescending));
        }
    }
    grid->setCol(col);
    grid->Sort(how);
    if (titleRow >= 0)
        grid->setTextMatrix(titleRow, col, grid->TextMatrix(titleRow, col) + (descending ? kDescending : kAscending));
    // Row numbers follow the positions after the sort, not the records, so the number column again
    // reads 1, 2, 3 downward.
    RenumberGridRows(grid);
}

// Looks for the running-number title among the columns up to and including the first non-fixed
// one. If none is found the last fixed column is used.
void RenumberGridRows(RecordGrid *grid)
{
    if (!grid)
        return;
    const int titleRow = grid->FixedRows() - 1;
    int numberCol = grid->FixedCols() - 1;
    for (int c = 0; c <= grid->FixedCols() && c < grid->Cols(); ++c) {
        if (grid->TextMatrix(titleRow, c) == kNumberTitle) {
            numberCol = c;
            break;
        }
    }
    if (numberCol < 0)
        return;
    grid->beginBulkUpdate();
    // Numbers start at 1 on the first data row.
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
        grid->setTextMatrix(r, numberCol, QString::number(r - grid->FixedRows() + 1));
    grid->endBulkUpdate();
}

// Searches for key as a case-sensitive substring in the non-fixed columns. It starts below the
// current row and wraps around to the top, the current row being checked last. A miss shows a
// message and returns false.
bool FindNextInGrid(RecordGrid *grid, const QString &key)
{
    if (!hasDataRows(grid) || grid->FixedCols() >= grid->Cols() || key.isEmpty())
        return false;
    const int fixedRows = grid->FixedRows();
    auto rowHolds = [&](int r) {
        for (int c = grid->FixedCols(); c < grid->Cols(); ++c)
            if (grid->TextMatrix(r, c).contains(key, Qt::CaseSensitive))
                return true;
        return false;
    };
    const int current = grid->Row();
    int hit = -1;
    // The first pass covers the rows below the current one. A current row inside the fixed rows
    // makes it start at the first data row.
    for (int r = std::max(current + 1, fixedRows); r < grid->Rows() && hit < 0; ++r)
        if (rowHolds(r))
            hit = r;
    // The wrap-around pass ends at the current row, so a row that alone holds the key is found
    // again.
    for (int r = fixedRows; r <= current && r < grid->Rows() && hit < 0; ++r)
        if (rowHolds(r))
            hit = r;
    if (hit < 0) {
        MsgBox(QStringLiteral("没找到含有关键词“") + key + QStringLiteral("”的记录！"), MsgButtons::Ok,
               MsgIcon::Information);
        return false;
    }
    const int top = grid->TopRow();
    // Scrolls when the hit is above the top row or would fall past the grid's height. With top 2,
    // hit 30, rows of 240 and height 6000, (30 − 2 + 2) × 240 = 7200 > 6000 scrolls to make the
    // hit the top row.
    if (hit < top || double(hit - top + 2) * grid->RowHeight(fixedRows) > grid->Height())
        grid->setTopRow(hit);
    SelectGridRow(grid, hit);
    return true;
}

// Selects the whole row, from column 0 to the last column. Header rows and rows past the end are
// ignored.
void SelectGridRow(RecordGrid *grid, int row)
{
    if (!grid || row < grid->FixedRows() || row >= grid->Rows())
        return;
    grid->setRow(row);
    grid->setCol(0);
    grid->setRowSel(row);
    grid->setColSel(grid->Cols() - 1);
}

// Returns the first row from start whose cell exactly equals text, or −1. start is not limited to
// data rows, so header rows can match.
int FindGridRow(RecordGrid *grid, int col, int start, const QString &text)
{
    if (!grid)
        return -1;
    if (start < 0)
        start = 0;
    for (int r = start; r < grid->Rows(); ++r)
        if (grid->TextMatrix(r, col) == text)
            return r;
    return -1;
}

// Swaps the texts of two data rows in every column except keep, which lets a running-number column
// stay in place. Equal rows and rows outside the data do nothing.
void SwapGridRows(RecordGrid *grid, int row1, int row2, int keep)
{
    if (!grid)
        return;
    OrderPair(row2, row1); // row1 <= row2
    if (row1 < grid->FixedRows() || row2 >= grid->Rows() || row1 == row2)
        return;
    // Only texts move, not cell colours or other formatting.
    for (int c = 0; c < grid->Cols(); ++c) {
        if (c == keep)
            continue;
        const QString t = grid->TextMatrix(row1, c);
        grid->setTextMatrix(row1, c, grid->TextMatrix(row2, c));
        grid->setTextMatrix(row2, c, t);
    }
}

// An empty cell gets the mark; any other text, marked or not, becomes empty.
QString ToggleMarkText(const QString &text) { return text.isEmpty() ? kMark : QString(); }

// Handles a click in the mark columns. It returns true only when a title click marks a whole
// column, or when single-mark mode moves the mark. Other toggles return false.
bool CheckMarkClick(RecordGrid *grid, int shift, double x, double y, bool allowMany, int markCols)
{
    if (!hasDataRows(grid))
        return false;
    int row = 0, col = 0;
    HitTestCell(grid, x, y, row, col);
    const int fixedRows = grid->FixedRows(), fixedCols = grid->FixedCols();
    const int firstMark = fixedCols, lastMark = fixedCols + markCols - 1;
    const bool titleRow = row == fixedRows - 1;
    const bool dataRow = row >= fixedRows && row < grid->Rows();
    // Clicks outside the title row, the data rows or the mark columns are not handled.
    if (!(titleRow || dataRow) || col < firstMark || col > lastMark)
        return false;
    // A title click in multi-mark mode sets the whole column from the first data row's cell,
    // toggled. In single-mark mode it does nothing.
    if (titleRow) {
        if (!allowMany)
            return false;
        const QString mark = ToggleMarkText(grid->TextMatrix(fixedRows, col));
        for (int r = fixedRows; r < grid->Rows(); ++r)
            grid->setTextMatrix(r, col, mark);
        return true;
    }
    // Single-mark mode: the mark is removed from every mark column and row, and then only the
    // clicked cell is marked. Clicking a marked cell leaves it marked.
    if (!allowMany) {
        for (int r = fixedRows; r < grid->Rows(); ++r)
            for (int c = firstMark; c <= lastMark; ++c) {
                const QString t = grid->TextMatrix(r, c);
                if (t.contains(kMark))
                    grid->setTextMatrix(r, c, QString(t).remove(kMark));
            }
        grid->setTextMatrix(row, col, kMark);
        return true;
    }
    // Shift marks the block between the current row and the clicked row, over the selected columns
    // clipped to the mark columns.
    if (shift == ShiftMask) {
        int top = grid->Row(), bottom = row;
        OrderPair(bottom, top);
        int left = grid->Col(), right = grid->ColSel();
        OrderPair(right, left);
        left = std::max(left, firstMark);
        right = std::min(right, lastMark);
        top = std::max(top, fixedRows);
        if (left > right || top > bottom)
            return false;
        // The block's top-left cell decides whether the whole block becomes marked or cleared.
        const QString mark = ToggleMarkText(grid->TextMatrix(top, left));
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c)
                grid->setTextMatrix(r, c, mark);
        return false;
    }
    grid->setTextMatrix(row, col, ToggleMarkText(grid->TextMatrix(row, col)));
    return false;
}

// Converts a twips point to a cell. A point below or right of the last row or column gives Rows()
// or Cols(), and a null grid gives (0, 0).
void HitTestCell(RecordGrid *grid, double x, double y, int &row, int &col)
{
    row = 0;
    col = 0;
    if (!grid)
        return;
    // Rows: the fixed rows first (only the titles have a height), then the
    // data rows as scrolled.
    double sum = 0;
    row = -1;
    for (int r = 0; r < grid->FixedRows(); ++r) {
        sum += grid->RowHeight(r);
        if (sum > y) {
            row = r;
            break;
        }
    }
    if (row < 0) {
        // The data rows start after the fixed rows' height. rowAt works on the data view's pixels
        // and returns data indexes, which are shifted back by FixedRows.
        const int py = int(std::floor(y / kTwipsPerPixel - sum / kTwipsPerPixel));
        const int r = py >= 0 ? grid->rowAt(py) : -1;
        row = r >= 0 ? r + grid->FixedRows() : grid->Rows();
    }
    // Columns: the fixed ones (always in place), then the others as scrolled.
    col = -1;
    sum = 0;
    for (int c = 0; c < grid->FixedCols(); ++c) {
        sum += grid->ColWidth(c);
        if (sum > x) {
            col = c;
            break;
        }
    }
    if (col < 0) {
        // Non-fixed columns are looked up through dataColumnAt, so scrolling is taken into
        // account.
        col = dataColumnAt(grid, x);
        if (col < 0)
            col = grid->Cols();
    }
}

// The inverse of HitTestCell in twips: the top-left corner of a cell. A null grid or a column past
// the end gives x 0.
void CellPosition(RecordGrid *grid, int row, int col, int &x, int &y)
{
    x = 0;
    y = 0;
    if (!grid)
        return;
    if (col < grid->FixedCols()) {
        for (int c = 0; c < col; ++c)
            x += grid->ColWidth(c);
    } else if (col < grid->Cols()) {
        // A hidden column has no position of its own, so the next visible column's left edge is
        // used.
        int c = col;
        while (c < grid->Cols() && grid->isColumnHidden(c))
            ++c;
        x = c < grid->Cols() ? PixelsToTwips(grid->columnViewportPosition(c)) : 0;
    }
    const int fixedRows = grid->FixedRows();
    for (int r = 0; r < std::min(row, fixedRows); ++r)
        y += grid->RowHeight(r);
    // A data row scrolled above the view gets its top clamped at the first data row's edge.
    if (row >= fixedRows && row < grid->Rows())
        y += PixelsToTwips(std::max(0, grid->rowViewportPosition(row - fixedRows)));
}

// Returns the data rows from first to last, in either order, that are not hidden. The range is
// clipped to the data rows, so header rows never appear.
QList<int> VisibleRowsBetween(const RecordGrid *grid, int first, int last)
{
    QList<int> rows;
    if (!hasDataRows(grid))
        return rows;
    OrderPair(last, first); // first <= last
    const int fixedRows = grid->FixedRows();
    first = std::max(first, fixedRows);
    last = std::min(last, grid->Rows() - 1);
    // isRowHidden takes the index among the data rows, so the fixed rows are subtracted.
    for (int r = first; r <= last; ++r)
        if (!grid->isRowHidden(r - fixedRows))
            rows << r;
    return rows;
}

// Groups rows into runs of consecutive positions. Positions count from 1 at the first data row, so
// with two fixed rows, rows 3, 4, 5 and 8 give (2, 4) and (7, 7).
QList<QPair<int, int>> RowRuns(const RecordGrid *grid, const QList<int> &rows)
{
    QList<QPair<int, int>> runs;
    const int fixedRows = grid ? grid->FixedRows() : 0;
    for (int r : rows) {
        const int position = r - fixedRows + 1;
        // Only a row directly after the last run extends it, so the input is expected in ascending
        // order, as VisibleRowsBetween gives it.
        if (!runs.isEmpty() && runs.last().second == position - 1)
            runs.last().second = position;
        else
            runs.append({position, position});
    }
    return runs;
}

namespace {

// "您确定要删除第2-4行数据？"; rows apart: "您确定要删除第2、5-7行数据（共4行）？".
QString deletionQuestion(const RecordGrid *grid, const QList<int> &rows)
{
    const QList<QPair<int, int>> runs = RowRuns(grid, rows);
    // A single run is always written as a range, so deleting one row reads "2-2".
    if (runs.size() == 1)
        return QStringLiteral("您确定要删除第%1-%2行数据？").arg(runs[0].first).arg(runs[0].second);
    constexpr int kRunsNamed = 8;
    QStringList named;
    // At most eight runs are named. A trailing 等 tells the user there are more, and the row total
    // follows in parentheses.
    for (int i = 0; i < runs.size() && i < kRunsNamed; ++i)
        named << (runs[i].first == runs[i].second ? QString::number(runs[i].first)
                                                  : QStringLiteral("%1-%2").arg(runs[i].first).arg(runs[i].second));
    const QString list = named.join(QStringLiteral("、")) + (runs.size() > kRunsNamed ? QStringLiteral("等") : QString());
    return QStringLiteral("您确定要删除第%1行数据（共%2行）？").arg(list).arg(rows.size());
}

} // namespace

// Deletes the visible rows in the range after an optional confirmation. For a table with an ID
// column their records are deleted first, and the grid rows go only if every record deletion
// succeeded.
bool DeleteGridRows(RecordGrid *grid, int first, int last, bool ask, const QString &text, bool closeProgress)
{
    Q_UNUSED(text);
    // Only data rows the user can see go: the titles and the rows a search
    // hid inside the selection stay.
    const QList<int> rows = VisibleRowsBetween(grid, first, last);
    if (rows.isEmpty())
        return false;
    const int n = int(rows.size());
    if (ask && MsgBox(deletionQuestion(grid, rows), MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes)
        return false;
    // The ID column is found by its field name in row 0. Without one the rows leave the grid only.
    int idCol = -1;
    for (int c = 0; c < grid->Cols(); ++c) {
        if (grid->TextMatrix(0, c) == QLatin1String("ID")) {
            idCol = c;
            break;
        }
    }
    const bool withProgress = n > 100;
    if (withProgress)
        ShowProgress(QStringLiteral("正在删除记录……"), 2 * n, 0);

    const QString table = grid->Tag();
    // A query Tag or a missing table leaves the database untouched, and the grid rows are still
    // removed.
    if (idCol >= 0 && !tagIsQuery(table) && TableExists(table)) {
        QList<qint64> ids;
        for (int r : rows) {
            bool ok = false;
            // Rows whose ID text is not a number are removed from the grid without a database
            // delete.
            const qint64 id = grid->TextMatrix(r, idCol).trimmed().toLongLong(&ok);
            if (ok)
                ids << id;
        }
        // All records go, or none: the grid must not lose rows whose
        // records are still there.
        const QString sql = QStringLiteral("DELETE FROM %1 WHERE ID=?").arg(QuoteIdentifier(table));
        // The first failing delete returns false, and RunInTransaction reports that to the caller.
        const bool deleted = RunInTransaction([&](platform::sql::Connection &c) {
            for (qint64 id : ids)
                if (!c.exec(sql, {id}).ok)
                    return false;
            return true;
        });
        // On failure the grid keeps every row and the user is told that the records remain.
        if (!deleted) {
            if (withProgress)
                CloseProgress();
            MsgBox(QStringLiteral("删除记录失败，所选记录仍在数据库中！"), MsgButtons::Ok, MsgIcon::Critical);
            return false;
        }
        if (withProgress)
            StepProgress(n, QStringLiteral("pages"));
    }

    // The rows below move up; the running numbers stay where they are.
    const int top = rows.first();
    const int numberCol = grid->FixedCols() - 1;
    // For example, with two fixed rows numbered 1 to 10 in rows 2 to 11, deleting rows 4 and 5
    // saves "3" to "8" from rows 4 to 9. After the removal, rows 4 to 9 hold the old rows 6 to 11
    // and get those numbers back.
    QStringList numbers;
    if (numberCol >= 0)
        for (int r = top; r < grid->Rows() - n; ++r)
            numbers << grid->TextMatrix(r, numberCol);
    // Bottom run first, so the rows above keep their places.
    const QList<QPair<int, int>> runs = RowRuns(grid, rows);
    for (auto run = runs.crbegin(); run != runs.crend(); ++run)
        grid->model()->removeRows(run->first - 1, run->second - run->first + 1);
    if (numberCol >= 0)
        for (int i = 0; i < numbers.size(); ++i)
            grid->setTextMatrix(top + i, numberCol, numbers[i]);
    // Keep the current cell on the grid.
    grid->setRows(grid->Rows());
    // The caller can leave the bar open when more steps follow.
    if (closeProgress)
        CloseProgress();
    return true;
}

} // namespace mosvel
