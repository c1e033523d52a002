// The client engine's recorded chains: the playback synchroniser of the viewer's group (shared by the
// group, made on first use) or a flashback synchroniser of the viewer's own in front of decode, render
// and present, the viewers registered with them, and the operator name in their audit lines.
#include <gtest/gtest.h>

#include <thread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/client_audio/audio_outputs.h"
#include "common/media_engine/decode_task.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_task.h"
#include "common/media_engine/media_output_task.h"
#include "common/media_service/client_engine.h"
#include "common/recorded_video/playback/flashback_synchronizer.h"
#include "common/recorded_video/playback/playback_synchronizer.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/asio/strand_execution_context.h"
#include "tests/common/recording_log_sink.h"
#include "tests/fakes/silent_audio_output.h"
#include "tests/recorded_video/playback_sync_support.h"

namespace {

namespace pb = vexor::test::playback;
using vms_common::core::StrandExecutionContext;
using vms_common::kova_core_client::ClientEngine;
using vms_common::kova_core_client::TFlashbackSynchronizer;
using vms_common::kova_core_client::TPlaybackSynchronizer;
using vms_common::kova_core_client::ViewerTask;

using RecordedChainSilentAudio = vexor::fakes::SilentAudioOutput;

std::unique_ptr<ClientEngine> recordedChainEngine()
{
    auto engine = std::make_unique<ClientEngine>(2);
    engine->audioOutputFactory = [] { return std::make_unique<RecordedChainSilentAudio>(); };
    return engine;
}

// Display types that take the playback synchroniser of their group, live types 5 and 25 and the audio
// panels' 21 and 22 among them.
class PlaybackEngineChain : public ::testing::TestWithParam<int32_t> {};

TEST_P(PlaybackEngineChain, GroupSynchroniserThenDecodeRenderPresent)
{
    const int32_t type = GetParam();
    std::unique_ptr<ClientEngine> engine = recordedChainEngine();
    pb::ScriptedRecording requests;
    EXPECT_FALSE(engine->findPlaybackSynchronizer(3));
    auto viewer = pb::makePlaybackViewer(type, 9, 4, 3);
    engine->createTasks(viewer.get(), &requests);
    const std::vector<std::shared_ptr<ViewerTask>> tasks = viewer->engine()->tasks();
    ASSERT_EQ(tasks.size(), 4u);
    std::shared_ptr<TPlaybackSynchronizer> sync = engine->findPlaybackSynchronizer(3);
    ASSERT_TRUE(sync);
    EXPECT_EQ(tasks[0], sync);
    EXPECT_EQ(sync->strand()->limit(), StrandExecutionContext::noLimit);
    EXPECT_TRUE(std::dynamic_pointer_cast<vms_common::kova_core_client::DecodeTask>(tasks[1]));
    EXPECT_TRUE(std::dynamic_pointer_cast<vms_common::kova_core_client::DisplayTask>(tasks[2]));
    EXPECT_TRUE(std::dynamic_pointer_cast<vms_common::kova_core_client::MediaOutputTask>(tasks[3]));
    const std::vector<uint64_t> limits = {StrandExecutionContext::noLimit, 32, 24, 4};
    for (size_t i = 0; i < tasks.size(); ++i) {
        ASSERT_TRUE(tasks[i]->strand());
        EXPECT_EQ(tasks[i]->strand()->limit(), limits[i]) << i;
    }
    // The viewer is the group's camera: starting playback asks its server for it.
    EXPECT_EQ(sync->deviceSyncCount(), 1u);
    sync->startPlayback();
    sync->stopPlayback();
    ASSERT_EQ(requests.requests().size(), 1u);
    EXPECT_EQ(requests.requests()[0].serverId, 9u);
    EXPECT_EQ(requests.requests()[0].request.deviceId, 4);
    EXPECT_EQ(requests.requests()[0].request.viewerNumber, viewer->viewerNumber());
    EXPECT_EQ(requests.requests()[0].request.viewerState, 3);
    sync->clearDeviceSyncs();
    viewer.reset();
}

INSTANTIATE_TEST_SUITE_P(DisplayTypes, PlaybackEngineChain, ::testing::Values(0, 2, 5, 6, 21, 22, 25, 33));

TEST(PlaybackEngine, ViewersOfAGroupShareOneSynchroniserAndGroupsDoNot)
{
    std::unique_ptr<ClientEngine> engine = recordedChainEngine();
    pb::ScriptedRecording requests;
    auto first = pb::makePlaybackViewer(2, 9, 4, 1);
    auto second = pb::makePlaybackViewer(2, 9, 5, 1);
    auto other = pb::makePlaybackViewer(2, 9, 6, 2);
    for (auto* viewer : {first.get(), second.get(), other.get()}) {
        engine->createTasks(viewer, &requests);
    }
    EXPECT_EQ(first->engine()->tasks()[0], second->engine()->tasks()[0]);
    EXPECT_NE(first->engine()->tasks()[0], other->engine()->tasks()[0]);
    EXPECT_EQ(engine->findPlaybackSynchronizer(1)->deviceSyncCount(), 2u);
    EXPECT_EQ(engine->getPlaybackSynchronizer(1), engine->findPlaybackSynchronizer(1));
    // A group nobody used: find never makes one, get does.
    EXPECT_FALSE(engine->findPlaybackSynchronizer(7));
    EXPECT_TRUE(engine->getPlaybackSynchronizer(7));
    EXPECT_TRUE(engine->findPlaybackSynchronizer(7));
    for (int32_t group : {1, 2}) {
        engine->findPlaybackSynchronizer(group)->clearDeviceSyncs();
    }
}

TEST(PlaybackEngine, OperatorNameReachesSynchronisersMadeBeforeAndAfter)
{
    vexor::test::ScopedLogCapture capture;
    std::unique_ptr<ClientEngine> engine = recordedChainEngine();
    engine->setOperatorName("first");
    std::shared_ptr<TPlaybackSynchronizer> before = engine->getPlaybackSynchronizer(0);
    engine->setOperatorName("carla");
    std::shared_ptr<TPlaybackSynchronizer> after = engine->getPlaybackSynchronizer(5);
    before->playFrameForward();  // no camera: no line
    before->setPlaybackDateTime(kova::TDateTime(46000.5), "", 2);
    after->setPlaybackDateTime(kova::TDateTime(46000.5), "", 2);
    int lines = 0;
    for (const auto& line : capture->lines()) {
        if (line.kind == "user") {
            EXPECT_EQ(line.text.rfind("carla;SetPlaybackDateTime;Operator;Live;DateTime=", 0), 0u) << line.text;
            ++lines;
        }
    }
    EXPECT_EQ(lines, 2);
}

TEST(PlaybackEngine, FlashbackViewerGetsASynchroniserOfItsOwn)
{
    vexor::test::ScopedLogCapture capture;
    std::unique_ptr<ClientEngine> engine = recordedChainEngine();
    engine->setOperatorName("dana");
    pb::ScriptedRecording requests;
    auto first = pb::makePlaybackViewer(12, 9, 4);
    auto second = pb::makePlaybackViewer(12, 9, 5);
    engine->createTasks(first.get(), &requests);
    engine->createTasks(second.get(), &requests);
    const std::vector<std::shared_ptr<ViewerTask>> tasks = first->engine()->tasks();
    ASSERT_EQ(tasks.size(), 4u);
    auto flashback = std::dynamic_pointer_cast<TFlashbackSynchronizer>(tasks[0]);
    ASSERT_TRUE(flashback);
    EXPECT_EQ(first->engine()->flashbackSynchronizer(), flashback);
    EXPECT_NE(second->engine()->flashbackSynchronizer(), flashback);
    const std::vector<uint64_t> limits = {StrandExecutionContext::noLimit, 32, 24, 4};
    for (size_t i = 0; i < tasks.size(); ++i) {
        EXPECT_EQ(tasks[i]->strand()->limit(), limits[i]) << i;
    }
    EXPECT_FALSE(engine->findPlaybackSynchronizer(0));

    // The viewer starts its replay: one request for its camera 10 s before the moment, on stream type 2.
    const kova::TDateTime moment(46000.5);
    first->startFlashback(moment, nullptr);
    // The start runs on the synchroniser's strand: done once a later marker there has run.
    ASSERT_TRUE(pb::drainStrand(*flashback->strand()));
    ASSERT_EQ(requests.requests().size(), 1u);
    const vms_common::kova_core_client::ImageRequest request = requests.requests()[0].request;
    EXPECT_EQ(request.deviceId, 4);
    EXPECT_EQ(request.streamType, 2);
    EXPECT_EQ(request.location, 2);
    EXPECT_NEAR(request.dateTime.value(), moment.value() - 10 * pb::secondDays, pb::msDays / 100);
    EXPECT_TRUE(capture->contains("user", "dana;StartFlashback;Operator;Live;ServerId=9,DeviceId=4,DateTime=" +
                                              moment.format("")));
}

// A flashback viewer made before the operator logged in names the operator who replays, not nobody.
TEST(PlaybackEngine, FlashbackMadeBeforeTheOperatorNameGetsItToo)
{
    vexor::test::ScopedLogCapture capture;
    std::unique_ptr<ClientEngine> engine = recordedChainEngine();
    pb::ScriptedRecording requests;
    auto viewer = pb::makePlaybackViewer(12, 9, 4);
    engine->createTasks(viewer.get(), &requests);
    auto flashback = std::dynamic_pointer_cast<TFlashbackSynchronizer>(viewer->engine()->tasks()[0]);
    ASSERT_TRUE(flashback);
    EXPECT_EQ(flashback->userName(), "");
    engine->setOperatorName("erin");
    EXPECT_EQ(flashback->userName(), "erin");
    const kova::TDateTime moment(46000.5);
    viewer->startFlashback(moment, nullptr);
    ASSERT_TRUE(pb::drainStrand(*flashback->strand()));
    EXPECT_TRUE(capture->contains("user", "erin;StartFlashback;Operator;Live;ServerId=9,DeviceId=4,DateTime=" +
                                              moment.format("")));
}

// A fast playback asks for each next picture from the synchroniser's step: that step must not wait for
// an engine thread while every one of them decodes or renders the pictures before it.
TEST(PlaybackEngine, SynchroniserStepRunsWhileEveryEngineThreadIsBusy)
{
    constexpr int kEngineThreads = 2;
    auto engine = std::make_unique<ClientEngine>(kEngineThreads);
    std::shared_ptr<TPlaybackSynchronizer> sync = engine->getPlaybackSynchronizer(1);
    std::mutex mutex;
    std::condition_variable changed;
    int busy = 0;
    bool released = false;
    bool stepRan = false;
    std::vector<std::shared_ptr<StrandExecutionContext>> blockers;
    for (int n = 0; n < kEngineThreads; ++n) {
        blockers.push_back(std::make_shared<StrandExecutionContext>(engine->threadPool().ioContext(),
                                                                    StrandExecutionContext::noLimit));
        blockers.back()->post([&] {
            std::unique_lock<std::mutex> lock(mutex);
            ++busy;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
        });
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return busy == kEngineThreads; }));
    }
    sync->strand()->post([&] {
        std::lock_guard<std::mutex> lock(mutex);
        stepRan = true;
        changed.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return stepRan; }));
    released = true;
    changed.notify_all();
    lock.unlock();
    ASSERT_TRUE(pb::drainStrand(*sync->strand()));
    // The strands go before the engine whose pool's context they are made on.
    blockers.clear();
    sync.reset();
    engine.reset();
}

}  // namespace
