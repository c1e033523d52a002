// A recording written as the export writes it (ffmpeg's H.264, audio, the encrypted "Blur" stream, blocks
// small enough to roll over every second) and read back every way the player reads: every frame comes
// back byte for byte.
#include "common/media/frames/video_data_stream.h"
#include "common/media/storage/device_data_storage.h"
#include "common/media/storage/storage_block_list.h"
#include "common/media/storage/storage_block_reader.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"
#include "tests/media_storage/storage_test_support.h"

#include <gtest/gtest.h>

#include <map>

using namespace vms_common::kova_storage;
using vms_common::graphics::TVideoDataStream;
using namespace vexor::test::storage;
namespace m = vexor::test::media;

namespace {

// Sends generated video, audio and mask frames through one DeviceDataStorage, closes it, and reads
// the same folder through a second, read-only one. The images and times handed to the writer are
// kept in memory and serve as the expected values for the lookups, the stepping, the time lists
// and the size sums. The writer has to close its outputs before the reader scans, because buffered
// frames and the encrypted stream reach the files only then.
struct Written {
    double time;
    std::string image;
};

std::string imageOf(const TVideoDataStream& frame)
{
    // An owned copy with explicit length: it keeps zero bytes and stays valid when the same frame
    // object is filled by the next read.
    return std::string(frame.rawData(), frame.rawSize());
}

}  // namespace

