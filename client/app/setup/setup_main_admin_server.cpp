// The setup-mode controller and its current server: the setup notice, the pages told of the server, the
// lists rebuilt from it, the requests repeated when a tab is opened, and what the pages send to it.
#include "client/app/setup/setup_main_admin.h"

#include "client/admin/statistics_page.h"
#include "client/app/setup/setup_menu_ctrl.h"
#include "client/app/setup/setup_neighbour_pages.h"
#include "client/app/setup/setup_page_table.h"
#include "client/config/layout_records.h"
#include "client/viewer/panels/viewer_panel_video.h"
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

#include <QDesktopServices>
#include <QUrl>

#include <cstdio>
#include <optional>

using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::TDeviceSettingsList;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;
using vms_common::network::TNVPacket;

namespace {

void setupServerAddInt(TNVPacket& packet, uint32_t id, int32_t value)
{
    packet.addField(id, &value, 4, vms_common::network::NVKind::Field);
}

void setupServerAddBool(TNVPacket& packet, uint32_t id, bool value)
{
    const uint8_t byte = value ? 1 : 0;
    packet.addField(id, &byte, 1, vms_common::network::NVKind::Field);
}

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

std::shared_ptr<vms_common::config::DeviceConfig>
setupDeviceConfig(const vms_common::kova_core::TDeviceSettings& device)
{
    auto record = std::make_shared<vms_common::config::DeviceConfig>();
    kova::TReadLocker reader(*device.lock);
    // Read without making the members the server's text left out (a record makes a member on its first
    // write access).
    record->name.value = device.getDisplayName();
    record->deviceId.value = device.id.read().getInteger();
    record->serverId.value = device.serverId;
    record->uid.value = device.CameraUid.read().getText();
    record->ipAddress.value = device.CameraAddress.read().getText();
    record->locationName.value = device.LocationName.read().getText();
    record->driver.value = device.CameraType.read().getText();
    return record;
}

}  // namespace

std::string deviceWebPageUrl(const std::string& serverHost, int port, int type)
{
    const char* format = "http://%s:%d/";
    switch (type) {
    case 1:
    case 24:
        format = "http://%s:%d/cgi-bin/videoconfiguration.cgi";
        break;
    case 2:
        format = "http://%s:%d";
        break;
    case 4:
        format = "http://%s:%d/operator/basic.shtml";
        break;
    case 5:
        format = "http://%s:%d/Settings.html";
        break;
    case 6:
        format = "http://%s:%d/admin/index.html";
        break;
    case 38:
        format = "http://%s:%d/home/l4/admin_top2.html";
        break;
    default:
        break;
    }
    const int size = std::snprintf(nullptr, 0, format, serverHost.c_str(), port);
    std::string url(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        std::snprintf(url.data(), url.size() + 1, format, serverHost.c_str(), port);
    }
    return url;
}

// ---- The setup notice and the current server

void TCtrlMainAdmin::setServerNotice(bool value)
{
    if (!currentServer_) {
        return;
    }
    TNVPacket notice(kSetupNotice);
    setupServerAddBool(notice, 0x40110002, value);
    currentServer_->Connection().SendPacket(&notice);
}

void TCtrlMainAdmin::enterSetupMode()
{
    makePages();
    setServerNotice(false);
    setupActive_ = true;
}

void TCtrlMainAdmin::leaveSetupMode()
{
    setServerNotice(true);
    setupActive_ = false;
}

void TCtrlMainAdmin::selectServer(TKovaServer* server)
{
    stopPreviews();
    setServerNotice(true);
    currentServer_ = server;
    if (!server) {
        clearPages();
        return;
    }
    showServerOnPages(server);
    if (setupActive_) {
        setServerNotice(false);
    }
}

