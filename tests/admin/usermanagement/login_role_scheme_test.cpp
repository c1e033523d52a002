// The user scheme of the login's role: the first role that lists the user gives it, and the follower keeps
// it current over the roles collection of the user-management stand-in (REST on 10000, notifications on
// 10001, over TLS, inside a network namespace of the test's own), as the program does after a login, and
// again after a logout and the next login.
#include "client/admin/usermanagement/login_role_scheme.h"
#include "common/http/client/http_curl_client.h"
#include "common/http/client/http_request.h"
#include "tests/admin/usermanagement/um_roles_support.h"
#include "tests/peers/netns_runner.h"

#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Role = LoginRoleScheme::Role;

TEST(LoginRoleScheme, TheFirstRoleThatListsTheUserGivesTheScheme)
{
    const std::vector<Role> roles{{"R1", "day", {"U1", "U2"}}, {"R2", "night", {"U2", "U3"}}, {"R3", "", {"U4"}}};
    EXPECT_EQ(LoginRoleScheme::schemeOf(roles, "U1"), "day");
    EXPECT_EQ(LoginRoleScheme::schemeOf(roles, "U2"), "day") << "the first of two roles";
    EXPECT_EQ(LoginRoleScheme::schemeOf(roles, "U3"), "night");
    EXPECT_EQ(LoginRoleScheme::schemeOf(roles, "U4"), "") << "a role without a scheme";
    EXPECT_EQ(LoginRoleScheme::schemeOf(roles, "U9"), "") << "a user no role lists";
    EXPECT_EQ(LoginRoleScheme::schemeOf(roles, ""), "") << "no user";
    EXPECT_EQ(LoginRoleScheme::schemeOf({}, "U1"), "");
}

// One change of the stand-in's roles, as an administrator's client makes it.
bool loginSchemePatch(const std::string& path, const nlohmann::json& body)
{
    vms_common::http::client::CurlClient client(false);
    vms_common::http::client::Request request("https://127.0.0.1:10000" + path);
    request.method = vms_common::http::client::Request::Patch;
    request.setContentType("application/json");
    request.setBody(body.dump());
    vms_common::http::client::Response response;
    client.execute(request, response);
    return response.status == 200;
}

std::string loginSchemeRoad()
{
    adminTestApp();
    nlohmann::json seed = umroles::seed();
    // R1 lists U1 and U2, R2 lists nobody: U2's scheme is R1's.
    seed["collections"][umroles::kRoles]["items"][0]["userScheme"] = "day";
    seed["collections"][umroles::kRoles]["items"][1]["userScheme"] = "night";
    umcoll::LoginPortsStandin site(seed);
    if (!site.problem().empty()) {
        return site.problem();
    }
    CurrentLogin::instance().update([](CurrentLogin::Record& record) {
        record.host = "127.0.0.1";
        record.userId = "U2";
        record.userName = "Bob";
        record.token = "t0ken";
    });
    std::ostringstream report;
    std::vector<std::string> told;
    {
        LoginRoleScheme scheme;
        scheme.onChanged = [&](const std::string& id) { told.push_back(id); };
        const auto wait = [&](const std::string& id) {
            return QTest::qWaitFor([&] { return scheme.schemeId() == id; }, 30000);
        };
        scheme.start("U2");
        report << "loaded=" << wait("day") << ";";
        // The role of the user takes another scheme: the notification brings it.
        report << "patched=" << loginSchemePatch(std::string(umroles::kRoles) + "/R1", {{"userScheme", "dusk"}}) << ";";
        report << "followed=" << wait("dusk") << ";";
        // The user is moved to the other role.
        report << "moved="
               << (loginSchemePatch(std::string(umroles::kRoles) + "/R1", {{"users", nlohmann::json::array()}}) &&
                   loginSchemePatch(std::string(umroles::kRoles) + "/R2",
                                    {{"users", {umroles::roleEntry("U2", "Bob")}}}))
               << ";";
        report << "other=" << wait("night") << ";";
        scheme.stop();
        report << "stopped=" << scheme.schemeId() << ";";
        // The next login over the same client.
        scheme.start("U2");
        report << "again=" << wait("night") << ";";
    }
    for (const std::string& id : told) {
        report << "told=" << id << ";";
    }
    CurrentLogin::instance().reset();
    return report.str();
}

TEST(LoginRoleScheme_peer_netns, FollowsTheSchemeOfTheUsersRoleUntilStopped)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    const auto run = vexor::test::runInNetworkNamespace(loginSchemeRoad, 300s);
    VEXOR_REQUIRE_NAMESPACE(run);
    // Moving the user takes two changes: between them no role lists the user.
    EXPECT_EQ(
        run.text,
        "loaded=1;patched=1;followed=1;moved=1;other=1;stopped=;again=1;told=day;told=dusk;told=;told=night;told=;"
        "told=night;");
}

}  // namespace
