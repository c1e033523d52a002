/*
 * Turns a fisheye picture into a flat view or a panorama by way of lookup tables, so that a frame
 * whose settings and sizes match the last one costs only a pixel copy. For the flat view dewarp
 * spans a plane of rays between rotated corners, computes the ray lengths, projects each ray into
 * 16-bit source coordinates and then copies. The panorama keeps a separate table of byte offsets
 * with its own cache key. The outline operations draw the source positions gathered by the last
 * dewarp that collected them, so that dewarp has to run first. Both map paths, vector and
 * reference, must keep the same projection.
 */
#include "common/media/dewarp/fisheye_dewarp_ryx.h"

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/dewarp/details/dewarp_aligned_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vms_common::fish_eye {

namespace {

constexpr float kRyxPi = 3.14159265358979323846f;
constexpr double kRyxPiD = 3.14159265358979323846;
// 256 / pi^2: with it 8t / (3 + sqrt(25 + k t^2)) approximates atan(t) closely.
constexpr float kRyxAtanTerm = 25.938223f;

// Angles arrive in degrees, while the rotations and the standard trigonometric functions take
// radians.
float ryxRadians(float degrees)
{
    return degrees * kRyxPi / 180.0f;
}

float ryxDegrees(float radians)
{
    return radians * 180.0f / kRyxPi;
}

// Rotations keep a vector's length, which is what lets dewarp reuse the ray lengths when only pan
// or tilt changes.
DewarpVector ryxRotateX(const DewarpVector& v, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}

// A positive angle turns +x towards -z: (1, 0, 0) at 90 degrees becomes (0, 0, -1), the direction
// of the lens axis.
DewarpVector ryxRotateY(const DewarpVector& v, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return {v.x * c + v.z * s, v.y, v.z * c - v.x * s};
}

// Leaves z alone, so turning a ceiling or floor view by its pan cannot move a row across the
// horizon.
DewarpVector ryxRotateZ(const DewarpVector& v, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

// The view's width on a plane at distance 1: 1.5 at zoom 0, 0.1 at zoom 100.
float ryxFieldWidth(float zoom)
{
    return (100.0f - zoom) * 1.4f / 100.0f + 0.1f;
}

// Keeps the low 16 bits, as _mm_add_epi16 and _mm_sub_epi16 do, so the scalar paths wrap like the
// vector one. 40000 becomes -25536, and dewarp draws a negative coordinate black.
int16_t ryxWrap16(int64_t value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(value)));
}

// The conversion of the vector path, one value at a time: round half to even; NaN and values beyond the
// 32-bit range give -32768 (SSE's "integer indefinite" through a saturating pack), others saturate.
int16_t ryxRoundToInt16(double value)
{
    // The limits are half a unit outside the 32-bit range because rounding comes first:
    // 2147483647.5 would round to 2147483648, which no longer fits.
    if (std::isnan(value) || value >= 2147483647.5 || value < -2147483648.5) {
        return INT16_MIN;
    }
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4; the clamp then turns 40000 into
    // 32767.
    const double rounded = std::nearbyint(value);
    return static_cast<int16_t>(std::clamp(rounded, -32768.0, 32767.0));
}

// The gate of the drawing operations: three bytes per pixel, a plane, a size above zero and rows
// at least as long as their pixels. The last test also turns away negative strides, and its
// product is taken in 64 bits so that a large width cannot overflow. The copy loops and the modulo
// by the width rely on these conditions.
bool ryxIs24Bit(const RyxBitmap& bitmap)
{
    const int format = bitmap.format();
    return (format == vms_common::graphics::BGR24 || format == vms_common::graphics::RGB24) && bitmap.plane(0) &&
           bitmap.width() > 0 && bitmap.height() > 0 && int64_t(bitmap.stride(0)) >= int64_t(bitmap.width()) * 3;
}

// trunc of a float position, far-away and NaN positions folded to a value outside every picture.
int64_t ryxTruncPosition(float value)
{
    // The comparison is negated so that NaN, for which every ordered comparison is false, takes
    // this branch too.
    if (!(std::fabs(value) < 1.0e9f)) {
        return -1;
    }
    // Truncation goes towards zero, so -0.5 becomes 0 and still reads the first column or row,
    // while -1.0 falls outside.
    return static_cast<int64_t>(std::trunc(value));
}

}  // namespace

// The tables are only created here; dewarp gives them their size once it knows the target.
FisheyeDewarpRyx::FisheyeDewarpRyx()
    : rayLength_(std::make_unique<details::DewarpAlignedTable<float>>()),
      columnX_(std::make_unique<details::DewarpAlignedTable<float>>()),
      columnY_(std::make_unique<details::DewarpAlignedTable<float>>()),
      columnZ_(std::make_unique<details::DewarpAlignedTable<float>>()),
      mapX_(std::make_unique<details::DewarpAlignedTable<int16_t>>()),
      mapY_(std::make_unique<details::DewarpAlignedTable<int16_t>>())
{
}

