// The setup pages told of what the servers send.
#include "client/app/setup/setup_server_event_router.h"

#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_server_requests.h"

#include "client/app/setup/setup_menu_ctrl.h"
#include "client/app/setup/setup_page_ctrls.h"
#include "client/app/setup/setup_page_table.h"
#include "client/app/setup/setup_pages.h"
#include "common/base/streams/memory_stream.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/calendar/profile_calendar.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/intercom/intercom_settings.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_dispatch.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"

#include <memory>
#include <string>
#include <vector>

using vms_common::kova_core_client::TKovaServer;

namespace {

// The size of the still images the pump dialog asks for.
constexpr int32_t kSetupAdminPumpImageWidth = 180;
constexpr int32_t kSetupAdminPumpImageHeight = 145;
// The size of the preview picture the profiles page asks for (its perspective and region editors).
constexpr int32_t kSetupAdminProfilesImageWidth = 381;
constexpr int32_t kSetupAdminProfilesImageHeight = 215;

// The still images of a device that a page asked for, sorted by the size each page asks for, in list order;
// the caller holds the device list's lock, the images' own read lock is taken here. Copies, so that the
// pages decode them after every lock is left.
void setupAdminCopyPageImages(const vms_common::kova_core::TDatabaseImageList& images, bool forPumps, bool forProfiles,
                              std::vector<std::unique_ptr<vms_common::kova_core::TDatabaseImage>>& pumps,
                              std::vector<std::string>& profiles)
{
    const kova::TReadLocker reader(*images.lock);
    for (int i = 0; i < images.Count(); ++i) {
        const vms_common::kova_core::TDatabaseImage* image = images[static_cast<size_t>(i)];
        if (image == nullptr) {
            continue;
        }
        if (forPumps && image->width == kSetupAdminPumpImageWidth && image->height == kSetupAdminPumpImageHeight) {
            pumps.push_back(std::make_unique<vms_common::kova_core::TDatabaseImage>(*image));
        } else if (forProfiles && image->width == kSetupAdminProfilesImageWidth &&
                   image->height == kSetupAdminProfilesImageHeight) {
            const TRyxMemoryStream& jpeg = image->jpegData();
            profiles.emplace_back(jpeg.memory(), static_cast<size_t>(jpeg.size()));
        }
    }
}

}  // namespace

SetupServerEventRouter::SetupServerEventRouter(TCtrlMainAdmin& admin, SetupServerRequests& requests)
    : admin_(admin), requests_(requests)
{
}

const SetupPages& SetupServerEventRouter::pages() const
{
    return admin_.pages();
}

TKovaServer* SetupServerEventRouter::openServer() const
{
    return admin_.currentServer();
}

void SetupServerEventRouter::publishDeviceConfigs()
{
    admin_.publishDeviceConfigs();
}

DeviceNameList* SetupServerEventRouter::cameraNames()
{
    return pages().made() ? &admin_.cameraNames() : nullptr;
}

void SetupServerEventRouter::cameraNamesRefilled()
{
    if (ITfoDeviceGroup* groups = pages().get<ITfoDeviceGroup>()) {
        groups->setCameraNames(&admin_.cameraNames());
    }
}

void SetupServerEventRouter::loadIoDevices()
{
    admin_.loadIoDevices();
}

void SetupServerEventRouter::editSelectedServerMacro()
{
    if (IServerMacrosConfigCtrl* page = pages().get<IServerMacrosConfigCtrl>()) {
        page->editMacro();
    }
}

bool SetupServerEventRouter::tabFeeds(uint16_t feed) const
{
    return admin_.setupMenu != nullptr && setupTabFeeds(admin_.setupMenu->currentName(), feed);
}

bool SetupServerEventRouter::isMacroTab() const
{
    const SetupPageRow* row = admin_.setupMenu ? setupPageRow(admin_.setupMenu->currentName()) : nullptr;
    return row != nullptr && row->readsMacros;
}

// ---- Server events

