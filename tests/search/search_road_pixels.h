// The pixel arithmetic of the search road's comparisons, built optimized even where the rest of the test code
// is not: a panel's grab is compared with each of a clip's frames at every try until its picture arrives,
// which unoptimized was most of the road's CPU time.
//
//   std::array<uint64_t, 3> sums{};
//   if (searchChannelSums(words, stride, bgr, width, height, bgrWidth, bound, sums)) { ...sums / count... }
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vexor::search_test {

// Per channel (blue, green, red), the sums of absolute differences between `height` rows of `width` 32-bit
// pixels (0xAARRGGBB words as QImage keeps them; `rows` points at the first, `stride` words from one row to
// the next) and a tight BGR24 picture of `bgrWidth` pixels a row whose top left lies at the first pixel.
// Counted a row at a time: once the three sums together pass `above`, the rest is not counted and the result
// is false.
bool searchChannelSums(const uint32_t* rows, size_t stride, const uint8_t* bgr, int width, int height, int bgrWidth,
                       double above, std::array<uint64_t, 3>& sums);

}  // namespace vexor::search_test
