#include "imaging/engine.h"

#include "common/dib.h"
#include "imaging/picturefile.h"

#include "common/csv.h"
#include "common/helpers.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace imaging {

using mosvel::kTwipsPerPixel;
using mosvel::LeadingNumber;
using mosvel::roundHalfEven;

namespace {

// Rounded and kept within int, so absurd ratios give a size the checks refuse.
int rhe(double v) { return int(qBound(-2147483647.0, roundHalfEven(v), 2147483647.0)); }

QImage asRgb32(const QImage &picture)
{
    if (picture.format() == QImage::Format_RGB32)
        return picture;
    if (!picture.hasAlphaChannel())
        return picture.convertToFormat(QImage::Format_RGB32);
    // Transparent parts of a GIF or PNG show the white ground they are drawn on.
    QImage out(picture.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, picture);
    return out;
}

// The size the scale step asks for, from the file's own pixel size.
QSize plannedSize(const QSize &sourcePixels, const PipelineSettings &s, QStringList *messages)
{
    QSize tw(sourcePixels.width() * kTwipsPerPixel, sourcePixels.height() * kTwipsPerPixel);
    if (s.rotateStep && (s.turn == Turn::Clockwise90 || s.turn == Turn::Anticlockwise90))
        tw.transpose();
    tw = ScaleSize(tw, s, messages);
    return QSize(rhe(double(tw.width()) / kTwipsPerPixel), rhe(double(tw.height()) / kTwipsPerPixel));
}

bool quarterTurn(const PipelineSettings &s)
{
    return s.rotateStep && (s.turn == Turn::Clockwise90 || s.turn == Turn::Anticlockwise90);
}

bool outputTooLarge(const QSize &size)
{
    return qint64(size.width()) * qint64(size.height()) > kMaxPicturePixels;
}

PipelineResult failed(const QString &why)
{
    PipelineResult result;
    result.error = why;
    return result;
}

// A step's copy that could not be made (the memory ran out).
const QString kNoMemory = QStringLiteral("内存不足，无法处理这张图片");

// sourcePixels is the upright size of the whole picture; turned says the
// quarter turn was already made while the picture was read.
PipelineResult run(QImage picture, const QSize &sourcePixels, const PipelineSettings &s, bool turned = false)
{
    PipelineResult result;
    if (picture.isNull())
        return failed(FailureText(PictureFailure::Unreadable));
    QImage work = asRgb32(picture);
    picture = QImage();
    if (work.isNull())
        return failed(kNoMemory);

    // The size the scale step asks for (carried in twips, as the stored
    // settings are), checked before anything of that size is made.
    const QSize target = plannedSize(sourcePixels, s, &result.messages);
    const int w = target.width();
    const int h = target.height();
    if (w <= 0 || h <= 0) {
        result.error = QStringLiteral("输出尺寸为%1×%2像素，请检查尺寸设置").arg(w).arg(h);
        return result;
    }
    if (outputTooLarge(target)) {
        result.error = QStringLiteral("输出图片太大(%1×%2像素)，超出可处理的%3百万像素")
                           .arg(w)
                           .arg(h)
                           .arg(kMaxPicturePixels / 1000000);
        return result;
    }

    // Quarter turn.
    if (quarterTurn(s) && !turned)
        work = RotatePicture(work, s.turn == Turn::Clockwise90 ? 90 : -90);
    if (work.size() != QSize(w, h) && !work.isNull())
        work = work.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (work.isNull()) {
        result.error = kNoMemory;
        return result;
    }

    // Flip.
    if (s.rotateStep) {
        switch (s.turn) {
        case Turn::Turn180: work = work.mirrored(true, true); break;
        case Turn::FlipHorizontal: work = work.mirrored(true, false); break;
        case Turn::FlipVertical: work = work.mirrored(false, true); break;
        default: break;
        }
        if (work.isNull()) {
            result.error = kNoMemory;
            return result;
        }
    }

    if (s.cropStep) {
        work = CropPicture(work, s, &result.messages);
        if (work.isNull()) {
            result.error = QStringLiteral("裁切后没有剩余的图片，请检查裁切设置");
            return result;
        }
    }

    if (!s.pictureMark.isNull()) {
        const QSize size(rhe(s.pictureMarkWidth), rhe(s.pictureMarkHeight));
        if (size.width() > 0 && size.height() > 0) {
            const QPoint at = MarkPosition(work.size(), size, s.pictureMarkPlace);
            TransparentBlend(work, s.pictureMark, at, size, s.pictureMarkKey, 255 - s.pictureMarkPlace.transparency,
                             s.pictureMarkPlace.shadowDepth);
        }
    }
    if (!s.textMark.isNull()) {
        const QPoint at = MarkPosition(work.size(), s.textMark.size(), s.textMarkPlace) + QPoint(2, 2);
        TransparentBlend(work, s.textMark, at, s.textMark.size(), Qt::white, 255 - s.textMarkPlace.transparency,
                         s.textMarkPlace.shadowDepth);
    }
    result.image = work;
    result.ok = true;
    return result;
}

} // namespace

