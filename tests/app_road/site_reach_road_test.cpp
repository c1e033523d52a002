// What the demonstration site holds beyond the live pictures, reached through the built client as a person
// reaches it, read as a screen reader reads it (app_road_accessible.h) and checked on the screen's pixels and
// on what the site received:
// - the failover server of the site's server list: as demo-admin, the setup mode offers the Failover tab
//   while that server is chosen, lists the recording server it monitors, and keeps a change of it across a
//   logout and a new login;
// - the person database of the Tools mode: as demo, the four persons with their ID pictures, and the match
//   list with the plate reads of two of them;
// - the event history settings of a panel of "Demo wall": opened from the layout manager, a camera added to
//   the panel's devices, saved, and shown again after a new login (as demo-admin: the layout manager is a
//   tab of the setup mode, which the site's operator has no right to);
// - a clip of camera 1 exported as .mp4 by demo from "Demo timeline": its parts in the clip folder, which
//   ffprobe reads with the chosen minute's duration and whose first picture carries the minute's first
//   moment.
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/operator_road.h"
#include "tests/app_road/operator_timeline_road.h"
#include "tests/app_road/road_test.h"
#include "tests/common/test_support.h"
#include "tests/peers/demo_site/demo_site_clock.h"
#include "tests/peers/netns_runner.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

constexpr char kReachAdministrator[] = "demo-admin";
// Where the layout manager's layout starts on the screen: below the monitor bar and the setup mode's tabs.
constexpr int kReachSetupLayoutTop = kRoadBarHeight + 27;
// The live menu's lists' search bar, above their rows.
constexpr int kReachListSearchY = 53;

// ---- Getting there

std::string reachTreeText(Road& road)
{
    const std::optional<RoadNode> tree = roadAccessibleTree(road);
    return tree ? tree->outline() : std::string("no accessible tree");
}

std::function<bool(const RoadNode&)> reachEnabled(const std::string& role, const std::string& name)
{
    return [role, name](const RoadNode& node) { return node.role == role && node.name == name && node.has("enabled"); };
}

// A shown node whose name is the text, in the part of the screen left of x (the lists at the left edge).
std::function<bool(const RoadNode&)> reachNamedLeftOf(const std::string& name, int x)
{
    return [name, x](const RoadNode& node) {
        return node.name == name && node.rect.width() > 0 && node.rect.right < x && node.role != "page tab";
    };
}

// The login window, the administrator's login and the setup mode.
bool reachAdministratorSetup(Road& road, OperatorReport& out, bool started)
{
    if ((!started && road.startClient().empty()) || !road.logIn(kReachAdministrator, kReachAdministrator)) {
        return out.stop(road.stoppedAt().empty() ? "login" : road.stoppedAt(), road.why());
    }
    const std::optional<RoadNode> setup = roadWaitForNode(road, roadByRoleAndName("check box", "Setup"), 120s);
    if (!setup || !roadClickNode(road, *setup)) {
        return out.stop("setup", "no Setup button on the monitor bar within 120 s of the login");
    }
    return true;
}

bool reachOpenTab(Road& road, OperatorReport& out, const std::string& name)
{
    const std::optional<RoadNode> tab = roadWaitForNode(road, roadByRoleAndName("page tab", name), 120s);
    if (!tab || !roadClickNode(road, *tab) ||
        !roadWaitForNode(
            road, [&name](const RoadNode& node) { return node.role == "page tab list" && node.name == name; }, 30s)) {
        return out.stop(name, "the tab \"" + name + "\" did not open: " + reachTreeText(road));
    }
    return true;
}

// The logout by the monitor bar's exit button and its Logout entry, then the login window.
bool reachLogOut(Road& road, OperatorReport& out)
{
    const std::optional<RoadNode> exit =
        roadWaitForNode(road, roadByRoleAndName("check box", "Logout or close application"), 30s);
    if (!exit || !roadClickNode(road, *exit)) {
        return out.stop("logout", "no exit button: " + reachTreeText(road));
    }
    // The exit menu drops below the button, its Logout entry first (a popup the accessibility bus does not
    // always list).
    const std::optional<RoadNode> logout = roadWaitForNode(road, roadByRoleAndName("push button", "Logout"), 10s);
    const double scale = road.screen().scale;
    if (logout ? !roadClickNode(road, *logout)
               : !road.click(exit->rect.left + static_cast<int>(60 * scale),
                             exit->rect.bottom + static_cast<int>(20 * scale))) {
        return out.stop("logout", "no Logout entry");
    }
    // A question about unsaved changes would mean the change was not saved: it is told, and answered No.
    if (const std::optional<RoadNode> no = roadWaitForNode(road, reachEnabled("push button", "No"), 3s)) {
        out.json["askedAtLogout"] = true;
        roadClickNode(road, *no);
    }
    if (road.waitForLoginWindow(120s).empty()) {
        return out.stop("logout", "no login window within 120 s of the logout");
    }
    return true;
}

// How many pixels of the grab's part lie within a few steps of the colour.
int reachPixelsNear(const QImage& grab, const LayoutRect& part, const QColor& colour)
{
    int found = 0;
    for (int y = std::max(0, part.top); y < std::min(grab.height(), part.bottom); ++y) {
        for (int x = std::max(0, part.left); x < std::min(grab.width(), part.right); ++x) {
            const QColor pixel = grab.pixelColor(x, y);
            found += std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                                 std::abs(pixel.blue() - colour.blue()) <=
                             24
                         ? 1
                         : 0;
        }
    }
    return found;
}

