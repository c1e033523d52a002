// vms_common::graphics::FrameCorrection: straightens a camera's picture before it is shown. A one-coefficient
// radial lens model removes barrel distortion, and a marked quadrilateral of the picture (a road, a shelf
// seen at an angle) can be mapped onto an upright rectangle of the proportions the user gave.
//
//   FrameCorrection correction;                 // one per shown camera; it keeps its maps between frames
//   correction.parameters.distortion = -0.00005f;
//   correction.apply(frame, frame);             // BGR24 (or RGB24), corrected in place
//
// Cost: the undistortion maps are built once per (coefficient, size) and the homography once per parameter
// set and sizes; a frame then costs one remap, one warp and a row copy. The work bitmaps live as long as
// the object and only grow.
//
// Parameters come from servers: a coefficient that is NaN or above 0 leaves the frame alone, and a marked
// area that no homography maps (corners or proportions that are not finite numbers, collapsed corners)
// leaves the lens-corrected picture as it is, with one log line until the parameters change.
#pragma once

#include "common/media/bitmap/ryx_bitmap.h"

#include <array>
#include <cstdint>
#include <memory>

namespace vms_common::graphics {

// The camera's "DistortionCoefficient" and "PerspectiveCorrection…" settings.
struct FrameCorrectionParameters {
    float distortion = 0;  // -0.0001 to 0
    bool perspectiveEnabled = false;
    // X1, Y1, X2, Y2, X3, Y3, X4, Y4 as fractions of the picture: top left, top right, bottom right, bottom
    // left, y downwards.
    std::array<float, 8> corners{};
    float zoom = 1;  // 1 to 2
    float frameWidth = 100;  // the real proportions of the marked area
    float frameHeight = 100;

    // Every number and the flag equal; a NaN never compares equal.
    bool operator==(const FrameCorrectionParameters& other) const;
    bool operator!=(const FrameCorrectionParameters& other) const { return !(*this == other); }
};

// A point of the perspective mapping, in pixels.
struct CorrectionPoint {
    double x = 0;
    double y = 0;
};

// The four corners of the upright rectangle the marked area is mapped onto, in the order of the marked
// corners (top left, top right, bottom right, bottom left), for a picture of the given size.
std::array<CorrectionPoint, 4> perspectiveTarget(const FrameCorrectionParameters& parameters, int width, int height);

// The four marked corners in pixels of a picture of the given size.
std::array<CorrectionPoint, 4> perspectiveSource(const FrameCorrectionParameters& parameters, int width, int height);

class FrameCorrection {
public:
    FrameCorrection();
    ~FrameCorrection();
    FrameCorrection(const FrameCorrection&) = delete;
    FrameCorrection& operator=(const FrameCorrection&) = delete;

    // Corrects input into output; both may be the same bitmap. Only 3-byte pixel formats are corrected;
    // another output is given the input's format and size first (nothing happens when it cannot take them).
    void apply(const RyxBitmap& input, RyxBitmap& output);

    // The homography of the last perspective correction, row by row; all zero before the first.
    const std::array<double, 9>& homography() const { return homography_; }
    // How often the homography and the undistortion maps were built (they are built only on changes).
    int homographyBuilds() const { return homographyBuilds_; }
    int undistortionMapBuilds() const { return mapBuilds_; }

    FrameCorrectionParameters parameters;

private:
    struct Maps;

    void correctLens(const RyxBitmap& source, RyxBitmap& destination);
    // False when the marked area cannot be mapped (the destination is then left as it was).
    bool correctPerspective(const RyxBitmap& source, RyxBitmap& destination);
    bool buildHomography(int width, int height);

    RyxBitmap undistorted_;
    RyxBitmap rectified_;
    FrameCorrectionParameters cached_;
    // The numbers cached_ holds, compared bit for bit, so that a parameter set with a NaN is also taken as
    // unchanged and its homography not built again on every frame.
    bool cachedValid_ = false;
    std::array<int32_t, 4> cachedSizes_{};
    std::array<double, 9> homography_{};
    bool homographyUsable_ = false;
    bool unusableLogged_ = false;
    int homographyBuilds_ = 0;
    int mapBuilds_ = 0;
    std::unique_ptr<Maps> maps_;
};

}  // namespace vms_common::graphics
