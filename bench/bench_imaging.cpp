// The same batch three ways, on the same cores: our engine (the batch's
// queue on every thread), libvips through its C API and ImageMagick's
// convert. N photos of 4000 x 3000, each loaded at half size while the JPEG
// is decoded, turned 90 degrees clockwise, a red text watermark bottom
// right, written as JPEG quality 85. Ours and libvips make as many photos at
// once as we have threads, one thread each (libvips is also run one photo at
// a time on all the threads, its own way of working); ImageMagick runs as
// many one-thread processes at once, told the size to decode at. Each side
// runs in a fresh process, the sides take turns, and the rounds are repeated:
// the bench prints every round with the machine's load and the medians (wall
// time, CPU time, peak memory, output size). Then the memory-bound batch:
// thirty of the photos scaled by 3 with and without the batch's memory
// budget. Last, the 16-bit batch: 24 PNGs of 6000 x 4000 at 16 bits a
// channel (which Qt decodes at 8 bytes a pixel) turned a quarter within the
// default budget, its peak memory beside the budget and each picture's
// estimate.
//   bench_imaging [photos (50)] [rounds (3)] [x3 | nox3 | x16]
// x3 runs only the memory-bound batch, nox3 leaves it out, x16 runs only
// the 16-bit batch.
#include "imaging/batch.h"
#include "common/dib.h"
#include "imaging/engine.h"
#include "imaging/tests/photos.h"
#ifdef MOSVEL_BENCH_LIBVIPS
#include "bench/bench_imaging_vips.h"
#endif

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>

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

// The photos in a folder (the 16-bit pictures with "*.png"), in name order.
QStringList photosIn(const QString &dir, const QString &pattern = QStringLiteral("*.jpg"))
{
    QStringList list;
    for (const QFileInfo &f : QDir(dir).entryInfoList({pattern}, QDir::Files, QDir::Name))
        list << f.absoluteFilePath();
    return list;
}

void emptyFolder(const QString &dir)
{
    for (const QFileInfo &f : QDir(dir).entryInfoList(QDir::Files))
        QFile::remove(f.absoluteFilePath());
}

const QString kMarkText = QStringLiteral("Mosvel 水印");
const char *const kMarkFont = "WenQuanYi Micro Hei Bold 32"; // the same font for libvips' text
const QString kMarkFile = QStringLiteral("WM_Word.bmp");

// What every side does to a photo, as our settings; the mark is the bitmap
// the imaging window builds.
PipelineSettings mainSettings(const QString &markPath)
{
    PipelineSettings settings;
    settings.rotateStep = true;
    settings.turn = Turn::Clockwise90;
    settings.scaleStep = true;
    settings.scaleMode = ScaleMode::Ratio;
    settings.scaleRatio = QStringLiteral("50%");
    settings.textMark = QImage(markPath);
    settings.textMarkPlace.transparency = 0;
    return settings;
}

// The memory-bound batch: scaled by 3 (12000 x 9000 each).
PipelineSettings bigSettings()
{
    PipelineSettings big;
    big.scaleMode = ScaleMode::Ratio;
    big.scaleRatio = QStringLiteral("3");
    return big;
}

// The 16-bit batch: each picture turned a quarter clockwise, nothing else.
PipelineSettings turnSettings()
{
    PipelineSettings turn;
    turn.scaleStep = false;
    turn.rotateStep = true;
    turn.turn = Turn::Clockwise90;
    return turn;
}

// Our batch: the queue the window uses, the files put in place in list order.
Figures runOurs(const QStringList &inputs, const PipelineSettings &settings, const QString &outDir, qint64 budget)
{
    Figures r;
    const double cpu0 = selfCpuMs();
    QElapsedTimer t;
    t.start();
    BatchQueue queue(inputs, outDir + '/', settings, false, 85, budget);
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const BatchOutcome o = queue.takeNext();
        if (!o.written || !o.file->commit())
            ++r.failures;
    }
    r.wallMs = t.elapsed();
    r.cpuMs = selfCpuMs() - cpu0;
    return r;
}

