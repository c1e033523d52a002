// The synchronisers on real "Engine" threads: operator commands from the test's thread while answers
// arrive on another, and a pacing group that leaves the pool free for other chains.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "common/media_service/client_engine.h"
#include "common/recorded_video/playback/playback_synchronizer.h"
#include "common/recorded_video/playback/synchronizer_clock.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/asio/strand_execution_context.h"
#include "tests/recorded_video/playback_sync_support.h"

namespace {

namespace pb = vexor::test::playback;
using vms_common::core::StrandExecutionContext;
using vms_common::kova_core_client::ClientEngine;
using vms_common::kova_core_client::SynchronizerClock;
using vms_common::kova_core_client::TDeviceViewer;
using vms_common::kova_core_client::TPlaybackSynchronizer;

constexpr double threadsBase = 46000.25;

// The real clock of a strand, noting the delays asked of it.
class NotingStrandClock : public SynchronizerClock {
public:
    explicit NotingStrandClock(std::shared_ptr<StrandExecutionContext> strand)
        : inner_(vms_common::kova_core_client::makeStrandClock(std::move(strand)))
    {
    }
    kova::TDateTime nowUtc() override { return inner_->nowUtc(); }
    void runAfter(std::chrono::milliseconds delay, std::function<void()> function) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            delays_.push_back(delay.count());
        }
        changed_.notify_all();
        inner_->runAfter(delay, std::move(function));
    }
    bool waitForDelay(int64_t ms)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10),
                                 [&] { return std::find(delays_.begin(), delays_.end(), ms) != delays_.end(); });
    }

private:
    std::shared_ptr<SynchronizerClock> inner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int64_t> delays_;
};

struct ThreadedGroup {
    std::shared_ptr<StrandExecutionContext> strand;
    std::shared_ptr<TPlaybackSynchronizer> sync;
    std::shared_ptr<NotingStrandClock> clock;
    std::vector<std::unique_ptr<TDeviceViewer>> viewers;
};

ThreadedGroup threadedGroup(vms_common::core::AsioThreadPool& pool, pb::ScriptedRecording& recording,
                            const std::shared_ptr<pb::PictureLog>& log, std::vector<int32_t> devices, double intervalMs)
{
    ThreadedGroup group;
    group.strand = std::make_shared<StrandExecutionContext>(pool.ioContext(), StrandExecutionContext::noLimit);
    group.clock = std::make_shared<NotingStrandClock>(group.strand);
    group.sync = std::make_shared<TPlaybackSynchronizer>(group.strand, group.clock);
    for (int32_t device : devices) {
        auto viewer = pb::makePlaybackViewer(2, 7, device);
        recording.addCamera(device, pb::recordedFrames(threadsBase + device * 10 * pb::msDays, intervalMs, 400, 1),
                            viewer.get(), {group.sync, std::make_shared<pb::NotingTask>(device, log)});
        group.sync->addDeviceSync(viewer.get(), recording);
        group.viewers.push_back(std::move(viewer));
    }
    return group;
}

void closeGroup(ThreadedGroup& group)
{
    group.sync->stopPlayback();
    ASSERT_TRUE(pb::drainStrand(*group.strand));
    group.sync->clearDeviceSyncs();
    group.sync.reset();
    group.clock.reset();
    ASSERT_TRUE(pb::drainStrand(*group.strand));
    group.viewers.clear();
}

