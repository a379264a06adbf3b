// Feeds each reader of outside input an oversized or hostile input at and
// beyond its limit and prints, per input, the time it took, the peak
// resident memory while it ran, the longest stall of the window thread
// (for the readers that run beside a live window: workbooks and web pages;
// the CSV reader is timed alone, the import steps its progress window
// about a hundred times over the file) and the outcome.
//   bench_bounded [--quick]     --quick leaves out the largest inputs
//   bench_bounded --read KIND FILE…
//                               KIND csv, workbook, picture or page: reads
//                               each file as the programs do and prints a
//                               line per file (time, peak, the window
//                               thread's longest stall, what the user sees);
//                               exits 0 whether each was read or refused
#include "bookkeeping/parameterfile.h"
#include "common/csv.h"
#include "common/database.h"
#include "common/grid.h"
#include "common/messages.h"
#include "common/sheetchooser.h"
#include "common/transfer.h"
#include "imaging/engine.h"
#include "imaging/picturefile.h"
#include "imaging/tests/photos.h"
#include "imaging/thumbnail.h"
#include "lookup/lookups.h"
#include "platform/pagedepth.h"
#include "platform/webfetch.h"
#include "platform/webpage.h"
#include "platform/workbook.h"
#include "projects/dbaccess.h"
#include "projects/projectfile.h"
#include "projects/settingsstore.h"
#include "testing/hostilepages.h"
#include "testing/loopserver.h"
#include "testing/testsupport.h"
#include "testing/xlsfiles.h"
#include "testing/xlsxfiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <cstdio>
#include <functional>
#include <utility>

namespace {

namespace wb = platform::workbook;

// Peak resident memory since the last reset, in MiB (Linux: VmHWM, reset by
// writing 5 to clear_refs).
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double peakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// The longest gap between ticks of a 10 ms timer on this thread while the
// measured work runs: how long a window would have stood frozen.
class StallMeter {
public:
    StallMeter()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = qMax(m_longest, m_clock.restart());
        });
        m_clock.start();
        m_timer.start();
    }
    qint64 longestMs()
    {
        m_longest = qMax(m_longest, m_clock.elapsed());
        return m_longest;
    }
private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

// live: the reader runs beside a live window (its stall is measured);
// otherwise it is timed alone and the stall column shows "-".
void measure(const char *input, const std::function<QString()> &run, bool live = true)
{
    resetPeak();
    StallMeter stall;
    QElapsedTimer t;
    t.start();
    const QString outcome = run();
    const double ms = t.elapsed();
    const QString stallText = live ? QString::number(stall.longestMs()) + QStringLiteral(" ms") : QStringLiteral("-");
    std::printf("%-44s %9.0f ms %8.0f MiB %10s  %s\n", input, ms, peakMb(), qPrintable(stallText),
                qPrintable(outcome.left(110)));
    std::fflush(stdout);
}

bool writeBytes(const QString &path, const std::function<void(QFile &)> &fill)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    fill(f);
    return f.error() == QFile::NoError;
}

// Reads the whole file as the imports do; the outcome is the reader's
// refusal or how many records it read.
QString readCsv(const QString &path)
{
    mosvel::CsvLineReader reader;
    if (!reader.open(path))
        return QStringLiteral("not text");
    qint64 records = 0;
    while (!reader.atEnd()) {
        const QString line = reader.readLine();
        if (!line.isEmpty() && !mosvel::AssembleCsvRecord(line, reader).isEmpty())
            ++records;
    }
    if (reader.failed())
        return QStringLiteral("refused: ") + mosvel::CsvProblemMessage(reader.problem());
    return QStringLiteral("read %1 records").arg(records);
}

QString readWorkbook(const QString &path, const QString &sheet, int lastRow = 100, const QList<int> &keptColumns = {})
{
    wb::SheetData data;
    // An import keeps only the columns its mapping takes.
    if (!keptColumns.isEmpty())
        data.setKeptColumns(keptColumns);
    const int e = mosvel::ReadSheetLive(path, sheet, 1, lastRow, &data, QStringLiteral("正在读取EXCEL数据……"));
    if (e != wb::NoError)
        return QStringLiteral("refused: ") + mosvel::ExcelErrorText(e);
    return QStringLiteral("read, last row %1").arg(data.lastRow());
}

// A small .xlsx written by Python's zipfile: `strings` shared texts, a
// sheet whose first rows use them, or (bomb) a sheet part of `bombBytes`
// spaces that packs to almost nothing.
bool makeXlsx(const QString &path, qint64 strings, qint64 bombBytes)
{
    const QString script = QStringLiteral(R"(
import sys, zipfile
path, n, bomb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
z = zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED)
z.writestr('xl/workbook.xml', '<workbook xmlns:r="r"><sheets><sheet name="Sheet1" r:id="rId1"/></sheets></workbook>')
z.writestr('xl/_rels/workbook.xml.rels', '<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>')
with z.open('xl/sharedStrings.xml', 'w', force_zip64=True) as f:
    f.write(b'<sst>')
    block = []
    for i in range(n):
        block.append(b'<si><t>s%d</t></si>' % i)
        if len(block) == 100000:
            f.write(b''.join(block)); block = []
    f.write(b''.join(block) + b'</sst>')
with z.open('xl/worksheets/sheet1.xml', 'w', force_zip64=True) as f:
    f.write(b'<worksheet><sheetData>')
    for r in range(1, 11):
        f.write(b'<row r="%d"><c r="A%d" t="s"><v>%d</v></c></row>' % (r, r, r if n > r else 0))
    chunk = b' ' * (1 << 20)
    left = bomb
    while left > 0:
        f.write(chunk[:min(left, len(chunk))]); left -= len(chunk)
    f.write(b'</sheetData></worksheet>')
z.close()
)");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), script, path, QString::number(strings), QString::number(bombBytes)});
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