void TCtrlMainAdmin::showServerOnPages(TKovaServer* server)
{
    clearTab();
    loadDeviceLists();
    publishDeviceConfigs();
    if (pages_->serverMacros()) {
        pages_->serverMacros()->setServerId(server->ServerId());
    }
    if (pages_->pos()) {
        pages_->pos()->setServerId(server->ServerId());
    }
    if (pages_->devices()) {
        pages_->devices()->setServer(server);
    }
    if (pages_->blink()) {
        pages_->blink()->setServer(server);
    }
    if (pages_->profiles()) {
        pages_->profiles()->setServer(server);
    }
    if (pages_->statistics()) {
        pages_->statistics()->statisticsPage().setTableVisible(server->Connection().IsLoggedIn());
    }
    if (pages_->serverMacros()) {
        pages_->serverMacros()->setServer(server);
    }
}

void TCtrlMainAdmin::clearServer()
{
    stopPreviews();
    setServerNotice(true);
    currentServer_ = nullptr;
    clearPages();
}

void TCtrlMainAdmin::stopPreviews()
{
    if (!currentServer_) {
        return;
    }
    for (TfoViewerPanelVideo* panel : {pages_->profiles() ? pages_->profiles()->previewPanel() : nullptr,
                                       pages_->pos() ? pages_->pos()->previewPanel() : nullptr}) {
        if (panel && panel->viewer()) {
            panel->clearDevice();
        }
    }
    if (pages_->devices()) {
        pages_->devices()->stopPreviews();
    }
}

void TCtrlMainAdmin::clearPages()
{
    if (pages_->devices()) {
        pages_->devices()->clearServerData();
    }
    if (pages_->profiles()) {
        pages_->profiles()->setServer(nullptr);
        pages_->profiles()->setProfileList(std::make_shared<vms_common::kova_core::TProfileList>(true));
        pages_->profiles()->setDeviceList(nullptr);
        pages_->profiles()->clearProcessSettings();
    }
    if (pages_->blink()) {
        pages_->blink()->setServer(nullptr);
        pages_->blink()->setProfileList(std::make_shared<vms_common::kova_core::TProfileList>(true));
    }
    if (pages_->serverMacros()) {
        pages_->serverMacros()->setServer(nullptr);
        pages_->serverMacros()->setServerId(0);
        pages_->serverMacros()->setMacroList(nullptr, 0, nullptr);
    }
    if (pages_->pos()) {
        pages_->pos()->setServerId(0);
        pages_->pos()->setPosState(0);
        pages_->pos()->setDeviceList(nullptr);
        pages_->pos()->reloadPumps(nullptr);
        pages_->pos()->reloadPumpDevices(nullptr);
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
    if (count % 10 == 0 && currentServer_ && setupActive_ && currentTab() == kServers) {
        currentServer_->Commands().SendCommand(0x40110131);
    }
}

void TCtrlMainAdmin::serverListChanged(TKovaServerList* list)
{
    serverList_ = list;
    if (pages_->serverMacros()) {
        pages_->serverMacros()->setServerList(list);
    }
    if (pages_->systemTab()) {
        pages_->systemTab()->setRestoreServerList(list);
    }
    if (pages_->devices()) {
        pages_->devices()->setCameraServerList(list);
        pages_->devices()->setIntercomDevices(list);
        pages_->devices()->refresh();
    }
}

void TCtrlMainAdmin::loadDeviceLists()
{
    // Before the setup mode's first entry no page shows the lists: making the pages loads them.
    if (!currentServer_ || !pages_->made()) {
        return;
    }
    TDeviceSettingsList* devices = currentServer_->Lists().devices.get();
    if (pages_->profiles()) {
        pages_->profiles()->setDeviceList(devices);
    }
    {
        const SetupSharedListLock shared(*devices);
        if (pages_->pos()) {
            pages_->pos()->setDeviceList(devices);
        }
        if (pages_->plugins()) {
            pages_->plugins()->setDeviceList(devices);
        }
    }
    if (pages_->devices()) {
        pages_->devices()->setCameraDevices(devices);
        TKovaServerList* list = serverList();
        pages_->devices()->setIntercomDevices(currentTab() == kSetupDevicesTab ? list : nullptr);
        pages_->devices()->refresh();
    }
    {
        kova::TWriteLocker writer(*cameraNames_->lock);
        cameraNames_->Clear();
        if (servers) {
            servers->fillCameraNames(*cameraNames_);
        }
    }
    if (pages_->serverMacros()) {
        pages_->serverMacros()->setCameraNames(cameraNames_.get());
    }
    updateDeviceGroupPage(pages_->deviceGroups(), cameraNames_.get());
}

void TCtrlMainAdmin::publishDeviceConfigs()
{
    IConfigCtrl* controller = configCtrlOfKind(3);
    if (!controller) {
        setupPageMissing("device configuration controller");
        return;
    }
    // A record of every camera of the site is made when a view first asks for the records (the live
    // menu's camera list, a camera picker), not at every device list the servers send: with thousands of
    // cameras they would be most of the login's work, for lists most sessions never open. The source reads
    // the servers' lists as they are when it runs.
    const std::weak_ptr<char> alive = alive_;
    controller->setConfigsWhenAsked(
        [this, alive] { return alive.expired() ? std::vector<IConfigCtrl::Record>() : deviceConfigRecords(); });
}

std::vector<IConfigCtrl::Record> TCtrlMainAdmin::deviceConfigRecords() const
{
    std::vector<IConfigCtrl::Record> records;
    if (TKovaServerList* list = serverList()) {
        // Every server's own list in server order is the merged list of all servers: read in place, no copy
        // of the device settings is made.
        kova::TReadLocker reader(*list->lock);
        for (TKovaServer* server : *list) {
            TDeviceSettingsList& devices = *server->Lists().devices;
            const SetupSharedListLock shared(devices);
            records.reserve(records.size() + static_cast<size_t>(devices.count()));
            for (int32_t i = 0; i < devices.count(); ++i) {
                if (const vms_common::kova_core::TDeviceSettings* device = devices.get(i)) {
                    records.push_back(setupDeviceConfig(*device));
                }
            }
        }
    }
    return records;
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
            servers->fillIoDeviceNames(*ioNames_);
        }
    }
    if (pages_->serverMacros()) {
        pages_->serverMacros()->setIoDeviceNames(ioNames_.get());
    }
    if (pages_->devices()) {
        {
            kova::TReadLocker reader(*currentServer_->Lists().ioDevices->lock);
            pages_->devices()->setIoDevices(currentServer_->Lists().ioDevices.get());
        }
        pages_->devices()->refresh();
    }
    return true;
}

