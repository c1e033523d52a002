#include "client/app/ctrl_main_object_events.h"

#include "client/app/app_events.h"
#include "client/app/ctrl_main.h"
#include "client/app/device_status_intake.h"
#include "client/app/live_mode_interfaces.h"
#include "client/app/main_event_dispatcher.h"
#include "common/base/threads/thread_locks.h"
#include "common/base/xml/xml_document.h"
#include "common/link_records/status/status_list.h"
#include "common/macros/signals/macro_signal.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/process/timeline_data.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_parts.h"
#include "common/server_link/server/kova_server_posts.h"
#include "common/server_link/thumbnails/image_requester.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <QMessageBox>
#include <QString>

#include <algorithm>
#include <exception>

using vms_common::kova_core_client::TKovaServer;
namespace status = vms_common::kova_core_client::status;

namespace {

// Object codes, by what posts them.
enum ObjectEventCode : int {
    kObjectConnectionLost = 97,
    kObjectDevicePreview = 98,
    kObjectServerOk = 99,
    kObjectNotification = 100,
    kObjectProcessSettings = 101,
    kObjectTimeline = 102,
    kObjectPersonResult = 103,
    kObjectLatency = 104,
    kObjectStatus = 105,
    kObjectClipFirst = 107,
    kObjectClipLast = 109,
    kObjectRunFunction = 112,
    kObjectServerInformation = 113,
    kObjectRelogin = 115,
    kObjectTargetAction = 116,
    kObjectPanelName = 117,
    kObjectDeviceImage = 118,
    kObjectPreviewImage = 119,
    kObjectMacroRecord = 120,
    kObjectBarText = 122,
    kObjectMapConfig = 124,
    kObjectStreamStatus = 126,
};

template <typename T>
T* objectEventAs(const std::shared_ptr<void>& object)
{
    return static_cast<T*>(object.get());
}

}  // namespace

bool applyDeviceStatusNotification(vms_common::network::HttpRequestPayload& notification)
{
    if (notification.nextPathSegment() != "devices") {
        return false;
    }
    PugiXmlDocument document;
    if (!document.loadString(notification.getBody())) {
        vms_common::logger::Logger::instance().warningf("%s: the device status body is not XML",
                                                        "TCtrlMain::handleDeviceStatusNotification");
        return false;
    }
    status::updateFromStatusDocument(document);
    return true;
}

MainObjectEvents::MainObjectEvents()
    : nowUtc([] { return kova::TDateTime::nowUtc(); }), warningBox([](const QString& title, const QString& text) {
          QMessageBox::warning(nullptr, title, text, QMessageBox::Ok);
      }),
      statuses_(std::make_unique<DeviceStatusIntake>())
{
}

MainObjectEvents::~MainObjectEvents() = default;

bool MainObjectEvents::handle(int code, const std::shared_ptr<void>& object)
{
    try {
        dispatch(code, object);
    } catch (const std::exception& e) {
        vms_common::logger::Logger::instance().errorf("%s failed with exception: %s", "TCtrlMain::handleObjectEvent",
                                                      e.what());
    } catch (...) {
        vms_common::logger::logCaughtException("TCtrlMain::handleObjectEvent");
    }
    return true;
}

bool MainObjectEvents::statusesWaiting() const
{
    return statuses_->waiting();
}

bool MainObjectEvents::isListedServer(const void* server) const
{
    vms_common::kova_core_client::TKovaServerList* list = servers != nullptr ? servers->serverList() : nullptr;
    if (list == nullptr || server == nullptr) {
        return false;
    }
    kova::TReadLocker reader(*list->lock);
    return list->Find(static_cast<TKovaServer*>(const_cast<void*>(server))) != nullptr;
}

bool MainObjectEvents::isListedServerId(uint64_t serverId) const
{
    // Without a server list there is nothing to check against (the images' receivers check their own).
    vms_common::kova_core_client::TKovaServerList* list = servers != nullptr ? servers->serverList() : nullptr;
    if (list == nullptr) {
        return true;
    }
    kova::TReadLocker reader(*list->lock);
    return list->FindById(serverId) != nullptr;
}

