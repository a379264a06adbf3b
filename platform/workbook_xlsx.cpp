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
    // Reads one part. Returns an ErrorCode.
    int read(const QString &name, QByteArray *out)
    {
        out->clear();
        if (!m_zip || unzLocateFile(m_zip, name.toUtf8().constData(), 2) != UNZ_OK)
            return NotAWorkbook;
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return NotAWorkbook;
        if (qint64(info.uncompressed_size) > maxEntryBytes())
            return TooLarge;
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            return NotAWorkbook;
        // The size in the directory is only a claim: room for more than
        // deflate can make of the packed bytes (about 1032 to 1) is not
        // taken up front, so a small file cannot make us hold a large buffer.
        out->reserve(qsizetype(qMin<quint64>(info.uncompressed_size, info.compressed_size * 1032 + 65536)));
        char buf[65536];
        int n;
        int result = NoError;
        // The stored size can lie: count what really comes out.
        while ((n = unzReadCurrentFile(m_zip, buf, sizeof buf)) > 0) {
            if (stopAsked()) {
                result = Stopped;
                break;
            }
            if (out->size() + n > maxEntryBytes()) {
                result = TooLarge;
                break;
            }
            out->append(buf, n);
        }
        if (n < 0)
            result = NotAWorkbook;
        unzCloseCurrentFile(m_zip);
        if (result != NoError)
            out->clear();
        return result;
    }
private:
    unzFile m_zip = nullptr;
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
    QByteArray rels, book;
    int e = zip.read(QStringLiteral("xl/_rels/workbook.xml.rels"), &rels);
    if (e != NoError)
        return e;
    e = zip.read(QStringLiteral("xl/workbook.xml"), &book);
    if (e != NoError)
        return e;
    QHash<QString, QString> targets;
    QXmlStreamReader r(rels);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("Relationship"))
            targets.insert(attr(r, QLatin1String("Id")), resolveTarget(attr(r, QLatin1String("Target"))));
    }
    if (r.hasError())
        return NotAWorkbook;
    QXmlStreamReader b(book);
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
    if (b.hasError())
        return NotAWorkbook;
    return NoError;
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

int readSharedStrings(ZipPackage &zip, QStringList *strings)
{
    const QString name = QStringLiteral("xl/sharedStrings.xml");
    if (!zip.has(name))
        return NoError;
    QByteArray data;
    const int e = zip.read(name, &data);
    if (e != NoError)
        return e;
    QXmlStreamReader x(data);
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
    return x.hasError() ? NotAWorkbook : NoError;
}

// Which style indexes (cellXfs) show a number as a date or a time of day.
int readDateStyles(ZipPackage &zip, QHash<int, NumberFormatKind> *dateStyles)
{
    const QString name = QStringLiteral("xl/styles.xml");
    if (!zip.has(name))
        return NoError;
    QByteArray data;
    const int e = zip.read(name, &data);
    if (e != NoError)
        return e;
    QHash<int, NumberFormatKind> custom;
    QXmlStreamReader x(data);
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
    return x.hasError() ? NotAWorkbook : NoError;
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
    QStringList strings;
    QHash<int, NumberFormatKind> dateStyles;
    if ((e = readSharedStrings(zip, &strings)) != NoError || (e = readDateStyles(zip, &dateStyles)) != NoError)
        return e;
    QByteArray data;
    if ((e = zip.read(part, &data)) != NoError)
        return e;

    QXmlStreamReader x(data);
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
    if (x.hasError() && x.error() != QXmlStreamReader::NoError)
        return NotAWorkbook;
    return NoError;
}

} // namespace platform::workbook::detail
