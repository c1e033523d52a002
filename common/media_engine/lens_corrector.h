// The lens and perspective corrector of a live view's render step, as the engine uses it: the render copies
// the camera's correction settings into it and has it correct the shown picture in place. The correction
// itself belongs to the camera set-up code, which gives the chain its corrector; without one nothing is
// corrected.
#pragma once

#include <cstdint>

namespace vms_common::graphics {
class RyxBitmap;
}

namespace vms_common::kova_core_client {

// The camera's "DistortionCoefficient" and "PerspectiveCorrection…" settings.
struct LensCorrectionSettings {
    // The camera the picture is of: a corrector keeps its maps per camera.
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    float distortionCoefficient = 0;
    bool perspectiveEnabled = false;
    float cornerX[4] = {};
    float cornerY[4] = {};
    float zoom = 0;
    float frameWidth = 0;
    float frameHeight = 0;
};

class LensCorrector {
public:
    virtual ~LensCorrector() = default;
    // Corrects the picture (BGR24) in place.
    virtual void correct(graphics::RyxBitmap& picture, const LensCorrectionSettings& settings) = 0;
};

}  // namespace vms_common::kova_core_client
