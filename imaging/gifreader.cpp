#include "imaging/gifreader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace imaging {

namespace {

int le16(const uchar *p)
{
    return int(p[0]) | (int(p[1]) << 8);
}

// What the blocks before the first frame's pixels say.
struct Layout {
    int screenWidth = 0;
    int screenHeight = 0;
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    int transparent = -1;
    int codeSize = 0;
    qint64 pixelData = 0; // the first sub-block of the frame's pixels
    QRgb ground = qRgb(0, 0, 0);
    std::vector<QRgb> colours; // the frame's table, else the screen's
};

void readTable(const uchar *d, int entries, std::vector<QRgb> *out)
{
    out->resize(size_t(entries));
    for (int k = 0; k < entries; ++k)
        (*out)[size_t(k)] = qRgb(d[3 * k], d[3 * k + 1], d[3 * k + 2]);
}

bool readLayout(const uchar *d, qint64 n, Layout *g)
{
    if (n < 13 || std::memcmp(d, "GIF8", 4) != 0)
        return false;
    g->screenWidth = le16(d + 6);
    g->screenHeight = le16(d + 8);
    const int background = d[11];
    qint64 i = 13;
    std::vector<QRgb> screenTable;
    if (d[10] & 0x80) {
        const int entries = 2 << (d[10] & 7);
        if (i + 3 * entries > n)
            return false;
        readTable(d + i, entries, &screenTable);
        i += 3 * entries;
    }
    while (i < n) {
        const uchar block = d[i++];
        if (block == 0x21) { // extension: label, sub-blocks
            if (i >= n)
                return false;
            const uchar label = d[i++];
            if (label == 0xF9 && i + 5 <= n && d[i] >= 4) // graphic control
                g->transparent = (d[i + 1] & 1) ? d[i + 4] : -1;
            while (i < n && d[i] != 0)
                i += 1 + d[i];
            if (i >= n)
                return false;
            ++i;
        } else if (block == 0x2C) { // the first frame
            if (i + 10 > n)
                return false;
            g->left = le16(d + i);
            g->top = le16(d + i + 2);
            g->width = le16(d + i + 4);
            g->height = le16(d + i + 6);
            const uchar flags = d[i + 8];
            g->interlaced = flags & 0x40;
            i += 9;
            if (flags & 0x80) {
                const int entries = 2 << (flags & 7);
                if (i + 3 * entries >= n)
                    return false;
                readTable(d + i, entries, &g->colours);
                i += 3 * entries;
            } else {
                g->colours = screenTable;
            }
            g->codeSize = d[i];
            g->pixelData = i + 1;
            // A screen of 0 is taken as the frame's extent, as readers do.
            if (g->screenWidth == 0)
                g->screenWidth = g->left + g->width;
            if (g->screenHeight == 0)
                g->screenHeight = g->top + g->height;
            // A transparent colour leaves the screen transparent, else it
            // shows the screen's background colour.
            if (g->transparent >= 0)
                g->ground = size_t(g->transparent) < g->colours.size() ? g->colours[size_t(g->transparent)] & 0xFFFFFF
                                                                       : 0;
            else if (size_t(background) < screenTable.size())
                g->ground = screenTable[size_t(background)];
            return g->screenWidth > 0 && g->screenHeight > 0;
        } else {
            return false; // the trailer, or bytes no reader goes past
        }
    }
    return false;
}

// The frame's colour indices from its LZW codes in sub-blocks, a run at a
// time; the string table is the 4096 codes every GIF decoder keeps.
class LzwDecoder {
public:
    LzwDecoder(const uchar *data, qint64 size, qint64 at, int minimumCodeSize)
        : m_data(data)
        , m_size(size)
        , m_at(at)
        , m_minimum(minimumCodeSize)
        , m_clear(1 << qBound(0, minimumCodeSize, 11))
        , m_prefix(4096)
        , m_suffix(4096)
        , m_stack(4097)
    {
        m_broken = minimumCodeSize < 1 || minimumCodeSize > 11;
        reset();
    }
    // Fills `out` with `count` indices; false when the data ends or breaks
    // before they all came.
    bool read(uchar *out, qint64 count)
    {
        while (count > 0) {
            if (m_depth > 0) {
                const qint64 n = qMin<qint64>(m_depth, count);
                for (qint64 k = 0; k < n; ++k)
                    *out++ = m_stack[size_t(--m_depth)];
                count -= n;
                continue;
            }
            if (m_broken || !nextString())
                return false;
        }
        return true;
    }

private:
    void reset()
    {
        m_codeSize = m_minimum + 1;
        m_next = m_clear + 2;
        m_previous = -1;
    }
    int nextCode()
    {
        while (m_bitCount < m_codeSize) {
            if (m_blockLeft == 0) {
                if (m_at >= m_size || m_data[m_at] == 0)
                    return -1; // the end of the file or of the frame's blocks
                m_blockLeft = m_data[m_at++];
            }
            if (m_at >= m_size)
                return -1;
            m_bits |= quint32(m_data[m_at++]) << m_bitCount;
            m_bitCount += 8;
            --m_blockLeft;
        }
        const int code = int(m_bits & ((1u << m_codeSize) - 1));
        m_bits >>= m_codeSize;
        m_bitCount -= m_codeSize;
        return code;
    }
    // Puts the next code's string on the stack (last index first).
    bool nextString()
    {
        for (;;) {
            const int code = nextCode();
            if (code < 0 || code == m_clear + 1) {
                m_broken = true; // ended before the frame did
                return false;
            }
            if (code == m_clear) {
                reset();
                continue;
            }
            if (m_previous < 0) {
                if (code > m_clear) {
                    m_broken = true; // no string to refer to yet
                    return false;
                }
                m_stack[m_depth++] = uchar(code);
                m_previous = code;
                m_first = uchar(code);
                return true;
            }
            int at = code;
            if (code > m_next || (code == m_next && m_next >= 4096)) {
                m_broken = true;
                return false;
            }
            if (code == m_next) { // the previous string and its own first index
                m_stack[m_depth++] = m_first;
                at = m_previous;
            }
            while (at > m_clear + 1) {
                m_stack[m_depth++] = m_suffix[size_t(at)];
                at = m_prefix[size_t(at)];
            }
            m_stack[m_depth++] = uchar(at);
            m_first = uchar(at);
            if (m_next < 4096) {
                m_prefix[size_t(m_next)] = quint16(m_previous);
                m_suffix[size_t(m_next)] = m_first;
                if (++m_next >= (1 << m_codeSize) && m_codeSize < 12)
                    ++m_codeSize;
            }
            m_previous = code;
            return true;
        }
    }

