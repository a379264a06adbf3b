// The picture pipeline on generated pictures: sizes, exact pixel moves,
// watermarks, key colours, the writers (read back by an outside reader) and
// the settings file's text.
#include "common/dib.h"
#include "imaging/batch.h"
#include "imaging/engine.h"
#include "imaging/parafile.h"
#include "imaging/picturefile.h"
#include "imaging/thumbnail.h"
#include "photos.h"

#include "platform/folders.h"
#include "testing/heappeak.h"
#include "testing/testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>

using namespace imaging;

namespace {

// Every pixel a colour of its own, so moves can be checked exactly.
QImage coordinatePicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x, y, 77));
    return img;
}

QImage solid(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// The heap a refused picture may take at its peak: a few rows, never its
// canvas.
constexpr qint64 kRefusalHeap = 16 << 20;

QByteArray webpOf(const QImage &img)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "WEBP");
    return bytes;
}

PipelineSettings none()
{
    PipelineSettings s;
    s.scaleStep = false;
    return s;
}

} // namespace

class TestEngine : public QObject {
    Q_OBJECT
private slots:
    void parseRatio_data();
    void parseRatio();
    void scaleModes_data();
    void scaleModes();
    void cropModes_data();
    void cropModes();
    void turnsMoveWholePixels_data();
    void turnsMoveWholePixels();
    void thirtyDegrees();
    void oddAngleSizes_data();
    void oddAngleSizes();
    void pictureMarkAndShadow_data();
    void pictureMarkAndShadow();
    void textMarkPlacement();
    void keyTolerance_data();
    void keyTolerance();
    void textMarkBitmap();
    void pictureMarkBitmap();
    void writersReadBackOutside();
    void scanLineBytes_data();
    void scanLineBytes();
    void badFilesFailQuietly_data();
    void badFilesFailQuietly();
    void reducedJpegLoadMatchesSteps();
    void cutOffJpegFails_data();
    void cutOffJpegFails();
    void filledCutJpegFails_data();
    void filledCutJpegFails();
    void cmykJpegRead();
    void validJpegsRead_data();
    void validJpegsRead();
    void damagedJpegFails_data();
    void damagedJpegFails();
    void cameraPhotoSizes_data();
    void cameraPhotoSizes();
    void tooLargeSaysSo_data();
    void tooLargeSaysSo();
    void scansPastTheLimitRefused_data();
    void scansPastTheLimitRefused();
    void settingsFailuresSayWhy_data();
    void settingsFailuresSayWhy();
    void orientationTag_data();
    void orientationTag();
    void turnWhileDecoding_data();
    void turnWhileDecoding();
    void picturesBoundedByWhatTheyDecodeTo_data();
    void picturesBoundedByWhatTheyDecodeTo();
    void hugePngReducedWhileRead_data();
    void hugePngReducedWhileRead();
    void gifDrawnAsItsFirstFrame_data();
    void gifDrawnAsItsFirstFrame();
    void hugeGifScreenMadeAtTheSizeAskedFor();
    void topDownBmpRead();
    void otherFormatsRefusedByContent_data();
    void otherFormatsRefusedByContent();
    void filesTooShortForTheirPixels_data();
    void filesTooShortForTheirPixels();
    void runLengthBmpsRead_data();
    void runLengthBmpsRead();
    void sixteenBitPicturesRead_data();
    void sixteenBitPicturesRead();
    void batchCountsWhatTheDecodersTake_data();
    void batchCountsWhatTheDecodersTake();
    void batchGoesAheadInListOrder();
    void batchAheadBoundedByCount();
    void paraTextRoundTrip();
    void dataFilesAreOwnerOnlyFromTheStart();
    void plantedParaFileNotRead_data();
    void plantedParaFileNotRead();
    void paraTooShortLoadsNothing();
};

void TestEngine::parseRatio_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("fraction") << "3/4" << 0.75;
    QTest::newRow("percent") << "75%" << 0.75;
    QTest::newRow("decimal") << "0.75" << 0.75;
    QTest::newRow("zero denominator") << "1/0" << -1000000.0;
    QTest::newRow("words") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("later pieces ignored") << "1/2/5" << 0.5;
}

void TestEngine::parseRatio()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(ParseRatio(text), value);
}

void TestEngine::scaleModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("ratio");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<int>("messages");
    QTest::newRow("to width") << int(ScaleMode::ToWidth) << "" << 400.0 << 0.0 << QSize(400, 300) << 0;
    QTest::newRow("to height") << int(ScaleMode::ToHeight) << "" << 300.0 << 0.0 << QSize(400, 300) << 0;
    QTest::newRow("to size, distorted") << int(ScaleMode::ToSize) << "" << 400.0 << 400.0 << QSize(400, 400) << 0;
    QTest::newRow("ratio 50%") << int(ScaleMode::Ratio) << "50%" << 0.0 << 0.0 << QSize(400, 300) << 0;
    QTest::newRow("ratio grows") << int(ScaleMode::Ratio) << "3/2" << 0.0 << 0.0 << QSize(1200, 900) << 0;
    QTest::newRow("bad ratio 1/0") << int(ScaleMode::Ratio) << "1/0" << 0.0 << 0.0 << QSize(800, 600) << 1;
    QTest::newRow("bad ratio empty") << int(ScaleMode::Ratio) << "" << 0.0 << 0.0 << QSize(800, 600) << 1;
}

void TestEngine::scaleModes()
{
    QFETCH(int, mode);
    QFETCH(QString, ratio);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(QSize, expected);
    QFETCH(int, messages);
    PipelineSettings s;
    s.scaleMode = ScaleMode(mode);
    s.scaleRatio = ratio;
    s.scaleToWidth = a;
    s.scaleToHeight = a;
    s.sizeWidth = a;
    s.sizeHeight = b;
    const PipelineResult r = ProcessImage(solid(800, 600, Qt::red), s);
    QVERIFY(r.ok);
    QCOMPARE(r.image.size(), expected);
    QCOMPARE(r.messages.size(), messages);
    if (messages)
        QCOMPARE(r.messages.first(), kBadRatioMessage);
}

void TestEngine::cropModes_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("ratio");
    QTest::addColumn<double>("amount");
    QTest::addColumn<int>("hside");
    QTest::addColumn<int>("vside");
    QTest::addColumn<QRect>("kept");
    const int both = int(CropSide::Both), end = int(CropSide::End), start = int(CropSide::Start);
    QTest::newRow("ratio, too tall") << QSize(200, 200) << int(CropTarget::Ratio) << "3/4" << 0.0 << both << both
                                     << QRect(0, 25, 200, 150);
    QTest::newRow("ratio, too wide") << QSize(250, 150) << int(CropTarget::Ratio) << "3/4" << 0.0 << both << both
                                     << QRect(25, 0, 200, 150);
    QTest::newRow("height, bottom only") << QSize(100, 120) << int(CropTarget::Height) << "" << 100.0 << both << end
                                         << QRect(0, 0, 100, 100);
    QTest::newRow("height, top only") << QSize(100, 120) << int(CropTarget::Height) << "" << 100.0 << both << start
                                      << QRect(0, 20, 100, 100);
    QTest::newRow("height, odd cut 5") << QSize(100, 105) << int(CropTarget::Height) << "" << 100.0 << both << both
                                       << QRect(0, 2, 100, 100);
    QTest::newRow("height, odd cut 7") << QSize(100, 107) << int(CropTarget::Height) << "" << 100.0 << both << both
                                       << QRect(0, 4, 100, 100);
    QTest::newRow("width, right only") << QSize(150, 80) << int(CropTarget::Width) << "" << 100.0 << end << both
                                       << QRect(0, 0, 100, 80);
    QTest::newRow("width, left only") << QSize(150, 80) << int(CropTarget::Width) << "" << 100.0 << start << both
                                      << QRect(50, 0, 100, 80);
    QTest::newRow("target larger cuts nothing") << QSize(100, 30) << int(CropTarget::Height) << "" << 40.0 << both
                                                << both << QRect(0, 0, 100, 30);
    QTest::newRow("bad ratio passes through") << QSize(60, 40) << int(CropTarget::Ratio) << "abc" << 0.0 << both
                                              << both << QRect(0, 0, 60, 40);
}

void TestEngine::cropModes()
{
    QFETCH(QSize, source);
    QFETCH(int, target);
    QFETCH(QString, ratio);
    QFETCH(double, amount);
    QFETCH(int, hside);
    QFETCH(int, vside);
    QFETCH(QRect, kept);
    PipelineSettings s = none();
    s.cropStep = true;
    s.cropTarget = CropTarget(target);
    s.cropRatio = ratio;
    s.cropHeight = amount;
    s.cropWidth = amount;
    s.cropHorizontal = CropSide(hside);
    s.cropVertical = CropSide(vside);
    const QImage src = coordinatePicture(source.width(), source.height());
    const PipelineResult r = ProcessImage(src, s);
    QVERIFY(r.ok);
    QCOMPARE(r.image.size(), kept.size());
    QCOMPARE(r.image.pixel(0, 0), src.pixel(kept.topLeft()));
    QCOMPARE(r.image.pixel(kept.width() - 1, kept.height() - 1), src.pixel(kept.bottomRight()));
    QCOMPARE(r.messages.size(), ratio == QLatin1String("abc") ? 1 : 0);
}

void TestEngine::turnsMoveWholePixels_data()
{
    QTest::addColumn<int>("turn");
    QTest::addColumn<QSize>("size");
    // Where source pixel (x, y) of a W x H picture lands, as (dx, dy) built from
    // W, H, x, y: each entry is {coefficient of x, of y, constant from W, from H}.
    QTest::addColumn<QList<int>>("map");
    QTest::newRow("clockwise 90") << int(Turn::Clockwise90) << QSize(6, 8) << QList<int>{0, -1, 0, 1, 1, 0, 0, 0};
    QTest::newRow("anticlockwise 90") << int(Turn::Anticlockwise90) << QSize(6, 8)
                                      << QList<int>{0, 1, 0, 0, -1, 0, 1, 0};
    QTest::newRow("180") << int(Turn::Turn180) << QSize(8, 6) << QList<int>{-1, 0, 1, 0, 0, -1, 0, 1};
    QTest::newRow("flip left-right") << int(Turn::FlipHorizontal) << QSize(8, 6)
                                     << QList<int>{-1, 0, 1, 0, 0, 1, 0, 0};
    QTest::newRow("flip top-bottom") << int(Turn::FlipVertical) << QSize(8, 6) << QList<int>{1, 0, 0, 0, 0, -1, 0, 1};
    QTest::newRow("no turn") << int(Turn::None) << QSize(8, 6) << QList<int>{1, 0, 0, 0, 0, 1, 0, 0};
}

