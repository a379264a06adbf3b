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

namespace {

// 1899-12-30, from which every serial counts (in the 1900 system from serial
// 61 on), and how far after it the 1904 system's day 0 lies.
QDate dayZero() { return QDate(1899, 12, 30); }
constexpr qint64 k1904DayZero = 1462;

// Years 1 to 9999, counted plainly from dayZero(): outside them a serial is
// no date any program shows (and its milliseconds would not fit the
// arithmetic below).
bool showableDays(double days) { return days >= -693593.0 && days < 2958466.0; }

// Whole seconds from the start of day 0, rounded to the nearest second on
// both sides of it.
qint64 roundedSeconds(double days)
{
    const qint64 ms = qint64(std::llround(days * 86400000.0));
    return qint64(std::floor((double(ms) + 500) / 1000));
}

QString timeOfDayText(qint64 seconds)
{
    const qint64 ofDay = seconds - qint64(std::floor(double(seconds) / 86400)) * 86400;
    return QTime(0, 0).addSecs(int(ofDay)).toString(QStringLiteral("HH:mm:ss"));
}

// A date and, when it is not midnight, its time.
QString momentText(const QString &date, qint64 seconds)
{
    const qint64 ofDay = seconds - qint64(std::floor(double(seconds) / 86400)) * 86400;
    return ofDay == 0 ? date : date + QLatin1Char(' ') + timeOfDayText(seconds);
}

// The moment of a day counted plainly from dayZero().
QString plainMomentText(qint64 day, qint64 seconds)
{
    return momentText(dayZero().addDays(day).toString(QStringLiteral("yyyy-MM-dd")), seconds);
}

// Days counted plainly from dayZero() (an ISO date's count) as text; below
// 1 with a time part, or in a time format, the time of day alone.
QString plainDaysText(double days, bool timeOnly)
{
    if (!showableDays(days))
        return numberText(days);
    const qint64 seconds = roundedSeconds(days);
    const qint64 day = qint64(std::floor(double(seconds) / 86400));
    if (timeOnly || (days >= 0 && days < 1 && seconds % 86400 != 0))
        return timeOfDayText(seconds);
    return plainMomentText(day, seconds);
}

} // namespace

QString serialDateText(double serial, bool timeOnly, DateSystem system)
{
    const bool from1904 = system == DateSystem::From1904;
    if (!std::isfinite(serial) || !showableDays(from1904 ? serial + double(k1904DayZero) : serial))
        return numberText(serial);
    const qint64 seconds = roundedSeconds(serial);
    const qint64 day = qint64(std::floor(double(seconds) / 86400));
    if (timeOnly || (serial >= 0 && serial < 1 && seconds % 86400 != 0))
        return timeOfDayText(seconds);
    if (from1904)
        return plainMomentText(day + k1904DayZero, seconds);
    // Serials 1 to 59 count from 1899-12-31: serial 60 is the 29 February
    // 1900 the system counts, which the sheet shows as such.
    if (day == 60)
        return momentText(QStringLiteral("1900-02-29"), seconds);
    return plainMomentText(day >= 1 && day < 60 ? day + 1 : day, seconds);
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
        days = double(dayZero().daysTo(date));
    }
    if (hasTime) {
        const int hours = m.captured(4).toInt(), minutes = m.captured(5).toInt(), seconds = m.captured(6).toInt();
        if (hours > 23 || minutes > 59 || seconds > 59)
            return QString();
        const double fraction = m.hasCaptured(7) ? (QStringLiteral("0.") + m.captured(7)).toDouble() : 0.0;
        days += (hours * 3600.0 + minutes * 60.0 + seconds + fraction) / 86400.0;
    }
    // The calendar's own days: the day the text names, whatever serial
    // the workbook's date system would give it.
    return plainDaysText(days, timeOnly || !hasDate);
}

namespace {

// One piece of the first section of a number format's code: a run of one
// code letter ('h', 'm', 's', 'y', 'd', '0' for a seconds' fraction digit),
// a bracketed elapsed field ('H', 'M', 'S'), or literal text (kind 0).
struct FormatPiece {
    char kind = 0;
    int width = 0;
    QString text;
};

// A bracket's content that counts a whole span: [h], [hh], [mm], [ss]…
char elapsedField(const QString &content)
{
    if (content.isEmpty())
        return 0;
    const QChar first = content.at(0).toLower();
    if (first != QLatin1Char('h') && first != QLatin1Char('m') && first != QLatin1Char('s'))
        return 0;
    for (const QChar c : content)
        if (c.toLower() != first)
            return 0;
    return char(first.toUpper().unicode());
}

// The first section of a format's code in pieces. Quoted text and escaped
// characters are literal; colours, conditions and locales in brackets are
// no part of what is shown; fills (*x) show nothing and skips (_x) a blank.
QList<FormatPiece> formatPieces(const QString &code)
{
    QList<FormatPiece> pieces;
    const auto literal = [&pieces](const QString &text) {
        if (pieces.isEmpty() || pieces.last().kind != 0)
            pieces.append(FormatPiece());
        pieces.last().text += text;
    };
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char(';'))
            break;
        if (c == QLatin1Char('"')) {
            const qsizetype close = code.indexOf(QLatin1Char('"'), i + 1);
            literal(code.mid(i + 1, close < 0 ? -1 : close - i - 1));
            if (close < 0)
                break;
            i = close;
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = code.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0)
                break;
            const QString content = code.mid(i + 1, close - i - 1);
            if (const char field = elapsedField(content))
                pieces.append({field, int(content.size()), QString()});
            i = close;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < code.size())
                literal(code.mid(++i, 1));
        } else if (c == QLatin1Char('_')) {
            ++i;
            literal(QStringLiteral(" "));
        } else if (c == QLatin1Char('*')) {
            ++i;
        } else {
            const char letter = char(c.toLower().unicode() < 128 ? c.toLower().unicode() : 0);
            const bool isCode = letter == 'h' || letter == 'm' || letter == 's' || letter == 'y' || letter == 'd';
            // A seconds' fraction: "0" digits straight after a point after seconds.
            const bool fraction = c == QLatin1Char('0') && !pieces.isEmpty()
                && (pieces.last().kind == '0'
                    || (pieces.last().kind == 0 && pieces.last().text.endsWith(QLatin1Char('.')) && pieces.size() >= 2
                        && (pieces.at(pieces.size() - 2).kind == 's' || pieces.at(pieces.size() - 2).kind == 'S')));
            const char kind = isCode ? letter : fraction ? '0' : 0;
            if (kind != 0 && !pieces.isEmpty() && pieces.last().kind == kind)
                ++pieces.last().width;
            else if (kind != 0)
                pieces.append({kind, 1, QString()});
            else
                literal(QString(c));
        }
    }
    return pieces;
}

} // namespace

