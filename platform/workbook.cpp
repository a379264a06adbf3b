#include "platform/workbook.h"
#include "platform/workbook_private.h"
#include "platform/files.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace platform::workbook {

namespace {
// A part of a million or two cells, about what the read budget can hold;
// the XML reader goes through this much in a few seconds on a busy machine
// (bytes, more than elements, set its pace).
constexpr qint64 kDefaultEntryBytes = 64ll * 1024 * 1024;
qint64 g_maxEntryBytes = kDefaultEntryBytes;
}

// Counted honestly (tables, blocks and the allocator's share), about a
// million number cells fit, or several million short shared texts; a
// hostile workbook is refused below 300 MB of the process and in seconds.
constexpr qint64 kDefaultReadBytes = 192ll * 1024 * 1024;
qint64 g_maxReadBytes = kDefaultReadBytes;
qint64 maxReadBytes() { return g_maxReadBytes; }
void setMaxReadBytes(qint64 bytes) { g_maxReadBytes = bytes > 0 ? bytes : kDefaultReadBytes; }

// A million number cells take half of it (a cell and its value), and so do
// a million shared texts; going through this many costs the XML reader
// about two seconds on a busy machine.
constexpr qint64 kDefaultReadItems = 4000000;
qint64 g_maxReadItems = kDefaultReadItems;
qint64 maxReadItems() { return g_maxReadItems; }
void setMaxReadItems(qint64 items) { g_maxReadItems = items > 0 ? items : kDefaultReadItems; }

qint64 maxEntryBytes() { return g_maxEntryBytes; }
void setMaxEntryBytes(qint64 bytes) { g_maxEntryBytes = bytes > 0 ? bytes : kDefaultEntryBytes; }

// A million rows of a dozen cells come to some 600 MB and 30 million
// elements; the XML reader goes through this many in about ten seconds on a
// busy machine, keeping nothing of the rows outside the band.
constexpr qint64 kDefaultSheetBytes = 1024ll * 1024 * 1024;
constexpr qint64 kDefaultSheetItems = 64000000;
qint64 g_maxSheetBytes = kDefaultSheetBytes;
qint64 g_maxSheetItems = kDefaultSheetItems;
qint64 maxSheetBytes() { return g_maxSheetBytes; }
void setMaxSheetBytes(qint64 bytes) { g_maxSheetBytes = bytes > 0 ? bytes : kDefaultSheetBytes; }
qint64 maxSheetItems() { return g_maxSheetItems; }
void setMaxSheetItems(qint64 items) { g_maxSheetItems = items > 0 ? items : kDefaultSheetItems; }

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