void TCtrlMainAdmin::setRestoreSystemText(const std::string& text)
{
    restoreSystemText_ = text;
    if (!pages_->made()) {
        return;
    }
    if (pages_->systemTab()) {
        pages_->systemTab()->setRestoreSystemText(text);
    } else {
        setupPageMissing("System");
    }
}

// ---- What the pages send

bool TCtrlMainAdmin::sendToServer(TNVPacket* packet)
{
    if (!currentServer_) {
        return false;
    }
    currentServer_->Connection().SendPacket(packet);
    return true;
}

bool TCtrlMainAdmin::isCurrentDeviceExporting(int deviceId)
{
    if (!currentServer_ || !isDeviceExporting) {
        return false;
    }
    return isDeviceExporting(currentServer_->ServerId(), deviceId);
}

void TCtrlMainAdmin::sendServerCommand()
{
    TNVPacket command(0x401100EF);
    sendToServer(&command);
}

bool TCtrlMainAdmin::serverSettingsSaved(vms_common::kova_core::TKovaSettings* settings)
{
    bool sent = false;
    if (settings) {
        // The edited values travel as the settings' value text, enciphered with the site key set; a value the
        // text cannot carry, or no site key, sends nothing.
        const std::string valueText = settings->toValueText();
        const std::optional<std::string> sealed =
            valueText.empty() ? std::nullopt : crypto::encrypt(valueText, crypto::KeySet::site);
        if (!sealed) {
            vms_common::logger::Logger::instance().errorf("Server settings not sent: %s",
                                                          valueText.empty() ? "a value the settings text cannot carry"
                                                                            : "no site key");
        } else {
            TNVPacket packet(0x401100DC);
            vms_common::network::NVPacketTextWriter(packet).write(*sealed);
            sent = sendToServer(&packet);
        }
    }
    if (pages_->systemTab()) {
        pages_->systemTab()->setRestoreServerList(serverList());
    }
    return sent;
}

