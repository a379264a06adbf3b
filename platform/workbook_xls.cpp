// Reading the old binary .xls through libfreexl.
#include "platform/workbook_private.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <cstring>

#include <freexl.h>

namespace platform::workbook::detail {

namespace {

class XlsFile {
public:
    explicit XlsFile(const QString &path)
    {
        m_rc = freexl_open(QFile::encodeName(path).constData(), &m_handle);
    }
    ~XlsFile()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    int error() const
    {
        if (m_rc == FREEXL_OK)
            return NoError;
        if (m_rc == FREEXL_FILE_NOT_FOUND)
            return FileNotOpened;
        if (m_rc == FREEXL_INSUFFICIENT_MEMORY)
            return TooLarge;
        return NotAWorkbook;
    }
    const void *handle() const { return m_handle; }
    QStringList names() const
    {
        QStringList out;
        unsigned int count = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
            return out;
        for (unsigned short i = 0; i < count; ++i) {
            const char *name = nullptr;
            if (freexl_get_worksheet_name(m_handle, i, &name) == FREEXL_OK && name)
                out << QString::fromUtf8(name);
            else
                out << QString();
        }
        return out;
    }
private:
    const void *m_handle = nullptr;
    int m_rc = FREEXL_OK;
};

// libfreexl shows the days before 1900-03-01 as the old spreadsheet did, with
// its 29 February 1900; serial days from 1899-12-30 give one day less there,
// as the .xlsx reader and today's spreadsheet programs read them.
QString earlyDateText(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^1900-(\\d\\d)-(\\d\\d)(.*)$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return text;
    const int month = m.captured(1).toInt();
    const int day = m.captured(2).toInt();
    if (month > 2)
        return text;
    const int serial = month == 1 ? day : 31 + day;
    const QString rest = m.captured(3);
    const QDate date = QDate(1899, 12, 30).addDays(serial);
    // A time on day 0 is a time of day, as every reader shows it.
    if (serial == 0 && !rest.trimmed().isEmpty())
        return rest.trimmed();
    return date.toString(QStringLiteral("yyyy-MM-dd")) + rest;
}

void storeCell(SheetData *out, int row, int column, const FreeXL_CellValue &v)
{
    switch (v.type) {
    case FREEXL_CELL_INT:
        out->setNumber(row, column, double(v.value.int_value));
        return;
    case FREEXL_CELL_DOUBLE:
        out->setNumber(row, column, v.value.double_value);
        return;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_TIME:
        out->set(row, column, v.value.text_value ? QString::fromUtf8(v.value.text_value) : QString());
        return;
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
        out->set(row, column, v.value.text_value ? earlyDateText(QString::fromUtf8(v.value.text_value)) : QString());
        return;
    default:
        return;
    }
}

// count UTF-16LE code units from b at `at` (the caller checked the length).
QString utf16le(const QByteArray &b, qsizetype at, int count)
{
    QString s(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        s[i] = QChar(quint16(quint8(b.at(at + 2 * i)) | quint8(b.at(at + 2 * i + 1)) << 8));
    return s;
}

// The stored results of formula cells. libfreexl leaves formula cells out, so
// we walk the sheet's records ourselves: the compound file's "Workbook"
// stream, the sheet's BOUNDSHEET offset, then FORMULA (and STRING) records.
// Every offset comes from the file and is checked before use.
class CompoundFile {
public:
    explicit CompoundFile(const QByteArray &data) : m_data(data) {}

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
        const QByteArray dir = chain(u32(0x30), -1);
        QByteArray miniStream;
        for (qsizetype e = 0; e + 128 <= dir.size(); e += 128) {
            const int nameBytes = qMin<int>(64, le16(dir, e + 64));
            const int type = quint8(dir.at(e + 66));
            const quint32 start = le32(dir, e + 116);
            const quint32 size = le32(dir, e + 120);
            if (type == 5) {   // root: holds the mini stream
                miniStream = chain(start, size);
                continue;
            }
            if (type != 2 || nameBytes < 2)
                continue;
            const QString entry = utf16le(dir, e, nameBytes / 2 - 1);
            if (entry.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (size < m_miniCutoff)
                return miniChain(miniStream, start, size);
            return chain(start, size);
        }
        return {};
    }

private:
    static quint16 le16(const QByteArray &b, qsizetype at)
    {
        return at >= 0 && at + 2 <= b.size() ? quint16(quint8(b.at(at)) | quint8(b.at(at + 1)) << 8) : 0;
    }
    static quint32 le32(const QByteArray &b, qsizetype at)
    {
        return at >= 0 && at + 4 <= b.size() ? quint32(le16(b, at)) | quint32(le16(b, at + 2)) << 16 : 0xFFFFFFFFu;
    }
    quint16 u16(qsizetype at) const { return le16(m_data, at); }
    quint32 u32(qsizetype at) const { return le32(m_data, at); }
    qsizetype sectorOffset(quint32 n) const { return (qsizetype(n) + 1) * m_sector; }
    bool validSector(quint32 n) const { return n < 0xFFFFFFFAu && sectorOffset(n) + m_sector <= m_data.size(); }

    bool readFat()
    {
        QList<quint32> fatSectors;
        for (int i = 0; i < 109; ++i)
            fatSectors << u32(0x4C + 4 * i);
        quint32 difat = u32(0x44);
        for (int guard = 0; validSector(difat) && guard < 1 << 16; ++guard) {
            const qsizetype at = sectorOffset(difat);
            const int perSector = m_sector / 4 - 1;
            for (int i = 0; i < perSector; ++i)
                fatSectors << u32(at + 4 * i);
            difat = u32(at + 4 * perSector);
        }
        for (quint32 f : fatSectors) {
            if (!validSector(f))
                continue;
            const qsizetype at = sectorOffset(f);
            for (int i = 0; i < m_sector / 4; ++i)
                m_fat << u32(at + 4 * i);
        }
        quint32 mini = u32(0x3C);
        for (qsizetype guard = 0; validSector(mini) && guard < m_fat.size(); ++guard) {
            const qsizetype at = sectorOffset(mini);
            for (int i = 0; i < m_sector / 4; ++i)
                m_miniFat << u32(at + 4 * i);
            mini = m_fat.value(mini, 0xFFFFFFFEu);
        }
        return !m_fat.isEmpty();
    }

    // The sectors of a chain; size < 0 reads to the chain's end. A loop or a
    // sector outside the file ends it.
    QByteArray chain(quint32 start, qint64 size) const
    {
        QByteArray out;
        quint32 n = start;
        for (qsizetype guard = 0; validSector(n) && guard <= m_fat.size(); ++guard) {
            out += m_data.mid(sectorOffset(n), m_sector);
            if (size >= 0 && out.size() >= size)
                break;
            n = m_fat.value(n, 0xFFFFFFFEu);
        }
        return size >= 0 ? out.left(size) : out;
    }

    QByteArray miniChain(const QByteArray &miniStream, quint32 start, qint64 size) const
    {
        QByteArray out;
        quint32 n = start;
        for (qsizetype guard = 0; n < 0xFFFFFFFAu && guard <= m_miniFat.size(); ++guard) {
            const qsizetype at = qsizetype(n) * m_miniSector;
            if (at + m_miniSector > miniStream.size())
                break;
            out += miniStream.mid(at, m_miniSector);
            if (out.size() >= size)
                break;
            n = m_miniFat.value(n, 0xFFFFFFFEu);
        }
        return out.left(size);
    }

    QByteArray m_data;
    int m_sector = 512;
    int m_miniSector = 64;
    quint32 m_miniCutoff = 4096;
    QList<quint32> m_fat;
    QList<quint32> m_miniFat;
};

struct BiffRecord {
    int id = -1;
    QByteArray data;
};

class BiffReader {
public:
    BiffReader(const QByteArray &stream, qsizetype at) : m_s(stream), m_at(at) {}
    bool next(BiffRecord *r)
    {
        if (m_at < 0 || m_at + 4 > m_s.size())
            return false;
        r->id = quint8(m_s.at(m_at)) | quint8(m_s.at(m_at + 1)) << 8;
        const int len = quint8(m_s.at(m_at + 2)) | quint8(m_s.at(m_at + 3)) << 8;
        if (m_at + 4 + len > m_s.size())
            return false;
        r->data = m_s.mid(m_at + 4, len);
        m_at += 4 + len;
        return true;
    }
private:
    const QByteArray &m_s;
    qsizetype m_at;
};

quint16 rec16(const QByteArray &b, int at)
{
    return at + 2 <= b.size() ? quint16(quint8(b.at(at)) | quint8(b.at(at + 1)) << 8) : 0;
}

// An unformatted or rich BIFF8 string: character count (8 or 16 bits, by
// countBytes), option flags, then the characters. Empty when it runs past the record.
QString biffString(const QByteArray &b, int at, int countBytes, bool *ok)
{
    *ok = false;
    if (at + countBytes + 1 > b.size())
        return {};
    const int count = countBytes == 1 ? quint8(b.at(at)) : rec16(b, at);
    at += countBytes;
    const int flags = quint8(b.at(at++));
    if (flags & 0x08)
        at += 2;   // rich text runs count
    if (flags & 0x04)
        at += 4;   // phonetic block size
    const int bytes = (flags & 0x01) ? 2 * count : count;
    if (at + bytes > b.size())
        return {};
    *ok = true;
    if (flags & 0x01)
        return utf16le(b, at, count);
    return QString::fromLatin1(b.constData() + at, count);
}

void readFormulaResults(const QString &path, const QString &sheet, int firstRow, int lastRow, SheetData *out)
{
    QFile f(path);
    if (f.size() > maxEntryBytes() || !f.open(QIODevice::ReadOnly))
        return;
    CompoundFile cf(f.readAll());
    QByteArray book = cf.stream(QStringLiteral("Workbook"));
    if (book.isEmpty())
        book = cf.stream(QStringLiteral("Book"));
    if (book.isEmpty())
        return;

    // Globals: sheet offsets and which cell formats show dates or times.
    BiffReader globals(book, 0);
    BiffRecord r;
    qsizetype sheetAt = -1;
    QHash<int, NumberFormatKind> customFormats;
    QList<int> xfFormats;
    while (globals.next(&r) && r.id != 0x000A) {
        if (r.id == 0x0085 && r.data.size() >= 8) {   // BOUNDSHEET
            bool ok = false;
            const QString name = biffString(r.data, 6, 1, &ok);
            if (ok && sheetAt < 0 && name.compare(sheet, Qt::CaseInsensitive) == 0)
                sheetAt = qsizetype(quint32(rec16(r.data, 0)) | quint32(rec16(r.data, 2)) << 16);
        } else if (r.id == 0x041E && r.data.size() >= 5) {   // FORMAT
            bool ok = false;
            const QString code = biffString(r.data, 2, 2, &ok);
            if (ok)
                customFormats.insert(rec16(r.data, 0), formatCodeKind(code));
        } else if (r.id == 0x00E0 && r.data.size() >= 4) {   // XF
            xfFormats << rec16(r.data, 2);
        }
    }
    if (sheetAt < 0)
        return;
    const auto formatOf = [&](int xf) {
        const int id = xfFormats.value(xf, 0);
        return customFormats.contains(id) ? customFormats.value(id) : builtInFormatKind(id);
    };

    BiffReader cells(book, sheetAt);
    int pendingRow = -1, pendingCol = -1;   // a string result waits for its STRING record
    while (cells.next(&r) && r.id != 0x000A) {
        if (r.id == 0x0207 && pendingRow > 0) {   // STRING: the result of the formula before it
            bool ok = false;
            const QString text = biffString(r.data, 0, 2, &ok);
            if (ok)
                out->set(pendingRow, pendingCol, text);
            pendingRow = -1;
            continue;
        }
        if (r.id != 0x0006 || r.data.size() < 20)
            continue;
        const int row = rec16(r.data, 0) + 1;
        const int col = rec16(r.data, 2) + 1;
        if (row < firstRow || row > lastRow)
            continue;
        const QByteArray result = r.data.mid(6, 8);
        // Marked unreadable first; a readable result replaces the mark.
        out->setUnreadable(row, col);
        pendingRow = -1;
        if (rec16(result, 6) != 0xFFFF) {
            double v;
            memcpy(&v, result.constData(), sizeof v);
            const NumberFormatKind kind = formatOf(rec16(r.data, 4));
            if (!std::isfinite(v))
                continue;
            if (kind == NumberFormatKind::Number)
                out->setNumber(row, col, v);
            else
                out->set(row, col, serialDateText(v, kind == NumberFormatKind::Time));
            continue;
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
    }
}

} // namespace

int xlsSheetNames(const QString &path, QStringList *names)
{
    XlsFile f(path);
    if (f.error() != NoError)
        return f.error();
    *names = f.names();
    return NoError;
}

int xlsReadSheet(const QString &path, const QString &sheet, int firstRow, int lastRow, SheetData *out)
{
    XlsFile f(path);
    if (f.error() != NoError)
        return f.error();
    const QStringList names = f.names();
    int index = -1;
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(sheet, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    if (index < 0)
        return NoSuchSheet;
    if (freexl_select_active_worksheet(f.handle(), (unsigned short)index) != FREEXL_OK)
        return NotAWorkbook;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(f.handle(), &rows, &columns) != FREEXL_OK)
        return NotAWorkbook;
    const int last = qMin<qint64>(lastRow, rows);
    for (int r = firstRow; r <= last; ++r)
        for (int c = 1; c <= columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(f.handle(), unsigned(r - 1), (unsigned short)(c - 1), &v) != FREEXL_OK)
                continue;
            if (v.type != FREEXL_CELL_NULL)
                storeCell(out, r, c, v);
        }
    readFormulaResults(path, names.at(index), firstRow, lastRow, out);
    return NoError;
}

} // namespace platform::workbook::detail
