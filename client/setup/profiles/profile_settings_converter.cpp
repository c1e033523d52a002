#include "client/setup/profiles/profile_settings_converter.h"

#include "client/views/setup/profile_models.h"
#include "common/base/text/text_conversions.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/param/param_types.h"

#include <cstdint>
#include <string>

using vms_common::kova_core::TProcessSettings;
using vms_common::param::TKVParam;
using vms_common::param::TKVParamArray;

namespace {

TKVParam& converterParam(TProcessSettings& settings, const char* name)
{
    return *settings.findByName(name);
}

int32_t converterIndex(TProcessSettings& settings, const char* name)
{
    return converterParam(settings, name).getInteger();
}

// The option lists the page writes without marking them modified.
void converterStoreIndex(TProcessSettings& settings, const char* name, int64_t index)
{
    if (auto* list = dynamic_cast<TKVParamArray*>(&converterParam(settings, name))) {
        list->setIndexSilently(static_cast<int32_t>(index));
    }
}

constexpr const char* kExposureWindow[4] = {"SettingCameraExposureWindowLeft", "SettingCameraExposureWindowTop",
                                            "SettingCameraExposureWindowRight", "SettingCameraExposureWindowBottom"};
constexpr const char* kPlavikPerspective[8] = {"PlavikPerspectiveTopLeftX",     "PlavikPerspectiveTopLeftY",
                                               "PlavikPerspectiveTopRightX",    "PlavikPerspectiveTopRightY",
                                               "PlavikPerspectiveBottomLeftX",  "PlavikPerspectiveBottomLeftY",
                                               "PlavikPerspectiveBottomRightX", "PlavikPerspectiveBottomRightY"};
constexpr const char* kSarnelRegion[8] = {"SarnelTopLeftX",     "SarnelTopLeftY",    "SarnelTopRightX",
                                          "SarnelTopRightY",    "SarnelBottomLeftX", "SarnelBottomLeftY",
                                          "SarnelBottomRightX", "SarnelBottomRightY"};

// The corners in the order the settings name them: x then y of top-left, top-right, bottom-left,
// bottom-right.
float& converterCorner(ProfileQuadrilateral& quad, int index)
{
    ProfileRegionPoint& point = quad[static_cast<size_t>(index / 2)];
    return index % 2 == 0 ? point.x : point.y;
}

float converterCorner(const ProfileQuadrilateral& quad, int index)
{
    const ProfileRegionPoint& point = quad[static_cast<size_t>(index / 2)];
    return index % 2 == 0 ? point.x : point.y;
}

}  // namespace