// The records .xls padded to `bytes` with free sectors, its directory chain
// sent back to itself.
bool makeLoopingXls(const QString &path, qint64 bytes)
{
    QFile in(QStringLiteral(BENCH_DATA_DIR "/transfer_records.xls"));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray file = in.readAll();
    const int sector = 1 << qFromLittleEndian<quint16>(file.constData() + 0x1E);
    const quint32 fat0 = qFromLittleEndian<quint32>(file.constData() + 0x4C);
    const quint32 dir = qFromLittleEndian<quint32>(file.constData() + 0x30);
    qToLittleEndian<quint32>(dir, file.data() + (qsizetype(fat0) + 1) * sector + 4 * qsizetype(dir));
    file.append(QByteArray(qMax<qint64>(0, bytes - file.size()), '\0'));
    return writeBytes(path, [&](QFile &f) { f.write(file); });
}

// A hostile .xlsx written by Python's zipfile: its one sheet or its shared
// strings made of runs of one piece repeated, streamed so no run is held
// whole here. shape: "nested" (`count` elements nested in one cell),
// "shared" (one shared text of `count` characters) or "inline" (one cell
// text of `count` characters).
bool makeHostileXlsx(const QString &path, const QString &shape, qint64 count)
{
    const QString script = QStringLiteral(R"(
import sys, zipfile
path, shape, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
z = zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED, compresslevel=9)
z.writestr('xl/workbook.xml', '<workbook xmlns:r="r"><sheets><sheet name="Sheet1" r:id="rId1"/></sheets></workbook>')
z.writestr('xl/_rels/workbook.xml.rels', '<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>')
def part(name, runs):
    with z.open(name, 'w', force_zip64=True) as f:
        for piece, times in runs:
            block = piece * 65536
            while times > 0:
                k = min(times, 65536)
                f.write(block if k == 65536 else piece * k)
                times -= k
sheet = lambda cell: [(b'<worksheet><sheetData><row r="1">', 1)] + cell + [(b'</row></sheetData></worksheet>', 1)]
if shape == 'nested':
    part('xl/worksheets/sheet1.xml', sheet([(b'<c r="A1">', 1), (b'<a>', n), (b'</a>', n), (b'</c>', 1)]))
elif shape == 'inline':
    part('xl/worksheets/sheet1.xml', sheet([(b'<c r="A1" t="inlineStr"><is><t>', 1), (b'x', n), (b'</t></is></c>', 1)]))
else:
    part('xl/worksheets/sheet1.xml', sheet([(b'<c r="A1" t="s"><v>0</v></c>', 1)]))
    part('xl/sharedStrings.xml', [(b'<sst><si><t>', 1), (b'x', n), (b'</t></si></sst>', 1)])
z.close()
)");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path, shape, QString::number(count)});
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

// The records .xls whose workbook stream's chain goes, after its second
// sector, to `next`: a sector past the end of the file, or the chain's end.
bool makeShortStreamXls(const QString &path, quint32 next)
{
    QFile in(QStringLiteral(BENCH_DATA_DIR "/transfer_records.xls"));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray good = in.readAll();
    const QByteArray file = testing::withChainCut(good, testing::streamStart(good, QStringLiteral("Workbook")), 2, next);
    return writeBytes(path, [&](QFile &f) { f.write(file); });
}

// Workbook shapes whose lists, styles or elements cost seconds and hundreds
// of megabytes before they were counted, written by Python's zipfile
// streaming each part: relationships or sheets by the million, parts of
// 250 MB of empty elements (one entry's data named as two parts), style
// tables of millions of entries, a row of 60 million empty cells.
bool makeCostlyXlsx(const QString &path, const QString &shape, qint64 n)
{
    const QString script = QStringLiteral(R"(
import copy, sys, zipfile
path, shape, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
z = zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED, compresslevel=9)
def part(name, runs):
    with z.open(name, 'w', force_zip64=True) as f:
        for piece, times in runs:
            if callable(piece):
                for i in range(0, times, 65536):
                    f.write(b''.join(piece(j) for j in range(i, min(times, i + 65536))))
                continue
            block = piece * 65536
            while times > 0:
                k = min(times, 65536)
                f.write(block if k == 65536 else piece * k)
                times -= k
book = [(b'<workbook xmlns:r="r"><sheets><sheet name="Sheet1" r:id="rId1"/></sheets>', 1)]
rels = [(b'<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/>', 1)]
sheet = [(b'<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c>', 1)]
if shape == 'rels':
    part('xl/workbook.xml', book + [(b'</workbook>', 1)])
    part('xl/_rels/workbook.xml.rels', rels + [(lambda i: b'<Relationship Id="r%d" Target="s%d"/>' % (i, i), n), (b'</Relationships>', 1)])
elif shape == 'sheets':
    part('xl/workbook.xml', [(b'<workbook xmlns:r="r"><sheets>', 1), (lambda i: b'<sheet name="Sheet%d" r:id="rId1"/>' % (i + 1), n), (b'</sheets></workbook>', 1)])
    part('xl/_rels/workbook.xml.rels', rels + [(b'</Relationships>', 1)])
elif shape == 'emptylists':
    part('xl/workbook.xml', book + [(b'<x/>', n), (b'</workbook>', 1)])
    part('xl/_rels/workbook.xml.rels', rels + [(b'<x/>', n), (b'</Relationships>', 1)])
else:
    part('xl/workbook.xml', book + [(b'</workbook>', 1)])
    if shape == 'overlap':
        part('xl/_rels/workbook.xml.rels', [(b'<Relationships><Relationship Id="rId1" Target="worksheets/ab.xml"/></Relationships>', 1)])
        part('xl/worksheets/ab.xml', sheet + [(b'<x/>', n), (b'</row></sheetData></worksheet>', 1)])
        part('xl/styles.xml', [(b'<styleSheet>', 1), (b'<x/>', n), (b'</styleSheet>', 1)])
        alias = copy.copy(z.getinfo('xl/worksheets/ab.xml'))
        alias.filename = alias.orig_filename = 'xl/sharedStrings.xml'
        z.filelist.append(alias)
    else:
        part('xl/_rels/workbook.xml.rels', rels + [(b'</Relationships>', 1)])
        if shape == 'cellXfs':
            part('xl/styles.xml', [(b'<styleSheet><cellXfs>', 1), (b'<xf numFmtId="14"/>', n), (b'</cellXfs></styleSheet>', 1)])
            part('xl/worksheets/sheet1.xml', sheet + [(b'</row></sheetData></worksheet>', 1)])
        elif shape == 'numFmts':
            part('xl/styles.xml', [(b'<styleSheet><numFmts>', 1), (lambda i: b'<numFmt numFmtId="%d" formatCode="d"/>' % (200 + i), n), (b'</numFmts></styleSheet>', 1)])
            part('xl/worksheets/sheet1.xml', sheet + [(b'</row></sheetData></worksheet>', 1)])
        else:
            part('xl/worksheets/sheet1.xml', sheet + [(b'<c/>', n), (b'</row></sheetData></worksheet>', 1)])
z.close()
)");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path, shape, QString::number(n)});
    if (!(p.waitForFinished(-1) && p.exitCode() == 0))
        std::printf("could not make %s: %s\n", qPrintable(path), p.readAllStandardError().constData());
    return p.exitCode() == 0;
}

} // namespace

