// The "Advanced" tab of the camera detail page: the streaming and picture switches (audio, dewarping, RTSP
// over TCP or HTTPS, fast connect, streaming on demand, field mode, deinterlacing, RTP time stamps, event
// video only, the camera's own analytics, smoothing) and the display buffer. Its fields are the rows of its
// table (camera_advanced_fields.h); the page shows the switches the device type offers.
//
//   CameraAdvancedTab advanced(form);
//   advanced.connectEdits(edited);   // once, after form.setupUi(page)
//   advanced.fill(camera);
//   advanced.write(values);
//
// UI thread only.
#pragma once

#include "client/setup/camera/camera_tab_fields.h"

#include <functional>

class QObject;
class Ui_SetupDevicesCamerasDetailView_;

class CameraAdvancedTab {
public:
    using Edited = std::function<void(QObject* source)>;

    // The form is the page's and outlives the tab.
    explicit CameraAdvancedTab(Ui_SetupDevicesCamerasDetailView_& form) : form_(form) {}

    // RTSP goes over TCP or over HTTPS, never both: choosing one drops the other, and each change is
    // reported.
    void connectEdits(const Edited& edited);
    // An audio device always sends its sound: its box stays on and cannot be changed.
    void fill(const vms_common::kova_core::TDeviceSettings& camera);
    void write(CameraDetailValues& values) const;

private:
    CameraTabFields fields() const;

    Ui_SetupDevicesCamerasDetailView_& form_;
};
