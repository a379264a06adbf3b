// Reading .xlsx: the package is a zip of XML parts; we read only the parts we
// need and refuse any part that unpacks beyond maxEntryBytes().
#include "platform/workbook_private.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <unzip.h>

namespace platform::workbook::detail {

namespace {

class ZipPackage {
public:
    explicit ZipPackage(const QString &path) { m_zip = unzOpen64(QFile::encodeName(path).constData()); }
    ~ZipPackage()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    bool isOpen() const { return m_zip != nullptr; }
    bool has(const QString &name) const
    {
        return m_zip && unzLocateFile(m_zip, name.toUtf8().constData(), 2) == UNZ_OK;
    }
    // Opens one part for reading through PartStream. Returns an ErrorCode.
    int open(const QString &name, qint64 *claimedSize)
    {
        if (!m_zip || unzLocateFile(m_zip, name.toUtf8().constData(), 2) != UNZ_OK)
            return NotAWorkbook;
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return NotAWorkbook;
        if (qint64(info.uncompressed_size) > maxEntryBytes())
            return TooLarge;
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            return NotAWorkbook;
        *claimedSize = qint64(info.uncompressed_size);
        return NoError;
    }
    int readOpen(char *buf, int size) { return unzReadCurrentFile(m_zip, buf, unsigned(size)); }
    void closeOpen() { unzCloseCurrentFile(m_zip); }
private:
    unzFile m_zip = nullptr;
};

// Deeper than any real workbook part nests (a sheet's text runs sit seven
// levels down): a part nested past it is hostile, and every level costs the
// XML reader a place on its element stack.
constexpr int kMaxDepth = 256;

// The XML reader holds one piece of a part (a text, a tag, a comment) whole
// before it hands it on. A piece may come to a quarter of the read budget in
// unpacked bytes, so the reader's copy (two bytes a character) and ours
// together stay within the budget. The floor leaves room for what the reader
// reads ahead of the piece it is on.
qint64 maxPieceBytes() { return qMax<qint64>(maxReadBytes() / 4, 64 * 1024); }

// One part of the package, unpacked while the XML reader asks for it: a
// part is never held whole, so a large sheet or a long shared-string list
// costs what is kept of it, not its unpacked size on top. The size in the
// directory is only a claim; what really comes out is counted against
// maxEntryBytes() as it comes, and what the reader takes for one piece
// against maxPieceBytes().
class PartStream : public QIODevice {
public:
    PartStream(ZipPackage &zip, const QString &name) : m_zip(zip)
    {
        qint64 claimed = 0;
        m_result = zip.open(name, &claimed);
        if (m_result == NoError) {
            m_open = true;
            QIODevice::open(QIODevice::ReadOnly);
        }
    }
    ~PartStream() override
    {
        if (m_open)
            m_zip.closeOpen();
    }
    bool isSequential() const override { return true; }
    // NoError while the part reads cleanly; else why the reading ended.
    int result() const { return m_result; }
    // The reader starts on its next piece: what it takes from here on is
    // that piece (and a little read ahead).
    void startPiece() { m_pieceStart = m_unpacked; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_result != NoError || !m_open)
            return -1;
        if (stopAsked()) {
            m_result = Stopped;
            return -1;
        }
        const int n = m_zip.readOpen(data, int(qMin<qint64>(maxSize, 1 << 20)));
        if (n < 0) {
            m_result = NotAWorkbook;
            return -1;
        }
        m_unpacked += n;
        if (m_unpacked > maxEntryBytes()) {
            m_result = TooLarge;
            return -1;
        }
        if (m_unpacked - m_pieceStart > maxPieceBytes()) {
            m_result = OverBudget;
            return -1;
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    ZipPackage &m_zip;
    int m_result = NoError;
    bool m_open = false;
    qint64 m_unpacked = 0;
    qint64 m_pieceStart = 0;
};

// A part read token by token within the read's limits: its nesting depth
// and the size of each piece are checked as the reader goes, so a hostile
// part is refused before the reader has built what it asks for. Every token
// comes through next(); the reader's own readElementText() and
// skipCurrentElement() would run past both checks.
class PartReader {
public:
    PartReader(ZipPackage &zip, const QString &name) : m_stream(zip, name), m_xml(&m_stream) {}
    // NoError when the part could be opened.
    int openResult() const { return m_stream.result(); }
    const QXmlStreamReader &xml() const { return m_xml; }