// The mean grey level of the grab's part (the camera clips are bright, the live menu's lists dark).
double reachMeanGrey(const QImage& grab, const LayoutRect& part)
{
    double sum = 0;
    int count = 0;
    for (int y = std::max(0, part.top); y < std::min(grab.height(), part.bottom); ++y) {
        for (int x = std::max(0, part.left); x < std::min(grab.width(), part.right); ++x) {
            sum += qGray(grab.pixel(x, y));
            ++count;
        }
    }
    return count == 0 ? 255.0 : sum / count;
}

LayoutRect reachWholeScreen(const RoadScreen& screen)
{
    return {0, 0, screen.width, screen.height};
}

// ---- The failover server

// The Failover tab while the failover server of the server list is chosen: its connection, its monitored
// server; the monitored server's "Automatically restore server" ticked, which the failover server is told.
bool reachFailoverTab(Road& road, OperatorReport& out, nlohmann::json& seen)
{
    const int listEdge = static_cast<int>(400 * road.screen().scale);
    // The server list's rows carry no names: each is chosen in turn until the page describes the failover
    // server.
    const std::optional<RoadNode> list = roadWaitForNode(
        road,
        [listEdge](const RoadNode& node) {
            return node.role == "list" && node.rect.right < listEdge && node.children.size() >= 2;
        },
        60s);
    if (!list) {
        return out.stop("server list", "no list of two servers on the Servers page: " + reachTreeText(road));
    }
    if (const std::optional<RoadNode> tree = roadAccessibleTree(road)) {
        seen["tabBeforeChoice"] = tree->find(roadByRoleAndName("page tab", "Failover")) != nullptr;
    }
    const auto described = [](const RoadNode& node) {
        return node.role == "text" && node.name == "Short description" && node.text == "Failover server";
    };
    bool chosen = false;
    for (const RoadNode& row : list->children) {
        if (!chosen && roadClickNode(road, row)) {
            chosen = roadWaitForNode(road, described, 10s).has_value();
        }
    }
    if (!chosen) {
        return out.stop("server list", "no row of the list describes \"Failover server\": " + reachTreeText(road));
    }
    if (!reachOpenTab(road, out, "Failover")) {
        return false;
    }
    const std::optional<RoadNode> host = roadWaitForNode(
        road, [](const RoadNode& node) { return node.role == "text" && node.text == "127.0.0.2"; }, 60s);
    const std::optional<RoadNode> restore =
        roadWaitForNode(road, reachEnabled("check box", "Automatically restore server"), 30s);
    if (!host || !restore) {
        return out.stop("failover page", "no monitored server 127.0.0.2 with its settings: " + reachTreeText(road));
    }
    const std::optional<RoadNode> tree = roadAccessibleTree(road);
    seen["connected"] = tree && tree->find(roadShowingText("Connected to: 127.0.0.1")) != nullptr;
    seen["listed"] = tree ? tree->findAll(reachNamedLeftOf("127.0.0.2", listEdge)).size() : 0;
    seen["restoreTicked"] = restore->has("checked");
    seen["restoreRect"] = {restore->rect.left, restore->rect.top, restore->rect.right, restore->rect.bottom};
    return true;
}

// The failover road's report: what the tab showed before and after the new login, and what the site got.
nlohmann::json reachFailoverBody(const RoadScreen& screen)
{
    OperatorReport out;
    Road road({"reach_failover", screen, {"--default-ports"}, {}, {}, true});
    if (!road.ok()) {
        return road.failure(road.stoppedAt(), road.why());
    }
    nlohmann::json& first = out.json["first"];
    if (!reachAdministratorSetup(road, out, false) || !reachFailoverTab(road, out, first)) {
        return out.json;
    }
    const QImage before = road.grab("failover");
    const std::optional<RoadNode> restore =
        roadWaitForNode(road, reachEnabled("check box", "Automatically restore server"), 30s);
    if (!restore || !roadClickNode(road, *restore)) {
        return out.stop("restore", "xdotool failed");
    }
    const std::string path = "/failover/v1/monitoredservers/";
    const bool written = road.site().waitForReceived(path + "monitored-7300", 1, 30s);
    const std::optional<RoadNode> saved = roadWaitForNode(road, roadShowingText("Successfully saved"), 30s);
    const QImage after = road.grab("failover-saved");
    out.json["told"] = saved.has_value();
    for (const vexor::test::DemoSiteWrite& write : road.site().received()) {
        if (write.server == "rest" && write.kind.rfind(path, 0) == 0) {
            out.json["writes"].push_back({{"method", write.command}, {"path", write.kind}, {"text", write.text}});
        }
    }
    if (!written) {
        return out.stop("restore", "the failover server was not told the change within 30 s");
    }
    // The tick on the screen: the box's indicator, at the left of its accessible place.
    const LayoutRect box{restore->rect.left, restore->rect.top, restore->rect.left + restore->rect.height(),
                         restore->rect.bottom};
    out.json["tickDifference"] = before.isNull() || after.isNull() ? 0.0 : roadGreyDifference(before, after, box);

    nlohmann::json& again = out.json["again"];
    if (!reachLogOut(road, out) || !reachAdministratorSetup(road, out, true) || !reachFailoverTab(road, out, again)) {
        return out.json;
    }
    road.grab("failover-again");
    out.json["stoppedAt"] = "";
    return out.json;
}

