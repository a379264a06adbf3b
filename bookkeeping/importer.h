#pragma once
#include <QString>
#include <QStringList>

#include <functional>

namespace finance {

// "A" = 1 … "Z" = 26, "AA" = 27; 0 for an empty or longer text.
int ColChange(QString &letters);

// No import reaches past this row (four digits); the import window refuses
// a row number above it.
inline constexpr int kLastImportRow = 9999;

// What the import window asks for.
struct ImportRequest {
    QString file;
    QString sheet;           // ignored for a CSV file
    int firstRow = 2, lastRow = 10;
    int columns[7] = {2, 3, 4, 5, 6, 7, 8}; // 资金库名 … 备注
};
// The record fields in the order of the column boxes.
QStringList ImportFields();

struct ImportResult {
    int errorNumber = 0;     // 0, or the workbook layer's error number
    int errorRow = 0;        // the row being read when it failed
    int rowsRead = 0;        // rows of the range gone through
    int recordsAdded = 0;    // wholly empty rows are skipped
    QStringList refusedRows; // "第5行“收支日期”为空", one per refused row
    int rowsLeft = 0;        // rows with content after the range, left in the file
    QString message;         // what the window shows
};
// Reads the rows, adds one record per row that is not wholly empty and the
// accounts, subjects and persons the book lacks, all in one transaction:
// on any failure nothing is saved and the message says why. A row that
// cannot become a whole record (a formula cell saved without its result, an
// empty or unreadable date, an amount that is not a number) is refused and
// named; the other rows are stored only when importTheRest, asked with the
// list, says yes (without it nothing is stored then). A range that holds
// no data (or starts after its end) stores nothing and says so, never as a
// success. The message of an import that stored rows also names the rows
// with content it left after its range, counted in the range's own unit
// (records: a CSV field over several lines is one row).
ImportResult ImportRecords(const ImportRequest &request,
                           const std::function<bool(const QString &question)> &importTheRest = {});
// The message for a failed import's error number.
QString ImportErrorText(int errorNumber);

} // namespace finance