int SetupServerEventRouter::deviceListChanged()
{
    admin_.loadDeviceLists();
    return 1;
}

int SetupServerEventRouter::profileListChanged()
{
    if (!openServer() || !openServer()->Lists().profiles) {
        return 1;
    }
    // The shared reference keeps the list alive; each page takes the list's read lock itself while it reads.
    // Holding it here as well would make those locks recursive, and the list's lock is not: a server thread
    // waiting to write between the two would stop the UI thread for good.
    const std::shared_ptr<vms_common::kova_core::TProfileList> profiles = openServer()->Lists().profiles;
    if (pages().get<ISetupProfilesAdminCtrl>()) {
        pages().get<ISetupProfilesAdminCtrl>()->ctrl().setProfileList(profiles);
    }
    if (pages().get<IBlinkItemExecuteCtrl>()) {
        pages().get<IBlinkItemExecuteCtrl>()->setProfileList(profiles);
    }
    if (pages().get<IServerMacrosConfigCtrl>()) {
        pages().get<IServerMacrosConfigCtrl>()->setProfileList(profiles);
    }
    if (pages().get<IBlinkItemExecuteCtrl>()) {
        pages().get<IBlinkItemExecuteCtrl>()->refreshCalendar();
    }
    if (pages().get<ISetupProfilesAdminCtrl>()) {
        pages().get<ISetupProfilesAdminCtrl>()->ctrl().setDeviceList(openServer()->Lists().devices.get());
    }
    return 1;
}

int SetupServerEventRouter::macroListChanged()
{
    if (!openServer() || !pages().get<IServerMacrosConfigCtrl>()) {
        return 1;
    }
    TKovaServer* holder = admin_.servers ? admin_.servers->sessions().managementServerOf(openServer()) : nullptr;
    if (!holder) {
        pages().get<IServerMacrosConfigCtrl>()->setMacroList(nullptr, 0, nullptr);
        return 1;
    }
    kova::TReadLocker reader(*holder->Lists().macros->lock);
    if (isMacroTab()) {
        pages().get<IServerMacrosConfigCtrl>()->setMacroList(holder, holder->ServerId(), holder->Lists().macros.get());
    }
    return 1;
}

void SetupServerEventRouter::macroChanged(int macroId)
{
    if (openServer() && pages().get<IServerMacrosConfigCtrl>() && isMacroTab()) {
        pages().get<IServerMacrosConfigCtrl>()->updateMacro(macroId);
    }
}

void SetupServerEventRouter::calendarChanged()
{
    if (openServer() && pages().get<IBlinkItemExecuteCtrl>()) {
        pages().get<IBlinkItemExecuteCtrl>()->setCalendarText(openServer()->Lists().calendar->getCalendarIniText());
    }
}

void SetupServerEventRouter::activeProfileChanged(int profileId)
{
    if (!openServer()) {
        return;
    }
    if (pages().get<IBlinkItemExecuteCtrl>()) {
        pages().get<IBlinkItemExecuteCtrl>()->setActiveProfile(profileId);
    }
    if (pages().get<ISetupProfilesAdminCtrl>()) {
        pages().get<ISetupProfilesAdminCtrl>()->ctrl().selectProfileById(profileId);
    }
}

void SetupServerEventRouter::statisticsReceived(TKovaServer* server)
{
    if (server && pages().get<ICtrlStatistics>() && tabFeeds(kSetupFeedStatistics)) {
        pages().get<ICtrlStatistics>()->showStatistics(server->Lists());
    }
}

