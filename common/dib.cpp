/*
 * Builds 24-bit bottom-up blue-green-red pixel rows from pictures and writes them as JPEG through
 * libjpeg or as BMP. Both writers replace the file through platform::writeFileAtomically. Create
 * sizes a zeroed buffer of padded rows, and CreateFromPicture fills it with the row order turned
 * over. encodeRows is the one libjpeg path: each EncodeJpeg overload hands it a callback giving
 * the rows top first, one over a section's bottom-up rows, one over a picture's own 32-bit rows.
 * libjpeg errors come back through setjmp/longjmp as message text.
 */
#include "common/dib.h"

#include "platform/files.h"

#include <QFileInfo>

#include <csetjmp>
#include <functional>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace imaging {

bool DibSection::Create(int width, int height)
{
    // Cleared first, so a refused or failed Create leaves an empty section rather than the old
    // size.
    ClearUp();
    if (width <= 0 || height <= 0)
        return false;
    m_width = width;
    m_height = height;
    try {
        // Width 5 gives 15 bytes padded to 16 per row; with height 2 that is 32 bytes, all zero,
        // so padding bytes stay zero. A failed allocation leaves the section empty.
        m_bits.assign(size_t(BytesPerScanLine()) * size_t(height), 0);
    } catch (const std::bad_alloc &) {
        ClearUp();
        return false;
    }
    return true;
}

void DibSection::ClearUp()
{
    m_width = 0;
    m_height = 0;
    m_bits.clear();
    m_bits.shrink_to_fit();
}

void DibSection::CreateFromPicture(const QImage &picture)
{
    if (picture.isNull() || !Create(picture.width(), picture.height()))
        return;
    // Only 32-bit formats are read as QRgb below; any other format is converted to RGB32 first.
    const QImage src = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB32);
    const int stride = BytesPerScanLine();
    for (int y = 0; y < m_height; ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        // Picture row y lands in buffer row height-1-y: with height 3, the top row (y 0) goes to
        // row 2.
        uchar *out = m_bits.data() + size_t(m_height - 1 - y) * size_t(stride);
        for (int x = 0; x < m_width; ++x) {
            const QRgb p = in[x];
            // Alpha is dropped; the row's padding bytes are not written and keep Create's zeros.
            out[0] = uchar(qBlue(p));
            out[1] = uchar(qGreen(p));
            out[2] = uchar(qRed(p));
            out += 3;
        }
    }
}

namespace {

// mgr must stay the first member: info->err points at it, and onJpegError casts that pointer back
// to the whole JpegError.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Formats libjpeg's message into the buffer, then jumps back to the setjmp in encodeRows instead
// of returning to libjpeg.
void onJpegError(j_common_ptr info)
{
    auto *err = reinterpret_cast<JpegError *>(info->err);
    (*info->err->format_message)(info, err->message);
    longjmp(err->jump, 1);
}

// Compresses a picture whose rows rowAt hands over in place, top row first,
// each with the given number of bytes a pixel in libjpeg's colour layout.
bool encodeRows(int width, int height, int components, J_COLOR_SPACE layout, int quality,
                const std::function<const uchar *(int)> &rowAt, QByteArray *out, QString *error)
{
    jpeg_compress_struct cinfo;
    JpegError jerr;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&jerr.mgr);
    jerr.mgr.error_exit = onJpegError;
    // jpeg_mem_dest allocates and grows this buffer with malloc; it is freed with free on both the
    // success and the error path.
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // setjmp gives 0 on the first pass; a longjmp from onJpegError comes back here, destroys the
    // compressor, frees any partial output and passes the message on.
    if (setjmp(jerr.jump)) {
        jpeg_destroy_compress(&cinfo);
        free(buffer);
        if (error)
            *error = QString::fromLocal8Bit(jerr.message);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = layout;
    jpeg_set_defaults(&cinfo);
    // The quality is clamped to 0..100; TRUE forces baseline quantisation tables.
    jpeg_set_quality(&cinfo, qBound(0, quality, 100), TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg takes a non-const row pointer; the rows are only read.
        JSAMPROW row = const_cast<JSAMPROW>(rowAt(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    *out = QByteArray(reinterpret_cast<const char *>(buffer), qsizetype(size));
    free(buffer);
    return true;
}

bool refuseEmpty(QString *error)
{
    if (error)
        *error = QStringLiteral("empty picture");
    return false;
}

} // namespace

bool EncodeJpeg(const DibSection &section, int quality, QByteArray *out, QString *error)
{
    if (section.isEmpty())
        return refuseEmpty(error);
    // The rows lie bottom-up: hand them over in place, last one first.
    const size_t stride = size_t(section.BytesPerScanLine());
    const uchar *bits = section.DIBSectionBitsPtr();
    const int height = section.Height();
    return encodeRows(section.Width(), height, 3, JCS_EXT_BGR, quality,
                      [&](int y) { return bits + size_t(height - 1 - y) * stride; }, out, error);
}

bool EncodeJpeg(const QImage &picture, int quality, QByteArray *out, QString *error)
{
    if (picture.isNull())
        return refuseEmpty(error);
    // 32-bit rows are blue, green, red, unused in memory: libjpeg reads them
    // in place, with no 24-bit copy of the picture.
    const QImage src = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB32);
    // Four components per pixel, the fourth skipped by BGRX. The lambda reads src, which lives
    // until encodeRows returns.
    return encodeRows(src.width(), src.height(), 4, JCS_EXT_BGRX, quality,
                      [&](int y) { return src.constScanLine(y); }, out, error);
}

bool WriteFileAtomically(const QString &path, const QByteArray &data, QString *error)
{
    // Para.txt and the mark bitmaps in the data folder come out owner-only.
    return platform::writeFileAtomically(path, data, error);
}

bool SaveJPG(const DibSection &section, const QString &path, int quality, QString *error)
{
    QByteArray data;
    // The whole file is encoded in memory first, so a failed encode touches nothing on disk.
    if (!EncodeJpeg(section, quality, &data, error))
        return false;
    return WriteFileAtomically(path, data, error);
}

QByteArray EncodeBmp(const DibSection &section)
{
    // Width 5, height 2: 16 padded bytes × 2 rows = 32, so the file size is 54 + 32 = 86.
    const quint32 imageSize = quint32(section.BytesPerScanLine()) * quint32(section.Height());
    // 54 bytes hold the 14-byte file header and the 40-byte info header, written little-endian.
    // Compression and the colour counts stay zero.
    QByteArray data(54, '\0');
    auto put16 = [&](int at, quint16 v) { data[at] = char(v & 0xFF); data[at + 1] = char(v >> 8); };
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            data[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    put16(0, 0x4D42);           // "BM"
    put32(2, 54 + imageSize);   // file size
    put32(10, 54);              // offset of the bits
    put32(14, 40);              // info header size
    put32(18, quint32(section.Width()));
    put32(22, quint32(section.Height())); // positive: rows bottom-up
    put16(26, 1);
    put16(28, 24);
    put32(34, imageSize);
    put32(38, 3780);            // 96 dpi in pixels per metre
    put32(42, 3780);
    data.append(reinterpret_cast<const char *>(section.DIBSectionBitsPtr()), qsizetype(imageSize));
    return data;
}

bool SaveBmp(const QImage &picture, const QString &path, QString *error)
{
    DibSection section;
    section.CreateFromPicture(picture);
    // A null picture or a failed allocation both leave the section empty and end in "empty
    // picture".
    if (section.isEmpty()) {
        if (error)
            *error = QStringLiteral("empty picture");
        return false;
    }
    return WriteFileAtomically(path, EncodeBmp(section), error);
}

} // namespace imaging