void TCtrlMainAdmin::openDeviceWebPage(const std::string& host, int port, int type)
{
    if (!currentServer_) {
        return;
    }
    currentServer_->Commands().SendCommand(0x400300EB);
    currentServer_->Commands().RequestProxyConnection(host, port);
    QDesktopServices::openUrl(
        QUrl(QString::fromStdString(deviceWebPageUrl(currentServer_->Host(), kProxyPort, type)), QUrl::StrictMode));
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
    const std::string tab = currentTab();
    TfoViewerPanelVideo* preview = nullptr;
    if (tab == kSetupProfilesTab && pages_->profiles()) {
        preview = pages_->profiles()->previewPanel();
    } else if (tab == kSetupPosTab && pages_->pos()) {
        preview = pages_->pos()->previewPanel();
        if (TfoViewerPanelVideo* other = pages_->profiles() ? pages_->profiles()->previewPanel() : nullptr) {
            other->clearDevice();
        }
    }
    const bool shown = preview && preview->viewer() && preview->viewer()->deviceId() == deviceId;
    if (!shown) {
        stopPreviews();
    }
    if ((tab == kSetupDevicesTab || tab == kSetupPosTab || tab == kSetupStatisticsTab) && pages_->profiles()) {
        pages_->profiles()->selectDevice(deviceId);
    }
}

void TCtrlMainAdmin::activateProfile(int position)
{
    if (!currentServer_) {
        return;
    }
    int32_t profileId = 0;
    if (const std::shared_ptr<vms_common::kova_core::TProfileList> profiles = currentServer_->Lists().profiles) {
        kova::TReadLocker reader(*profiles->lock);
        profileId = profiles->profileIdAt(position);
    }
    TNVPacket packet(0x401100DA);
    setupServerAddInt(packet, 0x40010009, profileId);
    sendToServer(&packet);
}

void TCtrlMainAdmin::requestProcessSettings(int profileId, int deviceId)
{
    vms_common::logger::Logger::instance().debugf("%s Requesting process settings for profile %d, device %d",
                                                  "requestDeviceProfileSettings", profileId, deviceId);
    TNVPacket packet(0x400300D6);
    setupServerAddInt(packet, 0x40010009, profileId);
    setupServerAddInt(packet, 0x110003, deviceId);
    sendToServer(&packet);
}

void TCtrlMainAdmin::homePresetChanged(int deviceId, int homePreset, int homePresetTimeout)
{
    if (homePreset <= 0 && homePresetTimeout > 0) {
        QCustomMessageBox box(QMessageBox::Warning, QString(), QObject::tr("No Preset Selected"), QMessageBox::Ok,
                              nullptr, Qt::FramelessWindowHint);
        box.exec();
        return;
    }
    if (!currentServer_) {
        return;
    }
    const std::string text = "name=HomePresetTimeout;value=" + std::to_string(homePresetTimeout) + "\n" +
                             "name=HomePreset;value=" + std::to_string(homePreset) + "\n";
    sendDeviceSettingsText(deviceId, text);
}

void TCtrlMainAdmin::sendDeviceSettingsText(int deviceId, const std::string& text)
{
    if (text.empty()) {
        return;
    }
    // Enciphered with the site key set; without one nothing is sent ("no site key" is logged).
    const std::string enciphered = vms_common::kova_core::encipherForPeer(text, "sendDeviceSettingsText");
    if (enciphered.empty()) {
        return;
    }
    TNVPacket settings(0x401100CA);
    setupServerAddInt(settings, 0x110003, deviceId);
    vms_common::network::NVPacketTextWriter(settings).write(enciphered);
    setupServerAddInt(settings, 0x40110005, 1);
    sendToServer(&settings);
    TNVPacket apply(0x401100CC);
    sendToServer(&apply);
}

void TCtrlMainAdmin::requestPosProcess(int deviceId, int preset, int type, int subType)
{
    TNVPacket packet(0x400300E6);
    setupServerAddInt(packet, 0x110003, deviceId);
    setupServerAddInt(packet, 0x40010029, preset);
    setupServerAddInt(packet, 0x401100F2, type);
    setupServerAddInt(packet, 0x401100F3, subType);
    sendToServer(&packet);
}
