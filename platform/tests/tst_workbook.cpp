// Workbook files: what we write is what an outside reader sees, and what
// outside writers produce is what we read.
#include "platform/workbook.h"
#include "testing/heappeak.h"
#include "testing/testsupport.h"
#include "testing/xlsfiles.h"
#include "testing/xlsxfiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <functional>

using namespace platform::workbook;

namespace {

using testing::biffRecord;
using testing::biffString;
using testing::handMadeXls;
using testing::le16;
using testing::le32;
using testing::runPython;

// Returns the whole file, or an empty array when it cannot be opened, so a missing file fails the
// comparison it feeds and does not stop the test.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A FORMULA record at (row, col), 0-based, whose stored result is a text:
// the result bytes say "string" and the text follows in a STRING record.
QByteArray textFormula(int row, int col, const QByteArray &tokens)
{
    // These are the fixed result bytes the comment above describes, so a reader must take the text
    // from the STRING record that follows, not from here.
    const QByteArray result = QByteArray::fromHex("000000000000FFFF");
    // Fields in order: row, column, a zero 16-bit field, the result bytes, a zero 16-bit field and
    // a zero 32-bit field, then the tokens' byte length and the tokens; row and column are cut to
    // 16 bits.
    return biffRecord(0x0006, le16(quint16(row)) + le16(quint16(col)) + le16(0) + result + le16(0) + le32(0)
                                  + le16(quint16(tokens.size())) + tokens);
}

// `levels` elements, each inside the one before.
QByteArray nested(int levels)
{
    // nested(2) gives "<a><a></a></a>"; nested(0) gives an empty array and leaves the host element
    // empty.
    return QByteArray("<a>").repeated(levels) + QByteArray("</a>").repeated(levels);
}

// A sheet of `rows` rows, each with a name in column A and a remark of 60
// characters in column B: long enough to run over several sectors.
QByteArray xlsRows(int rows)
{
    QByteArray cells;
    // Two label records per row, joined in row order: 0-based row 39 holds 人员40, which a 1-based
    // read finds at row 40.
    for (int r = 0; r < rows; ++r)
        cells += testing::xlsLabel(r, 0, QStringLiteral("人员%1").arg(r + 1))
            + testing::xlsLabel(r, 1, QString(60, QChar(u'备')));
    return cells;
}

} // namespace