void TestEngine::turnsMoveWholePixels()
{
    QFETCH(int, turn);
    QFETCH(QSize, size);
    QFETCH(QList<int>, map);
    const int W = 8, H = 6;
    PipelineSettings s = none();
    s.rotateStep = true;
    s.turn = Turn(turn);
    const QImage src = coordinatePicture(W, H);
    const PipelineResult r = ProcessImage(src, s);
    QVERIFY(r.ok);
    QCOMPARE(r.image.size(), size);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const int dx = map[0] * x + map[1] * y + map[2] * (W - 1) + map[3] * (H - 1);
            const int dy = map[4] * x + map[5] * y + map[6] * (W - 1) + map[7] * (H - 1);
            QCOMPARE(QColor(r.image.pixel(dx, dy)), QColor(src.pixel(x, y)));
        }
    }
}

void TestEngine::thirtyDegrees()
{
    // Left half red, right half green, turned 30 degrees clockwise.
    QImage src(100, 60, QImage::Format_RGB32);
    src.fill(Qt::red);
    for (int y = 0; y < 60; ++y)
        for (int x = 50; x < 100; ++x)
            src.setPixel(x, y, qRgb(0, 255, 0));
    const QImage out = RotatePicture(src, 30);
    QCOMPARE(out.size(), QSize(117, 102));
    const QPoint centre(58, 51);
    // 25 pixels right of the centre, turned 30 degrees clockwise: (+21.7, +12.5).
    QCOMPARE(QColor(out.pixel(centre + QPoint(22, 12))), QColor(0, 255, 0));
    QCOMPARE(QColor(out.pixel(centre - QPoint(22, 12))), QColor(Qt::red));
    QCOMPARE(QColor(out.pixel(0, 0)), QColor(Qt::black));
    QCOMPARE(QColor(out.pixel(116, 101)), QColor(Qt::black));
}

void TestEngine::oddAngleSizes_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<QSize>("size");
    QTest::newRow("0 keeps size") << 0.0 << QSize(40, 40);
    QTest::newRow("45") << 45.0 << QSize(57, 57);
    QTest::newRow("-90") << -90.0 << QSize(40, 40);
    QTest::newRow("450 is a quarter") << 450.0 << QSize(40, 40);
}

void TestEngine::oddAngleSizes()
{
    QFETCH(double, angle);
    QFETCH(QSize, size);
    QCOMPARE(RotatePicture(solid(40, 40, Qt::blue), angle).size(), size);
    QVERIFY(RotatePicture(QImage(), angle).isNull());
}

void TestEngine::pictureMarkAndShadow_data()
{
    QTest::addColumn<int>("transparency");
    QTest::addColumn<int>("shadow");
    QTest::addColumn<QColor>("inMark");
    QTest::addColumn<QColor>("inShadow");
    // Grey 128 under a blue mark.
    QTest::newRow("solid, shadow 3") << 0 << 3 << QColor(0, 0, 255) << QColor(0, 0, 0);
    QTest::newRow("t 100, shadow 3") << 100 << 3 << QColor(50, 50, 205) << QColor(50, 50, 50);
    QTest::newRow("invisible") << 255 << 3 << QColor(128, 128, 128) << QColor(128, 128, 128);
    QTest::newRow("no shadow") << 0 << 0 << QColor(0, 0, 255) << QColor(128, 128, 128);
}

void TestEngine::pictureMarkAndShadow()
{
    QFETCH(int, transparency);
    QFETCH(int, shadow);
    QFETCH(QColor, inMark);
    QFETCH(QColor, inShadow);
    QImage mark = solid(10, 10, Qt::blue);
    for (int y = 0; y < 2; ++y)
        for (int x = 8; x < 10; ++x)
            mark.setPixel(x, y, qRgb(255, 255, 255)); // key colour, top right corner
    PipelineSettings s = none();
    s.pictureMark = mark;
    s.pictureMarkWidth = 10;
    s.pictureMarkHeight = 10;
    s.pictureMarkPlace.transparency = transparency;
    s.pictureMarkPlace.shadowDepth = shadow;
    const PipelineResult r = ProcessImage(solid(200, 100, QColor(128, 128, 128)), s);
    QVERIFY(r.ok);
    const QImage &img = r.image;
    const QColor grey(128, 128, 128);
    QCOMPARE(QColor(img.pixel(25, 25)), inMark);    // inside the mark at (20, 20)
    QCOMPARE(QColor(img.pixel(31, 25)), inShadow);  // right of it, in its shadow
    QCOMPARE(QColor(img.pixel(19, 19)), grey);      // outside both
    QCOMPARE(QColor(img.pixel(28, 20)), grey);      // key pixels are not drawn...
    QCOMPARE(QColor(img.pixel(31, 23)), grey);      // ...and cast no shadow
}

void TestEngine::textMarkPlacement()
{
    // Right and bottom edges 20 pixels in, then 2 right and down; clipped at the edges.
    const QImage text = solid(30, 10, Qt::red);
    PipelineSettings s = none();
    s.textMark = text;
    s.textMarkPlace.transparency = 0;
    const PipelineResult r = ProcessImage(solid(200, 100, Qt::white), s);
    QVERIFY(r.ok);
    QCOMPARE(QColor(r.image.pixel(152, 72)), QColor(Qt::red));
    QCOMPARE(QColor(r.image.pixel(151, 72)), QColor(Qt::white));
    QCOMPARE(QColor(r.image.pixel(181, 81)), QColor(Qt::red));
    QCOMPARE(QColor(r.image.pixel(182, 82)), QColor(Qt::white));
    MarkPlacement centre;
    centre.horizontal = Align::Centre;
    centre.vertical = Align::Centre;
    QCOMPARE(MarkPosition(QSize(101, 51), QSize(10, 10), centre), QPoint(46, 20)); // 45.5 and 20.5 to even
    // A mark larger than the picture is clipped, not refused.
    QImage small = solid(20, 20, Qt::white);
    TransparentBlend(small, solid(50, 50, Qt::red), QPoint(-5, -5), QSize(50, 50), Qt::white, 255, 2);
    QCOMPARE(QColor(small.pixel(0, 0)), QColor(Qt::red));
    QCOMPARE(QColor(small.pixel(19, 19)), QColor(Qt::red));
}

void TestEngine::keyTolerance_data()
{
    QTest::addColumn<QColor>("key");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<QColor>("pixel");
    QTest::addColumn<bool>("becomesKey");
    QTest::newRow("189 stays") << QColor(250, 250, 250) << 60 << QColor(255, 189, 255) << false;
    QTest::newRow("190 taken") << QColor(250, 250, 250) << 60 << QColor(255, 190, 255) << true;
    QTest::newRow("upper bound 310 clipped") << QColor(250, 250, 250) << 60 << QColor(255, 255, 255) << true;
    QTest::newRow("white 195") << QColor(255, 255, 255) << 60 << QColor(195, 200, 255) << true;
    QTest::newRow("white 194") << QColor(255, 255, 255) << 60 << QColor(194, 200, 255) << false;
    QTest::newRow("tolerance 0 exact") << QColor(10, 20, 30) << 0 << QColor(10, 20, 30) << true;
    QTest::newRow("tolerance 0 near") << QColor(10, 20, 30) << 0 << QColor(10, 20, 31) << false;
}

void TestEngine::keyTolerance()
{
    QFETCH(QColor, key);
    QFETCH(int, tolerance);
    QFETCH(QColor, pixel);
    QFETCH(bool, becomesKey);
    QImage img = solid(3, 2, pixel);
    KeyColorPass(img, key, tolerance, nullptr);
    QCOMPARE(QColor(img.pixel(2, 1)), becomesKey ? key : pixel);
}

void TestEngine::textMarkBitmap()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("WM_Word.bmp");
    QFont font(QStringLiteral("WenQuanYi Micro Hei"), 16);
    const QString one = BuildTextMark(QStringLiteral("水印"), font, Qt::red, target);
    QCOMPARE(one, target);
    const QImage single(target);
    const QString two = BuildTextMark(QStringLiteral("水印\r\n第二行\r\n"), font, Qt::red, target);
    QCOMPARE(two, target);
    const QImage twoLines(target);
    QVERIFY(!single.isNull() && !twoLines.isNull());
    // Two lines, not three: the closing line break is dropped.
    QCOMPARE(twoLines.height() - 2, 2 * (single.height() - 2));
    // Only the text colour and white remain.
    bool sawRed = false;
    for (int y = 0; y < twoLines.height(); ++y)
        for (int x = 0; x < twoLines.width(); ++x) {
            const QRgb p = twoLines.pixel(x, y) & 0xFFFFFF;
            QVERIFY(p == 0xFF0000 || p == 0xFFFFFF);
            sawRed |= p == 0xFF0000;
        }
    QVERIFY(sawRed);
    // An empty text leaves no bitmap.
    QCOMPARE(BuildTextMark(QStringLiteral("\r\n"), font, Qt::red, target), QString());
    QVERIFY(!QFile::exists(target));
}

void TestEngine::pictureMarkBitmap()
{
    QTemporaryDir dir;
    const QString source = dir.filePath("logo.png");
    QImage logo = solid(40, 20, QColor(240, 240, 240));
    logo.setPixel(0, 0, qRgb(0, 0, 200));
    QVERIFY(logo.save(source));
    const QString target = dir.filePath("WM_Pic.bmp");
    QCOMPARE(BuildPictureMark(source, 80, 40, Qt::white, 60, target), target);
    const QImage built(target);
    QCOMPARE(built.size(), QSize(80, 40));
    QCOMPARE(QColor(built.pixel(40, 20)), QColor(Qt::white)); // 240 is within 60 of white
    QCOMPARE(QColor(built.pixel(0, 0)), QColor(0, 0, 200));
    // A source that does not exist removes the old bitmap.
    QCOMPARE(BuildPictureMark(dir.filePath("missing.gif"), 80, 40, Qt::white, 60, target), QString());
    QVERIFY(!QFile::exists(target));
}

void TestEngine::writersReadBackOutside()
{
    QTemporaryDir dir;
    const QImage picture = coordinatePicture(101, 37);
    DibSection section;
    section.CreateFromPicture(picture);
    QVERIFY(SaveJPG(section, dir.filePath("a.jpg"), 85));
    QVERIFY(SaveBmp(picture, dir.filePath("a.bmp")));
    QVERIFY(SaveJPG(section, dir.filePath("q120.jpg"), 120)); // the batch bar goes past 100
    const QByteArray out = testing::runPython(QStringLiteral(
        "import sys\nfrom PIL import Image\n"
        "for p in sys.argv[1:]:\n"
        "    im = Image.open(p); im.load(); print(im.format, im.size[0], im.size[1], im.mode)\n"
        "im = Image.open(sys.argv[2]); print(im.getpixel((100, 36)))\n"),
        {dir.filePath("a.jpg"), dir.filePath("a.bmp"), dir.filePath("q120.jpg")});
    const QStringList lines = QString::fromUtf8(out).trimmed().split('\n');
    QCOMPARE(lines.value(0), QStringLiteral("JPEG 101 37 RGB"));
    QCOMPARE(lines.value(1), QStringLiteral("BMP 101 37 RGB"));
    QCOMPARE(lines.value(2), QStringLiteral("JPEG 101 37 RGB"));
    QCOMPARE(lines.value(3), QStringLiteral("(100, 36, 77)"));
    // A folder that does not exist: no file and a failure, not a crash.
    QVERIFY(!SaveJPG(section, dir.filePath("no/such/a.jpg"), 85));
    // The old file stays whole when a write fails midway: the process may
    // write no file larger than 4 KB, so the new 40 KB cannot be written.
    const QByteArray old = "old content";
    QVERIFY(WriteFileAtomically(dir.filePath("a.bmp"), old));
    rlimit before{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &before) == 0);
    rlimit small = before;
    small.rlim_cur = 4096;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    const bool wrote = WriteFileAtomically(dir.filePath("a.bmp"), QByteArray(40000, 'n'));
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(!wrote);
    QFile kept(dir.filePath("a.bmp"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3); // no temporary file left
}

