// Times a 30,000-row CSV import into 通讯录 through the mapping dialog beside
// the sqlcipher tool's own .import of the same rows, five times each and
// interleaved, so a machine that gets busier or quieter meanwhile weighs on
// both alike; then the export of those rows to CSV and to .xlsx.
//
// Both sides do the same steps: open the keyed file (key derivation
// included), import the same decoded rows into a table of the same columns,
// types and indexes, in one transaction, with the shared file's write-ahead
// log. The tool reads a UTF-8 copy of the file (the rows already decoded;
// ours decodes GBK as it reads) whose lines carry a value for every column
// of its table, as the tool wants them: the letter tab, the ordering date
// and the counter that ours works out for each row are written into the
// copy before any clock starts. A line short of the table's columns would
// make the tool print a warning for each of them inside its timed run.
// Each side's fixed start (ours: opening and keying the file; the tool's:
// its process start, opening and keying) is timed on its own in every
// round, and the ratio is printed with it and without it, as the median of
// the rounds' ratios with the lowest and highest, beside the load average.
// The import's closing message is answered by the suite's message
// recorder, so the bench runs to its end offscreen with no one at the keys.
//   bench_import [rounds, 5]
#include "bench/benchsupport.h"
#include "common/csv.h"
#include "common/database.h"
#include "common/grid.h"
#include "common/importmap.h"
#include "common/pinyin.h"
#include "common/transfer.h"
#include "platform/sqldb.h"
#include "testing/testsupport.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstdio>

