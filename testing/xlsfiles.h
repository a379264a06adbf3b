#pragma once
// Old (.xls) workbooks for the readers' tests: made by hand record by
// record, and damage made to copies of them.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>

#include <bit>

namespace testing {

inline QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(v, b.data());
    return b;
}

inline QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

// A BIFF8 record: its number, its length and its bytes.
inline QByteArray biffRecord(quint16 id, const QByteArray &data)
{
    return le16(id) + le16(quint16(data.size())) + data;
}

// A BIFF8 string as the STRING, LABEL and BOUNDSHEET records hold it: its
// count (two bytes or one), a flag byte (1: 16-bit characters) and the
// characters.
inline QByteArray biffString(const QString &text, bool wide, int countBytes = 2)
{
    QByteArray b = countBytes == 2 ? le16(quint16(text.size())) : QByteArray(1, char(text.size()));
    b += char(wide ? 1 : 0);
    for (QChar c : text)
        b += wide ? le16(c.unicode()) : QByteArray(1, char(c.unicode()));
    return b;
}

// A LABEL record: a text at (row, col), 0-based, in 16-bit characters.
inline QByteArray xlsLabel(int row, int col, const QString &text)
{
    return biffRecord(0x0204, le16(quint16(row)) + le16(quint16(col)) + le16(0) + biffString(text, true));
}

// The Workbook stream of a one-sheet workbook: the globals naming the
// sheet "Sheet1", then the sheet's substream with the given cell records.
inline QByteArray xlsOneSheetStream(const QByteArray &cellRecords)
{
    const auto bof = [](quint16 kind) { return biffRecord(0x0809, le16(0x0600) + le16(kind) + le16(0x0DBB) + le16(0x07CC) + le32(0) + le32(6)); };
    const QByteArray eof = biffRecord(0x000A, {});
    QByteArray globals = bof(0x0005);
    const QByteArray sheetEntry = le16(0) + biffString(QStringLiteral("Sheet1"), false, 1);
    const qsizetype sheetAt = globals.size() + 4 + 4 + sheetEntry.size() + eof.size();
    globals += biffRecord(0x0085, le32(quint32(sheetAt)) + sheetEntry) + eof;
    return globals + bof(0x0010) + cellRecords + eof;
}

// The Workbook stream of a workbook whose globals hold `extraGlobals`
// (FORMAT, XF… records) and `sheets` sheets "Sheet1", "Sheet2"…, all of them
// the one substream with the given cell records.
inline QByteArray xlsManySheetsStream(int sheets, const QByteArray &extraGlobals, const QByteArray &cellRecords)
{
    const auto bof = [](quint16 kind) { return biffRecord(0x0809, le16(0x0600) + le16(kind) + le16(0x0DBB) + le16(0x07CC) + le32(0) + le32(6)); };
    const QByteArray eof = biffRecord(0x000A, {});
    const auto entry = [](int i) { return le16(0) + biffString(QStringLiteral("Sheet%1").arg(i), false, 1); };
    qsizetype entriesSize = 0;
    for (int i = 1; i <= sheets; ++i)
        entriesSize += 4 + 4 + entry(i).size();
    QByteArray globals = bof(0x0005) + extraGlobals;
    const qsizetype sheetAt = globals.size() + entriesSize + eof.size();
    globals.reserve(sheetAt + cellRecords.size() + 64);
    for (int i = 1; i <= sheets; ++i)
        globals += biffRecord(0x0085, le32(quint32(sheetAt)) + entry(i));
    return globals + eof + bof(0x0010) + cellRecords + eof;
}

// A number cell in a format of its own: the format's code, or when the code
// is empty the built-in format of that id.
struct FormattedNumber {
    double value = 0;
    QString code;
    int builtIn = 0;
};

// The number format ids the cells take, in their order: custom codes get
// ids from 164 on, as spreadsheet programs give them.
inline QList<int> formatIds(const QList<FormattedNumber> &cells)
{
    QList<int> ids;
    for (qsizetype i = 0; i < cells.size(); ++i)
        ids << (cells.at(i).code.isEmpty() ? cells.at(i).builtIn : int(164 + i));
    return ids;
}