// ---- The person database

// The ID pictures' backgrounds (each person's own colour, as the site draws them).
const QColor kReachAnnaBackground(70, 110, 160);
const QColor kReachFaridBackground(120, 80, 150);

// The Tools mode's button whose name holds the text; none when the menu has none.
std::optional<RoadNode> reachToolsButton(Road& road, const std::string& part)
{
    return roadWaitForNode(
        road,
        [&part](const RoadNode& node) {
            return (node.role == "push button" || node.role == "check box") &&
                   node.name.find(part) != std::string::npos && node.rect.right < 100 * 2 && node.rect.width() > 0;
        },
        60s);
}

bool reachPersons(Road& road, OperatorReport& out)
{
    const std::optional<RoadNode> tools = roadWaitForNode(road, roadByRoleAndName("check box", "Tools"), 60s);
    if (!tools || !roadClickNode(road, *tools)) {
        return out.stop("tools", "no Tools button on the bar: " + reachTreeText(road));
    }
    const std::optional<RoadNode> database = reachToolsButton(road, "Database");
    if (!database || !roadClickNode(road, *database)) {
        return out.stop("database", "no Database button in the Tools menu: " + reachTreeText(road));
    }
    // The person list: a row each, named "Last, First".
    const std::vector<std::string> names{"Berg, Anna", "Dekker, Chris", "Jansen, Eva", "Haddad, Farid"};
    const std::optional<RoadNode> list = roadWaitForNode(
        road,
        [&names](const RoadNode& node) {
            return node.find([&](const RoadNode& row) { return row.name == names.back(); }) != nullptr &&
                   (node.role == "table" || node.role == "list" || node.role == "tree table" || node.role == "tree");
        },
        60s);
    if (!list) {
        return out.stop("persons", "no person list naming \"Haddad, Farid\" within 60 s: " + reachTreeText(road));
    }
    for (const std::string& name : names) {
        out.json["listed"].push_back(list->find([&name](const RoadNode& row) { return row.name == name; }) != nullptr);
    }
    // Each chosen person's data and ID picture.
    const auto choose = [&](const std::string& name, const std::string& address, const QColor& background,
                            const std::string& step) {
        const RoadNode* row = list->find([&name](const RoadNode& node) { return node.name == name; });
        if (row == nullptr || !roadClickNode(road, *row) || !roadWaitForNode(road, roadShowingText(address), 30s)) {
            return out.stop(step, name + "'s address \"" + address + "\" was not shown: " + reachTreeText(road));
        }
        const QImage shown = road.waitForScreen(
            step,
            [&](const QImage& grab) {
                return reachPixelsNear(grab, reachWholeScreen(road.screen()), background) > 5000;
            },
            30s);
        const QImage last = shown.isNull() ? road.grab(step + "-last") : shown;
        out.json[step] = {
            {"background", reachPixelsNear(last, reachWholeScreen(road.screen()), background)},
            {"otherBackground",
             reachPixelsNear(last, reachWholeScreen(road.screen()),
                             background == kReachAnnaBackground ? kReachFaridBackground : kReachAnnaBackground)}};
        return true;
    };
    if (!choose("Haddad, Farid", "Market Lane 21", kReachFaridBackground, "farid") ||
        !choose("Berg, Anna", "Harbour Road 12", kReachAnnaBackground, "anna")) {
        return false;
    }

    // The matches: the plate reads of the persons' plates, camera 4's.
    const std::optional<RoadNode> match = reachToolsButton(road, "Match");
    if (!match || !roadClickNode(road, *match)) {
        return out.stop("matches", "no Match button in the Tools menu: " + reachTreeText(road));
    }
    const std::optional<RoadNode> table = roadWaitForNode(
        road,
        [](const RoadNode& node) {
            return node.role == "table" &&
                   node.find([](const RoadNode& cell) { return cell.name == "Anna Berg"; }) != nullptr;
        },
        60s);
    if (!table) {
        return out.stop("matches", "no match of Anna Berg listed within 60 s: " + reachTreeText(road));
    }
    for (const RoadNode* cell : table->findAll([](const RoadNode& node) { return node.role == "table cell"; })) {
        out.json["matchCells"].push_back(cell->name);
    }
    const RoadNode* anna = table->find([](const RoadNode& cell) { return cell.name == "Anna Berg"; });
    if (!roadClickNode(road, *anna) || !roadWaitForNode(road, roadShowingText("Harbour Road 12"), 30s)) {
        return out.stop("match", "the match's person data was not shown: " + reachTreeText(road));
    }
    const QImage chosen = road.waitForScreen(
        "match",
        [&](const QImage& grab) {
            return reachPixelsNear(grab, reachWholeScreen(road.screen()), kReachAnnaBackground) > 3000;
        },
        30s);
    out.json["matchPicture"] =
        chosen.isNull() ? 0 : reachPixelsNear(chosen, reachWholeScreen(road.screen()), kReachAnnaBackground);
    const std::optional<RoadNode> tree = roadAccessibleTree(road);
    // The plate of the match's person, shown in its person data ("VX" and four octal digits).
    const RoadNode* plate = tree ? tree->find([](const RoadNode& node) {
        const std::string& shown = node.hasText && !node.text.empty() ? node.text : node.name;
        return shown.size() == 6 && shown.rfind("VX", 0) == 0 && node.rect.width() > 0;
    })
                                 : nullptr;
    out.json["plate"] = plate ? (plate->hasText && !plate->text.empty() ? plate->text : plate->name) : "";
    return true;
}

