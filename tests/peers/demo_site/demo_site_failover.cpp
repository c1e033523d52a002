#include "tests/peers/demo_site/demo_site_failover.h"

#include "tests/peers/demo_site/demo_site.h"
#include "tests/peers/demo_site/demo_site_clock.h"
#include "tests/peers/demo_site/demo_site_settings.h"
#include "tests/peers/demo_site/demo_site_texts.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_search.h"
#include "tests/peers/recording_server_link.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vexor::demo {

namespace {

using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerLink;

constexpr uint32_t kFailoverSettingsRequest = 0x400300E0;
constexpr uint32_t kFailoverSystemStatusRequest = 0x40110131;
constexpr uint32_t kFailoverSystemStatus = 0x40110132;
// The records' ids, as the failover server names its one options and its one timeouts record.
constexpr const char* kFailoverOptionsId = "10ca085735ee418d952fe4b2572e3a43";
constexpr const char* kFailoverTimeoutsId = "691ff20d3b6d4f61b4906e5f028c669e";

}  // namespace

DemoFailover::DemoFailover(NvRecordingServer& server, int64_t firstFrame)
    : link_(std::make_unique<RecordingServerLink>(server)),
      search_(std::make_unique<vexor::test::RecordingSearch>(server, std::stoull(kDemoFailoverServerId)))
{
    RecordingServerLink::State& state = link_->state;
    state.version = kDemoVersion;
    state.uniqueId = kDemoFailoverServerId;
    state.description = kDemoFailoverDescription;
    state.managementAddress = kDemoUserServerHost;
    state.profiles = {{kDemoAlwaysProfile, "Always", true, kDemoAlwaysColour}};
    state.activeProfile = kDemoAlwaysProfile;
    link_->answerStartupRequests();
    // Its database is up too: the settings request is answered with its state after the settings.
    server.on(kFailoverSettingsRequest,
              {{RecordingServerLink::serverSettingsReply(state),
                RecordingServerLink::intercomListReply(state.intercoms), vexor::test::demoDatabaseStatusReply(true)}});
    server.respond(kFailoverSystemStatusRequest, [firstFrame](const NvRecordingServer::ReceivedPacket&) {
        vms_common::network::TNVPacket reply(kFailoverSystemStatus);
        RecordingServerLink::addText(reply, vms_common::network::kNVTextFieldId,
                                     demoSystemStatusText(kDemoFailoverServerId, demoDayCountOfFrame(firstFrame),
                                                          demoDayCountOfFrame(demoFrameNow()), {}));
        return std::vector<NvRecordingServer::Answer>{
            {NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(reply)}};
    });
}

DemoFailover::~DemoFailover() = default;

std::string DemoFailover::serverListEntry(uint16_t commandPort, uint16_t streamPort)
{
    return demoServerListText(kDemoUserServerHost, kDemoFailoverServerId, kDemoFailoverDescription, commandPort,
                              streamPort);
}

std::string demoFailoverSeed(const std::string& userManagementSeed, const std::string& monitoredHost,
                             uint16_t monitoredPort)
{
    nlohmann::json seed = nlohmann::json::parse(userManagementSeed, nullptr, false);
    if (!seed.is_object()) {
        return std::string();
    }
    nlohmann::json& collections = seed["collections"];
    // The site's recording server; the failover server logs in to it as the administrator.
    collections[kDemoFailoverServers] = {
        {"type", "monitoredserver"},
        {"items",
         {{{"id", "monitored-" + std::string(kDemoServerId)},
           {"host", monitoredHost},
           {"port", monitoredPort},
           {"username", kDemoAdministrator},
           {"password", kDemoAdministratorPassword},
           {"isMaster", true},
           {"clusterName", "vexor"},
           {"httpPort", 443},
           {"statusCode", 0},
           {"autoTakeover", true},
           {"autoRestore", false},
           {"databaseConnection", {{"host", ""}, {"port", 5432}, {"username", ""}, {"password", ""}}}}}}};
    // This workstation, whose client the failover server points to the server that took over.
    collections[kDemoFailoverClients] = {{"type", "failoverclient"},
                                         {"items",
                                          {{{"id", "client-workstation"},
                                            {"host", "workstation-1"},
                                            {"port", 51413},
                                            {"username", kDemoAdministrator},
                                            {"password", kDemoAdministratorPassword},
                                            {"clusterName", "vexor"}}}}};
    collections[kDemoFailoverOptions] = {
        {"type", "options"},
        {"items",
         {{{"id", kFailoverOptionsId},
           {"backupDirectory", "/var/lib/vexor/failover/backup"},
           {"storePath", "/var/lib/vexor/failover/store"},
           {"serverCommunicationAddress", kDemoUserServerHost},
           {"serverCommunicationPort", 51410},
           {"clientCommunicationAddress", kDemoUserServerHost},
           {"clientCommunicationPort", 51413},
           {"federationAddress", ""},
           {"federationPort", 51410},
           {"federationClusterName", ""},
           {"dailyBackup", true},
           {"dailyBackupTime", "1899-12-30 02:00:00"},
           {"databaseConnection", {{"host", ""}, {"port", 5432}, {"username", ""}, {"password", ""}}}}}}};
    collections[kDemoFailoverTimeouts] = {{"type", "timeouts"},
                                          {"items",
                                           {{{"id", kFailoverTimeoutsId},
                                             {"connected", 5},
                                             {"started", 5},
                                             {"keepalive", 30},
                                             {"normalShutdown", 15},
                                             {"abnormalShutdown", 5}}}}};
    return seed.dump();
}

}  // namespace vexor::demo