TEST(StorageRoundTrip, EveryFrameComesBackAsWrittenInEveryReadingMode)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    // 6 s at 25 frames per second give 150 frames. "-g 25" puts a key frame at each second, where
    // a block can begin, and "-bf 0" rules out B-frames, so the stream order is also the time
    // order.
    const std::string h264 =
        vexor::test::readFile(m::ffmpegFile(ffmpeg, "storage.h264",
                                            {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "6", "-c:v",
                                             "libx264", "-g", "25", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"}));
    const std::string mulaw = vexor::test::readFile(m::ffmpegFile(
        ffmpeg, "storage.ulaw",
        {"-f", "lavfi", "-i", "sine=frequency=800:duration=6", "-ar", "8000", "-c:a", "pcm_mulaw", "-f", "mulaw"}));
    ASSERT_FALSE(h264.empty());
    // Mu-law has one byte per sample, so 40 ms at 8000 Hz are 320 bytes. The last slice taken
    // below ends at 150 x 320 = 48000, and substr() would throw if the sound were much shorter.
    ASSERT_GE(mulaw.size(), 150u * 320);
    m::Frames frames = m::splitH264(h264);
    ASSERT_EQ(frames.size(), 150u);

    vexor::test::TempDir dir;
    ScopedKeyFile keys(dir.path());
    const std::string bundle = dir.path() + "/Data/Export_1/Store/4";
    const double t0 = dayCount(2023, 1, 15, 12, 30, 45, 678);
    const double step = 40 * kMs;
    std::vector<Written> video;
    // The maps are keyed by floating-point times. Looking them up works because the very same
    // values are used again, not recomputed.
    std::map<double, std::string> audio;
    std::map<double, std::string> blur;
    {
        // The export's set-up, with blocks small enough for a new one at every key frame.
        DeviceDataStorage exporter;
        exporter.start(4);
        exporter.addDirectory(bundle);
        exporter.maxBlockBytes = 5000;
        exporter.setEncryptBlur(true);
        for (size_t i = 0; i < frames.size(); ++i) {
            // Multiplied from the start instead of added up, so rounding errors do not grow from
            // frame to frame.
            const double t = t0 + static_cast<double>(i) * step;
            TVideoDataStream& frame = *frames[i];
            frame.setTimestamp(t);
            // The upper 32 bits hold 2 and bit 0 marks a key frame: 0x200000001 for a key frame,
            // 0x200000000 otherwise. Audio gets the flags of the video frame of its time, Blur
            // never has the key bit.
            const uint64_t flags = (uint64_t{2} << 32) | (frame.isKeyFrame() ? 1 : 0);
            const std::string image = imageOf(frame);
            ASSERT_TRUE(
                exporter.save("Video", 2, t, image.data(), static_cast<int32_t>(image.size()), flags).succeeded())
                << i;
            video.push_back({t, image});
            const std::string sound = frameImage(0, 0, t, mulaw.substr(i * 320, 320));
            ASSERT_TRUE(
                exporter.save("Audio", 2, t, sound.data(), static_cast<int32_t>(sound.size()), flags).succeeded());
            audio[t] = sound;
            // Masks exist for frames 0, 5, ... 145 only, so Blur is much sparser than the other
            // streams.
            if (i % 5 == 0) {
                const std::string mask = frameImage(0, 0, t, "blur rectangles of frame " + std::to_string(i));
                ASSERT_TRUE(
                    exporter.save("Blur", 2, t, mask.data(), static_cast<int32_t>(mask.size()), uint64_t{2} << 32)
                        .succeeded());
                blur[t] = mask;
            }
        }
        EXPECT_EQ(exporter.blockCount(), 6) << "one block per second of video";
        // Without this the last frames and the Blur data would still be in memory when the player
        // scans the folder.
        exporter.closeOutputs();
    }
    // No Blur bytes in the clear anywhere in the bundle.
    for (const auto& [file, content] : treeContents(bundle)) {
        EXPECT_EQ(content.find("blur rectangles"), std::string::npos) << file;
    }

    // The player's set-up: read only, the files decide.
    DeviceDataStorage player;
    // Set before the folder is added and scanned, so that the scan already runs under it.
    player.setReadOnly(true);
    player.addDirectory(bundle);
    player.scanDirectories(true);
    player.start(4);
    ASSERT_EQ(player.blockCount(), 6);
    DeviceDataReaderCache cache;
    cache.decryptBlur = true;
    DeviceDataFrameInfo info;
    TVideoDataStream frame;

    for (size_t i = 0; i < video.size(); ++i) {
        const double t = video[i].time;
        // 3 ms after a frame is well inside the 40 ms step, so the frame at t is found. The last
        // argument alternates, and both values must give the same result.
        ASSERT_EQ(player.getDataForDateTime(cache, "Video", t + 3 * kMs, info, frame, i % 2 == 0), 0) << i;
        EXPECT_EQ(imageOf(frame), video[i].image) << i;
        EXPECT_EQ(info.previous.value(), i > 0 ? video[i - 1].time : 0.0) << i;
        // The next block's start (read from its name, to the millisecond) stands for its first frame.
        EXPECT_NEAR(info.next.value(), i + 1 < video.size() ? video[i + 1].time : 0.0, 1 * kMs) << i;
        // The four modes around the frame.
        ASSERT_EQ(player.getData(cache, "Video", t, info, frame, 2, 0.0), 0);
        EXPECT_EQ(info.current.value(), t);
        ASSERT_EQ(player.getData(cache, "Video", t + 1 * kMs, info, frame, 3, 0.0), i + 1 < video.size() ? 0 : 4);
        if (i + 1 < video.size()) {
            EXPECT_EQ(imageOf(frame), video[i + 1].image);
        }
        ASSERT_EQ(player.getData(cache, "Video", t, info, frame, 0, 0.0), i > 0 ? 0 : 4);
        if (i > 0) {
            EXPECT_EQ(imageOf(frame), video[i - 1].image);
        }
        ASSERT_EQ(player.getData(cache, "Audio", t, info, frame, 3, 0.0), 0);
        EXPECT_EQ(imageOf(frame), audio[t]);
    }
    for (const auto& [t, mask] : blur) {
        ASSERT_EQ(player.getDataForDateTime(cache, "Blur", t, info, frame, true), 0);
        EXPECT_EQ(imageOf(frame), mask);
    }

    // Stepping forwards and backwards through all blocks.
    size_t forward = 0;
    // Time 0.0 lies before the recording, and each round goes on from the frame just found. The
    // check in the body ends the test if a step ever failed to advance.
    for (double t = 0.0; player.getData(cache, "Video", t, info, frame, 1, 0.0) == 0; t = info.current.value()) {
        ASSERT_LT(forward, video.size());
        EXPECT_EQ(imageOf(frame), video[forward].image);
        ++forward;
    }
    EXPECT_EQ(forward, video.size());
    size_t backward = video.size();
    for (double t = t0 + 3600 * kSecond; player.getData(cache, "Video", t, info, frame, 0, 0.0) == 0;
         t = info.current.value()) {
        // Counting down starts at 150, so the first hit is frame 149. The check keeps the unsigned
        // counter from wrapping below 0.
        ASSERT_GT(backward, 0u);
        --backward;
        EXPECT_EQ(imageOf(frame), video[backward].image);
    }
    EXPECT_EQ(backward, 0u);

    // Frame times both ways.
    std::vector<kova::TDateTime> times;
    player.getFrameTimes(cache, t0, video.back().time, times, 1000);
    ASSERT_EQ(times.size(), video.size());
    for (size_t i = 0; i < video.size(); ++i) {
        EXPECT_EQ(times[i].value(), video[i].time);
    }
    times.clear();
    // With the later time first the list runs backwards, and the limit of 30 cuts it: frames 100
    // down to 100 - 29 = 71.
    player.getFrameTimes(cache, video[100].time, video[20].time, times, 30);
    ASSERT_EQ(times.size(), 30u);
    EXPECT_EQ(times.front().value(), video[100].time);
    EXPECT_EQ(times.back().value(), video[71].time);

    // Data sizes: within a block the distance of the two frames before the times in the data file.
    const int64_t inside = player.dataSizeBetween(cache, video[2].time + kMs, video[10].time + kMs);
    int64_t expected = 0;
    for (size_t i = 2; i < 10; ++i) {
        expected += static_cast<int64_t>(video[i].image.size()) + 12;
    }
    EXPECT_EQ(inside, expected);
    // Frame 140 lies in the sixth block. Across blocks only a lower bound is checked.
    EXPECT_GT(player.dataSizeBetween(cache, video[2].time, video[140].time), expected);
}
