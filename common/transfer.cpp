#include "common/transfer.h"

#include "common/csv.h"
#include "common/database.h"
#include "common/grid.h"
#include "common/helpers.h"
#include "common/importmap.h"
#include "common/messages.h"
#include "common/pinyin.h"
#include "common/placement.h"
#include "common/popmenu.h"
#include "common/progress.h"
#include "common/settings.h"
#include "common/sheetchooser.h"
#include "common/waits.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/heap.h"
#include "platform/offthread.h"
#include "platform/workbook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QStringEncoder>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <memory>
#include <optional>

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

bool ExportsAsCsv(const QString &file)
{
    return file.right(3).toLower() == QLatin1String("csv");
}

namespace {

bool rowShown(RecordGrid *grid, int row) { return grid->RowHeight(row) > 0; }
bool columnShown(RecordGrid *grid, int col) { return grid->ColWidth(col) > 0; }

// A double gives back any 15 significant digits exactly; an amount with
// more (14 whole digits and its cents) would be read back changed.
bool survivesAsDouble(const QString &number)
{
    QString digits = number;
    digits.remove(QLatin1Char('+')).remove(QLatin1Char('-'));
    const int point = digits.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        digits.remove(point, 1);
    }
    int first = 0;
    while (first < digits.size() && digits.at(first) == QLatin1Char('0'))
        ++first;
    return digits.size() - first <= 15;
}

} // namespace

bool ExportGrid(RecordGrid *grid, CommonDialog &dialog, const QString &text, const QString &sheetTitle,
                const QList<int> &moneyColumns)
{
    if (!grid || grid->Rows() == 0 || grid->Cols() == 0) {
        MsgBox(QStringLiteral("表格中没有数据！"));
        return false;
    }
    dialog.Filter = ExportFilter();
    dialog.FilterIndex = 1;
    if (!dialog.ShowSave())
        return false;
    const QString file = NameToWrite(dialog.FileName);
    if (file.isEmpty())
        return false;
    const bool csv = ExportsAsCsv(file);
    if (!AcceptableToSave(file))
        return false;
    // The old file stays until the new one is complete; here we only check
    // that it may be replaced at all.
    if (QFileInfo::exists(file)
        && (AskBeforeOverwrite(QStringLiteral("该文件已存在，是否覆盖？")) != MsgResult::Yes || !AcceptableToReplace(file)))
        return false;
    if (!text.isEmpty())
        return true;
    if (!csv)
        return ExportGridToExcel(grid, file, sheetTitle, moneyColumns);
    // Every caller takes the result as done: a file that could not be
    // written (a missing folder, one not ours) must be said here.
    const bool written = ExportGridToCsv(grid, file);
    if (!written)
        MsgBox(QStringLiteral("文件保存出错！"));
    return written;
}

bool ExportGridToCsv(RecordGrid *grid, const QString &file, const CsvCellText &cellText)
{
    platform::StagedFile out(file);
    if (!out.begin())
        return false;
    const int rows = grid->Rows();
    const int cols = grid->Cols();
    ShowProgress(QStringLiteral("正在导出数据至CSV格式文件……"), rows, 0);
    // GB18030 writes GBK's bytes for every character GBK has, and still
    // keeps the others (emoji, Hangul, rare names) instead of "?".
    QStringEncoder encode("GB18030");
    bool ok = true;
    for (int n = 0; n < rows && ok; ++n) {
        if (rowShown(grid, n)) {
            QStringList fields;
            for (int c = 0; c < cols; ++c)
                if (columnShown(grid, c))
                    fields << CsvField(cellText ? cellText(n, c) : grid->TextMatrix(n, c));
            const QByteArray line = encode(fields.join(QLatin1Char(',')) + QStringLiteral("\r\n"));
            ok = out.append(line);
        }
        StepProgress(1, QStringLiteral("pages"));
    }
    // A copy not put in place goes with `out`.
    ok = out.finish() && ok && out.commit();
    CloseProgress();
    return ok;
}

bool ExportGridToExcel(RecordGrid *grid, const QString &file, const QString &sheetTitle, const QList<int> &moneyColumns)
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
                bool number = false;
                const QString plain = QString(t).remove(QLatin1Char(',')).trimmed();
                const double value = j >= grid->FixedRows() && moneyColumns.contains(i) ? plain.toDouble(&number) : 0;
                // An amount a double cannot hold to the cent keeps its digits as text.
                if (number && survivesAsDouble(plain))
                    sheet.setNumber(r - 1, k - 1, value, QStringLiteral("0.00"));
                else if (!t.isEmpty())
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

