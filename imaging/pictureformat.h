#pragma once
// Which picture formats the program reads, told by a file's first bytes
// (never by its name), and whether a file's data can hold the pixels its
// header names. A file of any other format is refused unread: it never
// reaches whatever image plugin happens to be installed, whose drawing (a
// vector picture of thousands of shapes, a canvas of any size named in a few
// bytes) nothing here could bound. A file too short for the pixels it names
// is refused before the picture's memory is taken.
#include <QByteArray>
#include <QtGlobal>

namespace imaging {

enum class PictureFormat { Unknown, Jpeg, Png, Gif, Bmp, Tiff };

// The format of a file from its first bytes; Unknown for any other.
PictureFormat PictureFormatOf(const uchar *data, qint64 size);

// The name of Qt's own reader for a format that Qt decodes here ("" for the
// ones our own decoders read whole: GIF).
QByteArray QtReaderFormat(PictureFormat format);

// Deflate, the packing of PNG data, makes at most 1032 bytes of one: a run
// of 258 bytes costs a code of at least one bit for the length and one for
// the distance.
constexpr qint64 kDeflateMostBytesPerByte = 1032;

// Whether a PNG's data chunks can unpack to the rows its header names (one
// filter byte and the pixels' bits for each row, of every pass of an
// interlaced picture). A chunk that runs past the file's end counts only
// for the bytes that are there. True for a header this cannot judge (the
// reader refuses that itself, before it takes any memory).
bool PngDataCanHoldPixels(const uchar *data, qint64 size);

// Whether a TIFF's first picture can be read from the file: every strip or
// tile it names lies wholly in the file, and their bytes can unpack to the
// picture's rows by what its packing makes at most (unpacked rows exactly;
// PackBits 64 bytes of one; Deflate 1032; LZW 4096, a code of at least nine
// bits standing for a run shorter than its 4096-entry table). Other packings
// have no such bound (a blank fax page is a bit per row) and are judged by
// their strips alone.
bool TiffDataCanHoldPixels(const uchar *data, qint64 size);

// Whether a BMP's run-length packed rows (RLE8, or RLE4 with `fourBits`),
// starting at `offset`, reach every pixel of the picture: the stream ends
// with its end-of-picture code, or its codes cover the last row, before the
// file ends. A stream that stops short (a cut-off file, a header naming
// more pixels than the codes make) leaves the rest to be made up. Deltas
// that skip pixels are the packing's own way of leaving them blank, and a
// picture ended early by its end code is whole by the same rule.
bool BmpRunsCoverPicture(const uchar *data, qint64 size, qint64 offset, qint64 width, qint64 height,
                         bool fourBits);

} // namespace imaging