double ParseRatio(const QString &text)
{
    if (text.contains(QLatin1Char('/'))) {
        const QStringList parts = text.split(QLatin1Char('/'));
        const double den = LeadingNumber(parts.value(1));
        if (den == 0)
            return -1000000;
        return LeadingNumber(parts.value(0)) / den;
    }
    double v = LeadingNumber(text);
    if (text.contains(QLatin1Char('%')))
        v /= 100;
    return v;
}

QSize ScaleSize(const QSize &twips, const PipelineSettings &s, QStringList *messages)
{
    if (!s.scaleStep)
        return twips;
    const double W = twips.width();
    const double H = twips.height();
    if (W <= 0 || H <= 0)
        return twips;
    double kx = 1, ky = 1;
    switch (s.scaleMode) {
    case ScaleMode::Ratio: {
        const double k = ParseRatio(s.scaleRatio);
        if (!(k > 0.001)) {
            if (messages)
                messages->append(kBadRatioMessage);
            return twips;
        }
        kx = ky = k;
        break;
    }
    case ScaleMode::ToWidth:
        kx = ky = rhe(s.scaleToWidth) * double(kTwipsPerPixel) / W;
        break;
    case ScaleMode::ToHeight:
        kx = ky = rhe(s.scaleToHeight) * double(kTwipsPerPixel) / H;
        break;
    case ScaleMode::ToSize:
        kx = rhe(s.sizeWidth) * double(kTwipsPerPixel) / W;
        ky = rhe(s.sizeHeight) * double(kTwipsPerPixel) / H;
        break;
    }
    return QSize(rhe(W * kx), rhe(H * ky));
}

QImage RotatePicture(const QImage &picture, double angleDegrees)
{
    const int sw = picture.width();
    const int sh = picture.height();
    if (sw < 1 || sh < 1)
        return QImage();
    const QImage src = asRgb32(picture);
    const double turns = angleDegrees / 90.0;
    if (turns == std::floor(turns)) {
        // Quarter turns move whole pixels; no rounding can shift them.
        switch (((qint64(turns) % 4) + 4) % 4) {
        case 0: return src.copy();
        case 1: return src.transformed(QTransform().rotate(90));
        case 2: return src.mirrored(true, true);
        default: return src.transformed(QTransform().rotate(270));
        }
    }
    const double rad = angleDegrees * 0.01745329251322222;
    const double s = std::sin(rad);
    const double c = std::cos(rad);
    const int newW = int(std::floor(std::fabs(s) * sh + std::fabs(c) * sw + 0.5));
    const int newH = int(std::floor(std::fabs(c) * sh + std::fabs(s) * sw + 0.5));
    QImage out(newW, newH, QImage::Format_RGB32);
    out.fill(Qt::black);
    const int cx = rhe(newW / 2.0);
    const int cy = rhe(newH / 2.0);
    const int x0 = rhe(-sw * 0.5);
    const int y0 = rhe(-sh * 0.5);
    auto map = [&](int x, int y) { return QPointF(rhe(c * x - s * y + cx), rhe(c * y + s * x + cy)); };
    const QPointF p1 = map(x0, y0);
    const QPointF p2 = map(x0 + sw, y0);
    const QPointF p3 = map(x0, y0 + sh);
    // The source's top-left corner lands on p1, top-right on p2, bottom-left on p3.
    const QTransform t((p2.x() - p1.x()) / sw, (p2.y() - p1.y()) / sw, (p3.x() - p1.x()) / sh,
                       (p3.y() - p1.y()) / sh, p1.x(), p1.y());
    QPainter painter(&out);
    painter.setTransform(t);
    painter.drawImage(0, 0, src);
    return out;
}