    // Reads the next token; false at the part's end and once the reading failed.
    bool next()
    {
        if (m_xml.atEnd())
            return false;
        m_stream.startPiece();
        m_xml.readNext();
        if (m_xml.isStartElement() && ++m_depth > kMaxDepth) {
            refuse(Damaged);
            return false;
        }
        if (m_xml.isEndElement())
            --m_depth;
        return !m_xml.hasError() && !m_xml.isEndDocument();
    }

    // Appends the text of the element just started, up to its end tag, a
    // piece at a time: false (the reading refused) as soon as `held` and the
    // text would pass the read budget, or when the element holds another one.
    bool appendElementText(QString *text, qint64 held)
    {
        while (next()) {
            if (m_xml.isCharacters() || m_xml.isEntityReference()) {
                if (held + heldTextBytes(text->size() + m_xml.text().size()) > maxReadBytes()) {
                    refuse(OverBudget);
                    return false;
                }
                text->append(m_xml.text());
            } else if (m_xml.isEndElement()) {
                return true;
            } else if (m_xml.isStartElement()) {
                m_xml.raiseError(QStringLiteral("Expected character data."));
                return false;
            }
        }
        return false;
    }

    // Reads past the end of the element just started.
    void skipElement()
    {
        const int depth = m_depth;
        while (next())
            if (m_xml.isEndElement() && m_depth < depth)
                return;
    }

    // Why the reading ended early (NoError when it did not): a stream that
    // stopped (too large, stop asked, broken deflate) or a refusal of ours is
    // the true reason the XML ended early.
    int verdict() const
    {
        if (m_stream.result() != NoError)
            return m_stream.result();
        if (m_refusal != NoError)
            return m_refusal;
        return m_xml.hasError() ? NotAWorkbook : NoError;
    }

private:
    void refuse(int why)
    {
        m_refusal = why;
        m_xml.raiseError(QStringLiteral("refused"));
    }

    PartStream m_stream;
    QXmlStreamReader m_xml;
    int m_depth = 0;
    int m_refusal = NoError;
};

QString attr(const QXmlStreamReader &x, QLatin1StringView local)
{
    for (const QXmlStreamAttribute &a : x.attributes())
        if (a.name() == local)
            return a.value().toString();
    return QString();
}

struct SheetEntry {
    QString name;
    QString part;   // path of the sheet's XML inside the package
};

// The part a relationship of the workbook points at, or "" when the target
// leaves the package (a crafted "../../x") or is no plain relative path.
QString resolveTarget(const QString &target)
{
    if (target.isEmpty() || target.contains(QLatin1Char('\\')) || target.contains(QLatin1Char(':')))
        return QString();
    QStringList parts;
    QString rest = target;
    if (rest.startsWith(QLatin1Char('/')))
        rest = rest.mid(1);
    else
        parts << QStringLiteral("xl");
    for (const QString &p : rest.split(QLatin1Char('/'))) {
        if (p == QLatin1String("..")) {
            if (parts.isEmpty())
                return QString();
            parts.removeLast();
        } else if (!p.isEmpty() && p != QLatin1String(".")) {
            parts << p;
        }
    }
    return parts.join(QLatin1Char('/'));
}

int readSheetList(ZipPackage &zip, QList<SheetEntry> *sheets)
{
    QHash<QString, QString> targets;
    {
        PartReader rels(zip, QStringLiteral("xl/_rels/workbook.xml.rels"));
        if (rels.openResult() != NoError)
            return rels.openResult();
        const QXmlStreamReader &r = rels.xml();
        while (rels.next()) {
            if (r.isStartElement() && r.name() == QLatin1String("Relationship"))
                targets.insert(attr(r, QLatin1String("Id")), resolveTarget(attr(r, QLatin1String("Target"))));
        }
        if (const int e = rels.verdict(); e != NoError)
            return e;
    }
    PartReader book(zip, QStringLiteral("xl/workbook.xml"));
    if (book.openResult() != NoError)
        return book.openResult();
    const QXmlStreamReader &b = book.xml();
    while (book.next()) {
        if (b.isStartElement() && b.name() == QLatin1String("sheet")) {
            SheetEntry s;
            s.name = attr(b, QLatin1String("name"));
            s.part = targets.value(attr(b, QLatin1String("id")));
            // A sheet whose part lies outside the package (or nowhere) makes the
            // whole workbook suspect.
            if (s.part.isEmpty())
                return NotAWorkbook;
            sheets->append(s);
        }
    }
    return book.verdict();
}

// Excel writes characters XML cannot carry (CR among them) as _xHHHH_.
QString unescapeText(const QString &t)
{
    if (!t.contains(QLatin1String("_x")))
        return t;
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t.at(i) == QLatin1Char('_') && i + 6 < t.size() && t.at(i + 1) == QLatin1Char('x')
            && t.at(i + 6) == QLatin1Char('_')) {
            bool ok = false;
            const ushort code = t.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 6;
                continue;
            }
        }
        out += t.at(i);
    }
    return out;
}

