// The same batch three ways, on the same cores: our engine (the batch's
// queue on every thread), ImageMagick's convert and libvips' command line
// (as many processes at once as we have threads, each on one thread, both
// told to shrink the JPEG while decoding). N photos of 4000 x 3000, turned 90
// degrees clockwise, scaled to 50 %, a red text watermark bottom right,
// written as JPEG quality 85. Prints wall time, CPU time, peak memory (all
// processes of a side at once) and output sizes; then the memory-bound
// batch: thirty of the photos scaled by 3 with and without the batch's
// memory budget.
#include "imaging/batch.h"
#include "imaging/dib.h"
#include "imaging/engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QStandardPaths>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QThread>
#include <QtConcurrent>

#include <sys/resource.h>
#include <unistd.h>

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


struct Figures {
    double wallMs = 0;
    double cpuMs = 0;
    long peakKb = 0;
    qint64 outputBytes = 0;
    int failures = 0;
};

double selfCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

double childrenCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

long statusKb(const QString &path, const char *key)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Resident memory of every process below this one, summed.
long descendantsRssKb()
{
    QHash<int, int> parent;
    QHash<int, long> rss;
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const int pid = name.toInt(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
        parent[pid] = f.value(1).toInt();
        rss[pid] = f.value(21).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
    }
    const int self = int(getpid());
    long sum = 0;
    for (auto it = parent.begin(); it != parent.end(); ++it) {
        int p = it.value();
        for (int depth = 0; depth < 8 && p > 1; ++depth, p = parent.value(p)) {
            if (p == self) {
                sum += rss.value(it.key());
                break;
            }
        }
    }
    return sum;
}

qint64 folderBytes(const QString &dir)
{
    qint64 n = 0;
    for (const QFileInfo &f : QDir(dir).entryInfoList(QDir::Files))
        n += f.size();
    return n;
}

bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// Our batch: the queue the window uses, results written in list order.
Figures runOurs(const QStringList &inputs, const PipelineSettings &settings, const QString &outDir, qint64 budget)
{
    Figures r;
    resetPeak();
    const double cpu0 = selfCpuMs();
    QElapsedTimer t;
    t.start();
    BatchQueue queue(inputs, settings, false, 85, budget);
    for (const QString &in : inputs) {
        const BatchOutcome o = queue.takeNext();
        if (!o.encoded || !WriteFileAtomically(outDir + '/' + QFileInfo(in).fileName(), o.data))
            ++r.failures;
    }
    r.wallMs = t.elapsed();
    r.cpuMs = selfCpuMs() - cpu0;
    r.peakKb = statusKb(QStringLiteral("/proc/self/status"), "VmHWM:");
    r.outputBytes = folderBytes(outDir);
    return r;
}

// One command line per photo, `parallel` at once; the peak is the memory of
// all of them together, sampled every 10 ms.
Figures runProcesses(const QStringList &inputs, int parallel,
                     const std::function<QStringList(const QString &)> &command, const QString &outDir)
{
    Figures r;
    const double cpu0 = childrenCpuMs();
    QElapsedTimer t;
    t.start();
    QList<QProcess *> running;
    int next = 0;
    while (next < inputs.size() || !running.isEmpty()) {
        while (next < inputs.size() && running.size() < parallel) {
            const QStringList c = command(inputs.at(next++));
            auto *p = new QProcess;
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(c.first(), c.mid(1));
            running << p;
        }
        r.peakKb = qMax(r.peakKb, descendantsRssKb());
        for (int i = int(running.size()) - 1; i >= 0; --i) {
            QProcess *p = running.at(i);
            if (p->waitForFinished(0) || p->state() == QProcess::NotRunning) {
                if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
                    ++r.failures;
                running.removeAt(i);
                delete p;
            }
        }
        QThread::msleep(10);
    }
    r.wallMs = t.elapsed();
    r.cpuMs = childrenCpuMs() - cpu0;
    r.outputBytes = folderBytes(outDir);
    return r;
}

void printRow(const char *name, const Figures &f, int count)
{
    std::printf("%-28s wall %7.0f ms (%4.0f ms/photo)  CPU %7.0f ms  peak %5ld MB  output %6.1f MB%s\n", name,
                f.wallMs, f.wallMs / count, f.cpuMs, f.peakKb / 1024, f.outputBytes / 1048576.0,
                f.failures ? "  (some failed)" : "");
}