void TestEngine::scanLineBytes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("bytes");
    QTest::newRow("1") << 1 << 4;
    QTest::newRow("3") << 3 << 12;
    QTest::newRow("4") << 4 << 12;
    QTest::newRow("5") << 5 << 16;
}

void TestEngine::scanLineBytes()
{
    QFETCH(int, width);
    QFETCH(int, bytes);
    DibSection s;
    QVERIFY(s.Create(width, 1));
    QCOMPARE(s.BytesPerScanLine(), bytes);
}

void TestEngine::badFilesFailQuietly_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");
    QTest::newRow("text named jpg") << QByteArray("not a picture") << "a.jpg";
    QTest::newRow("empty file") << QByteArray() << "b.bmp";
    QTest::newRow("missing") << QByteArray("-") << "";
}

void TestEngine::badFilesFailQuietly()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QTemporaryDir dir;
    QString path = dir.filePath(name.isEmpty() ? QStringLiteral("gone.jpg") : name);
    if (!name.isEmpty())
        QVERIFY(testing::writeFile(path, content));
    const PipelineResult r = ProcessPicture(path, PipelineSettings());
    QVERIFY(!r.ok);
    QVERIFY(r.image.isNull());
}

void TestEngine::reducedJpegLoadMatchesSteps()
{
    // The halving load gives the size the steps ask for.
    QTemporaryDir dir;
    const QString path = dir.filePath("p.jpg");
    QVERIFY(solid(640, 480, Qt::darkCyan).save(path, "JPEG", 90));
    PipelineSettings s;
    s.rotateStep = true;
    s.turn = Turn::Clockwise90;
    s.scaleMode = ScaleMode::Ratio;
    s.scaleRatio = QStringLiteral("50%");
    const PipelineResult r = ProcessPicture(path, s);
    QVERIFY(r.ok);
    QCOMPARE(r.image.size(), QSize(240, 320));
}

void TestEngine::cutOffJpegFails_data()
{
    QTest::addColumn<QByteArray>("whole");
    QTest::addColumn<int>("kept"); // the file is cut to 1/kept of its bytes
    QTest::addColumn<QString>("ratio");
    const QImage photo = testphotos::busy(640, 480);
    const QByteArray colour = testphotos::jpegOf(photo);
    const QByteArray cmyk = testphotos::cmykJpegOf(photo);
    QTest::newRow("cut at a third, whole decode") << colour << 3 << "3/4";
    QTest::newRow("cut at a third, halving decode") << colour << 3 << "50%";
    QTest::newRow("CMYK cut at half, whole decode") << cmyk << 2 << "3/4";
    QTest::newRow("CMYK cut at half, halving decode") << cmyk << 2 << "50%";
}

void TestEngine::cutOffJpegFails()
{
    // A JPEG cut off part way through its data is a damaged file, not a
    // picture with a grey lower part; a CMYK one too.
    QFETCH(QByteArray, whole);
    QFETCH(int, kept);
    QFETCH(QString, ratio);
    QTemporaryDir dir;
    const QString path = dir.filePath("cut.jpg");
    QVERIFY(testing::writeFile(path, whole.left(whole.size() / kept)));
    PipelineSettings s;
    s.scaleMode = ScaleMode::Ratio;
    s.scaleRatio = ratio;
    const PipelineResult r = ProcessPicture(path, s);
    QVERIFY(!r.ok);
    QVERIFY(r.image.isNull());
    QCOMPARE(r.error, QStringLiteral("图片文件不完整或已损坏"));
    const LoadedPicture loaded = ReadPicture(path, 2);
    QCOMPARE(int(loaded.failure), int(PictureFailure::Damaged));
    QVERIFY(loaded.image.isNull());
    // The whole file is fine.
    QVERIFY(testing::writeFile(path, whole));
    QVERIFY(ProcessPicture(path, s).ok);
}

// A JPEG cut off part way through its data and filled up to its old length
// before its end marker is as damaged as one that ends there: the decoder
// reads the fill as codes (zeros are valid ones in many tables) and makes
// up the lower part of the picture.
void TestEngine::filledCutJpegFails_data()
{
    QTest::addColumn<QByteArray>("whole");
    QTest::addColumn<int>("percent");
    QTest::addColumn<char>("fill");
    const QImage photo = testphotos::busy(640, 480);
    const QByteArray optimized = testphotos::jpegWith(photo, false, 0, true);
    const QByteArray standard = testphotos::jpegWith(photo, false, 0);
    const QByteArray progressive = testphotos::jpegWith(photo, true, 0, true);
    for (int percent : {50, 80, 95}) {
        QTest::addRow("tables made for the photo, cut at %d%%, zeros", percent) << optimized << percent << '\0';
        QTest::addRow("standard tables, cut at %d%%, zeros", percent) << standard << percent << '\0';
        QTest::addRow("progressive, cut at %d%%, zeros", percent) << progressive << percent << '\0';
        QTest::addRow("tables made for the photo, cut at %d%%, fill bytes", percent) << optimized << percent << '\xFF';
    }
}

void TestEngine::filledCutJpegFails()
{
    QFETCH(QByteArray, whole);
    QFETCH(int, percent);
    QFETCH(char, fill);
    QTemporaryDir dir;
    const QString path = dir.filePath("filled.jpg");
    const QByteArray filled = testphotos::cutAndFilled(whole, percent, fill);
    QCOMPARE(filled.size(), whole.size());
    QVERIFY(testing::writeFile(path, filled));
    for (int reduce : {1, 2}) {
        const LoadedPicture loaded = ReadPicture(path, reduce);
        QCOMPARE(int(loaded.failure), int(PictureFailure::Damaged));
        QVERIFY(loaded.image.isNull());
    }
    const PipelineResult r = ProcessPicture(path, PipelineSettings());
    QVERIFY(!r.ok);
    QCOMPARE(r.error, QStringLiteral("图片文件不完整或已损坏"));
    // The photo it was cut from, and the same padded with zeros after its
    // last data, read whole.
    for (const QByteArray &good : {whole, testphotos::withBeforeEnd(whole, QByteArray(whole.size() / 2, '\0'))}) {
        QVERIFY(testing::writeFile(path, good));
        const LoadedPicture read = ReadPicture(path, 1);
        QVERIFY2(!read.image.isNull(), qPrintable(FailureText(read.failure)));
        QVERIFY(ProcessPicture(path, PipelineSettings()).ok);
    }
}

// A CMYK JPEG as print software writes it reads in its colours, whole,
// reduced and turned while it is decoded.
void TestEngine::cmykJpegRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("print.jpg");
    QVERIFY(testing::writeFile(path, testphotos::cmykJpegOf(testphotos::quadrants(160, 120))));
    auto near = [](QRgb got, QRgb want) {
        return qAbs(qRed(got) - qRed(want)) <= 6 && qAbs(qGreen(got) - qGreen(want)) <= 6
               && qAbs(qBlue(got) - qBlue(want)) <= 6;
    };
    for (int reduce : {1, 2}) {
        const LoadedPicture read = ReadPicture(path, reduce);
        QVERIFY2(!read.image.isNull(), qPrintable(FailureText(read.failure)));
        QCOMPARE(read.image.size(), QSize(160, 120) / reduce);
        const int w = read.image.width(), h = read.image.height();
        QVERIFY(near(read.image.pixel(w / 4, h / 4), qRgb(255, 0, 0)));
        QVERIFY(near(read.image.pixel(3 * w / 4, h / 4), qRgb(0, 255, 0)));
        QVERIFY(near(read.image.pixel(w / 4, 3 * h / 4), qRgb(0, 0, 255)));
        QVERIFY(near(read.image.pixel(3 * w / 4, 3 * h / 4), qRgb(255, 255, 255)));
    }
    // Turned clockwise while decoding: the blue bottom left is the top left.
    const LoadedPicture turned = ReadPicture(path, 1, 1);
    QCOMPARE(turned.image.size(), QSize(120, 160));
    QVERIFY(near(turned.image.pixel(30, 40), qRgb(0, 0, 255)));
}

// Valid JPEGs at the edges of what writers do are read, every pixel as the
// plain file has it: progressive, restart markers, fill bytes before markers,
// bytes after the end, and padding put before the end marker.
void TestEngine::validJpegsRead_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("content");
    const QImage photo = testphotos::busy(320, 240);
    const QByteArray baseline = testphotos::jpegWith(photo, false, 0);
    const QByteArray progressive = testphotos::jpegWith(photo, true, 0);
    const QByteArray restarts = testphotos::jpegWith(photo, false, 1);
    const QByteArray both = testphotos::jpegWith(photo, true, 2);
    QTest::newRow("baseline") << baseline << baseline;
    QTest::newRow("progressive") << progressive << progressive;
    QTest::newRow("restart marker every row") << restarts << restarts;
    QTest::newRow("progressive with restart markers") << both << both;
    QTest::newRow("bytes after the end marker") << baseline << baseline + QByteArray(100, 'x');
    QTest::newRow("fill bytes before every marker") << baseline << testphotos::withFillBeforeMarkers(baseline);
    QTest::newRow("fill bytes before every marker, progressive")
        << progressive << testphotos::withFillBeforeMarkers(progressive);
    const QByteArray zeros(16, '\0');
    QTest::newRow("16 zero bytes before the end") << baseline << testphotos::withBeforeEnd(baseline, zeros);
    QTest::newRow("4 KB of zero bytes before the end")
        << baseline << testphotos::withBeforeEnd(baseline, QByteArray(4096, '\0'));
    QTest::newRow("16 blanks before the end") << baseline << testphotos::withBeforeEnd(baseline, QByteArray(16, ' '));
    QTest::newRow("zero bytes before the end, progressive")
        << progressive << testphotos::withBeforeEnd(progressive, zeros);
    QTest::newRow("zero bytes before the end, restart markers")
        << restarts << testphotos::withBeforeEnd(restarts, zeros);
    QTest::newRow("zero bytes, then fill bytes, before the end")
        << baseline << testphotos::withBeforeEnd(baseline, zeros + QByteArray(5, '\xFF'));
    // Tables made for the picture, in which zeros are the likeliest codes.
    const QByteArray optimized = testphotos::jpegWith(photo, false, 0, true);
    const QByteArray optimizedProgressive = testphotos::jpegWith(photo, true, 0, true);
    for (int bytes : {1, 7, 8, 9, 16, 17, 100, 10000}) {
        QTest::addRow("%d zero bytes before the end, tables made for the photo", bytes)
            << optimized << testphotos::withBeforeEnd(optimized, QByteArray(bytes, '\0'));
        QTest::addRow("%d zero bytes before the end, progressive, tables made for the photo", bytes)
            << optimizedProgressive << testphotos::withBeforeEnd(optimizedProgressive, QByteArray(bytes, '\0'));
    }
}

