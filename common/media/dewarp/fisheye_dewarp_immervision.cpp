#include "common/media/dewarp/fisheye_dewarp_immervision.h"

#include "common/media/overlay/overlay_text.h"

#include <cstring>

namespace vms_common::fish_eye {

namespace {

int32_t immervisionAlign4(int32_t value)
{
    return int32_t((int64_t(value) + 3) / 4 * 4);
}

bool immervisionIs24Bit(const RyxBitmap& bitmap)
{
    const int format = bitmap.format();
    return (format == vms_common::graphics::BGR24 || format == vms_common::graphics::RGB24) && bitmap.plane(0) &&
           bitmap.width() > 0 && bitmap.height() > 0 && int64_t(bitmap.stride(0)) >= int64_t(bitmap.width()) * 3;
}

// The tilt the library takes for a mount, and back (the same map both ways).
float immervisionTilt(int32_t location, float tilt)
{
    switch (location) {
    case DewarpFloor:
        return -90.0f - tilt;
    case DewarpWall:
        return -tilt;
    default:
        return 90.0f - tilt;
    }
}

}  // namespace

FisheyeDewarpImmervision::FisheyeDewarpImmervision() = default;

FisheyeDewarpImmervision::FisheyeDewarpImmervision(const std::string& libraryPath) : library_(libraryPath)
{
}

FisheyeDewarpImmervision::~FisheyeDewarpImmervision() = default;

int32_t FisheyeDewarpImmervision::mountCode(int32_t location)
{
    switch (location) {
    case DewarpFloor:
        return 2;
    case DewarpWall:
        return 0;
    default:
        return 1;
    }
}

void FisheyeDewarpImmervision::panRange(int32_t, int32_t, float& min, float& max)
{
    switch (location) {
    case DewarpCeiling:
    case DewarpFloor:
        min = -180.0f;
        max = 180.0f;
        break;
    case DewarpWall:
        min = -90.0f;
        max = 90.0f;
        break;
    default:
        break;
    }
}

void FisheyeDewarpImmervision::tiltRange(int32_t, int32_t, float& min, float& max)
{
    switch (location) {
    case DewarpCeiling:
        min = 0.0f;
        max = 90.0f;
        break;
    case DewarpFloor:
        min = -90.0f;
        max = 0.0f;
        break;
    case DewarpWall:
        min = -90.0f;
        max = 90.0f;
        break;
    default:
        break;
    }
}

void FisheyeDewarpImmervision::showError(RyxBitmap& target, const std::string& text)
{
    target.clear();
    vms_common::graphics::TRyxBitmapText label;
    vms_common::graphics::FontSettings& font = label.font();
    font.name = "Tahoma";
    font.size.pointSize = 12;
    font.size.pixelHeight = -12 * font.size.dpi / 72;
    font.color = uint32_t(kErrorColour);
    label.createFont();
    label.setText(text);
    const vms_common::graphics::TextExtent extent = label.textSize();
    label.drawAt((target.width() - extent.width) / 2, (target.height() - extent.height) / 2, text, target);
}

bool FisheyeDewarpImmervision::givePictures(const RyxBitmap& source, RyxBitmap& target, const char* mode,
                                            int32_t modeCode)
{
    alignedSourceWidth_ = immervisionAlign4(source.width());
    alignedSourceHeight_ = immervisionAlign4(source.height());
    alignedTargetWidth_ = immervisionAlign4(target.width());
    alignedTargetHeight_ = immervisionAlign4(target.height());
    useSourceCopy_ = false;
    useTargetCopy_ = false;
    if (source.stride(0) != 3 * alignedSourceWidth_ || source.height() != alignedSourceHeight_) {
        useSourceCopy_ = true;
        sourceCopy_.setFormat(vms_common::graphics::BGR24);
        if (!sourceCopy_.resize(alignedSourceWidth_, alignedSourceHeight_, false)) {
            showError(target, "");
            return false;
        }
    }
    if (target.stride(0) != 3 * alignedTargetWidth_ || target.height() != alignedTargetHeight_) {
        useTargetCopy_ = true;
        targetCopy_.setFormat(vms_common::graphics::BGR24);
        if (!targetCopy_.resize(alignedTargetWidth_, alignedTargetHeight_, false)) {
            showError(target, "");
            return false;
        }
    }
    if (useSourceCopy_) {
        // The rows of the source, tight; the columns and rows added by the alignment are black.
        const size_t rowBytes = size_t(source.width()) * 3;
        const size_t copyStride = size_t(sourceCopy_.stride(0));
        for (int row = 0; row < alignedSourceHeight_; ++row) {
            uint8_t* out = sourceCopy_.plane(0) + row * copyStride;
            if (row < source.height()) {
                std::memcpy(out, source.plane(0) + int64_t(row) * source.stride(0), rowBytes);
                std::memset(out + rowBytes, 0, copyStride - rowBytes);
            } else {
                std::memset(out, 0, copyStride);
            }
        }
    }
    const RyxBitmap& src = useSourceCopy_ ? sourceCopy_ : source;
    RyxBitmap& tgt = useTargetCopy_ ? targetCopy_ : target;

    bool changed = false;
    if (src.width() != sourceParams_.width || src.height() != sourceParams_.height) {
        sourceParams_ = VideoParams{};
        sourceParams_.width = sourceParams_.width2 = src.width();
        sourceParams_.height = sourceParams_.height2 = src.height();
        changed = true;
    }
    sourceParams_.pixels = src.plane(0);
    if (tgt.width() != targetParams_.width || tgt.height() != targetParams_.height) {
        targetParams_ = VideoParams{};
        targetParams_.width = targetParams_.width2 = tgt.width();
        targetParams_.height = targetParams_.height2 = tgt.height();
        changed = true;
    }
    targetParams_.pixels = tgt.plane(0);
    if (lensType != lastLens_) {
        lastLens_ = lensType;
        library_.setLens(lensType);
        changed = true;
    }
    if (lastMode_ != mode) {
        lastMode_ = mode;
        changed = true;
    }
    if (location != lastLocation_) {
        lastLocation_ = location;
    } else if (!changed && paramsAccepted_) {
        return true;
    }
    const int32_t result =
        library_.setVideoParams(sourceParams_, targetParams_, kVideoParamsValue, modeCode, mountCode(lastLocation_));
    paramsAccepted_ = result == 0;
    if (!paramsAccepted_) {
        showError(target, library_.errorMessage(result));
        return false;
    }
    return true;
}

void FisheyeDewarpImmervision::render(RyxBitmap& target)
{
    const int32_t result = library_.update();
    if (result != 0) {
        showError(target, library_.errorMessage(result));
        return;
    }
    if (useTargetCopy_) {
        const size_t rowBytes = size_t(target.width()) * 3;
        for (int row = 0; row < target.height(); ++row) {
            std::memcpy(target.plane(0) + int64_t(row) * target.stride(0),
                        targetCopy_.plane(0) + int64_t(row) * targetCopy_.stride(0), rowBytes);
        }
    }
}

void FisheyeDewarpImmervision::dewarp(const RyxBitmap& source, RyxBitmap& target, bool)
{
    if (!immervisionIs24Bit(target)) {
        return;
    }
    if (!library_.available()) {
        showError(target, kUnavailableText);
        return;
    }
    if (!immervisionIs24Bit(source) || !givePictures(source, target, "Standard", kModeStandard)) {
        return;
    }
    float libraryPan = pan;
    float libraryTilt = immervisionTilt(location, tilt);
    float fieldOfView = zoom == 0.0f ? 180.0f : 140.0f - zoom * 135.0f / 100.0f;
    library_.setPosition(libraryPan, libraryTilt, fieldOfView);
    tilt = immervisionTilt(location, libraryTilt);
    render(target);
}

void FisheyeDewarpImmervision::panorama(const RyxBitmap& source, RyxBitmap& target)
{
    if (!immervisionIs24Bit(target)) {
        return;
    }
    if (!library_.available()) {
        showError(target, kUnavailableText);
        return;
    }
    if (!immervisionIs24Bit(source) || !givePictures(source, target, "Panorama", kModePanorama)) {
        return;
    }
    float libraryPan = 0.0f;
    float libraryTilt = 0.0f;
    float fieldOfView = 360.0f;
    library_.setPosition(libraryPan, libraryTilt, fieldOfView);
    render(target);
}

void FisheyeDewarpImmervision::drawOutline(RyxBitmap&, int32_t, int32_t)
{
}

void FisheyeDewarpImmervision::drawPanoramaOutline(RyxBitmap&, int32_t, int32_t)
{
}

}  // namespace vms_common::fish_eye
