// CtrlServers' selected server: its settings saved, the reports its servers send, and the cluster and
// database requests of the tabs.
#include "client/admin/servers/ctrl_servers.h"

#include "client/admin/servers/details/ctrl_servers_shared.h"
#include "client/admin/servers/tabs/client_connection_status_view.h"
#include "client/admin/servers/tabs/ctrl_plavik_countries.h"
#include "client/admin/servers/tabs/ctrl_server_tab_advanced.h"
#include "client/admin/servers/tabs/ctrl_server_tab_client_connection.h"
#include "client/admin/servers/tabs/ctrl_server_tab_general.h"
#include "client/admin/servers/tabs/ctrl_server_tab_server_status.h"
#include "common/base/ini/ini_file.h"
#include "common/base/strings/string_list.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/link_records/status/system_status_document.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/marshalling/nvpacket/marshalling_nv_visitors.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "common/model/server/kova_settings.h"
#include "common/model/server/server_info_list.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/utils/network_adapter_list.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/management_server_resolver.h"
#include "common/system/logger/log_entry.h"
#include "common/system/logger/logger.h"
#include "common/system/messages/message_poster.h"
#include "common/system/os/os_utilities.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

using vms_common::kova_core_client::TKovaServer;
using vms_common::logger::Logger;

// A text field of a cluster command: the text and its terminating zero.
void serversAddTextField(vms_common::network::TNVPacket& packet, uint32_t field, const std::string& text)
{
    packet.addField(field, text.c_str(), static_cast<int32_t>(text.size() + 1), vms_common::network::NVKind::Field);
}

using ctrl_servers_details::serversSkipped;
using ctrl_servers_details::serversTr;

}  // namespace

void CtrlServers::saveSettings()
{
    TKovaServer* server = selectedServerObject();
    bool changed = false;
    if (server != nullptr) {
        vms_common::kova_core::TKovaSettings& settings = *server->settings;
        ServerTabGeneralView* generalView = tabGeneral_ ? tabGeneral_->view() : nullptr;
        if (generalView != nullptr && tabGeneral_->modified) {
            server->SetDescription(generalView->description());
            server->SetManagementServerAddress(generalView->managementServerAddress());
            settings.lockWrite();
            settings.setModified(true);
            settings.unlockWrite();
            saveServerList();
            changed = true;
        }
        // A tab without a server's settings holds reset values (one day of retention and the like): they
        // never go over what the server keeps.
        if (tabAdvanced_ && tabAdvanced_->modified && tabAdvanced_->model.editable) {
            tabAdvanced_->storeInto(settings);
            changed = true;
        }
        ServerTabClientConnectionView* clientView = tabClientConnection_ ? tabClientConnection_->view() : nullptr;
        if (clientView != nullptr && tabClientConnection_->modified) {
            const TranscodeSettings::Value transcoding{clientView->isTranscodingEnabled(),
                                                       clientView->transcodingBandwidth()};
            const std::string host = server->Host();
            transcodeSettings_.set(host, transcoding);
            transcodeSettings_.save();
            if (vms_common::kova_core::KovaServerInfo* info = serverInfos_->findById(server->UniqueId())) {
                info->transcodeEnabled = transcoding.enabled;
                info->transcodeBandwidth = transcoding.bandwidth;
            }
            server->SetTranscoding(transcoding.enabled, transcoding.bandwidth, 0, false);
            settings.lockWrite();
            settings.setModified(true);
            settings.unlockWrite();
            changed = true;
        }
        if (plavikCountries_ && plavikCountries_->modified) {
            const std::string active = plavikCountries_->model.selectedCountries().join(",");
            settings.lockWrite();
            settings.PlavikAvailableCountries->setText(active);
            settings.setModified(true);
            settings.unlockWrite();
            changed = true;
        }
        if (changed) {
            if (onSettingsSaved) {
                settings.lockRead();
                onSettingsSaved(&settings);
                settings.unlockRead();
            } else {
                serversSkipped("onSettingsSaved");
            }
        }
    }
    clearModified();
}

// ---- server reports

void CtrlServers::settingsReceived(const std::string& uniqueId)
{
    refresh();
    if (!uniqueId.empty() && uniqueId == selectedServerId_) {
        if (onSelectedServerChanged) {
            onSelectedServerChanged();
        } else {
            serversSkipped("onSelectedServerChanged");
        }
    }
}

