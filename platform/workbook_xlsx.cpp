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

// One part of the package, unpacked while the XML reader asks for it: a
// part is never held whole, so a large sheet or a long shared-string list
// costs what is kept of it, not its unpacked size on top. The size in the
// directory is only a claim; what really comes out is counted against
// maxEntryBytes() as it comes.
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
    // The reader's verdict joined with the stream's: a stream that stopped
    // (too large, stop asked, broken deflate) is the true reason the XML
    // ended early.
    int verdict(const QXmlStreamReader &x) const
    {
        if (m_result != NoError)
            return m_result;
        return x.hasError() ? NotAWorkbook : NoError;
    }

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
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    ZipPackage &m_zip;
    int m_result = NoError;
    bool m_open = false;
    qint64 m_unpacked = 0;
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
        PartStream rels(zip, QStringLiteral("xl/_rels/workbook.xml.rels"));
        if (rels.result() != NoError)
            return rels.result();
        QXmlStreamReader r(&rels);
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == QLatin1String("Relationship"))
                targets.insert(attr(r, QLatin1String("Id")), resolveTarget(attr(r, QLatin1String("Target"))));
        }
        if (const int e = rels.verdict(r); e != NoError)
            return e;
    }
    PartStream book(zip, QStringLiteral("xl/workbook.xml"));
    if (book.result() != NoError)
        return book.result();
    QXmlStreamReader b(&book);
    while (!b.atEnd()) {
        b.readNext();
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
    return book.verdict(b);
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
    PartStream part(zip, name);
    if (part.result() != NoError)
        return part.result();
    QXmlStreamReader x(&part);
    QString current;
    qint64 held = 0;
    bool inItem = false;
    int phonetic = 0;   // <rPh> holds reading aids, not cell text
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("si")) {
                inItem = true;
                current.clear();
            } else if (x.name() == QLatin1String("rPh")) {
                ++phonetic;
            } else if (x.name() == QLatin1String("t") && inItem && phonetic == 0) {
                current += x.readElementText();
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
    return part.verdict(x);
}

// Which style indexes (cellXfs) show a number as a date or a time of day.
int readDateStyles(ZipPackage &zip, QHash<int, NumberFormatKind> *dateStyles)
{
    const QString name = QStringLiteral("xl/styles.xml");
    if (!zip.has(name))
        return NoError;
    PartStream part(zip, name);
    if (part.result() != NoError)
        return part.result();
    QHash<int, NumberFormatKind> custom;
    QXmlStreamReader x(&part);
    bool inCellXfs = false;
    int index = 0;
    while (!x.atEnd()) {
        x.readNext();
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
    return part.verdict(x);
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
    PartStream stream(zip, part);
    if (stream.result() != NoError)
        return stream.result();

    QXmlStreamReader x(&stream);
    int row = 0, col = 0;
    int cells = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("row")) {
            const QString r = attr(x, QLatin1String("r"));
            row = r.isEmpty() ? row + 1 : r.toInt();
            col = 0;
            if (row > lastRow && !out->countsRowsAfter())
                break;   // rows come in order
            if (row < firstRow)
                x.skipCurrentElement();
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
        while (!(x.isEndElement() && x.name() == QLatin1String("c")) && !x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("v")) {
                value = x.readElementText();
                haveValue = true;
            } else if (x.isStartElement() && x.name() == QLatin1String("t")) {   // inline string
                value += x.readElementText();
                haveValue = true;
            } else if (x.isStartElement() && x.name() == QLatin1String("f")) {
                formula = true;
            }
        }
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
    return stream.verdict(x);
}

} // namespace platform::workbook::detail