// A page loaded through the page class as the look-ups load it; the outcome
// in the look-ups' words when no page came.
QString loadPage(const QUrl &url, int timeoutMs = 600000)
{
    platform::WebPage page;
    const platform::WebPage::Result r = page.navigate(url, timeoutMs);
    return r == platform::WebPage::Result::Loaded
               ? QStringLiteral("read, %1 characters of body text").arg(page.bodyText().size())
               : mosvel::lookup::PageOutcomeText(r, page);
}

// Web pages nested past any real one, and pages just within the limit,
// through the page class as the look-ups load them (time, peak, stall).
void measureDeepPages(testing::LoopbackHttpServer &server, bool quick)
{
    struct Shape {
        QString name;
        QByteArray page;
    };
    const int cap = platform::kPageDepthCap;
    static const char kRow[] = "<tr><td>a</td><td><a href=\"/x\">b</a></td><td>c</td></tr>";
    QList<Shape> shapes = {
        {QStringLiteral("page nested 20,000 <div>"), QByteArray("<div>").repeated(20000) + QByteArray("</div>").repeated(20000)},
        {QStringLiteral("page nested 60,000 <div>"), QByteArray("<div>").repeated(60000) + QByteArray("</div>").repeated(60000)},
        {QStringLiteral("page of 2 MB unclosed <div>"), QByteArray("<div>x").repeated((2 << 20) / 6)},
        {QStringLiteral("page of 3.6 MB unclosed <font>"), QByteArray("<font color=red>x").repeated(3600000 / 17)},
        {QStringLiteral("page nested just within the limit"), QByteArray("<div>").repeated(cap - 2)},
        {QStringLiteral("page of 3 MB, a flat table"), QByteArray(kRow).repeated((3 << 20) / int(sizeof(kRow) - 1))},
    };
    if (!quick)
        shapes.insert(2, {QStringLiteral("page nested 190,000 <div>"),
                          QByteArray("<div>").repeated(190000) + QByteArray("</div>").repeated(190000)});
    for (int i = 0; i < shapes.size(); ++i) {
        const QString path = QStringLiteral("/deep%1").arg(i);
        server.serve(path, shapes.at(i).page);
        measure(qPrintable(shapes.at(i).name), [&] { return loadPage(QUrl(server.base() + path)); });
    }
}

