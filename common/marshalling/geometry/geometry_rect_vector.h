// Rectangles and three-float vectors in single precision, with no checks of their own: overflow,
// division by zero and NaN propagate as float arithmetic gives them.
#pragma once

namespace vms_common::math {

// Two corners, not necessarily ordered: width and height may be negative.
struct RectFloat {
    RectFloat() = default;
    RectFloat(float x1, float y1, float x2, float y2) : x1(x1), y1(y1), x2(x2), y2(y2) {}

    float width() const { return x2 - x1; }
    float height() const { return y2 - y1; }
    // Turns the second corner about the first by angle radians (counter-clockwise with y up).
    void rotate(float angle);
    // Whether the segment from (x1, y1) to (x2, y2) of segment crosses an edge of rectangle (an end on
    // an edge counts; a segment wholly inside does not).
    static bool intersectsBorder(const RectFloat& segment, const RectFloat& rectangle);

    bool operator==(const RectFloat& other) const
    {
        return x1 == other.x1 && y1 == other.y1 && x2 == other.x2 && y2 == other.y2;
    }
    bool operator!=(const RectFloat& other) const { return !(*this == other); }

    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;
};

// Whether two segments, each from (x1, y1) to (x2, y2) of its RectFloat, meet; ends included. Parallel,
// collinear, zero-length or NaN segments never do. Computed in double precision, without tolerance.
bool segmentsIntersect(const RectFloat& first, const RectFloat& second);

struct Vector3Float {
    Vector3Float() = default;
    Vector3Float(float x, float y, float z) : x(x), y(y), z(z) {}

    void operator+=(const Vector3Float& other)
    {
        x += other.x;
        y += other.y;
        z += other.z;
    }
    Vector3Float operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vector3Float operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    // Right-handed turns by angle radians about one axis, in place.
    void rotateX(float angle);
    void rotateY(float angle);
    void rotateZ(float angle);

    float x = 0;
    float y = 0;
    float z = 0;
};

inline Vector3Float operator+(const Vector3Float& a, const Vector3Float& b)
{
    return Vector3Float(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Vector3Float operator-(const Vector3Float& a, const Vector3Float& b)
{
    return Vector3Float(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline Vector3Float operator*(const Vector3Float& v, float s)
{
    return Vector3Float(v.x * s, v.y * s, v.z * s);
}
inline Vector3Float operator*(float s, const Vector3Float& v)
{
    return v * s;
}
inline Vector3Float operator/(const Vector3Float& v, float s)
{
    return Vector3Float(v.x / s, v.y / s, v.z / s);
}

}  // namespace vms_common::math
