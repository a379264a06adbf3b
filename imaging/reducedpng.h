#pragma once
// A PNG read straight into a picture divided by a whole factor: each pixel of
// the result is the mean of a block of the file's pixels, and only one row of
// the file is held at a time, so a picture of hundreds of megapixels becomes
// a thumbnail without ever being held whole.
#include <QImage>

namespace imaging {

// data/size: the whole file. reduce >= 1. Null when libpng cannot read it
// or the data ends early (*damaged then says the file is cut off or broken).
QImage ReadPngReduced(const uchar *data, qint64 size, int reduce, bool *damaged);

} // namespace imaging