void SetupServerEventRouter::deviceProcessesChanged(int deviceId)
{
    if (!openServer()) {
        return;
    }
    vms_common::kova_core_client::TDeviceSettingsList& devices = *openServer()->Lists().devices;
    bool found = false;
    // The pump dialog's preset images and the profiles page's preview pictures, copied under the locks and
    // decoded by the pages after both are left.
    std::vector<std::unique_ptr<vms_common::kova_core::TDatabaseImage>> pumpImages;
    std::vector<std::string> profileImages;
    devices.lock();
    try {
        const vms_common::kova_core::TDeviceSettings* device = devices.findById(deviceId);
        found = device != nullptr;
        if (found && (pages().get<ISetupPosCtrl>() || pages().get<ISetupProfilesAdminCtrl>())) {
            setupAdminCopyPageImages(*device->images, pages().get<ISetupPosCtrl>() != nullptr,
                                     pages().get<ISetupProfilesAdminCtrl>() != nullptr, pumpImages, profileImages);
        }
        if (found && pages().get<ISetupDevicesCtrl>()) {
            pages().get<ISetupDevicesCtrl>()->processesChanged(deviceId);
        }
    } catch (...) {
        devices.unlock();
        throw;
    }
    devices.unlock();
    // The views read the list under its lock: told only once it is released.
    if (found) {
        devices.notifyViews();
    }
    for (const std::unique_ptr<vms_common::kova_core::TDatabaseImage>& image : pumpImages) {
        if (pages().get<ISetupPosCtrl>()) {
            pages().get<ISetupPosCtrl>()->addPumpProcessItem(deviceId, *image);
        }
    }
    for (const std::string& jpeg : profileImages) {
        if (pages().get<ISetupProfilesAdminCtrl>()) {
            pages().get<ISetupProfilesAdminCtrl>()->ctrl().preview().showPreviewImage(deviceId, jpeg);
        }
    }
}

int SetupServerEventRouter::processSettingsRequested(int deviceId)
{
    if (!openServer()) {
        return 0;
    }
    vms_common::kova_core_client::TDeviceSettingsList& devices = *openServer()->Lists().devices;
    devices.lockShared();
    if (pages().get<ISetupPosCtrl>() && pages().get<ISetupPosCtrl>()->processRequestEnabled()) {
        requests_.requestPosProcess(deviceId, pages().get<ISetupPosCtrl>()->selectedPreset(), kSetupAdminPumpImageWidth,
                                    kSetupAdminPumpImageHeight);
    }
    devices.unlockShared();
    // The server's pictures of the device changed: the shown camera asks for its thumbnail again.
    if (pages().get<ISetupDevicesCtrl>()) {
        pages().get<ISetupDevicesCtrl>()->cameras().pictures().deviceImageChanged(deviceId);
    }
    return 0;
}

void SetupServerEventRouter::serverDeviceStateChanged()
{
    if (openServer() && pages().get<ISetupDevicesCtrl>()) {
        pages().get<ISetupDevicesCtrl>()->setServerState(openServer());
    }
}

void SetupServerEventRouter::devicesChanged()
{
    if (pages().get<ISetupDevicesCtrl>()) {
        pages().get<ISetupDevicesCtrl>()->ctrl().showDiscoveredDevices();
    }
}

int SetupServerEventRouter::pumpsChanged()
{
    if (!openServer()) {
        return 0;
    }
    if (pages().get<ISetupPosCtrl>()) {
        pages().get<ISetupPosCtrl>()->reloadPumps(openServer());
    }
    return 1;
}

int SetupServerEventRouter::pumpDevicesChanged()
{
    if (!openServer()) {
        return 0;
    }
    if (pages().get<ISetupPosCtrl>()) {
        pages().get<ISetupPosCtrl>()->reloadPumpDevices(openServer());
    }
    return 1;
}

void SetupServerEventRouter::posStateChanged(int state)
{
    if (openServer() && pages().get<ISetupPosCtrl>()) {
        pages().get<ISetupPosCtrl>()->setPosState(state);
    }
}

void SetupServerEventRouter::profilesTabChanged()
{
    if (pages().get<ISetupProfilesAdminCtrl>() && tabFeeds(kSetupFeedProcessSettings)) {
        pages().get<ISetupProfilesAdminCtrl>()->ctrl().updateMasks();
    }
}

