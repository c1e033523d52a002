#include "common/marshalling/fisheye/fisheye_circle_detector.h"

#include <cmath>

#include <opencv2/core.hpp>

namespace {

constexpr int kDarkLimit = 64;

// 255 where the pixel is dark, 0 where it is bright.
cv::Mat darkMask(const FisheyeBitmap& bitmap)
{
    const int w = bitmap.width;
    const int h = bitmap.height;
    cv::Mat mask;
    if (bitmap.pixels == nullptr || bitmap.format == FisheyeBitmap::Other) {
        mask = cv::Mat(h, w, CV_8UC1, cv::Scalar(255));
        return mask;
    }
    uint8_t* data = const_cast<uint8_t*>(bitmap.pixels);
    const size_t step = static_cast<size_t>(bitmap.bytesPerLine);
    switch (bitmap.format) {
    case FisheyeBitmap::Gray8:
        cv::inRange(cv::Mat(h, w, CV_8UC1, data, step), cv::Scalar(0), cv::Scalar(kDarkLimit), mask);
        break;
    case FisheyeBitmap::Bgr24:
        cv::inRange(cv::Mat(h, w, CV_8UC3, data, step), cv::Scalar(0, 0, 0),
                    cv::Scalar(kDarkLimit, kDarkLimit, kDarkLimit), mask);
        break;
    default:
        cv::inRange(cv::Mat(h, w, CV_8UC4, data, step), cv::Scalar(0, 0, 0, 0),
                    cv::Scalar(kDarkLimit, kDarkLimit, kDarkLimit, 255), mask);
        break;
    }
    return mask;
}

// Mean of the mid-points between the first bright pixel from each end, over the lines whose two end
// pixels are dark and that hold more than one bright pixel. False when no line counted.
template <typename DarkAt>
bool meanMidpoint(int lines, int length, DarkAt dark, int32_t& result)
{
    if (length <= 0) {
        return false;
    }
    int64_t sum = 0;
    int64_t count = 0;
    for (int line = 0; line < lines; ++line) {
        if (!dark(line, 0) || !dark(line, length - 1)) {
            continue;
        }
        int first = 0;
        while (first < length && dark(line, first)) {
            ++first;
        }
        int last = length - 1;
        while (last >= 0 && dark(line, last)) {
            --last;
        }
        if (last >= 0 && first < last) {
            sum += (first + last) / 2;
            ++count;
        }
    }
    if (count == 0) {
        return false;
    }
    result = static_cast<int32_t>(sum / count);
    return true;
}

}  // namespace

bool FisheyeCircleDetector::isDark(const FisheyeBitmap& bitmap, int x, int y) const
{
    if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height || bitmap.pixels == nullptr) {
        return true;
    }
    const uint8_t* row = bitmap.pixels + static_cast<size_t>(y) * static_cast<size_t>(bitmap.bytesPerLine);
    switch (bitmap.format) {
    case FisheyeBitmap::Gray8:
        return row[x] <= kDarkLimit;
    case FisheyeBitmap::Bgr24:
        return row[3 * x] <= kDarkLimit && row[3 * x + 1] <= kDarkLimit && row[3 * x + 2] <= kDarkLimit;
    case FisheyeBitmap::Bgra32:
        return row[4 * x] <= kDarkLimit && row[4 * x + 1] <= kDarkLimit && row[4 * x + 2] <= kDarkLimit;
    default:
        return true;
    }
}

bool FisheyeCircleDetector::detect(const FisheyeBitmap& bitmap)
{
    const int w = bitmap.width;
    const int h = bitmap.height;
    const int rootRadius = static_cast<int>(std::trunc((h / 2) * 1.4142135623730951));
    const int minRadius = h / 4;
    if (w <= 0 || h <= 0) {
        radius = rootRadius > minRadius ? minRadius : rootRadius;
        return false;
    }
    const cv::Mat mask = darkMask(bitmap);
    auto darkAt = [&](int x, int y) { return mask.at<uint8_t>(y, x) != 0; };

    // Columns give the vertical centre, rows the horizontal one.
    meanMidpoint(
        w, h, [&](int column, int row) { return darkAt(column, row); }, centerY);
    meanMidpoint(
        h, w, [&](int row, int column) { return darkAt(column, row); }, centerX);

    if (rootRadius <= minRadius) {
        radius = rootRadius;
        return false;
    }
    for (int r = rootRadius; r > minRadius; --r) {
        int inside = 0;
        int bright = 0;
        for (int k = 0; k < 360; ++k) {
            const double angle = k * M_PI / 180.0;
            const int x = centerX + static_cast<int>(std::trunc(r * std::sin(angle)));
            const int y = centerY - static_cast<int>(std::trunc(r * std::cos(angle)));
            if (x < 0 || x >= w || y < 0 || y >= h) {
                continue;
            }
            ++inside;
            if (!darkAt(x, y)) {
                ++bright;
            }
        }
        if (inside > 90 && bright >= inside / 10) {
            radius = r;
            return true;
        }
    }
    radius = minRadius;
    return false;
}
