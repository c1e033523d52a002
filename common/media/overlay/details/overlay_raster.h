// Raster steps shared by the overlay objects and the analytics-setup painter: the integer colour blend,
// the line stepping, the non-zero winding test and the truncation of computed coordinates. Header-only so that the per-pixel calls inline.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace vms_common::graphics::details {

// The angle steps of the analytics shapes.
constexpr double kOverlayPi = 3.14159265358979323846;

// Truncated toward zero within the 32-bit range (saturating at its ends); NaN gives 0.
inline int32_t truncateToInt32(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<int32_t>(std::trunc(std::clamp(value, double(INT32_MIN), double(INT32_MAX))));
}

// c - (c - p) * t / 100, truncated toward zero, low 8 bits kept. Computed in 64 bits so that a
// transparency far outside 0..100 cannot overflow; inside that range the result is the 32-bit one.
inline uint8_t blendByte(uint8_t colour, uint8_t pixel, int32_t transparency)
{
    const int64_t c = colour;
    return static_cast<uint8_t>(c - (c - int64_t(pixel)) * transparency / 100);
}

inline void blendPixelBytes(uint8_t* p, const uint8_t colour[3], int32_t transparency)
{
    p[0] = blendByte(colour[0], p[0], transparency);
    p[1] = blendByte(colour[1], p[1], transparency);
    p[2] = blendByte(colour[2], p[2], transparency);
}

// Steps a line from (x1, y1) to (x2, y2) and calls plot(x, y) for every position, in order. Positions
// are computed as the overlay line rule has them (float step, double sum, truncation toward zero), but
// steps whose position lies certainly outside the window [-1, width] x [-1, height] (the pixel and the
// cross brush around it) are not visited, so a line with far-away ends costs only its visible part.
template <typename Plot>
void stepOverlayLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t width, int64_t height, Plot&& plot)
{
    const int64_t dx = x2 - x1;
    const int64_t dy = y2 - y1;
    if (dx == 0) {
        if (x1 < -1 || x1 > width) {
            return;
        }
        const int64_t from = std::max<int64_t>(std::min(y1, y2), -1);
        const int64_t to = std::min<int64_t>(std::min(y1, y2) + std::llabs(dy), height);
        for (int64_t y = from; y <= to; ++y) {
            plot(x1, y);
        }
        return;
    }
    if (dy == 0) {
        if (y1 < -1 || y1 > height) {
            return;
        }
        const int64_t from = std::max<int64_t>(std::min(x1, x2), -1);
        const int64_t to = std::min<int64_t>(std::min(x1, x2) + std::llabs(dx), width);
        for (int64_t x = from; x <= to; ++x) {
            plot(x, y1);
        }
        return;
    }
    const bool xMajor = std::llabs(dx) > std::llabs(dy);
    const int64_t steps = xMajor ? std::llabs(dx) : std::llabs(dy);
    const float m = static_cast<float>(steps);
    const float fdx = static_cast<float>(dx);
    const float fdy = static_cast<float>(dy);
    // The major coordinate moves monotonically; find the steps that can reach the window. The margin
    // covers the float rounding of the step, which grows with the size of the numbers.
    const int64_t start = xMajor ? x1 : y1;
    const int64_t delta = xMajor ? dx : dy;
    const int64_t limit = xMajor ? width : height;
    const double slack = (double(std::llabs(delta)) + double(std::llabs(start)) + double(limit)) * 1e-6 + 4.0;
    const double ka = (-2.0 - slack - (double(start) + 0.5)) * double(steps) / double(delta);
    const double kb = (double(limit) + 1.0 + slack - (double(start) + 0.5)) * double(steps) / double(delta);
    const double lo = std::floor(std::min(ka, kb)) - 2.0;
    const double hi = std::ceil(std::max(ka, kb)) + 2.0;
    if (hi < 0.0 || lo > double(steps)) {
        return;
    }
    const int64_t kFrom = lo < 0.0 ? 0 : static_cast<int64_t>(lo);
    const int64_t kTo = hi > double(steps) ? steps : static_cast<int64_t>(hi);
    const double bx = double(x1) + 0.5;
    const double by = double(y1) + 0.5;
    for (int64_t k = kFrom; k <= kTo; ++k) {
        const float i = static_cast<float>(k);
        const float qx = fdx * i / m;
        const float qy = fdy * i / m;
        plot(static_cast<int64_t>(std::trunc(bx + double(qx))), static_cast<int64_t>(std::trunc(by + double(qy))));
    }
}

// Quadrant of a point relative to (px, py): 1 right-above, 2 right-below, 3 left-below, 4 left-above;
// x = px counts as right, y = py as below.
inline int windingQuadrant(int64_t x, int64_t y, int64_t px, int64_t py)
{
    if (x >= px) {
        return y < py ? 1 : 2;
    }
    return y >= py ? 3 : 4;
}

// Non-zero winding test over count points reached through at(i) (an object with .x and .y). Counts
// quarter turns in integers (the float sum of 0.25 steps is exact, so the answers are the same); the
// cross product of a diagonal step runs in 128 bits so that far-away points cannot overflow it.
template <typename At>
bool windingContains(size_t count, At&& at, int64_t px, int64_t py)
{
    if (count == 0) {
        return false;
    }
    int64_t quarters = 0;
    int64_t x0 = at(0).x;
    int64_t y0 = at(0).y;
    int q = windingQuadrant(x0, y0, px, py);
    for (size_t i = 1; i <= count; ++i) {
        const auto& p = at(i % count);
        const int64_t x1 = p.x;
        const int64_t y1 = p.y;
        const int q1 = windingQuadrant(x1, y1, px, py);
        if (q1 != q) {
            if (q1 == q % 4 + 1) {
                ++quarters;
            } else if (q == q1 % 4 + 1) {
                --quarters;
            } else if (static_cast<__int128>(py - y0) * (x0 - x1) < static_cast<__int128>(px - x0) * (y0 - y1)) {
                quarters += 2;
            } else {
                quarters -= 2;
            }
        }
        q = q1;
        x0 = x1;
        y0 = y1;
    }
    return quarters != 0;
}

}  // namespace vms_common::graphics::details
