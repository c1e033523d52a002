// OpenCV's polygon fill and lines for shapes that may come from outside. Far outside the picture
// OpenCV misbehaves: its scan-line fill costs time in proportion to the polygon's height (a vertex a
// hundred million rows away costs a second) and misplaces far edges, and a thick line to a point near the
// 32-bit limits stops the process with an arithmetic fault. Shapes reaching far outside are therefore
// clipped to the picture with a margin first; clipped ends keep 8 bits of fraction so that what lies
// inside the picture stays where it was. Shapes within reach are drawn by OpenCV as they are.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace vms_common::graphics::details {

// Fills the polygon, moved by offset, into the image (8-connected edges), as cv::fillPoly with one contour
// and that offset; the offset is added in wide arithmetic.
void fillOverlayPolygon(cv::Mat& image, const std::vector<cv::Point>& contour, const cv::Scalar& colour,
                        cv::Point offset = cv::Point());

// cv::line (8-connected, the given thickness).
void drawOverlayLine(cv::Mat& image, cv::Point a, cv::Point b, const cv::Scalar& colour, int thickness);

// cv::polylines of one contour (8-connected, the given thickness).
void drawOverlayPolyline(cv::Mat& image, const std::vector<cv::Point>& contour, bool closed, const cv::Scalar& colour,
                         int thickness);

}  // namespace vms_common::graphics::details
