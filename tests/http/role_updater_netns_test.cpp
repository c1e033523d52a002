// Role updates against the service where the client looks for it: the user server's host on the HTTPS port
// (443, trusted through a throw-away certificate authority), or on 10000 when the environment bypasses the
// HTTP proxy; both inside a network namespace of the test's own. What the service receives: the roles read
// with the login's Basic credentials, per role listing "S1" its DELETE and the POST with the exact four-line
// entry, nothing for another role or another case, an identifier with "/" and ".." kept one segment in the
// raw target, a refused POST followed by the removed entry posted back; no password in the log.
#include "common/http/login/http_current_login.h"
#include "common/http/user_management/role_updater.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/logger.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/netns_runner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::test::HttpStandin;
using vms_common::user_management_client::RoleUpdater;

constexpr const char* kNetnsRoles = "/usermanagement/v1/roles";

// Runs one update against a stand-in on `port` (TLS with the given certificates, or plain when empty) and
// describes what the stand-in received, one request a line ("METHOD raw-target body"), then the log's
// RoleUpdate lines.
std::string netnsRoleStory(uint16_t port, const std::string& certificates)
{
    auto log = std::make_shared<vexor::test::RecordingLogSink>();
    vms_common::logger::Logger::instance().addSink(log);
    HttpStandin::Options options;
    options.port = port;
    options.certificate = certificates + "/server.pem";
    options.key = certificates + "/server.key";
    HttpStandin standin(options);
    if (!standin.ok()) {
        return "the stand-in did not start on " + std::to_string(port);
    }
    nlohmann::json seed;
    seed["collections"][kNetnsRoles] = {{"type", "role"},
                                        {"items",
                                         {{{"id", "r1"}, {"servers", {{{"id", "S1"}, {"name", "old"}}}}},
                                          {{"id", "r2"}, {"servers", {{{"id", "s1"}, {"name", "other case"}}}}},
                                          {{"id", "a/../b"}, {"servers", {{{"id", "S1"}, {"name", "old"}}}}},
                                          {{"id", "r3"}, {"servers", {{{"id", "S1"}, {"name", "old"}}}}},
                                          {{"id", "r4"}, {"servers", {{{"id", "S2"}, {"name", "other server"}}}}}}}};
    if (!standin.seed(seed.dump())) {
        return "no seed";
    }
    standin.fail("POST", std::string(kNetnsRoles) + "/r3/servers", 500,
                 R"({"type":"role","status":500,"statusMsg":"Error","message":"down"})");
    CurrentLogin::instance().update([](CurrentLogin::Record& record) {
        record.host = "127.0.0.1";
        record.userName = "admin";
        record.credential = crypto::encrypt("se:cret").value_or("");
    });
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    RoleUpdater::Options finish;
    finish.finished = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        ended.notify_all();
    };
    RoleUpdater::update("S1", "10.0.0.7", finish);
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!ended.wait_for(lock, 60s, [&] { return done; })) {
            return "the worker did not end";
        }
    }
    std::ostringstream story;
    for (const HttpStandin::Recorded& request : standin.requests()) {
        if (request.path.rfind(kNetnsRoles, 0) != 0) {
            continue;
        }
        story << request.method << " " << request.target << (request.body.empty() ? "" : " " + request.body) << " ["
              << request.header("Authorization") << "]\n";
    }
    for (const auto& line : log->lines()) {
        if (line.text.find("RoleUpdate") != std::string::npos) {
            story << line.kind << ": " << line.text.substr(line.text.find("cmd: RoleUpdate")) << "\n";
        }
        if (line.text.find("se:cret") != std::string::npos) {
            story << "PASSWORD LOGGED\n";
        }
    }
    vms_common::logger::Logger::instance().removeSink(log);
    CurrentLogin::instance().reset();
    return story.str();
}

std::string netnsExpected(const std::string& url)
{
    const std::string basic = " [Basic YWRtaW46c2U6Y3JldA==]\n";
    const std::string entry = "{\n  \"id\": \"S1\",\n  \"name\": \"10.0.0.7\"\n}";
    const std::string restored = "{\n  \"id\": \"S1\",\n  \"name\": \"old\"\n}";
    // The stand-in knows no role whose id holds a "/": the deletion there is refused (404), and that role
    // gets no addition.
    return "GET /usermanagement/v1/roles" + basic +  //
           "DELETE /usermanagement/v1/roles/r1/servers/S1" + basic +  //
           "POST /usermanagement/v1/roles/r1/servers " + entry + basic +  //
           "DELETE /usermanagement/v1/roles/a%2F..%2Fb/servers/S1" + basic +  //
           "DELETE /usermanagement/v1/roles/r3/servers/S1" + basic +  //
           "POST /usermanagement/v1/roles/r3/servers " + entry + basic +  //
           "POST /usermanagement/v1/roles/r3/servers " + restored + basic +  //
           "info: cmd: RoleUpdate, uri: " + url + "\n" +  //
           "info: cmd: RoleUpdate, get roles: ok\n" +  //
           "info: cmd: RoleUpdate, found server: S1\n" +  //
           "info: cmd: RoleUpdate, uri: " + url + "/r1/servers/S1, remove server: S1\n" +  //
           "info: cmd: RoleUpdate, uri: " + url + "/r1/servers, add server: S1, value: 10.0.0.7\n" +  //
           "info: cmd: RoleUpdate, found server: S1\n" +  //
           "error: cmd: RoleUpdate, uri: " + url + "/a%2F..%2Fb/servers/S1, remove server: failed, status: 404\n" +
           "info: cmd: RoleUpdate, found server: S1\n" +  //
           "info: cmd: RoleUpdate, uri: " + url + "/r3/servers/S1, remove server: S1\n" +  //
           "error: cmd: RoleUpdate, uri: " + url + "/r3/servers, add server: failed, status: 500\n" +  //
           "warning: cmd: RoleUpdate, uri: " + url + "/r3/servers, restored server: S1, value: old\n";
}

class RoleUpdater_peer_netns : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(vexor::test::makeTestCertificates(certificates.path(), "IP:127.0.0.1")); }
    vexor::test::TempDir certificates;
};

TEST_F(RoleUpdater_peer_netns, OnTheHttpsPortWithTheCertificateAuthorityOfTheTest)
{
    const std::string folder = certificates.path();
    const vexor::test::NamespaceRun run = vexor::test::runInNetworkNamespace(
        [&] {
            const vexor::test::ScopedEnv trust("SSL_CERT_FILE", (folder + "/ca.pem").c_str());
            const vexor::test::ScopedEnv secure("VEXOR_DISABLE_TLS", nullptr);
            const vexor::test::ScopedEnv direct("VEXOR_BYPASS_HTTP_PROXY", nullptr);
            return netnsRoleStory(443, folder);
        },
        120s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, netnsExpected("https://127.0.0.1:443/usermanagement/v1/roles"));
}

TEST_F(RoleUpdater_peer_netns, OnPortTenThousandWhenTheProxyIsBypassed)
{
    const std::string folder = certificates.path();
    const vexor::test::NamespaceRun run = vexor::test::runInNetworkNamespace(
        [&] {
            const vexor::test::ScopedEnv trust("SSL_CERT_FILE", (folder + "/ca.pem").c_str());
            const vexor::test::ScopedEnv secure("VEXOR_DISABLE_TLS", nullptr);
            const vexor::test::ScopedEnv direct("VEXOR_BYPASS_HTTP_PROXY", "true");
            return netnsRoleStory(10000, folder);
        },
        120s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, netnsExpected("https://127.0.0.1:10000/usermanagement/v1/roles"));
}

}  // namespace
