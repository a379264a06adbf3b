#include "imaging/picturefile.h"

#include "imaging/gifreader.h"
#include "imaging/pictureformat.h"
#include "imaging/reducedpng.h"

#include "platform/heap.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace imaging {

namespace {

bool tooLarge(const QSize &size)
{
    return size.isValid() && qint64(size.width()) * qint64(size.height()) > kMaxPicturePixels;
}

QSize upright(const QSize &stored, int orientation)
{
    return orientation >= 5 && orientation <= 8 ? stored.transposed() : stored;
}

// libjpeg reports errors through a long jump. Its warnings about the data
// mark the picture as damaged: after any of them the decoder has guessed
// (grey where the data ended, noise after a wrong Huffman table or stray
// bytes), and the picture is not what the file was meant to hold.
struct JpegErrors {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    bool damaged = false;
    const uchar *data = nullptr; // the file, which the decoder reads in place
    qint64 size = 0;
};

// Bytes of padding the decoder may have taken for codes, though the
// picture's data ended where the padding began: its bit buffer reads up to
// eight bytes ahead, and the last coded bytes may equal the padding's value
// by chance (a zero byte is common data, a run of them is not).
constexpr qint64 kPaddingTakenAhead = 16;

// Whether the bytes the decoder passed over before the end marker (`count`
// of them, just before it and any 0xFF fill bytes) are padding: one byte
// value over and over, as writers that pad a file to a size put them there
// after the last scan. Bytes that went astray when the codes did (stray or
// lost bytes earlier on) are coded data, never a run of one value. Nor is
// a fill that the decoder went on reading as codes, well before it stopped
// (zeros are valid codes in many tables): the data broke off there, the
// rest of the file filled up to its size, and the picture's lower part
// was made up from the fill.
bool paddingBeforeEnd(j_decompress_ptr cinfo, const JpegErrors &errors, int count)
{
    if (!errors.data || !cinfo->src || count <= 0)
        return false;
    // The source stands just past the marker's code, or at its 0xFF (when
    // the codes' reader met it first).
    const uchar *const begin = errors.data, *const end = errors.data + errors.size;
    const uchar *next = cinfo->src->next_input_byte;
    if (next < begin + 2 || next > end)
        return false;
    const uchar *code = next;
    if (next[-1] == JPEG_EOI && next[-2] == 0xFF) {
        code = next - 1;
    } else {
        while (code < end && *code == 0xFF)
            ++code;
        if (code == next || code == end || *code != JPEG_EOI)
            return false;
    }
    const uchar *at = code - 1;
    while (at > begin && at[-1] == 0xFF)
        --at;
    if (at - errors.data < count)
        return false;
    const uchar *first = at - count;
    if (!std::all_of(first, at, [first](uchar b) { return b == *first; }))
        return false;
    const uchar *runStart = first;
    while (runStart > begin && runStart[-1] == *first)
        --runStart;
    return first - runStart <= kPaddingTakenAhead;
}

void onJpegError(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegErrors *>(info->err)->jump, 1);
}

void onJpegMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return; // trace messages
    auto *errors = reinterpret_cast<JpegErrors *>(info->err);
    switch (info->err->msg_code) {
    case JWRN_EXTRANEOUS_DATA: // bytes left over: the codes went astray, unless they are padding
        if (info->is_decompressor && info->err->msg_parm.i[1] == JPEG_EOI
            && paddingBeforeEnd(reinterpret_cast<j_decompress_ptr>(info), *errors, info->err->msg_parm.i[0]))
            break;
        errors->damaged = true;
        break;
    case JWRN_JPEG_EOF:         // the file ends early
    case JWRN_HIT_MARKER:       // a segment breaks off
    case JWRN_HUFF_BAD_CODE:    // no such code in the Huffman table
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:      // restart markers out of order
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
        errors->damaged = true;
        break;
    default:
        break; // notes about the header (an unknown JFIF version, …)
    }
    ++info->err->num_warnings;
}

