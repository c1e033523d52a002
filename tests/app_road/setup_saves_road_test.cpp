// The setup pages' saves walked through the built client against the demonstration site, and read back from
// the site after a new login: the servers page's short description (which the server list shows at once) and
// its transcoding quality, the POS port typed and saved with one click; a value outside its range refused with
// the reason under its field and Save grey until it is taken. The client is read as a screen reader reads it
// (app_road_accessible.h).
#include "tests/app_road/admin_road.h"
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/common/test_support.h"
#include "tests/peers/netns_runner.h"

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

constexpr char kSavesRoadUser[] = "demo-admin";

std::string savesRoadOutline(Road& road)
{
    const std::optional<RoadNode> tree = roadAccessibleTree(road);
    return tree ? tree->outline() : std::string("(no tree)");
}

std::function<bool(const RoadNode&)> savesRoadField(const std::string& name)
{
    return [name](const RoadNode& node) { return node.role == "text" && node.name == name && node.has("showing"); };
}

std::function<bool(const RoadNode&)> savesRoadButton(const std::string& name)
{
    return [name](const RoadNode& node) { return node.role == "push button" && node.name == name; };
}

// The text input in the row of the label, right of it, among the labels whose left edge lies in [left, right)
// of the screen (the POS page's two blocks name their rows alike).
std::function<bool(const RoadNode&)> savesRoadFieldBeside(Road& road, const std::string& label, int left, int right)
{
    std::optional<RoadNode> tree = roadAccessibleTree(road);
    const RoadNode* title = tree ? tree->find([&](const RoadNode& node) {
        return node.role == "label" && node.name == label && node.rect.left >= left && node.rect.left < right;
    })
                                 : nullptr;
    if (title == nullptr) {
        return [](const RoadNode&) { return false; };
    }
    const LayoutRect row = title->rect;
    return [row](const RoadNode& node) {
        const int middle = (node.rect.top + node.rect.bottom) / 2;
        return node.role == "text" && node.rect.left > row.right && middle >= row.top && middle <= row.bottom;
    };
}

// A label that says the text: a field's reason under it, or (onBar) the settings bar's beside Apply and Save.
bool savesRoadSays(Road& road, const std::string& text, bool onBar = false)
{
    return roadWaitForNode(
               road,
               [&text, onBar](const RoadNode& node) {
                   return node.role == "label" && node.name == text && (!onBar || node.rect.top > kRoadWideHeight - 40);
               },
               onBar ? 10s : 20s)
        .has_value();
}

// Types the text over what the input holds, as a person selects all and types.
bool savesRoadTypeInto(Road& road, const RoadNode& field, const std::string& text)
{
    return roadClickNode(road, field) && road.key("ctrl+a") && road.type(text);
}

// The fields of a settings value text.
std::vector<std::string> savesRoadFields(const std::string& text)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t end = text.find(';'); end != std::string::npos; end = text.find(';', start)) {
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    fields.push_back(text.substr(start));
    return fields;
}

bool savesRoadEnterSetup(Road& road)
{
    const std::optional<RoadNode> setup = roadWaitForNode(road, roadByRoleAndName("check box", "Setup"), 120s);
    return setup && roadClickNode(road, *setup) &&
           roadWaitForNode(road, roadByRoleAndName("page tab", "Servers"), 120s).has_value();
}

bool savesRoadOpenTab(Road& road, const std::string& name)
{
    const std::optional<RoadNode> tab = roadWaitForNode(road, roadByRoleAndName("page tab", name), 30s);
    return tab && roadClickNode(road, *tab);
}

// Whether the server list (left of the tabs, below its search field) shows a row of that description.
bool savesRoadListed(Road& road, const std::string& description)
{
    return roadWaitForNode(
               road,
               [&description](const RoadNode& node) {
                   return node.rect.right < 379 && node.rect.top > 140 && roadShowingText(description)(node);
               },
               30s)
        .has_value();
}