void SheetBuilder::setNumber(int row, int column, double value, const QString &numberFormat)
{
    if (row < 0 || column < 0)
        return;
    Cell &c = cell(row, column);
    c.text.clear();
    c.hasText = false;
    c.isNumber = true;
    c.number = value;
    if (!numberFormat.isEmpty()) {
        c.formatted = true;
        c.format.numberFormat = numberFormat;
    }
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

qint64 SheetData::textBytes(qsizetype characters)
{
    if (characters <= 0)
        return 0;   // an empty text allocates nothing
    // The block's header, the characters and their terminator, the
    // allocator's own word, rounded to its 16-byte steps.
    const qint64 block = (16 + 2 * (qint64(characters) + 1) + 8 + 15) & ~qint64(15);
    return qMax<qint64>(32, block);
}

qint64 SheetData::cellTableBytes(qsizetype capacity)
{
    if (capacity <= 0)
        return 0;
    // The table keeps twice as many buckets as cells, in spans of 128 with a
    // header each, and gives each span's cells a block that grows in steps:
    // half again as many cells as it holds covers the largest step.
    const qint64 buckets = 2 * qint64(capacity);
    const qint64 spans = (buckets + 127) / 128;
    const qint64 node = sizeof(qint64) + sizeof(Cell);
    return spans * 160 + capacity * node * 3 / 2 + 64;
}

bool SheetData::hold(qint64 bytes)
{
    if (bytes <= 0)
        return true;
    if (m_overBudget || m_heldBytes + bytes > maxReadBytes()) {
        m_overBudget = true;
        return false;
    }
    m_heldBytes += bytes;
    m_peakBytes = qMax(m_peakBytes, m_heldBytes);
    return true;
}

void SheetData::dropCells()
{
    m_cells = QHash<qint64, Cell>();
    m_heldBytes = 0;
    m_lastRow = 0;
    m_lastColumn = 0;
}

void SheetData::setKeptColumns(const QList<int> &columns)
{
    m_allColumns = false;
    m_keptColumns.clear();
    for (const int c : columns) {
        if (c < 1 || c >= (1 << 20))
            continue;
        if (c >= m_keptColumns.size())
            m_keptColumns.resize(c + 1);
        m_keptColumns.setBit(c);
    }
}

void SheetData::restart()
{
    SheetData fresh;
    fresh.m_allColumns = m_allColumns;
    fresh.m_keptColumns = m_keptColumns;
    fresh.m_countRowsAfter = m_countRowsAfter;
    *this = std::move(fresh);
}

void SheetData::release(qint64 bytes)
{
    if (bytes > 0)
        m_heldBytes = qMax<qint64>(0, m_heldBytes - bytes);
}

QString SheetData::text(int row, int column) const
{
    const auto it = m_cells.constFind(cellKey(row, column));
    return it == m_cells.cend() ? QString() : it->text;
}

bool SheetData::hasCell(int row, int column) const { return m_cells.contains(cellKey(row, column)); }

SheetData::Cell *SheetData::store(int row, int column, const QString &text)
{
    const qint64 key = cellKey(row, column);
    const qint64 newText = textBytes(text.size());
    auto it = m_cells.find(key);
    if (it != m_cells.end()) {
        if (!hold(newText))
            return nullptr;
        release(textBytes(it->text.size()));
        *it = Cell{text};
        return &*it;
    }
    // A full table grows into one twice its size while the old one still
    // stands: both are counted before the growth, the old one let go after.
    const qsizetype capacity = m_cells.capacity();
    const bool grows = m_cells.size() >= capacity;
    const qint64 oldTable = cellTableBytes(capacity);
    const qint64 newTable = grows ? cellTableBytes(qMax<qsizetype>(64, 2 * capacity)) : 0;
    if (!hold(newText + newTable))
        return nullptr;
    it = m_cells.insert(key, Cell{text});
    if (grows) {
        release(oldTable);
        // Should the table have taken more than foreseen, the rest counts now.
        const qint64 real = cellTableBytes(m_cells.capacity());
        if (real > newTable) {
            m_heldBytes += real - newTable;
            m_peakBytes = qMax(m_peakBytes, m_heldBytes);
            m_overBudget = m_overBudget || m_heldBytes > maxReadBytes();
        }
    }
    m_lastRow = qMax(m_lastRow, row);
    m_lastColumn = qMax(m_lastColumn, column);
    return &*it;
}

bool SheetData::set(int row, int column, const QString &text)
{
    if (row < 1 || column < 1 || column >= (1 << 20) || !keepsColumn(column))
        return true;
    return store(row, column, text) != nullptr;
}

bool SheetData::setNumber(int row, int column, double value)
{
    if (row < 1 || column < 1 || column >= (1 << 20) || !keepsColumn(column))
        return true;
    Cell *c = store(row, column, numberText(value));
    if (c && std::isfinite(value)) {
        c->isNumber = true;
        c->number = value;
    }
    return c != nullptr;
}

void SheetData::noteRowAfter(int row)
{
    if (row > m_lastRowAfter) {
        m_lastRowAfter = row;
        ++m_rowsAfter;
    }
}

bool SheetData::isNumber(int row, int column) const
{
    const auto it = m_cells.constFind(cellKey(row, column));
    return it != m_cells.cend() && it->isNumber;
}

double SheetData::number(int row, int column) const
{
    const auto it = m_cells.constFind(cellKey(row, column));
    return it != m_cells.cend() && it->isNumber ? it->number : 0.0;
}

bool SheetData::setUnreadable(int row, int column)
{
    if (row < 1 || column < 1 || column >= (1 << 20) || !keepsColumn(column))
        return true;
    Cell *c = store(row, column, QString());
    if (c)
        c->unreadable = true;
    return c != nullptr;
}

bool SheetData::isUnreadable(int row, int column) const
{
    const auto it = m_cells.constFind(cellKey(row, column));
    return it != m_cells.cend() && it->unreadable;
}

QList<QPair<int, int>> SheetData::unreadableCells() const
{
    QList<qint64> keys;
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
        if (it->unreadable)
            keys.append(it.key());
    std::sort(keys.begin(), keys.end());
    QList<QPair<int, int>> out;
    for (qint64 k : keys)
        out.append({int(k >> 20), int(k & ((1 << 20) - 1))});
    return out;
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

QString serialDateText(double serial, bool timeOnly)
{
    // Outside years 1 to 9999 a serial is no date any program shows (and its
    // milliseconds would not fit the arithmetic below): the number stands.
    if (!(serial >= -693593.0 && serial < 2958466.0))
        return numberText(serial);
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    const qint64 ms = qint64(std::llround(serial * 86400000.0));
    // Rounded to the nearest second on both sides of the epoch.
    const qint64 secs = qint64(std::floor((double(ms) + 500) / 1000));
    const QDateTime dt = epoch.addSecs(secs);
    if (timeOnly || (serial >= 0 && serial < 1 && dt.time() != QTime(0, 0)))
        return dt.time().toString(QStringLiteral("HH:mm:ss"));
    if (dt.time() == QTime(0, 0))
        return dt.toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString isoDateText(QStringView iso, bool timeOnly)
{
    static const QRegularExpression form(QStringLiteral(
        "^(?:(\\d{4})-(\\d{2})-(\\d{2}))?(?:(?:^|T| )(\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?)?"
        "(?:Z|[+-]\\d{2}(?::?\\d{2})?)?$"));
    const QRegularExpressionMatch m = form.match(iso.trimmed().toString());
    const bool hasDate = m.hasMatch() && m.hasCaptured(1);
    const bool hasTime = m.hasMatch() && m.hasCaptured(4);
    if (!hasDate && !hasTime)
        return QString();
    double days = 0;
    if (hasDate) {
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!date.isValid())
            return QString();
        days = double(QDate(1899, 12, 30).daysTo(date));
    }
    if (hasTime) {
        const int hours = m.captured(4).toInt(), minutes = m.captured(5).toInt(), seconds = m.captured(6).toInt();
        if (hours > 23 || minutes > 59 || seconds > 59)
            return QString();
        const double fraction = m.hasCaptured(7) ? (QStringLiteral("0.") + m.captured(7)).toDouble() : 0.0;
        days += (hours * 3600.0 + minutes * 60.0 + seconds + fraction) / 86400.0;
    }
    return serialDateText(days, timeOnly || !hasDate);
}

QString formulaErrorText(int code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return QStringLiteral("#N/A");
    }
}

NumberFormatKind builtInFormatKind(int id)
{
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return NumberFormatKind::Time;
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return NumberFormatKind::Date;
    return NumberFormatKind::Number;
}

NumberFormatKind formatCodeKind(const QString &code)
{
    // Only the first section counts, without quoted text, [colours] and escapes.
    QString plain;
    bool quoted = false, bracket = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted) {
            if (c == '"')
                quoted = false;
            continue;
        }
        if (bracket) {
            // [h], [mm], [ss]: elapsed time.
            if (c == ']')
                bracket = false;
            else if (QStringLiteral("hHsS").contains(c))
                plain += c.toLower();
            continue;
        }
        if (c == ';')
            break;
        if (c == '"')
            quoted = true;
        else if (c == '[')
            bracket = true;
        else if (c == '\\' || c == '_' || c == '*')
            ++i;
        else
            plain += c.toLower();
    }
    if (plain == QLatin1String("general"))
        return NumberFormatKind::Number;
    const bool date = plain.contains('y') || plain.contains('d');
    const bool time = plain.contains('h') || plain.contains('s');
    if (date)
        return NumberFormatKind::Date;
    if (time)
        return NumberFormatKind::Time;
    // "m" alone is a month ("mmm yyyy" has its y); a lone "mm" reads as a date.
    return plain.contains('m') ? NumberFormatKind::Date : NumberFormatKind::Number;
}

