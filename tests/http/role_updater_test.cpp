// The roles of the user-management service kept in step with a server's new address or its deletion,
// against the collections stand-in: the roles read with the login's credentials, each role that lists the
// server byte for byte gets one DELETE and (for an update) one POST of the two-member entry, in the
// roles' order; the log lines; a failed POST no longer goes unnoticed; identifiers from the service stay
// one path segment; a reply of the wrong shape ends the worker quietly.
#include "common/http/login/http_current_login.h"
#include "common/http/user_management/role_updater.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/logger.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::test::HttpStandin;
using vms_common::user_management_client::RoleUpdater;

constexpr const char* kRoles = "/usermanagement/v1/roles";

// A role listing the servers; without withServers it has no "servers" member at all.
nlohmann::json ruRole(const std::string& id, const std::vector<nlohmann::json>& servers, bool withServers = true)
{
    nlohmann::json role{{"id", id}, {"name", "role " + id}};
    if (withServers) {
        role["servers"] = servers;
    }
    return role;
}

nlohmann::json ruServer(const std::string& id, const std::string& name)
{
    return {{"id", id}, {"name", name}};
}

class RoleUpdater_peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        vms_common::logger::Logger::instance().addSink(log);
        ASSERT_TRUE(vexor::test::makeTestCertificates(certificates.path(), "IP:127.0.0.1"));
        trust = std::make_unique<vexor::test::ScopedEnv>("SSL_CERT_FILE", certificates.file("ca.pem").c_str());
        HttpStandin::Options tls;
        tls.certificate = certificates.file("server.pem");
        tls.key = certificates.file("server.key");
        standin = std::make_unique<HttpStandin>(tls);
        ASSERT_TRUE(standin->ok());
        CurrentLogin::instance().update([](CurrentLogin::Record& record) {
            record.host = "127.0.0.1";
            record.userName = "admin";
            record.credential = crypto::encrypt("pa:ss").value_or("");
        });
    }
    void TearDown() override
    {
        vms_common::logger::Logger::instance().removeSink(log);
        CurrentLogin::instance().reset();
    }

    void seedRoles(const std::vector<nlohmann::json>& roles)
    {
        nlohmann::json seed;
        seed["collections"][kRoles] = {{"type", "role"}, {"items", roles}};
        ASSERT_TRUE(standin->seed(seed.dump()));
    }
    RoleUpdater::Options options()
    {
        RoleUpdater::Options result;
        result.port = standin->port();
        result.finished = [this] {
            std::lock_guard<std::mutex> lock(mutex);
            ++finished;
            changed.notify_all();
        };
        return result;
    }
    bool waitFinished(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 30s, [&] { return finished >= count; });
    }
    // The requests under the roles path, as "METHOD path[ body]".
    std::vector<std::string> sent()
    {
        std::vector<std::string> found;
        for (const HttpStandin::Recorded& request : standin->requests()) {
            if (request.path.rfind(kRoles, 0) == 0) {
                found.push_back(request.method + " " + request.path + (request.body.empty() ? "" : " " + request.body));
            }
        }
        return found;
    }
    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        for (const auto& line : log->lines()) {
            if (line.text.find("RoleUpdate") != std::string::npos) {
                lines.push_back(line.kind + " " + line.text);
            }
        }
        return lines;
    }
    nlohmann::json rolesNow()
    {
        return nlohmann::json::parse(standin->state(), nullptr, false)["collections"][kRoles]["items"];
    }

    vexor::test::ScopedEnv secure{"VEXOR_DISABLE_TLS", nullptr};
    vexor::test::TempDir certificates;
    std::unique_ptr<vexor::test::ScopedEnv> trust;
    std::shared_ptr<vexor::test::RecordingLogSink> log = std::make_shared<vexor::test::RecordingLogSink>();
    std::unique_ptr<HttpStandin> standin;
    std::mutex mutex;
    std::condition_variable changed;
    int finished = 0;  // guarded by mutex
};