// One side in this process, started by the bench as a child of its own:
//   --side <ours|libvips|libvips-wide|x3-budget|x3-unbounded|x16> <in> <out>
// prints "figures <wall ms> <CPU ms> <peak KB> <failures>".
int runSide(int argc, char **argv)
{
    if (argc < 5)
        return 2;
    const QByteArray side = argv[2];
    const QString in = QString::fromLocal8Bit(argv[3]);
    const QString out = QString::fromLocal8Bit(argv[4]);
    const QStringList inputs = photosIn(in);
    const int threads = QThread::idealThreadCount();
    Figures f;
    if (side == "ours") {
        QCoreApplication app(argc, argv);
        f = runOurs(inputs, mainSettings(QDir(in).filePath(kMarkFile)), out, DefaultBatchMemoryBudget());
    } else if (side == "x3-budget" || side == "x3-unbounded") {
        QCoreApplication app(argc, argv);
        f = runOurs(inputs.mid(0, 30), bigSettings(), out,
                    side == "x3-budget" ? DefaultBatchMemoryBudget() : qint64(1) << 50);
    } else if (side == "x16") {
        QCoreApplication app(argc, argv);
        f = runOurs(photosIn(in, QStringLiteral("*.png")), turnSettings(), out, DefaultBatchMemoryBudget());
    } else if (side == "libvips" || side == "libvips-wide") {
#ifdef MOSVEL_BENCH_LIBVIPS
        if (!bench::StartLibvips(argv[0]))
            return 3;
        std::vector<std::string> files;
        for (const QString &p : inputs)
            files.push_back(p.toStdString());
        const bool wide = side == "libvips-wide";
        const bench::VipsRun run = bench::RunLibvips(files, out.toStdString(), kMarkText.toStdString(), kMarkFont,
                                                     18, 18, wide ? 1 : threads, wide ? threads : 1, &f.wallMs,
                                                     &f.cpuMs);
        if (!run.error.empty()) {
            std::fprintf(stderr, "libvips: %s\n", run.error.c_str());
            return 3;
        }
        f.failures = run.failures;
        std::printf("mark %d %d\n", run.markWidth, run.markHeight);
#else
        return 3;
#endif
    } else {
        return 2;
    }
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("figures %.0f %.0f %ld %d\n", f.wallMs, f.cpuMs, long(u.ru_maxrss), f.failures);
    return 0;
}

// Runs one side in a fresh process and reads its figures; the output folder
// is measured and emptied.
Figures runChild(const QString &side, const QString &in, const QString &out, QSize *mark = nullptr)
{
    Figures f;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--side"), side, in, out});
    p.waitForFinished(-1);
    f.failures = -1;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        if (w.value(0) == "figures" && w.size() >= 5) {
            f.wallMs = w.at(1).toDouble();
            f.cpuMs = w.at(2).toDouble();
            f.peakKb = w.at(3).toLong();
            f.failures = w.at(4).toInt();
        } else if (w.value(0) == "mark" && w.size() >= 3 && mark) {
            *mark = QSize(w.at(1).toInt(), w.at(2).toInt());
        }
    }
    f.outputBytes = folderBytes(out);
    emptyFolder(out);
    return f;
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
    emptyFolder(outDir);
    return r;
}

void printRow(const QString &name, const Figures &f, int count)
{
    std::printf("  %-34s wall %7.0f ms (%4.0f ms/photo)  CPU %7.0f ms  peak %5ld MB  output %6.1f MB%s\n",
                qPrintable(name), f.wallMs, f.wallMs / count, f.cpuMs, f.peakKb / 1024,
                f.outputBytes / 1048576.0, f.failures ? "  (some failed)" : "");
    std::fflush(stdout);
}

QString loadText()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(' ', 0, 2) : QString();
}

double median(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v.at(v.size() / 2) : (v.at(v.size() / 2 - 1) + v.at(v.size() / 2)) / 2;
}

