// The parameter set of one analytics process (motion, licence plates, scene change, colour or face
// detection, thermal readings...): a fixed catalogue of 72 typed parameters in a fixed order, the camera
// type of the device (which decides the frame rates offered), the process and profile ids and the path of
// its encrypted ini file.
//
//   TProcessSettings settings;
//   settings.setCameraType(73);                       // frame rates "1" ... "60", default "20"
//   { kova::TWriteLocker writer(settings.lock());
//     settings.motionSensitivity()->setText("250"); } // clamped to 100
//   settings.fromText(textFromServer);                // takes the write lock itself
//
// Locks: fromText, Load and assign take the write lock, Save the read lock; toText, setCameraType, the id
// and file-name accessors and the parameter accessors take none, so callers that may race with a loader
// or a server message lock around them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/model/param/param_settings.h"

namespace kova {
class TReadWriteLock;
}

namespace vms_common::kova_core {

constexpr int32_t processParameterCount = 72;
constexpr uint32_t fieldProcessId = 0x00110003;
constexpr uint32_t fieldProfileId = 0x40110001;
constexpr uint32_t fieldEncryptedProcessSettings = 0x40110014;
constexpr uint32_t commandSendProcessSettings = 0x401100D4;

// The frame-rate choices and their default for a camera type.
struct FrameRateChoices {
    std::vector<std::string> choices;
    std::string defaultText;
};
FrameRateChoices frameRateChoices(uint32_t cameraType);

class TProcessSettings : public param::TKVSettings {
public:
    // Every catalogue parameter at its default; camera type 0 (no frame-rate choices yet), ids 0, no file.
    TProcessSettings();
    ~TProcessSettings() override;
    TProcessSettings(const TProcessSettings&) = delete;
    TProcessSettings& operator=(const TProcessSettings&) = delete;

    uint32_t cameraType() const { return cameraType_; }
    // On a change: stores the type and rebuilds the frame-rate choices, selecting the type's default.
    void setCameraType(uint32_t type);
    uint32_t processId() const { return processId_; }
    void setProcessId(uint32_t id) { processId_ = id; }
    uint32_t profileId() const { return profileId_; }
    void setProfileId(uint32_t id) { profileId_ = id; }
    const std::string& fileName() const { return fileName_; }
    void setFileName(const std::string& path) { fileName_ = path; }

    // Deletes the settings file; true on success.
    bool deleteFile();
    // Reads every parameter from the encrypted ini file (section "Settings"); a missing or unreadable
    // file leaves the values. Every modified flag is cleared.
    void Load();
    // Writes every parameter into the encrypted ini file, keeping its other keys and sections. False when
    // the file could not be written (logged).
    bool Save();
    // Applies text-form lines ("name=...;value=...") to the parameters they name; see the source for the
    // rules of the temperature pair and the storage switches.
    void fromText(const std::string& text) override;
    // fromText, telling how many lines named a parameter of the catalogue: 0 for a text that is none of
    // this set's (a peer's garbage), whose values stay as they were.
    int32_t readText(const std::string& text);
    // Copies values (by position and kind), camera type, process id and profile id; not the file name.
    void assign(const TProcessSettings& other);
    using param::TKVSettings::assign;

    void lockRead();
    void unlockRead();
    void lockWrite();
    void unlockWrite();
    kova::TReadWriteLock& lock() { return *lock_; }

