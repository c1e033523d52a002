// vms_common::graphics::ImagePrivacyMask: hides the regions of a privacy-mask text in a decoded picture,
// in place: painted over in their own colours ("color"), pixelated ("pixel") or blurred ("haze") inside
// the polygons, the rest of the picture left bit for bit as it was.
//
//   ImagePrivacyMask mask(0, 0, frame.width(), frame.height());
//   mask.setZoom(zoom.left / w, zoom.top / h, zoom.width / w, zoom.height / h);   // the viewer's zoom
//   mask.apply(blurText, &frame);
//
// The text: the first element "frame" with "HowToBlur" and "blurRadius", its child "svg" (else the
// first "svg" of the document) with a "viewBox" and polygon children whose "points" are "x,y" pairs.
//
// Privacy masks fail closed: a text that is not XML, lacks the frame or svg element, names another way
// of hiding, or whose regions cannot be placed on the picture, blacks out the whole picture; a
// "blurRadius" of 0 or below (or missing) for "pixel" and "haze" fills the regions black; an error of the
// image library blacks out the picture. Each such text is logged once.
//
// One object per task or picture, used by one thread; it holds no images between calls.
#pragma once

#include <cstdint>
#include <string>

namespace cv {
class Mat;
}
namespace pugi {
class xml_node;
}

namespace vms_common::graphics {

class RyxBitmap;

class ImagePrivacyMask {
public:
    // The picture area the shapes are mapped onto; callers pass (0, 0, picture width, picture height).
    ImagePrivacyMask(int32_t x, int32_t y, int32_t width, int32_t height);
    virtual ~ImagePrivacyMask();

    void setArea(int32_t x, int32_t y, int32_t width, int32_t height);
    // Visible part of the picture as fractions (0, 0, 1, 1: no zoom).
    void setZoom(float x, float y, float width, float height);

    // Hides the regions of the text in the bitmap (24-bit pictures). Nothing for a missing bitmap or one
    // of width or height 0.
    void apply(const std::string& maskText, RyxBitmap* bitmap);

    // One vertex from view-box coordinates to picture pixels, in place; unchanged while the view box or
    // the zoomed part of it has no width or height.
    void mapPoint(int32_t& x, int32_t& y) const;

    int32_t viewBoxX() const { return viewBoxX_; }
    int32_t viewBoxY() const { return viewBoxY_; }
    int32_t viewBoxWidth() const { return viewBoxWidth_; }
    int32_t viewBoxHeight() const { return viewBoxHeight_; }

private:
    // True when vertices can be mapped (mapPoint would change them).
    bool mappable() const;
    // Reads "viewBox" (a value with fewer than four numbers leaves the view box as it was).
    void readViewBox(const pugi::xml_node& svg);
    // The regions of a text on the picture: the box on the picture around every polygon's vertices and a
    // single-channel mask of the box's size (255 inside a polygon).
    struct Region;
    // Fills every polygon of the svg element, mapped onto the picture, into a black mask of the box; the
    // box is empty when no polygon reaches into the picture.
    void renderMask(const pugi::xml_node& svg, const cv::Mat& image, Region& region) const;
    // Inside the regions the picture shows a copy shrunk by the radius (and the zoom) and enlarged back.
    void pixelate(cv::Mat& image, const Region& region, int radius) const;
    // Inside the regions the picture shows its box filter with a kernel of width / radius x height / radius.
    void haze(cv::Mat& image, const Region& region, int radius) const;

    int32_t areaX_;
    int32_t areaY_;
    int32_t areaWidth_;
    int32_t areaHeight_;
    int32_t viewBoxX_ = 0;
    int32_t viewBoxY_ = 0;
    int32_t viewBoxWidth_ = 0;
    int32_t viewBoxHeight_ = 0;
    float zoomX_ = 0.0f;
    float zoomY_ = 0.0f;
    float zoomWidth_ = 1.0f;
    float zoomHeight_ = 1.0f;
};

}  // namespace vms_common::graphics
