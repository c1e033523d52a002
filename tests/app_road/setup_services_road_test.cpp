// The pages that reach the site's side services, walked through the built client against the demonstration
// site (its plug-in manager, edge-recording service, Citilog settings and street map behind its HTTPS front),
// read as a screen reader reads the client (app_road_accessible.h) and checked on the screen's pixels:
// - as the administrator: the Plugins page lists "Lights" and opens its settings; the Edge Server page shows
//   the site's edge server, and its add dialog says why it refuses a loopback address and stays open with
//   the service's reason for an address it has already; the Citilog page is connected and says nothing of a
//   save before one; the camera's GeoLocation tab shows the site's street map, not the blank grey;
// - as the operator: the Tools mode's edge recordings view lists the edge camera's three recordings, each with
//   the camera's picture, and a search of the camera's storage adds the two it finds.
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/road_test.h"
#include "tests/common/test_support.h"
#include "tests/peers/netns_runner.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

constexpr char kServicesRoadAdministrator[] = "demo-admin";
constexpr char kServicesRoadOperator[] = "demo";
constexpr char kServicesRoadEdgeServer[] = "Demo edge server";
constexpr char kServicesRoadEdgeHost[] = "192.168.10.20";
constexpr char kServicesRoadRefusal[] =
    "Not added: An edge server with the address 192.168.10.20 is registered already.";
constexpr char kServicesRoadLoopback[] = "A loopback address (127.x.x.x, ::1) is this computer itself";

// The colours the site's street map is drawn in: land, streets, main roads, buildings and parks.
const QColor kServicesRoadMapColours[] = {QColor(242, 239, 233), QColor(255, 255, 255), QColor(252, 214, 164),
                                          QColor(217, 208, 201), QColor(200, 230, 185)};

// The share of the rectangle's pixels on the grab that the test takes.
double servicesRoadShare(const QImage& grab, const LayoutRect& rect, const std::function<bool(const QColor&)>& test)
{
    int matched = 0;
    int total = 0;
    for (int y = std::max(0, rect.top); y < std::min(grab.height(), rect.bottom); ++y) {
        for (int x = std::max(0, rect.left); x < std::min(grab.width(), rect.right); ++x) {
            ++total;
            matched += test(grab.pixelColor(x, y)) ? 1 : 0;
        }
    }
    return total == 0 ? 0.0 : double(matched) / total;
}

// A pixel in one of the street map's colours.
bool servicesRoadMapColour(const QColor& pixel)
{
    for (const QColor& colour : kServicesRoadMapColours) {
        if (std::abs(pixel.red() - colour.red()) <= 4 && std::abs(pixel.green() - colour.green()) <= 4 &&
            std::abs(pixel.blue() - colour.blue()) <= 4) {
            return true;
        }
    }
    return false;
}

// Whether the rectangle holds red text (an input's reason is written in red on the dark page): some 40
// pixels of it at least.
bool servicesRoadShowsRed(const QImage& grab, const LayoutRect& rect)
{
    const double share = servicesRoadShare(
        grab, rect, [](const QColor& pixel) { return pixel.red() > 150 && pixel.green() < 90 && pixel.blue() < 90; });
    return share * std::max(0, rect.width()) * std::max(0, rect.height()) >= 40;
}

std::function<bool(const RoadNode&)> servicesRoadButton(const std::string& name)
{
    return [name](const RoadNode& node) {
        return node.role == "push button" && node.name == name && node.has("enabled") && node.has("showing");
    };
}

// An editable text field showing that text.
std::function<bool(const RoadNode&)> servicesRoadField(const std::string& text)
{
    return [text](const RoadNode& node) {
        return (node.role == "text" || node.role == "entry") && node.hasText && node.text == text;
    };
}

// The road's steps stop at the first that does not come: its name and why go into the report.
struct ServicesRoadSteps {
    Road& road;
    nlohmann::json& report;

