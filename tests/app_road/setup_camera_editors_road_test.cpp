// The camera page of the setup mode walked through the built client against the demonstration site as its
// administrator, read as a screen reader reads it (app_road_accessible.h), checked on the screen's pixels and
// on what the site received:
// - the Privacy Mask tab of camera 2: the region the site keeps for it is listed, masking is turned on
//   without a refusal, a new region is added (the site stores it at once) and the camera is saved, and the
//   site's copy holds both regions, masking on, and comes back when the camera is shown again;
// - the reference image of camera 1 on the General tab: the "+" takes the camera's current live picture as
//   its reference image, which the page then shows (its burnt-in clock reads the moment of the click).
#include "tests/app_road/admin_road.h"
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/road_test.h"
#include "tests/peers/demo_site/demo_site_clock.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

constexpr char kEditorsCamera2[] = "Demo camera 2";
constexpr char kEditorsSiteRegion[] = "Door keypad";
constexpr char kEditorsNewRegion[] = "Privacy Mask 2";
constexpr char kEditorsRefusal[] = "You cannot add more privacy masks.";
// The site's pictures count 25 a second.
constexpr int64_t kEditorsFramesPerSecond = 25;

std::function<bool(const RoadNode&)> editorsShowing(const std::string& role, const std::string& name)
{
    return [role, name](const RoadNode& node) { return node.role == role && node.name == name && node.has("showing"); };
}

bool editorsClick(Road& road, const std::function<bool(const RoadNode&)>& test, std::chrono::seconds timeout = 60s)
{
    const std::optional<RoadNode> node = roadWaitForNode(road, test, timeout);
    return node && roadClickNode(road, *node);
}

// The devices page with the camera of that row (from 1) chosen: its name in the General tab's Name field.
bool editorsShowCamera(Road& road, int row, const std::string& name)
{
    const auto nameIs = [name](const RoadNode& node) {
        return node.role == "text" && node.name == "Name" && node.text == name;
    };
    const double scale = road.screen().scale;
    // The camera list's rows: 50 pixels each below the list's search bar.
    return road.click(static_cast<int>(120 * scale), static_cast<int>((195 + (row - 1) * 50) * scale)) &&
           roadWaitForNode(road, nameIs, 60s).has_value();
}

bool editorsEnterDevices(Road& road, nlohmann::json& report)
{
    if (!adminRoadLogIn(road, report) || !adminRoadEnterSetup(road, report)) {
        return false;
    }
    if (!editorsClick(road, roadByRoleAndName("page tab", "Devices"))) {
        report = road.failure("devices", "no Devices tab");
        return false;
    }
    return true;
}

// The site's privacy-mask writes of the camera, in arrival order.
std::vector<std::string> editorsPrivacyWrites(Road& road, int camera)
{
    std::vector<std::string> texts;
    const std::string head = "camera " + std::to_string(camera) + "\n";
    for (const vexor::test::DemoSiteWrite& write : adminRoadWrites(road, "privacy masks")) {
        if (write.text.rfind(head, 0) == 0) {
            texts.push_back(write.text.substr(head.size()));
        }
    }
    return texts;
}

bool editorsCheckedBox(Road& road, const std::string& name, bool checked, std::chrono::seconds timeout)
{
    return roadWaitForNode(
               road,
               [&name, checked](const RoadNode& node) {
                   return node.role == "check box" && node.name == name && node.has("showing") &&
                          node.has("checked") == checked;
               },
               timeout)
        .has_value();
}

