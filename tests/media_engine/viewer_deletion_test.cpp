// Deleting a live viewer while its chain is full: the deletion waits for every work item, so the steps must
// give back a deleted viewer's queued frames at once instead of decoding and rendering each of them first,
// while the other viewers on the same engine threads keep their frames.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/base/threads/thread_locks.h"
#include "common/link_records/outputs/media_outputs.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media_engine/blur_task.h"
#include "common/media_engine/decode_task.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/display_task.h"
#include "common/media_engine/media_output_task.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/asio/strand_execution_context.h"
#include "common/system/datetime/date_time.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"
#include "tests/media_service/live_chain_engine.h"

namespace {

namespace m = vexor::test::media;
using namespace vms_common::kova_core_client;
using vms_common::core::AsioThreadPool;
using vms_common::core::StrandExecutionContext;
using vms_common::kova_core_types::IBitmapOutput;
using vms_common::kova_core_types::IBitmapOutputHandle;

class DeletionTestHandle : public IBitmapOutputHandle {
public:
    bool equals(const IBitmapOutputHandle* other) const override { return other == this; }
};

// Counts the frames presented to the panel.
class DeletionTestOutput : public IBitmapOutput {
public:
    explicit DeletionTestOutput(std::shared_ptr<std::atomic<int>> shown) : shown_(std::move(shown)) {}
    void draw(const vms_common::graphics::RyxBitmap&) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++*shown_;
        }
        arrived_.notify_all();
    }
    const IBitmapOutputHandle* handle() const override { return &handle_; }
    bool waitFor(int wanted)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::seconds(60), [&] { return shown_->load() >= wanted; });
    }

private:
    std::shared_ptr<std::atomic<int>> shown_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    DeletionTestHandle handle_;
};

// One live viewer with the four steps on strands of the pool, one 320x180 panel, and a count of the frames
// its decoder turned into pictures.
struct DeletionTestViewer {
    explicit DeletionTestViewer(AsioThreadPool& pool)
    {
        engine = std::make_unique<DeviceViewerEngine>("", 0, 1);
        auto counting = std::make_unique<DeletionTestOutput>(shown);
        output = counting.get();
        {
            std::unique_ptr<IBitmapOutput> owned = std::move(counting);
            kova::TWriteLocker writer(*engine->displayContexts().lock);
            engine->displayContexts().add(owned, 320, 180);
        }
        engine->processFactory().setResolutionCallback([decoded = decoded](int32_t, int32_t) { ++*decoded; });
        decodeStrand = std::make_shared<StrandExecutionContext>(pool.ioContext(), 32);
        auto present = std::make_shared<MediaOutputTask>(
            std::make_shared<StrandExecutionContext>(pool.ioContext(), StrandExecutionContext::noLimit), nullptr, false,
            std::make_unique<vexor::test::LiveChainSilence>());
        std::weak_ptr<MediaOutputTask> weak = present;
        engine->setStopCallback([weak, stopped = stopped] {
            if (auto task = weak.lock()) {
                task->stop();
            }
            stopped->set_value();
        });
        engine->setTasks({std::make_shared<DecodeTask>(decodeStrand),
                          std::make_shared<BlurTask>(std::make_shared<StrandExecutionContext>(pool.ioContext(), 32)),
                          std::make_shared<DisplayTask>(std::make_shared<StrandExecutionContext>(pool.ioContext(), 32),
                                                        nullptr, nullptr),
                          present});
    }

    bool feed(const vms_common::graphics::TVideoDataStream& frame, int index)
    {
        return vexor::test::feedLiveChain(*engine, frame, index);
    }

    std::unique_ptr<DeviceViewerEngine> engine;
    DeletionTestOutput* output = nullptr;
    std::shared_ptr<StrandExecutionContext> decodeStrand;
    std::shared_ptr<std::atomic<int>> shown = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> decoded = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::promise<void>> stopped = std::make_shared<std::promise<void>>();
};

