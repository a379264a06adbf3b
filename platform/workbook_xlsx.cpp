// Reading .xlsx: the package is a zip of XML parts; we read only the parts we
// need, within the read's limits (maxEntryBytes() for what it takes,
// maxSheetBytes() for a sheet it goes through).
#include "platform/workbook_private.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QXmlStreamReader>

#include <unzip.h>

namespace platform::workbook::detail {

namespace {

// How a part is read: whole (each of its bytes is taken: the workbook, its
// relationships, the styles, the shared texts), or as rows (a sheet, whose
// rows outside the band asked for are gone through without being kept).
enum class Reach { Whole, Rows };

// The package of one read. What the read's parts unpack to together, and
// the elements they hold, are counted here: a read of many parts (or of
// one part named twice) costs no more than a read of one.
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
    // The size the directory claims refuses a part at once when it is past
    // what the part may unpack to: a part read whole, past what one read
    // takes; a sheet, past what a sheet may be (what a read takes of it is
    // counted as it comes).
    int open(const QString &name, Reach reach, qint64 *claimedSize)
    {
        if (!m_zip || unzLocateFile(m_zip, name.toUtf8().constData(), 2) != UNZ_OK)
            return NotAWorkbook;
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return NotAWorkbook;
        if (reach == Reach::Whole && qint64(info.uncompressed_size) > maxEntryBytes())
            return TooLarge;
        if (reach == Reach::Rows && qint64(info.uncompressed_size) > maxSheetBytes())
            return SheetTooLarge;
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            return NotAWorkbook;
        // Two names for one entry's data (or one part read as two, the
        // sheet named as the shared texts): no real package does that, and
        // each reading would unpack it again.
        const quint64 data = unzGetCurrentFileZStreamPos64(m_zip);
        if (m_opened.contains(data)) {
            unzCloseCurrentFile(m_zip);
            return Damaged;
        }
        m_opened.insert(data);
        *claimedSize = qint64(info.uncompressed_size);
        return NoError;
    }
    int readOpen(char *buf, int size) { return unzReadCurrentFile(m_zip, buf, unsigned(size)); }
    void closeOpen() { unzCloseCurrentFile(m_zip); }
    // Bytes unpacked of what the read takes; false once they passed maxEntryBytes().
    bool unpacked(qint64 bytes)
    {
        m_unpacked += bytes;
        return m_unpacked <= maxEntryBytes();
    }
    // One more element of what the read takes; false once they passed maxReadItems().
    bool item() { return ++m_items <= maxReadItems(); }
private:
    unzFile m_zip = nullptr;
    QSet<quint64> m_opened;
    qint64 m_unpacked = 0;
    qint64 m_items = 0;
};

// Bytes a read holds for a while (its sheet list, its style table), counted
// against the read's budget and given back when it goes.
class HeldBytes {
public:
    explicit HeldBytes(SheetData *budget) : m_budget(budget) {}
    ~HeldBytes() { m_budget->release(m_bytes); }
    HeldBytes(const HeldBytes &) = delete;
    HeldBytes &operator=(const HeldBytes &) = delete;
    // False, nothing counted, when the bytes would pass the budget.
    bool take(qint64 bytes)
    {
        if (!m_budget->hold(bytes))
            return false;
        m_bytes += qMax<qint64>(0, bytes);
        return true;
    }
    void give(qint64 bytes)
    {
        bytes = qMin(bytes, m_bytes);
        m_budget->release(bytes);
        m_bytes -= bytes;
    }
private:
    SheetData *m_budget;
    qint64 m_bytes = 0;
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

// Limits of one tag in a part. Real parts stay far below them (a root
// element declares a dozen namespaces; a long range list in one attribute
// runs to some kilobytes); the XML reader checks a tag's attributes against
// each other, in time that grows with the square of their number.
constexpr int kMaxAttributes = 1024;
constexpr qint64 kMaxTagUnits = qint64(1) << 20;
// Where a declaration of the part's encoding may stand, in units.
constexpr int kMaxDeclarationUnits = 1024;

// Watches the markup of a part as it is unpacked, before the XML reader
// sees it: a DTD (which workbook parts never carry; its entities could
// expand a small file into gigabytes), a tag of too many attributes or too
// great a length, or text in an encoding other than UTF-8 or UTF-16 (the
// only ones a package may use, and the only ones in which this watch reads
// the markup as the reader will) refuses the part as damaged.
class MarkupGuard {
public:
    // Takes the next bytes of the part; false once the part is refused.
    bool feed(const char *data, qint64 size)
    {
        for (qint64 i = 0; i < size && !m_refused; ++i) {
            const uchar byte = uchar(data[i]);
            if (m_width == 0) {
                if (!detectWidth(byte))
                    continue;
                if (m_width == 1) {
                    // The bytes held for the detection are all markup of their own.
                    const QByteArray head = m_head;
                    for (char c : head)
                        unit(uchar(c));
                }
                continue;
            }
            if (m_width == 1) {
                unit(byte);
            } else if (m_half < 0) {
                m_half = byte;
            } else {
                unit(m_bigEndian ? char16_t(m_half << 8 | byte) : char16_t(byte << 8 | m_half));
                m_half = -1;
            }
        }
        return !m_refused;
    }

private:
    enum State { Text, Open, Bang, Comment, CData, Instruction, Tag, Quoted };