void CtrlServers::systemStatusReceived(const std::string& xmlText)
{
    vms_common::kova_core::SystemStatusDocument document;
    if (!xmlText.empty()) {
        document.load(xmlText);
    }
    managementConnectionStatus_ = document.statusEventValue("managementconnectionstatus");
    if (tabGeneral_) {
        tabGeneral_->setManagementConnectionStatus(managementConnectionStatus_);
    }
    if (tabServerStatus_) {
        tabServerStatus_->setSystemStatus(document);
    }
    if (clientConnectionStatus_) {
        clientConnectionStatus_->update(&document);
    }
}

void CtrlServers::serverMessageReceived(TKovaServer* server)
{
    if (!isListed(server)) {
        return;
    }
    const TKovaServer::ServerMessage message = server->GetServerMessage();
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (message.value) {
    case 1:
        icon = QMessageBox::Information;
        break;
    case 2:
        icon = QMessageBox::Warning;
        break;
    case 3:
        icon = QMessageBox::Critical;
        break;
    default:
        return;
    }
    const QString text = message.code == 1
                             ? serversTr("The setting changes are lost when the failover server starts the restore "
                                         "procedure.")
                             : serversTr("Unknown server message received.");
    messageBox(icon, serversTr("Server Message"), text, QMessageBox::Ok);
}

void CtrlServers::databaseOptionsReceived(TKovaServer* server)
{
    if (isListed(server) && onDatabaseOptions) {
        onDatabaseOptions(server->GetDatabaseOptions());
    }
}

void CtrlServers::databaseStatusReceived(TKovaServer* server)
{
    if (isListed(server) && onDatabaseStatus) {
        onDatabaseStatus(server->GetDatabaseOptions(), server->GetDatabaseStatus());
    }
}

void CtrlServers::databaseNotificationReceived(TKovaServer* server)
{
    if (isListed(server) && onDatabaseNotification) {
        onDatabaseNotification(server->GetDatabaseNotification());
    }
}

void CtrlServers::requestClusterLists(TKovaServer* server)
{
    std::vector<TKovaServer*> members;
    {
        kova::TReadLocker reader(*servers_->lock);
        TKovaServer* manager = resolver_->findManagementServer(server);
        if (manager == nullptr) {
            return;
        }
        members.push_back(manager);
        for (TKovaServer* managed : resolver_->getManagedServers(manager)) {
            if (managed != nullptr && std::find(members.begin(), members.end(), managed) == members.end()) {
                members.push_back(managed);
            }
        }
    }
    for (TKovaServer* member : members) {
        member->SendStartupRequest(TKovaServer::StartupDeviceList);
        member->SendStartupRequest(TKovaServer::StartupProfileList);
    }
    members.front()->SendStartupRequest(TKovaServer::StartupMacroList);
}

void CtrlServers::signalReceived(std::unique_ptr<vms_common::kova_core_client::SignalViewer> viewer)
{
    if (!viewer) {
        return;
    }
    std::shared_ptr<vms_common::kova_core_client::SignalViewer> shared(std::move(viewer));
    std::weak_ptr<CtrlServers*> alive = alive_;
    auto work = std::make_shared<std::function<void()>>([alive, shared] {
        if (const std::shared_ptr<CtrlServers*> owner = alive.lock()) {
            (*owner)->completeSignal(*shared);
        }
    });
    postObject(kPostRunFunction, work);
}

void CtrlServers::completeSignal(vms_common::kova_core_client::SignalViewer& viewer)
{
    {
        kova::TReadLocker reader(*servers_->lock);
        TKovaServer* server = servers_->FindById(viewer.getServerId());
        if (server == nullptr) {
            // Its server left the list meanwhile.
            return;
        }
        if (viewer.getString("ServerName").empty()) {
            viewer.setString("ServerName", server->GetDescription());
        }
        viewer.serverName = viewer.getString("ServerName");
        if (viewer.getString("DeviceName").empty() && viewer.getDeviceId() > 0) {
            const std::string name = kova::sameText(viewer.getDeviceType(), "IO")
                                         ? server->GetIoDeviceName(viewer.getDeviceId())
                                         : server->GetDeviceName(viewer.getDeviceId());
            viewer.setString("DeviceName", name);
            viewer.deviceName = name;
        }
    }
    if (onSignal) {
        onSignal(&viewer);
    } else {
        serversSkipped("onSignal");
    }
}

void CtrlServers::selectById(const std::string& uniqueId)
{
    int row = -1;
    {
        kova::TReadLocker reader(*servers_->lock);
        for (int index = 0; index < servers_->Count(); ++index) {
            if ((*servers_)[static_cast<size_t>(index)]->UniqueId() == uniqueId) {
                row = index;
                break;
            }
        }
    }
    if (row < 0) {
        selectServer(-1);
        return;
    }
    // The kept id may still be the selected one: the server behind it is new all the same.
    if (selectedServerId_ == uniqueId) {
        selectedServerId_.clear();
    }
    selectServer(row);
}