m::Frames deletionTestClip()
{
    const std::string ffmpeg = vexor::test::findProgram("ffmpeg");
    const std::string file =
        m::ffmpegFile(ffmpeg, "deletion640.h264",
                      {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25", "-frames:v", "40", "-c:v", "libx264",
                       "-preset", "veryfast", "-g", "40", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"});
    return file.empty() ? m::Frames{} : m::splitH264(vexor::test::readFile(file));
}

TEST(ViewerDeletion_parser, FullQueueBehindABlockedStepIsGivenBackUndecoded)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const m::Frames frames = deletionTestClip();
    ASSERT_GE(frames.size(), 40u);
    AsioThreadPool pool(3, "Engine");
    DeletionTestViewer doomed(pool);
    DeletionTestViewer other(pool);

    // The doomed viewer's decode strand is held by a step that has not finished; 32 frames queue behind it.
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    doomed.decodeStrand->post([opened] { opened.wait(); });
    for (int i = 0; i < 32; ++i) {
        ASSERT_TRUE(doomed.feed(*frames[static_cast<size_t>(i)], i)) << i;
    }
    EXPECT_EQ(doomed.decodeStrand->count(), 32u);

    // The panel goes: the viewer is deleted on another thread, as the UI thread does, which waits there for
    // every work item to come back.
    std::future<void> stopped = doomed.stopped->get_future();
    std::promise<std::chrono::steady_clock::time_point> deletedPromise;
    std::future<std::chrono::steady_clock::time_point> deleted = deletedPromise.get_future();
    std::thread ui([&] {
        doomed.engine.reset();
        deletedPromise.set_value(std::chrono::steady_clock::now());
    });
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(deleted.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "items are still out";

    // The blocked step finishes; the other viewer streams meanwhile.
    const auto released = std::chrono::steady_clock::now();
    gate.set_value();
    for (int i = 0; i < 25; ++i) {
        // A few frames ahead at most, as a camera's stream arrives: a burst beyond the viewer's pictures
        // would drop frames.
        ASSERT_TRUE(other.output->waitFor(i - 3));
        ASSERT_TRUE(other.feed(*frames[static_cast<size_t>(i)], i));
    }
    ASSERT_EQ(deleted.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // From the release to the deletion's end, whatever the other viewer still had to do after it.
    const auto took = deleted.get() - released;
    ui.join();

    EXPECT_EQ(doomed.decoded->load(), 0) << "frames of a deleted viewer were decoded after the stop";
    EXPECT_EQ(doomed.shown->load(), 0);
    // 32 frames decoded and rendered take far longer, even on a quiet machine; skipping them takes almost
    // nothing, whatever the other viewer does.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 1000);
    EXPECT_TRUE(other.output->waitFor(25));
    EXPECT_EQ(other.decoded->load(), 25);
    EXPECT_EQ(other.shown->load(), 25);
}

// Holds each frame on the output strand, after the render, until the gate opens; says when one got there.
class DeletionTestGate : public ViewerTask {
public:
    DeletionTestGate(std::shared_ptr<StrandExecutionContext> strand, std::shared_future<void> opened)
        : ViewerTask(std::move(strand)), opened_(std::move(opened))
    {
    }
    void process(const std::shared_ptr<ViewerItem>&) override
    {
        reached.set_value();
        opened_.wait();
    }
    std::promise<void> reached;

private:
    std::shared_future<void> opened_;
};

// A frame already rendered when the stop comes is still presented: the output step shows a stopping
// viewer's last picture (copied, as the viewer's memory goes with it).
TEST(ViewerDeletion_parser, FrameRenderedBeforeTheStopIsStillPresented)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const m::Frames frames = deletionTestClip();
    ASSERT_GE(frames.size(), 1u);
    AsioThreadPool pool(2, "Engine");
    DeletionTestViewer viewer(pool);
    ViewerTaskList chain = viewer.engine->tasks();
    ASSERT_EQ(chain.size(), 4u);
    std::promise<void> gate;
    auto held = std::make_shared<DeletionTestGate>(chain[3]->strand(), gate.get_future().share());
    std::future<void> reached = held->reached.get_future();
    chain.insert(chain.begin() + 3, held);
    viewer.engine->setTasks(chain);
    chain.clear();

    ASSERT_TRUE(viewer.feed(*frames[0], 0));
    ASSERT_EQ(reached.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(viewer.decoded->load(), 1);
    std::future<void> stopped = viewer.stopped->get_future();
    std::thread ui([&] { viewer.engine.reset(); });
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    gate.set_value();
    ui.join();
    EXPECT_EQ(viewer.shown->load(), 1);
}

}  // namespace
