// The setup-mode controller and its current server: the setup notice, the pages told of the server, the
// lists rebuilt from it and the requests repeated when a tab is opened.
#include "client/app/setup/setup_main_admin.h"

#include "client/admin/statistics_page.h"
#include "client/app/setup/setup_menu_ctrl.h"
#include "client/app/setup/setup_neighbour_pages.h"
#include "client/app/setup/setup_page_table.h"
#include "client/app/setup/setup_server_requests.h"
#include "client/config/layout_records.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "client/views/config/abstract_base_model.h"
#include "client/views/generic/config_ctrl.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/base/threads/thread_locks.h"
#include "common/media_engine/device_viewer.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/devices/device_name_lookup.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "common/model/server/kova_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <QDesktopServices>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <future>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::TDeviceSettingsList;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;
using vms_common::network::TNVPacket;

namespace {

// Holds a device list's shared lock for a scope (a list built without a lock does nothing).
class SetupSharedListLock {
public:
    explicit SetupSharedListLock(TDeviceSettingsList& list) : list_(list) { list_.lockShared(); }
    ~SetupSharedListLock() { list_.unlockShared(); }
    SetupSharedListLock(const SetupSharedListLock&) = delete;
    SetupSharedListLock& operator=(const SetupSharedListLock&) = delete;

private:
    TDeviceSettingsList& list_;
};

// What a camera's record holds, read from its settings on the UI thread (the settings live only as long as
// their list), so that the records can be made on another thread.
struct SetupDeviceFields {
    std::string name;
    std::string uid;
    std::string ipAddress;
    std::string locationName;
    std::string driver;
    uint64_t serverId = 0;
    int32_t deviceId = 0;
};

SetupDeviceFields setupDeviceFields(const vms_common::kova_core::TDeviceSettings& device)
{
    SetupDeviceFields fields;
    kova::TReadLocker reader(*device.lock);
    // Read without making the members the server's text left out (a record makes a member on its first
    // write access).
    fields.name = device.getDisplayName();
    fields.deviceId = device.id.read().getInteger();
    fields.serverId = device.serverId;
    fields.uid = device.CameraUid.read().getText();
    fields.ipAddress = device.CameraAddress.read().getText();
    fields.locationName = device.LocationName.read().getText();
    fields.driver = device.CameraType.read().getText();
    return fields;
}

// Every device of the servers' lists, in server order; none without a list.
std::vector<SetupDeviceFields> setupListedDevices(TKovaServerList* list)
{
    std::vector<SetupDeviceFields> devices;
    if (list == nullptr) {
        return devices;
    }
    // Every server's own list in server order is the merged list of all servers: read in place, no copy
    // of the device settings is made.
    kova::TReadLocker reader(*list->lock);
    for (TKovaServer* server : *list) {
        TDeviceSettingsList& listed = *server->Lists().devices;
        const SetupSharedListLock shared(listed);
        devices.reserve(devices.size() + static_cast<size_t>(listed.count()));
        for (int32_t i = 0; i < listed.count(); ++i) {
            if (const vms_common::kova_core::TDeviceSettings* device = listed.get(i)) {
                devices.push_back(setupDeviceFields(*device));
            }
        }
    }
    return devices;
}

// The devices' records in name order. Touches nothing but its own data: any thread.
std::vector<IConfigCtrl::Record> setupDeviceRecords(std::vector<SetupDeviceFields> devices)
{
    std::vector<IConfigCtrl::Record> records;
    records.reserve(devices.size());
    for (SetupDeviceFields& fields : devices) {
        auto record = std::make_shared<vms_common::config::DeviceConfig>();
        record->name.value = std::move(fields.name);
        record->deviceId.value = fields.deviceId;
        record->serverId.value = fields.serverId;
        record->uid.value = std::move(fields.uid);
        record->ipAddress.value = std::move(fields.ipAddress);
        record->locationName.value = std::move(fields.locationName);
        record->driver.value = std::move(fields.driver);
        records.push_back(std::move(record));
    }
    AbstractBaseModel::sortByName(records);
    return records;
}

}  // namespace