// Defaulted here, where DewarpAlignedTable is a complete type, as unique_ptr needs for deleting
// it.
FisheyeDewarpRyx::~FisheyeDewarpRyx() = default;

// Gives null for a row outside the current maps. After a failed allocation mapHeight_ is 0, so
// every row is then refused.
const int16_t* FisheyeDewarpRyx::mapXRow(int row) const
{
    return row >= 0 && row < mapHeight_ ? mapX_->row(row) : nullptr;
}

const int16_t* FisheyeDewarpRyx::mapYRow(int row) const
{
    return row >= 0 && row < mapHeight_ ? mapY_->row(row) : nullptr;
}

// Checked against the table's own row count rather than mapHeight_, which dewarp resets separately
// when an allocation fails.
const float* FisheyeDewarpRyx::rayLengthRow(int row) const
{
    return row >= 0 && row < rayLength_->rows() ? rayLength_->row(row) : nullptr;
}

// A ceiling or floor view may turn full circle. A wall view is held back by half its opening angle
// so that its edge stops at 90 degrees from the lens axis: at zoom 0 the width is 1.5, atan(0.75)
// is 36.87 degrees and the range is -53.13 to 53.13. For other locations min and max keep the
// caller's values.
void FisheyeDewarpRyx::panRange(int32_t targetWidth, int32_t targetHeight, float& min, float& max)
{
    switch (location) {
    case DewarpCeiling:
    case DewarpFloor:
        min = 0.0f;
        max = 360.0f;
        break;
    case DewarpWall: {
        const float x = ryxDegrees(std::atan(ryxFieldWidth(zoom) * 0.5f));
        min = x - 90.0f;
        max = 90.0f - x;
        break;
    }
    default:
        break;
    }
}

// x is half the vertical opening angle: for a 640 x 480 target at zoom 0 it is atan(1.5 / 1.333 /
// 2), about 29.4 degrees. Ceiling tilt counts from the horizon (90 looks along the lens axis), so
// its limit is the minimum; floor tilt counts from the axis, so its limit is the maximum. At that
// limit the view's edge just touches the horizon.
void FisheyeDewarpRyx::tiltRange(int32_t targetWidth, int32_t targetHeight, float& min, float& max)
{
    const float aspect = float(targetWidth) / float(targetHeight);
    const float x = ryxDegrees(std::atan(ryxFieldWidth(zoom) / aspect * 0.5f));
    switch (location) {
    case DewarpCeiling:
        min = x;
        max = 90.0f;
        break;
    case DewarpFloor:
        min = 0.0f;
        max = 90.0f - x;
        break;
    case DewarpWall:
        min = x - 90.0f;
        max = 90.0f - x;
        break;
    default:
        break;
    }
}

// Sets the corners in the order top left, top right, bottom left, bottom right; the tables use the
// first three and reach the rest by interpolation. The lens axis is -z. In each case the view
// plane lies at distance 1 before the rotation, so the pattern of ray lengths depends on zoom and
// target size but not on location, pan or tilt.
void FisheyeDewarpRyx::computeCorners(int32_t targetWidth, int32_t targetHeight)
{
    const float f = ryxFieldWidth(zoom);
    const float aspect = float(targetWidth) / float(targetHeight);
    if (location == DewarpWall) {
        const float h = f / 2.0f;
        const float v = f / aspect / 2.0f;
        DewarpVector q[4] = {{-h, v, -1.0f}, {h, v, -1.0f}, {-h, -v, -1.0f}, {h, -v, -1.0f}};
        for (int k = 0; k < 4; ++k) {
            // Tilt has to be applied before pan; the other way round a panned view would also
            // roll. Positive tilt looks down and positive pan looks towards +x.
            corners_[k] = ryxRotateY(ryxRotateX(q[k], ryxRadians(-tilt)), ryxRadians(360.0f - pan));
        }
        return;
    }
    // fmod keeps the sign, so 725 becomes 5 and -30 stays -30; both are valid angles for the
    // rotation below.
    const float p = std::fmod(pan, 360.0f);
    const float hw = f / 2.0f;
    const float hh = f / aspect / 2.0f;
    DewarpVector q[4] = {{1.0f, hw, hh}, {1.0f, -hw, hh}, {1.0f, hw, -hh}, {1.0f, -hw, -hh}};
    if (location == DewarpCeiling) {
        for (int k = 0; k < 4; ++k) {
            corners_[k] = ryxRotateZ(ryxRotateY(q[k], ryxRadians(tilt)), ryxRadians(360.0f - p));
        }
    } else {
        for (int k = 0; k < 4; ++k) {
            // Floor tilt is measured from the lens axis, hence 90 - tilt: tilt 0 turns the plane
            // straight onto -z.
            q[k] = ryxRotateZ(ryxRotateY(q[k], ryxRadians(90.0f - tilt)), ryxRadians(p));
        }
        // Reversing the corners turns the floor view by half a turn, so that its top row is the
        // one nearest the horizon. The plane is symmetric about its centre, so the ray lengths
        // stay valid.
        corners_[0] = q[3];
        corners_[1] = q[2];
        corners_[2] = q[1];
        corners_[3] = q[0];
    }
}

