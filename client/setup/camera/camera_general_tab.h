// The "General" tab of the camera detail page: the name, location, address, log-in, ports and stream of
// the camera, whose fields are the rows of its table (camera_general_fields.h), the device type with the
// camera's brand, model and id, and as far as the device type shapes it, which of the address fields
// (stream and RTSP ports, channel, stream profile, codec, HTTPS, the event endpoint) the type offers and the
// ports a newly chosen type starts with. The tab's settings are a form of their own (camera_general_tab.ui)
// that the tab places below its page's live image.
//
//   CameraGeneralTab general(form, call, typeShown);       // after form.setupUi(page)
//   general.connectEdits(edits, addressTyped);             // once
//   general.fillLocations(locations); general.fill(camera); general.write(values);
//   general.applyCapabilities(lists, type, model);         // after every reported edit
//   general.applyDefaultPorts(type);                       // when the operator chose another type
//
// UI thread only.
#pragma once

#include "client/setup/camera/camera_detail_handler.h"
#include "client/setup/camera/camera_setup_views.h"
#include "client/setup/camera/camera_tab_fields.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFrame;
class QLineEdit;
class QString;
class Ui_CameraGeneralTabForm;
class Ui_SetupDevicesCamerasDetailView_;
struct CameraCapabilityLists;

class CameraGeneralTab {
public:
    // Told the type the device type choice shows whenever it shows another, after the tab's own fields
    // followed it.
    using TypeShown = std::function<void(const std::string& type)>;

    // The form is the page's; the tab's settings go below the live image of its page. The device settings
    // button opens them through call.
    CameraGeneralTab(Ui_SetupDevicesCamerasDetailView_& form, CameraDetailCall call, TypeShown typeShown);
    ~CameraGeneralTab();
    CameraGeneralTab(const CameraGeneralTab&) = delete;
    CameraGeneralTab& operator=(const CameraGeneralTab&) = delete;

    // The rows' edits and the operator's choice of a device type go to edits; addressTyped is told of each
    // key typed into the address or the event address.
    void connectEdits(const CameraFieldEdits& edits, std::function<void()> addressTyped);
    // A type of the catalogue, in its order.
    void addDeviceType(const QString& type);
    // The locations the cameras of the list have, in their order.
    void fillLocations(const std::vector<std::string>& locations);
    // The device type first: a stored type the catalogue does not list is kept as an item of its own, so
    // that applying the camera writes it back unchanged rather than as the first type of the list, and
    // choosing some types sets the codec, which the camera's own codec then replaces. Then the rows, the
    // camera's id, brand and model ("-" when unknown), the name shown being the camera's display name (its
    // address when it has none), and an "Ostrel Moldrin" camera without an event path gets its default one.
    void fill(const vms_common::kova_core::TDeviceSettings& camera);
    // No camera: every field empty, the labels "-", the first type and angle, the codec at its fifth item.
    void clear();
    // The rows, and which of the ports the type shows.
    void write(CameraDetailValues& values) const;

    std::string deviceType() const;
    // The brand and model as shown ("-" for none).
    std::string brand() const;
    std::string model() const;
    // The tab's line edit of the field (the location's editor among them), or null for another tab's.
    QLineEdit* fieldEdit(CameraField field) const;
    // The address's reason under it in the tab's own label; an empty reason hides the label.
    void showAddressReason(const QString& reason);
    void setAddressInvalidShown(bool shown);

    // Shows the fields the type offers and hides the others. The event address and port of the two types
    // with the "TCM" rule follow the model instead ("-" while the address is being changed); a type whose
    // events need a path gets its default one when the field is empty.
    void applyCapabilities(const CameraCapabilityLists& lists, const std::string& type, const std::string& model);
    // The port, stream port, event port and RTSP port the type starts with.
    void applyDefaultPorts(const std::string& type);
    // The fields the chosen type hides lose their values (the type offers none).
    void clearHidden();

    // The texts of the tab's own form again, after a change of language.
    void retranslate();
    // The tab's own form: the page compares the sources of the edits it reports with its fields.
    Ui_CameraGeneralTabForm& form() { return *own_; }
    const Ui_CameraGeneralTabForm& form() const { return *own_; }

private:
    CameraTabFields fields() const;
    void fillDeviceType(const std::string& type);

    std::unique_ptr<Ui_CameraGeneralTabForm> own_;
    QFrame* frame_;  // Owned by the general page's frame.
    CameraDetailCall call_;
    TypeShown typeShown_;
};
