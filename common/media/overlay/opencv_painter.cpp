/*
 * Draws shapes by wrapping the bitmap's pixels in a temporary cv::Mat that copies nothing, so what
 * OpenCV writes lands straight in the frame. Each drawing method returns early when usable() is
 * false, and the shape methods take colours, line width and fill transparency from the members as
 * they stand at the call. Filled shapes go one of two ways: at fill transparency 0 they are
 * painted directly, otherwise they are blended with the pixels already there. Text drawing and
 * measuring are passed on to helpers in details.
 */
#include "common/media/overlay/opencv_painter.h"

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/overlay/details/overlay_far_shapes.h"
#include "common/media/overlay/details/overlay_painter_text.h"
#include "common/media/overlay/details/overlay_raster.h"
#include "common/media/overlay/overlay_text.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cmath>

namespace vms_common::graphics {

namespace {

// The bytes keep their order, so they must already be in the bitmap's channel order: bytes[0] ends
// up in the first byte of a pixel.
cv::Scalar opencvPainterScalar(const uint8_t bytes[3])
{
    return cv::Scalar(bytes[0], bytes[1], bytes[2]);
}

std::vector<cv::Point> opencvPainterContour(const std::vector<vms_common::math::Point2D<int>>& points)
{
    std::vector<cv::Point> contour;
    contour.reserve(points.size());
    for (const auto& p : points) {
        contour.emplace_back(p.x, p.y);
    }
    return contour;
}

}  // namespace

OpenCVPainter::OpenCVPainter(RyxBitmap& bitmap) : BitmapPainter(bitmap, 1)
{
}

void OpenCVPainter::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!usable()) {
        return;
    }
    cv::Mat image(height_, width_, CV_8UC3, pixels_, size_t(stride_));
    details::drawOverlayLine(image, cv::Point(x1, y1), cv::Point(x2, y2), opencvPainterScalar(penBytes_), lineWidth_);
}

void OpenCVPainter::drawRect(int32_t x, int32_t y, int32_t w, int32_t h, bool filled)
{
    if (!usable()) {
        return;
    }
    // The area stops one column and one row short of the bitmap's last (a 100 x 50 outline on a 100 x 50
    // bitmap ends at column 98 and row 48). A rectangle starting left of or above the bitmap is cut there,
    // so that it still ends where it ends.
    const int64_t cx = std::clamp<int64_t>(x, 0, width_ - 1);
    // Summed in 64 bits, as x + w can pass the 32-bit range. With x = -10 and w = 30 on 100
    // columns, cx is 0 and the end 20, so 20 columns remain; x = 150 with the same w gives 99 - 99
    // = 0 and nothing is drawn.
    const int64_t cw = std::min<int64_t>(int64_t(x) + w, width_ - 1) - cx;
    const int64_t cy = std::clamp<int64_t>(y, 0, height_ - 1);
    const int64_t ch = std::min<int64_t>(int64_t(y) + h, height_ - 1) - cy;
    if (cw <= 0 || ch <= 0) {
        return;
    }
    cv::Mat image(height_, width_, CV_8UC3, pixels_, size_t(stride_));
    const cv::Rect area{int(cx), int(cy), int(cw), int(ch)};
    if (!filled) {
        cv::rectangle(image, area, opencvPainterScalar(penBytes_), lineWidth_, cv::LINE_8);
    } else if (fillTransparency_ == 0) {
        cv::rectangle(image, area, opencvPainterScalar(fillBytes_), cv::FILLED, cv::LINE_8);
    } else {
        const double t = fillTransparency_ / 100.0;
        // roi shares the frame's memory and already has the result's size and type, so addWeighted
        // writes in place. At transparency 30 a black fill turns a byte of 200 into 0.7 * 0 + 0.3
        // * 200 = 60.
        cv::Mat roi = image(area);
        const cv::Mat fill(roi.rows, roi.cols, CV_8UC3, opencvPainterScalar(fillBytes_));
        cv::addWeighted(fill, 1.0 - t, roi, t, 0.0, roi);
    }
}

void OpenCVPainter::drawPolygon(const std::vector<vms_common::math::Point2D<int>>& points, bool closed, bool filled)
{
    if (!usable() || points.empty()) {
        return;
    }
    cv::Mat image(height_, width_, CV_8UC3, pixels_, size_t(stride_));
    std::vector<cv::Point> contour = opencvPainterContour(points);
    if (filled && fillTransparency_ == 0) {
        details::fillOverlayPolygon(image, contour, opencvPainterScalar(fillBytes_));
    } else if (filled) {
        // The filled copy is blended back over the polygon's bounding box only: outside the polygon copy
        // and picture are equal, so the blend leaves those pixels as they are anyway.
        int64_t minX = contour[0].x;
        int64_t maxX = minX;
        int64_t minY = contour[0].y;
        int64_t maxY = minY;
        for (const cv::Point& p : contour) {
            minX = std::min<int64_t>(minX, p.x);
            maxX = std::max<int64_t>(maxX, p.x);
            minY = std::min<int64_t>(minY, p.y);
            maxY = std::max<int64_t>(maxY, p.y);
        }
        // Each end is limited on one side only, so a polygon wholly outside gives an empty range:
        // columns 150 to 180 on a width of 100 become 150 to 99, and the test below skips the
        // blend.
        minX = std::max<int64_t>(minX, 0);
        minY = std::max<int64_t>(minY, 0);
        maxX = std::min<int64_t>(maxX, width_ - 1);
        maxY = std::min<int64_t>(maxY, height_ - 1);
        if (minX <= maxX && minY <= maxY) {
            const cv::Rect box(int(minX), int(minY), int(maxX - minX + 1), int(maxY - minY + 1));
            cv::Mat roi = image(box);
            // A copy is needed because the blend still reads the old pixels from roi. Its pixel
            // (0, 0) is the box's corner, hence the negative offset in the fill.
            cv::Mat copy = roi.clone();
            details::fillOverlayPolygon(copy, contour, opencvPainterScalar(fillBytes_), cv::Point(-box.x, -box.y));
            const double t = fillTransparency_ / 100.0;
            cv::addWeighted(copy, 1.0 - t, roi, t, 0.0, roi);
        }
    }
    // Comes after the fill, which would otherwise cover the inner part of the outline.
    details::drawOverlayPolyline(image, contour, closed, opencvPainterScalar(penBytes_), lineWidth_);
}

void OpenCVPainter::drawText(int32_t x, int32_t y, const std::string& text)
{
    if (!usable()) {
        return;
    }
    details::drawPainterText(target(), 12, 0xFFFFFF, x, y, text);
}

PainterSize OpenCVPainter::textBlockSize(const std::vector<std::string>& lines)
{
    // size() is unsigned, so size() - 1 would wrap round for an empty list. Three lines at a
    // spacing of 5 add 10.
    if (lines.empty()) {
        return {};
    }
    // The spacing between lines only.
    return details::measurePainterBlock(fontSize_, lines, int64_t(lines.size() - 1) * lineSpacing_);
}

}  // namespace vms_common::graphics
