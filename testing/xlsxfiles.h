#pragma once
// .xlsx packages made part by part, for the readers' tests: hostile parts
// (nesting, long texts) that no workbook writer would produce.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <zip.h>

#include "testing/xlsfiles.h"

namespace testing {

using XlsxParts = QList<QPair<QString, QByteArray>>;

// The parts of a workbook with one sheet "Sheet1": the given sheet XML
// and, when not empty, the shared strings XML.
inline XlsxParts oneSheetXlsx(const QByteArray &sheetXml, const QByteArray &sharedStringsXml = {})
{
    XlsxParts parts = {
        {QStringLiteral("xl/workbook.xml"),
         "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Sheet1\" r:id=\"rId1\"/></sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml},
    };
    if (!sharedStringsXml.isEmpty())
        parts.append({QStringLiteral("xl/sharedStrings.xml"), sharedStringsXml});
    return parts;
}

// A sheet whose rows each hold the given cells XML in row order.
inline QByteArray sheetXml(const QList<QByteArray> &rows)
{
    QByteArray xml = "<worksheet><sheetData>";
    for (int r = 0; r < rows.size(); ++r)
        xml += "<row r=\"" + QByteArray::number(r + 1) + "\">" + rows.at(r) + "</row>";
    return xml + "</sheetData></worksheet>";
}

// Writes the parts, deflated (at `level`, 1 to 9), as a zip package; false
// when it cannot.
inline bool writeXlsx(const QString &path, const XlsxParts &parts, int level = Z_BEST_COMPRESSION)
{
    // A new package: one written over a longer file would leave that
    // file's tail, and its directory at the end, in place.
    QFile::remove(path);
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const auto &[name, bytes] : parts) {
        ok = ok
            && zipOpenNewFileInZip64(zip, name.toUtf8().constData(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                                     Z_DEFLATED, level, bytes.size() >= 0xFFFFFFFFll)
                == ZIP_OK;
        for (qsizetype at = 0; ok && at < bytes.size(); at += 1 << 20) {
            const qsizetype n = qMin<qsizetype>(bytes.size() - at, 1 << 20);
            ok = zipWriteInFileInZip(zip, bytes.constData() + at, unsigned(n)) == ZIP_OK;
        }
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// The parts of a workbook whose sheet "Sheet1" holds the numbers in its
// first row from column A on, each in its own format (style i + 1), in the
// 1904 date system or the 1900 one.
inline XlsxParts xlsxFormattedNumbers(const QList<FormattedNumber> &cells, bool from1904)
{
    const QList<int> ids = formatIds(cells);
    QByteArray row, numFmts, xfs = "<xf numFmtId=\"0\"/>";
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const QByteArray column(1, char('A' + i));
        row += "<c r=\"" + column + "1\" s=\"" + QByteArray::number(i + 1) + "\"><v>"
            + QByteArray::number(cells.at(i).value, 'g', 17) + "</v></c>";
        if (!cells.at(i).code.isEmpty())
            numFmts += "<numFmt numFmtId=\"" + QByteArray::number(ids.at(i)) + "\" formatCode=\""
                + cells.at(i).code.toHtmlEscaped().toUtf8() + "\"/>";
        xfs += "<xf numFmtId=\"" + QByteArray::number(ids.at(i)) + "\"/>";
    }
    XlsxParts parts = oneSheetXlsx(sheetXml({row}));
    if (from1904)
        parts[0].second.replace("<sheets>", "<workbookPr date1904=\"1\"/><sheets>");
    parts.append({QStringLiteral("xl/styles.xml"),
                  "<styleSheet><numFmts>" + numFmts + "</numFmts><cellXfs>" + xfs + "</cellXfs></styleSheet>"});
    return parts;
}

// A sound sheet "Sheet1" as wide as a sheet goes, 16,384 columns, of
// `rows` rows with every cell filled, as a spreadsheet program saves it
// (texts shared): titles in row 1; then in each row a name ("人员1" in row
// 2) in column A, a company in column C and a mobile number (13800000001 in
// row 2) in column ZZ, the last one a mapping can name; numbers in every
// other cell.
inline bool writeWideXlsx(const QString &path, int rows = 100)
{
    const auto letters = [](int column) {
        QByteArray out;
        for (; column > 0; column = (column - 1) / 26)
            out.prepend(char('A' + (column - 1) % 26));
        return out;
    };
    QByteArray strings = "<sst><si><t>姓名</t></si><si><t>公司</t></si><si><t>手机</t></si><si><t>东方贸易公司</t></si>";
    for (int r = 2; r <= rows; ++r)
        strings += "<si><t>人员" + QByteArray::number(r - 1) + "</t></si>";
    strings += "</sst>";
    constexpr int kColumns = 16384, kMobile = 702;
    QList<QByteArray> names;
    names.reserve(kColumns);
    for (int c = 1; c <= kColumns; ++c)
        names << letters(c);
    QByteArray sheet = "<worksheet><sheetData>";
    sheet.reserve(qsizetype(rows) * kColumns * 28 + 64);
    for (int r = 1; r <= rows; ++r) {
        const QByteArray row = QByteArray::number(r);
        sheet += "<row r=\"" + row + "\">";
        for (int c = 1; c <= kColumns; ++c) {
            sheet += "<c r=\"" + names.at(c - 1) + row + "\"";
            if (c == 1)
                sheet += " t=\"s\"><v>" + QByteArray::number(r == 1 ? 0 : r + 2);
            else if (c == 3)
                sheet += " t=\"s\"><v>" + QByteArray(r == 1 ? "1" : "3");
            else if (c == kMobile && r == 1)
                sheet += " t=\"s\"><v>2";
            else if (c == kMobile)
                sheet += "><v>" + QByteArray::number(13800000000ll + r - 1);
            else
                sheet += "><v>" + QByteArray::number(c);
            sheet += "</v></c>";
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    return writeXlsx(path, oneSheetXlsx(sheet, strings), 1);
}

// Adds to the package's directory a second name for an entry's data (the
// name `alias`, as long as `existing`): two parts, one data. False when the
// package has no such entry (or the names' lengths differ).
inline bool aliasXlsxEntry(const QString &path, const QByteArray &existing, const QByteArray &alias)
{
    QFile f(path);
    if (existing.size() != alias.size() || !f.open(QIODevice::ReadOnly))
        return false;
    QByteArray zip = f.readAll();
    f.close();
    const auto u16 = [&](qsizetype at) { return qsizetype(quint8(zip.at(at))) | qsizetype(quint8(zip.at(at + 1))) << 8; };
    const auto u32 = [&](qsizetype at) { return u16(at) | u16(at + 2) << 16; };
    const auto put = [&](qsizetype at, qsizetype v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            zip[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0)
        return false;
    const qsizetype dirSize = u32(end + 12), dirAt = u32(end + 16);
    for (qsizetype at = dirAt; at + 46 <= dirAt + dirSize;) {
        const qsizetype name = u16(at + 28), length = 46 + name + u16(at + 30) + u16(at + 32);
        if (zip.mid(at + 46, name) == existing) {
            QByteArray copy = zip.mid(at, length);
            copy.replace(46, name, alias);
            zip.insert(dirAt + dirSize, copy);
            const qsizetype eocd = end + copy.size();
            put(eocd + 8, u16(eocd + 8) + 1, 2);
            put(eocd + 10, u16(eocd + 10) + 1, 2);
            put(eocd + 12, dirSize + copy.size(), 4);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return false;
            return f.write(zip) == zip.size();
        }
        at += length;
    }
    return false;
}

// A document type declaration whose entities nest `levels` deep, each ten
// of the one before ("billion laughs"): the last one's text would be
// 10^levels characters. Put before a part's root element, with `&lN;` (N =
// levels - 1) in its text.
inline QByteArray entityBomb(const QByteArray &root, int levels)
{
    QByteArray dtd = "<!DOCTYPE " + root + " [<!ENTITY l0 \"ha\">";
    for (int i = 1; i < levels; ++i)
        dtd += "<!ENTITY l" + QByteArray::number(i) + " \"" + ("&l" + QByteArray::number(i - 1) + ";").repeated(10)
            + "\">";
    return dtd + "]>";
}

// The workbook part whose one sheet tag carries `extra` attributes more
// (a0="", a1="", ...) besides its name and relationship.
inline QByteArray workbookWithAttributes(int extra)
{
    QByteArray attributes;
    attributes.reserve(qsizetype(extra) * 10);
    for (int i = 0; i < extra; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"\"";
    return "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Sheet1\" r:id=\"rId1\"" + attributes
        + "/></sheets></workbook>";
}

// Shared texts fanned out: `texts` texts of `characters` characters each,
// and a sheet whose `rows` rows each take every text once (in cells
// without an address), so each text comes back as `rows` cell copies.
inline XlsxParts fannedOutXlsx(int texts, int characters, int rows)
{
    QByteArray strings = "<sst>";
    for (int i = 0; i < texts; ++i)
        strings += "<si><t>" + QByteArray::number(i) + QByteArray(characters - QByteArray::number(i).size(), 'x')
            + "</t></si>";
    strings += "</sst>";
    QByteArray row;
    for (int i = 0; i < texts; ++i)
        row += "<c t=\"s\"><v>" + QByteArray::number(i) + "</v></c>";
    return oneSheetXlsx(sheetXml(QList<QByteArray>(rows, row)), strings);
}

// A sheet of `rows` rows of `cellsPerRow` number cells each, in cells
// without an address.
inline XlsxParts longRowsXlsx(int rows, int cellsPerRow)
{
    const QByteArray row = QByteArray("<c><v>7</v></c>").repeated(cellsPerRow);
    return oneSheetXlsx(sheetXml(QList<QByteArray>(rows, row)));
}

// The unpacked size a package's directory and the entry's own header claim
// for an entry, set to `size` (below 4 GiB): a part that says it is larger
// than it is. False when the package has no such entry.
inline bool setClaimedSize(const QString &path, const QByteArray &entry, quint32 size)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray zip = f.readAll();
    f.close();
    const auto u16 = [&](qsizetype at) { return qsizetype(quint8(zip.at(at))) | qsizetype(quint8(zip.at(at + 1))) << 8; };
    const auto u32 = [&](qsizetype at) { return u16(at) | u16(at + 2) << 16; };
    const auto put32 = [&](qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0)
        return false;
    const qsizetype dirSize = u32(end + 12), dirAt = u32(end + 16);
    for (qsizetype at = dirAt; at + 46 <= dirAt + dirSize;) {
        const qsizetype name = u16(at + 28), length = 46 + name + u16(at + 30) + u16(at + 32);
        if (zip.mid(at + 46, name) == entry) {
            put32(at + 24, size);
            put32(u32(at + 42) + 22, size);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return false;
            return f.write(zip) == zip.size();
        }
        at += length;
    }
    return false;
}

} // namespace testing
