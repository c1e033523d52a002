// vms_common::fish_eye::FisheyeDewarpImmervision: the dewarper of cameras with panomorph lenses, driven
// through the outside lens library (LensLibrary). The library is told about sizes, lens, mode and mount
// only when one of them changes or its last answer was a refusal; position and rendering are asked for
// every frame. Pictures whose rows the library cannot take (width or height not a multiple of 4, padded
// rows) go through copies of the aligned size.
//
// A refusal or failure of the library, and a library that is not there, show on the target as a black
// picture with a centred text; the next frame tries again. The outline operations draw nothing.
#pragma once

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/dewarp/fisheye_dewarp.h"
#include "common/media/dewarp/lens_library.h"

#include <cstdint>
#include <string>

namespace vms_common::fish_eye {

class FisheyeDewarpImmervision : public FisheyeDewarp {
public:
    static constexpr int32_t kErrorColour = 0x23CDC2;
    // Shown when the lens library is not there.
    static constexpr const char* kUnavailableText = "The panomorph lens library is not available";
    // Modes and the value the library is given with them.
    static constexpr int32_t kModeStandard = 0;
    static constexpr int32_t kModePanorama = 4;
    static constexpr int32_t kVideoParamsValue = 260;

    // Loads the library from the program's library folder.
    FisheyeDewarpImmervision();
    // Loads the library from an absolute path.
    explicit FisheyeDewarpImmervision(const std::string& libraryPath);
    ~FisheyeDewarpImmervision() override;

    void panRange(int32_t targetWidth, int32_t targetHeight, float& min, float& max) override;
    void tiltRange(int32_t targetWidth, int32_t targetHeight, float& min, float& max) override;
    // collectOutline is ignored and outlineCollected stays as it is.
    void dewarp(const RyxBitmap& source, RyxBitmap& target, bool collectOutline) override;
    void panorama(const RyxBitmap& source, RyxBitmap& target) override;
    void drawOutline(RyxBitmap& picture, int32_t sourceWidth, int32_t sourceHeight) override;
    void drawPanoramaOutline(RyxBitmap& panorama, int32_t sourceWidth, int32_t sourceHeight) override;

    LensLibrary& library() { return library_; }
    bool paramsAccepted() const { return paramsAccepted_; }
    bool usesSourceCopy() const { return useSourceCopy_; }
    bool usesTargetCopy() const { return useTargetCopy_; }
    const VideoParams& sourceParams() const { return sourceParams_; }
    const VideoParams& targetParams() const { return targetParams_; }
    const std::string& lastMode() const { return lastMode_; }

    // The library's mount code of a location: 1 ceiling, 2 floor, 0 wall.
    static int32_t mountCode(int32_t location);

private:
    // Prepares the pictures and gives them to the library; false (the target showing why) when it
    // refused or is not there.
    bool givePictures(const RyxBitmap& source, RyxBitmap& target, const char* mode, int32_t modeCode);
    void render(RyxBitmap& target);
    void showError(RyxBitmap& target, const std::string& text);

    LensLibrary library_;
    VideoParams sourceParams_;
    VideoParams targetParams_;
    int32_t alignedSourceWidth_ = 0;
    int32_t alignedSourceHeight_ = 0;
    int32_t alignedTargetWidth_ = 0;
    int32_t alignedTargetHeight_ = 0;
    RyxBitmap sourceCopy_;
    RyxBitmap targetCopy_;
    bool useSourceCopy_ = false;
    bool useTargetCopy_ = false;
    bool paramsAccepted_ = false;
    std::string lastLens_;
    std::string lastMode_ = "Standard";
    int32_t lastLocation_ = 0;
};

}  // namespace vms_common::fish_eye