void MainObjectEvents::dispatch(int code, const std::shared_ptr<void>& object)
{
    if (!object && code != kObjectRelogin) {
        return;
    }
    switch (code) {
    case kObjectConnectionLost:
    case kObjectServerOk:
    case kObjectStatus:
    case kObjectStreamStatus:
        statuses_->store(*objectEventAs<status::Status>(object));
        break;
    case kObjectLatency: {
        const status::Status& latency = *objectEventAs<status::Status>(object);
        statuses_->store(latency);
        latencyStep(latency.uniqueId, latency.value);
        break;
    }
    case kObjectDevicePreview:
        if (adminCtrl != nullptr) {
            adminCtrl->devicePreviewEvent(object.get(), 0, 0);
        }
        break;
    case kObjectNotification: {
        auto& posted = *objectEventAs<vms_common::kova_core_client::RestPacketObject>(object);
        // A server that has gone since it posted is not followed.
        if (!posted.payload || !isListedServer(posted.server)) {
            break;
        }
        vms_common::network::HttpRequestPayload& notification = *posted.payload;
        notification.setReadIndex(0);
        const std::string first = notification.nextPathSegment();
        if (first == "server") {
            if (adminCtrl != nullptr) {
                adminCtrl->serverNotification(posted.server, posted.payload);
            }
            if (viewerCtrl != nullptr) {
                viewerCtrl->searchDevicesReply(posted.server, posted.payload);
            }
        } else if (first == "status" && notification.nextPathSegment() == "devices") {
            // A document of every camera: read off the UI thread, stored in order with the other values.
            statuses_->readDocument(notification.getBody());
        }
        break;
    }
    case kObjectProcessSettings: {
        auto& posted = *objectEventAs<vms_common::kova_core_client::ProcessSettingsDisplayObject>(object);
        if (adminCtrl != nullptr && isListedServer(posted.server)) {
            adminCtrl->profileProcessSettingsReceived(posted.server, posted.settings);
        }
        break;
    }
    case kObjectTimeline:
        if (viewerCtrl != nullptr) {
            viewerCtrl->timelineDataReceived(*objectEventAs<vms_common::kova_core::TimelineData>(object));
        }
        break;
    case kObjectPersonResult:
        if (viewerCtrl != nullptr) {
            viewerCtrl->personResultReceived(std::static_pointer_cast<vms_common::kova_core::TDatabaseImage>(object));
        }
        break;
    case kObjectRunFunction: {
        const auto& function = *objectEventAs<std::function<void()>>(object);
        if (!function) {
            vms_common::logger::Logger::instance().warningf("%s: an empty function was posted; skipped",
                                                            "TCtrlMain::handleObjectEvent");
            break;
        }
        // The posted function's own failure stays inside it.
        try {
            function();
        } catch (...) {
            vms_common::logger::logCaughtException("TCtrlMain::handleObjectEvent");
        }
        break;
    }
    case kObjectServerInformation:
        if (serverInformation) {
            serverInformation(std::static_pointer_cast<vms_common::kova_core::ServerResponse>(object));
        }
        break;
    case kObjectRelogin:
        if (warningBox) {
            warningBox(QStringLiteral("Re-login required"),
                       QStringLiteral("The server is joined a cluster, this requires a relogin"));
        }
        if (relogin) {
            relogin();
        }
        break;
    case kObjectTargetAction:
        if (viewerCtrl != nullptr) {
            viewerCtrl->targetActionReceived(object.get());
        }
        break;
    case kObjectPanelName:
        if (viewerCtrl != nullptr) {
            viewerCtrl->refreshPanelByName(*objectEventAs<QString>(object));
        }
        break;
    case kObjectDeviceImage: {
        const PostedServerImage& posted = *objectEventAs<PostedServerImage>(object);
        if (images != nullptr && posted.image && isListedServerId(posted.serverId)) {
            images->onImageReceived(posted.serverId, *posted.image);
        }
        break;
    }
    case kObjectPreviewImage: {
        const PostedServerImage& posted = *objectEventAs<PostedServerImage>(object);
        if (previewImage && posted.image && isListedServerId(posted.serverId)) {
            previewImage(posted.serverId, *posted.image);
        }
        break;
    }
    case kObjectMacroRecord:
        if (userServerRecord) {
            userServerRecord(object);
        }
        break;
    case kObjectBarText:
        if (barText) {
            const PostedBarText& posted = *objectEventAs<PostedBarText>(object);
            barText(posted.first, posted.second);
        }
        break;
    case kObjectMapConfig:
        if (viewerCtrl != nullptr) {
            viewerCtrl->mapConfigReceived(objectEventAs<vms_common::kova_core_client::ServerTextObject>(object)->text);
        }
        break;
    default:
        if (code >= kObjectClipFirst && code <= kObjectClipLast && clipConfigResult) {
            clipConfigResult(code, object);
        }
        // 106, 110, 111, 114, 121, 123, 125 and every other code: consumed without effect.
        break;
    }
}

