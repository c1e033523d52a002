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

bool segmentsIntersect(float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2)
{
    const double dax = static_cast<double>(ax2) - ax1;
    const double day = static_cast<double>(ay2) - ay1;
    const double dbx = static_cast<double>(bx2) - bx1;
    const double dby = static_cast<double>(by2) - by1;
    const double den = dby * dax - dbx * day;
    if (den == 0 || std::isnan(den))
        return false;
    const double u = (dbx * (static_cast<double>(ay1) - by1) - dby * (static_cast<double>(ax1) - bx1)) / den;
    const double t = (dax * (static_cast<double>(ay1) - by1) - day * (static_cast<double>(ax1) - bx1)) / den;
    // Comparisons with NaN are false, so a NaN anywhere answers false.
    return u >= 0 && u <= 1 && t >= 0 && t <= 1;
}

bool RectFloat::intersectsBorder(const RectFloat& g, const RectFloat& r)
{
    return segmentsIntersect(g.x1, g.y1, g.x2, g.y2, r.x1, r.y1, r.x2, r.y1) ||
           segmentsIntersect(g.x1, g.y1, g.x2, g.y2, r.x2, r.y1, r.x2, r.y2) ||
           segmentsIntersect(g.x1, g.y1, g.x2, g.y2, r.x2, r.y2, r.x1, r.y2) ||
           segmentsIntersect(g.x1, g.y1, g.x2, g.y2, r.x1, r.y2, r.x1, r.y1);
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