InputMap *ShowImportMapping(const QString &table, QWidget *owner)
{
    if (ImportFile.isEmpty() || (!IsCsvFileName(ImportFile) && ImportSheet.isEmpty()))
        return nullptr;
    // A picture or a program named .csv would only fill the sample with noise.
    if (IsCsvFileName(ImportFile) && !CheckCsvSource(ImportFile))
        return nullptr;
    ImportTable = table;
    auto *w = new InputMap();
    // Above the window it imports for, also after a message about the file.
    KeepAboveOwner(w, owner ? owner : MessageOwner());
    w->show();
    // Closed while it loaded, it goes by itself.
    if (!w->Form_Load())
        return nullptr;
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

QString SizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024)
        return QString::number(bytes / (1024 * 1024)) + QStringLiteral("MB");
    return QString::number(qMax<qint64>(1, bytes / 1024)) + QStringLiteral("KB");
}

QString RowsNotImportedText(int rangeEnd, int notRead, int lastRowAllowed)
{
    if (notRead <= 0)
        return QString();
    QString text = QStringLiteral("文件中第") + QString::number(rangeEnd) + QStringLiteral("行以后的")
        + QString::number(notRead) + QStringLiteral("行没有导入。");
    if (rangeEnd < lastRowAllowed)
        text += QStringLiteral("\n如需导入，请从第") + QString::number(rangeEnd + 1) + QStringLiteral("行开始再导入一次。");
    return text;
}

QString ExcelErrorText(int errorNumber)
{
    switch (errorNumber) {
    case 1004: return QStringLiteral("输入表格列号超界，请重新输入！");
    case 438: return QStringLiteral("文件类型不对，请选择Excel文档！");
    case 5: return QStringLiteral("无法打开Excel文件，请检查后重新输入文件名及路径！");
    case 9: return QStringLiteral("输入表格名称有误，无法打开表格，请重新输入！");
    case wb::TooLarge:
        return QStringLiteral("Excel文件太大（要读取的数据超过") + SizeText(wb::maxEntryBytes())
            + QStringLiteral("），无法导入！请把数据分成几个较小的文件。");
    case wb::SheetTooLarge:
        return QStringLiteral("Excel工作表太大（解压后超过") + SizeText(wb::maxSheetBytes())
            + QStringLiteral("），无法导入！请把数据分成几个较小的文件。");
    case wb::SheetTooManyItems:
        return QStringLiteral("Excel工作表中的单元格或其他项目太多（超过") + QString::number(wb::maxSheetItems() / 10000)
            + QStringLiteral("万个），无法导入！请把数据分成几个较小的文件。");
    case wb::Damaged: return QStringLiteral("Excel文件已损坏（文件内部的结构有循环或互相矛盾），无法导入！");
    case wb::OverBudget:
        return QStringLiteral("Excel文件中的文本或单元格太多（读取需要的内存超过") + SizeText(wb::maxReadBytes())
            + QStringLiteral("），无法导入！请把数据分成几个较小的文件，或只导入其中的部分行。");
    case wb::Stopped: return QStringLiteral("已停止读取Excel文件，没有导入任何数据。");
    case wb::TooManySheets:
        return QStringLiteral("Excel文件中的工作表太多（超过") + QString::number(wb::kMaxSheets)
            + QStringLiteral("张），无法从中选择！请把要导入的工作表另存为一个较小的文件。");
    case wb::TooManyItems:
        return QStringLiteral("Excel文件中的单元格、格式或其他项目太多（超过") + QString::number(wb::maxReadItems() / 10000)
            + QStringLiteral("万个），读取时间过长，无法导入！请把数据分成几个较小的文件。");
    default:
        return QStringLiteral("未知错误，错误号：") + QString::number(errorNumber) + QStringLiteral("　请检查输入值！");
    }
}

KeepInFront::KeepInFront(QWidget *window) : m_window(window ? window->window() : QApplication::activeWindow()) {}

QWidget *KeepInFront::window() const { return m_window; }

void KeepInFront::restore() const
{
    if (!m_window || !m_window->isVisible())
        return;
    m_window->raise();
    m_window->activateWindow();
    // The window system says so later; a message said now must already
    // find this window the active one.
    QApplication::setActiveWindow(m_window);
}

namespace {

// Every reading of an import source (sheet list, sample, import, count)
// runs on the one thread of this pool, in turn, so two readings never hold
// their memory at once. Its memory comes from the program's one heap
// (platform::shareOneHeap), so what a reading freed goes back with the
// rest. The thread stays for the program's life; destroyed at the
// program's end, once it is done.
QThreadPool *readingThread()
{
    static QThreadPool pool;
    static const bool single = [] {
        pool.setMaxThreadCount(1);
        pool.setExpiryTimeout(-1);
        return true;
    }();
    Q_UNUSED(single);
    return &pool;
}

} // namespace