nlohmann::json privacyMaskRoadBody()
{
    nlohmann::json report;
    Road road({"setup_privacy_mask", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!road.ok() || !editorsEnterDevices(road, report)) {
        return report.empty() ? road.failure("login", road.why()) : report;
    }
    if (!editorsShowCamera(road, 2, kEditorsCamera2) ||
        !editorsClick(road, roadByRoleAndName("page tab", "Privacy Mask"))) {
        return road.failure("privacy tab", "camera 2's Privacy Mask tab did not open");
    }
    // The site's region of camera 2, read from its document, in the region list.
    report["siteRegionListed"] =
        roadWaitForNode(road, editorsShowing("combo box", kEditorsSiteRegion), 60s).has_value();
    report["serverBased"] = roadWaitForNode(road, editorsShowing("combo box", "Server based"), 10s).has_value();
    report["blurKind"] = roadWaitForNode(road, editorsShowing("combo box", "Opaque color"), 10s).has_value();
    road.grab("site-region");
    if (!editorsClick(road, editorsShowing("check box", "Enabled"), 30s)) {
        return road.failure("enable", "no Enabled check box on the Privacy Mask tab");
    }
    report["enabled"] = editorsCheckedBox(road, "Enabled", true, 20s);
    {
        const std::optional<RoadNode> tree = roadAccessibleTree(road);
        report["refused"] = tree && tree->find(roadShowingText(kEditorsRefusal)) != nullptr;
    }
    const size_t writesBefore = editorsPrivacyWrites(road, 2).size();
    if (!editorsClick(road, adminRoadButtonSaying("Add shape"), 30s)) {
        return road.failure("add", "no enabled Add shape button");
    }
    report["addStored"] = road.site().waitForReceived("privacy masks", writesBefore + 1, 60s);
    report["newRegionListed"] = roadWaitForNode(road, editorsShowing("combo box", kEditorsNewRegion), 30s).has_value();
    road.grab("added");
    const size_t writesAdded = editorsPrivacyWrites(road, 2).size();
    if (!editorsClick(road, adminRoadEnabledButton("Apply"), 30s)) {
        return road.failure("apply", "no enabled Apply button after the change");
    }
    report["saveStored"] = road.site().waitForReceived("privacy masks", writesAdded + 1, 60s);
    const std::vector<std::string> writes = editorsPrivacyWrites(road, 2);
    report["writes"] = writes.size() - writesBefore;
    report["lastWrite"] = writes.empty() ? std::string() : writes.back();
    // Shown again from the site: another camera, then camera 2 and its tab once more.
    if (!editorsClick(road, roadByRoleAndName("page tab", "General")) || !editorsShowCamera(road, 1, "Demo camera 1") ||
        !editorsShowCamera(road, 2, kEditorsCamera2) ||
        !editorsClick(road, roadByRoleAndName("page tab", "Privacy Mask"))) {
        return road.failure("again", "camera 2's Privacy Mask tab did not open again");
    }
    report["enabledAgain"] = editorsCheckedBox(road, "Enabled", true, 60s);
    road.grab("again");
    report["clientEnded"] = road.stopClient();
    return report;
}

// Where the picture shown in the rectangle reads its clock: stretched over it or kept at 16:9 inside it.
std::optional<int64_t> editorsPictureClock(const QImage& grab, const LayoutRect& rect)
{
    const int fitHeight = rect.width() * 9 / 16;
    const int centre = (rect.top + rect.bottom) / 2;
    for (const LayoutRect& candidate :
         {rect, LayoutRect{rect.left, centre - fitHeight / 2, rect.right, centre + fitHeight / 2}}) {
        if (const std::optional<int64_t> clock = roadReadClock(grab, candidate)) {
            return clock;
        }
    }
    return std::nullopt;
}

// The picture number of the still picture in the frame, one of those from..to: the server cuts a picture
// asked at the frame's size from the middle of the camera's 16:9 picture, and the viewer draws it inside the
// frame's border, so the clock code's last columns may be cut off. The code cells still in the frame are read
// (white against the code's first two cells, white and black) for every place and height of the whole
// picture over the frame, and the number's bits they hold compared with those of each number; at least 26
// bits must be seen, each clearly white or black, and all of them agree.
std::optional<int64_t> editorsCutPictureClock(const QImage& grab, const LayoutRect& frame, int64_t from, int64_t to)
{
    using namespace vexor::demo;
    const QImage rgb = grab.convertToFormat(QImage::Format_RGB888);
    const auto grey = [&rgb](int x, int y) {
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const QRgb pixel = rgb.pixel(x + dx, y + dy);
                sum += qRed(pixel) + qGreen(pixel) + qBlue(pixel);
            }
        }
        return sum / 27;
    };
    // Cells 2 to 31 hold the number's bits, lowest first.
    constexpr int kFirstBitCell = 2;
    constexpr int kLastBitCell = kFirstBitCell + kDemoClockValueBits - 1;
    for (int topInset = 0; topInset <= 4; ++topInset) {
        for (int bottomInset = 0; bottomInset <= 4; ++bottomInset) {
            const int top = frame.top + topInset;
            const int height = frame.height() - topInset - bottomInset;
            const int width = height * kDemoClockPictureWidth / kDemoClockPictureHeight;
            for (int left = frame.right - width; left <= frame.left; ++left) {
                const auto level = [&](int cell) -> std::optional<int> {
                    const int column = kDemoClockCodeColumn + cell / kDemoClockRows;
                    const int row = cell % kDemoClockRows;
                    const int x =
                        left + ((column * kDemoClockBlock + kDemoClockBlock / 2) * width) / kDemoClockPictureWidth;
                    const int y =
                        top + ((row * kDemoClockBlock + kDemoClockBlock / 2) * height) / kDemoClockPictureHeight;
                    if (x < frame.left + 4 || x > frame.right - 5 || y < 1 || y >= rgb.height() - 1) {
                        return std::nullopt;
                    }
                    return grey(x, y);
                };
                const std::optional<int> white = level(0);
                const std::optional<int> black = level(1);
                if (!white || !black || *white - *black < 80) {
                    continue;
                }
                const int threshold = (*white + *black) / 2;
                const int margin = (*white - *black) / 4;
                uint32_t mask = 0;
                uint32_t bits = 0;
                int seen = 0;
                for (int cell = kFirstBitCell; cell <= kLastBitCell; ++cell) {
                    if (const std::optional<int> value = level(cell); value && std::abs(*value - threshold) > margin) {
                        mask |= 1U << (cell - kFirstBitCell);
                        bits |= (*value > threshold ? 1U : 0U) << (cell - kFirstBitCell);
                        ++seen;
                    }
                }
                if (seen < 26) {
                    continue;
                }
                for (int64_t number = from; number <= to; ++number) {
                    if ((static_cast<uint32_t>(number) & mask) == bits) {
                        return number;
                    }
                }
            }
        }
    }
    return std::nullopt;
}

