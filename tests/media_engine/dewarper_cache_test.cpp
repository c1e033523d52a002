// The dewarper cache with an injected clock and factory: which requests share a dewarper, when an idle one
// is dropped (strictly more than 10 s since its last use, checked at the next request), and which
// configured dewarper a camera's outline query finds.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/media/dewarp/fisheye_dewarp.h"
#include "common/media_engine/dewarper_cache.h"

namespace {

using vms_common::fish_eye::FisheyeDewarp;
using vms_common::kova_core_client::DewarperCache;

class CacheTestDewarp : public FisheyeDewarp {
public:
    explicit CacheTestDewarp(std::string algorithm) : algorithm(std::move(algorithm)) {}
    void panRange(int32_t, int32_t, float&, float&) override {}
    void tiltRange(int32_t, int32_t, float&, float&) override {}
    void dewarp(const vms_common::graphics::RyxBitmap&, vms_common::graphics::RyxBitmap&, bool) override {}
    void panorama(const vms_common::graphics::RyxBitmap&, vms_common::graphics::RyxBitmap&) override {}
    void drawOutline(vms_common::graphics::RyxBitmap&, int32_t, int32_t) override {}
    void drawPanoramaOutline(vms_common::graphics::RyxBitmap&, int32_t, int32_t) override {}
    std::string algorithm;
};

class DewarperCacheTest : public ::testing::Test {
protected:
    DewarperCache cache{[this] { return now; },
                        [this](const std::string& algorithm) -> std::unique_ptr<FisheyeDewarp> {
                            made.push_back(algorithm);
                            return std::make_unique<CacheTestDewarp>(algorithm);
                        }};
    int64_t now = 50000;
    std::vector<std::string> made;
};

TEST_F(DewarperCacheTest, RequestsShareADewarperOnlyForTheSameCameraSizeAndPanomorphView)
{
    FisheyeDewarp* first = cache.getDewarper(1, 7, "Ryx", 640, 360, "Fisheye");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<CacheTestDewarp*>(first)->algorithm, "Ryx");
    // Another view of the own projection is the same dewarper.
    EXPECT_EQ(cache.getDewarper(1, 7, "Ryx", 640, 360, "Panorama"), first);
    struct Other {
        uint64_t server;
        int32_t device;
        const char* algorithm;
        int32_t width;
        int32_t height;
    };
    const Other others[] = {
        {2, 7, "Ryx", 640, 360}, {1, 8, "Ryx", 640, 360},       {1, 7, "Ryx", 641, 360},
        {1, 7, "Ryx", 640, 361}, {1, 7, "Panomorph", 640, 360},
    };
    for (const Other& other : others) {
        SCOPED_TRACE(std::to_string(other.server) + "/" + std::to_string(other.device) + " " + other.algorithm + " " +
                     std::to_string(other.width) + "x" + std::to_string(other.height));
        FisheyeDewarp* made =
            cache.getDewarper(other.server, other.device, other.algorithm, other.width, other.height, "Fisheye");
        EXPECT_NE(made, first);
        EXPECT_EQ(cache.getDewarper(other.server, other.device, other.algorithm, other.width, other.height, "Fisheye"),
                  made);
    }
    // The lens library's panomorph algorithm keeps one dewarper per view.
    FisheyeDewarp* fisheye = cache.getDewarper(1, 7, "Panomorph", 640, 360, "Fisheye");
    FisheyeDewarp* panorama = cache.getDewarper(1, 7, "Panomorph", 640, 360, "Panorama");
    EXPECT_NE(fisheye, panorama);
    EXPECT_EQ(cache.getDewarper(1, 7, "Panomorph", 640, 360, "Panorama"), panorama);
    EXPECT_EQ(made.size(), 7u);
    EXPECT_EQ(cache.entries().size(), 7u);
}

TEST_F(DewarperCacheTest, AnIdleDewarperGoesAtTheFirstRequestMoreThanTenSecondsAfterItsLastUse)
{
    ASSERT_NE(cache.getDewarper(1, 1, "Ryx", 640, 360, "Fisheye"), nullptr);
    FisheyeDewarp* busy = cache.getDewarper(1, 2, "Ryx", 640, 360, "Fisheye");
    ASSERT_EQ(cache.entries().size(), 2u);

    now += 6000;
    EXPECT_EQ(cache.getDewarper(1, 2, "Ryx", 640, 360, "Fisheye"), busy);  // used again: its time restarts
    now += 4000;  // exactly the limit for the idle one: it stays
    EXPECT_EQ(cache.getDewarper(1, 2, "Ryx", 640, 360, "Fisheye"), busy);
    ASSERT_EQ(cache.entries().size(), 2u);

    now += 1;  // idle 10001 ms
    EXPECT_EQ(cache.getDewarper(1, 2, "Ryx", 640, 360, "Fisheye"), busy);
    ASSERT_EQ(cache.entries().size(), 1u);
    EXPECT_EQ(cache.entries().front().deviceId, 2);

    // Time alone drops nothing: the cache is only swept by a request, and the entry asked for stays even
    // when it was idle itself; the other goes.
    now += 60000;
    ASSERT_EQ(cache.entries().size(), 1u);
    FisheyeDewarp* again = cache.getDewarper(1, 1, "Ryx", 640, 360, "Fisheye");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(made.size(), 3u);  // the dropped camera's dewarper was made anew
    ASSERT_EQ(cache.entries().size(), 1u);
    EXPECT_EQ(cache.entries().front().deviceId, 1);
}

TEST_F(DewarperCacheTest, OutlineQueryFindsTheLatestConfiguredDewarperOfTheCameraAndMakesNothing)
{
    EXPECT_EQ(cache.findDewarper(1, 1, "Ryx"), nullptr);
    EXPECT_TRUE(made.empty());
    FisheyeDewarp* small = cache.getDewarper(1, 1, "Ryx", 320, 180, "Fisheye");
    now += 10;
    FisheyeDewarp* large = cache.getDewarper(1, 1, "Ryx", 1280, 720, "Fisheye");
    // Neither has collected an outline yet.
    EXPECT_EQ(cache.findDewarper(1, 1, "Ryx"), nullptr);
    small->outlineCollected = true;
    EXPECT_EQ(cache.findDewarper(1, 1, "Ryx"), small);
    large->outlineCollected = true;
    EXPECT_EQ(cache.findDewarper(1, 1, "Ryx"), large);
    now += 10;
    EXPECT_EQ(cache.getDewarper(1, 1, "Ryx", 320, 180, "Fisheye"), small);
    EXPECT_EQ(cache.findDewarper(1, 1, "Ryx"), small);
    // Another camera, server or algorithm has none.
    EXPECT_EQ(cache.findDewarper(1, 2, "Ryx"), nullptr);
    EXPECT_EQ(cache.findDewarper(2, 1, "Ryx"), nullptr);
    EXPECT_EQ(cache.findDewarper(1, 1, "Panomorph"), nullptr);
    EXPECT_EQ(made.size(), 2u);
}

}  // namespace
