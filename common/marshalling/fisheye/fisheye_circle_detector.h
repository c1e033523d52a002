// Finds the bright image circle of a fisheye snapshot (dark corners around a bright disc): its centre
// and radius in pixels.
//
//   FisheyeCircleDetector detector;
//   bool fitted = detector.detect(FisheyeBitmap{pixels, 640, 480, 640 * 3, FisheyeBitmap::Bgr24});
//   // detector.centerX, centerY, radius (radius is a fallback when fitted is false)
#pragma once

#include <cstdint>

// A frame's pixels as the detector reads them (not owned). A pixel is dark when each of its three
// colour bytes is at most 64 (an 8-bit grey pixel: its value); pixels outside the frame, and every pixel
// of a format without packed colours, are dark.
struct FisheyeBitmap {
    enum Format { Gray8, Bgr24, Bgra32, Other };
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    Format format = Other;
};

class FisheyeCircleDetector {
public:
    bool isDark(const FisheyeBitmap& bitmap, int x, int y) const;
    // Fills the three fields; true when the circle test found the radius, false when it is the fallback
    // (a quarter of the height). The centre keeps its value along an axis where no line counted.
    bool detect(const FisheyeBitmap& bitmap);

    int32_t centerX = 0;
    int32_t centerY = 0;
    int32_t radius = 0;
};