// The JPEG data of a file, mapped rather than copied.
struct MappedFile {
    QFile file;
    const uchar *data = nullptr;
    qint64 size = 0;
    bool open(const QString &path)
    {
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        size = file.size();
        if (size <= 0)
            return false;
        data = file.map(0, size);
        return data != nullptr;
    }
};

PictureFormat formatOf(const MappedFile &f)
{
    return PictureFormatOf(f.data, f.size);
}

int orientationOf(jpeg_decompress_struct &cinfo)
{
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1)
            continue;
        const int o = JpegOrientation(
            QByteArray::fromRawData(reinterpret_cast<const char *>(m->data), int(m->data_length)));
        if (o != 1)
            return o;
    }
    return 1;
}

// A 32-bit picture for the decoder to fill. A large one gets a block of
// memory of its own, asked for in 2 MB pages: its rows are written once, in
// turned order across the whole picture, and small pages would cost a fault
// each (3000 for a 12 MB picture) and a translation miss on almost every
// write.
QImage newPicture(int width, int height)
{
    constexpr size_t kHugePage = size_t(2) << 20;
    const size_t stride = size_t(width) * 4;
    const size_t bytes = stride * size_t(height);
    if (width <= 0 || height <= 0 || bytes < 2 * kHugePage || stride > size_t(INT_MAX))
        return QImage(width, height, QImage::Format_RGB32);
    void *buffer = platform::takeLargeBlock(bytes);
    if (!buffer)
        return QImage();
    return QImage(static_cast<uchar *>(buffer), width, height, qsizetype(stride), QImage::Format_RGB32,
                  platform::giveBackLargeBlock, buffer);
}

// Rows decoded at a time when the picture is turned while decoding: a strip
// of them stays in the cache while it is written out as columns.
constexpr int kStripRows = 32;

// Writes a strip of decoded rows (rows x width, 32-bit) into the picture
// turned a quarter clockwise (clockwise true) or anticlockwise, whose source
// rows first..first+rows-1 they are. The strip is walked in blocks of
// kStripRows columns so that each output row gets a whole run of pixels
// while the block is in the cache.
void writeStripTurned(const quint32 *strip, int width, int rows, int first, int sourceHeight, bool clockwise,
                      QImage *out)
{
    uchar *bits = out->bits();
    const size_t stride = size_t(out->bytesPerLine());
    auto outRow = [&](int y) { return reinterpret_cast<quint32 *>(bits + size_t(y) * stride); };
    for (int x0 = 0; x0 < width; x0 += kStripRows) {
        const int x1 = qMin(width, x0 + kStripRows);
        for (int x = x0; x < x1; ++x) {
            const quint32 *in = strip + x;
            if (clockwise) {
                // Source (x, y) lands at column sourceHeight-1-y of row x.
                quint32 *o = outRow(x) + (sourceHeight - 1 - first);
                for (int i = 0; i < rows; ++i)
                    o[-i] = in[size_t(i) * size_t(width)];
            } else {
                // Source (x, y) lands at column y of row width-1-x.
                quint32 *o = outRow(width - 1 - x) + first;
                for (int i = 0; i < rows; ++i)
                    o[i] = in[size_t(i) * size_t(width)];
            }
        }
    }
}

// Every scan of a progressive JPEG is a pass over all of its pixels.
PictureFailure progressiveFailure(const MappedFile &f, qint64 pixels)
{
    const int scans = JpegScanCount(f.data, f.size, kMaxJpegScans);
    if (scans > kMaxJpegScans)
        return PictureFailure::TooManyScans;
    if (qint64(scans) * pixels > kMaxJpegPixelScans)
        return PictureFailure::TooManyScansForSize;
    return PictureFailure::None;
}

