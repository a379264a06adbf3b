#pragma once
#include "platform/sqldb.h"

#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QVariant>

#include <climits>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

// The suite's CSV reader and the rules that turn a row of a source (a CSV
// record or a worksheet row) into the values of one new table row.
namespace mosvel {

// How far the reader goes before it refuses a file: no real cell comes near
// these sizes (spreadsheet programs hold 32,767 characters per cell), and
// a damaged or hostile file must not make the reader take all memory.
constexpr qsizetype kCsvFieldLimit = qsizetype(1) << 20;    // characters per field
constexpr qsizetype kCsvRecordLimit = qsizetype(4) << 20;   // characters per record

// Fields of one CSV record with the quoting removed. `complete` is false while
// a quoted stretch is still open at the end of the text given: the record goes
// on in the next physical line.
struct ParsedCsvRecord {
    bool complete = false;
    QStringList fields;
};

// Parses one record (one or more physical lines joined by CR LF).
// Quote runs of odd length open or close a quoted stretch (which may begin
// inside a field); inside and outside a stretch two quotes stand for one;
// commas and line ends inside a stretch belong to the field. A field made of
// an even run of quotes alone is a quoted field: "" is empty.
ParsedCsvRecord ParseCsvLine(const QString &record);

// Builds a record incrementally, so a record that runs over many lines is not
// parsed again from its start for every line.
// Fields past `keepFields` are read through (their quotes, length and
// characters still count) but not kept: a reader that shows or maps a few
// columns never builds millions of fields of a hostile line.
class CsvRecordParser {
public:
    explicit CsvRecordParser(int keepFields = INT_MAX) : m_keep(keepFields) {}
    void feed(QStringView text);
    bool inQuote() const { return m_inQuote; }
    // The 1-based first field longer than kCsvFieldLimit, 0 while none is.
    int longField() const { return m_longField; }
    // The 1-based first field holding a NUL / a U+FFFD character, 0 when none.
    int nulField() const { return m_nulField; }
    int replacementField() const { return m_replacementField; }
    // The record's fields (at most keepFields); a stretch still open is
    // taken as closed at the end.
    QStringList finish();
    void reset();
private:
    void endField();
    void noteOdd(QStringView text);
    bool keeping() const { return m_index < m_keep; }
    qsizetype fieldSize() const { return keeping() ? m_field.size() : m_skipped; }
    int m_keep;
    QStringList m_fields;
    QString m_field;
    int m_index = 0;               // 0-based index of the field being read
    qsizetype m_skipped = 0;       // characters of a field not kept
    bool m_inQuote = false;
    bool m_fieldStarted = false;   // anything but a quote run seen in the field
    bool m_pendingEvenRun = false; // the field so far is one even quote run
    int m_evenRunLength = 0;
    int m_longField = 0;
    int m_nulField = 0;
    int m_replacementField = 0;
};

// Number of consecutive copies of c in text from index start (0-based).
int RunLength(QStringView text, QChar c, int start);

// Why the reader stopped before the end of a file. `line` is the physical
// line where the record began, `field` its 1-based field (0 when not known).
struct CsvProblem {
    enum Kind { None, RecordTooLong, FieldTooLong, BadBytes, NulCharacter };
    Kind kind = None;
    int line = 0;
    int field = 0;
};
// The message that refuses the file for the problem.
QString CsvProblemMessage(const CsvProblem &problem);

// What a CSV file holds, judged from its bytes: not text at all (a picture,
// a program, a workbook renamed), or text in UTF-8 (with or without a
// byte-order mark), UTF-16 with its mark, or else the GBK code page (read
// as GB18030, its superset).
// Only the file's start is read (kCsvJudgedBytes, and as much again from the
// first byte that is not ASCII): an 8-bit file that is plain ASCII all
// through that start is left undecided (`decided` false, read as GBK until
// then), and the line reader decides at its first byte that is not ASCII.
// The rest is checked as it is read: bytes that are no character of the
// encoding chosen refuse the record that holds them.
constexpr qsizetype kCsvJudgedBytes = 64 * 1024;
struct CsvFileKind {
    bool readable = false;
    bool text = false;
    bool gbk = true;   // else `encoding`
    bool decided = true;
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    int bomBytes = 0;
};
CsvFileKind DetectCsvFile(const QString &path);
// How 8-bit bytes read: UTF-8 when the stretch from their first byte that
// is not ASCII (at most kCsvJudgedBytes of it) is valid UTF-8 (a character
// cut at the stretch's end is no fault unless `ends`: the bytes are the
// file's last), GBK when it is not, undecided when they are all ASCII.
enum class CsvEightBit { Undecided, Utf8, Gbk };
CsvEightBit JudgeEightBit(QByteArrayView bytes, bool ends = false);
// Whether decoded UTF-16 reads as text: no NUL, and at most one in a
// hundred characters a control character or no character at all (a
// surrogate without its partner, an unassigned or private-use code point),
// as random bytes after a UTF-16 mark give one in eight.
bool LooksLikeUtf16Text(QStringView text);

// Physical lines of a CSV file, decoded as DetectCsvFile finds. LF, CR LF and
// CR each end a line. A line longer than kCsvRecordLimit is not kept: the
// reader stops there with a problem, as AssembleCsvRecord does for a record
// or field beyond its limit, for bytes that are no character of the file's
// encoding and for NUL characters. After a problem the reader is at its end.
class CsvLineReader {
public:
    // False when the file cannot be read or is not text.
    bool open(const QString &path);
    bool isText() const { return m_text; }
    bool atEnd() const;
    QString readLine();
    // Lines read so far.
    int lineCount() const { return m_lines; }
    const CsvProblem &problem() const { return m_problem; }
    bool failed() const { return m_problem.kind != CsvProblem::None; }
    // Stops the reader with the problem (the first one stands).
    void fail(CsvProblem::Kind kind, int line, int field = 0);
    // True when the line last read held a NUL character or a character
    // put in place of bytes the decoder could not read.
    bool lastLineSuspect() const { return m_suspect; }
    // Where the reader stands, for a count of the rest that runs elsewhere
    // (another thread); the reader is at its end afterwards.
    struct Rest {
        QString path;
        qint64 offset = 0;     // the file's bytes from here on are not read yet
        QString buffered;      // lines read from the file but not yet taken
        int unitBytes = 1;     // 2 for UTF-16
        bool bigEndian = false;
        qint64 bytesLeft() const;
    };
    Rest takeRest();
private:
    bool fill();
    void decide(QByteArrayView chunk, qsizetype firstHigh);
    void markLoneSurrogates(qsizetype from, bool last);
    CsvProblem m_problem;
    bool m_utf16 = false;
    bool m_bigEndian = false;
    bool m_undecided = false;  // 8-bit, only ASCII read so far
    bool m_badBytes = false;   // the decoder met bytes it could not read
    bool m_suspect = false;
    QFile m_file;
    QString m_path;   // m_file, opened from its descriptor, keeps no name
    std::unique_ptr<QStringDecoder> m_decoder;
    QString m_buffer;
    qsizetype m_pos = 0;
    bool m_eof = true;
    bool m_text = false;
    int m_lines = 0;
};

// Reads the record that begins with `firstLine` (not empty), taking further
// physical lines from the reader while a quoted stretch is open. A file that
// ends inside a quote ends the record there. A record or field beyond its
// limit, unreadable bytes or a NUL character in it stop the reader with a
// problem (reader.failed()); the record returned then is empty.
// Fields past keepFields are not returned (see CsvRecordParser).
QStringList AssembleCsvRecord(const QString &firstLine, CsvLineReader &reader, int keepFields = INT_MAX);

// Counts the records left in the reader (empty lines are none) without
// keeping them or decoding the file: a quoted stretch still open carries a
// record over its line end, as AssembleCsvRecord reads it. Line ends and
// quotes are the same bytes in every 8-bit encoding read here (no GBK or
// UTF-8 character has them inside), so the bytes are counted as they stand.
int CountCsvRecords(CsvLineReader &reader);
// The same from a reader's rest, safe on another thread. `stop` (may be
// null) ends it early (the count so far, `*stopped` true); `done` (may be
// null) follows the bytes counted. -1 when the file cannot be read again.
int CountCsvRecords(const CsvLineReader::Rest &rest, const std::atomic_bool *stop = nullptr,
                    std::atomic<qint64> *done = nullptr, bool *stopped = nullptr);

// The first `rows` lines or records of a file as the mapping dialog's
// sample shows them: at most `columns` fields of each, an empty row for an
// empty line; nothing past them is read. Safe on another thread; `done`
// (may be null) follows the rows read.
struct CsvSample {
    bool opened = false;
    QList<QStringList> rows;
    CsvProblem problem;
};
CsvSample ReadCsvSample(const QString &path, int rows, int columns, std::atomic<qint64> *done = nullptr);

// ---- column specs ----

// "A" = 1 … "Z" = 26, "AA" = 27 … "ZZ" = 702 (spaces around and letter case
// ignored). Longer designations name no column (0); a one- or two-character
// designation below 1 names column 1.
int ColumnLettersToNumber(const QString &designation);
// The spreadsheet letters of a 1-based column: 1 "A", 27 "AA", 703 "AAA".
QString ColumnNumberToLetters(int n);

// Cleans typed specs in place: CR/LF removed, curly double quotes and the
// full-width comma made plain, spaces around removed, one leading and one
// trailing comma removed.
void CleanMapItems(QStringList &specs);
QString CleanMapItem(QString spec);

// The value a cleaned spec gives for one source row: items separated by ","
// are literals ("text") or column designations, whose cell `cell(column)`
// supplies (1-based column). Items that name no column add nothing.
QString EvaluateColumnSpec(const QString &spec, const std::function<QString(int column)> &cell);

// A cleaned spec taken apart once, for an import that applies it to every
// row: the same rules as EvaluateColumnSpec without splitting the text again
// for each row. A spec of one column hands that cell on as it is.
class ColumnSpec {
public:
    ColumnSpec() = default;
    explicit ColumnSpec(const QString &cleanedSpec);
    template <typename Cell>
    QString value(const Cell &cell) const
    {
        if (m_items.size() == 1)
            return m_items.first().column > 0 ? QString(cell(m_items.first().column)) : m_items.first().literal;
        QString v;
        for (const Item &item : m_items)
            v += item.column > 0 ? QString(cell(item.column)) : item.literal;
        return v;
    }
    // The columns this mapping entry takes from, in its order.
    QList<int> columns() const
    {
        QList<int> out;
        for (const Item &item : m_items)
            if (item.column > 0)
                out << item.column;
        return out;
    }
    // The highest column this mapping entry takes from, 0 when it takes none.
    int highestColumn() const
    {
        int c = 0;
        for (const Item &item : m_items)
            c = std::max(c, item.column);
        return c;
    }
private:
    struct Item {
        int column = 0;   // 1-based; 0 for a literal
        QString literal;
    };
    QList<Item> m_items;
};

// ---- conversion by the field's declared type ----

// The number a text begins with (leading spaces ignored, 0 when none).
double LeadingNumber(const QString &text);
// The number an import stores for a text: "√" is 1, a number followed by "%"
// is its hundredth (as a spreadsheet stores "50%"), else LeadingNumber.
// *readable is false for a non-blank text that does not begin with a number.
double ImportNumber(const QString &text, bool *readable = nullptr);
// Dates as "2009.10.1 8:30", "2009-10-01", "2009/10/1 08:30:15" and the
// export's "2009.10.01 08:30"; a time of day alone ("08:30:00") is that time
// on day 0 of the serial dates, 1899-12-30. Invalid QDateTime when the text
// is no date.
QDateTime ParseImportDate(const QString &text);
// The value stored for a text in a field of the kind; false when the field
// refuses it and keeps its default. *readable is false when a non-blank text
// cannot be read as the field's type (a date "2026-13-45", a number "abc"),
// so the import can name it.
bool ConvertImportValue(const QString &text, platform::sql::ColumnKind kind, QVariant *value,
                        bool *readable = nullptr);
// The one column a spec names when it is a single column designation ("B"),
// else 0: such a field can take a workbook cell's value as it is stored.
int SingleSpecColumn(const QString &cleanedSpec);

// ---- writing ----

// One exported field: quotes doubled; enclosed in quotes when it holds a
// comma, a quote or a line break.
QString CsvField(const QString &text);

} // namespace mosvel
