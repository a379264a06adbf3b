#pragma once
#include <QBitArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <list>
#include <memory>

// Spreadsheet workbooks without a spreadsheet program: .xlsx is written here,
// .xlsx and the older .xls are read. Failures carry the error numbers the
// import and export code has always reported, so its messages stay as they were.
namespace platform::workbook {

enum ErrorCode : int {
    NoError = 0,
    FileNotOpened = 5,     // missing, unreadable or unwritable file
    TooLarge = 7,          // what a read takes unpacks beyond what we agree to (maxEntryBytes)
    Damaged = 8,           // the file's inner structure loops or contradicts itself
    OverBudget = 10,       // its texts and cells would take more memory than a read may
    TooManySheets = 11,    // more sheets than anyone could choose from (kMaxSheets)
    TooManyItems = 12,     // more elements or records than a read may go through (maxReadItems)
    SheetTooLarge = 13,    // a sheet unpacks beyond what we agree to go through (maxSheetBytes)
    SheetTooManyItems = 14, // a sheet holds more elements than we agree to go through (maxSheetItems)
    Stopped = 18,          // the user stopped the reading
    NoSuchSheet = 9,       // the workbook holds no sheet of that name
    NotAWorkbook = 438,    // neither .xlsx nor .xls inside
    OutOfRange = 1004,     // a cell address outside the sheet
};

// Largest unpacked part of an .xlsx that is read whole (the shared strings,
// the styles, the workbook and its relationships), and the most that all
// the parts of one read unpack to together, the rows it takes of its sheet
// included (the largest .xls file likewise); 64 MiB unless lowered (tests
// lower it to try the refusal on small files).
qint64 maxEntryBytes();
void setMaxEntryBytes(qint64 bytes);

// A sheet is read as far as the rows asked for, and past them only when the
// rows after them are counted: the rows before and after the band keep
// nothing and count only against these, the most one sheet may unpack to
// and the most elements it may hold (its rows in the band count against
// maxEntryBytes() and maxReadItems() as well). A sheet of the spreadsheet
// format's million rows of a dozen filled columns stays within them, and
// they are gone through in seconds. 1 GiB and 64 million unless lowered
// (tests lower them to try the refusal on small files).
qint64 maxSheetBytes();
void setMaxSheetBytes(qint64 bytes);
qint64 maxSheetItems();
void setMaxSheetItems(qint64 items);

// Memory one reading may hold: the workbook's shared texts, the bytes of
// an .xls file and the cells it returns, with the tables around them
// (SheetData counts them); beyond it the read ends with OverBudget.
// 192 MiB unless lowered (tests lower it to try the refusal on small files).
qint64 maxReadBytes();
void setMaxReadBytes(qint64 bytes);

// Most sheets a workbook may hold for us to list them: a chooser of more
// rows than this is no choice a person can make.
inline constexpr int kMaxSheets = 1000;

// Most elements (tags, comments, instructions) of all the XML parts of one
// .xlsx read together, or records of one .xls read: each costs the reader
// time whether or not it keeps anything, so a small file of millions of
// empty ones is refused in seconds. 4 million unless lowered (tests and the
// fuzzers lower it to try the refusal on small files). The parts of one
// read also unpack to no more than maxEntryBytes() together.
qint64 maxReadItems();
void setMaxReadItems(qint64 items);

// ---- writing (.xlsx) ----

struct CellFormat {
    bool bold = false;
    QColor fill;          // invalid: no fill
    bool thinBorder = false;
    QString numberFormat; // "": the spreadsheet's general format
    bool operator==(const CellFormat &o) const
    {
        return bold == o.bold && fill == o.fill && thinBorder == o.thinBorder && numberFormat == o.numberFormat;
    }
};

// One worksheet being built in memory; rows and columns count from 0.
class SheetBuilder {
public:
    explicit SheetBuilder(const QString &name) : m_name(name) {}
    QString name() const { return m_name; }
    // Every text is stored as a string cell, never as a formula or a number.
    void setText(int row, int column, const QString &text);
    // A number cell (a spreadsheet can add it up), shown in numberFormat
    // ("0.00" for money); it replaces a text set before.
    void setNumber(int row, int column, double value, const QString &numberFormat = QString());
    // Width in character units, as spreadsheet programs count it.
    void setColumnWidth(int column, double width);
    void setBold(int row1, int col1, int row2, int col2, bool bold = true);
    void setFill(int row1, int col1, int row2, int col2, const QColor &colour);
    void setThinBorders(int row1, int col1, int row2, int col2);
    // Merges the range and puts the text in its first cell.
    void merge(int row1, int col1, int row2, int col2, const QString &text);