// The Workbook stream of an .xls workbook whose sheet "Sheet1" holds the
// numbers in its first row from column A on, each in its own format (cell
// format i + 1), in the 1904 date system or the 1900 one.
inline QByteArray xlsFormattedNumbersStream(const QList<FormattedNumber> &cells, bool from1904)
{
    QByteArray globals;
    if (from1904)
        globals += biffRecord(0x0022, le16(1));   // DATEMODE
    const QList<int> ids = formatIds(cells);
    for (qsizetype i = 0; i < cells.size(); ++i)
        if (!cells.at(i).code.isEmpty())
            globals += biffRecord(0x041E, le16(quint16(ids.at(i))) + biffString(cells.at(i).code, true));   // FORMAT
    const auto xf = [](int numberFormat) {
        QByteArray data = le16(0) + le16(quint16(numberFormat));
        data.append(16, '\0');
        return biffRecord(0x00E0, data);
    };
    globals += xf(0);
    QByteArray records;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        globals += xf(ids.at(i));
        QByteArray number(8, '\0');
        qToLittleEndian<quint64>(std::bit_cast<quint64>(cells.at(i).value), number.data());
        records += biffRecord(0x0203, le16(0) + le16(quint16(i)) + le16(quint16(i + 1)) + number);   // NUMBER
    }
    return xlsManySheetsStream(1, globals, records);
}

// One 128-byte entry of a compound file's directory.
inline QByteArray compoundEntry(const QString &name, int type, quint32 child, quint32 start, quint32 size)
{
    QByteArray e(128, '\0');
    for (int i = 0; i < name.size(); ++i)
        qToLittleEndian<quint16>(name.at(i).unicode(), e.data() + 2 * i);
    qToLittleEndian<quint16>(quint16((name.size() + 1) * 2), e.data() + 64);
    e[66] = char(type);
    e[67] = 1;
    qToLittleEndian<quint32>(0xFFFFFFFF, e.data() + 68);
    qToLittleEndian<quint32>(0xFFFFFFFF, e.data() + 72);
    qToLittleEndian<quint32>(child, e.data() + 76);
    qToLittleEndian<quint32>(start, e.data() + 116);
    qToLittleEndian<quint32>(size, e.data() + 120);
    return e;
}

// Where a hand-made .xls keeps its Workbook stream.
enum class XlsLayout {
    Sectors,              // in whole 512-byte sectors, padded to the 4096 bytes that keep it out of the mini stream
    SectorsCutAtTheEnd,   // the same, the file ending with the stream's last byte inside its last sector
    MiniStream,           // unpadded, in 64-byte sectors of the mini stream (the stream must stay under 4096 bytes)
};

// An .xls workbook made by hand: a compound file of 512-byte sectors (the
// allocation table, the directory, the mini stream's table, then the
// Workbook stream or the mini stream that holds it, from sector 3 on) whose
// one sheet "Sheet1" holds the given cell records. Empty when the stream
// does not fit the layout or the one sector of allocation table.
inline QByteArray handMadeXls(const QByteArray &cellRecords, XlsLayout layout = XlsLayout::Sectors)
{
    QByteArray stream = xlsOneSheetStream(cellRecords);
    const bool mini = layout == XlsLayout::MiniStream;
    if (mini && stream.size() >= 4096)
        return {};
    if (!mini && stream.size() < 4096)
        stream.append(4096 - stream.size(), '\0');
    const quint32 streamSize = quint32(stream.size());
    // The mini stream is stored in regular sectors like any stream.
    const quint32 miniSectors = (streamSize + 63) / 64;
    if (mini)
        stream.append(qsizetype(miniSectors) * 64 - stream.size(), '\0');
    const quint32 sectors = quint32((stream.size() + 511) / 512);
    if (3 + sectors > 128)
        return {};

    QByteArray header(512, '\0');
    header.replace(0, 8, QByteArray::fromHex("D0CF11E0A1B11AE1"));
    const auto put16 = [&](int at, quint16 v) { qToLittleEndian<quint16>(v, header.data() + at); };
    const auto put32 = [&](int at, quint32 v) { qToLittleEndian<quint32>(v, header.data() + at); };
    put16(0x18, 0x3E); put16(0x1A, 3); put16(0x1C, 0xFFFE); put16(0x1E, 9); put16(0x20, 6);
    put32(0x2C, 1); put32(0x30, 1); put32(0x38, 4096); put32(0x3C, 2); put32(0x40, 1); put32(0x44, 0xFFFFFFFE);
    for (int i = 0; i < 109; ++i)
        put32(0x4C + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
    QByteArray fat;
    fat += le32(0xFFFFFFFD) + le32(0xFFFFFFFE) + le32(0xFFFFFFFE);   // the table, the directory, the mini table
    const quint32 last = 2 + sectors;
    for (quint32 s = 3; s <= last; ++s)
        fat += le32(s == last ? 0xFFFFFFFE : s + 1);   // the stream, or the mini stream
    fat.append(512 - fat.size(), char(0xFF));
    QByteArray miniFat;
    for (quint32 s = 0; mini && s < miniSectors; ++s)
        miniFat += le32(s + 1 == miniSectors ? 0xFFFFFFFE : s + 1);
    miniFat.append(512 - miniFat.size(), char(0xFF));
    const auto entry = compoundEntry;
    QByteArray dir = mini ? entry(QStringLiteral("Root Entry"), 5, 1, 3, miniSectors * 64)
                                + entry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 0, streamSize)
                          : entry(QStringLiteral("Root Entry"), 5, 1, 0xFFFFFFFE, 0)
                                + entry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 3, streamSize);
    dir.append(512 - dir.size(), '\0');
    if (layout != XlsLayout::SectorsCutAtTheEnd)
        stream.append(qsizetype(sectors) * 512 - stream.size(), '\0');
    return header + fat + dir + miniFat + stream;
}