    param::TKVParamBoolean* deviceActive() const { return DeviceActive_; }
    param::TKVParamArray* cameraFramerate() const { return CameraFramerate_; }
    param::TKVParamInteger* cameraFramerateStoreFactor() const { return CameraFramerateStoreFactor_; }
    param::TKVParamArray* cameraResolution() const { return CameraResolution_; }
    param::TKVParamArray* croppedCameraResolution() const { return CroppedCameraResolution_; }
    param::TKVParamArray* cameraJpegQuality() const { return CameraJpegQuality_; }
    param::TKVParamArray* cameraExposureMode() const { return CameraExposureMode_; }
    param::TKVParamFloat* settingCameraExposureWindowLeft() const { return SettingCameraExposureWindowLeft_; }
    param::TKVParamFloat* settingCameraExposureWindowTop() const { return SettingCameraExposureWindowTop_; }
    param::TKVParamFloat* settingCameraExposureWindowRight() const { return SettingCameraExposureWindowRight_; }
    param::TKVParamFloat* settingCameraExposureWindowBottom() const { return SettingCameraExposureWindowBottom_; }
    param::TKVParamArray* infraredMode() const { return InfraredMode_; }
    param::TKVParamBoolean* motionActive() const { return MotionActive_; }
    param::TKVParamFloat* motionThreshold() const { return MotionThreshold_; }
    param::TKVParamInteger* motionSensitivity() const { return MotionSensitivity_; }
    param::TKVParamMask* motionMask() const { return MotionMask_; }
    param::TKVParamBoolean* sendMotionGrid() const { return SendMotionGrid_; }
    param::TKVParamBoolean* skipFramesWithoutMotion() const { return SkipFramesWithoutMotion_; }
    param::TKVParamArray* motionDetectionType() const { return MotionDetectionType_; }
    param::TKVParamBoolean* storageActive() const { return StorageActive_; }
    param::TKVParamBoolean* storageContinuous() const { return StorageContinuous_; }
    param::TKVParamBoolean* storageMotion() const { return StorageMotion_; }
    param::TKVParamInteger* storagePostEvent() const { return StoragePostEvent_; }
    param::TKVParamInteger* alarmOutputTimeout() const { return AlarmOutputTimeout_; }
    param::TKVParamInteger* connectionLostSendInterval() const { return ConnectionLostSendInterval_; }
    param::TKVParamBoolean* pavroActive() const { return PavroActive_; }
    param::TKVParamArray* pavroSpeed() const { return PavroSpeed_; }
    param::TKVParamArray* pavroSensitivity() const { return PavroSensitivity_; }
    param::TKVParamMask* pavroMask() const { return PavroMask_; }
    param::TKVParamBoolean* pavroUseReferenceImage() const { return PavroUseReferenceImage_; }
    param::TKVParamBoolean* plavikActive() const { return PlavikActive_; }
    param::TKVParamInteger* plavikLicensePlateFoundDistance() const { return PlavikLicensePlateFoundDistance_; }
    param::TKVParamInteger* plavikMatchDistance() const { return PlavikMatchDistance_; }
    param::TKVParamInteger* plavikMinimumConfidenceLevel() const { return PlavikMinimumConfidenceLevel_; }
    param::TKVParamInteger* plavikMinCharacterSize() const { return PlavikMinCharacterSize_; }
    param::TKVParamInteger* plavikMaxCharacterSize() const { return PlavikMaxCharacterSize_; }
    param::TKVParamInteger* plavikMaxProcessTime() const { return PlavikMaxProcessTime_; }
    param::TKVParamText* plavikCountries() const { return PlavikCountries_; }
    param::TKVParamBoolean* plavikSendProcessedFrames() const { return PlavikSendProcessedFrames_; }
    param::TKVParamArray* plavikProcessType() const { return PlavikProcessType_; }
    param::TKVParamInteger* osdBarOpacity() const { return OsdBarOpacity_; }
    param::TKVParamColor* osdTextColor() const { return OsdTextColor_; }

private:
    template <typename T>
    T* addParam(T* param)
    {
        add(param);
        return param;
    }
    void createParameters();
    void rebuildFrameRates();

