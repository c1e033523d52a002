// The calendar of the site's second plug-in walked through the built client as the site's administrator,
// read as a screen reader reads it (app_road_accessible.h): the Plugins page lists the calendar plug-in beside
// "Lights", its Calendar tab shows the month of today and the week, a stretch of the week dragged over opens
// the event dialog, and the event saved there and then on the page reaches the plug-in manager as a new event.
#include "tests/app_road/admin_road.h"
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/road_test.h"
#include "tests/peers/demo_site/demo_site_services.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

// The month view's title: the month of today and its year, as "January 2027".
std::string calendarRoadMonthTitle()
{
    static const char* const names[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::string(names[local.tm_mon]) + " " + std::to_string(local.tm_year + 1900);
}

bool calendarRoadClick(Road& road, const std::function<bool(const RoadNode&)>& test, std::chrono::seconds timeout)
{
    const std::optional<RoadNode> node = roadWaitForNode(road, test, timeout);
    return node && roadClickNode(road, *node);
}

std::function<bool(const RoadNode&)> calendarRoadShowing(const std::string& role, const std::string& name)
{
    return [role, name](const RoadNode& node) { return node.role == role && node.name == name && node.has("showing"); };
}

// A tab of the chosen plug-in's pages, below its list (the setup mode's own "Calendar" tab is at the top).
std::function<bool(const RoadNode&)> calendarRoadPluginTab(const std::string& name)
{
    return [name](const RoadNode& node) {
        return node.role == "page tab" && node.name == name && node.has("showing") && node.rect.top > 300;
    };
}

nlohmann::json calendarRoadBody()
{
    nlohmann::json report;
    Road road({"setup_plugin_calendar", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!road.ok() || !adminRoadLogIn(road, report) || !adminRoadEnterSetup(road, report)) {
        return report.empty() ? road.failure("login", road.why()) : report;
    }
    if (!calendarRoadClick(road, roadByRoleAndName("page tab", "Plugins"), 60s)) {
        return road.failure("plugins", "no Plugins tab");
    }
    report["lightsListed"] =
        roadWaitForNode(road, calendarRoadShowing("table cell", vexor::demo::kDemoPluginName), 60s).has_value();
    if (!calendarRoadClick(road, calendarRoadShowing("table cell", vexor::demo::kDemoCalendarPluginName), 30s) ||
        !calendarRoadClick(road, calendarRoadPluginTab("Calendar"), 60s)) {
        return road.failure("calendar tab", "the calendar plug-in's Calendar tab did not open");
    }
    report["monthShown"] = roadWaitForNode(road, roadShowingText(calendarRoadMonthTitle()), 60s).has_value();
    // The week: a table of quarter hours below the days' header, one column a day, under the plug-in's list.
    const std::optional<RoadNode> week = roadWaitForNode(
        road,
        [](const RoadNode& node) {
            return node.role == "table" && node.has("showing") && node.rect.top > 500 && node.rect.width() > 600 &&
                   node.rect.height() > 150;
        },
        30s);
    if (!week) {
        return road.failure("week", "no week table on the Calendar tab");
    }
    road.grab("calendar");
    // Down the first day's column over an hour's rows, as a hand marks the event's time.
    const int x = week->rect.left + 160;
    RoadNode from;
    from.rect = {x - 20, week->rect.top + 64, x, week->rect.top + 64};
    RoadNode to;
    to.rect = {x - 30, week->rect.top + 114, x, week->rect.top + 114};
    if (!adminRoadDrag(road, from, to)) {
        return road.failure("drag", "the drag over the week could not be made");
    }
    report["dialogShown"] = roadWaitForNode(road, roadShowingText("Edit Event"), 30s).has_value();
    report["newEventNamed"] =
        roadWaitForNode(
            road, [](const RoadNode& node) { return node.role == "text" && node.text == "New event"; }, 10s)
            .has_value();
    road.grab("dialog");
    // The dialog's Save: the page's own stays disabled until the calendar has a change.
    if (!calendarRoadClick(road, adminRoadEnabledButton("Save"), 30s)) {
        return road.failure("dialog save", "no enabled Save in the event dialog");
    }
    if (!calendarRoadClick(road, adminRoadEnabledButton("Save"), 30s)) {
        return road.failure("page save", "the page's Save was not enabled by the new event");
    }
    report["eventAdded"] = road.site().waitForReceived("/plugins/voverir/addevent", 1, 60s);
    report["eventShown"] = roadWaitForNode(road, roadShowingText("New event"), 30s).has_value();
    road.grab("saved");
    report["clientEnded"] = road.stopClient();
    return report;
}

class SetupPluginCalendarRoad_peer_netns_slow : public AccessibleRoadTest<::testing::Test> {};

TEST_F(SetupPluginCalendarRoad_peer_netns_slow, AnEventMadeInTheWeekReachesThePluginManager)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(calendarRoadBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string()), "") << report.dump(1);
    EXPECT_TRUE(report.value("lightsListed", false)) << report.dump(1);
    EXPECT_TRUE(report.value("monthShown", false)) << calendarRoadMonthTitle() << ": " << report.dump(1);
    EXPECT_TRUE(report.value("dialogShown", false)) << report.dump(1);
    EXPECT_TRUE(report.value("newEventNamed", false)) << report.dump(1);
    EXPECT_TRUE(report.value("eventAdded", false)) << "the plug-in manager got the event: " << report.dump(1);
    EXPECT_TRUE(report.value("eventShown", false)) << report.dump(1);
    EXPECT_TRUE(report.value("clientEnded", false));
}

}  // namespace