// Whether the coded data after the header can hold the blocks it names.
// A file the decoder reads without a warning codes every block of its first
// scan: that scan holds at least one component whole, a Huffman code of at
// least one bit for each of its blocks' DC differences and, in a sequential
// file, one more at least for its AC coefficients (the end-of-block code, or
// a coefficient). So the data after the header (every later scan included)
// is at least two bits (one when progressive) for each block of the
// component with the fewest. Arithmetic coding has no such floor: a run of
// likely decisions costs a fraction of a bit each.
bool jpegDataCanHoldBlocks(const jpeg_decompress_struct &cinfo)
{
    if (cinfo.arith_code || cinfo.num_components <= 0)
        return true;
    qint64 fewest = -1;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const qint64 blocks = qint64(cinfo.comp_info[c].width_in_blocks) * cinfo.comp_info[c].height_in_blocks;
        fewest = fewest < 0 ? blocks : qMin(fewest, blocks);
    }
    const qint64 bits = fewest * (cinfo.progressive_mode ? 1 : 2);
    return qint64(cinfo.src->bytes_in_buffer) >= bits / 8;
}

// A progressive JPEG's decoder keeps every block's 64 coefficients of 16
// bits until the last scan, whatever size it is asked to make.
qint64 jpegCoefficientBytes(const jpeg_decompress_struct &cinfo)
{
    qint64 blocks = 0;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info &comp = cinfo.comp_info[c];
        const qint64 across = (qint64(comp.width_in_blocks) + comp.h_samp_factor - 1) / comp.h_samp_factor
                              * comp.h_samp_factor;
        const qint64 down = (qint64(comp.height_in_blocks) + comp.v_samp_factor - 1) / comp.v_samp_factor
                            * comp.v_samp_factor;
        blocks += across * down;
    }
    return blocks * qint64(sizeof(JCOEF)) * DCTSIZE2;
}

// CMYK rows as the decoder gives them (C, M, Y, K bytes, stored inverted as
// print software writes them: 255 is no ink) made 32-bit RGB in place.
void cmykToRgb32(uchar *pixels, qint64 count)
{
    for (qint64 i = 0; i < count; ++i, pixels += 4) {
        const uint k = pixels[3];
        const uint r = pixels[0] * k / 255, g = pixels[1] * k / 255, b = pixels[2] * k / 255;
        *reinterpret_cast<QRgb *>(pixels) = qRgb(int(r), int(g), int(b));
    }
}

