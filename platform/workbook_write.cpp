// Writing .xlsx through libxlsxwriter.
#include "platform/workbook.h"
#include "platform/files.h"
#include "platform/lazylibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <xlsxwriter.h>

#include <cstdio>
#include <vector>

namespace platform::workbook {

namespace {

// The writer's functions, taken from its library at the first export: the
// programs do not name the library (nor the crypto library it needs), so
// neither is loaded at their start.
#define MOSVEL_XLSX_FUNCTIONS(F) \
    F(format_set_bg_color) F(format_set_bold) F(format_set_border) F(format_set_font_name) \
    F(format_set_font_size) F(format_set_num_format) F(format_set_pattern) F(lxw_strerror) \
    F(workbook_add_format) F(workbook_add_worksheet) F(workbook_close) F(workbook_new_opt) \
    F(worksheet_gridlines) F(worksheet_merge_range) F(worksheet_set_column) F(worksheet_set_row) \
    F(worksheet_write_blank) F(worksheet_write_number) F(worksheet_write_rich_string) F(worksheet_write_string)

struct XlsxFunctions {
#define MOSVEL_XLSX_MEMBER(name) decltype(&::name) name = nullptr;
    MOSVEL_XLSX_FUNCTIONS(MOSVEL_XLSX_MEMBER)
#undef MOSVEL_XLSX_MEMBER
    // Empty when every function was found; else one line saying what is missing.
    QString failure;
};

const XlsxFunctions &xlsx()
{
    static LazyLibrary library(MOSVEL_XLSXWRITER_SONAME);
    static const XlsxFunctions functions = [] {
        XlsxFunctions f;
        bool ok = library.load(&f.failure);
#define MOSVEL_XLSX_BIND(name) ok = ok && library.bind(f.name, #name, &f.failure);
        MOSVEL_XLSX_FUNCTIONS(MOSVEL_XLSX_BIND)
#undef MOSVEL_XLSX_BIND
        return f;
    }();
    return functions;
}

// libxlsxwriter keeps formats per workbook; identical cell formats share one.
class FormatCache {
public:
    explicit FormatCache(lxw_workbook *wb) : m_wb(wb) {}
    lxw_format *get(const CellFormat &f)
    {
        for (const auto &p : m_items)
            if (p.first == f)
                return p.second;
        lxw_format *x = xlsx().workbook_add_format(m_wb);
        if (f.bold)
            xlsx().format_set_bold(x);
        if (f.fill.isValid()) {
            xlsx().format_set_pattern(x, LXW_PATTERN_SOLID);
            xlsx().format_set_bg_color(x, lxw_color_t(f.fill.rgb() & 0xFFFFFF));
        }
        if (f.thinBorder)
            xlsx().format_set_border(x, LXW_BORDER_THIN);
        if (!f.numberFormat.isEmpty())
            xlsx().format_set_num_format(x, f.numberFormat.toUtf8().constData());
        m_items.push_back({f, x});
        return x;
    }
private:
    lxw_workbook *m_wb;
    std::vector<std::pair<CellFormat, lxw_format *>> m_items;
};

// The text of a string cell as the file must carry it: spreadsheet readers
// take "_xHHHH_" for an escaped character, so such a stretch typed by the user
// gets its underscore escaped ("_x005F_") and reads back as typed.
QByteArray cellText(const QString &text)
{
    static const QRegularExpression escapeLike(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    QString t = text.left(32767);
    t.replace(escapeLike, QStringLiteral("_x005F_\\1"));
    return t.toUtf8();
}

bool writeSheet(lxw_workbook *wb, FormatCache &formats, const SheetBuilder &s, QString *error)
{
    const QByteArray name = s.name().toUtf8();
    lxw_worksheet *ws = xlsx().workbook_add_worksheet(wb, name.constData());
    if (!ws) {
        *error = QStringLiteral("invalid sheet name");
        return false;
    }
    for (auto it = s.columnWidths().cbegin(); it != s.columnWidths().cend(); ++it)
        xlsx().worksheet_set_column(ws, lxw_col_t(it.key()), lxw_col_t(it.key()), it.value(), nullptr);
    for (auto it = s.rowHeights().cbegin(); it != s.rowHeights().cend(); ++it)
        xlsx().worksheet_set_row(ws, lxw_row_t(it.key()), it.value(), nullptr);
    if (s.gridlinesHidden())
        xlsx().worksheet_gridlines(ws, LXW_HIDE_ALL_GRIDLINES);

    const auto &rows = s.rows();
    for (int r = 0; r < rows.size(); ++r) {
        const auto &row = rows.at(r);
        for (int c = 0; c < row.size(); ++c) {
            const SheetBuilder::Cell &cell = row.at(c);
            lxw_format *fmt = cell.formatted ? formats.get(cell.format) : nullptr;
            lxw_error e = LXW_NO_ERROR;
            if (cell.isNumber) {
                e = xlsx().worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), cell.number, fmt);
            } else if (cell.hasText && !cell.text.isEmpty()) {
                // A cell holds at most 32767 characters; its line breaks are single LFs.
                QString text = cell.text;
                text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
                const QByteArray t = cellText(text);
                e = xlsx().worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), t.constData(), fmt);
            } else if (fmt) {
                e = xlsx().worksheet_write_blank(ws, lxw_row_t(r), lxw_col_t(c), fmt);
            }
            if (e != LXW_NO_ERROR) {
                *error = QString::fromUtf8(xlsx().lxw_strerror(e));
                return false;
            }
        }
    }
    for (const SheetBuilder::Merge &m : s.merges()) {
        const SheetBuilder::Cell *first = nullptr;
        if (m.row1 < rows.size() && m.col1 < rows.at(m.row1).size())
            first = &rows.at(m.row1).at(m.col1);
        const QByteArray t = first ? cellText(first->text) : QByteArray();
        lxw_format *fmt = first && first->formatted ? formats.get(first->format) : nullptr;
        xlsx().worksheet_merge_range(ws, lxw_row_t(m.row1), lxw_col_t(m.col1), lxw_row_t(m.row2), lxw_col_t(m.col2),
                              t.constData(), fmt);
    }
    for (const SheetBuilder::RichMerge &m : s.richMerges()) {
        const SheetBuilder::Cell *first = nullptr;
        if (m.range.row1 < rows.size() && m.range.col1 < rows.at(m.range.row1).size())
            first = &rows.at(m.range.row1).at(m.range.col1);
        lxw_format *fmt = first && first->formatted ? formats.get(first->format) : nullptr;
        xlsx().worksheet_merge_range(ws, lxw_row_t(m.range.row1), lxw_col_t(m.range.col1), lxw_row_t(m.range.row2),
                              lxw_col_t(m.range.col2), "", fmt);
        std::vector<QByteArray> texts;
        std::vector<lxw_rich_string_tuple> tuples;
        texts.reserve(size_t(m.runs.size()));
        tuples.reserve(size_t(m.runs.size()));
        for (const SheetBuilder::TextRun &run : m.runs) {
            if (run.text.isEmpty())
                continue;
            lxw_format *f = xlsx().workbook_add_format(wb);
            const QByteArray font = run.fontName.toUtf8();
            if (!font.isEmpty())
                xlsx().format_set_font_name(f, font.constData());
            if (run.fontSize > 0)
                xlsx().format_set_font_size(f, run.fontSize);
            texts.push_back(cellText(run.text));
            tuples.push_back({f, const_cast<char *>(texts.back().constData())});
        }
        std::vector<lxw_rich_string_tuple *> list;
        for (auto &t : tuples)
            list.push_back(&t);
        list.push_back(nullptr);
        lxw_error e = LXW_NO_ERROR;
        if (tuples.size() >= 2)
            e = xlsx().worksheet_write_rich_string(ws, lxw_row_t(m.range.row1), lxw_col_t(m.range.col1), list.data(),
                                                   fmt);
        else if (tuples.size() == 1)
            e = xlsx().worksheet_write_string(ws, lxw_row_t(m.range.row1), lxw_col_t(m.range.col1), tuples[0].string,
                                              fmt);
        if (e != LXW_NO_ERROR) {
            *error = QString::fromUtf8(xlsx().lxw_strerror(e));
            return false;
        }
    }
    return true;
}

} // namespace

