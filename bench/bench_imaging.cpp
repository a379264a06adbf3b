// The same batch through our engine and through ImageMagick's convert:
// N photos of 4000 x 3000, turned 90 degrees clockwise, scaled to 50 %, a text
// watermark, written as JPEG quality 85. Prints both times, the ratio and the
// peak memory of each side.
#include "imaging/dib.h"
#include "imaging/engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent>

#include <sys/resource.h>

#include <cstdio>

using namespace imaging;

namespace {

QImage photoLike(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = int(rng.bounded(24));
            row[x] = qRgb((x * 255 / w + n) & 255, (y * 255 / h + n) & 255, ((x + y) * 128 / (w + h) + n) & 255);
        }
    }
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 40; ++i) {
        p.setBrush(QColor::fromHsv(i * 9 % 360, 160, 220));
        p.drawEllipse(QPoint(int(rng.bounded(w)), int(rng.bounded(h))), 80 + i * 7, 60 + i * 5);
    }
    return img;
}

long maxRssKb(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? atoi(argv[1]) : 50;
    const int width = 4000, height = 3000;
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("in"));
    QDir().mkpath(dir.filePath("ours"));
    QDir().mkpath(dir.filePath("im"));

    std::printf("making %d photos of %dx%d (JPEG q90)...\n", count, width, height);
    std::fflush(stdout);
    const QImage base = photoLike(width, height);
    QStringList inputs;
    for (int i = 0; i < count; ++i) {
        QImage img = base;
        QPainter p(&img);
        p.setPen(Qt::white);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 120));
        p.drawText(200, 400, QStringLiteral("photo %1").arg(i + 1));
        p.end();
        DibSection s;
        s.CreateFromPicture(img);
        const QString path = dir.filePath(QStringLiteral("in/p%1.jpg").arg(i + 1, 3, 10, QLatin1Char('0')));
        SaveJPG(s, path, 90);
        inputs << path;
    }
    const long rssAfterSetup = maxRssKb(RUSAGE_SELF);

    const QString markText = QStringLiteral("Mosvel 水印");
    QFont font(QStringLiteral("WenQuanYi Micro Hei"), 32);
    font.setBold(true);
    PipelineSettings settings;
    settings.rotateStep = true;
    settings.turn = Turn::Clockwise90;
    settings.scaleStep = true;
    settings.scaleMode = ScaleMode::Ratio;
    settings.scaleRatio = QStringLiteral("50%");
    settings.textMark = QImage(BuildTextMark(markText, font, Qt::red, dir.filePath("WM_Word.bmp")));
    settings.textMarkPlace.transparency = 0;

    // Ours: every core, results written in list order as the batch does.
    QElapsedTimer t;
    t.start();
    std::function<QByteArray(const QString &)> work = [&](const QString &path) {
        const PipelineResult r = ProcessPicture(path, settings);
        DibSection s;
        s.CreateFromPicture(r.image);
        QByteArray jpeg;
        EncodeJpeg(s, 85, &jpeg);
        return jpeg;
    };
    const QList<QByteArray> encoded = QtConcurrent::blockingMapped(inputs, work);
    for (int i = 0; i < inputs.size(); ++i)
        WriteFileAtomically(dir.filePath("ours/" + QFileInfo(inputs[i]).fileName()), encoded[i]);
    const double oursMs = t.elapsed();
    const long oursRss = maxRssKb(RUSAGE_SELF);

    // The same on one thread, for a fair look at the engine itself.
    t.restart();
    for (const QString &in : inputs)
        WriteFileAtomically(dir.filePath("ours/" + QFileInfo(in).fileName()), work(in));
    const double oursOneThreadMs = t.elapsed();

    // ImageMagick: one convert per photo, as a script would run it (it uses
    // every core inside each run).
    t.restart();
    int failures = 0;
    long imPeakKb = 0;
    for (const QString &in : inputs) {
        // GNU time reports convert's own peak; the rusage of a child forked
        // from this large process would count our pages too.
        const QStringList args = {"-f", "%M", "convert", in, "-rotate", "90", "-resize", "50%", "-gravity", "SouthEast",
                                  "-font", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "-pointsize", "43",
                                  "-fill", "red", "-annotate", "+18+18", markText, "-quality", "85",
                                  dir.filePath("im/" + QFileInfo(in).fileName())};
        QProcess p;
        p.start(QStringLiteral("/usr/bin/time"), args);
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            ++failures;
        const QList<QByteArray> lines = p.readAllStandardError().trimmed().split('\n');
        imPeakKb = qMax(imPeakKb, lines.isEmpty() ? 0L : lines.last().trimmed().toLong());
    }
    const double imMs = t.elapsed();

    const QImage check(dir.filePath("ours/" + QFileInfo(inputs.first()).fileName()));
    std::printf("threads available: %d\n", QThreadPool::globalInstance()->maxThreadCount());
    std::printf("our result size: %dx%d\n", check.width(), check.height());
    std::printf("ours, every core: %8.0f ms  (%.0f ms per photo), peak memory %ld MB (making the photos alone %ld MB)\n",
                oursMs, oursMs / count, oursRss / 1024, rssAfterSetup / 1024);
    std::printf("ours, one thread: %8.0f ms  (%.0f ms per photo)\n", oursOneThreadMs, oursOneThreadMs / count);
    std::printf("ImageMagick:      %8.0f ms  (%.0f ms per photo), peak memory %ld MB per convert%s\n", imMs,
                imMs / count, imPeakKb / 1024, failures ? " (some runs failed)" : "");
    std::printf("ratio ImageMagick/ours: %.2f (every core), %.2f (one thread)\n", imMs / oursMs,
                imMs / oursOneThreadMs);
    return 0;
}
