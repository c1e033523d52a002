// The pixel arithmetic of the roads' comparisons, built optimized even where the rest of the test code is
// not: a road compares every grabbed panel with each of a clip's 250 frames, which unoptimized took about
// half of a road's CPU time.
//
//   const double mean = roadMeanDifference(grab.data(), frame.data(), frame.size(), width * 3, best);
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexor::road {

// The mean absolute difference per byte of two pictures of `size` bytes each. Counted `lineBytes` at a
// time: once the sum passes what a mean of `above` allows, the rest is not counted and the result is
// infinity (a frame far from a part costs a few lines). Infinity for an empty picture.
double roadMeanDifference(const uint8_t* a, const uint8_t* b, size_t size, size_t lineBytes, double above);

// How far the content of one grey picture moved in another of the same size (`width` x `height` levels, row
// by row): of the shifts up to `rangeX` and `rangeY` each way, the one whose overlap, read at every second
// level of every second row, differs least; the first such in the order of rows, then columns, from the most
// negative. Returns that mean difference (255 where there is no overlap) and sets `dx`, `dy`.
double roadBestShift(const int* a, const int* b, int width, int height, int rangeX, int rangeY, int& dx, int& dy);

}  // namespace vexor::road
