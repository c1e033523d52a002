// vms_common::math::Point2D: a plain pair of coordinates, x then y, used by the overlay shapes and the
// painters for the corners of polygons and the ends of lines.
//
//   std::vector<vms_common::math::Point2D<int>> corners{{0, 0}, {10, 0}, {10, 10}};
#pragma once

namespace vms_common::math {

template <typename T>
struct Point2D {
    T x{};
    T y{};

    Point2D() = default;
    Point2D(T px, T py) : x(px), y(py) {}

    friend bool operator==(const Point2D& a, const Point2D& b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(const Point2D& a, const Point2D& b) { return !(a == b); }
};

}  // namespace vms_common::math
