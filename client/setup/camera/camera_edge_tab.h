// The "Onvif Edge" tab of the camera detail page: whether the camera records on its own storage while the
// server cannot reach it (only on connection loss or on every trigger), the trigger time and the speed of
// the synchronisation afterwards. It works on the tab's own widgets of the page's form, filled, read and
// reported from the tab's table (camera_edge_fields.h); the page decides when the tab is shown.
//
//   CameraEdgeTab edge(form);
//   edge.connectEdits(edited);  // once, after form.setupUi(page)
//   edge.fill(camera); edge.applyEnabled();
//   edge.write(values);
//
// UI thread only.
#pragma once

#include "client/setup/camera/camera_tab_fields.h"

#include <functional>

class QObject;
class Ui_SetupDevicesCamerasDetailView_;
struct CameraDetailValues;

namespace vms_common::kova_core {
class TDeviceSettings;
}

class CameraEdgeTab {
public:
    // Told the widget of each edit of the tab's fields.
    using Edited = std::function<void(QObject* source)>;

    // The form is the page's and outlives the tab.
    explicit CameraEdgeTab(Ui_SetupDevicesCamerasDetailView_& form) : form_(form) {}

    void connectEdits(const Edited& edited);
    void fill(const vms_common::kova_core::TDeviceSettings& camera);
    // The time and speed a page without a camera shows.
    void clear();
    // Edge recording off, as a new camera type starts.
    void switchOff();
    // The settings below the switch are enabled while it is on.
    void applyEnabled();
    void write(CameraDetailValues& values) const;

private:
    CameraTabFields fields() const;

    Ui_SetupDevicesCamerasDetailView_& form_;
};
