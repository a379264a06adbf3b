#pragma once
// .xlsx packages made part by part, for the readers' tests: hostile parts
// (nesting, long texts) that no workbook writer would produce.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <zip.h>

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

// Writes the parts, deflated, as a zip package; false when it cannot.
inline bool writeXlsx(const QString &path, const XlsxParts &parts)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const auto &[name, bytes] : parts) {
        ok = ok
            && zipOpenNewFileInZip64(zip, name.toUtf8().constData(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                                     Z_DEFLATED, Z_BEST_COMPRESSION, bytes.size() >= 0xFFFFFFFFll)
                == ZIP_OK;
        for (qsizetype at = 0; ok && at < bytes.size(); at += 1 << 20) {
            const qsizetype n = qMin<qsizetype>(bytes.size() - at, 1 << 20);
            ok = zipWriteInFileInZip(zip, bytes.constData() + at, unsigned(n)) == ZIP_OK;
        }
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

} // namespace testing