nlohmann::json referenceImageRoadBody()
{
    nlohmann::json report;
    Road road({"setup_reference_image", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!road.ok() || !editorsEnterDevices(road, report)) {
        return report.empty() ? road.failure("login", road.why()) : report;
    }
    const auto named = [](const std::string& name) {
        return [name](const RoadNode& node) { return node.name == name && node.has("showing"); };
    };
    const std::optional<RoadNode> live = roadWaitForNode(road, named("Live image"), 60s);
    const std::optional<RoadNode> reference = roadWaitForNode(road, named("Reference image"), 10s);
    if (!live || !reference) {
        return road.failure("pictures", "no live and reference image on camera 1's General tab");
    }
    report["referenceRect"] = {reference->rect.left, reference->rect.top, reference->rect.right,
                               reference->rect.bottom};
    std::optional<int64_t> before;
    QImage shown = road.waitForScreen(
        "reference-before",
        [&](const QImage& grab) {
            const int64_t now = vexor::demo::demoFrameNow();
            before = editorsCutPictureClock(grab, reference->rect, now - 600 * kEditorsFramesPerSecond, now);
            return before.has_value();
        },
        60s);
    if (!before) {
        const LayoutRect& at = reference->rect;
        return road.failure("reference before", "the reference image's clock did not read in " +
                                                    std::to_string(at.left) + "," + std::to_string(at.top) + " " +
                                                    std::to_string(at.right) + "," + std::to_string(at.bottom));
    }
    report["before"] = *before;
    // The live picture moves on past the reference image's moment by some seconds before the "+".
    std::optional<int64_t> liveAtClick;
    road.waitForScreen(
        "live-later",
        [&](const QImage& grab) {
            liveAtClick = editorsPictureClock(grab, live->rect);
            return liveAtClick && *liveAtClick > *before + 3 * kEditorsFramesPerSecond;
        },
        60s);
    if (!liveAtClick) {
        return road.failure("live", "the live image's clock did not read");
    }
    report["liveAtClick"] = *liveAtClick;
    if (!editorsClick(road, adminRoadButtonSaying("Set current live image as reference image"), 30s)) {
        return road.failure("set", "no enabled button that sets the reference image");
    }
    std::optional<int64_t> after;
    shown = road.waitForScreen(
        "reference-after",
        [&](const QImage& grab) {
            after = editorsCutPictureClock(grab, reference->rect, *liveAtClick - 2 * kEditorsFramesPerSecond,
                                           *liveAtClick + 20 * kEditorsFramesPerSecond);
            return after && *after != *before;
        },
        60s);
    if (after) {
        report["after"] = *after;
    }
    report["clientEnded"] = road.stopClient();
    return report;
}

class SetupCameraEditorsRoad_peer_netns_slow : public AccessibleRoadTest<::testing::Test> {};

TEST_F(SetupCameraEditorsRoad_peer_netns_slow, APrivacyMaskIsAddedAndSavedOnTheSiteAndComesBack)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(privacyMaskRoadBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string()), "") << report.dump(1);
    EXPECT_TRUE(report.value("siteRegionListed", false)) << "the site's region in the list: " << report.dump(1);
    EXPECT_TRUE(report.value("serverBased", false)) << report.dump(1);
    EXPECT_TRUE(report.value("blurKind", false)) << "the blur kinds offered: " << report.dump(1);
    EXPECT_TRUE(report.value("enabled", false)) << report.dump(1);
    EXPECT_FALSE(report.value("refused", true)) << "masking turned on without a refusal: " << report.dump(1);
    EXPECT_TRUE(report.value("addStored", false)) << report.dump(1);
    EXPECT_TRUE(report.value("newRegionListed", false)) << report.dump(1);
    ASSERT_TRUE(report.value("saveStored", false)) << report.dump(1);
    const std::string last = report.value("lastWrite", std::string());
    EXPECT_NE(last.find("<enabled>true</enabled>"), std::string::npos) << last;
    EXPECT_NE(last.find(std::string("<privacymaskName>") + kEditorsSiteRegion + "</privacymaskName>"),
              std::string::npos)
        << last;
    EXPECT_NE(last.find(std::string("<privacymaskName>") + kEditorsNewRegion + "</privacymaskName>"), std::string::npos)
        << last;
    EXPECT_EQ(last.find("<status>added</status>"), std::string::npos) << "the site keeps no change marks: " << last;
    EXPECT_TRUE(report.value("enabledAgain", false)) << "read back from the site: " << report.dump(1);
    EXPECT_TRUE(report.value("clientEnded", false));
}

TEST_F(SetupCameraEditorsRoad_peer_netns_slow, TheReferenceImageBecomesTheLivePictureOfTheClick)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(referenceImageRoadBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string()), "") << report.dump(1);
    ASSERT_TRUE(report.contains("after")) << "the reference image did not change: " << report.dump(1);
    const int64_t liveAtClick = report["liveAtClick"].get<int64_t>();
    const int64_t after = report["after"].get<int64_t>();
    // Taken when the site received the click: after the live picture read before it, within a few seconds.
    EXPECT_GE(after, liveAtClick) << report.dump(1);
    EXPECT_LT(after, liveAtClick + 20 * kEditorsFramesPerSecond) << report.dump(1);
    EXPECT_TRUE(report.value("clientEnded", false));
}

}  // namespace