TEST_F(RoleUpdater_peer, AnUpdateRenamesTheServerInEveryRoleThatListsItOnce)
{
    seedRoles({ruRole("r1", {ruServer("s-7", "10.0.0.7"), ruServer("s-8", "10.0.0.8")}),
               ruRole("r2", {ruServer("S-7", "other case")}), ruRole("r3", {}, false), ruRole("r4", {}),
               ruRole("r5", {ruServer("s-7", "first"), ruServer("s-7", "second")})});
    RoleUpdater::update("s-7", "cam-host.local", options());
    ASSERT_TRUE(waitFinished(1));

    const std::string entry = "{\n  \"id\": \"s-7\",\n  \"name\": \"cam-host.local\"\n}";
    EXPECT_EQ(sent(), (std::vector<std::string>{"GET /usermanagement/v1/roles",
                                                "DELETE /usermanagement/v1/roles/r1/servers/s-7",
                                                "POST /usermanagement/v1/roles/r1/servers " + entry,
                                                "DELETE /usermanagement/v1/roles/r5/servers/s-7",
                                                "POST /usermanagement/v1/roles/r5/servers " + entry}));
    // With the login's name and clear password, and the entry as JSON.
    for (const HttpStandin::Recorded& request : standin->requests()) {
        if (request.path.rfind(kRoles, 0) == 0) {
            EXPECT_EQ(request.header("Authorization"), "Basic YWRtaW46cGE6c3M=") << request.path;
        }
        if (request.method == "POST") {
            EXPECT_EQ(request.header("Content-Type"), "application/json");
        }
    }
    const nlohmann::json roles = rolesNow();
    EXPECT_EQ(roles[0]["servers"],
              (nlohmann::json::array({ruServer("s-8", "10.0.0.8"), ruServer("s-7", "cam-host.local")})));
    EXPECT_EQ(roles[1]["servers"], (nlohmann::json::array({ruServer("S-7", "other case")})));

    const std::string url = "https://127.0.0.1:" + std::to_string(standin->port()) + kRoles;
    const std::vector<std::string> lines = logLines();
    ASSERT_EQ(lines.size(), 8u) << testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("cmd: RoleUpdate, uri: " + url), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("get roles: ok"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("found server: s-7"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("uri: " + url + "/r1/servers/s-7, remove server: s-7"), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find("uri: " + url + "/r1/servers, add server: s-7, value: cam-host.local"), std::string::npos)
        << lines[4];
    for (const std::string& line : lines) {
        EXPECT_EQ(line.rfind("info ", 0), 0u) << line;
        EXPECT_EQ(line.find("pa:ss"), std::string::npos) << "no password in the log";
    }
}

TEST_F(RoleUpdater_peer, ARemovalDeletesOnlyAndARoleWithoutTheServerIsLeftAlone)
{
    seedRoles({ruRole("r1", {ruServer("s-8", "a")}), ruRole("r2", {ruServer("s-9", "b"), ruServer("s-8", "c")})});
    RoleUpdater::remove("s-8", options());
    RoleUpdater::remove("s-1", options());
    ASSERT_TRUE(waitFinished(2));
    std::vector<std::string> requests = sent();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "GET /usermanagement/v1/roles"), 2);
    requests.erase(std::remove(requests.begin(), requests.end(), "GET /usermanagement/v1/roles"), requests.end());
    EXPECT_EQ(requests, (std::vector<std::string>{"DELETE /usermanagement/v1/roles/r1/servers/s-8",
                                                  "DELETE /usermanagement/v1/roles/r2/servers/s-8"}));
    const nlohmann::json roles = rolesNow();
    EXPECT_TRUE(roles[0]["servers"].empty());
    EXPECT_EQ(roles[1]["servers"], (nlohmann::json::array({ruServer("s-9", "b")})));
}

