// The administrator's profile pages walked through the built client against the demonstration site, read
// as a screen reader reads them (app_road_accessible.h) and checked on the screen's pixels:
// - Calendar: the site's week in its profiles' colours (Night blue, Always green), a stroke of "Night"
//   painted over Saturday morning with the mouse and saved; the site holds the week, and after a logout and
//   a new login the page shows it again;
// - Profiles: a camera's settings of the selected profile enabled with the site's values, a change sent and
//   read back (after another profile, and after a new login), and "Loading…" and then what failed while the
//   recording server does not answer;
// - Server Macros: a macro made as the editor offers it for camera 2's alarm input ("Alarm input 1
//   triggered") with the profile "Always", shown with that profile, and fired by the site's next "Door open".
#include "tests/app_road/admin_road.h"
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/common/test_support.h"
#include "tests/peers/demo_site/demo_site_clock.h"
#include "tests/peers/demo_site/demo_site_events.h"
#include "tests/peers/netns_runner.h"

#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

constexpr char kProfilesRoadUser[] = "demo-admin";
constexpr int kProfilesRoadDays = 7;
constexpr int kProfilesRoadSlots = 96;

// ---- Getting there

std::function<bool(const RoadNode&)> profilesRoadEnabled(const std::string& role, const std::string& name)
{
    return [role, name](const RoadNode& node) {
        return node.role == role && (node.name == name || node.description == name) && node.has("enabled");
    };
}

bool profilesRoadLogIn(Road& road, nlohmann::json& report, bool started)
{
    if (!road.ok() || (!started && road.startClient().empty()) || !road.logIn(kProfilesRoadUser, kProfilesRoadUser)) {
        report.update(road.failure(road.stoppedAt().empty() ? "login" : road.stoppedAt(), road.why()));
        return false;
    }
    const std::optional<RoadNode> setup = roadWaitForNode(road, roadByRoleAndName("check box", "Setup"), 120s);
    if (!setup || !roadClickNode(road, *setup)) {
        report.update(road.failure("setup", "no Setup button on the monitor bar within 120 s of the login"));
        return false;
    }
    return true;
}

bool profilesRoadOpenTab(Road& road, nlohmann::json& report, const std::string& name)
{
    const std::optional<RoadNode> tab = roadWaitForNode(road, roadByRoleAndName("page tab", name), 120s);
    if (!tab || !roadClickNode(road, *tab) ||
        !roadWaitForNode(
            road, [&name](const RoadNode& node) { return node.role == "page tab list" && node.name == name; }, 30s)) {
        report.update(road.failure(name, "the tab \"" + name + "\" did not open"));
        return false;
    }
    return true;
}

// The logout by the monitor bar's exit button and its Logout entry, then the login window; false when it
// did not come.
bool profilesRoadLogOut(Road& road, nlohmann::json& report)
{
    const std::optional<RoadNode> exit = roadWaitForNode(road, adminRoadExitButton(), 30s);
    if (!exit || !roadClickNode(road, *exit)) {
        report.update(road.failure("logout", "no exit button"));
        return false;
    }
    const std::optional<RoadNode> logout = roadWaitForNode(road, roadByRoleAndName("push button", "Logout"), 10s);
    const double scale = road.screen().scale;
    if (logout ? !roadClickNode(road, *logout)
               : !road.click(exit->rect.left + static_cast<int>(60 * scale),
                             exit->rect.bottom + static_cast<int>(20 * scale))) {
        report.update(road.failure("logout", "no Logout entry"));
        return false;
    }
    // A question about unsaved changes would be a fault of the road: it is told, and answered No.
    if (const std::optional<RoadNode> no = roadWaitForNode(road, profilesRoadEnabled("push button", "No"), 3s)) {
        report["askedAtLogout"] = true;
        roadClickNode(road, *no);
    }
    if (road.waitForLoginWindow(120s).empty()) {
        report.update(road.failure("logout", "no login window within 120 s of the logout"));
        return false;
    }
    return true;
}

// A press, moves and a release of the left button, as a stroke of the mouse is.
bool profilesRoadStroke(Road& road, int fromX, int toX, int y)
{
    if (!road.moveTo(fromX, y) || !roadRun({"xdotool", "mousedown", "1"}, road.tools()).ok) {
        return false;
    }
    for (int step = 1; step <= 8; ++step) {
        road.moveTo(fromX + (toX - fromX) * step / 8, y);
    }
    return roadRun({"xdotool", "mouseup", "1"}, road.tools()).ok;
}