QImage CropPicture(const QImage &picture, const PipelineSettings &s, QStringList *messages)
{
    const QRect keep = CropRect(picture.size(), s, messages);
    if (keep.isEmpty())
        return QImage();
    return keep == picture.rect() ? picture : picture.copy(keep);
}

QRect CropRect(const QSize &size, const PipelineSettings &s, QStringList *messages)
{
    const int W = size.width();
    const int H = size.height();
    if (W <= 0 || H <= 0)
        return QRect();
    int cx = 0, cy = 0, left = 0, top = 0, right = W, bottom = H;
    const double r = double(H) / W;
    switch (s.cropTarget) {
    case CropTarget::Ratio: {
        const double t = ParseRatio(s.cropRatio);
        if (!(t > 0.001)) {
            if (messages)
                messages->append(kBadRatioMessage);
            return QRect(0, 0, W, H);
        }
        if (t >= r)
            cx = rhe(W - H / t);
        else
            cy = rhe(H - t * W);
        break;
    }
    case CropTarget::Height:
        cy = qMax(0, rhe(H - s.cropHeight));
        break;
    case CropTarget::Width:
        cx = qMax(0, rhe(W - s.cropWidth));
        break;
    }
    if (cy > 0) {
        switch (s.cropVertical) {
        case CropSide::End: bottom = H - cy; break;
        case CropSide::Start: top = cy; break;
        case CropSide::Both: top = rhe(cy / 2.0); bottom = H - (cy - top); break;
        }
    }
    if (cx > 0) {
        switch (s.cropHorizontal) {
        case CropSide::End: right = W - cx; break;
        case CropSide::Start: left = cx; break;
        case CropSide::Both: left = rhe(cx / 2.0); right = W - (cx - left); break;
        }
    }
    if (right <= left || bottom <= top)
        return QRect();
    return QRect(left, top, right - left, bottom - top);
}

QPoint MarkPosition(const QSize &picture, const QSize &mark, const MarkPlacement &place)
{
    auto along = [](int whole, int part, Align a, double margin) {
        switch (a) {
        case Align::End: return rhe(whole - margin - part);
        case Align::Start: return rhe(margin);
        case Align::Centre: return rhe((whole - part) / 2.0);
        }
        return whole;
    };
    return QPoint(along(picture.width(), mark.width(), place.horizontal, place.horizontalMargin),
                  along(picture.height(), mark.height(), place.vertical, place.verticalMargin));
}

