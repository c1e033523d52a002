// Image-circle detection on synthetic frames.
#include <vector>

#include <gtest/gtest.h>

#include "common/marshalling/fisheye/fisheye_circle_detector.h"

namespace vexor::test {
namespace {

struct Frame {
    Frame(int w, int h, int channels) : width(w), height(h), channels(channels), bytes(size_t(w) * h * channels, 0) {}
    void set(int x, int y, uint8_t value)
    {
        for (int c = 0; c < channels; ++c) {
            bytes[(size_t(y) * width + x) * channels + c] = value;
        }
    }
    FisheyeBitmap view(FisheyeBitmap::Format format) const
    {
        return FisheyeBitmap{bytes.data(), width, height, width * channels, format};
    }
    int width, height, channels;
    std::vector<uint8_t> bytes;
};

Frame disc(int w, int h, int cx, int cy, int r, int channels)
{
    Frame frame(w, h, channels);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) {
                frame.set(x, y, 255);
            }
        }
    }
    return frame;
}

TEST(FisheyeCircle, WhiteDiscIsFoundInEveryPixelFormat)
{
    const struct {
        int channels;
        FisheyeBitmap::Format format;
    } formats[] = {{3, FisheyeBitmap::Bgr24}, {4, FisheyeBitmap::Bgra32}, {1, FisheyeBitmap::Gray8}};
    for (const auto& f : formats) {
        Frame frame = disc(640, 480, 320, 240, 200, f.channels);
        FisheyeCircleDetector detector;
        EXPECT_TRUE(detector.detect(frame.view(f.format))) << f.channels;
        EXPECT_EQ(detector.centerX, 320);
        EXPECT_EQ(detector.centerY, 240);
        EXPECT_EQ(detector.radius, 200);
    }
}

TEST(FisheyeCircle, DarkFramesFallBackToAQuarterOfTheHeight)
{
    Frame black(640, 480, 3);
    FisheyeCircleDetector detector;
    EXPECT_FALSE(detector.detect(black.view(FisheyeBitmap::Bgr24)));
    EXPECT_EQ(detector.centerX, 0);
    EXPECT_EQ(detector.centerY, 0);
    EXPECT_EQ(detector.radius, 120);
    // A format without packed colours reads as dark everywhere.
    Frame white = disc(64, 48, 32, 24, 100, 3);
    FisheyeCircleDetector other;
    EXPECT_FALSE(other.detect(white.view(FisheyeBitmap::Other)));
    EXPECT_EQ(other.radius, 12);
    Frame line(8, 1, 1);
    FisheyeCircleDetector tiny;
    EXPECT_FALSE(tiny.detect(line.view(FisheyeBitmap::Gray8)));
    EXPECT_EQ(tiny.radius, 0);
}

TEST(FisheyeCircle, EdgeTouchingAndSinglePixelLinesDoNotCount)
{
    Frame frame(20, 20, 1);
    // Column 3 bright from the top edge: not counted. Column 10: one bright pixel (t == b): not counted.
    for (int y = 0; y < 8; ++y) {
        frame.set(3, y, 200);
    }
    frame.set(10, 5, 200);
    // Column 15: bright rows 4..12, mid-point 8.
    for (int y = 4; y <= 12; ++y) {
        frame.set(15, y, 200);
    }
    FisheyeCircleDetector detector;
    detector.detect(frame.view(FisheyeBitmap::Gray8));
    EXPECT_EQ(detector.centerY, 8);
    EXPECT_TRUE(detector.isDark(frame.view(FisheyeBitmap::Gray8), -1, 0));
    EXPECT_TRUE(detector.isDark(frame.view(FisheyeBitmap::Gray8), 0, 0));
    EXPECT_FALSE(detector.isDark(frame.view(FisheyeBitmap::Gray8), 15, 4));
}

}  // namespace
}  // namespace vexor::test