void ReadLive(const QString &caption, const std::function<void(const std::atomic_bool &stop)> &read,
              QWidget *window)
{
    const KeepInFront front(window);
    std::atomic_bool stop{false};
    const bool windows = qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
    if (windows)
        ShowProgress(caption, 100, 0);
    // The window stays live while the file is read; the bar creeps on so
    // the user sees the reading go on, and closing the window stops it.
    // The wait lasts until the reading has ended, stopped or not.
    QElapsedTimer tick;
    tick.start();
    platform::RunOffThread([&read, &stop] { read(stop); },
                           [&] {
                               if (!windows || tick.elapsed() < 200)
                                   return false;
                               tick.restart();
                               if (!ProgressShown())
                                   stop = true;
                               else if (CurrentProgress().count < 99)
                                   StepProgress(1);
                               return false;
                           },
                           readingThread());
    if (windows) {
        CloseProgress();
        front.restore();
    }
    // What the reading freed goes back to the system before anything is
    // said about it: a refused reading has held up to its whole budget.
    platform::giveBackFreedMemory();
}

int ReadSheetNamesLive(const QString &file, QStringList *names, const QString &caption)
{
    int error = wb::NoError;
    ReadLive(caption, [&](const std::atomic_bool &stop) { error = wb::readSheetNames(file, names, &stop); });
    return error;
}

int ReadSheetLive(const QString &file, const QString &sheet, int first, int last, wb::SheetData *data,
                  const QString &caption, QWidget *window)
{
    int error = wb::NoError;
    ReadLive(caption, [&](const std::atomic_bool &stop) { error = wb::readSheet(file, sheet, first, last, data, &stop); },
             window);
    return error;
}

namespace {

// One row ready to be stored: a value for each column of the import's
// insert (ImportTarget's columns), an invalid one where the row leaves the
// column to its default.
struct PreparedRow {
    int line = 0;   // source line or sheet row, for the closing message
    QVariantList values;
};

// What an import did, for its closing message.
struct ImportReport {
    bool committed = false;
    int saved = 0;
    QList<int> refused;          // source lines or rows the database refused
    QString reason;              // the database's word on the last refusal or the failure
    QStringList unreadable;      // cells not read as their field's type
    int unreadableCount = 0;
    int rangeEnd = 0;            // the last line or row the import read
    int notRead = 0;             // rows with content after it, left in the file
    bool countStopped = false;   // the user stopped the count of those rows
};

QString rowPlace(int line)
{
    return QStringLiteral("第") + QString::number(line) + QStringLiteral("行");
}

// While an import's transaction runs, the engine keeps every page it wrote
// in memory (up to 64 MiB) instead of spilling pages to the log once its
// usual 2 MiB are full and reading them back for the next rows; the
// connection's own size comes back afterwards.
class LargePageCache {
public:
    explicit LargePageCache(platform::sql::Connection &c) : m_c(c)
    {
        const platform::sql::Result r = c.exec(QStringLiteral("PRAGMA cache_size"));
        m_previous = r.ok && r.count() == 1 ? r.value(0, 0).toLongLong() : 0;
        if (m_previous != 0)
            c.exec(QStringLiteral("PRAGMA cache_size=-65536"));
    }
    ~LargePageCache()
    {
        if (m_previous != 0)
            m_c.exec(QStringLiteral("PRAGMA cache_size=") + QString::number(m_previous));
    }
private:
    platform::sql::Connection &m_c;
    qlonglong m_previous = 0;
};

// The table an import writes to, its fields and their declared kinds. Names,
// kinds and the columns of the insert are looked up once here, not per row.
class ImportTarget {
public:
    // specs are the cleaned specs, parallel to mappedFields: a field with an
    // empty spec is not mapped and keeps its default.
    bool open(const QString &table, const QStringList &mappedFields, const QStringList &specs)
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
        for (int k = 0; k < mappedFields.size(); ++k) {
            const QString f = field(mappedFields.at(k).trimmed());   // "" when the table lacks it
            m_fields << f;
            m_slots << (specs.value(k).isEmpty() ? -1 : columnFor(f));
        }
        // The titles the user saw in the mapping dialog name the fields in messages.
        QStringList layoutNames, layoutTitles;
        LoadFieldLayout(table, layoutNames, layoutTitles, false);
        for (int i = 0; i < layoutNames.size() && i < layoutTitles.size(); ++i)
            m_titles.insert(layoutNames.at(i).toLower(), layoutTitles.at(i));
        return true;
    }
    QString fieldAt(int k) const { return m_fields.value(k); }
    QString field(const QString &name) const { return m_kinds.value(name.toLower()).first; }
    ColumnKind kindOf(const QString &field) const { return m_kinds.value(field.toLower()).second; }
    QString titleOf(const QString &field) const
    {
        const QString t = m_titles.value(field.toLower());
        return t.isEmpty() ? field : t;
    }
    // The insert's column for a field of the table, added when new; -1 when
    // the table has no such field. Call before the rows are prepared.
    int columnFor(const QString &name)
    {
        const QString f = field(name);
        if (f.isEmpty())
            return -1;
        const qsizetype at = m_columns.indexOf(f);
        if (at >= 0)
            return int(at);
        m_columns << f;
        m_columnKinds << kindOf(f);
        return int(m_columns.size() - 1);
    }

