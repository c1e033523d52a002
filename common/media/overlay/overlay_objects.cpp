/*
 * Blends lines, polygons and rectangles into plane 0 of a bitmap, three bytes per pixel, from
 * geometry that the objects keep between draws. Each draw first checks the plane's pointer, size
 * and stride and does nothing if they do not fit. Lines and polygons clip by coordinates through a
 * shared surface view, while the rectangle clips by byte offset. A polygon fills itself with the
 * same winding test that answers its hit queries, then sends its edges one by one through an inner
 * line object.
 */
#include "common/media/overlay/overlay_objects.h"

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/overlay/details/overlay_raster.h"

#include <algorithm>

namespace vms_common::graphics {

namespace {

// Plane 0 of a target as the objects see it.
struct OverlaySurface {
    uint8_t* pixels = nullptr;
    int64_t width = 0;
    int64_t height = 0;
    int64_t stride = 0;

    // A null pixels pointer is the one sign of an unusable target, so usable() has to be asked
    // before blendAt. The stride check guarantees room for a full row: 100 columns need at least
    // 300 bytes.
    explicit OverlaySurface(RyxBitmap& target)
        : pixels(target.plane(0)), width(target.width()), height(target.height()), stride(target.stride(0))
    {
        if (!pixels || width <= 0 || height <= 0 || stride < width * 3) {
            pixels = nullptr;
        }
    }
    bool usable() const { return pixels != nullptr; }

    // Clipped by coordinates (lines and polygon fills).
    void blendAt(int64_t x, int64_t y, const uint8_t colour[3], int32_t transparency) const
    {
        // Needed even though the line stepping skips far positions: it still visits places just
        // outside the picture, and the wide line also writes to the neighbours of each position.
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return;
        }
        details::blendPixelBytes(pixels + y * stride + x * 3, colour, transparency);
    }
};

// One null entry rejects the whole list, so the code after this check can dereference the points
// freely.
bool overlayPointsUsable(const TRyxBitmapPolygon::PointList& points)
{
    return std::none_of(points.begin(), points.end(), [](const auto* p) { return p == nullptr; });
}

}  // namespace

// color_ and colorBytes_ must change together: pixels are blended from the bytes, while a polygon
// hands color_ on to its edge line. 0x0000FF gives the bytes 0, 0, 255. The unsigned copy keeps
// the shifts free of sign bits.
void TRyxBitmapObject::setColor(int32_t colour)
{
    color_ = static_cast<uint32_t>(colour);
    colorBytes_[0] = static_cast<uint8_t>(color_ >> 16);
    colorBytes_[1] = static_cast<uint8_t>(color_ >> 8);
    colorBytes_[2] = static_cast<uint8_t>(color_);
}

// ---------------------------------------------------------------------------------------------------------

void TRyxBitmapLine::setEnd(int32_t x2, int32_t y2)
{
    x2_ = x2;
    y2_ = y2;
}

void TRyxBitmapLine::setPoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    x1_ = x1;
    y1_ = y1;
    x2_ = x2;
    y2_ = y2;
}

void TRyxBitmapLine::assignPoints(const TRyxBitmapLine& other)
{
    setPoints(other.x1_, other.y1_, other.x2_, other.y2_);
}

void TRyxBitmapLine::draw(RyxBitmap& target)
{
    const OverlaySurface surface(target);
    if (!surface.usable()) {
        return;
    }
    const uint8_t* colour = colorBytes_;
    const int32_t t = transparency_;
    if (width_ == 1) {
        details::stepOverlayLine(x1_, y1_, x2_, y2_, surface.width, surface.height,
                                 [&](int64_t x, int64_t y) { surface.blendAt(x, y, colour, t); });
        return;
    }
    // Crosses of neighbouring steps overlap, so with a transparency above 0 a pixel is blended
    // more than once. Inside a horizontal line the middle row is hit three times, which at 50
    // leaves about an eighth of the old value.
    details::stepOverlayLine(x1_, y1_, x2_, y2_, surface.width, surface.height, [&](int64_t x, int64_t y) {
        surface.blendAt(x, y - 1, colour, t);
        surface.blendAt(x - 1, y, colour, t);
        surface.blendAt(x, y, colour, t);
        surface.blendAt(x + 1, y, colour, t);
        surface.blendAt(x, y + 1, colour, t);
    });
}

