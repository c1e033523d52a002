// The road of today's screens: the built client logs in as "demo" on a 1920x1080 screen and shows
// "Demo 2x2" with the four cameras live, each panel's picture compared with its camera's own pictures and
// its burnt-in clock read off the screen; once at the screen's own scale and once at QT_SCALE_FACTOR=2.
#include "tests/app_road/app_road.h"
#include "tests/app_road/road_test.h"
#include "tests/common/test_support.h"
#include "tests/peers/demo_site/demo_site_clock.h"
#include "tests/peers/netns_runner.h"

#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

struct WideRoadCase {
    const char* name;
    double scale;
};

class AppRoadWide_peer_netns_slow : public RoadTest<::testing::TestWithParam<WideRoadCase>> {};

// The login as "demo": the monitor window shows "Demo 2x2" ("Demo start" at login), every panel its own
// camera (within the limit of its own camera's pictures in two grabs a second apart, farther from every
// other camera's), and each panel's clock reads a moment of the last seconds that moves on between the grabs.
TEST_P(AppRoadWide_peer_netns_slow, LoginAsDemoShowsDemo2x2WithItsCamerasLive)
{
    const WideRoadCase wide = GetParam();
    const vexor::test::NamespaceRun run = vexor::test::runInNetworkNamespace(
        [&wide] {
            RoadOptions options;
            options.name = wide.name;
            options.screen = {kRoadWideWidth, kRoadWideHeight, wide.scale};
            return roadBody(options).dump();
        },
        600s);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = nlohmann::json::parse(run.text, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << run.text;
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    const nlohmann::json& matches = report["matches"];
    ASSERT_EQ(matches.size(), static_cast<size_t>(kRoadCameras)) << report.dump(1);
    for (int p = 0; p < kRoadCameras; ++p) {
        const nlohmann::json& panel = matches[static_cast<size_t>(p)];
        SCOPED_TRACE("panel " + std::to_string(p + 1) + ": " + panel.dump());
        EXPECT_LE(panel[static_cast<size_t>(p)]["first"].get<double>(), kRoadMatchLimit);
        EXPECT_LE(panel[static_cast<size_t>(p)]["second"].get<double>(), kRoadMatchLimit);
        for (int other = 0; other < kRoadCameras; ++other) {
            if (other != p) {
                EXPECT_GT(panel[static_cast<size_t>(other)]["first"].get<double>(), kRoadMatchLimit);
            }
        }
        const nlohmann::json& clock = report["clocks"][static_cast<size_t>(p)];
        const nlohmann::json& early = report["firstClocks"][static_cast<size_t>(p)];
        ASSERT_TRUE(clock.is_number() && early.is_number()) << "the clock reads off the screen";
        EXPECT_GT(clock.get<int64_t>(), early.get<int64_t>()) << "moving on";
        EXPECT_LE(report["now"].get<int64_t>() - clock.get<int64_t>(), 3 * 25) << "live";
        EXPECT_GE(report["now"].get<int64_t>() - clock.get<int64_t>(), 0);
    }
    EXPECT_EQ(report["layoutLines"], 1) << "Demo 2x2 shown once, at login";
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

INSTANTIATE_TEST_SUITE_P(Screens, AppRoadWide_peer_netns_slow,
                         ::testing::Values(WideRoadCase{"login_1920x1080", 1.0},
                                           WideRoadCase{"login_1920x1080_scale2", 2.0}),
                         [](const ::testing::TestParamInfo<WideRoadCase>& info) {
                             return std::string(info.param.scale == 1.0 ? "Scale1" : "Scale2");
                         });

// The clock's reading from a screen: the site's own picture of a known moment, scaled as a client scales it
// into panels of today's and of the first road's screens, reads back exactly, at the picture's place.
// The picture scaled to width x height into a 1920x1080 screen at 300,200.
QImage clockScreen(const QImage& picture, int width, int height)
{
    QImage screen(kRoadWideWidth, kRoadWideHeight, QImage::Format_RGB888);
    screen.fill(Qt::black);
    const QImage scaled = picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            screen.setPixel(300 + x, 200 + y, scaled.pixel(x, y));
        }
    }
    return screen;
}

TEST(AppRoadClock, APictureScaledIntoAPanelReadsItsMoment)
{
    const int64_t frame = vexor::demo::demoFrameNow() - 12345;
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{480, 270}, {960, 540}, {677, 520}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const QImage screen = clockScreen(roadClockPicture(frame), width, height);
        const std::optional<int64_t> read = roadReadClock(screen, LayoutRect{300, 200, 300 + width, 200 + height});
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, frame);
        // Elsewhere there is no clock: nothing is read, rather than a wrong moment.
        EXPECT_FALSE(roadReadClock(screen, LayoutRect{1000, 600, 1000 + width, 600 + height}).has_value());
    }
}

// A picture blended of two moments, as a grab taken while the picture is drawn or a picture decoded with
// damage shows it, reads as no moment: its cells that differ are grey. The two moments differ at bits 23 and
// 27, the same place of two nibbles, which the check alone does not see: guessed, they read 66 days away.
TEST(AppRoadClock, APictureOfTwoMomentsBlendedReadsNone)
{
    const int64_t frame = vexor::demo::demoFrameNow() - 12345;
    const int64_t other = frame ^ ((int64_t(1) << 23) | (int64_t(1) << 27));
    ASSERT_EQ(vexor::demo::demoClockCheck(static_cast<uint32_t>(frame & 0x3FFFFFFF)),
              vexor::demo::demoClockCheck(static_cast<uint32_t>(other & 0x3FFFFFFF)));
    const QImage first = roadClockPicture(frame);
    const QImage second = roadClockPicture(other);
    struct Blend {
        const char* name;
        double ofSecond;  // the share of the second picture in each pixel
        bool reads;
    };
    for (const Blend blend : {Blend{"the first alone", 0.0, true}, Blend{"a little of the second", 0.15, true},
                              Blend{"a third of the second", 0.35, false}, Blend{"half of each", 0.5, false},
                              Blend{"mostly the second", 0.65, false}}) {
        SCOPED_TRACE(blend.name);
        QImage mixed(first.size(), QImage::Format_RGB888);
        for (int y = 0; y < mixed.height(); ++y) {
            for (int x = 0; x < mixed.width(); ++x) {
                const QColor a = first.pixelColor(x, y);
                const QColor b = second.pixelColor(x, y);
                const auto mix = [&blend](int p, int q) {
                    return static_cast<int>(std::lround(p * (1.0 - blend.ofSecond) + q * blend.ofSecond));
                };
                mixed.setPixelColor(x, y,
                                    QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue())));
            }
        }
        const QImage screen = clockScreen(mixed, 960, 540);
        const std::optional<int64_t> read = roadReadClock(screen, LayoutRect{300, 200, 300 + 960, 200 + 540});
        if (blend.reads) {
            ASSERT_TRUE(read.has_value());
            EXPECT_EQ(*read, frame);
        } else {
            EXPECT_FALSE(read.has_value()) << *read - frame << " frames away";
        }
    }
}

}  // namespace
