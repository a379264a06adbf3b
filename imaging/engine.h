#pragma once
// The picture pipeline without any window: load, quarter turns and any-angle
// rotation, flips, scaling, cropping and the two watermarks. The imaging
// window fills PipelineSettings from its controls; the batch and the bench
// call ProcessPicture directly.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace imaging {

// A ratio text: "3/4", "75%" or "0.75" all give 0.75; a zero denominator
// gives -1000000. Callers accept only results above 0.001.
double ParseRatio(const QString &text);

enum class Turn { Clockwise90, Anticlockwise90, Turn180, FlipHorizontal, FlipVertical, None };
enum class ScaleMode { Ratio, ToWidth, ToHeight, ToSize };
enum class CropTarget { Ratio, Height, Width };
// Which side a crop takes: only the end (right/bottom), only the start
// (left/top) or both halves.
enum class CropSide { End, Start, Both };
enum class Align { End, Start, Centre }; // right/bottom, left/top, centre

struct MarkPlacement {
    Align horizontal = Align::Start;
    Align vertical = Align::Start;
    double horizontalMargin = 20; // pixels
    double verticalMargin = 20;
    int transparency = 100;       // 0 solid .. 255 invisible
    int shadowDepth = 3;          // pixels right and down
};

struct PipelineSettings {
    // The window's option group lets exactly one of the three run; the engine
    // runs whichever are set, in the fixed order turn, scale, flip, crop.
    bool rotateStep = false;
    bool scaleStep = true;
    bool cropStep = false;

    Turn turn = Turn::None;

    ScaleMode scaleMode = ScaleMode::ToSize;
    QString scaleRatio = QStringLiteral("3/4");
    double scaleToWidth = 400;   // ScaleMode::ToWidth
    double scaleToHeight = 300;  // ScaleMode::ToHeight
    double sizeWidth = 400;      // ScaleMode::ToSize
    double sizeHeight = 300;

    CropTarget cropTarget = CropTarget::Height;
    QString cropRatio = QStringLiteral("3/4");
    double cropHeight = 400;
    double cropWidth = 600;
    CropSide cropHorizontal = CropSide::Both;
    CropSide cropVertical = CropSide::Both;

    // Ready-built watermark bitmaps (null: that watermark is skipped).
    QImage pictureMark;
    double pictureMarkWidth = 100;
    double pictureMarkHeight = 100;
    QColor pictureMarkKey = Qt::white;
    MarkPlacement pictureMarkPlace;

    QImage textMark;
    MarkPlacement textMarkPlace{Align::End, Align::End, 20, 20, 100, 0};
};

// The message a bad scale or crop ratio gives; the step is passed over.
inline const QString kBadRatioMessage = QStringLiteral("缩放比例设置超出范围,请重新设置!");

struct PipelineResult {
    bool ok = false;          // false: no file, unreadable picture or a size that cannot be made
    QImage image;             // full-size result, watermarks included
    QStringList messages;     // bad-ratio messages, in the order they came
    QString error;            // why ok is false, as the batch's final message lists it
};

// Loads the file and runs every step. A missing or unreadable file gives
// ok = false and a null image.
PipelineResult ProcessPicture(const QString &path, const PipelineSettings &settings);
// The result for the preview: when it would be larger than longestSide
// pixels, the same steps run on the picture reduced so that the result is
// about that large (sizes, margins and watermarks reduced with it), and
// fullSize gives the size the whole result has.
PipelineResult ProcessPreview(const QString &path, const PipelineSettings &settings, int longestSide,
                              QSize *fullSize);
// The same on a picture already in memory.
PipelineResult ProcessImage(QImage picture, const PipelineSettings &settings);

// Loads a picture for the pipeline (JPEG, BMP, PNG, GIF, TIFF...), upright
// by its orientation tag. When the pipeline's steps end in a plain reduction
// by 2, 4 or 8 the JPEG decoder is asked for the smaller picture directly
// (the result is the same picture, made far faster). Null when unreadable.
QImage LoadPicture(const QString &path, const PipelineSettings *settings = nullptr);
// What processing the file with these settings holds in memory at its
// peak, in bytes, worked out from the file's header.
qint64 EstimatePictureMemory(const QString &path, const PipelineSettings &settings);

// Steps, public for the tests and the capture code.
// The size (twips) after the scale step; bad ratios add the message and keep the size.
QSize ScaleSize(const QSize &twips, const PipelineSettings &s, QStringList *messages);
// Quarter turns and flips are exact pixel moves; other angles turn the
// picture into the bounding box of the turned picture, corners left black.
QImage RotatePicture(const QImage &picture, double angleDegrees);
QImage CropPicture(const QImage &picture, const PipelineSettings &s, QStringList *messages);
// The part of a picture of that size the crop step keeps (empty: nothing).
QRect CropRect(const QSize &size, const PipelineSettings &s, QStringList *messages);

// Where a mark of size w x h goes on a picture of pw x ph.
QPoint MarkPosition(const QSize &picture, const QSize &mark, const MarkPlacement &place);
// Draws the mark stretched to size at pos: pixels of the key colour are left
// out, the rest blended with 255 - transparency over the picture, after a
// shadow of the mark's shape `depth` pixels right and down that darkens the
// picture to transparency/255 of its brightness.
void TransparentBlend(QImage &dest, const QImage &mark, const QPoint &pos, const QSize &size, QColor key,
                      int alpha, int depth);

// Sets near colours to exactly the key colour. reference < 0: pixels whose
// channels all lie within tolerance of the key become the key; otherwise
// pixels with any channel outside tolerance of the reference become the key.
void KeyColorPass(QImage &image, QColor key, int tolerance, const QColor *reference);

// The largest side of the picture watermark, in pixels. A mark covers part
// of a picture and WM_Pic.bmp is made again at every start: a larger one
// would cost a file and memory of gigabytes for nothing that can be drawn.
inline constexpr int kMaxPictureMarkSide = 2000;
// The largest font size of the text watermark, in points.
inline constexpr double kMaxMarkFontPoints = 500;
// Says that a mark size from the settings was beyond kMaxPictureMarkSide
// and what it became.
QString PictureMarkSizeMessage(qint64 width, qint64 height);

// Builds WM_Pic.bmp: the source stretched to w x h, near key colours set to
// the key. Returns the target path, or "" when the source is missing or a
// side is beyond kMaxPictureMarkSide.
QString BuildPictureMark(const QString &source, int width, int height, QColor key, int tolerance,
                         const QString &target);
// Builds WM_Word.bmp from the text (one closing line break dropped) in the
// font and colour; every pixel not exactly the colour becomes white.
// Returns the target path, or "" for an empty text (the file is removed).
QString BuildTextMark(const QString &text, const QFont &font, QColor colour, const QString &target);

} // namespace imaging