// ---- Road 1: the calendar

// The cell's middle on the screen, from the grid's place.
QPoint profilesRoadCell(const LayoutRect& grid, int day, int slot)
{
    return {grid.left + static_cast<int>((slot + 0.5) * grid.width() / kProfilesRoadSlots),
            grid.top + static_cast<int>((day + 0.5) * grid.height() / kProfilesRoadDays)};
}

// "blue", "green" or "grey": which of the profiles' colours the cell leans to.
std::string profilesRoadLean(const QImage& screen, const QPoint& at)
{
    const QColor c(screen.pixel(at));
    if (c.blue() > c.green() + 25 && c.blue() > c.red() + 25) {
        return "blue";
    }
    if (c.green() > c.blue() + 25 && c.green() > c.red() + 25) {
        return "green";
    }
    return "grey " + c.name().toStdString();
}

std::optional<LayoutRect> profilesRoadGrid(Road& road)
{
    const std::optional<RoadNode> table = roadWaitForNode(
        road, [](const RoadNode& node) { return node.role == "table" && node.rect.width() > 500; }, 60s);
    return table ? std::optional<LayoutRect>(table->rect) : std::nullopt;
}

// What the page shows of the cells the road looks at.
nlohmann::json profilesRoadWeek(const QImage& screen, const LayoutRect& grid)
{
    return {{"mondayNight", profilesRoadLean(screen, profilesRoadCell(grid, 0, 12))},
            {"mondayNoon", profilesRoadLean(screen, profilesRoadCell(grid, 0, 48))},
            {"saturdayNine", profilesRoadLean(screen, profilesRoadCell(grid, 5, 36))},
            {"saturdayTen", profilesRoadLean(screen, profilesRoadCell(grid, 5, 41))},
            {"saturdayEleven", profilesRoadLean(screen, profilesRoadCell(grid, 5, 46))},
            {"saturdayNoon", profilesRoadLean(screen, profilesRoadCell(grid, 5, 48))}};
}