// Reads the JPEG's header (and with `out` its pixels, divided by reduce,
// turned by `quarters` quarter turns clockwise: 0, 1 or 3, written straight
// into the turned picture). Returns false when libjpeg cannot take the file.
// A CMYK file is decoded by the same decoder, so its damage is told alike.
bool decodeJpeg(const MappedFile &f, int reduce, PictureInfo *info, QImage *out, int quarters = 0)
{
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    errors.data = f.data;
    errors.size = f.size;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = onJpegError;
    errors.mgr.emit_message = onJpegMessage;
    // Only what lives outside this frame or is volatile is read after a jump.
    volatile bool started = false;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        if (out)
            *out = QImage();
        info->failure = started ? PictureFailure::Damaged : PictureFailure::Unreadable;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, f.data, static_cast<unsigned long>(f.size));
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    info->jpeg = true;
    info->orientation = orientationOf(cinfo);
    info->storedSize = QSize(int(cinfo.image_width), int(cinfo.image_height));
    info->size = upright(info->storedSize, info->orientation);
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    if (tooLarge(info->storedSize)) {
        info->failure = PictureFailure::TooLarge;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    info->decodePixels = qint64(info->storedSize.width()) * info->storedSize.height();
    info->reducible = !cinfo.progressive_mode;
    if (cinfo.progressive_mode)
        info->decoderBytes = jpegCoefficientBytes(cinfo);
    if (!out && cinfo.progressive_mode) {
        info->failure = progressiveFailure(f, info->decodePixels);
        if (info->failure != PictureFailure::None) {
            jpeg_destroy_decompress(&cinfo);
            return false;
        }
    }
    // Before the picture's memory (or the decoder's own, for all of its
    // blocks) is taken.
    if (!jpegDataCanHoldBlocks(cinfo)) {
        info->failure = PictureFailure::Damaged;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (!out) {
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    // The byte order of QImage::Format_RGB32; CMYK is made RGB after each
    // batch of rows (the same four bytes a pixel).
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    cinfo.scale_num = 1;
    cinfo.scale_denom = unsigned(reduce == 2 || reduce == 4 || reduce == 8 ? reduce : 1);
    started = true;
    jpeg_start_decompress(&cinfo);
    const int width = int(cinfo.output_width);
    const int height = int(cinfo.output_height);
    const bool turned = quarters == 1 || quarters == 3;
    *out = turned ? newPicture(height, width) : newPicture(width, height);
    if (out->isNull()) {
        jpeg_destroy_decompress(&cinfo);
        info->failure = PictureFailure::TooLarge;
        return false;
    }
    JSAMPROW rows[kStripRows];
    if (turned) {
        // A strip of rows at a time, then written out turned: no second
        // full-size copy of the picture is made.
        std::vector<quint32> strip(size_t(width) * kStripRows);
        while (cinfo.output_scanline < cinfo.output_height) {
            const int first = int(cinfo.output_scanline);
            const int n = qMin(kStripRows, height - first);
            for (int i = 0; i < n; ++i)
                rows[i] = reinterpret_cast<JSAMPROW>(strip.data() + size_t(i) * size_t(width));
            int got = 0;
            while (got < n)
                got += int(jpeg_read_scanlines(&cinfo, rows + got, JDIMENSION(n - got)));
            if (cmyk)
                cmykToRgb32(reinterpret_cast<uchar *>(strip.data()), qint64(width) * n);
            writeStripTurned(strip.data(), width, n, first, height, quarters == 1, out);
        }
    } else {
        // Rows are decoded straight into the picture, a few at a time.
        const int batch = qBound(1, cinfo.rec_outbuf_height, kStripRows);
        while (cinfo.output_scanline < cinfo.output_height) {
            const int first = int(cinfo.output_scanline);
            const int n = qMin(batch, height - first);
            for (int i = 0; i < n; ++i)
                rows[i] = out->scanLine(first + i);
            const int got = int(jpeg_read_scanlines(&cinfo, rows, JDIMENSION(n)));
            if (cmyk)
                for (int i = 0; i < got; ++i)
                    cmykToRgb32(rows[i], width);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (errors.damaged) {
        *out = QImage();
        info->failure = PictureFailure::Damaged;
        return false;
    }
    return true;
}

int orientationOfQt(QImageIOHandler::Transformations t)
{
    switch (int(t)) {
    case QImageIOHandler::TransformationMirror: return 2;
    case QImageIOHandler::TransformationRotate180: return 3;
    case QImageIOHandler::TransformationFlip: return 4;
    case QImageIOHandler::TransformationFlipAndRotate90: return 5;
    case QImageIOHandler::TransformationRotate90: return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90: return 7;
    case QImageIOHandler::TransformationRotate270: return 8;
    default: return 1;
    }
}

quint32 le16(const uchar *p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8);
}

quint32 le32(const uchar *p)
{
    return le16(p) | (le16(p + 2) << 16);
}

void setSize(PictureInfo *info, const QSize &size, qint64 decodePixels)
{
    info->storedSize = size;
    info->size = size;
    info->decodePixels = decodePixels;
    if (decodePixels > kMaxPicturePixels)
        info->failure = PictureFailure::TooLarge;
}

// A GIF is read by our own decoder (gifreader.h): its first frame on its
// screen. What it costs is that screen, made at the size asked for, and the
// frame's pixels, decoded whatever part of them lands on the screen; later
// frames are never decoded.
void probeGif(const MappedFile &f, PictureInfo *info)
{
    const GifHeader header = ReadGifHeader(f.data, f.size);
    if (!header.ok) {
        info->failure = PictureFailure::Unreadable;
        return;
    }
    info->gif = true;
    info->reducible = true;
    info->alpha = true; // a transparent colour, when the file names one
    const qint64 screen = qint64(header.screen.width()) * header.screen.height();
    setSize(info, header.screen, qMax(screen, header.framePixels));
}

// A BMP's header: a negative height means rows stored top down (a valid
// picture of that height). Its rows must all be in the file, uncompressed
// or run-length packed: a cut off file is refused rather than read with the
// rest made up, and before the picture's memory is taken.
void probeBmp(const MappedFile &f, PictureInfo *info)
{
    const uchar *d = f.data;
    const qint64 n = f.size;
    const qint64 offset = le32(d + 10);
    const quint32 headerSize = le32(d + 14);
    qint64 width = 0, height = 0;
    int bits = 0;
    quint32 compression = 0;
    if (headerSize == 12 && n >= 26) {
        width = le16(d + 18);
        height = le16(d + 20);
        bits = int(le16(d + 24));
    } else if (headerSize >= 40 && n >= 14 + 40) {
        width = qint32(le32(d + 18));
        height = qint32(le32(d + 22));
        bits = int(le16(d + 28));
        compression = le32(d + 30);
    } else {
        info->failure = PictureFailure::Unreadable;
        return;
    }
    height = qAbs(height);
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX || bits <= 0 || bits > 32) {
        info->failure = PictureFailure::Unreadable;
        return;
    }
    setSize(info, QSize(int(width), int(height)), width * height);
    if (info->failure != PictureFailure::None)
        return;
    // Qt reads palette rows as 8-bit (1-bit) indices, the rest as 32-bit.
    info->decodedBits = bits == 1 ? 1 : bits <= 8 ? 8 : 32;
    info->alpha = bits == 32;
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    const bool runs = compression == 1 || compression == 2; // RLE8, RLE4
    const qint64 stride = (width * bits + 31) / 32 * 4;
    const bool whole = uncompressed ? offset + stride * height <= n
                       : runs       ? BmpRunsCoverPicture(d, n, offset, width, height, compression == 2)
                                    : offset < n;
    if (!whole)
        info->failure = PictureFailure::Damaged;
}

// Qt's reader of the format, over the bytes that were judged (not the file
// again, which may have changed since): no other reader is ever asked.
struct QtPictureReader {
    QByteArray bytes;
    QBuffer buffer;
    QImageReader reader;
    QtPictureReader(const MappedFile &f, PictureFormat format)
        : bytes(QByteArray::fromRawData(reinterpret_cast<const char *>(f.data), qsizetype(f.size)))
        , buffer(&bytes)
    {
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setFormat(QtReaderFormat(format));
        reader.setAutoDetectImageFormat(false);
    }
};

// Whether the file's data can hold the pixels its header names, for the
// formats Qt decodes (JPEG's own decoder judges its files itself).
bool dataCanHoldPixels(const MappedFile &f, PictureFormat format)
{
    switch (format) {
    case PictureFormat::Png: return PngDataCanHoldPixels(f.data, f.size);
    case PictureFormat::Tiff: return TiffDataCanHoldPixels(f.data, f.size);
    default: return true;
    }
}

PictureInfo probeOther(const MappedFile &f)
{
    PictureInfo info;
    const PictureFormat format = formatOf(f);
    if (format == PictureFormat::Gif) {
        probeGif(f, &info);
        return info;
    }
    if (format == PictureFormat::Bmp) {
        probeBmp(f, &info);
        return info;
    }
    // Only the formats the program reads; any other file is no picture here.
    if (format == PictureFormat::Unknown) {
        info.failure = PictureFailure::Unreadable;
        return info;
    }
    QtPictureReader qt(f, format);
    info.storedSize = qt.reader.size();
    if (!qt.reader.canRead() || !info.storedSize.isValid()) {
        info.failure = PictureFailure::Unreadable;
        return info;
    }
    info.orientation = orientationOfQt(qt.reader.transformation());
    info.size = upright(info.storedSize, info.orientation);
    info.decodePixels = qint64(info.storedSize.width()) * info.storedSize.height();
    info.reducible = format == PictureFormat::Png;
    const QImage::Format decoded = qt.reader.imageFormat();
    if (decoded != QImage::Format_Invalid) {
        const QPixelFormat pixel = QImage::toPixelFormat(decoded);
        info.decodedBits = pixel.bitsPerPixel();
        info.alpha = pixel.alphaUsage() == QPixelFormat::UsesAlpha;
    }
    if (tooLarge(info.storedSize))
        info.failure = PictureFailure::TooLarge;
    else if (!dataCanHoldPixels(f, format))
        info.failure = PictureFailure::Damaged;
    return info;
}

// The screen is made at the size asked for; a GIF is never held larger than
// kMaxGifPixels, however few bytes ask for it.
LoadedPicture readGif(const MappedFile &f, const PictureInfo &info, int reduce)
{
    LoadedPicture loaded;
    loaded.size = info.size;
    if (GifReadPixels(info, reduce) > kMaxGifPixels) {
        loaded.failure = PictureFailure::GifTooLarge;
        return loaded;
    }
    GifResult result = GifResult::Unreadable;
    loaded.image = ReadGif(f.data, f.size, reduce, &result);
    if (loaded.image.isNull())
        loaded.failure = result == GifResult::Damaged ? PictureFailure::Damaged : PictureFailure::Unreadable;
    return loaded;
}

LoadedPicture readOther(const MappedFile &f, int reduce)
{
    LoadedPicture loaded;
    const PictureInfo info = probeOther(f);
    loaded.size = info.size;
    if (info.failure != PictureFailure::None) {
        loaded.failure = info.failure;
        return loaded;
    }
    if (info.gif)
        return readGif(f, info, reduce);
    if (reduce > 1 && info.reducible && info.orientation == 1) {
        bool damaged = false;
        loaded.image = ReadPngReduced(f.data, f.size, reduce, &damaged);
        if (loaded.image.isNull())
            loaded.failure = damaged ? PictureFailure::Damaged : PictureFailure::Unreadable;
        return loaded;
    }
    QtPictureReader qt(f, formatOf(f));
    qt.reader.setAutoTransform(false);
    loaded.image = qt.reader.read();
    if (loaded.image.isNull()) {
        loaded.failure = PictureFailure::Unreadable;
        return loaded;
    }
    // Made 32-bit before anything else: a picture of 16 bits a channel in
    // place (premultiplied when transparent: Qt converts to that in place),
    // so it is never held at 8 bytes a pixel twice (turned upright, or
    // beside its 32-bit copy).
    if (loaded.image.depth() > 32)
        loaded.image.convertTo(loaded.image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    else if (loaded.image.depth() < 32)
        loaded.image.convertTo(loaded.image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (loaded.image.isNull()) {
        loaded.failure = PictureFailure::TooLarge;
        return loaded;
    }
    loaded.image = ApplyOrientation(loaded.image, info.orientation);
    if (!loaded.size.isValid())
        loaded.size = loaded.image.size();
    return loaded;
}

} // namespace

void SetPictureAllocationLimit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Megabytes of the largest picture as the reader makes it, with
        // room for its own rows.
        QImageReader::setAllocationLimit(int(kMaxPicturePixels * kMaxDecodedBytesPerPixel / (1024 * 1024)) + 64);
    });
}

