// The video tags of the site's recordings walked through the built client as its operator "demo", who has the
// "Video Tags" feature, read as a screen reader reads it (app_road_accessible.h) and checked on the screen's
// pixels: the Tools mode's video-tag button opens the "Video Tags" layout, which lists the recording server's
// three tags, and the recorded picture it plays is of the first tag's stretch (its burnt-in clock).
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/road_test.h"
#include "tests/peers/demo_site/demo_site.h"
#include "tests/peers/demo_site/demo_site_clock.h"

#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

// The site's recordings start an hour before it did; the first tag covers their sixth minute.
constexpr int64_t kTagsFramesPerSecond = 25;
constexpr int64_t kTagsFirstTagFrom = 5 * 60 * kTagsFramesPerSecond;
constexpr int64_t kTagsFirstTagTo = 6 * 60 * kTagsFramesPerSecond;
constexpr int64_t kTagsRecordedBefore = 3600 * kTagsFramesPerSecond;

std::function<bool(const RoadNode&)> tagsRoadNamed(const std::string& name)
{
    return [name](const RoadNode& node) { return node.name == name && node.has("showing"); };
}

nlohmann::json videoTagsRoadBody()
{
    Road road({"video_tags", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!road.ok() || road.startClient().empty() || !road.logIn(vexor::demo::kDemoUser, vexor::demo::kDemoPassword)) {
        return road.failure(road.stoppedAt().empty() ? "login" : road.stoppedAt(), road.why());
    }
    nlohmann::json report;
    const std::optional<RoadNode> tools = roadWaitForNode(road, tagsRoadNamed("Tools"), 90s);
    if (!tools || !roadClickNode(road, *tools)) {
        return road.failure("tools", "no Tools button on the monitor bar");
    }
    const std::optional<RoadNode> tags = roadWaitForNode(road, tagsRoadNamed("Video Tagging"), 60s);
    if (!tags || !roadClickNode(road, *tags)) {
        return road.failure("video tags", "no Video Tags button in the Tools menu");
    }
    for (const char* title : {"Corridor", "Door", "Gate"}) {
        report["listed"][title] =
            roadWaitForNode(
                road, [title](const RoadNode& node) { return node.role == "table cell" && node.name == title; }, 60s)
                .has_value();
    }
    // The layout plays the tag chosen first (the corridor's) in its video panel, right of the list.
    const int64_t now = vexor::demo::demoFrameNow();
    const RoadPanel video = roadPanelAt({650, 58, 1900, 744}, 1.0);
    std::optional<int64_t> shown;
    road.waitForScreen(
        "tag-playing",
        [&](const QImage& grab) {
            const std::optional<LayoutRect> picture = roadFindPicture(grab, video);
            shown = picture ? roadReadClock(grab, *picture) : std::nullopt;
            return shown.has_value();
        },
        60s);
    if (shown) {
        // Where in the recordings it lies, counted from their first picture (the site started at "now" at most).
        report["shownFromFirst"] = *shown - (now - kTagsRecordedBefore);
    }
    // Beside the list's status filter, the choice of devices (several may be ticked).
    report["devicesChoice"] = roadWaitForNode(
                                  road,
                                  [](const RoadNode& node) {
                                      return node.role == "combo box" && node.name != "No Filter" &&
                                             node.has("showing") && node.rect.top < 90 && node.rect.left > 440 &&
                                             node.rect.right < 660;
                                  },
                                  10s)
                                  .has_value();
    road.grab("tags");
    report["clientEnded"] = road.stopClient();
    return report;
}

class VideoTagsRoad_peer_netns_slow : public AccessibleRoadTest<::testing::Test> {};

TEST_F(VideoTagsRoad_peer_netns_slow, TheToolsModeListsTheSitesTagsAndPlaysTheFirst)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(videoTagsRoadBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string()), "") << report.dump(1);
    for (const char* title : {"Corridor", "Door", "Gate"}) {
        EXPECT_TRUE(report["listed"].value(title, false)) << title << ": " << report.dump(1);
    }
    ASSERT_TRUE(report.contains("shownFromFirst")) << "no recorded picture of the tag: " << report.dump(1);
    // The site started a few seconds before the road read its clock: some slack below the tag's start.
    const int64_t at = report["shownFromFirst"].get<int64_t>();
    EXPECT_GE(at, kTagsFirstTagFrom - 120 * kTagsFramesPerSecond) << report.dump(1);
    EXPECT_LE(at, kTagsFirstTagTo + 10 * kTagsFramesPerSecond) << report.dump(1);
    EXPECT_TRUE(report.value("devicesChoice", false)) << report.dump(1);
    EXPECT_TRUE(report.value("clientEnded", false));
}

}  // namespace
