#pragma once
// The picture the tests' helper window (mosvel-colourwindow) shows: a colour
// for every pixel of its inside, so that a picture taken of it shows any
// pixel out of place, doubled or left out.
#include <cstdint>

namespace testing {

// 0x00RRGGBB of the pixel (x, y) of the helper window's inside.
inline uint32_t patternPixel(int x, int y)
{
    const uint32_t r = uint32_t(x * 7) & 0xff;
    const uint32_t g = uint32_t(y * 11) & 0xff;
    const uint32_t b = uint32_t(x / 37 * 29 + y / 41 * 53 + 40) & 0xff;
    return (r << 16) | (g << 8) | b;
}

} // namespace testing