void TestEngine::validJpegsRead()
{
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString plainPath = dir.filePath("plain.jpg");
    const QString path = dir.filePath("edge.jpg");
    QVERIFY(testing::writeFile(plainPath, plain));
    QVERIFY(testing::writeFile(path, content));
    QCOMPARE(int(ProbePicture(path).failure), int(PictureFailure::None));
    for (int reduce : {1, 2}) {
        const LoadedPicture read = ReadPicture(path, reduce);
        QVERIFY2(!read.image.isNull(), qPrintable(FailureText(read.failure)));
        QCOMPARE(read.image, ReadPicture(plainPath, reduce).image);
    }
    const PipelineResult r = ProcessPicture(path, PipelineSettings());
    QVERIFY2(r.ok, qPrintable(r.error));
}

// A JPEG whose data the decoder had to guess at (a wrong Huffman table,
// stray bytes) decodes to noise: it is a damaged file however it is read.
void TestEngine::damagedJpegFails_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("ratio");
    for (const char *damage : {"swapped AC symbols", "reversed DC table", "stray bytes in the data",
                               "stray bytes in a file padded before its end", "a byte lost in the data"})
        for (const char *ratio : {"3/4", "50%"})
            QTest::addRow("%s, %s", damage, ratio) << damage << ratio;
}

void TestEngine::damagedJpegFails()
{
    QFETCH(QString, damage);
    QFETCH(QString, ratio);
    QTemporaryDir dir;
    const QString path = dir.filePath("damaged.jpg");
    const QByteArray whole = testphotos::jpegOf(testphotos::busy(320, 240));
    const QByteArray padded = testphotos::withBeforeEnd(whole, QByteArray(16, '\0'));
    const int scan = int(whole.indexOf(QByteArray("\xFF\xDA", 2)));
    const int middle = scan + (int(whole.size()) - scan) / 2;
    const QByteArray damaged = damage.startsWith(QLatin1String("swapped")) ? testphotos::withSwappedAcSymbols(whole)
        : damage.startsWith(QLatin1String("reversed"))                      ? testphotos::withReversedDcTable(whole)
        : damage.contains(QLatin1String("padded"))                          ? testphotos::withStrayBytes(padded)
        : damage.contains(QLatin1String("lost"))                            ? whole.left(middle) + whole.mid(middle + 1)
                                                                            : testphotos::withStrayBytes(whole);
    QVERIFY(damaged != whole);
    QVERIFY(testing::writeFile(path, damaged));
    PipelineSettings s;
    s.scaleMode = ScaleMode::Ratio;
    s.scaleRatio = ratio;
    const PipelineResult r = ProcessPicture(path, s);
    QVERIFY(!r.ok);
    QVERIFY(r.image.isNull());
    QCOMPARE(r.error, QStringLiteral("图片文件不完整或已损坏"));
    const LoadedPicture loaded = ReadPicture(path, 2);
    QCOMPARE(int(loaded.failure), int(PictureFailure::Damaged));
    QVERIFY(loaded.image.isNull());
    // The file it was made from is fine.
    QVERIFY(testing::writeFile(path, whole));
    QVERIFY(ProcessPicture(path, s).ok);
}

void TestEngine::cameraPhotoSizes_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("48 MP") << QSize(8000, 6000);
    QTest::newRow("100 MP") << QSize(12500, 8000);
}

void TestEngine::cameraPhotoSizes()
{
    // Today's camera photos load whole and turn; the turn's step is no
    // plain reduction, so the decoder reads every pixel.
    QFETCH(QSize, size);
    QTemporaryDir dir;
    const QString path = dir.filePath("camera.jpg");
    QVERIFY(testing::writeFile(path, testphotos::jpegOf(testphotos::quadrants(size.width(), size.height()), 80)));
    PipelineSettings s = none();
    s.rotateStep = true;
    s.turn = Turn::Clockwise90;
    const PipelineResult r = ProcessPicture(path, s);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.image.size(), size.transposed());
    // Turned clockwise: the blue bottom left is now the top left.
    const QColor topLeft = r.image.pixelColor(10, 10);
    QVERIFY2(topLeft.blue() > 200 && topLeft.red() < 50, qPrintable(topLeft.name()));
}

void TestEngine::tooLargeSaysSo_data()
{
    QTest::addColumn<QSize>("header");
    QTest::addColumn<QSize>("output");
    QTest::addColumn<QString>("error");
    QTest::newRow("400 MP photo") << QSize(20000, 20000) << QSize() << "图片太大(20000×20000像素)，超出可处理的250百万像素";
    QTest::newRow("output of 10 gigapixels") << QSize() << QSize(100000, 100000)
                                             << "输出图片太大(100000×100000像素)，超出可处理的250百万像素";
}

// A progressive JPEG of more scans than any camera or editor writes is
// refused before a decoder reads its scans (each a pass over the whole
// picture; thousands take minutes); one of a few hundred is read.
void TestEngine::scansPastTheLimitRefused_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<int>("scans");
    const QImage picture = testphotos::busy(96, 64);
    const QByteArray most = testphotos::progressiveJpegOf(picture, 6);
    QTest::newRow("448 scans") << most << 448;
    QTest::newRow("704 scans") << testphotos::progressiveJpegOf(picture, 10) << 704;
    QTest::newRow("a scan repeated 10,000 times") << testphotos::withLastScanRepeated(most, 10000) << 10448;
    QTest::newRow("one scan") << testphotos::jpegOf(picture) << 1;
}

void TestEngine::scansPastTheLimitRefused()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(int, scans);
    const auto *data = reinterpret_cast<const uchar *>(jpeg.constData());
    QCOMPARE(JpegScanCount(data, jpeg.size(), 1 << 30), scans);
    // Counting stops soon after the limit.
    QVERIFY(JpegScanCount(data, jpeg.size()) <= kMaxJpegScans + 1);
    QTemporaryDir dir;
    const QString path = dir.filePath("scans.jpg");
    QVERIFY(testing::writeFile(path, jpeg));
    const bool refused = scans > kMaxJpegScans;
    const LoadedPicture loaded = ReadPicture(path, 1);
    QCOMPARE(int(loaded.failure), int(refused ? PictureFailure::TooManyScans : PictureFailure::None));
    QCOMPARE(loaded.image.isNull(), refused);
    QCOMPARE(LoadThumbnail(path, QSize(32, 32)).image.isNull(), refused);
    PipelineSettings s;
    const PipelineResult r = ProcessPicture(path, s);
    QCOMPARE(r.ok, !refused);
    if (refused)
        QCOMPARE(r.error, QStringLiteral("图片分为500次以上扫描，无法处理"));
}

void TestEngine::tooLargeSaysSo()
{
    // A picture refused for its size says so instead of "cannot read"; an
    // output too large to make fails with that reason, never an empty success.
    QFETCH(QSize, header);
    QFETCH(QSize, output);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath("big.jpg");
    QByteArray jpeg = testphotos::jpegOf(solid(64, 48, Qt::gray));
    if (header.isValid())
        jpeg = testphotos::withHeaderSize(jpeg, header.width(), header.height());
    QVERIFY(testing::writeFile(path, jpeg));
    PipelineSettings s;
    s.scaleMode = ScaleMode::ToSize;
    s.sizeWidth = output.isValid() ? output.width() : 32;
    s.sizeHeight = output.isValid() ? output.height() : 24;
    const PipelineResult r = ProcessPicture(path, s);
    QVERIFY(!r.ok);
    QVERIFY(r.image.isNull());
    QCOMPARE(r.error, error);
}

void TestEngine::settingsFailuresSayWhy_data()
{
    QTest::addColumn<bool>("crop");
    QTest::addColumn<QString>("error");
    QTest::newRow("size 0") << false << "输出尺寸为0×300像素，请检查尺寸设置";
    QTest::newRow("crop to nothing") << true << "裁切后没有剩余的图片，请检查裁切设置";
}

void TestEngine::settingsFailuresSayWhy()
{
    QFETCH(bool, crop);
    QFETCH(QString, error);
    PipelineSettings s;
    s.scaleStep = !crop;
    s.cropStep = crop;
    s.sizeWidth = 0;
    s.cropTarget = CropTarget::Height;
    s.cropHeight = 0;
    const PipelineResult r = ProcessImage(solid(80, 60, Qt::red), s);
    QVERIFY(!r.ok);
    QCOMPARE(r.error, error);
}

void TestEngine::orientationTag_data()
{
    // The stored picture is 64 x 32: red, green / blue, white.
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("topLeft");
    QTest::addColumn<QColor>("topRight");
    QTest::newRow("1 upright") << 1 << QSize(64, 32) << QColor(Qt::red) << QColor(Qt::green);
    QTest::newRow("2 mirrored") << 2 << QSize(64, 32) << QColor(Qt::green) << QColor(Qt::red);
    QTest::newRow("3 turned 180") << 3 << QSize(64, 32) << QColor(Qt::white) << QColor(Qt::blue);
    QTest::newRow("4 flipped") << 4 << QSize(64, 32) << QColor(Qt::blue) << QColor(Qt::white);
    QTest::newRow("5 transposed") << 5 << QSize(32, 64) << QColor(Qt::red) << QColor(Qt::blue);
    QTest::newRow("6 portrait, turn clockwise") << 6 << QSize(32, 64) << QColor(Qt::blue) << QColor(Qt::red);
    QTest::newRow("7 transverse") << 7 << QSize(32, 64) << QColor(Qt::white) << QColor(Qt::green);
    QTest::newRow("8 turn anticlockwise") << 8 << QSize(32, 64) << QColor(Qt::green) << QColor(Qt::white);
}

