/*
 * Straightens a picture in up to two passes, a lens undistortion and then a perspective warp, and
 * copies the last good result into the output row by row. The passes render into work bitmaps
 * owned by the correction object, because neither OpenCV remapping call can write over its own
 * source. The lookup maps and the homography are derived from the public parameters on demand and
 * cached with the values they were built from, so changing a parameter takes effect on the next
 * frame. The caches and work bitmaps change without a lock, so one object serves one thread at a
 * time.
 */
#include "common/media/correction/frame_correction.h"

#include "common/system/logger/logger.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vms_common::graphics {

namespace {

// Both passes treat the three channels alike, so BGR and RGB need no conversion between them.
bool correctablePixels(const RyxBitmap& bitmap)
{
    return bitmap.format() == BGR24 || bitmap.format() == RGB24;
}

// The matrix is only a header over the bitmap's own pixels. It must not outlive the bitmap's
// current planes, and CV_8UC3 fits only the formats correctablePixels accepts.
cv::Mat correctionImage(const RyxBitmap& bitmap)
{
    return cv::Mat(bitmap.height(), bitmap.width(), CV_8UC3, bitmap.plane(0), static_cast<size_t>(bitmap.stride(0)));
}

// Gives destination the source's format and size (its content is then overwritten row by row).
bool correctionShape(const RyxBitmap& source, RyxBitmap& destination)
{
    if (destination.format() != source.format()) {
        destination.setFormat(source.format());
    }
    return destination.resize(source.width(), source.height(), false) && destination.plane(0) != nullptr;
}

// Both bitmaps must already have the same size and a 3-byte format; nothing is checked here.
void correctionCopyRows(const RyxBitmap& source, RyxBitmap& destination)
{
    // Only pixel bytes are copied, since the strides may differ: a row 5 pixels wide has 15 bytes
    // of picture but takes 16 with 4-byte alignment.
    const size_t rowBytes = static_cast<size_t>(source.width()) * 3;
    for (int y = 0; y < source.height(); ++y) {
        std::memcpy(destination.plane(0) + static_cast<ptrdiff_t>(y) * destination.stride(0),
                    source.plane(0) + static_cast<ptrdiff_t>(y) * source.stride(0), rowBytes);
    }
}

// The bits of a number: two NaNs of one pattern are the same parameter, unlike under ==.
uint32_t floatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Compares the key of the homography cache. Under operator== a NaN parameter would never match its
// cached copy, and the failing build would run again on every frame.
bool sameBits(const FrameCorrectionParameters& a, const FrameCorrectionParameters& b)
{
    auto bitsEqual = [](float x, float y) { return floatBits(x) == floatBits(y); };
    if (a.perspectiveEnabled != b.perspectiveEnabled || !bitsEqual(a.distortion, b.distortion) ||
        !bitsEqual(a.zoom, b.zoom) || !bitsEqual(a.frameWidth, b.frameWidth) ||
        !bitsEqual(a.frameHeight, b.frameHeight)) {
        return false;
    }
    for (size_t i = 0; i < a.corners.size(); ++i) {
        if (!bitsEqual(a.corners[i], b.corners[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool FrameCorrectionParameters::operator==(const FrameCorrectionParameters& other) const
{
    return distortion == other.distortion && perspectiveEnabled == other.perspectiveEnabled &&
           corners == other.corners && zoom == other.zoom && frameWidth == other.frameWidth &&
           frameHeight == other.frameHeight;
}

std::array<CorrectionPoint, 4> perspectiveSource(const FrameCorrectionParameters& parameters, int width, int height)
{
    // Fractions scale to the last pixel index, so 1.0 is the last column and not one past it: at
    // width 101, 0.3 gives x = 30.
    const float w = static_cast<float>(width - 1);
    const float h = static_cast<float>(height - 1);
    std::array<CorrectionPoint, 4> points;
    for (size_t i = 0; i < points.size(); ++i) {
        points[i] = {parameters.corners[2 * i] * w, parameters.corners[2 * i + 1] * h};
    }
    return points;
}

std::array<CorrectionPoint, 4> perspectiveTarget(const FrameCorrectionParameters& parameters, int width, int height)
{
    const float w = static_cast<float>(width - 1);
    const float h = static_cast<float>(height - 1);
    const auto& c = parameters.corners;
    // The bottom edge of the rectangle lies on the higher of the two lower corners, between the inner of
    // the left and of the right corners.
    const float bottom = std::min(c[5], c[7]) * h;
    const float left = std::max(c[0], c[6]) * w;
    const float right = std::min(c[2], c[4]) * w;
    // The bottom edge turned a quarter towards the top of the picture and scaled to the area's proportions.
    const float up = -(right - left) * parameters.frameHeight / parameters.frameWidth;
    std::array<CorrectionPoint, 4> points = {CorrectionPoint{left, bottom + up}, CorrectionPoint{right, bottom + up},
                                             CorrectionPoint{right, bottom}, CorrectionPoint{left, bottom}};
    // Zoom spreads the rectangle around the picture's centre. For 101 x 101, left 30, right 70,
    // bottom 80 and proportions 100 x 50, the height is 40 x 50 / 100 = 20 and the top 60; zoom 2
    // then gives x 10 to 90 and y 70 to 110, the part below row 100 being cut off by the warp.
    const float cx = w / 2;
    const float cy = h / 2;
    for (CorrectionPoint& p : points) {
        p.x = cx + (static_cast<float>(p.x) - cx) * parameters.zoom;
        p.y = cy + (static_cast<float>(p.y) - cy) * parameters.zoom;
    }
    return points;
}

// The undistortion lookup tables with the coefficient and size they were built for. An empty map1
// means nothing has been built yet.
struct FrameCorrection::Maps {
    float distortion = 0;
    int width = 0;
    int height = 0;
    cv::Mat map1;
    cv::Mat map2;
};

FrameCorrection::FrameCorrection() : maps_(std::make_unique<Maps>())
{
}

// Must stay in this file: deleting through the unique_ptr needs the complete Maps type, which the
// header only declares.
FrameCorrection::~FrameCorrection() = default;

void FrameCorrection::apply(const RyxBitmap& input, RyxBitmap& output)
{
    const float k = parameters.distortion;
    // Written as a negation so that NaN, for which every comparison is false, is turned away along
    // with positive coefficients.
    if (!(k <= 0) || !correctablePixels(input) || input.width() <= 0 || input.height() <= 0 ||
        input.plane(0) == nullptr) {
        return;
    }
    // Gives a separate output its shape and also the uncorrected pixels, which remain the result
    // when neither pass applies.
    if (&output != &input && !output.copyFrom(input)) {
        return;
    }
    // A coefficient of exactly 0 skips the lens pass, and the perspective pass then reads the
    // input directly.
    if (k < 0) {
        correctLens(input, undistorted_);
        if (parameters.perspectiveEnabled && correctPerspective(undistorted_, rectified_)) {
            correctionCopyRows(rectified_, output);
        } else {
            correctionCopyRows(undistorted_, output);
        }
    } else if (parameters.perspectiveEnabled && correctPerspective(input, rectified_)) {
        correctionCopyRows(rectified_, output);
    }
}

void FrameCorrection::correctLens(const RyxBitmap& source, RyxBitmap& destination)
{
    if (!correctionShape(source, destination)) {
        return;
    }
    const int width = source.width();
    const int height = source.height();
    Maps& maps = *maps_;
    // The coefficient is compared by its bits, like the homography key. The focal length below
    // grows with the width, 10 at 704 pixels and 20 at 1408, so maps for one size cannot serve
    // another.
    if (maps.map1.empty() || floatBits(maps.distortion) != floatBits(parameters.distortion) || maps.width != width ||
        maps.height != height) {
        // The camera model of the lens: a focal length from the picture width, centred, no skew.
        const float focal = static_cast<float>(width * 10.0 / 704.0);
        // The principal point is the picture's centre halved in whole pixels.
        const int centreX = width / 2;
        const int centreY = height / 2;
        const cv::Matx33d camera(focal, 0, centreX, 0, focal, centreY, 0, 0, 1);
        const cv::Vec4d coefficients(parameters.distortion, 0, 0, 0);
        // Built once for the whole picture, with the maps and interpolation cv::undistort uses stripe by
        // stripe on every call.
        cv::initUndistortRectifyMap(camera, coefficients, cv::noArray(), camera, cv::Size(width, height), CV_16SC2,
                                    maps.map1, maps.map2);
        maps.distortion = parameters.distortion;
        maps.width = width;
        maps.height = height;
        ++mapBuilds_;
    }
    // The target already has the size and type remap produces, so OpenCV writes into the bitmap's
    // memory instead of allocating a matrix of its own.
    cv::Mat target = correctionImage(destination);
    cv::remap(correctionImage(source), target, maps.map1, maps.map2, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
}

bool FrameCorrection::correctPerspective(const RyxBitmap& source, RyxBitmap& destination)
{
    if (source.width() <= 0 || source.height() <= 0 || !correctionShape(source, destination)) {
        return false;
    }
    const std::array<int32_t, 4> sizes = {source.width(), source.height(), destination.width(), destination.height()};
    // An unusable result is cached too, so an area that cannot be mapped costs one attempt and not
    // one per frame.
    if (!cachedValid_ || !sameBits(parameters, cached_) || sizes != cachedSizes_) {
        homographyUsable_ = buildHomography(source.width(), source.height());
        cached_ = parameters;
        cachedSizes_ = sizes;
        cachedValid_ = true;
        // Only a usable homography rearms the warning. Dragging a corner through several
        // unmappable positions therefore logs once.
        if (homographyUsable_) {
            unusableLogged_ = false;
        } else if (!unusableLogged_) {
            unusableLogged_ = true;
            logger::Logger::instance().warningf(
                "Perspective correction left out: the marked area (%g, %g) (%g, %g) (%g, %g) (%g, %g), zoom %g, "
                "proportions %g x %g cannot be mapped",
                parameters.corners[0], parameters.corners[1], parameters.corners[2], parameters.corners[3],
                parameters.corners[4], parameters.corners[5], parameters.corners[6], parameters.corners[7],
                parameters.zoom, parameters.frameWidth, parameters.frameHeight);
        }
    }
    // After a failed build homography_ still holds the last good matrix, so this flag decides
    // whether it may be used.
    if (!homographyUsable_) {
        return false;
    }
    const cv::Matx33d matrix(homography_.data());
    cv::Mat target = correctionImage(destination);
    // The matrix maps source to target, and warpPerspective inverts it itself to look up each
    // target pixel. Target pixels that fall outside the source become black.
    cv::warpPerspective(correctionImage(source), target, matrix, target.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                        cv::Scalar::all(0));
    return true;
}

bool FrameCorrection::buildHomography(int width, int height)
{
    // Counts attempts, failed ones included.
    ++homographyBuilds_;
    const std::array<CorrectionPoint, 4> from = perspectiveSource(parameters, width, height);
    const std::array<CorrectionPoint, 4> to = perspectiveTarget(parameters, width, height);
    std::vector<cv::Point2f> sourcePoints;
    std::vector<cv::Point2f> targetPoints;
    for (size_t i = 0; i < from.size(); ++i) {
        // Catches NaN corners and also a frameWidth of 0, whose division in perspectiveTarget
        // gives an infinity or a NaN.
        if (!std::isfinite(from[i].x) || !std::isfinite(from[i].y) || !std::isfinite(to[i].x) ||
            !std::isfinite(to[i].y)) {
            return false;
        }
        sourcePoints.emplace_back(static_cast<float>(from[i].x), static_cast<float>(from[i].y));
        targetPoints.emplace_back(static_cast<float>(to[i].x), static_cast<float>(to[i].y));
    }
    cv::Mat found;
    try {
        // Method 0 fits all the points, here exactly four pairs; the threshold, iteration count
        // and confidence after it matter only to the robust methods.
        found = cv::findHomography(sourcePoints, targetPoints, 0, 3.0, cv::noArray(), 2000, 0.995);
    } catch (const cv::Exception&) {
        return false;
    }
    // OpenCV returns an empty matrix when it finds no homography.
    if (found.rows != 3 || found.cols != 3) {
        return false;
    }
    // The at<double> reads below are valid only for 64-bit elements.
    found.convertTo(found, CV_64F);
    // A target collapsed onto a line or a point gives a matrix the warp cannot invert.
    if (!(std::abs(cv::determinant(found)) > 1e-9)) {
        // The negated test brings a NaN determinant here as well.
        return false;
    }
    std::array<double, 9> values{};
    for (int i = 0; i < 9; ++i) {
        // Row by row: i = 5 reads row 1, column 2.
        values[static_cast<size_t>(i)] = found.at<double>(i / 3, i % 3);
        if (!std::isfinite(values[static_cast<size_t>(i)])) {
            return false;
        }
    }
    // Stored only once all nine values have passed, so a failure never leaves a half-written
    // matrix.
    homography_ = values;
    return true;
}

}  // namespace vms_common::graphics
