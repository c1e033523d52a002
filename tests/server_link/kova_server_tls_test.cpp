// A session over TLS: the stand-in behind socat's TLS listeners on its command and stream ports, with a
// throw-away certificate authority trusted through SSL_CERT_FILE. Verification stays on.
#include <gtest/gtest.h>

#include "common/link_records/messages/server_message_handler.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/server_ptr_message_handler.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/network/connection_test_support.h"
#include "tests/server_link/client_test_support.h"

namespace {

using namespace vexor::test;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::TKovaServer;

// socat's TLS listener in front of one port of the stand-in.
struct TlsFront {
    TlsFront(const std::string& socat, const std::string& folder, uint16_t target) : port(freeLoopbackPort())
    {
        const std::string listen = "OPENSSL-LISTEN:" + std::to_string(port) +
                                   ",bind=127.0.0.1,reuseaddr,fork,verify=0,cert=" + folder +
                                   "/server.pem,key=" + folder + "/server.key";
        proxy = std::make_unique<ScopedProgram>(
            socat, std::vector<std::string>{"-lf", "/dev/null", listen, "TCP:127.0.0.1:" + std::to_string(target)});
        listening = proxy->started() && waitForListening(port, 5s);
    }
    uint16_t port;
    std::unique_ptr<ScopedProgram> proxy;
    bool listening = false;
};

TEST(SessionTls_peer, LogsInListsDevicesAndReceivesPicturesOverTls)
{
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    VEXOR_REQUIRE_PROGRAM(socat, "socat");
    TempDir certificates;
    ASSERT_TRUE(makeTestCertificates(openssl, certificates.path(), "IP:127.0.0.1,DNS:localhost"));
    ScopedEnv trust("SSL_CERT_FILE", (certificates.path() + "/ca.pem").c_str());
    PostRecorder posts;
    NvRecordingServer server(linkServerOptions());
    RecordingServerLink link(server);
    link.state.cameras = RecordingServerLink::makeCameras(20);
    link.answerStartupRequests();
    TlsFront command(socat, certificates.path(), server.commandPort());
    TlsFront stream(socat, certificates.path(), server.streamPort());
    ASSERT_TRUE(command.listening && stream.listening);

    vms_common::kova_core_client::ClientServerMessageHandler fanOut;
    auto handler = std::make_shared<RecordingIdHandler>();
    auto subscription = fanOut.subscribe(handler);
    auto session = makeLinkSession(server, true);
    session->SetPorts(command.port, stream.port);
    session->AddMessageHandler(std::make_unique<vms_common::kova_core_client::ServerPtr2IdMessageHandler>(&fanOut));
    ASSERT_TRUE(loginLinkSession(*session));
    EXPECT_EQ(server.received().front().command, 0x40030126u);
    session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
    session->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);
    ASSERT_TRUE(posts.waitFor(3));
    EXPECT_EQ(session->Lists().devices->count(), 20);
    // The stream connection registers once the login is done; then pictures flow.
    ASSERT_TRUE(server.waitForPacket(0x20020001, 5s));
    server.pushEvery(NvRecordingServer::Channel::Stream, RecordingServerLink::pictureMessage(0x400D012D, 4096),
                     std::chrono::milliseconds(20), 50);
    ASSERT_TRUE(handler->waitFor("image", 1, 10s));
    EXPECT_EQ(handler->calls("image").front().serverId, 4242u);
    session->Connection().Stop();
}

}  // namespace