// ---- The event history settings

// "Demo wall" as the site describes it (designed for 1920x1080): the event list's video and list above, four
// event-history panels below from its row 540 (History 1 to 4, left to right).
LayoutRect reachWallHistoryPanel(int n)
{
    return {(n - 1) * 480, 540, n * 480, kRoadWideHeight - 42};
}

// The layout manager on "Demo wall", History 4 chosen and its settings dialog opened; the dialog's node.
std::optional<RoadNode> reachHistoryDialog(Road& road, OperatorReport& out, const std::string& step)
{
    if (!reachOpenTab(road, out, "Layouts")) {
        return std::nullopt;
    }
    // The manager's layout choice: the combo box below its "Layouts" heading, empty until a layout is chosen.
    const std::optional<RoadNode> manager = roadWaitForNode(road, roadShowingText("Layout manager"), 60s);
    const std::optional<RoadNode> choice = roadWaitForNode(
        road,
        [&](const RoadNode& node) {
            return node.role == "combo box" && manager && node.rect.left >= manager->rect.left - 400 &&
                   node.rect.top < manager->rect.top + 200 * road.screen().scale && node.rect.width() > 0;
        },
        60s);
    if (!choice || !roadClickNode(road, *choice)) {
        out.stop(step, "no layout choice in the layout manager: " + reachTreeText(road));
        return std::nullopt;
    }
    const std::optional<RoadNode> wall = roadWaitForNode(
        road,
        [](const RoadNode& node) {
            return node.name == "Demo wall" && node.rect.width() > 0 && node.role != "combo box";
        },
        30s);
    if (!wall || !roadClickNode(road, *wall)) {
        out.stop(step, "\"Demo wall\" was not offered: " + reachTreeText(road));
        return std::nullopt;
    }
    // History 4 at the bottom right, right of the manager's window, the layout drawn at its design's size.
    const double scale = road.screen().scale;
    const LayoutRect panel = reachWallHistoryPanel(4);
    road.grab(step + "-wall");
    if (!roadWaitForNode(road, roadByRoleAndName("combo box", "Demo wall"), 30s) ||
        !road.click(static_cast<int>((panel.left + panel.right) * scale / 2),
                    static_cast<int>(((panel.top + panel.bottom) / 2.0 + kReachSetupLayoutTop) * scale))) {
        out.stop(step, "\"Demo wall\" was not chosen");
        return std::nullopt;
    }
    if (!roadWaitForNode(
            road, [](const RoadNode& node) { return node.role == "text" && node.text == "History 4"; }, 30s)) {
        out.stop(step, "History 4 was not chosen by its click: " + reachTreeText(road));
        return std::nullopt;
    }
    std::optional<RoadNode> extra = roadWaitForNode(road, reachEnabled("push button", "Open extra settings"), 30s);
    // The manager scrolls its panels under its title where the screen is too low for them: the wheel over it
    // brings the button into its view.
    for (int turn = 0; extra && turn < 20; ++turn) {
        const std::optional<RoadNode> tree = roadAccessibleTree(road);
        const RoadNode* manager =
            tree
                ? tree->find([](const RoadNode& node) { return node.name == "Layout manager" && node.role != "label"; })
                : nullptr;
        const RoadNode* bar =
            manager ? manager->find([](const RoadNode& node) { return node.role == "scroll bar"; }) : nullptr;
        if (bar == nullptr || extra->rect.bottom <= bar->rect.bottom) {
            break;
        }
        if (!road.click((manager->rect.left + manager->rect.right) / 2, (bar->rect.top + bar->rect.bottom) / 2, 5)) {
            break;
        }
        extra = roadWaitForNode(road, reachEnabled("push button", "Open extra settings"), 30s);
    }
    if (!extra || !roadClickNode(road, *extra)) {
        out.stop(step, "no settings button for the event-history panel: " + reachTreeText(road));
        return std::nullopt;
    }
    std::optional<RoadNode> dialog = roadWaitForNode(
        road,
        [](const RoadNode& node) {
            return node.role == "dialog" &&
                   node.find([](const RoadNode& label) { return label.name == "Event history settings"; });
        },
        30s);
    if (!dialog) {
        out.stop(step, "the event history settings did not open: " + reachTreeText(road));
    }
    road.grab(step);
    return dialog;
}

// What the dialog shows: its id, its link, the devices ticked and the events ticked.
nlohmann::json reachHistoryShown(const RoadNode& dialog)
{
    nlohmann::json shown;
    if (const RoadNode* id = dialog.find([](const RoadNode& node) { return node.role == "text"; })) {
        shown["id"] = id->text;
    }
    if (const RoadNode* link = dialog.find([](const RoadNode& node) { return node.role == "combo box"; })) {
        shown["link"] = link->name;
    }
    shown["devices"] = nlohmann::json::array();
    for (const RoadNode* row : dialog.findAll([](const RoadNode& node) {
             return node.role != "check box" && node.name.rfind("Demo camera ", 0) == 0 && node.has("checked");
         })) {
        shown["devices"].push_back(row->name);
    }
    shown["events"] = nlohmann::json::array();
    for (const RoadNode* box : dialog.findAll([](const RoadNode& node) {
             return node.role == "check box" && node.has("checked") && node.name != "Select all";
         })) {
        shown["events"].push_back(box->name);
    }
    return shown;
}

