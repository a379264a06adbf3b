#include "common/transfer.h"

#include "common/csv.h"
#include "common/database.h"
#include "common/grid.h"
#include "common/helpers.h"
#include "common/importmap.h"
#include "common/messages.h"
#include "common/pinyin.h"
#include "common/popmenu.h"
#include "common/progress.h"
#include "common/settings.h"
#include "common/sheetchooser.h"
#include "platform/clock.h"
#include "platform/workbook.h"

#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringEncoder>

#include <cmath>

namespace mosvel {

namespace wb = platform::workbook;
using platform::sql::ColumnKind;

QString ImportFile;
QString ImportSheet;
QString ImportTable;

// ---- names and filters ----

bool IsCsvFileName(const QString &path)
{
    return path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
}

bool IsWorkbookFileName(const QString &path)
{
    return path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)
        || path.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive);
}

QString DefaultOpenFilter()
{
    return QStringLiteral("Microsoft Office Excel 工作簿(*.xlsx *.xls)|*.xlsx;*.xls|CSV (逗号分隔)(*.csv)|*.csv");
}

QString ExportFilter()
{
    return QStringLiteral("CSV (逗号分隔)(*.csv)|*.csv|MS Excel文件  (*.xlsx)|*.xlsx");
}

// ---- export ----

namespace {

bool rowShown(RecordGrid *grid, int row) { return grid->RowHeight(row) > 0; }
bool columnShown(RecordGrid *grid, int col) { return grid->ColWidth(col) > 0; }

// An existing file we could not replace: the folder or the file is not ours to write.
bool canReplace(const QString &file)
{
    const QFileInfo fi(file);
    return fi.isWritable() && QFileInfo(fi.absolutePath()).isWritable();
}

} // namespace

bool ExportGrid(RecordGrid *grid, CommonDialog &dialog, const QString &text, const QString &sheetTitle)
{
    if (!grid || grid->Rows() == 0 || grid->Cols() == 0) {
        MsgBox(QStringLiteral("表格中没有数据！"));
        return false;
    }
    dialog.Filter = ExportFilter();
    dialog.FilterIndex = 1;
    const QString previous = dialog.FileName;
    if (!dialog.ShowSave())
        return false;
    const QString file = dialog.FileName.trimmed();
    if (file.isEmpty())
        return false;
    if (QFileInfo::exists(file)) {
        if (MsgBox(QStringLiteral("该文件已存在，是否覆盖？"), MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes)
            return false;
        // The old file stays until the new one is complete; here we only check
        // that it can be replaced at all.
        if (!canReplace(file)) {
            MsgBox(QStringLiteral("该文件无法覆盖，请确认该文件没被其他软件打开！"));
            return false;
        }
    }
    Q_UNUSED(previous);
    if (!text.isEmpty())
        return true;
    if (file.right(3).toLower() == QLatin1String("csv"))
        return ExportGridToCsv(grid, file);
    return ExportGridToExcel(grid, file, sheetTitle);
}

bool ExportGridToCsv(RecordGrid *grid, const QString &file)
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const int rows = grid->Rows();
    const int cols = grid->Cols();
    ShowProgress(QStringLiteral("正在导出数据至CSV格式文件……"), rows, 0);
    QStringEncoder encode("GBK");
    bool ok = true;
    for (int n = 0; n < rows && ok; ++n) {
        if (rowShown(grid, n)) {
            QStringList fields;
            for (int c = 0; c < cols; ++c)
                if (columnShown(grid, c))
                    fields << CsvField(grid->TextMatrix(n, c));
            const QByteArray line = encode(fields.join(QLatin1Char(',')) + QStringLiteral("\r\n"));
            ok = out.write(line) == line.size();
        }
        StepProgress(1, QStringLiteral("pages"));
    }
    ok = ok && out.commit();
    if (!ok)
        out.cancelWriting();
    CloseProgress();
    return ok;
}

