#include "imaging/reducedpng.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <optional>
#include <vector>

namespace imaging {

namespace {

struct Source {
    const uchar *data;
    qint64 size;
    qint64 at = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto *s = static_cast<Source *>(png_get_io_ptr(png));
    if (qint64(length) > s->size - s->at)
        png_error(png, "cut off");
    memcpy(out, s->data + s->at, length);
    s->at += qint64(length);
}

void quietWarning(png_structp, png_const_charp) {}

// Sums of the file's pixels (B, G, R, A) falling into each column of one
// row of the result, emptied into the result when its rows are complete.
class RowAccumulator {
public:
    RowAccumulator(int sourceWidth, int reduce, QImage *out)
        : m_reduce(reduce)
        , m_out(out)
        , m_sums(size_t(out->width()) * 4)
        , m_column(size_t(sourceWidth))
    {
        for (int x = 0; x < sourceWidth; ++x)
            m_column[size_t(x)] = qMin(x / reduce, out->width() - 1);
    }
    // A row of BGRA pixels, at row y of the file; rows come in rising order.
    void add(const uchar *bgra, int y)
    {
        const int row = qMin(y / m_reduce, m_out->height() - 1);
        if (row != m_row)
            flush();
        m_row = row;
        const int width = int(m_column.size());
        for (int x = 0; x < width; ++x) {
            quint32 *s = &m_sums[size_t(m_column[size_t(x)]) * 4];
            s[0] += bgra[0];
            s[1] += bgra[1];
            s[2] += bgra[2];
            s[3] += bgra[3];
            bgra += 4;
        }
        ++m_rows;
    }
    void flush()
    {
        if (m_row < 0 || m_rows == 0)
            return;
        uchar *line = m_out->scanLine(m_row);
        const int ow = m_out->width();
        const int width = int(m_column.size());
        for (int ox = 0; ox < ow; ++ox) {
            // Columns of this output pixel: the last one takes the remainder.
            const int first = ox * m_reduce;
            const int last = ox == ow - 1 ? width : qMin(width, first + m_reduce);
            const quint32 n = quint32(qMax(1, last - first)) * quint32(m_rows);
            quint32 *s = &m_sums[size_t(ox) * 4];
            for (int c = 0; c < 4; ++c) {
                line[ox * 4 + c] = uchar((s[c] + n / 2) / n);
                s[c] = 0;
            }
        }
        m_rows = 0;
    }

private:
    int m_reduce;
    QImage *m_out;
    std::vector<quint32> m_sums;
    std::vector<int> m_column;
    int m_row = -1;
    int m_rows = 0;
};

} // namespace

QImage ReadPngReduced(const uchar *data, qint64 size, int reduce, bool *damaged)
{
    *damaged = false;
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return QImage();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, quietWarning);
    if (!png)
        return QImage();
    png_infop info = png_create_info_struct(png);
    Source source{data, size};
    // Everything with a destructor lives outside the jumps' reach.
    QImage out;
    std::vector<uchar> row;
    std::optional<RowAccumulator> sums;
    volatile bool started = false;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        *damaged = started;
        return QImage();
    }
    png_set_read_fn(png, &source, readFromMemory);
    png_read_info(png, info);
    const int width = int(png_get_image_width(png, info));
    const int height = int(png_get_image_height(png, info));
    const int interlace = png_get_interlace_type(png, info);
    // Every colour type becomes 8-bit B, G, R, A: the bytes of Format_ARGB32.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != png_size_t(width) * 4)
        png_error(png, "unexpected row layout");
    // Up to 2 x reduce squared pixels add into one sum of 32 bits.
    reduce = qBound(1, reduce, 1024);
    out = QImage(qMax(1, width / reduce), qMax(1, height / reduce), QImage::Format_ARGB32);
    if (out.isNull())
        png_error(png, "no memory");
    out.fill(Qt::transparent);
    row.resize(size_t(width) * 4);
    sums.emplace(width, reduce, &out);
    started = true;
    if (interlace == PNG_INTERLACE_NONE) {
        for (int y = 0; y < height; ++y) {
            png_read_row(png, row.data(), nullptr);
            sums->add(row.data(), y);
        }
    } else {
        // Without libpng's own interlace handling (which needs the whole
        // picture) the seven passes come as small pictures of their own;
        // the last one holds every pixel of the odd rows, which is enough
        // for a picture reduced by two or more.
        for (int pass = 0; pass < 7; ++pass) {
            const int cols = int(PNG_PASS_COLS(png_uint_32(width), pass));
            const int rows = int(PNG_PASS_ROWS(png_uint_32(height), pass));
            if (cols == 0 || rows == 0)
                continue;
            for (int i = 0; i < rows; ++i) {
                png_read_row(png, row.data(), nullptr);
                if (pass == 6)
                    sums->add(row.data(), 2 * i + 1);
            }
        }
        if (height == 1) { // no odd rows: the first pass's pixels stand alone
            png_destroy_read_struct(&png, &info, nullptr);
            return QImage();
        }
    }
    sums->flush();
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

} // namespace imaging