// Stores how far each column moves from the left edge; adding a row's left-edge point gives the
// ray. Needs corners_ of the current view and must run before the lengths and maps.
void FisheyeDewarpRyx::computeColumns(int32_t targetWidth)
{
    const DewarpVector& tl = corners_[0];
    const DewarpVector& tr = corners_[1];
    const size_t padded = columnX_->padded();
    float* cx = columnX_->row(0);
    float* cy = columnY_->row(0);
    float* cz = columnZ_->row(0);
    // The padding is filled too, because the vector loops run to the padded width without a tail.
    // Dividing by the width rather than width - 1 puts the last column one step short of the right
    // corner.
    for (size_t j = 0; j < padded; ++j) {
        const float fraction = float(j) / float(targetWidth);
        cx[j] = (tr.x - tl.x) * fraction;
        cy[j] = (tr.y - tl.y) * fraction;
        cz[j] = (tr.z - tl.z) * fraction;
    }
}

// Fills the length of each pixel's ray from the row's left-edge point plus the column offsets. It
// is the costly square root that dewarp skips when only the direction of view changes.
void FisheyeDewarpRyx::computeLengths(int32_t targetWidth, int32_t targetHeight)
{
    ++lengthComputations_;
    const DewarpVector& tl = corners_[0];
    const DewarpVector& bl = corners_[2];
    const size_t padded = rayLength_->padded();
    const float* cx = columnX_->row(0);
    const float* cy = columnY_->row(0);
    const float* cz = columnZ_->row(0);
    for (int i = 0; i < targetHeight; ++i) {
        const float fraction = float(i) / float(targetHeight);
        const float bx = tl.x + (bl.x - tl.x) * fraction;
        const float by = tl.y + (bl.y - tl.y) * fraction;
        const float bz = tl.z + (bl.z - tl.z) * fraction;
        float* out = rayLength_->row(i);
        size_t j = 0;
#if defined(__SSE2__)
        const __m128 vbx = _mm_set1_ps(bx);
        const __m128 vby = _mm_set1_ps(by);
        const __m128 vbz = _mm_set1_ps(bz);
        for (; j < padded; j += 4) {
            // The aligned loads and stores need table rows that start on 16-byte boundaries.
            const __m128 x = _mm_add_ps(vbx, _mm_load_ps(cx + j));
            const __m128 y = _mm_add_ps(vby, _mm_load_ps(cy + j));
            const __m128 z = _mm_add_ps(vbz, _mm_load_ps(cz + j));
            const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
            _mm_store_ps(out + j, _mm_sqrt_ps(sum));
        }
#endif
        // Without SSE2 this loop does the whole row; with it, j has already reached the padded
        // width.
        for (; j < padded; ++j) {
            const float x = bx + cx[j];
            const float y = by + cy[j];
            const float z = bz + cz[j];
            out[j] = std::sqrt(x * x + y * y + z * z);
        }
    }
}