bool ExportGridToExcel(RecordGrid *grid, const QString &file, const QString &sheetTitle)
{
    const int rows = grid->Rows();
    const int cols = grid->Cols();
    ShowProgress(QStringLiteral("正在将数据导出到EXCEL文件 …"), qMax(1, rows - 1), 0);
    wb::WorkbookWriter book;
    wb::SheetBuilder &sheet = book.addSheet(sheetTitle);
    StepProgress(1, QStringLiteral("pages"));
    StepProgress(1, QStringLiteral("pages"));
    // Title rows: RGB 255,192,128 fill and bold, as they always looked.
    const QColor titleFill(255, 192, 128);
    int r = 0, k = 0;
    for (int j = 0; j < rows; ++j) {
        if (rowShown(grid, j)) {
            ++r;
            k = 0;
            for (int i = 0; i < cols; ++i) {
                if (!columnShown(grid, i))
                    continue;
                ++k;
                const QString t = grid->TextMatrix(j, i);
                if (!t.isEmpty())
                    sheet.setText(r - 1, k - 1, t);
                if (j + 1 == grid->FixedRows())
                    sheet.setColumnWidth(k - 1, std::floor(grid->ColWidth(i) / 123.0));
            }
            if (j < grid->FixedRows() && k > 0) {
                sheet.setFill(r - 1, 0, r - 1, k - 1, titleFill);
                sheet.setBold(r - 1, 0, r - 1, k - 1);
            }
        }
        StepProgress(1, QStringLiteral("pages"));
    }
    if (r > 0 && k > 0)
        sheet.setThinBorders(0, 0, r - 1, k - 1);
    const bool ok = book.save(file);
    CloseProgress();
    if (!ok)
        MsgBox(QStringLiteral("文件保存出错！"));
    return ok;
}

// ---- source choice ----

QString ChooseFile(QString &filter, bool open, const QString &initialFolder, const QString &defaultName)
{
    CommonDialog &d = PopMenu::instance()->Comm;
    QString start = initialFolder;
    if (start.isEmpty())
        start = GetRegString(QStringLiteral("DovettaDesktop"), QStringLiteral("Para"), QStringLiteral("iDir"), QString());
    if (!defaultName.isEmpty())
        d.FileName = defaultName;
    if (!start.isEmpty())
        d.InitDir = start;
    if (filter.isEmpty())
        filter = DefaultOpenFilter();
    d.Filter = filter;
    const bool chosen = open ? d.ShowOpen() : d.ShowSave();
    if (!chosen)
        return QString();
    SaveRegString(QStringLiteral("DovettaDesktop"), QStringLiteral("Para"), QStringLiteral("iDir"), d.FileName);
    return d.FileName.trimmed();
}

void ChooseImportSource(int mode)
{
    ImportFile.clear();
    ImportSheet.clear();
    QString filter;
    // The path keeps its letter case: on this system it is part of the name.
    ImportFile = ChooseFile(filter, true, QString(), QString());
    if (!ImportFile.isEmpty() && !IsCsvFileName(ImportFile)) {
        auto *w = new Sheets(mode);
        w->show();
        w->Form_Load();
        WaitWhileFormOpen(Sheets::caption());
    }
}

InputMap *ShowImportMapping(const QString &table)
{
    if (ImportFile.isEmpty() || (!IsCsvFileName(ImportFile) && ImportSheet.isEmpty()))
        return nullptr;
    ImportTable = table;
    auto *w = new InputMap();
    w->show();
    w->Form_Load();
    return w;
}

// ---- refresh hook ----

namespace {
ImportRefreshHook &refreshHook()
{
    static ImportRefreshHook hook;
    return hook;
}
} // namespace

void SetImportRefreshHook(ImportRefreshHook hook) { refreshHook() = std::move(hook); }

void RunImportRefreshHook(const QString &table)
{
    if (refreshHook())
        refreshHook()(table);
}

// ---- import ----

QString ExcelErrorText(int errorNumber)
{
    switch (errorNumber) {
    case 1004: return QStringLiteral("输入表格列号超界，请重新输入！");
    case 438: return QStringLiteral("文件类型不对，请选择Excel文档！");
    case 5: return QStringLiteral("无法打开Excel文件，请检查后重新输入文件名及路径！");
    case 9: return QStringLiteral("输入表格名称有误，无法打开表格，请重新输入！");
    default:
        return QStringLiteral("未知错误，错误号：") + QString::number(errorNumber) + QStringLiteral("　请检查输入值！");
    }
}

namespace {

// The table an import writes to, its fields and their declared kinds.
class ImportTarget {
public:
    bool open(const QString &table, const QStringList &mappedFields)
    {
        if (!TableExists(table)) {
            MsgBox(QStringLiteral("数据库打开错误(SELECT * FROM ") + table + QStringLiteral(" WHERE 0)！"),
                   MsgButtons::Ok, MsgIcon::Critical);
            return false;
        }
        m_table = table;
        QStringList types;
        const QStringList names = TableFields(table, &types);
        for (int i = 0; i < names.size(); ++i)
            m_kinds.insert(names.at(i).toLower(), {names.at(i), platform::sql::kindOfDeclaredType(types.at(i))});
        for (const QString &f : mappedFields)
            m_columns << m_kinds.value(f.trimmed().toLower()).first;   // "" when the table lacks it
        return true;
    }
    QString fieldAt(int k) const { return m_columns.value(k); }
    QString field(const QString &name) const { return m_kinds.value(name.toLower()).first; }
    ColumnKind kindOf(const QString &field) const { return m_kinds.value(field.toLower()).second; }

