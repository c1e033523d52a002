/*
 * Runs pictures through a corrector shared by several cameras and compares the result with a
 * correction applied directly with the same parameters. Pictures come from a fixed pattern and are
 * corrected in place, so two runs with equal settings must agree byte for byte. The first two
 * tests pass in a clock that reads a local variable, which moves the corrector's time without
 * waiting. The last one uses the default clock and lets four threads correct pictures at once.
 */
#include "common/media_engine/frame_lens_corrector.h"

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/correction/frame_correction.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using vms_common::graphics::FrameCorrection;
using vms_common::graphics::RyxBitmap;
using vms_common::kova_core_client::FrameLensCorrector;
using vms_common::kova_core_client::LensCorrectionSettings;

namespace {

// The byte index divided by 3 is the pixel column, so the three bytes of a pixel are equal and
// neighbours in a row differ: column 10 in row 2 gives 50 ^ 6 = 52. Values wrap at 256.
void lensCorrectorPicture(RyxBitmap& picture)
{
    ASSERT_TRUE(picture.resize(320, 240, false));
    for (int y = 0; y < 240; ++y) {
        uint8_t* row = picture.plane(0) + static_cast<ptrdiff_t>(y) * picture.stride(0);
        for (int x = 0; x < 320 * 3; ++x) {
            row[x] = static_cast<uint8_t>((x / 3 * 5) ^ (y * 3));
        }
    }
}

// Rows are compared by their pixels, leaving out any padding bytes after them. Both pictures must
// have the same size and three bytes per pixel; the size is not compared here.
bool lensCorrectorSamePixels(const RyxBitmap& a, const RyxBitmap& b)
{
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.plane(0) + static_cast<ptrdiff_t>(y) * a.stride(0),
                        b.plane(0) + static_cast<ptrdiff_t>(y) * b.stride(0),
                        static_cast<size_t>(a.width()) * 3) != 0) {
            return false;
        }
    }
    return true;
}

LensCorrectionSettings lensCorrectorSettings(uint64_t serverId, int32_t deviceId, float zoom)
{
    LensCorrectionSettings settings;
    settings.serverId = serverId;
    settings.deviceId = deviceId;
    settings.distortionCoefficient = -0.00005f;
    settings.perspectiveEnabled = true;
    // Read as pairs the arrays go round a rectangle: (0.1, 0.1), (0.9, 0.1), (0.9, 0.9), (0.1,
    // 0.9). The direct corrections in the tests list the same corners as x, y, x, y.
    const float x[4] = {0.1f, 0.9f, 0.9f, 0.1f};
    const float y[4] = {0.1f, 0.1f, 0.9f, 0.9f};
    for (int i = 0; i < 4; ++i) {
        settings.cornerX[i] = x[i];
        settings.cornerY[i] = y[i];
    }
    settings.zoom = zoom;
    settings.frameWidth = 4;
    settings.frameHeight = 3;
    return settings;
}

// Each camera keeps its own correction: two cameras shown in turn build their homography once each, and
// the picture is what the camera's settings make of it.
TEST(FrameLensCorrector, EachCameraKeepsItsOwnCorrection)
{
    int64_t now = 1000;
    FrameLensCorrector corrector([&now] { return now; });
    for (int frame = 0; frame < 3; ++frame) {
        // The camera changes on each of the six calls, which would force a rebuild every time if
        // one correction served both; with one per camera the count stays at 1.
        for (int32_t device : {7, 8}) {
            RyxBitmap picture;
            lensCorrectorPicture(picture);
            corrector.correct(picture, lensCorrectorSettings(1, device, device == 7 ? 1.0f : 1.5f));
        }
    }
    ASSERT_EQ(corrector.cameraCount(), 2u);
    ASSERT_NE(corrector.correctionOf(1, 7), nullptr);
    EXPECT_EQ(corrector.correctionOf(1, 7)->homographyBuilds(), 1);
    EXPECT_EQ(corrector.correctionOf(1, 8)->homographyBuilds(), 1);
    EXPECT_EQ(corrector.correctionOf(2, 7), nullptr);

    RyxBitmap corrected;
    lensCorrectorPicture(corrected);
    corrector.correct(corrected, lensCorrectorSettings(1, 8, 1.5f));
    RyxBitmap expected;
    lensCorrectorPicture(expected);
    FrameCorrection direct;
    direct.parameters.distortion = -0.00005f;
    direct.parameters.perspectiveEnabled = true;
    direct.parameters.corners = {0.1f, 0.1f, 0.9f, 0.1f, 0.9f, 0.9f, 0.1f, 0.9f};
    direct.parameters.zoom = 1.5f;
    direct.parameters.frameWidth = 4;
    direct.parameters.frameHeight = 3;
    direct.apply(expected, expected);
    EXPECT_TRUE(lensCorrectorSamePixels(corrected, expected));
    RyxBitmap original;
    lensCorrectorPicture(original);
    // Without this the test would also pass if both paths left the picture unchanged.
    EXPECT_FALSE(lensCorrectorSamePixels(corrected, original));
}

