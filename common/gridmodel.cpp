/*
 * Keeps a table model's rows as packed strings, each a header of cell lengths followed by the
 * joined texts, read back one cell at a time by cellSpan or all at once by viewsOf. Writes to a
 * row that is still empty go to one unpacked open row. flushOpenRow packs it when another row is
 * opened or when any shape change begins, and every text read checks the open row first. Per-cell
 * colours, fonts, alignments and tooltips live in a hash that each row creates only when it first
 * needs one. Cell changes report dataChanged through changed(), and shape changes wrap their edits
 * in the model's begin/end insert and remove calls.
 */
#include "common/gridmodel.h"

#include <QBrush>

#include <algorithm>

namespace mosvel {

// A packed row starts with one length per cell. A length of 0xFFFF or more
// takes three characters: the marker 0xFFFF, then the high and low halves.
namespace {
// The marker is the largest one-character length, so lengths 0..65534 take one character and 65535
// upward take three; for example, 70000 is written as the marker, then 1, then 4464.
constexpr char16_t kLongCell = 0xFFFF;
}

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent) {}

int GridModel::rowCount(const QModelIndex &parent) const
{
    // The model is flat: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_cols;
}

// Sums the header and text sizes first so the string is reserved only once. For the texts {"ab",
// "", "xyz"} and 3 columns, the result is the codes 2, 0, 3 followed by "abxyz", eight characters
// in all. Texts beyond cols are dropped, and missing ones count as empty.
QString GridModel::packRow(const QStringList &texts, int cols)
{
    bool empty = true;
    qsizetype size = 0;
    for (int c = 0; c < cols; ++c) {
        const qsizetype n = c < texts.size() ? texts[c].size() : 0;
        size += n + (n >= kLongCell ? 3 : 1);
        empty = empty && n == 0;
    }
    // An all-empty row stays a null string, which cellSpan and viewsOf read as every cell being
    // empty, so blank rows cost no text memory.
    if (empty)
        return QString(); // a row of empty cells costs nothing
    QString packed;
    packed.reserve(size);
    for (int c = 0; c < cols; ++c) {
        const qsizetype n = c < texts.size() ? texts[c].size() : 0;
        if (n >= kLongCell) {
            packed += QChar(kLongCell);
            packed += QChar(char16_t(quint32(n) >> 16));
            packed += QChar(char16_t(quint32(n) & 0xFFFF));
        } else {
            packed += QChar(char16_t(n));
        }
    }
    for (int c = 0; c < cols && c < texts.size(); ++c)
        packed += texts[c];
    return packed;
}

// Walks all m_cols length codes, adding up the lengths before col, so start lands after the whole
// header. In the row packed above, col 2 gives pos 3 plus offset 2, so start is 5 and length is 3.
// The row must have been packed for the current m_cols.
void GridModel::cellSpan(const QString &packed, int col, int *start, int *length) const
{
    *start = 0;
    *length = 0;
    if (packed.isEmpty())
        return;
    const QChar *p = packed.constData();
    qsizetype pos = 0, offset = 0;
    for (int c = 0; c < m_cols; ++c) {
        qsizetype n = p[pos].unicode();
        if (n == kLongCell) {
            n = (qsizetype(p[pos + 1].unicode()) << 16) | p[pos + 2].unicode();
            pos += 3;
        } else {
            pos += 1;
        }
        if (c < col)
            offset += n;
        else if (c == col)
            *length = int(n);
    }
    *start = int(pos + offset);
}

QString GridModel::text(int row, int col) const
{
    if (row < 0 || row >= int(m_rows.size()) || col < 0 || col >= m_cols)
        return QString();
    // While a row is open its packed string is still empty, so its texts come from m_openTexts.
    if (row == m_openRow)
        return m_openTexts.value(col);
    const QString &packed = m_rows[size_t(row)].cells;
    int start = 0, length = 0;
    cellSpan(packed, col, &start, &length);
    return length ? packed.mid(start, length) : QString();
}