    uint32_t processId_ = 0;
    param::TKVParamBoolean* SarnelActive_ = nullptr;
    param::TKVParamFloat* SarnelTopLeftX_ = nullptr;
    param::TKVParamFloat* SarnelTopLeftY_ = nullptr;
    param::TKVParamFloat* SarnelTopRightX_ = nullptr;
    param::TKVParamFloat* SarnelTopRightY_ = nullptr;
    param::TKVParamFloat* SarnelBottomLeftX_ = nullptr;
    param::TKVParamFloat* SarnelBottomLeftY_ = nullptr;
    param::TKVParamFloat* SarnelBottomRightX_ = nullptr;
    param::TKVParamFloat* SarnelBottomRightY_ = nullptr;
    param::TKVParamBoolean* DeviceActive_ = nullptr;
    param::TKVParamArray* CameraFramerate_ = nullptr;
    param::TKVParamInteger* CameraFramerateStoreFactor_ = nullptr;
    param::TKVParamArray* CameraResolution_ = nullptr;
    param::TKVParamArray* CroppedCameraResolution_ = nullptr;
    param::TKVParamArray* CameraJpegQuality_ = nullptr;
    param::TKVParamArray* CameraExposureMode_ = nullptr;
    param::TKVParamFloat* SettingCameraExposureWindowLeft_ = nullptr;
    param::TKVParamFloat* SettingCameraExposureWindowTop_ = nullptr;
    param::TKVParamFloat* SettingCameraExposureWindowRight_ = nullptr;
    param::TKVParamFloat* SettingCameraExposureWindowBottom_ = nullptr;
    param::TKVParamArray* InfraredMode_ = nullptr;
    param::TKVParamBoolean* MotionActive_ = nullptr;
    param::TKVParamFloat* MotionThreshold_ = nullptr;
    param::TKVParamInteger* MotionSensitivity_ = nullptr;
    param::TKVParamMask* MotionMask_ = nullptr;
    param::TKVParamBoolean* SendMotionGrid_ = nullptr;
    param::TKVParamBoolean* SkipFramesWithoutMotion_ = nullptr;
    param::TKVParamArray* MotionDetectionType_ = nullptr;
    param::TKVParamBoolean* StorageActive_ = nullptr;
    param::TKVParamBoolean* StorageContinuous_ = nullptr;
    param::TKVParamBoolean* StorageMotion_ = nullptr;
    param::TKVParamArray* StoragePreEvent_ = nullptr;
    param::TKVParamInteger* StoragePostEvent_ = nullptr;
    param::TKVParamInteger* StorageInterval_ = nullptr;
    param::TKVParamInteger* AlarmOutputTimeout_ = nullptr;
    param::TKVParamInteger* ConnectionLostSendInterval_ = nullptr;
    param::TKVParamBoolean* PavroActive_ = nullptr;
    param::TKVParamArray* PavroSpeed_ = nullptr;
    param::TKVParamArray* PavroSensitivity_ = nullptr;
    param::TKVParamMask* PavroMask_ = nullptr;
    param::TKVParamBoolean* PavroUseReferenceImage_ = nullptr;
    param::TKVParamBoolean* PlavikActive_ = nullptr;
    param::TKVParamInteger* PlavikLicensePlateFoundDistance_ = nullptr;
    param::TKVParamInteger* PlavikMatchDistance_ = nullptr;
    param::TKVParamInteger* PlavikMinimumConfidenceLevel_ = nullptr;
    param::TKVParamInteger* PlavikMinCharacterSize_ = nullptr;
    param::TKVParamInteger* PlavikMaxCharacterSize_ = nullptr;
    param::TKVParamInteger* PlavikMaxProcessTime_ = nullptr;
    param::TKVParamText* PlavikCountries_ = nullptr;
    param::TKVParamBoolean* PlavikSendProcessedFrames_ = nullptr;
    param::TKVParamArray* PlavikProcessType_ = nullptr;
    param::TKVParamBoolean* PlavikPerspectiveCorrection_ = nullptr;
    param::TKVParamFloat* PlavikPerspectiveTopLeftX_ = nullptr;
    param::TKVParamFloat* PlavikPerspectiveTopLeftY_ = nullptr;
    param::TKVParamFloat* PlavikPerspectiveTopRightX_ = nullptr;
    param::TKVParamFloat* PlavikPerspectiveTopRightY_ = nullptr;
    param::TKVParamFloat* PlavikPerspectiveBottomLeftX_ = nullptr;
    param::TKVParamFloat* PlavikPerspectiveBottomLeftY_ = nullptr;
    param::TKVParamFloat* PlavikPerspectiveBottomRightX_ = nullptr;
    param::TKVParamFloat* PlavikPerspectiveBottomRightY_ = nullptr;
    param::TKVParamInteger* PlavikPerspectiveFrameWidth_ = nullptr;
    param::TKVParamInteger* PlavikPerspectiveFrameHeight_ = nullptr;
    param::TKVParamInteger* OsdBarOpacity_ = nullptr;
    param::TKVParamColor* OsdTextColor_ = nullptr;
    param::TKVParamBoolean* MivelActive_ = nullptr;
    param::TKVParamInteger* MivelFaceSize_ = nullptr;
    param::TKVParamBoolean* MivelSizeAsMinimum_ = nullptr;
    param::TKVParamBoolean* TempEnabled_ = nullptr;
    param::TKVParamInteger* TempHigh_ = nullptr;
    param::TKVParamInteger* TempLow_ = nullptr;
    param::TKVParamInteger* TempInterval_ = nullptr;
    param::TKVParamArray* ThermalPollingType_ = nullptr;
    uint32_t cameraType_ = 0;
    std::unique_ptr<kova::TReadWriteLock> lock_;
    std::string fileName_;
    uint32_t profileId_ = 0;
};

}  // namespace vms_common::kova_core
