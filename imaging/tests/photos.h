#pragma once
// Test photos: JPEG files as cameras write them (an orientation tag, a large
// pixel count) and files cut off, damaged inside, or with a size in the
// header too large.
#include "common/dib.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QList>
#include <QMap>
#include <QRect>
#include <QPainter>
#include <QPair>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace testphotos {

// Four blocks: red top left, green top right, blue bottom left, white bottom right.
inline QImage quadrants(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, w / 2, h / 2, Qt::red);
    p.fillRect(w / 2, 0, w - w / 2, h / 2, Qt::green);
    p.fillRect(0, h / 2, w / 2, h - h / 2, Qt::blue);
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Qt::white);
    return img;
}

inline QByteArray jpegOf(const QImage &img, int quality = 90)
{
    QByteArray data;
    imaging::EncodeJpeg(img, quality, &data);
    return data;
}

// A grey progressive JPEG of 64 × (approximation + 1) scans: each of the 64
// coefficients in a scan of its own, first at `approximation` bits less,
// then refined bit by bit (approximation 0..10).
inline QByteArray progressiveJpegOf(const QImage &img, int approximation)
{
    const QImage grey = img.convertToFormat(QImage::Format_Grayscale8);
    std::vector<jpeg_scan_info> script;
    const auto scan = [&script](int coefficient, int high, int low) {
        jpeg_scan_info s{};
        s.comps_in_scan = 1;
        s.component_index[0] = 0;
        s.Ss = s.Se = coefficient;
        s.Ah = high;
        s.Al = low;
        script.push_back(s);
    };
    for (int coefficient = 0; coefficient < 64; ++coefficient) {
        scan(coefficient, 0, approximation);
        for (int a = approximation; a > 0; --a)
            scan(coefficient, a, a - 1);
    }
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(grey.width());
    c.image_height = JDIMENSION(grey.height());
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    c.scan_info = script.data();
    c.num_scans = int(script.size());
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<uchar *>(grey.constScanLine(int(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    const QByteArray out(reinterpret_cast<const char *>(buffer), qsizetype(size));
    std::free(buffer);
    return out;
}

// The JPEG with its last scan written again `times` more times before the
// end of image (the same scan over and over, as a hostile file has it).
inline QByteArray withLastScanRepeated(const QByteArray &jpeg, int times)
{
    const qsizetype last = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype end = jpeg.lastIndexOf(QByteArray("\xFF\xD9", 2));
    const QByteArray scan = jpeg.mid(last, end - last);
    return jpeg.left(end) + scan.repeated(times) + jpeg.mid(end);
}

// The JPEG with an EXIF block carrying only the orientation tag (big-endian
// TIFF, as many cameras write it), put right after the start marker.
inline QByteArray withOrientation(const QByteArray &jpeg, int orientation)
{
    QByteArray tiff("MM\0\x2a\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);                   // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // orientation, SHORT, count 1
    tiff += char(0);
    tiff += char(orientation);
    tiff += QByteArray(2, '\0');
    tiff += QByteArray(4, '\0'); // no next directory
    const QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(app1.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += app1;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// The JPEG with the frame header's height and width replaced (no pixels change).
inline QByteArray withHeaderSize(QByteArray jpeg, int width, int height)
{
    for (int i = 2; i + 9 < jpeg.size(); ++i) {
        if (uchar(jpeg[i]) == 0xFF && (uchar(jpeg[i + 1]) == 0xC0 || uchar(jpeg[i + 1]) == 0xC2)) {
            jpeg[i + 5] = char(height >> 8);
            jpeg[i + 6] = char(height & 0xFF);
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width & 0xFF);
            break;
        }
    }
    return jpeg;
}

// A photo-like picture whose JPEG data is spread over the whole file.
inline QImage busy(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < h; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            row[x] = qRgb((x + int(seed >> 27)) & 255, (y + int(seed >> 26)) & 255, (x + y) & 255);
        }
    }
    return img;
}

// The symbol list of the n-th Huffman table of a class (0 DC, 1 AC) in
// the JPEG's DHT segments, as offset and count; count 0 when there is none.
inline QPair<int, int> huffmanSymbols(const QByteArray &jpeg, int tableClass, int n)
{
    int seen = 0;
    for (int i = 2; i + 4 < jpeg.size();) {
        if (uchar(jpeg[i]) != 0xFF) {
            ++i;
            continue;
        }
        const int marker = uchar(jpeg[i + 1]);
        if (marker == 0xDA)
            break;
        const int length = (uchar(jpeg[i + 2]) << 8) | uchar(jpeg[i + 3]);
        if (marker == 0xC4) {
            for (int p = i + 4; p + 17 <= i + 2 + length;) {
                int count = 0;
                for (int k = 0; k < 16; ++k)
                    count += uchar(jpeg[p + 1 + k]);
                if ((uchar(jpeg[p]) >> 4) == tableClass && seen++ == n)
                    return {p + 17, count};
                p += 17 + count;
            }
        }
        i += 2 + length;
    }
    return {0, 0};
}

// Damage as it happens to files: the first two symbols of the first AC table
// swapped (codes of the same length, so the table still reads), the first
// DC table's symbols in reverse order, or stray bytes spliced into the middle
// of the picture data. Each decodes without an error, to noise.
inline QByteArray withSwappedAcSymbols(QByteArray jpeg)
{
    const QPair<int, int> t = huffmanSymbols(jpeg, 1, 0);
    if (t.second >= 2)
        std::swap(jpeg[t.first], jpeg[t.first + 1]);
    return jpeg;
}

inline QByteArray withReversedDcTable(QByteArray jpeg)
{
    const QPair<int, int> t = huffmanSymbols(jpeg, 0, 0);
    std::reverse(jpeg.begin() + t.first, jpeg.begin() + t.first + t.second);
    return jpeg;
}

inline QByteArray withStrayBytes(const QByteArray &jpeg)
{
    const int scan = int(jpeg.indexOf(QByteArray("\xFF\xDA", 2)));
    const int middle = scan + (int(jpeg.size()) - scan) / 2;
    return jpeg.left(middle) + QByteArray(64, '\x55') + jpeg.mid(middle);
}

// A GIF of a width x height logical screen holding one 1 x 1 frame: 35 bytes.
inline QByteArray gifScreen(int width, int height)
{
    QByteArray d("GIF89a", 6);
    auto u16 = [&](int v) { d.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    u16(width);
    u16(height);
    d.append(char(0x80)).append(char(0)).append(char(0)); // a global table of 2 colours
    d.append("\x00\x00\x00\xFF\xFF\xFF", 6);
    d.append(char(0x2C));
    u16(0);
    u16(0);
    u16(1);
    u16(1);
    d.append(char(0));
    // Code size 2: clear (4), index 0, end (5) in 3-bit codes.
    d.append("\x02\x02\x44\x01\x00", 5);
    d.append(char(0x3B));
    return d;
}

// One frame of a GIF: its place on the screen, its colour indices row by row
// from the top (written in the interlaced order when asked), a transparent
// index (-1 for none) and a table of its own (RGB triples, empty for none).
struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    QByteArray indices;
    bool interlaced = false;
    int transparent = -1;
    QByteArray table;
};

// The frame's indices as LZW codes in sub-blocks: every index a code of its
// own, a clear code before the table would widen the codes.
inline QByteArray gifPixelData(const QByteArray &indices, int codeSize)
{
    const int clear = 1 << codeSize;
    const int width = codeSize + 1;
    const int run = clear - 3;
    QByteArray bytes;
    quint32 bits = 0;
    int count = 0;
    auto put = [&](int code) {
        bits |= quint32(code) << count;
        count += width;
        while (count >= 8) {
            bytes.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    put(clear);
    int inRun = 0;
    for (char c : indices) {
        if (inRun == run) {
            put(clear);
            inRun = 0;
        }
        put(uchar(c));
        ++inRun;
    }
    put(clear + 1);
    if (count > 0)
        bytes.append(char(bits & 0xFF));
    QByteArray d(1, char(codeSize));
    for (qsizetype at = 0; at < bytes.size(); at += 255) {
        const QByteArray block = bytes.mid(at, 255);
        d.append(char(block.size())).append(block);
    }
    return d.append(char(0));
}

// A GIF of a screen, a table of 2^n colours (RGB triples; empty for none),
// its background index and its frames.
inline QByteArray gifOf(int screenWidth, int screenHeight, const QByteArray &table, int background,
                        const QList<GifFrame> &frames)
{
    QByteArray d("GIF89a", 6);
    auto u16 = [&](int v) { d.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto tableBits = [](const QByteArray &t) {
        int bits = 1;
        while ((3 << bits) < t.size())
            ++bits;
        return bits;
    };
    u16(screenWidth);
    u16(screenHeight);
    d.append(char(table.isEmpty() ? 0 : 0x80 | (tableBits(table) - 1)));
    d.append(char(background)).append(char(0));
    d.append(table);
    for (const GifFrame &f : frames) {
        if (f.transparent >= 0)
            d.append("\x21\xF9\x04\x01\x00\x00", 6).append(char(f.transparent)).append(char(0));
        d.append(char(0x2C));
        u16(f.left);
        u16(f.top);
        u16(f.width);
        u16(f.height);
        const QByteArray &t = f.table.isEmpty() ? table : f.table;
        d.append(char((f.interlaced ? 0x40 : 0) | (f.table.isEmpty() ? 0 : 0x80 | (tableBits(f.table) - 1))));
        d.append(f.table);
        QByteArray indices = f.indices;
        if (f.interlaced) {
            indices.clear();
            const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int row = start[pass]; row < f.height; row += step[pass])
                    indices.append(f.indices.mid(qsizetype(row) * f.width, f.width));
        }
        d.append(gifPixelData(indices, qMax(2, t.isEmpty() ? 2 : tableBits(t))));
    }
    return d.append(char(0x3B));
}

// A BMP header (and `pixels` bytes after it) of 24-bit rows; a negative
// height stores the rows top down.
inline QByteArray bmpHeader(int width, int height, int pixels)
{
    QByteArray d(54, '\0');
    auto put32 = [&](int at, qint64 v) {
        for (int i = 0; i < 4; ++i)
            d[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    d[0] = 'B';
    d[1] = 'M';
    const qint64 stride = (qint64(width) * 24 + 31) / 32 * 4;
    put32(2, 54 + stride * qAbs(qint64(height)));
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    d[26] = 1;
    d[28] = 24;
    return d + QByteArray(pixels, '\0');
}

// A 24-bit top-down BMP of the picture: its first stored row is the top.
inline QByteArray topDownBmpOf(const QImage &img)
{
    const int stride = (img.width() * 3 + 3) / 4 * 4;
    QByteArray d = bmpHeader(img.width(), -img.height(), 0);
    for (int y = 0; y < img.height(); ++y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            row[x * 3] = char(qBlue(c));
            row[x * 3 + 1] = char(qGreen(c));
            row[x * 3 + 2] = char(qRed(c));
        }
        d += row;
    }
    return d;
}

// A grey PNG of width x height zeros, written a row at a time (a
// 15,000 x 15,000 one is under a megabyte).
inline bool writeZeroPng(const QString &path, int width, int height, bool interlaced = false)
{
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(size_t(width), 0);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_GRAY,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    const int passes = interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y)
            png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

// The smallest JPEG of width x height grey pixels that a decoder reads
// without a warning: one Huffman code of one bit for the DC difference 0 and,
// when sequential, one of one bit for the end of block, so every block is
// two zero bits (one in a progressive file of its DC scan alone). `missing`
// bytes of that data are left out before the end marker.
inline QByteArray smallestJpeg(int width, int height, bool progressive, int missing = 0)
{
    auto segment = [](uchar marker, const QByteArray &body) {
        QByteArray s;
        s += char(0xFF);
        s += char(marker);
        s += char((body.size() + 2) >> 8);
        s += char((body.size() + 2) & 0xFF);
        return s + body;
    };
    auto oneCodeTable = [](uchar tableClass) {
        QByteArray t(1, char(tableClass << 4));
        QByteArray bits(16, '\0');
        bits[0] = 1; // one code of one bit
        return t + bits + QByteArray(1, '\0'); // its symbol: DC category 0, or end of block
    };
    QByteArray jpeg("\xFF\xD8", 2);
    jpeg += segment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\x01'));
    QByteArray frame(1, '\x08');
    frame += char(height >> 8);
    frame += char(height & 0xFF);
    frame += char(width >> 8);
    frame += char(width & 0xFF);
    frame += QByteArray("\x01\x01\x11\x00", 4);
    jpeg += segment(progressive ? 0xC2 : 0xC0, frame);
    jpeg += segment(0xC4, oneCodeTable(0));
    if (!progressive)
        jpeg += segment(0xC4, oneCodeTable(1));
    jpeg += segment(0xDA, QByteArray("\x01\x01\x00\x00", 4) + QByteArray(1, char(progressive ? 0 : 63))
                              + QByteArray(1, '\0'));
    const qint64 blocks = qint64((width + 7) / 8) * ((height + 7) / 8);
    const qint64 bits = blocks * (progressive ? 1 : 2);
    QByteArray data(int((bits + 7) / 8 - missing), '\0');
    if (bits % 8)
        data[data.size() - 1] = char(0xFF >> (bits % 8)); // the last byte filled up with ones
    return jpeg + data + QByteArray("\xFF\xD9", 2);
}

// A little-endian TIFF of width x height 8-bit grey pixels in one strip of
// `stripBytes` bytes packed by `compression` (1 none, 8 Deflate), of which
// only `present` zero bytes are in the file.
inline QByteArray tiffOf(quint32 width, quint32 height, quint16 compression, quint32 stripBytes, int present)
{
    QByteArray t("II*\0", 4);
    auto u16 = [&t](quint32 v) {
        t += char(v & 0xFF);
        t += char((v >> 8) & 0xFF);
    };
    auto u32 = [&](quint32 v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    u32(8);
    const quint16 entries = 9;
    const quint32 data = 8 + 2 + entries * 12 + 4;
    u16(entries);
    auto entry = [&](quint16 tag, quint16 type, quint32 value) {
        u16(tag);
        u16(type);
        u32(1);
        if (type == 3) {
            u16(value);
            u16(0);
        } else {
            u32(value);
        }
    };
    entry(256, 4, width);
    entry(257, 4, height);
    entry(258, 3, 8);
    entry(259, 3, compression);
    entry(262, 3, 1);    // black is zero
    entry(273, 4, data); // the strip's offset
    entry(277, 3, 1);
    entry(278, 4, height);
    entry(279, 4, stripBytes);
    u32(0);
    return t + QByteArray(present, '\0');
}

// A JPEG of the picture as libjpeg writes it: baseline or progressive, with
// a restart marker every `restartRows` rows of blocks (0: none), with the
// standard Huffman tables or tables made for the picture (`optimized`, as
// many editors and converters write them).
inline QByteArray jpegWith(const QImage &img, bool progressive, int restartRows, bool optimized = false)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(img.width());
    c.image_height = JDIMENSION(img.height());
    c.input_components = 4;
    c.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    if (progressive)
        jpeg_simple_progression(&c);
    c.optimize_coding = optimized ? TRUE : FALSE;
    c.restart_in_rows = restartRows;
    const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<uchar *>(rgb.constScanLine(int(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    const QByteArray out(reinterpret_cast<const char *>(buffer), qsizetype(size));
    std::free(buffer);
    return out;
}

// The JPEG with `bytes` put just before its end marker.
inline QByteArray withBeforeEnd(const QByteArray &jpeg, const QByteArray &bytes)
{
    const qsizetype end = jpeg.lastIndexOf(QByteArray("\xFF\xD9", 2));
    return jpeg.left(end) + bytes + jpeg.mid(end);
}

// The JPEG cut at `percent` % of its bytes and filled up to its old length
// with `fill` bytes before its end marker: what a download that makes its
// file at full size first leaves when it breaks off.
inline QByteArray cutAndFilled(const QByteArray &jpeg, int percent, char fill)
{
    const qsizetype end = jpeg.lastIndexOf(QByteArray("\xFF\xD9", 2));
    const qsizetype cut = jpeg.size() * percent / 100;
    return jpeg.left(cut) + QByteArray(end - cut, fill) + jpeg.mid(end);
}

// The JPEG with fill bytes 0xFF before every marker after its start.
inline QByteArray withFillBeforeMarkers(const QByteArray &jpeg)
{
    QByteArray out = jpeg.left(2);
    for (qsizetype i = 2; i < jpeg.size(); ++i) {
        const uchar b = uchar(jpeg[i]);
        const uchar next = i + 1 < jpeg.size() ? uchar(jpeg[i + 1]) : 0;
        if (b == 0xFF && next != 0 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7))
            out += QByteArray(3, '\xFF');
        out += char(b);
    }
    return out;
}

// A CMYK JPEG as print software writes it (an Adobe marker, the channels
// stored inverted: 255 is no ink) whose colours are the picture's: K the
// brightest channel, C, M and Y the colour within it.
inline QByteArray cmykJpegOf(const QImage &img)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(img.width());
    c.image_height = JDIMENSION(img.height());
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    c.write_Adobe_marker = TRUE;
    jpeg_start_compress(&c, TRUE);
    std::vector<uchar> row(size_t(img.width()) * 4);
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, int(c.next_scanline));
            const int k = qMax(qRed(p), qMax(qGreen(p), qBlue(p)));
            uchar *o = &row[size_t(x) * 4];
            o[0] = uchar(k ? qRed(p) * 255 / k : 0);
            o[1] = uchar(k ? qGreen(p) * 255 / k : 0);
            o[2] = uchar(k ? qBlue(p) * 255 / k : 0);
            o[3] = uchar(k);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    const QByteArray out(reinterpret_cast<const char *>(buffer), qsizetype(size));
    std::free(buffer);
    return out;
}

// The colour of palette index i in the run-length BMPs below.
inline QRgb rleColour(int i)
{
    return qRgb((i * 16) & 255, 255 - ((i * 16) & 255), (i * 37) & 255);
}

// A BMP of palette indices (rows top first, one index a byte) packed in
// runs: RLE8, or RLE4 with `fourBits` (indices below 16). Repeats of three
// or more become runs, other stretches of three or more absolute runs (odd
// ones padded), the rest runs of one or two. Pixels of `skip` are passed
// over with deltas (left blank); each row ends with its end-of-row code and
// the picture with its end code when `endCode`; with `endEarly` the end
// code comes as soon as the rows still to come are all of index 0.
inline QByteArray rleBmpOf(const QList<QByteArray> &rows, bool fourBits, const QRect &skip = QRect(),
                           bool endCode = true, bool endEarly = false)
{
    const int height = int(rows.size());
    const int width = int(rows.value(0).size());
    QByteArray codes;
    auto run = [&](int count, uchar a, uchar b) {
        codes += char(count);
        codes += char(fourBits ? (a << 4) | b : a);
    };
    auto literal = [&](const QByteArray &pixels) {
        codes += '\0';
        codes += char(pixels.size());
        QByteArray bytes;
        if (fourBits) {
            for (int i = 0; i < pixels.size(); i += 2)
                bytes += char((uchar(pixels[i]) << 4) | (i + 1 < pixels.size() ? uchar(pixels[i + 1]) : 0));
        } else {
            bytes = pixels;
        }
        if (bytes.size() % 2)
            bytes += '\0';
        codes += bytes;
    };
    auto pack = [&](const QByteArray &pixels) {
        int i = 0;
        while (i < pixels.size()) {
            int same = 1;
            while (i + same < pixels.size() && same < 255 && pixels[i + same] == pixels[i])
                ++same;
            if (same >= 3) {
                run(same, uchar(pixels[i]), uchar(pixels[i]));
                i += same;
                continue;
            }
            int end = i + 1; // a stretch without three alike in a row
            while (end < pixels.size() && end - i < 255
                   && !(end + 2 < pixels.size() && pixels[end] == pixels[end + 1] && pixels[end] == pixels[end + 2]))
                ++end;
            if (end - i >= 3) {
                literal(pixels.mid(i, end - i));
            } else {
                for (int k = i; k < end; ++k)
                    run(1, uchar(pixels[k]), 0);
            }
            i = end;
        }
    };
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        const int y = height - 1 - fileRow;
        if (endEarly) {
            bool blank = true;
            for (int r = 0; r <= y && blank; ++r)
                blank = rows[r].count('\0') == width;
            if (blank)
                break;
        }
        const QByteArray &row = rows[y];
        if (skip.isValid() && y >= skip.top() && y <= skip.bottom()) {
            pack(row.left(skip.left()));
            for (int dx = skip.width(); dx > 0; dx -= 255) {
                codes += QByteArray("\0\x02", 2);
                codes += char(qMin(dx, 255));
                codes += '\0';
            }
            pack(row.mid(skip.right() + 1));
        } else {
            pack(row);
        }
        codes += QByteArray("\0\0", 2);
    }
    if (endCode)
        codes += QByteArray("\0\x01", 2);
    const int colours = fourBits ? 16 : 256;
    QByteArray d(54, '\0');
    auto put32 = [&](int at, qint64 v) {
        for (int i = 0; i < 4; ++i)
            d[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    d[0] = 'B';
    d[1] = 'M';
    put32(2, 54 + 4 * colours + codes.size());
    put32(10, 54 + 4 * colours);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    d[26] = 1;
    d[28] = char(fourBits ? 4 : 8);
    put32(30, fourBits ? 2 : 1);
    put32(34, codes.size());
    put32(46, colours);
    for (int i = 0; i < colours; ++i) {
        const QRgb c = rleColour(i);
        d += char(qBlue(c));
        d += char(qGreen(c));
        d += char(qRed(c));
        d += '\0';
    }
    return d + codes;
}

// Rows of palette indices below `colours` with every kind of stretch: rows of
// one index, runs of two to seven alike, and rows of no two alike.
inline QList<QByteArray> rleRows(int width, int height, int colours)
{
    QList<QByteArray> rows;
    for (int y = 0; y < height; ++y) {
        QByteArray row(width, '\0');
        for (int x = 0; x < width; ++x) {
            const int stretch = 1 + y % 7;
            row[x] = char(y % 9 == 0 ? (y / 9) % colours : ((x / stretch) * 5 + y) % colours);
        }
        rows << row;
    }
    return rows;
}

// A PNG of 16 bits a channel (RGB, or RGBA with its left half transparent):
// red in its top half, blue below. Written a row at a time, each row the
// one above it again, so a 144 MP one is a few MB made in seconds.
inline bool writePng16(const QString &path, int width, int height, bool alpha)
{
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const int channels = alpha ? 4 : 3;
    std::vector<png_byte> red(size_t(width) * channels * 2, 0), blue(red.size(), 0);
    for (int x = 0; x < width; ++x) {
        png_byte *r = &red[size_t(x) * channels * 2], *b = &blue[size_t(x) * channels * 2];
        r[0] = r[1] = 0xFF; // 16-bit samples, most significant byte first
        b[4] = b[5] = 0xFF;
        if (alpha && x >= width / 2)
            r[6] = r[7] = b[6] = b[7] = 0xFF;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 16,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, 0, PNG_FILTER_UP);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, y < height / 2 ? red.data() : blue.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

// A little-endian TIFF of 16 bits a channel RGB in Deflate strips of
// `rowsPerStrip` rows: red in its top half, blue below.
inline QByteArray tiff16Of(quint32 width, quint32 height, quint32 rowsPerStrip)
{
    const quint32 strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    QByteArray t("II*\0", 4);
    auto u16 = [&t](quint32 v) {
        t += char(v & 0xFF);
        t += char((v >> 8) & 0xFF);
    };
    auto u32 = [&](quint32 v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    // The strips' packed bytes: one of each kind (red rows, blue rows).
    QMap<QPair<quint32, quint32>, QByteArray> packed;
    QList<QByteArray> data;
    for (quint32 s = 0; s < strips; ++s) {
        const quint32 first = s * rowsPerStrip, last = qMin(height, first + rowsPerStrip);
        const quint32 reds = first >= height / 2 ? 0 : qMin(last, height / 2) - first;
        const QPair<quint32, quint32> kind(reds, last - first - reds);
        if (!packed.contains(kind)) {
            QByteArray rows;
            const QByteArray redPixel("\xFF\xFF\0\0\0\0", 6), bluePixel("\0\0\0\0\xFF\xFF", 6);
            const QByteArray redRow = redPixel.repeated(width), blueRow = bluePixel.repeated(width);
            rows = redRow.repeated(kind.first) + blueRow.repeated(kind.second);
            packed[kind] = qCompress(rows).mid(4); // the zlib stream without Qt's length
        }
        data << packed[kind];
    }
    const quint16 entries = 10;
    const quint32 extra = 8 + 2 + entries * 12 + 4;
    const quint32 bitsAt = extra, offsetsAt = bitsAt + 6, countsAt = offsetsAt + 4 * strips;
    quint32 at = countsAt + 4 * strips;
    u32(8);
    u16(entries);
    auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
        u16(tag);
        u16(type);
        u32(count);
        if (type == 3 && count == 1) {
            u16(value);
            u16(0);
        } else {
            u32(value);
        }
    };
    entry(256, 4, 1, width);
    entry(257, 4, 1, height);
    entry(258, 3, 3, bitsAt);
    entry(259, 3, 1, 8);
    entry(262, 3, 1, 2); // RGB
    entry(273, 4, strips, strips == 1 ? at : offsetsAt);
    entry(277, 3, 1, 3);
    entry(278, 4, 1, rowsPerStrip);
    entry(279, 4, strips, strips == 1 ? quint32(data[0].size()) : countsAt);
    entry(284, 3, 1, 1);
    u32(0);
    for (int i = 0; i < 3; ++i)
        u16(16);
    for (const QByteArray &d : data) {
        u32(at);
        at += quint32(d.size());
    }
    for (const QByteArray &d : data)
        u32(quint32(d.size()));
    for (const QByteArray &d : data)
        t += d;
    return t;
}

// An SVG drawing: a canvas of width x height with `rectangles` half-clear
// rectangles spread over it.
inline QByteArray svgOf(int width, int height, int rectangles)
{
    QByteArray svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">")
                         .arg(width)
                         .arg(height)
                         .toUtf8();
    for (int i = 0; i < rectangles; ++i)
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%3\" fill=\"#%4\" fill-opacity=\"0.5\"/>")
                   .arg((i * 37) % qMax(1, width))
                   .arg((i * 53) % qMax(1, height))
                   .arg(width / 2)
                   .arg((i * 2654435761u) & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                   .toUtf8();
    return svg + "</svg>";
}

} // namespace testphotos