    struct Cell {
        QString text;
        bool hasText = false;
        bool isNumber = false;
        double number = 0;
        CellFormat format;
        bool formatted = false;
    };
    const QList<QList<Cell>> &rows() const { return m_rows; }
    const QHash<int, double> &columnWidths() const { return m_widths; }
    struct Merge { int row1, col1, row2, col2; };
    const QList<Merge> &merges() const { return m_merges; }

    // A run of text in a font of its own, for a cell whose text mixes fonts
    // (an empty font name or a size of 0 keeps the sheet's default).
    struct TextRun {
        QString text;
        QString fontName;
        double fontSize = 0;
    };
    // Merges the range and writes the runs into its first cell.
    void mergeRich(int row1, int col1, int row2, int col2, const QList<TextRun> &runs);
    struct RichMerge {
        Merge range;
        QList<TextRun> runs;
    };
    const QList<RichMerge> &richMerges() const { return m_richMerges; }
    // Height of a row in points.
    void setRowHeight(int row, double points) { m_heights[row] = points; }
    const QHash<int, double> &rowHeights() const { return m_heights; }
    // Hides the sheet's gridlines on screen.
    void hideGridlines() { m_gridlinesHidden = true; }
    bool gridlinesHidden() const { return m_gridlinesHidden; }

private:
    Cell &cell(int row, int column);
    template <typename F> void forRange(int row1, int col1, int row2, int col2, F f);
    QString m_name;
    QList<QList<Cell>> m_rows;
    QHash<int, double> m_widths;
    QList<Merge> m_merges;
    QList<RichMerge> m_richMerges;
    QHash<int, double> m_heights;
    bool m_gridlinesHidden = false;
};

class WorkbookWriter {
public:
    // Sheet names must be non-empty, at most 31 characters and free of []:*?/\ .
    SheetBuilder &addSheet(const QString &name);
    // Writes the workbook to a temporary file beside `path` and renames it over
    // `path`, so a failed save leaves an existing file as it was.
    bool save(const QString &path, int *errorCode = nullptr, QString *error = nullptr) const;
private:
    std::list<SheetBuilder> m_sheets;
};

bool isValidSheetName(const QString &name);

// ---- reading (.xlsx, .xls) ----

// The cells of a band of rows of one sheet, as display texts. It also
// keeps the count of what the whole read holds (the workbook's shared texts,
// the file's bytes, the cells): each piece is counted before it is
// allocated, so a read refused for its size never held more than
// maxReadBytes().
class SheetData {
public:
    // Row and column count from 1, as spreadsheet users do.
    QString text(int row, int column) const;
    bool hasCell(int row, int column) const;
    int lastRow() const { return m_lastRow; }
    int lastColumn() const { return m_lastColumn; }
    // False, and nothing stored, when the cell would take the read past
    // its budget; overBudget() then stays true.
    bool set(int row, int column, const QString &text);
    // A number cell: its display text and the stored value itself, so a
    // number field gets every digit the file holds.
    bool setNumber(int row, int column, double value);
    bool isNumber(int row, int column) const;
    double number(int row, int column) const;
    // A formula cell whose result the file does not hold (or not in a form we
    // read): it has no text, and the import names it instead of storing "".
    bool setUnreadable(int row, int column);
    bool isUnreadable(int row, int column) const;
    QList<QPair<int, int>> unreadableCells() const;

    // What the read holds now, and the most it held at any moment.
    qint64 heldBytes() const { return m_heldBytes; }
    qint64 peakHeldBytes() const { return m_peakBytes; }
    // Counts bytes the reader is about to allocate for the read; false
    // (nothing counted, overBudget() true) when they would pass the budget.
    bool hold(qint64 bytes);
    void release(qint64 bytes);
    // A store or a hold was refused for the budget.
    bool overBudget() const { return m_overBudget; }
    // Lets the cells go (a refused read keeps none), keeping the counts'
    // peak and the refusal.
    void dropCells();

    // Set before a read: only the cells of these columns are kept, those of
    // the others being passed over, holding nothing (an import keeps what
    // its mapping takes, a sample what it shows), though they count
    // against the read's bounds on what it goes through as every cell of
    // the rows asked does; none for an empty list. Every column unless
    // this is called.
    void setKeptColumns(const QList<int> &columns);
    bool keepsColumn(int column) const
    {
        return m_allColumns || (column >= 0 && column < m_keptColumns.size() && m_keptColumns.testBit(column));
    }
    // Drops what a read before held, keeping what was set for the next one
    // (the columns kept, the count of the rows after the band).
    void restart();

