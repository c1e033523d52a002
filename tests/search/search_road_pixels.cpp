/*
 * Measures how far a shown picture lies from a decoded frame, one total per colour, and gives up
 * after the row that takes them past a bound. A caller looking for the nearest of several frames
 * can pass its best total so far, so poor candidates end early.
 */
#include "tests/search/search_road_pixels.h"

namespace vexor::search_test {

bool searchChannelSums(const uint32_t* rows, size_t stride, const uint8_t* bgr, int width, int height, int bgrWidth,
                       double above, std::array<uint64_t, 3>& sums)
{
    sums = {0, 0, 0};
    for (int y = 0; y < height; ++y) {
        const uint32_t* shown = rows + static_cast<size_t>(y) * stride;
        const uint8_t* frame = bgr + static_cast<size_t>(y) * static_cast<size_t>(bgrWidth) * 3;
        // A row's sums in 32 bits (a row of 16 million pixels at most), which the compiler vectorizes.
        uint32_t blue = 0;
        uint32_t green = 0;
        uint32_t red = 0;
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = shown[x];
            const int b = static_cast<int>(pixel & 0xFF);
            const int g = static_cast<int>((pixel >> 8) & 0xFF);
            const int r = static_cast<int>((pixel >> 16) & 0xFF);
            const uint8_t* at = frame + static_cast<size_t>(x) * 3;
            blue += static_cast<uint32_t>(b > at[0] ? b - at[0] : at[0] - b);
            green += static_cast<uint32_t>(g > at[1] ? g - at[1] : at[1] - g);
            red += static_cast<uint32_t>(r > at[2] ? r - at[2] : at[2] - r);
        }
        sums[0] += blue;
        sums[1] += green;
        sums[2] += red;
        // Tested once a row, so the inner loop stays free of branches out. A total equal to the
        // bound goes on; on false the sums cover the rows up to this one.
        if (static_cast<double>(sums[0] + sums[1] + sums[2]) > above) {
            return false;
        }
    }
    return true;
}

}  // namespace vexor::search_test
