// What the profiles controller needs of the "Profiles" page's form: the profile list with its search field,
// the device list filtered to the selected server, the page's read-only, shown and enabled states, and one
// callback per list event. The page's form implements it and is a view of the controller's profile list
// model (it refills its list from the model on every notification); the controller only drives it.
//
//   form.onProfileSelectionChanged = [&] { ctrl.profileSelectionChanged(); };
//   form.setDeviceServerFilter("42");   // lists server 42's devices and reports the first one
//
// UI thread only.
#pragma once

#include "common/base/models/generic_model.h"

#include <QColor>

#include <cstdint>
#include <functional>
#include <string>

class PlavikPerspectiveView;
class QString;
class QWidget;

// Which editor the "Show masks:" radio buttons put over the preview.
enum class ProfileMaskView { none, motionMask, pavroMask, exposureWindow };

// The settings controls of the form, one per edited value (a pair of spin boxes read together counts once).
enum class ProfileControl {
    deviceActive,
    framerate,
    storeFactor,
    alarmTimeout,
    connectionLostSendInterval,
    infraredMode,
    exposure,
    resolution,
    croppedResolution,
    imageQuality,
    osdTextColor,
    osdBarOpacity,
    storageActive,
    storageMotion,
    storagePreEvent,
    storagePostEvent,
    storageInterval,
    motionActive,
    motionGrid,
    sendFramesWithMotion,
    motionSensitivity,
    motionThreshold,
    deviceMotion,
    pavroActive,
    pavroUseReferenceImage,
    pavroSpeed,
    pavroSensitivity,
    plavikActive,
    plavikProcessType,
    plavikSendProcessedFrames,
    plavikConfidence,
    plavikCharacterSize,
    plavikMaxProcessTime,
    plavikMatchDistance,
    plavikLicensePlateFoundDistance,
    sarnelActive,
    mivelActive,
    mivelFaceSize,
    thermalActive,
    thermalMinThreshold,
    thermalMaxThreshold,
    thermalPollInterval,
    thermalPollingType,
};

// What the settings controls show, as the form reads them: slider positions and current indexes as
// they are, the pre-event slider already multiplied by 30, the licence-plate process type 0 while its
// analysis is off (else 1 recorded frames, 2 macro, 3 POS), the thermal polling type 0 for continuous
// polling and 1 for macro.
struct ProfileFormValues {
    bool deviceActive = false;
    int32_t framerate = 0;
    int32_t storeFactor = 0;
    int32_t alarmTimeout = 0;
    int32_t connectionLostSendInterval = 0;
    int32_t infraredMode = 0;
    int32_t exposure = 0;
    int32_t resolution = 0;
    int32_t croppedResolution = 0;
    int32_t imageQuality = 0;
    QColor osdTextColor;
    int32_t osdBarOpacity = 0;
    bool storageActive = false;
    bool storageMotion = false;
    int32_t storagePreEvent = 0;
    int32_t storagePostEvent = 0;
    int32_t storageInterval = 0;
    bool motionActive = false;
    bool motionGrid = false;
    bool sendFramesWithMotion = false;
    int32_t motionSensitivity = 0;
    double motionThreshold = 0;
    bool deviceMotion = false;
    bool pavroActive = false;
    bool pavroUseReferenceImage = false;
    int32_t pavroSpeed = 0;
    int32_t pavroSensitivity = 0;
    bool plavikActive = false;
    int32_t plavikProcessType = 0;
    bool plavikSendProcessedFrames = false;
    int32_t plavikConfidence = 0;
    int32_t plavikMinCharacterSize = 0;
    int32_t plavikMaxCharacterSize = 0;
    int32_t plavikMaxProcessTime = 0;
    int32_t plavikMatchDistance = 0;
    int32_t plavikLicensePlateFoundDistance = 0;
    bool sarnelActive = false;
    bool mivelActive = false;
    bool minFaceSize = false;
    int32_t mivelMinFaceSize = 0;
    int32_t mivelAvgFaceSize = 0;
    bool thermalActive = false;
    int32_t thermalMinThreshold = 0;
    int32_t thermalMaxThreshold = 0;
    int32_t thermalPollInterval = 0;
    int32_t thermalPollingType = 0;
};

