// One storage shared as the client shares it: a recorder at 25 frames a second with a new block every
// second or so, two players stepping through the recording by time, and a clean-up thread deleting the
// oldest blocks. Every frame read is the frame written for its time, nothing is read twice or out of order
// within one walk, and the store is consistent at the end. Run for 30 seconds under the thread sanitizer
// with VEXOR_STORAGE_STRESS_SECONDS=30; a few seconds otherwise.
#include "common/media/frames/video_data_stream.h"
#include "common/media/storage/device_data_storage.h"
#include "common/media/storage/storage_block_reader.h"
#include "tests/common/test_support.h"
#include "tests/helpers/storage_writer_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using vms_common::kova_storage::DeviceDataFrameInfo;
using vms_common::kova_storage::DeviceDataReaderCache;
using vms_common::kova_storage::DeviceDataStorage;
namespace fixture = vexor::test::storage_writer;

namespace {

// What went wrong in any thread, reported by the test thread.
class ThreadsProblems {
public:
    void add(const std::string& problem)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (problems_.size() < 20) {
            problems_.push_back(problem);
        }
    }
    std::string text()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string all;
        for (const std::string& p : problems_) {
            all += p + "\n";
        }
        return all;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> problems_;
};

// The frame as written, the stamp in its header aside (the first frame of a block may carry the link time
// of the block before it).
bool threadsSameFrame(const vms_common::graphics::TVideoDataStream& frame, int64_t k)
{
    std::string image(frame.rawData(), frame.rawSize());
    const std::string expected = fixture::videoFrame(k);
    if (image.size() != expected.size()) {
        return false;
    }
    std::memcpy(image.data() + 4, expected.data() + 4, 8);
    return image == expected;
}

int threadsSeconds()
{
    const char* text = std::getenv("VEXOR_STORAGE_STRESS_SECONDS");
    const int seconds = text ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 4;
}

}  // namespace

TEST(StorageThreads_slow, ARecorderTwoPlayersAndADeleterShareOneStorage)
{
    vexor::test::TempDir dir;
    const std::string directory = dir.path() + "/store";
    DeviceDataStorage storage;
    storage.setName("threads", false);
    storage.addDirectory(directory);
    storage.scanDirectories(false);
    storage.start(1);
    storage.setOtherBufferKilobytes(1);
    // A new block at every key frame: ten frames each.
    storage.maxBlockBytes = 0;

    ThreadsProblems problems;
    std::atomic<bool> recording{true};
    std::atomic<int64_t> saved{0};
    std::atomic<int64_t> read{0};
    std::atomic<int> deleted{0};
    // The recorder tells the players of every frame and the deleter of every new block.
    std::mutex eventMutex;
    std::condition_variable event;
    uint64_t blocksStarted = 0;
    storage.blocksChanged = [&](int) {
        std::lock_guard<std::mutex> lock(eventMutex);
        ++blocksStarted;
        event.notify_all();
    };
    // A camera's frames for that many seconds: counted, not timed, so that a busy machine that runs the
    // recorder late still writes them all.
    const int64_t frameCount = int64_t{25} * threadsSeconds();

    std::thread recorder([&] {
        try {
            const auto begin = std::chrono::steady_clock::now();
            for (int64_t k = 0; k < frameCount; ++k) {
                const std::string video = fixture::videoFrame(k);
                const auto r = storage.save("Video", 2, fixture::videoTime(k), video.data(),
                                            static_cast<int32_t>(video.size()), fixture::videoFlags(k));
                if (!r.succeeded()) {
                    problems.add("frame " + std::to_string(k) + ": " + r.text());
                }
                if (k % 2 == 0) {
                    const std::string audio = fixture::audioFrame(k);
                    storage.save("Audio", 2, fixture::audioTime(k), audio.data(), static_cast<int32_t>(audio.size()),
                                 uint64_t{2} << 32);
                }
                {
                    std::lock_guard<std::mutex> lock(eventMutex);
                    saved = k + 1;
                }
                event.notify_all();
                // The camera's pace: 25 frames a second.
                std::this_thread::sleep_until(begin + std::chrono::milliseconds(40 * (k + 1)));
            }
        } catch (const std::exception& e) {
            problems.add(std::string("recorder failed with exception: ") + e.what());
        }
        {
            std::lock_guard<std::mutex> lock(eventMutex);
            recording = false;
        }
        event.notify_all();
    });

    auto player = [&](bool singleFrame) {
        try {
            DeviceDataReaderCache cache;
            DeviceDataFrameInfo info;
            vms_common::graphics::TVideoDataStream frame;
            while (recording) {
                const int64_t seen = saved.load();
                // One walk from the oldest frame still there to the newest one written.
                int64_t previous = -1;
                double t = 0.0;
                while (recording &&
                       storage.getDataAfterDateTime(cache, "Video", t, info, frame, 0.0, singleFrame) == 0) {
                    const int64_t k = fixture::videoIndexOf(info.current.value());
                    if (k < 0 || k <= previous || !threadsSameFrame(frame, k)) {
                        problems.add("walk read frame " + std::to_string(k) + " after " + std::to_string(previous));
                        break;
                    }
                    previous = k;
                    t = info.current.value();
                    ++read;
                }
                // And a look-up of the nearest frame to a time in the recent past.
                const int64_t newest = saved.load();
                if (newest > 10) {
                    const double at = fixture::videoTime(newest - 10);
                    if (storage.getDataForDateTime(cache, "Video", at, info, frame, true) == 0) {
                        const int64_t k = fixture::videoIndexOf(info.current.value());
                        if (k < 0 || !threadsSameFrame(frame, k)) {
                            problems.add("look-up read frame " + std::to_string(k));
                        }
                    }
                }
                std::unique_lock<std::mutex> lock(eventMutex);
                event.wait(lock, [&] { return !recording || saved.load() > seen; });
            }
        } catch (const std::exception& e) {
            problems.add(std::string("player failed with exception: ") + e.what());
        }
    };
    std::thread player1(player, false);
    std::thread player2(player, true);

    std::thread deleter([&] {
        try {
            uint64_t handled = 0;
            while (true) {
                {
                    std::unique_lock<std::mutex> lock(eventMutex);
                    event.wait(lock, [&] { return !recording || blocksStarted > handled; });
                    if (!recording) {
                        break;
                    }
                    handled = blocksStarted;
                }
                // Keeps the newest three blocks, as a full disk's clean-up would.
                kova::TDateTime from;
                kova::TDateTime to;
                while (storage.blockCount() > 3 && storage.deleteOldestBlock(from, to)) {
                    ++deleted;
                }
            }
        } catch (const std::exception& e) {
            problems.add(std::string("deleter failed with exception: ") + e.what());
        }
    });

    recorder.join();
    player1.join();
    player2.join();
    deleter.join();
    storage.closeOutputs();

    EXPECT_EQ(problems.text(), "");
    EXPECT_GT(saved.load(), 50);
    EXPECT_GT(read.load(), saved.load()) << "the players read along";
    EXPECT_GT(deleted.load(), 0);
    EXPECT_LE(storage.blockCount(), 4);
    int64_t frames = 0;
    const std::vector<std::string> left = fixture::checkStore(directory, &frames);
    EXPECT_TRUE(left.empty()) << left.front();
    EXPECT_GT(frames, 0);
}
