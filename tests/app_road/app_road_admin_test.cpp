// The administrator's work walked through the built client against the demonstration site: a refused
// authorization back at the login window, the setup mode's tabs and pages with the site's data, a camera's
// settings, a user added and the first logins' password change, the servers page's status, the way there
// by the keyboard alone, and a layout made on the Layouts tab by typing its name. The client is read as a screen reader reads it
// (app_road_accessible.h): a control is found by its name and clicked at its place, and what it shows is
// checked on the screen's pixels there.
#include "tests/app_road/admin_road.h"
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/road_test.h"
#include "tests/common/test_support.h"
#include "tests/peers/demo_site/demo_site_clock.h"
#include "tests/peers/demo_site/demo_site_events.h"
#include "tests/peers/netns_runner.h"

#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

// The reason the site gives when told to refuse the administrator once.
constexpr char kAdminRoadReason[] = "The account is locked for maintenance";

// The tabs an administrator with every setup right sees, in their order, while the site's recording server
// (which is not the user server's host) is the selected one.
const std::vector<std::string> kAdminRoadTabs{
    "Servers",         "Devices",       "Edge Server",  "Citilog", "Profiles", "Calendar",
    "Statistics",      "Server Macros", "POS",          "Layouts", "Monitors", "Viewer Macros",
    "User Management", "Device Groups", "User Schemes", "Plugins", "System"};

// What a client writes when a part of it is left out of the running program.
const std::vector<std::string> kAdminRoadLeftOut{"skipped", "not available", "not offered"};

const auto& adminRoadLogLines = roadLogLines;

std::vector<std::string> adminRoadLeftOutLines(const Road& road)
{
    return adminRoadLogLines(road, kAdminRoadLeftOut);
}

// Whether the tab at the rectangle is the current one on the grab: the current tab's text and underline are
// drawn in the accent colour (about 194, 205, 35), every other tab's in grey.
bool adminRoadTabCurrent(const QImage& grab, const LayoutRect& rect)
{
    int accent = 0;
    for (int y = std::max(0, rect.top); y < std::min(grab.height(), rect.bottom); ++y) {
        for (int x = std::max(0, rect.left); x < std::min(grab.width(), rect.right); ++x) {
            const QRgb pixel = grab.pixel(x, y);
            accent += qRed(pixel) > 120 && qGreen(pixel) > 120 && qBlue(pixel) < 90 ? 1 : 0;
        }
    }
    return accent >= std::max(20, rect.width());
}

// The part of a control's place its text takes (a list's row spans the list; the text stands at its left).
LayoutRect adminRoadTextPart(const RoadNode& node, double scale)
{
    const std::string& text = node.hasText && !node.text.empty() ? node.text : node.name;
    if (text.empty()) {
        return node.rect;
    }
    const int width = static_cast<int>((12 * static_cast<double>(text.size()) + 24) * scale);
    return {node.rect.left, node.rect.top, std::min(node.rect.right, node.rect.left + width), node.rect.bottom};
}

std::function<bool(const RoadNode&)> adminRoadFocused()
{
    // A tab bar's tabs and a list's rows say "focused" of their current one, wherever the keyboard is.
    static const std::vector<std::string> notFocus{"filler", "frame", "panel", "page tab", "list item", "table cell"};
    return [](const RoadNode& node) {
        return node.has("focused") && std::find(notFocus.begin(), notFocus.end(), node.role) == notFocus.end();
    };
}

// Presses the key until the focused control is the one the test takes (at most that many presses); the
// control, none when the focus never came there.
std::optional<RoadNode> adminRoadKeyTo(Road& road, const std::string& key,
                                       const std::function<bool(const RoadNode&)>& test, int presses,
                                       std::vector<std::string>* visited = nullptr)
{
    for (int press = 0; press <= presses; ++press) {
        if (press > 0 && !road.key(key)) {
            return std::nullopt;
        }
        // The focus moves when the client has handled the key: the tree is read until it settles.
        std::optional<RoadNode> focused;
        for (int read = 0; read < 3 && !focused; ++read) {
            const std::optional<RoadNode> tree = roadAccessibleTree(road);
            if (tree) {
                if (const RoadNode* found = tree->find(adminRoadFocused())) {
                    focused = *found;
                }
            }
        }
        if (focused) {
            if (visited) {
                visited->push_back(focused->role + " '" + focused->name + "'");
            }
            if (test(*focused)) {
                return focused;
            }
        }
    }
    return std::nullopt;
}

// The setup mode's tab bar in the tree; null when it is not there.
const RoadNode* adminRoadTabBarNode(const RoadNode& tree)
{
    return tree.find([](const RoadNode& node) {
        return node.role == "page tab list" && node.find(roadByRoleAndName("page tab", "Servers")) != nullptr;
    });
}

// The setup mode's tab bar on the screen: the names of its tabs in their order.
std::vector<std::string> adminRoadTabs(const RoadNode& tree)
{
    std::vector<std::string> names;
    const RoadNode* bar = adminRoadTabBarNode(tree);
    if (bar) {
        for (const RoadNode& tab : bar->children) {
            if (tab.role == "page tab") {
                names.push_back(tab.name);
            }
        }
    }
    return names;
}

// ---- Road 1: a refused authorization