void processSettingsToModel(TProcessSettings* settings, ProfileDeviceSettingsModel& model)
{
    if (settings == nullptr) {
        return;
    }
    TProcessSettings& s = *settings;
    auto flag = [&s](const char* name) { return converterParam(s, name).getBool(); };
    auto number = [&s](const char* name) { return converterParam(s, name).getInteger(); };
    auto real = [&s](const char* name) { return converterParam(s, name).getFloat(); };

    model.deviceActive = flag("DeviceActive");
    model.storageActive = flag("StorageActive");
    model.motionActive = flag("MotionActive");
    model.pavroActive = flag("PavroActive");
    model.plavikActive = flag("PlavikActive");
    model.sarnelActive = flag("SarnelActive");
    model.motionGrid = flag("SendMotionGrid");
    model.sendFramesWithMotion = flag("SkipFramesWithoutMotion");
    model.pavroUseReferenceImage = flag("PavroUseReferenceImage");
    model.plavikSendProcessedFrames = flag("PlavikSendProcessedFrames");
    model.plavikPerspectiveCorrection = flag("PlavikPerspectiveCorrection");
    model.mivelActive = flag("MivelActive");
    model.mivelUseMinimumFaceSize = flag("MivelSizeAsMinimum");
    model.thermalActive = flag("TempEnabled");
    model.processId = static_cast<int32_t>(s.processId());
    model.framerateIndex = converterIndex(s, "CameraFramerate");
    model.storeFactor = number("CameraFramerateStoreFactor");
    model.alarmTimeout = number("AlarmOutputTimeout");
    model.connectionLostSendInterval = number("ConnectionLostSendInterval");
    model.osdBarOpacity = number("OsdBarOpacity");
    // The selected option's text as a number; an index outside the options reads as the empty text.
    model.storagePreEvent = kova::strToIntDef(converterParam(s, "StoragePreEvent").getText(), 0);
    model.storagePostEvent = number("StoragePostEvent");
    model.storageInterval = number("StorageInterval");
    model.motionSensitivity = number("MotionSensitivity");
    model.plavikConfidence = number("PlavikMinimumConfidenceLevel");
    model.plavikMinCharacterSize = number("PlavikMinCharacterSize");
    model.plavikMaxCharacterSize = number("PlavikMaxCharacterSize");
    model.plavikMaxProcessTime = number("PlavikMaxProcessTime");
    model.plavikMatchDistance = number("PlavikMatchDistance");
    model.plavikLicensePlateFoundDistance = number("PlavikLicensePlateFoundDistance");
    model.plavikPerspectiveFrameWidth = number("PlavikPerspectiveFrameWidth");
    model.plavikPerspectiveFrameHeight = number("PlavikPerspectiveFrameHeight");
    model.mivelFaceSize = number("MivelFaceSize");
    model.thermalMaxThreshold = number("TempHigh");
    model.thermalMinThreshold = number("TempLow");
    model.thermalPollInterval = number("TempInterval");
    model.thermalTrigger = converterIndex(s, "ThermalPollingType");
    for (int i = 0; i < 4; ++i) {
        model.exposureWindow[static_cast<size_t>(i)] = real(kExposureWindow[i]);
    }
    model.motionThreshold = real("MotionThreshold");
    for (int i = 0; i < 8; ++i) {
        converterCorner(model.perspective, i) = real(kPlavikPerspective[i]);
        converterCorner(model.region, i) = real(kSarnelRegion[i]);
    }
    model.cameraInfraredMode = converterIndex(s, "InfraredMode");
    model.cameraExposure = converterIndex(s, "CameraExposureMode");
    model.cameraResolution = converterIndex(s, "CameraResolution");
    model.croppedResolution = converterIndex(s, "CroppedCameraResolution");
    model.imageQuality = converterIndex(s, "CameraJpegQuality");
    // Both switches off leaves the mode as it was; both on reads as on motion.
    if (flag("StorageContinuous")) {
        model.storageMode = 0;
    }
    if (flag("StorageMotion")) {
        model.storageMode = 1;
    }
    model.pavroSpeed = converterIndex(s, "PavroSpeed");
    model.pavroSensitivity = converterIndex(s, "PavroSensitivity");
    model.plavikMode = converterIndex(s, "PlavikProcessType");
    model.osdTextColor = converterParam(s, "OsdTextColor").getColor();
    model.motionDetectionType = converterIndex(s, "MotionDetectionType");
    model.plavikCountries = converterParam(s, "PlavikCountries").getText();
    model.deviceTypeCode = static_cast<int32_t>(s.cameraType());
    if (const kova::StringList* options = converterParam(s, "CameraFramerate").getList()) {
        model.framerateChoices = *options;
    }
}

