#pragma once
// Export of the task table as the task grid shows it: an .xlsx workbook
// with the title block above it and the chart's day columns coloured by
// task state beside it, or a CSV file (the suite's CSV writer: GBK bytes,
// characters GBK lacks kept). Files are written whole under a temporary
// name and renamed into place.
#include "projects/gantt.h"

#include "common/grid.h"
#include "common/transfer.h"

#include <QString>

namespace projects {

class ProjectWindow;

// What a cell of the task grid holds. The grid shows an outline number's
// TAB as a blank; the export writes the cell as the project holds it.
// Empty: the grid's own text.
using CellText = mosvel::CsvCellText;

struct ExportSource {
    mosvel::RecordGrid *grid = nullptr;
    CellText cellText;
    const GanttChart *chart = nullptr; // nothing: no day columns
    int chartColumnTwips = 360;
    QString title;    // the title line
    QString subtitle; // the second title line
    ChartColours colours;
};

// Shows "文件保存出错！" and leaves any old file as it was on failure.
bool ExportProjectToExcel(const ExportSource &source, const QString &file, const QString &sheetSource);
bool ExportProjectToCsv(mosvel::RecordGrid *grid, const QString &file, const CellText &cellText = {});
// The sheet name: the default file name up to its first ".", with the
// characters sheet names may not hold replaced.
QString ExportSheetName(const QString &defaultName);

// The window's export: asks for the file (Excel first), confirms replacing
// an existing one and hands it to the writer its extension names.
bool ExportProject(ProjectWindow *window, const QString &defaultName);

} // namespace projects
