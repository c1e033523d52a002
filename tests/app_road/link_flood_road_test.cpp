// The built client logged in as "demo" while the demonstration site's recording server and user server
// flood its links (the site's "flood" command): valid packets it handles (recording ranges, signals), a
// command it does not know, and one packet of 60 MiB, each sent as fast as the client reads. The client's
// resident memory at its peak during each flood stays within 64 MiB of what it held before it, and the
// client stays up.
#include "tests/app_road/app_road.h"
#include "tests/app_road/road_cost_watch.h"
#include "tests/app_road/road_test.h"
#include "tests/peers/netns_runner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

constexpr int64_t kFloodBudgetMiB = 64;

// A line of the process's status in MiB ("VmRSS", "VmHWM"); -1 when it cannot be read.
int64_t floodStatusMiB(pid_t pid, const std::string& key)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::stoll(line.substr(key.size() + 1)) / 1024;
        }
    }
    return -1;
}

// Starts the process's peak resident memory afresh at its current one.
void floodResetPeak(pid_t pid)
{
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
}

nlohmann::json linkFloodBody()
{
    Road road({"link_flood"});
    if (!road.ok()) {
        return road.failure("road", road.why());
    }
    if (road.startClient().empty() || !road.logIn("demo", "demo")) {
        return road.failure(road.stoppedAt().empty() ? "login" : road.stoppedAt(), road.why());
    }
    // The floods are input of their own: the UI thread handles what the servers send as fast as they send it.
    RoadCostBudget flooded;
    flooded.quietUiCorePercent = 100;
    flooded.reason = "the servers flood the client, whose UI thread handles their packets as they come";
    road.costWatch()->setBudget(flooded);
    const pid_t pid = road.client()->pid();
    nlohmann::json result;
    result["loggedInMiB"] = floodStatusMiB(pid, "VmRSS");
    // Five seconds a flood: the read-but-not-handled backlog fills within milliseconds, so a longer flood only
    // repeats what the first second shows (without the bound the client grew by about 250 MiB a second).
    const char* const floods[] = {"recorder ranges 5", "recorder signals 5", "recorder unknown 5",
                                  "user unknown 5",    "recorder big",       "user big"};
    // Counted in the debug log, which holds every line once (a warning is in the main log as well).
    const auto floodLines = [&] { return road.countInLog("-DEBUG", "far beyond any server's rate"); };
    for (const char* flood : floods) {
        const size_t linesBefore = floodLines();
        const int64_t before = floodStatusMiB(pid, "VmRSS");
        floodResetPeak(pid);
        const std::string reply = road.site().control(std::string("flood ") + flood, 180s);
        const int64_t peak = floodStatusMiB(pid, "VmHWM");
        const int64_t after = floodStatusMiB(pid, "VmRSS");
        if (reply.rfind("OK", 0) != 0 || before < 0 || peak < 0) {
            return road.failure(flood, "the site said \"" + reply + "\" or the client is gone");
        }
        result["floods"].push_back({{"flood", flood},
                                    {"reply", reply},
                                    {"beforeMiB", before},
                                    {"peakMiB", peak},
                                    {"afterMiB", after},
                                    {"closeLines", floodLines() - linesBefore}});
    }
    // Still the operator's client: its monitor window is there.
    if (road.waitForWindow("", "", 30s).empty()) {
        return road.failure("after the floods", "the client's windows are gone");
    }
    // A flood far beyond any server's rate ends its connection, said once a close.
    result["floodLines"] = floodLines();
    result["silenceLines"] = road.countInLog("-DEBUG", "nothing received for");
    result["stoppedAt"] = "";
    return result;
}

class LinkFloodRoad_peer_netns_slow : public RoadTest<> {};

TEST_F(LinkFloodRoad_peer_netns_slow, EachFloodStaysWithin64MiBOfTheLoggedInClient)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace([] { return linkFloodBody(); });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    std::cout << "logged in: " << report["loggedInMiB"] << " MiB; links closed for flooding: " << report["floodLines"]
              << ", for silence: " << report["silenceLines"] << "\n";
    for (const nlohmann::json& flood : report["floods"]) {
        std::cout << flood["flood"].get<std::string>() << ": " << flood["reply"].get<std::string>() << ", before "
                  << flood["beforeMiB"] << " MiB, peak " << flood["peakMiB"] << " MiB, after " << flood["afterMiB"]
                  << " MiB, links closed " << flood["closeLines"] << "\n";
        EXPECT_LE(flood["peakMiB"].get<int64_t>() - flood["beforeMiB"].get<int64_t>(), kFloodBudgetMiB) << flood.dump();
    }
}

}  // namespace
