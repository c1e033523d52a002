#include "client/setup/camera/camera_object_counting_editor.h"

#include "client/setup/analytics/dorsk/dorsk_ctrl.h"
#include "common/server_link/http/http_request_payload.h"

void CameraObjectCountingEditor::show(uint64_t serverId, int deviceId)
{
    ctrl_.setDevice(serverId, deviceId, true);
}

void CameraObjectCountingEditor::handleReply(const vms_common::network::HttpRequestPayload& reply,
                                             uint64_t boundServerId)
{
    // The receiver reads the path behind "server" and "devices"; the reply stays the caller's.
    vms_common::network::HttpRequestPayload message = reply;
    message.setReadIndex(0);
    if (message.nextPathSegment() != "server" || message.nextPathSegment() != "devices") {
        return;
    }
    ctrl_.handleRestMessage(boundServerId, message);
}

bool CameraObjectCountingEditor::isDorskActive() const
{
    return ctrl_.objectSettings().enabled;
}

bool CameraObjectCountingEditor::holdsConfigurationOf(uint64_t serverId, int deviceId) const
{
    return serverId != 0 && ctrl_.serverId() == serverId && ctrl_.deviceId() == deviceId &&
           !ctrl_.ruleSets().items.empty();
}

void CameraObjectCountingEditor::store()
{
    ctrl_.saveRuleSets();
}

void CameraObjectCountingEditor::setLiftPrivacyMask(bool lift)
{
    ctrl_.setPreviewViewerFlag(lift);
}

void CameraObjectCountingEditor::setServerList(vms_common::kova_core_client::TKovaServerList* servers)
{
    ctrl_.sender.serverList = servers;
}
