#pragma once
// The libvips side of bench_imaging, through libvips' C API. Kept apart from
// the Qt code: libvips' GLib headers and Qt's keywords do not mix in one file.
#include <string>
#include <vector>

namespace bench {

struct VipsRun {
    int failures = 0;
    int markWidth = 0;  // the text mask libvips drew
    int markHeight = 0;
    std::string error;  // set when libvips could not start
};

// Starts libvips once for the process; false when it cannot.
bool StartLibvips(const char *argv0);

// Each input: JPEG loaded shrunk by 2 while decoding, turned 90 degrees
// clockwise, the text in red laid over bottom right with the given margins,
// written to outDir as JPEG quality 85 and synced to disk (as our batch's
// atomic writes are). photosAtOnce photos are made at the
// same time, each by threadsPerPhoto libvips worker threads. The text mask
// is drawn once, before the first photo, from the font description
// ("family style size") at 96 dpi. wallMs and cpuMs get the time and the
// process's CPU time from the first photo to the last file written.
VipsRun RunLibvips(const std::vector<std::string> &inputs, const std::string &outDir, const std::string &text,
                   const std::string &font, int rightMargin, int bottomMargin, int photosAtOnce,
                   int threadsPerPhoto, double *wallMs, double *cpuMs);

} // namespace bench