QStringView GridModel::textView(int row, int col) const
{
    if (row < 0 || row >= int(m_rows.size()) || col < 0 || col >= m_cols)
        return QStringView();
    if (row == m_openRow)
        return col < m_openTexts.size() ? QStringView(m_openTexts[col]) : QStringView();
    const QString &packed = m_rows[size_t(row)].cells;
    int start = 0, length = 0;
    cellSpan(packed, col, &start, &length);
    return QStringView(packed).mid(start, length);
}

QStringList GridModel::rowTexts(int row) const
{
    // The row >= 0 test keeps row -1, which means no row is open, from matching m_openRow.
    if (row == m_openRow && row >= 0)
        return m_openTexts;
    // Out-of-range rows give m_cols empty strings rather than an empty list.
    if (row < 0 || row >= int(m_rows.size()))
        return unpackRow(QString());
    return unpackRow(m_rows[size_t(row)].cells);
}

void GridModel::viewsOf(const QString &packed, QStringView *cells) const
{
    // Expects cells to hold m_cols views. The first pass only records each length, with the
    // pointer as a placeholder, because the texts begin after the whole header, whose width is
    // known only once every code has been read. The second pass then points each view at its text.
    if (packed.isEmpty()) {
        for (int c = 0; c < m_cols; ++c)
            cells[c] = QStringView();
        return;
    }
    const QChar *p = packed.constData();
    qsizetype pos = 0;
    for (int c = 0; c < m_cols; ++c) {
        qsizetype n = p[pos].unicode();
        if (n == kLongCell) {
            n = (qsizetype(p[pos + 1].unicode()) << 16) | p[pos + 2].unicode();
            pos += 3;
        } else {
            pos += 1;
        }
        cells[c] = QStringView(p, n); // the length for now, placed below
    }
    for (int c = 0; c < m_cols; ++c) {
        const qsizetype n = cells[c].size();
        cells[c] = QStringView(p + pos, n);
        pos += n;
    }
}

void GridModel::rowViews(int row, QStringView *cells) const
{
    if (row == m_openRow && row >= 0) {
        for (int c = 0; c < m_cols; ++c)
            cells[c] = c < m_openTexts.size() ? QStringView(m_openTexts[c]) : QStringView();
        return;
    }
    // The static empty string gives viewsOf a reference that outlives the call for rows outside
    // the model.
    static const QString none;
    viewsOf(row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].cells : none, cells);
}

QStringList GridModel::unpackRow(const QString &packed) const
{
    std::vector<QStringView> views(size_t(std::max(m_cols, 0)));
    viewsOf(packed, views.data());
    QStringList texts;
    texts.reserve(m_cols);
    for (const QStringView v : views)
        texts << v.toString();
    return texts;
}

void GridModel::setText(int row, int col, const QString &text)
{
    if (row < 0 || row >= int(m_rows.size()) || col < 0 || col >= m_cols)
        return;
    // There are three cases. A packed row is edited in place; an empty row is opened, unless the
    // new text is empty too, which changes nothing; and the open row is written directly.
    if (row != m_openRow) {
        QString &packed = m_rows[size_t(row)].cells;
        if (packed.isEmpty()) {
            if (text.isEmpty())
                return;
            // A new row is written cell by cell: keep it open.
            openRow(row);
        } else {
            editPacked(packed, col, text);
            changed(row, col);
            return;
        }
    }
    // openRow sized m_openTexts to m_cols, so col is a valid index here. An unchanged text emits
    // nothing.
    if (m_openTexts[col] == text)
        return;
    m_openTexts[col] = text;
    changed(row, col);
}

