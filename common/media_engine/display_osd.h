// The pixel work of the on-screen display and the frame overlays, apart from the task so that each rule
// can be checked on its own: the translucent bar, outlines written without blending, icons with white
// as the transparent colour, the grid image, region texts, the markup of SVG frames and the tokens of
// on-screen messages. Every function keeps inside the bitmaps it is given, whatever the sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vms_common::graphics {
class RyxBitmap;
}

namespace vms_common::kova_core_client::osd {

// a = opacity x 256 / 100 for the bar; the separator row uses this stronger weight.
int32_t barWeight(int32_t opacity);
int32_t separatorWeight(int32_t barWeight);

// Blends the rows [firstRow, firstRow + rows) and the separator row (skipped when outside) of a BGR24 or
// RGB32 bitmap (its alpha bytes kept) with the 0xBBGGRR colour: byte = (byte x (256 - w) + w x colour byte) >> 8, the first byte of a
// pixel with bits 16-23. Nothing for an opacity of 0 or less.
void blendBar(graphics::RyxBitmap& output, int32_t firstRow, int32_t rows, int32_t separatorRow, int32_t opacity,
              int32_t colour);

// A one-pixel rectangle outline from (left, top) to (right, bottom) inclusive in the 0xBBGGRR colour on a
// BGR24 or RGB32 bitmap, written without blending; the parts outside the bitmap are left out.
void drawOutline(graphics::RyxBitmap& output, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t colour);

// Copies a BGR24 icon onto a BGR24 or RGB32 output with its lowest row at bottom - 1 and its left column at
// x, leaving out pure white pixels and whatever falls outside the output.
void drawIcon(const graphics::RyxBitmap& icon, graphics::RyxBitmap& output, int32_t x, int32_t bottom);

// Copies the grey grid image (one byte a cell, row after row) into the top-left corner of a BGR24 or RGB32
// output, a cell to the three colour bytes of one pixel. Only the cells the buffer holds and the output covers are copied.
void copyGrid(const uint8_t* cells, size_t size, int32_t width, int32_t height, graphics::RyxBitmap& output);

// The points of a region text: "x1,y1,x2,y2,...", each a fraction of the picture. An unpaired last value
// is dropped; a pair with a value that is not a finite number is left out.
struct RegionPoint {
    double x = 0;
    double y = 0;
};
std::vector<RegionPoint> regionPoints(const std::string& text);

// Whether the point lies inside the polygon (even-odd rule; a polygon of fewer than three points holds
// nothing).
bool insidePolygon(const std::vector<RegionPoint>& polygon, double x, double y);

// The markup of an SVG frame without its "<frame" line (up to and including the first CR LF after the
// start) and without everything from "</frame" on; a text without "<frame" stays whole.
std::string stripFrameElement(const std::string& text);

// A box text with "%ServerId%", "%DeviceName%", "%DeviceId%" and "%DateTime%" replaced, in this order,
// each everywhere before the next.
std::string replaceMessageTokens(std::string text, uint64_t serverId, const std::string& deviceName, int32_t deviceId,
                                 const std::string& dateTime);

// The latency window: appends the sample, drops the oldest beyond the limit and gives the integer mean
// (0 for an empty window).
int32_t addLatencySample(std::vector<uint32_t>& samples, uint64_t limit, uint32_t sample);

// "%d-%.2d-%.2d %.2d:%.2d:%.2d" of a local date and time given in days.
std::string formatDateTime(double localDays);

// A value with a fixed number of decimals, independent of the locale.
std::string fixedNumber(double value, int decimals);

}  // namespace vms_common::kova_core_client::osd