// ---------------------------------------------------------------------------------------------------------

bool TRyxBitmapPolygon::contains(int32_t x, int32_t y) const
{
    if (!overlayPointsUsable(points_)) {
        return false;
    }
    // For the square (0,0), (10,0), (10,10), (0,10) and the point (5, 5), the corners lie in
    // quadrants 4, 1, 2, 3 and back to 4: four quarter turns the same way, so inside. From (15, 5)
    // they lie in 4, 4, 3, 3, 4, and the turns cancel to 0.
    return details::windingContains(
        points_.size(), [this](size_t i) -> const vms_common::math::Point2D<int>& { return *points_[i]; }, x, y);
}

void TRyxBitmapPolygon::draw(RyxBitmap& target)
{
    const OverlaySurface surface(target);
    // The empty case must leave here: points_[0] is read below, and n - 1 would wrap round at n =
    // 0.
    if (!surface.usable() || points_.empty() || !overlayPointsUsable(points_)) {
        return;
    }
    if (filled_) {
        int64_t minX = points_[0]->x;
        int64_t maxX = minX;
        int64_t minY = points_[0]->y;
        int64_t maxY = minY;
        for (const auto* p : points_) {
            minX = std::min<int64_t>(minX, p->x);
            maxX = std::max<int64_t>(maxX, p->x);
            minY = std::min<int64_t>(minY, p->y);
            maxY = std::max<int64_t>(maxY, p->y);
        }
        // Both ends are clamped, so a polygon wholly outside shrinks to a border column or row
        // instead of an empty range. The winding test then rejects those pixels. The work grows
        // with the box's area times the number of points.
        minX = std::clamp<int64_t>(minX, 0, surface.width - 1);
        maxX = std::clamp<int64_t>(maxX, 0, surface.width - 1);
        minY = std::clamp<int64_t>(minY, 0, surface.height - 1);
        maxY = std::clamp<int64_t>(maxY, 0, surface.height - 1);
        auto at = [this](size_t i) -> const vms_common::math::Point2D<int>& { return *points_[i]; };
        for (int64_t y = minY; y <= maxY; ++y) {
            for (int64_t x = minX; x <= maxX; ++x) {
                if (details::windingContains(points_.size(), at, x, y)) {
                    surface.blendAt(x, y, colorBytes_, transparency_);
                }
            }
        }
    }
    // Set again at each draw because the polygon's colour may have changed since the last one. The
    // line's width is never set here and stays 1.
    line_.setColor(static_cast<int32_t>(color_));
    line_.setTransparency(transparency_);
    const size_t n = points_.size();
    // Four points give four edges when closed, the last from point 3 to point 0 through the
    // modulo, and three when open. A single point gives one dot when closed and no edge when open.
    // Edges include both ends, so a shared corner is blended twice.
    const size_t edges = closed_ ? n : n - 1;
    for (size_t i = 0; i < edges; ++i) {
        const auto* a = points_[i];
        const auto* b = points_[(i + 1) % n];
        line_.setPoints(a->x, a->y, b->x, b->y);
        line_.draw(target);
    }
}

// ---------------------------------------------------------------------------------------------------------

void TRyxBitmapRectangle::setRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
}

bool TRyxBitmapRectangle::contains(int32_t x, int32_t y) const
{
    return left_ <= x && x <= right_ && top_ <= y && y <= bottom_;
}

int32_t TRyxBitmapRectangle::handleAt(int32_t x, int32_t y) const
{
    if (!showHandles_) {
        return 0;
    }
    // The sum is taken in 64 bits because two large 32-bit edges can overflow it. draw computes
    // the same midpoints for its marks; change both together, or clicks will miss the marks.
    const int64_t mx = (int64_t(left_) + right_) / 2;
    const int64_t my = (int64_t(top_) + bottom_) / 2;
    struct Handle {
        int32_t number;
        int64_t hx;
        int64_t hy;
    };
    const Handle order[] = {{4, left_, my},   {5, right_, my},  {2, mx, top_},        {3, right_, top_},
                            {1, left_, top_}, {7, mx, bottom_}, {8, right_, bottom_}, {6, left_, bottom_}};
    // In a rectangle from (0, 0) to (4, 4), the point (2, 2) lies within two pixels of several
    // handles; handle 4 at (0, 2) is tested first and is returned.
    for (const Handle& h : order) {
        if (h.hx - 2 <= x && x <= h.hx + 2 && h.hy - 2 <= y && y <= h.hy + 2) {
            return h.number;
        }
    }
    return 0;
}

