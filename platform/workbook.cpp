#include "platform/workbook.h"
#include "platform/workbook_private.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace platform::workbook {

namespace {
qint64 g_maxEntryBytes = 256ll * 1024 * 1024;
}

qint64 maxEntryBytes() { return g_maxEntryBytes; }
void setMaxEntryBytes(qint64 bytes) { g_maxEntryBytes = bytes > 0 ? bytes : 256ll * 1024 * 1024; }

// ---- SheetBuilder ----

SheetBuilder::Cell &SheetBuilder::cell(int row, int column)
{
    while (m_rows.size() <= row)
        m_rows.append(QList<Cell>());
    QList<Cell> &r = m_rows[row];
    while (r.size() <= column)
        r.append(Cell());
    return r[column];
}

template <typename F>
void SheetBuilder::forRange(int row1, int col1, int row2, int col2, F f)
{
    if (row1 > row2)
        std::swap(row1, row2);
    if (col1 > col2)
        std::swap(col1, col2);
    for (int r = qMax(0, row1); r <= row2; ++r)
        for (int c = qMax(0, col1); c <= col2; ++c) {
            Cell &x = cell(r, c);
            x.formatted = true;
            f(x.format);
        }
}

void SheetBuilder::setText(int row, int column, const QString &text)
{
    if (row < 0 || column < 0)
        return;
    Cell &c = cell(row, column);
    c.text = text;
    c.hasText = true;
}

void SheetBuilder::setColumnWidth(int column, double width)
{
    if (column >= 0)
        m_widths.insert(column, width);
}

void SheetBuilder::setBold(int row1, int col1, int row2, int col2, bool bold)
{
    forRange(row1, col1, row2, col2, [bold](CellFormat &f) { f.bold = bold; });
}

void SheetBuilder::setFill(int row1, int col1, int row2, int col2, const QColor &colour)
{
    forRange(row1, col1, row2, col2, [&colour](CellFormat &f) { f.fill = colour; });
}

void SheetBuilder::setThinBorders(int row1, int col1, int row2, int col2)
{
    forRange(row1, col1, row2, col2, [](CellFormat &f) { f.thinBorder = true; });
}

namespace {
// The range with its corners in order; false when it starts outside the sheet.
bool orderedRange(int &row1, int &col1, int &row2, int &col2)
{
    if (row1 > row2)
        std::swap(row1, row2);
    if (col1 > col2)
        std::swap(col1, col2);
    return row1 >= 0 && col1 >= 0;
}
} // namespace

void SheetBuilder::merge(int row1, int col1, int row2, int col2, const QString &text)
{
    if (!orderedRange(row1, col1, row2, col2))
        return;
    m_merges.append({row1, col1, row2, col2});
    setText(row1, col1, text);
}

void SheetBuilder::mergeRich(int row1, int col1, int row2, int col2, const QList<TextRun> &runs)
{
    if (!orderedRange(row1, col1, row2, col2))
        return;
    m_richMerges.append({{row1, col1, row2, col2}, runs});
    cell(row1, col1);
}

SheetBuilder &WorkbookWriter::addSheet(const QString &name)
{
    m_sheets.emplace_back(name);
    return m_sheets.back();
}

bool isValidSheetName(const QString &name)
{
    if (name.isEmpty() || name.size() > 31 || name.startsWith('\'') || name.endsWith('\''))
        return false;
    for (QChar c : name)
        if (QStringLiteral("[]:*?/\\").contains(c))
            return false;
    return true;
}

// ---- SheetData ----

static qint64 cellKey(int row, int column) { return (qint64(row) << 20) | qint64(column); }

QString SheetData::text(int row, int column) const { return m_cells.value(cellKey(row, column)); }
bool SheetData::hasCell(int row, int column) const { return m_cells.contains(cellKey(row, column)); }

void SheetData::set(int row, int column, const QString &text)
{
    if (row < 1 || column < 1 || column >= (1 << 20))
        return;
    m_cells.insert(cellKey(row, column), text);
    m_lastRow = qMax(m_lastRow, row);
    m_lastColumn = qMax(m_lastColumn, column);
}

// ---- value texts ----

QString numberText(double v)
{
    if (std::isnan(v) || std::isinf(v))
        return QString();
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    // Fifteen significant digits, as a spreadsheet shows a stored double.
    return QString::number(v, 'g', 15);
}

QString serialDateText(double serial)
{
    // Serial days from 1899-12-30; the fraction is the time of day.
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    const qint64 ms = qint64(std::llround(serial * 86400000.0));
    const qint64 secs = (ms + 500) / 1000;
    const QDateTime dt = epoch.addSecs(secs);
    if (dt.time() == QTime(0, 0))
        return dt.toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// ---- reading: choose the reader by what the file holds, not by its name ----

namespace {

enum class Kind { Missing, Zip, Compound, Other };

Kind kindOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Kind::Missing;
    const QByteArray head = f.read(8);
    if (head.startsWith("PK\x03\x04"))
        return Kind::Zip;
    if (head == QByteArray::fromHex("D0CF11E0A1B11AE1"))
        return Kind::Compound;
    return Kind::Other;
}

} // namespace

int readSheetNames(const QString &path, QStringList *names)
{
    names->clear();
    switch (kindOf(path)) {
    case Kind::Missing: return FileNotOpened;
    case Kind::Zip: return detail::xlsxSheetNames(path, names);
    case Kind::Compound: return detail::xlsSheetNames(path, names);
    case Kind::Other: break;
    }
    return NotAWorkbook;
}

int readSheet(const QString &path, const QString &sheetName, int firstRow, int lastRow, SheetData *out)
{
    *out = SheetData();
    if (firstRow > lastRow)
        std::swap(firstRow, lastRow);
    firstRow = qMax(1, firstRow);
    switch (kindOf(path)) {
    case Kind::Missing: return FileNotOpened;
    case Kind::Zip: return detail::xlsxReadSheet(path, sheetName, firstRow, lastRow, out);
    case Kind::Compound: return detail::xlsReadSheet(path, sheetName, firstRow, lastRow, out);
    case Kind::Other: break;
    }
    return NotAWorkbook;
}

} // namespace platform::workbook
