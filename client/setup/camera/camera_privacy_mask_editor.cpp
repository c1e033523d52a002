#include "client/setup/camera/camera_privacy_mask_editor.h"

#include "client/setup/analytics/privacy/privacy_mask_ctrl.h"
#include "client/setup/camera/camera_detail_handler.h"
#include "common/server_link/http/http_request_payload.h"

CameraPrivacyMaskEditor::CameraPrivacyMaskEditor(PrivacyMaskCtrl& ctrl, ICameraDetailHandler& handler) : ctrl_(ctrl)
{
    ctrl_.ptzMove = [&handler](int x, int y, int zoom) { handler.ptzMove(x, y, zoom); };
}

CameraPrivacyMaskEditor::~CameraPrivacyMaskEditor()
{
    ctrl_.ptzMove = nullptr;
}

void CameraPrivacyMaskEditor::show(uint64_t serverId, int deviceId)
{
    ctrl_.setDevice(serverId, deviceId, true);
}

void CameraPrivacyMaskEditor::handleReply(const vms_common::network::HttpRequestPayload& reply)
{
    ctrl_.handleReply(reply);
}

void CameraPrivacyMaskEditor::store()
{
    ctrl_.writeSettings();
}

void CameraPrivacyMaskEditor::revert()
{
    ctrl_.discardChangeMarks();
}

void CameraPrivacyMaskEditor::setServerList(vms_common::kova_core_client::TKovaServerList* servers)
{
    ctrl_.serverList = servers;
}