// The workbook's shared texts, end to end in one pool with where each
// starts: millions of short texts then cost their characters and one
// number each, not a string object and a heap block apiece. Cells copy
// their text out as they are read.
class SharedStrings {
public:
    qsizetype size() const { return m_starts.size(); }
    void append(const QString &text)
    {
        m_starts.append(m_pool.size());
        m_pool += text;
    }
    QString value(qsizetype i) const
    {
        if (i < 0 || i >= size())
            return QString();
        const qsizetype end = i + 1 < size() ? m_starts.at(i + 1) : m_pool.size();
        return m_pool.mid(m_starts.at(i), end - m_starts.at(i));
    }

private:
    QString m_pool;
    QList<qsizetype> m_starts;
};

int readSharedStrings(ZipPackage &zip, SharedStrings *strings)
{
    const QString name = QStringLiteral("xl/sharedStrings.xml");
    if (!zip.has(name))
        return NoError;
    PartReader part(zip, name);
    if (part.openResult() != NoError)
        return part.openResult();
    const QXmlStreamReader &x = part.xml();
    QString current;
    qint64 held = 0;
    bool inItem = false;
    int phonetic = 0;   // <rPh> holds reading aids, not cell text
    while (part.next()) {
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("si")) {
                inItem = true;
                current.clear();
            } else if (x.name() == QLatin1String("rPh")) {
                ++phonetic;
            } else if (x.name() == QLatin1String("t") && inItem && phonetic == 0) {
                // The texts so far and this one, counted as it is read.
                if (!part.appendElementText(&current, held))
                    break;
            }
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("si")) {
                held += heldTextBytes(current.size());
                if (held > maxReadBytes())
                    return OverBudget;
                if ((strings->size() & 0xFFF) == 0 && stopAsked())
                    return Stopped;
                strings->append(unescapeText(current));
                inItem = false;
            } else if (x.name() == QLatin1String("rPh")) {
                --phonetic;
            }
        }
    }
    return part.verdict();
}

// Which style indexes (cellXfs) show a number as a date or a time of day.
int readDateStyles(ZipPackage &zip, QHash<int, NumberFormatKind> *dateStyles)
{
    const QString name = QStringLiteral("xl/styles.xml");
    if (!zip.has(name))
        return NoError;
    PartReader part(zip, name);
    if (part.openResult() != NoError)
        return part.openResult();
    QHash<int, NumberFormatKind> custom;
    const QXmlStreamReader &x = part.xml();
    bool inCellXfs = false;
    int index = 0;
    while (part.next()) {
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("numFmt"))
                custom.insert(attr(x, QLatin1String("numFmtId")).toInt(),
                              formatCodeKind(attr(x, QLatin1String("formatCode"))));
            else if (x.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inCellXfs && x.name() == QLatin1String("xf")) {
                const int id = attr(x, QLatin1String("numFmtId")).toInt();
                const NumberFormatKind kind = custom.contains(id) ? custom.value(id) : builtInFormatKind(id);
                if (kind != NumberFormatKind::Number)
                    dateStyles->insert(index, kind);
                ++index;
            }
        } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    return part.verdict();
}

bool parseCellRef(const QString &ref, int *row, int *col)
{
    int c = 0, r = 0, i = 0;
    for (; i < ref.size() && i < 4 && ref.at(i) >= QLatin1Char('A') && ref.at(i).toUpper() <= QLatin1Char('Z'); ++i)
        c = c * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
    const int letters = i;
    for (; i < ref.size() && i - letters < 8 && ref.at(i) >= QLatin1Char('0') && ref.at(i) <= QLatin1Char('9'); ++i)
        r = r * 10 + ref.at(i).digitValue();
    // Beyond the largest sheet, or not a reference at all.
    if (c <= 0 || c > 16384 || i < ref.size())
        return false;
    *col = c;
    if (r > 0)
        *row = r;
    return true;
}

} // namespace