QString FailureText(PictureFailure failure, const QSize &size)
{
    switch (failure) {
    case PictureFailure::None: return QString();
    case PictureFailure::Missing: return QStringLiteral("文件不存在");
    case PictureFailure::Unreadable: return QStringLiteral("无法读取");
    case PictureFailure::Damaged: return QStringLiteral("图片文件不完整或已损坏");
    case PictureFailure::TooManyScans: return QStringLiteral("图片分为%1次以上扫描，无法处理").arg(kMaxJpegScans);
    case PictureFailure::TooManyScansForSize:
        return QStringLiteral("图片(%1×%2像素)分为太多次扫描，无法处理").arg(size.width()).arg(size.height());
    case PictureFailure::TooLargeToView:
        return QStringLiteral("图片太大(%1×%2像素)，只在%3百万像素以内显示")
            .arg(size.width())
            .arg(size.height())
            .arg(kMaxWholeViewPixels / 1000000);
    case PictureFailure::GifTooLarge:
        return QStringLiteral("GIF图片太大(%1×%2像素)，只能缩小到%3百万像素以内处理")
            .arg(size.width())
            .arg(size.height())
            .arg(kMaxGifPixels / 1000000);
    case PictureFailure::TooLarge:
        if (size.isValid())
            return QStringLiteral("图片太大(%1×%2像素)，超出可处理的%3百万像素")
                .arg(size.width())
                .arg(size.height())
                .arg(kMaxPicturePixels / 1000000);
        return QStringLiteral("图片太大，超出可处理的%1百万像素").arg(kMaxPicturePixels / 1000000);
    }
    return QString();
}

