// The object-counting editor of the camera setup tab: the tab's narrow editor interface over the counting
// page's controller, which it does not own. Showing a camera binds and loads it, a reply goes to the
// controller with the server it came from, storing writes rule sets and settings, and the privacy-mask
// exemption lifts the preview's mask.
//
//   DorskCtrl dorsk;
//   CameraObjectCountingEditor editor(dorsk);
//   views.dorsk = &editor;
//
// UI thread only.
#pragma once

#include "client/setup/camera/camera_setup_views.h"

class DorskCtrl;

class CameraObjectCountingEditor final : public IObjectCountingEditor {
public:
    // The controller must outlive the editor.
    explicit CameraObjectCountingEditor(DorskCtrl& ctrl) : ctrl_(ctrl) {}

    void show(uint64_t serverId, int deviceId) override;
    void handleReply(const vms_common::network::HttpRequestPayload& reply, uint64_t boundServerId) override;
    bool isDorskActive() const override;
    // Bound to that camera and holding a configuration of it.
    bool holdsConfigurationOf(uint64_t serverId, int deviceId) const override;
    void store() override;
    void setLiftPrivacyMask(bool lift) override;
    void setServerList(vms_common::kova_core_client::TKovaServerList* servers) override;

private:
    DorskCtrl& ctrl_;
};