// Workbook shapes that cost memory or time before the refusals bounded them:
// entities of a DTD, one tag of many attributes (the sheet list is read on
// the window thread), shared texts copied into many cells, millions of cells
// in a few rows, an .xls of MULRK records. Each input is written to disk
// first and its bytes let go, so the peak is the reading's.
void measureHostileWorkbooks(const QTemporaryDir &dir, bool quick)
{
    const auto writeXlsx = [&](const char *name, const testing::XlsxParts &parts) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        if (!testing::writeXlsx(path, parts))
            std::printf("could not make %s\n", qPrintable(path));
        return path;
    };
    const auto sizeText = [](const QString &path) {
        const qint64 bytes = QFile(path).size();
        return bytes < (1 << 20) ? QStringLiteral("%1 KB").arg(bytes >> 10) : QStringLiteral("%1 MB").arg(bytes >> 20);
    };
    const auto sheetNames = [](const QString &path) {
        QStringList names;
        const int e = wb::readSheetNames(path, &names);
        return e == wb::NoError ? QStringLiteral("read, %1 sheets").arg(names.size())
                                : QStringLiteral("refused: ") + mosvel::ExcelErrorText(e);
    };
    // As an import of the whole sheet reads it.
    const auto readWholeSheet = [](const QString &path, const QString &sheet) { return readWorkbook(path, sheet, 65536); };
    const QByteArray cell = testing::sheetXml({"<c r=\"A1\" t=\"s\"><v>0</v></c>"});

    const QString laughs = writeXlsx("laughs.xlsx", testing::oneSheetXlsx(
        cell, testing::entityBomb("sst", 10) + "<sst><si><t>&l9;</t></si></sst>"));
    measure(qPrintable(QStringLiteral(".xlsx DTD of 10^10 expansions (%1)").arg(sizeText(laughs))),
            [&] { return readWholeSheet(laughs, QStringLiteral("Sheet1")); });
    const QString laughs50k = writeXlsx("laughs50k.xlsx", testing::oneSheetXlsx(
        testing::entityBomb("worksheet", 5)
        + testing::sheetXml({("<c t=\"inlineStr\"><is><t>&l4;</t></is></c>")})));
    measure(qPrintable(QStringLiteral(".xlsx DTD in the sheet, 50,000 expansions (%1)").arg(sizeText(laughs50k))),
            [&] { return readWholeSheet(laughs50k, QStringLiteral("Sheet1")); });

    for (int n : quick ? QList<int>{100000} : QList<int>{100000, 400000}) {
        testing::XlsxParts parts = testing::oneSheetXlsx(cell, "<sst><si><t>x</t></si></sst>");
        parts[0].second = testing::workbookWithAttributes(n);
        const QString path = writeXlsx("attributes.xlsx", parts);
        measure(qPrintable(QStringLiteral(".xlsx sheet list, tag of %1 attributes (%2)").arg(n).arg(sizeText(path))),
                [&] { return sheetNames(path); });
    }

    // 60,000 texts of 1,000 characters (120 MB held), each copied into 50 rows.
    const QString fanned = writeXlsx("fanned.xlsx", testing::fannedOutXlsx(60000, 1000, quick ? 10 : 50));
    measure(qPrintable(QStringLiteral(".xlsx shared texts fanned out (%1)").arg(sizeText(fanned))),
            [&] { return readWholeSheet(fanned, QStringLiteral("Sheet1")); });
    const QString rows = writeXlsx("rows.xlsx", testing::longRowsXlsx(4, 1000000));
    measure(qPrintable(QStringLiteral(".xlsx 4 M cells in 4 rows (%1)").arg(sizeText(rows))),
            [&] { return readWholeSheet(rows, QStringLiteral("Sheet1")); });

    for (qint64 mb : quick ? QList<qint64>{10} : QList<qint64>{10, 40}) {
        const QString path = dir.filePath(QStringLiteral("mulrk%1.xls").arg(mb));
        writeBytes(path, [&](QFile &f) { f.write(testing::largeXls(testing::xlsMulRkRows(mb << 20))); });
        measure(qPrintable(QStringLiteral(".xls of MULRK records (%1)").arg(sizeText(path))),
                [&] { return readWholeSheet(path, QStringLiteral("Sheet1")); });
    }
}

// Workbooks whose sheet lists, style tables and elements are counted before
// they are kept or gone through: the sheet list as the chooser reads it,
// the sample (rows 1 to 19) as the mapping dialog reads it, the whole sheet
// as an import reads it, all off the window thread.
void measureCountedWorkbooks(const QTemporaryDir &dir, bool quick)
{
    const auto sizeText = [](const QString &path) {
        const qint64 bytes = QFile(path).size();
        return bytes < (1 << 20) ? QStringLiteral("%1 KB").arg(bytes >> 10) : QStringLiteral("%1 MB").arg(bytes >> 20);
    };
    const auto sheetList = [](const QString &path) {
        QStringList names;
        const int e = mosvel::ReadSheetNamesLive(path, &names, QStringLiteral("正在读取EXCEL文件数据……"));
        return e == wb::NoError ? QStringLiteral("read, %1 sheets").arg(names.size())
                                : QStringLiteral("refused: ") + mosvel::ExcelErrorText(e);
    };
    const auto sample = [](const QString &path) { return readWorkbook(path, QStringLiteral("Sheet1"), 19); };
    const auto whole = [](const QString &path) { return readWorkbook(path, QStringLiteral("Sheet1"), 65536); };
    struct Shape {
        const char *name;
        const char *shape;
        qint64 n;
        bool list, sampled, imported;
    };
    // Each at the size first seen (parts of up to 250 MB, refused for their
    // size as soon as the package's directory gives it) and at a size whose
    // parts stay within the 64 MiB a read may unpack (refused for their
    // elements or their memory, or read).
    const QList<Shape> shapes = {
        {"%1 relationships", "rels", 4000000, true, false, false},
        {"%1 relationships", "rels", quick ? 500000 : 1500000, true, false, false},
        {"%1 sheets", "sheets", quick ? 200000 : 2000000, true, false, false},
        {"workbook and rels of %1 <x/> each", "emptylists", 62500000, true, false, false},
        {"workbook and rels of %1 <x/> each", "emptylists", 15000000, true, false, false},
        {"one entry as sheet and texts, %1 <x/>", "overlap", 62500000, false, true, false},
        {"one entry as sheet and texts, %1 <x/>", "overlap", 15000000, false, true, false},
        {"%1 date styles", "cellXfs", 13000000, false, true, false},
        {"%1 date styles", "cellXfs", 3000000, false, true, false},
        {"%1 custom number formats", "numFmts", 6000000, false, true, false},
        {"%1 custom number formats", "numFmts", 1500000, false, true, false},
        {"%1 empty cells in a row", "emptyCells", 60000000, false, true, true},
        {"%1 empty cells in a row", "emptyCells", 15000000, false, true, true},
    };
    for (const Shape &s : shapes) {
        const QString path = dir.filePath(QStringLiteral("counted.xlsx"));
        QFile::remove(path);
        if (!makeCostlyXlsx(path, QLatin1String(s.shape), s.n))
            continue;
        const QString name = QStringLiteral(".xlsx ") + QString::fromLatin1(s.name).arg(QLocale::c().toString(s.n))
            + QStringLiteral(" (%1)").arg(sizeText(path));
        if (s.list)
            measure(qPrintable(name + QStringLiteral(", list")), [&] { return sheetList(path); });
        if (s.sampled)
            measure(qPrintable(name + QStringLiteral(", sample")), [&] { return sample(path); });
        if (s.imported) {
            measure(qPrintable(name + QStringLiteral(", import")), [&] { return whole(path); });
            measure(qPrintable(name + QStringLiteral(", import of column A")),
                    [&] { return readWorkbook(path, QStringLiteral("Sheet1"), 65536, {1}); });
        }
    }
    // An .xls of millions of sheets (BOUNDSHEET records): at the size first
    // seen, and within the largest .xls file read.
    for (const int sheets : {7700000, quick ? 1000000 : 2000000}) {
        const QString xls = dir.filePath(QStringLiteral("sheets.xls"));
        writeBytes(xls, [&](QFile &f) {
            f.write(testing::largeXlsOfStream(testing::xlsManySheetsStream(sheets, {}, testing::xlsLabel(0, 0, QStringLiteral("x")))));
        });
        const QString name = QStringLiteral(".xls %1 sheets (%2)").arg(QLocale::c().toString(sheets), sizeText(xls));
        measure(qPrintable(name + QStringLiteral(", list")), [&] { return sheetList(xls); });
        measure(qPrintable(name + QStringLiteral(", sample")), [&] { return sample(xls); });
    }
}

