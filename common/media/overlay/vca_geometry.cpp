/*
 * Answers the hit-test and direction questions of the analytics shapes with free functions that
 * keep no state. The index searches build on distance() and distanceToSegment(), while heading()
 * and pointAtHeading() share one angle convention, so the result of the first can be fed to the
 * second. Coordinates are widened to double before they are subtracted, so 32-bit values cannot
 * overflow.
 */
#include "common/media/overlay/vca_geometry.h"

#include "common/media/overlay/details/overlay_raster.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace vms_common::graphics::vca {

namespace {

using details::kOverlayPi;
using details::truncateToInt32;

double vcaDegrees(double radians)
{
    return radians * 360.0 / (2.0 * kOverlayPi);
}

}  // namespace

double distance(int32_t ax, int32_t ay, int32_t bx, int32_t by)
{
    // The squares are summed in double: far-apart points cannot overflow them.
    const double dx = double(ax) - bx;
    const double dy = double(ay) - by;
    return std::sqrt(dx * dx + dy * dy);
}

double distanceToSegment(int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx, int32_t by)
{
    const double length = distance(ax, ay, bx, by);
    if (length == 0.0) {
        return distance(px, py, ax, ay);
    }
    const double vx = double(bx) - ax;
    const double vy = double(by) - ay;
    // Position of p's projection along the segment, 0 at a and 1 at b. For a (0,0), b (10,0) and p
    // (13,4), t is 1.3, so the distance to b counts: 5.
    const double t = ((double(px) - ax) * vx + (double(py) - ay) * vy) / (length * length);
    if (t < 0.0) {
        return distance(px, py, ax, ay);
    }
    if (t > 1.0) {
        return distance(px, py, bx, by);
    }
    const double qx = ax + t * vx;
    const double qy = ay + t * vy;
    return std::sqrt((px - qx) * (px - qx) + (py - qy) * (py - qy));
}

IntPoint projectOntoLine(int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx, int32_t by)
{
    const double vx = double(bx) - ax;
    const double vy = double(by) - ay;
    const double squared = vx * vx + vy * vy;
    if (squared == 0.0) {
        return {ax, ay};
    }
    // Not limited to 0..1 as in distanceToSegment(), so the result may lie beyond a or b.
    const double t = (vx * (double(px) - ax) + vy * (double(py) - ay)) / squared;
    return {truncateToInt32(ax + t * vx), truncateToInt32(ay + t * vy)};
}

bool lineIntersection(const IntPoint& p1, const IntPoint& p2, const IntPoint& p3, const IntPoint& p4, IntPoint& out)
{
    const double x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
    const double x3 = p3.x, y3 = p3.y, x4 = p4.x, y4 = p4.y;
    // Zero for parallel directions or a pair that coincides. For (0,0)-(10,10) and (0,10)-(10,0),
    // t = -200, e = 0 and f = -100, which gives (5, 5).
    const double t = (x1 - x2) * (y3 - y4) - (x3 - x4) * (y1 - y2);
    if (t == 0.0) {
        return false;
    }
    const double e = x1 * y2 - y1 * x2;
    const double f = x3 * y4 - y3 * x4;
    out = {truncateToInt32((e * (x3 - x4) - f * (x1 - x2)) / t), truncateToInt32((e * (y3 - y4) - f * (y1 - y2)) / t)};
    return true;
}

int32_t vertexAt(const std::vector<IntPoint>& points, int32_t x, int32_t y, double radius)
{
    for (size_t i = 0; i < points.size(); ++i) {
        if (distance(points[i].x, points[i].y, x, y) < radius) {
            return int32_t(i);
        }
    }
    return -1;
}

int32_t edgeAt(const std::vector<IntPoint>& points, int32_t x, int32_t y, bool closed, double tolerance)
{
    const size_t n = points.size();
    if (n < 2) {
        return -1;
    }
    // The closing edge has index n - 1; the modulo below leads it back to point 0.
    const size_t edges = closed ? n : n - 1;
    for (size_t i = 0; i < edges; ++i) {
        const IntPoint& a = points[i];
        const IntPoint& b = points[(i + 1) % n];
        if (distanceToSegment(x, y, a.x, a.y, b.x, b.y) < tolerance) {
            return int32_t(i);
        }
    }
    return -1;
}

// Shares its winding test with RyxPainter's polygon fill, so a hit agrees with what is painted.
bool pointInPolygon(const std::vector<IntPoint>& points, int32_t x, int32_t y)
{
    return graphics::details::windingContains(
        points.size(), [&points](size_t i) -> const IntPoint& { return points[i]; }, x, y);
}

// The signs choose the quadrant: (10, 0) gives 0 + 90 = 90, and (-10, -10) gives 45 + 270 = 315.
// Straight down relies on floating-point division by zero: atan of infinity is 90 degrees, plus 90
// makes 180.
double heading(double dx, double dy)
{
    if (dy < 0.0) {
        return dx < 0.0 ? vcaDegrees(std::atan(dy / dx)) + 270.0 : vcaDegrees(std::atan(-dx / dy));
    }
    return dx < 0.0 ? vcaDegrees(std::atan(-dx / dy)) + 180.0 : vcaDegrees(std::atan(dy / dx)) + 90.0;
}

RealPoint pointAtHeading(const RealPoint& origin, double angle, double length)
{
    // For example, 405 becomes 45 and -90 becomes 270.
    if (angle > 360.0) {
        angle = std::fmod(angle, 360.0);
    } else if (angle < 0.0) {
        angle += 360.0;
    }
    const double a = angle * kOverlayPi / 180.0;
    return {origin.x + length * std::sin(a), origin.y - length * std::cos(a)};
}

}  // namespace vms_common::graphics::vca
