// The demonstration cameras' burnt-in clock: every picture the site sends, live or recorded, carries the
// moment it shows in a band of two macroblock rows (32 pixels of the 640x360 picture) at its top:
//
//   x 0..351    the local time as "HH:MM:SS.FF" (FF the picture of the second, 00 to 24), white on black,
//               for a person looking at the screen;
//   x 352..639  a code of 18 x 2 cells of 16 x 16 pixels, for a test reading the screen: cell 0 (top left)
//               is always white and cell 1 (below it) always black, so a reader takes its threshold from the
//               picture itself; cells 2..31 hold the picture number (pictures of 1/25 s since 1 January 1970,
//               UTC) modulo 2^30, lowest bit first; cells 32..35 a 4-bit check of those 30 bits.
//
// Cells are numbered column by column (cell i: column 22 + i / 2, row i % 2). A cell is a whole macroblock,
// so it survives JPEG and scaling: a reader samples the middle of each cell wherever the picture is shown,
// at any size down to about a quarter of the original.
//
//   const int64_t frame = demoFrameAt(std::chrono::system_clock::now());
//   std::array<bool, kDemoClockCells> cells = demoClockCells(frame);
//   std::optional<int64_t> seen = readDemoClock(rgb, stride, picture, frame);   // from a screen grab
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vexor::demo {

constexpr int kDemoClockBlock = 16;
constexpr int kDemoClockPictureWidth = 640;
constexpr int kDemoClockPictureHeight = 360;
constexpr int kDemoClockRows = 2;
constexpr int kDemoClockHeight = kDemoClockRows * kDemoClockBlock;
// The text: 11 glyphs of 2 x 2 macroblocks.
constexpr int kDemoClockGlyphs = 11;
constexpr int kDemoClockCodeColumn = 2 * kDemoClockGlyphs;
constexpr int kDemoClockCodeColumns = 18;
constexpr int kDemoClockCells = kDemoClockCodeColumns * kDemoClockRows;
constexpr int kDemoClockValueBits = 30;
constexpr int kDemoClockFramesPerSecond = 25;

// The picture numbers: 1/25 s since 1970-01-01 00:00 UTC.
int64_t demoFrameAt(std::chrono::system_clock::time_point time);
int64_t demoFrameNow();
// The picture's moment as a day count since 30 December 1899 (the time field of picture messages), and back
// (the picture whose 40 ms hold the moment).
double demoDayCountOfFrame(int64_t frame);
double demoFrameOfDayCount(double dayCount);

// The code cells of the picture (true: white).
std::array<bool, kDemoClockCells> demoClockCells(int64_t frame);
// The 4-bit check of the 30 value bits.
int demoClockCheck(uint32_t value);
// The text of the picture in the local time zone: "HH:MM:SS.FF".
std::string demoClockText(int64_t frame);

// Where the camera's 640x360 picture is shown in a screen grab (pixels of the grab).
struct DemoClockPicture {
    int left = 0;
    int top = 0;
    int width = kDemoClockPictureWidth;
    int height = kDemoClockPictureHeight;
};

// Reads the code off RGB rows (3 bytes a pixel, `stride` bytes a row, `imageWidth` x `imageHeight`): the
// picture number nearest to `near` among those with the code read (the code holds the number modulo 2^30,
// about 497 days). Nothing when the reference cells do not differ clearly, a cell lies outside the image,
// a cell is neither clearly white nor clearly black, or the check fails.
std::optional<int64_t> readDemoClock(const uint8_t* rgb, int stride, int imageWidth, int imageHeight,
                                     const DemoClockPicture& picture, int64_t near);

// The 5 x 7 glyph of a clock character ("0".."9", ":", "."): row r, column c lit. Other characters: nothing lit.
bool demoGlyphPixel(char character, int row, int column);

}  // namespace vexor::demo
