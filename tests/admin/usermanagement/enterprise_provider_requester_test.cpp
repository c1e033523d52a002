// Whether the user server offers enterprise (OpenID Connect) login: the answer for each kind of reply of
// the provider types, asked where the logged-in user server is (the fixed REST port, so in a network
// namespace of its own), the bound of the blocking question against a server that stays silent, and the
// question without blocking, which leaves the UI thread free.
#include "client/admin/usermanagement/enterprise_provider_requester.h"
#include "common/http/login/http_current_login.h"
#include "tests/admin/admin_test_app.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/netns_runner.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <sstream>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A TCP port that takes connections into its backlog and never answers: every request on it runs into its
// time-out.
class SilentPort {
public:
    SilentPort()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd_, 8) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~SilentPort()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

vms_common::rest_collection::ConnectionInfo enterpriseConnectionTo(uint16_t port)
{
    vms_common::rest_collection::ConnectionInfo info;
    info.rest.scheme = "http";
    info.rest.host = "127.0.0.1";
    info.rest.port = port;
    info.rest.token = "t0ken";
    info.websocket = info.rest;
    info.websocket.scheme = "ws";
    return info;
}

nlohmann::json enterpriseTypes(const nlohmann::json& items)
{
    return {{"items", items}};
}

TEST(EnterpriseRequester_parser, OffersOidcOnlyWhenTheFirstItemListsIt)
{
    const struct {
        const char* name;
        std::string reply;
        bool offered;
    } cases[] = {
        {"oidc among the types", enterpriseTypes({{{"types", {"keycloak", "oidc"}}}}).dump(), true},
        {"oidc alone", enterpriseTypes({{{"id", "t1"}, {"types", {"oidc"}}}}).dump(), true},
        {"only the second item", enterpriseTypes({{{"types", {"keycloak"}}}, {{"types", {"oidc"}}}}).dump(), false},
        {"other letter case", enterpriseTypes({{{"types", {"OIDC"}}}}).dump(), false},
        {"no types", enterpriseTypes({{{"id", "t1"}}}).dump(), false},
        {"no items", enterpriseTypes(nlohmann::json::array()).dump(), false},
        {"not a collection", "[]", false},
        {"no JSON", "<html>oidc</html>", false},
        {"empty", "", false},
        {"types of the wrong kind", enterpriseTypes({{{"types", "oidc"}}}).dump(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EnterpriseRequester::offersOidc(c.reply), c.offered) << c.name;
    }
}

// The requester made without arguments asks the logged-in user server: plain HTTP on port 10000 with TLS
// switched off and the proxy bypassed.
TEST(EnterpriseRequester_peer_netns, AsksTheLoggedInServerAndEveryFailureIsFalse)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    const auto run = vexor::test::runInNetworkNamespace(
        []() -> std::string {
            vexor::test::ScopedEnv plain("VEXOR_DISABLE_TLS", "true");
            vexor::test::ScopedEnv direct("VEXOR_BYPASS_HTTP_PROXY", "true");
            CurrentLogin::instance().update([](CurrentLogin::Record& record) {
                record.host = "127.0.0.1";
                record.userName = "op";
                record.token = "t0ken-7";
            });
            std::ostringstream report;
            {
                vexor::test::HttpStandin::Options options;
                options.port = 10000;
                vexor::test::HttpStandin server(options);
                if (!server.ok()) {
                    return "stand-in did not start";
                }
                const struct {
                    const char* name;
                    int status;
                    std::string body;
                } replies[] = {
                    {"listed", 200, enterpriseTypes({{{"types", {"keycloak", "oidc"}}}}).dump()},
                    {"second", 200, enterpriseTypes({{{"types", {"keycloak"}}}, {{"types", {"oidc"}}}}).dump()},
                    {"upper", 200, enterpriseTypes({{{"types", {"OIDC"}}}}).dump()},
                    {"untyped", 200, enterpriseTypes({{{"id", "t1"}}}).dump()},
                    {"empty", 200, enterpriseTypes(nlohmann::json::array()).dump()},
                    {"missing", 404, R"({"error":"not found"})"},
                    {"failing", 500, enterpriseTypes({{{"types", {"oidc"}}}}).dump()},
                };
                for (const auto& reply : replies) {
                    server.script(EnterpriseRequester::kPath, reply.status, reply.body);
                    report << reply.name << ":" << std::make_shared<EnterpriseRequester>()->hasOidcProvider() << ";";
                }
                const auto requests = server.requests();
                report << requests.size();
                for (const auto& request : requests) {
                    report << (request.method == "GET" && request.path == EnterpriseRequester::kPath ? "" : "?");
                }
                report << ";";
            }
            // The server is gone: its port is closed.
            const auto start = Clock::now();
            report << "closed:" << std::make_shared<EnterpriseRequester>()->hasOidcProvider();
            report << (Clock::now() - start < 3500ms ? ":in time" : ":late");
            CurrentLogin::instance().reset();
            return report.str();
        },
        120s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, "listed:1;second:0;upper:0;untyped:0;empty:0;missing:0;failing:0;7;closed:0:in time");
}

TEST(EnterpriseRequester_peer, ASilentServerIsFalseWithinTheBound)
{
    SilentPort silent;
    ASSERT_NE(silent.port(), 0);
    auto requester = std::make_shared<EnterpriseRequester>([&] { return enterpriseConnectionTo(silent.port()); });
    const auto start = Clock::now();
    EXPECT_FALSE(requester->hasOidcProvider());
    const auto spent = Clock::now() - start;
    EXPECT_GE(spent, 2500ms) << "the answer came from the time-out, not earlier";
    EXPECT_LT(spent, 3500ms);
}

// The question without blocking: the UI thread's 10 ms timer keeps ticking while the server stays silent,
// and the answer comes within 5 s, false.
TEST(EnterpriseRequester_peer, OidcOfferedLeavesTheUiThreadTicking)
{
    adminTestApp();
    SilentPort silent;
    ASSERT_NE(silent.port(), 0);
    const uint16_t port = silent.port();
    std::atomic<int> answers{0};
    std::atomic<bool> offered{true};
    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    const auto start = Clock::now();
    {
        auto requester = std::make_shared<EnterpriseRequester>([port] { return enterpriseConnectionTo(port); });
        requester->oidcOffered([&](bool answer) {
            offered = answer;
            ++answers;
        });
        // The caller lets go at once: the worker holds the requester until it has answered.
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 20; }, 2000)) << "the UI thread was held: " << ticks;
    EXPECT_EQ(answers.load(), 0) << "the silent server cannot have answered yet";
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.load() == 1; }, 30000));
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_FALSE(offered.load());
    timer.stop();
}

}  // namespace