class TfoProfilesAdmin : public GenericView {
public:
    virtual ~TfoProfilesAdmin() = default;

    // The form's own initialisation, run once by the controller's init before it installs the callbacks.
    virtual void initForm() = 0;
    // Read-only: a double click and Delete or Backspace on the list do nothing.
    virtual void setReadOnly(bool readOnly) = 0;
    virtual void setShown(bool shown) = 0;
    virtual void setFormEnabled(bool enabled) = 0;

    // The current row of the profile list; -1 for none.
    virtual int currentProfileRow() const = 0;
    // The text of the profile search field as typed.
    virtual std::string searchText() const = 0;
    // Lists only the devices whose "ServerId" is the text and makes the first of them current, which the
    // form reports through onDeviceChosen.
    virtual void setDeviceServerFilter(const std::string& serverId) = 0;

    // ---- Settings (the form is also a view of the settings model and sets every control from it)
    virtual ProfileFormValues values() const = 0;
    // Continuous storage for mode 0, storage on motion for 1.
    virtual void setStorageMode(int mode) = 0;
    virtual void setMotionActive(bool on) = 0;
    // The "Thermal" tab, right after the motion tab.
    virtual void setThermalTabShown(bool shown) = 0;
    // Disabled tabs have their fields reset.
    virtual void setSettingsTabsEnabled(bool enabled) = 0;
    // What the page says of the current device's settings over the tabs ("Loading…", or what failed);
    // hidden while empty.
    virtual void setSettingsStatus(const QString& text) = 0;
    // The frame-rate row (frFramerate and its label).
    virtual void setFramerateRowShown(bool shown) = 0;
    // The client option "ShowCroppedResolutions": the cropped-resolution row is offered with the camera
    // rows of the cameras that have it. Off until set.
    virtual void setCroppingAvailable(bool available) = 0;
    // The licence-plate perspective and the colour-detection region; owned by the form.
    virtual PlavikPerspectiveView& plavikPerspectiveView() = 0;
    virtual PlavikPerspectiveView& sarnelRegionView() = 0;
    // The frame frPreview, which the controller puts its preview panel into (by its layout).
    virtual QWidget* previewFrame() = 0;
    // rbNoSettingsVisible, rbMotionMaskVisible, rbPavroMaskVisible or rbArecontWindowVisible.
    virtual ProfileMaskView visibleMask() const = 0;

    // ---- Events, installed by the controller's init; an empty one is skipped.
    std::function<void()> onProfileSelectionChanged;
    // Double click on a row (not while read-only).
    std::function<void()> onProfileDoubleClicked;
    // Delete or Backspace on the list (not while read-only).
    std::function<void()> onProfileDeleteKey;
    std::function<void()> onSearchChanged;
    // A device was made current in the device list, by its "CameraUid".
    std::function<void(const std::string& cameraUid)> onDeviceChosen;
    // A settings control was changed by the operator.
    std::function<void(ProfileControl control)> onControlChanged;
    std::function<void()> onCountriesClicked;
    // A "Show masks:" radio button was switched on (the form has updated its own state first).
    std::function<void()> onVisibleMaskChanged;
    // btClear.
    std::function<void()> onClearClicked;
    // The region views' shapes were moved by the operator.
    std::function<void()> onPerspectiveChanged;
    std::function<void()> onRegionChanged;
    // The typed perspective setters: cxPlavikPerspectiveCorrection clicked (code 0), a frame spin box's
    // editing finished (10 width, 11 height); the float setter (2 to 9) is offered, not called, by the form.
    std::function<void(int code, bool value)> onPerspectiveFlag;
    std::function<void(int code, int value)> onPerspectiveNumber;
    std::function<void(int code, float value)> onPerspectiveCoordinate;

protected:
    TfoProfilesAdmin() = default;
    TfoProfilesAdmin(const TfoProfilesAdmin&) = default;
    TfoProfilesAdmin& operator=(const TfoProfilesAdmin&) = default;
};
