// The "General" tab of the camera detail page, as far as the device type shapes it: which of the address
// fields (stream and RTSP ports, channel, stream profile, codec, HTTPS, the event endpoint) the type offers,
// and the ports a newly chosen type starts with. It works on the tab's own widgets of the page's form; the
// page fills the values and reports the edits.
//
//   CameraGeneralTab general(form);                       // after form.setupUi(page)
//   general.applyCapabilities(lists, type, model);         // after every reported edit
//   general.applyDefaultPorts(type);                       // when the operator chose another type
//
// UI thread only.
#pragma once

#include <string>

class Ui_SetupDevicesCamerasDetailView_;
struct CameraCapabilityLists;

class CameraGeneralTab {
public:
    // The form is the page's and outlives the tab.
    explicit CameraGeneralTab(Ui_SetupDevicesCamerasDetailView_& form) : form_(form) {}

    // Shows the fields the type offers and hides the others. The event address and port of the two types
    // with the "TCM" rule follow the model instead ("-" while the address is being changed); a type whose
    // events need a path gets its default one when the field is empty.
    void applyCapabilities(const CameraCapabilityLists& lists, const std::string& type, const std::string& model);
    // The port, stream port, event port and RTSP port the type starts with.
    void applyDefaultPorts(const std::string& type);

private:
    Ui_SetupDevicesCamerasDetailView_& form_;
};