// What the service answers decides how far a worker goes; none of these changes a role.
TEST_F(RoleUpdater_peer, RefusedOrMalformedRolesEndTheWorkerWithoutAChange)
{
    struct Case {
        const char* name;
        int status;
        const char* body;
        size_t logLines;  // "uri", then "get roles" once the status is 200
    };
    const std::vector<Case> cases = {
        {"refused", 401, R"({"type":"role","status":401,"statusMsg":"Unauthorized","message":"no"})", 1},
        {"no JSON", 200, "<html>", 2},
        // ... and one line more, that the reply is not a role collection.
        {"wrong shape", 200, R"({"items":"none","count":"x"})", 3},
        {"items of the wrong kind", 200, R"({"items":[1,"two",{"id":3,"servers":"s-7"}]})", 3},
        {"servers of the wrong kind", 200, R"({"items":[{"id":"r1","servers":[{"id":7}]}]})", 3},
        {"no items", 200, R"({"href":"x","count":0})", 3},
    };
    seedRoles({ruRole("r1", {ruServer("s-7", "a")})});
    int runs = 0;
    for (const Case& c : cases) {
        log->clear();
        ASSERT_TRUE(standin->fail("GET", kRoles, c.status, c.body)) << c.name;
        RoleUpdater::update("s-7", "b", options());
        ASSERT_TRUE(waitFinished(++runs)) << c.name;
        EXPECT_EQ(logLines().size(), c.logLines) << c.name << ": " << testing::PrintToString(logLines());
    }
    for (const std::string& request : sent()) {
        EXPECT_EQ(request.rfind("GET ", 0), 0u) << request;
    }
    EXPECT_EQ(rolesNow()[0]["servers"], (nlohmann::json::array({ruServer("s-7", "a")})));
}

// The server was taken out but the new entry was refused: the removed entry goes back as it was, and the
// log says so instead of reporting an addition.
TEST_F(RoleUpdater_peer, AFailedAdditionPutsTheRemovedEntryBack)
{
    seedRoles({ruRole("r1", {ruServer("s-7", "a")})});
    ASSERT_TRUE(standin->fail("POST", std::string(kRoles) + "/r1/servers", 500,
                              R"({"type":"role","status":500,"statusMsg":"Error","message":"down"})"));
    RoleUpdater::update("s-7", "b", options());
    ASSERT_TRUE(waitFinished(1));
    EXPECT_EQ(sent(), (std::vector<std::string>{
                          "GET /usermanagement/v1/roles", "DELETE /usermanagement/v1/roles/r1/servers/s-7",
                          "POST /usermanagement/v1/roles/r1/servers {\n  \"id\": \"s-7\",\n  \"name\": \"b\"\n}",
                          "POST /usermanagement/v1/roles/r1/servers {\n  \"id\": \"s-7\",\n  \"name\": \"a\"\n}"}));
    EXPECT_EQ(rolesNow()[0]["servers"], (nlohmann::json::array({ruServer("s-7", "a")})));
    EXPECT_TRUE(log->contains("error", "add server: failed, status: 500")) << testing::PrintToString(logLines());
    EXPECT_FALSE(log->contains("add server: s-7"));
    EXPECT_TRUE(log->contains("restored server: s-7, value: a"));
}

// A role whose entry could not be deleted gets no second one; the other roles go on.
TEST_F(RoleUpdater_peer, AFailedDeletionSkipsThatRolesAddition)
{
    seedRoles({ruRole("r1", {ruServer("s-7", "a")}), ruRole("r2", {ruServer("s-7", "a")})});
    ASSERT_TRUE(standin->fail("DELETE", std::string(kRoles) + "/r1/servers/s-7", 403,
                              R"({"type":"role","status":403,"statusMsg":"Forbidden","message":"no"})"));
    RoleUpdater::update("s-7", "b", options());
    ASSERT_TRUE(waitFinished(1));
    const std::string entry = "{\n  \"id\": \"s-7\",\n  \"name\": \"b\"\n}";
    EXPECT_EQ(sent(), (std::vector<std::string>{"GET /usermanagement/v1/roles",
                                                "DELETE /usermanagement/v1/roles/r1/servers/s-7",
                                                "DELETE /usermanagement/v1/roles/r2/servers/s-7",
                                                "POST /usermanagement/v1/roles/r2/servers " + entry}));
    EXPECT_TRUE(log->contains("error", "remove server: failed, status: 403"));
    EXPECT_FALSE(log->contains("info", "r1/servers/s-7, remove server"));
    const nlohmann::json roles = rolesNow();
    EXPECT_EQ(roles[0]["servers"], (nlohmann::json::array({ruServer("s-7", "a")})));
    EXPECT_EQ(roles[1]["servers"], (nlohmann::json::array({ruServer("s-7", "b")})));
}