    // Converts one source row. Fields without a spec are not mapped and keep
    // their defaults; so do fields that refuse their text or whose cell could
    // not be read (skip[k]), which are noted for the closing message.
    // exact[k], when valid, is a workbook number to store as it is; extra
    // holds values for columnFor() columns. A field mapped twice takes the
    // later value.
    PreparedRow prepare(int line, const QStringList &values, const QList<bool> &skip,
                        const QList<std::optional<double>> &exact, const QList<QPair<int, QVariant>> &extra,
                        ImportReport *report) const
    {
        PreparedRow row;
        row.line = line;
        row.values.resize(m_columns.size());
        for (int k = 0; k < values.size() && k < m_slots.size(); ++k) {
            const int slot = m_slots.at(k);
            if (slot < 0 || skip.value(k))
                continue;
            const ColumnKind kind = m_columnKinds.at(slot);
            const std::optional<double> number = exact.value(k);
            bool fits = true;
            const qint64 whole = number && kind == ColumnKind::Integer ? roundHalfEvenToInt(*number, &fits) : 0;
            if (number && (kind == ColumnKind::Integer || kind == ColumnKind::Real) && fits) {
                row.values[slot] = kind == ColumnKind::Real ? QVariant(*number) : QVariant(qlonglong(whole));
                continue;
            }
            QVariant v;
            bool readable = true;
            if (ConvertImportValue(values.at(k), kind, &v, &readable))
                row.values[slot] = v;
            if (!readable)
                noteUnreadable(report, rowPlace(line) + QStringLiteral("“") + titleOf(m_fields.at(k))
                                           + QStringLiteral("”：") + values.at(k).left(40));
        }
        for (const auto &e : extra)
            if (e.first >= 0)
                row.values[e.first] = e.second;
        return row;
    }

    static void noteUnreadable(ImportReport *report, const QString &note)
    {
        if (report->unreadable.size() < 10)
            report->unreadable << note;
        ++report->unreadableCount;
    }

    // Stores the prepared rows in one transaction. No window event runs in
    // here: nothing else of this program may write or ask while it is open.
    // Rows that set the same columns share one statement.
    void write(const QList<PreparedRow> &rows, ImportReport *report) const
    {
        QList<int> refused;
        int saved = 0;
        QHash<QByteArray, QString> statements;
        QByteArray present(m_columns.size(), '\0');
        QVariantList some;
        report->committed = RunInTransaction([&](platform::sql::Connection &c) {
            const LargePageCache cache(c);
            for (const PreparedRow &row : rows) {
                bool all = true;
                for (qsizetype i = 0; i < row.values.size(); ++i) {
                    present[i] = row.values.at(i).isValid() ? '1' : '0';
                    all = all && row.values.at(i).isValid();
                }
                auto st = statements.constFind(present);
                if (st == statements.constEnd())
                    st = statements.insert(present, insertText(present));
                if (!all) {
                    some.clear();
                    for (const QVariant &v : row.values)
                        if (v.isValid())
                            some << v;
                }
                const platform::sql::Result r = c.exec(st.value(), all ? row.values : some);
                if (r.ok) {
                    ++saved;
                    continue;
                }
                report->reason = r.error;
                // Disk full, I/O error: the engine has rolled the whole
                // transaction back. Going on would store the rest row by row.
                if (!c.inTransaction())
                    return false;
                refused << row.line;
            }
            return true;
        });
        if (report->committed) {
            report->saved = saved;
            report->refused = refused;
        }
    }

private:
    // The insert of the columns marked '1' in present.
    QString insertText(const QByteArray &present) const
    {
        QStringList names;
        for (qsizetype i = 0; i < present.size(); ++i)
            if (present.at(i) == '1')
                names << QuoteIdentifier(m_columns.at(i));
        const QString into = QStringLiteral("INSERT INTO ") + QuoteIdentifier(m_table);
        if (names.isEmpty())
            return into + QStringLiteral(" DEFAULT VALUES");
        return into + QStringLiteral(" (") + names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
            + QString(QStringLiteral("?,")).repeated(names.size()).chopped(1) + QLatin1Char(')');
    }