nlohmann::json profilesRoadCalendarBody()
{
    nlohmann::json report;
    Road road({"profiles_calendar", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!profilesRoadLogIn(road, report, false) || !profilesRoadOpenTab(road, report, "Calendar")) {
        return report;
    }
    std::optional<LayoutRect> grid = profilesRoadGrid(road);
    if (!grid) {
        return road.failure("grid", "no calendar grid on the Calendar page");
    }
    report["before"] = profilesRoadWeek(road.grab("calendar"), *grid);

    // "Night" chosen in the profile choice, then Saturday 10:00 to 11:45 painted with it.
    const std::optional<RoadNode> choice = roadWaitForNode(road, roadByRoleAndName("combo box", "Always"), 30s);
    if (!choice || !roadClickNode(road, *choice)) {
        return road.failure("profile choice", "no profile choice showing \"Always\"");
    }
    road.grab("choice-open");
    road.key("Down");
    road.key("Return");
    if (!roadWaitForNode(road, roadByRoleAndName("combo box", "Night"), 30s)) {
        return road.failure("profile choice", "\"Night\" was not taken");
    }
    const QPoint from = profilesRoadCell(*grid, 5, 40);
    const QPoint to = profilesRoadCell(*grid, 5, 47);
    if (!profilesRoadStroke(road, from.x(), to.x(), from.y())) {
        return road.failure("stroke", "xdotool failed");
    }
    const QImage painted = road.waitForScreen(
        "painted",
        [&](const QImage& shown) { return profilesRoadLean(shown, profilesRoadCell(*grid, 5, 41)) == "blue"; }, 30s);
    report["painted"] = profilesRoadWeek(painted.isNull() ? road.grab("painted-last") : painted, *grid);
    const std::optional<RoadNode> save = roadWaitForNode(road, profilesRoadEnabled("push button", "Save"), 30s);
    report["saveEnabled"] = save.has_value();
    if (!save || !roadClickNode(road, *save)) {
        return report;
    }
    report["saved"] = road.site().waitForReceived("calendar", 1, 60s);
    const std::vector<vexor::test::DemoSiteWrite> stored = adminRoadWrites(road, "calendar");
    report["savedText"] = stored.empty() ? std::string() : stored.back().text;

    // A new login: the page shows the week the site holds.
    if (!profilesRoadLogOut(road, report) || !profilesRoadLogIn(road, report, true) ||
        !profilesRoadOpenTab(road, report, "Calendar")) {
        return report;
    }
    grid = profilesRoadGrid(road);
    if (!grid) {
        return road.failure("grid again", "no calendar grid after the new login");
    }
    const QImage again = road.waitForScreen(
        "again", [&](const QImage& shown) { return profilesRoadLean(shown, profilesRoadCell(*grid, 5, 41)) == "blue"; },
        30s);
    report["again"] = profilesRoadWeek(again.isNull() ? road.grab("again-last") : again, *grid);
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

// ---- Road 2: the profiles page

// The text of the first node that the test takes; "" when none.
std::string profilesRoadText(Road& road, const std::function<bool(const RoadNode&)>& test)
{
    const std::optional<RoadNode> tree = roadAccessibleTree(road);
    const RoadNode* node = tree ? tree->find(test) : nullptr;
    return node == nullptr ? std::string() : node->text.empty() ? node->name : node->text;
}

std::function<bool(const RoadNode&)> profilesRoadAlarmTimeout()
{
    return [](const RoadNode& node) { return node.role == "spin button" && node.name == "500 - 3600000"; };
}

// Waits until the settings are enabled and the alarm output timeout shows the text.
bool profilesRoadShowsTimeout(Road& road, const std::string& text, std::chrono::seconds timeout)
{
    return roadWaitForNode(
               road,
               [&text](const RoadNode& node) {
                   return node.role == "spin button" && node.name == "500 - 3600000" && node.text == text &&
                          node.has("enabled");
               },
               timeout)
        .has_value();
}

bool profilesRoadPick(Road& road, const std::string& profile)
{
    const std::optional<RoadNode> row = roadWaitForNode(road, roadByRoleAndName("list item", profile), 30s);
    return row && roadClickNode(road, *row);
}

nlohmann::json profilesRoadProfilesBody()
{
    nlohmann::json report;
    Road road({"profiles_page", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!profilesRoadLogIn(road, report, false) || !profilesRoadOpenTab(road, report, "Profiles")) {
        return report;
    }
    // The active profile "Always" is selected and camera 1 current: its settings come enabled.
    report["loaded"] = roadWaitForNode(road, profilesRoadEnabled("check box", "Activate Device"), 60s).has_value();
    report["timeout"] = profilesRoadText(road, profilesRoadAlarmTimeout());
    road.grab("loaded");

    // The alarm output timeout typed and taken, then saved: the camera's settings in "Always" go to the site.
    const std::optional<RoadNode> field = roadWaitForNode(road, profilesRoadAlarmTimeout(), 30s);
    const size_t before = adminRoadWrites(road, "profile settings").size();
    if (!field || !roadClickNode(road, *field) || !road.key("ctrl+a") || !road.type("7000") || !road.key("Return")) {
        return road.failure("timeout field", "the alarm output timeout could not be typed into");
    }
    const std::optional<RoadNode> save = roadWaitForNode(road, profilesRoadEnabled("push button", "Save"), 30s);
    report["modified"] = save.has_value();
    if (save) {
        roadClickNode(road, *save);
    }
    report["sent"] = road.site().waitForReceived("profile settings", before + 1, 60s);
    const std::vector<vexor::test::DemoSiteWrite> sent = adminRoadWrites(road, "profile settings");
    report["sentText"] = sent.empty() ? std::string() : sent.back().text;

    // Another profile shows its own settings; back in "Always" the site's answer holds the change.
    if (!profilesRoadPick(road, "Night")) {
        return road.failure("night", "no \"Night\" row");
    }
    const std::optional<RoadNode> storage = roadWaitForNode(road, roadByRoleAndName("page tab", "Storage"), 30s);
    if (storage) {
        roadClickNode(road, *storage);
    }
    report["nightOnMotion"] = roadWaitForNode(
                                  road,
                                  [](const RoadNode& node) {
                                      return node.role == "radio button" && node.name == "Record Frames With Motion" &&
                                             node.has("checked") && node.has("enabled");
                                  },
                                  60s)
                                  .has_value();
    road.grab("night");
    const std::optional<RoadNode> general = roadWaitForNode(road, roadByRoleAndName("page tab", "General"), 30s);
    if (general) {
        roadClickNode(road, *general);
    }
    if (!profilesRoadPick(road, "Always")) {
        return road.failure("always", "no \"Always\" row");
    }
    report["readBack"] = profilesRoadShowsTimeout(road, "7000", 60s);

    // The recording server stops answering: the page says it is loading, then what failed.
    report["paused"] = road.site().control("pause hang");
    if (!profilesRoadPick(road, "Night")) {
        return road.failure("night unanswered", "no \"Night\" row");
    }
    report["loadingShown"] = roadWaitForNode(road, roadShowingText("Loading…"), 30s).has_value();
    road.grab("loading");
    const auto started = std::chrono::steady_clock::now();
    report["failureShown"] =
        roadWaitForNode(road, roadShowingText("did not send this camera's settings"), 60s).has_value();
    report["failureAfterSeconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    report["settingsDisabledMeanwhile"] =
        roadWaitForNode(
            road,
            [](const RoadNode& node) {
                return node.role == "check box" && node.name == "Activate Device" && !node.has("enabled");
            },
            10s)
            .has_value();
    road.grab("no-answer");
    report["resumed"] = road.site().control("resume");

    // A new login: "Always" with the value the site keeps.
    if (!profilesRoadLogOut(road, report) || !profilesRoadLogIn(road, report, true) ||
        !profilesRoadOpenTab(road, report, "Profiles")) {
        return report;
    }
    report["afterLogin"] = profilesRoadShowsTimeout(road, "7000", 90s);
    report["timeoutAfterLogin"] = profilesRoadText(road, profilesRoadAlarmTimeout());
    road.grab("after-login");
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

// ---- Road 2b: the still picture of the Sarnel region across a logout

// The inside of the Sarnel region's picture: between the "Activate Sarnel" check box and the "Reset region"
// button, from just right of the button's left over most of the picture's 381 pixels.
std::optional<LayoutRect> profilesRoadRegionArea(Road& road)
{
    const std::optional<RoadNode> tree = roadAccessibleTree(road);
    const RoadNode* activate = tree ? tree->find(roadByRoleAndName("check box", "Activate Sarnel")) : nullptr;
    const RoadNode* reset = tree ? tree->find(roadByRoleAndName("push button", "Reset region")) : nullptr;
    if (activate == nullptr || reset == nullptr || reset->rect.top <= activate->rect.bottom + 40) {
        return std::nullopt;
    }
    const double scale = road.screen().scale;
    LayoutRect area;
    area.left = reset->rect.left + static_cast<int>(20 * scale);
    area.right = reset->rect.left + static_cast<int>(360 * scale);
    area.top = activate->rect.bottom + static_cast<int>(25 * scale);
    area.bottom = reset->rect.top - static_cast<int>(25 * scale);
    return area;
}

// The spread (standard deviation) of the grey levels over the area: a camera picture's stripes spread them
// widely; the empty view is its background with the region's outline.
double profilesRoadSpread(const QImage& screen, const LayoutRect& area)
{
    double sum = 0;
    double squares = 0;
    int count = 0;
    for (int y = std::max(area.top, 0); y < std::min(area.bottom, screen.height()); y += 2) {
        for (int x = std::max(area.left, 0); x < std::min(area.right, screen.width()); x += 2) {
            const double grey = qGray(screen.pixel(x, y));
            sum += grey;
            squares += grey * grey;
            ++count;
        }
    }
    if (count == 0) {
        return 0;
    }
    const double mean = sum / count;
    return std::sqrt(std::max(0.0, squares / count - mean * mean));
}

// A picture lies in the area when its grey levels spread wider than this.
constexpr double kProfilesRoadPictureSpread = 20;

bool profilesRoadOpenSarnel(Road& road)
{
    const std::optional<RoadNode> tab = roadWaitForNode(road, roadByRoleAndName("page tab", "Sarnel"), 60s);
    return tab && roadClickNode(road, *tab) &&
           roadWaitForNode(road, roadByRoleAndName("push button", "Reset region"), 30s).has_value();
}

nlohmann::json profilesRoadPictureBody()
{
    nlohmann::json report;
    Road road({"profiles_picture", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!profilesRoadLogIn(road, report, false) || !profilesRoadOpenTab(road, report, "Profiles")) {
        return report;
    }
    // Camera 1 is current once its settings come; its still picture fills the Sarnel region.
    if (!roadWaitForNode(road, profilesRoadEnabled("check box", "Activate Device"), 60s) ||
        !profilesRoadOpenSarnel(road)) {
        return road.failure("sarnel", "no camera settings or no Sarnel tab on the Profiles page");
    }
    std::optional<LayoutRect> area = profilesRoadRegionArea(road);
    if (!area) {
        return road.failure("region", "no Sarnel region between its check box and its button");
    }
    const QImage first = road.waitForScreen(
        "first-picture",
        [&](const QImage& shown) { return profilesRoadSpread(shown, *area) > kProfilesRoadPictureSpread; }, 60s);
    report["firstPicture"] = !first.isNull();
    report["firstSpread"] = profilesRoadSpread(first.isNull() ? road.grab("first-last") : first, *area);

    // The recording server answers nothing in the next session: its picture cannot come, and the page must
    // not show the last session's instead.
    if (!profilesRoadLogOut(road, report)) {
        return report;
    }
    report["paused"] = road.site().control("pause hang");
    if (!profilesRoadLogIn(road, report, true) || !profilesRoadOpenTab(road, report, "Profiles") ||
        !profilesRoadOpenSarnel(road)) {
        return report;
    }
    area = profilesRoadRegionArea(road);
    if (!area) {
        return road.failure("region again", "no Sarnel region after the new login");
    }
    const QImage empty = road.waitForScreen(
        "no-picture",
        [&](const QImage& shown) { return profilesRoadSpread(shown, *area) <= kProfilesRoadPictureSpread; }, 20s);
    report["noPictureMeanwhile"] = !empty.isNull();
    report["spreadMeanwhile"] = profilesRoadSpread(empty.isNull() ? road.grab("no-picture-last") : empty, *area);
    report["resumed"] = road.site().control("resume");
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

// ---- Road 3: a server macro for camera 2's alarm input

// The rightmost light (text) pixel of the screen's rows from x to the end, left of `end`; -1 when none.
int profilesRoadTextEnd(const QImage& screen, int left, int right, int top, int bottom)
{
    int found = -1;
    for (int y = std::max(top, 0); y < std::min(bottom, screen.height()); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, screen.width()); ++x) {
            if (qGray(screen.pixel(x, y)) > 110) {
                found = std::max(found, x);
            }
        }
    }
    return found;
}

// How wide the row's profile value is drawn against its caption "Profile": the caption's text from the
// row's left to x 80, the value's from its start (x 80) on, both on the row's profile line.
nlohmann::json profilesRoadProfileLine(const QImage& screen, const LayoutRect& row)
{
    const int top = row.top + 70;
    const int bottom = row.top + 85;
    const int captionEnd = profilesRoadTextEnd(screen, row.left, row.left + 80, top, bottom);
    const int valueEnd = profilesRoadTextEnd(screen, row.left + 80, row.left + 200, top, bottom);
    return {{"captionWidth", captionEnd - row.left}, {"valueWidth", valueEnd < 0 ? 0 : valueEnd - (row.left + 80)}};
}

// Opens the list of a row's combo box at its place and takes the entry the typed text finds, then `downs`
// entries further; false when the list did not open or close.
bool profilesRoadChoose(Road& road, int x, int y, const std::string& entry, int downs = 0)
{
    const QImage before = road.grab("before-list");
    const auto changed = [&road, x, y](const QImage& was) {
        return !road.waitForScreen(
                        "list",
                        [&](const QImage& now) {
                            int differ = 0;
                            for (int dy = 0; dy < 300; dy += 3) {
                                for (int dx = -150; dx < 150; dx += 3) {
                                    const int px = x + dx;
                                    const int py = y + dy;
                                    if (px >= 0 && py >= 0 && px < now.width() && py < now.height() &&
                                        now.pixel(px, py) != was.pixel(px, py)) {
                                        ++differ;
                                    }
                                }
                            }
                            return differ > 50;
                        },
                        10s)
                    .isNull();
    };
    if (!road.click(x, y) || !changed(before) || !road.type(entry)) {
        return false;
    }
    for (int down = 0; down < downs; ++down) {
        road.key("Down");
    }
    const QImage open = road.grab("list-open");
    return road.key("Return") && changed(open);
}

nlohmann::json profilesRoadMacroBody()
{
    nlohmann::json report;
    Road road({"profiles_macro", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!profilesRoadLogIn(road, report, false) || !profilesRoadOpenTab(road, report, "Server Macros")) {
        return report;
    }
    const std::optional<RoadNode> add =
        roadWaitForNode(road, profilesRoadEnabled("push button", "Add new serverMacro"), 60s);
    if (!add || !roadClickNode(road, *add) || !roadWaitForNode(road, roadShowingText("Macro Rules"), 30s)) {
        return road.failure("macro dialog", "the Add button opened no \"Macro Rules\"");
    }
    // The profile the dialog offers first: the server's default, "Always".
    report["profileOffered"] = roadWaitForNode(road, roadByRoleAndName("combo box", "Always"), 10s).has_value();
    const std::optional<RoadNode> addSignal =
        roadWaitForNode(road, profilesRoadEnabled("push button", "Add signal"), 30s);
    if (!addSignal || !roadClickNode(road, *addSignal)) {
        return road.failure("add signal", "no Add signal button");
    }
    // The rows of the dialog's lists, not the page's macro rows behind it (which span the page).
    const auto dialogRow = [](const RoadNode& node) {
        return node.role == "list item" && node.rect.height() >= 30 && node.rect.width() < kRoadWideWidth * 3 / 4;
    };
    const std::optional<RoadNode> signalRow = roadWaitForNode(road, dialogRow, 30s);
    if (!signalRow) {
        return road.failure("signal row", "no signal row");
    }
    // Camera, camera 2 (the list: any device, then the cameras by name), and the signal as the row offers it
    // for a camera: its first, "Alarm input 1 triggered".
    const int signalY = signalRow->rect.top + 19;
    report["signalChosen"] = {profilesRoadChoose(road, signalRow->rect.left + 73, signalY, "Camera"),
                              profilesRoadChoose(road, signalRow->rect.left + 370, signalY, "Demo", 1)};
    road.grab("signal");
    const std::optional<RoadNode> addAction =
        roadWaitForNode(road, profilesRoadEnabled("push button", "Add action"), 30s);
    if (!addAction || !roadClickNode(road, *addAction)) {
        return road.failure("add action", "no Add action button");
    }
    const int signalTop = signalRow->rect.top;
    const std::optional<RoadNode> actionRow = roadWaitForNode(
        road,
        [signalTop, dialogRow](const RoadNode& node) { return dialogRow(node) && node.rect.top > signalTop + 100; },
        30s);
    if (!actionRow) {
        return road.failure("action row", "no action row");
    }
    // The server switches to "Always" (the first profile its action offers).
    const int actionY = actionRow->rect.top + 19;
    report["actionChosen"] = {profilesRoadChoose(road, actionRow->rect.left + 73, actionY, "Server"),
                              profilesRoadChoose(road, actionRow->rect.left + 241, actionY, "Switch")};
    road.grab("action");
    const std::optional<RoadNode> name = roadWaitForNode(road, roadByRoleAndName("text", "Name"), 10s);
    if (name) {
        roadClickNode(road, *name);
        road.type("Door");
    }
    const std::optional<RoadNode> ok = roadWaitForNode(road, profilesRoadEnabled("push button", "Ok"), 20s);
    report["okEnabled"] = ok.has_value();
    road.grab("named");
    if (!ok || !roadClickNode(road, *ok)) {
        return road.failure("ok", "OK stayed disabled");
    }
    const std::optional<RoadNode> save = roadWaitForNode(road, profilesRoadEnabled("push button", "Save"), 30s);
    if (!save || !roadClickNode(road, *save)) {
        return road.failure("save", "Save stayed disabled");
    }
    report["saved"] = road.site().waitForReceived("server macro POST server/macros", 1, 60s);
    const std::vector<vexor::test::DemoSiteWrite> posted = adminRoadWrites(road, "server macro POST server/macros");
    report["macroText"] = posted.empty() ? std::string() : posted.back().text;

    // The row of the stored macro, as the server's list brings it back.
    const auto rowOf = [&road](const char* step) -> std::optional<LayoutRect> {
        const std::optional<RoadNode> row = roadWaitForNode(road, roadByRoleAndName("list item", "Door"), 60s);
        if (!row) {
            return std::nullopt;
        }
        road.grab(step);
        return row->rect;
    };
    if (const std::optional<LayoutRect> row = rowOf("saved")) {
        report["savedRow"] = profilesRoadProfileLine(road.grab("saved-row"), *row);
    }

    // The site's next door alarm fires the macro.
    const int64_t door = int64_t(vexor::demo::kDemoDoorPeriodSeconds) * vexor::demo::kDemoClockFramesPerSecond;
    const int64_t now = vexor::demo::demoFrameNow();
    report["nextDoorInSeconds"] = double(now - now % door + door - now) / vexor::demo::kDemoClockFramesPerSecond;
    report["fired"] = road.site().waitForReceived("server macro fired", 1, 60s);
    const std::vector<vexor::test::DemoSiteWrite> fired = adminRoadWrites(road, "server macro fired");
    report["firedText"] = fired.empty() ? std::string() : fired.front().text;

    // A new login: the row shows the profile the site holds.
    if (!profilesRoadLogOut(road, report) || !profilesRoadLogIn(road, report, true) ||
        !profilesRoadOpenTab(road, report, "Server Macros")) {
        return report;
    }
    if (const std::optional<LayoutRect> row = rowOf("again")) {
        report["againRow"] = profilesRoadProfileLine(road.grab("again-row"), *row);
    }
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

vexor::test::NamespaceRun profilesRoadRun(const std::function<nlohmann::json()>& body)
{
    return vexor::test::runInNetworkNamespace([&body] { return body().dump(); }, 900s);
}

nlohmann::json profilesRoadReport(const vexor::test::NamespaceRun& run)
{
    const nlohmann::json report = nlohmann::json::parse(run.text, nullptr, false);
    return report.is_discarded() ? nlohmann::json{{"stoppedAt", "report"}, {"why", run.text}} : report;
}

class SetupProfilesRoad_peer_netns_slow : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program :
             {"Xvfb", "xdotool", "ffmpeg", "openssl", "socat", "dbus-daemon", "/usr/bin/python3"}) {
            VEXOR_REQUIRE_PROGRAM(found, program);
        }
    }
};

TEST_F(SetupProfilesRoad_peer_netns_slow, ACalendarStrokeIsSavedHeldByTheSiteAndShownAfterANewLogin)
{
    const vexor::test::NamespaceRun run = profilesRoadRun(profilesRoadCalendarBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = profilesRoadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    // The site's week in its colours: working nights in Night's blue, the rest in Always's green.
    const nlohmann::json week = {{"mondayNight", "blue"},  {"mondayNoon", "green"},     {"saturdayNine", "green"},
                                 {"saturdayTen", "green"}, {"saturdayEleven", "green"}, {"saturdayNoon", "green"}};
    EXPECT_EQ(report["before"], week) << report.dump(1);
    nlohmann::json painted = week;
    painted["saturdayTen"] = "blue";
    painted["saturdayEleven"] = "blue";
    EXPECT_EQ(report["painted"], painted) << "the stroke is seen at once";
    EXPECT_TRUE(report["saveEnabled"].get<bool>()) << "a stroke enables Save";
    ASSERT_TRUE(report["saved"].get<bool>());
    const std::string text = report["savedText"].get<std::string>();
    const size_t saturday = text.find("[Saturday]");
    ASSERT_NE(saturday, std::string::npos) << text;
    const std::string day = text.substr(saturday, text.find('[', saturday + 1) - saturday);
    for (const char* slot : {"0945=1", "1000=2", "1045=2", "1145=2", "1200=1"}) {
        EXPECT_NE(day.find(std::string(slot) + "\r\n"), std::string::npos) << slot << " in\n" << day;
    }
    EXPECT_EQ(report["again"], painted) << "the site's week after a new login";
    EXPECT_FALSE(report.value("askedAtLogout", false)) << "nothing is left unsaved at the logout";
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

TEST_F(SetupProfilesRoad_peer_netns_slow, ACamerasSettingsComeEnabledAChangeIsReadBackAndNoAnswerIsSaid)
{
    const vexor::test::NamespaceRun run = profilesRoadRun(profilesRoadProfilesBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = profilesRoadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    EXPECT_TRUE(report["loaded"].get<bool>()) << "the settings are enabled with the site's answer";
    EXPECT_EQ(report["timeout"], "5000");
    ASSERT_TRUE(report["sent"].get<bool>());
    EXPECT_NE(report["sentText"].get<std::string>().find("name=AlarmOutputTimeout;"), std::string::npos);
    EXPECT_NE(report["sentText"].get<std::string>().find(";value=7000"), std::string::npos) << report["sentText"];
    EXPECT_TRUE(report["modified"].get<bool>());
    EXPECT_TRUE(report["nightOnMotion"].get<bool>()) << "Night's own settings";
    EXPECT_TRUE(report["readBack"].get<bool>()) << "the site answers with the stored change";
    EXPECT_EQ(report["paused"].get<std::string>().rfind("OK", 0), 0u) << report["paused"];
    EXPECT_TRUE(report["loadingShown"].get<bool>()) << report.dump(1);
    EXPECT_TRUE(report["failureShown"].get<bool>()) << report.dump(1);
    EXPECT_LE(report["failureAfterSeconds"].get<double>(), 30.0);
    EXPECT_TRUE(report["settingsDisabledMeanwhile"].get<bool>());
    EXPECT_EQ(report["resumed"].get<std::string>().rfind("OK", 0), 0u) << report["resumed"];
    EXPECT_TRUE(report["afterLogin"].get<bool>()) << report["timeoutAfterLogin"];
    EXPECT_FALSE(report.value("askedAtLogout", false)) << "nothing is left unsaved at the logout";
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

TEST_F(SetupProfilesRoad_peer_netns_slow, AfterANewLoginTheRegionShowsNoPictureOfTheLastSession)
{
    const vexor::test::NamespaceRun run = profilesRoadRun(profilesRoadPictureBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = profilesRoadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    std::cout << "profiles_picture: spread " << report["firstSpread"] << " with the picture, "
              << report["spreadMeanwhile"] << " after the new login\n";
    ASSERT_TRUE(report["firstPicture"].get<bool>()) << "camera 1's picture never filled the region";
    EXPECT_EQ(report.value("paused", std::string()), "OK paused=hang");
    EXPECT_TRUE(report["noPictureMeanwhile"].get<bool>()) << "the last session's picture is shown";
    EXPECT_EQ(report.value("resumed", std::string()).rfind("OK", 0), 0u) << report["resumed"];
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

TEST_F(SetupProfilesRoad_peer_netns_slow, AMacroForCameraTwosAlarmInputKeepsItsProfileAndFiresOnTheDoor)
{
    const vexor::test::NamespaceRun run = profilesRoadRun(profilesRoadMacroBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = profilesRoadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    EXPECT_TRUE(report["profileOffered"].get<bool>());
    EXPECT_EQ(report["signalChosen"], nlohmann::json({true, true}));
    EXPECT_EQ(report["actionChosen"], nlohmann::json({true, true}));
    EXPECT_TRUE(report["okEnabled"].get<bool>());
    ASSERT_TRUE(report["saved"].get<bool>());
    std::string text = report["macroText"].get<std::string>();
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    const std::string device = "signal.0.parameter.2.name=deviceid\nsignal.0.parameter.2.type=string\n"
                               "signal.0.parameter.2.value=2\n";
    for (const std::string& line :
         {std::string("name=Door\n"), std::string("profileId=1\n"), std::string("active=1\n"),
          std::string("signal.0.name=AlarmInput1\n"), device, std::string("action.0.name=SwitchProfile\n")}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    }
    // "Always" is drawn narrower than one and a half times its caption "Profile"; "Default Profile" (about
    // 1.9 times) wider.
    for (const char* shown : {"savedRow", "againRow"}) {
        SCOPED_TRACE(shown);
        std::cout << "profiles_macro: " << shown << " " << report[shown] << "\n";
        ASSERT_TRUE(report.contains(shown)) << report.dump(1);
        const int caption = report[shown]["captionWidth"].get<int>();
        const int value = report[shown]["valueWidth"].get<int>();
        EXPECT_GT(caption, 10);
        EXPECT_GT(value, caption / 2) << "a profile is named";
        EXPECT_LT(value * 2, caption * 3) << "\"Always\", not \"Default Profile\": " << report[shown];
    }
    EXPECT_TRUE(report["fired"].get<bool>()) << report.dump(1);
    EXPECT_EQ(report["firedText"], "Door: AlarmInput1 of device 2 (Door open)");
    EXPECT_FALSE(report.value("askedAtLogout", false)) << "nothing is left unsaved at the logout";
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

}  // namespace