int JpegScanCount(const uchar *data, qint64 size, int stopAbove)
{
    // Markers are 0xFF and a code; all but the ones without a length carry
    // a two-byte length. After a start of scan come coded bytes, where 0xFF
    // is followed by 0 (a coded 0xFF), a restart marker or fill bytes; any
    // other code there is the next marker. A decoder reads the file the same
    // way, so it meets no more scans than counted here.
    int scans = 0;
    qint64 i = 2; // after the start of image
    while (i + 1 < size && scans <= stopAbove) {
        if (data[i] != 0xFF) {
            ++i; // coded bytes, or bytes between markers a decoder skips
            continue;
        }
        const uchar code = data[i + 1];
        if (code == 0xFF) {
            ++i; // fill byte
            continue;
        }
        if (code == 0x00 || (code >= 0xD0 && code <= 0xD7) || code == 0x01) {
            i += 2; // a coded 0xFF, a restart marker
            continue;
        }
        if (code == 0xD9)
            break; // end of image
        if (code == 0xD8) {
            i += 2;
            continue;
        }
        if (i + 3 >= size)
            break;
        const qint64 length = (qint64(data[i + 2]) << 8) | data[i + 3];
        if (code == 0xDA)
            ++scans;
        i += 2 + qMax<qint64>(length, 2);
    }
    return scans;
}