// A CSV file of random bytes after a UTF-16 mark: judged not text at once.
void measureHostileCsv(const QTemporaryDir &dir)
{
    QByteArray noise(200 * 1024, '\0');
    for (char &b : noise)
        b = char(QRandomGenerator::global()->bounded(256));
    for (const char *mark : {"\xFF\xFE", "\xFE\xFF"}) {
        const QString path = dir.filePath(QStringLiteral("utf16.csv"));
        writeBytes(path, [&](QFile &f) { f.write(QByteArray(mark) + noise); });
        measure(qPrintable(QStringLiteral("CSV 200 KB of random bytes after %1").arg(QLatin1String(QByteArray(mark).toHex(' ')))),
                [&] { return readCsv(path); }, false);
    }
}

// Pages within the nesting bound that make the HTML parser build a lot
// from a little, at the sizes a hostile check used, through the page class
// and through the shared fetch (time, peak, stall).
void measureCostlyPages(testing::LoopbackHttpServer &server)
{
    struct Shape {
        QString name;
        QString page;
    };
    // About 300 KB of paragraphs after the formatting elements.
    const QList<Shape> shapes = {
        {QStringLiteral("page of misnested formatting, 10 kinds"), testing::misnestedFormattingPage(10, 37000)},
        {QStringLiteral("page of misnested formatting, 50 kinds"), testing::misnestedFormattingPage(50, 37000)},
        {QStringLiteral("page of 1,000,000 sibling <p>"), testing::siblingParagraphsPage(1000000)},
        {QStringLiteral("page of one tag of 150,000 attributes"), testing::wideTagPage(150000)},
        {QStringLiteral("page of 500 <div>, 400,000 stray end tags"), testing::strayEndTagsPage(500, 400000)},
        {QStringLiteral("page of 290,000 sibling <p> (within)"), testing::siblingParagraphsPage(290000)},
    };
    for (int i = 0; i < shapes.size(); ++i) {
        const QString path = QStringLiteral("/costly%1").arg(i);
        server.serve(path, shapes.at(i).page.toUtf8());
        measure(qPrintable(shapes.at(i).name), [&] { return loadPage(QUrl(server.base() + path)); });
    }
    // Fields after their forms (as a form in a table leaves them): each
    // belongs to the last form before it. Loaded, then the first and the
    // last field of each form looked up as the look-ups look them up.
    server.serve(QStringLiteral("/fields"),
                 (QStringLiteral("<body><form></form><form></form><form></form>") + QStringLiteral("<input>").repeated(20000))
                     .toUtf8());
    measure("page of 20,000 fields after 3 forms, their fields", [&] {
        platform::WebPage page;
        if (page.navigate(QUrl(server.base() + QStringLiteral("/fields")), 600000) != platform::WebPage::Result::Loaded)
            return QStringLiteral("not loaded");
        QStringList counts;
        for (int f = 0; f < 3; ++f) {
            const int form = page.formByIndex(f);
            const bool all = page.formField(form, 19999) >= 0 && page.formField(form, 20000) < 0;
            counts << (page.formField(form, 0) < 0 ? QStringLiteral("none") : all ? QStringLiteral("20000") : QStringLiteral("some"));
        }
        return QStringLiteral("fields per form: ") + counts.join(QStringLiteral(", "));
    });
    measure("misnested formatting, 50 kinds, shared fetch", [&] {
        platform::PageRequest req;
        req.url = QUrl(server.base() + QStringLiteral("/costly1"));
        req.timeoutMs = 600000;
        const platform::PageReply r = platform::fetchPage(req);
        return r.outcome == platform::PageReply::TooCostly ? QStringLiteral("refused")
                                                            : QStringLiteral("outcome %1").arg(int(r.outcome));
    });
}