    std::optional<RoadNode> waitFor(const char* step, const std::function<bool(const RoadNode&)>& test,
                                    std::chrono::seconds timeout = 60s)
    {
        std::optional<RoadNode> node = roadWaitForNode(road, test, timeout);
        if (!node) {
            road.grab(std::string("no-") + step);
            const std::optional<RoadNode> tree = roadAccessibleTree(road);
            report["page"] = tree ? tree->outline().substr(0, 6000) : std::string("(no tree)");
            report.update(
                road.failure(step, std::string("not there within ") + std::to_string(timeout.count()) + " s"));
        }
        return node;
    }
    bool click(const char* step, const std::function<bool(const RoadNode&)>& test, std::chrono::seconds timeout = 60s)
    {
        const std::optional<RoadNode> node = waitFor(step, test, timeout);
        return node && roadClickNode(road, *node);
    }
    // Clicks the setup tab and waits until the page's data shows.
    std::optional<RoadNode> openTab(const char* tab, const char* step, const std::function<bool(const RoadNode&)>& data)
    {
        if (!click(step, roadByRoleAndName("page tab", tab), 30s)) {
            return std::nullopt;
        }
        return waitFor(step, data, 90s);
    }
};

bool servicesRoadLogIn(Road& road, nlohmann::json& report, const char* user)
{
    if (!road.ok() || road.startClient().empty() || !road.logIn(user, user)) {
        report = road.failure(road.stoppedAt().empty() ? "login" : road.stoppedAt(), road.why());
        return false;
    }
    return true;
}

// The log lines of the client at level ERROR that name one of the words.
std::vector<std::string> servicesRoadErrors(const Road& road, const std::vector<std::string>& words)
{
    std::vector<std::string> found;
    for (const std::string& line : roadLogLines(road, words)) {
        if (line.find("(ERROR)") != std::string::npos) {
            found.push_back(line.substr(0, 300));
        }
    }
    return found;
}

