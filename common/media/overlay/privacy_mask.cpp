#include "common/media/overlay/privacy_mask.h"

#include "common/base/text/text_conversions.h"
#include "common/base/xml/xml_document.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/overlay/details/overlay_far_shapes.h"
#include "common/media/overlay/opencv_painter.h"
#include "common/media/overlay/svg_renderer.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace vms_common::graphics {

namespace {

constexpr size_t kPrivacyMaskLoggedTexts = 256;

// (int) of a float, kept within 32 bits; NaN counts as 0.
int64_t privacyMaskTruncate(float value)
{
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<int64_t>(std::trunc(std::clamp(value, -2.0e9f, 2.0e9f)));
}

int32_t privacyMaskSaturate(__int128 value)
{
    return static_cast<int32_t>(std::clamp<__int128>(value, INT32_MIN, INT32_MAX));
}

// A failing text is logged the first time it is seen (it arrives again with every frame); the set of
// logged texts is bounded.
void privacyMaskLogOnce(const std::string& text, const char* reason)
{
    static std::mutex mutex;
    static std::unordered_set<size_t> logged;
    const size_t key = std::hash<std::string>()(text) ^ std::hash<std::string>()(reason);
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!logged.insert(key).second) {
            return;
        }
        if (logged.size() > kPrivacyMaskLoggedTexts) {
            logged.clear();
            logged.insert(key);
        }
    }
    vms_common::logger::Logger::instance().errorf("ImagePrivacyMask: %s; the picture is hidden", reason);
}

void privacyMaskBlackOut(RyxBitmap& bitmap)
{
    bitmap.clear();
}

bool privacyMaskParsePair(const std::string& pair, int32_t& x, int32_t& y)
{
    const size_t comma = pair.find(',');
    if (comma == std::string::npos) {
        return false;
    }
    const kova::IntParseOptions options;
    const std::optional<int32_t> px = kova::parseInt32(std::string_view(pair).substr(0, comma), options);
    const std::optional<int32_t> py = kova::parseInt32(std::string_view(pair).substr(comma + 1), options);
    if (!px || !py) {
        return false;
    }
    x = *px;
    y = *py;
    return true;
}

bool privacyMaskHasShapes(const pugi::xml_node& svg)
{
    for (pugi::xml_node child = svg.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) {
            return true;
        }
    }
    return false;
}

}  // namespace

ImagePrivacyMask::ImagePrivacyMask(int32_t x, int32_t y, int32_t width, int32_t height)
    : areaX_(x), areaY_(y), areaWidth_(width), areaHeight_(height)
{
}

ImagePrivacyMask::~ImagePrivacyMask() = default;

void ImagePrivacyMask::setArea(int32_t x, int32_t y, int32_t width, int32_t height)
{
    areaX_ = x;
    areaY_ = y;
    areaWidth_ = width;
    areaHeight_ = height;
}

void ImagePrivacyMask::setZoom(float x, float y, float width, float height)
{
    zoomX_ = x;
    zoomY_ = y;
    zoomWidth_ = width;
    zoomHeight_ = height;
}

bool ImagePrivacyMask::mappable() const
{
    return areaWidth_ != 0 && viewBoxWidth_ != 0 && viewBoxHeight_ != 0 &&
           privacyMaskTruncate(float(viewBoxWidth_) * zoomWidth_) != 0 &&
           privacyMaskTruncate(float(viewBoxHeight_) * zoomHeight_) != 0;
}

void ImagePrivacyMask::mapPoint(int32_t& x, int32_t& y) const
{
    if (!mappable()) {
        return;
    }
    const int64_t zoomW = privacyMaskTruncate(float(viewBoxWidth_) * zoomWidth_);
    const int64_t zoomH = privacyMaskTruncate(float(viewBoxHeight_) * zoomHeight_);
    const int64_t offX = privacyMaskTruncate(zoomX_ * float(viewBoxWidth_));
    const int64_t offY = privacyMaskTruncate(zoomY_ * float(viewBoxHeight_));
    // The zoomed part of the view box is stretched over the whole view box, then the view box over the
    // area. In 128 bits: no vertex from outside can overflow.
    __int128 mx = (__int128(x) - offX) * viewBoxWidth_ / zoomW;
    __int128 my = (__int128(y) - offY) * viewBoxHeight_ / zoomH;
    mx = (mx - viewBoxX_) * areaWidth_ / viewBoxWidth_ + areaX_;
    my = (my - viewBoxY_) * areaHeight_ / viewBoxHeight_ + areaY_;
    x = privacyMaskSaturate(mx);
    y = privacyMaskSaturate(my);
}