int xlsxSheetNames(const QString &path, QStringList *names)
{
    ZipPackage zip(path);
    if (!zip.isOpen())
        return NotAWorkbook;
    QList<SheetEntry> sheets;
    const int e = readSheetList(zip, &sheets);
    if (e != NoError)
        return e;
    for (const SheetEntry &s : sheets)
        names->append(s.name);
    return NoError;
}

int xlsxReadSheet(const QString &path, const QString &sheet, int firstRow, int lastRow, SheetData *out)
{
    ZipPackage zip(path);
    if (!zip.isOpen())
        return NotAWorkbook;
    QList<SheetEntry> sheets;
    int e = readSheetList(zip, &sheets);
    if (e != NoError)
        return e;
    QString part;
    for (const SheetEntry &s : sheets)
        if (s.name.compare(sheet, Qt::CaseInsensitive) == 0) {
            part = s.part;
            break;
        }
    if (part.isEmpty())
        return NoSuchSheet;
    SharedStrings strings;
    QHash<int, NumberFormatKind> dateStyles;
    if ((e = readSharedStrings(zip, &strings)) != NoError || (e = readDateStyles(zip, &dateStyles)) != NoError)
        return e;
    PartReader reader(zip, part);
    if (reader.openResult() != NoError)
        return reader.openResult();

    const QXmlStreamReader &x = reader.xml();
    int row = 0, col = 0;
    int cells = 0;
    while (reader.next()) {
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("row")) {
            const QString r = attr(x, QLatin1String("r"));
            row = r.isEmpty() ? row + 1 : r.toInt();
            col = 0;
            if (row > lastRow && !out->countsRowsAfter())
                break;   // rows come in order
            if (row < firstRow)
                reader.skipElement();
            continue;
        }
        if (x.name() != QLatin1String("c"))
            continue;
        const QString ref = attr(x, QLatin1String("r"));
        if (ref.isEmpty() || !parseCellRef(ref, &row, &col))
            ++col;
        const QString type = attr(x, QLatin1String("t"));
        const QString styleText = attr(x, QLatin1String("s"));
        const int style = styleText.isEmpty() ? 0 : styleText.toInt();
        QString value;
        bool haveValue = false;
        bool formula = false;
        // The cell's texts count with the cells kept so far as they are read.
        while (reader.next() && !(x.isEndElement() && x.name() == QLatin1String("c"))) {
            if (x.isStartElement() && x.name() == QLatin1String("v")) {
                value.clear();
                haveValue = reader.appendElementText(&value, out->heldBytes());
            } else if (x.isStartElement() && x.name() == QLatin1String("t")) {   // inline string
                haveValue = reader.appendElementText(&value, out->heldBytes());
            } else if (x.isStartElement() && x.name() == QLatin1String("f")) {
                formula = true;
            }
        }
        if (reader.verdict() != NoError)
            return reader.verdict();
        if (row > lastRow) {
            const bool holdsText = type == QLatin1String("s") ? !strings.value(value.toInt()).isEmpty() : !value.isEmpty();
            if (haveValue && holdsText)
                out->noteRowAfter(row);
            if ((++cells & 0xFFF) == 0 && stopAsked())
                return Stopped;
            continue;
        }
        if (row < firstRow)
            continue;
        if (out->heldBytes() > maxReadBytes())
            return OverBudget;
        if ((++cells & 0xFFF) == 0 && stopAsked())
            return Stopped;
        // A formula saved without its result (no <v>, or an empty one where
        // no text result is declared): there is nothing true to read.
        if (!haveValue || (formula && value.isEmpty() && type != QLatin1String("str"))) {
            if (formula)
                out->setUnreadable(row, col);
            continue;
        }
        if (type == QLatin1String("s")) {
            out->set(row, col, strings.value(value.toInt()));
        } else if (type == QLatin1String("inlineStr") || type == QLatin1String("str")
                   || type == QLatin1String("e")) {
            out->set(row, col, unescapeText(value));
        } else if (type == QLatin1String("b")) {
            out->set(row, col, value.trimmed() == QLatin1String("1") ? QStringLiteral("True") : QStringLiteral("False"));
        } else {
            bool ok = false;
            const double v = value.toDouble(&ok);
            if (!ok)
                out->set(row, col, value);
            else if (dateStyles.contains(style))
                out->set(row, col, serialDateText(v, dateStyles.value(style) == NumberFormatKind::Time));
            else
                out->setNumber(row, col, v);
        }
    }
    // Unless the rows after the range are counted, reading stops at the last
    // wanted row: the rest of the part is never unpacked, and a fault that
    // lies only beyond it does not count.
    return reader.verdict();
}

} // namespace platform::workbook::detail