TKovaServer* CtrlServers::findServerByHost(const std::string& host)
{
    kova::TReadLocker reader(*servers_->lock);
    return resolver_->findServer(host);
}

bool CtrlServers::isListed(const TKovaServer* server)
{
    if (server == nullptr) {
        return false;
    }
    kova::TReadLocker reader(*servers_->lock);
    return servers_->IndexOf(const_cast<TKovaServer*>(server)) >= 0;
}

// ---- IServerCtrl

std::optional<SelectedServerInfo> CtrlServers::selectedServer()
{
    TKovaServer* server = selectedServerObject();
    if (server == nullptr) {
        return std::nullopt;
    }
    SelectedServerInfo info;
    info.host = server->Host();
    info.port = static_cast<uint16_t>(server->OpenApiPort());
    info.flags = server->isMaster.load() ? 2 : 1;
    if (!userServerHost_.empty() && info.host == userServerHost_) {
        info.flags |= 4;
    }
    return info;
}

std::optional<ClusterJoinRequest> CtrlServers::clusterJoinRequest(const std::string& host)
{
    TKovaServer* server = findServerByHost(host);
    if (server == nullptr) {
        return std::nullopt;
    }
    ClusterJoinRequest request;
    request.flag = !server->isMaster.load();
    vms_common::kova_core::TKovaSettings& settings = *server->settings;
    settings.lockRead();
    request.host = settings.ManagementServerAddress->getText();
    request.port = static_cast<uint16_t>(settings.ManagementServerPort->getInteger());
    request.userName = settings.ManagementServerUsername->getText();
    settings.unlockRead();
    return request;
}

bool CtrlServers::joinCluster(const std::string& managementAddress, uint16_t port, const SelectedServerInfo& server,
                              const std::string& userName, const std::string& password)
{
    TKovaServer* found = findServerByHost(server.host);
    if (found == nullptr) {
        return false;
    }
    // The password travels only in the site key set's form, which the servers decipher, in a zero-terminated
    // field; a failure sends nothing rather than the typed password.
    const std::optional<std::string> sealed =
        vms_common::kova_core::encipherForPeerField(password, "CtrlServers::joinCluster");
    if (!sealed || sealed->empty()) {
        Logger::instance().error("CtrlServers::joinCluster: no site key; the join request is not sent");
        return false;
    }
    vms_common::kova_core::TKovaSettings& settings = *found->settings;
    settings.lockWrite();
    settings.ManagementServerAddress->setText(managementAddress);
    settings.ManagementServerPort->setInteger(port);
    settings.ManagementServerUsername->setText(userName);
    settings.ManagementServerPassword->setText(*sealed);
    settings.unlockWrite();
    vms_common::network::TNVPacket packet(kCmdJoinCluster);
    serversAddTextField(packet, 0x110006, managementAddress);
    const uint16_t wirePort = port;
    packet.addField(0x40110005, &wirePort, 2, vms_common::network::NVKind::Field);
    serversAddTextField(packet, 0x110006, userName);
    serversAddTextField(packet, 0x110006, *sealed);
    found->SendPacket(&packet);
    return true;
}

void CtrlServers::leaveCluster(const SelectedServerInfo& server)
{
    if (TKovaServer* found = findServerByHost(server.host)) {
        found->SendCommand(kCmdLeaveCluster);
    }
}

void CtrlServers::setDatabaseOptions(const SelectedServerInfo& server,
                                     const vms_common::database::config::Options& options)
{
    TKovaServer* found = findServerByHost(server.host);
    if (found == nullptr) {
        return;
    }
    vms_common::network::TNVPacket packet(vms_common::database::config::kCmdOptions);
    vms_common::marshalling::nvpacket::Serializer writer(packet);
    vms_common::database::config::Options copy = options;
    copy.accept(writer);
    found->SendPacket(&packet);
}

vms_common::database::config::Options CtrlServers::databaseOptions(const std::string& host)
{
    TKovaServer* found = findServerByHost(host);
    return found != nullptr ? found->GetDatabaseOptions() : vms_common::database::config::Options();
}

bool CtrlServers::isDatabaseConnected(const std::string& host)
{
    TKovaServer* found = findServerByHost(host);
    return found != nullptr && found->GetDatabaseStatus();
}
