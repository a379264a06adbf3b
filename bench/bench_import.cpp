// Times a 30,000-row CSV import into 通讯录 as a user waits for it, beside
// the sqlcipher tool's own .import of the same rows; then the export of
// those rows to CSV and to .xlsx.
//
// Each round, ours is a first import in a fresh process: the address book
// program's list window (its own code) shown on an X display, the mapping
// dialog opened for the file with the fields mapped and the line range
// typed, and the clock running from the OK to the list refreshed and
// painted, the closing message answered by the suite's message recorder.
// The same process then imports a second time (the table emptied and the
// list refreshed before the clock), as a user who imports again, and on to
// a tenth import, after which the memory it holds is printed beside what it
// held after the first. The tool
// runs in a process of its own each round: open and key a new file, import
// the rows, and read the rows the list shows, in its order, formatting them
// as it prints (into /dev/null), as the list's refresh reads and shows them.
//
// Both sides open and key the file inside the clock (ours had it open for
// the dialog; it is closed before the OK) and import the same decoded rows
// into a table of the same columns, types and indexes, in one transaction,
// with the shared file's write-ahead log. The tool reads a UTF-8 copy of the
// file (the rows already decoded; ours decodes GBK as it reads) whose lines
// carry a value for every column of its table: the letter tab, the ordering
// date and the counter that ours works out for each row are written into
// the copy before any clock starts. A line short of the table's columns
// would make the tool print a warning for each of them inside its timed run.
// The figures are the medians of the rounds (the ratio the median of the
// rounds' ratios), with the lowest and highest and the load average. Beside
// the first import's line stands the memory ours holds after it (resident,
// the list of 30,000 rows shown and the program idle a moment), and the
// page faults from OK to the list painted are printed below. With no
// DISPLAY set it runs on an Xvfb display of its own.
//   bench_import [rounds, 5]
#include "bench/benchsupport.h"
#include "common/csv.h"
#include "common/database.h"
#include "common/grid.h"
#include "common/importmap.h"
#include "common/pinyin.h"
#include "common/placement.h"
#include "common/startup.h"
#include "common/transfer.h"
#include "contacts/addredit.h"
#include "platform/heap.h"
#include "platform/sqldb.h"
#include "testing/e2e.h"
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
#include <QTest>

// Under callgrind each import is counted apart; without its header (or
// outside valgrind) these do nothing.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS
#endif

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

// The columns the address book's list shows, in their order: what the
// list's refresh reads, and what the tool's run reads after its import.
QString listQuery()
{
    QStringList names, titles;
    mosvel::LoadFieldLayout(QStringLiteral("通讯录"), names, titles, true);
    const QStringList fields = mosvel::TableFields(mosvel::CurrentDb(), QStringLiteral("通讯录"));
    QStringList shown;
    for (const QString &n : names)
        if (fields.contains(n))
            shown << n;
    return QStringLiteral("SELECT %1 FROM 通讯录 ORDER BY DAT DESC").arg(shown.join(QLatin1Char(',')));
}

// ---- ours, in a process of its own ----

// Waits until the list has been painted once from now on.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget *w) : m_w(w) { w->installEventFilter(this); }
    void reset() { m_painted = false; }
    bool painted() const { return m_painted; }
protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == m_w && e->type() == QEvent::Paint)
            m_painted = true;
        return false;
    }
private:
    QWidget *m_w;
    bool m_painted = false;
};

struct Timed {
    double ms = -1, cpuMs = -1, importMs = -1;
    // Resident memory when OK was pressed, and once the list was painted
    // and the program had been idle a moment (what it keeps), in MB.
    double residentBeforeMb = -1, residentAfterMb = -1;
    // Fresh pages the process took from OK to the list painted.
    double faults = -1;
};

double residentMb() { return testing::residentKb() / 1024.0; }

// When the import's closing message came, on the clock of the import.
QElapsedTimer g_importClock;
double g_messageAtMs = -1;