nlohmann::json reachHistoryBody(const RoadScreen& screen)
{
    OperatorReport out;
    Road road({"reach_history", screen, {"--default-ports"}, {}, {}, true});
    if (!road.ok()) {
        return road.failure(road.stoppedAt(), road.why());
    }
    if (!reachAdministratorSetup(road, out, false)) {
        return out.json;
    }
    std::optional<RoadNode> dialog = reachHistoryDialog(road, out, "history");
    if (!dialog) {
        return out.json;
    }
    out.json["before"] = reachHistoryShown(*dialog);
    const QImage unticked = road.grab("history-unticked");
    // Camera 2 ticked by its row's box (at the row's left), then OK.
    const RoadNode* camera2 = dialog->find([](const RoadNode& node) { return node.name == "Demo camera 2"; });
    if (camera2 == nullptr || !road.click(camera2->rect.left + static_cast<int>(8 * screen.scale),
                                          (camera2->rect.top + camera2->rect.bottom) / 2)) {
        return out.stop("camera 2", "no row of Demo camera 2 in the dialog: " + dialog->outline());
    }
    // Camera 2's box on the screen, at its row's left (taken before the dialog's node is read again).
    const LayoutRect box{camera2->rect.left, camera2->rect.top, camera2->rect.left + camera2->rect.height(),
                         camera2->rect.bottom};
    dialog = roadWaitForNode(
        road,
        [](const RoadNode& node) {
            return node.role == "dialog" &&
                   node.find([](const RoadNode& row) { return row.name == "Demo camera 2" && row.has("checked"); });
        },
        30s);
    const RoadNode* ok = dialog ? dialog->find(roadByRoleAndName("push button", "OK")) : nullptr;
    const QImage ticked = road.grab("history-ticked");
    if (ok == nullptr || !roadClickNode(road, *ok)) {
        return out.stop("camera 2", "Demo camera 2 was not ticked: " + reachTreeText(road));
    }
    const size_t layoutsBefore = [&road] {
        size_t count = 0;
        for (const vexor::test::DemoSiteWrite& write : road.site().received()) {
            count += write.kind == "layouts" ? 1 : 0;
        }
        return count;
    }();
    const std::optional<RoadNode> save = roadWaitForNode(road, reachEnabled("push button", "Save"), 30s);
    if (!save || !roadClickNode(road, *save)) {
        return out.stop("save", "Save did not become enabled within 30 s of OK");
    }
    if (!road.site().waitForReceived("layouts", layoutsBefore + 1, 30s)) {
        return out.stop("save", "the site got no layouts within 30 s of Save");
    }
    // The written panel keys of "Demo wall" (the last layouts text the site received).
    std::string written;
    for (const vexor::test::DemoSiteWrite& write : road.site().received()) {
        if (write.kind == "layouts") {
            written = write.text;
        }
    }
    const size_t section = written.find("[Demo wall]");
    std::string keys;
    for (size_t at = written.find("EventHistoryDeviceIds=", section);
         section != std::string::npos && at != std::string::npos && written.find("\n[", section + 1) > at;
         at = written.find("EventHistoryDeviceIds=", at + 1)) {
        keys += written.substr(at, written.find_first_of("\r\n", at) - at) + ";";
    }
    out.json["writtenDevices"] = keys;

    if (!reachLogOut(road, out) || !reachAdministratorSetup(road, out, true)) {
        return out.json;
    }
    dialog = reachHistoryDialog(road, out, "history-again");
    if (!dialog) {
        return out.json;
    }
    out.json["again"] = reachHistoryShown(*dialog);
    const QImage shownAgain = road.grab("history-shown-again");
    out.json["tickDifference"] = roadGreyDifference(unticked, ticked, box);
    out.json["againDifference"] = roadGreyDifference(unticked, shownAgain, box);
    if (const RoadNode* cancel = dialog->find(roadByRoleAndName("push button", "Cancel"))) {
        roadClickNode(road, *cancel);
    }
    out.json["stoppedAt"] = "";
    return out.json;
}

// ---- The clip export

// ffprobe's duration of the file in seconds; a negative number when it does not read it.
double reachProbedSeconds(const std::string& file)
{
    const RoadRun probe = roadRun({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                   "default=noprint_wrappers=1:nokey=1", file},
                                  {}, 60s);
    double seconds = -1;
    return probe.ok && std::sscanf(probe.output.c_str(), "%lf", &seconds) == 1 ? seconds : -1;
}

