// The demonstration site's failover server, on the user server's host as in an installation where the
// failover server runs beside the management server:
// - its REST API under "/failover/v1/" with its notification websocket, played by the failover stand-in
//   (tests/peers/failover/failover_standin.py), which is the site's authentication service as well: the site
//   starts that program in place of the plain one, with the seed of demoFailoverSeed;
// - the recording server of that host, "Failover server" (id 7301, no cameras of its own), the second entry
//   of the server list: a client offers the setup mode's Failover tab while the chosen recording server is on
//   the user server's host. A client reaches every recording server on its own command port, so the user
//   server answers as this recording server on the connections that are no user-server link: the start-up
//   requests, the system status and the searches (which find nothing: a search of every server waits for
//   each one's end); its stream port is the user server's.
// The failover server monitors the site's recording server (127.0.0.2), lists a workstation as its failover
// client and holds its options and timeouts; what a client writes there stays for the site's life.
//
//   DemoFailover failover(userServer, firstFrame);
//   serverList += failover.serverListEntry(commandPort, streamPort);   // the stream port's front
//   seed = demoFailoverSeed(demoUserManagementSeed(kDemoServerId), kDemoRecorderHost, recorderCommandPort);
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vexor::test {
class NvRecordingServer;
class RecordingSearch;
class RecordingServerLink;
}  // namespace vexor::test

namespace vexor::demo {

// The user server's id, which its greeting gives.
constexpr const char* kDemoFailoverServerId = "7301";
constexpr const char* kDemoFailoverDescription = "Failover server";
// The failover server's ports under VEXOR_BYPASS_HTTP_PROXY=true (443 for both otherwise).
constexpr uint16_t kDemoFailoverBypassHttpsPort = 30000;
constexpr uint16_t kDemoFailoverBypassWebsocketPort = 30001;
// The paths of its collections.
constexpr const char* kDemoFailoverServers = "/failover/v1/monitoredservers";
constexpr const char* kDemoFailoverClients = "/failover/v1/failoverclients";
constexpr const char* kDemoFailoverOptions = "/failover/v1/options";
constexpr const char* kDemoFailoverTimeouts = "/failover/v1/timeouts";

class DemoFailover {
public:
    // Answers on the server (the user server, not owned, which outlives this object) as the recording server
    // of the failover host; firstFrame is the site's first recorded picture (its system status counts from
    // there).
    DemoFailover(vexor::test::NvRecordingServer& server, int64_t firstFrame);
    ~DemoFailover();
    DemoFailover(const DemoFailover&) = delete;
    DemoFailover& operator=(const DemoFailover&) = delete;

    // Its entry of the server list, reached at the user server's host on those ports.
    static std::string serverListEntry(uint16_t commandPort, uint16_t streamPort);

private:
    std::unique_ptr<vexor::test::RecordingServerLink> link_;
    // Its searches, which find nothing: it records no camera of its own.
    std::unique_ptr<vexor::test::RecordingSearch> search_;
};

// The seed of the failover stand-in: the user management's seed (a JSON text with its "collections") with
// the failover server's collections added, its monitored server the recording server at that host and
// command port. Empty when the seed given is no JSON object.
std::string demoFailoverSeed(const std::string& userManagementSeed, const std::string& monitoredHost,
                             uint16_t monitoredPort);

}  // namespace vexor::demo