// ---- reading: choose the reader by what the file holds, not by its name ----

namespace {

enum class Kind { Missing, Zip, Compound, Other };

Kind kindOf(const QString &path)
{
    QFile f(path);
    if (!openUserFile(f))
        return Kind::Missing;
    const QByteArray head = f.read(8);
    if (head.startsWith("PK\x03\x04"))
        return Kind::Zip;
    if (head == QByteArray::fromHex("D0CF11E0A1B11AE1"))
        return Kind::Compound;
    return Kind::Other;
}

} // namespace

namespace {
// The stop flag of the reading running on this thread (readers run on a
// worker thread while the window stays live).
thread_local const std::atomic_bool *t_stop = nullptr;

class StopFlag {
public:
    explicit StopFlag(const std::atomic_bool *stop) { t_stop = stop; }
    ~StopFlag() { t_stop = nullptr; }
};
} // namespace

bool detail::stopAsked() { return t_stop && t_stop->load(std::memory_order_relaxed); }

int readSheetNames(const QString &path, QStringList *names, const std::atomic_bool *stop)
{
    const StopFlag flag(stop);
    names->clear();
    int e = NotAWorkbook;
    switch (kindOf(path)) {
    case Kind::Missing: return FileNotOpened;
    case Kind::Zip: e = detail::xlsxSheetNames(path, names); break;
    case Kind::Compound: e = detail::xlsSheetNames(path, names); break;
    case Kind::Other: break;
    }
    // A refused list names nothing.
    if (e != NoError)
        names->clear();
    return e;
}

int readSheet(const QString &path, const QString &sheetName, int firstRow, int lastRow, SheetData *out,
              const std::atomic_bool *stop)
{
    const StopFlag flag(stop);
    out->restart();
    if (firstRow > lastRow)
        std::swap(firstRow, lastRow);
    firstRow = qMax(1, firstRow);
    int e = NotAWorkbook;
    switch (kindOf(path)) {
    case Kind::Missing: return FileNotOpened;
    case Kind::Zip: e = detail::xlsxReadSheet(path, sheetName, firstRow, lastRow, out); break;
    case Kind::Compound: e = detail::xlsReadSheet(path, sheetName, firstRow, lastRow, out); break;
    case Kind::Other: break;
    }
    // A refused read hands back no cells; they go here, on the reading's
    // thread, not on the window's when the caller drops them.
    if (e != NoError)
        out->dropCells();
    return e;
}

} // namespace platform::workbook