void TestEngine::orientationTag()
{
    QFETCH(int, orientation);
    QFETCH(QSize, size);
    QFETCH(QColor, topLeft);
    QFETCH(QColor, topRight);
    QTemporaryDir dir;
    const QString path = dir.filePath("phone.jpg");
    QVERIFY(testing::writeFile(
        path, testphotos::withOrientation(testphotos::jpegOf(testphotos::quadrants(64, 32), 95), orientation)));
    QCOMPARE(ProbePicture(path).size, size);
    const PipelineResult r = ProcessPicture(path, none());
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.image.size(), size);
    auto near = [](QColor a, QColor b) {
        return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 && qAbs(a.blue() - b.blue()) < 40;
    };
    QVERIFY2(near(r.image.pixelColor(3, 3), topLeft), qPrintable(r.image.pixelColor(3, 3).name()));
    QVERIFY2(near(r.image.pixelColor(size.width() - 4, 3), topRight),
             qPrintable(r.image.pixelColor(size.width() - 4, 3).name()));
}

void TestEngine::turnWhileDecoding_data()
{
    // A JPEG read turned must be exactly the picture read upright and then
    // turned, whatever the tag, the reduction and the size (odd sizes leave
    // a part strip; 1500 x 900 takes the large-picture memory).
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("quarters");
    QTest::addColumn<int>("reduce");
    QTest::addColumn<QSize>("size");
    for (const QSize size : {QSize(67, 45), QSize(1500, 900)})
        for (int orientation : {1, 2, 3, 6, 8})
            for (int quarters : {1, 3, 2})
                for (int reduce : {1, 2}) {
                    const QByteArray name = QStringLiteral("%1x%2 tag %3 turn %4 reduce %5")
                                                .arg(size.width())
                                                .arg(size.height())
                                                .arg(orientation)
                                                .arg(quarters)
                                                .arg(reduce)
                                                .toLatin1();
                    QTest::newRow(name.constData()) << orientation << quarters << reduce << size;
                }
}

void TestEngine::turnWhileDecoding()
{
    QFETCH(int, orientation);
    QFETCH(int, quarters);
    QFETCH(int, reduce);
    QFETCH(QSize, size);
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.jpg");
    QVERIFY(testing::writeFile(
        path, testphotos::withOrientation(testphotos::jpegOf(testphotos::busy(size.width(), size.height()), 90),
                                          orientation)));
    const LoadedPicture upright = ReadPicture(path, reduce);
    QVERIFY(!upright.image.isNull());
    const QImage expected = RotatePicture(upright.image, quarters * 90.0);
    const LoadedPicture turned = ReadPicture(path, reduce, quarters);
    QCOMPARE(turned.failure, PictureFailure::None);
    QCOMPARE(turned.size, upright.size);
    QCOMPARE(turned.image.format(), QImage::Format_RGB32);
    QCOMPARE(turned.image.size(), expected.size());
    QVERIFY(turned.image == expected);
    // The steps draw into the picture read turned as into any other.
    PipelineSettings s = none();
    s.rotateStep = true;
    s.turn = quarters == 1 ? Turn::Clockwise90 : quarters == 3 ? Turn::Anticlockwise90 : Turn::Turn180;
    const PipelineResult r = ProcessPicture(path, s);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(r.image == RotatePicture(ReadPicture(path).image, quarters * 90.0));
}

void TestEngine::paraTextRoundTrip()
{
    QTemporaryDir dir;
    QStringList values;
    for (int i = 0; i < kParaValueCount; ++i)
        values << QString::number(i);
    values[1] = QStringLiteral("/tmp/输出\\");
    values[17] = QStringLiteral("版权**所有*\r\n第二行*");
    values[18] = QString();
    values[52] = QStringLiteral("√");
    const QString path = dir.filePath("Para.txt");
    QVERIFY(WriteParaFile(path, EncodeParaValues(values)));
    QString text;
    QVERIFY(ReadParaFile(path, &text));
    QStringList back;
    QVERIFY(DecodeParaValues(text, &back));
    QCOMPARE(back, values);
    // A plain value keeps the layout: 153 separators, nothing escaped.
    values[17] = QStringLiteral("版权所有");
    QCOMPARE(EncodeParaValues(values).split(QStringLiteral("**")).size() - 1, kParaValueCount);
}

// Para.txt is the program's own: a link or a pipe planted at its name is
// not read (the settings stay the defaults), and nothing waits on it.
void TestEngine::plantedParaFileNotRead_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("symbolic link") << "link";
    QTest::newRow("named pipe") << "pipe";
}

void TestEngine::plantedParaFileNotRead()
{
    QFETCH(QString, planted);
    testing::TempHome home;
    const QString elsewhere = home.file(QStringLiteral("别处.txt"));
    QVERIFY(WriteParaFile(elsewhere, EncodeParaValues(QStringList())));
    const QString para = platform::dataFile(QStringLiteral("Para.txt"));
    QVERIFY(testing::plantAt(para, planted, elsewhere));
    QString text;
    bool read = true;
    QVERIFY(testing::returnsWithoutWaiting([&] { read = ReadParaFile(para, &text); }, para));
    QVERIFY(!read);
    QVERIFY(text.isEmpty());
}

void TestEngine::dataFilesAreOwnerOnlyFromTheStart()
{
    testing::TempHome home;
    const QString data = platform::dataFolder();   // tightened once, as at a start
    const mode_t saved = ::umask(0);                // the most open umask there is
    const QString para = platform::dataFile(QStringLiteral("Para.txt"));
    const bool wrote = WriteParaFile(para, EncodeParaValues(QStringList()));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString mark = platform::dataFile(QStringLiteral("WM_Pic.bmp"));
    const bool saved1 = SaveBmp(picture, mark);
    // Outside the data folder a picture takes the usual mode.
    QTemporaryDir other;
    const QString out = other.filePath(QStringLiteral("out.bmp"));
    const bool saved2 = SaveBmp(picture, out);
    ::umask(saved);
    QVERIFY(wrote && saved1 && saved2);
    const auto mode = [](const QString &path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    QCOMPARE(mode(para), 0600);
    QCOMPARE(mode(mark), 0600);
    QCOMPARE(mode(out), 0666);
    QVERIFY(!data.isEmpty());
}

void TestEngine::paraTooShortLoadsNothing()
{
    QString text;
    for (int i = 0; i < kParaValueCount - 1; ++i)
        text += QStringLiteral("v**");
    QStringList back{QStringLiteral("kept")};
    QVERIFY(!DecodeParaValues(text, &back));
    QCOMPARE(back, QStringList{QStringLiteral("kept")});
    QVERIFY(DecodeParaValues(text + QStringLiteral("v**"), &back));
}

// Each picture is judged by what its decoder would allocate and do, not by
// the size its header shows first: refused before any pixel is read (the
// probe, the thumbnail, the preview and the batch alike), with its reason.
void TestEngine::picturesBoundedByWhatTheyDecodeTo_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("probed");
    QTest::addColumn<QString>("viewError"); // the thumbnail and the preview
    QTest::addColumn<QString>("batchError"); // empty: the batch reads it
    QTest::newRow("GIF screen of 20,000 x 20,000")
        << testphotos::gifScreen(20000, 20000) << "screen.gif" << QSize(20000, 20000)
        << "图片太大(20000×20000像素)，超出可处理的250百万像素"
        << "图片太大(20000×20000像素)，超出可处理的250百万像素";
    QTest::newRow("BMP header of 15,000 x -15,000, cut off")
        << testphotos::bmpHeader(15000, -15000, 100) << "cut.bmp" << QSize(15000, 15000)
        << "图片文件不完整或已损坏" << "图片文件不完整或已损坏";
    QTest::newRow("BMP of 15,000 x 15,000, cut off")
        << testphotos::bmpHeader(15000, 15000, 100000) << "cut.bmp" << QSize(15000, 15000)
        << "图片文件不完整或已损坏" << "图片文件不完整或已损坏";
    const QByteArray scans = testphotos::progressiveJpegOf(testphotos::busy(96, 64), 6);
    QTest::newRow("progressive JPEG of 15,000 x 15,000, 448 scans")
        << testphotos::withHeaderSize(scans, 15000, 15000) << "scans.jpg" << QSize(15000, 15000)
        << "图片(15000×15000像素)分为太多次扫描，无法处理" << "图片(15000×15000像素)分为太多次扫描，无法处理";
    QTest::newRow("progressive JPEG of 3,000 x 3,000, 448 scans")
        << testphotos::withHeaderSize(scans, 3000, 3000) << "scans.jpg" << QSize(3000, 3000)
        << "图片(3000×3000像素)分为太多次扫描，无法处理" << "图片(3000×3000像素)分为太多次扫描，无法处理";
}

void TestEngine::picturesBoundedByWhatTheyDecodeTo()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(QSize, probed);
    QFETCH(QString, viewError);
    QFETCH(QString, batchError);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(testing::writeFile(path, content));
    const PictureInfo info = ProbePicture(path);
    QCOMPARE(info.size, probed);
    QVERIFY(LoadThumbnail(path, QSize(65, 57)).image.isNull());
    QSize full;
    const PipelineResult preview = ProcessPreview(path, PipelineSettings(), 1600, &full);
    QVERIFY(!preview.ok);
    QCOMPARE(preview.error, viewError);
    if (batchError.isEmpty())
        return; // within the limit: the batch reads it whole
    const LoadedPicture read = ReadPicture(path);
    QVERIFY(read.image.isNull());
    QCOMPARE(FailureText(read.failure, read.size), batchError);
    const PipelineResult r = ProcessPicture(path, PipelineSettings());
    QVERIFY(!r.ok);
    QCOMPARE(r.error, batchError);
}

// A PNG of 225 million pixels (under the limit) becomes a thumbnail and a
// preview without being held whole: read a row at a time into the reduced
// picture.
void TestEngine::hugePngReducedWhileRead_data()
{
    QTest::addColumn<bool>("interlaced");
    QTest::newRow("rows in order") << false;
    QTest::newRow("interlaced") << true;
}

void TestEngine::hugePngReducedWhileRead()
{
    QFETCH(bool, interlaced);
    QTemporaryDir dir;
    const QString path = dir.filePath("zeros.png");
    const int side = interlaced ? 6000 : 15000;
    QVERIFY(testphotos::writeZeroPng(path, side, side, interlaced));
    const PictureInfo info = ProbePicture(path);
    QCOMPARE(info.size, QSize(side, side));
    QVERIFY(info.reducible);
    const LoadedPicture reduced = ReadPicture(path, 100);
    QCOMPARE(reduced.image.size(), QSize(side / 100, side / 100));
    QCOMPARE(reduced.size, QSize(side, side));
    QCOMPARE(reduced.image.pixel(7, 9), qRgb(0, 0, 0));
    const Thumbnail t = LoadThumbnail(path, QSize(65, 57));
    QCOMPARE(t.image.size(), QSize(65, 57));
    QCOMPARE(t.size, QSize(side, side));
    QCOMPARE(t.image.pixel(30, 30), qRgb(0, 0, 0));
    QSize full;
    const PipelineResult preview = ProcessPreview(path, PipelineSettings(), 1600, &full);
    QVERIFY2(preview.ok, qPrintable(preview.error));
    QCOMPARE(full, QSize(400, 300));
    QCOMPARE(preview.image.size(), QSize(400, 300));
    // The batch, scaling it down as much, reads it reduced too.
    const PipelineResult batch = ProcessPicture(path, PipelineSettings());
    QVERIFY2(batch.ok, qPrintable(batch.error));
    QCOMPARE(batch.image.size(), QSize(400, 300));
    QCOMPARE(batch.image.pixel(200, 150), qRgb(0, 0, 0));
}