// Changes one cell of a packed row in place (only its length and its text).
void GridModel::editPacked(QString &packed, int col, const QString &text)
{
    int start = 0, length = 0;
    cellSpan(packed, col, &start, &length);
    if (length == text.size() && QStringView(packed).mid(start, length) == text)
        return;
    // Finds col's code in the header by skipping three characters for each long code before it.
    int codePos = 0;
    for (int c = 0; c < col; ++c)
        codePos += packed.at(codePos).unicode() == kLongCell ? 3 : 1;
    // When both the old and new lengths fit in one character, the header width stays the same, so
    // the code and the text are swapped in place. For example, changing "ab" to "abcd" in column 0
    // of the row above sets code 4 and replaces 2 characters at start 3.
    if (length < kLongCell && text.size() < kLongCell) {
        packed[codePos] = QChar(char16_t(text.size()));
        packed.replace(start, length, text);
        return;
    }
    // A length crossing the 0xFFFF marker changes the header width, so the row is unpacked and
    // packed again.
    QStringList texts = unpackRow(packed);
    texts[col] = text;
    packed = packRow(texts, m_cols);
}

void GridModel::openRow(int row)
{
    // Packing the previous open row first keeps at most one row unpacked.
    flushOpenRow();
    if (m_rows[size_t(row)].cells.isEmpty()) {
        // The cells of the last open row were emptied when it was packed:
        // a fill writes row after row into the same list.
        if (m_openTexts.size() != m_cols) {
            // Resizing keeps m_openTexts indexable by every column after setColumnCount has
            // changed m_cols.
            m_openTexts.clear();
            m_openTexts.resize(m_cols);
        }
    } else {
        m_openTexts = rowTexts(row);
    }
    m_openRow = row;
}

void GridModel::flushOpenRow()
{
    if (m_openRow < 0)
        return;
    // The size check skips packing when the open row index is no longer inside the row list.
    if (m_openRow < int(m_rows.size()))
        m_rows[size_t(m_openRow)].cells = packRow(m_openTexts, m_cols);
    m_openRow = -1;
    // Texts are nulled rather than the list cleared, so the next openRow can reuse the list while
    // its size still matches m_cols.
    for (QString &text : m_openTexts)
        text = QString();
}

void GridModel::changed(int row, int col)
{
    // Skipping the signal while signals are blocked lets a bulk fill avoid one dataChanged per
    // cell.
    if (signalsBlocked())
        return;
    const QModelIndex i = index(row, col);
    emit dataChanged(i, i);
}

const GridModel::CellStyle *GridModel::styleAt(int row, int col) const
{
    // Never allocates: a row with no hash, or a column with no entry, gives null, which callers
    // read as no colour, font, alignment or tip.
    if (row < 0 || row >= int(m_rows.size()) || col < 0 || col >= m_cols || !m_rows[size_t(row)].styles)
        return nullptr;
    const QHash<int, CellStyle> &styles = *m_rows[size_t(row)].styles;
    const auto it = styles.constFind(col);
    return it == styles.constEnd() ? nullptr : &it.value();
}

GridModel::CellStyle *GridModel::style(int row, int col, bool create)
{
    if (row < 0 || row >= int(m_rows.size()) || col < 0 || col >= m_cols)
        return nullptr;
    Row &r = m_rows[size_t(row)];
    if (!r.styles) {
        if (!create)
            return nullptr;
        // The hash is made on a row only when a first style is needed. Setters pass create as
        // false when clearing, so clearing a cell that never had a style allocates nothing, while
        // an existing entry just takes the invalid value.
        r.styles = std::make_unique<QHash<int, CellStyle>>();
    }
    auto it = r.styles->find(col);
    if (it == r.styles->end()) {
        if (!create)
            return nullptr;
        it = r.styles->insert(col, CellStyle());
    }
    return &it.value();
}

QColor GridModel::background(int row, int col) const
{
    const CellStyle *s = styleAt(row, col);
    return s ? s->back : QColor();
}

void GridModel::setBackground(int row, int col, const QColor &colour)
{
    if (CellStyle *s = style(row, col, colour.isValid())) {
        s->back = colour;
        changed(row, col);
    }
}

