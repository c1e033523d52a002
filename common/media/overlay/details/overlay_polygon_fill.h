// cv::fillPoly for polygons that may come from outside. OpenCV's scan-line fill costs time in proportion
// to the polygon's height even where it lies outside the picture (a vertex a hundred million rows away
// costs a second), so a polygon reaching far outside is first clipped to the picture with a one-pixel
// margin; the clipped vertices keep 8 bits of fraction so that the edges inside the picture stay where
// they were. Polygons within reach are filled as they are.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace vms_common::graphics::details {

// Fills the polygon, moved by offset, into the image (8-connected edges), as cv::fillPoly with one contour
// and that offset; the offset is added in wide arithmetic.
void fillOverlayPolygon(cv::Mat& image, const std::vector<cv::Point>& contour, const cv::Scalar& colour,
                        cv::Point offset = cv::Point());

}  // namespace vms_common::graphics::details
