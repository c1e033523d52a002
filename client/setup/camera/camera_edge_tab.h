// The "Onvif Edge" tab of the camera detail page: whether the camera records on its own storage while the
// server cannot reach it (only on connection loss or on every trigger), the trigger time and the speed of
// the synchronisation afterwards. The tab's settings are a form of their own (camera_edge_tab.ui) that the
// tab places on its page of the page's form, filled, read and reported from the tab's table
// (camera_edge_fields.h); the page decides when the tab is shown.
//
//   CameraEdgeTab edge(form);   // after form.setupUi(page)
//   edge.connectEdits(edited);  // once
//   edge.fill(camera); edge.applyEnabled();
//   edge.write(values);
//
// UI thread only.
#pragma once

#include "client/setup/camera/camera_tab_fields.h"

#include <functional>
#include <memory>

class QFrame;
class QObject;
class Ui_CameraEdgeTabForm;
class Ui_SetupDevicesCamerasDetailView_;
struct CameraDetailValues;

namespace vms_common::kova_core {
class TDeviceSettings;
}

class CameraEdgeTab {
public:
    // Told the widget of each edit of the tab's fields.
    using Edited = std::function<void(QObject* source)>;

    // The form is the page's and outlives the tab; the tab's settings go first into its settings frame.
    explicit CameraEdgeTab(Ui_SetupDevicesCamerasDetailView_& form);
    ~CameraEdgeTab();
    CameraEdgeTab(const CameraEdgeTab&) = delete;
    CameraEdgeTab& operator=(const CameraEdgeTab&) = delete;

    void connectEdits(const Edited& edited);
    void fill(const vms_common::kova_core::TDeviceSettings& camera);
    // The time and speed a page without a camera shows.
    void clear();
    // Edge recording off, as a new camera type starts.
    void switchOff();
    // The settings below the switch are enabled while it is on.
    void applyEnabled();
    void write(CameraDetailValues& values) const;
    // The texts of the tab's own form again, after a change of language.
    void retranslate();
    // The tab's own form, as the tests' window on its widgets.
    Ui_CameraEdgeTabForm& form() { return *own_; }

private:
    CameraTabFields fields() const;

    Ui_SetupDevicesCamerasDetailView_& page_;
    std::unique_ptr<Ui_CameraEdgeTabForm> own_;
    QFrame* frame_;  // Owned by the page's settings frame.
};