void TCtrlMainAdmin::enterSetupMode()
{
    makePages();
    requests_->setServerNotice(false);
    setupActive_ = true;
}

void TCtrlMainAdmin::leaveSetupMode()
{
    requests_->setServerNotice(true);
    setupActive_ = false;
}

void TCtrlMainAdmin::selectServer(TKovaServer* server)
{
    stopPreviews();
    requests_->setServerNotice(true);
    currentServer_ = server;
    if (!server) {
        clearPages();
        return;
    }
    showServerOnPages(server);
    if (setupActive_) {
        requests_->setServerNotice(false);
    }
}

void TCtrlMainAdmin::showServerOnPages(TKovaServer* server)
{
    clearTab();
    loadDeviceLists();
    publishDeviceConfigs();
    if (pages_->get<IServerMacrosConfigCtrl>()) {
        pages_->get<IServerMacrosConfigCtrl>()->setServerId(server->ServerId());
    }
    if (pages_->get<ISetupPosCtrl>()) {
        pages_->get<ISetupPosCtrl>()->setServerId(server->ServerId());
    }
    if (pages_->get<ISetupDevicesCtrl>()) {
        pages_->get<ISetupDevicesCtrl>()->ctrl().setServer(server);
    }
    if (pages_->get<IBlinkItemExecuteCtrl>()) {
        pages_->get<IBlinkItemExecuteCtrl>()->setServer(server);
    }
    if (pages_->get<ISetupProfilesAdminCtrl>()) {
        pages_->get<ISetupProfilesAdminCtrl>()->ctrl().setServer(server);
    }
    if (pages_->get<ICtrlStatistics>()) {
        pages_->get<ICtrlStatistics>()->statisticsPage().setTableVisible(server->Connection().IsLoggedIn());
    }
    if (pages_->get<IServerMacrosConfigCtrl>()) {
        pages_->get<IServerMacrosConfigCtrl>()->setServer(server);
    }
}

void TCtrlMainAdmin::clearServer()
{
    stopPreviews();
    requests_->setServerNotice(true);
    currentServer_ = nullptr;
    clearPages();
}

void TCtrlMainAdmin::stopPreviews()
{
    if (!currentServer_) {
        return;
    }
    for (TfoViewerPanelVideo* panel :
         {pages_->get<ISetupProfilesAdminCtrl>() ? pages_->get<ISetupProfilesAdminCtrl>()->ctrl().preview().videoPanel()
                                                 : nullptr,
          pages_->get<ISetupPosCtrl>() ? pages_->get<ISetupPosCtrl>()->previewPanel() : nullptr}) {
        if (panel && panel->viewer()) {
            panel->clearDevice();
        }
    }
    if (pages_->get<ISetupDevicesCtrl>()) {
        pages_->get<ISetupDevicesCtrl>()->cameras().deselectCamera();
    }
}

void TCtrlMainAdmin::clearPages()
{
    if (pages_->get<ISetupDevicesCtrl>()) {
        pages_->get<ISetupDevicesCtrl>()->ctrl().clearServer();
    }
    if (pages_->get<ISetupProfilesAdminCtrl>()) {
        IProfilesSetupCtrl& profiles = pages_->get<ISetupProfilesAdminCtrl>()->ctrl();
        profiles.setServer(nullptr);
        profiles.setProfileList(std::make_shared<vms_common::kova_core::TProfileList>(true));
        profiles.setDeviceList(nullptr);
        profiles.setDeviceSettings(nullptr);
    }
    if (pages_->get<IBlinkItemExecuteCtrl>()) {
        pages_->get<IBlinkItemExecuteCtrl>()->setServer(nullptr);
        pages_->get<IBlinkItemExecuteCtrl>()->setProfileList(
            std::make_shared<vms_common::kova_core::TProfileList>(true));
    }
    if (pages_->get<IServerMacrosConfigCtrl>()) {
        pages_->get<IServerMacrosConfigCtrl>()->setServer(nullptr);
        pages_->get<IServerMacrosConfigCtrl>()->setServerId(0);
        pages_->get<IServerMacrosConfigCtrl>()->setMacroList(nullptr, 0, nullptr);
    }
    if (pages_->get<ISetupPosCtrl>()) {
        pages_->get<ISetupPosCtrl>()->setServerId(0);
        pages_->get<ISetupPosCtrl>()->setPosState(0);
        pages_->get<ISetupPosCtrl>()->setDeviceList(nullptr);
        pages_->get<ISetupPosCtrl>()->reloadPumps(nullptr);
        pages_->get<ISetupPosCtrl>()->reloadPumpDevices(nullptr);
    }
}

