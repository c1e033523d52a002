// What the camera detail form and the privacy-mask editor call back into: the camera setup controller.
// The form calls these from its control signals; every operation runs on the UI thread and returns
// without throwing.
#pragma once

#include <functional>

class ICameraDetailHandler {
public:
    virtual ~ICameraDetailHandler() = default;

    // After any edit of a control: validate the form and set or clear the modified state.
    virtual void settingsEdited() = 0;
    // The preset table or the tab handling wants a still image of the camera.
    virtual void requestThumbnail() = 0;
    // A lens command (iris, focus) for the camera's dome.
    virtual void ptzCommand(int command) = 0;
    // Continuous pan, tilt and zoom from the zoom buttons or the pad.
    virtual void ptzMove(int x, int y, int mode) = 0;
    virtual void gotoPreset() = 0;
    virtual void storePreset() = 0;
    virtual void homePresetChanged() = 0;
    // A preset type or timeout action was chosen: it goes to the server at once (a stored camera only).
    virtual void presetTypeChanged() = 0;
    virtual void timeoutActionChanged() = 0;
    // Opens the camera's own web configuration.
    virtual void openDeviceSettings() = 0;
    // The form's current tab changed (codes: 0 General, 1 Advanced, 2 Streaming, 3 PTZ, 4 Live, 5 VCA,
    // 6 Dewarping, 7 Correction, 9 Dorsk, 10 Onvif Edge, 11 Privacy Mask).
    virtual void tabChanged(int tab) = 0;
    virtual void showVcaDevice() = 0;
    virtual void requestDewarpSnapshot(int deviceId) = 0;
    virtual void clearDewarpSnapshot() = 0;
    virtual void detectDewarpCircle() = 0;
    // The name or location was edited: the camera list follows while the operator types.
    virtual void nameOrLocationEdited() = 0;
    // An address field is being typed in: Apply stays off until the edit is finished and validated.
    virtual void addressEditing() = 0;
    virtual void setDuplicateAddressCheck(bool on) = 0;

protected:
    ICameraDetailHandler() = default;
    ICameraDetailHandler(const ICameraDetailHandler&) = default;
    ICameraDetailHandler& operator=(const ICameraDetailHandler&) = default;
};

// How a tab of the detail form reaches the handler: the body runs with exceptions caught and logged under
// the name, and not at all while the form has no handler.
using CameraDetailCall = std::function<void(const char* what, const std::function<void(ICameraDetailHandler&)>& body)>;
