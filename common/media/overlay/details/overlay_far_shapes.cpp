#include "common/media/overlay/details/overlay_far_shapes.h"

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

namespace {

bool farShapesNear(const cv::Mat& image, cv::Point p)
{
    return p.x >= -kPolygonFillReach && p.x <= image.cols + kPolygonFillReach && p.y >= -kPolygonFillReach &&
           p.y <= image.rows + kPolygonFillReach;
}

}  // namespace

void drawOverlayLine(cv::Mat& image, cv::Point a, cv::Point b, const cv::Scalar& colour, int thickness)
{
    if (farShapesNear(image, a) && farShapesNear(image, b)) {
        cv::line(image, a, b, colour, thickness, cv::LINE_8, 0);
        return;
    }
    // Liang-Barsky against the picture grown by the line's reach, so that the ends and their round caps
    // stay outside the picture.
    const double margin = double(thickness) + 2.0;
    const double left = -margin;
    const double top = -margin;
    const double right = double(image.cols) + margin;
    const double bottom = double(image.rows) + margin;
    const double x0 = a.x;
    const double y0 = a.y;
    const double dx = double(b.x) - a.x;
    const double dy = double(b.y) - a.y;
    double t0 = 0.0;
    double t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) {
                return;
            }
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0.0) {
            t0 = std::max(t0, r);
        } else {
            t1 = std::min(t1, r);
        }
        if (t0 > t1) {
            return;
        }
    }
    const double scale = double(1 << kPolygonFillShift);
    const cv::Point from(int(std::lround((x0 + t0 * dx) * scale)), int(std::lround((y0 + t0 * dy) * scale)));
    const cv::Point to(int(std::lround((x0 + t1 * dx) * scale)), int(std::lround((y0 + t1 * dy) * scale)));
    cv::line(image, from, to, colour, thickness, cv::LINE_8, kPolygonFillShift);
}

void drawOverlayPolyline(cv::Mat& image, const std::vector<cv::Point>& contour, bool closed, const cv::Scalar& colour,
                         int thickness)
{
    if (contour.empty()) {
        return;
    }
    if (std::all_of(contour.begin(), contour.end(), [&](const cv::Point& p) { return farShapesNear(image, p); })) {
        const cv::Point* points[1] = {contour.data()};
        const int counts[1] = {int(contour.size())};
        cv::polylines(image, points, counts, 1, closed, colour, thickness, cv::LINE_8, 0);
        return;
    }
    // Opaque segments drawn one by one cover the same pixels as the polyline (joints drawn twice).
    const size_t n = contour.size();
    for (size_t i = closed ? 0 : 1; i < n; ++i) {
        drawOverlayLine(image, contour[(i + n - 1) % n], contour[i], colour, thickness);
    }
}

}  // namespace vms_common::graphics::details
