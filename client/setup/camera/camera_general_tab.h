// The "General" tab of the camera detail page: the name, location, address, log-in, ports and stream of
// the camera, whose fields are the rows of its table (camera_general_fields.h), and as far as the device
// type shapes it, which of the address fields (stream and RTSP ports, channel, stream profile, codec,
// HTTPS, the event endpoint) the type offers and the ports a newly chosen type starts with. The device
// type, brand and model are the page's.
//
//   CameraGeneralTab general(form);
//   general.connectEdits(edits);                            // once, after form.setupUi(page)
//   general.fill(camera); general.write(values);
//   general.applyCapabilities(lists, type, model);         // after every reported edit
//   general.applyDefaultPorts(type);                       // when the operator chose another type
//
// UI thread only.
#pragma once

#include "client/setup/camera/camera_tab_fields.h"

#include <string>

class Ui_SetupDevicesCamerasDetailView_;
struct CameraCapabilityLists;

class CameraGeneralTab {
public:
    // The form is the page's and outlives the tab.
    explicit CameraGeneralTab(Ui_SetupDevicesCamerasDetailView_& form) : form_(form) {}

    void connectEdits(const CameraFieldEdits& edits);
    // After the device type: the name shown is the camera's display name (its address when it has none),
    // and an "Ostrel Moldrin" camera without an event path gets its default one.
    void fill(const vms_common::kova_core::TDeviceSettings& camera);
    void write(CameraDetailValues& values) const;

    // Shows the fields the type offers and hides the others. The event address and port of the two types
    // with the "TCM" rule follow the model instead ("-" while the address is being changed); a type whose
    // events need a path gets its default one when the field is empty.
    void applyCapabilities(const CameraCapabilityLists& lists, const std::string& type, const std::string& model);
    // The port, stream port, event port and RTSP port the type starts with.
    void applyDefaultPorts(const std::string& type);

private:
    CameraTabFields fields() const;

    Ui_SetupDevicesCamerasDetailView_& form_;
};
