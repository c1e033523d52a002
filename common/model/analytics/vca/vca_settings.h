// The analytics settings of one camera beside its rule sets: PelmarVcaSettings for the rule-set analytics
// (with the camera's privacy-mask settings in the same object) and DorskSettings for the object-counting
// module. Both are observable: whoever changes one calls notifyViews afterwards, on the UI thread.
#pragma once

#include <cstdint>
#include <string>

#include "common/base/models/generic_model.h"

namespace vms_common::kova_core {

class PelmarVcaSettings : public GenericModel {
public:
    PelmarVcaSettings() = default;

    // Empties activeRuleSet, sets framerateFactor to 1 and the four switches off; the privacy-mask fields
    // keep their values.
    void reset();

    int32_t framerateFactor = 1;
    // The file name of the active rule set.
    std::string activeRuleSet;
    bool enabled = false;
    // The analysis runs on the camera instead of the server.
    bool edgeVcaEnabled = false;
    bool showDetectedObjects = false;
    bool showAlarms = false;
    // Where the privacy mask is applied: "camera" or "server".
    std::string privacyMaskType;
    // "color", "pixel" or "haze".
    std::string howToBlur = "color";
    int32_t blurRadius = 1;
};

class DorskSettings : public GenericModel {
public:
    DorskSettings() = default;

    // The values of a camera that has sent no settings: detector "yolo" with the yolov7 files.
    void reset();

    std::string activeRuleSet;
    bool enabled = false;
    bool showDetectedObjects = false;
    bool showAlarms = false;
    int32_t framerateFactor = 1;
    std::string algorithm = "yolov3";
    // Detection threshold in percent; the settings document holds it as a fraction.
    float threshold = 0.2f;
    std::string cfgFile = "darknet53_coco.cfg";
    std::string weightsFile = "darknet53.weights";
    int32_t debug = 0;
};

}  // namespace vms_common::kova_core
