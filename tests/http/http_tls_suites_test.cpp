// The HTTPS and wss clients offer only forward-secret suites with authenticated encryption: against
// openssl s_server offering one suite (an RSA certificate, so that static RSA and CBC suites can be served),
// the handshake fails for each suite without forward secrecy or with CBC, and succeeds for the ECDHE AEAD
// suites and TLS 1.3.
#include "common/http/client/http_curl_client.h"
#include "common/http/websocket/websocket_client.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/test_certificates.h"
#include "tests/peers/tls_suite_cases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::test::ScopedEnv;
using vms_common::websocket::ConnectionState;
using vms_common::websocket::Error;

class HttpTlsSuites_peer : public ::testing::TestWithParam<vexor::test::TlsSuiteCase> {
protected:
    void SetUp() override
    {
        if (vexor::test::findProgram("openssl").empty()) {
            if (vexor::test::runningInCi()) {
                FAIL() << "openssl is needed";
            }
            GTEST_SKIP() << "openssl not installed";
        }
        vexor::test::ServerCertificateOptions options;
        options.rsa = true;
        ASSERT_TRUE(vexor::test::writeTestCertificates(dir_.path(), options));
        trust_ = std::make_unique<ScopedEnv>("SSL_CERT_FILE", dir_.file("ca.pem").c_str());
        server_ = std::make_unique<vexor::test::OpenSslServer>(dir_.file("server.pem"), dir_.file("server.key"),
                                                               GetParam().peerOptions);
        ASSERT_TRUE(server_->ok());
    }

    vexor::test::TempDir dir_;
    std::unique_ptr<ScopedEnv> trust_;
    std::unique_ptr<vexor::test::OpenSslServer> server_;
};

TEST_P(HttpTlsSuites_peer, TheCurlClientTakesOnlyForwardSecretAeadSuites)
{
    vms_common::http::client::CurlClient client;
    vms_common::http::client::Request request("https://127.0.0.1:" + std::to_string(server_->port()) + "/");
    vms_common::http::client::Response response;
    EXPECT_EQ(client.execute(request, response), GetParam().accepted ? 0 : -1);
    EXPECT_EQ(response.status, GetParam().accepted ? 200 : 0);
}

// Notes the connection's states; the handshake's outcome is in the log.
class SuitesWsHandler : public vms_common::websocket::IClientHandler {
public:
    void connectionStateChanged(const ConnectionState& state) override
    {
        if (state == ConnectionState::Disconnected) {
            std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
            changed_.notify_all();
        }
    }
    void receiveTextMessage(const std::string&) override {}
    void receiveBinaryMessage(const uint8_t*, std::size_t) override {}
    void error(const Error&) override {}
    int logLevel() const override { return 0; }

    bool waitForEnd()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, 20s, [this] { return ended_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
};

// s_server answers the upgrade with a web page, so every connection ends; a refused suite ends it in the
// handshake.
TEST_P(HttpTlsSuites_peer, TheWebsocketClientTakesOnlyForwardSecretAeadSuites)
{
    vexor::test::ScopedLogCapture log;
    SuitesWsHandler handler;
    {
        vms_common::websocket::Client client(handler);
        client.open("wss://127.0.0.1:" + std::to_string(server_->port()) + "/", "", "", "", 5s);
        ASSERT_TRUE(handler.waitForEnd());
    }
    EXPECT_EQ(log->contains("normalDebug", "SSLSession::on_ssl_handshake() ERROR on_ssl_handshake: "),
              !GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(Suites, HttpTlsSuites_peer, ::testing::ValuesIn(vexor::test::tlsSuiteCases(true)),
                         vexor::test::tlsSuiteCaseName);

}  // namespace