// The writer's setText counts rows and columns from 0, while readSheet and SheetData count them
// from 1, as the first test shows.
class TestWorkbook : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before each test function and each data row, so a limit one test sets
    // never carries into the next; 0 means the programs' own limit, as the bounded-shapes columns
    // say.
    void init()
    {
        setMaxEntryBytes(0);
        setMaxReadBytes(0);
        setMaxReadItems(0);
    }

    void writtenWorkbookReadsBackHereAndOutside()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("输出.xlsx"));
        WorkbookWriter w;
        // The builder addresses cells from 0: (0, 0) is A1 and (1, 1) is B2.
        SheetBuilder &s = w.addSheet(QStringLiteral("我的通讯录"));
        s.setText(0, 0, QStringLiteral("序号"));
        s.setText(0, 1, QStringLiteral("姓名"));
        s.setText(1, 0, QStringLiteral("1"));
        // Text that starts with = is still text; the openpyxl check below reads B2's type as "s".
        s.setText(1, 1, QStringLiteral("=SUM(A1:A2)"));
        // Number-looking text keeps its leading zeros: the reader gives back "00123", not 123.
        s.setText(2, 0, QStringLiteral("00123"));
        s.setText(2, 1, QStringLiteral("第一行\r\n第二行"));
        // The four ints are first row, first column, last row and last column: (0, 0, 0, 1) fills
        // and bolds A1:B1, and merge(0, 0, 1, 2) covers the A1:C2 checked below.
        s.setFill(0, 0, 0, 1, QColor(255, 192, 128));
        s.setBold(0, 0, 0, 1);
        // (0, 0, 2, 1) borders A1:B3, so B3 has a thin left edge and C3, just outside, has none.
        s.setThinBorders(0, 0, 2, 1);
        s.setColumnWidth(1, 12);
        w.addSheet(QStringLiteral("第二页")).merge(0, 0, 1, 2, QStringLiteral("合并"));
        // 0-based (4, 3) is D5, read back below at 1-based (5, 4).
        w.addSheet(QStringLiteral("Sheet3")).setText(4, 3, QStringLiteral("D5"));
        QVERIFY(w.save(path));

        QStringList names;
        // Each reader returns an int error code, NoError on success, and fills the list or
        // SheetData it is given.
        QCOMPARE(readSheetNames(path, &names), int(NoError));
        QCOMPARE(names, (QStringList{QStringLiteral("我的通讯录"), QStringLiteral("第二页"), QStringLiteral("Sheet3")}));
        SheetData d;
        // The two numbers are the first and last row to keep; cell (2, 2) is the formula-looking
        // text written at 0-based (1, 1).
        QCOMPARE(readSheet(path, QStringLiteral("我的通讯录"), 1, 10, &d), int(NoError));
        QCOMPARE(d.text(2, 2), QStringLiteral("=SUM(A1:A2)"));
        QCOMPARE(d.text(3, 1), QStringLiteral("00123"));
        QVERIFY(d.text(3, 2).contains(QStringLiteral("第二行")));
        // The sheet is asked for as "sheet3" and Sheet3 is found, so the name lookup ignores case.
        QCOMPARE(readSheet(path, QStringLiteral("sheet3"), 5, 5, &d), int(NoError));
        QCOMPARE(d.text(5, 4), QStringLiteral("D5"));

        // runPython runs the script with the path as sys.argv[1] and returns what it prints;
        // ensure_ascii=False keeps the Chinese text as it is in the JSON.
        const QByteArray out = runPython(QStringLiteral(R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
print(json.dumps({
  'sheets': wb.sheetnames,
  'a1': ws['A1'].value, 'b2': ws['B2'].value, 'b2type': ws['B2'].data_type, 'a3': ws['A3'].value,
  'bold': ws['A1'].font.b, 'bold2': bool(ws['A2'].font.b),
  'fill': ws['B1'].fill.fgColor.rgb, 'pattern': ws['B1'].fill.fill_type,
  'border': ws['B3'].border.left.style, 'borderOut': ws['C3'].border.left.style,
  'width': ws.column_dimensions['B'].width,
  'merged': [str(r) for r in wb.worksheets[1].merged_cells.ranges],
}, ensure_ascii=False))
)"), {path});
        QVERIFY2(!out.isEmpty(), "openpyxl could not read the workbook");
        const QJsonObject o = QJsonDocument::fromJson(out).object();
        QCOMPARE(o.value("sheets").toVariant().toStringList(), names);
        QCOMPARE(o.value("a1").toString(), QStringLiteral("序号"));
        QCOMPARE(o.value("b2").toString(), QStringLiteral("=SUM(A1:A2)"));
        QCOMPARE(o.value("b2type").toString(), QStringLiteral("s"));   // text, never a formula
        QCOMPARE(o.value("a3").toString(), QStringLiteral("00123"));
        QVERIFY(o.value("bold").toBool());
        // Bold was set on row 1 only, so A2 must not be bold.
        QVERIFY(!o.value("bold2").toBool());
        // QColor(255, 192, 128) is FF C0 80 in hex; only the end is compared, and whatever
        // openpyxl puts before it is left unchecked.
        QVERIFY(o.value("fill").toString().endsWith(QStringLiteral("FFC080")));
        QCOMPARE(o.value("pattern").toString(), QStringLiteral("solid"));
        QCOMPARE(o.value("border").toString(), QStringLiteral("thin"));
        QVERIFY(o.value("borderOut").isNull());
        // The width may differ from 12 by less than one unit.
        QVERIFY(qAbs(o.value("width").toDouble() - 12.0) < 1.0);
        QCOMPARE(o.value("merged").toVariant().toStringList(), QStringList{QStringLiteral("A1:C2")});
    }

    void readsWhatOutsideWritersProduce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("外来.xlsx"));
        // The script writes one row of mixed types, leaving G1 empty, then three cells with
        // formats in row 3, and moves the sheet created last to the front.
        const QByteArray ok = runPython(QStringLiteral(R"(
import sys, datetime, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = '数据'
ws.append(['文字', 42, 3.5, datetime.date(2009, 10, 1), datetime.datetime(2009, 10, 1, 8, 30), True, None, 13800138000])
ws['A3'] = '第三行'
ws['J3'] = 0.1 + 0.2
c = ws['K3']; c.value = 40000; c.number_format = 'yyyy"年"m"月"d"日"'
d = ws['L3']; d.value = 1234.5; d.number_format = '#,##0.00'
wb.create_sheet('后面')
wb.move_sheet('后面', offset=-1)
wb.save(sys.argv[1])
print('ok')
)"), {path});
        // The script prints ok only once it reaches its end, so anything else means the file was
        // not written.
        QCOMPARE(ok.trimmed(), QByteArray("ok"));
        QStringList names;
        QCOMPARE(readSheetNames(path, &names), int(NoError));
        // 后面 was created second but moved in front, and the names come back in the workbook's
        // order, 后面 first.
        QCOMPARE(names, (QStringList{QStringLiteral("后面"), QStringLiteral("数据")}));
        SheetData d;
        QCOMPARE(readSheet(path, QStringLiteral("数据"), 1, 3, &d), int(NoError));
        QCOMPARE(d.text(1, 1), QStringLiteral("文字"));
        QCOMPARE(d.text(1, 2), QStringLiteral("42"));
        QCOMPARE(d.text(1, 3), QStringLiteral("3.5"));
        // A date cell reads as ISO text, with the time added when it has one, as the next check
        // shows.
        QCOMPARE(d.text(1, 4), QStringLiteral("2009-10-01"));
        QCOMPARE(d.text(1, 5), QStringLiteral("2009-10-01 08:30:00"));
        QCOMPARE(d.text(1, 6), QStringLiteral("True"));
        // G1 was None, so the row has no cell there at all, not an empty one.
        QVERIFY(!d.hasCell(1, 7));
        // The 11-digit integer comes back in full, with no exponent.
        QCOMPARE(d.text(1, 8), QStringLiteral("13800138000"));
        QCOMPARE(d.text(3, 1), QStringLiteral("第三行"));
        // 0.1 + 0.2 is stored as the double 0.30000000000000004, and the reader's text for it is
        // "0.3".
        QCOMPARE(d.text(3, 10), QStringLiteral("0.3"));
        // Serial 40000 under a Chinese date format reads as ISO 2009-07-06, not in the format's
        // own text.
        QCOMPARE(d.text(3, 11), QStringLiteral("2009-07-06"));
        // The '#,##0.00' format adds neither a group mark nor a second decimal to the text.
        QCOMPARE(d.text(3, 12), QStringLiteral("1234.5"));
        // Only the asked band of rows is kept.
        QCOMPARE(readSheet(path, QStringLiteral("数据"), 3, 3, &d), int(NoError));
        // A second read into the same SheetData drops row 1 from the first read.
        QVERIFY(!d.hasCell(1, 1));
        QCOMPARE(d.text(3, 1), QStringLiteral("第三行"));
    }

    void readsOldXlsFiles()
    {
        // TRANSFER_DATA_DIR is a macro naming the folder of the fixture files.
        const QString path = QStringLiteral(TRANSFER_DATA_DIR "/transfer_contacts.xls");
        QStringList names;
        QCOMPARE(readSheetNames(path, &names), int(NoError));
        QCOMPARE(names, (QStringList{QStringLiteral("名单"), QStringLiteral("第二页"), QStringLiteral("Sheet3")}));
        SheetData d;
        QCOMPARE(readSheet(path, QStringLiteral("名单"), 1, 100, &d), int(NoError));
        QCOMPARE(d.text(1, 1), QStringLiteral("姓名"));
        QCOMPARE(d.text(2, 1), QStringLiteral("张三"));
        // A phone number stored in the old format comes back as its full digits.
        QCOMPARE(d.text(2, 3), QStringLiteral("13800138000"));
        QCOMPARE(d.text(3, 3), QStringLiteral("13912345678"));
        QCOMPARE(d.text(3, 4), QStringLiteral("42"));
        QVERIFY(d.text(2, 4).startsWith(QStringLiteral("2009-10-01")));
        // lastRow is 3 though the band reached row 100, so it follows the data, not the band.
        QCOMPARE(d.lastRow(), 3);
        QCOMPARE(readSheet(path, QStringLiteral("Sheet3"), 1, 1, &d), int(NoError));
        QCOMPARE(d.text(1, 2), QStringLiteral("1.5"));
        // A name the workbook does not hold gives NoSuchSheet.
        QCOMPARE(readSheet(path, QStringLiteral("没有"), 1, 1, &d), int(NoSuchSheet));
    }

    // Cells of every kind of record an .xls file keeps them in, in both
    // date systems.
    void xlsRecords_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("dates from 1900") << "transfer_records.xls";
        QTest::newRow("dates from 1904") << "transfer_records_1904.xls";
    }
    void xlsRecords()
    {
        QFETCH(QString, file);
        // Both rows read the same sheet and expect the same texts from files in different date
        // systems, so the reader must apply each file's own system.
        const QString path = QStringLiteral(TRANSFER_DATA_DIR "/") + file;
        QStringList names;
        QCOMPARE(readSheetNames(path, &names), int(NoError));
        QCOMPARE(names, (QStringList{QStringLiteral("记录"), QStringLiteral("空表")}));
        SheetData d;
        QCOMPARE(readSheet(path, QStringLiteral("记录"), 1, 100, &d), int(NoError));
        QCOMPARE(d.text(1, 1), QStringLiteral("文本"));
        // A text of 5,000 CJK characters with "end" after it must come back whole, and so must the
        // 9,000-character text of x.
        QCOMPARE(d.text(1, 2), QString(5000, QChar(0x957F)) + QStringLiteral("end"));
        QCOMPARE(d.text(1, 3), QString(9000, QLatin1Char('x')));
        QCOMPARE(d.text(2, 1), QStringLiteral("42"));
        QCOMPARE(d.text(2, 2), QStringLiteral("-7"));
        // 1.25 and 123456789.125 are exact in binary, so number() can be compared exactly.
        QCOMPARE(d.number(2, 3), 1.25);
        QCOMPARE(d.number(2, 4), 123456789.125);
        QCOMPARE(d.text(3, 1), QStringLiteral("True"));
        QCOMPARE(d.text(3, 2), QStringLiteral("False"));
        QCOMPARE(d.text(4, 1), QStringLiteral("2009-10-01 08:30:00"));
        QCOMPARE(d.text(4, 2), QStringLiteral("2024-03-01"));
        QCOMPARE(d.text(4, 3), QStringLiteral("18:00:00"));
        // Row 5 holds 0, 10, …, 50: column c gives (c − 1) × 10.
        for (int c = 1; c <= 6; ++c)
            QCOMPARE(d.text(5, c), QString::number((c - 1) * 10));
        QCOMPARE(d.lastRow(), 5);
        QCOMPARE(readSheet(path, QStringLiteral("空表"), 1, 100, &d), int(NoError));
        // A sheet with no cells reads without error and has lastRow 0.
        QCOMPARE(d.lastRow(), 0);
    }

    void errors_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("namesError");
        QTest::addColumn<int>("sheetError");
        // namesError is the code readSheetNames must give and sheetError the code readSheet gives
        // for the named sheet; a missing file fails both as FileNotOpened.
        QTest::newRow("missing file") << "missing" << "Sheet1" << int(FileNotOpened) << int(FileNotOpened);
        QTest::newRow("text file") << "text" << "Sheet1" << int(NotAWorkbook) << int(NotAWorkbook);
        // A valid zip that holds no workbook is still NotAWorkbook.
        QTest::newRow("zip without workbook") << "zip" << "Sheet1" << int(NotAWorkbook) << int(NotAWorkbook);
        QTest::newRow("missing sheet") << "good" << "没有这张表" << int(NoError) << int(NoSuchSheet);
        // The capped row writes a good workbook and then lowers the per-entry unpack limit below
        // what it holds.
        QTest::newRow("part beyond the cap") << "capped" << "Sheet1" << int(TooLarge) << int(TooLarge);
        // The compound-file signature followed by 600 zero bytes must be refused as NotAWorkbook.
        QTest::newRow("damaged compound file") << "badxls" << "Sheet1" << int(NotAWorkbook) << int(NotAWorkbook);
    }

    void errors()
    {
        QFETCH(QString, kind);
        QFETCH(QString, sheet);
        QFETCH(int, namesError);
        QFETCH(int, sheetError);
        QTemporaryDir dir;
        // Every kind is saved under book.xlsx, the text and compound files included; the missing
        // kind writes nothing there.
        const QString path = dir.filePath(QStringLiteral("book.xlsx"));
        if (kind == "text") {
            QVERIFY(testing::writeFile(path, "Name,Mob\r\n"));
        } else if (kind == "zip") {
            QCOMPARE(runPython(QStringLiteral("import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\n"
                                              "z.writestr('hello.txt','x'*10)\nz.close()\nprint('ok')"),
                               {path}).trimmed(),
                     QByteArray("ok"));
        } else if (kind == "good" || kind == "capped") {
            WorkbookWriter w;
            // 500 characters of x put at least 500 bytes into some part, more than the 300-byte
            // entry limit the capped kind sets next.
            w.addSheet(QStringLiteral("Sheet1")).setText(0, 0, QString(500, QLatin1Char('x')));
            QVERIFY(w.save(path));
            // The entry limit is global state; init sets it back to the default before the next
            // row.
            if (kind == "capped")
                setMaxEntryBytes(300);
        } else if (kind == "badxls") {
            QVERIFY(testing::writeFile(path, QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(600, '\0')));
        }
        QStringList names;
        QCOMPARE(readSheetNames(path, &names), namesError);
        SheetData d;
        QCOMPARE(readSheet(path, sheet, 1, 10, &d), sheetError);
        // A failed read leaves the SheetData with no rows.
        QCOMPARE(d.lastRow(), 0);
    }

    // Chains of the compound file that loop are refused as damaged, not
    // walked again and again.
    void xlsLoopsRefused_data()
    {
        QTest::addColumn<QString>("chain");
        QTest::newRow("directory") << "directory";
        QTest::newRow("workbook stream") << "Workbook";
    }
    void xlsLoopsRefused()
    {
        QFETCH(QString, chain);
        // The intact fixture is the base the loop is written into.
        const QByteArray good = readBytes(QStringLiteral(TRANSFER_DATA_DIR "/transfer_records.xls"));
        // 4096 bytes are eight sectors of 512, so the file has chains long enough to tamper with.
        QVERIFY(good.size() > 4096);
        // The directory's first sector comes from the compound-file header at offset 0x30, and a
        // stream's from streamStart given the stream's name.
        const quint32 start = chain == "directory" ? qFromLittleEndian<quint32>(good.constData() + 0x30)
                                                   : testing::streamStart(good, chain);
        // 0xFFFFFFFF is no usable start, so the test stops before it writes a meaningless file.
        QVERIFY(start != 0xFFFFFFFFu);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("loop.xls"));
        // withSelfLoop writes a copy whose chain from start loops; both readers must then report
        // Damaged and leave no rows.
        QVERIFY(testing::writeFile(path, testing::withSelfLoop(good, start)));
        QStringList names;
        QCOMPARE(readSheetNames(path, &names), int(Damaged));
        SheetData d;
        QCOMPARE(readSheet(path, QStringLiteral("记录"), 1, 100, &d), int(Damaged));
        QCOMPARE(d.lastRow(), 0);
    }

    // A stream whose chain ends, or leaves the file, before the size its
    // directory entry gives has lost part of what it held: the file is
    // refused as damaged, never read as far as it goes. So is a stream in
    // the mini stream whose chain there falls short, or whose mini stream
    // itself does.
    void xlsStreamCutShortRefused_data()
    {
        QTest::addColumn<bool>("mini");      // the stream is kept in the mini stream
        QTest::addColumn<QString>("chain");  // the chain cut after its second sector
        QTest::addColumn<quint32>("next");   // where it goes then
        // Sector 0x00100000 lies far past the end of this small file.
        QTest::newRow("chain leaves the file") << false << "stream" << quint32(0x00100000);
        QTest::newRow("chain ends early") << false << "stream" << quint32(0xFFFFFFFE);
        // A chain that runs into a sector marked free has lost the rest of its stream.
        QTest::newRow("chain runs into a free sector") << false << "stream" << quint32(0xFFFFFFFF);
        QTest::newRow("mini chain ends early") << true << "stream" << quint32(0xFFFFFFFE);
        QTest::newRow("mini chain leaves the mini stream") << true << "stream" << quint32(0x1000);
        QTest::newRow("mini stream's own chain ends early") << true << "mini stream" << quint32(0xFFFFFFFE);
    }
    void xlsStreamCutShortRefused()
    {
        QFETCH(bool, mini);
        QFETCH(QString, chain);
        QFETCH(quint32, next);
        // The row's mini flag puts the workbook stream either in regular sectors or in the mini
        // stream.
        const QByteArray good = handMadeXls(xlsRows(20), mini ? testing::XlsLayout::MiniStream : testing::XlsLayout::Sectors);
        // More than eight 512-byte sectors, so a cut after the second sector leaves part of the
        // stream behind.
        QVERIFY(good.size() > 512 * 8);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("short.xls"));
        QVERIFY(testing::writeFile(path, good));
        // The intact file reads all 20 rows, so the Damaged below comes from the cut and not from
        // the file.
        SheetData whole;
        QCOMPARE(readSheet(path, QStringLiteral("Sheet1"), 1, 100, &whole), int(NoError));
        QCOMPARE(whole.lastRow(), 20);
        // A cut in the mini chain starts at mini sector 0; otherwise the cut chain is the Workbook
        // stream's or, for the mini rows, the Root Entry's, whose chain holds the mini stream
        // itself.
        const quint32 start = mini && chain == "stream" ? 0 : testing::streamStart(good, QLatin1String(mini ? "Root Entry" : "Workbook"));
        // The chosen chain is cut after its second sector and sent to next.
        const QByteArray cut = mini && chain == "stream" ? testing::withMiniChainCut(good, start, 2, next)
                                                         : testing::withChainCut(good, start, 2, next);
        QVERIFY(testing::writeFile(path, cut));
        QStringList names;
        // Even the sheet list, which needs only the start of the stream, refuses the file.
        QCOMPARE(readSheetNames(path, &names), int(Damaged));
        SheetData d;
        QCOMPARE(readSheet(path, QStringLiteral("Sheet1"), 1, 100, &d), int(Damaged));
        QCOMPARE(d.lastRow(), 0);
    }

    // A file that ends inside its last sector, after the last byte of the
    // stream, holds the whole stream: every row reads.
    void xlsLastSectorCutAfterTheStream()
    {
        const QByteArray file = handMadeXls(xlsRows(40), testing::XlsLayout::SectorsCutAtTheEnd);
        // The length is not a multiple of 512, so the file really ends inside its last sector.
        QVERIFY(file.size() % 512 != 0);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cut.xls"));
        QVERIFY(testing::writeFile(path, file));
        SheetData d;
        QCOMPARE(readSheet(path, QStringLiteral("Sheet1"), 1, 100, &d), int(NoError));
        // All 40 rows read, the last one's text included.
        QCOMPARE(d.lastRow(), 40);
        QCOMPARE(d.text(40, 1), QStringLiteral("人员40"));
        QCOMPARE(d.text(40, 2), QString(60, QChar(u'备')));
    }

    // Every part is read within a nesting depth no real workbook comes near
    // (its deepest text sits seven levels down): a part nested past 256
    // levels is refused as damaged as soon as the reader gets there, which
    // also bounds the reader's element stack.
    void nestingPastTheLimitRefused_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("levels");   // elements nested inside the part's deepest usual place
        QTest::addColumn<int>("namesError");
        QTest::addColumn<int>("sheetError");
        // worksheet, sheetData, row and c are four levels.
        QTest::newRow("cell 256 levels down") << "cell" << 252 << int(NoError) << int(NoError);
        QTest::newRow("cell 257 levels down") << "cell" << 253 << int(NoError) << int(Damaged);
        // 100,000 levels give the same Damaged as 257.
        QTest::newRow("cell 100,000 levels down") << "cell" << 100000 << int(NoError) << int(Damaged);
        // The deep cell sits in row 1, before the band of rows 2 to 10, and still refuses the
        // read, so rows outside the band are parsed just the same.
        QTest::newRow("row before the band, 257 levels down") << "row before" << 253 << int(NoError) << int(Damaged);
        // sst and si are two levels; styleSheet one; workbook one.
        QTest::newRow("shared string 257 levels down") << "sharedStrings" << 255 << int(NoError) << int(Damaged);
        QTest::newRow("styles 257 levels down") << "styles" << 256 << int(NoError) << int(Damaged);
        // Only this row makes readSheetNames fail; in every other row the deep part is one that
        // readSheetNames passes with NoError.
        QTest::newRow("workbook part 257 levels down") << "workbook" << 256 << int(Damaged) << int(Damaged);
    }
    void nestingPastTheLimitRefused()
    {
        QFETCH(QString, part);
        QFETCH(int, levels);
        QFETCH(int, namesError);
        QFETCH(int, sheetError);
        const QByteArray deep = nested(levels);
        // A2's inline text is what a read that passes must give back.
        const QByteArray text = "<c r=\"A2\" t=\"inlineStr\"><is><t>x</t></is></c>";
        // The sheet varies with the row, and the shared strings carry the deep si only in their
        // own row.
        testing::XlsxParts parts = testing::oneSheetXlsx(
            part == "cell" ? testing::sheetXml({"<c r=\"B1\"/>", text + "<c r=\"B2\">" + deep + "</c>"})
            : part == "row before" ? testing::sheetXml({"<c r=\"A1\">" + deep + "</c>", text})
                                   : testing::sheetXml({"", text}),
            part == "sharedStrings" ? "<sst><si><t>s</t></si><si>" + deep + "</si></sst>" : QByteArray());
        if (part == "styles")
            parts.append({QStringLiteral("xl/styles.xml"), "<styleSheet>" + deep + "</styleSheet>"});
        if (part == "workbook")
            parts[0].second.replace("</workbook>", deep + "</workbook>");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("deep.xlsx"));
        QVERIFY(testing::writeXlsx(path, parts));
        QStringList names;
        QCOMPARE(readSheetNames(path, &names), namesError);
        SheetData d;
        // Rows 2 to 10 are read, so row 1 lies outside the band.
        QCOMPARE(readSheet(path, QStringLiteral("Sheet1"), 2, 10, &d), sheetError);
        if (sheetError == NoError)
            QCOMPARE(d.text(2, 1), QStringLiteral("x"));
    }

    // A text is counted against the read budget piece by piece while it is
    // read, with what the reading holds already: one text beyond the budget
    // is refused before it is built whole, even in the sheet's last cell or
    // when it never ends; a long text within the budget reads.
    void longTextRefusedAsItIsRead_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QByteArray>("sharedStrings");
        QTest::addColumn<int>("error");
        const QByteArray beyond(2 << 20, 'a');   // 4 MiB as characters; the budget here is 1 MiB
        const QByteArray within(100000, 'b');
        // A1 refers to shared string 0, so the shared-text rows put their text in the strings
        // part.
        const QByteArray sharedCell = testing::sheetXml({"<c r=\"A1\" t=\"s\"><v>0</v></c>"});
        QTest::newRow("inline text in the only cell")
            << testing::sheetXml({"<c r=\"A1\" t=\"inlineStr\"><is><t>" + beyond + "</t></is></c>"}) << QByteArray()
            << int(OverBudget);
        // 100 runs of 20,000 characters make 2,000,000 characters, over the budget in total though
        // no run alone is.
        QTest::newRow("inline text in runs")
            << testing::sheetXml({"<c r=\"A1\" t=\"inlineStr\"><is>"
                                  + ("<r><t>" + QByteArray(20000, 'c') + "</t></r>").repeated(100) + "</is></c>"})
            << QByteArray() << int(OverBudget);
        // A formula's stored text is held to the budget the same way as an inline text.
        QTest::newRow("formula text in the only cell")
            << testing::sheetXml({"<c r=\"A1\" t=\"str\"><f>A2</f><v>" + beyond + "</v></c>"}) << QByteArray()
            << int(OverBudget);
        QTest::newRow("shared text") << sharedCell << "<sst><si><t>" + beyond + "</t></si></sst>" << int(OverBudget);
        QTest::newRow("shared text in runs")
            << sharedCell << "<sst><si>" + ("<r><t>" + QByteArray(20000, 'c') + "</t></r>").repeated(100) + "</si></sst>"
            << int(OverBudget);
        // The part stops inside the text with no end tags, and the read must still end with
        // OverBudget.
        QTest::newRow("shared text that never ends") << sharedCell << "<sst><si><t>" + beyond << int(OverBudget);
        QTest::newRow("inline text within the budget")
            << testing::sheetXml({"<c r=\"A1\" t=\"inlineStr\"><is><t>" + within + "</t></is></c>"}) << QByteArray()
            << int(NoError);
        QTest::newRow("shared text within the budget") << sharedCell << "<sst><si><t>" + within + "</t></si></sst>"
                                                       << int(NoError);
    }
    void longTextRefusedAsItIsRead()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(QByteArray, sharedStrings);
        QFETCH(int, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.xlsx"));
        QVERIFY(testing::writeXlsx(path, testing::oneSheetXlsx(sheet, sharedStrings)));
        // The budget is set after the file is written, so only the read is held to it; init clears
        // it for the next row.
        setMaxReadBytes(1 << 20);
        SheetData d;
        QCOMPARE(readSheet(path, QStringLiteral("Sheet1"), 1, 10, &d), error);
        if (error == NoError)
            QCOMPARE(d.text(1, 1).size(), 100000);
    }

    // Markup that no workbook part carries is refused as damaged before the
    // XML reader acts on it: a document type declaration (whose entities
    // would expand a small file into gigabytes), a tag of too many
    // attributes (the reader compares each with every other) or of too
    // great a length, an encoding in which the markup could hide. Comments
    // and character sections that only look like such markup read as before.
    void hostileMarkupRefused_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("namesError");
        QTest::addColumn<int>("sheetError");
        const QByteArray sheet = testing::sheetXml({"<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>y</t></is></c>"});
        const QByteArray strings = "<sst><si><t>x</t></si></sst>";
        // A document type before the shared strings: readSheetNames passes, while readSheet, which
        // needs the strings, refuses the file.
        QTest::newRow("entities in the shared strings")
            << "sharedStrings" << testing::entityBomb("sst", 9) + "<sst><si><t>&l8;</t></si></sst>" << int(NoError)
            << int(Damaged);
        QTest::newRow("entities in the sheet")
            << "sheet"
            << testing::entityBomb("worksheet", 9)
                   + testing::sheetXml({"<c r=\"A1\" t=\"inlineStr\"><is><t>&l8;</t></is></c>"}).mid(0)
            << int(NoError) << int(Damaged);
        QTest::newRow("entities in the workbook part")
            << "workbook" << testing::entityBomb("workbook", 9) + testing::workbookWithAttributes(0) << int(Damaged)
            << int(Damaged);
        // Even a plain document type with no entities is refused, here in the relationships that
        // both reads need.
        QTest::newRow("a plain document type in the relationships")
            << "rels"
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE Relationships><Relationships><Relationship Id=\"rId1\" "
                          "Target=\"worksheets/sheet1.xml\"/></Relationships>")
            << int(Damaged) << int(Damaged);
        // The row names show workbookWithAttributes(n) giving n + 2 attributes: 1,022 gives 1,024
        // and reads, 1,023 gives 1,025 and is refused.
        QTest::newRow("1,024 attributes in one tag") << "workbook" << testing::workbookWithAttributes(1022) << int(NoError)
                                                     << int(NoError);
        QTest::newRow("1,025 attributes in one tag") << "workbook" << testing::workbookWithAttributes(1023) << int(Damaged)
                                                     << int(Damaged);
        QTest::newRow("400,000 attributes in one tag")
            << "workbook" << testing::workbookWithAttributes(400000) << int(Damaged) << int(Damaged);
        // One attribute of 1 MiB makes the cell tag longer than a mebibyte, so the sheet read is
        // refused while the names still read.
        QTest::newRow("a cell tag of more than a mebibyte")
            << "sheet" << testing::sheetXml({"<c r=\"A1\" x=\"" + QByteArray(1 << 20, 'x') + "\"><v>1</v></c>"})
            << int(NoError) << int(Damaged);
        // FF FE, then each byte of the markup followed by a zero byte, is its UTF-16 little-endian
        // form; 5,000 attributes are refused in it just as in UTF-8.
        QByteArray utf16 = "\xFF\xFE";
        for (char c : testing::workbookWithAttributes(5000))
            utf16 += QByteArray(1, c) + '\0';
        QTest::newRow("5,000 attributes in a part in UTF-16") << "workbook" << utf16 << int(Damaged) << int(Damaged);
        // FE FF with a zero byte before each byte is big-endian UTF-16, and a small part in it
        // reads.
        QByteArray utf16Plain = "\xFE\xFF";
        for (char c : "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + testing::workbookWithAttributes(3))
            utf16Plain += QByteArray(1, '\0') + c;
        QTest::newRow("a part in UTF-16") << "workbook" << utf16Plain << int(NoError) << int(NoError);
        QTest::newRow("markup hidden in UTF-7")
            << "workbook"
            << "<?xml version=\"1.0\" encoding=\"UTF-7\"?>" + testing::workbookWithAttributes(0).replace("<sheets>", "<sheets>+ADw-x a=+ACIAIg-/+AD4-")
            << int(Damaged) << int(Damaged);
        // A UTF-8 byte order mark, a declaration and CR LF before the root still read.
        QTest::newRow("a declaration of UTF-8") << "workbook"
                                                << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                                                       + testing::workbookWithAttributes(2)
                                                << int(NoError) << int(NoError);
        // The look-alikes sit inside a comment and a CDATA section, and the CDATA text becomes the
        // cell's text as written.
        QTest::newRow("look-alikes in comments and character sections")
            << "sharedStrings"
            << QByteArray("<!-- <!DOCTYPE sst> a=\"\" b=\"\" --><sst><si><t><![CDATA[x<!DOCTYPE y> a=b=c]]></t></si></sst>")
            << int(NoError) << int(NoError);
        Q_UNUSED(strings);
        Q_UNUSED(sheet);
    }
    void hostileMarkupRefused()
    {
        QFETCH(QString, part);
        QFETCH(QByteArray, xml);
        QFETCH(int, namesError);
        QFETCH(int, sheetError);
        testing::XlsxParts parts = testing::oneSheetXlsx(
            testing::sheetXml({"<c r=\"A1\" t=\"s\"><v>0</v></c>"}), "<sst><si><t>x</t></si></sst>");
        // The part order oneSheetXlsx gives is workbook, relationships, sheet, shared strings; the
        // row's xml takes the place of the part named.
        const QMap<QString, int> index = {{"workbook", 0}, {"rels", 1}, {"sheet", 2}, {"sharedStrings", 3}};
        parts[index.value(part)].second = xml;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hostile.xlsx"));
        QVERIFY(testing::writeXlsx(path, parts));
        QStringList names;
        QCOMPARE(readSheetNames(path, &names), namesError);
        if (namesError == NoError)
            QCOMPARE(names, QStringList{QStringLiteral("Sheet1")});
        SheetData d;
        QCOMPARE(readSheet(path, QStringLiteral("Sheet1"), 1, 10, &d), sheetError);
        // Only the shared-strings row changes A1's text, to the CDATA content.
        if (sheetError == NoError && part == QLatin1String("sharedStrings"))
            QCOMPARE(d.text(1, 1), QStringLiteral("x<!DOCTYPE y> a=b=c"));
        else if (sheetError == NoError)
            QCOMPARE(d.text(1, 1), QStringLiteral("x"));
    }

    // What a read holds is counted before it is allocated, shared texts,
    // file bytes and cells together: a workbook whose data passes the
    // budget is refused while the read has held no more than the budget,
    // by its own count and by the heap it really took.
    void heldDataStaysWithinTheBudget_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("shape");
        QTest::addColumn<qint64>("budget");
        // Each row gives a budget of 4 << 20 bytes, 4 MiB.
        QTest::newRow("shared texts copied into many cells") << "xlsx" << 0 << qint64(4 << 20);
        QTest::newRow("number cells in four long rows") << "xlsx" << 1 << qint64(4 << 20);
        QTest::newRow("many short shared texts") << "xlsx" << 2 << qint64(4 << 20);
        QTest::newRow("number cells in MULRK records") << "xls" << 3 << qint64(4 << 20);
    }
    void heldDataStaysWithinTheBudget()
    {
        QFETCH(QString, kind);
        QFETCH(int, shape);
        QFETCH(qint64, budget);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.") + kind);
        if (shape == 0) {
            QVERIFY(testing::writeXlsx(path, testing::fannedOutXlsx(500, 2000, 20)));
        } else if (shape == 1) {
            QVERIFY(testing::writeXlsx(path, testing::longRowsXlsx(4, 100000)));
        } else if (shape == 2) {
            // 400,000 short texts, "s0" to "s399999", with one cell pointing at index 5, so the
            // texts and not the cells fill the budget.
            QByteArray strings = "<sst>";
            for (int i = 0; i < 400000; ++i)
                strings += "<si><t>s" + QByteArray::number(i) + "</t></si>";
            QVERIFY(testing::writeXlsx(path, testing::oneSheetXlsx(testing::sheetXml({"<c r=\"A1\" t=\"s\"><v>5</v></c>"}),
                                                                    strings + "</sst>")));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // largeXls wraps the stream of records built by xlsMulRkRows into an .xls file.
            f.write(testing::largeXls(testing::xlsMulRkRows(1 << 20)));
        }
        setMaxReadBytes(budget);
        SheetData d;
        // The heap in use before and a fresh peak give what this one read adds to the heap.
        const qint64 before = testing::heapInUse();
        testing::resetHeapPeak();
        QCOMPARE(readSheet(path, QStringLiteral("Sheet1"), 1, 1000000, &d), int(OverBudget));
        // Where heapCounted says the heap is measured, this peak must stay within the budget plus
        // 512 KiB.
        const qint64 heapPeak = testing::heapPeak() - before;
        // The refused SheetData also says it ran over budget.
        QVERIFY(d.overBudget());
        // A refused read hands back nothing.
        QCOMPARE(d.heldBytes(), 0);
        QCOMPARE(d.lastRow(), 0);
        // peakHeldBytes is the high mark of the read's own count, checked against the budget it
        // was given.
        QVERIFY2(d.peakHeldBytes() <= budget, qPrintable(QString::number(d.peakHeldBytes())));
        // The count came near the budget: the refusal was for the data, not early.
        QVERIFY2(d.peakHeldBytes() > budget / 2, qPrintable(QString::number(d.peakHeldBytes())));
        // The reader's own buffers (the unpacking, the XML reader's) come on top.
        if (testing::heapCounted())
            QVERIFY2(heapPeak <= budget + (512 << 10), qPrintable(QStringLiteral("heap peak %1").arg(heapPeak)));
        // A budget that holds it reads it, within the same bounds.
        setMaxReadBytes(budget * 64);
        SheetData whole;
        QCOMPARE(readSheet(path, QStringLiteral("Sheet1"), 1, 1000000, &whole), int(NoError));
        // 64 × 4 MiB = 256 MiB is enough for every shape, and the count still stays within it.
        QVERIFY(whole.peakHeldBytes() <= budget * 64);
        QVERIFY(whole.lastRow() >= 1);
    }

    // Every list and table of a workbook is counted before it is kept, and
    // every element read counts against the read's bound: each shape is
    // refused under the limits given, and read under the programs' own.
    void boundedShapes_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("namesOnly");     // the sheet list, else a sample of rows 1 to 19
        QTest::addColumn<qint64>("budget");      // read budget, 0 for the programs' own
        QTest::addColumn<qint64>("items");       // elements a read may go through, 0 for the programs' own
        QTest::addColumn<qint64>("entryBytes");  // what one read may unpack, 0 for the programs' own
        QTest::addColumn<int>("refused");        // the error under those limits
        // 200,000 relationships against an element limit of 100,000 give TooManyItems.
        QTest::newRow("xlsx, 200,000 relationships") << "relationships" << true << qint64(0) << qint64(100000) << qint64(0) << int(TooManyItems);
        // 1,001 sheets give TooManySheets both for the list and for a read of rows.
        QTest::newRow("xlsx, 1,001 sheets") << "sheets1001" << true << qint64(0) << qint64(0) << qint64(0) << int(TooManySheets);
        QTest::newRow("xlsx, 1,001 sheets, sample") << "sheets1001" << false << qint64(0) << qint64(0) << qint64(0) << int(TooManySheets);
        QTest::newRow("xls, 1,001 sheets") << "xlsSheets1001" << true << qint64(0) << qint64(0) << qint64(0) << int(TooManySheets);
        // 100,000 date styles under a 64 KiB budget, and 100,000 number formats under 2 MiB, give
        // OverBudget.
        QTest::newRow("xlsx, 100,000 date styles") << "dateStyles" << false << qint64(64 << 10) << qint64(0) << qint64(0) << int(OverBudget);
        QTest::newRow("xlsx, 100,000 number formats") << "numFmts" << false << qint64(2 << 20) << qint64(0) << qint64(0) << int(OverBudget);
        QTest::newRow("xlsx, a million empty cells in a row") << "emptyCells" << false << qint64(0) << qint64(200000) << qint64(0) << int(TooManyItems);
        // Cells of columns the read does not keep cost the reader as much
        // time as any others in the rows asked.
        QTest::newRow("xlsx, a million empty cells in columns not kept") << "emptyCellsNotKept" << false << qint64(0) << qint64(200000) << qint64(0) << int(TooManyItems);
        QTest::newRow("xlsx, sheet part is the shared texts") << "sheetIsStrings" << false << qint64(0) << qint64(0) << qint64(0) << int(Damaged);
        QTest::newRow("xlsx, one entry's data named as the sheet and the shared texts") << "aliased" << false << qint64(0) << qint64(0) << qint64(0) << int(Damaged);
        // Two parts of about 600 KiB each under a 1 MiB unpack limit: 1,200 KiB together passes
        // 1,024 KiB.
        QTest::newRow("xlsx, two parts past the unpack limit together") << "twoParts" << false << qint64(0) << qint64(0) << qint64(1 << 20) << int(TooLarge);
        // 300,000 records pass a limit of 100,000 elements.
        QTest::newRow("xls, 300,000 records") << "xlsRecords" << false << qint64(0) << qint64(100000) << qint64(0) << int(TooManyItems);
    }
    void boundedShapes()
    {
        QFETCH(QString, shape);
        QFETCH(bool, namesOnly);
        QFETCH(qint64, budget);
        QFETCH(qint64, items);
        QFETCH(qint64, entryBytes);
        QFETCH(int, refused);
        QTemporaryDir dir;
        // The xls shapes are told apart by their name's prefix.
        const bool xls = shape.startsWith(QLatin1String("xls"));
        const QString path = dir.filePath(xls ? QStringLiteral("book.xls") : QStringLiteral("book.xlsx"));
        const QByteArray cell = testing::sheetXml({"<c r=\"A1\"><v>1</v></c>"});
        // The relationships start with the sheet's own, rId1, and lack their end tag, so a shape
        // can add entries before closing them.
        const QByteArray rels = "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>";
        testing::XlsxParts parts = testing::oneSheetXlsx(cell);
        QByteArray xlsFile;
        // many(n, one) joins one(0) to one(n − 1) in order.
        const auto many = [](int n, const std::function<QByteArray(int)> &one) {
            QByteArray out;
            for (int i = 0; i < n; ++i)
                out += one(i);
            return out;
        };
        if (shape == "relationships") {
            // 200,000 more relationships follow rId1, each to a sheet part the workbook never
            // names.
            parts[1].second = rels + many(200000, [](int i) {
                return "<Relationship Id=\"rX" + QByteArray::number(i) + "\" Target=\"worksheets/sheet" + QByteArray::number(i) + ".xml\"/>";
            }) + "</Relationships>";
        } else if (shape == "sheets1001") {
            // Every one of the 1,001 sheets points at rId1, so only their count sets this workbook
            // apart.
            parts[0].second = "<workbook xmlns:r=\"r\"><sheets>" + many(1001, [](int i) {
                return "<sheet name=\"S" + QByteArray::number(i) + "\" r:id=\"rId1\"/>";
            }) + "</sheets></workbook>";
            // The first sheet's name is the one read.
            parts[0].second.replace("name=\"S0\"", "name=\"Sheet1\"");
        } else if (shape == "dateStyles" || shape == "numFmts") {
            const bool formats = shape == "numFmts";
            // numFmts gives 100,000 custom formats with ids from 200 and a single xf; dateStyles
            // gives no custom formats and 100,000 xf entries on built-in 14.
            parts.append({QStringLiteral("xl/styles.xml"),
                          "<styleSheet><numFmts>" + (formats ? many(100000, [](int i) {
                              return "<numFmt numFmtId=\"" + QByteArray::number(200 + i) + "\" formatCode=\"yyyy\"/>";
                          }) : QByteArray()) + "</numFmts><cellXfs>"
                              + many(formats ? 1 : 100000, [](int) { return QByteArray("<xf numFmtId=\"14\"/>"); })
                              + "</cellXfs></styleSheet>"});
        } else if (shape == "emptyCells" || shape == "emptyCellsNotKept") {
            // After A1 come a million empty cells in row 1, each counted as an element though it
            // holds nothing.
            parts[2].second = testing::sheetXml({"<c r=\"A1\"><v>1</v></c>" + QByteArray("<c/>").repeated(1000000)});
        } else if (shape == "sheetIsStrings") {
            // The only relationship points at sharedStrings.xml, so the sheet part and the shared
            // texts are one part.
            parts[1].second = rels;
            parts[1].second.replace("worksheets/sheet1.xml", "sharedStrings.xml");
            parts[1].second += "</Relationships>";
            parts.append({QStringLiteral("xl/sharedStrings.xml"),
                          "<sst><si><t>x</t></si></sst>"});
        } else if (shape == "aliased") {
            // The sheet part is renamed ab.xml; aliasXlsxEntry later makes that entry share the
            // shared strings' data.
            parts[1].second = rels;
            parts[1].second.replace("worksheets/sheet1.xml", "worksheets/ab.xml");
            parts[1].second += "</Relationships>";
            parts[2].first = QStringLiteral("xl/worksheets/ab.xml");
        } else if (shape == "twoParts") {
            // Each part alone within the limit, both together past it.
            parts[2].second = testing::sheetXml({"<c r=\"A1\" t=\"s\"><v>0</v></c>" + QByteArray(600 << 10, ' ')});
            parts.append({QStringLiteral("xl/sharedStrings.xml"), "<sst><si><t>x</t></si>" + QByteArray(600 << 10, ' ') + "</sst>"});
        } else if (shape == "xlsSheets1001") {
            // 1,001 sheet entries, with a label at A1.
            xlsFile = testing::largeXlsOfStream(testing::xlsManySheetsStream(1001, {}, testing::xlsLabel(0, 0, QStringLiteral("x"))));
        } else if (shape == "xlsRecords") {
            // BLANK cells, one record each.
            xlsFile = testing::largeXls(testing::xlsLabel(0, 0, QStringLiteral("x")) + many(300000, [](int i) {
                // Blank i goes at row 1 + i / 200 and column i % 200: i = 201 lands at row 2,
                // column 1, so 300,000 blanks fill 1,500 rows of 200.
                return biffRecord(0x0201, le16(quint16(1 + i / 200)) + le16(quint16(i % 200)) + le16(0));
            }));
        }
        if (xls) {
            // Only the xls shapes build xlsFile; an empty one means no branch matched the shape.
            QVERIFY(!xlsFile.isEmpty());
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(xlsFile);
        } else {
            QVERIFY(testing::writeXlsx(path, parts));
            if (shape == "aliased")
                QVERIFY(testing::aliasXlsxEntry(path, "xl/worksheets/ab.xml", "xl/sharedStrings.xml"));
        }
        const auto read = [&](QStringList *names, SheetData *d) {
            // Rows 1 to 19 of Sheet1, unless only the names are asked for.
            return namesOnly ? readSheetNames(path, names) : readSheet(path, QStringLiteral("Sheet1"), 1, 19, d);
        };
        // A limit of 0 takes the programs' own value.
        setMaxReadBytes(budget);
        setMaxReadItems(items);
        setMaxEntryBytes(entryBytes);
        QStringList names;
        SheetData d;
        // Keeping only column 1 still refuses the read, since the cells of the other columns are
        // read all the same.
        if (shape == "emptyCellsNotKept")
            d.setKeptColumns({1});
        QCOMPARE(read(&names, &d), refused);
        // A refused read hands back no names and no rows.
        QVERIFY(names.isEmpty());
        QCOMPARE(d.lastRow(), 0);
        // The count never passed the limit in force, even while it was refusing.
        QVERIFY2(d.peakHeldBytes() <= maxReadBytes(), qPrintable(QString::number(d.peakHeldBytes())));
        // Under the programs' own limits the shapes within them are read,
        // and a list of many relationships keeps only the sheets' own.
        if (refused == int(Damaged))
            return;
        // A workbook one sheet short of 1,001 is rebuilt in the same format and must be listed in
        // full.
        if (refused == int(TooManySheets)) {
            // One sheet fewer, the most a workbook may hold: all are listed, in order.
            if (xls) {
                // The .xls is rewritten with kMaxSheets sheets.
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(testing::largeXlsOfStream(
                    testing::xlsManySheetsStream(kMaxSheets, {}, testing::xlsLabel(0, 0, QStringLiteral("x")))));
            } else {
                // Dropping S1000 leaves S0, renamed Sheet1, to S999: 1,000 entries, which must
                // equal kMaxSheets.
                parts[0].second.replace("<sheet name=\"S1000\" r:id=\"rId1\"/>", "");
                QVERIFY(testing::writeXlsx(path, parts));
            }
            QStringList all;
            QCOMPARE(readSheetNames(path, &all), int(NoError));
            QCOMPARE(all.size(), kMaxSheets);
            // The xls helper names its sheets itself, so the last there is Sheet1000.
            QCOMPARE(all.last(), xls ? QStringLiteral("Sheet1000") : QStringLiteral("S999"));
            return;
        }
        // Back to the programs' own limits, under which each remaining shape reads.
        setMaxReadBytes(0);
        setMaxReadItems(0);
        setMaxEntryBytes(0);
        const qint64 before = testing::heapInUse();
        testing::resetHeapPeak();
        SheetData whole;
        QCOMPARE(read(&names, &whole), int(NoError));
        if (namesOnly)
            QCOMPARE(names, QStringList{QStringLiteral("Sheet1")});
        else
            QVERIFY(whole.hasCell(1, 1));
        // Under the defaults, the 200,000 relationships add less than 4 MiB to the heap at peak
        // when the heap is counted.
        if (testing::heapCounted() && shape == "relationships")
            QVERIFY2(testing::heapPeak() - before < (4 << 20), qPrintable(QString::number(testing::heapPeak() - before)));
    }

    // A reading asked to stop ends with Stopped and returns no cells.
    void stoppedReading()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("book.xlsx"));
        WorkbookWriter w;
        w.addSheet(QStringLiteral("Sheet1")).setText(0, 0, QStringLiteral("x"));
        QVERIFY(w.save(path));
        // The flag is set before the read starts, so each read must notice it and return Stopped.
        const std::atomic_bool stop{true};
        for (const QString &file : {path, QStringLiteral(TRANSFER_DATA_DIR "/transfer_records.xls")}) {
            SheetData d;
            const QString sheet = file == path ? QStringLiteral("Sheet1") : QStringLiteral("记录");
            QCOMPARE(readSheet(file, sheet, 1, 100, &d, &stop), int(Stopped));
            SheetData whole;
            // The same file reads without the flag, so Stopped came from the flag and not from the
            // file.
            QCOMPARE(readSheet(file, sheet, 1, 100, &whole), int(NoError));
        }
    }

    void failedSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("sheetName");
        QTest::addColumn<bool>("ok");
        QTest::newRow("sheet name with a slash") << "a/b" << false;
        QTest::newRow("empty sheet name") << "" << false;
        QTest::newRow("sheet name of 32 characters") << QString(32, QLatin1Char('n')) << false;
        QTest::newRow("good name replaces") << "新表" << true;
    }

    void failedSaveKeepsTheOldFile()
    {
        QFETCH(QString, sheetName);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.xlsx"));
        // The file starts as plain text, not a workbook, so a save that succeeds must replace it
        // whole.
        QVERIFY(testing::writeFile(path, "old content"));
        WorkbookWriter w;
        w.addSheet(sheetName).setText(0, 0, QStringLiteral("new"));
        // Only the good sheet name lets save succeed.
        QCOMPARE(w.save(path), ok);
        if (ok) {
            QStringList names;
            QCOMPARE(readSheetNames(path, &names), int(NoError));
            QCOMPARE(names, QStringList{sheetName});
        } else {
            // A failed save leaves the old bytes exactly as they were.
            QCOMPARE(readBytes(path), QByteArray("old content"));
        }
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void saveIntoMissingFolderFails()
    {
        QTemporaryDir dir;
        WorkbookWriter w;
        w.addSheet(QStringLiteral("S")).setText(0, 0, QStringLiteral("x"));
        int code = 0;
        // save's second argument receives the error code: a folder that does not exist gives
        // FileNotOpened.
        QVERIFY(!w.save(dir.filePath(QStringLiteral("no/such/folder/a.xlsx")), &code));
        QCOMPARE(code, int(FileNotOpened));
    }

    void serialDates_data()
    {
        QTest::addColumn<double>("serial");
        QTest::addColumn<bool>("timeOnly");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("from1904");
        // Serial 40087 in the 1900 system is 2009-10-01.
        QTest::newRow("day") << 40087.0 << false << "2009-10-01" << false;
        // 0.3541666667 × 24 = 8.5 hours, so the time is 08:30:00.
        QTest::newRow("day and time") << 40087.3541666667 << false << "2009-10-01 08:30:00" << false;
        // Serial 0 is the epoch itself, 1899-12-30.
        QTest::newRow("epoch") << 0.0 << false << "1899-12-30" << false;
        // The 1900 system counts a 29 February 1900: serials below it are a
        // day later than a plain count from 1899-12-30.
        QTest::newRow("serial 1") << 1.0 << false << "1900-01-01" << false;
        QTest::newRow("serial 1 and a quarter") << 1.25 << false << "1900-01-01 06:00:00" << false;
        QTest::newRow("serial 59") << 59.0 << false << "1900-02-28" << false;
        QTest::newRow("serial 60, the day the system counts") << 60.0 << false << "1900-02-29" << false;
        QTest::newRow("serial 60 and a half") << 60.5 << false << "1900-02-29 12:00:00" << false;
        // 59.9999999999 falls short of 60 by 1e-10 of a day, under a millisecond, so it rounds to
        // serial 60, the counted 29 February.
        QTest::newRow("just before serial 60") << 59.9999999999 << false << "1900-02-29" << false;
        QTest::newRow("serial 61") << 61.0 << false << "1900-03-01" << false;
        // A time format shows only the time of day: 0.75 × 24 = 18 hours.
        QTest::newRow("serial 59 in a time format") << 59.75 << true << "18:00:00" << false;
        // Below 1, with no whole day, a date format shows the time alone.
        QTest::newRow("time of day below 1") << 0.3541666666666667 << false << "08:30:00" << false;
        QTest::newRow("time format") << 0.0 << true << "00:00:00" << false;
        QTest::newRow("time format on a day") << 40087.75 << true << "18:00:00" << false;
        // 2958465 is the last serial shown as a date; the next one stays a number.
        QTest::newRow("last day shown") << 2958465.0 << false << "9999-12-31" << false;
        // Negative serials count back from the epoch: −1.25 is one day back and a quarter day
        // more, 18:00 on 1899-12-28.
        QTest::newRow("before the epoch") << -1.0 << false << "1899-12-29" << false;
        QTest::newRow("before the epoch with a time") << -1.25 << false << "1899-12-28 18:00:00" << false;
        QTest::newRow("first day shown") << -693593.0 << false << "0001-01-01" << false;
        QTest::newRow("beyond year 9999") << 2958466.0 << false << "2958466" << false;
        // A serial past the dates shown is written as a plain number, in exponent form when it is
        // huge, as −1e300 is below.
        QTest::newRow("far beyond") << 1.0675e11 << false << "106750000000" << false;
        QTest::newRow("far before year 1") << -1e300 << true << "-1e+300" << false;
        // The 1904 system counts plainly from 1904-01-01, its 29 February included.
        QTest::newRow("1904: serial 0") << 0.0 << false << "1904-01-01" << true;
        // 1904 is a real leap year, so serial 59 falls on its 29 February.
        QTest::newRow("1904: serial 59") << 59.0 << false << "1904-02-29" << true;
        QTest::newRow("1904: serial 60") << 60.0 << false << "1904-03-01" << true;
        // 0.375 × 24 = 9 hours.
        QTest::newRow("1904: a day with a time") << 45426.375 << false << "2028-05-15 09:00:00" << true;
        QTest::newRow("1904: time of day below 1") << 0.75 << false << "18:00:00" << true;
        // The two systems are 1,462 days apart, so the last day, 2958465 in 1900, is 2958465 −
        // 1462 = 2957003 in 1904.
        QTest::newRow("1904: last day shown") << 2958465.0 - 1462 << false << "9999-12-31" << true;
        QTest::newRow("1904: beyond year 9999") << 2958466.0 - 1462 << false << "2957004" << true;
    }
    void serialDates()
    {
        QFETCH(double, serial);
        QFETCH(bool, timeOnly);
        QFETCH(QString, text);
        QFETCH(bool, from1904);
        // serialDateText takes the serial, whether only the time is shown, and the date system.
        QCOMPARE(serialDateText(serial, timeOnly, from1904 ? DateSystem::From1904 : DateSystem::From1900), text);
    }

    // A date cell stored as ISO text (t="d") reads as the same date stored
    // as a serial in the same style: with a time, at midnight, a day alone,
    // in a time format, a time of day alone. Text that is no date stays.
    void isoDateCells_data()
    {
        QTest::addColumn<QByteArray>("iso");
        QTest::addColumn<int>("style");          // 0 general, 1 date and time, 2 date, 3 time
        QTest::addColumn<QByteArray>("serial");  // the same date as a serial; "" for none
        QTest::addColumn<QString>("text");
        // 0.395833… × 24 = 9.5 hours, the 09:30 of the ISO text.
        QTest::newRow("date and time") << QByteArray("2024-05-14T09:30:00") << 1 << QByteArray("45426.395833333336")
                                       << "2024-05-14 09:30:00";
        // At midnight a date-and-time style shows the date alone, as the serial 45426 does.
        QTest::newRow("midnight") << QByteArray("2024-05-14T00:00:00") << 1 << QByteArray("45426") << "2024-05-14";
        QTest::newRow("date only") << QByteArray("2024-05-14") << 2 << QByteArray("45426") << "2024-05-14";
        // Milliseconds and a Z zone still read as 09:30 on the same day.
        QTest::newRow("milliseconds and a zone") << QByteArray("2024-05-14T09:30:00.000Z") << 1
                                                 << QByteArray("45426.395833333336") << "2024-05-14 09:30:00";
        QTest::newRow("time format") << QByteArray("2024-05-14T09:30:00") << 3 << QByteArray("45426.395833333336")
                                     << "09:30:00";
        QTest::newRow("time of day alone") << QByteArray("09:30:00") << 3 << QByteArray("0.3958333333333333")
                                           << "09:30:00";
        // Serial 1.5 is noon on 1900-01-01.
        QTest::newRow("early date") << QByteArray("1900-01-01T12:00:00") << 1 << QByteArray("1.5")
                                    << "1900-01-01 12:00:00";
        QTest::newRow("last day of February 1900") << QByteArray("1900-02-28") << 2 << QByteArray("59") << "1900-02-28";
        QTest::newRow("first day of March 1900") << QByteArray("1900-03-01") << 2 << QByteArray("61") << "1900-03-01";
        // Under the general style an ISO date still reads as a date and time.
        QTest::newRow("general style") << QByteArray("2024-05-14T09:30:00") << 0 << QByteArray() << "2024-05-14 09:30:00";
        QTest::newRow("no date") << QByteArray("soon") << 1 << QByteArray() << "soon";
        // A day that does not exist is left as the text it was.
        QTest::newRow("no such day") << QByteArray("2024-02-30") << 2 << QByteArray() << "2024-02-30";
    }
    void isoDateCells()
    {
        QFETCH(QByteArray, iso);
        QFETCH(int, style);
        QFETCH(QByteArray, serial);
        QFETCH(QString, text);
        // style becomes s="n", an index into cellXfs.
        const QByteArray s = "s=\"" + QByteArray::number(style) + "\"";
        // A1 holds the ISO text and B1 the serial in the same style; with no serial, B1's value is
        // empty.
        testing::XlsxParts parts = testing::oneSheetXlsx(testing::sheetXml(
            {"<c r=\"A1\" t=\"d\" " + s + "><v>" + iso + "</v></c><c r=\"B1\" " + s + "><v>" + serial + "</v></c>"}));
        // Styles 0 to 3 use built-in formats 0, 22, 14 and 21, matching the general,
        // date-and-time, date and time of the style column.
        parts.append({QStringLiteral("xl/styles.xml"),
                      "<styleSheet><cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"22\"/>"
                      "<xf numFmtId=\"14\"/><xf numFmtId=\"21\"/></cellXfs></styleSheet>"});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("日期.xlsx"));
        QVERIFY(testing::writeXlsx(path, parts));
        SheetData d;
        QCOMPARE(readSheet(path, QStringLiteral("Sheet1"), 1, 1, &d), int(NoError));
        QCOMPARE(d.text(1, 1), text);
        // Where a serial exists, A1 must read exactly as B1 reads.
        if (!serial.isEmpty())
            QCOMPARE(d.text(1, 1), d.text(1, 2));
    }

    // A read told which columns to keep holds only their cells, from an
    // .xlsx and an .xls alike, and keeps to them in its next read; the rows
    // after the band still count whatever column holds their value.
    void keptColumnsOnly_data()
    {
        QTest::addColumn<bool>("xls");
        QTest::newRow("xlsx") << false;
        QTest::newRow("xls") << true;
    }
    void keptColumnsOnly()
    {
        QFETCH(bool, xls);
        QTemporaryDir dir;
        const QString path = dir.filePath(xls ? QStringLiteral("列.xls") : QStringLiteral("列.xlsx"));
        // text(r, c) is "r-c", so each cell's text names its own 1-based place.
        const auto text = [](int row, int column) { return QStringLiteral("%1-%2").arg(row).arg(column); };
        if (xls) {
            QByteArray cells;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    cells += testing::xlsLabel(r, c, text(r + 1, c + 1));
            // D4 alone fills row 4, in a column that will not be kept.
            cells += testing::xlsLabel(3, 3, text(4, 4));
            QVERIFY(testing::writeFile(path, handMadeXls(cells)));
        } else {
            WorkbookWriter w;
            SheetBuilder &b = w.addSheet(QStringLiteral("Sheet1"));
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    b.setText(r, c, text(r + 1, c + 1));
            b.setText(3, 3, text(4, 4));
            QVERIFY(w.save(path));
        }
        SheetData d;
        // Columns 1 and 3 are kept, and rows after the band are counted.
        d.setKeptColumns({1, 3});
        d.setCountRowsAfter(true);
        QCOMPARE(readSheet(path, QStringLiteral("Sheet1"), 1, 3, &d), int(NoError));
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 4; ++c) {
                QCOMPARE(d.hasCell(r, c), c == 1 || c == 3);
                QCOMPARE(d.text(r, c), c == 1 || c == 3 ? text(r, c) : QString());
            }
        // Row 4, past the band of rows 1 to 3, counts though its only cell is in column 4.
        QCOMPARE(d.rowsAfter(), 1);
        // The second read keeps columns 1 and 3 without being told again.
        QCOMPARE(readSheet(path, QStringLiteral("Sheet1"), 2, 2, &d), int(NoError));
        QCOMPARE(d.text(2, 3), text(2, 3));
        QVERIFY(!d.hasCell(2, 2));
        QVERIFY(!d.hasCell(1, 1));
        // None kept: the rows are gone through, nothing held.
        d.setKeptColumns({});
        // With no column kept the read still succeeds and holds no row.
        QCOMPARE(readSheet(path, QStringLiteral("Sheet1"), 1, 3, &d), int(NoError));
        QCOMPARE(d.lastRow(), 0);
    }

    void formatKinds_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("kind");
        QTest::newRow("general") << "General" << int(NumberFormatKind::Number);
        QTest::newRow("scientific") << "0.00E+00" << int(NumberFormatKind::Number);
        QTest::newRow("percent") << "0%" << int(NumberFormatKind::Number);
        QTest::newRow("date") << "yyyy-mm-dd" << int(NumberFormatKind::Date);
        QTest::newRow("chinese date") << "yyyy\"年\"m\"月\"d\"日\"" << int(NumberFormatKind::Date);
        QTest::newRow("date and time") << "yyyy-mm-dd hh:mm:ss" << int(NumberFormatKind::Date);
        QTest::newRow("time") << "hh:mm:ss" << int(NumberFormatKind::Time);
        QTest::newRow("minutes and seconds") << "mm:ss" << int(NumberFormatKind::Time);
        QTest::newRow("time with a half-day mark") << "h:mm AM/PM" << int(NumberFormatKind::Time);
        // Square brackets around h, m or s mark an elapsed format, with or without a colour before
        // them.
        QTest::newRow("elapsed hours") << "[h]:mm" << int(NumberFormatKind::Elapsed);
        QTest::newRow("elapsed hours, two digits") << "[hh]:mm:ss" << int(NumberFormatKind::Elapsed);
        QTest::newRow("elapsed minutes") << "[mm]:ss" << int(NumberFormatKind::Elapsed);
        QTest::newRow("elapsed seconds") << "[ss]" << int(NumberFormatKind::Elapsed);
        QTest::newRow("coloured elapsed hours") << "[Red][h]:mm" << int(NumberFormatKind::Elapsed);
        QTest::newRow("coloured number") << "[Red]0.00;[Blue]-0.00" << int(NumberFormatKind::Number);
        // Colour names hold h, d, m and s; none is a date or time code.
        QTest::newRow("white number") << "[White]0.00" << int(NumberFormatKind::Number);
        QTest::newRow("magenta number") << "[Magenta]#,##0" << int(NumberFormatKind::Number);
        QTest::newRow("numbered colour") << "[Color10]0.0" << int(NumberFormatKind::Number);
        QTest::newRow("coloured general") << "[Green]General" << int(NumberFormatKind::Number);
        // A condition in brackets is no date code either.
        QTest::newRow("condition") << "[>=100][Red]0;[Blue]0" << int(NumberFormatKind::Number);
        QTest::newRow("currency locale") << "[$¥-804]#,##0.00" << int(NumberFormatKind::Number);
        // A locale in brackets before the year code still leaves a date.
        QTest::newRow("locale before a date") << "[$-804]yyyy\"年\"m\"月\"" << int(NumberFormatKind::Date);
        // Letters in quotes or after a backslash are text, not date or time codes.
        QTest::newRow("quoted hours") << "0.0\" hours\"" << int(NumberFormatKind::Number);
        QTest::newRow("quoted days") << "0\"d\"" << int(NumberFormatKind::Number);
        QTest::newRow("escaped h") << "0.00\\h" << int(NumberFormatKind::Number);
        QTest::newRow("escaped s after a fill") << "* #,##0\\s" << int(NumberFormatKind::Number);
    }
    void formatKinds()
    {
        QFETCH(QString, code);
        QFETCH(int, kind);
        QCOMPARE(int(formatCodeKind(code)), kind);
    }

    // A span in an elapsed-time format keeps its whole days in its first
    // field; the fields after it show what is left, in the format's own
    // separators and text.
    void elapsedTimes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("days");
        QTest::addColumn<QString>("text");
        // 1.5 days × 24 = 36 hours, all in the first field.
        QTest::newRow("a day and a half in hours") << "[h]:mm:ss" << 1.5 << "36:00:00";
        QTest::newRow("100 hours, coloured, without seconds") << "[Red][h]:mm" << 100.0 / 24 << "100:00";
        // 90 seconds give 0 hours, 1 minute and 30 seconds.
        QTest::newRow("under an hour") << "[h]:mm:ss" << 90.0 / 86400 << "0:01:30";
        QTest::newRow("two-digit hours") << "[hh]:mm" << 0.25 << "06:00";
        // 3,630 seconds are 60 minutes and 30 seconds, the minutes field holding all of them.
        QTest::newRow("minutes") << "[mm]:ss" << (3600.0 + 30) / 86400 << "60:30";
        // One day is 86,400 seconds.
        QTest::newRow("seconds") << "[ss]" << 1.0 << "86400";
        // A quarter second past 36 hours shows as .25.
        QTest::newRow("hundredths of a second") << "[h]:mm:ss.00" << 1.5 + 0.25 / 86400 << "36:00:00.25";
        // 0.4 s short of a day rounds at the seconds shown and carries up to 24:00:00.
        QTest::newRow("rounded to the second shown") << "[h]:mm:ss" << 1.0 - 0.4 / 86400 << "24:00:00";
        QTest::newRow("quoted text") << "[h]\"小时\"mm\"分\"" << 1.5 << "36小时00分";
        QTest::newRow("escaped text") << "[h]\\h mm\\m" << 1.5 << "36h 00m";
        // The sign goes in front of the whole span.
        QTest::newRow("negative span") << "[h]:mm" << -1.5 << "-36:00";
        QTest::newRow("nothing") << "[h]:mm:ss" << 0.0 << "0:00:00";
        // A span too large to show is written as a number.
        QTest::newRow("past any span") << "[h]:mm" << 1e300 << "1e+300";
    }
    void elapsedTimes()
    {
        QFETCH(QString, code);
        QFETCH(double, days);
        QFETCH(QString, text);
        QCOMPARE(elapsedTimeText(days, code), text);
    }

    // A number cell reads as the text the sheet shows it in its format, from
    // an .xlsx and an .xls alike, in either date system: dates before March
    // 1900, elapsed times, numbers in colours or under conditions.
    void cellsReadAsTheSheetShows_data()
    {
        QTest::addColumn<bool>("xls");
        QTest::addColumn<bool>("from1904");
        QTest::addColumn<QString>("code");   // "" for the built-in format
        QTest::addColumn<int>("builtIn");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        struct Case {
            const char *name;
            bool from1904;
            const char *code;
            int builtIn;
            double value;
            const char *text;
        };
        const Case cases[] = {
            {"1900: serial 1", false, "yyyy-mm-dd", 0, 1, "1900-01-01"},
            {"1900: serial 59", false, "yyyy-mm-dd", 0, 59, "1900-02-28"},
            {"1900: serial 59 at noon", false, "yyyy-mm-dd hh:mm:ss", 0, 59.5, "1900-02-28 12:00:00"},
            {"1900: serial 60", false, "", 14, 60, "1900-02-29"},
            {"1900: serial 61", false, "", 14, 61, "1900-03-01"},
            {"1900: a day of 2024", false, "", 14, 45426, "2024-05-14"},
            {"1900: a time of a day past the first", false, "h:mm:ss", 0, 1.5, "12:00:00"},
            {"1900: elapsed hours", false, "[h]:mm:ss", 0, 1.5, "36:00:00"},
            {"1900: built-in elapsed hours", false, "", 46, 1.5, "36:00:00"},
            {"1900: coloured elapsed hours", false, "[Red][h]:mm", 0, 100.0 / 24, "100:00"},
            {"1900: elapsed minutes", false, "[mm]:ss", 0, 3630.0 / 86400, "60:30"},
            {"1900: elapsed hours in words", false, "[h]\"小时\"mm\"分\"", 0, 1.5, "36小时00分"},
            {"1900: a white number", false, "[White]0.00", 0, 45.5, "45.5"},
            {"1900: a number in colours by sign", false, "[Blue]#,##0.00;[Red]-#,##0.00", 0, 45.5, "45.5"},
            {"1900: a number under a condition", false, "[>=100][Red]0;0", 0, 45.5, "45.5"},
            {"1900: an escaped h", false, "0.00\\h", 0, 45.5, "45.5"},
            {"1900: quoted hours", false, "0.0\" hours\"", 0, 45.5, "45.5"},
            {"1904: a day of 2028", true, "yyyy-mm-dd", 0, 45426, "2028-05-15"},
            {"1904: built-in date", true, "", 14, 1, "1904-01-02"},
            {"1904: serial 59", true, "", 14, 59, "1904-02-29"},
            {"1904: serial 60", true, "", 14, 60, "1904-03-01"},
            {"1904: a day and a time", true, "yyyy-mm-dd hh:mm", 0, 1.25, "1904-01-02 06:00:00"},
            {"1904: time of day", true, "", 21, 0.75, "18:00:00"},
            {"1904: elapsed hours", true, "[h]:mm:ss", 0, 1.5, "36:00:00"},
            {"1904: a white number", true, "[White]0.00", 0, 45.5, "45.5"},
        };
        // Every case is added twice, once for each file kind, and the row name says which.
        for (const bool xls : {false, true})
            for (const Case &c : cases)
                QTest::addRow("%s, %s", xls ? "xls" : "xlsx", c.name)
                    << xls << c.from1904 << QString::fromUtf8(c.code) << c.builtIn << c.value << QString::fromUtf8(c.text);
    }
    void cellsReadAsTheSheetShows()
    {
        QFETCH(bool, xls);
        QFETCH(bool, from1904);
        QFETCH(QString, code);
        QFETCH(int, builtIn);
        QFETCH(double, value);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(xls ? QStringLiteral("格式.xls") : QStringLiteral("格式.xlsx"));
        const QList<testing::FormattedNumber> cells = {{value, code, builtIn}};
        // The .xls stream and the .xlsx parts are built by helpers from the same cases and date
        // system.
        if (xls)
            QVERIFY(testing::writeFile(path, testing::largeXlsOfStream(testing::xlsFormattedNumbersStream(cells, from1904))));
        else
            QVERIFY(testing::writeXlsx(path, testing::xlsxFormattedNumbers(cells, from1904)));
        SheetData d;
        QCOMPARE(readSheet(path, QStringLiteral("Sheet1"), 1, 1, &d), int(NoError));
        QCOMPARE(d.text(1, 1), text);
        // A number format's cell stays a number, every digit kept.
        if (formatCodeKind(code) == NumberFormatKind::Number && builtInFormatKind(builtIn) == NumberFormatKind::Number) {
            // Only a plain number format, both as the code and as the built-in, keeps the cell a
            // number whose stored value comes back exactly.
            QVERIFY(d.isNumber(1, 1));
            QCOMPARE(d.number(1, 1), value);
        }
    }

    // A workbook an outside program saved in the 1904 date system reads its
    // dates as that program shows them.
    void outsideWorkbookIn1904System()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("1904.xlsx"));
        const QByteArray ok = runPython(QStringLiteral(R"(
import sys, datetime, openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904
wb = openpyxl.Workbook()
wb.epoch = CALENDAR_MAC_1904
ws = wb.active
ws.append([datetime.date(2028, 5, 15), datetime.datetime(1904, 2, 29, 9, 30), datetime.time(18, 0)])
wb.save(sys.argv[1])
print(openpyxl.load_workbook(sys.argv[1]).active['A1'].value.date())
)"), {path});
        // openpyxl itself reads A1 back as 2028-05-15, which shows it wrote the file in the 1904
        // system.
        QCOMPARE(ok.trimmed(), QByteArray("2028-05-15"));
        SheetData d;
        // openpyxl names the sheet of a new workbook Sheet.
        QCOMPARE(readSheet(path, QStringLiteral("Sheet"), 1, 1, &d), int(NoError));
        QCOMPARE(d.text(1, 1), QStringLiteral("2028-05-15"));
        // 29 February 1904 exists and reads as itself.
        QCOMPARE(d.text(1, 2), QStringLiteral("1904-02-29 09:30:00"));
        QCOMPARE(d.text(1, 3), QStringLiteral("18:00:00"));
    }

    // Damaged and crafted packages give an error number, never a crash.
    void craftedWorkbooks_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("namesError");
        QTest::addColumn<int>("sheetError");
        // A relationship that climbs above the package root, plainly or by an absolute target,
        // gives NotAWorkbook for both reads.
        QTest::newRow("relationship above the root") << "transfer_crafted_climb.xlsx" << int(NotAWorkbook) << int(NotAWorkbook);
        QTest::newRow("absolute target above the root") << "transfer_crafted_absolute.xlsx" << int(NotAWorkbook) << int(NotAWorkbook);
        QTest::newRow("broken workbook part") << "transfer_crafted_badxml.xlsx" << int(NotAWorkbook) << int(NotAWorkbook);
        // The sheet list still reads when a sheet's part is gone, but reading that sheet fails.
        QTest::newRow("sheet part missing") << "transfer_crafted_nopart.xlsx" << int(NoError) << int(NotAWorkbook);
        QTest::newRow("zip cut short") << "transfer_crafted_truncated.xlsx" << int(NotAWorkbook) << int(NotAWorkbook);
        // Cells with out-of-range addresses still read without error.
        QTest::newRow("cells out of range") << "transfer_crafted_cells.xlsx" << int(NoError) << int(NoError);
    }
    void craftedWorkbooks()
    {
        QFETCH(QString, file);
        QFETCH(int, namesError);
        QFETCH(int, sheetError);
        const QString path = QStringLiteral(TRANSFER_DATA_DIR "/") + file;
        QVERIFY(QFile::exists(path));
        QStringList names;
        QCOMPARE(readSheetNames(path, &names), namesError);
        SheetData d;
        QCOMPARE(readSheet(path, QStringLiteral("名单"), 1, 100, &d), sheetError);
        if (sheetError == NoError) {
            QCOMPARE(d.text(1, 1), QStringLiteral("甲"));
            // B1 has nothing to read, so its text is empty.
            QCOMPARE(d.text(1, 2), QString());
            QCOMPARE(d.text(1, 4), QStringLiteral("3"));
            // The unreadable mark tells this cell apart from an empty one.
            QVERIFY(d.isUnreadable(2, 2));   // a formula saved without its result
            // The last column stays within 16,384 whatever addresses the file gives.
            QVERIFY(d.lastColumn() <= 16384);
        }
    }

    // Formula cells of an old workbook give the result the file stores; one
    // whose result is not there is marked, not read as empty.
    // A formula whose result is a text reads as that text (its STRING
    // record), not as the number the result bytes would make.
    void xlsTextFormulaResult_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wide");
        QTest::newRow("=\"ab\"&\"cd\", 8-bit characters") << "abcd" << false;
        QTest::newRow("16-bit characters") << "甲乙丙" << true;
        QTest::newRow("empty text") << "" << false;
    }

    void xlsTextFormulaResult()
    {
        QFETCH(QString, text);
        QFETCH(bool, wide);
        // ="ab"&"cd": two string tokens (0x17) and the concatenation (0x08).
        const QByteArray tokens = QByteArray("\x17\x02\x00" "ab" "\x17\x02\x00" "cd" "\x08", 11);
        // The formula at 0-based (1, 2) is C2, read at (2, 3); its STRING record follows it, then
        // the A3 cell.
        const QByteArray cells = textFormula(1, 2, tokens) + biffRecord(0x0207, biffString(text, wide))
            + biffRecord(0x0203, le16(2) + le16(0) + le16(0) + QByteArray::fromHex("0000000000005E40"));   // A3: 120
        const QByteArray file = handMadeXls(cells);
        QVERIFY(!file.isEmpty());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("公式.xls"));
        QVERIFY(testing::writeFile(path, file));
        SheetData d;
        QCOMPARE(readSheet(path, QStringLiteral("Sheet1"), 1, 5, &d), int(NoError));
        QCOMPARE(d.text(2, 3), text);
        // The cell is text, neither a number nor unreadable, even when the text is empty.
        QVERIFY(!d.isNumber(2, 3));
        QVERIFY(!d.isUnreadable(2, 3));
        // A3, after the STRING record, still reads, so the reader keeps its place after taking the
        // text.
        QCOMPARE(d.text(3, 1), QStringLiteral("120"));
    }

    void xlsFormulaResults()
    {
        const QString path = QStringLiteral(TRANSFER_DATA_DIR "/transfer_formulas.xls");
        SheetData d;
        QCOMPARE(readSheet(path, QStringLiteral("数据"), 1, 10, &d), int(NoError));
        QCOMPARE(d.text(2, 1), QStringLiteral("5"));
        QVERIFY(d.isNumber(2, 1));
        QCOMPARE(d.text(2, 2), QStringLiteral("甲乙"));
        QCOMPARE(d.text(2, 3), QStringLiteral("False"));
        QCOMPARE(d.text(2, 4), QStringLiteral("#DIV/0!"));
        QVERIFY(d.isUnreadable(2, 5));
        QCOMPARE(d.text(2, 5), QString());
        QCOMPARE(d.text(2, 6), QStringLiteral("2009-10-01"));
        // unreadableCells lists E2 alone, as (row, column).
        QCOMPARE(d.unreadableCells(), (QList<QPair<int, int>>{{2, 5}}));
        // A band of rows without formulas marks nothing.
        QCOMPARE(readSheet(path, QStringLiteral("数据"), 3, 5, &d), int(NoError));
        // The marks belong to each read: a band without formulas has none, and row 2 of the first
        // read is gone.
        QVERIFY(d.unreadableCells().isEmpty());
        QVERIFY(!d.hasCell(2, 1));
    }

    // The same cell reads the same from .xlsx and .xls: numbers keep every
    // stored digit, early dates and times of day agree.
    void sameReadingFromEveryWorkbook()
    {
        QTemporaryDir dir;
        const QString xlsx = dir.filePath(QStringLiteral("同样.xlsx"));
        // openpyxl computes no formula results, so E2 is saved without one, and the check below
        // expects both files to mark it unreadable.
        const QByteArray ok = runPython(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = '数据'
ws['A1'] = '甲'; ws['B1'] = 2; ws['C1'] = 3
ws['E2'] = '=A1&"丙"'
ws['A3'] = 1234567.123456789
ws['B3'] = 0.5; ws['B3'].number_format = '0%'
for col, serial in zip('ABCD', [1, 59, 61, 62]):
    ws[col + '4'] = serial; ws[col + '4'].number_format = 'yyyy-mm-dd'
ws['A5'] = 0.3541666666666667; ws['A5'].number_format = 'hh:mm:ss'
ws['B5'] = 40087.3541666666666667; ws['B5'].number_format = 'yyyy-mm-dd hh:mm:ss'
wb.save(sys.argv[1])
print('ok')
)"), {xlsx});
        QCOMPARE(ok.trimmed(), QByteArray("ok"));
        SheetData fromXlsx, fromXls;
        QCOMPARE(readSheet(xlsx, QStringLiteral("数据"), 1, 5, &fromXlsx), int(NoError));
        QCOMPARE(readSheet(QStringLiteral(TRANSFER_DATA_DIR "/transfer_formulas.xls"), QStringLiteral("数据"), 1, 5, &fromXls),
                 int(NoError));
        // The ten cells compared, as (row, column): texts, numbers, a percentage, early dates and
        // times.
        const QList<QPair<int, int>> cells = {{1, 1}, {1, 2}, {3, 1}, {3, 2}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {5, 1}, {5, 2}};
        for (const auto &c : cells) {
            QCOMPARE(fromXls.text(c.first, c.second), fromXlsx.text(c.first, c.second));
            QCOMPARE(fromXls.isNumber(c.first, c.second), fromXlsx.isNumber(c.first, c.second));
            // The stored numbers must agree as well, not only the texts.
            QCOMPARE(fromXls.number(c.first, c.second), fromXlsx.number(c.first, c.second));
        }
        // As the sheet shows them: the 1900 system counts a 29 February 1900.
        QCOMPARE(fromXls.text(4, 1), QStringLiteral("1900-01-01"));
        // Serial 59 is 1900-02-28 and serial 61 is 1900-03-01, the 29 February between them being
        // serial 60.
        QCOMPARE(fromXls.text(4, 2), QStringLiteral("1900-02-28"));
        QCOMPARE(fromXls.text(4, 3), QStringLiteral("1900-03-01"));
        QCOMPARE(fromXls.text(5, 1), QStringLiteral("08:30:00"));
        QCOMPARE(fromXls.text(5, 2), QStringLiteral("2009-10-01 08:30:00"));
        QCOMPARE(fromXls.number(3, 1), 1234567.123456789);
        QCOMPARE(fromXls.number(3, 2), 0.5);
        // Both readers mark the formula without a stored result.
        QVERIFY(fromXlsx.isUnreadable(2, 5));
        QVERIFY(fromXls.isUnreadable(2, 5));
    }

    // Text that looks like the file format's own escapes reads back as typed,
    // here and in another reader.
    void escapeLikeTextRoundTrips()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("escape.xlsx"));
        // Each text looks like an _xHHHH_ escape of the format, _xZZZZ_ not even a valid one, so
        // the writer must escape them for the text to come back as typed.
        const QStringList texts = {QStringLiteral("_x0041_"), QStringLiteral("a_x005F_b"), QStringLiteral("_x4E2D__x0041_"),
                                   QStringLiteral("_xZZZZ_"), QStringLiteral("前_x000D_后")};
        WorkbookWriter w;
        SheetBuilder &s = w.addSheet(QStringLiteral("S"));
        for (int i = 0; i < texts.size(); ++i)
            s.setText(i, 0, texts.at(i));
        QVERIFY(w.save(path));
        SheetData d;
        QCOMPARE(readSheet(path, QStringLiteral("S"), 1, 10, &d), int(NoError));
        // The reader gives back each text as typed, without turning any of it into another
        // character.
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(d.text(i + 1, 1), texts.at(i));
        const QByteArray out = runPython(QStringLiteral(R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([ws.cell(row=r, column=1).value for r in range(1, 6)]))
)"), {path});
        QJsonArray got = QJsonDocument::fromJson(out).array();
        // openpyxl must find all five cells.
        QCOMPARE(got.size(), texts.size());
        for (int i = 0; i < texts.size(); ++i) {
            // openpyxl drops every "x005F_" instead of decoding the escape, so
            // an escaped escape is beyond it; spreadsheet programs decode it.
            if (texts.at(i).contains(QLatin1String("_x005F_")))
                continue;
            // Every text without an escaped escape reads the same in openpyxl.
            QCOMPARE(got.at(i).toString(), texts.at(i));
        }
    }
};

// QTEST_GUILESS_MAIN runs each slot, and each row of its _data slot, under a QCoreApplication with
// no window system.
QTEST_GUILESS_MAIN(TestWorkbook)
#include "tst_workbook.moc"