    const uchar *m_data;
    qint64 m_size;
    qint64 m_at;
    int m_blockLeft = 0;
    quint32 m_bits = 0;
    int m_bitCount = 0;
    int m_minimum;
    int m_clear;
    int m_codeSize = 0;
    int m_next = 0;
    int m_previous = -1;
    uchar m_first = 0;
    bool m_broken = false;
    std::vector<quint16> m_prefix;
    std::vector<uchar> m_suffix;
    std::vector<uchar> m_stack;
    int m_depth = 0;
};

// The frame row that the k-th row of the data holds.
class RowOrder {
public:
    RowOrder(int height, bool interlaced) : m_height(height), m_interlaced(interlaced) {}
    int next()
    {
        if (!m_interlaced)
            return m_row++;
        static const int start[4] = {0, 4, 2, 1};
        static const int step[4] = {8, 8, 4, 2};
        while (m_pass < 4) {
            const int row = start[m_pass] + step[m_pass] * m_index;
            if (row < m_height) {
                ++m_index;
                return row;
            }
            ++m_pass;
            m_index = 0;
        }
        return m_height;
    }

private:
    int m_height;
    bool m_interlaced;
    int m_row = 0;
    int m_pass = 0;
    int m_index = 0;
};

// Sums of the screen's pixels in each block of one row of the result: the
// ground is counted for the whole block at once, each frame pixel adds its
// difference from the ground. 32-bit sums wrap, but what they end at (at
// most 255 x 4 x 1024 x 1024) is exact.
class BlockRows {
public:
    BlockRows(int screenWidth, int screenHeight, int reduce, QRgb ground, QImage *out)
        : m_reduce(reduce)
        , m_screenHeight(screenHeight)
        , m_ground(ground)
        , m_out(out)
        , m_column(size_t(screenWidth))
        , m_columnWidth(size_t(out->width()), 0)
        , m_sums(size_t(out->width()) * 4)
    {
        for (int x = 0; x < screenWidth; ++x) {
            m_column[size_t(x)] = qMin(x / reduce, out->width() - 1);
            ++m_columnWidth[size_t(m_column[size_t(x)])];
        }
        start(0);
    }
    // Row y of the screen holds `pixels` from column `left` on (clipped to
    // the screen); rows come in rising order.
    void add(int y, const QRgb *pixels, int left, int count)
    {
        const int row = qMin(y / m_reduce, m_out->height() - 1);
        while (m_row < row) {
            finish();
            start(m_row + 1);
        }
        const int first = qMax(0, left);
        const int end = qMin(int(m_column.size()), left + count);
        const int g[4] = {qBlue(m_ground), qGreen(m_ground), qRed(m_ground), qAlpha(m_ground)};
        for (int x = first; x < end; ++x) {
            const QRgb p = pixels[x - left];
            quint32 *s = &m_sums[size_t(m_column[size_t(x)]) * 4];
            s[0] += quint32(qBlue(p) - g[0]);
            s[1] += quint32(qGreen(p) - g[1]);
            s[2] += quint32(qRed(p) - g[2]);
            s[3] += quint32(qAlpha(p) - g[3]);
        }
    }
    void finishAll()
    {
        finish();
        while (m_row + 1 < m_out->height()) {
            start(m_row + 1);
            finish();
        }
    }

private:
    int rowsIn(int row) const
    {
        return row == m_out->height() - 1 ? m_screenHeight - row * m_reduce : m_reduce;
    }
    void start(int row)
    {
        m_row = row;
        const quint32 rows = quint32(rowsIn(row));
        const quint32 g[4] = {quint32(qBlue(m_ground)), quint32(qGreen(m_ground)), quint32(qRed(m_ground)),
                              quint32(qAlpha(m_ground))};
        for (size_t ox = 0; ox < m_columnWidth.size(); ++ox)
            for (int c = 0; c < 4; ++c)
                m_sums[ox * 4 + size_t(c)] = g[c] * quint32(m_columnWidth[ox]) * rows;
    }
    void finish()
    {
        QRgb *line = reinterpret_cast<QRgb *>(m_out->scanLine(m_row));
        const quint32 rows = quint32(rowsIn(m_row));
        for (size_t ox = 0; ox < m_columnWidth.size(); ++ox) {
            const quint32 n = qMax<quint32>(1, quint32(m_columnWidth[ox]) * rows);
            const quint32 *s = &m_sums[ox * 4];
            line[ox] = qRgba(int((s[2] + n / 2) / n), int((s[1] + n / 2) / n), int((s[0] + n / 2) / n),
                             int((s[3] + n / 2) / n));
        }
    }

