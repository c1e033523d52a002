#include "client/admin/servers/selected_server_settings.h"

#include "client/admin/servers/details/ctrl_servers_shared.h"
#include "client/admin/servers/server_page_tabs.h"
#include "client/admin/servers/server_session_list.h"
#include "client/admin/servers/tabs/ctrl_plavik_countries.h"
#include "client/admin/servers/tabs/ctrl_server_tab_advanced.h"
#include "client/admin/servers/tabs/ctrl_server_tab_client_connection.h"
#include "client/admin/servers/tabs/ctrl_server_tab_general.h"
#include "client/admin/servers/tabs/server_tab_client_connection_view.h"
#include "client/admin/servers/tabs/server_tab_general_view.h"
#include "client/admin/servers/transcode_settings.h"
#include "common/base/strings/string_list.h"
#include "common/marshalling/nvpacket/marshalling_nv_visitors.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/model/server/kova_settings.h"
#include "common/model/server/server_info_list.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/logger/logger.h"

#include <utility>

namespace {

using vms_common::kova_core_client::TKovaServer;
using vms_common::logger::Logger;

// A text field of a cluster command: the text and its terminating zero.
void serversAddTextField(vms_common::network::TNVPacket& packet, uint32_t field, const std::string& text)
{
    packet.addField(field, text.c_str(), static_cast<int32_t>(text.size() + 1), vms_common::network::NVKind::Field);
}

using ctrl_servers_details::serversSkipped;

}  // namespace

SelectedServerSettings::SelectedServerSettings(Context context, Steps steps)
    : context_(context), steps_(std::move(steps))
{
}

bool SelectedServerSettings::save(vms_common::kova_core_client::TKovaServer* server)
{
    if (server == nullptr) {
        return true;
    }
    vms_common::kova_core::TKovaSettings& settings = *server->Lists().settings;
    // The client's own transcoding of the server is this computer's: it is kept whatever the server takes.
    CtrlServerTabClientConnection* clientConnection = context_.tabs.clientConnection();
    ServerTabClientConnectionView* clientView = clientConnection != nullptr ? clientConnection->view() : nullptr;
    const bool transcodingChanged = clientView != nullptr && clientConnection->modified;
    if (transcodingChanged) {
        const TranscodeSettings::Value transcoding{clientView->isTranscodingEnabled(),
                                                   clientView->transcodingBandwidth()};
        const std::string host = server->Host();
        context_.transcodeSettings.set(host, transcoding);
        context_.transcodeSettings.save();
        if (vms_common::kova_core::KovaServerInfo* info = context_.infos.findById(server->UniqueId())) {
            info->transcodeEnabled = transcoding.enabled;
            info->transcodeBandwidth = transcoding.bandwidth;
        }
        server->Commands().SetTranscoding(transcoding.enabled, transcoding.bandwidth, 0, false);
    }

    // The server's settings change only once the server was sent them: the tabs' edits go into a copy first.
    settings.lockRead();
    vms_common::kova_core::TKovaSettings edited(settings);
    settings.unlockRead();
    // Any edit sends the settings, the client's transcoding too, so that the server hears of every save.
    bool serverChanged = transcodingChanged;
    CtrlServerTabGeneral* general = context_.tabs.general();
    ServerTabGeneralView* generalView = general != nullptr ? general->view() : nullptr;
    const bool generalChanged = generalView != nullptr && general->modified;
    if (generalChanged) {
        edited.setDescription(generalView->description());
        edited.ManagementServerAddress->setText(generalView->managementServerAddress());
        serverChanged = true;
    }
    // A tab without a server's settings holds reset values (one day of retention and the like): they never go
    // over what the server keeps.
    CtrlServerTabAdvanced* advanced = context_.tabs.advanced();
    if (advanced != nullptr && advanced->modified && advanced->model.editable) {
        advanced->storeInto(edited);
        serverChanged = true;
    }
    CtrlPlavikAvailableCountries* countries = context_.tabs.plavikCountries();
    if (countries != nullptr && countries->modified) {
        edited.PlavikAvailableCountries->setText(countries->model.selectedCountries().join(","));
        serverChanged = true;
    }
    if (!serverChanged) {
        return true;
    }
    if (!context_.onSettingsSaved) {
        serversSkipped("onSettingsSaved");
        return false;
    }
    edited.lockRead();
    const bool sent = context_.onSettingsSaved(&edited);
    edited.unlockRead();
    if (!sent) {
        Logger::instance().warningf("CtrlServers: the settings of %s were not sent; the tabs keep their edits",
                                    server->Host().c_str());
        return false;
    }
    settings.assign(edited);
    settings.lockWrite();
    settings.setModified(true);
    settings.unlockWrite();
    if (generalChanged) {
        // The description and the management address are part of the stored list too.
        server->SetDescription(generalView->description());
        server->SetManagementServerAddress(generalView->managementServerAddress());
        steps_.saveServerList();
    }
    return true;
}