// Projects one row of rays. With L the ray's length, the offset from the centre is (x / L, y / L)
// times radiusScale times atan(L / |z|). A horizontal ray (1, 0, 0) with radius 480 has
// radiusScale 305.58 and atan term pi / 2, so it lands 480 pixels right of the centre, on the rim.
// Columns and lengths must already match the current view.
void FisheyeDewarpRyx::computeMapRowVector(int row, float rowX, float rowY, float rowZ, float radiusScale, int16_t cx,
                                           int16_t cy, bool wall)
{
    const size_t padded = mapX_->padded();
    const float* colX = columnX_->row(0);
    const float* colY = columnY_->row(0);
    const float* colZ = columnZ_->row(0);
    const float* lengths = rayLength_->row(row);
    int16_t* outX = mapX_->row(row);
    int16_t* outY = mapY_->row(row);
#if defined(__SSE2__)
    const __m128 bx = _mm_set1_ps(rowX);
    const __m128 by = _mm_set1_ps(rowY);
    const __m128 bz = _mm_set1_ps(rowZ);
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128 three = _mm_set1_ps(3.0f);
    const __m128 twentyFive = _mm_set1_ps(25.0f);
    const __m128 atanTerm = _mm_set1_ps(kRyxAtanTerm);
    // The 8 of the atan approximation's numerator is folded into the scale to save a
    // multiplication per pixel.
    const __m128 scale = _mm_set1_ps(radiusScale * 8.0f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const __m128i centreX = _mm_set1_epi16(cx);
    const __m128i centreY = _mm_set1_epi16(cy);
    // Each pass writes eight 16-bit results made of two groups of four floats, so the padded width
    // must be a multiple of 8 and the float tables must reach as far as the maps.
    for (size_t j = 0; j < padded; j += 8) {
        __m128i ox[2];
        __m128i oy[2];
        __m128i front[2];
        for (int h = 0; h < 2; ++h) {
            const size_t at = j + size_t(h) * 4;
            const __m128 x = _mm_add_ps(bx, _mm_load_ps(colX + at));
            const __m128 y = _mm_add_ps(by, _mm_load_ps(colY + at));
            const __m128 z = _mm_add_ps(bz, _mm_load_ps(colZ + at));
            const __m128 length = _mm_load_ps(lengths + at);
            // 1 / L: the estimate refined by one Newton step.
            __m128 inverse = _mm_rcp_ps(length);
            inverse = _mm_mul_ps(inverse, _mm_sub_ps(two, _mm_mul_ps(length, inverse)));
            // u = |z| / L = 1 / t: the atan approximation 8t / (3 + sqrt(25 + k t^2)) is taken as
            // 8 / (3u + sqrt(25u^2 + k)), which stays finite on the horizon (z = 0, the rim).
            const __m128 u = _mm_mul_ps(_mm_andnot_ps(signBit, z), inverse);
            const __m128 root = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(u, u), twentyFive), atanTerm));
            const __m128 denominator = _mm_add_ps(_mm_mul_ps(three, u), root);
            __m128 reciprocal = _mm_rcp_ps(denominator);
            reciprocal = _mm_mul_ps(reciprocal, _mm_sub_ps(two, _mm_mul_ps(denominator, reciprocal)));
            const __m128 factor = _mm_mul_ps(_mm_mul_ps(scale, reciprocal), inverse);
            ox[h] = _mm_cvtps_epi32(_mm_mul_ps(x, factor));
            oy[h] = _mm_cvtps_epi32(_mm_mul_ps(y, factor));
            front[h] = _mm_castps_si128(_mm_cmplt_ps(z, zero));
        }
        // The pack saturates the offsets to 16 bits, but the addition of the centre wraps; the
        // scalar paths copy both behaviours.
        __m128i mx = _mm_add_epi16(centreX, _mm_packs_epi32(ox[0], ox[1]));
        // Subtracted because y points up in ray space while picture rows count downwards.
        __m128i my = _mm_sub_epi16(centreY, _mm_packs_epi32(oy[0], oy[1]));
        if (wall) {
            // Rays that do not point into the lens's half space take the source's first pixel.
            const __m128i mask = _mm_packs_epi32(front[0], front[1]);
            mx = _mm_and_si128(mx, mask);
            my = _mm_and_si128(my, mask);
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(outX + j), mx);
        _mm_store_si128(reinterpret_cast<__m128i*>(outY + j), my);
    }
#else
    // The same steps one pixel at a time for builds without SSE2, with an exact division in place
    // of the refined estimates.
    for (size_t j = 0; j < padded; ++j) {
        const float x = rowX + colX[j];
        const float y = rowY + colY[j];
        const float z = rowZ + colZ[j];
        const float inverse = 1.0f / lengths[j];
        const float u = std::fabs(z) * inverse;
        const float k = 8.0f / (3.0f * u + std::sqrt(25.0f * u * u + kRyxAtanTerm));
        const float factor = radiusScale * k * inverse;
        const int16_t px = ryxRoundToInt16(double(x * factor));
        const int16_t py = ryxRoundToInt16(double(y * factor));
        const bool projected = !wall || z < 0.0f;
        outX[j] = projected ? ryxWrap16(int64_t(cx) + px) : 0;
        outY[j] = projected ? ryxWrap16(int64_t(cy) - py) : 0;
    }
#endif
}

// Computes the projection of the vector path in double precision, from the corners themselves
// instead of the stored lengths, as a yardstick for it. Only the z column table is read, for the
// horizon decision.
void FisheyeDewarpRyx::computeMapRowReference(int row, int32_t targetWidth, int32_t targetHeight, float radiusScale,
                                              int16_t cx, int16_t cy, bool wall)
{
    const DewarpVector& tl = corners_[0];
    const DewarpVector& tr = corners_[1];
    const DewarpVector& bl = corners_[2];
    const float rowFraction = float(row) / float(targetHeight);
    const float rowZ = tl.z + (bl.z - tl.z) * rowFraction;
    const float* colZ = columnZ_->row(0);
    const double fi = double(row) / double(targetHeight);
    // R x 2 / pi, as the vector path has it.
    const double radius = double(radiusScale);
    int16_t* outX = mapX_->row(row);
    int16_t* outY = mapY_->row(row);
    const size_t padded = mapX_->padded();
    for (size_t j = 0; j < padded; ++j) {
        const double fj = double(j) / double(targetWidth);
        const double x = double(tl.x) + (double(tr.x) - tl.x) * fj + (double(bl.x) - tl.x) * fi;
        const double y = double(tl.y) + (double(tr.y) - tl.y) * fj + (double(bl.y) - tl.y) * fi;
        const double z = double(tl.z) + (double(tr.z) - tl.z) * fj + (double(bl.z) - tl.z) * fi;
        // The decision which rays are projected is taken on the single-precision ray, as the vector path
        // takes it, so that both give the same picture on the horizon.
        if (wall && !(rowZ + colZ[j] < 0.0f)) {
            outX[j] = 0;
            outY[j] = 0;
            continue;
        }
        const double length = std::sqrt(x * x + y * y + z * z);
        const double u = std::fabs(z) / length;
        const double k = 8.0 / (3.0 * u + std::sqrt(25.0 * u * u + double(kRyxAtanTerm)));
        const double r = radius * k;
        outX[j] = ryxWrap16(int64_t(cx) + ryxRoundToInt16(x / length * r));
        outY[j] = ryxWrap16(int64_t(cy) - ryxRoundToInt16(y / length * r));
    }
}