void ImagePrivacyMask::readViewBox(const pugi::xml_node& svg)
{
    const std::vector<std::string> parts = kova::splitString(svg.attribute("viewBox").value(), " ", false);
    if (parts.size() < 4) {
        return;
    }
    viewBoxX_ = kova::strToIntDef(parts[0], 0);
    viewBoxY_ = kova::strToIntDef(parts[1], 0);
    viewBoxWidth_ = kova::strToIntDef(parts[2], 0);
    viewBoxHeight_ = kova::strToIntDef(parts[3], 0);
}

namespace {

// The pictures a mask works on, kept by each thread between its frames: a 1080p frame needs 8 MB of them,
// and fresh ones cost the kernel a page fault and a cleared page for every 4 KB, every frame.
struct PrivacyMaskScratch {
    cv::Mat mask;
    cv::Mat shrunk;
    cv::Mat treated;
};

PrivacyMaskScratch& privacyMaskScratch()
{
    thread_local PrivacyMaskScratch scratch;
    return scratch;
}

uint64_t privacyMaskMarks8(const uint8_t* marks)
{
    uint64_t word = 0;
    std::memcpy(&word, marks, sizeof word);
    return word;
}

bool privacyMaskHasZeroByte(uint64_t word)
{
    return ((word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull) != 0;
}

// Copies the pixels of from that the mask marks (any non-zero byte) into to; from, to and the mask have
// the same size, the pictures three bytes a pixel. A region's row is a few runs of marked pixels: each run
// is one block copy, where a copy through the mask decides every pixel on its own.
void privacyMaskCopyMarked(const cv::Mat& from, cv::Mat& to, const cv::Mat& mask)
{
    const int width = mask.cols;
    for (int y = 0; y < mask.rows; ++y) {
        const uint8_t* marks = mask.ptr<uint8_t>(y);
        const uint8_t* source = from.ptr<uint8_t>(y);
        uint8_t* target = to.ptr<uint8_t>(y);
        int x = 0;
        while (x < width) {
            // Eight marks at a time while they are all clear, then all set (no zero byte among them).
            while (x + 8 <= width && privacyMaskMarks8(marks + x) == 0) {
                x += 8;
            }
            while (x < width && marks[x] == 0) {
                ++x;
            }
            const int start = x;
            while (x + 8 <= width && !privacyMaskHasZeroByte(privacyMaskMarks8(marks + x))) {
                x += 8;
            }
            while (x < width && marks[x] != 0) {
                ++x;
            }
            if (x > start) {
                std::memcpy(target + size_t(start) * 3, source + size_t(start) * 3, size_t(x - start) * 3);
            }
        }
    }
}

}  // namespace

struct ImagePrivacyMask::Region {
    cv::Mat& mask;
    cv::Rect box;
};

void ImagePrivacyMask::renderMask(const pugi::xml_node& svg, const cv::Mat& image, Region& region) const
{
    std::vector<std::vector<cv::Point>> contours;
    // A filled polygon lies within the box of its vertices: the mask covers only that box on the picture,
    // so that neither clearing nor treating it touches the rest of the picture.
    int64_t left = INT64_MAX;
    int64_t top = INT64_MAX;
    int64_t right = INT64_MIN;
    int64_t bottom = INT64_MIN;
    for (pugi::xml_node child = svg.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        std::vector<cv::Point> contour;
        for (const std::string& pair : kova::splitString(child.attribute("points").value(), " ", false)) {
            int32_t x = 0;
            int32_t y = 0;
            if (!privacyMaskParsePair(pair, x, y)) {
                continue;
            }
            mapPoint(x, y);
            contour.emplace_back(x, y);
            left = std::min<int64_t>(left, x);
            top = std::min<int64_t>(top, y);
            right = std::max<int64_t>(right, x);
            bottom = std::max<int64_t>(bottom, y);
        }
        if (!contour.empty()) {
            contours.push_back(std::move(contour));
        }
    }
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, int64_t(image.cols) - 1);
    bottom = std::min<int64_t>(bottom, int64_t(image.rows) - 1);
    if (contours.empty() || left > right || top > bottom) {
        region.box = cv::Rect();
        return;
    }
    region.box = cv::Rect(int(left), int(top), int(right - left + 1), int(bottom - top + 1));
    region.mask.create(region.box.height, region.box.width, CV_8UC1);
    region.mask.setTo(cv::Scalar(0));
    for (const std::vector<cv::Point>& contour : contours) {
        details::fillOverlayPolygon(region.mask, contour, cv::Scalar(255), -region.box.tl());
    }
}