// A progressive JPEG whose last scan (a refinement with nothing in it) is
// repeated 10,000 times: under 1 MB, and a pass over a 2000 × 1500 picture
// for every scan. Read for the pipeline and as a thumbnail.
void measureManyScans(const QString &folder)
{
    QImage flat(2000, 1500, QImage::Format_RGB32);
    flat.fill(QColor(120, 120, 120));
    const QByteArray jpeg = testphotos::withLastScanRepeated(testphotos::progressiveJpegOf(flat, 2), 10000);
    const QString path = folder + QStringLiteral("/scans.jpg");
    if (!writeBytes(path, [&](QFile &f) { f.write(jpeg); }))
        return;
    const QString name = QStringLiteral("JPEG of %1 scans, %2 KB")
                             .arg(imaging::JpegScanCount(reinterpret_cast<const uchar *>(jpeg.constData()),
                                                         jpeg.size(), 1 << 30))
                             .arg(jpeg.size() / 1024);
    measure(qPrintable(name + QStringLiteral(", decode")), [&] {
        const imaging::LoadedPicture p = imaging::ReadPicture(path);
        return p.image.isNull() ? imaging::FailureText(p.failure) : QStringLiteral("read");
    });
    measure(qPrintable(name + QStringLiteral(", thumbnail")), [&] {
        return imaging::LoadThumbnail(path, QSize(120, 90)).image.isNull() ? QStringLiteral("refused")
                                                                          : QStringLiteral("read");
    });
}

// ---- bench_bounded --read KIND FILE… ----

