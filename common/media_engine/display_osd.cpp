/*
 * Changes pixels in place in BGR24 or RGB32 bitmaps and builds the strings shown on them. The
 * drawing functions check format and size first, then clip to the picture, so callers may pass
 * positions that lie partly or wholly outside it. Colours arrive as 0xBBGGRR and go through
 * osdBytes before they are blended or written. Nothing is remembered between calls: the latency
 * window, for example, is a vector the caller owns.
 */
#include "common/media_engine/display_osd.h"

#include "common/media/bitmap/ryx_bitmap.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "common/system/datetime/date_time.h"

namespace vms_common::kova_core_client::osd {

using graphics::RyxBitmap;

namespace {

// Stricter than osdDrawable because drawIcon walks its source three bytes at a time, which fits
// BGR24 but not RGB32.
bool osdPacked(const RyxBitmap& bitmap)
{
    return bitmap.format() == graphics::BGR24 && bitmap.plane(0) != nullptr && bitmap.width() > 0 &&
           bitmap.height() > 0;
}

// The pictures the display draws on: BGR24, or RGB32 (the same three bytes, then the alpha byte, which
// stays as it is).
bool osdDrawable(const RyxBitmap& bitmap)
{
    return (bitmap.format() == graphics::BGR24 || bitmap.format() == graphics::RGB32) && bitmap.plane(0) != nullptr &&
           bitmap.width() > 0 && bitmap.height() > 0;
}

ptrdiff_t osdPixelBytes(const RyxBitmap& bitmap)
{
    return bitmap.format() == graphics::RGB32 ? 4 : 3;
}

// Step is the number of bytes from one pixel to the next. The weight must lie in 0 to 256 so that
// keep is not negative and the sum fits a byte after the shift. With weight 128, a byte of 100 and
// a colour byte of 200 give (100 x 128 + 200 x 128) >> 8 = 150.
template <int Step>
void osdBlendPixels(uint8_t* pixel, int32_t width, int32_t weight, const std::array<uint8_t, 3>& colour)
{
    // The width and the colour terms are read once: written through a byte pointer, the row could be the
    // bitmap's own members for all the compiler knows, which kept it reading them again for every pixel
    // and from handling several pixels at once.
    const int32_t keep = 256 - weight;
    const int32_t blue = weight * colour[0];
    const int32_t green = weight * colour[1];
    const int32_t red = weight * colour[2];
    for (int32_t x = 0; x < width; ++x, pixel += Step) {
        pixel[0] = static_cast<uint8_t>((pixel[0] * keep + blue) >> 8);
        pixel[1] = static_cast<uint8_t>((pixel[1] * keep + green) >> 8);
        pixel[2] = static_cast<uint8_t>((pixel[2] * keep + red) >> 8);
    }
}

// The 32-bit row as one run of bytes, sixteen (four pixels) at a time: each byte has its own weights, the
// alpha byte's keeping it as it is ((a x 256 + 0) >> 8), so the compiler handles them all in one vector
// of 16-bit lanes (every term stays below 65536) instead of three bytes out of every four.
void osdBlendWords(uint8_t* pixel, int32_t width, int32_t weight, const std::array<uint8_t, 3>& colour)
{
    constexpr int kLanes = 16;
    // A weight above 256 would wrap around here; barWeight and separatorWeight both stop at 256.
    const auto keep = static_cast<uint16_t>(256 - weight);
    uint16_t keeps[kLanes];
    uint16_t adds[kLanes];
    for (int lane = 0; lane < kLanes; ++lane) {
        const bool alpha = lane % 4 == 3;
        keeps[lane] = alpha ? 256 : keep;
        adds[lane] = alpha ? 0 : static_cast<uint16_t>(weight * colour[lane % 4]);
    }
    const int64_t bytes = int64_t{width} * 4;
    int64_t at = 0;
    for (; at + kLanes <= bytes; at += kLanes) {
        uint8_t* run = pixel + at;
        for (int lane = 0; lane < kLanes; ++lane) {
            run[lane] = static_cast<uint8_t>(static_cast<uint16_t>(run[lane] * keeps[lane] + adds[lane]) >> 8);
        }
    }
    uint8_t* rest = pixel + at;
    // What is left after the full runs: a width of 5 is 20 bytes, one run of 16 and 4 bytes here.
    // A run ends on a pixel boundary, so lane 0 is again the first byte of a pixel.
    const auto left = static_cast<int>(bytes - at);
    for (int lane = 0; lane < left && lane < kLanes; ++lane) {
        rest[lane] = static_cast<uint8_t>(static_cast<uint16_t>(rest[lane] * keeps[lane] + adds[lane]) >> 8);
    }
}

void osdBlendRow(RyxBitmap& output, int32_t row, int32_t weight, const std::array<uint8_t, 3>& colour)
{
    // blendBar relies on this check for its separator row, which it passes on unclipped.
    if (row < 0 || row >= output.height()) {
        return;
    }
    uint8_t* pixel = output.plane(0) + static_cast<ptrdiff_t>(row) * output.stride(0);
    if (output.format() == graphics::RGB32) {
        osdBlendWords(pixel, output.width(), weight, colour);
    } else {
        osdBlendPixels<3>(pixel, output.width(), weight, colour);
    }
}

void osdPut(RyxBitmap& output, int32_t x, int32_t y, const std::array<uint8_t, 3>& colour)
{
    if (x < 0 || y < 0 || x >= output.width() || y >= output.height()) {
        return;
    }
    uint8_t* pixel = output.plane(0) + static_cast<ptrdiff_t>(y) * output.stride(0) +
                     static_cast<ptrdiff_t>(x) * osdPixelBytes(output);
    // Three bytes are written for both formats, so the alpha byte of an RGB32 pixel keeps its
    // value.
    pixel[0] = colour[0];
    pixel[1] = colour[1];
    pixel[2] = colour[2];
}

// 0xBBGGRR into the bytes of a BGR24 pixel (blue first).
std::array<uint8_t, 3> osdBytes(int32_t colour)
{
    // 0x23CDC2 becomes the bytes 0x23, 0xCD, 0xC2.
    return {static_cast<uint8_t>((colour >> 16) & 0xFF), static_cast<uint8_t>((colour >> 8) & 0xFF),
            static_cast<uint8_t>(colour & 0xFF)};
}

// The token must not be empty: an empty one is found at every position and the loop would not end.
void osdReplaceAll(std::string& text, const std::string& token, const std::string& value)
{
    size_t at = 0;
    while ((at = text.find(token, at)) != std::string::npos) {
        text.replace(at, token.size(), value);
        // Going on behind the inserted value keeps a value that contains its own token from being
        // replaced again without end.
        at += value.size();
    }
}

}  // namespace

int32_t barWeight(int32_t opacity)
{
    // Scales percent to 0..256, where 256 replaces the pixel completely: 50 gives 128, and 30
    // gives 7680 / 100 = 76.
    return std::clamp(opacity, 0, 100) * 256 / 100;
}

int32_t separatorWeight(int32_t barWeight)
{
    // The bar weight raised by a fifth, held at 256. 214 x 120 = 25680 still divides to 256, while
    // 215 would give 258 and make the kept share negative in the blend.
    return barWeight * 120 > 25696 ? 256 : barWeight * 120 / 100;
}

void blendBar(RyxBitmap& output, int32_t firstRow, int32_t rows, int32_t separatorRow, int32_t opacity, int32_t colour)
{
    if (opacity <= 0 || !osdDrawable(output)) {
        return;
    }
    const int32_t weight = barWeight(opacity);
    const std::array<uint8_t, 3> bytes = osdBytes(colour);
    const int32_t begin = std::max(firstRow, 0);
    // Added in 64 bits, so a large row count cannot overflow before the limit to the picture
    // height applies.
    const int32_t end = static_cast<int32_t>(std::min<int64_t>(int64_t{firstRow} + rows, output.height()));
    for (int32_t row = begin; row < end; ++row) {
        osdBlendRow(output, row, weight, bytes);
    }
    osdBlendRow(output, separatorRow, separatorWeight(weight), bytes);
}

void drawOutline(RyxBitmap& output, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t colour)
{
    // Reversed corners draw nothing. Callers that nest outlines inwards rely on this once the
    // inset passes the middle. Equal corners are still valid and give a line or a single pixel.
    if (!osdDrawable(output) || right < left || bottom < top) {
        return;
    }
    const std::array<uint8_t, 3> bytes = osdBytes(colour);
    // Clipping the loop bounds limits the work to the picture's size however large the rectangle
    // is; osdPut still drops an edge that lies outside.
    const int32_t x0 = std::max(left, 0);
    const int32_t x1 = std::min(right, output.width() - 1);
    for (int32_t x = x0; x <= x1; ++x) {
        osdPut(output, x, top, bytes);
        osdPut(output, x, bottom, bytes);
    }
    const int32_t y0 = std::max(top, 0);
    const int32_t y1 = std::min(bottom, output.height() - 1);
    for (int32_t y = y0; y <= y1; ++y) {
        osdPut(output, left, y, bytes);
        osdPut(output, right, y, bytes);
    }
}

void drawIcon(const RyxBitmap& icon, RyxBitmap& output, int32_t x, int32_t bottom)
{
    if (!osdPacked(icon) || !osdDrawable(output)) {
        return;
    }
    // Icon rows are stored as the file holds them, the lowest first.
    for (int32_t row = 0; row < icon.height(); ++row) {
        // Row 0 lands on bottom - 1 and later rows move up, so with bottom = 20 the first three go
        // to 19, 18 and 17. Once y is negative, no later row can be visible.
        const int64_t y = int64_t{bottom} - 1 - row;
        if (y < 0) {
            break;
        }
        if (y >= output.height()) {
            // Rows below the picture are skipped rather than ending the loop, since the next ones
            // lie higher and may be visible.
            continue;
        }
        const uint8_t* source = icon.plane(0) + static_cast<ptrdiff_t>(row) * icon.stride(0);
        for (int32_t column = 0; column < icon.width(); ++column, source += 3) {
            const int64_t target = int64_t{x} + column;
            if (target < 0 || target >= output.width()) {
                continue;
            }
            if (source[0] == 255 && source[1] == 255 && source[2] == 255) {
                continue;
            }
            osdPut(output, static_cast<int32_t>(target), static_cast<int32_t>(y), {source[0], source[1], source[2]});
        }
    }
}

void copyGrid(const uint8_t* cells, size_t size, int32_t width, int32_t height, RyxBitmap& output)
{
    if (cells == nullptr || width <= 0 || height <= 0 || !osdDrawable(output)) {
        return;
    }
    const int32_t columns = std::min(width, output.width());
    const int32_t rows = std::min(height, output.height());
    for (int32_t i = 0; i < rows; ++i) {
        // Rows are spaced by the full grid width, even when the output shows fewer columns.
        const size_t rowStart = static_cast<size_t>(i) * static_cast<size_t>(width);
        if (rowStart >= size) {
            break;
        }
        // The buffer may end within a row: with 10 cells and a width of 4, row 2 starts at 8 and
        // has 2 cells left.
        const int32_t available = static_cast<int32_t>(std::min<size_t>(columns, size - rowStart));
        uint8_t* pixel = output.plane(0) + static_cast<ptrdiff_t>(i) * output.stride(0);
        const ptrdiff_t step = osdPixelBytes(output);
        for (int32_t j = 0; j < available; ++j, pixel += step) {
            const uint8_t value = cells[rowStart + static_cast<size_t>(j)];
            pixel[0] = value;
            pixel[1] = value;
            pixel[2] = value;
        }
    }
}

std::vector<RegionPoint> regionPoints(const std::string& text)
{
    std::vector<double> values;
    size_t start = 0;
    // Including text.size() gives a text that ends in a comma, or an empty one, a last empty item,
    // which becomes NaN.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string item = text.substr(start, end - start);
        const size_t first = item.find_first_not_of(" \t");
        // An item that cannot be read stays NaN but keeps its place, so later pairs do not shift:
        // "0.1,x,0.3,0.4" loses its first pair and still yields (0.3, 0.4).
        double value = std::numeric_limits<double>::quiet_NaN();
        if (first != std::string::npos) {
            const char* begin = item.data() + first;
            const char* stop = item.data() + item.size();
            // std::from_chars does not accept a leading plus sign, so it is stepped over.
            if (*begin == '+') {
                ++begin;
            }
            std::from_chars(begin, stop, value);
        }
        values.push_back(value);
        start = end + 1;
    }
    std::vector<RegionPoint> points;
    // The unpaired last value, if any, is dropped.
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
        if (std::isfinite(values[i]) && std::isfinite(values[i + 1])) {
            points.push_back({values[i], values[i + 1]});
        }
    }
    return points;
}

