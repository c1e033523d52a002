// The controller of the analytics rule-set editor: it loads a camera's analytics settings and rule sets
// through the camera's recording server, lets the operator edit the shapes of the current rule set over the
// live picture (IVcaObjects) and manage the rule sets themselves (IVcaRuleSets), writes every rule-set action
// to the audit log, and writes the rule sets and settings back to the camera.
//
//   PelmarVcaCtrl vca;
//   vca.sender.serverList = &servers;
//   vca.onChanged = [&] { markModified(); };
//   vca.init(page, false);                   // the editor view goes into the page's layout
//   vca.setDevice(serverId, deviceId, true); // GET settings, then GET rulesets
//   ...a reply, "server" and "devices" already read from its path...
//   vca.handleRestMessage(replyServerId, payload);
//   vca.saveRuleSets();                      // PUT rulesets, then PUT settings
//
// The setup tab drives it with search mode off, the search tab with search mode on (then the editor sits in
// a PelmarVcaDialog). UI thread only; replies reach it on the UI thread through its owner. The view belongs
// to the widget init gave it; the controller detaches it when it goes first.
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

class PelmarVcaView;
class QWidget;
class TfoAddItem;

namespace vms_common::dome {
class TDomeBase;
}

namespace vms_common::network {
class HttpRequestPayload;
}

class PelmarVcaCtrl : public IVcaObjects, public IVcaRuleSets {
public:
    // What a rule-set name must match; only such text can be typed into the name dialog.
    static constexpr const char* kRuleSetNamePattern = "^[\\w_ -]+$";

    PelmarVcaCtrl();
    // Detaches a view that is still alive from the models; does not delete it.
    ~PelmarVcaCtrl() override;
    PelmarVcaCtrl(const PelmarVcaCtrl&) = delete;
    PelmarVcaCtrl& operator=(const PelmarVcaCtrl&) = delete;

    // Puts the view into the parent's layout (the parent owns it from then on), hands the media service and
    // the device callbacks to the preview panel, binds the view and installs the camera's error message.
    void init(QWidget* parent, bool searchMode);
    // Shows the camera on the preview; another camera empties the models. With load, both ids non-zero ask
    // the camera for its settings and rule sets; a zero id empties the models and forgets the camera.
    void setDevice(uint64_t serverId, int32_t deviceId, bool load);
    // Asks that camera for its configuration without binding to it; zero ids empty and forget.
    void requestConfiguration(uint64_t serverId, int32_t deviceId);
    // requestConfiguration with the preview panel's camera.
    void reloadFromPanel();
    // Empties the models, forgets the camera and lets the preview's viewer go.
    void clearDevice();
    // A reply whose path is read up to behind "server" and "devices": taken only when it comes from the
    // bound camera's server; true when the receiver took it.
    bool handleRestMessage(uint64_t serverId, vms_common::network::HttpRequestPayload& message);
    // The current rule set's file name; empty without one.
    std::string currentRuleSetFileName() const;
    // False shows the privacy blur on the preview (viewer flag 0x20 set), true hides it.
    void setPreviewViewerFlag(bool flag);
    // The name check of the name dialog: empty and existing names are refused with their reason.
    bool validateRuleSetName(const std::string& name, std::string& error) const;

    // ---- IVcaObjects
    bool addObject() override;
    bool addNamedObject(const std::string& shapeType) override;
    bool addIgnoreObject() override;
    bool removeSelectedObject() override;
    bool updateSelectedObject() override;
    bool setObjectPoints(const std::string& kind, int32_t index,
                         const vms_common::kova_core::VcaPoints& points) override;
    bool duplicateSelectedObject() override;
    void selectObject(const std::string& kind, int32_t index) override;
    void clearSelection() override;
    void sendObjectText(const std::string& text) override;
    bool togglePerspective() override;
    bool toggleMinObjectSize() override;
    bool toggleMaxObjectSize() override;
    bool setRuleSetType(const std::string& kind) override;
    void applyViewSettings() override;
    void clearMarks() override;
    GenericModel* objectsModel() override { return &ruleSets_; }
    GenericModel* settingsModel() override { return &settings_; }
    GenericModel* objectSettingsModel() override { return &objectSettings_; }

    // ---- IVcaRuleSets
    bool addRuleSet() override;
    bool deleteRuleSet() override;
    bool applySettings() override;
    bool copyRuleSet() override;
    bool renameRuleSet() override;
    void selectRuleSet(const std::string& fileName) override;
    void saveRuleSets() override;

    // The editor view; null once its parent destroyed it.
    PelmarVcaView* view() const;
    // The dome of the camera the preview shows, for the camera setup's PTZ steering of this page; null
    // without a shown camera or when its viewer has none.
    std::shared_ptr<vms_common::dome::TDomeBase> previewDome() const;
    const ryx::mvc::Model<vms_common::kova_core::PelmarVcaModel>& ruleSets() const { return ruleSets_; }
    ryx::mvc::Model<vms_common::kova_core::PelmarVcaModel>& ruleSets() { return ruleSets_; }
    vms_common::kova_core::PelmarVcaSettings& settings() { return settings_; }
    uint64_t serverId() const { return serverId_; }
    int32_t deviceId() const { return deviceId_; }

    struct PanelDeviceCallbacks {
        std::function<void(TfoViewerPanelVideo::DeviceViewerPtr&)> onDeviceViewerSet;
        std::function<void(TfoViewerPanelVideo::DeviceViewerPtr&)> onDeviceViewerReleased;
    };

private:
    // Flips one switch of the current rule set; false without one.
    bool toggleRuleSetFlag(bool vms_common::kova_core::PelmarVcaModel::*flag);

    ryx::mvc::Model<vms_common::kova_core::PelmarVcaModel> ruleSets_;
    vms_common::kova_core::PelmarVcaSettings settings_;
    vms_common::kova_core::DorskSettings objectSettings_;
    QPointer<PelmarVcaView> view_;

public:
    vms_common::kova_core_client::RestMessageSenderVca sender;
    vms_common::kova_core_client::RestMessageReceiverVca receiver;
    // Set by the owner; handed to the preview panel by init.
    std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService;
    // Called after every change of the rule sets or settings; may be empty.
    std::function<void()> onChanged;
    // Handed to the preview panel by init.
    PanelDeviceCallbacks panelDeviceCallbacks;
    // The name dialog of add and rename; by default the client's name-entry dialog. Never returns null.
    std::function<std::unique_ptr<TfoAddItem>()> makeNameDialog;

private:
    vms_common::kova_core::PelmarVcaModel* current();
    const vms_common::kova_core::PelmarVcaModel* current() const;
    void changed();
    void clearModels();
    // Asks for a name with the dialog; false when cancelled.
    bool askName(const char* objectName, const char* label, const std::string& initial, std::string& name);
    void audit(const char* format, const std::string& name) const;

    uint64_t serverId_ = 0;
    int32_t deviceId_ = 0;
};