QString elapsedTimeText(double days, const QString &formatCode)
{
    // Past some 27,000 years a span is no time anyone counts in hours.
    if (!std::isfinite(days) || std::fabs(days) >= 1e7)
        return numberText(days);
    const QList<FormatPiece> pieces = formatPieces(formatCode);
    int digits = 0;
    for (const FormatPiece &p : pieces)
        if (p.kind == '0')
            digits = qMax(digits, qMin(p.width, 3));
    qint64 perSecond = 1;
    for (int i = 0; i < digits; ++i)
        perSecond *= 10;
    // Rounded to what the format shows of a second, then cut into fields.
    const qint64 units = std::llround(std::fabs(days) * 86400.0 * double(perSecond));
    const qint64 seconds = units / perSecond;
    // The largest bracketed field counts the whole span; every other field
    // what is left below the unit above it.
    const auto rank = [](char kind) { return kind == 'H' ? 3 : kind == 'M' ? 2 : kind == 'S' ? 1 : 0; };
    char largest = 0;
    for (const FormatPiece &p : pieces)
        if (rank(p.kind) > rank(largest))
            largest = p.kind;
    const auto field = [](qint64 value, int width) { return QString::number(value).rightJustified(width, QLatin1Char('0')); };
    QString out = days < 0 && units != 0 ? QStringLiteral("-") : QString();
    for (const FormatPiece &p : pieces) {
        switch (p.kind) {
        case 'H': out += field(seconds / 3600, p.width); break;
        case 'M': out += field(largest == 'M' ? seconds / 60 : seconds / 60 % 60, p.width); break;
        case 'S': out += field(largest == 'S' ? seconds : seconds % 60, p.width); break;
        case 'h': out += field(seconds / 3600 % 24, qMin(p.width, 2)); break;
        case 'm': out += field(seconds / 60 % 60, qMin(p.width, 2)); break;
        case 's': out += field(seconds % 60, qMin(p.width, 2)); break;
        case '0': out += field(units % perSecond, digits).left(p.width); break;
        case 'y':
        case 'd': break;   // no date in a span of time
        default: out += p.text; break;
        }
    }
    return out;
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
    if (id == 46)
        return NumberFormatKind::Elapsed;   // [h]:mm:ss
    if ((id >= 18 && id <= 21) || id == 45 || id == 47)
        return NumberFormatKind::Time;
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return NumberFormatKind::Date;
    return NumberFormatKind::Number;
}

QString builtInElapsedCode(int id) { return id == 46 ? QStringLiteral("[h]:mm:ss") : QString(); }

NumberFormatKind formatCodeKind(const QString &code)
{
    // Literal text ("General" among it) holds no code letter.
    bool date = false, time = false, elapsed = false, minutes = false;
    for (const FormatPiece &p : formatPieces(code)) {
        date = date || p.kind == 'y' || p.kind == 'd';
        time = time || p.kind == 'h' || p.kind == 's';
        elapsed = elapsed || p.kind == 'H' || p.kind == 'M' || p.kind == 'S';
        minutes = minutes || p.kind == 'm';
    }
    if (date)
        return NumberFormatKind::Date;
    if (elapsed)
        return NumberFormatKind::Elapsed;
    if (time)
        return NumberFormatKind::Time;
    // "m" alone is a month ("mmm yyyy" has its y); a lone "mm" reads as a date.
    return minutes ? NumberFormatKind::Date : NumberFormatKind::Number;
}

QString formattedSerialText(double v, NumberFormatKind kind, const QString &formatCode, DateSystem system)
{
    switch (kind) {
    case NumberFormatKind::Elapsed: return elapsedTimeText(v, formatCode);
    case NumberFormatKind::Time: return serialDateText(v, true, system);
    case NumberFormatKind::Date: return serialDateText(v, false, system);
    case NumberFormatKind::Number: break;
    }
    return numberText(v);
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