namespace {

// Red, green, blue and white: the table of the GIFs below.
const QByteArray kGifTable("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);

// Rows of r, g, b, w (the table's colours) and "." (transparent, which is
// the transparent blue with no alpha).
QImage pictureOf(const QStringList &rows)
{
    const bool alpha = rows.join(QString()).contains(QLatin1Char('.'));
    QImage p(int(rows.value(0).size()), int(rows.size()), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            switch (rows.at(y).at(x).toLatin1()) {
            case 'r': p.setPixel(x, y, qRgb(255, 0, 0)); break;
            case 'g': p.setPixel(x, y, qRgb(0, 255, 0)); break;
            case 'b': p.setPixel(x, y, qRgb(0, 0, 255)); break;
            case 'w': p.setPixel(x, y, qRgb(255, 255, 255)); break;
            default: p.setPixel(x, y, qRgba(0, 0, 255, 0)); break;
            }
    return p;
}

// Indices of the table from the same letters.
QByteArray indicesOf(const QString &letters)
{
    QByteArray d;
    for (QChar c : letters)
        d.append(char(QStringLiteral("rgbw").indexOf(c)));
    return d;
}

// The picture divided by `reduce`: each pixel the rounded mean of its block,
// the last column and row taking the remainder.
QImage blockMeans(const QImage &p, int reduce)
{
    QImage out(qMax(1, p.width() / reduce), qMax(1, p.height() / reduce), p.format());
    for (int oy = 0; oy < out.height(); ++oy)
        for (int ox = 0; ox < out.width(); ++ox) {
            const int x1 = ox == out.width() - 1 ? p.width() : (ox + 1) * reduce;
            const int y1 = oy == out.height() - 1 ? p.height() : (oy + 1) * reduce;
            int sum[4] = {0, 0, 0, 0}, n = 0;
            for (int y = oy * reduce; y < y1; ++y)
                for (int x = ox * reduce; x < x1; ++x, ++n) {
                    const QRgb c = p.pixel(x, y);
                    sum[0] += qRed(c), sum[1] += qGreen(c), sum[2] += qBlue(c), sum[3] += qAlpha(c);
                }
            out.setPixel(ox, oy, qRgba((sum[0] + n / 2) / n, (sum[1] + n / 2) / n, (sum[2] + n / 2) / n,
                                       (sum[3] + n / 2) / n));
        }
    return out;
}

testphotos::GifFrame gifFrame(int left, int top, int width, int height, const QString &letters)
{
    testphotos::GifFrame f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    f.indices = indicesOf(letters);
    return f;
}

} // namespace

// A GIF is its first frame drawn on its screen (the background colour
// around it, or transparent with a transparent colour), the same whole and
// read reduced while it is decoded; the frames after it cost nothing.
void TestEngine::gifDrawnAsItsFirstFrame_data()
{
    using testphotos::gifOf;
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("rows"); // empty: damaged
    QTest::newRow("frame on the background colour")
        << gifOf(4, 3, kGifTable, 0, {gifFrame(1, 1, 2, 1, "gb")}) << QStringList{"rrrr", "rgbr", "rrrr"};
    testphotos::GifFrame clear = gifFrame(1, 1, 2, 1, "gb");
    clear.transparent = 2;
    QTest::newRow("transparent colour: the screen is transparent too")
        << gifOf(4, 3, kGifTable, 0, {clear}) << QStringList{"....", ".g..", "...."};
    QTest::newRow("frame larger than its screen, cut at its edge")
        << gifOf(4, 3, kGifTable, 3, {gifFrame(2, 1, 5, 4, "rgbrg" "gbwgb" "bwrbw" "wrgwr")})
        << QStringList{"wwww", "wwrg", "wwgb"};
    QTest::newRow("frame placed outside its screen")
        << gifOf(4, 3, kGifTable, 3, {gifFrame(10, 10, 2, 2, "rgbr")}) << QStringList{"wwww", "wwww", "wwww"};
    QTest::newRow("screen of 0 x 0: the frame's extent")
        << gifOf(0, 0, kGifTable, 0, {gifFrame(2, 1, 2, 2, "gbwg")}) << QStringList{"rrrr", "rrgb", "rrwg"};
    testphotos::GifFrame interlaced = gifFrame(0, 0, 3, 9, "rgbrgb" "gbwgbw" "bwrbwr" "wrgwrg" "wrg");
    interlaced.interlaced = true;
    QTest::newRow("interlaced rows in their places")
        << gifOf(3, 9, kGifTable, 0, {interlaced})
        << QStringList{"rgb", "rgb", "gbw", "gbw", "bwr", "bwr", "wrg", "wrg", "wrg"};
    QList<testphotos::GifFrame> animation{gifFrame(0, 0, 2, 2, "gggg"), gifFrame(2, 1, 2, 2, "bbbb")};
    for (int i = 0; i < 300; ++i)
        animation << gifFrame(i % 4, i % 3, 1, 1, "w");
    animation << gifFrame(65000, 65000, 1, 1, "b") << gifFrame(0, 0, 20000, 20000, "bbbb");
    QTest::newRow("animation of 304 frames, one far outside, one of 20,000 x 20,000: the first drawn")
        << gifOf(4, 3, kGifTable, 0, animation) << QStringList{"ggrr", "ggrr", "rrrr"};
    testphotos::GifFrame own = gifFrame(0, 0, 2, 1, "rg");
    own.table = QByteArray("\x00\x00\xFF\xFF\xFF\xFF", 6); // blue, white
    QTest::newRow("table of the frame's own")
        << gifOf(2, 2, kGifTable, 1, {own}) << QStringList{"bw", "gg"};
    QTest::newRow("pixels cut off") << gifOf(4, 3, kGifTable, 0, {gifFrame(0, 0, 4, 3, "rgb")}) << QStringList();
    QTest::newRow("frame of 10,000 x 10,000 on a screen of 4 x 3, 4 pixels")
        << gifOf(4, 3, kGifTable, 0, {gifFrame(0, 0, 10000, 10000, "rgbw")}) << QStringList();
    testphotos::GifFrame stray = gifFrame(0, 0, 2, 1, "rg");
    stray.indices = QByteArray("\x01\x06", 2); // 6 is no code yet after a clear
    QTest::newRow("code with nothing to refer to") << gifOf(2, 1, kGifTable, 0, {stray}) << QStringList();
}

void TestEngine::gifDrawnAsItsFirstFrame()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, rows);
    QTemporaryDir dir;
    const QString path = dir.filePath("frames.gif");
    QVERIFY(testing::writeFile(path, content));
    const PictureInfo info = ProbePicture(path);
    QCOMPARE(int(info.failure), int(PictureFailure::None));
    QVERIFY(info.reducible);
    for (int reduce : {1, 2, 3}) {
        const LoadedPicture read = ReadPicture(path, reduce);
        if (rows.isEmpty()) {
            QVERIFY(read.image.isNull());
            QCOMPARE(int(read.failure), int(PictureFailure::Damaged));
            continue;
        }
        const QImage whole = pictureOf(rows);
        QCOMPARE(info.size, whole.size());
        QCOMPARE(read.size, whole.size());
        QCOMPARE(read.image, reduce == 1 ? whole : blockMeans(whole, reduce));
    }
}

// A 35-byte GIF whose screen is 15,000 x 15,000 is made at the size asked
// for: the thumbnail, the preview and a batch that scales it down read it
// reduced while it is decoded; a batch that keeps its size is refused with
// the reason, as no GIF is held larger than its limit.
void TestEngine::hugeGifScreenMadeAtTheSizeAskedFor()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("screen.gif");
    const QByteArray gif = testphotos::gifOf(15000, 15000, kGifTable, 3, {gifFrame(0, 0, 1, 1, "r")});
    QVERIFY(gif.size() < 64);
    QVERIFY(testing::writeFile(path, gif));
    const PictureInfo info = ProbePicture(path);
    QCOMPARE(info.size, QSize(15000, 15000));
    const Thumbnail t = LoadThumbnail(path, QSize(65, 57));
    QCOMPARE(t.size, QSize(15000, 15000));
    QCOMPARE(t.image.size(), QSize(65, 57));
    QCOMPARE(t.image.pixel(30, 30), qRgb(255, 255, 255));
    QSize full;
    const PipelineResult preview = ProcessPreview(path, PipelineSettings(), 1600, &full);
    QVERIFY2(preview.ok, qPrintable(preview.error));
    QCOMPARE(full, QSize(400, 300));
    QVERIFY(EstimatePictureMemory(path, PipelineSettings()) < (32 << 20));
    const PipelineResult batch = ProcessPicture(path, PipelineSettings());
    QVERIFY2(batch.ok, qPrintable(batch.error));
    QCOMPARE(batch.image.size(), QSize(400, 300));
    QCOMPARE(batch.image.pixel(200, 150), qRgb(255, 255, 255));
    // Scaled to just within the limit: read a little below it, not at twice.
    PipelineSettings within;
    within.sizeWidth = 5400;
    within.sizeHeight = 5400;
    const PipelineResult large = ProcessPicture(path, within);
    QVERIFY2(large.ok, qPrintable(large.error));
    QCOMPARE(large.image.size(), QSize(5400, 5400));
    const QString refused = QStringLiteral("GIF图片太大(15000×15000像素)，只能缩小到30百万像素以内处理");
    const PipelineResult kept = ProcessPicture(path, none());
    QVERIFY(!kept.ok);
    QCOMPARE(kept.error, refused);
    const LoadedPicture whole = ReadPicture(path);
    QVERIFY(whole.image.isNull());
    QCOMPARE(FailureText(whole.failure, whole.size), refused);
}

void TestEngine::topDownBmpRead()
{
    // Rows stored top down (a negative height) make an ordinary picture.
    QTemporaryDir dir;
    const QString path = dir.filePath("topdown.bmp");
    QVERIFY(testing::writeFile(path, testphotos::topDownBmpOf(testphotos::quadrants(100, 100))));
    const PictureInfo info = ProbePicture(path);
    QCOMPARE(int(info.failure), int(PictureFailure::None));
    QCOMPARE(info.size, QSize(100, 100));
    const PipelineResult r = ProcessPicture(path, none());
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.image.size(), QSize(100, 100));
    QCOMPARE(r.image.pixel(10, 10), qRgb(255, 0, 0)); // red top left
    QCOMPARE(r.image.pixel(10, 90), qRgb(0, 0, 255)); // blue bottom left
    QSize full;
    QVERIFY(ProcessPreview(path, none(), 1600, &full).ok);
    QCOMPARE(full, QSize(100, 100));
    const Thumbnail t = LoadThumbnail(path, QSize(50, 50));
    QCOMPARE(t.size, QSize(100, 100));
    QCOMPARE(t.image.pixel(5, 5), qRgb(255, 0, 0));
}

