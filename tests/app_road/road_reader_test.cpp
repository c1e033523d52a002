// A road's screen reader (RoadReader): one process for the road's looks, each look read afresh (a text
// typed and a focus moved between two looks are seen at the next one), its document the one a reader of a
// single look writes, a reader killed between looks replaced at the next look, a reader that hangs killed
// when its look's time is up and replaced at the next look, a client started again read through the same
// reader, and no reader (nor its zombie) left once the road has ended.
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/road_test.h"
#include "tests/common/test_support.h"
#include "tests/peers/netns_runner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

// What the host field is typed over with, other than the start argument's host.
constexpr char kReaderHost[] = "localhost";

bool readerHostField(const RoadNode& node)
{
    return node.role == "text" && node.name == "Host" && node.has("showing");
}

// Whether the process is there, a zombie included.
bool readerProcessExists(pid_t pid)
{
    return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH);
}

// The screen readers among the children of this process.
std::vector<pid_t> readerChildren()
{
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string stat = vexor::test::readFile(entry.path().string() + "/stat");
        const size_t end = stat.rfind(')');
        if (end == std::string::npos) {
            continue;
        }
        std::istringstream fields(stat.substr(end + 2));
        std::string state;
        pid_t parent = 0;
        fields >> state >> parent;
        std::ifstream file(entry.path().string() + "/cmdline", std::ios::binary);
        const std::string command{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (parent == ::getpid() && command.find("road_accessible_reader") != std::string::npos) {
            found.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return found;
}

// The one-look reader's document of the client's shown tree, and the road's reader's right after it.
nlohmann::json readerBothDocuments(Road& road)
{
    const std::string pid = std::to_string(road.client()->pid());
    const RoadRun once = roadRun({roadBinaryDir() + "/bin/road_accessible_reader", pid}, road.tools(), 120s);
    const std::optional<std::string> served = road.reader().read(road.client()->pid(), false, 120s);
    const size_t start = once.output.rfind("{\"found\"");
    return {{"once", start == std::string::npos ? nlohmann::json()
                                                : nlohmann::json::parse(once.output.substr(start), nullptr, false)},
            {"served", served ? nlohmann::json::parse(*served, nullptr, false) : nlohmann::json()}};
}

nlohmann::json readerRoadBody()
{
    nlohmann::json report;
    std::vector<pid_t> readers;
    {
        Road road({"road_reader", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
        if (!road.ok() || road.startClient().empty()) {
            return road.failure(road.stoppedAt().empty() ? "client" : road.stoppedAt(), road.why());
        }
        const auto outline = [&road] {
            const std::optional<RoadNode> tree = roadAccessibleTree(road, true);
            return tree ? tree->outline() : std::string("(no tree)");
        };
        report["startsBeforeALook"] = road.reader().starts();
        const std::optional<RoadNode> field = roadWaitForNode(road, readerHostField, 60s);
        if (!field) {
            return road.failure("host field", "no shown \"Host\" text on the bus within 60 s:\n" + outline());
        }
        const pid_t first = road.reader().pid();
        report["firstHost"] = field->text;

        // A text and a state changed between two looks of the one reader.
        if (!roadClickNode(road, *field) || !road.key("ctrl+a") || !road.type(kReaderHost)) {
            return road.failure("typing", "xdotool failed");
        }
        report["typedSeen"] =
            roadWaitForNode(
                road,
                [](const RoadNode& node) {
                    return readerHostField(node) && node.hasText && node.text == kReaderHost && node.has("focused");
                },
                30s)
                .has_value();
        if (!road.key("Tab")) {
            return road.failure("tab", "xdotool failed");
        }
        report["focusLeftSeen"] =
            roadWaitForNode(
                road, [](const RoadNode& node) { return readerHostField(node) && !node.has("focused"); }, 30s)
                .has_value();
        report["sameReaderAfterChanges"] = road.reader().pid() == first;
        report["startsAfterChanges"] = road.reader().starts();
        report["documents"] = readerBothDocuments(road);
        report["childrenDuringRoad"] = readerChildren().size();

        // Killed between two looks: the next look is answered by another.
        ::kill(first, SIGKILL);
        std::optional<RoadNode> tree = roadAccessibleTree(road);
        report["readAfterKill"] = tree && tree->find(readerHostField) != nullptr;
        const pid_t second = road.reader().pid();
        report["replacedAfterKill"] = second > 0 && second != first;
        report["startsAfterKill"] = road.reader().starts();
        report["killedGone"] = !readerProcessExists(first);

        // Hung: its look gets nothing once its time is up, and the reader is ended; the next look has another.
        ::kill(second, SIGSTOP);
        const auto asked = std::chrono::steady_clock::now();
        report["hungAnswered"] = road.reader().read(road.client()->pid(), false, 3s).has_value();
        report["hungSeconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
        report["hungEnded"] = road.reader().pid() == -1 && !readerProcessExists(second);
        tree = roadAccessibleTree(road);
        report["readAfterHang"] = tree && tree->find(readerHostField) != nullptr;
        const pid_t third = road.reader().pid();
        report["startsAfterHang"] = road.reader().starts();

        // The client started again within the road: the looks read the one running now.
        const pid_t before = road.client()->pid();
        report["clientEnded"] = road.stopClient();
        if (road.startClient().empty()) {
            return road.failure(road.stoppedAt(), road.why());
        }
        report["newClient"] = road.client()->pid() != before;
        report["newClientRead"] = roadWaitForNode(road, readerHostField, 60s).has_value();
        report["sameReaderForNewClient"] = road.reader().pid() == third;
        report["startsAtTheEnd"] = road.reader().starts();
        readers = {first, second, third};
    }
    report["childrenAfterRoad"] = readerChildren().size();
    bool left = false;
    for (const pid_t reader : readers) {
        left = left || readerProcessExists(reader);
    }
    report["readerLeft"] = left;
    report["stoppedAt"] = "";
    return report;
}

class RoadReader_peer_netns_slow : public AccessibleRoadTest<> {};

TEST_F(RoadReader_peer_netns_slow, OneReaderReadsEveryLookAfreshIsReplacedWhenItFailsAndEndsWithTheRoad)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(readerRoadBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    // No reader before the first look; one for every look of the changes.
    EXPECT_EQ(report["startsBeforeALook"], 0);
    EXPECT_NE(report["firstHost"], kReaderHost);
    EXPECT_TRUE(report["typedSeen"].get<bool>()) << report.dump(1);
    EXPECT_TRUE(report["focusLeftSeen"].get<bool>()) << report.dump(1);
    EXPECT_TRUE(report["sameReaderAfterChanges"].get<bool>());
    EXPECT_EQ(report["startsAfterChanges"], 1);
    EXPECT_EQ(report["childrenDuringRoad"], 1);
    // The served document is the one-look reader's, to the last place and text.
    const nlohmann::json& documents = report["documents"];
    ASSERT_TRUE(documents["once"].is_object() && documents["served"].is_object()) << documents.dump(1);
    EXPECT_TRUE(documents["once"].value("found", false));
    EXPECT_GT(documents["once"].value("nodes", 0), 10);
    EXPECT_EQ(documents["served"], documents["once"]);
    // A killed reader is replaced within the next look, and reaped.
    EXPECT_TRUE(report["readAfterKill"].get<bool>());
    EXPECT_TRUE(report["replacedAfterKill"].get<bool>());
    EXPECT_EQ(report["startsAfterKill"], 2);
    EXPECT_TRUE(report["killedGone"].get<bool>());
    // A hung reader's look reports nothing at its time-out, and the reader is ended; the next look works.
    EXPECT_FALSE(report["hungAnswered"].get<bool>());
    EXPECT_GE(report["hungSeconds"].get<double>(), 2.9);
    EXPECT_TRUE(report["hungEnded"].get<bool>());
    EXPECT_TRUE(report["readAfterHang"].get<bool>());
    EXPECT_EQ(report["startsAfterHang"], 3);
    // The client started again is read by the same reader.
    EXPECT_TRUE(report["newClient"].get<bool>());
    EXPECT_TRUE(report["newClientRead"].get<bool>());
    EXPECT_TRUE(report["sameReaderForNewClient"].get<bool>());
    EXPECT_EQ(report["startsAtTheEnd"], 3);
    // Nothing of the readers after the road.
    EXPECT_EQ(report["childrenAfterRoad"], 0);
    EXPECT_FALSE(report["readerLeft"].get<bool>());
}

}  // namespace