// Fills both maps for the current corners. The image circle is centred on the middle of the source
// plus the offsets, and its radius is half the source height plus the compensation. Needs corners,
// columns and lengths to be up to date.
void FisheyeDewarpRyx::computeMaps(int32_t targetWidth, int32_t targetHeight, int32_t sourceWidth, int32_t sourceHeight)
{
    ++mapComputations_;
    const DewarpVector& tl = corners_[0];
    const DewarpVector& bl = corners_[2];
    const int64_t radius = int64_t(radiusCompensation) + sourceHeight / 2;
    // The atan term is at most pi / 2, so the factor 2 / pi makes a ray on the horizon land
    // exactly one radius from the centre.
    const float radiusScale = float(radius) * (2.0f / kRyxPi);
    const int16_t cx = ryxWrap16(int64_t(centerOffsetX) + sourceWidth / 2);
    const int16_t cy = ryxWrap16(int64_t(centerOffsetY) + sourceHeight / 2);
    const bool wall = location == DewarpWall;
    blackRows_.assign(size_t(targetHeight), 0);
    for (int i = 0; i < targetHeight; ++i) {
        const float fraction = float(i) / float(targetHeight);
        const float rowX = tl.x + (bl.x - tl.x) * fraction;
        const float rowY = tl.y + (bl.y - tl.y) * fraction;
        const float rowZ = tl.z + (bl.z - tl.z) * fraction;
        // A row exactly on the horizon (rowZ 0) is still projected and shows the rim. Wall views
        // are left out because panning makes z vary along a row, so they decide pixel by pixel.
        if (!wall && rowZ > 0.0f) {
            // The rotations keep rows level: the whole row looks above the lens's horizon.
            blackRows_[size_t(i)] = 1;
            // dewarp blackens these rows without reading the maps; the -1 is for the outline,
            // whose drawing skips negative points.
            std::fill(mapX_->row(i), mapX_->row(i) + mapX_->padded(), int16_t(-1));
            std::fill(mapY_->row(i), mapY_->row(i) + mapY_->padded(), int16_t(-1));
            continue;
        }
        if (precision_ == DewarpMapPrecision::ScalarReference) {
            computeMapRowReference(i, targetWidth, targetHeight, radiusScale, cx, cy, wall);
        } else {
            computeMapRowVector(i, rowX, rowY, rowZ, radiusScale, cx, cy, wall);
        }
    }
}

