// The user server's two REST checks at the fixed HTTPS port: the stand-in and the checks run in a network
// namespace of their own, the stand-in speaking TLS with a certificate of a throw-away authority.
#include <gtest/gtest.h>

#include "common/server_link/userserver/user_server_connection.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/netns_runner.h"

namespace {

using namespace std::chrono_literals;
using vexor::test::HttpStandin;
using vexor::test::ScopedEnv;
using vms_common::kova_core_client::TCtrlUserServerConnection;

TEST(UserServerChecks_peer_netns, InfoStatusAndProvidersAtPort443)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    vexor::test::TempDir dir;
    ASSERT_TRUE(vexor::test::makeTestCertificates(dir.path(), "IP:127.0.0.1,DNS:localhost"));
    const auto run = vexor::test::runInNetworkNamespace(
        [&]() -> std::string {
            ScopedEnv trust("SSL_CERT_FILE", dir.file("ca.pem").c_str());
            ScopedEnv tls("VEXOR_DISABLE_TLS", nullptr);
            ScopedEnv proxy("VEXOR_BYPASS_HTTP_PROXY", nullptr);
            std::string report;
            TCtrlUserServerConnection link;
            vms_common::network::tls::CertificateFault certificate{};
            report +=
                std::string("none ") + (link.isUserServerAvailable("127.0.0.1", certificate) ? "up" : "down") + ";";
            HttpStandin::Options options;
            options.port = 443;
            options.certificate = dir.file("server.pem");
            options.key = dir.file("server.key");
            HttpStandin standin(options);
            if (!standin.ok()) {
                return "stand-in did not start";
            }
            for (int status : {200, 404, 401, 502}) {
                standin.script("/usermanagement/v1/info", status, "{}");
                report += std::to_string(status) +
                          (link.isUserServerAvailable("127.0.0.1", certificate) ? " up" : " down") + ";";
            }
            const auto provider = [&](int status, const std::string& body) {
                standin.script("/usermanagement/v1/providers", status, body);
                const auto found = link.identityProvider("127.0.0.1");
                return found.clientId + " " + found.tokenUri + ";";
            };
            report += provider(200, R"({"count":1,"items":[{"clientId":"idp-client","tokenUri":"https://idp/t"}]})");
            report += provider(200, R"({"count":0,"items":[]})");
            report += provider(200, "not json");
            report += provider(404, "{}");
            return report;
        },
        120s);
    VEXOR_REQUIRE_NAMESPACE(run);
    const std::string fallback =
        "vexor-app-client-credentials https://127.0.0.1:443/auth/realms/vexor/protocol/openid-connect/token;";
    EXPECT_EQ(run.text,
              "none down;200 up;404 up;401 up;502 down;idp-client https://idp/t;" + fallback + fallback + fallback);
}

}  // namespace