int JpegOrientation(const QByteArray &app1)
{
    // "Exif\0\0", then a TIFF header and its first directory.
    if (app1.size() < 14 || !app1.startsWith(QByteArray("Exif\0\0", 6)))
        return 1;
    const uchar *t = reinterpret_cast<const uchar *>(app1.constData()) + 6;
    const qsizetype n = app1.size() - 6;
    const bool little = t[0] == 'I' && t[1] == 'I';
    if (!little && !(t[0] == 'M' && t[1] == 'M'))
        return 1;
    auto u16 = [&](qsizetype at) -> int {
        return little ? t[at] | (t[at + 1] << 8) : (t[at] << 8) | t[at + 1];
    };
    auto u32 = [&](qsizetype at) -> quint32 {
        return little ? quint32(u16(at)) | (quint32(u16(at + 2)) << 16) : (quint32(u16(at)) << 16) | quint32(u16(at + 2));
    };
    if (u16(2) != 42)
        return 1;
    const quint32 dir = u32(4);
    if (dir + 2 > quint64(n))
        return 1;
    const int entries = u16(dir);
    for (int i = 0; i < entries; ++i) {
        const qsizetype e = qsizetype(dir) + 2 + qsizetype(i) * 12;
        if (e + 12 > n)
            break;
        if (u16(e) == 0x0112 && u16(e + 2) == 3) {
            const int v = u16(e + 8);
            return v >= 1 && v <= 8 ? v : 1;
        }
    }
    return 1;
}

QImage ApplyOrientation(const QImage &stored, int orientation)
{
    switch (orientation) {
    case 2: return stored.mirrored(true, false);
    case 3: return stored.mirrored(true, true);
    case 4: return stored.mirrored(false, true);
    case 5: return stored.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6: return stored.transformed(QTransform().rotate(90));
    case 7: return stored.transformed(QTransform().rotate(90)).mirrored(false, true);
    case 8: return stored.transformed(QTransform().rotate(270));
    default: return stored;
    }
}

