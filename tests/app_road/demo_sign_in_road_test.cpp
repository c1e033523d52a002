// The demonstration's enterprise sign-in walked through the built client: the site started with --sign-in
// (as `run-client.sh --demo --sign-in` starts it) brings up its own identity provider, Debian's LemonLDAP::NG
// behind nginx, prints its user and password, and hands out one file of authorities for the site and the
// provider. After the host the login window offers "Enterprise SSO Login"; the provider's page, logged in as a
// person does with the printed user and password (tests/peers/oidc_portal_browser.py), sends the client back
// with a code, and the monitor window comes with the cameras live, the site having taken the provider's token.
#include "tests/app_road/admin_road.h"
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/road_test.h"
#include "tests/common/test_support.h"
#include "tests/peers/lemonldap_provider.h"
#include "tests/peers/oidc_portal_browser.h"

#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

constexpr char kSignInRoadButton[] = "Enterprise SSO Login";

// The words of the site's "SIGNIN <issuer> <user> <password>" line; empty when it printed none.
std::vector<std::string> signInRoadLine(const std::string& output)
{
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("SIGNIN ", 0) == 0) {
            std::istringstream words(line.substr(7));
            std::vector<std::string> found;
            for (std::string word; words >> word;) {
                found.push_back(word);
            }
            return found;
        }
    }
    return {};
}

nlohmann::json signInRoadBody()
{
    Road::Options options;
    options.name = "demo_sign_in";
    options.screen = {kRoadWideWidth, kRoadWideHeight, 1.0};
    options.siteArguments = {"--default-ports", "--sign-in"};
    options.accessible = true;
    Road road(options);
    if (!road.ok()) {
        return road.failure(road.stoppedAt(), road.why());
    }
    nlohmann::json report;
    const std::vector<std::string> printed = signInRoadLine(road.site().output());
    report["printed"] = printed;
    if (printed.size() != 3) {
        return road.failure("sign-in line", "the site printed no SIGNIN line: " + road.site().output());
    }
    // The site's authorities alone: they must hold the provider's too, for the client as for the browser.
    vexor::test::PortalBrowser browser(road.site().authorityFile());
    const std::string settings = road.site().clientFolder() + "/vexor/vexorclient/settings/VexorClient.ini";
    vexor::test::writeFile(settings, vexor::test::readFile(settings) +
                                         "[EnterpriseLoginBrowser]\nValue=" + browser.program() + "\n");
    const std::string login = road.startClient();
    if (login.empty()) {
        return road.failure(road.stoppedAt(), road.why());
    }
    if (!roadRun({"xdotool", "windowfocus", "--sync", login}, road.tools()).ok || !road.key("ctrl+a") ||
        !road.type("127.0.0.1") || !road.key("Return")) {
        return road.failure("host", "xdotool failed");
    }
    const std::optional<RoadNode> button = roadWaitForNode(road, adminRoadEnabledButton(kSignInRoadButton), 60s);
    report["offered"] = button.has_value();
    road.grab("offered");
    if (!button || !roadClickNode(road, *button)) {
        return road.failure("enterprise button", "no enabled \"" + std::string(kSignInRoadButton) + "\" button");
    }
    if (road.waitForWindow("", kRoadLoginTitle, 120s).empty()) {
        return road.failure("monitor window", "no monitor window within 120 s of the sign-in: " +
                                                  browser.notes().dump() + " " + road.site().control("token-checks"));
    }
    const std::vector<RoadPanel> panels = roadPanels(road.screen());
    report["pictures"] =
        !road.waitForScreen(
                 "live", [&](const QImage& screen) { return roadPanelsShowPictures(screen, panels); }, 90s)
             .isNull();
    const std::string checks = road.site().control("token-checks");
    report["verdicts"] =
        checks.rfind("OK ", 0) == 0 ? nlohmann::json::parse(checks.substr(3), nullptr, false) : nlohmann::json();
    report["loginLines"] =
        vexor::test::countTextInFolder(road.logFolder(), "-USER", printed[1] + ";UserLogin;Operator");
    report["browserNotes"] = browser.notes();
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

class DemoSignInRoad_peer_netns_slow : public AccessibleRoadTest<> {
protected:
    void SetUp() override
    {
        AccessibleRoadTest<>::SetUp();
        if (!IsSkipped()) {
            for (const char* program : {"/usr/sbin/nginx", "plackup"}) {
                VEXOR_REQUIRE_PROGRAM(found, program);
            }
        }
    }
};

TEST_F(DemoSignInRoad_peer_netns_slow, TheLoginWindowOffersTheSitesProviderAndItsUserReachesTheMonitorWindow)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(signInRoadBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    const nlohmann::json& printed = report["printed"];
    EXPECT_EQ(printed[0].get<std::string>().rfind("https://127.0.0.1:", 0), 0u) << printed;
    EXPECT_EQ(printed[1], vexor::test::kLemonldapUser);
    EXPECT_EQ(printed[2], vexor::test::kLemonldapPassword);
    EXPECT_TRUE(report.value("offered", false));
    EXPECT_TRUE(report.value("pictures", false)) << "the cameras live after the sign-in";
    // The client authenticates at each server it connects to, with the one token: every check took it.
    ASSERT_TRUE(report["verdicts"].is_array() && !report["verdicts"].empty()) << report.dump(1);
    for (const nlohmann::json& verdict : report["verdicts"]) {
        EXPECT_EQ(verdict["verdict"], "accepted") << verdict;
        EXPECT_EQ(verdict["sub"], vexor::test::kLemonldapUser) << verdict;
    }
    EXPECT_GE(report.value("loginLines", 0), 1) << "the provider's user in the client's audit";
    EXPECT_TRUE(report.value("clientEnded", false));
}

}  // namespace