QString loadText()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(' ', 0, 2) : QString();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? atoi(argv[1]) : 50;
    const int width = 4000, height = 3000;
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    QTemporaryDir dir;
    for (const char *sub : {"in", "ours", "im", "vips", "big", "vipswork"})
        QDir().mkpath(dir.filePath(sub));

    std::printf("making %d photos of %dx%d (JPEG q90)...\n", count, width, height);
    std::fflush(stdout);
    QStringList inputs;
    {
        const QImage base = photoLike(width, height);
        for (int i = 0; i < count; ++i) {
            QImage img = base;
            QPainter p(&img);
            p.setPen(Qt::white);
            p.setFont(QFont(QStringLiteral("DejaVu Sans"), 120));
            p.drawText(200, 400, QStringLiteral("photo %1").arg(i + 1));
            p.end();
            QByteArray jpeg;
            EncodeJpeg(img, 90, &jpeg);
            const QString path = dir.filePath(QStringLiteral("in/p%1.jpg").arg(i + 1, 3, 10, QLatin1Char('0')));
            WriteFileAtomically(path, jpeg);
            inputs << path;
        }
    }

    const QString markText = QStringLiteral("Mosvel 水印");
    const QString fontFile = QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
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
    const int outW = height / 2, outH = width / 2; // turned, then halved

    std::printf("threads: %d on %d cores; load average before: %s\n", threads, int(sysconf(_SC_NPROCESSORS_ONLN)),
                qPrintable(loadText()));
    std::printf("work per photo: JPEG %dx%d -> turn 90 -> %dx%d -> red text watermark -> JPEG q85\n\n", width,
                height, outW, outH);

    const bool onlyBig = argc > 2 && qstrcmp(argv[2], "x3") == 0; // only the memory-bound batch
    Figures ours, im, vips, thumb;
    QString vipsTool, thumbTool;
    if (!onlyBig) {
    ours = runOurs(inputs, settings, dir.filePath("ours"), DefaultBatchMemoryBudget());

    // ImageMagick: decode at the output's size (jpeg:size), one thread per
    // process, as many processes as we have threads.
    const QString convert = QFileInfo::exists(QStringLiteral("/usr/bin/convert")) ? QStringLiteral("/usr/bin/convert")
                                                                                 : QStringLiteral("convert");
    qputenv("MAGICK_THREAD_LIMIT", "1");
    im = runProcesses(inputs, threads, [&](const QString &in) {
        return QStringList{convert, "-define", QStringLiteral("jpeg:size=%1x%2").arg(outH).arg(outW), in, "-resize",
                           QStringLiteral("%1x%2!").arg(outH).arg(outW), "-rotate", "90", "-gravity", "SouthEast",
                           "-font", fontFile, "-pointsize", "43", "-fill", "red", "-annotate", "+18+18", markText,
                           "-quality", "85", dir.filePath("im/" + QFileInfo(in).fileName())};
    }, dir.filePath("im"));

    // libvips: shrink-on-load thumbnail to the size, turn, the text mask
    // (made once, as ours is) laid over in red, JPEG q85; one thread per
    // process, intermediates in memory-backed files.
    vipsTool = QStandardPaths::findExecutable(QStringLiteral("vips"));
    if (!vipsTool.isEmpty()) {
        qputenv("VIPS_CONCURRENCY", "1");
        const QString shm = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                              : dir.filePath("vipswork");
        QTemporaryDir work(shm + QStringLiteral("/bench_imaging_XXXXXX"));
        const QString mask = work.filePath("mask.v"), red = work.filePath("red.v");
        const QString prep = QStringLiteral(
            "set -e; vips text %1/t.v '%2' --font 'WenQuanYi Micro Hei Bold 32' --dpi 72;"
            "w=$(vipsheader -f width %1/t.v); h=$(vipsheader -f height %1/t.v);"
            "vips embed %1/t.v %3 $((%5 - w - 18)) $((%6 - h - 18)) %5 %6;"
            "vips black %1/k.v %5 %6 --bands 3; vips linear %1/k.v %4 '1 1 1' '255 0 0' --uchar")
                                 .arg(work.path(), markText, mask, red)
                                 .arg(outW)
                                 .arg(outH);
        QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), prep});
        int n = 0;
        vips = runProcesses(inputs, threads, [&](const QString &in) {
            const QString a = work.filePath(QStringLiteral("a%1.v").arg(n)), b = work.filePath(QStringLiteral("b%1.v").arg(n));
            ++n;
            const QString out = dir.filePath("vips/" + QFileInfo(in).fileName());
            return QStringList{"sh", "-c",
                               QStringLiteral("vips thumbnail %1 %2 %3 --height %4 && vips rot %2 %5 d90 && rm %2 && "
                                              "vips ifthenelse %6 %7 %5 '%8[Q=85]' --blend && rm %5")
                                   .arg(in, a)
                                   .arg(outH)
                                   .arg(outW)
                                   .arg(b, mask, red, out)};
        }, dir.filePath("vips"));
    }

    // libvips' floor: vipsthumbnail does the shrink-on-load, the resize and
    // the JPEG write in one process per photo, without the turn and the mark,
    // so no three process starts per photo weigh on it.
    thumbTool = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (!thumbTool.isEmpty()) {
        QDir().mkpath(dir.filePath("thumb"));
        thumb = runProcesses(inputs, threads, [&](const QString &in) {
            return QStringList{thumbTool, in, "--size", QStringLiteral("%1x%2").arg(outH).arg(outW), "-o",
                               dir.filePath("thumb/%s.jpg[Q=85]")};
        }, dir.filePath("thumb"));
    }

    const QImage check(dir.filePath("ours/" + QFileInfo(inputs.first()).fileName()));
    std::printf("output size: ours %dx%d, ImageMagick %dx%d, libvips %dx%d\n", check.width(), check.height(),
                QImage(dir.filePath("im/" + QFileInfo(inputs.first()).fileName())).width(),
                QImage(dir.filePath("im/" + QFileInfo(inputs.first()).fileName())).height(),
                QImage(dir.filePath("vips/" + QFileInfo(inputs.first()).fileName())).width(),
                QImage(dir.filePath("vips/" + QFileInfo(inputs.first()).fileName())).height());
    printRow("ours (batch queue)", ours, count);
    printRow("ImageMagick (jpeg:size)", im, count);
    if (vipsTool.isEmpty())
        std::printf("libvips: skipped, the vips tool is not installed (Debian package libvips-tools)\n");
    else
        printRow("libvips (shrink-on-load)", vips, count);
    if (!thumbTool.isEmpty())
        printRow("libvips thumbnail only", thumb, count);
    std::printf("wall ratio ImageMagick/ours %.2f", im.wallMs / ours.wallMs);
    if (!vipsTool.isEmpty())
        std::printf(", libvips/ours %.2f; peak memory ours/libvips %.2f", vips.wallMs / ours.wallMs,
                    double(ours.peakKb) / double(qMax(1L, vips.peakKb)));
    if (!thumbTool.isEmpty())
        std::printf(", libvips thumbnail only/ours %.2f", thumb.wallMs / ours.wallMs);
    std::printf("\n\n");
    }

    // The memory-bound batch: thirty photos scaled by 3 (12000 x 9000 each).
    const QStringList thirty = inputs.mid(0, qMin(30, int(inputs.size())));
    PipelineSettings big;
    big.scaleMode = ScaleMode::Ratio;
    big.scaleRatio = QStringLiteral("3");
    const Figures bounded = runOurs(thirty, big, dir.filePath("big"), DefaultBatchMemoryBudget());
    for (const QFileInfo &f : QDir(dir.filePath("big")).entryInfoList(QDir::Files))
        QFile::remove(f.absoluteFilePath());
    const Figures unbounded = runOurs(thirty, big, dir.filePath("big"), qint64(1) << 50);
    std::printf("scale x3 over %d photos (budget %lld MB):\n", int(thirty.size()),
                DefaultBatchMemoryBudget() >> 20);
    printRow("  within the budget", bounded, int(thirty.size()));
    printRow("  no budget (every thread)", unbounded, int(thirty.size()));
    std::printf("load average after: %s\n", qPrintable(loadText()));
    return 0;
}