    QString m_table;
    QHash<QString, QPair<QString, ColumnKind>> m_kinds;
    QHash<QString, QString> m_titles;
    QStringList m_fields;            // per mapping row: the table's field, "" when it has none
    QList<int> m_slots;              // per mapping row: its insert column, -1 when not mapped
    QStringList m_columns;           // the insert's columns
    QList<ColumnKind> m_columnKinds;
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
    // The last text before the rows are stored; no event runs while they are.
    void storing() { StepProgress(m_pending, QStringLiteral("正在保存导入的记录……")); m_pending = 0; }
private:
    int m_total;
    int m_batch;
    int m_pending = 0;
};

QString lineList(const QList<int> &lines)
{
    QStringList shown;
    for (int i = 0; i < lines.size() && i < 10; ++i)
        shown << QString::number(lines.at(i));
    return QStringLiteral("第") + shown.join(QStringLiteral("、")) + (lines.size() > 10 ? QStringLiteral("等") : QString())
        + QStringLiteral("行");
}

} // namespace

QString CountStoppedText(int rangeEnd)
{
    return QStringLiteral("已停止统计文件中第") + QString::number(rangeEnd)
        + QStringLiteral("行以后的行数，其后的行没有导入。\n如需导入，请从第") + QString::number(rangeEnd + 1)
        + QStringLiteral("行开始再导入一次。");
}

