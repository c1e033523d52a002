// The NVPacket TLS client against a server that sends its session tickets after the handshake: once the
// client has read, the kernel acknowledges what arrives at once, so that a server or TLS front that leaves
// Nagle's algorithm on does not hold its next message (the greeting after the tickets, the next picture)
// until an acknowledgement held back for an answer of the client's comes (40 ms and more).
#include "common/network/sockets/socket_ssl_client.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/network/connection_test_support.h"
#include "tests/network/ticket_tls_peer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace std::chrono_literals;
using vexor::test::TicketTlsPeer;

class TlsQuickAck_peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
        ASSERT_TRUE(vexor::test::makeTestCertificates(openssl, folder_.path(), "IP:127.0.0.1,DNS:localhost"));
    }
    vexor::test::TempDir folder_;
};

TEST_F(TlsQuickAck_peer, TheClientAcknowledgesAtOnceAfterReadingTheGreeting)
{
    vexor::test::ScopedEnv trust("SSL_CERT_FILE", folder_.file("ca.pem").c_str());
    TicketTlsPeer peer(folder_.file("server.pem"), folder_.file("server.key"), TicketTlsPeer::Greeting);
    vms_common::network::TRyxSslClient client;
    client.setHost("127.0.0.1");
    client.setPort(peer.port());
    client.connect();
    ASSERT_TRUE(client.isConnected());

    std::string greeting;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (greeting.size() < std::strlen(TicketTlsPeer::kGreeting) && std::chrono::steady_clock::now() < deadline) {
        char buffer[256];
        const int count = client.receive(buffer, sizeof(buffer));
        ASSERT_GE(count, 0) << "the connection failed";
        greeting.append(buffer, static_cast<size_t>(count));
    }
    EXPECT_EQ(greeting, TicketTlsPeer::kGreeting);
    ASSERT_TRUE(peer.waitServed(10s));

    // The client wrote its Finished right after reading the server's handshake: without being asked, the
    // kernel holds its acknowledgements back from then on (until its timer fires, 40 ms or more later).
    const int fd = vexor::test::localSocketOfPort(peer.clientPort());
    ASSERT_GE(fd, 0) << "the client's socket is not among this process's";
    EXPECT_TRUE(vexor::test::acknowledgesAtOnce(fd));
    client.close();
}

}  // namespace
