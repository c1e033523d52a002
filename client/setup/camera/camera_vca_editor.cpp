#include "client/setup/camera/camera_vca_editor.h"

#include "client/setup/analytics/vca/pelmar_vca_ctrl.h"
#include "common/server_link/http/http_request_payload.h"

void CameraVcaEditor::show(uint64_t serverId, int deviceId)
{
    ctrl_.setDevice(serverId, deviceId, true);
}

void CameraVcaEditor::handleReply(const vms_common::network::HttpRequestPayload& reply, uint64_t boundServerId)
{
    // The receiver reads the path behind "server" and "devices"; the reply stays the caller's.
    vms_common::network::HttpRequestPayload message = reply;
    message.setReadIndex(0);
    if (message.nextPathSegment() != "server" || message.nextPathSegment() != "devices") {
        return;
    }
    ctrl_.handleRestMessage(boundServerId, message);
}

bool CameraVcaEditor::isVcaActive() const
{
    return ctrl_.settings().enabled;
}

void CameraVcaEditor::storeRuleSets()
{
    ctrl_.saveRuleSets();
}

void CameraVcaEditor::setLiftPrivacyMask(bool lift)
{
    ctrl_.setPreviewViewerFlag(lift);
}

void CameraVcaEditor::setServerList(vms_common::kova_core_client::TKovaServerList* servers)
{
    ctrl_.sender.serverList = servers;
}
