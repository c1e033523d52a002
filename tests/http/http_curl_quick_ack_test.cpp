// CurlClient against a server that sends its TLS 1.3 session tickets after the handshake, while the request
// is already on its way: once the tickets are read, the kernel acknowledges what arrives at once, so that a
// server or front that leaves Nagle's algorithm on does not hold the answer until an acknowledgement held
// back for the client's next request comes (40 ms and more; the password login of every recording server).
#include "common/http/client/http_curl_client.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/network/connection_test_support.h"
#include "tests/network/server_test_support.h"
#include "tests/network/ticket_tls_peer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using namespace vms_common::http::client;
using vexor::test::TicketTlsPeer;

TEST(CurlClientQuickAck_peer, TheClientAcknowledgesTheTicketsAtOnceOverTls)
{
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    vexor::test::TempDir folder;
    ASSERT_TRUE(vexor::test::makeTestCertificates(openssl, folder.path(), "IP:127.0.0.1,DNS:localhost"));
    vexor::test::ScopedEnv trust("SSL_CERT_FILE", folder.file("ca.pem").c_str());
    TicketTlsPeer peer(folder.file("server.pem"), folder.file("server.key"), TicketTlsPeer::HeldHttpAnswer);

    // A client that keeps its connection, so that its socket is still there to look at.
    CurlClient client(true);
    Request request("https://127.0.0.1:" + std::to_string(peer.port()) + "/authentication/v1/basic");
    request.method = Request::Post;
    request.setContentType("application/json");
    request.setBody(R"({"username":"demo","password":"demo"})");
    Response response;
    int result = -1;
    std::thread transfer([&] { result = client.execute(request, response); });

    // The request went right after the handshake's last read: without being asked, the kernel holds the
    // acknowledgements back from then on (until its timer fires, 40 ms or more later). The answer is held
    // while the client waits for it, with the tickets read: its socket must be acknowledging at once by then
    // (an answer read together with the tickets would leave nothing to acknowledge, and no mode to look at).
    const bool requestRead = peer.waitRequestRead(10s);
    const int fd = requestRead ? vexor::test::localSocketOfPort(peer.clientPort()) : -1;
    const bool atOnce = fd >= 0 && vexor::test::pollUntil([&] { return vexor::test::acknowledgesAtOnce(fd); }, 10s);
    peer.releaseAnswer();
    transfer.join();
    ASSERT_TRUE(requestRead);
    ASSERT_GE(fd, 0) << "the client's socket is not among this process's";
    EXPECT_TRUE(atOnce);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(std::string(response.body.begin(), response.body.end()), TicketTlsPeer::kAnswerBody);
    EXPECT_TRUE(peer.waitServed(10s));
}

}  // namespace