// Renders one frame. Tables are rebuilt only as far as the changes need: a new size resizes and
// recomputes everything, a new zoom recomputes the lengths, and a change of direction, location,
// radius or centre recomputes corners, columns and maps. Empty or unsuitable pictures return with
// the target and outlineCollected untouched.
void FisheyeDewarpRyx::dewarp(const RyxBitmap& source, RyxBitmap& target, bool collectOutline)
{
    const int32_t sw = source.width();
    const int32_t sh = source.height();
    if (sw == 0 || sh == 0) {
        return;
    }
    if (!ryxIs24Bit(source) || !ryxIs24Bit(target)) {
        return;
    }
    const int32_t tw = target.width();
    const int32_t th = target.height();
    if (location < DewarpCeiling || location > DewarpWall) {
        target.clear();
        outlineCollected = collectOutline;
        return;
    }
    try {
        // The source size counts as well, because the maps hold source coordinates around a centre
        // and radius derived from it.
        const bool sizeChanged = tw != mapWidth_ || th != mapHeight_ || sw != sourceWidth_ || sh != sourceHeight_;
        const bool zoomChanged = !viewComputed_ || zoom != lastZoom_;
        const bool viewChanged = zoomChanged || location != lastLocation_ || pan != lastPan_ || tilt != lastTilt_ ||
                                 radiusCompensation != lastRadiusCompensation_ || centerOffsetX != lastCenterOffsetX_ ||
                                 centerOffsetY != lastCenterOffsetY_;
        if (sizeChanged) {
            rayLength_->resize(tw, th);
            mapX_->resize(tw, th);
            mapY_->resize(tw, th);
            columnX_->resize(tw, 1);
            columnY_->resize(tw, 1);
            columnZ_->resize(tw, 1);
            // Recorded only after all the resizes have succeeded, so the stored size does not
            // describe tables that could not be allocated.
            mapWidth_ = tw;
            mapHeight_ = th;
            sourceWidth_ = sw;
            sourceHeight_ = sh;
        }
        if (sizeChanged || viewChanged) {
            computeCorners(tw, th);
            computeColumns(tw);
            if (sizeChanged || zoomChanged) {
                computeLengths(tw, th);
            }
            computeMaps(tw, th, sw, sh);
            // The key is stored after the maps are complete. lastLocation_ is also what
            // drawPanoramaOutline uses to interpret the outline points.
            lastLocation_ = location;
            lastRadiusCompensation_ = radiusCompensation;
            lastCenterOffsetX_ = centerOffsetX;
            lastCenterOffsetY_ = centerOffsetY;
            lastPan_ = pan;
            lastTilt_ = tilt;
            lastZoom_ = zoom;
            viewComputed_ = true;
        }
    } catch (const std::bad_alloc&) {
        // No room for the tables of this size: no picture, and the next call tries again.
        mapWidth_ = mapHeight_ = sourceWidth_ = sourceHeight_ = 0;
        viewComputed_ = false;
        target.clear();
        return;
    }

    const uint8_t* src = source.plane(0);
    const int64_t sstride = source.stride(0);
    uint8_t* dst = target.plane(0);
    const int64_t tstride = target.stride(0);
    const bool wall = location == DewarpWall;
    for (int i = 0; i < th; ++i) {
        uint8_t* out = dst + i * tstride;
        if (!wall && blackRows_[size_t(i)]) {
            // Clears the whole stride, including the bytes after the last pixel.
            std::memset(out, 0, size_t(tstride));
            continue;
        }
        const int16_t* mx = mapX_->row(i);
        const int16_t* my = mapY_->row(i);
        for (int j = 0; j < tw; ++j, out += 3) {
            const int32_t x = mx[j];
            const int32_t y = my[j];
            // The unsigned comparison covers both bounds at once: -1 becomes 4294967295 and fails
            // like a coordinate that is too large.
            if (uint32_t(x) < uint32_t(sw) && uint32_t(y) < uint32_t(sh)) {
                const uint8_t* in = src + y * sstride + 3 * x;
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            } else {
                out[0] = out[1] = out[2] = 0;
            }
        }
    }

    // Gathers the source positions of the target's four edges, top and bottom alternating, then
    // left and right. A 640 x 480 target gives 2240 points, the corners twice. Points may be
    // negative or outside the source, so the drawing has to check them.
    if (collectOutline) {
        outlineX_.clear();
        outlineY_.clear();
        outlineX_.reserve(size_t(2 * tw + 2 * th));
        outlineY_.reserve(size_t(2 * tw + 2 * th));
        const int16_t* topX = mapX_->row(0);
        const int16_t* topY = mapY_->row(0);
        const int16_t* bottomX = mapX_->row(th - 1);
        const int16_t* bottomY = mapY_->row(th - 1);
        for (int j = 0; j < tw; ++j) {
            outlineX_.push_back(topX[j]);
            outlineY_.push_back(topY[j]);
            outlineX_.push_back(bottomX[j]);
            outlineY_.push_back(bottomY[j]);
        }
        for (int i = 0; i < th; ++i) {
            outlineX_.push_back(mapX_->row(i)[0]);
            outlineY_.push_back(mapY_->row(i)[0]);
            outlineX_.push_back(mapX_->row(i)[tw - 1]);
            outlineY_.push_back(mapY_->row(i)[tw - 1]);
        }
    }
    // When false, the lists still hold the points of an earlier collected frame.
    outlineCollected = collectOutline;
}