    // Set before a read: the readers then also count the rows after the band
    // that hold a value (what an import of the band leaves in the file),
    // keeping none of their cells.
    void setCountRowsAfter(bool on) { m_countRowsAfter = on; }
    bool countsRowsAfter() const { return m_countRowsAfter; }
    // A row after the band holds a value; rows come in ascending order.
    void noteRowAfter(int row);
    int rowsAfter() const { return m_rowsAfter; }

    // What a text of that many characters costs on the heap (its block with
    // the allocator's own share), and the table of cells with room for that
    // many cells, full (as the counts go: never below the real cost).
    static qint64 textBytes(qsizetype characters);
    static qint64 cellTableBytes(qsizetype capacity);

private:
    struct Cell {
        QString text;
        double number = 0;
        bool isNumber = false;
        bool unreadable = false;
    };
    Cell *store(int row, int column, const QString &text);
    bool m_allColumns = true;
    QBitArray m_keptColumns;
    bool m_countRowsAfter = false;
    bool m_overBudget = false;
    int m_rowsAfter = 0;
    int m_lastRowAfter = 0;
    qint64 m_heldBytes = 0;
    qint64 m_peakBytes = 0;
    QHash<qint64, Cell> m_cells;
    int m_lastRow = 0;
    int m_lastColumn = 0;
};

// Sheet names in workbook order. Returns an ErrorCode. `stop` as for readSheet.
int readSheetNames(const QString &path, QStringList *names, const std::atomic_bool *stop = nullptr);
// Cells of rows firstRow..lastRow (1-based, inclusive) of the named sheet.
// Numbers come as their shortest text, dates as "yyyy-MM-dd HH:mm:ss"
// ("yyyy-MM-dd" at midnight) in the workbook's own date system, times of
// day as "HH:mm:ss", spans of time as their elapsed-time format shows them,
// Booleans as "True"/"False".
// `stop`, when given, is read as the file is read (from another thread):
// true ends the reading with Stopped.
int readSheet(const QString &path, const QString &sheetName, int firstRow, int lastRow, SheetData *out,
              const std::atomic_bool *stop = nullptr);

// Shared by the readers.
// A number as a spreadsheet shows it: whole numbers in full, others to 15
// significant digits.
QString numberText(double v);
// The day a workbook counts its date serials from. In the 1900 system serial
// 1 is 1900-01-01 and serial 60 the 29 February 1900 that the first
// spreadsheet programs counted and every one since keeps counting (so
// serials from 61 on are days from 1899-12-30); in the 1904 system serial 0
// is 1904-01-01.
enum class DateSystem { From1900, From1904 };
// A date serial as the sheet shows it: "yyyy-MM-dd HH:mm:ss" ("yyyy-MM-dd" at
// midnight). Serial 60 of the 1900 system reads "1900-02-29", the day the
// sheet shows, which no calendar has: a date field refuses it (and the
// import names it) rather than store a day that is not the one shown. A
// time-of-day cell (a format with only hours, minutes or seconds, or a
// serial below 1 with a time part) reads as "HH:mm:ss", whatever file it
// comes from.
QString serialDateText(double serial, bool timeOnly = false, DateSystem system = DateSystem::From1900);
// A date cell stored as ISO 8601 text ("2024-05-14T09:30:00", "2024-05-14",
// a time of day alone): the text the same date stored as a serial gives
// (timeOnly as there; a time without a date reads as a time of day). A
// zone the text may name is left aside, as a spreadsheet shows the clock
// time written. A null text when it is no such date.
QString isoDateText(QStringView iso, bool timeOnly = false);
// A span of time in an elapsed-time format ("[h]:mm:ss", "[mm]:ss",
// "[Red][h]:mm"): its bracketed field counts the whole span in hours,
// minutes or seconds, the fields after it what is left ("36:00:00" for 1.5
// days in [h]:mm:ss), with the format's own separators and quoted text.
QString elapsedTimeText(double days, const QString &formatCode);
// The error texts of formula results, by their code in the old binary format.
QString formulaErrorText(int code);
// Whether a number format shows a date, a time of day, or a span of time
// counted past the day (an elapsed-time format). Colours, conditions,
// locales, quoted text and escaped characters are never date or time codes.
enum class NumberFormatKind { Number, Date, Time, Elapsed };
NumberFormatKind builtInFormatKind(int id);
NumberFormatKind formatCodeKind(const QString &code);
// The code of a built-in elapsed-time format (id 46); "" for any other id.
QString builtInElapsedCode(int id);
// What a number cell in a date, time or elapsed-time format shows (the
// readers keep a number format's cells as numbers). `formatCode` matters
// for an elapsed time only.
QString formattedSerialText(double v, NumberFormatKind kind, const QString &formatCode, DateSystem system);

} // namespace platform::workbook