void modelToProcessSettings(const ProfileDeviceSettingsModel& model, TProcessSettings& settings)
{
    TProcessSettings& s = settings;
    auto flag = [&s](const char* name, bool value) { converterParam(s, name).setBool(value); };
    auto number = [&s](const char* name, int32_t value) { converterParam(s, name).setInteger(value); };
    auto real = [&s](const char* name, float value) { converterParam(s, name).setFloat(value); };

    flag("DeviceActive", model.deviceActive);
    flag("StorageActive", model.storageActive);
    flag("MotionActive", model.motionActive);
    flag("PavroActive", model.pavroActive);
    flag("PlavikActive", model.plavikActive);
    flag("SarnelActive", model.sarnelActive);
    flag("SendMotionGrid", model.motionGrid);
    flag("SkipFramesWithoutMotion", model.sendFramesWithMotion);
    flag("PavroUseReferenceImage", model.pavroUseReferenceImage);
    flag("PlavikSendProcessedFrames", model.plavikSendProcessedFrames);
    flag("PlavikPerspectiveCorrection", model.plavikPerspectiveCorrection);
    flag("MivelActive", model.mivelActive);
    flag("MivelSizeAsMinimum", model.mivelUseMinimumFaceSize);
    flag("TempEnabled", model.thermalActive);
    number("CameraFramerate", model.framerateIndex);
    number("CameraFramerateStoreFactor", model.storeFactor);
    number("AlarmOutputTimeout", model.alarmTimeout);
    number("ConnectionLostSendInterval", model.connectionLostSendInterval);
    number("OsdBarOpacity", model.osdBarOpacity);
    // The option whose text is the number; none such keeps the selection.
    converterParam(s, "StoragePreEvent").setText(std::to_string(model.storagePreEvent));
    number("StoragePostEvent", model.storagePostEvent);
    number("StorageInterval", model.storageInterval);
    number("MotionSensitivity", model.motionSensitivity);
    number("PlavikMinimumConfidenceLevel", model.plavikConfidence);
    number("PlavikMinCharacterSize", model.plavikMinCharacterSize);
    number("PlavikMaxCharacterSize", model.plavikMaxCharacterSize);
    number("PlavikMaxProcessTime", model.plavikMaxProcessTime);
    number("PlavikMatchDistance", model.plavikMatchDistance);
    number("PlavikLicensePlateFoundDistance", model.plavikLicensePlateFoundDistance);
    number("PlavikPerspectiveFrameWidth", model.plavikPerspectiveFrameWidth);
    number("PlavikPerspectiveFrameHeight", model.plavikPerspectiveFrameHeight);
    number("MivelFaceSize", model.mivelFaceSize);
    number("TempHigh", model.thermalMaxThreshold);
    number("TempLow", model.thermalMinThreshold);
    number("TempInterval", model.thermalPollInterval);
    converterStoreIndex(s, "ThermalPollingType", model.thermalTrigger);
    for (int i = 0; i < 4; ++i) {
        real(kExposureWindow[i], model.exposureWindow[static_cast<size_t>(i)]);
    }
    real("MotionThreshold", model.motionThreshold);
    for (int i = 0; i < 8; ++i) {
        real(kPlavikPerspective[i], converterCorner(model.perspective, i));
        real(kSarnelRegion[i], converterCorner(model.region, i));
    }
    number("InfraredMode", static_cast<int32_t>(model.cameraInfraredMode));
    converterStoreIndex(s, "CameraExposureMode", model.cameraExposure);
    number("CameraResolution", static_cast<int32_t>(model.cameraResolution));
    converterStoreIndex(s, "CroppedCameraResolution", model.croppedResolution);
    converterStoreIndex(s, "CameraJpegQuality", model.imageQuality);
    flag("StorageContinuous", model.storageMode == 0);
    flag("StorageMotion", model.storageMode == 1);
    number("PavroSpeed", static_cast<int32_t>(model.pavroSpeed));
    number("PavroSensitivity", static_cast<int32_t>(model.pavroSensitivity));
    converterStoreIndex(s, "PlavikProcessType", model.plavikActive ? model.plavikMode : 0);
    converterParam(s, "OsdTextColor").setColor(model.osdTextColor);
    converterStoreIndex(s, "MotionDetectionType", model.motionDetectionType);
    converterParam(s, "PlavikCountries").setText(model.plavikCountries);
}