// The messages a user saw, joined, or what was read when none came.
QString seen(const testing::MessageRecorder &messages, const QString &read)
{
    if (messages.texts.isEmpty())
        return read;
    QString text = messages.texts.join(QStringLiteral(" / "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// A CSV file as the mapping dialog and its import read it: the source
// check, the sample of 19 rows and 59 columns, then rows 2 to 100 imported
// into the contacts with the rows after them counted.
QString readCsvAsImported(const QString &path)
{
    testing::MessageRecorder messages;
    if (!mosvel::CheckCsvSource(path))
        return seen(messages, QString());
    mosvel::RecordGrid grid;
    grid.setCols(60);
    grid.setRows(20);
    grid.setFixedCols(1);
    grid.setFixedRows(1);
    mosvel::PreviewCsv(&grid, path);
    int first = 2, last = 100;
    QStringList specs = {QStringLiteral("A")};
    mosvel::ImportCsv(QStringLiteral("通讯录"), path, first, last, {QStringLiteral("Name")}, specs);
    return seen(messages, QStringLiteral("nothing said"));
}

// A workbook as the import reads it: the sheet list, the sample of the first
// sheet, then its rows 2 to 100 imported with the rows after them counted.
QString readWorkbookAsImported(const QString &path)
{
    testing::MessageRecorder messages;
    QStringList names;
    const int e = wb::readSheetNames(path, &names);
    if (e != wb::NoError)
        return mosvel::SheetListErrorText(e);
    if (names.isEmpty())
        return QStringLiteral("no sheet");
    // The mapping dialog opens all the same after a sample it could not read.
    wb::SheetData sample;
    const int s = mosvel::ReadSheetLive(path, names.first(), 1, 19, &sample, QStringLiteral("正在读取EXCEL数据……"));
    if (s != wb::NoError)
        mosvel::MsgBox(mosvel::ExcelErrorText(s));
    int first = 2, last = 100;
    QStringList specs = {QStringLiteral("A")};
    mosvel::ImportExcel(QStringLiteral("通讯录"), path, names.first(), first, last, {QStringLiteral("Name")}, specs);
    return seen(messages, QStringLiteral("nothing said"));
}

// A picture as the imaging program reads it: the header probe, the
// thumbnail of the list, then the batch's run at its default settings
// (scaled to 400 x 300) and at the picture's own size (no step).
QString readPictureAsListed(const QString &path)
{
    const imaging::PictureInfo info = imaging::ProbePicture(path);
    if (info.failure != imaging::PictureFailure::None)
        return QStringLiteral("probe: ") + imaging::FailureText(info.failure, info.size);
    const imaging::Thumbnail thumb = imaging::LoadThumbnail(path, QSize(120, 90));
    QString seen = QStringLiteral("%1 × %2, thumbnail %3")
                       .arg(info.size.width())
                       .arg(info.size.height())
                       .arg(thumb.image.isNull() ? QStringLiteral("none") : QStringLiteral("made"));
    imaging::PipelineSettings kept;
    kept.scaleStep = false;
    for (const imaging::PipelineSettings &s : {imaging::PipelineSettings(), kept}) {
        const imaging::PipelineResult r = imaging::ProcessPicture(path, s);
        seen += QStringLiteral("; batch %1: %2")
                    .arg(s.scaleStep ? QStringLiteral("400×300") : QStringLiteral("own size"),
                         r.ok ? QStringLiteral("%1 × %2").arg(r.image.width()).arg(r.image.height()) : r.error);
    }
    return seen;
}

// Pictures that cost their reader far more than their bytes: drawings of
// another format (never read), a JPEG far too short for the size it names,
// GIFs of a few bytes naming a large and a huge screen.
void measurePictureBombs(const QString &folder)
{
    const struct {
        const char *name;
        QByteArray content;
    } bombs[] = {
        {"rectangles.svg", testphotos::svgOf(2000, 2000, 20000)},
        {"canvas.svg", testphotos::svgOf(15000, 15000, 1)},
        {"cut.jpg", testphotos::withHeaderSize(testphotos::jpegOf(QImage(64, 48, QImage::Format_RGB32)), 15800, 15800)},
        {"screen-5000.gif", testphotos::gifScreen(5000, 5000)},
        {"screen-15000.gif", testphotos::gifScreen(15000, 15000)},
    };
    for (const auto &bomb : bombs) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(bomb.name);
        if (!writeBytes(path, [&](QFile &f) { f.write(bomb.content); }))
            continue;
        const QString name = QStringLiteral("picture %1 of %2 bytes").arg(QLatin1String(bomb.name)).arg(bomb.content.size());
        measure(qPrintable(name), [&] { return readPictureAsListed(path); });
    }
}

// A file served as a web page and loaded as the look-ups load pages (their
// default wait of 30 s); the outcome in the look-ups' words.
QString readPageAsLookedUp(testing::LoopbackHttpServer &server, const QString &path, int index)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot open the file");
    const QString at = QStringLiteral("/read%1").arg(index);
    server.serve(at, f.readAll(), "text/html");
    return loadPage(QUrl(server.base() + at), 30000);
}

int readFiles(const QStringList &args, testing::TempHome &home)
{
    const QString kind = args.value(0);
    const QStringList files = args.mid(1);
    const QStringList kinds = {QStringLiteral("csv"), QStringLiteral("workbook"), QStringLiteral("picture"),
                               QStringLiteral("page")};
    if (!kinds.contains(kind) || files.isEmpty()) {
        std::fprintf(stderr, "usage: bench_bounded --read csv|workbook|picture|page FILE...\n");
        return 2;
    }
    if (!home.makeSharedDatabase()) {
        std::fprintf(stderr, "could not make the database for the imports\n");
        return 1;
    }
    imaging::SetPictureAllocationLimit();
    testing::LoopbackHttpServer server;
    if (kind == QLatin1String("page") && !server.listen()) {
        std::fprintf(stderr, "could not start the loopback server\n");
        return 1;
    }
    std::printf("%-44s %12s %12s %10s  %s\n", "file", "time", "peak", "stall", "what the user sees");
    for (int i = 0; i < files.size(); ++i) {
        const QString path = files.at(i);
        const QByteArray name = QFileInfo(path).fileName().toLocal8Bit();
        measure(name.constData(), [&]() -> QString {
            if (!QFileInfo(path).isFile())
                return QStringLiteral("no such file");
            if (kind == QLatin1String("csv"))
                return readCsvAsImported(path);
            if (kind == QLatin1String("workbook"))
                return readWorkbookAsImported(path);
            if (kind == QLatin1String("picture"))
                return readPictureAsListed(path);
            return readPageAsLookedUp(server, path, i);
        });
    }
    return 0;
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The pages are read through the web module the programs load from
    // their own folder; run from build/bench, that is build/bin.
    qputenv("MOSVEL_PROGRAM_DIR", QFile::encodeName(testing::programFolder()));
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    testing::TempHome home;
    const qsizetype read = app.arguments().indexOf(QStringLiteral("--read"));
    if (read > 0)
        return readFiles(app.arguments().mid(read + 1), home);
    QTemporaryDir dir;
    const auto file = [&](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    std::printf("%-44s %12s %12s %10s  %s\n", "input", "time", "peak", "stall", "outcome");

    // CSV: fields and records at and beyond their limits, bad bytes at the end.
    const qint64 field = mosvel::kCsvFieldLimit;
    writeBytes(file("field_at.csv"), [&](QFile &f) { f.write("a," + QByteArray(field, 'x') + "\r\n"); });
    measure("CSV field at 1 MiB", [&] { return readCsv(file("field_at.csv")); }, false);
    writeBytes(file("field_over.csv"), [&](QFile &f) { f.write("a," + QByteArray(field + 1, 'x') + "\r\n"); });
    measure("CSV field at 1 MiB + 1", [&] { return readCsv(file("field_over.csv")); }, false);
    const qint64 lineMb = quick ? 20 : 200;
    writeBytes(file("line.csv"), [&](QFile &f) {
        const QByteArray mb(1 << 20, 'y');
        for (qint64 i = 0; i < lineMb; ++i)
            f.write(mb);
    });
    measure(qPrintable(QStringLiteral("CSV one line of %1 MB").arg(lineMb)), [&] { return readCsv(file("line.csv")); }, false);
    writeBytes(file("nul.csv"), [&](QFile &f) {
        const QByteArray rows = QByteArray("\xd5\xc5\xc8\xfd,13800138000,\xb1\xb1\xbe\xa9\r\n").repeated(100000);
        for (int i = 0; i < (quick ? 3 : 30); ++i)
            f.write(rows);
        f.write(QByteArray("x\0y\r\n", 5));
    });
    measure("CSV NUL in the last line", [&] { return readCsv(file("nul.csv")); }, false);

    // .xls whose directory loops.
    for (qint64 mb : {4, 6}) {
        const QString path = dir.filePath(QStringLiteral("loop%1.xls").arg(mb));
        makeLoopingXls(path, mb << 20);
        measure(qPrintable(QStringLiteral(".xls %1 MB, directory loops").arg(mb)),
                [&] { return readWorkbook(path, QStringLiteral("记录")); });
    }

    // .xlsx: shared texts within and beyond the budget, a part that unpacks
    // beyond the limit.
    for (qint64 n : {qint64(1000000), qint64(quick ? 4000000 : 10000000)}) {
        const QString path = dir.filePath(QStringLiteral("strings%1.xlsx").arg(n));
        if (!makeXlsx(path, n, 0))
            std::printf("could not make %s\n", qPrintable(path));
        measure(qPrintable(QStringLiteral(".xlsx %1 shared strings (%2 MB)").arg(n).arg(QFile(path).size() >> 20)),
                [&] { return readWorkbook(path, QStringLiteral("Sheet1")); });
    }
    makeXlsx(file("bomb.xlsx"), 1, qint64(1) << 30);
    measure(qPrintable(QStringLiteral(".xlsx sheet of 1 GiB packed in %1 KB").arg(QFile(file("bomb.xlsx")).size() >> 10)),
            [&] { return readWorkbook(file("bomb.xlsx"), QStringLiteral("Sheet1")); });

    // .xlsx nested far past any real workbook, and one text of 250 MB.
    for (qint64 n : quick ? QList<qint64>{10000000} : QList<qint64>{10000000, 30000000}) {
        const QString path = dir.filePath(QStringLiteral("nested%1.xlsx").arg(n));
        if (!makeHostileXlsx(path, QStringLiteral("nested"), n))
            std::printf("could not make %s\n", qPrintable(path));
        measure(qPrintable(QStringLiteral(".xlsx %1 M elements nested in a cell (%2 KB)").arg(n / 1000000).arg(QFile(path).size() >> 10)),
                [&] { return readWorkbook(path, QStringLiteral("Sheet1")); });
    }
    for (const char *where : {"shared", "inline"}) {
        const QString path = dir.filePath(QStringLiteral("long_%1.xlsx").arg(QLatin1String(where)));
        if (!makeHostileXlsx(path, QLatin1String(where), qint64(250) << 20))
            std::printf("could not make %s\n", qPrintable(path));
        measure(qPrintable(QStringLiteral(".xlsx one %1 text of 250 MB (%2 KB)").arg(QLatin1String(where)).arg(QFile(path).size() >> 10)),
                [&] { return readWorkbook(path, QStringLiteral("Sheet1")); });
    }

    // .xls whose workbook stream falls short of the size its directory gives.
    for (const auto &[what, next] : {std::pair{"leaves the file", 0x00100000u}, std::pair{"ends early", 0xFFFFFFFEu}}) {
        const QString path = dir.filePath(QStringLiteral("short%1.xls").arg(next));
        makeShortStreamXls(path, next);
        measure(qPrintable(QStringLiteral(".xls stream chain %1").arg(QLatin1String(what))),
                [&] { return readWorkbook(path, QStringLiteral("记录")); });
    }

    measureHostileWorkbooks(dir, quick);
    measureCountedWorkbooks(dir, quick);
    measureHostileCsv(dir);

    // A web page that never ends.
    testing::LoopbackHttpServer server;
    server.listen();
    server.serveEndless(QStringLiteral("/endless"), "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n");
    measure("web reply without end", [&] {
        platform::PageRequest req;
        req.url = QUrl(server.base() + QStringLiteral("/endless"));
        const platform::PageReply r = platform::fetchPage(req);
        QElapsedTimer closing;
        closing.start();
        while (server.endlessOpen > 0 && closing.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return QStringLiteral("outcome %1, body %2 bytes, server sent %3 MB, connection %4")
            .arg(r.outcome == platform::PageReply::TooLarge ? QStringLiteral("cut at the cap") : QString::number(r.outcome))
            .arg(r.body.size())
            .arg(server.endlessSent >> 20)
            .arg(server.endlessOpen == 0 ? QStringLiteral("closed") : QStringLiteral("open"));
    });

    // 10 GiB of zeros packed with gzip into 10 MB, through the hub's fetch
    // and the look-ups' page: cut at the cap, not waited for.
    server.serveRaw(QStringLiteral("/bomb"), testing::packedReply(testing::packedZeros(10240, "gzip"), "gzip"));
    measure("web reply of 10 GiB packed in 10 MB, hub", [&] {
        QString page;
        const QString status = platform::FetchWebPage(server.base() + QStringLiteral("/bomb"), page, QStringLiteral("x"), 40, 1);
        return (status.isEmpty() ? QStringLiteral("read") : status) + QStringLiteral(", page %1 characters").arg(page.size());
    });
    measure("web reply of 10 GiB packed in 10 MB, look-ups", [&] { return loadPage(QUrl(server.base() + QStringLiteral("/bomb"))); });
    measure("web reply of 10 GiB packed in 10 MB, fetch", [&] {
        platform::PageRequest req;
        req.url = QUrl(server.base() + QStringLiteral("/bomb"));
        const platform::PageReply r = platform::fetchPage(req);
        return r.outcome == platform::PageReply::TooLarge ? QStringLiteral("cut at the cap, body %1 bytes").arg(r.body.size())
                                                          : QStringLiteral("outcome %1").arg(int(r.outcome));
    });

    measureDeepPages(server, quick);
    measureCostlyPages(server);
    measureManyScans(dir.path());
    measurePictureBombs(dir.path());

    // A project file with a task 400,000,000 levels deep.
    projects::EnsureSettingsFile();
    projects::LoadSettings();
    const QString project = file("deep.pro");
    projects::CreateProjectFile(project);
    mosvel::ExecuteSql(projects::ProjectDb(project),
                       QStringLiteral("INSERT INTO 任务 (Cls, Tit, DNum, ORD) VALUES (0, 'a', 1, 1), (400000000, 'b', 1, 2)"));
    measure("project task at level 400,000,000", [&] {
        projects::ProjectValues v;
        const projects::TaskSheet s = projects::LoadProjectFile(project, projects::Settings().ColumnFields,
                                                                projects::Settings().ColumnTitles, 20, &v);
        return QStringLiteral("read, level %1; ").arg(s.level(1)) + projects::LevelFixedMessage(v.levelFixedRows);
    });

    // The bookkeeping settings file at 300 MB (sparse: nothing on the disk).
    {
        QFile settings(finance::ParameterFilePath());
        if (settings.open(QIODevice::WriteOnly) && settings.write("\"\"\r\n") > 0 && settings.resize(qint64(300) << 20)) {
            settings.close();
            measure("Parameter.dat of 300 MB", [&] {
                const finance::ParameterLoad load = finance::LoadParameterFile();
                const bool kept = QFile(finance::ParameterFilePath()).size() == (qint64(300) << 20);
                return (load.tooLarge ? QStringLiteral("refused") : QStringLiteral("read"))
                    + (kept ? QStringLiteral(", file kept") : QStringLiteral(", file changed"));
            }, false);
        } else {
            std::printf("could not make %s\n", qPrintable(finance::ParameterFilePath()));
        }
    }
    return 0;
}
