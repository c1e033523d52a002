// Decoders on many engine threads at once, each publishing into the frame slot of its window while a UI
// thread reads every slot. Built with -DVEXOR_SANITIZE=thread this also checks the locking.
#include "common/media/bitmap/bitmap_conversion.h"
#include "common/media/bitmap/frame_slot.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/video_decoder_set.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

using namespace vms_common::graphics;
namespace m = vexor::test::media;

namespace {

// Each row adds the hash of its first width * 3 bytes, 960 for a 320-pixel row. Bytes beyond that,
// up to the stride, are left out, so copies of one picture with different row padding hash alike.
size_t pictureHash(const RyxBitmap& bitmap)
{
    size_t seed = 0;
    for (int row = 0; row < bitmap.height(); ++row) {
        const std::string_view line(reinterpret_cast<const char*>(bitmap.plane(0)) + row * bitmap.stride(0),
                                    static_cast<size_t>(bitmap.width()) * 3);
        // The shifts of the running seed make the result depend on row order, so the top of one
        // frame joined to the bottom of another gives a hash that was not recorded.
        seed ^= std::hash<std::string_view>()(line) + 0x9e3779b9 + (seed << 6) + (seed >> 2);
    }
    return seed;
}

// What one window was sent: the hashes of every frame published into its slot.
struct Window {
    FrameSlot slot;
    // Guards published alone; the slot is used without it, so that its own locking is what gets
    // exercised.
    std::mutex mutex;
    // Only grows. Pictures that repeat, as in the second round, add nothing new.
    std::set<size_t> published;

    void allow(size_t hash)
    {
        std::lock_guard<std::mutex> lock(mutex);
        published.insert(hash);
    }
    bool wasPublished(size_t hash)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return published.count(hash) > 0;
    }
};

}  // namespace

TEST(MediaThreads, EightDecoderSetsPublishWhileAWindowThreadReads)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const std::string file = m::ffmpegFile(ffmpeg, "t320.h264",
                                           {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "2", "-c:v",
                                            "libx264", "-g", "10", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"});
    ASSERT_FALSE(file.empty());
    const std::string stream = vexor::test::readFile(file);
    constexpr int kThreads = 8;
    constexpr int kRounds = 2;
    std::vector<std::unique_ptr<Window>> windows;
    for (int i = 0; i < kThreads; ++i) {
        windows.push_back(std::make_unique<Window>());
    }
    // Starts at the full count before any thread exists, so the reading loop cannot take engines
    // that have not started yet for finished ones.
    std::atomic<int> running{kThreads};
    std::atomic<int> decodeErrors{0};
    std::atomic<int> pictures{0};
    std::vector<std::thread> engines;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it; everything else is shared
        // by reference.
        engines.emplace_back([&, t] {
            // Each engine has frames of its own: decoding writes into a frame's buffer.
            const m::Frames frames = m::splitH264(stream);
            for (int round = 0; round < kRounds; ++round) {
                VideoDecoderSet decoders("", 0);  // opened, used and closed on this thread
                RyxBitmap decoded;
                decoded.setFormat(YUV420P);
                RyxBitmap shown;
                FormatConverter converter;
                int64_t sequence = 0;
                for (const auto& frame : frames) {
                    const int result = decoders.decode(frame.get(), frame->frameType(), decoded, 0, 1, false, false,
                                                       sequence++, nullptr);
                    if (result != 0) {
                        ++decodeErrors;
                        continue;
                    }
                    if (!converter.convert(decoded, shown)) {
                        ++decodeErrors;
                        continue;
                    }
                    // The hash must be recorded before the picture is published. The other way
                    // round, the reader could meet a valid picture with an unknown hash and count
                    // it as torn.
                    windows[t]->allow(pictureHash(shown));
                    shown.drawToWindow(windows[t]->slot);
                    ++pictures;
                }
            }
            --running;
        });
    }

    int reads = 0;
    int torn = 0;
    RyxBitmap sameSize;
    ASSERT_TRUE(sameSize.resize(320, 240, false));
    RyxBitmap stretched;
    ASSERT_TRUE(stretched.resize(200, 150, false));
    // The second condition keeps the loop reading until at least 8 pictures were seen, even when
    // the engines end first.
    while (running > 0 || reads < kThreads) {
        for (auto& window : windows) {
            window->slot.read([&](const RyxBitmap& frame) {
                ++reads;
                torn += !window->wasPublished(pictureHash(frame));
            });
            if (window->slot.copyTo(sameSize)) {
                torn += !window->wasPublished(pictureHash(sameSize));
            }
            // Scaled pixels match no recorded hash, so this copy only runs the resizing path
            // beside the publishing engines.
            window->slot.copyTo(stretched);
        }
    }
    for (std::thread& engine : engines) {
        engine.join();
    }
    EXPECT_EQ(decodeErrors.load(), 0);
    EXPECT_EQ(torn, 0);
    EXPECT_GT(reads, 0);
    // Without B-frames each encoded frame must yield its picture at once. Two seconds at 25 a
    // second are 50 frames, so 100 per window and 800 in all.
    const int perThread = static_cast<int>(m::splitH264(stream).size()) * kRounds;
    EXPECT_EQ(pictures.load(), perThread * kThreads);
    for (auto& window : windows) {
        EXPECT_EQ(window->slot.publishedCount(), static_cast<uint64_t>(perThread));
    }
}