// What the site holds shows on the pages after a new login: the description on the General tab and in the
// server list, the quality on the Advanced tab, the port on the POS page.
void savesRoadReadBack(Road& road, nlohmann::json& report, const std::string& prefix)
{
    // The setup mode comes back on the tab it was left on.
    if (!savesRoadOpenTab(road, "Servers") || !savesRoadOpenTab(road, "General")) {
        report[prefix + "Description"] = "(no General tab)";
        return;
    }
    // The page shows the stored list's description at once and the server's own once its settings arrive:
    // each value is awaited.
    const auto shows = [&road](std::function<bool(const RoadNode&)> field, const std::string& value) {
        std::optional<RoadNode> found = roadWaitForNode(
            road, [&field, &value](const RoadNode& node) { return field(node) && node.text == value; }, 30s);
        if (!found) {
            found = roadWaitForNode(road, field, 10s);
        }
        return found ? found->text : std::string("(no field)");
    };
    report[prefix + "Description"] = shows(savesRoadField("Short description"), "Demo site A");
    report[prefix + "Listed"] = savesRoadListed(road, "Demo site A");
    if (savesRoadOpenTab(road, "Advanced")) {
        roadWaitForNode(road, roadByRoleAndName("label", "Transcoding quality"), 30s);
        report[prefix + "Quality"] = shows(savesRoadFieldBeside(road, "Transcoding quality", 0, kRoadWideWidth), "77");
        road.grab(prefix + "-advanced");
    }
    if (savesRoadOpenTab(road, "POS") && roadWaitForNode(road, roadShowingText("POS Connection"), 30s)) {
        report[prefix + "PosPort"] = shows(savesRoadFieldBeside(road, "Port", 0, 430), "7602");
    }
}