// Fills a row-by-row table with the byte offset of each panorama pixel in the source, or -1 for
// black. Pan, tilt and zoom play no part. An unknown location leaves the table at -1 and so gives
// a black panorama.
void FisheyeDewarpRyx::computePanorama(const RyxBitmap& source, int32_t width, int32_t height)
{
    ++panoramaComputations_;
    const int32_t sw = source.width();
    const int32_t sh = source.height();
    const int64_t sstride = source.stride(0);
    const float radius = float(int64_t(radiusCompensation) + sh / 2);
    const float cx = float(int64_t(centerOffsetX) + sw / 2);
    const float cy = float(int64_t(centerOffsetY) + sh / 2);
    panoramaTable_.assign(size_t(width) * size_t(height), -1);
    auto entry = [&](int64_t sx, int64_t sy) -> int32_t {
        if (sx < 0 || sy < 0 || sx >= sw || sy >= sh) {
            return -1;
        }
        // The offset contains the stride: with 3840 bytes per row, pixel (10, 2) is 30 + 7680 =
        // 7710. A source with another stride therefore needs a new table.
        return static_cast<int32_t>(3 * sx + sy * sstride);
    };
    if (location == DewarpCeiling || location == DewarpFloor) {
        const bool ceiling = location == DewarpCeiling;
        for (int32_t c = 0; c < width; ++c) {
            // Column 0 looks straight down from the circle's centre in the source. The two mounts
            // turn in opposite directions: a quarter of the way across, the ceiling reads left of
            // the centre and the floor reads right of it.
            const float phi = float(ceiling ? 2 * int64_t(c) : -2 * int64_t(c)) * kRyxPi / float(width) + kRyxPi / 2.0f;
            const float cosPhi = std::cos(phi);
            const float sinPhi = std::sin(phi);
            for (int32_t r = 0; r < height; ++r) {
                const float d = float(r) * 0.8f * radius / float(height);
                // The rows cover the outer four fifths of the radius. With radius 500 and height
                // 400, row 100 has d = 100, which gives 400 for the ceiling, whose rim is at the
                // top, and 200 for the floor, whose rim is at the bottom.
                const float e = ceiling ? radius - d : d + 0.2f * radius;
                panoramaTable_[size_t(r) * size_t(width) + size_t(c)] =
                    entry(ryxTruncPosition(e * cosPhi + cx), ryxTruncPosition(cy + e * sinPhi));
            }
        }
    } else if (location == DewarpWall) {
        // Half the height of a strip at distance 1 whose proportions match a target spanning pi
        // across; a 2:1 target gives 0.785.
        const float w = kRyxPi / (float(width) / float(height)) * 0.5f;
        DewarpVector a{-1.0f, w, 0.0f};
        DewarpVector b{-1.0f, -w, 0.0f};
        const float step = kRyxPi / float(width);
        for (int32_t c = 0; c < width; ++c) {
            for (int32_t r = 0; r < height; ++r) {
                const float fraction = float(r) / float(height);
                const float px = a.x + (b.x - a.x) * fraction;
                const float py = a.y + (b.y - a.y) * fraction;
                const float pz = a.z + (b.z - a.z) * fraction;
                const float length = std::sqrt(px * px + py * py + pz * pz);
                // The ray is scaled to length 1 and its x and y are multiplied by the radius. In
                // the middle column of a 2:1 target with radius 500, the top row lies about 309
                // rows above the centre.
                panoramaTable_[size_t(r) * size_t(width) + size_t(c)] =
                    entry(ryxTruncPosition(px / length * radius + cx), ryxTruncPosition(cy - py / length * radius));
            }
            // The strip's ends turn a little further after each column, from the left rim towards
            // the right. Columns must therefore be visited in order and without gaps.
            a = ryxRotateY(a, step);
            b = ryxRotateY(b, step);
        }
    }
}

// Copies through the offset table, rebuilding it when anything computePanorama reads has changed.
// A new input to that method has to join this comparison and the values stored below.
void FisheyeDewarpRyx::panorama(const RyxBitmap& source, RyxBitmap& target)
{
    if (!ryxIs24Bit(source) || !ryxIs24Bit(target)) {
        return;
    }
    const int32_t width = target.width();
    const int32_t height = target.height();
    try {
        const bool changed =
            !panoramaComputed_ || location != panoramaLocation_ || radiusCompensation != panoramaRadiusCompensation_ ||
            centerOffsetX != panoramaCenterOffsetX_ || centerOffsetY != panoramaCenterOffsetY_ ||
            width != panoramaWidth_ || height != panoramaHeight_ || source.width() != panoramaSourceWidth_ ||
            source.height() != panoramaSourceHeight_ || source.stride(0) != panoramaSourceStride_;
        if (changed) {
            // Cleared first, so a table that is only partly rebuilt is not taken for a finished
            // one.
            panoramaComputed_ = false;
            computePanorama(source, width, height);
            panoramaLocation_ = location;
            panoramaRadiusCompensation_ = radiusCompensation;
            panoramaCenterOffsetX_ = centerOffsetX;
            panoramaCenterOffsetY_ = centerOffsetY;
            panoramaWidth_ = width;
            panoramaHeight_ = height;
            panoramaSourceWidth_ = source.width();
            panoramaSourceHeight_ = source.height();
            panoramaSourceStride_ = source.stride(0);
            panoramaComputed_ = true;
        }
    } catch (const std::bad_alloc&) {
        panoramaComputed_ = false;
        target.clear();
        return;
    }
    const uint8_t* src = source.plane(0);
    uint8_t* dst = target.plane(0);
    const int64_t tstride = target.stride(0);
    for (int32_t r = 0; r < height; ++r) {
        uint8_t* out = dst + r * tstride;
        const int32_t* entries = panoramaTable_.data() + size_t(r) * size_t(width);
        for (int32_t c = 0; c < width; ++c, out += 3) {
            const int32_t e = entries[c];
            if (e >= 0) {
                out[0] = src[e];
                out[1] = src[e + 1];
                out[2] = src[e + 2];
            } else {
                out[0] = out[1] = out[2] = 0;
            }
        }
    }
}

