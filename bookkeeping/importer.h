#pragma once
#include <QString>
#include <QStringList>

namespace finance {

// "A" = 1 … "Z" = 26, "AA" = 27; 0 for an empty or longer text.
int ColChange(QString &letters);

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
    QString message;         // what the window shows
};
// Reads the rows, adds one record per row that is not wholly empty and the
// accounts, subjects and persons the book lacks, all in one transaction:
// on any failure nothing is saved and the message says why.
ImportResult ImportRecords(const ImportRequest &request);
// The message for a failed import's error number.
QString ImportErrorText(int errorNumber);

} // namespace finance
