// The NVPacket TLS client, the NVPacket listening server and the embedded HTTP server take only forward-secret
// suites with authenticated encryption. The client against openssl s_server offering one suite, the servers
// against openssl s_client offering one (an RSA certificate on both sides, so that static RSA and CBC suites
// could be served): each suite without forward secrecy or with CBC fails the handshake, the ECDHE AEAD suites
// (and TLS 1.3 for the client) pass.
#include "common/network/http_server/http_server.h"
#include "common/network/server/server_nvpacket_server.h"
#include "common/network/server/server_ssl_context.h"
#include "common/network/sockets/socket_ssl_client.h"
#include "common/system/asio/asio_thread_pool.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/network/server_test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/test_certificates.h"
#include "tests/peers/tls_suite_cases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::test::ScopedEnv;

// A request handler that answers nothing: the tests look only at the handshake.
class SuitesRequestHandler : public vms_common::http::server::IRequestHandler {
public:
    void handleRequest(const vms_common::uri::Request&, vms_common::http::server::ResponseHandle&) override {}
    uint64_t bodyLimit() override { return 0; }
    std::ostream& errorStream() override { return errors; }

    std::ostringstream errors;
};

class NetworkTlsClientSuites_peer : public ::testing::TestWithParam<vexor::test::TlsSuiteCase> {
protected:
    void SetUp() override
    {
        openssl_ = vexor::test::findProgram("openssl");
        if (openssl_.empty()) {
            if (vexor::test::runningInCi()) {
                FAIL() << "openssl is needed";
            }
            GTEST_SKIP() << "openssl not installed";
        }
        vexor::test::ServerCertificateOptions options;
        options.rsa = true;
        ASSERT_TRUE(vexor::test::writeTestCertificates(dir_.path(), options));
        vexor::test::writeFile(dir_.file("fullchain.crt"), vexor::test::readFile(dir_.file("server.pem")) +
                                                               vexor::test::readFile(dir_.file("ca.pem")));
        vexor::test::writeFile(dir_.file("private.key"), vexor::test::readFile(dir_.file("server.key")));
    }

    // Whether s_client with the case's suite completes a handshake with the server on port.
    bool clientHandshakes(uint16_t port)
    {
        std::vector<std::string> arguments{"s_client", "-connect",          "127.0.0.1:" + std::to_string(port),
                                           "-CAfile",  dir_.file("ca.pem"), "-verify_return_error"};
        arguments.insert(arguments.end(), GetParam().peerOptions.begin(), GetParam().peerOptions.end());
        vexor::test::FedProgram client(openssl_, arguments, "/dev/null", dir_.file("client.out"));
        EXPECT_TRUE(client.started());
        const std::optional<int> status = client.wait(20s);
        EXPECT_TRUE(status.has_value()) << "s_client did not end";
        return status.has_value() && *status == 0;
    }

    std::string openssl_;
    vexor::test::TempDir dir_;
};

class NetworkTlsServerSuites_peer : public NetworkTlsClientSuites_peer {};

TEST_P(NetworkTlsClientSuites_peer, TheNvPacketClientTakesOnlyForwardSecretAeadSuites)
{
    const ScopedEnv trust("SSL_CERT_FILE", dir_.file("ca.pem").c_str());
    vexor::test::OpenSslServer server(dir_.file("server.pem"), dir_.file("server.key"), GetParam().peerOptions);
    ASSERT_TRUE(server.ok());
    vms_common::network::TRyxSslClient client;
    client.setHost("127.0.0.1");
    client.setPort(server.port());
    client.setConnectTimeout(10000);
    client.connect();
    EXPECT_EQ(client.isConnected(), GetParam().accepted);
    client.close();
}

TEST_P(NetworkTlsServerSuites_peer, TheNvPacketServerTakesOnlyForwardSecretAeadSuites)
{
    const uint16_t port = vexor::test::freeLoopbackPort();
    vms_common::network::TKovaTcpServer server(port, 2);
    ASSERT_TRUE(server.Init(dir_.path() + "/", ""));
    ASSERT_TRUE(vexor::test::waitForListening(port, 5s));
    EXPECT_EQ(clientHandshakes(port), GetParam().accepted) << vexor::test::readFile(dir_.file("client.out"));
    server.Stop();
}

TEST_P(NetworkTlsServerSuites_peer, TheHttpServerTakesOnlyForwardSecretAeadSuites)
{
    vms_common::core::AsioThreadPool pool(2, "HTTP suites");
    SuitesRequestHandler handler;
    const uint16_t port = vexor::test::freeLoopbackPort();
    vms_common::http::server::Server server(pool.ioContext().get_executor(), handler,
                                            {dir_.file("fullchain.crt"), dir_.file("private.key"), true});
    EXPECT_TRUE(handler.errors.str().empty()) << handler.errors.str();
    server.listen("127.0.0.1", port, "");
    ASSERT_TRUE(vexor::test::waitForListening(port, 5s));
    EXPECT_EQ(clientHandshakes(port), GetParam().accepted) << vexor::test::readFile(dir_.file("client.out"));
    server.stop();
}

// The servers speak TLS 1.2 only (their peers' protocol); the client also TLS 1.3.
INSTANTIATE_TEST_SUITE_P(Suites, NetworkTlsClientSuites_peer, ::testing::ValuesIn(vexor::test::tlsSuiteCases(true)),
                         vexor::test::tlsSuiteCaseName);
INSTANTIATE_TEST_SUITE_P(Suites, NetworkTlsServerSuites_peer, ::testing::ValuesIn(vexor::test::tlsSuiteCases(false)),
                         vexor::test::tlsSuiteCaseName);

}  // namespace
