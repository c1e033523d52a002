/*
 * Compares pictures by their mean absolute difference, either in place or over a range of shifts.
 * The first function works on raw bytes and gives up early against a bound, so a caller seeking
 * the closest frame can pass its best mean so far. The second tries every shift in range on grey
 * levels. Neither checks its pointers or sizes against the buffers.
 */
#include "tests/app_road/road_pixels.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace vexor::road {

double roadMeanDifference(const uint8_t* a, const uint8_t* b, size_t size, size_t lineBytes, double above)
{
    if (size == 0) {
        return std::numeric_limits<double>::infinity();
    }
    const double bound = above * static_cast<double>(size);
    // A line of 0 bytes would never advance the loop below.
    const size_t step = std::max<size_t>(lineBytes, 1);
    uint64_t sum = 0;
    for (size_t begin = 0; begin < size; begin += step) {
        const size_t end = std::min(size, begin + step);
        // A line's sum in 32 bits (a line of 16 million bytes at most), which the compiler vectorizes.
        uint32_t line = 0;
        for (size_t i = begin; i < end; ++i) {
            line += static_cast<uint32_t>(a[i] > b[i] ? a[i] - b[i] : b[i] - a[i]);
        }
        sum += line;
        // A sum equal to the bound goes on, so a tie with `above` returns its mean.
        if (static_cast<double>(sum) > bound) {
            return std::numeric_limits<double>::infinity();
        }
    }
    return static_cast<double>(sum) / static_cast<double>(size);
}

double roadBestShift(const int* a, const int* b, int width, int height, int rangeX, int rangeY, int& dx, int& dy)
{
    double best = 255;
    dx = 0;
    dy = 0;
    for (int shiftY = -rangeY; shiftY <= rangeY; ++shiftY) {
        for (int shiftX = -rangeX; shiftX <= rangeX; ++shiftX) {
            int64_t sum = 0;
            int64_t count = 0;
            // Keeps both rows inside: at height 10, a shift of 3 reads y from 0 to 6 against rows
            // 3 to 9, and -3 starts at y = 3.
            for (int y = std::max(0, -shiftY); y < std::min(height, height - shiftY); y += 2) {
                const int* rowA = a + static_cast<ptrdiff_t>(y) * width;
                const int* rowB = b + static_cast<ptrdiff_t>(y + shiftY) * width + shiftX;
                for (int x = std::max(0, -shiftX); x < std::min(width, width - shiftX); x += 2) {
                    sum += std::abs(rowA[x] - rowB[x]);
                    ++count;
                }
            }
            const double difference = count > 0 ? static_cast<double>(sum) / static_cast<double>(count) : 255;
            if (difference < best) {
                best = difference;
                dx = shiftX;
                dy = shiftY;
            }
        }
    }
    return best;
}

}  // namespace vexor::road
