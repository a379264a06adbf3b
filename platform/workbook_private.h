#pragma once
#include "platform/workbook.h"

// The format readers behind readSheetNames/readSheet.
namespace platform::workbook::detail {

// True once the caller of the reading on this thread asked it to stop.
bool stopAsked();

int xlsxSheetNames(const QString &path, QStringList *names);
int xlsxReadSheet(const QString &path, const QString &sheet, int firstRow, int lastRow, SheetData *out);
int xlsSheetNames(const QString &path, QStringList *names);
int xlsReadSheet(const QString &path, const QString &sheet, int firstRow, int lastRow, SheetData *out);

} // namespace platform::workbook::detail
