#include "imaging/pictureformat.h"

#include <cmath>
#include <cstring>
#include <map>

namespace imaging {

namespace {

bool startsWith(const uchar *data, qint64 size, const char *magic, qint64 length)
{
    return size >= length && std::memcmp(data, magic, size_t(length)) == 0;
}

quint32 be32(const uchar *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// Bytes of one row of `width` pixels of `bits` bits each, packed.
double rowBytes(double width, double bits)
{
    return std::ceil(width * bits / 8);
}

int pngChannels(int colourType)
{
    switch (colourType) {
    case 0: return 1; // grey
    case 2: return 3; // red, green, blue
    case 3: return 1; // palette index
    case 4: return 2; // grey and alpha
    case 6: return 4; // red, green, blue and alpha
    default: return 0;
    }
}

// Bytes the filtered rows of a PNG take before they are packed.
double pngFilteredBytes(double width, double height, double bits, bool interlaced)
{
    if (!interlaced)
        return height * (1 + rowBytes(width, bits));
    // The seven passes of Adam7: first column, first row, column and row step.
    static const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    double bytes = 0;
    for (const auto &p : passes) {
        const double w = width > p[0] ? std::floor((width - p[0] + p[2] - 1) / p[2]) : 0;
        const double h = height > p[1] ? std::floor((height - p[1] + p[3] - 1) / p[3]) : 0;
        if (w > 0 && h > 0)
            bytes += h * (1 + rowBytes(w, bits));
    }
    return bytes;
}

// A TIFF's header and directory entries, classic or BigTIFF, in either byte
// order. Every read is checked against the file's end.
class TiffFile {
public:
    TiffFile(const uchar *data, qint64 size) : m_d(data), m_n(size) {}

    bool readHeader()
    {
        if (m_n < 8)
            return false;
        m_little = m_d[0] == 'I';
        const quint64 version = u(2, 2);
        if (version == 42) {
            m_offsetSize = 4;
            m_firstDirectory = u(4, 4);
            return true;
        }
        if (version == 43 && m_n >= 16 && u(4, 2) == 8) {
            m_offsetSize = 8;
            m_firstDirectory = u(8, 8);
            return true;
        }
        return false;
    }

    struct Entry {
        quint16 type = 0;
        quint64 count = 0;
        qint64 at = 0; // where its value or the offset of its values stands
    };

    // The first directory's entries of the tags asked for (the first of
    // each); false when the directory leaves the file.
    bool readFirstDirectory(std::map<quint16, Entry> *entries)
    {
        const qint64 countSize = m_offsetSize == 8 ? 8 : 2;
        const qint64 entrySize = m_offsetSize == 8 ? 20 : 12;
        const qint64 at = qint64(m_firstDirectory);
        if (m_firstDirectory >= quint64(m_n) || !inFile(at, countSize))
            return false;
        const quint64 count = u(at, int(countSize));
        if (count > quint64(m_n) / quint64(entrySize) || !inFile(at + countSize, qint64(count) * entrySize))
            return false;
        for (quint64 i = 0; i < count; ++i) {
            const qint64 e = at + countSize + qint64(i) * entrySize;
            const auto wanted = entries->find(quint16(u(e, 2)));
            if (wanted == entries->end() || wanted->second.type != 0)
                continue;
            wanted->second.type = quint16(u(e + 2, 2));
            wanted->second.count = u(e + 4, int(m_offsetSize));
            wanted->second.at = e + 4 + m_offsetSize;
        }
        return true;
    }

    // Where the whole-number values of an entry (BYTE, SHORT, LONG, LONG8)
    // stand, read one at a time (a strip table may be as long as the file).
    struct Values {
        qint64 first = 0;
        int size = 0;
        quint64 count = 0;
    };
    // False when they leave the file or are of another type.
    bool values(const Entry &e, Values *out) const
    {
        int size = 0;
        switch (e.type) {
        case 1: size = 1; break;
        case 3: size = 2; break;
        case 4: size = 4; break;
        case 16: size = 8; break;
        default: return false;
        }
        if (e.count > quint64(m_n) / quint64(size))
            return false;
        const qint64 bytes = qint64(e.count) * size;
        const qint64 first = bytes <= m_offsetSize ? e.at : qint64(u(e.at, int(m_offsetSize)));
        if (first < 0 || !inFile(first, bytes))
            return false;
        *out = {first, size, e.count};
        return true;
    }
    quint64 value(const Values &v, quint64 i) const { return u(v.first + qint64(i) * v.size, v.size); }

    qint64 size() const { return m_n; }

private:
    bool inFile(qint64 at, qint64 bytes) const { return at >= 0 && bytes >= 0 && at <= m_n && bytes <= m_n - at; }

    quint64 u(qint64 at, int bytes) const
    {
        if (!inFile(at, bytes))
            return 0;
        quint64 v = 0;
        for (int i = 0; i < bytes; ++i) {
            const quint64 b = m_d[at + (m_little ? i : bytes - 1 - i)];
            v |= b << (8 * i);
        }
        return v;
    }

    const uchar *m_d;
    qint64 m_n;
    bool m_little = true;
    qint64 m_offsetSize = 4;
    quint64 m_firstDirectory = 0;
};

// The most bytes of a TIFF packing's output per byte of its input; 0 for a
// packing with no such bound.
double tiffMostBytesPerByte(quint64 compression)
{
    switch (compression) {
    case 1: return 1;                                  // none
    case 32773: return 64;                             // PackBits: 2 bytes for a run of 128
    case 8:
    case 32946: return double(kDeflateMostBytesPerByte); // Deflate
    case 5: return 4096;                               // LZW
    default: return 0;
    }
}

} // namespace

PictureFormat PictureFormatOf(const uchar *data, qint64 size)
{
    if (size > 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return PictureFormat::Jpeg;
    if (startsWith(data, size, "\x89PNG\r\n\x1a\n", 8) && size > 8)
        return PictureFormat::Png;
    if (size >= 13 && (startsWith(data, size, "GIF87a", 6) || startsWith(data, size, "GIF89a", 6)))
        return PictureFormat::Gif;
    if (size >= 26 && data[0] == 'B' && data[1] == 'M')
        return PictureFormat::Bmp;
    if (size >= 8 && (startsWith(data, size, "II*\0", 4) || startsWith(data, size, "MM\0*", 4)
                      || startsWith(data, size, "II+\0", 4) || startsWith(data, size, "MM\0+", 4)))
        return PictureFormat::Tiff;
    return PictureFormat::Unknown;
}

QByteArray QtReaderFormat(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Jpeg: return QByteArrayLiteral("jpeg");
    case PictureFormat::Png: return QByteArrayLiteral("png");
    case PictureFormat::Bmp: return QByteArrayLiteral("bmp");
    case PictureFormat::Tiff: return QByteArrayLiteral("tiff");
    case PictureFormat::Gif:
    case PictureFormat::Unknown: break;
    }
    return QByteArray();
}

bool PngDataCanHoldPixels(const uchar *data, qint64 size)
{
    // The signature, then the header chunk: its length (13), "IHDR", width,
    // height, bit depth, colour type, packing, filter, interlacing, CRC.
    if (size < 33 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return true;
    const double width = be32(data + 16);
    const double height = be32(data + 20);
    const int channels = pngChannels(data[25]);
    if (channels == 0 || data[24] == 0)
        return true;
    const double filtered = pngFilteredBytes(width, height, double(data[24]) * channels, data[28] == 1);
    double packed = 0;
    qint64 at = 8;
    while (at + 8 <= size) {
        const qint64 length = be32(data + at);
        const bool idat = std::memcmp(data + at + 4, "IDAT", 4) == 0;
        const qint64 there = qMin(length, size - at - 8);
        if (idat)
            packed += double(there);
        if (there < length || std::memcmp(data + at + 4, "IEND", 4) == 0)
            break;
        at += 12 + length;
    }
    // The stream's first byte comes out whole: a run needs something to repeat.
    return packed * double(kDeflateMostBytesPerByte) + 258 >= filtered;
}

bool TiffDataCanHoldPixels(const uchar *data, qint64 size)
{
    TiffFile tiff(data, size);
    // Width, height, bits per sample, compression, photometric, strip
    // offsets, samples per pixel, strip byte counts, planar configuration,
    // tile offsets and tile byte counts.
    std::map<quint16, TiffFile::Entry> entries;
    for (quint16 tag : {256, 257, 258, 259, 262, 273, 277, 279, 284, 324, 325})
        entries[tag] = TiffFile::Entry();
    if (!tiff.readHeader() || !tiff.readFirstDirectory(&entries))
        return true; // the reader refuses it unread
    auto valuesOf = [&](quint16 tag, TiffFile::Values *out) {
        const TiffFile::Entry &e = entries[tag];
        return e.type != 0 && tiff.values(e, out);
    };
    auto first = [&](quint16 tag, quint64 otherwise) {
        TiffFile::Values v;
        return valuesOf(tag, &v) && v.count > 0 ? tiff.value(v, 0) : otherwise;
    };
    TiffFile::Values offsets;
    TiffFile::Values counts;
    const bool tiled = valuesOf(324, &offsets); // TileOffsets
    if (!tiled && !valuesOf(273, &offsets))      // StripOffsets
        return true;
    const bool counted = valuesOf(tiled ? 325 : 279, &counts); // TileByteCounts, StripByteCounts
    double stored = 0;
    for (quint64 i = 0; i < offsets.count; ++i) {
        const quint64 offset = tiff.value(offsets, i);
        const quint64 bytes = counted && i < counts.count ? tiff.value(counts, i) : 1;
        if (offset > quint64(size) || bytes > quint64(size) - offset)
            return false; // a strip or tile past the end: the file is cut off
        stored += double(bytes);
    }
    const double most = tiffMostBytesPerByte(first(259, 1)); // Compression
    // Subsampled colour (YCbCr) stores fewer bytes than its pixels count.
    if (!counted || most == 0 || first(262, 0) == 6)
        return true;
    const double width = double(first(256, 0));
    const double height = double(first(257, 0));
    const double samples = double(qMax<quint64>(1, first(277, 1))); // SamplesPerPixel
    const double bits = double(qMax<quint64>(1, first(258, 1)));    // BitsPerSample
    const bool planes = first(284, 1) == 2;                           // PlanarConfiguration
    const double unpacked = planes ? samples * height * rowBytes(width, bits) : height * rowBytes(width, bits * samples);
    return stored * most >= unpacked;
}

bool BmpRunsCoverPicture(const uchar *data, qint64 size, qint64 offset, qint64 width, qint64 height,
                         bool fourBits)
{
    // Rows count from the bottom; x is the next pixel of the row.
    qint64 x = 0, y = 0;
    auto covered = [&] { return y >= height || (y == height - 1 && x >= width); };
    qint64 at = offset;
    while (at >= 0 && at + 2 <= size) {
        if (covered())
            return true;
        const uchar count = data[at];
        const uchar code = data[at + 1];
        at += 2;
        if (count > 0) { // a run of one index (two alternating ones in RLE4)
            x += count;
            continue;
        }
        switch (code) {
        case 0: // end of the row
            x = 0;
            ++y;
            break;
        case 1: // end of the picture
            return true;
        case 2: // move right and up
            if (at + 2 > size)
                return covered();
            x += data[at];
            y += data[at + 1];
            at += 2;
            break;
        default: { // `code` indices as they are, their bytes padded to an even number
            const qint64 bytes = fourBits ? (qint64(code) + 1) / 2 : qint64(code);
            if (at + bytes > size)
                return covered();
            x += code;
            at += (bytes + 1) / 2 * 2;
            break;
        }
        }
    }
    return covered();
}

} // namespace imaging
