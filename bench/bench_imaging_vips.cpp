/*
 * Runs the libvips half of the imaging benchmark. The text mask and a red image of the same size
 * are made once, then a pool of threads shares an atomic counter and each thread works through
 * photos with makeOne. makeOne chains load, rotate, crop, blend, insert, save and sync, stops at
 * the first libvips failure and releases every image it made. StartLibvips must have run before
 * RunLibvips calls into libvips.
 */
#include "bench/bench_imaging_vips.h"

#include <vips/vips.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace bench {

namespace {

// One photo: load shrunk, turn, lay the red text over the corner, save.
bool makeOne(const std::string &in, const std::string &out, VipsImage *mask, VipsImage *ink, int right, int bottom)
{
    VipsImage *loaded = nullptr, *turned = nullptr, *under = nullptr, *marked = nullptr, *result = nullptr;
    // Any failure leaves the rest unmade and the images unreferenced.
    bool ok = vips_jpegload(in.c_str(), &loaded, "shrink", 2, nullptr) == 0;
    if (ok)
        ok = vips_rot(loaded, &turned, VIPS_ANGLE_D90, nullptr) == 0;
    // Places the mask so its right edge is `right` pixels from the turned image's edge; for
    // example, width 2000, mask 300 and right 20 give x 1680.
    const int x = ok ? vips_image_get_width(turned) - mask->Xsize - right : 0;
    const int y = ok ? vips_image_get_height(turned) - mask->Ysize - bottom : 0;
    if (ok)
        ok = vips_crop(turned, &under, x, y, mask->Xsize, mask->Ysize, nullptr) == 0;
    if (ok)
        ok = vips_ifthenelse(mask, ink, under, &marked, "blend", TRUE, nullptr) == 0;
    if (ok)
        ok = vips_insert(turned, marked, &result, x, y, nullptr) == 0;
    if (ok)
        ok = vips_jpegsave(result, out.c_str(), "Q", 85, nullptr) == 0;
    // Our batch's writes reach the disk before the next picture's (a
    // temporary file, synced, then renamed): the file is synced here too.
    if (ok) {
        const int fd = open(out.c_str(), O_RDONLY);
        ok = fd >= 0 && fdatasync(fd) == 0;
        if (fd >= 0)
            close(fd);
    }
    // A null entry is an output that was never made, because an earlier step failed; each image
    // that was made is unreferenced once.
    for (VipsImage *i : {loaded, turned, under, marked, result})
        if (i)
            g_object_unref(i);
    if (!ok)
        vips_error_clear();
    return ok;
}

double processCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // rusage splits seconds from microseconds, so 1 s plus 250000 µs of user time gives 1250 ms.
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

std::string baseName(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool StartLibvips(const char *argv0)
{
    if (VIPS_INIT(argv0) != 0)
        return false;
    // Every photo is a different file: the operation cache only holds memory.
    vips_cache_set_max(0);
    return true;
}

VipsRun RunLibvips(const std::vector<std::string> &inputs, const std::string &outDir, const std::string &text,
                   const std::string &font, int rightMargin, int bottomMargin, int photosAtOnce,
                   int threadsPerPhoto, double *wallMs, double *cpuMs)
{
    VipsRun run;
    vips_concurrency_set(threadsPerPhoto);
    VipsImage *mask = nullptr, *ink = nullptr;
    if (vips_text(&mask, text.c_str(), "font", font.c_str(), "dpi", 96, nullptr) != 0) {
        run.error = vips_error_buffer();
        vips_error_clear();
        return run;
    }
    const double red[3] = {255, 0, 0};
    // A constant three-band image of pure red, with the mask's width and height.
    ink = vips_image_new_from_image(mask, red, 3);
    run.markWidth = mask->Xsize;
    run.markHeight = mask->Ysize;

    const double cpu0 = processCpuMs();
    const auto start = std::chrono::steady_clock::now();
    std::atomic<int> next{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < photosAtOnce; ++t) {
        workers.emplace_back([&] {
            // next++ gives each index to exactly one worker, and a worker stops once the counter
            // passes the number of inputs.
            for (int i = next++; i < int(inputs.size()); i = next++)
                if (!makeOne(inputs[i], outDir + "/" + baseName(inputs[i]), mask, ink, rightMargin, bottomMargin))
                    ++failures;
            // Frees libvips' per-thread state before the thread ends.
            vips_thread_shutdown();
        });
    }
    for (std::thread &w : workers)
        w.join();
    *wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    *cpuMs = processCpuMs() - cpu0;
    run.failures = failures;
    g_object_unref(ink);
    g_object_unref(mask);
    return run;
}

} // namespace bench