nlohmann::json servicesRoadSetupBody()
{
    nlohmann::json report;
    Road road({"setup_services", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!servicesRoadLogIn(road, report, kServicesRoadAdministrator)) {
        return report;
    }
    ServicesRoadSteps steps{road, report};
    if (!steps.click("setup button", roadByRoleAndName("check box", "Setup"), 120s) ||
        !steps.waitFor("setup mode", roadByRoleAndName("page tab", "Plugins"), 120s)) {
        return report;
    }

    // ---- Plugins: the manager's one plug-in, and its settings tree once it is chosen.
    const std::optional<RoadNode> lights =
        steps.openTab("Plugins", "plugins", roadByRoleAndName("table cell", "Lights"));
    if (!lights) {
        return report;
    }
    report["pluginShown"] = roadShowsText(road.grab("plugins"), lights->rect);
    if (!roadClickNode(road, *lights) || !steps.waitFor("plugin settings", servicesRoadField("Hall"), 60s)) {
        return report;
    }
    road.grab("plugin-settings");
    report["settingsTab"] =
        roadAccessibleTree(road).value_or(RoadNode{}).find(roadByRoleAndName("page tab", "Settings")) != nullptr;

    // ---- Edge Server: the site's server, then the add dialog's refusals.
    const std::optional<RoadNode> server =
        steps.openTab("Edge Server", "edge servers", roadByRoleAndName("list item", kServicesRoadEdgeServer));
    if (!server) {
        return report;
    }
    report["edgeServerShown"] = roadShowsText(road.grab("edge-servers"), server->rect);
    report["edgeHostShown"] = steps.waitFor("edge host", servicesRoadField(kServicesRoadEdgeHost), 30s).has_value();
    if (!steps.click("add edge server", servicesRoadButton("Add Edge Server"))) {
        return report;
    }
    // The address field takes the keyboard when the dialog opens.
    if (!steps.waitFor("add dialog", roadShowingText("Add Edge Server"), 30s) || !road.type("127.0.0.1")) {
        return report;
    }
    const std::optional<RoadNode> loopback = steps.waitFor("loopback reason", roadShowingText(kServicesRoadLoopback));
    if (!loopback) {
        return report;
    }
    report["loopbackShown"] = servicesRoadShowsRed(road.grab("edge-loopback"), loopback->rect);
    if (!road.key("ctrl+a") || !road.type(kServicesRoadEdgeHost) || !road.key("Tab") || !road.key("Tab") ||
        !road.type("edge") || !road.key("Tab") || !road.type("edge-secret") ||
        !steps.click("add ok", servicesRoadButton("OK"), 30s)) {
        return report;
    }
    const std::optional<RoadNode> refusal = steps.waitFor("edge refusal", roadShowingText(kServicesRoadRefusal));
    if (!refusal) {
        return report;
    }
    report["refusalShown"] = roadShowsText(road.grab("edge-refused"), refusal->rect);
    report["dialogKept"] = steps.waitFor("dialog kept", servicesRoadField(kServicesRoadEdgeHost), 10s).has_value();
    if (!steps.click("add cancel", servicesRoadButton("Cancel"), 30s)) {
        return report;
    }

    // ---- Citilog: connected, the server's settings, no success said before a save.
    const std::optional<RoadNode> connected =
        steps.openTab("Citilog", "citilog", roadShowingText("Connected to: 127.0.0.1"));
    if (!connected || !steps.waitFor("citilog status", roadByRoleAndName("label", "Connected"), 60s) ||
        !steps.waitFor("citilog host", servicesRoadField("127.0.0.1"), 60s)) {
        return report;
    }
    road.grab("citilog");
    report["successBeforeSave"] =
        roadAccessibleTree(road).value_or(RoadNode{}).find(roadShowingText("Successfully saved")) != nullptr;

    // ---- Devices > GeoLocation: the site's street map around the first camera.
    const auto cameraName = [](const RoadNode& node) {
        return node.role == "text" && node.name == "Name" && node.text.rfind("Demo camera", 0) == 0;
    };
    if (!steps.openTab("Devices", "devices", cameraName) ||
        !steps.click("geolocation tab", roadByRoleAndName("page tab", "GeoLocation"), 30s)) {
        return report;
    }
    const std::optional<RoadNode> enable = steps.waitFor("geolocation", roadByRoleAndName("label", "Enable"), 30s);
    if (!enable) {
        return report;
    }
    // The map lies left of the fields, below the page's tabs.
    const LayoutRect map{enable->rect.left - 1100, enable->rect.top + 20, enable->rect.left - 40,
                         enable->rect.top + 600};
    double share = 0;
    road.waitForScreen(
        "geolocation",
        [&](const QImage& grab) {
            share = servicesRoadShare(grab, map, servicesRoadMapColour);
            return share > 0.9;
        },
        90s);
    report["mapShare"] = share;
    report["mapLine"] = roadAccessibleTree(road).value_or(RoadNode{}).find(roadShowingText("No map tiles")) != nullptr;

    // The refusal the road asked for is logged as an error, and was said on the dialog; no other.
    std::vector<std::string> errors;
    for (const std::string& line :
         servicesRoadErrors(road, {"edgeservers", "installedplugins", "citilog", "tiles", "plugins/"})) {
        if (line.find("is registered already") == std::string::npos) {
            errors.push_back(line);
        }
    }
    report["errors"] = errors;
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

nlohmann::json servicesRoadEdgeRecordingsBody()
{
    nlohmann::json report;
    Road road({"edge_recordings", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!servicesRoadLogIn(road, report, kServicesRoadOperator)) {
        return report;
    }
    ServicesRoadSteps steps{road, report};
    if (!steps.click("tools button", roadByRoleAndName("check box", "Tools"), 120s) ||
        !steps.click("edge recordings button", servicesRoadButton("Edge Recordings"), 60s)) {
        return report;
    }
    // The recordings are the items of the list beside the cameras, each named by its camera; the first camera
    // is chosen, so its recordings come.
    const auto recordings = [&road] {
        const std::optional<RoadNode> tree = roadAccessibleTree(road);
        std::vector<RoadNode> found;
        const RoadNode* list = tree ? tree->find([](const RoadNode& node) {
            return node.role == "list" && node.rect.width() > 600 &&
                   node.find(roadByRoleAndName("list item", "Demo camera 1")) != nullptr;
        })
                                    : nullptr;
        for (const RoadNode& item : list ? list->children : std::vector<RoadNode>()) {
            if (item.role == "list item" && item.name == "Demo camera 1") {
                found.push_back(item);
            }
        }
        return found;
    };
    std::vector<RoadNode> listed;
    for (const auto deadline = std::chrono::steady_clock::now() + 90s;
         listed.size() < 3 && std::chrono::steady_clock::now() < deadline;) {
        listed = recordings();
    }
    report["listed"] = listed.size();
    if (listed.empty()) {
        return road.failure("edge recordings", "no recording of the edge camera within 90 s");
    }
    // Each tile shows the camera's picture greyed: not a flat area.
    const RoadNode first = listed.front();
    const QImage shown = road.waitForScreen(
        "edge-recordings", [&](const QImage& grab) { return roadSpread(grab, first.rect) > 10.0; }, 60s);
    report["firstSpread"] = shown.isNull() ? 0.0 : roadSpread(shown, first.rect);
    if (!steps.click("search button", roadByRoleAndName("check box", "SEARCH")) ||
        !steps.click("search in the calendar", servicesRoadButton("Search"), 30s)) {
        return report;
    }
    std::vector<RoadNode> afterSearch;
    for (const auto deadline = std::chrono::steady_clock::now() + 90s;
         afterSearch.size() < 5 && std::chrono::steady_clock::now() < deadline;) {
        afterSearch = recordings();
    }
    road.grab("edge-search");
    report["afterSearch"] = afterSearch.size();
    report["errors"] = servicesRoadErrors(road, {"edge", "findrecordings"});
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

class SetupServicesRoad_peer_netns_slow : public AccessibleRoadTest<> {};

TEST_F(SetupServicesRoad_peer_netns_slow, ThePluginsEdgeServerCitilogAndGeoLocationPagesShowTheSitesServices)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(servicesRoadSetupBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    EXPECT_TRUE(report.value("pluginShown", false)) << "\"Lights\" is drawn where the table says it is";
    EXPECT_TRUE(report.value("settingsTab", false));
    EXPECT_TRUE(report.value("edgeServerShown", false));
    EXPECT_TRUE(report.value("edgeHostShown", false));
    EXPECT_TRUE(report.value("loopbackShown", false)) << "the address field says why";
    EXPECT_TRUE(report.value("refusalShown", false)) << "the service's reason on the dialog";
    EXPECT_TRUE(report.value("dialogKept", false)) << "the dialog stays with what was typed";
    EXPECT_FALSE(report.value("successBeforeSave", true));
    EXPECT_GT(report.value("mapShare", 0.0), 0.9) << "the site's street map, not the blank grey";
    EXPECT_FALSE(report.value("mapLine", true)) << "no line about missing tiles";
    EXPECT_TRUE(report["errors"].empty()) << report["errors"].dump(1);
    EXPECT_TRUE(report.value("clientEnded", false));
}

TEST_F(SetupServicesRoad_peer_netns_slow, TheEdgeRecordingsViewListsTheEdgeCamerasRecordingsAndASearchAddsTwo)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(servicesRoadEdgeRecordingsBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    EXPECT_EQ(report.value("listed", 0), 3) << "the edge camera's three recordings";
    EXPECT_GT(report.value("firstSpread", 0.0), 10.0) << "a tile shows the camera's picture";
    EXPECT_EQ(report.value("afterSearch", 0), 5) << "and the two the search found";
    EXPECT_TRUE(report["errors"].empty()) << report["errors"].dump(1);
    EXPECT_TRUE(report.value("clientEnded", false));
}

}  // namespace