void TransparentBlend(QImage &dest, const QImage &mark, const QPoint &pos, const QSize &size, QColor key, int alpha,
                      int depth)
{
    if (dest.isNull() || mark.isNull() || size.width() <= 0 || size.height() <= 0)
        return;
    if (dest.format() != QImage::Format_RGB32)
        dest = dest.convertToFormat(QImage::Format_RGB32);
    alpha = qBound(0, alpha, 255);
    depth = qMax(0, depth);
    // Nearest-neighbour stretch keeps the key colour exact.
    const QImage src = asRgb32(mark.size() == size ? mark
                                                   : mark.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    const QRgb keyRgb = key.rgb() & 0xFFFFFF;
    // Both layers are made from the picture as it was before either is drawn.
    const QRect area = QRect(pos, size + QSize(depth, depth)).intersected(dest.rect());
    if (area.isEmpty())
        return;
    const QImage before = dest.copy(area);
    auto original = [&](int x, int y) {
        return reinterpret_cast<const QRgb *>(before.constScanLine(y - area.top()))[x - area.left()];
    };
    auto mix = [alpha](int under, int over) { return (under * (255 - alpha) + over * alpha + 127) / 255; };
    const int w = size.width();
    const int h = size.height();
    if (depth > 0) {
        for (int j = 0; j < h; ++j) {
            const int ty = pos.y() + depth + j;
            if (ty < area.top() || ty > area.bottom())
                continue;
            const QRgb *in = reinterpret_cast<const QRgb *>(src.constScanLine(j));
            QRgb *out = reinterpret_cast<QRgb *>(dest.scanLine(ty));
            for (int i = 0; i < w; ++i) {
                const int tx = pos.x() + depth + i;
                if (tx < area.left() || tx > area.right() || (in[i] & 0xFFFFFF) == keyRgb)
                    continue;
                const QRgb u = original(tx, ty);
                out[tx] = qRgb(mix(qRed(u), 0), mix(qGreen(u), 0), mix(qBlue(u), 0));
            }
        }
    }
    for (int j = 0; j < h; ++j) {
        const int ty = pos.y() + j;
        if (ty < area.top() || ty > area.bottom())
            continue;
        const QRgb *in = reinterpret_cast<const QRgb *>(src.constScanLine(j));
        QRgb *out = reinterpret_cast<QRgb *>(dest.scanLine(ty));
        for (int i = 0; i < w; ++i) {
            const int tx = pos.x() + i;
            if (tx < area.left() || tx > area.right() || (in[i] & 0xFFFFFF) == keyRgb)
                continue;
            const QRgb u = original(tx, ty);
            const QRgb o = in[i];
            out[tx] = qRgb(mix(qRed(u), qRed(o)), mix(qGreen(u), qGreen(o)), mix(qBlue(u), qBlue(o)));
        }
    }
}

void KeyColorPass(QImage &image, QColor key, int tolerance, const QColor *reference)
{
    if (image.isNull())
        return;
    if (image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    const QRgb keyRgb = key.rgb();
    auto within = [tolerance](int v, int centre) { return v >= centre - tolerance && v <= centre + tolerance; };
    for (int y = 0; y < image.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            bool set;
            if (!reference)
                set = within(qRed(p), key.red()) && within(qGreen(p), key.green()) && within(qBlue(p), key.blue());
            else
                set = !within(qRed(p), reference->red()) || !within(qGreen(p), reference->green())
                      || !within(qBlue(p), reference->blue());
            if (set)
                row[x] = keyRgb;
        }
    }
}

QString PictureMarkSizeMessage(qint64 width, qint64 height)
{
    const auto side = [](qint64 v) { return QString::number(std::min<qint64>(v, kMaxPictureMarkSide)); };
    return QStringLiteral("水印图片的尺寸（%1×%2像素）超过可以制作的最大尺寸%3×%3像素，已改为%4×%5像素。")
        .arg(width)
        .arg(height)
        .arg(kMaxPictureMarkSide)
        .arg(side(width), side(height));
}

QString BuildPictureMark(const QString &source, int width, int height, QColor key, int tolerance,
                         const QString &target)
{
    QFile::remove(target);
    const QString path = source.trimmed();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QString();
    if (width <= 0 || height <= 0 || width > kMaxPictureMarkSide || height > kMaxPictureMarkSide)
        return QString();
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    const QImage picture = LoadPicture(path);
    if (!picture.isNull()) {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(canvas.rect(), picture);
    }
    KeyColorPass(canvas, key, tolerance, nullptr);
    return SaveBmp(canvas, target) ? target : QString();
}

QString BuildTextMark(const QString &text, const QFont &font, QColor colour, const QString &target)
{
    QFile::remove(target);
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    if (t.isEmpty())
        return QString();
    QFont f = font;
    // Exact text colour only: smoothed edges would be keyed out anyway.
    f.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics fm(f);
    const QStringList lines = t.split(QLatin1Char('\n'));
    int width = 0;
    for (const QString &line : lines)
        width = qMax(width, fm.horizontalAdvance(line));
    const int lineHeight = fm.height();
    const int height = lineHeight * int(lines.size());
    QImage canvas(width + 2, height + 2, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        p.setFont(f);
        p.setPen(colour);
        for (int i = 0; i < lines.size(); ++i)
            p.drawText(0, i * lineHeight + fm.ascent(), lines.at(i));
    }
    const QColor reference = colour;
    KeyColorPass(canvas, Qt::white, 0, &reference);
    return SaveBmp(canvas, target) ? target : QString();
}

namespace {

// The JPEG reduction (2, 4 or 8) that gives exactly the size the steps ask
// for, or 1. The reduction applies to the stored rows, before they are
// turned upright.
int exactReduction(const PictureInfo &info, const PipelineSettings &s)
{
    if (!info.jpeg || s.cropStep || !info.size.isValid())
        return 1;
    const QSize planned = plannedSize(info.size, s, nullptr);
    const QSize upright = quarterTurn(s) ? planned.transposed() : planned;
    const QSize wanted = info.orientation >= 5 ? upright.transposed() : upright;
    const QSize stored = info.storedSize;
    for (int k : {8, 4, 2})
        if (stored.width() % k == 0 && stored.height() % k == 0 && wanted == stored / k)
            return k;
    return 1;
}

// The pixels a picture's decoder holds when it reads it reduced by `reduce`.
qint64 heldPixels(const PictureInfo &info, int reduce)
{
    if (info.gif)
        return GifReadPixels(info, reduce);
    return qMax(qint64(info.storedSize.width() / reduce) * (info.storedSize.height() / reduce),
                info.decodePixels / (qint64(reduce) * reduce));
}

// The most pixels a picture is decoded into before it is read reduced: a
// GIF's own limit, else the views'.
qint64 wholeLimit(const PictureInfo &info)
{
    return info.gif ? kMaxGifPixels : kMaxWholeViewPixels;
}

// The reduction (a power of 2) that brings what a picture costs to decode
// within the views' limit.
int viewReduction(const PictureInfo &info)
{
    int reduce = 1;
    while (heldPixels(info, reduce) > wholeLimit(info) && reduce < (1 << 20))
        reduce *= 2;
    return reduce;
}

// How the batch reads a picture: reduced by exactly what the steps ask
// for; or, when it costs more than its limit to decode whole and the steps
// scale it down, reduced to no less than the size they scale it to. A GIF
// that the steps bring within its limit is read within it, a little below
// their size when need be.
int readReduction(const PictureInfo &info, const PipelineSettings &s)
{
    const int exact = exactReduction(info, s);
    if (exact > 1 || !info.reducible || heldPixels(info, 1) <= wholeLimit(info) || !info.size.isValid())
        return exact;
    const QSize planned = plannedSize(info.size, s, nullptr);
    if (planned.width() <= 0 || planned.height() <= 0 || outputTooLarge(planned))
        return 1;
    int reduce = DecoderReduction(info, quarterTurn(s) ? planned.transposed() : planned);
    if (info.gif && qint64(planned.width()) * planned.height() <= kMaxGifPixels)
        while (GifReadPixels(info, reduce) > kMaxGifPixels)
            ++reduce;
    return reduce;
}

} // namespace

QImage LoadPicture(const QString &path, const PipelineSettings *settings)
{
    const int reduce = settings ? exactReduction(ProbePicture(path), *settings) : 1;
    return ReadPicture(path, reduce).image;
}

// What a picture's reading and steps take beside its pixels, whatever its
// size: the decoder's rows, tables and pools, the encoder's, and a large
// picture's rounding up to whole 2 MB pages.
constexpr qint64 kWorkingBytes = qint64(4) << 20;

qint64 EstimatePictureMemory(const QString &path, const PipelineSettings &settings)
{
    const PictureInfo info = ProbePicture(path);
    if (info.failure != PictureFailure::None || !info.size.isValid())
        return 1 << 20;
    const int reduce = readReduction(info, settings);
    const qint64 pixels = heldPixels(info, reduce);
    const qint64 decoded = pixels * 4;
    const QSize out = plannedSize(info.size, settings, nullptr);
    const qint64 output = out.width() > 0 && out.height() > 0 && !outputTooLarge(out)
                              ? qint64(out.width()) * out.height() * 4
                              : 0;
    // The decoder's rows as it makes them (8 bytes a pixel for 16 bits a
    // channel, made 32-bit in place; a palette or grey picture beside its
    // 32-bit copy), with what the decoder keeps beside them.
    const qint64 made = pixels * info.decodedBits / 8;
    const qint64 read = (info.decodedBits < 32 ? made + decoded : qMax(made, decoded)) + info.decoderBytes;
    // Turning a picture upright or by a quarter holds two copies (but for a
    // JPEG turned a quarter while it is decoded), and so does drawing a
    // transparent one on white (a PNG read reduced always comes with
    // transparency); scaling, when the size changes, holds the source beside
    // the result; a flipped or cropped copy, or else the encoded file (JPEG
    // from the picture's own rows, a quarter of its size at the most), comes
    // on top of the result.
    const int quarters = quarterTurn(settings) ? (settings.turn == Turn::Clockwise90 ? 1 : 3) : 0;
    const bool turned = ReadTurnsOnACopy(info, quarters);
    const bool onWhite = !info.jpeg && (info.alpha || (reduce > 1 && info.reducible));
    const QSize upright = quarterTurn(settings) ? info.size.transposed() : info.size;
    const bool scaled = out != QSize(qMax(1, upright.width() / reduce), qMax(1, upright.height() / reduce));
    const bool copied = settings.cropStep || (settings.rotateStep && settings.turn != Turn::None && !quarterTurn(settings));
    const qint64 steps = qMax(turned || onWhite ? decoded * 2 : decoded, scaled ? decoded + output : decoded)
                         + (copied ? output : output / 4);
    return qMax(read, steps) + kWorkingBytes;
}

PipelineResult ProcessImage(QImage picture, const PipelineSettings &settings)
{
    const QSize size = picture.size();
    return run(std::move(picture), size, settings);
}

namespace {

// The settings that make the same picture f times as large: every size in
// output pixels (targets, crop sizes, watermark sizes, margins, shadows)
// shrinks with it; ratios stay.
PipelineSettings reducedSettings(PipelineSettings s, double f)
{
    s.scaleToWidth *= f;
    s.scaleToHeight *= f;
    s.sizeWidth *= f;
    s.sizeHeight *= f;
    s.cropHeight *= f;
    s.cropWidth *= f;
    s.pictureMarkWidth *= f;
    s.pictureMarkHeight *= f;
    for (MarkPlacement *p : {&s.pictureMarkPlace, &s.textMarkPlace}) {
        p->horizontalMargin *= f;
        p->verticalMargin *= f;
        p->shadowDepth = rhe(p->shadowDepth * f);
    }
    if (!s.textMark.isNull()) {
        const QSize mark(qMax(1, rhe(s.textMark.width() * f)), qMax(1, rhe(s.textMark.height() * f)));
        s.textMark = s.textMark.scaled(mark, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    return s;
}

} // namespace

PipelineResult ProcessPreview(const QString &path, const PipelineSettings &settings, int longestSide,
                              QSize *fullSize)
{
    const PictureInfo info = ProbePicture(path);
    if (info.failure != PictureFailure::None)
        return failed(FailureText(info.failure, info.size));
    QStringList messages;
    const QSize planned = plannedSize(info.size, settings, &messages);
    const QSize full = settings.cropStep ? CropRect(planned, settings, nullptr).size() : planned;
    const int longest = qMax(planned.width(), planned.height());
    // A picture costing more than the views' limit to decode is read reduced
    // (or, when its decoder cannot reduce, not at all).
    const int costReduction = viewReduction(info);
    if (costReduction > 1 && !info.reducible)
        return failed(FailureText(PictureFailure::TooLargeToView, info.size));
    if (planned.width() <= 0 || planned.height() <= 0 || outputTooLarge(planned)) {
        // The steps' own failure, found before any pixel is read.
        PipelineResult r = run(QImage(1, 1, QImage::Format_RGB32), info.size, settings);
        if (fullSize)
            *fullSize = r.image.size();
        return r;
    }
    if (longest <= longestSide && costReduction == 1) {
        PipelineResult r = ProcessPicture(path, settings);
        if (fullSize)
            *fullSize = r.image.size();
        return r;
    }
    if (longest <= longestSide) {
        // A small result made from a picture costly to decode: the steps
        // run as for the whole picture, on a source reduced to no less than
        // the size they scale it to.
        const int reduce = DecoderReduction(info, quarterTurn(settings) ? planned.transposed() : planned);
        if (reduce >= costReduction) {
            LoadedPicture loaded = ReadPicture(path, reduce);
            if (loaded.image.isNull())
                return failed(FailureText(
                    loaded.failure == PictureFailure::None ? PictureFailure::Unreadable : loaded.failure, loaded.size));
            PipelineResult r = run(std::move(loaded.image), info.size, settings);
            if (fullSize)
                *fullSize = r.image.size();
            return r;
        }
    }
    const double f = qMin(longest > longestSide ? double(longestSide) / longest : 1.0, 1.0 / costReduction);
    const QSize source(qMax(1, rhe(info.size.width() * f)), qMax(1, rhe(info.size.height() * f)));
    // A GIF takes any factor: never less than the one that keeps it within
    // its limit, whatever the rounding of the source's size.
    const int reduce = DecoderReduction(info, source);
    const LoadedPicture loaded = ReadPicture(path, info.gif ? qMax(reduce, costReduction) : reduce);
    if (loaded.image.isNull())
        return failed(FailureText(loaded.failure == PictureFailure::None ? PictureFailure::Unreadable : loaded.failure,
                                  loaded.size));
    const QImage small = loaded.image.scaled(source, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    PipelineResult r = ProcessImage(small, reducedSettings(settings, f));
    if (fullSize)
        *fullSize = r.ok ? full : QSize();
    return r;
}

PipelineResult ProcessPicture(const QString &path, const PipelineSettings &settings)
{
    const PictureInfo info = ProbePicture(path);
    if (info.failure != PictureFailure::None)
        return failed(FailureText(info.failure, info.size));
    // The quarter turn is made while the picture is read.
    const int quarters = quarterTurn(settings) ? (settings.turn == Turn::Clockwise90 ? 1 : 3) : 0;
    LoadedPicture loaded = ReadPicture(path, readReduction(info, settings), quarters);
    if (loaded.image.isNull())
        return failed(FailureText(loaded.failure == PictureFailure::None ? PictureFailure::Unreadable : loaded.failure,
                                  loaded.size));
    const QSize upright = quarters ? loaded.image.size().transposed() : loaded.image.size();
    // Handed over, not shared: the steps then draw into the decoded rows
    // without a copy of them.
    return run(std::move(loaded.image), info.size.isValid() ? info.size : upright, settings, true);
}

} // namespace imaging