QColor GridModel::foreground(int row, int col) const
{
    const CellStyle *s = styleAt(row, col);
    return s ? s->fore : QColor();
}

void GridModel::setForeground(int row, int col, const QColor &colour)
{
    if (CellStyle *s = style(row, col, colour.isValid())) {
        s->fore = colour;
        changed(row, col);
    }
}

void GridModel::setToolTip(int row, int col, const QString &tip)
{
    if (CellStyle *s = style(row, col, !tip.isEmpty())) {
        s->tip = tip;
        changed(row, col);
    }
}

bool GridModel::bold(int row, int col) const
{
    const CellStyle *s = styleAt(row, col);
    return s && s->font && s->font->bold();
}

void GridModel::setBold(int row, int col, bool bold)
{
    // Starts from the cell's own font or a default QFont, so the cell always ends up with a font
    // of its own, even when bold is false.
    QFont f = font(row, col);
    f.setBold(bold);
    setFont(row, col, f);
}

QFont GridModel::font(int row, int col) const
{
    const CellStyle *s = styleAt(row, col);
    return s && s->font ? *s->font : QFont();
}

bool GridModel::hasFont(int row, int col) const
{
    const CellStyle *s = styleAt(row, col);
    return s && s->font;
}

void GridModel::setFont(int row, int col, const QFont &font)
{
    // A font is always stored, even one equal to the default, and from then on hasFont reports
    // true.
    if (CellStyle *s = style(row, col, true)) {
        s->font = font;
        changed(row, col);
    }
}

void GridModel::setAlignment(int row, int col, Qt::Alignment alignment)
{
    if (CellStyle *s = style(row, col, alignment != Qt::Alignment())) {
        s->align = alignment;
        changed(row, col);
    }
}

void GridModel::setHeaderFont(int col, const QFont &font)
{
    m_headerFonts.insert(col, font);
    // A font for a column not yet present is stored without a signal, and it takes effect once
    // setColumnCount grows to include that column.
    if (col < m_cols && !signalsBlocked())
        emit headerDataChanged(Qt::Horizontal, col, col);
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return text(index.row(), index.column());
    case Qt::BackgroundRole: {
        const QColor c = background(index.row(), index.column());
        return c.isValid() ? QVariant(QBrush(c)) : QVariant();
    }
    case Qt::ForegroundRole: {
        const QColor c = foreground(index.row(), index.column());
        return c.isValid() ? QVariant(QBrush(c)) : QVariant();
    }
    case Qt::FontRole: {
        const CellStyle *s = styleAt(index.row(), index.column());
        return s && s->font ? QVariant(*s->font) : QVariant();
    }
    case Qt::TextAlignmentRole: {
        const CellStyle *s = styleAt(index.row(), index.column());
        // A zero alignment means the cell has none of its own, so the view falls back to the
        // column's.
        return s && s->align ? QVariant(int(s->align)) : QVariant();
    }
    case Qt::ToolTipRole: {
        const CellStyle *s = styleAt(index.row(), index.column());
        return s && !s->tip.isEmpty() ? QVariant(s->tip) : QVariant();
    }
    default:
        return QVariant();
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Sections past the list give an empty title through value().
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headers.value(section);
    if (orientation == Qt::Horizontal && role == Qt::FontRole && m_headerFonts.contains(section))
        return m_headerFonts.value(section);
    return QVariant();
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    // Every valid cell reports itself editable; whether editing starts is left to the view's
    // triggers.
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::NoItemFlags;
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    // Returns true even when setText ignored a cell outside the model.
    setText(index.row(), index.column(), value.toString());
    return true;
}

void GridModel::setHeaderTexts(const QStringList &titles)
{
    m_headers = titles;
    if (m_cols > 0 && !signalsBlocked())
        emit headerDataChanged(Qt::Horizontal, 0, m_cols - 1);
}