void TCtrlMainAdmin::clearTab()
{
    const SetupPageRow* row = setupPageRow(currentTab());
    if (row && row->clear) {
        row->clear(*this);
    }
}

void TCtrlMainAdmin::refreshTab()
{
    // The session has no list-reload flags of its own: a logged-in server has its lists.
    if (!currentServer_ || !currentServer_->Connection().IsLoggedIn()) {
        clearTab();
        return;
    }
    TKovaServer& server = *currentServer_;
    const SetupPageRow* row = setupPageRow(currentTab());
    if (row && row->refresh) {
        row->refresh(*this, server);
    }
    server.Commands().SendStartupRequest(KovaServerCommands::StartupActiveProfile);
}

void TCtrlMainAdmin::timerTick(unsigned count)
{
    if (count % 10 == 0 && currentServer_ && setupActive_ && setupTabFeeds(currentTab(), kSetupFeedStatusText)) {
        currentServer_->Commands().SendCommand(0x40110131);
    }
}

void TCtrlMainAdmin::serverListChanged(TKovaServerList* list)
{
    serverList_ = list;
    if (pages_->get<IServerMacrosConfigCtrl>()) {
        pages_->get<IServerMacrosConfigCtrl>()->setServerList(list);
    }
    if (pages_->get<ICtrlSystemTab>()) {
        pages_->get<ICtrlSystemTab>()->setRestoreServerList(list);
    }
    if (pages_->get<ISetupDevicesCtrl>()) {
        pages_->get<ISetupDevicesCtrl>()->cameras().analytics().setServerList(list);
        pages_->get<ISetupDevicesCtrl>()->setIntercomDevices(list);
        pages_->get<ISetupDevicesCtrl>()->ctrl().showDiscoveredDevices();
    }
}

void TCtrlMainAdmin::loadDeviceLists()
{
    // Before the setup mode's first entry no page shows the lists: making the pages loads them.
    if (!currentServer_ || !pages_->made()) {
        return;
    }
    TDeviceSettingsList* devices = currentServer_->Lists().devices.get();
    if (pages_->get<ISetupProfilesAdminCtrl>()) {
        pages_->get<ISetupProfilesAdminCtrl>()->ctrl().setDeviceList(devices);
    }
    {
        const SetupSharedListLock shared(*devices);
        if (pages_->get<ISetupPosCtrl>()) {
            pages_->get<ISetupPosCtrl>()->setDeviceList(devices);
        }
        if (pages_->get<ICtrlPlugins>()) {
            pages_->get<ICtrlPlugins>()->setDeviceList(devices);
        }
    }
    if (pages_->get<ISetupDevicesCtrl>()) {
        pages_->get<ISetupDevicesCtrl>()->cameras().setDeviceList(devices);
        TKovaServerList* list = serverList();
        pages_->get<ISetupDevicesCtrl>()->setIntercomDevices(
            setupTabFeeds(currentTab(), kSetupFeedDeviceNotifications) ? list : nullptr);
        pages_->get<ISetupDevicesCtrl>()->ctrl().showDiscoveredDevices();
    }
    {
        kova::TWriteLocker writer(*cameraNames_->lock);
        cameraNames_->Clear();
        if (servers) {
            servers->sessions().collectDevices(*cameraNames_);
        }
    }
    if (pages_->get<IServerMacrosConfigCtrl>()) {
        pages_->get<IServerMacrosConfigCtrl>()->setCameraNames(cameraNames_.get());
    }
    updateDeviceGroupPage(pages_->get<ITfoDeviceGroup>(), cameraNames_.get());
}