bool insidePolygon(const std::vector<RegionPoint>& polygon, double x, double y)
{
    if (polygon.size() < 3) {
        return false;
    }
    bool inside = false;
    // j trails i by one and starts at the last point, which adds the closing edge.
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const RegionPoint& a = polygon[i];
        const RegionPoint& b = polygon[j];
        // The first test passes for edges with ends on different sides of y, so the division
        // cannot be by zero. For (0,0), (10,0), (0,10) and the point (2,2), the slanted edge is
        // crossed at x = 8, right of the point, and toggles once: inside.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

std::string stripFrameElement(const std::string& text)
{
    const size_t frame = text.find("<frame");
    if (frame == std::string::npos) {
        return text;
    }
    std::string result = text;
    const size_t lineEnd = result.find("\r\n");
    if (lineEnd != std::string::npos) {
        result.erase(0, lineEnd + 2);
    }
    // Searched after the first line is gone, so a closing tag within that line does not count.
    const size_t closing = result.find("</frame");
    if (closing != std::string::npos) {
        result.erase(closing);
    }
    return result;
}

// The order shows when a value holds a token itself: "%DeviceId%" in a device name is replaced by
// the later step, "%ServerId%" is not.
std::string replaceMessageTokens(std::string text, uint64_t serverId, const std::string& deviceName, int32_t deviceId,
                                 const std::string& dateTime)
{
    osdReplaceAll(text, "%ServerId%", std::to_string(serverId));
    osdReplaceAll(text, "%DeviceName%", deviceName);
    osdReplaceAll(text, "%DeviceId%", std::to_string(deviceId));
    osdReplaceAll(text, "%DateTime%", dateTime);
    return text;
}

int32_t addLatencySample(std::vector<uint32_t>& samples, uint64_t limit, uint32_t sample)
{
    samples.push_back(sample);
    // With a limit of 3, adding 60 to 10, 20, 30 leaves 20, 30, 60 and returns 110 / 3 = 36. A
    // limit of 0 drops the new sample too.
    while (samples.size() > limit) {
        samples.erase(samples.begin());
    }
    if (samples.empty()) {
        return 0;
    }
    uint64_t sum = 0;
    for (uint32_t value : samples) {
        sum += value;
    }
    // Samples can reach the top of 32 unsigned bits, so the mean is capped before it becomes
    // signed.
    return static_cast<int32_t>(std::min<uint64_t>(sum / samples.size(), std::numeric_limits<int32_t>::max()));
}

std::string formatDateTime(double localDays)
{
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t millisecond = 0;
    kova::TDateTime(localDays).decodeDateTime(year, month, day, hour, minute, second, millisecond);
    // Six 16-bit fields of at most five digits, five separators and the end mark need 36
    // characters.
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%d-%.2d-%.2d %.2d:%.2d:%.2d", year, month, day, hour, minute, second);
    return buffer;
}

std::string fixedNumber(double value, int decimals)
{
    char buffer[64];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // A value too long for the buffer, such as 1e100 with its 101 digits, gives an empty string.
    if (result.ec != std::errc()) {
        return std::string();
    }
    return std::string(buffer, result.ptr);
}

}  // namespace vms_common::kova_core_client::osd
