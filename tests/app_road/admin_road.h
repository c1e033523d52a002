// What the administrator's roads share (app_road_admin_test.cpp, setup_data_road_test.cpp): the login as the
// site's administrator and the way into the setup mode, the logout through the monitor bar, the buttons found
// by what they say, a drag by hand, the site's writes of a kind, and each road run in a network namespace of
// its own with its report read back (road_test.h).
//
//   const vexor::test::NamespaceRun run = roadRunInNamespace([] {
//       nlohmann::json report;
//       Road road({"admin_x", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
//       if (!adminRoadLogIn(road, report) || !adminRoadEnterSetup(road, report)) return report;
//       ...
//   });
//   const nlohmann::json report = roadReport(run);
#pragma once

#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/road_test.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace vexor::road {

// The site's administrator.
inline constexpr char kAdminRoadUser[] = "demo-admin";

// The login as the administrator (the client started first): the monitor window and its Setup button on the
// screen. Into the report why not, when not.
bool adminRoadLogIn(Road& road, nlohmann::json& report, const std::string& user = kAdminRoadUser);
// The Setup button clicked and the setup mode's tab bar there.
bool adminRoadEnterSetup(Road& road, nlohmann::json& report);
// The logout through the monitor bar's exit button and its Logout entry; "" when the login window came, else
// what was missing (with the bar's controls).
std::string adminRoadLogOut(Road& road);

// The monitor bar's exit button, named after what its menu offers the user.
std::function<bool(const RoadNode&)> adminRoadExitButton();
// An enabled push button of that name.
std::function<bool(const RoadNode&)> adminRoadEnabledButton(const std::string& name);
// An enabled push button named so, or described so (a button that shows only its icon says what it does in
// its tool tip).
std::function<bool(const RoadNode&)> adminRoadButtonSaying(const std::string& text);
// Drags the node onto the target with the left button held, in steps, as a hand does.
bool adminRoadDrag(Road& road, const RoadNode& from, const RoadNode& to);

// The writes of that kind the site received, in arrival order.
std::vector<vexor::test::DemoSiteWrite> adminRoadWrites(Road& road, const std::string& kind);

}  // namespace vexor::road
