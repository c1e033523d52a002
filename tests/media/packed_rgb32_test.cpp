#include "common/media/bitmap/packed_rgb32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using vms_common::graphics::bgr24ToRgb32;

namespace {

// Every pixel differs from its neighbours in all three channels, so a swapped channel, a pixel taken from
// the wrong place or a row read at the wrong stride shows.
uint8_t rgb32Channel(int x, int y, int channel)
{
    return static_cast<uint8_t>(x * (3 + channel * 4) + y * (1 + channel * 6) + channel * 85);
}

}  // namespace

// The vectorised steps take 16 pixels at a time and the rest one by one: widths around those steps, rows
// packed tight (the last row ends where the memory does, so a read past it shows under the address
// sanitizer) or padded on either side.
TEST(PackedRgb32, Bgr24ToRgb32IsExactForAnyWidthAndStride)
{
    struct Case {
        int width;
        int height;
        int srcPadding;  // bytes after each source row
        int dstPadding;  // bytes after each destination row
    };
    const Case cases[] = {{1, 1, 0, 0},  {15, 3, 0, 0},  {16, 3, 0, 0},  {17, 3, 1, 0},   {31, 2, 0, 8},
                          {32, 2, 0, 0}, {33, 2, 3, 12}, {321, 5, 1, 4}, {1920, 4, 0, 0}, {637, 3, 13, 60}};
    for (const Case& c : cases) {
        const int srcStride = c.width * 3 + c.srcPadding;
        std::vector<uint8_t> source(static_cast<size_t>(srcStride) * c.height);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                for (int channel = 0; channel < 3; ++channel) {
                    source[static_cast<size_t>(y) * srcStride + x * 3 + channel] = rgb32Channel(x, y, channel);
                }
            }
        }
        const int dstStride = c.width * 4 + c.dstPadding;
        std::vector<uint8_t> target(static_cast<size_t>(dstStride) * c.height, 0x5A);
        bgr24ToRgb32(source.data(), srcStride, c.width, c.height, target.data(), dstStride);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                uint32_t value = 0;
                std::memcpy(&value, target.data() + static_cast<size_t>(y) * dstStride + x * 4, 4);
                const uint32_t expected = 0xFF000000u | (uint32_t(rgb32Channel(x, y, 2)) << 16) |
                                          (uint32_t(rgb32Channel(x, y, 1)) << 8) | rgb32Channel(x, y, 0);
                wrong += value != expected ? 1 : 0;
            }
            // The padding after a row is not written.
            for (int i = c.width * 4; i < dstStride; ++i) {
                wrong += target[static_cast<size_t>(y) * dstStride + i] != 0x5A ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0) << c.width << " x " << c.height << ", padding " << c.srcPadding << " / " << c.dstPadding;
    }
}

TEST(PackedRgb32, EmptyArgumentsWriteNothing)
{
    const std::vector<uint8_t> source(8 * 8 * 3, 0x11);
    std::vector<uint8_t> target(8 * 8 * 4, 0x5A);
    bgr24ToRgb32(source.data(), 24, 8, 0, target.data(), 32);
    bgr24ToRgb32(source.data(), 24, 0, 8, target.data(), 32);
    bgr24ToRgb32(source.data(), 24, -8, 8, target.data(), 32);
    bgr24ToRgb32(nullptr, 24, 8, 8, target.data(), 32);
    bgr24ToRgb32(source.data(), 24, 8, 8, nullptr, 32);
    EXPECT_EQ(target, std::vector<uint8_t>(8 * 8 * 4, 0x5A));
}