Figures medians(const QList<Figures> &runs)
{
    QList<double> wall, cpu, peak, bytes;
    Figures m;
    for (const Figures &f : runs) {
        wall << f.wallMs;
        cpu << f.cpuMs;
        peak << double(f.peakKb);
        bytes << double(f.outputBytes);
        m.failures += f.failures;
    }
    m.wallMs = median(wall);
    m.cpuMs = median(cpu);
    m.peakKb = long(median(peak));
    m.outputBytes = qint64(median(bytes));
    return m;
}

} // namespace

// The 16-bit batch in a fresh process: its peak memory against the budget.
void runSixteenBitBatch()
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("in16"));
    QDir().mkpath(dir.filePath("out16"));
    const int count = 24;
    const QSize size(6000, 4000);
    const QString first = dir.filePath("in16/d01.png");
    if (!testphotos::writePng16(first, size.width(), size.height(), false)) {
        std::printf("16-bit batch: the picture could not be written\n");
        return;
    }
    for (int i = 2; i <= count; ++i)
        QFile::copy(first, dir.filePath(QStringLiteral("in16/d%1.png").arg(i, 2, 10, QLatin1Char('0'))));
    const qint64 budget = DefaultBatchMemoryBudget();
    const qint64 estimate = EstimatePictureMemory(first, turnSettings());
    std::printf("turn %d PNGs of %dx%d at 16 bits a channel (budget %lld MB, each counted at %lld MB), load average "
                "%s:\n",
                count, size.width(), size.height(), budget >> 20, estimate >> 20, qPrintable(loadText()));
    const Figures f = runChild(QStringLiteral("x16"), dir.filePath("in16"), dir.filePath("out16"));
    printRow(QStringLiteral("within the budget"), f, count);
    std::printf("  peak memory %.2f times the budget (the process's own memory included)\n",
                double(f.peakKb) * 1024 / double(budget));
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--side") == 0)
        return runSide(argc, argv);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? qMax(1, atoi(argv[1])) : 50;
    const int rounds = argc > 2 ? qMax(1, atoi(argv[2])) : 3;
    const QByteArray which = argc > 3 ? QByteArray(argv[3]) : QByteArray();
    if (which == "x16") {
        runSixteenBitBatch();
        return 0;
    }
    const int width = 4000, height = 3000;
    const int threads = QThread::idealThreadCount();
    QTemporaryDir dir;
    for (const char *sub : {"in", "ours", "im", "vips", "big"})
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
    // The text mark as the imaging window builds it, made once for all runs.
    QFont font(QStringLiteral("WenQuanYi Micro Hei"), 32);
    font.setBold(true);
    const QString markPath = dir.filePath("in/" + kMarkFile);
    BuildTextMark(kMarkText, font, Qt::red, markPath);
    const QSize ourMark = QImage(markPath).size();
    const int outW = height / 2, outH = width / 2; // turned, then halved

    std::printf("threads: %d on %d cores; load average before: %s\n", threads, int(sysconf(_SC_NPROCESSORS_ONLN)),
                qPrintable(loadText()));

    if (which != "x3") {
        std::printf("work per photo: JPEG %dx%d -> turn 90 -> %dx%d -> red text watermark -> JPEG q85\n", width,
                    height, outW, outH);
#ifdef MOSVEL_BENCH_LIBVIPS
        const bool haveVips = true;
#else
        const bool haveVips = false;
        std::printf("libvips: skipped, the bench was built without libvips (Debian package libvips-dev)\n");
#endif
        const QString convert = QFileInfo::exists(QStringLiteral("/usr/bin/convert"))
                                    ? QStringLiteral("/usr/bin/convert")
                                    : QStandardPaths::findExecutable(QStringLiteral("convert"));
        if (convert.isEmpty())
            std::printf("ImageMagick: skipped, convert is not installed\n");
        qputenv("MAGICK_THREAD_LIMIT", "1");
        const QString fontFile = QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
        auto imCommand = [&](const QString &in) {
            return QStringList{convert, "-define", QStringLiteral("jpeg:size=%1x%2").arg(outH).arg(outW), in,
                               "-resize", QStringLiteral("%1x%2!").arg(outH).arg(outW), "-rotate", "90",
                               "-gravity", "SouthEast", "-font", fontFile, "-pointsize", "43", "-fill", "red",
                               "-annotate", "+18+18", kMarkText, "-quality", "85",
                               dir.filePath("im/" + QFileInfo(in).fileName())};
        };

        QList<Figures> ours, vips, vipsWide, im;
        QSize vipsMark;
        const QString in = dir.filePath("in");
        for (int round = 1; round <= rounds; ++round) {
            std::printf("\nround %d of %d, load average %s\n", round, rounds, qPrintable(loadText()));
            // Who goes first takes turns, so neither always meets a cooler machine.
            auto runOursNow = [&] {
                ours << runChild(QStringLiteral("ours"), in, dir.filePath("ours"));
                printRow(QStringLiteral("ours (batch queue)"), ours.last(), count);
            };
            auto runVipsNow = [&] {
                if (!haveVips)
                    return;
                vips << runChild(QStringLiteral("libvips"), in, dir.filePath("vips"), &vipsMark);
                printRow(QStringLiteral("libvips C API (%1 photos at once)").arg(threads), vips.last(), count);
                vipsWide << runChild(QStringLiteral("libvips-wide"), in, dir.filePath("vips"));
                printRow(QStringLiteral("libvips C API (1 photo, %1 threads)").arg(threads), vipsWide.last(), count);
            };
            if (round % 2) {
                runOursNow();
                runVipsNow();
            } else {
                runVipsNow();
                runOursNow();
            }
            if (!convert.isEmpty()) {
                im << runProcesses(inputs, threads, imCommand, dir.filePath("im"));
                printRow(QStringLiteral("ImageMagick (jpeg:size)"), im.last(), count);
            }
            std::printf("  load average after the round: %s\n", qPrintable(loadText()));
        }

        const Figures o = medians(ours);
        std::printf("\nmedians of %d rounds (text mark: ours %dx%d, libvips %dx%d):\n", rounds, ourMark.width(),
                    ourMark.height(), vipsMark.width(), vipsMark.height());
        printRow(QStringLiteral("ours (batch queue)"), o, count);
        if (haveVips) {
            const Figures v = medians(vips), vw = medians(vipsWide);
            printRow(QStringLiteral("libvips C API (%1 photos at once)").arg(threads), v, count);
            printRow(QStringLiteral("libvips C API (1 photo, %1 threads)").arg(threads), vw, count);
            const Figures &best = v.wallMs <= vw.wallMs ? v : vw;
            std::printf("  wall libvips (faster way)/ours %.2f, CPU libvips/ours %.2f, peak memory ours/libvips "
                        "%.2f\n",
                        best.wallMs / o.wallMs, best.cpuMs / o.cpuMs, double(o.peakKb) / double(qMax(1L, best.peakKb)));
        }
        if (!im.isEmpty()) {
            const Figures m = medians(im);
            printRow(QStringLiteral("ImageMagick (jpeg:size)"), m, count);
            std::printf("  wall ImageMagick/ours %.2f\n", m.wallMs / o.wallMs);
        }
        std::printf("\n");
    }

    if (which != "nox3") {
        // The memory-bound batch: thirty photos scaled by 3 (12000 x 9000 each).
        const QString in = dir.filePath("in");
        std::printf("scale x3 over %d photos (budget %lld MB), load average %s:\n", qMin(30, count),
                    DefaultBatchMemoryBudget() >> 20, qPrintable(loadText()));
        printRow(QStringLiteral("within the budget"), runChild(QStringLiteral("x3-budget"), in, dir.filePath("big")),
                 qMin(30, count));
        std::printf("  load average %s\n", qPrintable(loadText()));
        printRow(QStringLiteral("no budget (every thread)"),
                 runChild(QStringLiteral("x3-unbounded"), in, dir.filePath("big")), qMin(30, count));
    }
    if (which.isEmpty())
        runSixteenBitBatch();
    std::printf("load average after: %s\n", qPrintable(loadText()));
    return 0;
}