// One import as a user runs it: the mapping dialog opened over the list,
// the fields mapped by name, the line range typed, then the clock from OK
// to the refreshed list painted. The file is closed before the clock, so
// the import opens and keys it inside, as the tool's run does.
Timed dialogImport(const QString &csv, contacts::AddrEdit &book, mosvel::RecordGrid *list, PaintWatch &paints,
                   testing::MessageRecorder &messages)
{
    mosvel::ImportFile = csv;
    mosvel::InputMap *dlg = mosvel::ShowImportMapping(QStringLiteral("通讯录"), &book);
    if (!dlg)
        return {};
    for (int r = dlg->M1->FixedRows(); r < dlg->M1->Rows(); ++r) {
        const int k = kFields.indexOf(dlg->M1->TextMatrix(r, 0));
        dlg->M1->setTextMatrix(r, 3, k >= 0 ? mosvel::ColumnNumberToLetters(k + 1) : QString());
    }
    dlg->T[0]->setText(QStringLiteral("1"));
    dlg->T[1]->setText(QString::number(kRows));
    if (!QTest::qWaitForWindowExposed(dlg))
        return {};
    QTest::qWait(300);   // the dialog shown and still, as under a user's hand
    messages.clear();
    const double residentBefore = residentMb();
    const long faultsBefore = bench::minorFaults();
    platform::sql::closeConnection(mosvel::CurrentDb().path);
    CALLGRIND_ZERO_STATS;
    const bench::Stopwatch t;
    g_importClock.start();
    g_messageAtMs = -1;
    dlg->Com_MouseDown(0);
    list->viewport()->update();
    paints.reset();
    QElapsedTimer waited;
    waited.start();
    while (!paints.painted() && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    Timed out{t.wallMs(), t.cpuMs(), g_messageAtMs};
    out.faults = double(bench::minorFaults() - faultsBefore);
    CALLGRIND_DUMP_STATS;
    QTest::qWait(300);
    out.residentBeforeMb = residentBefore;
    out.residentAfterMb = residentMb();
    const QString expected = QStringLiteral("导入完成，共导入%1条记录。").arg(kRows);
    const int stored = mosvel::RunSql(QStringLiteral("SELECT COUNT(*) FROM 通讯录")).value(0, 0).toInt();
    if (!paints.painted() || messages.texts != QStringList{expected} || stored != kRows
        || list->Rows() - list->FixedRows() != kRows) {
        std::printf("the import said: %s; %d rows stored, %d listed\n",
                    qPrintable(messages.texts.join(QStringLiteral(" | "))), stored, list->Rows() - list->FixedRows());
        return {};
    }
    return out;
}

// The child: the address book's list window on the display, then a first
// and a second import. Prints "first" and "second", each with its wall and
// processor milliseconds, the milliseconds to the closing message and the
// resident MB before and after.
int importInFreshProcess(int argc, char **argv, const QString &csv)
{
    QApplication app(argc, argv);
    mosvel::InstallQtTranslations();
    mosvel::InstallWindowPlacement();
    QApplication::setApplicationName(QStringLiteral("MosvelContacts"));
    testing::MessageRecorder messages;
    const mosvel::MessageHandler recorder = mosvel::SetMessageHandler({});
    mosvel::SetMessageHandler([recorder](const QString &text, mosvel::MsgButtons b, const QString &title) {
        if (g_importClock.isValid() && g_messageAtMs < 0)
            g_messageAtMs = g_importClock.nsecsElapsed() / 1e6;
        return recorder(text, b, title);
    });
    if (!mosvel::EnsureSharedDatabase())
        return 1;
    contacts::AddrEdit book;
    book.Form_Load(QString());
    book.show();
    auto *list = book.findChild<mosvel::RecordGrid *>(QStringLiteral("MSF"));
    if (!list || !QTest::qWaitForWindowExposed(&book))
        return 1;
    PaintWatch paints(list->viewport());
    QTest::qWait(300);
    const Timed first = dialogImport(csv, book, list, paints, messages);
    if (first.ms < 0)
        return 1;
    std::printf("first %.3f %.3f %.3f %.1f %.1f %.0f\n", first.ms, first.cpuMs, first.importMs, first.residentBeforeMb,
                first.residentAfterMb, first.faults);
    // Again, on an empty table with the list shown empty, before the clock.
    mosvel::RunSql(QStringLiteral("DELETE FROM 通讯录"));
    mosvel::RunSql(QStringLiteral("VACUUM"));
    book.SST_Click(0);
    QTest::qWait(300);
    const Timed second = dialogImport(csv, book, list, paints, messages);
    if (second.ms < 0)
        return 1;
    std::printf("second %.3f %.3f %.3f %.1f %.1f %.0f\n", second.ms, second.cpuMs, second.importMs,
                second.residentBeforeMb, second.residentAfterMb, second.faults);
    // Eight more, as a user who imports again and again in one run: what
    // the program holds after the tenth against after the first.
    Timed last = second;
    for (int round = 3; round <= 10; ++round) {
        mosvel::RunSql(QStringLiteral("DELETE FROM 通讯录"));
        mosvel::RunSql(QStringLiteral("VACUUM"));
        book.SST_Click(0);
        QTest::qWait(300);
        last = dialogImport(csv, book, list, paints, messages);
        if (last.ms < 0)
            return 1;
    }
    std::printf("tenth %.3f %.3f %.3f %.1f %.1f %.0f\n", last.ms, last.cpuMs, last.importMs, last.residentBeforeMb,
                last.residentAfterMb, last.faults);
    std::fflush(stdout);
    return 0;
}

// Runs the child on the display; the first, second and tenth imports'
// figures, empty on failure.
QList<Timed> oursInFreshProcess(const QString &csv)
{
    mosvel::RunSql(QStringLiteral("DELETE FROM 通讯录"));
    mosvel::RunSql(QStringLiteral("VACUUM"));
    platform::sql::closeAllConnections();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--fresh-process-import"), csv});
    const bool ended = p.waitForFinished(600000);
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    QList<Timed> out;
    for (const QByteArray &line : lines) {
        const QList<QByteArray> f = line.trimmed().split(' ');
        if (f.size() == 7 && (f[0] == "first" || f[0] == "second" || f[0] == "tenth"))
            out << Timed{f[1].toDouble(), f[2].toDouble(), f[3].toDouble(), f[4].toDouble(), f[5].toDouble(),
                         f[6].toDouble()};
        else if (!line.trimmed().isEmpty())
            std::printf("  %s\n", line.constData());
    }
    if (!ended || p.exitCode() != 0 || out.size() != 3)
        return {};
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    platform::shareOneHeap(); // as the programs start
    if (argc == 3 && qstrcmp(argv[1], "--fresh-process-import") == 0)
        return importInFreshProcess(argc, argv, QString::fromLocal8Bit(argv[2]));
    // The bench itself has no window: its own figures need none.
    testing::PrivateDisplay display;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        const bool withManager = !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty();
        if (!display.start(withManager ? QStringLiteral("openbox") : QString())) {
            std::printf("bench_import: no X display given and none could be started (%s). Nothing measured.\n",
                        qPrintable(display.problem()));
            return 1;
        }
        std::printf("on a display of its own: Xvfb %s%s\n", qPrintable(display.name()),
                    withManager ? " with openbox" : "");
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::TempHome home;   // private folders before the application starts
    QApplication app(argc, argv);
    const int kRuns = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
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
    const QString toolImport = QStringLiteral(".mode csv\n.import ") + utf8
        + QStringLiteral(" 通讯录\n.mode list\n.output /dev/null\n") + listQuery()
        + QStringLiteral(";\n.output stdout\nSELECT COUNT(*) FROM 通讯录;\n");
    const QString loadBefore = bench::loadAverage();
    QList<double> first, firstCpu, firstImport, second, tool, toolStart, firstRatio, secondRatio, heldBefore, heldAfter,
        heldAfterSecond, heldAfterTenth, firstFaults, secondFaults;
    for (int run = 1; run <= kRuns; ++run) {
        // Which side goes first changes every round.
        double toolMs = -1, toolOpen = -1;
        const auto runTool = [&] {
            if (makeToolFile(toolDb, schema)) {
                toolOpen = toolRunMs(toolDb, QString());
                toolMs = toolRunMs(toolDb, toolImport);
            }
        };
        if (run % 2 == 0)
            runTool();
        const QList<Timed> ours = oursInFreshProcess(csv);
        if (run % 2 == 1)
            runTool();
        if (ours.size() != 3 || toolMs <= 0 || toolOpen <= 0) {
            std::printf("run %d: %s; sqlcipher tool %s\n", run, ours.size() == 3 ? "ours ran" : "ours FAILED",
                        toolMs > 0 ? "ran" : "missing or FAILED");
            return 1;
        }
        first << ours[0].ms;
        firstCpu << ours[0].cpuMs;
        second << ours[1].ms;
        tool << toolMs;
        toolStart << toolOpen;
        firstRatio << ours[0].ms / toolMs;
        secondRatio << ours[1].ms / toolMs;
        firstImport << ours[0].importMs;
        heldBefore << ours[0].residentBeforeMb;
        heldAfter << ours[0].residentAfterMb;
        heldAfterSecond << ours[1].residentAfterMb;
        heldAfterTenth << ours[2].residentAfterMb;
        firstFaults << ours[0].faults;
        secondFaults << ours[1].faults;
        std::printf("run %d: first import %.0f ms (to its closing message %.0f ms, processor %.0f ms), second %.0f ms; "
                    "sqlcipher tool %.0f ms (its start %.0f ms); ratios %.2f x and %.2f x; held after the first "
                    "%.1f MB (%.1f MB before it), after the second %.1f MB, after the tenth %.1f MB; page faults %.0f "
                    "and %.0f   (%s)\n",
                    run, ours[0].ms, ours[0].importMs, ours[0].cpuMs, ours[1].ms, toolMs, toolOpen, firstRatio.last(),
                    secondRatio.last(), ours[0].residentAfterMb, ours[0].residentBeforeMb, ours[1].residentAfterMb,
                    ours[2].residentAfterMb, ours[0].faults, ours[1].faults, qPrintable(bench::loadAverage()));
    }
    const bench::Spread f = bench::spreadOf(first), fc = bench::spreadOf(firstCpu), s2 = bench::spreadOf(second),
                        tl = bench::spreadOf(tool), ts = bench::spreadOf(toolStart);
    const bench::Spread held = bench::spreadOf(heldAfter);
    std::printf("first import in a fresh process: ours %.0f ms, tool %.0f ms, ratio %.2fx; memory held after it "
                "%.1f MB\n",
                f.median, tl.median, bench::spreadOf(firstRatio).median, held.median);
    std::printf("  %d CSV rows into 通讯录 through the mapping dialog, the list refreshed and painted (one "
                "transaction, same columns, indexes and write-ahead log on both sides); %d rounds, sides taking "
                "turns, %s before, %s after:\n",
                kRows, kRuns, qPrintable(loadBefore), qPrintable(bench::loadAverage()));
    std::printf("  ours, first import in a fresh process, open and key included: median %.0f ms (%.0f to %.0f), "
                "processor time of its window thread %.0f ms (%.0f to %.0f); of it the import to its closing "
                "message %.0f ms, the list's refresh and paint the rest\n",
                f.median, f.low, f.high, fc.median, fc.low, fc.high, bench::spreadOf(firstImport).median);
    std::printf("  sqlcipher tool, process start, open, key, .import of the decoded rows and a read of the list's "
                "rows: median %.0f ms (%.0f to %.0f); its start %.0f ms (%.0f to %.0f)\n",
                tl.median, tl.low, tl.high, ts.median, ts.low, ts.high);
    std::printf("  ratio of the first import: %s (target: within 2 x)\n",
                qPrintable(bench::ratioText(bench::spreadOf(firstRatio))));
    std::printf("  second import in the same process: ours %.0f ms (%.0f to %.0f), ratio %s\n", s2.median, s2.low,
                s2.high, qPrintable(bench::ratioText(bench::spreadOf(secondRatio))));
    const bench::Spread before = bench::spreadOf(heldBefore), afterSecond = bench::spreadOf(heldAfterSecond);
    std::printf("  resident memory of ours, the list of %d rows shown and the program idle 300 ms after the import: "
                "after the first %.1f MB (%.1f to %.1f), %.1f MB at its OK; after the second %.1f MB (%.1f to %.1f)\n",
                kRows, held.median, held.low, held.high, before.median, afterSecond.median, afterSecond.low,
                afterSecond.high);
    const bench::Spread tenth = bench::spreadOf(heldAfterTenth);
    std::printf("memory after ten imports in one run (the table emptied between, the list of %d rows shown): "
                "%.1f MB after the tenth against %.1f MB after the first, %+.1f MB (%.1f to %.1f after the tenth)\n",
                kRows, tenth.median, held.median, tenth.median - held.median, tenth.low, tenth.high);
    std::printf("  page faults of ours from OK to the list painted (fresh pages, each cleared by the system): first "
                "import %.0f, second %.0f\n",
                bench::spreadOf(firstFaults).median, bench::spreadOf(secondFaults).median);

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