void SetupServerEventRouter::serverStatusTextChanged()
{
    if (openServer() && admin_.servers && tabFeeds(kSetupFeedStatusText)) {
        admin_.servers->setStatusText(openServer()->Lists().GetSystemStatusText());
    }
}

int SetupServerEventRouter::intercomsChanged(TKovaServer* server)
{
    if (server == openServer() && openServer() && pages().get<ISetupDevicesCtrl>()) {
        {
            kova::TReadLocker reader(*openServer()->Lists().intercoms->lock);
            pages().get<ISetupDevicesCtrl>()->setIntercoms(openServer()->Lists().intercoms.get());
        }
        pages().get<ISetupDevicesCtrl>()->ctrl().showDiscoveredDevices();
    }
    return 1;
}

void SetupServerEventRouter::serverNotification(
    TKovaServer* server, const std::shared_ptr<vms_common::network::HttpRequestPayload>& notification)
{
    if (!notification) {
        return;
    }
    // The server object first keeps what it handles itself: a device's privacy mask settings. The path is
    // read from the notification's read position, after its "server" segment.
    if (server != nullptr) {
        server->Dispatch().ApplyPrivacyMaskSettings(*notification);
    }
    macroRequestAnswered(server, *notification);
    if (!pages().get<ISetupDevicesCtrl>() || server != openServer() || !tabFeeds(kSetupFeedDeviceNotifications)) {
        return;
    }
    const uint64_t at = notification->readIndex();
    const bool devicesPath = notification->nextPathSegment() == "devices";
    notification->setReadIndex(at);
    // A camera's analytics reply goes to the camera tab's editor its path names.
    if (devicesPath) {
        pages().get<ISetupDevicesCtrl>()->cameras().analytics().restMessageReceived(*notification);
    }
}

void SetupServerEventRouter::macroRequestAnswered(TKovaServer* server, vms_common::network::HttpRequestPayload& reply)
{
    using vms_common::network::HttpMessage;
    if (!pages().get<IServerMacrosConfigCtrl>() || server == nullptr || server != openServer()) {
        return;
    }
    const uint64_t at = reply.readIndex();
    const bool macrosPath = reply.nextPathSegment() == "macros";
    reply.setReadIndex(at);
    if (!macrosPath) {
        return;
    }
    const char* method = "GET";
    switch (reply.method) {
    case HttpMessage::Put:
        method = "PUT";
        break;
    case HttpMessage::Post:
        method = "POST";
        break;
    case HttpMessage::Delete:
        method = "DELETE";
        break;
    default:
        break;
    }
    // A reply without a status counts as taken (200): servers that send no status take every request.
    const int status = reply.status != 0 ? reply.status : 200;
    pages().get<IServerMacrosConfigCtrl>()->requestAnswered(method, "/" + reply.pathText(), status);
}

void SetupServerEventRouter::devicePreviewEvent(void* viewer, int64_t /*first*/, int64_t /*second*/)
{
    if (pages().get<ISetupDevicesCtrl>()) {
        // The record is the session's copy of the device whose settings were replaced on its server.
        pages().get<ISetupDevicesCtrl>()->cameras().deviceSettingsChanged(
            static_cast<const vms_common::kova_core::TDeviceSettings*>(viewer));
    }
}

void SetupServerEventRouter::profileProcessSettingsReceived(
    TKovaServer* server, const std::shared_ptr<vms_common::kova_core::TProcessSettings>& settings)
{
    if (!pages().get<ISetupProfilesAdminCtrl>() || server != openServer() || !tabFeeds(kSetupFeedProcessSettings)) {
        return;
    }
    // The page takes only the settings of its current device in its selected profile; a reply that could not
    // be read (no settings) answers its request as a failure.
    if (!settings) {
        pages().get<ISetupProfilesAdminCtrl>()->processSettingsUnreadable();
        return;
    }
    pages().get<ISetupProfilesAdminCtrl>()->ctrl().settingsAnswered(settings);
    pages().get<ISetupProfilesAdminCtrl>()->ctrl().updateMasks();
}
