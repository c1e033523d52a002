#include "client/setup/camera/camera_analytics_editors.h"

#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/http/http_request_payload.h"

#include <utility>

CameraAnalyticsEditors::CameraAnalyticsEditors(const CameraSetupViews& views,
                                               const vms_common::kova_core_client::TDeviceSettingsList& cameras,
                                               const uint64_t& serverId, std::function<void()> edited)
    : views_(views), cameras_(cameras), serverId_(serverId), edited_(std::move(edited))
{
}

void CameraAnalyticsEditors::setServerList(vms_common::kova_core_client::TKovaServerList* servers)
{
    if (views_.vca != nullptr) {
        views_.vca->setServerList(servers);
    }
    if (views_.dorsk != nullptr) {
        views_.dorsk->setServerList(servers);
    }
    if (views_.privacyMask != nullptr) {
        views_.privacyMask->setServerList(servers);
    }
}

void CameraAnalyticsEditors::showVca()
{
    if (views_.vca != nullptr) {
        views_.vca->show(cameras_.currentServerId(), cameras_.currentId());
    }
}

void CameraAnalyticsEditors::showDorsk()
{
    if (views_.dorsk != nullptr) {
        views_.dorsk->show(cameras_.currentServerId(), cameras_.currentId());
    }
}

void CameraAnalyticsEditors::showPrivacyMask()
{
    if (views_.privacyMask != nullptr) {
        views_.privacyMask->show(cameras_.currentServerId(), cameras_.currentId());
    }
}

void CameraAnalyticsEditors::restMessageReceived(const vms_common::network::HttpRequestPayload& reply)
{
    if (reply.hasPathSegment("vca")) {
        if (views_.vca != nullptr) {
            views_.vca->handleReply(reply, serverId_);
        }
    } else if (reply.hasPathSegment("dorsk")) {
        if (views_.dorsk != nullptr) {
            views_.dorsk->handleReply(reply, serverId_);
        }
    } else if (reply.hasPathSegment("privacymask")) {
        if (views_.privacyMask != nullptr) {
            views_.privacyMask->handleReply(reply);
        }
    }
}

void CameraAnalyticsEditors::vcaChanged()
{
    vcaModified_ = true;
    if (edited_) {
        edited_();
    }
}

void CameraAnalyticsEditors::dorskChanged()
{
    if (edited_) {
        edited_();
    }
}

void CameraAnalyticsEditors::privacyMaskChanged()
{
    privacyModified_ = true;
    if (edited_) {
        edited_();
    }
}

void CameraAnalyticsEditors::clearModified()
{
    vcaModified_ = false;
    privacyModified_ = false;
}

void CameraAnalyticsEditors::revertPrivacyMask()
{
    if (privacyModified_ && views_.privacyMask != nullptr) {
        views_.privacyMask->revert();
    }
}

void CameraAnalyticsEditors::store(const vms_common::kova_core::TDeviceSettings& camera)
{
    if (vcaModified_ && views_.vca != nullptr) {
        views_.vca->storeRuleSets();
    }
    // An editor that has not loaded this camera's counting configuration holds an empty one; storing it
    // would wipe the camera's configuration.
    if (views_.dorsk != nullptr && views_.dorsk->holdsConfigurationOf(camera.serverId, camera.id->getInteger())) {
        views_.dorsk->store();
    }
    if (privacyModified_ && views_.privacyMask != nullptr) {
        views_.privacyMask->store();
    }
}
