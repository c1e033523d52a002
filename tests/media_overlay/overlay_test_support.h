// Helpers of the overlay tests: filled pictures, pixel access and a painter that records its calls.
#pragma once

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/overlay/overlay_painter.h"

#include <array>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vexor::test {

using vms_common::graphics::RyxBitmap;

// A BGR24 picture of the size, every byte the given value.
inline void fillPicture(RyxBitmap& bitmap, int width, int height, uint8_t value, int format = 0)
{
    // The format and size are set before the rows are touched, because the plane and its stride
    // are read from the bitmap afterwards. Only formats with three bytes per pixel in plane 0 suit
    // the fill below.
    bitmap.setFormat(format);
    bitmap.resize(width, height, false);
    for (int y = 0; y < height; ++y) {
        // Fills width * 3 bytes of each row and leaves padding up to the stride alone. The row
        // offset is computed in 64 bits so that a large picture cannot overflow an int.
        std::fill(bitmap.plane(0) + int64_t(y) * bitmap.stride(0),
                  bitmap.plane(0) + int64_t(y) * bitmap.stride(0) + width * 3, value);
    }
}

// A picture whose every pixel differs from its neighbours (for copy and mapping checks).
inline void fillGradient(RyxBitmap& bitmap, int width, int height)
{
    bitmap.setFormat(0);
    bitmap.resize(width, height, false);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.plane(0) + int64_t(y) * bitmap.stride(0);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = uint8_t(x);
            row[3 * x + 1] = uint8_t(y);
            // The first two bytes repeat after 256 columns or rows, and this one brings in the
            // higher bits to tell the repeats apart. In row 0, column 0 gives 0, and column 256
            // gives 16 + 1792 = 1808, stored as 16.
            row[3 * x + 2] = uint8_t((x >> 8) * 16 + (y >> 8) + 7 * (x + y));
        }
    }
}

// Returns the bytes in memory order, so blue comes first in BGR24 and red in RGB24. The position
// is not checked and must lie inside the bitmap.
inline std::array<uint8_t, 3> bytesAt(const RyxBitmap& bitmap, int x, int y)
{
    const uint8_t* p = bitmap.plane(0) + int64_t(y) * bitmap.stride(0) + 3 * x;
    return {p[0], p[1], p[2]};
}

// Positions whose bytes differ from the background value.
inline std::set<std::pair<int, int>> changedPixels(const RyxBitmap& bitmap, uint8_t background)
{
    // The set is ordered by x, then y, and can be compared directly with a literal list of
    // expected pixels.
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            const auto b = bytesAt(bitmap, x, y);
            // One differing byte is enough. A pixel painted in exactly the background value does
            // not show up, so tests draw in another colour.
            if (b[0] != background || b[1] != background || b[2] != background) {
                out.insert({x, y});
            }
        }
    }
    return out;
}

// Every call as one line of text, e.g. "drawLine 1 2 3 4", "setPenColor 255".
class RecordingPainter : public vms_common::graphics::IPainter {
public:
    void blendPixel(int32_t x, int32_t y) override { add("blendPixel", {x, y}); }
    void plotSubpixel(float x, float y) override
    {
        std::ostringstream s;
        s << "plotSubpixel " << x << " " << y;
        calls.push_back(s.str());
        // The exact floats are kept beside the text, because the stream rounds to six significant
        // digits.
        subpixels.emplace_back(x, y);
    }
    void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override { add("drawLine", {x1, y1, x2, y2}); }
    void drawRect(int32_t x, int32_t y, int32_t w, int32_t h, bool filled) override
    {
        add("drawRect", {x, y, w, h, filled ? 1 : 0});
    }
    void drawPolygon(const std::vector<vms_common::math::Point2D<int>>& points, bool closed, bool filled) override
    {
        std::ostringstream s;
        s << "drawPolygon";
        for (const auto& p : points) {
            s << " " << p.x << "," << p.y;
        }
        // The two flags are written as words after the points, so an expected string has to end
        // in, for example, "closed filled".
        s << (closed ? " closed" : " open") << (filled ? " filled" : " outline");
        calls.push_back(s.str());
    }
    void drawText(int32_t x, int32_t y, const std::string& text) override
    {
        std::ostringstream s;
        s << "drawText " << x << " " << y << " " << text;
        calls.push_back(s.str());
    }
    void drawTextBlock(const vms_common::graphics::PainterRect& r, int32_t flags,
                       const std::vector<std::string>& lines) override
    {
        std::ostringstream s;
        s << "drawTextBlock " << r.left << " " << r.top << " " << r.right << " " << r.bottom << " " << flags;
        for (const auto& l : lines) {
            // Brackets mark where each line begins and ends, since the lines may contain spaces
            // themselves.
            s << " [" << l << "]";
        }
        calls.push_back(s.str());
    }
    void setPenColor(int32_t c) override { add("setPenColor", {c}); }
    void setTransparency(int32_t t) override { add("setTransparency", {t}); }
    void setLineWidth(int32_t w) override { add("setLineWidth", {w}); }
    void setFillColor(int32_t c) override { add("setFillColor", {c}); }
    void setFillTransparency(int32_t t) override { add("setFillTransparency", {t}); }
    void setTextColor(int32_t c) override { add("setTextColor", {c}); }
    void setShadowColor(int32_t c) override { add("setShadowColor", {c}); }
    void setShadow(bool on) override { add("setShadow", {on ? 1 : 0}); }
    void setFontSize(int32_t p) override { add("setFontSize", {p}); }
    void setLineSpacing(int32_t p) override { add("setLineSpacing", {p}); }
    // Queries leave no entry in the list of calls, and the text is not measured.
    vms_common::graphics::PainterSize textBlockSize(const std::vector<std::string>&) override { return {}; }

    // The calls whose text starts with the prefix.
    std::vector<std::string> named(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const auto& c : calls) {
            // Matches at the start only. A bare "drawText" also finds "drawTextBlock"; adding the
            // space after the name keeps them apart.
            if (c.rfind(prefix, 0) == 0) {
                out.push_back(c);
            }
        }
        return out;
    }

    // Entries stay in the order of the calls, so tests can check that a setter came before the
    // drawing it affects.
    std::vector<std::string> calls;
    std::vector<std::pair<float, float>> subpixels;

private:
    // Shared by the calls whose arguments are all integers or flags; those with floats, points or
    // text build their line themselves.
    void add(const char* name, std::initializer_list<int64_t> values)
    {
        std::ostringstream s;
        s << name;
        for (int64_t v : values) {
            s << " " << v;
        }
        calls.push_back(s.str());
    }
};

}  // namespace vexor::test