// A picture that takes long does not hold the others back: while it is
// made, the other worker goes on through the list as far as the memory
// budget allows; the pictures still come out in list order.
// Only the formats the program reads are read, whatever a file is named: a
// drawing, or a picture of another format, is refused unread with the line
// every unreadable picture gets, and nothing of its canvas is made.
void TestEngine::otherFormatsRefusedByContent_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");
    QTest::newRow("SVG naming 15,000 x 15,000") << testphotos::svgOf(15000, 15000, 1) << "canvas.svg";
    QTest::newRow("SVG of 300 half-clear rectangles, named .png")
        << testphotos::svgOf(3000, 3000, 300) << "drawing.png";
    QTest::newRow("WebP named .jpg") << webpOf(solid(64, 48, Qt::darkRed)) << "photo.jpg";
}

void TestEngine::otherFormatsRefusedByContent()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QVERIFY(!content.isEmpty());
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(testing::writeFile(path, content));
    const qint64 before = testing::heapInUse();
    testing::resetHeapPeak();
    const PictureFailure probed = ProbePicture(path).failure;
    const LoadedPicture read = ReadPicture(path);
    const bool thumbnail = !LoadThumbnail(path, QSize(65, 57)).image.isNull();
    QSize full;
    const PipelineResult preview = ProcessPreview(path, PipelineSettings(), 1600, &full);
    const PipelineResult r = ProcessPicture(path, PipelineSettings());
    const qint64 peak = testing::heapPeak() - before;
    if (testing::heapCounted())
        QVERIFY2(peak < kRefusalHeap, qPrintable(QStringLiteral("%1 MB at the peak").arg(peak >> 20)));
    QCOMPARE(int(probed), int(PictureFailure::Unreadable));
    QCOMPARE(int(read.failure), int(PictureFailure::Unreadable));
    QVERIFY(read.image.isNull());
    QVERIFY(!thumbnail);
    QCOMPARE(preview.error, QStringLiteral("无法读取"));
    QVERIFY(!r.ok);
    QCOMPARE(r.error, QStringLiteral("无法读取"));
}

// A file whose data cannot hold the pixels its header names is refused as
// damaged before the picture's memory is taken; a file holding no more than
// the least its format needs for them is read.
void TestEngine::filesTooShortForTheirPixels_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size"); // read at this size; invalid: refused as damaged
    QByteArray named = testphotos::withHeaderSize(testphotos::jpegOf(solid(64, 48, Qt::gray)), 15800, 15800);
    QTest::addRow("JPEG of %d bytes naming 15,800 x 15,800", int(named.size())) << named << "cut.jpg" << QSize();
    QTest::newRow("progressive JPEG naming 4,000 x 3,900")
        << testphotos::withHeaderSize(testphotos::progressiveJpegOf(testphotos::busy(96, 64), 0), 4000, 3900)
        << "cut.jpg" << QSize();
    QTest::newRow("JPEG at the least its blocks take") << testphotos::smallestJpeg(4000, 4000, false) << "least.jpg"
                                                       << QSize(4000, 4000);
    QTest::newRow("JPEG 8 bytes short of it") << testphotos::smallestJpeg(4000, 4000, false, 8) << "short.jpg"
                                              << QSize();
    QTest::newRow("progressive JPEG at the least its blocks take")
        << testphotos::smallestJpeg(4000, 4000, true) << "least.jpg" << QSize(4000, 4000);
    QTest::newRow("progressive JPEG 8 bytes short of it")
        << testphotos::smallestJpeg(4000, 4000, true, 8) << "short.jpg" << QSize();
    QTemporaryDir dir;
    const QString zeros = dir.filePath("zeros.png");
    QVERIFY(testphotos::writeZeroPng(zeros, 6000, 6000));
    QFile png(zeros);
    QVERIFY(png.open(QIODevice::ReadOnly));
    const QByteArray whole = png.readAll();
    QTest::addRow("PNG of 6,000 x 6,000 cut to 4 KB of its %d", int(whole.size())) << whole.left(4096) << "cut.png"
                                                                                   << QSize();
    QTest::newRow("PNG of 6,000 x 6,000 whole") << whole << "whole.png" << QSize(6000, 6000);
    QTest::newRow("TIFF whose strip runs past the end")
        << testphotos::tiffOf(8000, 8000, 1, 8000 * 8000, 4096) << "cut.tif" << QSize();
    QTest::newRow("Deflate TIFF too short for its rows")
        << testphotos::tiffOf(8000, 8000, 8, 4096, 4096) << "short.tif" << QSize();
    QTest::newRow("TIFF holding its rows") << testphotos::tiffOf(300, 200, 1, 300 * 200, 300 * 200) << "whole.tif"
                                           << QSize(300, 200);
    // Run-length packed BMPs: cut off, the rest would be made up.
    for (bool fourBits : {false, true}) {
        const QByteArray bmp = testphotos::rleBmpOf(testphotos::rleRows(301, 200, fourBits ? 16 : 200), fourBits);
        for (int percent : {10, 50, 99})
            QTest::addRow("%s BMP cut at %d %%", fourBits ? "RLE4" : "RLE8", percent)
                << bmp.left(bmp.size() * percent / 100) << "cut.bmp" << QSize();
        QTest::addRow("%s BMP whole", fourBits ? "RLE4" : "RLE8") << bmp << "whole.bmp" << QSize(301, 200);
    }
    // A few rows' runs and no end code, naming 15,000 x 15,000: the rest of
    // its 225 million pixels would be made up.
    QByteArray lying = testphotos::rleBmpOf({QByteArray(600, '\x01'), QByteArray(600, '\x02')}, false, QRect(), false);
    for (int at : {18, 22}) // width and height
        for (int i = 0; i < 4; ++i)
            lying[at + i] = char((15000 >> (8 * i)) & 0xFF);
    lying += QByteArray(2, '\x07').repeated(300); // runs of 7 of index 7, past the rows above
    QTest::addRow("RLE8 BMP of %d bytes naming 15,000 x 15,000 without an end code", int(lying.size()))
        << lying << "lying.bmp" << QSize();
}

void TestEngine::filesTooShortForTheirPixels()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(testing::writeFile(path, content));
    if (size.isValid()) {
        const LoadedPicture read = ReadPicture(path);
        QVERIFY2(!read.image.isNull(), qPrintable(FailureText(read.failure)));
        QCOMPARE(read.image.size(), size);
        QVERIFY(ProcessPicture(path, PipelineSettings()).ok);
        return;
    }
    const qint64 before = testing::heapInUse();
    testing::resetHeapPeak();
    const PictureFailure probed = ProbePicture(path).failure;
    const LoadedPicture read = ReadPicture(path);
    const bool thumbnail = !LoadThumbnail(path, QSize(65, 57)).image.isNull();
    const PipelineResult r = ProcessPicture(path, none());
    const qint64 peak = testing::heapPeak() - before;
    if (testing::heapCounted())
        QVERIFY2(peak < kRefusalHeap, qPrintable(QStringLiteral("%1 MB at the peak").arg(peak >> 20)));
    QCOMPARE(int(probed), int(PictureFailure::Damaged));
    QCOMPARE(int(read.failure), int(PictureFailure::Damaged));
    QVERIFY(read.image.isNull());
    QVERIFY(!thumbnail);
    QVERIFY(!r.ok);
    QCOMPARE(r.error, QStringLiteral("图片文件不完整或已损坏"));
}

namespace {

// A picture of smooth colours, as photos mostly are: its JPEG is small
// beside its pixels.
QImage smooth(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
    return img;
}

// Palette indices in blocks of 16 x 16.
QList<QByteArray> blockRows(int width, int height)
{
    QList<QByteArray> rows;
    for (int y = 0; y < height; ++y) {
        QByteArray row(width, '\0');
        for (int x = 0; x < width; ++x)
            row[x] = char((x / 16 + y / 16) % 200);
        rows << row;
    }
    return rows;
}

// Rows of index 0 at the top, then the usual rows.
QList<QByteArray> blankTop(int width, int height, int blank)
{
    QList<QByteArray> rows = testphotos::rleRows(width, height, 200);
    for (int y = 0; y < blank; ++y)
        rows[y] = QByteArray(width, '\0');
    return rows;
}

} // namespace

// Run-length packed BMPs at the extremes of the packing read as they were
// drawn: runs and absolute runs (odd ones padded), odd widths, deltas that
// pass over pixels, an end code that ends the picture early, and rows all
// ended without an end code.
void TestEngine::runLengthBmpsRead_data()
{
    using testphotos::rleBmpOf;
    using testphotos::rleRows;
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<QByteArray>>("rows");
    QTest::addColumn<QRect>("unchecked"); // pixels the file leaves blank
    const QList<QByteArray> eight = rleRows(33, 20, 200), four = rleRows(33, 20, 16);
    QTest::newRow("RLE8, 33 wide") << rleBmpOf(eight, false) << eight << QRect();
    QTest::newRow("RLE4, 33 wide") << rleBmpOf(four, true) << four << QRect();
    const QList<QByteArray> wide = rleRows(701, 12, 200);
    QTest::newRow("RLE8, 701 wide: runs and absolute runs of 255") << rleBmpOf(wide, false) << wide << QRect();
    const QList<QByteArray> wideFour = rleRows(701, 12, 16);
    QTest::newRow("RLE4, 701 wide") << rleBmpOf(wideFour, true) << wideFour << QRect();
    const QList<QByteArray> one = rleRows(1, 5, 16);
    QTest::newRow("RLE4, 1 wide") << rleBmpOf(one, true) << one << QRect();
    const QRect block(5, 4, 20, 6);
    QTest::newRow("RLE8, deltas over a block") << rleBmpOf(eight, false, block) << eight << block;
    QTest::newRow("RLE4, deltas over a block") << rleBmpOf(four, true, block) << four << block;
    const QRect across(0, 3, 300, 2);
    QTest::newRow("RLE8, deltas longer than 255") << rleBmpOf(wide, false, across) << wide << across;
    const QList<QByteArray> top = blankTop(33, 20, 6);
    QTest::newRow("RLE8 ended by its end code below blank rows")
        << rleBmpOf(top, false, QRect(), true, true) << top << QRect(0, 0, 33, 6);
    QTest::newRow("RLE8, every row ended, no end code") << rleBmpOf(eight, false, QRect(), false) << eight << QRect();
    QTest::newRow("RLE4, every row ended, no end code") << rleBmpOf(four, true, QRect(), false) << four << QRect();
}

