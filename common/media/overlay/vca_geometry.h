// Geometry of the analytics-setup shapes: distances, projections and intersections the drawing
// controllers use to find what the mouse is on, and the headings of the direction arrows.
//
// Headings are degrees in picture coordinates (y grows downwards): 0 points up, 90 right, 180 down,
// 270 left. Computations run in double; results given as integer points are truncated toward zero and
// kept within 32 bits.
#pragma once

#include "common/media/overlay/overlay_point2d.h"

#include <cstdint>
#include <vector>

namespace vms_common::graphics::vca {

using IntPoint = vms_common::math::Point2D<int>;
using RealPoint = vms_common::math::Point2D<double>;

double distance(int32_t ax, int32_t ay, int32_t bx, int32_t by);
// Distance from p to the segment a-b (to a when the segment has no length).
double distanceToSegment(int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx, int32_t by);
// The point of the line through a and b nearest to p; a when a and b coincide.
IntPoint projectOntoLine(int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx, int32_t by);
// Intersection of the lines p1-p2 and p3-p4; false for parallel lines (out unchanged).
bool lineIntersection(const IntPoint& p1, const IntPoint& p2, const IntPoint& p3, const IntPoint& p4, IntPoint& out);
// Index of the first point closer than radius to (x, y), else -1.
int32_t vertexAt(const std::vector<IntPoint>& points, int32_t x, int32_t y, double radius);
// Index i of the first edge (point i to point i + 1, and the closing edge when closed) closer than
// tolerance to (x, y), else -1.
int32_t edgeAt(const std::vector<IntPoint>& points, int32_t x, int32_t y, bool closed, double tolerance);
// Non-zero winding test (as the overlay polygon's); false for no points.
bool pointInPolygon(const std::vector<IntPoint>& points, int32_t x, int32_t y);
// Heading of the direction (dx, dy); NaN for (0, 0).
double heading(double dx, double dy);
// origin + length x (sin a, -cos a); the angle is brought into range once (above 360: its remainder
// after division by 360; below 0: plus 360).
RealPoint pointAtHeading(const RealPoint& origin, double angle, double length);

}  // namespace vms_common::graphics::vca