nlohmann::json savesRoadBody()
{
    nlohmann::json report;
    Road road({"setup_saves", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!road.ok() || road.startClient().empty() || !road.logIn(kSavesRoadUser, kSavesRoadUser)) {
        return road.failure(road.stoppedAt().empty() ? "login" : road.stoppedAt(), road.why());
    }
    if (!savesRoadEnterSetup(road)) {
        return road.failure("setup", "no setup mode within 120 s of the Setup button");
    }

    // ---- Servers > General: the description typed and saved with one click.
    std::optional<RoadNode> field = roadWaitForNode(road, savesRoadField("Short description"), 60s);
    if (!field || !roadWaitForNode(road, roadShowingText("Demonstration site"), 60s)) {
        return road.failure("general", "no Short description field: " + savesRoadOutline(road));
    }
    savesRoadTypeInto(road, *field, "Demo site A");
    std::optional<RoadNode> save = roadWaitForNode(road, savesRoadButton("Save"), 30s);
    if (!save || !roadClickNode(road, *save)) {
        return road.failure("general save", "no Save button");
    }
    report["generalSaved"] = road.site().waitForReceived("server settings", 1, 60s);
    std::vector<vexor::test::DemoSiteWrite> settings = adminRoadWrites(road, "server settings");
    report["generalText"] = settings.empty() ? std::string() : settings.back().text.substr(0, 400);
    report["generalFields"] = settings.empty() ? 0 : savesRoadFields(settings.back().text).size();
    report["listedAtOnce"] = savesRoadListed(road, "Demo site A");
    road.grab("general-saved");

    // ---- Servers > Advanced: 999 refused with its reason, Save grey; 77 saved.
    if (!savesRoadOpenTab(road, "Advanced")) {
        return road.failure("advanced", "no Advanced tab");
    }
    roadWaitForNode(road, roadByRoleAndName("label", "Transcoding quality"), 30s);
    field = roadWaitForNode(road, savesRoadFieldBeside(road, "Transcoding quality", 0, kRoadWideWidth), 30s);
    if (!field) {
        return road.failure("advanced", "no Transcoding quality field: " + savesRoadOutline(road));
    }
    savesRoadTypeInto(road, *field, "999");
    const std::string qualityReason = "Transcoding quality must be a whole number from 1 to 100";
    const std::optional<RoadNode> reason = roadWaitForNode(
        road, [&](const RoadNode& node) { return node.role == "label" && node.name == qualityReason; }, 30s);
    report["qualityReason"] = reason.has_value();
    // Under the field, in its column.
    report["qualityReasonUnder"] =
        reason && reason->rect.top >= field->rect.bottom - 2 && std::abs(reason->rect.left - field->rect.left) <= 2;
    if (reason) {
        report["qualityReasonPlace"] = {reason->rect.left, reason->rect.top, field->rect.left, field->rect.bottom};
    }
    save = roadWaitForNode(road, savesRoadButton("Save"), 30s);
    report["qualitySaveEnabled"] = save && save->has("enabled");
    report["qualityBarReason"] = savesRoadSays(road, qualityReason, true);
    road.grab("quality-refused");
    if (save) {
        roadClickNode(road, *save);
    }
    // What a click on the grey button would have sent has had its time to come: none is expected.
    report["qualityRefusedWrites"] = road.site().waitForReceived("server settings", 2, 5s) ? 1 : 0;
    savesRoadTypeInto(road, *field, "77");
    save = roadWaitForNode(road, savesRoadButton("Save"), 30s);
    if (save) {
        roadClickNode(road, *save);
    }
    report["qualitySaved"] = road.site().waitForReceived("server settings", 2, 60s);
    settings = adminRoadWrites(road, "server settings");
    const std::vector<std::string> fields =
        settings.empty() ? std::vector<std::string>() : savesRoadFields(settings.back().text);
    report["qualitySent"] = fields.size() > 3 ? fields[3] : std::string();
    report["descriptionKept"] = fields.empty() ? std::string() : fields[0];

    // ---- POS: 70000 refused on leaving the field; 7602 typed and saved with one click.
    if (!savesRoadOpenTab(road, "POS") || !roadWaitForNode(road, roadShowingText("POS Connection"), 30s)) {
        return road.failure("pos", "no POS page");
    }
    const auto portField = [&road] { return roadWaitForNode(road, savesRoadFieldBeside(road, "Port", 0, 430), 30s); };
    field = portField();
    if (!field) {
        return road.failure("pos", "no POS port field: " + savesRoadOutline(road));
    }
    report["posPortBefore"] = field->text;
    savesRoadTypeInto(road, *field, "70000");
    road.key("Tab");
    const std::string portReason = "POS port must be a whole number from 0 to 65535";
    report["portReason"] = savesRoadSays(road, portReason);
    save = roadWaitForNode(road, savesRoadButton("Save"), 30s);
    report["portSaveEnabled"] = save && save->has("enabled");
    road.grab("port-refused");
    if (save) {
        roadClickNode(road, *save);
    }
    report["portRefusedWrites"] = road.site().waitForReceived("pos settings", 1, 5s) ? 1 : 0;
    field = portField();
    if (field) {
        savesRoadTypeInto(road, *field, "7602");
    }
    // Save at once, the focus still in the field.
    save = roadWaitForNode(road, savesRoadButton("Save"), 30s);
    report["portSaveEnabledTyping"] = save && save->has("enabled");
    if (save) {
        roadClickNode(road, *save);
    }
    report["portSaved"] = road.site().waitForReceived("pos settings", 1, 60s);
    const std::vector<vexor::test::DemoSiteWrite> pos = adminRoadWrites(road, "pos settings");
    report["portSent"] = !pos.empty() && pos.back().text.find("Port=7602") != std::string::npos;
    report["posText"] = pos.empty() ? std::string() : pos.back().text.substr(0, 400);

    // The server macros page was never opened: none of its macros was written.
    int macroWrites = 0;
    for (const vexor::test::DemoSiteWrite& write : road.site().received()) {
        macroWrites += write.kind.rfind("server macro", 0) == 0 ? 1 : 0;
    }
    report["macroWritesUnopened"] = macroWrites;

    // ---- A new login: the pages show what the site holds.
    if (!adminRoadLogOut(road).empty()) {
        return road.failure("logout", "no login window after the logout");
    }
    if (!road.logIn(kSavesRoadUser, kSavesRoadUser) || !savesRoadEnterSetup(road)) {
        return road.failure("second login", road.why());
    }
    savesRoadReadBack(road, report, "after");
    road.grab("read-back");
    // The site's own account of what it took, for a failure's message.
    report["siteOutput"] = road.site().output().substr(0, 4000);
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

class SetupSavesRoad_peer_netns_slow : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program :
             {"Xvfb", "xdotool", "ffmpeg", "openssl", "socat", "dbus-daemon", "/usr/bin/python3"}) {
            VEXOR_REQUIRE_PROGRAM(found, program);
        }
    }
};