void ImagePrivacyMask::pixelate(cv::Mat& image, const Region& region, int radius) const
{
    const int width = image.cols;
    const int height = image.rows;
    // At least one pixel each way: a radius beyond the picture (or a tiny zoom) still hides the regions.
    const int64_t shrunkW = privacyMaskTruncate(float(width) * zoomWidth_ / float(radius));
    const int64_t shrunkH = privacyMaskTruncate(float(height) * zoomHeight_ / float(radius));
    const cv::Size small(int(std::clamp<int64_t>(shrunkW, 1, width)), int(std::clamp<int64_t>(shrunkH, 1, height)));
    PrivacyMaskScratch& scratch = privacyMaskScratch();
    cv::Mat& shrunk = scratch.shrunk;
    cv::resize(image, shrunk, small, 0, 0, cv::INTER_LINEAR);
    cv::Mat& treated = scratch.treated;
    cv::resize(shrunk, treated, image.size(), 0, 0, cv::INTER_LINEAR);
    cv::Mat target = image(region.box);
    privacyMaskCopyMarked(treated(region.box), target, region.mask);
}

void ImagePrivacyMask::haze(cv::Mat& image, const Region& region, int radius) const
{
    const int width = image.cols;
    const int height = image.rows;
    // The box filter reads the picture around the regions' box as it would on the whole picture (the
    // sub-matrix is not isolated), so only the box needs to be blurred.
    const cv::Size kernel(std::clamp(width / radius, 1, width), std::clamp(height / radius, 1, height));
    cv::Mat& treated = privacyMaskScratch().treated;
    cv::blur(image(region.box), treated, kernel, cv::Point(-1, -1), cv::BORDER_REFLECT_101);
    cv::Mat target = image(region.box);
    privacyMaskCopyMarked(treated, target, region.mask);
}

void ImagePrivacyMask::apply(const std::string& maskText, RyxBitmap* bitmap)
{
    if (!bitmap || bitmap->width() == 0 || bitmap->height() == 0) {
        return;
    }
    RyxBitmap& picture = *bitmap;
    auto fail = [&](const char* reason) {
        privacyMaskBlackOut(picture);
        privacyMaskLogOnce(maskText, reason);
    };
    try {
        PugiXmlDocument document;
        if (!document.loadString(maskText, pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute)) {
            fail("the mask text is not XML");
            return;
        }
        const auto named = [](const char* name) {
            return [name](const pugi::xml_node& node) { return std::strcmp(node.name(), name) == 0; };
        };
        const pugi::xml_node frame = document.find_node(named("frame"));
        if (!frame) {
            fail("the mask text has no frame element");
            return;
        }
        pugi::xml_node svg = frame.child("svg");
        if (!svg) {
            svg = document.find_node(named("svg"));
        }
        if (!svg) {
            fail("the mask text has no svg element");
            return;
        }
        const std::string howToBlur = frame.attribute("HowToBlur").value();
        if (howToBlur != "color" && howToBlur != "pixel" && howToBlur != "haze") {
            fail("the mask text names an unknown way of hiding");
            return;
        }
        const int format = picture.format();
        const int width = picture.width();
        const int height = picture.height();
        uint8_t* pixels = picture.plane(0);
        if ((format != BGR24 && format != RGB24) || !pixels || picture.stride(0) < width * 3) {
            fail("the picture is not a 24-bit picture");
            return;
        }

        if (howToBlur == "color") {
            OpenCVPainter painter(picture);
            painter.setFillTransparency(0);
            SvgRenderer renderer(&painter, 0, 0, width, height);
            renderer.setView(zoomX_, zoomY_, zoomWidth_, zoomHeight_);
            if (!renderer.renderElement(svg, width, height, {}) && privacyMaskHasShapes(svg)) {
                fail("the mask regions cannot be placed on the picture");
            }
            return;
        }

        readViewBox(svg);
        if (!privacyMaskHasShapes(svg)) {
            return;
        }
        if (!mappable()) {
            fail("the mask regions cannot be placed on the picture");
            return;
        }
        cv::Mat image(height, width, CV_8UC3, pixels, size_t(picture.stride(0)));
        Region region{privacyMaskScratch().mask, cv::Rect()};
        renderMask(svg, image, region);
        if (region.box.area() == 0) {
            return;  // Every region lies outside the picture.
        }
        const int radius = kova::strToIntDef(frame.attribute("blurRadius").value(), 0);
        if (radius <= 0) {
            image(region.box).setTo(cv::Scalar::all(0), region.mask);
            privacyMaskLogOnce(maskText, "the mask text has no usable blurRadius, its regions are filled black");
            return;
        }
        if (howToBlur == "pixel") {
            pixelate(image, region, radius);
        } else {
            haze(image, region, radius);
        }
    } catch (const std::exception&) {
        privacyMaskBlackOut(picture);
        vms_common::logger::logCaughtException("ImagePrivacyMask::apply");
    }
}

}  // namespace vms_common::graphics