void MainObjectEvents::latencyStep(const std::string& uid, const std::string& state)
{
    const auto listed = std::find(lateDevices_.begin(), lateDevices_.end(), uid);
    if (state == kLatencyDelayed && listed == lateDevices_.end()) {
        if (lateDevices_.empty()) {
            sendLatencySignal("LatencyStart", uid, false);
        }
        lateDevices_.push_back(uid);
        sendLatencySignal("DeviceLatencyStart", uid, true);
    } else if (state == kLatencyOk && listed != lateDevices_.end()) {
        lateDevices_.erase(listed);
        if (lateDevices_.empty()) {
            sendLatencySignal("LatencyStop", uid, false);
        }
        sendLatencySignal("DeviceLatencyStop", uid, true);
    }
}

void MainObjectEvents::sendLatencySignal(const std::string& name, const std::string& deviceUid, bool withDevice)
{
    vms_common::kova_core_client::SignalViewer signal(name);
    if (withDevice) {
        vms_common::kova_core_client::TKovaServerList* list = servers != nullptr ? servers->serverList() : nullptr;
        vms_common::kova_core_client::TDeviceSettingsList* merged = list != nullptr ? list->MergedDevices() : nullptr;
        if (merged == nullptr) {
            return;
        }
        merged->lockShared();
        const vms_common::kova_core::TDeviceSettings* device = merged->findByUid(deviceUid);
        if (device != nullptr) {
            signal.setServerId(device->serverId);
            signal.setInteger("deviceid", device->id != nullptr ? device->id->getInteger() : 0);
            signal.setString("deviceuid", deviceUid);
            signal.setDeviceLocation(device->LocationName != nullptr ? device->LocationName->getText() : std::string());
            signal.setDeviceType(device->CameraType != nullptr ? device->CameraType->getText() : std::string());
        }
        merged->unlockShared();
        if (device == nullptr) {
            // A device the lists do not know counts for the client's signals only.
            return;
        }
    } else {
        signal.setValue(std::to_string(clientId));
    }
    signal.markTriggered(nowUtc ? nowUtc() : kova::TDateTime::nowUtc());
    signal.writeState();
    sendSignalToServer(signal);
}

void MainObjectEvents::sendSignalToServer(vms_common::kova_core::TSignal& signal)
{
    if (servers == nullptr) {
        return;
    }
    const std::vector<TKovaServer*> list = servers->serverSessions().managementServers();
    if (list.empty() || list.front() == nullptr) {
        return;
    }
    vms_common::network::TNVPacket packet(kLatencySignalCommand);
    signal.writeTo(packet, kLatencySignalCommand);
    ConnectionOf(*list.front()).SendPacket(&packet);
}
