// What the rule-set controllers of the analytics pages share: a camera's rule sets and its two settings models,
// the REST sender and receiver of one message kind over them, the page view with its preview panel, and the
// binding to one camera at a time. A page's controller derives from it with the types of its view and of the
// settings model it edits (the other one only its messages fill), names its message kind and its
// camera-message box, and adds its own shape operations.
//
//   class DorskCtrl : public VcaRuleSetCtrl<DorskView, DorskSettings> { ... };   // kind "dorsk"
//   DorskCtrl dorsk;
//   dorsk.init(page, false);                   // the view goes into the page's layout
//   dorsk.setDevice(serverId, deviceId, true); // GET settings, then GET rulesets
//   dorsk.handleRestMessage(replyServerId, payload);
//
// The member definitions are in vca_rule_set_ctrl_impl.h: a page's controller .cpp includes it and
// instantiates its own VcaRuleSetCtrl, its header declares that instantiation extern. UI thread only; the
// view belongs to the widget init gave it, the controller detaches it when it goes first.
#pragma once

#include "client/viewer/panels/viewer_panel_video.h"
#include "client/widgets/drawing/vca_objects.h"
#include "common/base/models/generic_model.h"
#include "common/model/analytics/vca/vca_rule_set.h"
#include "common/model/analytics/vca/vca_settings.h"
#include "common/server_link/analytics/vca_rest_messages.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace vms_common::network {
class HttpRequestPayload;
}

// The two device-viewer callbacks that init hands to the preview panel.
struct VcaPanelDeviceCallbacks {
    std::function<void(TfoViewerPanelVideo::DeviceViewerPtr&)> onDeviceViewerSet;
    std::function<void(TfoViewerPanelVideo::DeviceViewerPtr&)> onDeviceViewerReleased;
};

// What a request for a camera without both ids does to the models and the bound camera.
enum class VcaRequestWithoutCamera {
    KeepsAll,
    EmptiesAndForgets,
};

template <class View, class PageSettings>
class VcaRuleSetCtrl : public IVcaObjects {
public:
    using PanelDeviceCallbacks = VcaPanelDeviceCallbacks;

    // Deletes a view that is still alive only when init never placed it; a page's controller detaches its
    // view from itself first.
    ~VcaRuleSetCtrl() override;
    VcaRuleSetCtrl(const VcaRuleSetCtrl&) = delete;
    VcaRuleSetCtrl& operator=(const VcaRuleSetCtrl&) = delete;

    // Puts the view into the parent's layout (the parent owns it from then on), hands the media service and
    // the device callbacks to the preview panel, binds the view, initialises it with the flag and installs
    // the camera's error message.
    void init(QWidget* parent, bool flag);
    // Shows the camera on the preview; another camera empties the models. With load, requestConfiguration
    // of the camera follows.
    void setDevice(uint64_t serverId, int32_t deviceId, bool load);
    // With both ids non-zero asks that camera for its settings and rule sets, without binding to it;
    // otherwise as the controller's VcaRequestWithoutCamera says.
    void requestConfiguration(uint64_t serverId, int32_t deviceId);
    // A reply whose path is read up to behind "server" and "devices": taken only from the bound camera's
    // server (device ids are per server); true when the receiver took it.
    bool handleRestMessage(uint64_t serverId, vms_common::network::HttpRequestPayload& message);
    // Empties the models, forgets the camera and lets the preview's viewer go.
    void clearDevice();
    // False shows the privacy blur on the preview (viewer flag 0x20 set), true hides it.
    void setPreviewViewerFlag(bool flag);

    // ---- IVcaObjects, alike on every page
    void selectObject(const std::string& kind, int32_t index) override;
    void clearSelection() override;
    bool setRuleSetType(const std::string& kind) override;
    GenericModel* objectsModel() override { return &ruleSets_; }
    GenericModel* settingsModel() override { return &settings_; }
    GenericModel* objectSettingsModel() override { return &objectSettings_; }

    // Null once its parent destroyed it.
    View* view() const;
    ryx::mvc::Model<vms_common::kova_core::PelmarVcaModel>& ruleSets() { return ruleSets_; }
    const ryx::mvc::Model<vms_common::kova_core::PelmarVcaModel>& ruleSets() const { return ruleSets_; }
    vms_common::kova_core::PelmarVcaSettings& settings() { return settings_; }
    vms_common::kova_core::DorskSettings& objectSettings() { return objectSettings_; }
    const vms_common::kova_core::DorskSettings& objectSettings() const { return objectSettings_; }
    uint64_t serverId() const { return serverId_; }
    int32_t deviceId() const { return deviceId_; }

protected:
    // The view's reader of its settings widgets.
    using ViewSettingsReader = void (View::*)(PageSettings&) const;

    // The view is made here, without a parent. The sender and receiver speak the message kind; the camera's
    // error messages are boxes of the object name given.
    VcaRuleSetCtrl(const char* kind, const char* cameraMessageName, VcaRequestWithoutCamera withoutCamera,
                   ViewSettingsReader readViewSettings);

    // Binds the view to this controller before init initialises it.
    virtual void bindView(View& view) = 0;
    // Calls the owner's change callback when it is set.
    virtual void notifyOwner() = 0;
    // The settings model the page edits.
    virtual PageSettings& pageSettings() = 0;

    vms_common::kova_core::PelmarVcaModel* current();
    const vms_common::kova_core::PelmarVcaModel* current() const;
    // Notifies the rule-set model, then the owner.
    void changed();
    // Removes every rule set, notifies the rule-set model, then resets pageSettings and notifies it.
    void clearModels();
    // With no rule set at all, first appends one named "default" (of the type given, the model's own without
    // one) and makes it current; then the view's settings into pageSettings, which is notified, then the
    // owner.
    void applyPageSettings(const char* defaultRuleSetType);
    // Writes the rule sets, then the settings, to the camera.
    void putRuleSetsAndSettings(uint64_t serverId, int32_t deviceId);

    ryx::mvc::Model<vms_common::kova_core::PelmarVcaModel> ruleSets_;
    vms_common::kova_core::PelmarVcaSettings settings_;
    vms_common::kova_core::DorskSettings objectSettings_;
    QPointer<View> view_;

public:
    vms_common::kova_core_client::RestMessageSenderVca sender;
    vms_common::kova_core_client::RestMessageReceiverVca receiver;
    // Set by the owner; handed to the preview panel by init.
    std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService;
    // Handed to the preview panel by init.
    PanelDeviceCallbacks panelDeviceCallbacks;

private:
    const char* cameraMessageName_;
    VcaRequestWithoutCamera withoutCamera_;
    ViewSettingsReader readViewSettings_;
    uint64_t serverId_ = 0;
    int32_t deviceId_ = 0;
};