TEST(PlaybackThreads, CommandsFromTheUiThreadWhileAnswersArrive)
{
    vms_common::core::AsioThreadPool pool(2, "Engine");
    pb::ScriptedRecording recording;
    auto log = std::make_shared<pb::PictureLog>();
    ThreadedGroup group = threadedGroup(pool, recording, log, {1, 2}, 40);
    group.sync->setSpeed(6);
    group.sync->setPlaybackDateTime(kova::TDateTime(threadsBase), "", 2);
    group.sync->startPlayback();

    std::atomic<bool> stop{false};
    std::thread server([&] {
        while (!stop.load()) {
            if (!recording.answer(1) && !recording.answer(2)) {
                std::this_thread::yield();
            }
        }
    });
    for (int i = 0; i < 200; ++i) {
        switch (i % 8) {
        case 0:
            group.sync->setSpeed(i % 16 == 0 ? -6 : 6);
            break;
        case 1:
            group.sync->setPlaybackDateTime(kova::TDateTime(threadsBase + (i % 10) * pb::secondDays), "", 2);
            break;
        case 2:
            group.sync->playFrameForward();
            break;
        case 3:
            group.sync->playStepBackward();
            break;
        case 4:
            group.sync->startPlayback();
            break;
        case 5:
            group.sync->setSpeed(i % 3 == 0 ? 3 : 5);
            break;
        case 6:
            group.sync->showImagesAt(kova::TDateTime(threadsBase + (i % 7) * pb::secondDays), "");
            break;
        default:
            group.sync->playFrameBackward();
            break;
        }
        (void)group.sync->playbackDateTime();
    }
    // Commands this fast leave most answers stale; a last start must play on regardless.
    group.sync->setSpeed(6);
    group.sync->setPlaybackDateTime(kova::TDateTime(threadsBase), "", 2);
    group.sync->startPlayback();
    EXPECT_TRUE(log->waitForShown(log->shown().size() + 20));
    stop = true;
    server.join();
    closeGroup(group);
    // Request numbers stay unique and rising across both cameras and every command.
    const auto sent = recording.requests();
    for (size_t i = 1; i < sent.size(); ++i) {
        ASSERT_EQ(sent[i].request.requestNumber, sent[i - 1].request.requestNumber + 1) << i;
    }
}

TEST(PlaybackThreads, PacingGroupsLeaveTheEnginePoolFreeForOtherChains)
{
    // Two threads, two groups each holding a release back for a full second: were the synchronisers to
    // sleep, both threads would be taken and nothing else could run for that second.
    vms_common::core::AsioThreadPool pool(2, "Engine");
    pb::ScriptedRecording recording;
    auto log = std::make_shared<pb::PictureLog>();
    ThreadedGroup first = threadedGroup(pool, recording, log, {1}, 5000);
    ThreadedGroup second = threadedGroup(pool, recording, log, {2}, 5000);
    for (ThreadedGroup* group : {&first, &second}) {
        group->sync->setPlaybackDateTime(kova::TDateTime(threadsBase), "", 2);
        ASSERT_TRUE(pb::drainStrand(*group->strand));
        group->sync->startPlayback();
    }
    for (int32_t device : {1, 2}) {
        ASSERT_TRUE(recording.answer(device));  // the stale seek answer
        ASSERT_TRUE(recording.answer(device));  // released at once
    }
    for (ThreadedGroup* group : {&first, &second}) {
        ASSERT_TRUE(pb::drainStrand(*group->strand));
    }
    for (int32_t device : {1, 2}) {
        ASSERT_TRUE(recording.answer(device));  // 5 s later in the recording: held back 1 s
    }
    ASSERT_TRUE(first.clock->waitForDelay(1000));
    ASSERT_TRUE(second.clock->waitForDelay(1000));

    // A live-like chain step: 25 frames through a strand of the same pool, done long before the second.
    auto live = std::make_shared<StrandExecutionContext>(pool.ioContext(), 32);
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> allDone = done->get_future();
    auto count = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < 25; ++i) {
        live->post([count, done] {
            if (count->fetch_add(1) + 1 == 25) {
                done->set_value();
            }
        });
    }
    ASSERT_EQ(allDone.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // Done before the held pictures' second ended: none of them has come out yet.
    EXPECT_EQ(log->shown().size(), 2u);
    closeGroup(first);
    closeGroup(second);
}

// Holds the strand's thread in a piece of work until opened (at the latest when it goes).
class PlaybackStrandGate {
public:
    explicit PlaybackStrandGate(StrandExecutionContext& strand)
    {
        std::shared_future<void> opened = open_.get_future().share();
        auto entered = std::make_shared<std::promise<void>>();
        std::future<void> running = entered->get_future();
        strand.post([opened, entered] {
            entered->set_value();
            opened.wait();
        });
        running.wait();
    }
    ~PlaybackStrandGate() { open(); }
    PlaybackStrandGate(const PlaybackStrandGate&) = delete;
    PlaybackStrandGate& operator=(const PlaybackStrandGate&) = delete;
    void open()
    {
        if (!opened_) {
            opened_ = true;
            open_.set_value();
        }
    }

private:
    std::promise<void> open_;
    bool opened_ = false;
};

