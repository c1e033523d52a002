// The setup-mode controller's reactions to server events.
#include "client/app/setup/setup_main_admin.h"

#include "client/app/setup/setup_menu_ctrl.h"
#include "client/app/setup/setup_page_table.h"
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

// ---- Server events

int TCtrlMainAdmin::deviceListChanged()
{
    loadDeviceLists();
    return 1;
}

int TCtrlMainAdmin::profileListChanged()
{
    if (!currentServer_ || !currentServer_->Lists().profiles) {
        return 1;
    }
    // The shared reference keeps the list alive; each page takes the list's read lock itself while it reads.
    // Holding it here as well would make those locks recursive, and the list's lock is not: a server thread
    // waiting to write between the two would stop the UI thread for good.
    const std::shared_ptr<vms_common::kova_core::TProfileList> profiles = currentServer_->Lists().profiles;
    if (pages_->profiles()) {
        pages_->profiles()->setProfileList(profiles);
    }
    if (pages_->blink()) {
        pages_->blink()->setProfileList(profiles);
    }
    if (pages_->serverMacros()) {
        pages_->serverMacros()->setProfileList(profiles);
    }
    if (pages_->blink()) {
        pages_->blink()->refreshCalendar();
    }
    if (pages_->profiles()) {
        pages_->profiles()->setDeviceList(currentServer_->Lists().devices.get());
    }
    return 1;
}

int TCtrlMainAdmin::macroListChanged()
{
    if (!currentServer_ || !pages_->serverMacros()) {
        return 1;
    }
    TKovaServer* holder = servers ? servers->macroServerOf(currentServer_) : nullptr;
    if (!holder) {
        pages_->serverMacros()->setMacroList(nullptr, 0, nullptr);
        return 1;
    }
    kova::TReadLocker reader(*holder->Lists().macros->lock);
    if (isMacroTab()) {
        pages_->serverMacros()->setMacroList(holder, holder->ServerId(), holder->Lists().macros.get());
    }
    return 1;
}

void TCtrlMainAdmin::macroChanged(int macroId)
{
    if (currentServer_ && pages_->serverMacros() && isMacroTab()) {
        pages_->serverMacros()->updateMacro(macroId);
    }
}

void TCtrlMainAdmin::calendarChanged()
{
    if (currentServer_ && pages_->blink()) {
        pages_->blink()->setCalendarText(currentServer_->Lists().calendar->getCalendarIniText());
    }
}

void TCtrlMainAdmin::activeProfileChanged(int profileId)
{
    if (!currentServer_) {
        return;
    }
    if (pages_->blink()) {
        pages_->blink()->setActiveProfile(profileId);
    }
    if (pages_->profiles()) {
        pages_->profiles()->setActiveProfile(profileId);
    }
}

void TCtrlMainAdmin::statisticsReceived(TKovaServer* server)
{
    if (server && pages_->statistics() && currentTab() == kSetupStatisticsTab) {
        pages_->statistics()->showStatistics(server->Lists());
    }
}

