#include "tests/peers/demo_site/demo_site_clock.h"

#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vexor::demo {

namespace {

constexpr int64_t kClockValueSpan = int64_t(1) << kDemoClockValueBits;
constexpr double kClockDayCountOfEpoch = 25569.0;
constexpr double kClockFramesPerDay = 86400.0 * kDemoClockFramesPerSecond;
// The reference cells must differ at least this much in luma for a reading to count.
constexpr int kClockLeastContrast = 80;

// Rows of the 5 x 7 glyphs, bit 4 the leftmost column.
struct ClockGlyph {
    char character;
    uint8_t rows[7];
};

constexpr ClockGlyph kClockGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
};

int clockLuma(const uint8_t* pixel)
{
    return (pixel[0] * 299 + pixel[1] * 587 + pixel[2] * 114) / 1000;
}

}  // namespace

int64_t demoFrameAt(std::chrono::system_clock::time_point time)
{
    const auto since = std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
    return since * kDemoClockFramesPerSecond / 1000000;
}

int64_t demoFrameNow()
{
    return demoFrameAt(std::chrono::system_clock::now());
}

double demoDayCountOfFrame(int64_t frame)
{
    return kClockDayCountOfEpoch + static_cast<double>(frame) / kClockFramesPerDay;
}

double demoFrameOfDayCount(double dayCount)
{
    return (dayCount - kClockDayCountOfEpoch) * kClockFramesPerDay;
}

int demoClockCheck(uint32_t value)
{
    // The nibbles folded together: any one wrong bit changes the check.
    uint32_t check = 0xA;
    for (int shift = 0; shift < kDemoClockValueBits; shift += 4) {
        check ^= (value >> shift) & 0xF;
    }
    return static_cast<int>(check & 0xF);
}

std::array<bool, kDemoClockCells> demoClockCells(int64_t frame)
{
    std::array<bool, kDemoClockCells> cells{};
    const auto value = static_cast<uint32_t>(((frame % kClockValueSpan) + kClockValueSpan) % kClockValueSpan);
    cells[0] = true;
    cells[1] = false;
    for (int bit = 0; bit < kDemoClockValueBits; ++bit) {
        cells[2 + static_cast<size_t>(bit)] = ((value >> bit) & 1U) != 0;
    }
    const int check = demoClockCheck(value);
    for (int bit = 0; bit < 4; ++bit) {
        cells[static_cast<size_t>(2 + kDemoClockValueBits) + static_cast<size_t>(bit)] = ((check >> bit) & 1) != 0;
    }
    return cells;
}

std::string demoClockText(int64_t frame)
{
    const time_t seconds = static_cast<time_t>(frame / kDemoClockFramesPerSecond);
    struct tm local {};
    localtime_r(&seconds, &local);
    char text[16];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d.%02d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(frame % kDemoClockFramesPerSecond));
    return text;
}

bool demoGlyphPixel(char character, int row, int column)
{
    if (row < 0 || row >= 7 || column < 0 || column >= 5) {
        return false;
    }
    for (const ClockGlyph& glyph : kClockGlyphs) {
        if (glyph.character == character) {
            return ((glyph.rows[row] >> (4 - column)) & 1) != 0;
        }
    }
    return false;
}

std::optional<int64_t> readDemoClock(const uint8_t* rgb, int stride, int imageWidth, int imageHeight,
                                     const DemoClockPicture& picture, int64_t near)
{
    if (rgb == nullptr || picture.width <= 0 || picture.height <= 0) {
        return std::nullopt;
    }
    const double scaleX = static_cast<double>(picture.width) / kDemoClockPictureWidth;
    const double scaleY = static_cast<double>(picture.height) / kDemoClockPictureHeight;
    // The mean luma of the middle of a cell: a square of a third of the cell's shown size, at least a pixel.
    const auto cellLuma = [&](int index, int& luma) {
        const int column = kDemoClockCodeColumn + index / kDemoClockRows;
        const int row = index % kDemoClockRows;
        const double x = picture.left + (column * kDemoClockBlock + kDemoClockBlock / 2.0) * scaleX;
        const double y = picture.top + (row * kDemoClockBlock + kDemoClockBlock / 2.0) * scaleY;
        const int half = std::max(0, static_cast<int>(kDemoClockBlock * std::min(scaleX, scaleY) / 6.0));
        const int cx = static_cast<int>(std::floor(x));
        const int cy = static_cast<int>(std::floor(y));
        if (cx - half < 0 || cy - half < 0 || cx + half >= imageWidth || cy + half >= imageHeight) {
            return false;
        }
        int sum = 0;
        int count = 0;
        for (int dy = -half; dy <= half; ++dy) {
            for (int dx = -half; dx <= half; ++dx) {
                sum += clockLuma(rgb + static_cast<size_t>(cy + dy) * static_cast<size_t>(stride) +
                                 static_cast<size_t>(cx + dx) * 3);
                ++count;
            }
        }
        luma = sum / count;
        return true;
    };
    int white = 0;
    int black = 0;
    if (!cellLuma(0, white) || !cellLuma(1, black) || white - black < kClockLeastContrast) {
        return std::nullopt;
    }
    const int threshold = (white + black) / 2;
    // A cell nearer the threshold than a quarter of the contrast is read as neither: a picture blended while it
    // was drawn, or one decoded with damage, would otherwise give bits at a guess, and two wrong bits at the
    // same place of two nibbles pass the check (a moment weeks away).
    const int margin = (white - black) / 4;
    uint32_t value = 0;
    int check = 0;
    for (int index = 2; index < kDemoClockCells; ++index) {
        int luma = 0;
        if (!cellLuma(index, luma)) {
            return std::nullopt;
        }
        if (std::abs(luma - threshold) < margin) {
            return std::nullopt;
        }
        const bool lit = luma > threshold;
        if (index < 2 + kDemoClockValueBits) {
            value |= (lit ? 1U : 0U) << (index - 2);
        } else {
            check |= (lit ? 1 : 0) << (index - 2 - kDemoClockValueBits);
        }
    }
    if (check != demoClockCheck(value)) {
        return std::nullopt;
    }
    // The number of that residue nearest to near.
    const int64_t base = near - (((near % kClockValueSpan) + kClockValueSpan) % kClockValueSpan);
    int64_t best = base + value;
    for (const int64_t candidate : {base + value - kClockValueSpan, base + value + kClockValueSpan}) {
        if (std::llabs(candidate - near) < std::llabs(best - near)) {
            best = candidate;
        }
    }
    return best;
}

}  // namespace vexor::demo
