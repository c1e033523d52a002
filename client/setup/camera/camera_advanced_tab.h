// The "Advanced" tab of the camera detail page: the streaming and picture switches (audio, dewarping, RTSP
// over TCP or HTTPS, fast connect, streaming on demand, field mode, deinterlacing, RTP time stamps, event
// video only, the camera's own analytics, smoothing) and the display buffer. The tab's settings are a form
// of their own (camera_advanced_tab.ui) that the tab places on its page of the page's form; its fields are
// the rows of its table (camera_advanced_fields.h); the page shows the switches the device type offers.
//
//   CameraAdvancedTab advanced(form);   // after form.setupUi(page)
//   advanced.connectEdits(edited);      // once
//   advanced.fill(camera);
//   advanced.write(values);
//
// UI thread only.
#pragma once

#include "client/setup/camera/camera_tab_fields.h"

#include <functional>
#include <memory>

class QFrame;
class QObject;
class Ui_CameraAdvancedTabForm;
class Ui_SetupDevicesCamerasDetailView_;

class CameraAdvancedTab {
public:
    using Edited = std::function<void(QObject* source)>;

    // The form is the page's and outlives the tab; the tab's settings go first into its settings frame.
    explicit CameraAdvancedTab(Ui_SetupDevicesCamerasDetailView_& form);
    ~CameraAdvancedTab();
    CameraAdvancedTab(const CameraAdvancedTab&) = delete;
    CameraAdvancedTab& operator=(const CameraAdvancedTab&) = delete;

    // RTSP goes over TCP or over HTTPS, never both: choosing one drops the other, and each change is
    // reported.
    void connectEdits(const Edited& edited);
    // An audio device always sends its sound: its box stays on and cannot be changed.
    void fill(const vms_common::kova_core::TDeviceSettings& camera);
    void write(CameraDetailValues& values) const;
    // The texts of the tab's own form again, after a change of language.
    void retranslate();
    // The tab's own form: the page shows and hides its switches by the device type.
    Ui_CameraAdvancedTabForm& form() { return *own_; }

private:
    CameraTabFields fields() const;

    Ui_SetupDevicesCamerasDetailView_& page_;
    std::unique_ptr<Ui_CameraAdvancedTabForm> own_;
    QFrame* frame_;  // Owned by the page's settings frame.
};