void TCtrlMainAdmin::publishDeviceConfigs()
{
    IConfigCtrl* controller = configCtrlOfKind(3);
    if (!controller) {
        setupPageMissing("device configuration controller");
        return;
    }
    // A record of every camera of the site is made as the servers' lists arrive, in name order, so that the
    // live menu's camera list opens on records ready and sorted (its proxy then compares no names). The
    // records are made and sorted on a thread of their own: with thousands of cameras that is most of a
    // publish. The controller keeps the source until a view asks, which then waits for the thread only if
    // it asks within the few milliseconds the thread takes. The dispatcher publishes once for the lists of
    // one turn.
    // Shared: still whole here when no thread could be started.
    const auto devices = std::make_shared<std::vector<SetupDeviceFields>>(setupListedDevices(serverList()));
    const auto make = [devices] {
        return std::make_shared<std::vector<IConfigCtrl::Record>>(setupDeviceRecords(std::move(*devices)));
    };
    std::shared_future<std::shared_ptr<std::vector<IConfigCtrl::Record>>> made;
    try {
        made = std::async(std::launch::async, make).share();
    } catch (const std::system_error&) {
        vms_common::logger::logCaughtException("TCtrlMainAdmin::publishDeviceConfigs (made on the UI thread)");
        std::promise<std::shared_ptr<std::vector<IConfigCtrl::Record>>> here;
        here.set_value(make());
        made = here.get_future().share();
    }
    madeRecords_.erase(std::remove_if(madeRecords_.begin(), madeRecords_.end(),
                                      [](const auto& records) {
                                          return records.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
                                      }),
                       madeRecords_.end());
    madeRecords_.push_back(made);
    // The controller runs a source once: the records are moved out, not copied.
    controller->setConfigsWhenAsked([made]() -> std::vector<IConfigCtrl::Record> {
        try {
            return std::move(*made.get());
        } catch (...) {
            vms_common::logger::logCaughtException("TCtrlMainAdmin::publishDeviceConfigs");
            return {};
        }
    });
}

bool TCtrlMainAdmin::loadIoDevices()
{
    if (!currentServer_) {
        return true;
    }
    {
        kova::TWriteLocker writer(*ioNames_->lock);
        ioNames_->Clear();
        if (servers) {
            servers->sessions().collectIoDevices(*ioNames_);
        }
    }
    if (pages_->get<IServerMacrosConfigCtrl>()) {
        pages_->get<IServerMacrosConfigCtrl>()->setIoDeviceNames(ioNames_.get());
    }
    if (pages_->get<ISetupDevicesCtrl>()) {
        {
            kova::TReadLocker reader(*currentServer_->Lists().ioDevices->lock);
            pages_->get<ISetupDevicesCtrl>()->setIoDevices(currentServer_->Lists().ioDevices.get());
        }
        pages_->get<ISetupDevicesCtrl>()->ctrl().showDiscoveredDevices();
    }
    return true;
}

void TCtrlMainAdmin::setRestoreSystemText(const std::string& text)
{
    restoreSystemText_ = text;
    if (!pages_->made()) {
        return;
    }
    if (pages_->get<ICtrlSystemTab>()) {
        pages_->get<ICtrlSystemTab>()->setRestoreSystemText(text);
    } else {
        setupPageMissing("System");
    }
}

void TCtrlMainAdmin::deviceChanged(int deviceId)
{
    if (!currentServer_) {
        return;
    }
    bool known = false;
    {
        const SetupSharedListLock shared(*currentServer_->Lists().devices);
        known = currentServer_->Lists().devices->findById(deviceId) != nullptr;
    }
    if (!known) {
        stopPreviews();
        return;
    }
    currentServer_->Commands().SendCommand(0x400300EB);
    const SetupPageRow* row = setupPageRow(currentTab());
    TfoViewerPanelVideo* preview = row && row->preview ? row->preview(*pages_) : nullptr;
    const bool shown = preview && preview->viewer() && preview->viewer()->deviceId() == deviceId;
    if (!shown) {
        stopPreviews();
    }
    if (row && (row->feeds & kSetupFeedProfilesDevice) != 0 && pages_->get<ISetupProfilesAdminCtrl>()) {
        pages_->get<ISetupProfilesAdminCtrl>()->ctrl().selectDeviceById(deviceId);
    }
}
