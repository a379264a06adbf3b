#pragma once
// Reading picture files for the pipeline, the preview and the thumbnails:
// JPEGs go straight through libjpeg into 32-bit rows (optionally reduced by
// 2, 4 or 8 while decoding), the camera's orientation tag is applied, a
// cut-off or damaged JPEG is a failure, and a picture too large to hold is
// refused with that reason. PNG, BMP and TIFF go through Qt's own reader of
// that format, GIFs through ours; a file of any other format is refused by
// its content, and one too short for the pixels it names before its memory
// is taken (pictureformat.h).
#include <QImage>
#include <QSize>
#include <QString>

namespace imaging {

// The largest picture the program holds in memory, in pixels (a 256 MP
// picture takes 1000 MB as 32-bit pixels). Qt's own reader limit is raised to
// match, so 48 MP and 100 MP camera photos load on an ordinary machine.
constexpr qint64 kMaxPicturePixels = 250000000;
// Qt decodes a picture of 16 bits a channel (PNG, TIFF) at 8 bytes a pixel
// before it becomes 32-bit: its reader is allowed that much for the largest.
constexpr qint64 kMaxDecodedBytesPerPixel = 8;
// Raises Qt's image reader allocation limit to kMaxPicturePixels at
// kMaxDecodedBytesPerPixel (called once before any picture is read; safe to
// call again).
void SetPictureAllocationLimit();

// A progressive JPEG is stored in scans, each a pass over the whole
// picture; cameras and editors write about ten. Each costs a decoder a pass
// over every block, so a small file of thousands of scans takes minutes: a
// file of more than this many is refused unread, as the JPEG library's own
// tools do with their scan limit.
constexpr int kMaxJpegScans = 500;
// The scans of JPEG data (its start-of-scan markers up to the end-of-image
// marker, as a decoder meets them), counting stopped once past `stopAbove`.
int JpegScanCount(const uchar *data, qint64 size, int stopAbove = kMaxJpegScans);
// A progressive JPEG's decoding costs a pass over every pixel for each scan,
// and its decoder holds every pixel's coefficients whatever size it is asked
// for: pixels times scans beyond this (a 100 MP picture of the usual ten
// scans) are refused unread.
constexpr qint64 kMaxJpegPixelScans = 1000000000;

// The thumbnails and the preview read a JPEG (not progressive), a PNG or a
// GIF reduced while it is decoded; any other picture (BMP, TIFF, a
// progressive JPEG) is decoded whole first, so for them these views take
// pictures up to this many pixels (200 MB as 32-bit pixels).
constexpr qint64 kMaxWholeViewPixels = 50000000;

// A GIF's screen is set by four bytes of its header and costs the same
// whatever the file holds (a 35-byte file can ask for 15,000 x 15,000): it is
// made at the size the steps or the views ask for, and never larger than
// this many pixels (120 MB as 32-bit pixels, twice that while turned or
// scaled). A larger screen is read only reduced while it is decoded.
constexpr qint64 kMaxGifPixels = 30000000;

// Why a picture could not be used, in the words the batch's final message
// lists next to the file.
enum class PictureFailure { None, Missing, Unreadable, Damaged, TooLarge, TooManyScans, TooManyScansForSize,
                            TooLargeToView, GifTooLarge };
QString FailureText(PictureFailure failure, const QSize &size = QSize());

// What a file's header says: its size as the user sees it (after the
// orientation tag) and the size as stored.
struct PictureInfo {
    QSize size;          // upright size
    QSize storedSize;    // size of the stored pixel rows
    int orientation = 1; // the EXIF orientation 1..8 (1: upright)
    bool jpeg = false;
    // What the decoder allocates or goes through, in pixels: a GIF's screen
    // or its first frame, whichever is larger; otherwise the stored size.
    qint64 decodePixels = 0;
    // Read reduced while decoding (a JPEG not progressive, a PNG, a GIF).
    bool reducible = false;
    bool gif = false;
    // Bits a pixel of what the decoder makes before the picture becomes
    // 32-bit: 64 for 16 bits a channel, 8 for a palette or grey, 32 mostly.
    int decodedBits = 32;
    // Read with transparency (drawn on white for the steps, a copy beside it).
    bool alpha = false;
    // What the decoder holds beside the rows it makes, whatever the
    // reduction: a progressive JPEG's coefficients of the whole picture.
    qint64 decoderBytes = 0;
    PictureFailure failure = PictureFailure::None;
};
PictureInfo ProbePicture(const QString &path);

struct LoadedPicture {
    QImage image; // upright (and turned as asked), Format_RGB32 for JPEGs
    PictureFailure failure = PictureFailure::None;
    QSize size;   // upright size of the whole picture (before any reduction)
};
// Reads the file upright, then turned by `quarters` quarter turns clockwise
// (-1 or 3 is a quarter anticlockwise). reduce (1, 2, 4 or 8) asks a JPEG
// decoder for the picture divided by that much; a PNG or GIF takes any whole
// factor (other formats ignore it).
// A JPEG that ends up turned by a quarter in all is turned while it is
// decoded, without a second copy of the picture.
LoadedPicture ReadPicture(const QString &path, int reduce = 1, int quarters = 0);

// Whether reading the picture upright and turned by `quarters` quarter turns
// (as ReadPicture does) holds it twice: a JPEG turned a quarter in all is
// turned while it is decoded, any other turn (a half, a mirroring tag, a
// picture of another format) is made on a copy.
bool ReadTurnsOnACopy(const PictureInfo &info, int quarters);

// The pixels a GIF's screen is made of when read reduced by `reduce`.
qint64 GifReadPixels(const PictureInfo &info, int reduce);

// The decoder's own reduction for a picture read to no less than `source`
// pixels: 2, 4 or 8 for a JPEG, any whole number for a PNG read reduced, 1
// for a picture that is decoded whole.
int DecoderReduction(const PictureInfo &info, const QSize &source);

// Turns stored rows upright by the EXIF orientation (1..8).
QImage ApplyOrientation(const QImage &stored, int orientation);

// The EXIF orientation of JPEG data, 1 when it carries none.
int JpegOrientation(const QByteArray &app1);

} // namespace imaging