    // The width of the part's units from its first bytes, as the reader
    // finds it: false while more bytes are needed.
    bool detectWidth(uchar byte)
    {
        m_head.append(char(byte));
        if (m_head.size() < 4)
            return false;
        const uchar a = uchar(m_head[0]), b = uchar(m_head[1]), c = uchar(m_head[2]), d = uchar(m_head[3]);
        if ((a == 0 && b == 0) || (c == 0 && d == 0 && (a == 0xFF || a == '<'))) {
            m_refused = true;   // four bytes a character
            return false;
        }
        if ((a == 0xFF && b == 0xFE) || (a == '<' && b == 0)) {
            m_width = 2;
            m_bigEndian = false;
        } else if ((a == 0xFE && b == 0xFF) || (a == 0 && b == '<')) {
            m_width = 2;
            m_bigEndian = true;
        } else {
            m_width = 1;
            return true;
        }
        const QByteArray head = m_head;
        for (char ch : head)
            feed(&ch, 1);
        return true;
    }

    void refuse() { m_refused = true; }

    void unit(char16_t u)
    {
        ++m_units;
        switch (m_state) {
        case Text:
            if (u == '<') {
                m_state = Open;
                m_tagUnits = 1;
            }
            break;
        case Open:
            if (u == '!')
                m_state = Bang;
            else if (u == '?') {
                m_state = Instruction;
                // Only the first markup of the part may declare its encoding.
                m_declaration = m_units <= 3 + (m_width == 1 ? 3 : 1) ? QString(QStringLiteral("<?")) : QString();
                m_inDeclaration = !m_declaration.isNull();
                m_last1 = 0;
            } else {
                m_state = Tag;
                m_attributes = 0;
                tagUnit();
            }
            break;
        case Bang:
            // A comment or a character section; anything else is a DTD or
            // one of its declarations.
            if (u == '-')
                m_state = Comment;
            else if (u == '[')
                m_state = CData;
            else
                refuse();
            m_last2 = m_last1 = 0;
            break;
        case Comment:
        case CData:
            if (u == '>' && m_last1 == m_last2 && m_last1 == (m_state == Comment ? '-' : ']'))
                m_state = Text;
            m_last2 = m_last1;
            m_last1 = u;
            break;
        case Instruction:
            if (m_inDeclaration) {
                // An XML declaration that does not end where one ends hides
                // its encoding; any other instruction is none of ours.
                if (m_declaration.size() >= kMaxDeclarationUnits) {
                    if (m_declaration.startsWith(QLatin1String("<?xml")))
                        refuse();
                    m_inDeclaration = false;
                } else {
                    m_declaration.append(QChar(u));
                }
            }
            if (u == '>' && m_last1 == '?') {
                m_state = Text;
                if (m_inDeclaration && !acceptableDeclaration(m_declaration))
                    refuse();
                m_inDeclaration = false;
            }
            m_last1 = u;
            break;
        case Tag:
            tagUnit();
            if (u == '"' || u == '\'') {
                m_quote = u;
                m_state = Quoted;
            } else if (u == '=') {
                if (++m_attributes > kMaxAttributes)
                    refuse();
            } else if (u == '>') {
                m_state = Text;
            }
            break;
        case Quoted:
            tagUnit();
            if (u == m_quote)
                m_state = Tag;
            break;
        }
    }