// At program end the workers are stopped before their next request and waited for: none is left running
// and none sends anything after its current request.
TEST_F(RoleUpdater_peer, ShutdownStopsAndJoinsTheWorkers)
{
    seedRoles({ruRole("r1", {ruServer("s-7", "a")}), ruRole("r2", {ruServer("s-9", "c")})});
    RoleUpdater::update("s-7", "b", options());
    for (int i = 0; i < 3; ++i) {
        RoleUpdater::remove("s-1", options());
    }
    RoleUpdater::shutdown();
    EXPECT_EQ(RoleUpdater::runningWorkers(), 0);
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(finished, 4);
    }
    // A worker stopped between the deletion and the addition puts the entry back: the role never loses it.
    EXPECT_EQ(rolesNow()[0]["servers"].size(), 1u) << rolesNow().dump();
    // Workers start again afterwards.
    RoleUpdater::remove("s-1", options());
    ASSERT_TRUE(waitFinished(5));
}

// Identifiers come from the service and the server: each stays one segment of the path it goes into
// (a "?" would start a query, a ".." would be folded away with the segment before it).
TEST_F(RoleUpdater_peer, IdentifiersStayOnePathSegment)
{
    seedRoles({ruRole("..", {ruServer("a?b", "x")}), ruRole("r 2", {ruServer("a?b", "y"), ruServer("a", "z")})});
    RoleUpdater::remove("a?b", options());
    ASSERT_TRUE(waitFinished(1));
    const nlohmann::json roles = rolesNow();
    EXPECT_TRUE(roles[0]["servers"].empty()) << roles.dump();
    EXPECT_EQ(roles[1]["servers"], (nlohmann::json::array({ruServer("a", "z")}))) << roles.dump();
}

// Eight workers started while another thread logs in and out: each copies the login under its lock on the
// calling thread and ends on its own (run under the thread sanitizer by the developer).
TEST_F(RoleUpdater_peer, EightWorkersWhileTheLoginChanges)
{
    seedRoles({ruRole("r1", {ruServer("s-9", "a")})});
    std::atomic<bool> running{true};
    std::thread logins([&running] {
        for (int i = 0; running.load() && i < 2000; ++i) {
            CurrentLogin::instance().reset();
            CurrentLogin::instance().update([](CurrentLogin::Record& record) {
                record.host = "127.0.0.1";
                record.userName = "admin";
                record.credential = crypto::encrypt("pa:ss").value_or("");
            });
        }
    });
    for (int i = 0; i < 8; ++i) {
        RoleUpdater::update("s-7", "b", options());
    }
    running = false;
    logins.join();
    ASSERT_TRUE(waitFinished(8));
    RoleUpdater::shutdown();
    EXPECT_EQ(RoleUpdater::runningWorkers(), 0);
}

TEST(RoleUpdaterEntry, TwoMembersIndentedByTwoSpacesWithTextsEscapedOrReplaced)
{
    struct Case {
        std::string id;
        std::string name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"s-1", "10.0.0.1", "{\n  \"id\": \"s-1\",\n  \"name\": \"10.0.0.1\"\n}"},
        {"q\"b\\", "tab\there", "{\n  \"id\": \"q\\\"b\\\\\",\n  \"name\": \"tab\\there\"\n}"},
        {"s-2",
         "Kamera S\xc3\xbc"
         "d",
         "{\n  \"id\": \"s-2\",\n  \"name\": \"Kamera S\xc3\xbc"
         "d\"\n}"},
        {"s-3", "bad \xff byte", "{\n  \"id\": \"s-3\",\n  \"name\": \"bad \xef\xbf\xbd byte\"\n}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoleUpdater::entryText(c.id, c.name), c.text) << c.name;
    }
}

}  // namespace