    // Stores one row; fields that refuse their text keep their defaults.
    // Fields without a spec are not mapped and keep their defaults.
    bool insert(platform::sql::Connection &c, const QStringList &specs, const QStringList &values,
                const QList<QPair<QString, QVariant>> &extra, QString *error) const
    {
        QStringList columns;
        QVariantList params;
        QHash<QString, int> placed;
        auto put = [&](const QString &field, const QVariant &v) {
            if (placed.contains(field)) {
                params[placed.value(field)] = v;
                return;
            }
            placed.insert(field, params.size());
            columns << QuoteIdentifier(field);
            params << v;
        };
        for (int k = 0; k < values.size(); ++k) {
            const QString f = fieldAt(k);
            if (f.isEmpty() || specs.value(k).isEmpty())
                continue;
            QVariant v;
            if (ConvertImportValue(values.at(k), kindOf(f), &v))
                put(f, v);
        }
        for (const auto &e : extra)
            if (!field(e.first).isEmpty())
                put(field(e.first), e.second);
        QString sqlText = QStringLiteral("INSERT INTO ") + QuoteIdentifier(m_table);
        if (columns.isEmpty())
            sqlText += QStringLiteral(" DEFAULT VALUES");
        else
            sqlText += QStringLiteral(" (") + columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
                + QString(QStringLiteral("?,")).repeated(columns.size()).chopped(1) + QLatin1Char(')');
        const platform::sql::Result r = c.exec(sqlText, params);
        if (!r.ok && error)
            *error = r.error;
        return r.ok;
    }
private:
    QString m_table;
    QHash<QString, QPair<QString, ColumnKind>> m_kinds;
    QStringList m_columns;
};

// Steps the progress window about a hundred times per import, not per row.
class ProgressSteps {
public:
    ProgressSteps(const QString &caption, int total) : m_total(qMax(1, total)), m_batch(qMax(1, m_total / 100))
    {
        ShowProgress(caption, m_total, 0);
    }
    ~ProgressSteps() { CloseProgress(); }
    void step()
    {
        if (++m_pending >= m_batch) {
            StepProgress(m_pending, QStringLiteral("pages"));
            m_pending = 0;
        }
    }
private:
    int m_total;
    int m_batch;
    int m_pending = 0;
};

void reportRefused(const QList<int> &lines, const QString &unit, const QString &reason)
{
    if (lines.isEmpty())
        return;
    QStringList shown;
    for (int i = 0; i < lines.size() && i < 10; ++i)
        shown << QString::number(lines.at(i));
    QString text = QStringLiteral("有") + QString::number(lines.size()) + QStringLiteral("条记录被数据库拒绝，没有导入（")
        + unit + shown.join(QStringLiteral("、")) + (lines.size() > 10 ? QStringLiteral("等") : QString())
        + QStringLiteral("行）：") + reason;
    MsgBox(text, MsgButtons::Ok, MsgIcon::Warning);
}

// After an import's transaction: nothing saved, or the rows the database refused.
void reportImportEnd(bool committed, const QList<int> &refusedLines, const QString &reason)
{
    if (!committed)
        MsgBox(QStringLiteral("数据库写入失败，本次导入没有保存任何记录！"), MsgButtons::Ok, MsgIcon::Critical);
    else
        reportRefused(refusedLines, QStringLiteral("第"), reason);
}

QStringList rowValues(const QStringList &specs, const std::function<QString(int)> &cell, bool *filled)
{
    QStringList values;
    *filled = false;
    for (const QString &spec : specs) {
        const QString v = EvaluateColumnSpec(spec, cell);
        *filled = *filled || !v.isEmpty();
        values << v;
    }
    return values;
}

} // namespace

void PreviewCsv(RecordGrid *grid, const QString &file)
{
    if (!IsCsvFileName(file))
        return;
    CsvLineReader reader;
    if (!reader.open(file))
        return;
    for (int j = 1; j < grid->Rows() && !reader.atEnd(); ++j) {
        const QString line = reader.readLine();
        if (line.isEmpty())
            continue;
        const QStringList record = AssembleCsvRecord(line, reader);
        for (int i = 1; i < grid->Cols() && i <= record.size(); ++i)
            grid->setTextMatrix(j, i, record.at(i - 1));
    }
}

