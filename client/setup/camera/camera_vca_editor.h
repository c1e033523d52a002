// The analytics rule-set editor of the camera tab: the tab's narrow editor interface over the rule-set
// editor's controller, which it does not own. Showing a camera binds and loads it, a reply goes to the
// controller with the server it came from, storing writes rule sets and settings, and the privacy-mask
// exemption lifts the preview's mask.
//
//   PelmarVcaCtrl vca;
//   CameraVcaEditor editor(vca);
//   views.vca = &editor;
//
// UI thread only.
#pragma once

#include "client/setup/camera/camera_setup_views.h"

class PelmarVcaCtrl;

class CameraVcaEditor final : public IVcaRuleSetEditor {
public:
    // The controller must outlive the editor.
    explicit CameraVcaEditor(PelmarVcaCtrl& ctrl) : ctrl_(ctrl) {}

    void show(uint64_t serverId, int deviceId) override;
    // Only a REST reply whose path starts "server/devices" is taken.
    void handleReply(const vms_common::network::HttpRequestPayload& reply, uint64_t boundServerId) override;
    bool isVcaActive() const override;
    void storeRuleSets() override;
    void setLiftPrivacyMask(bool lift) override;
    void setServerList(vms_common::kova_core_client::TKovaServerList* servers) override;

private:
    PelmarVcaCtrl& ctrl_;
};
