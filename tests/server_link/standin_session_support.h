// A recording-server stand-in with a session logged in to it that knows its server id (the settings
// reply) and its one camera, device 5: the start of the tests that need a connected server by id.
#pragma once

#include <memory>
#include <string>

#include "common/server_link/server/kova_server_commands.h"
#include "tests/server_link/client_test_support.h"

namespace vexor::test {

struct StandInSession {
    explicit StandInSession(const std::string& uniqueId)
    {
        link.state.uniqueId = uniqueId;
        link.state.managementAddress = "127.0.0.1";
        link.state.cameras = {{5, "Gate", "10.0.0.5", false}};
        link.answerStartupRequests();
        session = makeLinkSession(server);
    }
    // Logs in and asks for the settings and devices; true once the posts show the settings arrived
    // (`settingsPosts` posts of code 3 seen in all, one per session started so far).
    bool start(PostRecorder& posts, size_t settingsPosts)
    {
        if (!loginLinkSession(*session)) {
            return false;
        }
        session->Commands().SendStartupRequest(vms_common::kova_core_client::KovaServerCommands::StartupServerSettings);
        session->Commands().SendStartupRequest(vms_common::kova_core_client::KovaServerCommands::StartupDeviceList);
        return posts.waitFor(3, settingsPosts);
    }

    NvRecordingServer server{linkServerOptions()};
    RecordingServerLink link{server};
    std::unique_ptr<vms_common::kova_core_client::TKovaServer> session;
};

}  // namespace vexor::test