void GridModel::setHeaderText(int col, const QString &title)
{
    // Pads missing titles with empty strings so that col can be assigned directly.
    while (m_headers.size() <= col)
        m_headers << QString();
    m_headers[col] = title;
    if (col < m_cols && !signalsBlocked())
        emit headerDataChanged(Qt::Horizontal, col, col);
}

void GridModel::setRowCount(int rows)
{
    // Flushing before the resize packs the open row while it still exists.
    flushOpenRow();
    rows = std::max(rows, 0);
    const int now = int(m_rows.size());
    if (rows > now) {
        beginInsertRows(QModelIndex(), now, rows - 1);
        // New rows have an empty cell string and no styles, so growing costs one Row each.
        m_rows.resize(size_t(rows));
        endInsertRows();
    } else if (rows < now) {
        beginRemoveRows(QModelIndex(), rows, now - 1);
        m_rows.resize(size_t(rows));
        // Releases the capacity left over when a large list is cut down.
        m_rows.shrink_to_fit();
        endRemoveRows();
    }
}

void GridModel::setColumnCount(int cols)
{
    flushOpenRow();
    cols = std::max(cols, 0);
    // All texts are unpacked while m_cols still describes the packed layout, because cellSpan and
    // viewsOf read exactly m_cols codes. Empty rows stay empty lists and pack back to null
    // strings.
    if (cols == m_cols)
        return;
    // Rows are packed for a number of cells: repack them for the new one.
    std::vector<QStringList> texts;
    texts.reserve(m_rows.size());
    for (int r = 0; r < int(m_rows.size()); ++r)
        texts.push_back(m_rows[size_t(r)].cells.isEmpty() ? QStringList() : rowTexts(r));
    const bool growing = cols > m_cols;
    if (growing)
        beginInsertColumns(QModelIndex(), m_cols, cols - 1);
    else
        beginRemoveColumns(QModelIndex(), cols, m_cols - 1);
    m_cols = cols;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        // packRow pads new columns with empty texts and drops texts past a smaller count.
        m_rows[r].cells = packRow(texts[r], m_cols);
        if (QHash<int, CellStyle> *styles = m_rows[r].styles.get())
            styles->removeIf([this](const QHash<int, CellStyle>::iterator &it) { return it.key() >= m_cols; });
    }
    while (m_headers.size() > m_cols)
        m_headers.removeLast();
    m_headerFonts.removeIf([this](const QHash<int, QFont>::iterator &it) { return it.key() >= m_cols; });
    if (growing)
        endInsertColumns();
    else
        endRemoveColumns();
}

void GridModel::insertRowAt(int row, const QStringList &texts)
{
    flushOpenRow();
    // Out-of-range positions are clamped: -3 inserts at the top, and anything past the end
    // appends.
    row = std::clamp(row, 0, int(m_rows.size()));
    beginInsertRows(QModelIndex(), row, row);
    Row r;
    r.cells = packRow(texts, m_cols);
    m_rows.insert(m_rows.begin() + row, std::move(r));
    endInsertRows();
}

void GridModel::removeRowAt(int row)
{
    flushOpenRow();
    if (row < 0 || row >= int(m_rows.size()))
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

bool GridModel::removeRows(int row, int count, const QModelIndex &parent)
{
    flushOpenRow();
    // A range running past the end is refused whole, and nothing is removed.
    if (parent.isValid() || row < 0 || count < 1 || row + count > int(m_rows.size()))
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
    endRemoveRows();
    return true;
}

void GridModel::reorder(const std::vector<int> &order)
{
    flushOpenRow();
    // An order of the wrong size changes nothing.
    if (order.size() != m_rows.size())
        return;
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    for (int from : order)
        sorted.push_back(std::move(m_rows[size_t(from)]));
    m_rows = std::move(sorted);
    if (!m_rows.empty() && m_cols > 0 && !signalsBlocked())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, m_cols - 1));
}

} // namespace mosvel