void TRyxBitmapRectangle::draw(RyxBitmap& target)
{
    uint8_t* pixels = target.plane(0);
    const int64_t width = target.width();
    const int64_t height = target.height();
    const int64_t stride = target.stride(0);
    if (!pixels || width <= 0 || height <= 0 || stride < width * 3) {
        return;
    }
    const int64_t bufferSize = stride * height;
    const int64_t left = left_;
    const int64_t top = top_;
    // Clamping moves the edge into view instead of dropping it: a right_ of 500 on 100 columns
    // draws the right edge in column 99.
    const int64_t right = std::min<int64_t>(right_, width - 1);
    const int64_t bottom = std::min<int64_t>(bottom_, height - 1);
    const uint8_t* colour = colorBytes_;

    // Writes the pixel at (x, y) when its three bytes lie inside plane 0.
    auto put = [&](int64_t x, int64_t y, int32_t transparency) {
        // With a stride of 300, x = -1 in row 1 gives offset 297, which is column 99 of row 0.
        const int64_t o = y * stride + 3 * x;
        if (o < 0 || o + 3 > bufferSize) {
            return;
        }
        details::blendPixelBytes(pixels + o, colour, transparency);
    };
    // Columns before this one have a negative offset in row y (none is written there).
    auto firstColumn = [&](int64_t y, int64_t from) {
        // Keeps a far negative left edge from costing a long loop of rejected pixels. In row 1 at
        // stride 300 the walk starts at -101, whose offset of -3 put still rejects; -100 is the
        // first column with offset 0.
        if (y >= 0) {
            return std::max(from, -(y * stride) / 3 - 1);
        }
        return from;
    };
    auto row = [&](int64_t y, int64_t from, int64_t to, int32_t transparency) {
        if (y < 0 || y >= height) {
            return;
        }
        for (int64_t x = firstColumn(y, from); x <= to; ++x) {
            put(x, y, transparency);
        }
    };
    auto column = [&](int64_t x, int64_t from, int64_t to, int32_t transparency) {
        for (int64_t y = std::max<int64_t>(from, 0); y <= std::min(to, height - 1); ++y) {
            put(x, y, transparency);
        }
    };
    // The rows and columns share the corners, so these are blended twice when the transparency is
    // above 0.
    auto outline = [&](int32_t transparency) {
        row(top, left, right, transparency);
        row(bottom, left, right, transparency);
        column(left, top, bottom, transparency);
        column(right, top, bottom, transparency);
    };

    if (!filled_) {
        outline(solidBorder_ ? 0 : transparency_);
    } else if (solidBorder_) {
        outline(0);
        // The inside leaves out one pixel on each side so that the blend does not touch the plain
        // border: edges at 10 and 20 leave 11 to 19.
        for (int64_t y = std::max<int64_t>(top + 1, 0); y <= bottom - 1; ++y) {
            row(y, left + 1, right - 1, transparency_);
        }
    } else {
        for (int64_t y = std::max<int64_t>(top, 0); y <= bottom; ++y) {
            row(y, left, right, transparency_);
        }
    }

    // Marks come last, in the plain colour, so they stay visible over fill and border. They use
    // right_ and bottom_ as set, not the clamped copies, which keeps them where handleAt looks;
    // the arrays follow handle numbers 1 to 8.
    if (showHandles_) {
        const int64_t mx = (int64_t(left_) + right_) / 2;
        const int64_t my = (int64_t(top_) + bottom_) / 2;
        const int64_t hx[] = {left_, mx, right_, left_, right_, left_, mx, right_};
        const int64_t hy[] = {top_, top_, top_, my, my, bottom_, bottom_, bottom_};
        for (int i = 0; i < 8; ++i) {
            for (int64_t y = hy[i] - 2; y <= hy[i] + 2; ++y) {
                for (int64_t x = hx[i] - 2; x <= hx[i] + 2; ++x) {
                    put(x, y, 0);
                }
            }
        }
    }
}

}  // namespace vms_common::graphics
