// Each of the operator's layouts, chosen in the live menu and then left alone for a minute, costs the client
// next to nothing behind its screen: under 1 MiB written and under 2 % of a core on its UI thread in that
// minute (after the layout's own start has settled, 10 s). A layout that rewrites a cache over and over, or
// whose UI thread spins on signals nobody needs, shows here, also when its screen looks right. Six layouts of
// 70 s each beside the login: about eight minutes.
// Screens: <build>/screenshots/app/layout_costs-<step>.png.
#include "tests/app_road/app_road.h"
#include "tests/app_road/operator_road.h"
#include "tests/app_road/operator_timeline_road.h"
#include "tests/app_road/road_test.h"
#include "tests/common/test_support.h"
#include "tests/peers/netns_runner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace vexor::road;
using namespace std::chrono_literals;

// A minute of "Demo timeline" writes about 0.65 MiB: its cache of camera 1's motion and events, each file at
// most once in 10 s; the other layouts write a few KiB of log. A cache written in a loop writes hundreds of
// MiB, and a serial port tried every second with a lock file each time about 0.3 MiB.
constexpr double kLayoutCostsMostWrittenBytes = 1.0 * 1024.0 * 1024.0;
constexpr double kLayoutCostsMostUiCorePercent = 2.0;
constexpr auto kLayoutCostsUntouched = 60s;

// The layouts list's rows, in the order of their names.
const std::vector<std::string>& layoutCostsNames()
{
    static const std::vector<std::string> names{"Demo 2x2",    "Demo 16",       "Demo map",
                                                "Demo panels", "Demo timeline", "Demo wall"};
    return names;
}

// Opens the layout of the row through the live menu and waits for its audit line ("Demo 2x2", row 1, is
// shown at the login already).
bool layoutCostsShow(Road& road, OperatorReport& out, int row, const std::string& name)
{
    const std::string line = "ShowLayout;Operator;Live;name=" + name;
    const size_t seen = road.countInLog("-USER", line);
    if (row == 1 && seen >= 1) {
        return true;
    }
    if (!road.click(kRoadMenuButtonX, kRoadLayoutsButtonY) ||
        road.waitForScreen(
                "list-" + std::to_string(row), [&](const QImage& shown) { return operatorLayoutsListOpen(shown, 1.0); },
                30s)
            .isNull()) {
        return out.stop("list", "the layouts list did not open within 30 s for \"" + name + "\"");
    }
    if (!road.click(kRoadListRowX, roadLayoutRowY(row)) ||
        road.waitForScreen(
                "shown-" + std::to_string(row), [&](const QImage&) { return road.countInLog("-USER", line) > seen; },
                60s)
            .isNull()) {
        return out.stop("layout", "\"" + name + "\" was not shown within 60 s of its row's click");
    }
    return true;
}

uint64_t layoutCostsFolderBytes(const std::string& folder)
{
    uint64_t bytes = 0;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file(error)) {
            bytes += it->file_size(error);
        }
    }
    return bytes;
}

// The files under the folder changed since the moment, with their sizes: where a minute's bytes went.
nlohmann::json layoutCostsChangedSince(const std::string& folder, std::filesystem::file_time_type since)
{
    nlohmann::json changed = nlohmann::json::object();
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file(error) && it->last_write_time(error) >= since) {
            changed[it->path().lexically_relative(folder).string()] = it->file_size(error);
        }
    }
    return changed;
}

nlohmann::json layoutCostsBody()
{
    return operatorRoad("layout_costs", RoadScreen{kRoadWideWidth, kRoadWideHeight, 1.0},
                        [](Road& road, OperatorReport& out) {
                            nlohmann::json layouts = nlohmann::json::array();
                            for (size_t n = 0; n < layoutCostsNames().size(); ++n) {
                                const std::string& name = layoutCostsNames()[n];
                                if (!layoutCostsShow(road, out, static_cast<int>(n) + 1, name)) {
                                    out.json["layouts"] = layouts;
                                    return false;
                                }
                                RoadCostWatch* watch = road.costWatch();
                                if (watch == nullptr) {
                                    return out.stop("watch", "the client has no cost watch");
                                }
                                // The layout's own start (its pictures, its first data) settles first; the
                                // minute after it is the measure itself. An ended client ends either early.
                                if (road.client()->wait(RoadCostWatch::kSettle).ended) {
                                    return out.stop("settle", "the client ended while \"" + name + "\" was shown");
                                }
                                const RoadCostFigures before = watch->figures();
                                const uint64_t logBefore = layoutCostsFolderBytes(road.logFolder());
                                const auto minuteStart = std::filesystem::file_time_type::clock::now();
                                if (road.client()->wait(kLayoutCostsUntouched).ended) {
                                    return out.stop("untouched", "the client ended while \"" + name + "\" was shown");
                                }
                                const RoadCostFigures minute = watch->figures() - before;
                                road.grab("untouched-" + std::to_string(n + 1));
                                nlohmann::json each = roadCostJson(minute);
                                each["name"] = name;
                                // What the client's own log grew by: the part of the bytes that is its log.
                                each["logBytes"] = static_cast<int64_t>(layoutCostsFolderBytes(road.logFolder())) -
                                                   static_cast<int64_t>(logBefore);
                                each["uiCorePercent"] = minute.uiCorePercent();
                                each["changedFiles"] = layoutCostsChangedSince(road.site().clientFolder(), minuteStart);
                                layouts.push_back(each);
                            }
                            out.json["layouts"] = layouts;
                            return true;
                        });
}

class LayoutCostsRoad_peer_netns_slow : public RoadTest<> {};

TEST_F(LayoutCostsRoad_peer_netns_slow, EachLayoutLeftAloneAMinuteWritesLittleAndKeepsItsUiThreadIdle)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(layoutCostsBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    vexor::test::writeFile(roadBinaryDir() + "/screenshots/app/layout_costs-figures.json", report.dump(1));
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    ASSERT_EQ(report["layouts"].size(), layoutCostsNames().size()) << report.dump(1);
    for (const nlohmann::json& each : report["layouts"]) {
        const std::string name = each["name"].get<std::string>();
        const auto written = each["writtenBytes"].get<uint64_t>();
        const double ui = each["uiCorePercent"].get<double>();
        std::cout << name << ": " << written << " bytes written (" << each["writtenCounter"].get<std::string>()
                  << "), UI thread " << ui << " % of a core over " << each["seconds"].get<double>() << " s\n";
        EXPECT_LT(static_cast<double>(written), kLayoutCostsMostWrittenBytes) << name << " " << each.dump();
        EXPECT_LT(ui, kLayoutCostsMostUiCorePercent) << name << " " << each.dump();
    }
}

}  // namespace
