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

struct ImagePrivacyMask::Region {
    cv::Mat mask;
    cv::Rect box;
};

void ImagePrivacyMask::renderMask(const pugi::xml_node& svg, const cv::Mat& image, Region& region) const
{
    region.mask = cv::Mat::zeros(image.rows, image.cols, CV_8UC1);
    std::vector<cv::Point> contour;
    for (pugi::xml_node child = svg.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        contour.clear();
        for (const std::string& pair : kova::splitString(child.attribute("points").value(), " ", false)) {
            int32_t x = 0;
            int32_t y = 0;
            if (!privacyMaskParsePair(pair, x, y)) {
                continue;
            }
            mapPoint(x, y);
            contour.emplace_back(x, y);
        }
        if (contour.empty()) {
            continue;
        }
        details::fillOverlayPolygon(region.mask, contour, cv::Scalar(255));
    }
    region.box = cv::boundingRect(region.mask);
}

void ImagePrivacyMask::pixelate(cv::Mat& image, const Region& region, int radius) const
{
    const int width = image.cols;
    const int height = image.rows;
    // At least one pixel each way: a radius beyond the picture (or a tiny zoom) still hides the regions.
    const int64_t shrunkW = privacyMaskTruncate(float(width) * zoomWidth_ / float(radius));
    const int64_t shrunkH = privacyMaskTruncate(float(height) * zoomHeight_ / float(radius));
    const cv::Size small(int(std::clamp<int64_t>(shrunkW, 1, width)), int(std::clamp<int64_t>(shrunkH, 1, height)));
    cv::Mat shrunk;
    cv::resize(image, shrunk, small, 0, 0, cv::INTER_LINEAR);
    cv::Mat treated;
    cv::resize(shrunk, treated, image.size(), 0, 0, cv::INTER_LINEAR);
    treated(region.box).copyTo(image(region.box), region.mask(region.box));
}

void ImagePrivacyMask::haze(cv::Mat& image, const Region& region, int radius) const
{
    const int width = image.cols;
    const int height = image.rows;
    // The box filter reads the picture around the regions' box as it would on the whole picture (the
    // sub-matrix is not isolated), so only the box needs to be blurred.
    const cv::Size kernel(std::clamp(width / radius, 1, width), std::clamp(height / radius, 1, height));
    cv::Mat treated;
    cv::blur(image(region.box), treated, kernel, cv::Point(-1, -1), cv::BORDER_REFLECT_101);
    treated.copyTo(image(region.box), region.mask(region.box));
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
        Region region;
        renderMask(svg, image, region);
        if (region.box.area() == 0) {
            return;  // Every region lies outside the picture.
        }
        const int radius = kova::strToIntDef(frame.attribute("blurRadius").value(), 0);
        if (radius <= 0) {
            image.setTo(cv::Scalar::all(0), region.mask);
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
