// The controller of the object-counting page: it loads a camera's counting rule sets and the counting
// module's settings through the camera's recording server (kind "dorsk"), lets the operator edit the
// counting lines and zones over the live picture (IVcaObjects), and writes both back to the camera.
//
//   DorskCtrl dorsk;
//   dorsk.sender.serverList = &servers;
//   dorsk.changedCallback = [&] { markModified(); };
//   dorsk.init(page, false);                   // the view goes into the page's layout
//   dorsk.setDevice(serverId, deviceId, true); // GET settings, then GET rulesets
//   ...a reply, "server" and "devices" already read from its path...
//   dorsk.handleRestMessage(replyServerId, payload);
//   dorsk.saveRuleSets();                      // PUT rulesets, then PUT settings
//
// UI thread only; replies reach it on the UI thread through its owner. The view belongs to the widget init
// gave it; the controller detaches it when it goes first.
#pragma once

#include "client/viewer/panels/viewer_panel_video.h"
#include "client/widgets/drawing/vca_objects.h"
#include "common/model/analytics/vca/vca_rule_set.h"
#include "common/model/analytics/vca/vca_settings.h"
#include "common/server_link/analytics/vca_rest_messages.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class DorskView;
class QWidget;

namespace vms_common::network {
class HttpRequestPayload;
}

class DorskCtrl : public IVcaObjects {
public:
    // Counters beyond which addNamedObject refuses (the page itself stops at DorskView::kMaxCounters).
    static constexpr size_t kMaxNamedCounters = vms_common::kova_core::PelmarVcaModel::kMaxCounters;

    DorskCtrl();
    // Detaches a view that is still alive from the models; deletes it only when init never placed it.
    ~DorskCtrl() override;
    DorskCtrl(const DorskCtrl&) = delete;
    DorskCtrl& operator=(const DorskCtrl&) = delete;

    // Puts the view into the parent's layout, hands the media service and the device callbacks to the
    // preview panel, binds the view and installs the camera's error message.
    void init(QWidget* parent, bool flag);
    // Shows the camera on the preview; another camera empties the models. With load and both ids non-zero
    // the camera is asked for its settings and rule sets.
    void setDevice(uint64_t serverId, int32_t deviceId, bool load);
    void requestConfiguration(uint64_t serverId, int32_t deviceId);
    // A reply whose path is read up to behind "server" and "devices": taken only from the bound camera's
    // server (device ids are per server); true when the receiver took it.
    bool handleRestMessage(uint64_t serverId, vms_common::network::HttpRequestPayload& message);
    // Rule sets, then settings, to the camera the preview shows; nothing without one.
    void saveRuleSets();
    // Empties the models, forgets the camera and lets the preview's viewer go.
    void clearDevice();
    // False shows the privacy blur on the preview (viewer flag 0x20 set), true hides it.
    void setPreviewViewerFlag(bool flag);

    // ---- IVcaObjects
    bool addObject() override { return false; }
    bool addNamedObject(const std::string& shapeType) override;
    bool addIgnoreObject() override { return false; }
    bool removeSelectedObject() override;
    bool updateSelectedObject() override;
    bool setObjectPoints(const std::string& kind, int32_t index,
                         const vms_common::kova_core::VcaPoints& points) override;
    bool duplicateSelectedObject() override;
    void selectObject(const std::string& kind, int32_t index) override;
    void clearSelection() override;
    void sendObjectText(const std::string& /*text*/) override {}
    bool togglePerspective() override { return false; }
    bool toggleMinObjectSize() override { return false; }
    bool toggleMaxObjectSize() override { return false; }
    bool setRuleSetType(const std::string& kind) override;
    void applyViewSettings() override;
    void clearMarks() override {}
    GenericModel* objectsModel() override { return &ruleSets_; }
    GenericModel* settingsModel() override { return &settings_; }
    GenericModel* objectSettingsModel() override { return &objectSettings_; }

    // Null once its parent destroyed it.
    DorskView* view() const;
    ryx::mvc::Model<vms_common::kova_core::PelmarVcaModel>& ruleSets() { return ruleSets_; }
    const ryx::mvc::Model<vms_common::kova_core::PelmarVcaModel>& ruleSets() const { return ruleSets_; }
    vms_common::kova_core::DorskSettings& objectSettings() { return objectSettings_; }
    const vms_common::kova_core::DorskSettings& objectSettings() const { return objectSettings_; }
    uint64_t serverId() const { return serverId_; }
    int32_t deviceId() const { return deviceId_; }

    struct PanelDeviceCallbacks {
        std::function<void(TfoViewerPanelVideo::DeviceViewerPtr&)> onDeviceViewerSet;
        std::function<void(TfoViewerPanelVideo::DeviceViewerPtr&)> onDeviceViewerReleased;
    };

private:
    ryx::mvc::Model<vms_common::kova_core::PelmarVcaModel> ruleSets_;
    vms_common::kova_core::PelmarVcaSettings settings_;
    vms_common::kova_core::DorskSettings objectSettings_;
    QPointer<DorskView> view_;

public:
    vms_common::kova_core_client::RestMessageSenderVca sender;
    vms_common::kova_core_client::RestMessageReceiverVca receiver;
    std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService;
    // Called after every change the owner saves later; may be empty.
    std::function<void()> changedCallback;
    PanelDeviceCallbacks panelDeviceCallbacks;

private:
    vms_common::kova_core::PelmarVcaModel* current();
    void changed();
    void clearModels();
    bool updateCounterFromView(int32_t index);

    uint64_t serverId_ = 0;
    int32_t deviceId_ = 0;
};