void TestEngine::runLengthBmpsRead()
{
    QFETCH(QByteArray, content);
    QFETCH(QList<QByteArray>, rows);
    QFETCH(QRect, unchecked);
    QTemporaryDir dir;
    const QString path = dir.filePath("runs.bmp");
    QVERIFY(testing::writeFile(path, content));
    const QSize size(int(rows.value(0).size()), int(rows.size()));
    QCOMPARE(int(ProbePicture(path).failure), int(PictureFailure::None));
    const LoadedPicture read = ReadPicture(path);
    QVERIFY2(!read.image.isNull(), qPrintable(FailureText(read.failure)));
    QCOMPARE(read.image.size(), size);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (!unchecked.contains(x, y))
                QCOMPARE(read.image.pixel(x, y), testphotos::rleColour(uchar(rows[y][x])));
    const PipelineResult r = ProcessPicture(path, none());
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.image.size(), size);
}

// Pictures of 16 bits a channel, which Qt decodes at 8 bytes a pixel, are
// read up to the pixel limit and made 32-bit in their colours (a
// transparent part on white). The heavy rows hold 1.2 GB at their peak.
void TestEngine::sixteenBitPicturesRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("size");
    QTest::newRow("PNG") << "png" << QSize(600, 400);
    QTest::newRow("PNG with transparency") << "png alpha" << QSize(600, 400);
    QTest::newRow("TIFF") << "tiff" << QSize(600, 400);
    QTest::newRow("HEAVY: 144 MP PNG") << "png" << QSize(12000, 12000);
    QTest::newRow("HEAVY: 144 MP TIFF") << "tiff" << QSize(12000, 12000);
}

void TestEngine::sixteenBitPicturesRead()
{
    QFETCH(QString, kind);
    QFETCH(QSize, size);
    QTemporaryDir dir;
    const QString path = dir.filePath(kind == QLatin1String("tiff") ? "deep.tif" : "deep.png");
    if (kind == QLatin1String("tiff"))
        QVERIFY(testing::writeFile(path, testphotos::tiff16Of(quint32(size.width()), quint32(size.height()), 48)));
    else
        QVERIFY(testphotos::writePng16(path, size.width(), size.height(), kind.contains(QLatin1String("alpha"))));
    const PictureInfo info = ProbePicture(path);
    QCOMPARE(int(info.failure), int(PictureFailure::None));
    QCOMPARE(info.decodedBits, 64);
    const PipelineResult r = ProcessPicture(path, none());
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.image.size(), size);
    const int right = size.width() - 10, bottom = size.height() - 10;
    QCOMPARE(r.image.pixel(right, 10), qRgb(255, 0, 0));
    QCOMPARE(r.image.pixel(right, bottom), qRgb(0, 0, 255));
    const bool clear = kind.contains(QLatin1String("alpha"));
    QCOMPARE(r.image.pixel(10, 10), clear ? qRgb(255, 255, 255) : qRgb(255, 0, 0));
    QCOMPARE(r.image.pixel(10, bottom), clear ? qRgb(255, 255, 255) : qRgb(0, 0, 255));
}

// The batch's memory budget counts each picture at what its decoder and the
// steps really take at their peak (16-bit pictures at 8 bytes a pixel, a
// palette beside its 32-bit copy, a progressive JPEG's coefficients),
// measured here on the heap while the picture is made, encoded and staged.
void TestEngine::batchCountsWhatTheDecodersTake_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("turned");
    QTest::addColumn<int>("bytesPerPixel"); // the least the budget counts
    for (bool turned : {false, true}) {
        const char *how = turned ? ", turned a quarter" : "";
        QTest::addRow("8-bit PNG%s", how) << "png" << turned << 4;
        QTest::addRow("16-bit PNG%s", how) << "png16" << turned << 8;
        QTest::addRow("16-bit PNG with transparency%s", how) << "png16 alpha" << turned << 8;
        QTest::addRow("16-bit TIFF%s", how) << "tiff16" << turned << 8;
        QTest::addRow("palette PNG%s", how) << "palette" << turned << 4;
        QTest::addRow("RLE8 BMP%s", how) << "rle" << turned << 4;
        QTest::addRow("JPEG%s", how) << "jpeg" << turned << 4;
        QTest::addRow("progressive JPEG%s", how) << "progressive" << turned << 7;
    }
}

void TestEngine::batchCountsWhatTheDecodersTake()
{
    QFETCH(QString, kind);
    QFETCH(bool, turned);
    QFETCH(int, bytesPerPixel);
    const QSize size(1600, 1200);
    const qint64 pixels = qint64(size.width()) * size.height();
    QTemporaryDir dir;
    const QString path = dir.filePath("picture");
    if (kind == QLatin1String("png")) {
        QVERIFY(smooth(size.width(), size.height()).save(path, "PNG"));
    } else if (kind.startsWith(QLatin1String("png16"))) {
        QVERIFY(testphotos::writePng16(path, size.width(), size.height(), kind.contains(QLatin1String("alpha"))));
    } else if (kind == QLatin1String("tiff16")) {
        QVERIFY(testing::writeFile(path, testphotos::tiff16Of(quint32(size.width()), quint32(size.height()), 48)));
    } else if (kind == QLatin1String("palette")) {
        QImage indexed(size, QImage::Format_Indexed8);
        for (int i = 0; i < 256; ++i)
            indexed.setColor(i, testphotos::rleColour(i));
        const QList<QByteArray> rows = blockRows(size.width(), size.height());
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(indexed.scanLine(y), rows[y].constData(), size_t(size.width()));
        QVERIFY(indexed.save(path, "PNG"));
    } else if (kind == QLatin1String("rle")) {
        QVERIFY(testing::writeFile(path, testphotos::rleBmpOf(blockRows(size.width(), size.height()), false)));
    } else {
        QVERIFY(testing::writeFile(
            path, testphotos::jpegWith(smooth(size.width(), size.height()), kind == QLatin1String("progressive"), 0)));
    }
    PipelineSettings s = none();
    s.rotateStep = turned;
    s.turn = turned ? Turn::Clockwise90 : Turn::None;
    const qint64 estimate = EstimatePictureMemory(path, s); // the reader's plugin is loaded by now
    QVERIFY2(estimate >= pixels * bytesPerPixel, qPrintable(QStringLiteral("%1 MB").arg(estimate / 1e6)));
    QTemporaryDir out;
    const qint64 before = testing::heapInUse();
    testing::resetHeapPeak();
    BatchOutcome made = MakeBatchOutput(path, s, false, 85, out.filePath("picture.jpg"));
    const qint64 peak = testing::heapPeak() - before;
    QVERIFY2(made.written, qPrintable(made.result.error + made.saveError));
    QCOMPARE(made.result.image.size(), turned ? size.transposed() : size);
    if (!testing::heapCounted())
        return;
    const QString figures = QStringLiteral("estimate %1 MB, peak %2 MB").arg(estimate / 1e6).arg(peak / 1e6);
    qInfo("%s", qPrintable(figures));
    QVERIFY2(peak <= estimate, qPrintable(figures));
    // And not so far above it (beyond its allowance of 4 MB for a decoder's
    // own buffers) that the budget would idle the workers.
    QVERIFY2(estimate <= peak * 3 / 2 + (4 << 20), qPrintable(figures));
}

void TestEngine::batchGoesAheadInListOrder()
{
    QTemporaryDir dir;
    QStringList sources;
    sources << dir.filePath("slow.jpg");
    QVERIFY(testing::writeFile(sources[0], testphotos::jpegOf(testphotos::busy(3000, 2000), 85)));
    for (int i = 1; i <= 12; ++i) {
        sources << dir.filePath(QStringLiteral("quick%1.png").arg(i));
        QVERIFY(solid(10 + i, 10, Qt::red).save(sources.last()));
    }
    PipelineSettings s;
    s.scaleMode = ScaleMode::Ratio;
    s.scaleRatio = QStringLiteral("2"); // 6000 x 4000 for the slow one
    const qint64 budget = 400LL << 20;
    QTemporaryDir out;
    BatchQueue queue(sources, out.path() + '/', s, false, 85, budget, 2);
    for (int i = 0; i < sources.size(); ++i) {
        const BatchOutcome o = queue.takeNext();
        QVERIFY2(o.result.ok, qPrintable(o.result.error));
        QCOMPARE(o.result.image.size(), i == 0 ? QSize(6000, 4000) : QSize(2 * (10 + i), 20));
        QVERIFY(o.written);
    }
    QVERIFY2(queue.furthestAhead() > 2, qPrintable(QString::number(queue.furthestAhead())));
    QVERIFY(queue.largestInFlight() <= budget);

    // Pictures that finish hold their results until taken: with a budget
    // for the slow one and about two more of the large ones, the sum of
    // what is made and held never passes it.
    QStringList large{sources[0]};
    for (int i = 1; i <= 8; ++i) {
        large << dir.filePath(QStringLiteral("large%1.jpg").arg(i));
        QVERIFY(testing::writeFile(large.last(), testphotos::jpegOf(testphotos::busy(800, 600), 85)));
    }
    const qint64 tightBudget = EstimatePictureMemory(large[0], s) + 5 * EstimatePictureMemory(large[1], s) / 2;
    BatchQueue tight(large, out.path() + '/', s, false, 85, tightBudget, 2);
    for (int i = 0; i < large.size(); ++i)
        QCOMPARE(tight.takeNext().result.image.size(), i == 0 ? QSize(6000, 4000) : QSize(1600, 1200));
    QVERIFY(tight.largestInFlight() <= tightBudget);
    QVERIFY(tight.furthestAhead() < large.size());
}

// However much memory allows, no more than kMostAhead pictures are started
// and not yet taken (each made one holds its file open until it is put in
// place): while the next picture waits to be taken, the batch stops there.
void TestEngine::batchAheadBoundedByCount()
{
    QTemporaryDir dir;
    QStringList sources;
    const QImage tiny = solid(12, 8, Qt::blue);
    for (int i = 0; i < BatchQueue::kMostAhead + 72; ++i) {
        sources << dir.filePath(QStringLiteral("p%1.png").arg(i));
        QVERIFY(tiny.save(sources.last()));
    }
    QTemporaryDir out;
    BatchQueue queue(sources, out.path() + '/', PipelineSettings(), false, 85, qint64(64) << 30, 4);
    BatchOutcome first = queue.takeNext();
    QVERIFY(first.written);
    // The window holds the first picture (a question open): the others run
    // ahead as far as they go.
    QTRY_VERIFY_WITH_TIMEOUT(queue.caughtUp(), 120000);
    QCOMPARE(queue.furthestAhead(), BatchQueue::kMostAhead);
    QVERIFY(first.file->commit());
    for (int i = 1; i < sources.size(); ++i) {
        BatchOutcome o = queue.takeNext();
        QVERIFY2(o.written, qPrintable(o.saveError));
        QVERIFY(o.file->commit());
    }
    QVERIFY(queue.furthestAhead() <= BatchQueue::kMostAhead);
    QCOMPARE(QDir(out.path()).entryList({QStringLiteral("*.jpg")}, QDir::Files).size(), int(sources.size()));
}

QTEST_MAIN(TestEngine)
#include "tst_engine.moc"