    void tagUnit()
    {
        if (++m_tagUnits > kMaxTagUnits)
            refuse();
    }

    // An XML declaration that names no encoding, or the one the part's
    // units are in.
    bool acceptableDeclaration(const QString &declaration) const
    {
        if (!declaration.startsWith(QLatin1String("<?xml")))
            return true;
        static const QRegularExpression encoding(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
        const QRegularExpressionMatch m = encoding.match(declaration);
        if (!m.hasMatch())
            return !declaration.contains(QLatin1String("encoding"));
        const QString name = m.captured(1).toLower();
        return m_width == 1 ? name == QLatin1String("utf-8") : name.startsWith(QLatin1String("utf-16"));
    }

    QByteArray m_head;
    int m_width = 0;   // bytes a unit; 0 until the first bytes are in
    bool m_bigEndian = false;
    int m_half = -1;   // the first byte of a 16-bit unit cut between chunks
    bool m_refused = false;
    State m_state = Text;
    qint64 m_units = 0;
    qint64 m_tagUnits = 0;
    int m_attributes = 0;
    char16_t m_quote = 0;
    char16_t m_last1 = 0, m_last2 = 0;
    QString m_declaration;
    bool m_inDeclaration = false;
};

// One part of the package, unpacked while the XML reader asks for it: a
// part is never held whole, so a large sheet or a long shared-string list
// costs what is kept of it, not its unpacked size on top. The size in the
// directory is only a claim; what really comes out is counted as it comes:
// what the read takes against maxEntryBytes(), all of a sheet against
// maxSheetBytes(), and what the reader takes for one piece against
// maxPieceBytes().
class PartStream : public QIODevice {
public:
    PartStream(ZipPackage &zip, const QString &name, Reach reach) : m_zip(zip), m_reach(reach)
    {
        qint64 claimed = 0;
        m_result = zip.open(name, reach, &claimed);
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
    // Whether what comes now is taken by the read (a part read whole, the
    // rows of the band) or only gone through (a sheet's other rows).
    void setTaken(bool taken) { m_taken = taken; }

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
        if (!m_guard.feed(data, n)) {
            m_result = Damaged;
            return -1;
        }
        if (m_reach == Reach::Rows && m_unpacked > maxSheetBytes()) {
            m_result = SheetTooLarge;
            return -1;
        }
        if (m_taken && !m_zip.unpacked(n)) {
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
    const Reach m_reach;
    MarkupGuard m_guard;
    int m_result = NoError;
    bool m_open = false;
    bool m_taken = true;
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
    PartReader(ZipPackage &zip, const QString &name, Reach reach = Reach::Whole)
        : m_zip(zip), m_reach(reach), m_stream(zip, name, reach), m_xml(&m_stream)
    {
    }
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
        // Every piece of markup costs its time, kept or not; text between
        // two of them comes with them.
        if (!m_xml.isCharacters() && !m_xml.isEndElement() && !m_xml.hasError()) {
            if (m_reach == Reach::Rows && ++m_sheetItems > maxSheetItems()) {
                refuse(SheetTooManyItems);
                return false;
            }
            if (m_taken && !m_zip.item()) {
                refuse(TooManyItems);
                return false;
            }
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
                // The text grows by doubling its block: counted at twice its size.
                if (held + 2 * SheetData::textBytes(text->size() + m_xml.text().size()) > maxReadBytes()) {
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

    // Whether what follows is taken by the read or only gone through (see
    // PartStream::setTaken); a part read whole is taken throughout.
    void setTaken(bool taken)
    {
        m_taken = taken;
        m_stream.setTaken(taken);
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

    ZipPackage &m_zip;
    const Reach m_reach;
    PartStream m_stream;
    QXmlStreamReader m_xml;
    int m_depth = 0;
    int m_refusal = NoError;
    bool m_taken = true;
    qint64 m_sheetItems = 0;
};

// The value of the attribute of the tag just read, valid until the next token.
QStringView attrView(const QXmlStreamReader &x, QLatin1StringView local)
{
    for (const QXmlStreamAttribute &a : x.attributes())
        if (a.name() == local)
            return a.value();
    return QStringView();
}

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

// The sheets of the workbook part, then the parts the relationships give
// them. Only the relationships of listed sheets are kept, and every name and
// target kept is counted against the read's budget in `held`; a workbook of
// more than kMaxSheets sheets is refused as soon as its next sheet shows.
// `system`, when given, gets the date system the workbook's properties name.
int readSheetList(ZipPackage &zip, QList<SheetEntry> *sheets, HeldBytes *held, DateSystem *system = nullptr)
{
    // A sheet's relationship id → its place in the list, keyed by the id's
    // hash, so the relationships' ids are looked up without a copy each.
    QMultiHash<size_t, qsizetype> ids;
    QStringList sheetIds;
    {
        PartReader book(zip, QStringLiteral("xl/workbook.xml"));
        if (book.openResult() != NoError)
            return book.openResult();
        const QXmlStreamReader &b = book.xml();
        while (book.next()) {
            if (system && b.isStartElement() && b.name() == QLatin1String("workbookPr")) {
                const QStringView date1904 = attrView(b, QLatin1String("date1904"));
                *system = date1904 == QLatin1String("1") || date1904 == QLatin1String("true") ? DateSystem::From1904
                                                                                              : DateSystem::From1900;
            }
            if (!b.isStartElement() || b.name() != QLatin1String("sheet"))
                continue;
            if (sheets->size() >= kMaxSheets)
                return TooManySheets;
            SheetEntry s;
            s.name = attr(b, QLatin1String("name"));
            const QString id = attr(b, QLatin1String("id"));
            // The entry, its place in the list and in the table of ids.
            if (!held->take(SheetData::textBytes(s.name.size()) + SheetData::textBytes(id.size()) + 2 * sizeof(SheetEntry) + 64))
                return OverBudget;
            ids.insert(qHash(id), sheets->size());
            sheetIds.append(id);
            sheets->append(s);
        }
        if (const int e = book.verdict(); e != NoError)
            return e;
    }
    PartReader rels(zip, QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (rels.openResult() != NoError)
        return rels.openResult();
    const QXmlStreamReader &r = rels.xml();
    while (rels.next()) {
        if (!r.isStartElement() || r.name() != QLatin1String("Relationship"))
            continue;
        const QStringView id = attrView(r, QLatin1String("Id"));
        // The last relationship of an id stands.
        const size_t key = qHash(id);
        for (auto it = ids.constFind(key); it != ids.cend() && it.key() == key; ++it) {
            const qsizetype i = it.value();
            if (sheetIds.at(i) != id)
                continue;
            const QString part = resolveTarget(attr(r, QLatin1String("Target")));
            held->give(SheetData::textBytes((*sheets)[i].part.size()));
            if (!held->take(SheetData::textBytes(part.size())))
                return OverBudget;
            (*sheets)[i].part = part;
        }
    }
    if (const int e = rels.verdict(); e != NoError)
        return e;
    // A sheet whose part lies outside the package (or nowhere) makes the
    // whole workbook suspect.
    for (const SheetEntry &s : *sheets)
        if (s.part.isEmpty())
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

// The workbook's shared texts, end to end in blocks of a fixed size with
// where each starts: millions of short texts then cost their characters and
// a few numbers each, not a string object and a heap block apiece, and the
// pool never grows by copying itself into a block twice its size. Each
// block and each growth of the index is counted against the read's budget
// before it is allocated. Cells copy their text out as they are read.
class SharedStrings {
public:
    explicit SharedStrings(SheetData *budget) : m_budget(budget) {}
    ~SharedStrings() { m_budget->release(m_held); }
    qsizetype size() const { return m_index.size(); }
    // False, nothing added, when the text would pass the read's budget.
    bool append(const QString &text)
    {
        if (m_index.size() == m_index.capacity()) {
            const qsizetype capacity = qMax<qsizetype>(1024, 2 * m_index.capacity());
            const qint64 before = indexBytes(m_index.capacity());
            if (!take(indexBytes(capacity)))
                return false;
            m_index.reserve(capacity);
            give(before);
        }
        if (m_blocks.isEmpty() || m_blocks.last().capacity() - m_blocks.last().size() < text.size()) {
            // Small at first, so a small workbook holds little, then doubling up to kBlock.
            const qsizetype last = m_blocks.isEmpty() ? 0 : m_blocks.last().capacity();
            const qsizetype capacity = qMax(text.size(), qMin(kBlock, qMax<qsizetype>(4096, 2 * last)));
            if (m_blocks.size() == m_blocks.capacity()) {
                const qsizetype entries = qMax<qsizetype>(64, 2 * m_blocks.capacity());
                if (!take(qint64(entries) * qint64(sizeof(QString))))
                    return false;
                const qsizetype before = m_blocks.capacity();
                m_blocks.reserve(entries);
                give(qint64(before) * qint64(sizeof(QString)));
            }
            if (!take(SheetData::textBytes(capacity)))
                return false;
            m_blocks.append(QString());
            m_blocks.last().reserve(capacity);
        }
        QString &block = m_blocks.last();
        m_index.append({quint32(m_blocks.size() - 1), quint32(block.size()), quint32(text.size())});
        block.append(text);
        return true;
    }
    QString value(qsizetype i) const
    {
        if (i < 0 || i >= size())
            return QString();
        const Place &p = m_index.at(i);
        return m_blocks.at(p.block).mid(p.offset, p.length);
    }

private:
    struct Place {
        quint32 block;
        quint32 offset;
        quint32 length;
    };
    static constexpr qsizetype kBlock = qsizetype(1) << 19;   // characters
    static qint64 indexBytes(qsizetype capacity) { return capacity ? 32 + qint64(capacity) * qint64(sizeof(Place)) : 0; }
    bool take(qint64 bytes)
    {
        if (!m_budget->hold(bytes))
            return false;
        m_held += bytes;
        return true;
    }
    void give(qint64 bytes)
    {
        m_budget->release(bytes);
        m_held -= bytes;
    }
    SheetData *m_budget;
    qint64 m_held = 0;
    QList<QString> m_blocks;
    QList<Place> m_index;
};

int readSharedStrings(ZipPackage &zip, SharedStrings *strings, SheetData *out)
{
    const QString name = QStringLiteral("xl/sharedStrings.xml");
    if (!zip.has(name))
        return NoError;
    PartReader part(zip, name);
    if (part.openResult() != NoError)
        return part.openResult();
    const QXmlStreamReader &x = part.xml();
    QString current;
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
                if (!part.appendElementText(&current, out->heldBytes()))
                    break;
            }
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("si")) {
                if ((strings->size() & 0xFFF) == 0 && stopAsked())
                    return Stopped;
                if (!strings->append(unescapeText(current)))
                    return OverBudget;
                inItem = false;
            } else if (x.name() == QLatin1String("rPh")) {
                --phonetic;
            }
        }
    }
    return part.verdict();
}

// Which style indexes (cellXfs) show a number as a date, a time of day or
// an elapsed time, with the format code of each elapsed-time style. Each
// custom format and each date style kept is counted against the read's
// budget as it is read.
class DateStyles {
public:
    explicit DateStyles(SheetData *budget) : m_held(budget) {}
    bool contains(int style) const { return value(style) != NumberFormatKind::Number; }
    NumberFormatKind value(int style) const
    {
        return style >= 0 && style < m_kinds.size() ? NumberFormatKind(m_kinds.at(style)) : NumberFormatKind::Number;
    }
    QString elapsedCode(int style) const { return m_elapsedCodes.value(style); }
    int read(ZipPackage &zip);
private:
    // A custom format's entry in its table: its node, its share of the
    // buckets (twice as many as entries) and the growth of the table.
    static constexpr qint64 kFormatBytes = 64;
    // The kind of every style up to the last date style, a byte each.
    bool setKind(int index, NumberFormatKind kind);
    HeldBytes m_held;
    QList<quint8> m_kinds;
    QHash<int, QString> m_elapsedCodes;
};

bool DateStyles::setKind(int index, NumberFormatKind kind)
{
    if (index >= m_kinds.capacity()) {
        // Grows by doubling: the new block counted while the old one stands.
        const qsizetype capacity = qMax<qsizetype>(qMax<qsizetype>(64, 2 * m_kinds.capacity()), index + 1);
        if (!m_held.take(capacity + 32))
            return false;
        const qint64 before = m_kinds.capacity() ? m_kinds.capacity() + 32 : 0;
        m_kinds.reserve(capacity);
        m_held.give(before);
    }
    if (index >= m_kinds.size())
        m_kinds.resize(index + 1, quint8(NumberFormatKind::Number));
    m_kinds[index] = quint8(kind);
    return true;
}

int DateStyles::read(ZipPackage &zip)
{
    const QString name = QStringLiteral("xl/styles.xml");
    if (!zip.has(name))
        return NoError;
    PartReader part(zip, name);
    if (part.openResult() != NoError)
        return part.openResult();
    QHash<int, NumberFormatKind> custom;
    QHash<int, QString> customElapsed;   // the codes of the custom elapsed-time formats
    qint64 customBytes = 0;   // given back when the custom formats go, with this call
    const auto giveBack = qScopeGuard([&] { m_held.give(customBytes); });
    const QXmlStreamReader &x = part.xml();
    bool inCellXfs = false;
    int index = 0;
    while (part.next()) {
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("numFmt")) {
                const int id = attr(x, QLatin1String("numFmtId")).toInt();
                if (!custom.contains(id)) {
                    if (!m_held.take(kFormatBytes))
                        return OverBudget;
                    customBytes += kFormatBytes;
                }
                const QString code = attr(x, QLatin1String("formatCode"));
                const NumberFormatKind kind = formatCodeKind(code);
                custom.insert(id, kind);
                if (kind == NumberFormatKind::Elapsed) {
                    const qint64 bytes = kFormatBytes + SheetData::textBytes(code.size());
                    if (!m_held.take(bytes))
                        return OverBudget;
                    customBytes += bytes;
                    customElapsed.insert(id, code);
                }
            } else if (x.name() == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (inCellXfs && x.name() == QLatin1String("xf")) {
                const int id = attr(x, QLatin1String("numFmtId")).toInt();
                const NumberFormatKind kind = custom.contains(id) ? custom.value(id) : builtInFormatKind(id);
                if (kind != NumberFormatKind::Number && !setKind(index, kind))
                    return OverBudget;
                if (kind == NumberFormatKind::Elapsed) {
                    const QString code = custom.contains(id) ? customElapsed.value(id) : builtInElapsedCode(id);
                    // Counted as a copy of its own, though it shares the format's.
                    if (!m_held.take(kFormatBytes + SheetData::textBytes(code.size())))
                        return OverBudget;
                    m_elapsedCodes.insert(index, code);
                }
                ++index;
            }
        } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    return part.verdict();
}

bool parseCellRef(QStringView ref, int *row, int *col)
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
    SheetData budget;
    HeldBytes held(&budget);
    QList<SheetEntry> sheets;
    const int e = readSheetList(zip, &sheets, &held);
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
    QString part;
    int e = NoError;
    DateSystem dates = DateSystem::From1900;
    {
        HeldBytes held(out);
        QList<SheetEntry> sheets;
        if ((e = readSheetList(zip, &sheets, &held, &dates)) != NoError)
            return e;
        for (const SheetEntry &s : sheets)
            if (s.name.compare(sheet, Qt::CaseInsensitive) == 0) {
                part = s.part;
                break;
            }
    }
    if (part.isEmpty())
        return NoSuchSheet;
    SharedStrings strings(out);
    DateStyles dateStyles(out);
    if ((e = readSharedStrings(zip, &strings, out)) != NoError || (e = dateStyles.read(zip)) != NoError)
        return e;
    PartReader reader(zip, part, Reach::Rows);
    if (reader.openResult() != NoError)
        return reader.openResult();

    const QXmlStreamReader &x = reader.xml();
    int row = 0, col = 0;
    int cells = 0;
    while (reader.next()) {
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("row")) {
            const QStringView r = attrView(x, QLatin1String("r"));
            row = r.isEmpty() ? row + 1 : r.toInt();
            col = 0;
            if (row > lastRow && !out->countsRowsAfter())
                break;   // rows come in order
            // Only the band's rows count against what the read takes: the
            // others are gone through keeping nothing (or only counted).
            reader.setTaken(row >= firstRow && row <= lastRow);
            if (row < firstRow)
                reader.skipElement();
            continue;
        }
        if (x.name() != QLatin1String("c"))
            continue;
        // One pass over the tag's attributes, nothing copied but the type.
        QStringView ref, typeText, styleText;
        for (const QXmlStreamAttribute &a : x.attributes()) {
            if (a.name() == QLatin1String("r"))
                ref = a.value();
            else if (a.name() == QLatin1String("t"))
                typeText = a.value();
            else if (a.name() == QLatin1String("s"))
                styleText = a.value();
        }
        if (ref.isEmpty() || !parseCellRef(ref, &row, &col))
            ++col;
        if (row >= firstRow && row <= lastRow) {
            // A cell of a column the read does not keep is passed over and
            // holds no memory, but it is in the rows asked: its markup
            // counts against what the read goes through like any other
            // cell's, so a small file of millions of empty cells is refused
            // as soon.
            if (!out->keepsColumn(col)) {
                reader.skipElement();
                if (reader.verdict() != NoError)
                    return reader.verdict();
                if ((++cells & 0xFFF) == 0 && stopAsked())
                    return Stopped;
                continue;
            }
        }
        const QString type = typeText.toString();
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
        if ((++cells & 0xFFF) == 0 && stopAsked())
            return Stopped;
        // A formula saved without its result (no <v>, or an empty one where
        // no text result is declared): there is nothing true to read.
        if (!haveValue || (formula && value.isEmpty() && type != QLatin1String("str"))) {
            if (formula && !out->setUnreadable(row, col))
                return OverBudget;
            continue;
        }
        if (type == QLatin1String("s")) {
            out->set(row, col, strings.value(value.toInt()));
        } else if (type == QLatin1String("inlineStr") || type == QLatin1String("str")
                   || type == QLatin1String("e")) {
            out->set(row, col, unescapeText(value));
        } else if (type == QLatin1String("d")) {
            // A date written as ISO text reads as the same date stored as a
            // serial does; text that is no date stays as it stands.
            const QString date = isoDateText(value, dateStyles.value(style) == NumberFormatKind::Time);
            out->set(row, col, date.isNull() ? value : date);
        } else if (type == QLatin1String("b")) {
            out->set(row, col, value.trimmed() == QLatin1String("1") ? QStringLiteral("True") : QStringLiteral("False"));
        } else {
            bool ok = false;
            const double v = value.toDouble(&ok);
            if (!ok)
                out->set(row, col, value);
            else if (dateStyles.contains(style))
                out->set(row, col, formattedSerialText(v, dateStyles.value(style), dateStyles.elapsedCode(style), dates));
            else
                out->setNumber(row, col, v);
        }
        if (out->overBudget())
            return OverBudget;
    }
    // Unless the rows after the range are counted, reading stops at the last
    // wanted row: the rest of the part is never unpacked, and a fault that
    // lies only beyond it does not count.
    return reader.verdict();
}

} // namespace platform::workbook::detail
