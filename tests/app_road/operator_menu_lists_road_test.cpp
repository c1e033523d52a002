// The live menu's lists under a real window manager (openbox on the road's display), through the built client
// against the demonstration site at 100 % and 200 %: with one list open, a single click on another list's
// button shows that list over the monitor window, and the list stays above the monitor window. A list shown
// is found on the pixels (its dark rows where the camera's coloured stripes lie otherwise) and in the window
// manager's stacking order.
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/operator_road.h"
#include "tests/app_road/road_test.h"
#include "tests/app_road/road_window_manager.h"
#include "tests/peers/netns_runner.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

// Where a list's rows show their names (client pixels): right of the rows' pictures, below the list's
// search bar and the panel's clock band, above camera 1's grey box. Panel 1 shows camera 1's coloured
// stripes there when no list covers it.
constexpr LayoutRect kMenuListText{150, 110, 330, 300};

// The share of the part's pixels that are grey (no colour): near 1 on a list, near 0 on camera 1's stripes.
double menuListGreyShare(const QImage& screen, const LayoutRect& part)
{
    int grey = 0;
    int all = 0;
    for (int y = part.top; y < part.bottom && y < screen.height(); y += 3) {
        for (int x = part.left; x < part.right && x < screen.width(); x += 3) {
            const QColor colour = screen.pixelColor(x, y);
            const int high = std::max({colour.red(), colour.green(), colour.blue()});
            const int low = std::min({colour.red(), colour.green(), colour.blue()});
            grey += high - low < 24 ? 1 : 0;
            ++all;
        }
    }
    return all == 0 ? 0.0 : static_cast<double>(grey) / all;
}

LayoutRect menuScaled(const LayoutRect& rect, double scale)
{
    return {static_cast<int>(rect.left * scale), static_cast<int>(rect.top * scale),
            static_cast<int>(rect.right * scale), static_cast<int>(rect.bottom * scale)};
}

bool menuIsMonitor(const RoadManagedWindow& window)
{
    return window.name.find(kRoadTitleEnd) != std::string::npos && window.transientFor == 0;
}

// Whether a window transient for the monitor window stands above it.
bool menuListAboveMonitor(Road& road, nlohmann::json& out)
{
    const std::vector<RoadManagedWindow> stack = roadStackingOrder(road);
    nlohmann::json windows = nlohmann::json::array();
    int monitor = -1;
    for (size_t place = 0; place < stack.size(); ++place) {
        windows.push_back({{"name", stack[place].name}, {"transientFor", stack[place].transientFor}});
        if (menuIsMonitor(stack[place])) {
            monitor = static_cast<int>(place);
        }
    }
    out["stack"] = windows;
    if (monitor < 0) {
        return false;
    }
    const unsigned long monitorId = stack[static_cast<size_t>(monitor)].id;
    for (size_t place = static_cast<size_t>(monitor) + 1; place < stack.size(); ++place) {
        if (stack[place].transientFor == monitorId) {
            return true;
        }
    }
    return false;
}

nlohmann::json menuListsBody(double scale, const RoadScreen& screen)
{
    const LayoutRect text = menuScaled(kMenuListText, scale);
    return operatorRoad(
        operatorRoadName("menu_lists", scale), screen,
        [&](Road& road, OperatorReport& out) {
            const double covered = menuListGreyShare(road.grab("before"), text);
            out.json["greyBefore"] = covered;
            if (covered > 0.5) {
                return out.stop("before", "the list's place shows no camera picture before any list opens");
            }
            nlohmann::json steps = nlohmann::json::array();
            // Each button once, one after the other, the previous list still open.
            for (const char* button : {"Layouts", "Devices", "Device Sequences", "Layouts"}) {
                const std::optional<RoadNode> node =
                    roadWaitForNode(road, roadByRoleAndName("push button", button), 30s);
                if (!node) {
                    return out.stop(button, "no live menu button of that name");
                }
                nlohmann::json step = {{"button", button}};
                if (!roadClickNode(road, *node)) {
                    return out.stop(button, "the click failed");
                }
                double share = 0;
                const QImage shown = road.waitForScreen(
                    std::string("open-") + button,
                    [&](const QImage& grab) {
                        share = menuListGreyShare(grab, text);
                        return share > 0.9;
                    },
                    10s);
                step["grey"] = share;
                step["shown"] = !shown.isNull();
                step["above"] = menuListAboveMonitor(road, step);
                steps.push_back(step);
            }
            out.json["steps"] = steps;
            return true;
        },
        true, {}, true);
}

class OperatorMenuListsRoad_peer_netns_slow : public AccessibleRoadTest<::testing::TestWithParam<double>> {
protected:
    void SetUp() override
    {
        AccessibleRoadTest<::testing::TestWithParam<double>>::SetUp();
        if (!IsSkipped()) {
            VEXOR_REQUIRE_PROGRAM(windowManager, "openbox");
            VEXOR_REQUIRE_PROGRAM(properties, "xprop");
        }
    }
};

TEST_P(OperatorMenuListsRoad_peer_netns_slow, OneClickOnAnotherListsButtonShowsThatListAboveTheMonitorWindow)
{
    const double scale = GetParam();
    const vexor::test::NamespaceRun run =
        operatorRun(scale, [scale](const RoadScreen& screen) { return menuListsBody(scale, screen); });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    ASSERT_EQ(report.value("stoppedAt", "?"), "") << report.dump(1);
    EXPECT_TRUE(operatorErrorsSaid(report))
        << "an ERROR in the log with no word on the screen: " << report["errors"].dump(1);
    ASSERT_EQ(report["steps"].size(), 4U) << report.dump(1);
    for (const nlohmann::json& step : report["steps"]) {
        SCOPED_TRACE(step.dump());
        EXPECT_TRUE(step.value("shown", false)) << "one click did not show the list";
        EXPECT_TRUE(step.value("above", false)) << "the list is not above the monitor window";
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, OperatorMenuListsRoad_peer_netns_slow, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) { return operatorScaleName(info.param); });

}  // namespace
