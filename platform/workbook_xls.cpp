// Reading the old binary .xls (BIFF8, and BIFF5 with its code page): the
// compound file's workbook stream walked record by record. Every length and
// offset comes from the file and is checked before use.
#include "platform/files.h"
#include "platform/workbook_private.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace platform::workbook::detail {

namespace {

// Little-endian values at `at`; 0 where they would run past the end.
quint16 rec16(const QByteArray &b, qsizetype at)
{
    return at >= 0 && at + 2 <= b.size() ? qFromLittleEndian<quint16>(b.constData() + at) : 0;
}

quint32 rec32(const QByteArray &b, qsizetype at)
{
    return quint32(rec16(b, at)) | quint32(rec16(b, at + 2)) << 16;
}

// count UTF-16LE code units from b at `at` (the caller checked the length).
QString utf16le(const QByteArray &b, qsizetype at, int count)
{
    QString s(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        s[i] = QChar(rec16(b, at + 2 * i));
    return s;
}

// A compound file (the container of .xls): its sectors, the allocation
// table and the named streams of the root storage. Every chain is walked
// once with a note of the sectors it passed: a chain that comes back to one
// of them loops, and the file is damaged. So is a stream whose chain ends,
// or leaves the file, before the size its directory entry gives: what it
// holds is lost in part, and a part of a sheet is never read as the whole.
// The directory, which has no size, ends where its chain leaves the file.
class CompoundFile {
public:
    explicit CompoundFile(QByteArray data) : m_data(std::move(data)) {}

    // A chain looped or fell short: the file is refused, not read in part.
    bool damaged() const { return m_damaged; }

    // The named stream of the root storage, or an empty array.
    QByteArray stream(const QString &name)
    {
        if (m_data.size() < 512 || !m_data.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
            return {};
        const int shift = u16(0x1E);
        const int miniShift = u16(0x20);
        if (shift < 7 || shift > 16 || miniShift < 2 || miniShift > shift)
            return {};
        m_sector = 1 << shift;
        m_miniSector = 1 << miniShift;
        m_miniCutoff = u32(0x38);
        if (!readFat())
            return {};
        if (m_directory.isEmpty())
            m_directory = chain(u32(0x30), -1);
        const QByteArray &dir = m_directory;
        if (m_damaged || dir.size() < 128)
            return {};
        // The root entry comes first and holds the mini stream.
        if (quint8(dir.at(66)) != 5)
            return {};
        for (qsizetype e = 128; e + 128 <= dir.size(); e += 128) {
            const int nameBytes = qMin<int>(64, rec16(dir, e + 64));
            const int type = quint8(dir.at(e + 66));
            if (type != 2 || nameBytes < 2)
                continue;
            const QString entry = utf16le(dir, e, nameBytes / 2 - 1);
            if (entry.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const quint32 start = le32(dir, e + 116);
            const quint32 size = le32(dir, e + 120);
            if (size < m_miniCutoff) {
                const QByteArray miniStream = chain(le32(dir, 116), le32(dir, 120));
                return m_damaged ? QByteArray() : miniChain(miniStream, start, size);
            }
            const QByteArray out = chain(start, size);
            return m_damaged ? QByteArray() : out;
        }
        return {};
    }

private:
    // Past the end a sector number reads as none (0xFFFFFFFF ends a chain).
    static quint32 le32(const QByteArray &b, qsizetype at)
    {
        return at >= 0 && at + 4 <= b.size() ? rec32(b, at) : 0xFFFFFFFFu;
    }
    quint16 u16(qsizetype at) const { return rec16(m_data, at); }
    quint32 u32(qsizetype at) const { return le32(m_data, at); }
    qsizetype sectorOffset(quint32 n) const { return (qsizetype(n) + 1) * m_sector; }
    bool validSector(quint32 n) const { return n < 0xFFFFFFFAu && sectorOffset(n) + m_sector <= m_data.size(); }
    // Sector n begins inside the file (the last may be cut short: a stream
    // that ends within its bytes is whole).
    bool sectorInFile(quint32 n) const { return n < 0xFFFFFFFAu && sectorOffset(n) < m_data.size(); }

    // Notes sector n of a chain as passed; false (and the file damaged) when
    // the chain passed it before.
    bool pass(QList<bool> &seen, quint32 n)
    {
        if (n < quint32(seen.size()) && seen.at(n)) {
            m_damaged = true;
            return false;
        }
        if (n < quint32(seen.size()))
            seen[n] = true;
        return true;
    }

    bool readFat()
    {
        if (!m_fat.isEmpty())
            return true;
        QList<quint32> fatSectors;
        for (int i = 0; i < 109; ++i)
            fatSectors << u32(0x4C + 4 * i);
        m_sectorCount = m_data.size() / m_sector;
        quint32 difat = u32(0x44);
        QList<bool> seen(m_sectorCount, false);
        while (validSector(difat)) {
            if (!pass(seen, difat))
                return false;
            const qsizetype at = sectorOffset(difat);
            const int perSector = m_sector / 4 - 1;
            for (int i = 0; i < perSector; ++i)
                fatSectors << u32(at + 4 * i);
            difat = u32(at + 4 * perSector);
        }
        seen.fill(false);
        for (quint32 f : fatSectors) {
            if (!validSector(f))
                continue;
            if (!pass(seen, f))
                return false;
            const qsizetype at = sectorOffset(f);
            for (int i = 0; i < m_sector / 4; ++i)
                m_fat << u32(at + 4 * i);
        }
        quint32 mini = u32(0x3C);
        seen.fill(false);
        while (validSector(mini)) {
            if (!pass(seen, mini))
                return false;
            const qsizetype at = sectorOffset(mini);
            for (int i = 0; i < m_sector / 4; ++i)
                m_miniFat << u32(at + 4 * i);
            mini = m_fat.value(mini, 0xFFFFFFFEu);
        }
        return !m_fat.isEmpty();
    }

    // The sectors of a chain; size < 0 reads to the chain's end, which a
    // sector outside the file also is. A loop, or a chain that ends before
    // `size` bytes, marks the file damaged.
    QByteArray chain(quint32 start, qint64 size)
    {
        QByteArray out;
        if (size >= 0)
            out.reserve(qMin<qint64>(size, m_data.size()));
        QList<bool> seen(m_sectorCount, false);
        for (quint32 n = start; sectorInFile(n) && (size < 0 || out.size() < size);
             n = m_fat.value(n, 0xFFFFFFFEu)) {
            if (!pass(seen, n))
                return {};
            const qsizetype at = sectorOffset(n);
            // No more than the stream's size: a whole last sector would
            // overrun the block reserved for it, which then doubles.
            qsizetype take = qMin<qsizetype>(m_sector, m_data.size() - at);
            if (size >= 0)
                take = qMin<qsizetype>(take, size - out.size());
            out += QByteArrayView(m_data).sliced(at, take);
        }
        if (size < 0)
            return out;
        if (out.size() < size) {
            m_damaged = true;
            return {};
        }
        out.truncate(size);   // in place: a copy would hold the stream twice
        return out;
    }

    QByteArray miniChain(const QByteArray &miniStream, quint32 start, qint64 size)
    {
        QByteArray out;
        const qsizetype miniSectors = (miniStream.size() + m_miniSector - 1) / m_miniSector;
        QList<bool> seen(miniSectors, false);
        for (quint32 n = start; n < quint32(miniSectors) && out.size() < size; n = m_miniFat.value(n, 0xFFFFFFFEu)) {
            if (!pass(seen, n))
                return {};
            const qsizetype at = qsizetype(n) * m_miniSector;
            out += QByteArrayView(miniStream).sliced(at, qMin<qsizetype>(m_miniSector, miniStream.size() - at));
        }
        if (out.size() < size) {
            m_damaged = true;
            return {};
        }
        return out.left(size);
    }

    QByteArray m_data;
    int m_sector = 512;
    int m_miniSector = 64;
    qsizetype m_sectorCount = 0;
    quint32 m_miniCutoff = 4096;
    QList<quint32> m_fat;
    QList<quint32> m_miniFat;
    QByteArray m_directory;
    bool m_damaged = false;
};

struct BiffRecord {
    int id = -1;
    QByteArray data;
};

// Walks the records of a workbook stream from an offset. Every record read
// counts against maxReadItems() (shared by the readers of one read through
// `items`): past it the walk ends and tooMany() says so.
class BiffReader {
public:
    BiffReader(const QByteArray &stream, qsizetype at, qint64 *items) : m_s(stream), m_at(at), m_items(items) {}
    bool tooMany() const { return *m_items > maxReadItems(); }
    bool next(BiffRecord *r)
    {
        if (m_at < 0 || m_at + 4 > m_s.size())
            return false;
        if (++*m_items > maxReadItems() || ((*m_items & 0xFFFF) == 0 && stopAsked()))
            return false;
        r->id = rec16(m_s, m_at);
        const int len = rec16(m_s, m_at + 2);
        if (m_at + 4 + len > m_s.size())
            return false;
        r->data = m_s.mid(m_at + 4, len);
        m_at += 4 + len;
        return true;
    }
    // The id of the record that next() reads, or -1 at the end.
    int peekId() const
    {
        return m_at >= 0 && m_at + 2 <= m_s.size() ? rec16(m_s, m_at) : -1;
    }
private:
    const QByteArray &m_s;
    qsizetype m_at;
    qint64 *m_items;
};

enum : int {
    kFormula = 0x0006, kEof = 0x000A, kDateMode = 0x0022, kCodePage = 0x0042, kBoundSheet = 0x0085,
    kMulRk = 0x00BD, kRString = 0x00D6, kXf = 0x00E0, kSst = 0x00FC, kLabelSst = 0x00FD,
    kContinue = 0x003C, kNumber = 0x0203, kLabel = 0x0204, kBoolErr = 0x0205, kString = 0x0207,
    kRk = 0x027E, kFormat = 0x041E, kBof = 0x0809,
};

// The 8-bit strings of BIFF5 files are in the workbook's code page (BIFF8
// keeps them as Latin-1 halves of UTF-16).
class CodePage {
public:
    void set(int codePage)
    {
        m_name.clear();
        if (codePage == 936)
            m_name = "GB18030";   // a superset of GBK
        else if (codePage == 950)
            m_name = "Big5";
        else if (codePage == 932)
            m_name = "Shift_JIS";
        else if (codePage >= 874 && codePage <= 1258 && codePage != 1200)
            m_name = "windows-" + QByteArray::number(codePage);
    }
    QString decode(const char *bytes, qsizetype n) const
    {
        if (!m_name.isEmpty()) {
            QStringDecoder d(m_name.constData());
            if (d.isValid())
                return d.decode(QByteArrayView(bytes, n));
        }
        return QString::fromLatin1(bytes, n);
    }
private:
    QByteArray m_name;
};

// What the workbook's globals say: its version, sheets, shared strings, the
// cell formats that show dates or times, the date system and code page.
struct XlsGlobals {
    bool biff8 = true;
    bool date1904 = false;
    CodePage codePage;
    struct Sheet {
        QString name;
        qsizetype offset = -1;
    };
    QList<Sheet> sheets;
    QStringList sharedStrings;
    qint64 heldBytes = 0;   // what the globals hold against the read's budget
    QList<int> xfFormats;
    QHash<int, NumberFormatKind> customFormats;
    QHash<int, QString> elapsedCodes;   // the codes of the custom elapsed-time formats
    bool overBudget = false;   // the shared texts were beyond maxReadBytes()
    int refusal = NoError;     // why the globals were not read to their end
    qint64 items = 0;          // records read so far by this read

    NumberFormatKind formatOf(int xf) const
    {
        const int id = xfFormats.value(xf, 0);
        return customFormats.contains(id) ? customFormats.value(id) : builtInFormatKind(id);
    }
    QString elapsedCodeOf(int xf) const
    {
        const int id = xfFormats.value(xf, 0);
        return customFormats.contains(id) ? elapsedCodes.value(id) : builtInElapsedCode(id);
    }
    DateSystem dateSystem() const { return date1904 ? DateSystem::From1904 : DateSystem::From1900; }

    // A string at `at`: its character count (countBytes wide), then in BIFF8
    // option flags and the characters, in BIFF5 the bytes in the code page.
    // Empty with *ok false when it runs past the record.
    QString string(const QByteArray &b, qsizetype at, int countBytes, bool *ok) const
    {
        *ok = false;
        if (at < 0 || at + countBytes > b.size())
            return {};
        const int count = countBytes == 1 ? quint8(b.at(at)) : rec16(b, at);
        at += countBytes;
        if (!biff8) {
            if (at + count > b.size())
                return {};
            *ok = true;
            return codePage.decode(b.constData() + at, count);
        }
        if (at + 1 > b.size())
            return {};
        const int flags = quint8(b.at(at++));
        if (flags & 0x08)
            at += 2;   // rich text runs count
        if (flags & 0x04)
            at += 4;   // phonetic block size
        const qsizetype bytes = (flags & 0x01) ? 2 * qsizetype(count) : count;
        if (at + bytes > b.size())
            return {};
        *ok = true;
        if (flags & 0x01)
            return utf16le(b, at, count);
        return QString::fromLatin1(b.constData() + at, count);
    }
};

// The SST record and the CONTINUE records after it, read as one: a string's
// characters may run on into the next part, which then begins with a flag
// byte of its own saying whether they are 8 or 16 bits wide.
class ContinuedRecord {
public:
    void add(const QByteArray &part) { m_parts << part; }
    bool atEnd()
    {
        while (m_part < m_parts.size() && m_at >= m_parts.at(m_part).size()) {
            ++m_part;
            m_at = 0;
        }
        return m_part >= m_parts.size();
    }
    bool byte(quint8 *v)
    {
        if (atEnd())
            return false;
        *v = quint8(m_parts.at(m_part).at(m_at++));
        return true;
    }
    bool u16(quint16 *v)
    {
        quint8 lo, hi;
        if (!byte(&lo) || !byte(&hi))
            return false;
        *v = quint16(lo | hi << 8);
        return true;
    }
    bool u32(quint32 *v)
    {
        quint16 lo, hi;
        if (!u16(&lo) || !u16(&hi))
            return false;
        *v = quint32(lo) | quint32(hi) << 16;
        return true;
    }
    bool skip(qint64 n)
    {
        while (n > 0) {
            if (atEnd())
                return false;
            const qint64 step = qMin<qint64>(n, m_parts.at(m_part).size() - m_at);
            m_at += step;
            n -= step;
        }
        return true;
    }
    bool chars(int count, bool wide, QString *out)
    {
        while (count > 0) {
            if (m_part < m_parts.size() && m_at >= m_parts.at(m_part).size()) {
                // The characters go on in the next part, after its flag byte.
                quint8 flags;
                if (!byte(&flags))
                    return false;
                wide = flags & 0x01;
            }
            if (atEnd())
                return false;
            const QByteArray &p = m_parts.at(m_part);
            const qsizetype n = qMin<qsizetype>(count, (p.size() - m_at) / (wide ? 2 : 1));
            if (n == 0)
                return false;   // half a character
            *out += wide ? utf16le(p, m_at, int(n)) : QString::fromLatin1(p.constData() + m_at, n);
            m_at += wide ? 2 * n : n;
            count -= int(n);
        }
        return true;
    }
private:
    QList<QByteArray> m_parts;
    qsizetype m_part = 0;
    qsizetype m_at = 0;
};

// Counts bytes against the read's budget for the globals; false when they
// would pass it.
bool holdFor(XlsGlobals *g, SheetData *budget, qint64 bytes)
{
    if (!budget->hold(bytes))
        return false;
    g->heldBytes += bytes;
    return true;
}

// False when the texts would take more than a read may hold: each text,
// the list's growth and the record's parts are counted before they are made.
bool readSharedStrings(const QByteArray &sst, BiffReader &reader, XlsGlobals *g, SheetData *budget)
{
    QStringList *strings = &g->sharedStrings;
    qint64 partBytes = 0;
    const auto releaseParts = qScopeGuard([&] {
        budget->release(partBytes);
        g->heldBytes -= partBytes;
    });
    ContinuedRecord r;
    const auto addPart = [&](const QByteArray &part) {
        const qint64 bytes = SheetData::textBytes(part.size() / 2 + 1) + 32;
        if (!holdFor(g, budget, bytes))
            return false;
        partBytes += bytes;
        r.add(part);
        return true;
    };
    if (!addPart(sst.mid(8)))
        return false;
    BiffRecord more;
    while (reader.peekId() == kContinue && reader.next(&more))
        if (!addPart(more.data))
            return false;
    const quint32 unique = rec32(sst, 4);
    while (quint32(strings->size()) < unique && !r.atEnd()) {
        quint16 count;
        quint8 flags;
        if (!r.u16(&count) || !r.byte(&flags))
            return true;
        quint16 runs = 0;
        quint32 phonetic = 0;
        if (((flags & 0x08) && !r.u16(&runs)) || ((flags & 0x04) && !r.u32(&phonetic)))
            return true;
        if (stopAsked() || !holdFor(g, budget, SheetData::textBytes(count)))
            return false;
        QString text;
        if (!r.chars(count, flags & 0x01, &text) || !r.skip(4 * qint64(runs)) || !r.skip(phonetic))
            return true;
        if (strings->size() == strings->capacity()) {
            const qsizetype capacity = qMax<qsizetype>(1024, 2 * strings->capacity());
            if (!holdFor(g, budget, qint64(capacity) * qint64(sizeof(QString))))
                return false;
            strings->reserve(capacity);
        }
        strings->append(text);
    }
    return true;
}

// A table entry of the globals (a sheet, a cell format, a number format):
// its node or slot, its share of the table and the table's growth.
constexpr qint64 kGlobalEntryBytes = 64;

// The version and globals of a workbook stream. False when it is none; a
// read that ended early (too many sheets or records, the budget, a stop)
// sets g->refusal.
bool readGlobals(const QByteArray &book, XlsGlobals *g, SheetData *budget)
{
    BiffReader reader(book, 0, &g->items);
    BiffRecord r;
    if (!reader.next(&r) || r.id != kBof || r.data.size() < 4)
        return false;
    const int version = rec16(r.data, 0);
    if (version != 0x0600 && version != 0x0500)
        return false;   // older than Excel 5
    g->biff8 = version == 0x0600;
    const auto refuse = [g](int why) {
        g->refusal = why;
        return true;
    };
    while (reader.next(&r) && r.id != kEof) {
        bool ok = false;
        switch (r.id) {
        case kCodePage:
            g->codePage.set(rec16(r.data, 0));
            break;
        case kDateMode:
            g->date1904 = rec16(r.data, 0) == 1;
            break;
        case kBoundSheet:
            if (r.data.size() >= 7 && quint8(r.data.at(5)) == 0) {   // a worksheet (not a chart or macro sheet)
                if (g->sheets.size() >= kMaxSheets)
                    return refuse(TooManySheets);
                const QString name = g->string(r.data, 6, 1, &ok);
                if (ok) {
                    if (!holdFor(g, budget, kGlobalEntryBytes + SheetData::textBytes(name.size())))
                        return refuse(OverBudget);
                    g->sheets.append({name, qsizetype(rec32(r.data, 0))});
                }
            }
            break;
        case kFormat: {
            const QString code = g->string(r.data, 2, g->biff8 ? 2 : 1, &ok);
            if (ok) {
                const int id = rec16(r.data, 0);
                if (!g->customFormats.contains(id) && !holdFor(g, budget, kGlobalEntryBytes))
                    return refuse(OverBudget);
                const NumberFormatKind kind = formatCodeKind(code);
                g->customFormats.insert(id, kind);
                if (kind == NumberFormatKind::Elapsed) {
                    if (!holdFor(g, budget, kGlobalEntryBytes + SheetData::textBytes(code.size())))
                        return refuse(OverBudget);
                    g->elapsedCodes.insert(id, code);
                }
            }
            break;
        }
        case kXf:
            if (r.data.size() >= 4) {
                // The list grows by doubling: each entry counted at twice its size.
                if (!holdFor(g, budget, 2 * qint64(sizeof(int))))
                    return refuse(OverBudget);
                g->xfFormats << rec16(r.data, 2);
            }
            break;
        case kSst:
            if (g->biff8 && r.data.size() >= 8 && !readSharedStrings(r.data, reader, g, budget))
                g->overBudget = true;
            break;
        default:
            break;
        }
    }
    if (reader.tooMany())
        return refuse(TooManyItems);
    return true;
}

// The workbook stream of an .xls file: TooLarge, Damaged, NotAWorkbook,
// OverBudget or NoError. The file's bytes, its allocation table and the
// stream taken out of it are counted against the read's budget before they
// are read; the stream stays counted while the globals live.
int readWorkbookStream(const QString &path, XlsGlobals *globals, QByteArray *book, SheetData *budget)
{
    QFile f(path);
    if (!openUserFile(f))
        return FileNotOpened;
    if (f.size() > maxEntryBytes())
        return TooLarge;
    const qint64 extraction = 2 * f.size() + f.size() / 64 + 4096;
    if (!holdFor(globals, budget, extraction))
        return OverBudget;
    bool damaged = false;
    {
        // Read into a block of the file's size: readAll() would grow its
        // block by doubling, holding up to twice the file.
        QByteArray bytes(f.size(), Qt::Uninitialized);
        if (f.read(bytes.data(), bytes.size()) != bytes.size())
            bytes.clear();
        f.close();
        CompoundFile cf(std::move(bytes));
        *book = cf.stream(QStringLiteral("Workbook"));
        if (book->isEmpty() && !cf.damaged())
            *book = cf.stream(QStringLiteral("Book"));
        damaged = cf.damaged();
    }
    // The file's bytes are gone; the stream stays.
    budget->release(extraction - book->size());
    globals->heldBytes -= extraction - book->size();
    if (damaged)
        return Damaged;
    if (book->isEmpty() || !readGlobals(*book, globals, budget))
        return NotAWorkbook;
    if (stopAsked())
        return Stopped;
    if (globals->refusal != NoError)
        return globals->refusal;
    return globals->overBudget ? OverBudget : NoError;
}

double rkValue(quint32 rk)
{
    double v;
    if (rk & 0x02) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 0x01) ? v / 100 : v;
}

// A number cell: shown as a date or time when its format says so.
void storeNumber(const XlsGlobals &g, SheetData *out, int row, int col, int xf, double v)
{
    if (!std::isfinite(v))
        return;
    const NumberFormatKind kind = g.formatOf(xf);
    if (kind == NumberFormatKind::Number)
        out->setNumber(row, col, v);
    else
        out->set(row, col, formattedSerialText(v, kind, g.elapsedCodeOf(xf), g.dateSystem()));
}

// A cell record that shows something: a number, a mark, a formula or a text that is not empty.
bool holdsValue(const XlsGlobals &g, const BiffRecord &r)
{
    bool ok = false;
    switch (r.id) {
    case kNumber:
    case kRk:
    case kMulRk:
    case kBoolErr:
    case kFormula:
        return true;
    case kLabelSst: {
        const quint32 index = r.data.size() >= 10 ? rec32(r.data, 6) : quint32(-1);
        return index < quint32(g.sharedStrings.size()) && !g.sharedStrings.at(int(index)).isEmpty();
    }
    case kLabel:
    case kRString:
        return !g.string(r.data, 6, 2, &ok).isEmpty() && ok;
    default:
        return false;
    }
}

// Returns an ErrorCode: the cells' budget, the records' bound or a stop may end the walk.
int readCells(XlsGlobals &g, const QByteArray &book, qsizetype at, int firstRow, int lastRow, SheetData *out)
{
    BiffReader cells(book, at, &g.items);
    BiffRecord r;
    if (!cells.next(&r) || r.id != kBof)
        return cells.tooMany() ? TooManyItems : NoError;
    const auto inBand = [&](int row) { return row >= firstRow && row <= lastRow; };
    int pendingRow = -1, pendingCol = -1;   // a string result waits for its STRING record
    // A cell refused for the budget ends the reading there.
    while (!out->overBudget() && cells.next(&r) && r.id != kEof) {
        if (r.id == kBof) {
            // An embedded chart's substream: its records are none of ours.
            while (cells.next(&r) && r.id != kEof) {
            }
            continue;
        }
        if (r.id == kString && pendingRow > 0) {   // the result of the formula before it
            bool ok = false;
            const QString text = g.string(r.data, 0, 2, &ok);
            if (ok)
                out->set(pendingRow, pendingCol, text);
            pendingRow = -1;
            continue;
        }
        if (r.data.size() < 6)
            continue;
        const int row = rec16(r.data, 0) + 1;
        const int col = rec16(r.data, 2) + 1;
        const int xf = rec16(r.data, 4);
        bool ok = false;
        if (row > lastRow) {
            if (out->countsRowsAfter() && holdsValue(g, r))
                out->noteRowAfter(row);
            continue;
        }
        switch (r.id) {
        case kNumber:
            if (r.data.size() >= 14 && inBand(row)) {
                double v;
                std::memcpy(&v, r.data.constData() + 6, sizeof v);
                storeNumber(g, out, row, col, xf, v);
            }
            break;
        case kRk:
            if (r.data.size() >= 10 && inBand(row))
                storeNumber(g, out, row, col, xf, rkValue(rec32(r.data, 6)));
            break;
        case kMulRk:
            if (inBand(row))
                for (qsizetype i = 4, c = col; i + 6 <= r.data.size() - 2 && !out->overBudget(); i += 6, ++c)
                    storeNumber(g, out, row, int(c), rec16(r.data, i), rkValue(rec32(r.data, i + 2)));
            break;
        case kLabelSst:
            if (r.data.size() >= 10 && inBand(row)) {
                const quint32 index = rec32(r.data, 6);
                if (index < quint32(g.sharedStrings.size()))
                    out->set(row, col, g.sharedStrings.at(int(index)));
            }
            break;
        case kLabel:
        case kRString:
            if (inBand(row)) {
                const QString text = g.string(r.data, 6, 2, &ok);
                if (ok)
                    out->set(row, col, text);
            }
            break;
        case kBoolErr:
            if (r.data.size() >= 8 && inBand(row)) {
                const int value = quint8(r.data.at(6));
                if (r.data.at(7))
                    out->set(row, col, formulaErrorText(value));
                else
                    out->set(row, col, value ? QStringLiteral("True") : QStringLiteral("False"));
            }
            break;
        case kFormula: {
            pendingRow = -1;
            if (r.data.size() < 20 || !inBand(row))
                break;
            const QByteArray result = r.data.mid(6, 8);
            // Marked unreadable first; a readable result replaces the mark.
            out->setUnreadable(row, col);
            if (rec16(result, 6) != 0xFFFF) {
                double v;
                std::memcpy(&v, result.constData(), sizeof v);
                storeNumber(g, out, row, col, xf, v);
                break;
            }
            switch (quint8(result.at(0))) {
            case 0:   // a text: in the STRING record that follows
                pendingRow = row;
                pendingCol = col;
                break;
            case 1:
                out->set(row, col, result.at(2) ? QStringLiteral("True") : QStringLiteral("False"));
                break;
            case 2:
                out->set(row, col, formulaErrorText(quint8(result.at(2))));
                break;
            case 3:
                out->set(row, col, QString());
                break;
            default:
                break;   // stays unreadable
            }
            break;
        }
        default:
            break;
        }
    }
    if (stopAsked())
        return Stopped;
    if (cells.tooMany())
        return TooManyItems;
    return out->overBudget() ? OverBudget : NoError;
}

} // namespace

int xlsSheetNames(const QString &path, QStringList *names)
{
    XlsGlobals g;
    QByteArray book;
    SheetData budget;
    const int e = readWorkbookStream(path, &g, &book, &budget);
    for (const XlsGlobals::Sheet &s : g.sheets)
        names->append(s.name);
    return e;
}

int xlsReadSheet(const QString &path, const QString &sheet, int firstRow, int lastRow, SheetData *out)
{
    XlsGlobals g;
    QByteArray book;
    int e = readWorkbookStream(path, &g, &book, out);
    if (e == NoError)
        e = NoSuchSheet;
    for (const XlsGlobals::Sheet &s : g.sheets)
        if (e == NoSuchSheet && s.name.compare(sheet, Qt::CaseInsensitive) == 0) {
            e = readCells(g, book, s.offset, firstRow, lastRow, out);
        }
    // What is left held is the cells.
    out->release(g.heldBytes);
    return e;
}

} // namespace platform::workbook::detail