TEST(FrameLensCorrector, CamerasNotShownForTenSecondsAreDropped)
{
    int64_t now = 0;
    FrameLensCorrector corrector([&now] { return now; });
    RyxBitmap picture;
    lensCorrectorPicture(picture);
    corrector.correct(picture, lensCorrectorSettings(1, 1, 1));
    // Camera 1 was last corrected at 0, while camera 2 is corrected from here on, so camera 1
    // alone can reach the limit.
    now = 5000;
    corrector.correct(picture, lensCorrectorSettings(1, 2, 1));
    now = FrameLensCorrector::idleLimitMs;
    corrector.correct(picture, lensCorrectorSettings(1, 2, 1));
    EXPECT_EQ(corrector.cameraCount(), 2u) << "exactly at the limit the first camera stays";
    // Camera 1 has now been idle one millisecond longer than the limit, while camera 2 was
    // corrected one millisecond ago.
    now = FrameLensCorrector::idleLimitMs + 1;
    corrector.correct(picture, lensCorrectorSettings(1, 2, 1));
    EXPECT_EQ(corrector.cameraCount(), 1u);
    EXPECT_EQ(corrector.correctionOf(1, 1), nullptr);
    ASSERT_NE(corrector.correctionOf(1, 2), nullptr);
}

// The live and the recorded display step share the corrector: cameras corrected from several threads at
// once, some of them the same camera, each get the picture their own settings make.
TEST(FrameLensCorrector, DisplayStepsOnSeveralThreadsShareIt)
{
    FrameLensCorrector corrector;
    // Filled before the threads start and then read without a lock.
    std::vector<RyxBitmap> expected(3);
    for (int32_t device = 0; device < 3; ++device) {
        lensCorrectorPicture(expected[static_cast<size_t>(device)]);
        FrameCorrection direct;
        direct.parameters.distortion = -0.00005f;
        direct.parameters.perspectiveEnabled = true;
        direct.parameters.corners = {0.1f, 0.1f, 0.9f, 0.1f, 0.9f, 0.9f, 0.1f, 0.9f};
        direct.parameters.zoom = 1.0f + 0.25f * static_cast<float>(device);
        direct.parameters.frameWidth = 4;
        direct.parameters.frameHeight = 3;
        direct.apply(expected[static_cast<size_t>(device)], expected[static_cast<size_t>(device)]);
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 12; ++i) {
                // Threads 0 and 3 go through the cameras in the same order, 0, 1, 2, so they ask
                // for the same one; threads 1 and 2 start at other cameras.
                const int32_t device = (t + i) % 3;
                RyxBitmap picture;
                lensCorrectorPicture(picture);
                corrector.correct(picture, lensCorrectorSettings(1, device, 1.0f + 0.25f * static_cast<float>(device)));
                if (!lensCorrectorSamePixels(picture, expected[static_cast<size_t>(device)])) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(corrector.cameraCount(), 3u);
}

}  // namespace