// Paints one outline point and mixes a quarter of its colour into the eight neighbours to soften
// it. Points outside the picture are ignored, and the outline operations count on that.
void FisheyeDewarpRyx::marker(RyxBitmap& picture, int64_t x, int64_t y) const
{
    const int64_t width = picture.width();
    const int64_t height = picture.height();
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return;
    }
    picture.setPixel(int(x), int(y), 187, 206, 0);
    // On the border only the centre pixel is set, since some neighbours would lie outside the
    // picture.
    if (!(x > 0 && x < width - 1 && y > 0 && y < height - 1)) {
        return;
    }
    static const uint8_t kMarker[3] = {0, 206, 187};  // blue, green, red
    uint8_t* base = picture.plane(0);
    const int64_t stride = picture.stride(0);
    for (int64_t dy = -1; dy <= 1; ++dy) {
        for (int64_t dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) {
                continue;
            }
            uint8_t* p = base + (y + dy) * stride + 3 * (x + dx);
            // Neighbours that already have the full marker colour are kept, so a later point does
            // not dilute an earlier one on the same line.
            if (p[0] == kMarker[0] && p[1] == kMarker[1] && p[2] == kMarker[2]) {
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                // Three parts old to one part marker: a green of 100 becomes (300 + 206) / 4 =
                // 126.
                p[k] = uint8_t((3 * int(p[k]) + kMarker[k]) / 4);
            }
        }
    }
}

// Scales the collected source positions to the given picture, which may be smaller than the
// source: x 645 of 1280 lands on column 161 of 320.
void FisheyeDewarpRyx::drawOutline(RyxBitmap& picture, int32_t sourceWidth, int32_t sourceHeight)
{
    if (!ryxIs24Bit(picture) || sourceWidth <= 0 || sourceHeight <= 0) {
        return;
    }
    const int64_t width = picture.width();
    const int64_t height = picture.height();
    // Starting from 0, 0 means that points on the very first pixel are not marked until another
    // point has been drawn.
    int64_t lastX = 0;
    int64_t lastY = 0;
    for (size_t k = 0; k < outlineX_.size() && k < outlineY_.size(); ++k) {
        const int64_t x = outlineX_[k];
        const int64_t y = outlineY_[k];
        if (x < 0 || y < 0) {
            continue;
        }
        const int64_t px = x * width / sourceWidth;
        const int64_t py = y * height / sourceHeight;
        // Scaling down makes neighbouring points coincide; drawing one again would blend its
        // surroundings a second time and make them stronger.
        if (px != lastX || py != lastY) {
            marker(picture, px, py);
            lastX = px;
            lastY = py;
        }
    }
}

// Inverts the ceiling and floor mapping of computePanorama to place the outline points on the
// panorama. It goes by lastLocation_, the mount for which dewarp last built its maps, and draws
// nothing for a wall view. Any change to the mapping there has to be mirrored here.
void FisheyeDewarpRyx::drawPanoramaOutline(RyxBitmap& panorama, int32_t sourceWidth, int32_t sourceHeight)
{
    if (!ryxIs24Bit(panorama) || (lastLocation_ != DewarpCeiling && lastLocation_ != DewarpFloor)) {
        return;
    }
    const double radius = double(int64_t(radiusCompensation) + sourceHeight / 2);
    const double cx = double(int64_t(centerOffsetX) + sourceWidth / 2);
    const double cy = double(int64_t(centerOffsetY) + sourceHeight / 2);
    // The radius divides below, so zero or less is turned away.
    if (!(radius > 0.0)) {
        return;
    }
    const double width = panorama.width();
    const double height = panorama.height();
    const double twoPi = 2.0 * kRyxPiD;
    const bool ceiling = lastLocation_ == DewarpCeiling;
    for (size_t k = 0; k < outlineX_.size() && k < outlineY_.size(); ++k) {
        if (outlineX_[k] < 0 || outlineY_[k] < 0) {
            continue;
        }
        const double f = outlineX_[k] - cx;
        const double g = cy - outlineY_[k];
        const double l = std::sqrt(f * f + g * g);
        // The angle runs counterclockwise from +x with y up; adding a full turn before fmod brings
        // atan2's negative results into 0 to 2 pi.
        const double alpha = std::fmod(std::atan2(g, f) + twoPi, twoPi);
        // Shifts the angle so that straight down, 3 pi / 2, becomes column 0 for both mounts; the
        // ceiling also reverses the direction.
        const double angle =
            ceiling ? std::fmod(twoPi - alpha + 3.0 * kRyxPiD / 2.0, twoPi) : std::fmod(alpha + kRyxPiD / 2.0, twoPi);
        const double columnValue = std::trunc(width * angle / twoPi);
        // 1.25 undoes the factor 0.8 of the table. With radius 500 and height 400, a ceiling point
        // 400 from the centre gives 125 and row 100; a floor point at 200 gives 375, then 300, and
        // 400 - 300 is row 100 again.
        const double u = (radius - l) * 1.25;
        const double rowValue = std::trunc(u * height / radius);
        // Checked before the conversion, because turning a double that is not finite or does not
        // fit into an integer is undefined.
        if (!std::isfinite(columnValue) || !std::isfinite(rowValue) || std::fabs(rowValue) > 1.0e9) {
            continue;
        }
        // The modulo brings a column that rounding pushed up to the full width back to 0. Rows are
        // not folded; marker drops those outside the panorama.
        const int64_t column = int64_t(columnValue) % int64_t(width);
        const int64_t row = ceiling ? int64_t(rowValue) : int64_t(height) - int64_t(rowValue);
        marker(panorama, column, row);
    }
}

}  // namespace vms_common::fish_eye
