// The privacy-mask editor of the camera setup tab: the tab's narrow editor interface over the page's
// controller, which it does not own. Showing a camera reloads its masks, a reply goes to the controller,
// storing writes the whole document, reverting drops the change marks; the preview's steering reaches the
// setup controller's dome.
//
//   PrivacyMaskCtrl privacy;
//   CameraPrivacyMaskEditor editor(privacy, setupCtrl);   // setupCtrl: the ICameraDetailHandler
//   views.privacyMask = &editor;
//
// UI thread only.
#pragma once

#include "client/setup/camera/camera_setup_views.h"

class ICameraDetailHandler;
class PrivacyMaskCtrl;

class CameraPrivacyMaskEditor final : public IPrivacyMaskEditor {
public:
    // Installs the controller's steering callback; both must outlive the editor.
    CameraPrivacyMaskEditor(PrivacyMaskCtrl& ctrl, ICameraDetailHandler& handler);
    // Takes the steering callback back.
    ~CameraPrivacyMaskEditor();
    CameraPrivacyMaskEditor(const CameraPrivacyMaskEditor&) = delete;
    CameraPrivacyMaskEditor& operator=(const CameraPrivacyMaskEditor&) = delete;

    void show(uint64_t serverId, int deviceId) override;
    void handleReply(const vms_common::network::HttpRequestPayload& reply) override;
    void store() override;
    void revert() override;
    void setServerList(vms_common::kova_core_client::TKovaServerList* servers) override;

private:
    PrivacyMaskCtrl& ctrl_;
};
