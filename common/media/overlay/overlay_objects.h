// The overlay drawing objects: small retained shapes that draw themselves into a decoded frame (frame
// borders, analytics boxes and lines, zones, motion-mask cells, exposure windows with handles). Each has
// a colour and a transparency in percent; the caller sets the geometry and calls draw.
//
//   vms_common::graphics::TRyxBitmapRectangle box;
//   box.setColor(0x0000FF);                 // COLORREF layout: red in bits 0-7, blue in bits 16-23
//   box.setTransparency(50);                // 0 opaque .. 100 invisible
//   box.setRect(10, 10, 100, 60);           // inclusive edges
//   box.draw(frame);                        // BGR24: bytes blue, green, red
//
// Drawing is done pixel by pixel with an integer blend; nothing is allocated while drawing, and pixels
// outside the bitmap are skipped. The objects write three bytes per pixel into plane 0 and do not look at
// the bitmap's format: on an RGB24 bitmap red and blue come out exchanged.
//
// An object is configured and drawn by one thread at a time; lists of objects shared between threads are
// kept in a kova::TSharedSafeTypedList and guarded by its lock.
#pragma once

#include "common/base/lists/typed_list.h"
#include "common/media/overlay/overlay_point2d.h"

#include <cstdint>

namespace vms_common::graphics {

class RyxBitmap;

class TRyxBitmapObject {
public:
    TRyxBitmapObject() = default;
    virtual ~TRyxBitmapObject() = default;

    // Colour laid out as a COLORREF; bits 24-31 are ignored.
    void setColor(int32_t colour);
    uint32_t color() const { return color_; }
    // Percent: 0 writes the plain colour, 100 leaves the target unchanged.
    void setTransparency(int32_t percent) { transparency_ = percent; }
    int32_t transparency() const { return transparency_; }

    virtual void draw(RyxBitmap& target) = 0;

protected:
    // The colour's bytes in pixel order for a BGR24 target: blue, green, red.
    uint8_t colorBytes_[3] = {0, 0, 0};
    uint32_t color_ = 0;
    int32_t transparency_ = 0;
};

class TRyxBitmapLine : public TRyxBitmapObject {
public:
    TRyxBitmapLine() = default;

    void setX1(int32_t v) { x1_ = v; }
    void setY1(int32_t v) { y1_ = v; }
    void setX2(int32_t v) { x2_ = v; }
    void setY2(int32_t v) { y2_ = v; }
    int32_t x1() const { return x1_; }
    int32_t y1() const { return y1_; }
    int32_t x2() const { return x2_; }
    int32_t y2() const { return y2_; }
    void setEnd(int32_t x2, int32_t y2);
    void setPoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Copies the other line's four coordinates.
    void assignPoints(const TRyxBitmapLine& other);

    // 1 draws single pixels; any other value stamps a five-pixel cross at every step.
    void setWidth(int32_t width) { width_ = width; }
    int32_t width() const { return width_; }

    void draw(RyxBitmap& target) override;

private:
    int32_t x1_ = 0;
    int32_t y1_ = 0;
    int32_t x2_ = 0;
    int32_t y2_ = 0;
    int32_t width_ = 1;
};

class TRyxBitmapPolygon : public TRyxBitmapObject {
public:
    using PointList = kova::TypedList<vms_common::math::Point2D<int>*>;

    TRyxBitmapPolygon() = default;
    ~TRyxBitmapPolygon() override = default;
    TRyxBitmapPolygon(const TRyxBitmapPolygon&) = delete;
    TRyxBitmapPolygon& operator=(const TRyxBitmapPolygon&) = delete;

    // The corners in order; the list owns its points (callers append `new Point2D<int>(x, y)`). A list
    // holding a null entry counts as empty (nothing drawn, nothing contained).
    PointList& points() { return points_; }
    const PointList& points() const { return points_; }
    // An edge joins the last point to the first (true after construction).
    void setClosed(bool closed) { closed_ = closed; }
    bool closed() const { return closed_; }
    // The inside is filled in the polygon's colour before the edges are drawn (false after construction).
    void setFilled(bool filled) { filled_ = filled; }
    bool filled() const { return filled_; }

    // Non-zero winding test; a polygon without points contains nothing. Points on the right and bottom
    // edges of a square count as inside, those on its left and top edges as outside.
    bool contains(int32_t x, int32_t y) const;

    void draw(RyxBitmap& target) override;

private:
    TRyxBitmapLine line_;  // Draws the edges, in the polygon's colour and transparency.
    PointList points_{true};
    bool closed_ = true;
    bool filled_ = false;
};

class TRyxBitmapRectangle : public TRyxBitmapObject {
public:
    TRyxBitmapRectangle() = default;

    void setLeft(int32_t v) { left_ = v; }
    void setTop(int32_t v) { top_ = v; }
    void setRight(int32_t v) { right_ = v; }
    void setBottom(int32_t v) { bottom_ = v; }
    int32_t left() const { return left_; }
    int32_t top() const { return top_; }
    int32_t right() const { return right_; }
    int32_t bottom() const { return bottom_; }
    // Inclusive edges in target pixels.
    void setRect(int32_t left, int32_t top, int32_t right, int32_t bottom);

    void setFilled(bool on) { filled_ = on; }
    // The border is written in the plain colour, without transparency.
    void setSolidBorder(bool on) { solidBorder_ = on; }
    // Eight 5 x 5 handle marks are drawn and handleAt reports them.
    void setShowHandles(bool on) { showHandles_ = on; }
    bool filled() const { return filled_; }
    bool solidBorder() const { return solidBorder_; }
    bool showHandles() const { return showHandles_; }

    // left <= x <= right and top <= y <= bottom.
    bool contains(int32_t x, int32_t y) const;
    // The handle under (x, y): 1 top-left, 2 top-middle, 3 top-right, 4 middle-left, 5 middle-right,
    // 6 bottom-left, 7 bottom-middle, 8 bottom-right; 0 for none or without handles. Where handles of a
    // small rectangle overlap, the first of 4, 5, 2, 3, 1, 7, 8, 6 wins.
    int32_t handleAt(int32_t x, int32_t y) const;

    // Right and bottom are clamped to the last column and row. Pixels are clipped by their byte offset in
    // plane 0, so a negative left edge continues at the end of the row above; a pixel is written only when
    // all three of its bytes lie inside the plane.
    void draw(RyxBitmap& target) override;

private:
    int32_t left_ = 0;
    int32_t top_ = 0;
    int32_t right_ = 0;
    int32_t bottom_ = 0;
    bool filled_ = false;
    bool solidBorder_ = false;
    bool showHandles_ = false;
};

}  // namespace vms_common::graphics
