// The CSV reader and the column-spec rules the imports share.
#include "common/csv.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace mosvel;
using platform::sql::ColumnKind;

// Tests the CSV reader and the shared column-spec helpers with Qt's data-driven tests: each slot
// named X_data builds named rows of input and expected output, and slot X runs once per row and
// checks one library call. File cases write their bytes with writeFile into a QTemporaryDir, open
// a CsvLineReader, read with readLine until atEnd, and hand each non-empty line to
// AssembleCsvRecord. Refusals are read back through failed() and problem(), and their line and
// field numbers and message text are compared. The last slots cover column letters, map-item
// cleanup, spec evaluation, value conversion and the quoting of written fields. The metatype
// declaration is what lets ColumnKind be a QTest column in convert_data.
Q_DECLARE_METATYPE(platform::sql::ColumnKind)

namespace {
// Writes the bytes to a file of the folder and returns its path ("" on failure).
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    // A short write counts as failure too; callers QVERIFY the path is non-empty, so a failed
    // write stops the row instead of testing a missing or truncated file.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}
} // namespace

// QTest runs each private slot as one test function, once per row when a matching _data slot
// exists.
class TestCsv : public QObject {
    Q_OBJECT
private slots:
    // A quote switches quoting wherever it appears, even mid-field, and a doubled quote gives one
    // literal quote both inside and outside quotes.
    void parseCsvLine_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("plain fields") << "a,b,c" << true << QStringList{"a", "b", "c"};
        QTest::newRow("empty fields") << ",x," << true << QStringList{"", "x", ""};
        QTest::newRow("quoted comma") << "\"a,b\",c" << true << QStringList{"a,b", "c"};
        QTest::newRow("doubled quote inside") << "\"say \"\"hi\"\"\",2" << true << QStringList{"say \"hi\"", "2"};
        QTest::newRow("quoted field ending in a quote") << "\"a\"\"\"" << true << QStringList{"a\""};
        // Traced: the first quote opens, the doubled quote gives a quote, then abc, another
        // doubled quote, and the last quote closes, so the field is "abc" with its quotes.
        QTest::newRow("three quotes around") << "\"\"\"abc\"\"\"" << true << QStringList{"\"abc\""};
        QTest::newRow("empty quoted field") << "a,\"\",b" << true << QStringList{"a", "", "b"};
        // Four quotes: open, one doubled quote giving a quote, close, so the field is a single
        // quote character.
        QTest::newRow("quoted single quote") << "\"\"\"\"" << true << QStringList{"\""};
        // The quote opened after x runs over the comma and closes before w, so the first field is
        // xy,zw and only v follows.
        QTest::newRow("quote starting mid-field") << "x\"y,z\"w,v" << true << QStringList{"xy,zw", "v"};
        QTest::newRow("doubled quote mid-field") << "ab\"\"c" << true << QStringList{"ab\"c"};
        // A quote left open makes complete false, so the record has to go on into further lines;
        // these rows carry an empty list that is never compared.
        QTest::newRow("open quote: record goes on") << "\"a,b" << false << QStringList{};
        QTest::newRow("quoted line break") << "\"a\r\nb\",c" << true << QStringList{"a\r\nb", "c"};
        QTest::newRow("marker characters kept") << "ζζ,ξ,\"ζ,ξ\"" << true << QStringList{"ζζ", "ξ", "ζ,ξ"};
        // Empty text is incomplete as well; every reading loop in this file skips empty lines
        // before assembling a record.
        QTest::newRow("empty text") << "" << false << QStringList{};
    }
    void parseCsvLine()
    {
        QFETCH(QString, record);
        QFETCH(bool, complete);
        QFETCH(QStringList, fields);
        // ParseCsvLine works on text already in memory, with no reader behind it.
        const ParsedCsvRecord r = ParseCsvLine(record);
        QCOMPARE(r.complete, complete);
        if (complete)
            QCOMPARE(r.fields, fields);
    }

    void fileRecords_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QStringList>>("records");
        using R = QList<QStringList>;
        QTest::newRow("CR LF") << QByteArray("a,b\r\nc,d\r\n") << R{{"a", "b"}, {"c", "d"}};
        QTest::newRow("LF") << QByteArray("a,b\nc,d\n") << R{{"a", "b"}, {"c", "d"}};
        QTest::newRow("CR") << QByteArray("a,b\rc,d") << R{{"a", "b"}, {"c", "d"}};
        // CR LF, a lone LF and a lone CR each end one line; the empty line between a and b yields
        // no record.
        QTest::newRow("mixed, empty line skipped") << QByteArray("a\r\n\nb\rc") << R{{"a"}, {"b"}, {"c"}};
        // A quoted line break comes back as CR LF whatever the file used, here a lone LF.
        QTest::newRow("quoted line break") << QByteArray("\"x\ny\",z\nw") << R{{"x\r\ny", "z"}, {"w"}};
        // A file that ends with a quote still open keeps its text as the last record instead of
        // dropping it.
        QTest::newRow("ends inside a quote") << QByteArray("a,\"open\nrest") << R{{"a", "open\r\nrest"}};
        // Rows without a byte-order mark mix UTF-8 and GBK-family bytes, so the reader has to tell
        // the encodings apart from the content.
        QTest::newRow("GBK text") << QByteArray("\xd5\xc5\xc8\xfd,\xb9\xfb") << R{{"张三", "果"}};
        QTest::newRow("GBK-only characters") << QByteArray("\x88\xd2\x86\xb4") << R{{"堃喆"}};
        QTest::newRow("UTF-8 with byte-order mark") << QByteArray("\xEF\xBB\xBF\xe5\xbc\xa0,1") << R{{"张", "1"}};
        QTest::newRow("UTF-8 without byte-order mark") << QByteArray("\xe5\xbc\xa0\xe4\xb8\x89,\xf0\x9f\x98\x80\r\n\xea\xb9\x80")
                                                   << R{{"张三", "😀"}, {"김"}};
        // The explicit length keeps the zero bytes of the UTF-16 data, which a plain C string
        // would cut off.
        QTest::newRow("UTF-16 with byte-order mark") << QByteArray("\xFF\xFE\x20\x5F\x2C\x00\x31\x00", 8) << R{{"张", "1"}};
        QTest::newRow("GB18030 four-byte character") << QByteArray("\xd5\xc5,\x94\x39\xfc\x36") << R{{"张", "😀"}};
    }
    void fileRecords()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QStringList>, records);
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("t.csv"), bytes);
        QVERIFY(!path.isEmpty());
        CsvLineReader reader;
        QVERIFY(reader.open(path));
        QList<QStringList> got;
        // Only the first line of each record is read here; records with quoted line breaks still
        // come out whole, so AssembleCsvRecord reads the further lines from the reader it is
        // given.
        while (!reader.atEnd()) {
            const QString line = reader.readLine();
            if (!line.isEmpty())
                got << AssembleCsvRecord(line, reader);
        }
        QCOMPARE(got, records);
    }

    // A file is judged not to be text from its bytes, whatever its name: a picture header, a
    // program header, control characters or random bytes.
    void notText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("text");
        QByteArray png = QByteArray::fromHex("89504E470D0A1A0A0000000D49484452000000100000001008060000001FF3FF61");
        QTest::newRow("picture") << png << false;
        // The length is given because the header holds zero bytes.
        QTest::newRow("program") << QByteArray("\x7F" "ELF\x02\x01\x01\x00\x00\x00", 10) << false;
        // The 200 control bytes come after a valid first line, so the verdict cannot rest on the
        // first line alone.
        QByteArray controls(200, '\x01');
        QTest::newRow("control characters") << QByteArray("a,b\r\n") + controls << false;
        QTest::newRow("GBK text") << QByteArray("\xd5\xc5\xc8\xfd,1\r\n") << true;
        // After a UTF-16 mark the bytes are judged as text too: random ones
        // make unassigned, private-use and unpaired surrogate characters.
        QByteArray noise(200 * 1024, '\0');
        // A fixed seed gives the same noise on every run, so a failure can be repeated.
        QRandomGenerator random(51);
        for (char &b : noise)
            b = char(random.bounded(256));
        // The replacement is two bytes like what it replaces, so size and byte alignment stay; as
        // ab has no zero byte, no new pair of zeros can form.
        noise.replace(QByteArray(2, '\0'), "ab");   // no NUL character: the other checks must catch it
        // All four rows use the same noise, so only the claimed encoding differs; the UTF-8 mark
        // row shows a mark alone does not make bytes text.
        QTest::newRow("random bytes after a UTF-16LE mark") << "\xFF\xFE" + noise << false;
        QTest::newRow("random bytes after a UTF-16BE mark") << "\xFE\xFF" + noise << false;
        QTest::newRow("random bytes after a UTF-8 mark") << "\xEF\xBB\xBF" + noise << false;
        QTest::newRow("random bytes") << noise << false;
        // The text mixes CJK, digits, CR LF and one character outside the BMP, which QString holds
        // as a surrogate pair; writing each QChar writes each 16-bit unit, so the pair stays valid
        // UTF-16.
        const QString chinese = QStringLiteral("张三,13800001111,备注\r\n李四,\U0001F600,\r\n");
        QByteArray le("\xFF\xFE"), be("\xFE\xFF");
        for (QChar c : chinese) {
            // Little-endian puts the low byte first, big-endian the high byte first.
            le += char(c.unicode() & 0xFF) + QByteArray(1, char(c.unicode() >> 8));
            be += char(c.unicode() >> 8) + QByteArray(1, char(c.unicode() & 0xFF));
        }
        QTest::newRow("UTF-16LE text") << le << true;
        QTest::newRow("UTF-16BE text") << be << true;
        // An empty file counts as text and opens.
        QTest::newRow("empty file") << QByteArray() << true;
    }
    void notText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, text);
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("t.csv"), bytes);
        QVERIFY(!path.isEmpty());
        const CsvFileKind kind = DetectCsvFile(path);
        // readable only says the file could be read; text is the separate verdict.
        QVERIFY(kind.readable);
        QCOMPARE(kind.text, text);
        CsvLineReader reader;
        // open() must agree with DetectCsvFile, so the reader itself refuses files that are not
        // text.
        QCOMPARE(reader.open(path), text);
        // A missing path is the case where readable is false.
        QVERIFY(!DetectCsvFile(dir.filePath("missing.csv")).readable);
    }

    // Files the reader refuses part-way, with the line (and field) named.
    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("field");
        const QByteArray head("a,b\r\n");
        QTest::newRow("field over the limit") << head + "x," + QByteArray(kCsvFieldLimit + 1, 'y') + "\r\n"
                                              << int(CsvProblem::FieldTooLong) << 2 << 2;
        // A field of exactly kCsvFieldLimit characters is read, so the limit is inclusive; the
        // next line's single field is one over.
        QTest::newRow("field at the limit is read, the next is not")
            << QByteArray(kCsvFieldLimit, 'y') + "\r\n" + QByteArray(kCsvFieldLimit + 1, 'y')
            << int(CsvProblem::FieldTooLong) << 2 << 1;
        // A line with no end is refused by its length instead of being read to the end of the
        // file.
        QTest::newRow("line without end over the limit") << head + QByteArray(kCsvRecordLimit + 10, 'z')
                                                          << int(CsvProblem::RecordTooLong) << 2 << 0;
        // Each quoted field holds an LF, so the record runs over six lines; each line stays under
        // the limit, but the record summed over its lines does not.
        QByteArray quoted;
        for (int i = 0; i < 5; ++i)
            quoted += (i ? "," : "") + ('"' + QByteArray(900000, 'q') + "\n" + QByteArray(10, 'q') + '"');
        QTest::newRow("quoted record over many lines") << head + quoted + "\r\n"
                                                        << int(CsvProblem::RecordTooLong) << 2 << 0;
        // The line end comes in the chunk that takes the line past the limit.
        QByteArray oneLine;
        // Five fields of 900 KiB plus their quotes pass the limit within one line; the head after
        // it leaves more file to read past the refusal.
        for (int i = 0; i < 5; ++i)
            oneLine += (i ? "," : "") + ('"' + QByteArray(900 * 1024, 'q') + '"');
        QTest::newRow("five quoted fields on one line") << head + oneLine + "\r\n" + head
                                                         << int(CsvProblem::RecordTooLong) << 2 << 0;
        // chopped(1) drops the last field's closing quote, so that field runs over the CR LF and
        // closes on the next line with q".
        QTest::newRow("five quoted fields, the last going on over a line end")
            << head + oneLine.chopped(1) + "\r\nq\"\r\n" << int(CsvProblem::RecordTooLong) << 2 << 0;
        // With no line end after it, the over-long line is the end of the file and is still
        // refused.
        QTest::newRow("the long line is the file's last, without a line end")
            << head + oneLine << int(CsvProblem::RecordTooLong) << 2 << 0;
        QTest::newRow("NUL far past the start") << head.repeated(20000) + QByteArray("c,d\0e\r\n", 7)
                                                 << int(CsvProblem::NulCharacter) << 20001 << 2;
        QTest::newRow("bytes no GB18030 character")
            << QByteArray("\xd5\xc5,ok\r\n\xb9\xfb,1,x\xff\xfey\r\n") << int(CsvProblem::BadBytes) << 2 << 3;
        // A surrogate without its partner is no character: refused where it stands.
        QByteArray utf16("\xFF\xFE");
        const QString good = QStringLiteral("张三,1\r\n").repeated(300) + QStringLiteral("李四,x");
        for (QChar c : good)
            utf16 += char(c.unicode() & 0xFF) + QByteArray(1, char(c.unicode() >> 8));
        utf16 += QByteArray("\x00\xD8y\x00\r\x00\n\x00", 8);
        QTest::newRow("a lone surrogate in UTF-16") << utf16 << int(CsvProblem::BadBytes) << 301 << 2;
        QTest::newRow("bad bytes in a quoted line")
            << QByteArray("\xd5\xc5,\"a\r\nb\xff\"\r\n") << int(CsvProblem::BadBytes) << 1 << 2;
    }
    void refusedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        QFETCH(int, line);
        QFETCH(int, field);
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("t.csv"), bytes);
        QVERIFY(!path.isEmpty());
        CsvLineReader reader;
        QVERIFY(reader.open(path));
        // The loop has no failure check, so it ends only if atEnd turns true once the reader has
        // refused.
        QList<QStringList> got;
        while (!reader.atEnd()) {
            const QString text = reader.readLine();
            if (!text.isEmpty())
                got << AssembleCsvRecord(text, reader);
        }
        QVERIFY(reader.failed());
        QCOMPARE(int(reader.problem().kind), kind);
        QCOMPARE(reader.problem().line, line);
        QCOMPARE(reader.problem().field, field);
        // No record holds the refused text.
        for (const QStringList &record : got)
            for (const QString &f : record) {
                // No record gathered, before or after the refusal, may hold refused text: no field
                // over the limit, no NUL and no replacement character from a failed decode.
                QVERIFY(f.size() <= kCsvFieldLimit);
                QVERIFY(!f.contains(QChar(0)) && !f.contains(QChar(QChar::ReplacementCharacter)));
            }
        const QString message = CsvProblemMessage(reader.problem());
        // The message must name the same line, and the column when there is one, in the form the
        // refusalMessages rows show.
        QVERIFY2(message.contains(QStringLiteral("第%1行").arg(line)), qPrintable(message));
        if (field)
            QVERIFY2(message.contains(QStringLiteral("第%1列").arg(field)), qPrintable(message));
    }

    // Fixes the exact text for each problem kind; with field 0 the RecordTooLong message names
    // only the line.
    void refusalMessages()
    {
        QCOMPARE(CsvProblemMessage({CsvProblem::FieldTooLong, 7, 3}),
                 QStringLiteral("CSV文件第7行第3列的内容超过1048576个字符，文件可能已损坏，无法导入！"));
        QCOMPARE(CsvProblemMessage({CsvProblem::RecordTooLong, 2, 0}),
                 QStringLiteral("CSV文件第2行的记录超过4194304个字符，文件可能已损坏，无法导入！"));
        QCOMPARE(CsvProblemMessage({CsvProblem::BadBytes, 4, 1}),
                 QStringLiteral("CSV文件第4行第1列含有无法识别的字符编码，无法导入！请将文件另存为GBK或UTF-8编码后再试。"));
        QCOMPARE(CsvProblemMessage({CsvProblem::NulCharacter, 9, 2}),
                 QStringLiteral("CSV文件第9行第2列含有空字符（NUL），不是正常的文本，无法导入！"));
    }

    void linesAcrossChunks()
    {
        // A CR LF split over the reader's 1 MiB chunks still ends one line.
        QTemporaryDir dir;
        const QString path = dir.filePath("big.csv");
        // The first 1 MiB ends in CR and the LF is the first byte after it, so the reader must not
        // end one line at the CR and an empty one at the LF.
        QByteArray bytes(1 << 20, 'x');
        bytes[(1 << 20) - 1] = '\r';
        bytes += "\nnext\r\nlast";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        CsvLineReader reader;
        QVERIFY(reader.open(path));
        // The first line is the 1 MiB of x's less the CR; three lines counted in all shows the
        // split CR LF ended just one.
        QCOMPARE(reader.readLine().size(), (1 << 20) - 1);
        QCOMPARE(reader.readLine(), QStringLiteral("next"));
        QCOMPARE(reader.readLine(), QStringLiteral("last"));
        QVERIFY(reader.atEnd());
        QCOMPARE(reader.lineCount(), 3);
    }

    // The encoding is judged from the file's start (and from its first byte
    // that is not ASCII, wherever that comes); the rest is checked as it is
    // read, so bytes of another encoding further on refuse their record.
    void encodingFromTheStart_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // decided is DetectCsvFile's verdict on whether the file's start settled the encoding:
        // only-ASCII starts leave it false, UTF-8 or GBK at the start make it true.
        QTest::addColumn<bool>("decided");
        QTest::addColumn<QStringList>("lastRecord");
        QTest::addColumn<int>("refusedLine");   // 0: read to the end
        // 10,000 lines of 18 bytes put the first byte that is not ASCII 180,000 bytes in, and
        // UTF-8 or GBK there must still decode.
        const QByteArray ascii = QByteArray("name,13800138000\r\n").repeated(10000);   // 180 KB
        QTest::newRow("UTF-8 after 180 KB of ASCII") << ascii + "\xe5\xbc\xa0\xe4\xb8\x89,\xe5\x8c\x97\r\n"
                                                     << false << QStringList{"张三", "北"} << 0;
        QTest::newRow("GBK after 180 KB of ASCII") << ascii + "\xd5\xc5\xc8\xfd,\xb1\xb1\r\n" << false
                                                   << QStringList{"张三", "北"} << 0;
        QTest::newRow("GBK-only characters after ASCII") << ascii + "\x88\xd2\x86\xb4\r\n" << false
                                                         << QStringList{"堃喆"} << 0;
        const QByteArray utf8 = QByteArray("\xe5\xbc\xa0\xe4\xb8\x89,1\r\n").repeated(10000);   // 100 KB
        QTest::newRow("UTF-8 all through") << utf8 << true << QStringList{"张三", "1"} << 0;
        QTest::newRow("UTF-8 start, GBK bytes far on") << utf8 + "\xd5\xc5\xc8\xfd,2\r\n" << true << QStringList{}
                                                       << 10001;
        // 30,000 lines of 8 bytes, 240,000 bytes, all in GBK from the first byte.
        QTest::newRow("GBK all through") << QByteArray("\xd5\xc5\xc8\xfd,1\r\n").repeated(30000) << true
                                         << QStringList{"张三", "1"} << 0;
    }
    void encodingFromTheStart()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, decided);
        QFETCH(QStringList, lastRecord);
        QFETCH(int, refusedLine);
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("t.csv"), bytes);
        QVERIFY(!path.isEmpty());
        QCOMPARE(DetectCsvFile(path).decided, decided);
        CsvLineReader reader;
        QVERIFY(reader.open(path));
        QStringList last;
        int records = 0;
        while (!reader.atEnd()) {
            const QString line = reader.readLine();
            if (line.isEmpty())
                continue;
            const QStringList record = AssembleCsvRecord(line, reader);
            // Stops at the first refusal, so records counts only the records read before it.
            if (reader.failed())
                break;
            ++records;
            last = record;
        }
        if (refusedLine) {
            QVERIFY(reader.failed());
            QCOMPARE(int(reader.problem().kind), int(CsvProblem::BadBytes));
            QCOMPARE(reader.problem().line, refusedLine);
            QCOMPARE(records, refusedLine - 1);   // what came before is read as it was written
        } else {
            QVERIFY(!reader.failed());
            QCOMPARE(last, lastRecord);
        }
    }

    // A reader that shows or maps a few columns keeps only those; the fields
    // after them are read through (quotes, line ends, limits and characters
    // still count) but never built.
    void fieldsPastTheKeptOnes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("keep");
        QTest::addColumn<QList<QStringList>>("records");
        QTest::addColumn<int>("problem");
        QTest::addColumn<int>("field");
        using R = QList<QStringList>;
        // 200,000 fields on one line, of which 3 are kept; in the next record the kept second
        // column still joins the CR LF inside its quotes.
        QTest::newRow("200,000 fields, 3 kept") << QByteArray("x,").repeated(200000) + "\r\na,\"b\r\nc\",d,e"
                                                << 3 << R{{"x", "x", "x"}, {"a", "b\r\nc", "d"}} << int(CsvProblem::None)
                                                << 0;
        // With one column kept, the quote opened in the third field still runs past CR LF, and the
        // doubled quote before e stays inside it; the quote after e closes, f ends the first
        // record and g makes the second.
        QTest::newRow("a quote opened past them runs over the line end")
            << QByteArray("a,b,\"c\r\nd,\"\"e\",f\r\ng") << 1 << R{{"a"}, {"g"}} << int(CsvProblem::None) << 0;
        // The field limit still holds for a field that is not kept: field 3 is named.
        QTest::newRow("a field over the limit past them is refused")
            << QByteArray("a,b,") + QByteArray(kCsvFieldLimit + 1, 'x') << 1 << R{} << int(CsvProblem::FieldTooLong) << 3;
        // Far enough on for the file to be taken as text.
        QTest::newRow("a NUL past them is refused") << QByteArray("a,b\r\n").repeated(20000) + QByteArray("a,b\0c", 5)
                                                    << 1 << R{} << int(CsvProblem::NulCharacter) << 2;
        // Bytes that form no character in the second field are refused with only the first kept.
        QTest::newRow("bytes no character past them are refused") << QByteArray("\xd5\xc5,\xff\xfe") << 1 << R{}
                                                                   << int(CsvProblem::BadBytes) << 2;
    }
    void fieldsPastTheKeptOnes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, keep);
        QFETCH(QList<QStringList>, records);
        QFETCH(int, problem);
        QFETCH(int, field);
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("t.csv"), bytes);
        CsvLineReader reader;
        QVERIFY(reader.open(path));
        QList<QStringList> got;
        while (!reader.atEnd()) {
            const QString line = reader.readLine();
            if (line.isEmpty())
                continue;
            const QStringList record = AssembleCsvRecord(line, reader, keep);
            // Only records read without failure are kept, and the list is compared only when no
            // problem is expected.
            if (!reader.failed())
                got << record;
        }
        if (problem == CsvProblem::None)
            QCOMPARE(got, records);
        QCOMPARE(int(reader.problem().kind), problem);
        QCOMPARE(reader.problem().field, field);
    }

    // The mapping dialog's sample: its rows and columns, nothing past them.
    void sampleReadsWhatItShows()
    {
        QTemporaryDir dir;
        // 19 lines of 200,000 fields, then a line the reader would refuse.
        const QByteArray wide = QByteArray("x,").repeated(199999) + "y\r\n";
        // Eighteen wide lines, one empty line, then one line a character past kCsvRecordLimit with
        // no line end.
        const QString path = writeFile(dir, QStringLiteral("t.csv"),
                                       wide.repeated(18) + "\r\n" + QByteArray(kCsvRecordLimit + 1, 'z'));
        // Asking for 19 rows of 59 columns stops before the over-long line, so no problem is
        // reported.
        const CsvSample sample = ReadCsvSample(path, 19, 59);
        QVERIFY(sample.opened);
        QCOMPARE(sample.rows.size(), 19);
        for (int j = 0; j < 18; ++j)
            QCOMPARE(sample.rows.at(j), QStringList(59, QStringLiteral("x")));
        // The empty line still counts as a sample row, one with no fields.
        QCOMPARE(sample.rows.at(18), QStringList());   // the empty line
        QCOMPARE(int(sample.problem.kind), int(CsvProblem::None));
        // One row more reaches the refused line.
        QCOMPARE(int(ReadCsvSample(path, 20, 59).problem.kind), int(CsvProblem::RecordTooLong));
        // A missing file gives opened false.
        QVERIFY(!ReadCsvSample(dir.filePath(QStringLiteral("missing.csv")), 19, 59).opened);
    }

    // The records after the reader's place are counted from the bytes as
    // the reader would read them.
    void countsTheRest_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("skip");       // records read before the count
        QTest::addColumn<int>("expected");
        // After the header, CR LF, LF and CR each end one record, and d with no line end is the
        // fourth.
        QTest::newRow("CR LF, LF and CR") << QByteArray("h\r\na\r\nb\nc\rd") << 1 << 4;
        // Only a and b count; empty lines, whichever line end they use, count as none.
        QTest::newRow("empty lines are none") << QByteArray("h\r\n\r\n\na\r\n\r\n\rb\r\n\r\n") << 1 << 2;
        // Three records: a...b with quoted line ends and c; d with e, a doubled quote, CR LF and f
        // inside its quotes; then g.
        QTest::newRow("quoted line ends stay in their record")
            << QByteArray("h\r\n\"a\r\n\r\nb\",c\r\nd,\"e\"\"\r\nf\"\r\ng") << 1 << 3;
        // With nothing skipped the header counts too: h and the record left open from a make 2.
        QTest::newRow("quote open at the end") << QByteArray("h\r\na,\"b\r\nc") << 0 << 2;
        QTest::newRow("GBK text") << QByteArray("\xd5\xc5\r\n\xc8\xfd,\"\xb1\xb1\r\n\xb1\xb1\"\r\n\xb9\xfb") << 1 << 2;
        // The over-long line is counted as one record, not refused, and the count goes on to a and
        // b.
        QTest::newRow("a line over the limit is one, the count goes on")
            << QByteArray("h\r\n") + QByteArray(kCsvRecordLimit + 10, 'x') + "\r\na\r\nb\r\n" << 1 << 3;
        // The header's 3 bytes plus the x's come to 3 MiB less one byte, so the CR is the last
        // byte of the third 1 MiB piece and its LF starts the fourth; the x line and the quoted a,
        // b record make 2.
        QByteArray chunked = "h\r\n" + QByteArray((3 << 20) - 4, 'x');
        chunked += "\r\n\r\n\"a\r\nb\"\r\n";   // a CR LF across the reader's 1 MiB pieces
        QTest::newRow("across the reader's pieces") << chunked << 1 << 2;
        QByteArray utf16le("\xFF\xFE"), utf16be("\xFE\xFF");
        // After the header, the record from 张 holds its quoted line ends up to 李, the empty line
        // is none, and the lone CR splits 四 from 四: three in all.
        for (QChar c : QStringLiteral("头\r\n张,\"三\r\n\r\n李\"\r\n\r\n四\r四")) {
            utf16le += char(c.unicode() & 0xFF) + QByteArray(1, char(c.unicode() >> 8));
            utf16be += char(c.unicode() >> 8) + QByteArray(1, char(c.unicode() & 0xFF));
        }
        QTest::newRow("UTF-16LE") << utf16le << 1 << 3;
        QTest::newRow("UTF-16BE") << utf16be << 1 << 3;
        QByteArray longUtf16("\xFF\xFE");
        // 300,000 lines of a and CR LF in UTF-16LE, 6 bytes each, about 1.8 MB; five are read
        // first, leaving 299,995.
        longUtf16 += QByteArray("a\0\r\0\n\0", 6).repeated(300000);   // the rest far past the reader's buffer
        QTest::newRow("UTF-16LE, 1.8 MB") << longUtf16 << 5 << 299995;
    }
    void countsTheRest()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, skip);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("t.csv"), bytes);
        CsvLineReader reader;
        QVERIFY(reader.open(path));
        // Empty lines are skipped so each pass reads exactly one record.
        for (int i = 0; i < skip; ++i) {
            QString line = reader.readLine();
            while (line.isEmpty() && !reader.atEnd())
                line = reader.readLine();
            AssembleCsvRecord(line, reader);
        }
        QCOMPARE(CountCsvRecords(reader), expected);
        // Counting also moves the reader to the end.
        QVERIFY(reader.atEnd());
    }

    // Letters are read without regard to case and with spaces trimmed; one or two letters name
    // columns 1 to 702, since AZ = 1 × 26 + 26 = 52 and ZZ = 26 × 26 + 26 = 702, while three
    // letters or CJK text name none.
    void columnLetters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::newRow("A") << "A" << 1;
        QTest::newRow("lower z") << "z" << 26;
        QTest::newRow("AA") << "AA" << 27;
        QTest::newRow("AZ") << "AZ" << 52;
        QTest::newRow("spaced ab") << " ab " << 28;
        QTest::newRow("ZZ") << "ZZ" << 702;
        QTest::newRow("ABC names none") << "ABC" << 0;
        // The text 1 gives column 1.
        QTest::newRow("digit is column 1") << "1" << 1;
        QTest::newRow("two CJK characters name none") << "中文" << 0;
    }
    void columnLetters()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        QCOMPARE(ColumnLettersToNumber(text), number);
    }

    // The reverse has no two-letter cap: 703 and up take three letters, and 0 gives an empty
    // string.
    void columnNumbers_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("letters");
        QTest::newRow("1") << 1 << "A";
        QTest::newRow("26") << 26 << "Z";
        QTest::newRow("27") << 27 << "AA";
        QTest::newRow("52") << 52 << "AZ";
        QTest::newRow("53") << 53 << "BA";
        // 59 = 2 × 26 + 7, so B then G.
        QTest::newRow("59") << 59 << "BG";
        QTest::newRow("256") << 256 << "IV";
        QTest::newRow("702") << 702 << "ZZ";
        QTest::newRow("703") << 703 << "AAA";
        // 16384 = 24 × 676 + 6 × 26 + 4, so X, F, D.
        QTest::newRow("16384") << 16384 << "XFD";
        QTest::newRow("0") << 0 << "";
    }
    void columnNumbers()
    {
        QFETCH(int, number);
        QFETCH(QString, letters);
        QCOMPARE(ColumnNumberToLetters(number), letters);
    }

    // CleanMapItems changes each string of the list in place; two equal items check that every
    // entry is cleaned, not only the first.
    void cleanMapItems_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("clean");
        // Full-width commas become plain ones and one comma is dropped from each end, so ，A， gives
        // A.
        QTest::newRow("full-width commas") << "，A，" << "A";
        // Curly quotes become straight ones, so a typed literal still reads as one.
        QTest::newRow("curly quotes") << "A,“地址：”,E" << "A,\"地址：\",E";
        // CR and LF are removed and spaces at either end trimmed, the space left before the final
        // LF included.
        QTest::newRow("line breaks and spaces") << "  B,\r\nD \n" << "B,D";
        // Only one comma goes from each end, so ,,A,, keeps ,A,.
        QTest::newRow("only one comma each end") << ",,A,," << ",A,";
        QTest::newRow("empty") << "" << "";
    }
    void cleanMapItems()
    {
        QFETCH(QString, typed);
        QFETCH(QString, clean);
        QStringList l{typed, typed};
        CleanMapItems(l);
        QCOMPARE(l, (QStringList{clean, clean}));
    }

    // A spec is a comma-separated list: a one- or two-letter item is replaced by that column's
    // field, a quoted item adds its text, and the parts are joined with nothing between.
    void evaluateSpec_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QStringList>("record");
        QTest::addColumn<QString>("value");
        QTest::newRow("two columns") << "A,B" << QStringList{"12", "34"} << "1234";
        QTest::newRow("literal between") << "A,\"-\",C" << QStringList{"x", "y", "z"} << "x-z";
        // D is column 4 of a three-field record, so it gives an empty value.
        QTest::newRow("column beyond the record") << "D" << QStringList{"x", "y", "z"} << "";
        QTest::newRow("literal alone") << "\"固定\"" << QStringList{} << "固定";
        QTest::newRow("slashes stay") << "A,\"//\",B" << QStringList{"1", "2"} << "1//2";
        // An item must start with the quote itself; with a space before it, it adds nothing.
        QTest::newRow("space before quote names none") << "A, \"x\"" << QStringList{"1"} << "1";
        QTest::newRow("empty item adds nothing") << "A,,B" << QStringList{"1", "2"} << "12";
        // An item of just two quotes adds nothing.
        QTest::newRow("two-character literal adds nothing") << "\"\",A" << QStringList{"1"} << "1";
        QTest::newRow("three letters add nothing") << "ABC,A" << QStringList{"1"} << "1";
        QTest::newRow("empty spec") << "" << QStringList{"1"} << "";
    }
    void evaluateSpec()
    {
        QFETCH(QString, spec);
        QFETCH(QStringList, record);
        QFETCH(QString, value);
        // The callback gets a 1-based column number, hence c - 1; QStringList::value returns an
        // empty string out of range.
        QCOMPARE(EvaluateColumnSpec(spec, [&record](int c) { return record.value(c - 1); }), value);
    }

    // Accepted and readable are separate results: no number is still accepted as 0.0 but not
    // readable, and an empty date is refused yet readable.
    void convert_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<ColumnKind>("kind");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("readable");   // false: the import names the cell
        const QDateTime oct1(QDate(2009, 10, 1), QTime(8, 30));
        QTest::newRow("number") << "1234" << ColumnKind::Integer << true << QVariant(qlonglong(1234)) << true;
        QTest::newRow("check mark is 1") << "√" << ColumnKind::Integer << true << QVariant(qlonglong(1)) << true;
        QTest::newRow("empty is 0") << "" << ColumnKind::Integer << true << QVariant(qlonglong(0)) << true;
        QTest::newRow("leading number") << "  12.5元" << ColumnKind::Real << true << QVariant(12.5) << true;
        QTest::newRow("no number") << "abc" << ColumnKind::Real << true << QVariant(0.0) << false;
        QTest::newRow("half to even") << "2.5" << ColumnKind::Integer << true << QVariant(qlonglong(2)) << true;
        QTest::newRow("date with full stops") << "2009.10.1 8:30" << ColumnKind::DateTime << true << QVariant(oct1) << true;
        QTest::newRow("date only") << "2009-10-01" << ColumnKind::DateTime << true
                                   << QVariant(QDateTime(QDate(2009, 10, 1), QTime(0, 0))) << true;
        QTest::newRow("slashes and seconds") << "2009/10/1 08:30:15" << ColumnKind::DateTime << true
                                             << QVariant(QDateTime(QDate(2009, 10, 1), QTime(8, 30, 15))) << true;
        QTest::newRow("export form") << "2009.10.01 08:30" << ColumnKind::DateTime << true << QVariant(oct1) << true;
        QTest::newRow("stored form") << "2009-10-01 08:30:00" << ColumnKind::DateTime << true << QVariant(oct1) << true;
        QTest::newRow("no date") << "明天" << ColumnKind::DateTime << false << QVariant() << false;
        QTest::newRow("impossible day") << "2009-02-30" << ColumnKind::DateTime << false << QVariant() << false;
        QTest::newRow("empty date") << "" << ColumnKind::DateTime << false << QVariant() << true;
        QTest::newRow("Boolean text") << " x " << ColumnKind::Boolean << true << QVariant(true) << true;
        QTest::newRow("Boolean blank") << "  " << ColumnKind::Boolean << true << QVariant(false) << true;
        QTest::newRow("Boolean mark") << "√" << ColumnKind::Boolean << true << QVariant(true) << true;
        QTest::newRow("Boolean workbook True") << "True" << ColumnKind::Boolean << true << QVariant(true) << true;
        QTest::newRow("Boolean workbook False") << "False" << ColumnKind::Boolean << true << QVariant(false) << true;
        QTest::newRow("Boolean zero") << "0" << ColumnKind::Boolean << true << QVariant(false) << true;
        QTest::newRow("percent is a hundredth") << "50%" << ColumnKind::Real << true << QVariant(0.5) << true;
        QTest::newRow("full-width percent") << " 12.5％ " << ColumnKind::Real << true << QVariant(0.125) << true;
        // 250% is 2.5, which rounds half to even to 2.
        QTest::newRow("whole percent") << "250%" << ColumnKind::Integer << true << QVariant(qlonglong(2)) << true;
        // A percent sign followed by other text is not read as a percentage: the leading 50 is
        // taken as it stands.
        QTest::newRow("percent inside text") << "50%左右" << ColumnKind::Real << true << QVariant(50.0) << true;
        QTest::newRow("month out of range") << "2026-13-45" << ColumnKind::DateTime << false << QVariant() << false;
        // A time with no date gets the date 1899-12-30.
        QTest::newRow("time of day") << "08:30:00" << ColumnKind::DateTime << true
                                     << QVariant(QDateTime(QDate(1899, 12, 30), QTime(8, 30))) << true;
        QTest::newRow("impossible time") << "25:00" << ColumnKind::DateTime << false << QVariant() << false;
        QTest::newRow("text as is") << " 12 " << ColumnKind::Text << true << QVariant(" 12 ") << true;
        // Integers must fit in 64 bits: 9.2e18 fits, while 1e300 and -9.3e18 are refused as
        // unreadable; as Real, 1e300 is kept.
        QTest::newRow("whole number beyond 64 bits") << "1e300" << ColumnKind::Integer << false << QVariant() << false;
        QTest::newRow("negative beyond 64 bits") << "-9.3e18" << ColumnKind::Integer << false << QVariant() << false;
        QTest::newRow("largest 64-bit neighbour") << "9.2e18" << ColumnKind::Integer << true
                                                  << QVariant(qlonglong(9200000000000000000LL)) << true;
        QTest::newRow("huge real stays") << "1e300" << ColumnKind::Real << true << QVariant(1e300) << true;
    }
    void convert()
    {
        QFETCH(QString, text);
        QFETCH(ColumnKind, kind);
        QFETCH(bool, accepted);
        QFETCH(QVariant, value);
        QFETCH(bool, readable);
        QVariant v;
        // wasReadable starts opposite to the expected value, so the check fails unless
        // ConvertImportValue writes it.
        bool wasReadable = !readable;
        QCOMPARE(ConvertImportValue(text, kind, &v, &wasReadable), accepted);
        QCOMPARE(wasReadable, readable);
        if (accepted)
            QCOMPARE(v, value);
    }

    // Only text holding a comma, quote, CR or LF is quoted, and a quote inside is doubled.
    void csvField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("bare") << "abc" << "abc";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("comma") << "a,b" << "\"a,b\"";
        QTest::newRow("quote") << "a\"b" << "\"a\"\"b\"";
        QTest::newRow("line break") << "a\r\nb" << "\"a\r\nb\"";
        QTest::newRow("LF alone") << "a\nb" << "\"a\nb\"";
    }
    void csvField()
    {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QCOMPARE(CsvField(text), field);
        // What we write reads back as it was (line breaks come back as CR LF).
        QString expected = text;
        // The pattern matches CR LF or a lone LF, so both become CR LF and an existing CR LF is
        // not doubled.
        expected.replace(QRegularExpression("\r?\n"), "\r\n");
        QCOMPARE(ParseCsvLine(CsvField(text).replace(QRegularExpression("\r?\n"), "\r\n")).fields.value(0), expected);
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication; the moc include supplies the
// Q_OBJECT code for a class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCsv)
#include "tst_csv.moc"