// The .mp4 files of the clip folder under the destination, in name order (its parts in turn).
std::vector<std::string> reachClipFiles(const std::string& destination)
{
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& folder : std::filesystem::directory_iterator(destination, error)) {
        if (!folder.is_directory() || folder.path().filename().string().rfind("VexorClip_", 0) != 0) {
            continue;
        }
        for (const auto& file : std::filesystem::directory_iterator(folder.path(), error)) {
            if (file.path().extension() == ".mp4") {
                files.push_back(file.path().string());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool reachClipExport(Road& road, OperatorReport& out, const RoadScreen& screen, const std::string& kept)
{
    RoadCostBudget exporting;
    exporting.writtenMiBPerMinute = 128;
    exporting.reason = "the clip of a minute of camera 1 is written as it is exported (about 34 MiB)";
    road.costWatch()->setBudget(exporting);
    // "Demo timeline" from the live menu's layouts list, found by its name.
    if (!road.click(kRoadMenuButtonX, kRoadLayoutsButtonY)) {
        return out.stop("layouts", "xdotool failed");
    }
    // The list's rows carry no names; its search keeps the layout's row alone, the first.
    const LayoutRect underTheSearch{80, 200, 200, 400};
    if (road.waitForScreen(
                "list", [&](const QImage& shown) { return reachMeanGrey(shown, underTheSearch) < 60; }, 30s)
            .isNull() ||
        !road.click(kRoadListRowX, kReachListSearchY) || !road.type("Demo timeline")) {
        return out.stop("layouts", "the layouts list did not open within 30 s");
    }
    road.grab("list-searched");
    if (!road.click(kRoadListRowX, roadLayoutRowY(1)) ||
        road.waitForScreen(
                "timeline",
                [&](const QImage&) {
                    return road.countInLog("-USER", "ShowLayout;Operator;Live;name=Demo timeline") >= 1;
                },
                60s)
            .isNull()) {
        return out.stop("timeline", "\"Demo timeline\" was not shown: " + reachTreeText(road));
    }
    // A minute chosen on the ruler a little before the now line (its scale: 30 s a pixel).
    const LayoutRect track = operatorTimelinePanels(screen)[2].panel;
    int nowX = -1;
    if (road.waitForScreen(
                "track", [&](const QImage& shown) { return (nowX = operatorNowLine(shown, track.top + 41)) > 0; }, 60s)
            .isNull()) {
        return out.stop("track", "no now line on camera 1's track within 60 s");
    }
    const int rulerY = track.bottom - 33;
    const bool selected = road.moveTo(nowX - 12, rulerY) && roadRun({"xdotool", "mousedown", "1"}, road.tools()).ok &&
                          road.moveTo(nowX - 11, rulerY) && road.moveTo(nowX - 10, rulerY) &&
                          roadRun({"xdotool", "mouseup", "1"}, road.tools()).ok;
    const std::optional<RoadNode> exportButton = roadWaitForNode(road, roadByRoleAndName("push button", "Export"), 60s);
    if (!selected || !exportButton || !roadClickNode(road, *exportButton)) {
        return out.stop("export button", "no selection on the ruler or no Export button on the screen");
    }
    // The clip format, chosen in the format's list.
    const std::optional<RoadNode> format = roadWaitForNode(road, roadByRoleAndName("combo box", "Native format"), 60s);
    if (!format || !roadClickNode(road, *format)) {
        return out.stop("dialog", "the export dialog with its format did not open: " + reachTreeText(road));
    }
    const std::optional<RoadNode> clip = roadWaitForNode(
        road, [](const RoadNode& node) { return node.name == "Clip (.mp4)" && node.role != "combo box"; }, 30s);
    if (!clip || !roadClickNode(road, *clip) ||
        !roadWaitForNode(road, roadByRoleAndName("combo box", "Clip (.mp4)"), 30s)) {
        return out.stop("format", "\"Clip (.mp4)\" was not taken: " + reachTreeText(road));
    }
    std::optional<RoadNode> dialog = roadWaitForNode(road, roadByRoleAndName("dialog", "Export Video"), 30s);
    const RoadNode* start = dialog ? dialog->find(roadByRoleAndName("spin button", "Start date/time")) : nullptr;
    const RoadNode* end = dialog ? dialog->find(roadByRoleAndName("spin button", "End date/time")) : nullptr;
    const std::vector<const RoadNode*> lists =
        dialog ? dialog->findAll([](const RoadNode& node) { return node.role == "list" && node.rect.width() > 0; })
               : std::vector<const RoadNode*>{};
    if (start == nullptr || end == nullptr || lists.size() < 2) {
        return out.stop("dialog", "the dialog lacks its times or lists: " + reachTreeText(road));
    }
    out.json["range"] = {start->text, end->text};
    // Camera 1 from the offered list into the clip's, by the upper of the arrows between them.
    const RoadNode* offered = lists[0]->find(roadByRoleAndName("list item", "Demo camera 1"));
    std::vector<const RoadNode*> arrows = dialog->findAll([&](const RoadNode& node) {
        return node.role == "push button" && node.name.empty() && node.rect.left > lists[0]->rect.right &&
               node.rect.left < lists[1]->rect.left;
    });
    if (offered == nullptr || arrows.empty() || !roadClickNode(road, *offered)) {
        return out.stop("camera", "no \"Demo camera 1\" offered or no arrow to take it");
    }
    std::sort(arrows.begin(), arrows.end(), [](const auto* a, const auto* b) { return a->rect.top < b->rect.top; });
    if (!roadClickNode(road, *arrows.front())) {
        return out.stop("camera", "xdotool failed");
    }
    const LayoutRect chosenList = lists[1]->rect;
    dialog = roadWaitForNode(
        road,
        [&](const RoadNode& node) {
            return node.role == "dialog" && node.name == "Export Video" && node.find([&](const RoadNode& item) {
                return item.role == "list item" && item.name == "Demo camera 1" && item.rect.left >= chosenList.left;
            }) != nullptr;
        },
        30s);
    const RoadNode* where = dialog ? dialog->find([](const RoadNode& node) {
        return node.role == "text" && node.text.find("/Documents") != std::string::npos;
    })
                                   : nullptr;
    const RoadNode* comment =
        dialog ? dialog->find([](const RoadNode& node) { return node.role == "text" && node.rect.height() > 80; })
               : nullptr;
    if (where == nullptr || comment == nullptr) {
        return out.stop("dialog", "camera 1 not taken, or no export folder or comment field: " + reachTreeText(road));
    }
    // The export folder the dialog offers, as a fresh account has it: not made yet.
    const std::string destination = where->text;
    out.json["destinationExisted"] = std::filesystem::exists(destination);
    if (!roadClickNode(road, *comment) || !road.type("Camera 1 as a clip, for the road")) {
        return out.stop("comment", "xdotool failed");
    }
    const std::optional<RoadNode> create = roadWaitForNode(road, reachEnabled("push button", "Create clip"), 30s);
    if (!create || !roadClickNode(road, *create)) {
        return out.stop("create", "\"Create clip\" did not become enabled within 30 s of the comment");
    }
    const auto clicked = OperatorClock::now();
    // The parts come into the clip folder as they are downloaded; the run ends when the client removes its
    // clips, which it logs, and no failure is said.
    std::vector<std::string> files;
    std::optional<RoadNode> failed;
    while (OperatorClock::now() < clicked + 240s && !road.client()->wait(200ms).ended) {
        if (const std::optional<RoadNode> tree = roadAccessibleTree(road)) {
            if (const RoadNode* told = tree->find(roadShowingText("Clip export from device"))) {
                failed = *told;
                break;
            }
        }
        files = reachClipFiles(destination);
        if (!files.empty() && road.countInLog("-DEBUG", "clip: Remove") >= 1) {
            break;
        }
    }
    road.grab("clip-end");
    out.json["exportSeconds"] = operatorSeconds(clicked);
    if (failed) {
        return out.stop("clip", "the client said: " + failed->name);
    }
    if (files.empty()) {
        return out.stop("clip", "no .mp4 in a clip folder of " + destination + " within 240 s");
    }
    for (const std::string& file : files) {
        const std::string copy = kept + "/" + std::filesystem::path(file).filename().string();
        std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
        out.json["files"].push_back(copy);
    }
    return true;
}

// The first picture of the file, decoded by ffmpeg; null when it does not decode.
QImage reachFirstPicture(const std::string& file, const std::string& png)
{
    const RoadRun decode = roadRun({"ffmpeg", "-v", "error", "-y", "-i", file, "-frames:v", "1", png}, {}, 60s);
    return decode.ok ? QImage(QString::fromStdString(png)) : QImage();
}

class SiteReachRoad_peer_netns_slow : public RoadTest<> {};

// As demo-admin on the Servers page: the Failover tab is offered once the failover server (on the user
// server's host) is chosen, not before; it connects to that host, lists the monitored recording server
// 127.0.0.2 with its settings; "Automatically restore server" ticked is sent to the failover server, said
// ("Successfully saved") and seen ticked, and after a logout and a new login the tab shows it ticked.
TEST_F(SiteReachRoad_peer_netns_slow, TheFailoverTabListsTheMonitoredServerAndKeepsAChange)
{
    const vexor::test::NamespaceRun run = operatorRun(1.0, reachFailoverBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    std::cout << "reach_failover: " << report["first"].dump() << " then " << report["again"].dump() << "\n";
    EXPECT_FALSE(report["first"].value("tabBeforeChoice", true)) << "no Failover tab while 127.0.0.2 is chosen";
    EXPECT_TRUE(report["first"]["connected"].get<bool>());
    EXPECT_EQ(report["first"]["listed"], 1) << "one monitored server";
    EXPECT_FALSE(report["first"]["restoreTicked"].get<bool>());
    ASSERT_EQ(report["writes"].size(), 1u) << report["writes"].dump();
    EXPECT_EQ(report["writes"][0]["method"], "PATCH");
    EXPECT_NE(report["writes"][0]["text"].get<std::string>().find("\"autoRestore\": true"), std::string::npos)
        << report["writes"].dump();
    EXPECT_TRUE(report["told"].get<bool>());
    EXPECT_GT(report["tickDifference"].get<double>(), 5.0) << "the tick is seen in the box";
    EXPECT_FALSE(report.contains("askedAtLogout"));
    EXPECT_TRUE(report["again"]["restoreTicked"].get<bool>()) << "the failover server kept the change";
    EXPECT_EQ(report["again"]["listed"], 1);
}

// As demo in the Tools mode: the person database lists the site's four persons; Farid Haddad and Anna Berg
// chosen in turn show their data and their ID pictures (each picture's own background on the screen, the
// other's not); the match list holds the plate reads of Anna Berg and Farid Haddad by camera 4, and Anna
// Berg's match shows her data, her picture and her plate.
TEST_F(SiteReachRoad_peer_netns_slow, ThePersonDatabaseShowsThePersonsAndTheirPlateMatches)
{
    const vexor::test::NamespaceRun run = operatorRun(
        1.0, [](const RoadScreen& screen) { return operatorRoad("reach_persons", screen, reachPersons, true); });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    std::cout << "reach_persons: " << report["farid"].dump() << ", " << report["anna"].dump() << ", matches "
              << report["matchCells"].dump() << "\n";
    EXPECT_EQ(report["listed"], nlohmann::json({true, true, true, true}));
    // A picture of 240x320 shown at least at half its size is some 10000 pixels of its background.
    EXPECT_GT(report["farid"]["background"].get<int>(), 5000);
    EXPECT_LT(report["farid"]["otherBackground"].get<int>(), 500);
    EXPECT_GT(report["anna"]["background"].get<int>(), 5000);
    EXPECT_LT(report["anna"]["otherBackground"].get<int>(), 500);
    const std::vector<std::string> cells = report["matchCells"].get<std::vector<std::string>>();
    EXPECT_EQ(std::count(cells.begin(), cells.end(), "Anna Berg"), 1);
    EXPECT_EQ(std::count(cells.begin(), cells.end(), "Farid Haddad"), 1);
    EXPECT_EQ(std::count(cells.begin(), cells.end(), "Demo camera 4"), 2);
    EXPECT_GT(report["matchPicture"].get<int>(), 3000);
    EXPECT_EQ(report["plate"].get<std::string>().size(), 6u) << report["plate"];
}

// As demo-admin in the layout manager on "Demo wall": History 4's settings (id 4, linked to 3, camera 1's
// motion) are shown; Demo camera 2 ticked, OK and Save write the panel's devices 1 and 2 to the site, and
// after a logout and a new login the dialog shows both cameras with the same id, link and events.
TEST_F(SiteReachRoad_peer_netns_slow, TheEventHistorySettingsOfAWallPanelAreChangedAndKept)
{
    const vexor::test::NamespaceRun run = operatorRun(1.0, reachHistoryBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    std::cout << "reach_history: " << report["before"].dump() << " then " << report["again"].dump() << "\n";
    const nlohmann::json& before = report["before"];
    EXPECT_EQ(before["id"], "4");
    EXPECT_EQ(before["link"], "3");
    EXPECT_EQ(before["devices"], nlohmann::json({"Demo camera 1"}));
    EXPECT_EQ(before["events"], nlohmann::json({"Motion"}));
    // Only History 4's devices changed, to the pairs of cameras 1 and 2.
    EXPECT_EQ(report["writtenDevices"],
              "EventHistoryDeviceIds=1;EventHistoryDeviceIds=1;EventHistoryDeviceIds=1;EventHistoryDeviceIds=1, 2;");
    EXPECT_FALSE(report.contains("askedAtLogout"));
    const nlohmann::json& again = report["again"];
    EXPECT_EQ(again["id"], "4");
    EXPECT_EQ(again["link"], "3");
    EXPECT_EQ(again["devices"], nlohmann::json({"Demo camera 1", "Demo camera 2"}));
    EXPECT_EQ(again["events"], nlohmann::json({"Motion"}));
    // On the screen: the tick appears in camera 2's box, and stands there again after the new login.
    EXPECT_GT(report["tickDifference"].get<double>(), 5.0);
    EXPECT_GT(report["againDifference"].get<double>(), 5.0);
}

// As demo on "Demo timeline": a minute chosen on the ruler, the export dialog's "Clip (.mp4)" with camera 1
// into the folder the dialog offers (not there yet in a fresh account); the clip's parts come into a clip
// folder there without a failure said; ffprobe reads them as the chosen minute (20 s parts), and the first
// part's first picture is camera 1's of the minute's start (its burnt-in clock).
TEST_F(SiteReachRoad_peer_netns_slow, AClipOfCamera1IsExportedAsMp4OfTheChosenMinute)
{
    VEXOR_REQUIRE_PROGRAM(ffprobe, "ffprobe");
    vexor::test::TempDir kept;
    const std::string& keptPath = kept.path();
    const vexor::test::NamespaceRun run = operatorRun(1.0, [&](const RoadScreen& screen) {
        return operatorRoad(
            "reach_clip", screen,
            [&](Road& road, OperatorReport& out) { return reachClipExport(road, out, screen, keptPath); }, true);
    });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    const std::optional<int64_t> first = operatorResultFrame(report["range"][0].get<std::string>());
    const std::optional<int64_t> last = operatorResultFrame(report["range"][1].get<std::string>());
    ASSERT_TRUE(first && last) << report["range"].dump();
    const double chosen = static_cast<double>(*last - *first) / 25.0;
    double probed = 0;
    std::vector<double> parts;
    for (const auto& file : report["files"]) {
        parts.push_back(reachProbedSeconds(file.get<std::string>()));
        probed += parts.back();
    }
    std::cout << "reach_clip: " << report["range"].dump() << " (" << chosen << " s) exported in "
              << report["exportSeconds"] << " s as " << report["files"].size() << " parts of "
              << ::testing::PrintToString(parts) << " s\n";
    EXPECT_FALSE(report["destinationExisted"].get<bool>());
    EXPECT_NEAR(chosen, 60.0, 31.0) << "a minute chosen on the ruler";
    ASSERT_FALSE(parts.empty());
    for (double part : parts) {
        EXPECT_GT(part, 0.0) << "ffprobe reads every part";
    }
    EXPECT_EQ(parts.size(), static_cast<size_t>(std::ceil(chosen / 20.0 - 0.01)));
    EXPECT_NEAR(probed, chosen, 1.0);
    const QImage picture = reachFirstPicture(report["files"][0].get<std::string>(), keptPath + "/first.png");
    ASSERT_FALSE(picture.isNull());
    const std::optional<int64_t> clock = roadReadClock(picture, {0, 0, picture.width(), picture.height()});
    ASSERT_TRUE(clock.has_value()) << "the clip's first picture carries its camera's clock";
    EXPECT_NEAR(static_cast<double>(*clock - *first) / 25.0, 0.0, 1.0) << "the clip starts at the minute's start";
}

}  // namespace
