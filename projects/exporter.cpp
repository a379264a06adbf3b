/*
 * Exports the project's task grid to an xlsx or CSV file. ExportProject refuses an empty grid,
 * asks for a name through the window's save dialog, confirms any overwrite and builds one
 * cell-text function; the chosen name then picks the CSV or the Excel path. ExportProjectToExcel
 * copies the shown grid rows and columns into sheet rows below a merged title row, adds the
 * chart's day columns filled by task state, and saves.
 */
#include "projects/exporter.h"
#include "projects/projectwindow.h"
#include "projects/settingsstore.h"

#include "common/filedialog.h"
#include "common/helpers.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/transfer.h"
#include "platform/workbook.h"

#include <QFile>
#include <QLabel>

namespace projects {

namespace wb = platform::workbook;

namespace {
const QString kSaveError = QStringLiteral("文件保存出错！");
constexpr int kMaxColumns = 256;

// With no callback the grid's own shown text is used.
QString cellOf(const CellText &cellText, mosvel::RecordGrid *g, int row, int col)
{
    return cellText ? cellText(row, col) : g->TextMatrix(row, col);
}
} // namespace

QString ExportSheetName(const QString &defaultName)
{
    // Keeps the part before the first dot, turns characters a sheet name may not hold into '_' and
    // cuts to 31; "plan:v2.pro" gives "plan_v2", and ".pro" leaves nothing, so "Sheet1".
    QString name = defaultName.section(QLatin1Char('.'), 0, 0);
    for (const QChar c : QStringLiteral("[]:*?/\\"))
        name.replace(c, QLatin1Char('_'));
    name = name.left(31);
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

bool ExportProjectToExcel(const ExportSource &src, const QString &file, const QString &sheetSource)
{
    mosvel::RecordGrid *g = src.grid;
    mosvel::ShowProgress(QStringLiteral("正在将数据导出到EXCEL文件 …"), std::max(1, g->Rows() - 1), 0);
    wb::WorkbookWriter writer;
    wb::SheetBuilder &sheet = writer.addSheet(ExportSheetName(sheetSource));
    sheet.hideGridlines();
    const QColor fills[3] = {QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 255, 0)};
    // Sheet row 0 is kept for the merged title, so the first shown grid row lands in row 1.
    int k = 0; // last written sheet row (0 = the title)
    int lastJ = 1;
    for (int r = 0; r < g->Rows(); ++r) {
        // Hidden rows take no sheet row, so k counts only shown rows.
        if (g->RowHeight(r) == 0)
            continue;
        ++k;
        int j = 0;
        // Only the last fixed row sets the sheet's column widths, from the grid width divided by
        // 90.
        const bool titleRow = r == g->FixedRows() - 1;
        // Columns of width 0 or less are skipped; j, the sheet column, stops at 256 across grid
        // and chart columns together.
        for (int c = 0; c < g->Cols() && j < kMaxColumns; ++c) {
            if (g->ColWidth(c) <= 0)
                continue;
            const QString text = cellOf(src.cellText, g, r, c);
            if (!text.isEmpty())
                sheet.setText(k, j, text + QLatin1Char('\t'));
            if (titleRow)
                sheet.setColumnWidth(j, g->ColWidth(c) / 90);
            ++j;
        }
        if (src.chart) {
            // chartRow -1 is the title row and gets the day headers; rows 0 up to the chart's row
            // count get fills; earlier fixed rows get no chart columns.
            const int chartRow = r - g->FixedRows();
            if (chartRow >= -1 && chartRow < src.chart->rowCount()) {
                for (int c = 0; c < src.chart->days && j < kMaxColumns; ++c, ++j) {
                    if (chartRow < 0) {
                        sheet.setText(k, j, src.chart->headerText(c) + QLatin1Char('\t'));
                        sheet.setColumnWidth(j, src.chartColumnTwips / 90);
                        continue;
                    }
                    // A negative colour, or one matching none of the three settings colours,
                    // leaves the cell unfilled but still takes its column.
                    const qint64 colour = src.chart->cellColour(chartRow, c);
                    if (colour < 0)
                        continue;
                    if (colour == src.colours.pending)
                        sheet.setFill(k, j, k, j, fills[0]);
                    else if (colour == src.colours.running)
                        sheet.setFill(k, j, k, j, fills[1]);
                    else if (colour == src.colours.finished)
                        sheet.setFill(k, j, k, j, fills[2]);
                }
            }
        }
        // lastJ starts at 1, so the borders and the title merge span at least column 0 even when
        // no row wrote a column.
        lastJ = std::max(lastJ, j);
        // Fixed rows that wrote any column are filled and bolded across their own width.
        if (r < g->FixedRows() && j > 0) {
            sheet.setFill(k, 0, k, j - 1, mosvel::ColorFromBgr(0x80C0FF));
            sheet.setBold(k, 0, k, j - 1);
        }
        mosvel::StepProgress(1, QStringLiteral("pages"));
    }
    // Borders run from the title row down to the last written row.
    sheet.setThinBorders(0, 0, k, lastJ - 1);
    sheet.mergeRich(0, 0, 0, lastJ - 1,
                    {{src.title, QStringLiteral("黑体"), 24}, {src.subtitle, QStringLiteral("宋体"), 10}});
    sheet.setRowHeight(0, 36);
    int code = 0;
    QString error;
    const bool ok = writer.save(file, &code, &error);
    // Progress is closed whether or not the save worked, before any message box.
    mosvel::CloseProgress();
    if (!ok)
        mosvel::MsgBox(kSaveError, mosvel::MsgButtons::Ok, mosvel::MsgIcon::Critical);
    return ok;
}

bool ExportProjectToCsv(mosvel::RecordGrid *g, const QString &file, const CellText &cellText)
{
    // Every field ends with a TAB, so a spreadsheet opening the file keeps
    // numbers and dates as the grid shows them.
    const bool ok = mosvel::ExportGridToCsv(
        g, file, [&](int r, int c) { return cellOf(cellText, g, r, c) + QLatin1Char('\t'); });
    if (!ok)
        mosvel::MsgBox(kSaveError, mosvel::MsgButtons::Ok, mosvel::MsgIcon::Critical);
    return ok;
}

bool ExportProject(ProjectWindow *w, const QString &defaultName)
{
    mosvel::RecordGrid *g = w->taskGrid();
    if (g->Rows() == 0 || g->Cols() == 0) {
        mosvel::MsgBox(QStringLiteral("表格中没有数据！"), mosvel::MsgButtons::Ok, mosvel::MsgIcon::Information);
        return false;
    }
    mosvel::CommonDialog &d = w->dialog();
    d.Filter = QStringLiteral("MS Excel文件(*.xlsx)|*.xlsx|CSV (逗号分隔)(*.csv)|*.csv");
    d.FilterIndex = 1;
    d.FileName = defaultName;
    if (!d.ShowSave())
        return false;
    const QString file = mosvel::NameToWrite(d.FileName);
    if (file.isEmpty())
        return false;
    if (!mosvel::AcceptableToSave(file))
        return false;
    // An existing file needs both a Yes and AcceptableToReplace; either refusal stops the export.
    if (QFile::exists(file)
        && (mosvel::AskBeforeOverwrite(QStringLiteral("该文件已存在，是否覆盖？")) != mosvel::MsgResult::Yes
            || !mosvel::AcceptableToReplace(file)))
        return false;
    // Task rows as the project holds them; the header rows as shown.
    const TaskSheet &sheet = w->sheet();
    const CellText cellText = [g, &sheet](int r, int c) {
        // Header rows, rows past the last task and columns beyond the sheet's fields fall back to
        // the grid's text.
        const int task = r - g->FixedRows();
        if (task >= 0 && task < sheet.count() && c < sheet.fields.size())
            return sheet.cell(task, c);
        return g->TextMatrix(r, c);
    };
    if (mosvel::ExportsAsCsv(file))
        return ExportProjectToCsv(g, file, cellText);
    ExportSource src;
    src.grid = g;
    src.cellText = cellText;
    src.chart = &w->chartView()->chart();
    src.chartColumnTwips = mosvel::PixelsToTwips(w->chartView()->columnWidth());
    src.title = w->findChild<QLabel *>(QStringLiteral("LTit"))->text();
    src.subtitle = w->findChild<QLabel *>(QStringLiteral("LMem"))->text();
    // The settings colours are what cellColour values are matched against to pick each fill.
    src.colours = Settings().colours;
    return ExportProjectToExcel(src, file, defaultName);
}

} // namespace projects