nlohmann::json adminRoadRefusedBody()
{
    nlohmann::json report;
    Road road({"admin_refused", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!road.ok()) {
        return road.failure(road.stoppedAt(), road.why());
    }
    report["control"] = road.site().control(std::string("refuse-admin-once ") + kAdminRoadReason);
    if (road.startClient().empty() || !road.typeLogin(kAdminRoadUser, kAdminRoadUser)) {
        return road.failure("login", road.why());
    }
    // The reason on the login window.
    const std::optional<RoadNode> reason = roadWaitForNode(road, roadShowingText(kAdminRoadReason), 120s);
    if (!reason) {
        road.grab("no-reason");
        return road.failure("reason", "the refusal's reason did not show within 120 s");
    }
    const QImage told = road.grab("refused");
    report["reasonShowsText"] = roadShowsText(told, reason->rect);
    report["reasonRole"] = reason->role;
    const std::optional<RoadNode> tree = roadAccessibleTree(road);
    report["titles"] = road.windowTitles();
    // The user name is kept in its field; the password field is there to type into.
    const RoadNode* userField = tree ? tree->find([](const RoadNode& node) {
        return (node.role == "text" || node.role == "entry") && node.has("editable") && node.text == kAdminRoadUser;
    })
                                     : nullptr;
    report["userKept"] = userField != nullptr;
    if (userField) {
        report["userFieldShowsText"] = roadShowsText(told, userField->rect);
    }
    const RoadNode* password =
        tree ? tree->find([](const RoadNode& node) { return node.role == "password text"; }) : nullptr;
    report["passwordField"] = password != nullptr;
    report["loginLinesRefused"] = road.countInLog("-USER", std::string(kAdminRoadUser) + ";UserLogin");
    report["setupButtonAfterRefusal"] = tree && tree->find(roadByRoleAndName("check box", "Setup")) != nullptr;
    // Nothing is left half logged in: the password typed again (the refusal was for once) logs in whole.
    if (!password || !roadClickNode(road, *password) || !road.key("ctrl+a") || !road.type(kAdminRoadUser) ||
        !road.key("Return")) {
        return road.failure("second login", "the password could not be typed again");
    }
    if (road.waitForWindow("", kRoadLoginTitle, 90s).empty() ||
        !roadWaitForNode(road, roadByRoleAndName("check box", "Setup"), 120s)) {
        road.grab("second-login-timeout");
        return road.failure("second login", "no monitor window with its Setup button after the second login");
    }
    road.grab("second-login");
    report["loginLines"] = road.countInLog("-USER", std::string(kAdminRoadUser) + ";UserLogin");
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

// The node, scrolled onto the screen where the page's scroll area holds it below or above (at twice the
// scale the devices page is taller than the screen): the wheel is turned over the area's scroll bar at the
// screen's right edge until the node lies between the tab bar and the settings bar.
std::optional<RoadNode> adminRoadOnScreen(Road& road, const std::function<bool(const RoadNode&)>& test);

// ---- Road 2: the setup mode's tabs and pages

// The setup tab bar on the screen: the part its tabs are seen in (the bar within the screen, left of its
// scroll arrows while they show) and its arrows.
struct AdminRoadTabBar {
    LayoutRect view;
    std::optional<RoadNode> scrollLeft;
    std::optional<RoadNode> scrollRight;
};

std::optional<AdminRoadTabBar> adminRoadTabBar(const RoadNode& tree)
{
    const RoadNode* bar = adminRoadTabBarNode(tree);
    if (!bar) {
        return std::nullopt;
    }
    AdminRoadTabBar found{
        {std::max(0, bar->rect.left), bar->rect.top, std::min(kRoadWideWidth, bar->rect.right), bar->rect.bottom},
        std::nullopt,
        std::nullopt};
    for (const RoadNode& child : bar->children) {
        if (child.role != "push button" || !child.has("showing") || child.rect.width() <= 0) {
            continue;
        }
        if (child.name == "Scroll Left") {
            found.scrollLeft = child;
        } else if (child.name == "Scroll Right") {
            found.scrollRight = child;
        } else {
            continue;
        }
        found.view.right = std::min(found.view.right, child.rect.left);
    }
    return found;
}

// Whether a person sees the whole tab: the bar scrolls its tabs under its arrows and past its ends, where a
// click at the tab's place would miss it.
bool adminRoadTabInView(const AdminRoadTabBar& bar, const RoadNode& tab)
{
    return tab.rect.width() > 0 && tab.rect.left >= bar.view.left && tab.rect.right <= bar.view.right;
}

// Makes the setup tab current as a person does: a tab seen whole is clicked; one the bar has scrolled out to
// the right is reached by Ctrl+Tab, and one scrolled out to the left is brought back by the bar's left arrow
// (seen on the screen first) and then clicked. Each step waits for the bar to answer it. Into the entry: how
// the tab was reached, the presses and clicks it took and whether each arrow showed; false when the tab
// could not be reached.
bool adminRoadReachTab(Road& road, const std::string& name, nlohmann::json& entry)
{
    const auto tabNamed = [&name](const RoadNode& node) { return node.role == "page tab" && node.name == name; };
    std::string how;
    int keyPresses = 0;
    int arrowClicks = 0;
    nlohmann::json arrowsShown = nlohmann::json::array();
    bool reached = false;
    for (int step = 0; step <= 2 * static_cast<int>(kAdminRoadTabs.size()) && !reached; ++step) {
        // A reading of the bus may miss the bar while the client redraws it: read again a few times.
        std::optional<RoadNode> tree;
        for (int read = 0; read < 3 && !(tree && adminRoadTabBarNode(*tree) && tree->find(tabNamed)); ++read) {
            tree = roadAccessibleTree(road);
        }
        const std::optional<AdminRoadTabBar> bar = tree ? adminRoadTabBar(*tree) : std::nullopt;
        const RoadNode* tab = tree ? tree->find(tabNamed) : nullptr;
        if (!bar || !tab) {
            break;
        }
        if (adminRoadTabInView(*bar, *tab)) {
            if (!tab->has("focused")) {
                how += how.empty() ? "click" : " click";
                reached = roadClickNode(road, *tab);
            } else {
                reached = true;
            }
            break;
        }
        if (tab->rect.left < bar->view.left) {
            if (!bar->scrollLeft) {
                break;
            }
            const QImage seen = road.grab(std::string("arrow-") + name);
            arrowsShown.push_back(roadShowsText(seen, bar->scrollLeft->rect));
            if (how.find("arrows") == std::string::npos) {
                how += how.empty() ? "arrows" : " arrows";
            }
            const int before = tab->rect.left;
            ++arrowClicks;
            roadClickNode(road, *bar->scrollLeft);
            roadWaitForNode(
                road, [&](const RoadNode& node) { return tabNamed(node) && node.rect.left != before; }, 10s);
        } else {
            const RoadNode* current =
                tree->find([](const RoadNode& node) { return node.role == "page tab" && node.has("focused"); });
            const std::string was = current ? current->name : std::string();
            if (how.find("keys") == std::string::npos) {
                how += how.empty() ? "keys" : " keys";
            }
            ++keyPresses;
            road.key("ctrl+Tab");
            roadWaitForNode(
                road,
                [&was](const RoadNode& node) {
                    return node.role == "page tab" && node.has("focused") && node.name != was;
                },
                10s);
        }
    }
    entry["reached"] = reached;
    entry["reachedBy"] = how;
    entry["keyPresses"] = keyPresses;
    entry["arrowClicks"] = arrowClicks;
    entry["arrowsShown"] = arrowsShown;
    return reached;
}

struct AdminRoadPage {
    const char* tab;
    // The site's data the page shows (a control the test finds), or null where the page is checked only for
    // being filled.
    std::function<bool(const RoadNode&)> data;
    const char* what;
};

std::vector<AdminRoadPage> adminRoadPages()
{
    return {
        {"Servers", [](const RoadNode& node) { return node.role == "text" && node.text == "Demonstration site"; },
         "the recording server's description"},
        {"Devices",
         [](const RoadNode& node) {
             return node.role == "text" && node.name == "Name" && node.text.rfind("Demo camera", 0) == 0;
         },
         "a camera's name from the site"},
        {"Profiles", nullptr, nullptr},
        {"Server Macros", nullptr, nullptr},
        {"POS", nullptr, nullptr},
        {"Monitors", nullptr, nullptr},
        {"Viewer Macros", nullptr, nullptr},
        {"User Management", roadByRoleAndName("list item", "guard"), "the site's user guard"},
        {"System", roadByRoleAndName("check box", "Enable Dual Login"), "the system settings"},
        {"Edge Server", nullptr, nullptr},
    };
}

nlohmann::json adminRoadSetupBody(const std::string& name, double scale)
{
    nlohmann::json report;
    Road road({name, {kRoadWideWidth, kRoadWideHeight, scale}, {"--default-ports"}, {}, {}, true});
    if (!adminRoadLogIn(road, report) || !adminRoadEnterSetup(road, report)) {
        return report;
    }
    // The tabs arrive with the selected server's: read until the tab bar holds the server's own tabs.
    std::vector<std::string> tabs;
    const auto tabsDeadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < tabsDeadline) {
        const std::optional<RoadNode> tree = roadAccessibleTree(road);
        tabs = tree ? adminRoadTabs(*tree) : std::vector<std::string>();
        if (std::find(tabs.begin(), tabs.end(), "POS") != tabs.end()) {
            break;
        }
    }
    report["tabs"] = tabs;
    // Below the tab bar, above the settings bar.
    const int top = static_cast<int>(68 * scale);
    const LayoutRect page{0, top, kRoadWideWidth, kRoadWideHeight - static_cast<int>(40 * scale)};
    nlohmann::json pages = nlohmann::json::object();
    for (const AdminRoadPage& wanted : adminRoadPages()) {
        nlohmann::json& entry = pages[wanted.tab];
        const std::optional<RoadNode> tab = roadWaitForNode(road, roadByRoleAndName("page tab", wanted.tab), 30s);
        if (!tab) {
            entry["opened"] = false;
            continue;
        }
        adminRoadReachTab(road, wanted.tab, entry);
        // The page is there when its tab, seen whole in the bar, is drawn as the current one and, where the
        // page has data, its data shows.
        std::optional<RoadNode> tree;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        bool shown = false;
        const std::string step = std::string("page-") + wanted.tab;
        QImage grab;
        while (!shown && std::chrono::steady_clock::now() < deadline) {
            tree = roadAccessibleTree(road);
            grab = road.grab(step);
            const RoadNode* current = tree ? tree->find(roadByRoleAndName("page tab", wanted.tab)) : nullptr;
            const std::optional<AdminRoadTabBar> bar = tree ? adminRoadTabBar(*tree) : std::nullopt;
            shown = current != nullptr && bar && adminRoadTabInView(*bar, *current) &&
                    adminRoadTabCurrent(grab, current->rect) && (!wanted.data || tree->find(wanted.data) != nullptr);
        }
        if (shown && wanted.data) {
            // As a person reads it: where the page is taller than the screen, the data is scrolled to.
            adminRoadOnScreen(road, wanted.data);
            tree = roadAccessibleTree(road);
            grab = road.grab(step);
        }
        entry["opened"] = shown;
        entry["spread"] = roadSpread(grab, page);
        if (tree) {
            const std::vector<std::string> placeholders = roadPlaceholders(*tree);
            entry["placeholders"] = placeholders;
            int texts = 0;
            for (const RoadNode* node : tree->findAll([&page](const RoadNode& node) {
                     return (node.role == "label" || node.role == "page tab" || node.role == "list item" ||
                             node.role == "table cell") &&
                            !node.name.empty() && node.rect.top >= page.top && node.rect.bottom <= page.bottom &&
                            node.rect.width() > 0;
                 })) {
                texts += roadShowsText(grab, adminRoadTextPart(*node, scale)) ? 1 : 0;
            }
            entry["textsOnScreen"] = texts;
            if (wanted.data) {
                const RoadNode* data = tree->find(wanted.data);
                entry["data"] = data != nullptr;
                entry["dataWhat"] = wanted.what;
                if (data) {
                    entry["dataOnScreen"] = roadShowsText(grab, adminRoadTextPart(*data, scale));
                }
            }
        }
    }
    report["pages"] = pages;
    report["leftOut"] = adminRoadLeftOutLines(road);
    report["setupLines"] = road.countInLog("-USER", "demo-admin;SelectSetupMode");
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

// ---- Road 3: a camera's settings

// The caption band of the General tab's live image in screen, found by the image's accessible name (the
// page's layout moves it with the scale and the scroll); nothing when the image is not on the screen.
std::optional<QImage> adminRoadCaptionBand(Road& road, const QImage& screen, double scale)
{
    const std::optional<RoadNode> tree = roadAccessibleTree(road);
    const RoadNode* image =
        tree ? tree->find([](const RoadNode& node) { return node.name == "Live image" && node.has("showing"); })
             : nullptr;
    if (!image || image->rect.right <= image->rect.left) {
        return std::nullopt;
    }
    const int bandHeight = static_cast<int>(18 * scale);
    const QRect band(image->rect.left, image->rect.bottom - bandHeight, image->rect.right - image->rect.left,
                     bandHeight);
    if (!screen.rect().contains(band)) {
        return std::nullopt;
    }
    return screen.copy(band);
}

std::optional<RoadNode> adminRoadOnScreen(Road& road, const std::function<bool(const RoadNode&)>& test)
{
    const double scale = road.screen().scale;
    const int top = static_cast<int>(100 * scale);
    const int bottom = kRoadWideHeight - static_cast<int>(50 * scale);
    for (int turn = 0; turn < 40; ++turn) {
        const std::optional<RoadNode> node = roadWaitForNode(road, test, 10s);
        if (!node || (node->rect.top >= top && node->rect.bottom <= bottom)) {
            return node;
        }
        road.click(kRoadWideWidth - 12, kRoadWideHeight / 2, node->rect.top < top ? 4 : 5);
    }
    return roadWaitForNode(road, test, 10s);
}

nlohmann::json adminRoadCameraBody(const std::string& name, double scale)
{
    nlohmann::json report;
    Road road({name, {kRoadWideWidth, kRoadWideHeight, scale}, {"--default-ports"}, {}, {}, true});
    if (!adminRoadLogIn(road, report) || !adminRoadEnterSetup(road, report)) {
        return report;
    }
    const std::optional<RoadNode> devicesTab = roadWaitForNode(road, roadByRoleAndName("page tab", "Devices"), 60s);
    if (!devicesTab || !roadClickNode(road, *devicesTab)) {
        return road.failure("devices tab", "no Devices tab");
    }
    const auto nameIs = [](const std::string& text) {
        return [text](const RoadNode& node) { return node.role == "text" && node.name == "Name" && node.text == text; };
    };
    if (!roadWaitForNode(road, nameIs("Demo camera 1"), 60s)) {
        return road.failure("devices page", "the devices page did not show camera 1 within 60 s");
    }
    // Camera 4's row in the camera list (drawn rows of 50 pixels below the list's search bar).
    const int rowX = static_cast<int>(120 * scale);
    const int rowY = static_cast<int>((195 + 3 * 50) * scale);
    road.click(rowX, rowY);
    std::optional<RoadNode> field = roadWaitForNode(road, nameIs("Demo camera 4"), 60s);
    if (!field) {
        return road.failure("camera 4", "camera 4's settings did not open from its row");
    }
    // The live image of the General tab carries the camera's caption in a band at its bottom; the band is
    // taken before the page scrolls to the name field, where the page will stand again after the push.
    const std::optional<QImage> captionBefore = adminRoadCaptionBand(road, road.grab("camera4"), scale);
    if (!captionBefore) {
        return road.failure("live image", "no live image on camera 4's General tab");
    }
    field = adminRoadOnScreen(road, nameIs("Demo camera 4"));
    const size_t devicesBefore = adminRoadWrites(road, "device").size();
    roadClickNode(road, *field);
    road.key("ctrl+a");
    road.type("Gate");
    if (!roadWaitForNode(road, nameIs("Gate"), 30s)) {
        return road.failure("rename", "the name field did not take \"Gate\"");
    }
    // The recording stream on the Streaming tab: the combo box right of the "Record" label.
    // The tab bar scrolls away with the page when the name field was scrolled to: it is brought back first.
    const std::optional<RoadNode> streaming = roadWaitForNode(road, roadByRoleAndName("page tab", "Streaming"), 30s)
                                                  ? adminRoadOnScreen(road, roadByRoleAndName("page tab", "Streaming"))
                                                  : std::nullopt;
    if (!streaming || !roadClickNode(road, *streaming)) {
        return road.failure("streaming tab", "no Streaming tab");
    }
    const std::optional<RoadNode> recordLabel = roadWaitForNode(road, roadByRoleAndName("label", "Record"), 30s)
                                                    ? adminRoadOnScreen(road, roadByRoleAndName("label", "Record"))
                                                    : std::nullopt;
    std::optional<RoadNode> tree = roadAccessibleTree(road);
    const int rowSlack = static_cast<int>(8 * scale);
    const RoadNode* record = recordLabel && tree ? tree->find([&recordLabel, rowSlack](const RoadNode& node) {
        return node.role == "combo box" && node.rect.left > recordLabel->rect.left &&
               std::abs(node.rect.top - recordLabel->rect.top) < rowSlack;
    })
                                                 : nullptr;
    if (!record) {
        return road.failure("record stream", "no combo box beside the Record label");
    }
    report["recordBefore"] = record->name;
    const std::string wantedStream = record->name == "Stream 2" ? "Stream 1" : "Stream 2";
    // The recording stream is chosen once the camera streams more than one.
    if (const RoadNode* multi = tree->find(roadByRoleAndName("check box", "Enable multi streaming"))) {
        if (!multi->has("checked")) {
            roadClickNode(road, *multi);
            roadWaitForNode(
                road,
                [](const RoadNode& node) {
                    return node.role == "check box" && node.name == "Enable multi streaming" && node.has("checked");
                },
                20s);
        }
    }
    // The list opens by a click; the next entry is taken by the keys.
    roadClickNode(road, *record);
    road.key("Down");
    road.key("Return");
    const LayoutRect recordRect = record->rect;
    report["recordChosen"] =
        roadWaitForNode(
            road,
            [&wantedStream, &recordRect](const RoadNode& node) {
                return node.role == "combo box" && node.name == wantedStream && node.rect.top == recordRect.top;
            },
            30s)
            .has_value();
    // Leaving the tab with the changes unsaved asks; Cancel stays on the devices page with the changes.
    const std::optional<RoadNode> profiles = roadWaitForNode(road, roadByRoleAndName("page tab", "Profiles"), 30s);
    if (!profiles || !roadClickNode(road, *profiles)) {
        return road.failure("profiles tab", "no Profiles tab");
    }
    const std::optional<RoadNode> cancel = roadWaitForNode(road, roadByRoleAndName("push button", "Cancel"), 60s);
    report["asked"] = cancel.has_value();
    road.grab("asked");
    if (cancel) {
        roadClickNode(road, *cancel);
        roadWaitForNode(
            road, [](const RoadNode& node) { return node.role == "push button" && node.name == "Apply"; }, 30s);
    }
    QImage stayed = road.grab("cancelled");
    tree = roadAccessibleTree(road);
    const RoadNode* devicesNow = tree ? tree->find(roadByRoleAndName("page tab", "Devices")) : nullptr;
    report["stayed"] = devicesNow && adminRoadTabCurrent(stayed, devicesNow->rect) &&
                       tree->find(roadByRoleAndName("push button", "Cancel")) == nullptr;
    // Saved: the site receives the changed settings text once.
    const std::optional<RoadNode> apply = roadWaitForNode(
        road, [](const RoadNode& node) { return node.role == "push button" && node.name == "Apply"; }, 30s);
    if (!apply || !roadClickNode(road, *apply)) {
        return road.failure("apply", "no Apply button");
    }
    report["saved"] = road.site().waitForReceived("device", devicesBefore + 1, 60s);
    // The site pushes the new list; the page and the live image's caption follow it.
    const std::optional<RoadNode> general = roadWaitForNode(road, roadByRoleAndName("page tab", "General"), 30s);
    if (general) {
        roadClickNode(road, *general);
    }
    report["nameAfterPush"] = roadWaitForNode(road, nameIs("Gate"), 60s).has_value();
    double captionChange = 0;
    road.waitForScreen(
        "caption",
        [&](const QImage& screen) {
            const std::optional<QImage> band = adminRoadCaptionBand(road, screen, scale);
            captionChange =
                band ? roadGreyDifference(*captionBefore, *band, {0, 0, band->width(), band->height()}) : 0.0;
            return captionChange > 4;
        },
        60s);
    report["captionChange"] = captionChange;
    std::vector<vexor::test::DemoSiteWrite> devices = adminRoadWrites(road, "device");
    report["deviceWrites"] = devices.size() - devicesBefore;
    const std::string saved = devices.empty() ? std::string() : devices.back().text;
    report["savedHasGate"] = saved.find("Gate") != std::string::npos;
    report["savedText"] = saved.substr(0, 4000);
    // A second edit, reverted: nothing more reaches the site, and the page shows the saved name.
    field = roadWaitForNode(road, nameIs("Gate"), 30s) ? adminRoadOnScreen(road, nameIs("Gate")) : std::nullopt;
    if (!field) {
        return road.failure("second edit", "no name field with Gate");
    }
    roadClickNode(road, *field);
    road.key("ctrl+a");
    road.type("Gate 2");
    // The page's revert: leaving it, the question answered No; back on the page the saved name shows.
    const std::optional<RoadNode> away = roadWaitForNode(road, roadByRoleAndName("page tab", "Profiles"), 30s);
    if (!away || !roadClickNode(road, *away)) {
        return road.failure("revert", "no Profiles tab");
    }
    const std::optional<RoadNode> no = roadWaitForNode(road, roadByRoleAndName("push button", "No"), 60s);
    report["askedAgain"] = no.has_value();
    if (no) {
        roadClickNode(road, *no);
    }
    const std::optional<RoadNode> back = roadWaitForNode(road, roadByRoleAndName("page tab", "Devices"), 30s);
    if (back && roadWaitForNode(road, roadByRoleAndName("page tab", "Profiles"), 30s)) {
        roadClickNode(road, *back);
    }
    if (!roadWaitForNode(road, nameIs("Gate"), 20s)) {
        road.click(rowX, rowY);
    }
    report["revertedName"] = roadWaitForNode(road, nameIs("Gate"), 60s).has_value();
    road.grab("reverted");
    devices = adminRoadWrites(road, "device");
    report["deviceWritesAfterRevert"] = devices.size() - devicesBefore;
    report["leftOut"] = adminRoadLeftOutLines(road);
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

// ---- Road 4: users, and the first-login password change

constexpr char kAdminRoadNewUser[] = "night";
// A password the policy refuses, the words it refuses it with (the first of its rules the password breaks),
// and one it takes (no three characters of "night" or "guard" in a row).
constexpr char kAdminRoadWeakPassword[] = "short";
constexpr char kAdminRoadPolicyWords[] = "Password must be at least 12 characters";
constexpr char kAdminRoadGoodPassword[] = "Evening-Watch-2027";
// What the user management says when told to refuse a user's next new password.
constexpr char kAdminRoadServerReason[] = "The password was used on this site before";

// The first-login form of the password dialog, as a user who logs in for the first time meets it: a password
// the policy refuses is told with the policy's words and OK stays disabled; a good one typed twice is taken
// (with serverRefuses, the server refuses it once first and the dialog says so); the user reaches the live
// mode with the four cameras' pictures.
nlohmann::json adminRoadFirstLogin(Road& road, const std::string& user, const std::string& password, bool serverRefuses)
{
    nlohmann::json out;
    // A stop here says which step failed, with the client's output and log (an ended client shows no window).
    if (road.waitForLoginWindow(120s).empty()) {
        return road.failure("login window", "no login window within 120 s of the logout");
    }
    if (!road.typeLogin(user, password)) {
        return road.failure("login window", "typing the login: " + road.why());
    }
    const std::optional<RoadNode> dialog = roadWaitForNode(road, roadShowingText("Please choose a new password"), 120s);
    out["dialog"] = dialog.has_value();
    if (!dialog) {
        road.grab(user + "-no-dialog");
        out["stoppedAt"] = "first-login dialog";
        out["titles"] = road.windowTitles();
        return out;
    }
    std::optional<RoadNode> tree = roadAccessibleTree(road);
    const RoadNode* newPassword = tree ? tree->find(roadByRoleAndName("password text", "New Password")) : nullptr;
    const RoadNode* confirmPassword =
        tree ? tree->find(roadByRoleAndName("password text", "Confirm Password")) : nullptr;
    out["passwordFields"] = newPassword != nullptr && confirmPassword != nullptr;
    if (!newPassword || !confirmPassword) {
        out["stoppedAt"] = "password fields";
        out["tree"] = tree ? tree->outline() : std::string("none");
        return out;
    }
    const RoadNode newField = *newPassword;
    const RoadNode confirmField = *confirmPassword;
    roadClickNode(road, newField);
    road.type(kAdminRoadWeakPassword);
    roadClickNode(road, confirmField);
    road.type(kAdminRoadWeakPassword);
    const std::optional<RoadNode> policy = roadWaitForNode(road, roadShowingText(kAdminRoadPolicyWords), 30s);
    const QImage refused = road.grab(user + "-policy");
    out["policyWords"] = policy.has_value();
    out["policyOnScreen"] = policy && roadShowsText(refused, adminRoadTextPart(*policy, road.screen().scale));
    tree = roadAccessibleTree(road);
    const RoadNode* ok = tree ? tree->find(roadByRoleAndName("push button", "OK")) : nullptr;
    out["okDisabledForWeak"] = ok != nullptr && !ok->has("enabled");
    // The good password, typed over the weak one in both fields.
    roadClickNode(road, newField);
    road.key("ctrl+a");
    road.type(kAdminRoadGoodPassword);
    roadClickNode(road, confirmField);
    road.key("ctrl+a");
    road.type(kAdminRoadGoodPassword);
    if (serverRefuses) {
        out["refusal"] = road.site().control("refuse-password-once " + user + " " + kAdminRoadServerReason);
    }
    std::optional<RoadNode> okNow = roadWaitForNode(road, adminRoadEnabledButton("OK"), 30s);
    out["okEnabledForGood"] = okNow.has_value();
    if (!okNow || !roadClickNode(road, *okNow)) {
        out["stoppedAt"] = "OK";
        return out;
    }
    if (serverRefuses) {
        const std::optional<RoadNode> reason = roadWaitForNode(road, roadShowingText(kAdminRoadServerReason), 60s);
        const QImage told = road.grab(user + "-server-refused");
        out["serverReason"] = reason ? reason->name + reason->text : std::string();
        out["serverReasonOnScreen"] = reason && roadShowsText(told, adminRoadTextPart(*reason, road.screen().scale));
        out["dialogStayed"] = roadWaitForNode(road, roadShowingText("Please choose a new password"), 10s).has_value();
        // The same password sent again: the server takes it now.
        okNow = roadWaitForNode(road, adminRoadEnabledButton("OK"), 30s);
        if (!okNow || !roadClickNode(road, *okNow)) {
            out["stoppedAt"] = "OK again";
            return out;
        }
    }
    const std::string monitor = road.waitForWindow("", kRoadLoginTitle, 120s);
    out["monitorWindow"] = !monitor.empty();
    const std::vector<RoadPanel> panels = roadPanels(road.screen());
    const QImage live = road.waitForScreen(
        user + "-live", [&panels](const QImage& screen) { return roadPanelsShowPictures(screen, panels); }, 120s);
    out["live"] = !live.isNull();
    out["stoppedAt"] = "";
    return out;
}

nlohmann::json adminRoadUsersBody()
{
    nlohmann::json report;
    Road road({"admin_users", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!adminRoadLogIn(road, report) || !adminRoadEnterSetup(road, report)) {
        return report;
    }
    const std::optional<RoadNode> users = roadWaitForNode(road, roadByRoleAndName("page tab", "User Management"), 60s);
    if (!users || !roadClickNode(road, *users)) {
        return road.failure("user management", "no User Management tab");
    }
    if (!roadWaitForNode(road, roadByRoleAndName("list item", "guard"), 60s)) {
        return road.failure("user list", "the site's users did not show within 60 s");
    }
    // The users' list and its add button are on the page's Users tab.
    if (const std::optional<RoadNode> usersTab = roadWaitForNode(road, roadByRoleAndName("page tab", "Users"), 10s)) {
        roadClickNode(road, *usersTab);
    }
    const std::optional<RoadNode> add = roadWaitForNode(road, adminRoadEnabledButton("Add User"), 30s);
    if (!add || !roadClickNode(road, *add)) {
        report = road.failure("add user", "no Add User button");
        if (const std::optional<RoadNode> tree = roadAccessibleTree(road)) {
            report["tree"] = tree->outline();
        }
        return report;
    }
    // The dialog opens with its user name field focused and a generated initial password beside its label.
    const std::optional<RoadNode> passwordLabel = roadWaitForNode(road, roadByRoleAndName("label", "Password"), 30s);
    if (!passwordLabel) {
        return road.failure("add user dialog", "the Add User dialog did not open");
    }
    road.type(kAdminRoadNewUser);
    std::optional<RoadNode> tree = roadAccessibleTree(road);
    const LayoutRect labelRect = passwordLabel->rect;
    const RoadNode* generated = tree ? tree->find([&labelRect](const RoadNode& node) {
        return node.role == "label" && node.rect.left > labelRect.right &&
               std::abs(node.rect.top - labelRect.top) < 12 && node.name.size() >= 12;
    })
                                     : nullptr;
    const std::string initial = generated ? generated->name : std::string();
    report["initialPasswordShown"] = !initial.empty();
    const size_t writesBefore = road.site().received().size();
    const std::optional<RoadNode> ok = roadWaitForNode(road, adminRoadEnabledButton("OK"), 30s);
    if (initial.empty() || !ok || !roadClickNode(road, *ok)) {
        report.update(road.failure("add user dialog", "no initial password or no enabled OK"));
        report["tree"] = tree ? tree->outline() : std::string("none");
        return report;
    }
    // The site receives the user record once, the password left out of its log.
    const std::string usersPath = "/usermanagement/v1/users";
    report["userCreated"] = road.site().waitForReceived(usersPath, 1, 60s);
    const std::vector<vexor::test::DemoSiteWrite> created = adminRoadWrites(road, usersPath);
    report["userWrites"] = created.size();
    if (!created.empty()) {
        const nlohmann::json record = nlohmann::json::parse(created.front().text, nullptr, false);
        report["userRecord"] = record;
        report["userRecordMethod"] = created.front().command;
    }
    // The new user dragged from the users' list onto the operators' role.
    const std::optional<RoadNode> row = roadWaitForNode(road, roadByRoleAndName("list item", kAdminRoadNewUser), 60s);
    const std::optional<RoadNode> role = roadWaitForNode(
        road, [](const RoadNode& node) { return node.name == "Operators" && node.rect.width() > 0; }, 30s);
    report["newUserListed"] = row.has_value();
    if (row && role) {
        report["dragged"] = adminRoadDrag(road, *row, *role);
    }
    const std::string rolePath = "/usermanagement/v1/roles/role-operators/users";
    report["roleJoined"] = road.site().waitForReceived(rolePath, 1, 60s);
    const std::vector<vexor::test::DemoSiteWrite> joined = adminRoadWrites(road, rolePath);
    report["roleWrite"] = joined.empty() ? std::string() : joined.front().text;
    road.grab("user-added");
    std::string written;
    const std::vector<vexor::test::DemoSiteWrite> writes = road.site().received();
    for (size_t i = writesBefore; i < writes.size(); ++i) {
        if (writes[i].server == "rest") {
            written += writes[i].command + " " + writes[i].kind + ": " + writes[i].text.substr(0, 300) + "\n";
        }
    }
    report["writes"] = written;
    // The new user's first login, then the site's guard's, whose new password the server refuses once.
    if (const std::string problem = adminRoadLogOut(road); !problem.empty()) {
        report.update(road.failure("logout", problem));
        return report;
    }
    report["night"] = adminRoadFirstLogin(road, kAdminRoadNewUser, initial, false);
    if (report["night"].value("stoppedAt", "?") != "") {
        report["stoppedAt"] = "night";
        return report;
    }
    if (const std::string problem = adminRoadLogOut(road); !problem.empty()) {
        report.update(road.failure("logout after night", problem));
        return report;
    }
    report["guard"] = adminRoadFirstLogin(road, "guard", "guard", true);
    // The site's record of what it received: the new passwords set, by user (guard's refused once before).
    nlohmann::json passwordWrites = nlohmann::json::object();
    const std::string prefix = usersPath + "/";
    for (const vexor::test::DemoSiteWrite& write : road.site().received()) {
        const std::string& path = write.kind;
        if (path.rfind(prefix, 0) == 0 && path.size() > prefix.size() + 9 &&
            path.compare(path.size() - 9, 9, "/password") == 0) {
            const std::string id = path.substr(prefix.size(), path.size() - prefix.size() - 9);
            passwordWrites[id] = passwordWrites.value(id, 0) + 1;
        }
    }
    report["passwordWrites"] = passwordWrites;
    report["leftOut"] = adminRoadLeftOutLines(road);
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

// ---- Road 6: a viewer macro made in the editor, saved, and run by the next door alarm in the live mode

// The panel shows its camera live: its burnt-in clock reads a moment of the last 3 s.
bool adminRoadLive(const QImage& screen, const RoadPanel& panel)
{
    const std::optional<LayoutRect> picture = roadFindPicture(screen, panel);
    const std::optional<int64_t> clock = picture ? roadReadClock(screen, *picture) : std::nullopt;
    const int64_t now = vexor::demo::demoFrameNow();
    return clock && now - *clock <= 3 * vexor::demo::kDemoClockFramesPerSecond &&
           now - *clock >= -vexor::demo::kDemoClockFramesPerSecond;
}

// The light pixels (a text's) of the screen's part.
int adminRoadLightPixels(const QImage& screen, const LayoutRect& rect)
{
    int found = 0;
    for (int y = std::max(rect.top, 0); y < std::min(rect.bottom, screen.height()); ++y) {
        for (int x = std::max(rect.left, 0); x < std::min(rect.right, screen.width()); ++x) {
            found += qGray(screen.pixel(x, y)) > 150 ? 1 : 0;
        }
    }
    return found;
}

bool adminRoadShowsFour(const QImage& screen, const std::vector<RoadPanel>& four)
{
    return std::all_of(four.begin(), four.end(), [&](const RoadPanel& panel) { return adminRoadLive(screen, panel); });
}

// "Demo timeline" as the site describes it (designed for 1920x1080): camera 1's video, the event list beside
// it, the timeline below both.
std::vector<RoadPanel> adminRoadTimelinePanels(const RoadScreen& screen)
{
    return roadPanelsOf(screen, kRoadWideWidth, kRoadWideHeight,
                        {{0, 0, 1280, 720}, {1280, 0, 1920, 720}, {0, 720, 1920, kRoadWideHeight - 42}});
}

constexpr int64_t kAdminRoadDoorPeriod =
    int64_t(vexor::demo::kDemoDoorPeriodSeconds) * vexor::demo::kDemoClockFramesPerSecond;

// The site's next door alarm after the picture number: camera 2's input goes high at every whole 20 s of its
// clock.
int64_t adminRoadNextDoorAlarm(int64_t frame)
{
    return frame - frame % kAdminRoadDoorPeriod + kAdminRoadDoorPeriod;
}

nlohmann::json adminRoadMacroBody()
{
    nlohmann::json report;
    Road road({"admin_macro", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!adminRoadLogIn(road, report)) {
        return report;
    }
    // The administrator chooses his layout himself: "Demo 2x2", the first of the live menu's layouts list.
    const std::vector<RoadPanel> four = roadPanels(road.screen());
    const QImage loggedIn = road.grab("logged-in");
    report["loginShowsFour"] = adminRoadShowsFour(loggedIn, four);
    // The list is open once its first row's name is written beside its miniature.
    const LayoutRect firstRow{125, roadLayoutRowY(1) - 8, 260, roadLayoutRowY(1) + 8};
    if (!road.click(kRoadMenuButtonX, kRoadLayoutsButtonY) ||
        road.waitForScreen(
                "layouts-list", [&](const QImage& shown) { return adminRoadLightPixels(shown, firstRow) > 20; }, 30s)
            .isNull()) {
        return road.failure("layouts list", "the live menu's layouts list did not open within 30 s");
    }
    if (!road.click(kRoadListRowX, roadLayoutRowY(1)) ||
        road.waitForScreen(
                "four", [&](const QImage& shown) { return adminRoadShowsFour(shown, four); }, 60s)
            .isNull()) {
        return road.failure("four", "\"Demo 2x2\" did not show its four cameras within 60 s of its row's click");
    }
    if (!adminRoadEnterSetup(road, report)) {
        return report;
    }
    const auto outline = [&road] {
        const std::optional<RoadNode> tree = roadAccessibleTree(road);
        return tree ? tree->outline() : std::string("none");
    };
    const std::optional<RoadNode> tab = roadWaitForNode(road, roadByRoleAndName("page tab", "Viewer Macros"), 60s);
    if (!tab || !roadClickNode(road, *tab)) {
        return road.failure("viewer macros", "no Viewer Macros tab");
    }
    const std::optional<RoadNode> add = roadWaitForNode(road, adminRoadButtonSaying("Add new viewerMacro"), 60s);
    if (!add || !roadClickNode(road, *add)) {
        report["page"] = outline();
        report["stoppedAt"] = "add";
        return report;
    }
    if (!roadWaitForNode(road, roadShowingText("Macro Rules"), 30s)) {
        report["stoppedAt"] = "macro dialog";
        report["page"] = outline();
        return report;
    }
    road.grab("dialog");
    // The rows' lists are not on the accessibility bus: each is opened by a click at its place in the row (open
    // once the screen changed around it) and its entry chosen by the name's first word, as the keyboard search
    // of a list does, and downs from there.
    const auto opened = [&road](const QImage& before, int x, int y) {
        const LayoutRect around{x - 300, y - 600, x + 300, y + 600};
        return !road.waitForScreen(
                        "list", [&](const QImage& screen) { return roadGreyDifference(before, screen, around) > 0.5; },
                        10s)
                    .isNull();
    };
    const auto choose = [&road, &opened](int x, int y, const std::string& entry, int downs = 0) {
        const QImage before = road.grab("before-list");
        if (!road.click(x, y) || !opened(before, x, y) || !road.type(entry)) {
            return false;
        }
        for (int down = 0; down < downs; ++down) {
            road.key("Down");
        }
        const QImage open = road.grab("list-open");
        return road.key("Return") && opened(open, x, y);
    };
    const std::optional<RoadNode> addSignal = roadWaitForNode(road, adminRoadButtonSaying("Add signal"), 30s);
    if (!addSignal || !roadClickNode(road, *addSignal)) {
        report["stoppedAt"] = "add signal";
        return report;
    }
    std::optional<RoadNode> signalRow = roadWaitForNode(
        road, [](const RoadNode& node) { return node.role == "list item" && node.rect.height() >= 30; }, 30s);
    if (!signalRow) {
        report["stoppedAt"] = "signal row";
        return report;
    }
    report["signalRow"] = {signalRow->rect.left, signalRow->rect.top};
    report["sourcesChosen"] = choose(signalRow->rect.left + 73, signalRow->rect.top + 19, "Camera");
    road.grab("signal-camera");
    const std::optional<RoadNode> addAction = roadWaitForNode(road, adminRoadButtonSaying("Add action"), 30s);
    if (!addAction || !roadClickNode(road, *addAction)) {
        report["stoppedAt"] = "add action";
        return report;
    }
    const int signalTop = signalRow->rect.top;
    const std::optional<RoadNode> actionRow = roadWaitForNode(
        road,
        [signalTop](const RoadNode& node) {
            return node.role == "list item" && node.rect.height() >= 30 && node.rect.top > signalTop + 100;
        },
        30s);
    if (!actionRow) {
        report["stoppedAt"] = "action row";
        return report;
    }
    report["actionRow"] = {actionRow->rect.left, actionRow->rect.top};
    report["sourcesChosen"] =
        report["sourcesChosen"].get<bool>() && choose(actionRow->rect.left + 73, actionRow->rect.top + 19, "Viewer");
    road.grab("action-viewer");
    // Camera 2 (the list: any device, then the cameras by name), its alarm input going high, and the layout
    // switched to.
    report["chosen"] = {choose(signalRow->rect.left + 370, signalRow->rect.top + 19, "Demo", 1),
                        choose(signalRow->rect.left + 518, signalRow->rect.top + 19, "Cam"),
                        choose(actionRow->rect.left + 241, actionRow->rect.top + 19, "Switch")};
    road.grab("chosen");
    // The layouts by name: "Database" first, then "Demo 2x2", "Demo 16", "Demo map", "Demo timeline".
    report["layoutChosen"] = choose(actionRow->rect.left + 410, actionRow->rect.top + 19, "Demo", 3);
    road.grab("layout-chosen");
    const std::optional<RoadNode> name = roadWaitForNode(road, roadByRoleAndName("text", "Name"), 10s);
    if (name) {
        roadClickNode(road, *name);
        road.type("Door");
    }
    const std::optional<RoadNode> ok = roadWaitForNode(road, adminRoadButtonSaying("Ok"), 20s);
    report["okEnabled"] = ok.has_value();
    road.grab("named");
    if (!ok || !roadClickNode(road, *ok)) {
        report["stoppedAt"] = "ok";
        return report;
    }
    const size_t before = adminRoadWrites(road, "viewer macro").size();
    const std::optional<RoadNode> save = roadWaitForNode(road, adminRoadButtonSaying("Save"), 30s);
    if (!save || !roadClickNode(road, *save)) {
        report["page"] = outline();
        report["stoppedAt"] = "save";
        return report;
    }
    report["saved"] = road.site().waitForReceived("viewer macro", before + 1, 60s);
    const std::vector<vexor::test::DemoSiteWrite> stored = adminRoadWrites(road, "viewer macro");
    report["macroText"] = stored.empty() ? std::string() : stored.back().text;
    road.grab("saved");
    report["macroLines"] = adminRoadLogLines(road, {"MACRO"});
    report["stoppedAt"] = "live";
    // Back in the live mode with a door alarm at least 15 s away, so that the layout he left is seen again
    // before the macro switches it.
    const std::optional<RoadNode> live = roadWaitForNode(road, roadByRoleAndName("check box", "Live"), 30s);
    if (!live) {
        report["page"] = outline();
        return report;
    }
    const int64_t quietUntil = adminRoadNextDoorAlarm(vexor::demo::demoFrameNow());
    if (quietUntil - vexor::demo::demoFrameNow() < 15 * vexor::demo::kDemoClockFramesPerSecond) {
        while (vexor::demo::demoFrameNow() <= quietUntil && !road.client()->wait(100ms).ended) {}
    }
    if (!roadClickNode(road, *live)) {
        return report;
    }
    const int64_t alarm = adminRoadNextDoorAlarm(vexor::demo::demoFrameNow());
    report["stoppedAt"] = "four again";
    const QImage again = road.waitForScreen(
        "four-again", [&](const QImage& shown) { return adminRoadShowsFour(shown, four); }, 60s);
    report["fourAgainBeforeAlarm"] = !again.isNull() && vexor::demo::demoFrameNow() < alarm;
    if (again.isNull()) {
        report["macroLines"] = adminRoadLogLines(road, {"MACRO"});
        return report;
    }
    // The door alarm: the macro puts "Demo timeline" on the monitor. Measured from the alarm at the site to the
    // grab that shows the layout.
    report["stoppedAt"] = "timeline";
    const std::vector<RoadPanel> timeline = adminRoadTimelinePanels(road.screen());
    int64_t shownAt = 0;
    const QImage switched = road.waitForScreen(
        "timeline",
        [&](const QImage& shown) {
            shownAt = vexor::demo::demoFrameNow();
            return road.countInLog("-USER", "ShowLayout;Operator;Live;name=Demo timeline") >= 1 &&
                   !adminRoadLive(shown, four[1]) && !roadPanelsShowPictures(shown, {timeline[1]}) &&
                   !roadPanelsShowPictures(shown, {timeline[2]});
        },
        90s);
    report["macroLines"] = adminRoadLogLines(road, {"MACRO"});
    if (switched.isNull()) {
        return report;
    }
    report["timelineAfterAlarmSeconds"] = static_cast<double>(shownAt - alarm) / vexor::demo::kDemoClockFramesPerSecond;
    report["leftOut"] = adminRoadLeftOutLines(road);
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

// ---- Road 5: the servers page

nlohmann::json adminRoadServersBody()
{
    nlohmann::json report;
    Road road({"admin_servers", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!adminRoadLogIn(road, report) || !adminRoadEnterSetup(road, report)) {
        return report;
    }
    const auto memory = [](const RoadNode& node) {
        return node.role == "label" && node.name.size() > 3 && node.name.compare(node.name.size() - 3, 3, " MB") == 0;
    };
    const auto statusCurrent = [](const std::optional<RoadNode>& tree, const QImage& grab) {
        const RoadNode* tab = tree ? tree->find(roadByRoleAndName("page tab", "Server Status")) : nullptr;
        return tab != nullptr && adminRoadTabCurrent(grab, tab->rect);
    };
    // The servers page opens on the general tab of the site's server. Its server reports its link to the
    // management server as up, so the cluster section names the server's part in the cluster rather than
    // showing the report's text as a fault.
    const std::optional<RoadNode> cluster = roadWaitForNode(
        road,
        [](const RoadNode& node) {
            return node.role == "label" && (node.name == "Cluster management" || node.name == "Cluster joined");
        },
        60s);
    report["clusterStatus"] = cluster ? cluster->name : std::string();
    // Its database is up, as the server reports it.
    const std::optional<RoadNode> database = roadWaitForNode(
        road,
        [](const RoadNode& node) {
            return node.role == "label" && (node.name == "Connected" || node.name == "Disconnected");
        },
        60s);
    report["databaseStatus"] = database ? database->name : std::string();
    if (database) {
        report["databaseStatusOnScreen"] = roadShowsText(road.grab("general"), adminRoadTextPart(*database, 1.0));
    }
    // The servers page opens with the site's server chosen; its status tab fills from its system status.
    const std::optional<RoadNode> statusTab =
        roadWaitForNode(road, roadByRoleAndName("page tab", "Server Status"), 60s);
    if (!statusTab || !roadClickNode(road, *statusTab)) {
        return road.failure("status tab", "no Server Status tab on the servers page");
    }
    const std::optional<RoadNode> status = roadWaitForNode(road, memory, 60s);
    report["statusFilled"] = status.has_value();
    QImage shown = road.grab("status");
    std::optional<RoadNode> tree = roadAccessibleTree(road);
    const RoadNode* row = tree ? tree->find([](const RoadNode& node) { return node.role == "list item"; }) : nullptr;
    report["row"] = row != nullptr;
    if (row) {
        report["rowShowsText"] = roadShowsText(shown, adminRoadTextPart(*row, 1.0));
    }
    if (status) {
        // The figure's label stretches across the tab; its glyphs are looked for where its text lies, as the
        // row's are, since a narrow face covers too little of the whole stretch.
        report["statusOnScreen"] = roadShowsText(shown, adminRoadTextPart(*status, 1.0));
        report["status"] = status->name;
    }
    report["statusTabCurrent"] = statusCurrent(tree, shown);
    const RoadNode* search = tree ? tree->find([](const RoadNode& node) {
        return node.role == "text" && node.name == "Search" && node.rect.left < 400;
    })
                                  : nullptr;
    if (!row || !search) {
        report.update(road.failure("server row", "the servers list has no row or no search field"));
        report["tree"] = tree ? tree->outline() : std::string("none");
        return report;
    }
    // The row filtered away by the search and chosen again: the tab stays, no question comes. (The page
    // keeps its server while the search hides it; "deselectedClears" tells whether the status emptied.)
    const LayoutRect rowRect = row->rect;
    roadClickNode(road, *search);
    road.type("no such server");
    const std::optional<RoadNode> cleared = roadWaitForNode(
        road, [](const RoadNode& node) { return node.role == "label" && node.name == "..."; }, 30s);
    report["deselectedClears"] = cleared.has_value();
    road.grab("deselected");
    road.key("ctrl+a");
    road.key("BackSpace");
    const std::optional<RoadNode> back = roadWaitForNode(
        road, [](const RoadNode& node) { return node.role == "list item"; }, 30s);
    if (back) {
        roadClickNode(road, *back);
    } else {
        road.click((rowRect.left + rowRect.right) / 2, (rowRect.top + rowRect.bottom) / 2);
    }
    const std::optional<RoadNode> again = roadWaitForNode(road, memory, 60s);
    report["statusAgain"] = again.has_value();
    tree = roadAccessibleTree(road);
    const QImage selectedAgain = road.grab("selected-again");
    if (again) {
        report["statusAgainOnScreen"] = roadShowsText(selectedAgain, adminRoadTextPart(*again, 1.0));
    }
    report["statusTabKept"] = statusCurrent(tree, selectedAgain);
    report["question"] = tree && tree->find([](const RoadNode& node) {
        return node.role == "dialog" || node.role == "alert" || node.has("modal");
    }) != nullptr;
    report["titles"] = road.windowTitles();
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

// ---- Road 7: the keyboard only

nlohmann::json adminRoadKeyboardBody()
{
    nlohmann::json report;
    Road road({"admin_keyboard", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    // The login is typed (Road::typeLogin uses the keys only).
    if (!road.ok() || road.startClient().empty()) {
        return road.failure(road.stoppedAt().empty() ? "client" : road.stoppedAt(), road.why());
    }
    // The login's inputs, once the login window is on the accessibility bus (its first page asks for the host).
    const std::optional<RoadNode> host = roadWaitForNode(
        road, [](const RoadNode& node) { return node.role == "text" && node.name == "Host" && node.has("showing"); },
        60s);
    if (const std::optional<RoadNode> login = host ? roadAccessibleTree(road) : std::nullopt) {
        report["loginUnnamed"] = roadUnnamedInputs(*login).size();
    } else {
        const std::optional<RoadNode> every = roadAccessibleTree(road, true);
        report["loginTree"] = every ? every->outline() : std::string("none");
    }
    if (!road.logIn(kAdminRoadUser, kAdminRoadUser) ||
        !roadWaitForNode(road, roadByRoleAndName("check box", "Setup"), 120s)) {
        return road.failure("login", road.why());
    }
    // Tab to the Setup button and press it.
    std::vector<std::string> visited;
    const std::optional<RoadNode> setup =
        adminRoadKeyTo(road, "Tab", roadByRoleAndName("check box", "Setup"), 40, &visited);
    report["tabbedToSetup"] = setup.has_value();
    if (!setup) {
        report["visited"] = visited;
        report.update(road.failure("setup by keyboard", "the Tab key never reached the Setup button"));
        return report;
    }
    if (!road.key("space") || !roadWaitForNode(road, roadByRoleAndName("page tab", "Servers"), 120s)) {
        return road.failure("setup by keyboard", "the space key on the Setup button opened no setup mode");
    }
    // Ctrl+Tab goes to the next setup tab, the Devices tab.
    const auto currentTab = [](const std::string& name) {
        return [name](const RoadNode& node) {
            return node.role == "page tab" && node.name == name && node.has("focused");
        };
    };
    road.key("ctrl+Tab");
    const std::optional<RoadNode> devices = roadWaitForNode(road, currentTab("Devices"), 30s);
    report["devicesByKeys"] = devices.has_value();
    if (!devices) {
        return road.failure("devices by keyboard", "Ctrl+Tab did not go to the Devices tab");
    }
    const auto nameField = [](const RoadNode& node) {
        return node.role == "text" && node.name == "Name" && node.text.rfind("Demo camera", 0) == 0;
    };
    if (!roadWaitForNode(road, nameField, 60s)) {
        return road.failure("devices page", "the devices page showed no camera's name within 60 s");
    }
    // The device tabs by the keyboard: Tab to their tab bar, the arrows to the next tabs and back.
    const std::optional<RoadNode> general = adminRoadKeyTo(
        road, "Tab",
        [](const RoadNode& node) {
            return node.role == "page tab list" && node.find(roadByRoleAndName("page tab", "General")) != nullptr &&
                   node.find(roadByRoleAndName("page tab", "Streaming")) != nullptr;
        },
        60, &visited);
    report["deviceTabsReached"] = general.has_value();
    std::vector<std::string> deviceTabs;
    if (general) {
        for (const char* name : {"Advanced", "Streaming", "PTZ"}) {
            road.key("Right");
            if (roadWaitForNode(road, currentTab(name), 20s)) {
                deviceTabs.push_back(name);
            }
        }
        for (int back = 0; back < 3; ++back) {
            road.key("Left");
        }
        if (roadWaitForNode(road, currentTab("General"), 20s)) {
            deviceTabs.push_back("General");
        }
    } else {
        report["visited"] = visited;
    }
    report["deviceTabs"] = deviceTabs;
    road.grab("device-tabs");
    // Every input the page shows has a name a screen reader says.
    if (const std::optional<RoadNode> tree = roadAccessibleTree(road)) {
        std::vector<std::string> unnamed;
        for (const RoadNode* node : roadUnnamedInputs(*tree)) {
            unnamed.push_back(node->role + " at " + std::to_string(node->rect.left) + "," +
                              std::to_string(node->rect.top));
        }
        report["devicesUnnamed"] = unnamed;
    }
    // The name typed and the save pressed, by keys.
    const std::optional<RoadNode> name = adminRoadKeyTo(road, "Tab", nameField, 60);
    report["nameByKeys"] = name.has_value();
    if (name) {
        road.key("ctrl+a");
        road.type("Gate");
        const size_t before = road.site().received().size();
        const size_t devicesBefore = adminRoadWrites(road, "device").size();
        // On the way to the save the keys pass the address field: passing it is no new address, so the
        // save asks nothing about the address the site's cameras share.
        const std::optional<RoadNode> save = adminRoadKeyTo(
            road, "Tab",
            [](const RoadNode& node) {
                return node.role == "push button" && (node.name == "Apply" || node.name == "Save") &&
                       node.has("enabled");
            },
            80, &visited);
        report["saveByKeys"] = save.has_value();
        if (save) {
            road.key("space");
            report["saved"] = road.site().waitForReceived("device", devicesBefore + 1, 60s);
            const std::vector<vexor::test::DemoSiteWrite> devices = adminRoadWrites(road, "device");
            report["deviceWrites"] = devices.size() - devicesBefore;
            report["savedHasGate"] =
                devices.size() > devicesBefore && devices.back().text.find("Gate") != std::string::npos;
            const std::optional<RoadNode> after = roadAccessibleTree(road);
            report["question"] = !after || after->find([](const RoadNode& node) {
                return node.role == "dialog" || node.role == "alert" || node.has("modal");
            }) != nullptr;
            report["titles"] = road.windowTitles();
            std::string written;
            const std::vector<vexor::test::DemoSiteWrite> writes = road.site().received();
            for (size_t i = before; i < writes.size(); ++i) {
                written += writes[i].kind + ": " + writes[i].text.substr(0, 200) + "\n";
            }
            report["writes"] = written;
        } else {
            report["visited"] = visited;
        }
    }
    road.grab("saved");
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

// ---- Road 8: a layout made on the Layouts tab, its name typed

// The new layout's name, typed key by key into the new layout's dialog: small and capital letters, a space
// and a digit, each a key press the client's key handling sees on its way.
constexpr char kAdminRoadNewLayout[] = "Lobby west 2";

// The keys of the ini section named so in the layouts text (up to the next section), one "key=value" a line;
// none when the text has no such section.
std::optional<std::vector<std::string>> adminRoadIniSection(std::string text, const std::string& name)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    const std::string header = "[" + name + "]\n";
    const size_t at = text.rfind(header, 0) == 0 ? 0 : text.find("\n" + header);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    std::vector<std::string> keys;
    size_t start = text.find(header, at) + header.size();
    while (start < text.size() && text[start] != '[') {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        if (end > start) {
            keys.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return keys;
}

// The combo box on the label's row right of it (a form's field beside its label); null when there is none.
const RoadNode* adminRoadFieldBeside(const RoadNode& tree, const RoadNode& label)
{
    const int slack = std::max(8, label.rect.height() / 2);
    return tree.find([&label, slack](const RoadNode& node) {
        return node.role == "combo box" && node.rect.left >= label.rect.right - slack &&
               std::abs((node.rect.top + node.rect.bottom) / 2 - (label.rect.top + label.rect.bottom) / 2) < slack;
    });
}

nlohmann::json adminRoadNewLayoutBody()
{
    nlohmann::json report;
    Road road({"admin_new_layout", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!adminRoadLogIn(road, report) || !adminRoadEnterSetup(road, report)) {
        return report;
    }
    const auto outline = [&road] {
        const std::optional<RoadNode> tree = roadAccessibleTree(road);
        return tree ? tree->outline() : std::string("none");
    };
    nlohmann::json tabEntry;
    if (!roadWaitForNode(road, roadByRoleAndName("page tab", "Layouts"), 60s) ||
        !adminRoadReachTab(road, "Layouts", tabEntry)) {
        report = road.failure("layouts tab", "the Layouts tab could not be reached: " + tabEntry.dump());
        return report;
    }
    // The layout manager's add button shows its icon only; its tool tip says what it does.
    const std::optional<RoadNode> add = roadWaitForNode(road, adminRoadButtonSaying("Add a new layout"), 60s);
    if (!add) {
        report["page"] = outline();
        report.update(road.failure("add button", "no enabled add button of the layout manager within 60 s"));
        return report;
    }
    const size_t layoutsBefore = adminRoadWrites(road, "layouts").size();
    roadClickNode(road, *add);
    // The dialog's name field takes the keyboard when the dialog opens.
    const auto nameField = [](const RoadNode& node) {
        return node.role == "text" && node.has("editable") && node.has("focused") && node.has("showing");
    };
    const std::optional<RoadNode> field = roadWaitForNode(road, nameField, 60s);
    if (!field || !roadWaitForNode(road, roadShowingText("New Layout"), 30s)) {
        report["page"] = outline();
        report.update(road.failure("new layout dialog", "no \"New Layout\" dialog with its name field focused"));
        return report;
    }
    // Inside the field's frame, whose light lines would read as text: the empty field shows its cursor alone.
    const auto inside = [](const LayoutRect& rect) {
        return LayoutRect{rect.left + 4, rect.top + 4, rect.right - 4, rect.bottom - 4};
    };
    const QImage empty = road.grab("dialog-empty");
    report["emptyFieldShowsText"] = roadShowsText(empty, inside(field->rect));
    if (!road.type(kAdminRoadNewLayout)) {
        return road.failure("type", "xdotool could not type the name");
    }
    const auto typedField = [](const RoadNode& node) {
        return node.role == "text" && node.has("editable") && node.text == kAdminRoadNewLayout;
    };
    const std::optional<RoadNode> typed = roadWaitForNode(road, typedField, 30s);
    // A client that fell over at a key is gone from the bus: what it left says why.
    if (!typed) {
        report["clientEndedByItself"] = road.client()->wait(0ms).ended;
        report["page"] = outline();
        report.update(road.failure("typed name", "the name field did not show the typed name within 30 s"));
        return report;
    }
    const QImage typedScreen = road.grab("dialog-typed");
    report["typedFieldShowsText"] = roadShowsText(typedScreen, inside(typed->rect));
    // Ok is enabled once the client found the name free.
    const std::optional<RoadNode> ok = roadWaitForNode(road, adminRoadButtonSaying("Ok"), 30s);
    if (!ok || !roadClickNode(road, *ok)) {
        report["page"] = outline();
        report.update(road.failure("ok", "the dialog's Ok was not enabled for a free name within 30 s"));
        return report;
    }
    // The layout manager's "Layout" choice names the new layout.
    std::string chosen;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (chosen != kAdminRoadNewLayout && std::chrono::steady_clock::now() < deadline) {
        const std::optional<RoadNode> tree = roadAccessibleTree(road);
        const RoadNode* label = tree ? tree->find(roadByRoleAndName("label", "Layout")) : nullptr;
        const RoadNode* choice = label ? adminRoadFieldBeside(*tree, *label) : nullptr;
        chosen = choice ? choice->name : std::string();
    }
    report["layoutChoice"] = chosen;
    road.grab("created");
    const std::optional<RoadNode> save = roadWaitForNode(road, adminRoadButtonSaying("Save"), 30s);
    if (!save || !roadClickNode(road, *save)) {
        report["page"] = outline();
        report.update(road.failure("save", "no enabled Save button after the new layout"));
        return report;
    }
    report["saved"] = road.site().waitForReceived("layouts", layoutsBefore + 1, 60s);
    const std::vector<vexor::test::DemoSiteWrite> layouts = adminRoadWrites(road, "layouts");
    report["layoutsWrites"] = layouts.size() - layoutsBefore;
    const std::string written = layouts.size() > layoutsBefore ? layouts.back().text : std::string();
    if (const std::optional<std::vector<std::string>> section = adminRoadIniSection(written, kAdminRoadNewLayout)) {
        report["newSection"] = *section;
    }
    report["keptSection"] = adminRoadIniSection(written, "Demo 2x2").has_value();
    report["writtenText"] = written.substr(0, 4000);
    report["clientRunning"] = !road.client()->wait(0ms).ended;
    report["createdLines"] = road.countInLog(
        "-USER", std::string(kAdminRoadUser) + ";CreatedLayout;Operator;Setup;LayoutName=" + kAdminRoadNewLayout);
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

class AppRoadAdmin_peer_netns_slow : public AccessibleRoadTest<> {};

TEST_F(AppRoadAdmin_peer_netns_slow, ARefusedAuthorizationIsToldAtTheLoginWindowWithTheUserKept)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(adminRoadRefusedBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    EXPECT_EQ(report["control"], "OK") << report.dump(1);
    EXPECT_TRUE(report["reasonShowsText"].get<bool>()) << "the reason is drawn where the window says it is";
    EXPECT_TRUE(report["userKept"].get<bool>()) << report.dump(1);
    EXPECT_TRUE(report.value("userFieldShowsText", false));
    EXPECT_TRUE(report["passwordField"].get<bool>());
    EXPECT_EQ(report["loginLinesRefused"], 0) << "nothing of the refused login is kept";
    EXPECT_FALSE(report["setupButtonAfterRefusal"].get<bool>()) << "no monitor bar behind the login window";
    EXPECT_EQ(report["loginLines"], 1) << "the second login, whole";
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

class AppRoadAdminSetup_peer_netns_slow : public AppRoadAdmin_peer_netns_slow,
                                          public ::testing::WithParamInterface<double> {};

TEST_P(AppRoadAdminSetup_peer_netns_slow, EveryTabTheRightsAllowOpensItsPageWithTheSitesData)
{
    const double scale = GetParam();
    const std::string name = scale == 1.0 ? "admin_setup" : "admin_setup_scale2";
    const vexor::test::NamespaceRun run = roadRunInNamespace([&] { return adminRoadSetupBody(name, scale); });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    EXPECT_EQ(report["tabs"].get<std::vector<std::string>>(), kAdminRoadTabs);
    int keyPresses = 0;
    int arrowClicks = 0;
    for (const auto& [tab, page] : report["pages"].items()) {
        SCOPED_TRACE(tab + ": " + page.dump());
        EXPECT_TRUE(page.value("reached", false)) << "the tab is reached by a click, the keys or the bar's arrows";
        EXPECT_TRUE(page.value("opened", false));
        keyPresses += page.value("keyPresses", 0);
        arrowClicks += page.value("arrowClicks", 0);
        for (const nlohmann::json& shown : page.value("arrowsShown", nlohmann::json::array())) {
            EXPECT_TRUE(shown.get<bool>()) << "the arrow clicked is drawn on the screen";
        }
        EXPECT_GT(page.value("spread", 0.0), 1.5) << "not a flat page";
        EXPECT_GE(page.value("textsOnScreen", 0), 2) << "its texts on the screen";
        EXPECT_TRUE(page.value("placeholders", nlohmann::json::array()).empty());
        if (page.contains("dataWhat")) {
            EXPECT_TRUE(page.value("data", false)) << page["dataWhat"];
            EXPECT_TRUE(page.value("dataOnScreen", false)) << page["dataWhat"];
        }
    }
    EXPECT_EQ(report["pages"].size(), adminRoadPages().size());
    if (scale > 1.0) {
        // At 200 % the bar is narrower than its tabs: the later ones are reached by the keys, and going back to
        // an earlier one takes the arrows.
        EXPECT_GT(keyPresses, 0);
        EXPECT_GT(arrowClicks, 0);
    }
    EXPECT_TRUE(report["leftOut"].empty()) << report["leftOut"].dump(1);
    EXPECT_EQ(report["setupLines"], 1);
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

INSTANTIATE_TEST_SUITE_P(Screens, AppRoadAdminSetup_peer_netns_slow, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return std::string(info.param == 1.0 ? "Scale1" : "Scale2");
                         });

class AppRoadAdminCamera_peer_netns_slow : public AppRoadAdmin_peer_netns_slow,
                                           public ::testing::WithParamInterface<double> {};

TEST_P(AppRoadAdminCamera_peer_netns_slow, ARenamedCameraIsSavedOnceShownAfterThePushAndARevertSendsNothing)
{
    const double scale = GetParam();
    const std::string name = scale == 1.0 ? "admin_camera" : "admin_camera_scale2";
    const vexor::test::NamespaceRun run = roadRunInNamespace([&] { return adminRoadCameraBody(name, scale); });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    EXPECT_TRUE(report["recordChosen"].get<bool>());
    EXPECT_TRUE(report["asked"].get<bool>()) << "leaving the page with unsaved changes asks";
    EXPECT_TRUE(report["stayed"].get<bool>()) << "Cancel stays";
    EXPECT_TRUE(report["saved"].get<bool>());
    EXPECT_EQ(report["deviceWrites"], 1) << "one settings text for one save";
    EXPECT_TRUE(report["savedHasGate"].get<bool>()) << report["savedText"];
    EXPECT_TRUE(report["nameAfterPush"].get<bool>());
    EXPECT_GT(report["captionChange"].get<double>(), 4.0) << "the live image's caption changed";
    EXPECT_TRUE(report["askedAgain"].get<bool>());
    EXPECT_TRUE(report["revertedName"].get<bool>());
    EXPECT_EQ(report["deviceWritesAfterRevert"], 1) << "a revert sends nothing";
    EXPECT_TRUE(report["leftOut"].empty()) << report["leftOut"].dump(1);
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

INSTANTIATE_TEST_SUITE_P(Screens, AppRoadAdminCamera_peer_netns_slow, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return std::string(info.param == 1.0 ? "Scale1" : "Scale2");
                         });

TEST_F(AppRoadAdmin_peer_netns_slow, AnAddedUserAndTheSitesGuardChooseTheirPasswordsAtTheFirstLogin)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(adminRoadUsersBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    EXPECT_TRUE(report["initialPasswordShown"].get<bool>());
    // The user record as the site received it: once, no administrator, the password kept out of the log.
    EXPECT_EQ(report["userWrites"], 1) << report["writes"];
    EXPECT_EQ(report.value("userRecordMethod", std::string()), "POST");
    const nlohmann::json record = report.value("userRecord", nlohmann::json::object());
    EXPECT_EQ(record.value("username", std::string()), kAdminRoadNewUser) << record.dump();
    EXPECT_EQ(record.value("password", std::string()), "(set)") << record.dump();
    EXPECT_EQ(record.value("isAdmin", true), false) << record.dump();
    EXPECT_TRUE(report["roleJoined"].get<bool>()) << report["writes"];
    EXPECT_NE(report["roleWrite"].get<std::string>().find(kAdminRoadNewUser), std::string::npos) << report["roleWrite"];
    for (const char* user : {kAdminRoadNewUser, "guard"}) {
        SCOPED_TRACE(user);
        const nlohmann::json login = report.value(user, nlohmann::json::object());
        EXPECT_EQ(login.value("stoppedAt", std::string("?")), "") << login.dump(1);
        EXPECT_TRUE(login.value("policyWords", false)) << "the policy's words for a weak password";
        EXPECT_TRUE(login.value("policyOnScreen", false));
        EXPECT_TRUE(login.value("okDisabledForWeak", false));
        EXPECT_TRUE(login.value("okEnabledForGood", false));
        EXPECT_TRUE(login.value("monitorWindow", false));
        EXPECT_TRUE(login.value("live", false)) << "the live mode's pictures after the first login";
    }
    const nlohmann::json guard = report.value("guard", nlohmann::json::object());
    EXPECT_EQ(guard.value("refusal", std::string()), "OK");
    EXPECT_NE(guard.value("serverReason", std::string()).find(kAdminRoadServerReason), std::string::npos)
        << guard.dump(1);
    EXPECT_TRUE(guard.value("serverReasonOnScreen", false));
    EXPECT_TRUE(guard.value("dialogStayed", false)) << "a refused password keeps the dialog open";
    // The site set night's new password once, and guard's once after the refused one.
    const nlohmann::json& writes = report["passwordWrites"];
    EXPECT_EQ(writes.value("uid-guard", 0), 2) << writes.dump();
    ASSERT_EQ(writes.size(), 2u) << writes.dump();
    for (const auto& [id, count] : writes.items()) {
        if (id != "uid-guard") {
            EXPECT_EQ(count, 1) << id;
        }
    }
    EXPECT_TRUE(report["leftOut"].empty()) << report["leftOut"].dump(1);
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

TEST_F(AppRoadAdmin_peer_netns_slow, AViewerMacroMadeInTheEditorReachesTheSiteAndRunsInTheLiveMode)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(adminRoadMacroBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    EXPECT_TRUE(report["sourcesChosen"].get<bool>());
    EXPECT_EQ(report["chosen"], nlohmann::json({true, true, true}));
    EXPECT_TRUE(report.value("layoutChosen", false));
    EXPECT_TRUE(report["okEnabled"].get<bool>());
    // The ini text the site received: camera 2's alarm input going high switches to "Demo timeline".
    ASSERT_TRUE(report["saved"].get<bool>());
    std::string text = report["macroText"].get<std::string>();
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    for (const char* line :
         {"name=Door\n", "active=1\n", "signal.count=1\n", "signal.0.name=CamAlarmInputHigh\n",
          "signal.0.parameter.2.name=deviceid\nsignal.0.parameter.2.type=string\nsignal.0.parameter.2.value=2\n",
          "action.count=1\n", "action.0.name=SwitchLayout\n",
          "action.0.parameter.4.name=value\naction.0.parameter.4.value=Demo timeline\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    }
    // Back in the live mode the layout he chose before the setup mode is there again, until the next door
    // alarm, which the macro answers with "Demo timeline" on the monitor within 2 s (measured from the alarm
    // at the site to the grab that shows the layout).
    EXPECT_TRUE(report["fourAgainBeforeAlarm"].get<bool>()) << report.dump(1);
    const double after = report["timelineAfterAlarmSeconds"].get<double>();
    std::cout << "admin_macro: \"Demo timeline\" shown " << after << " s after the door alarm\n";
    EXPECT_GE(after, 0.0) << "not before the alarm";
    EXPECT_LE(after, 2.0);
    EXPECT_TRUE(report["leftOut"].empty()) << report["leftOut"].dump(1);
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

TEST_F(AppRoadAdmin_peer_netns_slow, TheServersPageShowsTheServersStatusAndKeepsItsTabAcrossASelection)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(adminRoadServersBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    EXPECT_TRUE(report["statusFilled"].get<bool>()) << "the first server is chosen at the login";
    EXPECT_EQ(report.value("clusterStatus", std::string()), "Cluster management");
    EXPECT_EQ(report.value("databaseStatus", std::string()), "Connected");
    EXPECT_TRUE(report.value("databaseStatusOnScreen", false));
    EXPECT_TRUE(report.value("statusOnScreen", false));
    EXPECT_TRUE(report.value("rowShowsText", false));
    EXPECT_TRUE(report["statusTabCurrent"].get<bool>());
    EXPECT_TRUE(report["statusAgain"].get<bool>());
    EXPECT_TRUE(report.value("statusAgainOnScreen", false));
    EXPECT_TRUE(report["statusTabKept"].get<bool>());
    EXPECT_FALSE(report["question"].get<bool>()) << report["titles"].dump();
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

TEST_F(AppRoadAdmin_peer_netns_slow, TheSetupModeAndTheDevicesPageAreReachedAndSavedByTheKeyboard)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(adminRoadKeyboardBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    EXPECT_EQ(report.value("loginUnnamed", 99), 0) << report.value("loginTree", std::string());
    EXPECT_TRUE(report["tabbedToSetup"].get<bool>());
    EXPECT_TRUE(report["devicesByKeys"].get<bool>());
    EXPECT_TRUE(report["deviceTabsReached"].get<bool>()) << report.dump(1);
    EXPECT_EQ(report["deviceTabs"].size(), 4u) << report["deviceTabs"].dump();
    EXPECT_TRUE(report["devicesUnnamed"].empty()) << report["devicesUnnamed"].dump(1);
    EXPECT_TRUE(report["nameByKeys"].get<bool>());
    EXPECT_TRUE(report.value("saveByKeys", false)) << report.dump(1);
    EXPECT_TRUE(report.value("saved", false)) << report.dump(1);
    EXPECT_EQ(report.value("deviceWrites", 0), 1) << "one settings text for one save";
    EXPECT_TRUE(report.value("savedHasGate", false)) << report.value("writes", std::string());
    EXPECT_FALSE(report.value("question", true)) << report["titles"].dump();
    for (const auto& title : report.value("titles", nlohmann::json::array())) {
        EXPECT_EQ(title.get<std::string>().find("Duplicate IP address"), std::string::npos);
    }
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

TEST_F(AppRoadAdmin_peer_netns_slow, ALayoutMadeOnTheLayoutsTabByTypingItsNameIsSavedToTheSite)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(adminRoadNewLayoutBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    // The dialog's field, empty when it opened, shows the name typed into it.
    EXPECT_FALSE(report["emptyFieldShowsText"].get<bool>()) << report.dump(1);
    EXPECT_TRUE(report["typedFieldShowsText"].get<bool>()) << report.dump(1);
    EXPECT_EQ(report["layoutChoice"], kAdminRoadNewLayout) << "the layout manager shows the new layout";
    ASSERT_TRUE(report["saved"].get<bool>()) << report.dump(1);
    EXPECT_EQ(report["layoutsWrites"], 1) << "one layouts text for one save";
    // The text written holds the new layout's own section beside the layouts the site had.
    ASSERT_TRUE(report.contains("newSection")) << report["writtenText"];
    const std::vector<std::string> section = report["newSection"].get<std::vector<std::string>>();
    // An empty layout's section names it.
    for (const std::string& key :
         {std::string("name=") + kAdminRoadNewLayout, std::string("PanelCount=0"), std::string("Version=2")}) {
        EXPECT_NE(std::find(section.begin(), section.end(), key), section.end())
            << key << " in " << report["newSection"];
    }
    EXPECT_TRUE(report["keptSection"].get<bool>()) << report["writtenText"];
    EXPECT_EQ(report["createdLines"], 1) << "the creation is audited once";
    EXPECT_TRUE(report["clientRunning"].get<bool>()) << "the client still runs after the typing and the save";
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

}  // namespace