namespace {

const int kRows = 30000;
const QStringList kFields = {"Name", "Corp", "Tit", "Phone", "Mob", "HPhone", "Fax", "EMail", "ICQ", "Addr", "PC", "Mem"};

QString makeCsv(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    QStringEncoder enc("GBK");
    for (int i = 0; i < kRows; ++i) {
        const QString line = QStringLiteral("张%1,东方贸易公司,经理,010-6%2,138%3,010-8%2,010-5%2,u%1@example.com,%1,"
                                            "北京市朝阳区某路%1号,1000%4,\"备注,第%1行\"\r\n")
                                 .arg(i).arg(i, 7, 10, QLatin1Char('0')).arg(i, 8, 10, QLatin1Char('0')).arg(i % 100);
        f.write(enc(line));
    }
    return path;
}

// The tool's table: the columns of our 通讯录 with their declared types, the
// CSV's fields first, then the fields ours fills itself (WORD, DAT) and the
// counter last, each line of the tool's copy giving all of them; then the
// same indexes.
QStringList stampFields()
{
    QStringList out;
    for (const QString &f : mosvel::TableFields(mosvel::CurrentDb(), QStringLiteral("通讯录")))
        if (!kFields.contains(f) && f != QLatin1String("ID"))
            out << f;
    return out;
}

QString toolSchema()
{
    QStringList types;
    const QStringList fields = mosvel::TableFields(mosvel::CurrentDb(), QStringLiteral("通讯录"), &types);
    QStringList columns;
    for (const QString &f : kFields)
        columns << f + QLatin1Char(' ') + types.value(fields.indexOf(f));
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (!kFields.contains(fields.at(i)) && fields.at(i) != QLatin1String("ID"))
            columns << fields.at(i) + QLatin1Char(' ') + types.at(i);
    QString sql = QStringLiteral("CREATE TABLE 通讯录 (%1, ID INTEGER PRIMARY KEY AUTOINCREMENT);\n")
                      .arg(columns.join(QLatin1Char(',')));
    const auto indexes = mosvel::RunSql(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type='index' AND tbl_name='通讯录' AND sql IS NOT NULL"));
    for (int i = 0; i < indexes.count(); ++i)
        sql += indexes.value(i, 0).toString() + QStringLiteral(";\n");
    return sql;
}

// Runs the tool in a process of its own on a new keyed file made before the
// clock starts (table, indexes, write-ahead log): with `work` the import and
// a count, without it only the open and key (its fixed start). Milliseconds,
// or -1 when the tool is missing, the import did not store every row or the
// tool had something to say about the rows (a warning per line costs it
// time that is no part of the import).
double toolRunMs(const QString &db, const QString &work)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    if (tool.isEmpty())
        return -1;
    const QString script = QStringLiteral("PRAGMA key='46382417';\nSELECT count(*) FROM sqlite_master;\n") + work;
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(tool, {db});
    p.write(script.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(120000);
    const double ms = t.nsecsElapsed() / 1e6;
    const QList<QByteArray> out = p.readAllStandardOutput().trimmed().split('\n');
    const QByteArray said = p.readAllStandardError().trimmed();
    if (!said.isEmpty()) {
        std::printf("sqlcipher tool: %s\n", said.left(300).constData());
        return -1;
    }
    if (!work.isEmpty() && out.last().trimmed() != QByteArray::number(kRows))
        return -1;
    return ms;
}

bool makeToolFile(const QString &db, const QString &schema)
{
    QFile::remove(db);
    QFile::remove(db + QStringLiteral("-wal"));
    QFile::remove(db + QStringLiteral("-shm"));
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    if (tool.isEmpty())
        return false;
    QProcess p;
    p.start(tool, {db});
    p.write((QStringLiteral("PRAGMA key='46382417';\nPRAGMA journal_mode=WAL;\n") + schema).toUtf8());
    p.closeWriteChannel();
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

// The same rows decoded, for the tool, which stores bytes as it reads them.
// Each line gets what ours stores beside the CSV's fields: the letter tab of
// the name (WORD), the time it was read (DAT) and the counter's next number
// (ID, the tool's table being new each round), so every line has as many
// fields as the table has columns. Empty when a field the bench knows is
// missing from the table.
QString makeUtf8Copy(const QString &gbk, const QString &path, const QStringList &stamps)
{
    if (stamps != QStringList{QStringLiteral("WORD"), QStringLiteral("DAT")})
        return QString();
    QFile in(gbk), out(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return QString();
    QStringDecoder dec("GB18030");
    const QString text = dec(in.readAll());
    mosvel::InitInitialTables();
    const QString read = platform::sql::dateTimeToText(QDateTime::currentDateTime());
    QString copy;
    copy.reserve(text.size() * 5 / 4);
    int id = 0;
    for (const QStringView line : QStringView(text).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QString word = mosvel::GetInitials(line.left(1).toString()).toUpper();
        copy += line;
        copy += QLatin1Char(',') + word + QLatin1Char(',') + read + QLatin1Char(',') + QString::number(++id)
            + QStringLiteral("\r\n");
    }
    out.write(copy.toUtf8());
    return id == kRows ? path : QString();
}

// The import as a user runs it: the mapping dialog with the fields mapped by
// name, the line range typed, OK pressed; its closing message is answered
// by the recorder. The table is emptied before, outside the time, so every
// run starts alike.
double mappedImport(const QString &csv, testing::MessageRecorder &messages, int *stored)
{
    mosvel::RunSql(QStringLiteral("DELETE FROM 通讯录"));
    mosvel::RunSql(QStringLiteral("VACUUM"));
    mosvel::ImportFile = csv;
    mosvel::InputMap *dlg = mosvel::ShowImportMapping(QStringLiteral("通讯录"));
    for (int r = dlg->M1->FixedRows(); r < dlg->M1->Rows(); ++r) {
        const int k = kFields.indexOf(dlg->M1->TextMatrix(r, 0));
        if (k >= 0)
            dlg->M1->setTextMatrix(r, 3, mosvel::ColumnNumberToLetters(k + 1));
    }
    dlg->T[0]->setText(QStringLiteral("1"));
    dlg->T[1]->setText(QString::number(kRows));
    messages.clear();
    // The dialog's own reads opened and keyed the file as it showed; closed
    // here, the import opens and keys it again inside the clock, as the
    // tool's run does, and the start timed apart (ourOpenMs) is the one
    // this run paid.
    platform::sql::closeConnection(mosvel::CurrentDb().path);
    QElapsedTimer t;
    t.start();
    dlg->Com_MouseDown(0);
    const double ms = t.nsecsElapsed() / 1e6;
    *stored = mosvel::RunSql(QStringLiteral("SELECT COUNT(*) FROM 通讯录")).value(0, 0).toInt();
    const QString expected = QStringLiteral("导入完成，共导入%1条记录。").arg(kRows);
    if (messages.texts != QStringList{expected}) {
        std::printf("the import said: %s\n", qPrintable(messages.texts.join(QStringLiteral(" | "))));
        *stored = -1;
    }
    return ms;
}

// Our fixed start: opening and keying the file, up to its first read.
double ourOpenMs()
{
    platform::sql::closeConnection(mosvel::CurrentDb().path);
    QElapsedTimer t;
    t.start();
    mosvel::RunSql(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::TempHome home;   // private folders before the application starts
    QApplication app(argc, argv);
    const int kRuns = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    testing::MessageRecorder messages;   // answers the import's closing message
    if (!home.makeSharedDatabase())
        return 1;
    const QString csv = makeCsv(home.file(QStringLiteral("bench.csv")));

    const QString utf8 = makeUtf8Copy(csv, home.file(QStringLiteral("bench-utf8.csv")), stampFields());
    if (utf8.isEmpty()) {
        std::printf("cannot make the tool's copy of the rows\n");
        return 1;
    }
    const QString schema = toolSchema();
    const QString toolDb = home.file(QStringLiteral("tool.db"));
    const QString toolImport = QStringLiteral(".mode csv\n.import ") + utf8 + QStringLiteral(" 通讯录\nSELECT COUNT(*) FROM 通讯录;\n");
    const QString loadBefore = bench::loadAverage();
    QList<double> ours, ourStart, tool, toolStart, withStart, withoutStart;
    for (int run = 1; run <= kRuns; ++run) {
        int stored = 0;
        const double open = ourOpenMs();
        const double ms = mappedImport(csv, messages, &stored);
        const bool made = makeToolFile(toolDb, schema);
        const double toolOpen = made ? toolRunMs(toolDb, QString()) : -1;
        const double toolMs = made ? toolRunMs(toolDb, toolImport) : -1;
        if (stored != kRows || toolMs <= 0 || toolOpen <= 0) {
            std::printf("run %d: %d of %d rows stored; sqlcipher tool %s\n", run, stored, kRows,
                        toolMs > 0 ? "ran" : "missing or FAILED");
            return 1;
        }
        ours << ms;
        ourStart << open;
        tool << toolMs;
        toolStart << toolOpen;
        withStart << ms / toolMs;
        withoutStart << (ms - open) / (toolMs - toolOpen);
        std::printf("run %d: ours %.0f ms (start %.0f), sqlcipher .import %.0f ms (start %.0f), ratio %.2f x, "
                    "without the starts %.2f x\n",
                    run, ms, open, toolMs, toolOpen, withStart.last(), withoutStart.last());
    }
    const bench::Spread o = bench::spreadOf(ours), os = bench::spreadOf(ourStart), tl = bench::spreadOf(tool),
                        ts = bench::spreadOf(toolStart);
    std::printf("import of %d CSV rows into 通讯录 (one transaction, same columns, indexes and write-ahead log on both "
                "sides), %d runs interleaved, %s:\n",
                kRows, kRuns, qPrintable(loadBefore));
    std::printf("  ours through the mapping, open and key included: median %.0f ms (%.0f to %.0f); "
                "its start %.0f ms (%.0f to %.0f)\n",
                o.median, o.low, o.high, os.median, os.low, os.high);
    std::printf("  sqlcipher tool .import of the decoded rows, process start, open and key included: median %.0f ms "
                "(%.0f to %.0f); its start %.0f ms (%.0f to %.0f)\n",
                tl.median, tl.low, tl.high, ts.median, ts.low, ts.high);
    std::printf("  ratio with the fixed starts: %s (target: within 2 x)\n",
                qPrintable(bench::ratioText(bench::spreadOf(withStart))));
    std::printf("  ratio without them: %s\n", qPrintable(bench::ratioText(bench::spreadOf(withoutStart))));

    QWidget form;
    mosvel::RecordGrid grid(&form);
    QStringList names, titles;
    mosvel::LoadFieldLayout(QStringLiteral("通讯录"), names, titles, true);
    mosvel::SetGridHeaders(&grid, names, titles);
    grid.setTag(QStringLiteral("通讯录"));
    QElapsedTimer t;
    t.start();
    mosvel::FillGrid(&grid, mosvel::GridFilter(), QStringLiteral("ID"));
    const double fillMs = t.nsecsElapsed() / 1e6;
    t.restart();
    const bool csvOk = mosvel::ExportGridToCsv(&grid, home.file(QStringLiteral("out.csv")));
    const double csvMs = t.nsecsElapsed() / 1e6;
    t.restart();
    const bool xlsxOk = mosvel::ExportGridToExcel(&grid, home.file(QStringLiteral("out.xlsx")), QStringLiteral("我的通讯录"));
    const double xlsxMs = t.nsecsElapsed() / 1e6;

    std::printf("grid fill of %d rows (not part of the export): %.0f ms\n", grid.Rows() - grid.FixedRows(), fillMs);
    std::printf("export to CSV: %.0f ms (%s)\n", csvMs, csvOk ? "written" : "FAILED");
    std::printf("export to .xlsx: %.0f ms (%s)\n", xlsxMs, xlsxOk ? "written" : "FAILED");
    std::printf("%s at the end\n", qPrintable(bench::loadAverage()));
    return csvOk && xlsxOk ? 0 : 1;
}
