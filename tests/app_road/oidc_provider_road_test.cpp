// The enterprise login walked through the built client against a real OpenID Connect provider: Debian's
// LemonLDAP::NG portal behind nginx (tests/peers/lemonldap_provider.h), whose relying party is the client
// with its redirect address and PKCE required. The demonstration site offers the provider on its host and
// checks the provider's ID tokens against the provider's published keys (tests/peers/oidc_token_check.py);
// the portal's user "dwho" is an operator of the site. The client's enterprise-login browser is a scripted
// one that logs in at the portal's form as a person does (tests/peers/oidc_portal_browser.py). In order:
// - a redirect back with another state than the attempt's is refused: the browser is told "Authentication
//   Failed!", the code is never exchanged, the window waits on until Abort, then says so;
// - a code that another program exchanged first (a replay of it by the client): the provider refuses it and
//   the window says "Enterprise authentication failed" and "Token retrieval failed";
// - an ID token that has expired when the site checks it (the site's clock two hours on, past the token's
//   hour): the site refuses it for that reason and the window says that the credentials are invalid;
// - the login itself: the monitor window with the four cameras live, the site having taken the token for
//   "dwho"; then the logout sends the browser to the provider's end-session page.
#include "tests/app_road/admin_road.h"
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/road_test.h"
#include "tests/common/child_program.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/lemonldap_provider.h"
#include "tests/peers/netns_runner.h"
#include "tests/peers/oidc_portal_browser.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;
using vexor::test::LemonldapProvider;

constexpr char kOidcRoadClientId[] = "vexor-client";
constexpr char kOidcRoadEnterpriseButton[] = "Enterprise SSO Login";
// The error label's background in the style sheet.
const QColor kOidcRoadErrorColour(0xf1, 0xdf, 0xdf);

// The statuses of the token requests the provider answered.
std::vector<int> oidcRoadTokenStatuses(const LemonldapProvider& provider)
{
    std::vector<int> statuses;
    for (const LemonldapProvider::Answered& request : provider.requests()) {
        if (request.method == "POST" && request.path == "/oauth2/token") {
            statuses.push_back(request.status);
        }
    }
    return statuses;
}

// The share of the rectangle's pixels on the grab in the error label's colour.
double oidcRoadErrorShare(const QImage& grab, const LayoutRect& rect)
{
    int matched = 0;
    int total = 0;
    for (int y = std::max(0, rect.top); y < std::min(grab.height(), rect.bottom); ++y) {
        for (int x = std::max(0, rect.left); x < std::min(grab.width(), rect.right); ++x) {
            const QColor pixel = grab.pixelColor(x, y);
            ++total;
            matched += std::abs(pixel.red() - kOidcRoadErrorColour.red()) <= 3 &&
                               std::abs(pixel.green() - kOidcRoadErrorColour.green()) <= 3 &&
                               std::abs(pixel.blue() - kOidcRoadErrorColour.blue()) <= 3
                           ? 1
                           : 0;
        }
    }
    return total == 0 ? 0.0 : double(matched) / total;
}

// The site's verdicts on the token logins so far.
nlohmann::json oidcRoadVerdicts(Road& road)
{
    const std::string reply = road.site().control("token-checks");
    return reply.rfind("OK ", 0) == 0 ? nlohmann::json::parse(reply.substr(3), nullptr, false) : nlohmann::json();
}

// What the login window says: its error label showing the text, on the screen in the error colour.
nlohmann::json oidcRoadSaid(Road& road, const std::string& text, const std::string& step)
{
    const std::optional<RoadNode> label = roadWaitForNode(road, roadShowingText(text), 90s);
    if (!label) {
        return {{"said", false}};
    }
    const QImage shown = road.grab(step);
    return {{"said", true},
            {"text", label->text.empty() ? label->name : label->text},
            {"errorShare", shown.isNull() ? 0.0 : oidcRoadErrorShare(shown, label->rect)}};
}