// Where an .xls file's allocation table keeps the sector that follows
// sector n (in the tables the header lists).
inline qsizetype fatEntryAt(const QByteArray &file, quint32 n)
{
    const int sector = 1 << qFromLittleEndian<quint16>(file.constData() + 0x1E);
    const quint32 perSector = quint32(sector / 4);
    const quint32 fat = qFromLittleEndian<quint32>(file.constData() + 0x4C + 4 * (n / perSector));
    return (qsizetype(fat) + 1) * sector + 4 * qsizetype(n % perSector);
}

// A copy of an .xls file whose allocation table sends the chain that
// begins at sector `start` back to itself: a loop.
inline QByteArray withSelfLoop(QByteArray file, quint32 start)
{
    qToLittleEndian<quint32>(start, file.data() + fatEntryAt(file, start));
    return file;
}

// A copy of an .xls file whose chain that begins at sector `start` goes on,
// after its first `keep` sectors, to `next` instead: a sector past the end
// of the file, or 0xFFFFFFFE to end the chain there.
inline QByteArray withChainCut(QByteArray file, quint32 start, int keep, quint32 next)
{
    quint32 n = start;
    for (int i = 1; i < keep; ++i)
        n = qFromLittleEndian<quint32>(file.constData() + fatEntryAt(file, n));
    qToLittleEndian<quint32>(next, file.data() + fatEntryAt(file, n));
    return file;
}

// A copy of an .xls file whose chain in the mini stream's table (one
// sector of it) that begins at mini sector `start` goes on, after its first
// `keep` mini sectors, to `next` instead.
inline QByteArray withMiniChainCut(QByteArray file, quint32 start, int keep, quint32 next)
{
    const int sector = 1 << qFromLittleEndian<quint16>(file.constData() + 0x1E);
    const qsizetype table = (qsizetype(qFromLittleEndian<quint32>(file.constData() + 0x3C)) + 1) * sector;
    quint32 n = start;
    for (int i = 1; i < keep; ++i)
        n = qFromLittleEndian<quint32>(file.constData() + table + 4 * qsizetype(n));
    qToLittleEndian<quint32>(next, file.data() + table + 4 * qsizetype(n));
    return file;
}

// The first sector of the named stream of an .xls file (a stream in the
// file's regular sectors, not its mini stream); 0xFFFFFFFF when none.
inline quint32 streamStart(const QByteArray &file, const QString &name)
{
    const int sector = 1 << qFromLittleEndian<quint16>(file.constData() + 0x1E);
    const quint32 dir = qFromLittleEndian<quint32>(file.constData() + 0x30);
    const qsizetype at = (qsizetype(dir) + 1) * sector;
    for (qsizetype e = at; e + 128 <= at + sector; e += 128) {
        const int bytes = qFromLittleEndian<quint16>(file.constData() + e + 64);
        const QString entry = QString::fromUtf16(reinterpret_cast<const char16_t *>(file.constData() + e),
                                                 qMax(0, bytes / 2 - 1));
        if (entry == name)
            return qFromLittleEndian<quint32>(file.constData() + e + 116);
    }
    return 0xFFFFFFFFu;
}