TEST(PlaybackThreads, APlayingCamerasAnswerAsksForTheNextPictureOnTheDeliveringThread)
{
    // The strand's thread is busy: a fast playback must not wait for it between one answer and the next request.
    vms_common::core::AsioThreadPool pool(1, "Engine");
    pb::ScriptedRecording recording;
    auto log = std::make_shared<pb::PictureLog>();
    ThreadedGroup group = threadedGroup(pool, recording, log, {1}, 40);
    group.sync->setSpeed(6);
    group.sync->setPlaybackDateTime(kova::TDateTime(threadsBase), "", 2);
    ASSERT_TRUE(pb::drainStrand(*group.strand));
    group.sync->startPlayback();
    {
        PlaybackStrandGate gate(*group.strand);
        ASSERT_TRUE(recording.answer(1));  // the stale seek answer: dropped at once
        for (int i = 0; i < 3; ++i) {
            const size_t sent = recording.requestsOf(1).size();
            ASSERT_TRUE(recording.answer(1));
            EXPECT_EQ(recording.requestsOf(1).size(), sent + 1) << i;
            EXPECT_EQ(recording.unanswered(1), 1u) << i;
        }
        EXPECT_EQ(log->shown().size(), 3u);
    }
    closeGroup(group);
}

// Handling that waits for the viewer's pool (up to 100 ms each time) stays off the delivering thread, which
// also receives the server's other pictures; so do the pictures of several cameras, which wait for one
// another.
struct PlaybackHandOverCase {
    const char* name;
    bool playing;
    int32_t itemLimit;
    std::vector<int32_t> devices;
};

class PlaybackHandOver : public testing::TestWithParam<PlaybackHandOverCase> {};

TEST_P(PlaybackHandOver, GoesToTheStrand)
{
    const PlaybackHandOverCase& param = GetParam();
    vms_common::core::AsioThreadPool pool(1, "Engine");
    pb::ScriptedRecording recording;
    auto log = std::make_shared<pb::PictureLog>();
    ThreadedGroup group = threadedGroup(pool, recording, log, param.devices, 40);
    group.sync->setSpeed(6);
    // The first camera's first picture.
    group.sync->setPlaybackDateTime(kova::TDateTime(threadsBase + 10 * pb::msDays), "", 2);
    ASSERT_TRUE(pb::drainStrand(*group.strand));
    if (param.playing) {
        group.sync->startPlayback();
        for (int32_t device : param.devices) {
            ASSERT_TRUE(recording.answer(device));  // the stale seek answer
        }
    }
    group.viewers[0]->engine()->processFactory().setItemLimit(param.itemLimit);
    const size_t sent = recording.requests().size();
    {
        PlaybackStrandGate gate(*group.strand);
        for (int32_t device : param.devices) {
            ASSERT_TRUE(recording.answer(device));
        }
        EXPECT_EQ(recording.requests().size(), sent);
        EXPECT_TRUE(log->pictures().empty());
        gate.open();
        ASSERT_TRUE(pb::drainStrand(*group.strand));
    }
    EXPECT_EQ(log->shown().size(), 1u);
    EXPECT_EQ(recording.requests().size(), param.playing ? sent + 1 : sent);
    closeGroup(group);
}

INSTANTIATE_TEST_SUITE_P(PlaybackThreads, PlaybackHandOver,
                         testing::Values(PlaybackHandOverCase{"SinglePicture", false, 64, {1}},
                                         PlaybackHandOverCase{"PlayingWithoutAFreeItem", true, 1, {1}},
                                         PlaybackHandOverCase{"PlayingTwoCameras", true, 64, {1, 2}}),
                         [](const testing::TestParamInfo<PlaybackHandOverCase>& info) { return info.param.name; });

}  // namespace
