#include "importer.h"
#include "financedb.h"
#include "textfuncs.h"

#include "common/csv.h"
#include "platform/files.h"
#include "common/transfer.h"
#include "platform/workbook.h"

#include <QFileInfo>
#include <QSet>

namespace finance {

namespace sql = platform::sql;
namespace wb = platform::workbook;

int ColChange(QString &letters)
{
    letters = letters.trimmed();
    if (letters.isEmpty() || letters.size() > 2)
        return 0;
    for (QChar c : letters)
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return 0;
    if (letters.size() == 1)
        return letters.at(0).unicode() - 64;
    return (letters.at(0).unicode() - 64) * 26 + (letters.at(1).unicode() - 64);
}

QStringList ImportFields()
{
    return {QStringLiteral("资金库名"), QStringLiteral("收支项目"), QStringLiteral("收支科目"), QStringLiteral("收支金额"),
            QStringLiteral("收支日期"), QStringLiteral("经手人"), QStringLiteral("备注")};
}

QString ImportErrorText(int errorNumber)
{
    // The same texts as every other import of the suite.
    return mosvel::ExcelErrorText(errorNumber);
}

namespace {

// The rows first..last of the source, each as its cells by column number;
// lost holds, per row, the columns of formula cells saved without a result.
// A CSV file the reader refuses gives -1 and the reader's message. left
// tells what the range leaves of the file: the last line or row read and
// how many rows with content follow it.
struct RowsLeft {
    int rangeEnd = 0;
    int notRead = 0;
    bool countStopped = false; // the user stopped the count of those rows
};
int ReadRows(const ImportRequest &req, QList<QStringList> *rows, QList<QSet<int>> *lost, int *errorRow,
             QString *message, RowsLeft *left)
{
    const int maxCol = *std::max_element(std::begin(req.columns), std::end(req.columns));
    if (req.file.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) {
        // Read off the window thread, with the progress window and its stop.
        bool opened = false, stopped = false;
        mosvel::CsvProblem problem;
        int record = 0;
        mosvel::CsvLineReader::Rest rest;
        mosvel::ReadLive(QStringLiteral("正在读取CSV数据……"), [&](const std::atomic_bool &stop) {
            mosvel::CsvLineReader reader;
            if (!(opened = reader.open(req.file)))
                return;
            while (!reader.atEnd() && record < req.lastRow) {
                if ((stopped = stop.load()))
                    return;
                const QString line = reader.readLine();
                ++record;
                const QStringList fields = line.isEmpty() ? QStringList() : mosvel::AssembleCsvRecord(line, reader);
                if (record >= req.firstRow)
                    rows->append(fields);
            }
            if (reader.failed()) {
                problem = reader.problem();
                return;
            }
            left->rangeEnd = record;
            rest = reader.takeRest();
        });
        if (!opened) {
            *errorRow = 0;
            return wb::FileNotOpened;
        }
        if (stopped) {
            *errorRow = record;
            *message = mosvel::CsvStoppedMessage();
            return -1;
        }
        if (problem.kind != mosvel::CsvProblem::None) {
            *errorRow = problem.line;
            *message = mosvel::CsvProblemMessage(problem);
            return -1;
        }
        // Counted only, as every import counts them (with its own progress
        // and stop): a problem further on is no concern of this import. The
        // range counts records, a field over several lines being one: the
        // row to start again from is counted the same way.
        left->notRead = mosvel::CountRowsAfter(rest);
        left->countStopped = left->notRead < 0;
        left->notRead = qMax(0, left->notRead);
        while (rows->size() < req.lastRow - req.firstRow + 1)
            rows->append(QStringList()); // rows beyond the file's end are empty
        while (lost->size() < rows->size())
            lost->append(QSet<int>());
        return 0;
    }
    wb::SheetData data;
    data.setCountRowsAfter(true);
    // Off the window thread, with the progress window and its stop.
    const int rc = mosvel::ReadSheetLive(req.file, req.sheet, req.firstRow, req.lastRow, &data,
                                         QStringLiteral("正在读取EXCEL数据……"));
    if (rc != wb::NoError) {
        *errorRow = rc == wb::NoSuchSheet || rc == wb::OutOfRange ? req.firstRow : 0;
        return rc;
    }
    for (int r = req.firstRow; r <= req.lastRow; ++r) {
        QStringList cells;
        QSet<int> unreadable;
        for (int c = 1; c <= maxCol; ++c) {
            cells << data.text(r, c);
            if (data.isUnreadable(r, c))
                unreadable.insert(c);
        }
        rows->append(cells);
        lost->append(unreadable);
    }
    left->rangeEnd = req.lastRow;
    left->notRead = data.rowsAfter();
    return 0;
}


// What is said about the refused rows: one line each, the first twenty.
QString RefusedList(const QStringList &refused)
{
    QStringList shown = refused.mid(0, 20);
    if (refused.size() > shown.size())
        shown << QStringLiteral("……（共%1行）").arg(refused.size());
    return shown.join(QLatin1Char('\n'));
}

} // namespace

ImportResult ImportRecords(const ImportRequest &req, const std::function<bool(const QString &)> &importTheRest)
{
    ImportResult result;
    if (req.firstRow > req.lastRow) {
        result.errorNumber = -1;
        result.message = QStringLiteral("没有导入任何数据：起始行（第%1行）在终止行（第%2行）之后！")
                             .arg(req.firstRow)
                             .arg(req.lastRow);
        return result;
    }
    for (int col : req.columns)
        if (col < 1) {
            result.errorNumber = 1004;
            result.message = ImportErrorText(1004) + QStringLiteral("错误行：0");
            return result;
        }
    // A pipe, a device or a folder typed in is never opened (a pipe would wait).
    if (const QString refused = platform::followedFileText(req.file); !refused.isEmpty()) {
        result.errorNumber = wb::FileNotOpened;
        result.message = refused;
        return result;
    }
    QList<QStringList> rows;
    QList<QSet<int>> lost;
    int errorRow = 0;
    QString readerMessage;
    RowsLeft left;
    const int rc = ReadRows(req, &rows, &lost, &errorRow, &readerMessage, &left);
    if (rc != 0) {
        result.errorNumber = rc;
        result.errorRow = errorRow;
        result.message = readerMessage.isEmpty() ? ImportErrorText(rc) + QStringLiteral("错误行：%1").arg(errorRow)
                                                 : readerMessage;
        return result;
    }
    // Everything is checked before anything is written. A row that cannot
    // become a whole record (a formula whose result the file lacks, no date,
    // an amount or date that does not read) is refused and named.
    const QStringList fields = ImportFields();
    struct NewRecord { QStringList texts; qint64 cents; QString date; };
    QList<NewRecord> records;
    QStringList refused;
    for (int i = 0; i < rows.size(); ++i) {
        const int rowNumber = req.firstRow + i;
        QStringList texts;
        bool empty = true;
        QString why;
        for (int f = 0; f < 7; ++f) {
            const QString t = rows[i].value(req.columns[f] - 1).trimmed();
            const bool unreadable = lost.value(i).contains(req.columns[f]);
            empty = empty && t.isEmpty() && !unreadable;
            texts << t;
            if (unreadable && why.isEmpty())
                why = QStringLiteral("第%1行“%2”：单元格%3的公式结果没有保存在文件中")
                          .arg(QString::number(rowNumber), fields[f],
                               mosvel::ColumnNumberToLetters(req.columns[f]) + QString::number(rowNumber));
        }
        if (empty)
            continue;
        NewRecord rec{texts, 0, QString()};
        if (why.isEmpty() && !texts[3].isEmpty()) {
            bool ok = false;
            rec.cents = ParseCents(texts[3], &ok);
            if (!ok)
                why = QStringLiteral("第%1行“收支金额”“%2”%3").arg(rowNumber).arg(texts[3], AmountProblem(texts[3]));
        }
        if (why.isEmpty() && texts[4].isEmpty())
            why = QStringLiteral("第%1行“收支日期”为空").arg(rowNumber);
        if (why.isEmpty()) {
            QString d = texts[4];
            d.replace(QLatin1Char('.'), QLatin1Char('-'));
            const QDateTime dt = mosvel::ParseImportDate(d);
            if (dt.isValid())
                rec.date = DateToStored(dt.date());
            else
                why = QStringLiteral("第%1行“收支日期”“%2”无效").arg(rowNumber).arg(texts[4]);
        }
        if (!why.isEmpty()) {
            refused << why;
            if (result.errorRow == 0)
                result.errorRow = rowNumber;
            continue;
        }
        records << rec;
    }
    result.refusedRows = refused;
    if (!refused.isEmpty()) {
        const QString list = RefusedList(refused);
        if (records.isEmpty() || !importTheRest
            || !importTheRest(QStringLiteral("以下%1行不能导入：\n%2\n\n是否导入其余%3行数据？")
                                  .arg(refused.size()).arg(list).arg(records.size()))) {
            result.errorNumber = -1;
            result.message = QStringLiteral("没有导入任何数据！以下%1行不能导入：\n").arg(refused.size()) + list;
            return result;
        }
    }
    result.rowsRead = rows.size();
    if (records.isEmpty()) {
        // Nothing to store is no success: the range holds no data.
        result.errorNumber = -1;
        result.message = QStringLiteral("没有导入任何数据：第%1行至第%2行没有数据！").arg(req.firstRow).arg(req.lastRow);
        return result;
    }
    QString error;
    QSet<QString> accounts, subjects, persons;
    const bool ok = mosvel::RunInTransaction(FinanceDb(), [&](sql::Connection &c) {
        for (const NewRecord &r : records) {
            const sql::Result ins = c.exec(QStringLiteral("INSERT INTO 收支列表(资金库名, 收支项目, 收支科目, 收支金额, 收支日期, 经手人, 备注) "
                                                          "VALUES(?, ?, ?, ?, ?, ?, ?)"),
                                           {r.texts[0], r.texts[1], r.texts[2], r.cents,
                                            r.date.isEmpty() ? QVariant() : QVariant(r.date), r.texts[5], r.texts[6]});
            if (!ins.ok || !AddMissingName(c, kAccountTable, r.texts[0], &accounts)
                || !AddMissingName(c, kSubjectTable, r.texts[2], &subjects)
                || !AddMissingName(c, kPersonTable, r.texts[5], &persons)) {
                error = ins.ok ? QStringLiteral("无法添加资金库、科目或人员。") : ins.error;
                return false;
            }
        }
        return true;
    });
    if (!ok) {
        result.errorNumber = -1;
        result.message = QStringLiteral("数据导入失败，没有导入任何数据！") + error;
        return result;
    }
    result.recordsAdded = records.size();
    result.message = QStringLiteral("数据导入成功（共导入%1行数据）！").arg(records.size());
    if (!refused.isEmpty())
        result.message += QStringLiteral("\n未导入以下%1行：\n").arg(refused.size()) + RefusedList(refused);
    result.rowsLeft = left.notRead;
    const QString leftOver = left.countStopped
                                 ? mosvel::CountStoppedText(left.rangeEnd)
                                 : mosvel::RowsNotImportedText(left.rangeEnd, left.notRead, kLastImportRow);
    if (!leftOver.isEmpty())
        result.message += QLatin1Char('\n') + leftOver;
    return result;
}

} // namespace finance