namespace {

// The rows after the range are named, so a file longer than the range the
// dialog starts with (2 to 100) is never taken in part without a word.
QString notReadText(const ImportReport &r)
{
    if (r.countStopped)
        return CountStoppedText(r.rangeEnd);
    return RowsNotImportedText(r.rangeEnd, r.notRead);
}

// The closing message: how many records were stored and what of the file
// was left; when rows were refused or cells not read, it says which.
void reportImportEnd(const ImportReport &r)
{
    if (!r.committed) {
        QString text = QStringLiteral("数据库写入失败，本次导入没有保存任何记录！");
        if (!r.reason.isEmpty())
            text += QStringLiteral("\n") + r.reason;
        MsgBox(text, MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    QStringList parts;
    if (!r.refused.isEmpty())
        parts << QStringLiteral("有") + QString::number(r.refused.size()) + QStringLiteral("条记录被数据库拒绝，没有导入（")
                + lineList(r.refused) + QStringLiteral("）：") + r.reason;
    if (r.unreadableCount > 0)
        parts << QStringLiteral("有") + QString::number(r.unreadableCount)
                + QStringLiteral("处内容不能按字段的类型读取，没有照原样导入：\n") + r.unreadable.join(QLatin1Char('\n'))
                + (r.unreadableCount > r.unreadable.size() ? QStringLiteral("\n……") : QString());
    const QString leftOver = notReadText(r);
    if (parts.isEmpty()) {
        QString text = QStringLiteral("导入完成，共导入") + QString::number(r.saved) + QStringLiteral("条记录。");
        if (!leftOver.isEmpty())
            text += QStringLiteral("\n") + leftOver;
        MsgBox(text, MsgButtons::Ok, leftOver.isEmpty() ? MsgIcon::Information : MsgIcon::Warning);
        return;
    }
    parts << QStringLiteral("本次共导入") + QString::number(r.saved) + QStringLiteral("条记录。");
    if (!leftOver.isEmpty())
        parts.last() += QStringLiteral("\n") + leftOver;
    MsgBox(parts.join(QStringLiteral("\n\n")), MsgButtons::Ok, MsgIcon::Warning);
}

// Contacts get their letter tab and ordering date from every import, as the
// editor gives them on a save: WORD the upper-case initial of the name's
// first character, DAT the time the row was read.
class ContactStamp {
public:
    ContactStamp(const QString &table, ImportTarget &target, const QStringList &fields)
    {
        if (table != QStringLiteral("通讯录"))
            return;
        InitInitialTables();
        m_word = target.columnFor(QStringLiteral("WORD"));
        m_date = target.columnFor(QStringLiteral("DAT"));
        m_name = int(fields.indexOf(QStringLiteral("Name")));
        m_on = true;
    }
    // The values for the row's WORD and DAT columns; none for another table.
    QList<QPair<int, QVariant>> values(const QStringList &rowValues)
    {
        if (!m_on)
            return {};
        const QString name = m_name >= 0 ? rowValues.value(m_name) : QString();
        return {qMakePair(m_word, QVariant(GetInitials(name.left(1)).toUpper())), qMakePair(m_date, readTime())};
    }
private:
    // The time as stored, to the second: thousands of rows are read in one
    // second, which is worked out and written once.
    QVariant readTime()
    {
        const QDateTime now = m_clock.now();
        if (now != m_readAt || m_readText.isNull()) {
            m_readAt = now;
            m_readText = QVariant(platform::sql::dateTimeToText(now));
        }
        return m_readText;
    }

    platform::SecondClock m_clock;
    QDateTime m_readAt;
    QVariant m_readText;
    bool m_on = false;
    int m_word = -1;
    int m_date = -1;
    int m_name = -1;
};

// An import of thousands of rows holds them all before they are stored
// (30,000 contacts take some 30 MB). What it freed is given back to the
// system as soon as the closing message is up, so the user's reading of it
// hides the work, and at the import's end at the latest: a program that
// imported once keeps no more than one that never did. The allocator gives
// it back itself; nothing here touches memory the allocator manages.
class ImportMemory {
public:
    ImportMemory() = default;
    ~ImportMemory() { platform::giveBackFreedMemory(); }
    ImportMemory(const ImportMemory &) = delete;
    ImportMemory &operator=(const ImportMemory &) = delete;
    // Call just before the closing message: the freed memory goes back on
    // the first turn of the message's event loop.
    void releaseOnceShown() const
    {
        QTimer::singleShot(0, QCoreApplication::instance(), &platform::giveBackFreedMemory);
    }
};

QList<ColumnSpec> compiledSpecs(const QStringList &specs)
{
    QList<ColumnSpec> out;
    for (const QString &spec : specs)
        out << ColumnSpec(spec);
    return out;
}

// The sheet columns the mapping takes from: of each row only their cells
// are kept, as the CSV import keeps only the fields it takes, so a sheet of
// many columns costs what is imported of it.
QList<int> MappedColumns(QStringList specs)
{
    CleanMapItems(specs);
    QList<int> columns;
    for (const QString &spec : std::as_const(specs))
        columns << ColumnSpec(spec).columns();
    return columns;
}

// A read of a CSV file runs on a pool thread while the window thread stays
// live. Past a moment the progress window shows how far it is (done of
// total); closing the window stops the wait, and `stop` tells the worker.
struct LiveWork {
    std::shared_ptr<std::atomic_bool> stop = std::make_shared<std::atomic_bool>(false);
    std::shared_ptr<std::atomic<qint64>> done = std::make_shared<std::atomic<qint64>>(0);
};

bool WaitLive(const QString &caption, qint64 total, const LiveWork &work, std::function<void()> job,
              int showAfterMs = 300, QWidget *window = nullptr)
{
    const KeepInFront front(window);
    QElapsedTimer clock;
    clock.start();
    bool shown = false;
    const bool finished = platform::RunOffThread(std::move(job), [&] {
        if (!shown) {
            if (clock.elapsed() < showAfterMs)
                return false;
            ShowProgress(caption, 100, 0);
            shown = true;
        }
        if (!ProgressShown())
            return true;
        const qint64 done = work.done->load();
        const int share = total > 0 ? int(qMin<qint64>(99, done * 100 / total)) : 0;
        if (share > CurrentProgress().count)
            StepProgress(share - CurrentProgress().count, QStringLiteral("pages"));
        return false;
    }, readingThread());
    if (!finished)
        work.stop->store(true);
    if (shown) {
        CloseProgress();
        front.restore();
    }
    platform::giveBackFreedMemory();
    return finished;
}

// Below this the rest of a file is counted at once: well under a moment.
constexpr qint64 kCountHereBelow = 4 << 20;

} // namespace

int CountRowsAfter(CsvLineReader::Rest rest)
{
    if (rest.bytesLeft() < kCountHereBelow)
        return qMax(0, CountCsvRecords(rest));
    LiveWork work;
    auto count = std::make_shared<int>(0);
    auto stoppedThere = std::make_shared<bool>(false);
    const bool finished = WaitLive(QStringLiteral("正在统计文件中其余的行数……"), rest.bytesLeft(), work,
                                   [rest, work, count, stoppedThere] {
                                       *count = CountCsvRecords(rest, work.stop.get(), work.done.get(),
                                                                stoppedThere.get());
                                   });
    if (!finished || *stoppedThere)
        return -1;
    return qMax(0, *count);
}

namespace {

// The records of an import's line range, with every mapped column's value worked
// out, read on a pool thread.
struct CsvRangeRead {
    struct Row {
        int line = 0;
        QStringList values;
    };
    QList<Row> rows;
    CsvProblem problem;
    int rangeEnd = 0;                // the last line read
    CsvLineReader::Rest rest;        // what follows it, for the count
};

CsvRangeRead ReadCsvRange(const QString &file, int first, int last, const QList<ColumnSpec> &specs,
                          const std::atomic_bool &stop, std::atomic<qint64> &done)
{
    CsvRangeRead out;
    // No field past the highest column the mapping takes from is kept.
    int keep = 0;
    for (const ColumnSpec &spec : specs)
        keep = qMax(keep, spec.highestColumn());
    CsvLineReader reader;
    if (!reader.open(file))
        return out;
    while (reader.lineCount() < first - 1 && !reader.atEnd() && !stop)
        reader.readLine();
    for (int n = 1; n <= last - first + 1 && !stop; ++n) {
        done.store(n);
        if (reader.atEnd())
            break;
        const QString line = reader.readLine();
        const int lineNumber = reader.lineCount();
        if (line.isEmpty())
            continue;
        const QStringList record = AssembleCsvRecord(line, reader, keep);
        const auto cell = [&record](int column) { return record.value(column - 1); };
        QStringList values;
        values.reserve(specs.size());
        bool filled = false;
        for (const ColumnSpec &spec : specs) {
            values << spec.value(cell);
            filled = filled || !values.last().isEmpty();
        }
        if (filled)
            out.rows.append({lineNumber, values});
    }
    out.problem = reader.problem();
    out.rangeEnd = reader.lineCount();
    if (!reader.failed())
        out.rest = reader.takeRest();
    return out;
}

} // namespace

void PreviewCsv(RecordGrid *grid, const QString &file)
{
    if (!IsCsvFileName(file))
        return;
    // Only what the grid shows is read: its rows, and of each record its columns.
    const int rows = grid->Rows() - 1;
    const int columns = grid->Cols() - 1;
    LiveWork work;
    auto sample = std::make_shared<CsvSample>();
    if (!WaitLive(QStringLiteral("正在读取CSV数据……"), rows, work,
                  [file, rows, columns, work, sample] { *sample = ReadCsvSample(file, rows, columns, work.done.get()); },
                  300, grid->window()))
        return;
    if (!sample->opened)
        return;
    for (int j = 1; j <= sample->rows.size() && j < grid->Rows(); ++j) {
        const QStringList &record = sample->rows.at(j - 1);
        for (int i = 1; i < grid->Cols() && i <= record.size(); ++i)
            grid->setTextMatrix(j, i, record.at(i - 1));
    }
    if (sample->problem.kind != CsvProblem::None)
        MsgBox(CsvProblemMessage(sample->problem), MsgButtons::Ok, MsgIcon::Warning);
}

QString CsvStoppedMessage()
{
    return QStringLiteral("已停止读取CSV文件，没有导入任何数据。");
}

QString NotTextMessage()
{
    return QStringLiteral("所选文件不是文本格式的CSV文件（可能是图片或其他二进制文件），无法导入！");
}

bool CheckCsvSource(const QString &file)
{
    // A pipe, a device or a folder is never opened (a pipe would wait).
    if (const QString refused = platform::followedFileText(file); !refused.isEmpty()) {
        MsgBox(refused, MsgButtons::Ok, MsgIcon::Warning);
        return false;
    }
    const CsvFileKind kind = DetectCsvFile(file);
    if (kind.readable && !kind.text) {
        MsgBox(NotTextMessage(), MsgButtons::Ok, MsgIcon::Warning);
        return false;
    }
    return true;
}

int ImportCsv(const QString &table, const QString &file, int &first, int &last, const QStringList &fields,
              QStringList &specs)
{
    if (!IsCsvFileName(file)) {
        MsgBox(QStringLiteral("文件打印错误！"));
        return 0;
    }
    OrderPair(last, first);
    {
        // Only the file's start is read here: is it there, and is it text.
        CsvLineReader probe;
        if (!probe.open(file)) {
            if (!CheckCsvSource(file))
                return 0;
            MsgBox(QStringLiteral("文件打印错误！"));
            return 0;
        }
    }
    CleanMapItems(specs);
    ImportTarget target;
    if (!target.open(table, fields, specs))
        return 0;
    const QList<ColumnSpec> compiled = compiledSpecs(specs);
    ContactStamp stamp(table, target, fields);
    ImportMemory memory;

    // The file is read on a pool thread, the window staying live; closing
    // the progress window stops the reading and nothing is stored.
    const KeepInFront front;
    const int total = qMax(1, last - first + 1);
    ShowProgress(QStringLiteral("正在导入CSV数据……"), total, 0);
    LiveWork work;
    auto read = std::make_shared<CsvRangeRead>();
    bool closed = false;
    const bool finished = platform::RunOffThread(
        [file, first, last, compiled, work, read] { *read = ReadCsvRange(file, first, last, compiled, *work.stop, *work.done); },
        [&] {
            if (!ProgressShown()) {
                closed = true;
                return true;
            }
            const int done = int(qMin<qint64>(work.done->load(), total));
            if (done - CurrentProgress().count >= qMax(1, total / 100))
                StepProgress(done - CurrentProgress().count, QStringLiteral("pages"));
            return false;
        },
        readingThread());
    if (!finished || closed) {
        work.stop->store(true);
        CloseProgress();
        front.restore();
        MsgBox(CsvStoppedMessage(), MsgButtons::Ok, MsgIcon::Warning);
        return 0;
    }
    // Nothing of a file the reader refused is stored, and nothing of what
    // it read is kept while that is said.
    if (read->problem.kind != CsvProblem::None) {
        CloseProgress();
        front.restore();
        const QString text = CsvProblemMessage(read->problem);
        *read = CsvRangeRead();
        platform::giveBackFreedMemory();
        MsgBox(text, MsgButtons::Ok, MsgIcon::Warning);
        return 0;
    }
    ImportReport report;
    QList<PreparedRow> rows;
    rows.reserve(read->rows.size());
    for (const CsvRangeRead::Row &row : std::as_const(read->rows))
        rows << target.prepare(row.line, row.values, {}, {}, stamp.values(row.values), &report);
    StepProgress(0, QStringLiteral("正在保存导入的记录……"));
    target.write(rows, &report);
    CloseProgress();
    // What the range left, from the last line read (a record may run past
    // the range's end): counted only, a problem further on is no concern of
    // this import.
    report.rangeEnd = read->rangeEnd;
    report.notRead = CountRowsAfter(read->rest);
    if (report.notRead < 0) {
        report.notRead = 0;
        report.countStopped = true;
    }
    rows = {};
    *read = CsvRangeRead();
    front.restore();
    memory.releaseOnceShown();
    reportImportEnd(report);
    return 0;
}

int ImportExcel(const QString &table, const QString &file, const QString &sheet, int &first, int &last,
                const QStringList &fields, QStringList &specs)
{
    if (!IsWorkbookFileName(file))
        return 0;
    OrderPair(last, first);
    const KeepInFront front;
    wb::SheetData data;
    data.setCountRowsAfter(true);
    data.setKeptColumns(MappedColumns(specs));
    int error;
    error = ReadSheetLive(file, sheet, first, last, &data, QStringLiteral("正在读取EXCEL数据……"), front.window());
    if (error != wb::NoError) {
        MsgBox(ExcelErrorText(error));
        return error;
    }
    CleanMapItems(specs);
    ImportTarget target;
    if (!target.open(table, fields, specs))
        return 0;
    const QList<ColumnSpec> compiled = compiledSpecs(specs);
    ContactStamp stamp(table, target, fields);
    ImportMemory memory;
    QList<int> singleColumns;
    for (const QString &spec : specs)
        singleColumns << SingleSpecColumn(spec);

    ImportReport report;
    report.rangeEnd = last;
    report.notRead = data.rowsAfter();
    QList<PreparedRow> rows;
    {
        ProgressSteps progress(QStringLiteral("正在读取EXCEL数据……"), last - first + 1);
        for (int row = first; row <= last; ++row) {
            QStringList values;
            QList<bool> skip;
            QList<std::optional<double>> exact;
            QList<QStringList> missing;   // per field: formula cells without a stored result
            bool filled = false;
            for (int k = 0; k < specs.size(); ++k) {
                bool unreadable = false;
                QStringList cells;
                const QString v = compiled.at(k).value([&](int column) {
                    if (data.isUnreadable(row, column)) {
                        unreadable = true;
                        cells << ColumnNumberToLetters(column) + QString::number(row);
                    }
                    return data.text(row, column);
                });
                missing << cells;
                filled = filled || !v.isEmpty() || unreadable;
                values << v;
                skip << unreadable;
                const int c = singleColumns.value(k);
                exact << (c > 0 && data.isNumber(row, c) ? std::optional<double>(data.number(row, c)) : std::nullopt);
            }
            if (filled) {
                const QString where = rowPlace(row);
                for (int k = 0; k < specs.size(); ++k)
                    if (skip.at(k) && !target.fieldAt(k).isEmpty())
                        ImportTarget::noteUnreadable(&report, where + QStringLiteral("“") + target.titleOf(target.fieldAt(k))
                                                                  + QStringLiteral("”：单元格") + missing.at(k).join(QStringLiteral("、"))
                                                                  + QStringLiteral("的公式结果没有保存在文件中"));
                rows << target.prepare(row, values, skip, exact, stamp.values(values), &report);
            }
            progress.step();
        }
        progress.storing();
        target.write(rows, &report);
    }
    rows = {};
    data = wb::SheetData();
    front.restore();
    memory.releaseOnceShown();
    reportImportEnd(report);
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
