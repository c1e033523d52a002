#include "common/marshalling/geometry/geometry_rect_vector.h"

#include <cmath>

namespace vms_common::math {

void RectFloat::rotate(float angle)
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float w = x2 - x1;
    const float h = y2 - y1;
    x2 = x1 + (w * c - h * s);
    y2 = y1 + (w * s + h * c);
}

bool segmentsIntersect(const RectFloat& first, const RectFloat& second)
{
    const double x1 = first.x1;
    const double y1 = first.y1;
    const double x2 = first.x2;
    const double y2 = first.y2;
    const double x3 = second.x1;
    const double y3 = second.y1;
    const double x4 = second.x2;
    const double y4 = second.y2;
    const double d = (y4 - y3) * (x2 - x1) - (x4 - x3) * (y2 - y1);
    if (d == 0) {
        return false;
    }
    // Comparisons with NaN are false, so a NaN anywhere answers false.
    const double ua = ((x4 - x3) * (y1 - y3) - (y4 - y3) * (x1 - x3)) / d;
    if (!(0 <= ua && ua <= 1)) {
        return false;
    }
    const double ub = ((x2 - x1) * (y1 - y3) - (y2 - y1) * (x1 - x3)) / d;
    return 0 <= ub && ub <= 1;
}

bool RectFloat::intersectsBorder(const RectFloat& g, const RectFloat& r)
{
    return segmentsIntersect(g, RectFloat(r.x1, r.y1, r.x2, r.y1)) ||
           segmentsIntersect(g, RectFloat(r.x2, r.y1, r.x2, r.y2)) ||
           segmentsIntersect(g, RectFloat(r.x2, r.y2, r.x1, r.y2)) ||
           segmentsIntersect(g, RectFloat(r.x1, r.y2, r.x1, r.y1));
}

void Vector3Float::rotateX(float angle)
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float ny = y * c - z * s;
    const float nz = y * s + z * c;
    y = ny;
    z = nz;
}

void Vector3Float::rotateY(float angle)
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float nx = x * c + z * s;
    const float nz = z * c - x * s;
    x = nx;
    z = nz;
}

void Vector3Float::rotateZ(float angle)
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float nx = x * c - y * s;
    const float ny = x * s + y * c;
    x = nx;
    y = ny;
}

}  // namespace vms_common::math
