#include "common/model/analytics/vca/vca_settings.h"

namespace vms_common::kova_core {

void PelmarVcaSettings::reset()
{
    activeRuleSet.clear();
    framerateFactor = 1;
    enabled = false;
    edgeVcaEnabled = false;
    showDetectedObjects = false;
    showAlarms = false;
}

void DorskSettings::reset()
{
    activeRuleSet.clear();
    enabled = false;
    showDetectedObjects = false;
    showAlarms = false;
    framerateFactor = 1;
    algorithm = "yolo";
    threshold = 0.2f;
    cfgFile = "yolov7.cfg";
    weightsFile = "yolov7.weights";
    debug = 0;
}

}  // namespace vms_common::kova_core
