#pragma once
// A GIF's first frame drawn on its logical screen, read by our own decoder:
// the screen can be made far larger than the frames by a header of a few
// bytes, so the picture is made only at the size asked for. Divided by a
// whole factor, each pixel of the result is the mean of a block of the
// screen's pixels and only one row of the frame is held at a time; the
// ground around the frame is never drawn pixel by pixel.
#include <QImage>
#include <QSize>

namespace imaging {

struct GifHeader {
    QSize screen;        // the screen the first frame is drawn on
    qint64 framePixels = 0; // pixels of the first frame (its decoding time)
    bool ok = false;     // a screen and a frame were found
};
// The screen and the first frame, from the header and the blocks before the
// frame's pixels. A screen of 0, or more than ten times a large frame, is not
// believed and the frame's extent stands for it.
GifHeader ReadGifHeader(const uchar *data, qint64 size);

// The most a screen is reduced by: up to 4 x this squared pixels add into
// one 32-bit sum.
constexpr int kMaxGifReduction = 1024;

enum class GifResult { Read, Unreadable, Damaged };
// data/size: the whole file; reduce >= 1. The result is screen / reduce
// (at least 1 x 1; the last column and row take the remainder), Format_RGB32,
// or Format_ARGB32 when the frame has a transparent colour (the ground is then
// transparent too). A frame whose pixels do not all come is Damaged.
QImage ReadGif(const uchar *data, qint64 size, int reduce, GifResult *result);

} // namespace imaging
