#include "common/media/overlay/details/overlay_polygon_fill.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vms_common::graphics::details {

namespace {

// Vertices this far outside the picture are still filled as they are (about a millisecond at most).
constexpr int64_t kPolygonFillReach = 1 << 16;
constexpr int kPolygonFillShift = 8;

struct PolygonFillPoint {
    double x;
    double y;
};

// One Sutherland-Hodgman step: the part of the polygon on the inner side of one window edge.
template <typename Inside, typename Cross>
std::vector<PolygonFillPoint> polygonFillClipEdge(const std::vector<PolygonFillPoint>& in, Inside inside, Cross cross)
{
    std::vector<PolygonFillPoint> out;
    if (in.empty()) {
        return out;
    }
    out.reserve(in.size() + 4);
    PolygonFillPoint previous = in.back();
    bool previousInside = inside(previous);
    for (const PolygonFillPoint& current : in) {
        const bool currentInside = inside(current);
        if (currentInside != previousInside) {
            out.push_back(cross(previous, current));
        }
        if (currentInside) {
            out.push_back(current);
        }
        previous = current;
        previousInside = currentInside;
    }
    return out;
}

}  // namespace

void fillOverlayPolygon(cv::Mat& image, const std::vector<cv::Point>& contour, const cv::Scalar& colour,
                        cv::Point offset)
{
    if (contour.empty()) {
        return;
    }
    const int64_t width = image.cols;
    const int64_t height = image.rows;
    const bool near = std::all_of(contour.begin(), contour.end(), [&](const cv::Point& p) {
        const int64_t x = int64_t(p.x) + offset.x;
        const int64_t y = int64_t(p.y) + offset.y;
        return x >= -kPolygonFillReach && x <= width + kPolygonFillReach && y >= -kPolygonFillReach &&
               y <= height + kPolygonFillReach;
    });
    if (near) {
        const cv::Point* points[1] = {contour.data()};
        const int counts[1] = {int(contour.size())};
        cv::fillPoly(image, points, counts, 1, colour, cv::LINE_8, 0, offset);
        return;
    }
    std::vector<PolygonFillPoint> polygon;
    polygon.reserve(contour.size());
    for (const cv::Point& p : contour) {
        polygon.push_back({double(p.x) + offset.x, double(p.y) + offset.y});
    }
    const double left = -1.0;
    const double top = -1.0;
    const double right = double(width);
    const double bottom = double(height);
    auto crossX = [](double edge) {
        return [edge](const PolygonFillPoint& a, const PolygonFillPoint& b) {
            const double t = (edge - a.x) / (b.x - a.x);
            return PolygonFillPoint{edge, a.y + t * (b.y - a.y)};
        };
    };
    auto crossY = [](double edge) {
        return [edge](const PolygonFillPoint& a, const PolygonFillPoint& b) {
            const double t = (edge - a.y) / (b.y - a.y);
            return PolygonFillPoint{a.x + t * (b.x - a.x), edge};
        };
    };
    polygon = polygonFillClipEdge(
        polygon, [&](const PolygonFillPoint& p) { return p.x >= left; }, crossX(left));
    polygon = polygonFillClipEdge(
        polygon, [&](const PolygonFillPoint& p) { return p.x <= right; }, crossX(right));
    polygon = polygonFillClipEdge(
        polygon, [&](const PolygonFillPoint& p) { return p.y >= top; }, crossY(top));
    polygon = polygonFillClipEdge(
        polygon, [&](const PolygonFillPoint& p) { return p.y <= bottom; }, crossY(bottom));
    if (polygon.empty()) {
        return;
    }
    std::vector<cv::Point> clipped;
    clipped.reserve(polygon.size());
    const double scale = double(1 << kPolygonFillShift);
    for (const PolygonFillPoint& p : polygon) {
        clipped.emplace_back(int(std::lround(p.x * scale)), int(std::lround(p.y * scale)));
    }
    const cv::Point* points[1] = {clipped.data()};
    const int counts[1] = {int(clipped.size())};
    cv::fillPoly(image, points, counts, 1, colour, cv::LINE_8, kPolygonFillShift);
}

}  // namespace vms_common::graphics::details