// The camera form as a person edits it: an empty, a taken and a good name, a port out of range and a good
// one, each refusal told under its field and beside Apply, which stays grey until the form is right; the
// camera saved; the installed cameras counted on the devices and profiles pages.
nlohmann::json savesRoadDevicesBody()
{
    nlohmann::json report;
    Road road({"setup_saves_devices", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!road.ok() || road.startClient().empty() || !road.logIn(kSavesRoadUser, kSavesRoadUser)) {
        return road.failure(road.stoppedAt().empty() ? "login" : road.stoppedAt(), road.why());
    }
    if (!savesRoadEnterSetup(road) || !savesRoadOpenTab(road, "Devices")) {
        return road.failure("devices", "no Devices tab");
    }
    const auto nameIs = [](const std::string& text) {
        return [text](const RoadNode& node) { return node.role == "text" && node.name == "Name" && node.text == text; };
    };
    std::optional<RoadNode> name = roadWaitForNode(road, nameIs("Demo camera 1"), 60s);
    if (!name) {
        return road.failure("devices page", "no camera 1 in the form: " + savesRoadOutline(road));
    }
    const std::string count = "Cameras: 4 - Intercoms: 0 - IODevices: 0";
    report["devicesCount"] = roadWaitForNode(road, roadShowingText(count), 30s).has_value();
    const auto applyEnabled = [&road] {
        const std::optional<RoadNode> apply = roadWaitForNode(road, savesRoadButton("Apply"), 20s);
        return apply && apply->has("enabled");
    };
    // Empty: the name field's own reason.
    roadClickNode(road, *name);
    road.key("ctrl+a");
    road.key("BackSpace");
    report["emptyReason"] = savesRoadSays(road, "Camera name can't be empty: type a name");
    report["emptyApply"] = applyEnabled();
    road.grab("name-empty");
    road.type("Demo camera 2");
    report["takenReason"] = savesRoadSays(road, "Camera name \"Demo camera 2\" already exists: choose another");
    report["takenApply"] = applyEnabled();
    road.key("ctrl+a");
    road.type("Gate");
    report["nameTaken"] = roadWaitForNode(road, nameIs("Gate"), 20s).has_value();
    const std::optional<RoadNode> port = roadWaitForNode(
        road, [](const RoadNode& node) { return node.role == "text" && node.name == "Port" && node.has("showing"); },
        20s);
    if (!port) {
        return road.failure("port", "no Port field: " + savesRoadOutline(road));
    }
    savesRoadTypeInto(road, *port, "99999");
    const std::string portReason = "Port must be a whole number from 0 to 65535";
    report["portReason"] = savesRoadSays(road, portReason);
    report["portApply"] = applyEnabled();
    // Beside the grey Apply, on the settings bar.
    report["portBarReason"] = savesRoadSays(road, portReason, true);
    road.grab("port-refused");
    const size_t devicesBefore = adminRoadWrites(road, "device").size();
    // Where the field is now, with its reason under it.
    const std::optional<RoadNode> portNow = roadWaitForNode(
        road, [](const RoadNode& node) { return node.role == "text" && node.name == "Port" && node.has("showing"); },
        20s);
    savesRoadTypeInto(road, portNow ? *portNow : *port, "80");
    report["fixedApply"] = applyEnabled();
    if (const std::optional<RoadNode> apply = roadWaitForNode(road, savesRoadButton("Apply"), 20s)) {
        roadClickNode(road, *apply);
    }
    road.grab("applied");
    report["saved"] = road.site().waitForReceived("device", devicesBefore + 1, 60s);
    const std::vector<vexor::test::DemoSiteWrite> devices = adminRoadWrites(road, "device");
    const std::string saved = devices.empty() ? std::string() : devices.back().text;
    report["savedName"] = saved.find("name=CameraName;value=Gate\n") != std::string::npos;
    report["savedPort"] = saved.find("name=CameraPort;value=80\n") != std::string::npos;
    report["savedText"] = saved.substr(0, 2000);
    report["nameAfterPush"] = roadWaitForNode(road, nameIs("Gate"), 60s).has_value();
    // The profiles page's line counts the same.
    report["profilesCount"] =
        savesRoadOpenTab(road, "Profiles") && roadWaitForNode(road, roadShowingText(count), 30s).has_value();
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

nlohmann::json savesRoadReport(const vexor::test::NamespaceRun& run)
{
    const nlohmann::json report = nlohmann::json::parse(run.text, nullptr, false);
    return report.is_discarded() ? nlohmann::json{{"stoppedAt", "report"}, {"why", run.text}} : report;
}

// The servers page's description and quality and the POS port, saved as a person saves them and read back
// from the site after a new login; a value outside its range refused with its reason, Save grey.
TEST_F(SetupSavesRoad_peer_netns_slow, SavedServerAndPosSettingsAreWhatTheSiteHoldsAfterANewLogin)
{
    const vexor::test::NamespaceRun run =
        vexor::test::runInNetworkNamespace([] { return savesRoadBody().dump(); }, 900s);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = savesRoadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    // General: the value text of the settings, the description first; the list follows at once.
    EXPECT_TRUE(report.value("generalSaved", false)) << report.dump(1);
    EXPECT_EQ(report.value("generalFields", 0), 25) << report.value("generalText", std::string());
    EXPECT_EQ(report.value("generalText", std::string()).rfind("Demo site A;", 0), 0U) << report.dump(1);
    EXPECT_TRUE(report.value("listedAtOnce", false)) << "the server list shows the saved description";
    // Advanced: 999 refused with the reason under the field and on the bar, Save grey, nothing sent.
    EXPECT_TRUE(report.value("qualityReason", false)) << report.dump(1);
    EXPECT_TRUE(report.value("qualityReasonUnder", false)) << report.dump(1);
    EXPECT_TRUE(report.value("qualityBarReason", false)) << report.dump(1);
    EXPECT_FALSE(report.value("qualitySaveEnabled", true));
    EXPECT_EQ(report.value("qualityRefusedWrites", 1), 0);
    EXPECT_TRUE(report.value("qualitySaved", false));
    EXPECT_EQ(report.value("qualitySent", std::string()), "77");
    EXPECT_EQ(report.value("descriptionKept", std::string()), "Demo site A");
    // POS: 70000 refused with its reason, Save grey; 7602 typed and saved with one click.
    EXPECT_TRUE(report.value("portReason", false)) << report.dump(1);
    EXPECT_FALSE(report.value("portSaveEnabled", true));
    EXPECT_EQ(report.value("portRefusedWrites", 1), 0);
    EXPECT_TRUE(report.value("portSaveEnabledTyping", false)) << "Save is enabled as the port is typed";
    EXPECT_TRUE(report.value("portSaved", false)) << report.dump(1);
    EXPECT_TRUE(report.value("portSent", false)) << report.value("posText", std::string());
    EXPECT_EQ(report.value("macroWritesUnopened", -1), 0) << "a page's Save writes only what its page changed";
    // After a new login, what the site holds.
    EXPECT_EQ(report.value("afterDescription", std::string()), "Demo site A")
        << report.value("siteOutput", std::string());
    EXPECT_TRUE(report.value("afterListed", false));
    EXPECT_EQ(report.value("afterQuality", std::string()), "77") << report.value("siteOutput", std::string());
    EXPECT_EQ(report.value("afterPosPort", std::string()), "7602");
    EXPECT_TRUE(report.value("clientEnded", false));
}

// The camera form's refusals with their reasons, Apply grey until it is right, and the saved camera; the
// installed cameras counted.
TEST_F(SetupSavesRoad_peer_netns_slow, TheCameraFormRefusesWithItsReasonsAndSavesWhatIsRight)
{
    const vexor::test::NamespaceRun run =
        vexor::test::runInNetworkNamespace([] { return savesRoadDevicesBody().dump(); }, 900s);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = savesRoadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    EXPECT_TRUE(report.value("devicesCount", false)) << "the devices page counts the four cameras";
    EXPECT_TRUE(report.value("profilesCount", false)) << "the profiles page counts the four cameras";
    EXPECT_TRUE(report.value("emptyReason", false)) << report.dump(1);
    EXPECT_FALSE(report.value("emptyApply", true));
    EXPECT_TRUE(report.value("takenReason", false)) << report.dump(1);
    EXPECT_FALSE(report.value("takenApply", true));
    EXPECT_TRUE(report.value("nameTaken", false));
    EXPECT_TRUE(report.value("portReason", false)) << report.dump(1);
    EXPECT_TRUE(report.value("portBarReason", false)) << report.dump(1);
    EXPECT_FALSE(report.value("portApply", true));
    EXPECT_TRUE(report.value("fixedApply", false));
    EXPECT_TRUE(report.value("saved", false)) << report.dump(1);
    EXPECT_TRUE(report.value("savedName", false)) << report.value("savedText", std::string());
    EXPECT_TRUE(report.value("savedPort", false)) << report.value("savedText", std::string());
    EXPECT_TRUE(report.value("nameAfterPush", false));
    EXPECT_TRUE(report.value("clientEnded", false));
}

}  // namespace
