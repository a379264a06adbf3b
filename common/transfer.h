#pragma once
#include "common/csv.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <climits>
#include <functional>

class QWidget;

namespace platform::workbook {
class SheetData;
}

namespace mosvel {

class RecordGrid;
struct CommonDialog;
class InputMap;

// ---- export ----

// Whether an export to the name (as the save writes it, NameToWrite) is
// written as CSV: a name ending in "csv", any case; any other is a workbook.
bool ExportsAsCsv(const QString &file);

// Asks for a file name and writes the visible rows and columns of the grid
// as CSV or as a workbook whose sheet gets sheetTitle, the kind the name
// says: a name ending in "csv", any case, as CSV, any other as a workbook
// ("表.xlsx" is a workbook whichever filter was chosen). A name typed
// without an extension gets the chosen filter's first (CommonDialog). A
// name that is no file to write (AcceptableToSave) is refused before the
// question about replacing it, a file that may not be replaced
// (AcceptableToReplace) after it. `text` must be empty for anything to be
// written.
// moneyColumns: grid columns whose data cells that read as numbers go into a
// workbook as numbers with two decimals (a CSV file keeps the texts).
bool ExportGrid(RecordGrid *grid, CommonDialog &dialog, const QString &text, const QString &sheetTitle,
                const QList<int> &moneyColumns = {});
// The text written for the cell (row, col) of a grid.
using CsvCellText = std::function<QString(int row, int col)>;
// GB18030 text (GBK's bytes for GBK's characters), CR LF line ends, visible
// rows and columns, through a temporary file that replaces the target only
// when complete (as platform::StagedFile writes: a link followed, nothing
// but a regular file replaced). cellText, when given, supplies each cell's text in place of
// the grid's own.
bool ExportGridToCsv(RecordGrid *grid, const QString &file, const CsvCellText &cellText = {});
// An .xlsx workbook: fixed rows filled and bold, thin borders, widths from the grid.
bool ExportGridToExcel(RecordGrid *grid, const QString &file, const QString &sheetTitle,
                       const QList<int> &moneyColumns = {});

// ---- source choice ----

// Chosen source file (path as chosen), sheet ("‖"-joined when several) and
// target table; shared with the mapping dialog and the contacts' settings.
extern QString ImportFile;
extern QString ImportSheet;
extern QString ImportTable;

// Dialog filters of the library.
QString DefaultOpenFilter();
QString ExportFilter();

// The library's open/save dialog. An empty filter means the default open
// filter, which is then written back. Remembers the chosen file under
// DovettaDesktop\Para\iDir and starts beside it next time (before any
// choice: in the documents folder). "" when cancelled.
QString ChooseFile(QString &filter, bool open, const QString &initialFolder, const QString &defaultName = QString());
// Picks the import source; a workbook also gets its sheet chosen.
void ChooseImportSource(int mode);
// Opens the mapping dialog for the table when a usable source was chosen;
// returns it (nullptr when nothing opens). It stays above `owner` (the
// window that asked for the import; by default the active window).
InputMap *ShowImportMapping(const QString &table, QWidget *owner = nullptr);

// True for names ending in ".csv" / in ".xlsx" or ".xls" (any case).
bool IsCsvFileName(const QString &path);
bool IsWorkbookFileName(const QString &path);

// ---- import ----

// Fills the non-fixed cells of the grid with the file's first records:
// grid row j shows the j-th line or record of the file.
void PreviewCsv(RecordGrid *grid, const QString &file);

// A CSV source that is a file but not text (a picture, a program), or that
// is no file at all (a pipe, a device, a folder), is refused with a message;
// false then.
bool CheckCsvSource(const QString &file);
QString NotTextMessage();
// What an import says when the user stopped the reading of a CSV file.
QString CsvStoppedMessage();

// A size in a message: "64MB", "64KB".
QString SizeText(qint64 bytes);
// Every reading of an import source (sheet list, sample, import; workbook
// or CSV) goes through here: `read` runs on a worker thread while this
// thread's events run and the progress window (caption) stays live, its bar
// creeping on; closing the window sets the flag the reading watches. In a
// program without windows the reading still runs on the worker, unseen.
// The window the reading is for (by default the one active as it starts)
// is at the front again when it ends, so that a message about the reading
// belongs to it (see KeepInFront).
void ReadLive(const QString &caption, const std::function<void(const std::atomic_bool &stop)> &read,
              QWidget *window = nullptr);
// The sheet names of a workbook, read as ReadLive reads. Returns the
// reader's error number (Stopped when the window was closed).
int ReadSheetNamesLive(const QString &file, QStringList *names, const QString &caption);
// Reads rows first..last of a worksheet on a worker thread while the
// progress window (caption) stays live; closing it stops the reading
// (Stopped). Returns the reader's error number.
int ReadSheetLive(const QString &file, const QString &sheet, int first, int last,
                  platform::workbook::SheetData *data, const QString &caption, QWidget *window = nullptr);
// The window an import's reading is for, brought back to the front once
// the reading's progress window has gone: the window manager may give the
// front to another window of the program then (the list window the import
// is for, which waits disabled), and a message about the reading would
// belong to that one and lift it above the window the user works in,
// leaving that one lowest on the screen.
class KeepInFront {
public:
    // The window given, or the one active now.
    explicit KeepInFront(QWidget *window = nullptr);
    // Brings the window back to the front and makes it the one messages
    // belong to; nothing when it has gone or is hidden.
    void restore() const;
    QWidget *window() const;
private:
    QPointer<QWidget> m_window;
};
// The message for an error number of the workbook import.
QString ExcelErrorText(int errorNumber);
// What an import says of the rows with content it left after its range:
// "文件中第M行以后的K行没有导入。" and where to start to take them too
// (left out when that row is past lastRowAllowed, the highest row the
// import's range can name). "" when none was left.
QString RowsNotImportedText(int rangeEnd, int notRead, int lastRowAllowed = INT_MAX);
// What an import says when the user stopped the count of the rows after its
// range (line rangeEnd): they were not imported, and where to start again.
QString CountStoppedText(int rangeEnd);
// How many CSV records follow a reader's place, counted on a pool thread
// (with the progress window and its stop past a moment) when the rest is
// large; -1 when the user stopped the count.
int CountRowsAfter(CsvLineReader::Rest rest);

// Adds one record per CSV record of the line range (1-based physical lines,
// either order; put in ascending order in the caller's variables). fields and
// specs are parallel; specs are cleaned in place. Contacts get WORD and DAT
// as the editor gives them. Ends with a message of how many records were
// stored and how many rows the file holds after the range. Returns 0.
int ImportCsv(const QString &table, const QString &file, int &first, int &last, const QStringList &fields,
              QStringList &specs);
// The same for the rows of a worksheet of an .xlsx or .xls file. Returns 0
// when the import ran, else the error number that stopped it (after its message).
int ImportExcel(const QString &table, const QString &file, const QString &sheet, int &first, int &last,
                const QStringList &fields, QStringList &specs);

// The program's own refresh of its list after an import dialog closes
// (called with the import table just before the dialog goes).
using ImportRefreshHook = std::function<void(const QString &table)>;
void SetImportRefreshHook(ImportRefreshHook hook);
void RunImportRefreshHook(const QString &table);

// ---- stored mapping ----

struct MappingEntry {
    QString field;
    QString spec;
};
// The stored text of a mapping ("field◆spec〗★〖…", quotes as а, apostrophes as в).
QString MappingText(const QList<MappingEntry> &entries);
QList<MappingEntry> ParseMappingText(const QString &text);
// Replaces the table's stored mapping (row "映射：" + table of 参数).
bool StoreImportMapping(const QString &table, const QList<MappingEntry> &entries);
QList<MappingEntry> StoredImportMapping(const QString &table);

} // namespace mosvel
