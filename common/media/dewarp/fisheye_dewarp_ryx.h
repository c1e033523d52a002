// vms_common::fish_eye::FisheyeDewarpRyx: the own fisheye projection. Per target pixel a view ray is
// cast through the view's corners and projected onto the fisheye circle with an approximation of atan;
// the result is kept as per-pixel maps (source column and row), so a frame costs one lookup and a 3-byte
// copy per pixel. The maps are made again only when the view, the calibration or a size changes; the
// ray lengths only when the zoom or a size changes. Maps are computed eight pixels at once in single
// precision (SSE2); a scalar double-precision computation of the same maps is kept as the reference.
//
// The panorama is a cached table of source byte offsets (-1 for black), made again when the mount, the
// calibration or a size changes.
//
// Marking the view on a wall-mount panorama is not done (drawPanoramaOutline leaves it unmarked).
#pragma once

#include "common/media/dewarp/fisheye_dewarp.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vms_common::fish_eye {

namespace details {
template <typename T>
class DewarpAlignedTable;
}

struct DewarpVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// How the maps are computed: eight pixels at once in single precision (the one used), or pixel by pixel
// in double precision (the reference for tests and measurements).
enum class DewarpMapPrecision {
    Vector,
    ScalarReference,
};

class FisheyeDewarpRyx : public FisheyeDewarp {
public:
    FisheyeDewarpRyx();
    ~FisheyeDewarpRyx() override;

    void panRange(int32_t targetWidth, int32_t targetHeight, float& min, float& max) override;
    void tiltRange(int32_t targetWidth, int32_t targetHeight, float& min, float& max) override;
    // Nothing for a source without width or height; a mount outside 0 to 2 gives a black target.
    void dewarp(const RyxBitmap& source, RyxBitmap& target, bool collectOutline) override;
    void panorama(const RyxBitmap& source, RyxBitmap& target) override;
    void drawOutline(RyxBitmap& picture, int32_t sourceWidth, int32_t sourceHeight) override;
    void drawPanoramaOutline(RyxBitmap& panorama, int32_t sourceWidth, int32_t sourceHeight) override;

    void setMapPrecision(DewarpMapPrecision precision) { precision_ = precision; }

    // What the last computations left, for tests and measurements.
    const DewarpVector& corner(int index) const { return corners_[index & 3]; }
    int32_t mapWidth() const { return mapWidth_; }
    int32_t mapHeight() const { return mapHeight_; }
    const int16_t* mapXRow(int row) const;
    const int16_t* mapYRow(int row) const;
    const float* rayLengthRow(int row) const;
    const std::vector<int32_t>& panoramaTable() const { return panoramaTable_; }
    const std::vector<int16_t>& outlineX() const { return outlineX_; }
    const std::vector<int16_t>& outlineY() const { return outlineY_; }
    // How often the maps, the ray lengths and the panorama table were computed.
    int mapComputations() const { return mapComputations_; }
    int lengthComputations() const { return lengthComputations_; }
    int panoramaComputations() const { return panoramaComputations_; }

private:
    void computeCorners(int32_t targetWidth, int32_t targetHeight);
    void computeColumns(int32_t targetWidth);
    void computeLengths(int32_t targetWidth, int32_t targetHeight);
    void computeMaps(int32_t targetWidth, int32_t targetHeight, int32_t sourceWidth, int32_t sourceHeight);
    void computeMapRowVector(int row, float rowX, float rowY, float rowZ, float radiusScale, int16_t cx, int16_t cy,
                             bool wall);
    void computeMapRowReference(int row, int32_t targetWidth, int32_t targetHeight, float radiusScale, int16_t cx,
                                int16_t cy, bool wall);
    void computePanorama(const RyxBitmap& source, int32_t width, int32_t height);
    void marker(RyxBitmap& picture, int64_t x, int64_t y) const;

    // Parameters of the last view computation.
    int32_t lastLocation_ = 0;
    int32_t lastRadiusCompensation_ = 0;
    int32_t lastCenterOffsetX_ = 0;
    int32_t lastCenterOffsetY_ = 0;
    float lastPan_ = 0.0f;
    float lastTilt_ = 0.0f;
    float lastZoom_ = 0.0f;
    bool viewComputed_ = false;
    // Parameters of the last panorama computation (the source stride too: the table holds offsets).
    int32_t panoramaLocation_ = 0;
    int32_t panoramaRadiusCompensation_ = 0;
    int32_t panoramaCenterOffsetX_ = 0;
    int32_t panoramaCenterOffsetY_ = 0;
    int32_t panoramaWidth_ = 0;
    int32_t panoramaHeight_ = 0;
    int32_t panoramaSourceWidth_ = 0;
    int32_t panoramaSourceHeight_ = 0;
    int32_t panoramaSourceStride_ = 0;
    bool panoramaComputed_ = false;

    DewarpVector corners_[4];  // top-left, top-right, bottom-left, bottom-right
    int32_t mapWidth_ = 0;
    int32_t mapHeight_ = 0;
    int32_t sourceWidth_ = 0;
    int32_t sourceHeight_ = 0;
    std::unique_ptr<details::DewarpAlignedTable<float>> rayLength_;
    // The rays' steps from the row's first pixel, one per target column.
    std::unique_ptr<details::DewarpAlignedTable<float>> columnX_;
    std::unique_ptr<details::DewarpAlignedTable<float>> columnY_;
    std::unique_ptr<details::DewarpAlignedTable<float>> columnZ_;
    std::unique_ptr<details::DewarpAlignedTable<int16_t>> mapX_;
    std::unique_ptr<details::DewarpAlignedTable<int16_t>> mapY_;
    std::vector<uint8_t> blackRows_;  // ceiling and floor: rows looking above the horizon
    std::vector<int32_t> panoramaTable_;
    std::vector<int16_t> outlineX_;
    std::vector<int16_t> outlineY_;

    DewarpMapPrecision precision_ = DewarpMapPrecision::Vector;
    int mapComputations_ = 0;
    int lengthComputations_ = 0;
    int panoramaComputations_ = 0;
};

}  // namespace vms_common::fish_eye
