// vms_common::fish_eye::FisheyeDewarp: turns the circular picture of a fisheye camera into a perspective
// view that the user steers with pan, tilt and zoom, or into a panorama strip of the whole circle, and
// marks on the fisheye picture or the panorama where the current view lies.
//
//   FisheyeDewarpRyx dewarper;                  // the own projection ("RYX")
//   dewarper.location = dewarpLocationCode("Wall");
//   float minTilt, maxTilt;
//   dewarper.tiltRange(view.width(), view.height(), minTilt, maxTilt);
//   dewarper.tilt = std::clamp(dewarper.tilt, minTilt, maxTilt);
//   dewarper.dewarp(source, view, true);        // BGR24 source and target, the target sized by the caller
//
// Pictures have 3 bytes per pixel (BGR24 or RGB24, bytes copied as they are); other formats are left
// alone. Angles are degrees. A dewarper has no lock: it serves one caller at a time.
#pragma once

#include <cstdint>
#include <string>

namespace vms_common::graphics {
class RyxBitmap;
}

namespace vms_common::fish_eye {

using vms_common::graphics::RyxBitmap;

// Mounts of the camera.
enum DewarpLocation : int32_t {
    DewarpCeiling = 0,
    DewarpFloor = 1,
    DewarpWall = 2,
};

// The camera's dewarping location text as a mount: "Floor" 1, "Wall" 2, any other text 0.
int32_t dewarpLocationCode(const std::string& text);

class FisheyeDewarp {
public:
    FisheyeDewarp() = default;
    virtual ~FisheyeDewarp() = default;
    FisheyeDewarp(const FisheyeDewarp&) = delete;
    FisheyeDewarp& operator=(const FisheyeDewarp&) = delete;

    // The pan and tilt allowed for the mount and zoom at a target size; a location outside 0 to 2
    // leaves both values untouched.
    virtual void panRange(int32_t targetWidth, int32_t targetHeight, float& min, float& max) = 0;
    virtual void tiltRange(int32_t targetWidth, int32_t targetHeight, float& min, float& max) = 0;
    // Fills the target with the perspective view; with collectOutline also records the view's border.
    virtual void dewarp(const RyxBitmap& source, RyxBitmap& target, bool collectOutline) = 0;
    // Fills the target with the panorama of the whole circle.
    virtual void panorama(const RyxBitmap& source, RyxBitmap& target) = 0;
    // Marks the collected border on a picture showing the whole source scaled to the picture's size.
    virtual void drawOutline(RyxBitmap& picture, int32_t sourceWidth, int32_t sourceHeight) = 0;
    // Marks the collected border on a panorama picture.
    virtual void drawPanoramaOutline(RyxBitmap& panorama, int32_t sourceWidth, int32_t sourceHeight) = 0;

    int32_t location = DewarpCeiling;
    std::string lensType;  // the lens name of the camera's settings (the lens library's)
    int32_t radiusCompensation = 0;  // added to half the source height: the circle's radius
    int32_t centerOffsetX = 0;  // added to half the source width and height: the circle's centre
    int32_t centerOffsetY = 0;
    float pan = 0.0f;
    float tilt = 0.0f;
    float zoom = 0.0f;  // 0 the widest view, 100 the narrowest
    bool outlineCollected = false;  // what the last dewarp was told about collecting the outline
};

}  // namespace vms_common::fish_eye