nlohmann::json oidcRoadBody()
{
    nlohmann::json report;
    vexor::test::TempDir providerFolder;
    const LemonldapProvider provider(providerFolder.path(), {});
    if (!provider.ok()) {
        return {{"stoppedAt", "provider"}, {"why", provider.error()}};
    }
    report["providerStartSeconds"] = provider.startSeconds();
    Road::Options options;
    options.name = "oidc_provider";
    options.screen = {kRoadWideWidth, kRoadWideHeight, 1.0};
    options.siteArguments = {"--default-ports",        "--enterprise-issuer", provider.issuer(),
                             "--enterprise-client-id", kOidcRoadClientId,     "--enterprise-authority",
                             provider.authorityFile(), "--enterprise-user",   vexor::test::kLemonldapUser};
    options.accessible = true;
    options.authorities = {provider.authorityFile()};
    Road road(options);
    if (!road.ok()) {
        return road.failure(road.stoppedAt(), road.why());
    }
    vexor::test::PortalBrowser browser(provider.authorityFile());
    const std::string settings = road.site().clientFolder() + "/vexor/vexorclient/settings/VexorClient.ini";
    vexor::test::writeFile(settings, vexor::test::readFile(settings) +
                                         "[EnterpriseLoginBrowser]\nValue=" + browser.program() + "\n");
    const std::string login = road.startClient();
    if (login.empty()) {
        return road.failure(road.stoppedAt(), road.why());
    }
    // The host, as a person types it: the site's host check offers the enterprise login.
    if (!roadRun({"xdotool", "windowfocus", "--sync", login}, road.tools()).ok || !road.key("ctrl+a") ||
        !road.type("127.0.0.1") || !road.key("Return")) {
        return road.failure("host", "xdotool failed");
    }
    const auto clickEnterprise = [&road](const std::string& step) {
        const std::optional<RoadNode> button =
            roadWaitForNode(road, adminRoadEnabledButton(kOidcRoadEnterpriseButton), 60s);
        return button && roadClickNode(road, *button)
                   ? std::string()
                   : "no enabled \"" + std::string(kOidcRoadEnterpriseButton) + "\" button for the " + step;
    };

    // ---- Another state than the attempt's.
    browser.setMode("wrong-state");
    if (const std::string problem = clickEnterprise("wrong state"); !problem.empty()) {
        road.grab("no-enterprise-button");
        return road.failure("enterprise button", problem);
    }
    const std::vector<nlohmann::json> forged = browser.waitForNotes("redirect", 1, 120s);
    if (forged.empty()) {
        return road.failure("wrong state", "the browser did not come back: " + browser.notes().dump());
    }
    nlohmann::json& wrongState = report["wrongState"];
    wrongState["browser"] = forged.back();
    wrongState["tokenStatuses"] = oidcRoadTokenStatuses(provider);
    // The attempt waits on: its Abort button is there to end it, and the window said nothing yet.
    const std::optional<RoadNode> abort = roadWaitForNode(road, adminRoadEnabledButton("Abort"), 30s);
    wrongState["abortEnabled"] = abort.has_value();
    wrongState["saidBeforeAbort"] =
        vexor::test::countTextInFolder(road.logFolder(), "", "Login window says 'Enterprise authentication failed");
    if (!abort || !roadClickNode(road, *abort)) {
        return road.failure("abort", "no enabled Abort button while the attempt waited");
    }
    wrongState["window"] = oidcRoadSaid(road, "User aborted authentication", "wrong-state-aborted");

    // ---- A code exchanged before the client's exchange.
    browser.setMode("replay");
    if (const std::string problem = clickEnterprise("replayed code"); !problem.empty()) {
        return road.failure("enterprise button", problem);
    }
    nlohmann::json& replay = report["replay"];
    replay["window"] = oidcRoadSaid(road, "Token retrieval failed", "replayed-code");
    const std::vector<nlohmann::json> delivered = browser.waitForNotes("delivering", 2, 30s);
    replay["browser"] = delivered.empty() ? nlohmann::json() : delivered.back();
    replay["tokenStatuses"] = oidcRoadTokenStatuses(provider);
    replay["providerFoundNoCode"] = provider.portalLog().find("Unable to find OIDC session") != std::string::npos;

    // ---- An ID token that has expired when the site checks it.
    if (road.site().control("token-clock 7200") != "OK") {
        return road.failure("site clock", "the site did not move its token clock");
    }
    browser.setMode("login");
    if (const std::string problem = clickEnterprise("expired token"); !problem.empty()) {
        return road.failure("enterprise button", problem);
    }
    nlohmann::json& expired = report["expired"];
    expired["window"] = oidcRoadSaid(road, "The credentials you entered are invalid.", "expired-token");
    expired["verdicts"] = oidcRoadVerdicts(road);
    expired["tokenStatuses"] = oidcRoadTokenStatuses(provider);
    if (road.site().control("token-clock 0") != "OK") {
        return road.failure("site clock", "the site did not set its token clock back");
    }

    // ---- The login.
    if (const std::string problem = clickEnterprise("login"); !problem.empty()) {
        return road.failure("enterprise button", problem);
    }
    nlohmann::json& success = report["success"];
    if (road.waitForWindow("", kRoadLoginTitle, 90s).empty()) {
        return road.failure("monitor window", "no monitor window within 90 s of the enterprise login: " +
                                                  browser.notes().dump() + " " + oidcRoadVerdicts(road).dump());
    }
    const std::vector<RoadPanel> panels = roadPanels(road.screen());
    const QImage live = road.waitForScreen(
        "live", [&](const QImage& screen) { return roadPanelsShowPictures(screen, panels); }, 90s);
    success["pictures"] = !live.isNull();
    success["verdicts"] = oidcRoadVerdicts(road);
    success["loginLines"] = vexor::test::countTextInFolder(road.logFolder(), "-USER", "dwho;UserLogin;Operator");

    // ---- The logout, which ends the session at the provider.
    if (const std::string problem = adminRoadLogOut(road); !problem.empty()) {
        return road.failure("logout", problem);
    }
    const std::vector<nlohmann::json> logout = browser.waitForNotes("logout", 1, 60s);
    report["logout"] = logout.empty() ? nlohmann::json() : logout.back();
    report["browserNotes"] = browser.notes();
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

class OidcProviderRoad_peer_netns_slow : public AccessibleRoadTest<> {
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

TEST_F(OidcProviderRoad_peer_netns_slow, WrongStateReplayedCodeAndExpiredTokenAreRefusedAndTheLoginGoesThrough)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(oidcRoadBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    std::cout << "provider start: " << report.value("providerStartSeconds", -1.0) << " s\n";
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);

    const nlohmann::json& wrongState = report["wrongState"];
    EXPECT_EQ(wrongState["browser"]["status"], 400) << "the redirect of another state is refused";
    EXPECT_EQ(wrongState["browser"]["page"], "Authentication Failed!");
    EXPECT_EQ(wrongState["tokenStatuses"], nlohmann::json::array()) << "and its code never exchanged";
    EXPECT_EQ(wrongState["abortEnabled"], true) << "the attempt waits on";
    EXPECT_EQ(wrongState["saidBeforeAbort"], 0);
    EXPECT_EQ(wrongState["window"]["said"], true) << wrongState.dump(1);
    EXPECT_GT(wrongState["window"].value("errorShare", 0.0), 0.3) << "the label on the screen, in the error colour";

    const nlohmann::json& replay = report["replay"];
    EXPECT_EQ(replay["browser"]["exchange"], 400) << "the other program's exchange, without the verifier";
    EXPECT_EQ(replay["tokenStatuses"], nlohmann::json::array({400, 400})) << "the client's exchange refused too";
    EXPECT_EQ(replay["providerFoundNoCode"], true) << "by the provider, for a code already used";
    EXPECT_EQ(replay["window"]["said"], true) << replay.dump(1);
    EXPECT_NE(replay["window"].value("text", "").find("Enterprise authentication failed"), std::string::npos);
    EXPECT_GT(replay["window"].value("errorShare", 0.0), 0.3);

    const nlohmann::json& expired = report["expired"];
    EXPECT_EQ(expired["tokenStatuses"], nlohmann::json::array({400, 400, 200})) << "a token was issued";
    ASSERT_TRUE(expired["verdicts"].is_array() && !expired["verdicts"].empty()) << expired.dump(1);
    EXPECT_EQ(expired["verdicts"].back()["verdict"], "refused");
    EXPECT_EQ(expired["verdicts"].back()["reason"], "expired") << "refused for its age, not its signature";
    EXPECT_EQ(expired["window"]["said"], true) << expired.dump(1);
    EXPECT_GT(expired["window"].value("errorShare", 0.0), 0.3);

    const nlohmann::json& success = report["success"];
    EXPECT_EQ(success["pictures"], true) << "the four cameras live";
    ASSERT_TRUE(success["verdicts"].is_array() && success["verdicts"].size() > expired["verdicts"].size())
        << success.dump(1);
    const nlohmann::json& taken = success["verdicts"][expired["verdicts"].size()];
    EXPECT_EQ(taken["verdict"], "accepted");
    EXPECT_EQ(taken["sub"], vexor::test::kLemonldapUser);
    EXPECT_GE(success.value("loginLines", 0), 1) << "the user's login in the client's audit";

    EXPECT_EQ(report["logout"]["path"], "/oauth2/logout") << report["browserNotes"].dump(1);
    EXPECT_EQ(report["logout"]["status"], 200);
    EXPECT_TRUE(report.value("clientEnded", false));
}

}  // namespace