    int m_reduce;
    int m_screenHeight;
    QRgb m_ground;
    QImage *m_out;
    std::vector<int> m_column;
    std::vector<int> m_columnWidth;
    std::vector<quint32> m_sums;
    int m_row = 0;
};

} // namespace

GifHeader ReadGifHeader(const uchar *data, qint64 size)
{
    GifHeader header;
    Layout g;
    if (!readLayout(data, size, &g))
        return header;
    header.screen = QSize(g.screenWidth, g.screenHeight);
    header.framePixels = qint64(g.width) * g.height;
    header.ok = true;
    return header;
}

QImage ReadGif(const uchar *data, qint64 size, int reduce, GifResult *result)
{
    Layout g;
    if (!readLayout(data, size, &g)) {
        *result = GifResult::Unreadable;
        return QImage();
    }
    *result = GifResult::Damaged;
    reduce = qBound(1, reduce, kMaxGifReduction);
    const bool alpha = g.transparent >= 0;
    const QRgb ground = alpha ? g.ground & 0xFFFFFF : g.ground | 0xFF000000;
    QImage out(qMax(1, g.screenWidth / reduce), qMax(1, g.screenHeight / reduce),
               alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull())
        return QImage();
    // Each index's colour on this screen: a transparent one shows the ground,
    // one beyond the table black.
    QRgb colourOf[256];
    for (int k = 0; k < 256; ++k)
        colourOf[k] = size_t(k) < g.colours.size() ? g.colours[size_t(k)] : qRgb(0, 0, 0);
    if (alpha)
        colourOf[g.transparent] = ground;

    LzwDecoder lzw(data, size, g.pixelData, g.codeSize);
    std::vector<uchar> indices(size_t(g.width));
    std::vector<QRgb> pixels(size_t(g.width));
    auto nextRow = [&] {
        if (!lzw.read(indices.data(), g.width))
            return false;
        for (int x = 0; x < g.width; ++x)
            pixels[size_t(x)] = colourOf[indices[size_t(x)]];
        return true;
    };

    if (reduce == 1) {
        out.fill(ground);
        RowOrder order(g.height, g.interlaced);
        const int first = qMin(g.left, g.screenWidth);
        const int end = qMin(g.screenWidth, g.left + g.width);
        for (int k = 0; k < g.height; ++k) {
            if (!nextRow())
                return QImage();
            const int y = g.top + order.next();
            if (y < g.screenHeight && first < end)
                std::copy(pixels.begin(), pixels.begin() + (end - first),
                          reinterpret_cast<QRgb *>(out.scanLine(y)) + first);
        }
        *result = GifResult::Read;
        return out;
    }

    // Reduced: the screen's rows must come in order. An interlaced frame
    // sends its even rows first, so each odd row (the last pass, in order)
    // stands for the even row above it too, and the last row, when even,
    // for itself; the means of blocks of two rows or more stay close.
    BlockRows blocks(g.screenWidth, g.screenHeight, reduce, ground, &out);
    auto addRow = [&](int frameRow) {
        const int y = g.top + frameRow;
        if (y < g.screenHeight)
            blocks.add(y, pixels.data(), g.left, g.width);
    };
    if (!g.interlaced || g.height < 2) {
        for (int k = 0; k < g.height; ++k) {
            if (!nextRow())
                return QImage();
            addRow(k);
        }
    } else {
        const int evenRows = (g.height + 1) / 2;
        for (int k = 0; k < evenRows; ++k)
            if (!lzw.read(indices.data(), g.width))
                return QImage();
        for (int odd = 1; odd < g.height; odd += 2) {
            if (!nextRow())
                return QImage();
            addRow(odd - 1);
            addRow(odd);
            if (odd + 1 == g.height - 1)
                addRow(odd + 1);
        }
    }
    blocks.finishAll();
    *result = GifResult::Read;
    return out;
}

} // namespace imaging