bool WorkbookWriter::save(const QString &path, int *errorCode, QString *error) const
{
    int dummyCode = 0;
    QString dummyError;
    if (!errorCode)
        errorCode = &dummyCode;
    if (!error)
        error = &dummyError;
    *errorCode = NoError;
    for (const SheetBuilder &s : m_sheets)
        if (!isValidSheetName(s.name())) {
            *errorCode = NotAWorkbook;
            *error = QStringLiteral("invalid sheet name");
            return false;
        }

    const XlsxFunctions &writer = xlsx();
    if (!writer.failure.isEmpty()) {
        *errorCode = FileNotOpened;
        *error = writer.failure;
        return false;
    }

    // A link the user chose is followed (the file it leads to is replaced);
    // nothing but a regular file is ever replaced.
    const QString refused = saveRefusal(path);
    if (!refused.isEmpty()) {
        *errorCode = FileNotOpened;
        *error = refused;
        return false;
    }
    // The library writes the new file where StagedFile keeps it (without a
    // name where the file system allows); it takes the name only when whole.
    StagedFile staged(path);
    if (!staged.begin(error)) {
        *errorCode = FileNotOpened;
        return false;
    }
    const QByteArray tempName = QFile::encodeName(staged.writablePath());

    lxw_workbook_options options = {};
    options.constant_memory = LXW_FALSE;
    const QByteArray tmpDir = QFile::encodeName(QDir::tempPath());
    options.tmpdir = const_cast<char *>(tmpDir.constData());
    lxw_workbook *wb = xlsx().workbook_new_opt(tempName.constData(), &options);
    if (!wb) {
        *errorCode = FileNotOpened;
        return false;
    }
    FormatCache formats(wb);
    bool ok = true;
    if (m_sheets.empty())
        xlsx().workbook_add_worksheet(wb, nullptr);
    for (const SheetBuilder &s : m_sheets)
        if (!writeSheet(wb, formats, s, error)) {
            ok = false;
            break;
        }
    const lxw_error closed = xlsx().workbook_close(wb);
    if (ok && closed != LXW_NO_ERROR) {
        ok = false;
        *error = QString::fromUtf8(xlsx().lxw_strerror(closed));
    }
    // A new file takes the usual mode, a replaced one keeps its own; both
    // are synced before they take the name. A failed one goes with `staged`.
    if (!ok || !staged.finish(error) || !staged.commit(error)) {
        *errorCode = FileNotOpened;
        return false;
    }
    return true;
}

} // namespace platform::workbook