// A MULRK record: `count` number cells in row `row` from column
// `firstColumn` on (0-based), each the whole number `value` in format 0.
inline QByteArray xlsMulRk(int row, int firstColumn, int count, qint32 value)
{
    QByteArray data = le16(quint16(row)) + le16(quint16(firstColumn));
    const QByteArray cell = le16(0) + le32(quint32(value) << 2 | 0x02);
    data += cell.repeated(count);
    return biffRecord(0x00BD, data + le16(quint16(firstColumn + count - 1)));
}

// Rows of MULRK records from row 0 on, `cellsPerRow` cells each (a record
// holds at most 1,360 of them), until the records reach `bytes`.
inline QByteArray xlsMulRkRows(qint64 bytes, int cellsPerRow = 1360)
{
    QByteArray out;
    const QByteArray sample = xlsMulRk(0, 0, cellsPerRow, 1);
    out.reserve(bytes + sample.size());
    for (int row = 0; out.size() < bytes && row < 65536; ++row)
        out += xlsMulRk(row, 0, cellsPerRow, row + 1);
    return out;
}

// An .xls workbook of any size: a compound file of 4096-byte sectors (the
// allocation tables, the directory, an empty mini stream table, then the
// Workbook stream) whose one sheet "Sheet1" holds the given cell records.
inline QByteArray largeXlsOfStream(QByteArray stream);
inline QByteArray largeXls(const QByteArray &cellRecords)
{
    return largeXlsOfStream(xlsOneSheetStream(cellRecords));
}

// The same for a Workbook stream of its own.
inline QByteArray largeXlsOfStream(QByteArray stream)
{
    constexpr qsizetype kSector = 4096;
    if (stream.size() < kSector)
        stream.append(kSector - stream.size(), '\0');
    const quint32 streamSize = quint32(stream.size());
    const quint32 streamSectors = quint32((stream.size() + kSector - 1) / kSector);
    stream.append(qsizetype(streamSectors) * kSector - stream.size(), '\0');
    quint32 fatSectors = 1;
    while (fatSectors * 1024 < fatSectors + 2 + streamSectors)
        ++fatSectors;
    if (fatSectors > 109)
        return {};
    QByteArray header(kSector, '\0');
    header.replace(0, 8, QByteArray::fromHex("D0CF11E0A1B11AE1"));
    const auto put16 = [&](int at, quint16 v) { qToLittleEndian<quint16>(v, header.data() + at); };
    const auto put32 = [&](int at, quint32 v) { qToLittleEndian<quint32>(v, header.data() + at); };
    const quint32 dirSector = fatSectors, miniFatSector = fatSectors + 1, first = fatSectors + 2;
    put16(0x18, 0x3E); put16(0x1A, 4); put16(0x1C, 0xFFFE); put16(0x1E, 12); put16(0x20, 6);
    put32(0x28, 1); put32(0x2C, fatSectors); put32(0x30, dirSector); put32(0x38, 4096);
    put32(0x3C, miniFatSector); put32(0x40, 1); put32(0x44, 0xFFFFFFFE);
    for (quint32 i = 0; i < 109; ++i)
        put32(int(0x4C + 4 * i), i < fatSectors ? i : 0xFFFFFFFF);
    QByteArray fat;
    fat.reserve(qsizetype(fatSectors) * kSector);
    for (quint32 i = 0; i < fatSectors; ++i)
        fat += le32(0xFFFFFFFD);
    fat += le32(0xFFFFFFFE) + le32(0xFFFFFFFE);   // the directory, the mini table
    for (quint32 s = first; s < first + streamSectors; ++s)
        fat += le32(s + 1 == first + streamSectors ? 0xFFFFFFFE : s + 1);
    fat.append(qsizetype(fatSectors) * kSector - fat.size(), char(0xFF));
    const auto entry = compoundEntry;
    QByteArray dir = entry(QStringLiteral("Root Entry"), 5, 1, 0xFFFFFFFE, 0)
        + entry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, first, streamSize);
    dir.append(kSector - dir.size(), '\0');
    const QByteArray miniFat(kSector, char(0xFF));
    return header + fat + dir + miniFat + stream;
}

} // namespace testing