int ImportCsv(const QString &table, const QString &file, int &first, int &last, const QStringList &fields,
              QStringList &specs)
{
    if (!IsCsvFileName(file)) {
        MsgBox(QStringLiteral("文件打印错误！"));
        return 0;
    }
    OrderPair(last, first);
    CsvLineReader reader;
    if (!reader.open(file)) {
        MsgBox(QStringLiteral("文件打印错误！"));
        return 0;
    }
    while (reader.lineCount() < first - 1 && !reader.atEnd())
        reader.readLine();
    CleanMapItems(specs);
    ImportTarget target;
    if (!target.open(table, fields))
        return 0;

    QList<int> refused;
    QString reason;
    const bool committed = RunInTransaction([&](platform::sql::Connection &c) {
        ProgressSteps progress(QStringLiteral("正在导入CSV数据……"), last - first + 1);
        for (int n = 1; n <= last - first + 1; ++n) {
            progress.step();
            if (reader.atEnd())
                break;
            const QString line = reader.readLine();
            const int lineNumber = reader.lineCount();
            if (line.isEmpty())
                continue;
            const QStringList record = AssembleCsvRecord(line, reader);
            bool filled = false;
            const QStringList values =
                rowValues(specs, [&record](int column) { return record.value(column - 1); }, &filled);
            if (filled && !target.insert(c, specs, values, {}, &reason))
                refused << lineNumber;
        }
        return true;
    });
    reportImportEnd(committed, refused, reason);
    return 0;
}

int ImportExcel(const QString &table, const QString &file, const QString &sheet, int &first, int &last,
                const QStringList &fields, QStringList &specs)
{
    if (!IsWorkbookFileName(file))
        return 0;
    OrderPair(last, first);
    wb::SheetData data;
    int error;
    {
        ProgressSteps reading(QStringLiteral("正在读取EXCEL数据……"), 100);
        error = wb::readSheet(file, sheet, first, last, &data);
    }
    if (error != wb::NoError) {
        MsgBox(ExcelErrorText(error));
        return error;
    }
    CleanMapItems(specs);
    ImportTarget target;
    if (!target.open(table, fields))
        return 0;
    // Contacts get their letter tab and ordering date, as the editor gives them.
    const bool contacts = table == QStringLiteral("通讯录");
    if (contacts)
        InitInitialTables();
    const int nameIndex = fields.indexOf(QStringLiteral("Name"));

    QList<int> refused;
    QString reason;
    const bool committed = RunInTransaction([&](platform::sql::Connection &c) {
        ProgressSteps progress(QStringLiteral("正在读取EXCEL数据……"), last - first + 1);
        for (int row = first; row <= last; ++row) {
            bool filled = false;
            const QStringList values =
                rowValues(specs, [&data, row](int column) { return data.text(row, column); }, &filled);
            if (filled) {
                QList<QPair<QString, QVariant>> extra;
                if (contacts) {
                    const QString name = nameIndex >= 0 ? values.value(nameIndex) : QString();
                    extra << qMakePair(QStringLiteral("WORD"), QVariant(GetInitials(name.left(1)).toUpper()))
                          << qMakePair(QStringLiteral("DAT"), QVariant(platform::now()));
                }
                if (!target.insert(c, specs, values, extra, &reason))
                    refused << row;
            }
            progress.step();
        }
        return true;
    });
    reportImportEnd(committed, refused, reason);
    return 0;
}

// ---- stored mapping ----

QString MappingText(const QList<MappingEntry> &entries)
{
    QString text;
    for (const MappingEntry &e : entries) {
        if (e.spec.trimmed().isEmpty())
            continue;
        text += e.field + QStringLiteral("◆") + e.spec.trimmed() + kFieldSeparator;
    }
    text.replace(QLatin1Char('"'), QChar(0x0430));
    text.replace(QLatin1Char('\''), QChar(0x0432));
    return text;
}

QList<MappingEntry> ParseMappingText(const QString &stored)
{
    QString text = stored;
    text.replace(QChar(0x0430), QLatin1Char('"'));
    text.replace(QChar(0x0432), QLatin1Char('\''));
    QList<MappingEntry> out;
    if (text.isEmpty())
        return out;
    for (const QString &piece : text.split(kFieldSeparator)) {
        const qsizetype at = piece.indexOf(QStringLiteral("◆"));
        if (at < 0)
            continue;
        out.append({piece.left(at), piece.mid(at + 1).section(QStringLiteral("◆"), 0, 0)});
    }
    return out;
}

bool StoreImportMapping(const QString &table, const QList<MappingEntry> &entries)
{
    const QString key = QStringLiteral("映射：") + table;
    const QString text = MappingText(entries);
    // Delete and insert together, so a failure keeps the previous mapping.
    return RunInTransaction([&](platform::sql::Connection &c) {
        return c.exec(QStringLiteral("DELETE FROM 参数 WHERE Var=?"), {key}).ok
            && c.exec(QStringLiteral("INSERT INTO 参数(Var,Con) VALUES(?,?)"), {key, text}).ok;
    });
}

QList<MappingEntry> StoredImportMapping(const QString &table)
{
    return ParseMappingText(
        LookupValue(QStringLiteral("参数"), QStringLiteral("映射：") + table, QStringLiteral("Var"), QStringLiteral("Con"))
            .toString());
}

} // namespace mosvel