void TCtrlMainAdmin::deviceProcessesChanged(int deviceId)
{
    if (!currentServer_) {
        return;
    }
    vms_common::kova_core_client::TDeviceSettingsList& devices = *currentServer_->Lists().devices;
    bool found = false;
    // The pump dialog's preset images and the profiles page's preview pictures, copied under the locks and
    // decoded by the pages after both are left.
    std::vector<std::unique_ptr<vms_common::kova_core::TDatabaseImage>> pumpImages;
    std::vector<std::string> profileImages;
    devices.lock();
    try {
        const vms_common::kova_core::TDeviceSettings* device = devices.findById(deviceId);
        found = device != nullptr;
        if (found && (pages_->pos() || pages_->profiles())) {
            setupAdminCopyPageImages(*device->images, pages_->pos() != nullptr, pages_->profiles() != nullptr,
                                     pumpImages, profileImages);
        }
        if (found && pages_->devices()) {
            pages_->devices()->processesChanged(deviceId);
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
        if (pages_->pos()) {
            pages_->pos()->addPumpProcessItem(deviceId, *image);
        }
    }
    for (const std::string& jpeg : profileImages) {
        if (pages_->profiles()) {
            pages_->profiles()->showPreviewImage(deviceId, jpeg);
        }
    }
}

int TCtrlMainAdmin::processSettingsRequested(int deviceId)
{
    if (!currentServer_) {
        return 0;
    }
    vms_common::kova_core_client::TDeviceSettingsList& devices = *currentServer_->Lists().devices;
    devices.lockShared();
    if (pages_->pos() && pages_->pos()->processRequestEnabled()) {
        requestPosProcess(deviceId, pages_->pos()->selectedPreset(), kSetupAdminPumpImageWidth,
                          kSetupAdminPumpImageHeight);
    }
    devices.unlockShared();
    return pages_->devices() ? pages_->devices()->processSettingsAnswer(deviceId) : 0;
}

void TCtrlMainAdmin::serverDeviceStateChanged()
{
    if (currentServer_ && pages_->devices()) {
        pages_->devices()->setServerState(currentServer_);
    }
}

void TCtrlMainAdmin::devicesChanged()
{
    if (pages_->devices()) {
        pages_->devices()->refresh();
    }
}

int TCtrlMainAdmin::pumpsChanged()
{
    if (!currentServer_) {
        return 0;
    }
    if (pages_->pos()) {
        pages_->pos()->reloadPumps(currentServer_);
    }
    return 1;
}

int TCtrlMainAdmin::pumpDevicesChanged()
{
    if (!currentServer_) {
        return 0;
    }
    if (pages_->pos()) {
        pages_->pos()->reloadPumpDevices(currentServer_);
    }
    return 1;
}

void TCtrlMainAdmin::posStateChanged(int state)
{
    if (currentServer_ && pages_->pos()) {
        pages_->pos()->setPosState(state);
    }
}

void TCtrlMainAdmin::profilesTabChanged()
{
    if (pages_->profiles() && currentTab() == kSetupProfilesTab) {
        pages_->profiles()->reloadView();
    }
}

void TCtrlMainAdmin::serverStatusTextChanged()
{
    if (currentServer_ && servers && currentTab() == kServers) {
        servers->setStatusText(currentServer_->Lists().GetSystemStatusText());
    }
}

int TCtrlMainAdmin::intercomsChanged(TKovaServer* server)
{
    if (server == currentServer_ && currentServer_ && pages_->devices()) {
        {
            kova::TReadLocker reader(*currentServer_->Lists().intercoms->lock);
            pages_->devices()->setIntercoms(currentServer_->Lists().intercoms.get());
        }
        pages_->devices()->refresh();
    }
    return 1;
}

void TCtrlMainAdmin::serverNotification(TKovaServer* server,
                                        const std::shared_ptr<vms_common::network::HttpRequestPayload>& notification)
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
    if (!pages_->devices() || server != currentServer_ || currentTab() != kSetupDevicesTab) {
        return;
    }
    const uint64_t at = notification->readIndex();
    const bool devicesPath = notification->nextPathSegment() == "devices";
    notification->setReadIndex(at);
    if (devicesPath) {
        pages_->devices()->serverNotification(notification);
    }
}

void TCtrlMainAdmin::macroRequestAnswered(TKovaServer* server, vms_common::network::HttpRequestPayload& reply)
{
    using vms_common::network::HttpMessage;
    if (!pages_->serverMacros() || server == nullptr || server != currentServer_) {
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
    pages_->serverMacros()->requestAnswered(method, "/" + reply.pathText(), status);
}

void TCtrlMainAdmin::devicePreviewEvent(void* viewer, int64_t first, int64_t second)
{
    if (pages_->devices()) {
        pages_->devices()->devicePreviewEvent(viewer, first, second);
    }
}

void TCtrlMainAdmin::profileProcessSettingsReceived(
    TKovaServer* server, const std::shared_ptr<vms_common::kova_core::TProcessSettings>& settings)
{
    if (!pages_->profiles() || server != currentServer_ || currentTab() != kSetupProfilesTab) {
        return;
    }
    // The page takes only the settings of its current device in its selected profile; a reply that could not
    // be read (no settings) answers its request as a failure.
    if (!settings) {
        pages_->profiles()->processSettingsUnreadable();
        return;
    }
    pages_->profiles()->takeProcessSettings(settings);
    pages_->profiles()->reloadView();
}