PictureInfo ProbePicture(const QString &path)
{
    PictureInfo info;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        info.failure = PictureFailure::Missing;
        return info;
    }
    SetPictureAllocationLimit();
    MappedFile f;
    if (!f.open(path)) {
        info.failure = PictureFailure::Unreadable;
        return info;
    }
    if (formatOf(f) == PictureFormat::Jpeg) {
        decodeJpeg(f, 1, &info, nullptr);
        return info;
    }
    return probeOther(f);
}

namespace {

// Clockwise quarter turns that make stored rows upright, for the tags that
// only turn (1, 6, 3, 8); -1 for the mirroring ones.
int uprightQuarters(int orientation)
{
    switch (orientation) {
    case 1: return 0;
    case 6: return 1;
    case 3: return 2;
    case 8: return 3;
    default: return -1;
    }
}

QImage turnedBy(const QImage &picture, int quarters)
{
    switch (((quarters % 4) + 4) % 4) {
    case 1: return picture.transformed(QTransform().rotate(90));
    case 2: return picture.mirrored(true, true);
    case 3: return picture.transformed(QTransform().rotate(270));
    default: return picture;
    }
}

} // namespace

bool ReadTurnsOnACopy(const PictureInfo &info, int quarters)
{
    const int upright = uprightQuarters(info.orientation);
    if (!info.jpeg)
        return upright != 0 || quarters % 4 != 0;
    const int total = upright < 0 ? -1 : (upright + quarters % 4 + 4) % 4;
    return total < 0 || total == 2;
}

qint64 GifReadPixels(const PictureInfo &info, int reduce)
{
    const int r = qBound(1, reduce, kMaxGifReduction);
    return qint64(qMax(1, info.size.width() / r)) * qMax(1, info.size.height() / r);
}

int DecoderReduction(const PictureInfo &info, const QSize &source)
{
    if (!info.reducible && !info.jpeg)
        return 1;
    const int most = qMax(1, qMin(info.size.width() / qMax(1, source.width()),
                                  info.size.height() / qMax(1, source.height())));
    if (!info.jpeg)
        return most;
    for (int k : {8, 4, 2})
        if (k <= most)
            return k;
    return 1;
}

LoadedPicture ReadPicture(const QString &path, int reduce, int quarters)
{
    LoadedPicture loaded;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        loaded.failure = PictureFailure::Missing;
        return loaded;
    }
    SetPictureAllocationLimit();
    MappedFile f;
    if (!f.open(path)) {
        loaded.failure = PictureFailure::Unreadable;
        return loaded;
    }
    if (formatOf(f) != PictureFormat::Jpeg) {
        loaded = readOther(f, reduce);
        loaded.image = turnedBy(loaded.image, quarters);
        return loaded;
    }
    PictureInfo info;
    QImage stored;
    // Header first: the orientation tag decides how the rows are turned.
    if (!decodeJpeg(f, reduce, &info, nullptr)) {
        loaded.size = info.size;
        loaded.failure = info.failure;
        return loaded;
    }
    loaded.size = info.size;
    // Before the decoder reads the scans.
    if (JpegScanCount(f.data, f.size) > kMaxJpegScans) {
        loaded.failure = PictureFailure::TooManyScans;
        return loaded;
    }
    // A quarter turn in all (the tag's and the one asked for) is made while
    // decoding; a half turn or a mirroring tag after it.
    const int upright = uprightQuarters(info.orientation);
    const int total = upright < 0 ? -1 : (upright + quarters % 4 + 4) % 4;
    const bool whileDecoding = total == 1 || total == 3;
    if (!decodeJpeg(f, reduce, &info, &stored, whileDecoding ? total : 0)) {
        loaded.failure = info.failure;
        return loaded;
    }
    if (whileDecoding)
        loaded.image = stored;
    else if (total >= 0)
        loaded.image = turnedBy(stored, total);
    else
        loaded.image = turnedBy(ApplyOrientation(stored, info.orientation), quarters);
    return loaded;
}

} // namespace imaging