// ---- IServerCtrl

std::optional<SelectedServerInfo> SelectedServerSettings::selectedServer()
{
    return describe(steps_.selected());
}

void SelectedServerSettings::saveSettings()
{
    if (!save(steps_.selected())) {
        // Not sent: the tabs keep their edits and the page stays modified, which the settings bar tells.
        return;
    }
    steps_.saved();
}

std::optional<SelectedServerInfo> SelectedServerSettings::describe(const TKovaServer* server) const
{
    if (server == nullptr) {
        return std::nullopt;
    }
    SelectedServerInfo info;
    info.host = server->Host();
    info.port = static_cast<uint16_t>(server->OpenApiPort());
    info.flags = server->isMaster.load() ? 2 : 1;
    if (!context_.sessions.userServerHost().empty() && info.host == context_.sessions.userServerHost()) {
        info.flags |= 4;
    }
    return info;
}

std::optional<ClusterJoinRequest> SelectedServerSettings::clusterJoinRequest(const std::string& host)
{
    TKovaServer* server = context_.sessions.findServerByHost(host);
    if (server == nullptr) {
        return std::nullopt;
    }
    ClusterJoinRequest request;
    request.flag = !server->isMaster.load();
    vms_common::kova_core::TKovaSettings& settings = *server->Lists().settings;
    settings.lockRead();
    request.host = settings.ManagementServerAddress->getText();
    request.port = static_cast<uint16_t>(settings.ManagementServerPort->getInteger());
    request.userName = settings.ManagementServerUsername->getText();
    settings.unlockRead();
    return request;
}

bool SelectedServerSettings::joinCluster(const std::string& managementAddress, uint16_t port,
                                         const SelectedServerInfo& server, const std::string& userName,
                                         const std::string& password)
{
    TKovaServer* found = context_.sessions.findServerByHost(server.host);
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
    vms_common::kova_core::TKovaSettings& settings = *found->Lists().settings;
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
    found->Connection().SendPacket(&packet);
    return true;
}

void SelectedServerSettings::leaveCluster(const SelectedServerInfo& server)
{
    if (TKovaServer* found = context_.sessions.findServerByHost(server.host)) {
        found->Commands().SendCommand(kCmdLeaveCluster);
    }
}

void SelectedServerSettings::setDatabaseOptions(const SelectedServerInfo& server,
                                                const vms_common::database::config::Options& options)
{
    TKovaServer* found = context_.sessions.findServerByHost(server.host);
    if (found == nullptr) {
        return;
    }
    vms_common::network::TNVPacket packet(vms_common::database::config::kCmdOptions);
    vms_common::marshalling::nvpacket::Serializer writer(packet);
    vms_common::database::config::Options copy = options;
    copy.accept(writer);
    found->Connection().SendPacket(&packet);
}

vms_common::database::config::Options SelectedServerSettings::databaseOptions(const std::string& host)
{
    TKovaServer* found = context_.sessions.findServerByHost(host);
    return found != nullptr ? found->Lists().GetDatabaseOptions() : vms_common::database::config::Options();
}

bool SelectedServerSettings::isDatabaseConnected(const std::string& host)
{
    TKovaServer* found = context_.sessions.findServerByHost(host);
    return found != nullptr && found->Lists().GetDatabaseStatus();
}
