// The output step with an injected clock and timer: pacing of smoothed live video, immediate presentation
// otherwise, which viewer's audio is taken, the audio lag guard, stop and refresh, and the blocking
// queries from inside and outside the strand.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "common/base/threads/thread_locks.h"
#include "common/client_audio/audio_outputs.h"
#include "common/link_records/outputs/media_outputs.h"
#include "common/media/audio/audio_decoders.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/display_task.h"
#include "common/media_engine/media_output_task.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/device_settings.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/asio/strand_execution_context.h"
#include "common/system/datetime/date_time.h"

namespace {

using vms_common::graphics::RyxBitmap;
using vms_common::kova_core_client::DeviceViewerEngine;
using vms_common::kova_core_client::IAudioOutput;
using vms_common::kova_core_client::MediaOutputTask;
using vms_common::kova_core_client::PresentationTimer;
using vms_common::kova_core_client::TDisplayContextItem;
using vms_common::kova_core_client::ViewerItem;
using vms_common::kova_core_types::IBitmapOutput;
using vms_common::kova_core_types::IBitmapOutputHandle;

constexpr double outputTestDay = 46000.0;
// Times are day counts held in a double, so one millisecond is 1 / 86400000 of a day; a stamp of
// outputTestDay + 40 * outputTestMs lies 40 ms later.
constexpr double outputTestMs = 1.0 / 86400000.0;

class OutputTestHandle : public IBitmapOutputHandle {
public:
    explicit OutputTestHandle(int window) : window(window) {}
    bool equals(const IBitmapOutputHandle* other) const override
    {
        auto* handle = dynamic_cast<const OutputTestHandle*>(other);
        return handle != nullptr && handle->window == window;
    }
    int window;
};

// Records the first pixel's red value of every frame it is given, as the frame's mark.
class MarkingOutput : public IBitmapOutput {
public:
    MarkingOutput(int window, std::vector<int>& marks) : handle_(window), marks_(marks) {}
    // With red above green and blue, a pixel of 0x070000 shifted by 16 gives mark 7. The byte
    // above red has to be zero for the mark to come out unchanged.
    void draw(const RyxBitmap& frame) override { marks_.push_back(static_cast<int>(frame.pixel(0, 0) >> 16)); }
    const IBitmapOutputHandle* handle() const override { return &handle_; }

private:
    OutputTestHandle handle_;
    std::vector<int>& marks_;
};

// Kept apart from the fake output because the task takes ownership of that one: the test sets the
// playback time and emptiness here and reads what was written. It must outlive the output's last
// use.
struct FakeAudioState {
    double playbackTime = 0;
    bool empty = false;
    std::vector<std::pair<double, int32_t>> writes;  // time, sample count
    int plays = 0;
};

class FakeAudioOutput : public IAudioOutput {
public:
    explicit FakeAudioOutput(FakeAudioState& state) : state_(state) {}
    void write(const kova::TDateTime& time, const int16_t*, int32_t count) override
    {
        state_.writes.emplace_back(time.value(), count);
    }
    void play() override { ++state_.plays; }
    void stop() override {}
    kova::TDateTime getPlaybackTime() override { return kova::TDateTime(state_.playbackTime); }
    bool isEmpty() override { return state_.empty; }

private:
    FakeAudioState& state_;
};

// The delay stays -1 until the timer is first armed. Cancelling clears the handler but leaves the
// delay, which then still shows the last armed value.
struct FakeTimerState {
    int64_t delay = -1;
    std::function<void()> handler;
    int cancels = 0;
};

class FakeTimer : public PresentationTimer {
public:
    explicit FakeTimer(FakeTimerState& state) : state_(state) {}
    // Nothing waits here: the handler is stored until the test fires it, and a second arm replaces
    // the first.
    void arm(int64_t delayMs, std::function<void()> handler) override
    {
        state_.delay = delayMs;
        state_.handler = std::move(handler);
    }
    void cancel() override
    {
        ++state_.cancels;
        state_.handler = nullptr;
    }

private:
    FakeTimerState& state_;
};

// Takes up position 0 in a task list, so that the display step sits at 1 and a kept frame's
// position can be told from the start.
class OutputTestNoOp : public vms_common::kova_core_client::ViewerTask {
public:
    void process(const std::shared_ptr<ViewerItem>&) override {}
};

class MediaOutputTaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::unique_ptr<IBitmapOutput> output = std::make_unique<MarkingOutput>(1, marks);
        kova::TWriteLocker writer(*engine.displayContexts().lock);
        panel = engine.displayContexts().add(output, 16, 16);
    }

    std::shared_ptr<MediaOutputTask> makeTask()
    {
        // The fake audio output, clock and timer go in here, so time moves when a test assigns
        // now, and a queued frame is presented when it calls fire.
        auto made = std::make_shared<MediaOutputTask>(
            nullptr, nullptr, false, std::make_unique<FakeAudioOutput>(audio), [this] { return now; },
            std::make_unique<FakeTimer>(timer));
        // Shared with the engine: a test may change the selection or the playback switch on the
        // engine after the task is made, and the task sees it.
        made->audioSwitches = engine.audioSwitches();
        // As the chain builder does: the kept frame holds the chain and so the task; the engine's end stops
        // the task, which lets the frame go.
        std::weak_ptr<MediaOutputTask> weak = made;
        engine.setStopCallback([weak] {
            // The weak pointer leaves the task's lifetime alone; if the task is gone before the
            // engine, there is nothing to stop.
            if (std::shared_ptr<MediaOutputTask> task = weak.lock()) {
                task->stop();
            }
        });
        return made;
    }

    // A frame with a rendered bitmap for the panel, marked by its red value, received at the time.
    std::shared_ptr<ViewerItem> frame(int mark, double receiveTime)
    {
        std::shared_ptr<ViewerItem> item = engine.createItem();
        item->resource->setReceiveTime(kova::TDateTime(receiveTime));
        vms_common::kova_core::PooledBitmap bitmap = vms_common::kova_core::TProcessItem::acquireBitmap();
        bitmap->setFormat(vms_common::graphics::BGR24);
        bitmap->resize(16, 16, false);
        bitmap->setPixel(0, 0, static_cast<uint8_t>(mark), 0, 0);
        // The bitmap goes in under the panel it is meant for, as if already rendered, so a test
        // can go straight to the output step.
        item->resource->addExtraBitmap(panel, std::move(bitmap));
        return item;
    }

    void smoothing(bool on, int32_t bufferMs = 300)
    {
        engine.updateDeviceSettings([&](vms_common::kova_core::TDeviceSettings& device) {
            device.VideoSmoothing->setValue(on);
            device.VideoDisplayBufferTime->setValue(bufferMs);
        });
    }

    void fire()
    {
        ASSERT_TRUE(timer.handler);
        // The handler is moved out and the slot cleared before the call, because presenting one
        // frame may arm the timer for the next; clearing afterwards would throw that new handler
        // away. The clock is left to the test.
        std::function<void()> handler = std::move(timer.handler);
        timer.handler = nullptr;
        handler();
    }

    // First, so that it goes last: a pending timer handler keeps the task and its kept frame alive, and the
    // engine waits for every frame to come back.
    DeviceViewerEngine engine{"", 0, 1};
    std::vector<int> marks;
    FakeAudioState audio;
    FakeTimerState timer;
    int64_t now = 1000;
    TDisplayContextItem* panel = nullptr;
};

// The plan for the four frames: the first is due at 1000 + 300 = 1300, the second 40 ms of stamp
// later at 1340, the third with the same stamp also at 1340, and the fourth with a stamp 20 ms
// back is refused.
TEST_F(MediaOutputTaskTest, FirstPacedFrameWaitsTheBufferTimeAndLaterOnesFollowTheirStamps)
{
    smoothing(true);
    auto task = makeTask();
    // The output is started when the task is made, before any frame.
    EXPECT_EQ(audio.plays, 1);
    std::shared_ptr<ViewerItem> first = frame(1, outputTestDay);
    task->process(first);
    // Presentation comes later: the pass ends here without error.
    EXPECT_EQ(first->result, 1);
    EXPECT_TRUE(marks.empty());
    EXPECT_EQ(timer.delay, 300);

    now = 1010;
    task->process(frame(2, outputTestDay + 40 * outputTestMs));
    now = 1020;
    task->process(frame(3, outputTestDay + 40 * outputTestMs));  // same stamp: no delay after the second
    now = 1030;
    task->process(frame(4, outputTestDay + 20 * outputTestMs));  // older than the last queued: dropped
    EXPECT_EQ(task->queuedCount(), 3u);

    now = 1300;
    fire();
    EXPECT_EQ(marks, (std::vector<int>{1}));
    // Day counts do not hold milliseconds exactly; the differences are truncated.
    EXPECT_NEAR(timer.delay, 40, 1);
    now = 1345;  // the timer ran 5 ms late: the next one is due at once
    fire();
    // Due times follow the stamps and not the moment of showing: the third frame is due at 1340,
    // so at 1345 its delay is about -5. Counting from the late presentation would push each later
    // frame back.
    EXPECT_NEAR(timer.delay, -5, 1);
    fire();
    EXPECT_EQ(marks, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(task->queuedCount(), 0u);
}

TEST_F(MediaOutputTaskTest, SkipFlagZeroTimeAndCameraClockJumps)
{
    smoothing(true, 0);
    auto task = makeTask();
    std::shared_ptr<ViewerItem> skipped = frame(1, outputTestDay);
    skipped->resource->setSmoothingSkip(true);
    task->process(skipped);
    // Neither a frame flagged to skip smoothing nor one with a zero receive time is queued, and
    // both are absent from the marks at the end.
    task->process(frame(2, 0.0));
    EXPECT_EQ(task->queuedCount(), 0u);

    task->process(frame(3, outputTestDay));
    EXPECT_EQ(timer.delay, 0);
    fire();
    // An hour's jump of the camera's clock is not waited out.
    task->process(frame(4, outputTestDay + 3600000 * outputTestMs));
    EXPECT_LE(timer.delay, MediaOutputTask::maxPacingStepMs);
    now += MediaOutputTask::maxPacingStepMs;
    fire();
    task->process(frame(5, outputTestDay + 3600040 * outputTestMs));
    // Pacing goes on from the new stamp: frame 5 is stamped 40 ms after frame 4 and waits that
    // long, though the camera's clock is now an hour ahead.
    EXPECT_NEAR(timer.delay, 40, 1);
    EXPECT_EQ(marks, (std::vector<int>{3, 4}));
}

TEST_F(MediaOutputTaskTest, WithoutSmoothingEveryFrameIsShownAtOnceAndKept)
{
    smoothing(false);
    auto task = makeTask();
    std::shared_ptr<ViewerItem> item = frame(7, outputTestDay);
    item->tasks = {std::make_shared<OutputTestNoOp>(),
                   std::make_shared<vms_common::kova_core_client::DisplayTask>(nullptr, nullptr, nullptr), task};
    // Index of the display step in the list above; a kept frame is set back to it, so a refresh
    // renders again without running the step at 0.
    task->displayStep = 1;
    task->process(item);
    EXPECT_EQ(marks, (std::vector<int>{7}));
    EXPECT_EQ(item->result, 1);
    // Kept for refreshes, to start again at the display step.
    EXPECT_TRUE(task->hasLastResource());
    EXPECT_EQ(item->position, 1u);
    // The rendered bitmap is given up after presentation; a refresh makes a new one from the kept
    // frame.
    EXPECT_TRUE(item->resource->extraBitmaps().empty());
}

// A frame rendered into memory the output lent stands for the frame's own bitmap: it is what the output is
// given, and it goes back once presented.
TEST_F(MediaOutputTaskTest, ALentFrameIsPresentedInsteadOfTheBitmap)
{
    // Sets the flag while it lives and clears it in the destructor, which lets the test see when
    // the task lets go of the lent frame.
    class MarkedLentFrame : public vms_common::kova_core_types::ILentFrame {
    public:
        MarkedLentFrame(int mark, bool& alive) : alive_(alive)
        {
            alive_ = true;
            bitmap_.setFormat(vms_common::graphics::RGB32);
            bitmap_.resize(16, 16, false);
            bitmap_.setPixel(0, 0, static_cast<uint8_t>(mark), 0, 0);
        }
        ~MarkedLentFrame() override { alive_ = false; }
        RyxBitmap& bitmap() override { return bitmap_; }

    private:
        bool& alive_;
        RyxBitmap bitmap_;
    };
    smoothing(false);
    auto task = makeTask();
    std::shared_ptr<ViewerItem> item = frame(7, outputTestDay);
    bool lentAlive = false;
    item->resource->addLentFrame(panel, std::make_unique<MarkedLentFrame>(9, lentAlive));
    item->tasks = {std::make_shared<OutputTestNoOp>(),
                   std::make_shared<vms_common::kova_core_client::DisplayTask>(nullptr, nullptr, nullptr), task};
    task->displayStep = 1;
    task->process(item);
    // The frame's own bitmap carries 7 and the lent one 9, so a single 9 shows that one replaced
    // the other.
    EXPECT_EQ(marks, (std::vector<int>{9}));
    EXPECT_FALSE(lentAlive);
    EXPECT_EQ(item->resource->lentFrame(panel), nullptr);
}

// One row of the table below. The rows follow this rule: audio must be enabled; a panel frame then
// goes by the panel's own switch, another frame by being selected or by multiple camera audio;
// display type 2 needs playback audio as well.
struct AudioCase {
    const char* name;
    bool enabled;
    bool panel;
    bool panelAudioOn;
    uint32_t displayType;
    bool playbackAudio;
    bool selected;
    bool multipleCameraAudio;
    bool heard;
};

class MediaOutputAudioTest : public MediaOutputTaskTest, public ::testing::WithParamInterface<AudioCase> {};

TEST_P(MediaOutputAudioTest, WhichViewerIsHeard)
{
    const AudioCase& c = GetParam();
    smoothing(false);
    auto task = makeTask();
    task->audioEnabled = c.enabled;
    task->multipleCameraAudio = c.multipleCameraAudio;
    engine.setAudioSelected(c.selected);
    engine.setPlaybackAudio(c.playbackAudio);
    std::shared_ptr<ViewerItem> item = frame(1, outputTestDay);
    item->resource->setDisplayType(c.displayType);
    item->resource->setAudioPanel(c.panel);
    item->resource->setAudioOn(c.panelAudioOn);
    auto* decoders = item->resource->audioDecoders();
    // What the bytes sound like does not matter, as long as they decode to at least one sample.
    const std::string block(160, '\x55');
    ASSERT_TRUE(decoders->decode(7, reinterpret_cast<const uint8_t*>(block.data()), static_cast<int>(block.size())));
    task->process(item);
    ASSERT_EQ(audio.writes.size(), c.heard ? 1u : 0u);
    if (c.heard) {
        // The samples go out with the frame's own time.
        EXPECT_DOUBLE_EQ(audio.writes[0].first, outputTestDay);
        EXPECT_GT(audio.writes[0].second, 0);
    }
    // Taken or not, the decoded audio never waits for a later frame.
    std::lock_guard<vms_common::Audio::AudioDecoderSet> guard(*decoders);
    EXPECT_EQ(decoders->output().size(), 0u);
}

// PanelSwitchedOff shows which switch counts: the viewer is selected and multiple camera audio is
// on, yet the panel's own switch is off and nothing is heard. NoRight is selected with playback
// audio allowed and stays silent because audio is not enabled.
INSTANTIATE_TEST_SUITE_P(
    Table, MediaOutputAudioTest,
    ::testing::Values(AudioCase{"SelectedLive", true, false, false, 1, false, true, false, true},
                      AudioCase{"NotSelected", true, false, false, 1, false, false, false, false},
                      AudioCase{"MultipleCameras", true, false, false, 1, false, false, true, true},
                      AudioCase{"NoRight", false, false, false, 1, true, true, true, false},
                      AudioCase{"PlaybackNotAllowed", true, false, false, 2, false, true, false, false},
                      AudioCase{"PlaybackAllowed", true, false, false, 2, true, true, false, true},
                      AudioCase{"PanelLive", true, true, true, 1, false, false, false, true},
                      AudioCase{"PanelSwitchedOff", true, true, false, 1, false, true, true, false},
                      AudioCase{"PanelPlaybackNotAllowed", true, true, true, 2, false, false, false, false},
                      AudioCase{"PanelPlaybackAllowed", true, true, true, 2, true, false, false, true}),
    [](const ::testing::TestParamInfo<AudioCase>& info) { return std::string(info.param.name); });

// The threads of this process now.
size_t outputTestThreadCount()
{
    size_t count = 0;
    // Linux keeps one directory entry per thread of the process here, so counting entries counts
    // threads.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

// A stream of pictures only opens no sound output: no device, no playback threads; the first audio
// presented makes the task's own output and is written to it.
TEST_F(MediaOutputTaskTest, TheOwnAudioOutputIsMadeAtTheFirstAudio)
{
    smoothing(false);
    engine.setAudioSelected(true);
    // Taken before the tasks exist, so an equal count later shows that four tasks given pictures
    // alone started no thread.
    const size_t threadsBefore = outputTestThreadCount();
    std::vector<std::shared_ptr<MediaOutputTask>> tasks;
    // Stopped whatever happens: a kept frame holds its task, and the engine waits for every frame.
    const std::shared_ptr<void> stopAll(nullptr, [&tasks](void*) {
        // A shared_ptr made from null with a deleter still calls the deleter, so this runs on each
        // way out of the test, a failed ASSERT included. It is declared after the tasks and so
        // runs while they still exist.
        for (const auto& task : tasks) {
            task->stop();
        }
    });
    for (int i = 0; i < 4; ++i) {
        // No audio output is passed in, which leaves the task to make its own when audio comes.
        tasks.push_back(std::make_shared<MediaOutputTask>(nullptr, nullptr, false));
        tasks.back()->audioEnabled = true;
        tasks.back()->audioSwitches = engine.audioSwitches();
        tasks.back()->process(frame(i + 1, outputTestDay));
    }
    EXPECT_EQ(outputTestThreadCount(), threadsBefore);
    for (const auto& task : tasks) {
        EXPECT_EQ(task->ownAudioOutput(), nullptr);
    }
    EXPECT_EQ(marks, (std::vector<int>{1, 2, 3, 4}));

    std::shared_ptr<ViewerItem> item = frame(5, outputTestDay);
    item->resource->setDisplayType(1);
    const std::string block(160, '\x55');
    ASSERT_TRUE(item->resource->audioDecoders()->decode(7, reinterpret_cast<const uint8_t*>(block.data()),
                                                        static_cast<int>(block.size())));
    tasks.front()->process(item);
    IAudioOutput* made = tasks.front()->ownAudioOutput();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<vms_common::kova_core_client::TWavePlayback*>(made), nullptr);
    // The first task's audio opens nothing for its neighbour.
    EXPECT_EQ(tasks[1]->ownAudioOutput(), nullptr);
}

TEST_F(MediaOutputTaskTest, LagGuardSkipsAudioWhileTheMeanLagIsTooLong)
{
    smoothing(false);
    engine.updateDeviceSettings(
        [](vms_common::kova_core::TDeviceSettings& device) { device.CameraRtpTimestamps->setValue(true); });
    auto task = makeTask();
    task->audioEnabled = true;
    engine.setAudioSelected(true);
    // Plays one frame while the output is lagMs behind the frame's time, and tells from the number
    // of writes whether the audio was taken.
    auto play = [&](double lagMs) {
        std::shared_ptr<ViewerItem> item = frame(1, outputTestDay);
        item->resource->setFrameTime(kova::TDateTime(outputTestDay));
        audio.playbackTime = outputTestDay - lagMs * outputTestMs;
        const std::string block(160, '\x55');
        item->resource->audioDecoders()->decode(7, reinterpret_cast<const uint8_t*>(block.data()),
                                                static_cast<int>(block.size()));
        item->resource->setAudioPayloadType(31);
        const size_t before = audio.writes.size();
        task->process(item);
        return audio.writes.size() > before;
    };
    EXPECT_TRUE(play(100));
    // The audio is skipped, yet its lag stays in the history: the next mean is (100 + 250 + 0) /
    // 3, about 116, which is low enough again.
    EXPECT_FALSE(play(250));  // mean 175
    EXPECT_TRUE(play(0));  // mean 116
    // An empty output starts the history again.
    audio.empty = true;
    EXPECT_TRUE(play(400));
    audio.empty = false;
    // The lag met while the output was empty is not counted, so the history here is 400 alone; one
    // good value then brings the mean down to 250, still too long.
    EXPECT_FALSE(play(400));
    EXPECT_FALSE(play(100));  // 400 and 100: mean 250
}

TEST_F(MediaOutputTaskTest, StopDropsTheKeptFrameAndRefreshThenDoesNothing)
{
    smoothing(false);
    auto task = makeTask();
    task->process(frame(1, outputTestDay));
    ASSERT_TRUE(task->hasLastResource());
    task->stop();
    EXPECT_FALSE(task->hasLastResource());
    // A stopped task still presents a new frame, mark 2, but does not keep it, so the refresh has
    // nothing to draw.
    task->process(frame(2, outputTestDay));
    EXPECT_FALSE(task->hasLastResource());
    task->refresh();
    EXPECT_EQ(marks, (std::vector<int>{1, 2}));
    task->start();
    task->process(frame(3, outputTestDay));
    EXPECT_TRUE(task->hasLastResource());
}

// The kept frame is rendered and shown again without its audio.
TEST_F(MediaOutputTaskTest, RefreshShowsTheKeptFrameAgain)
{
    smoothing(false);
    auto task = makeTask();
    task->audioEnabled = true;
    engine.setAudioSelected(true);
    std::shared_ptr<ViewerItem> item = engine.createItem();
    RyxBitmap& picture = *item->resource->bitmap();
    picture.setFormat(vms_common::graphics::BGR24);
    picture.resize(16, 16, false);
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            // One colour throughout, so that the first pixel has red 90 after rendering too.
            picture.setPixel(x, y, 90, 0, 0);
        }
    }
    const char encoded = 1;
    item->resource->frameStream()->write(&encoded, 1);
    const std::string block(160, '\x55');
    item->resource->audioDecoders()->decode(7, reinterpret_cast<const uint8_t*>(block.data()),
                                            static_cast<int>(block.size()));
    item->tasks = {std::make_shared<vms_common::kova_core_client::DisplayTask>(nullptr, nullptr, nullptr), task};
    task->displayStep = 0;
    item->run();
    // Drops the test's own reference; the refresh works from the frame the task kept.
    item.reset();
    EXPECT_EQ(marks, (std::vector<int>{90}));
    EXPECT_EQ(audio.writes.size(), 1u);
    task->refresh();
    EXPECT_EQ(marks, (std::vector<int>{90, 90}));
    EXPECT_EQ(audio.writes.size(), 1u);
    EXPECT_TRUE(task->hasLastResource());
}

// Called on the task's own strand the capture runs inline instead of waiting for itself.
TEST(MediaOutputTaskStrand, CaptureRunsInlineOnItsOwnStrandAndWaitsFromOutside)
{
    vms_common::core::AsioThreadPool pool(2, "OutputTest");
    auto strand = std::make_shared<vms_common::core::StrandExecutionContext>(pool.ioContext(), 4);
    FakeAudioState audio;
    auto task = std::make_shared<MediaOutputTask>(strand, nullptr, false, std::make_unique<FakeAudioOutput>(audio));
    // The engine is declared after the task and is destroyed before it, and it waits for its
    // frames; hence the stop and the reset at the end of the test.
    DeviceViewerEngine engine("", 0, 1);
    std::shared_ptr<ViewerItem> item = engine.createItem();
    RyxBitmap& picture = *item->resource->bitmap();
    picture.setFormat(vms_common::graphics::BGR24);
    picture.resize(8, 6, false);
    item->resource->frameStream()->setHalfHeight(true);
    item->resource->setFrameTime(kova::TDateTime(46000.5));
    item->tasks = {task};
    item->run();

    vms_common::kova_core::TDatabaseImage outside;
    // Both flags start at the opposite of what is expected, so the checks fail if the capture
    // leaves them untouched.
    bool halfHeight = false;
    bool interlaced = true;
    task->captureLastImage(&outside, halfHeight, interlaced, nullptr);
    EXPECT_EQ(outside.decodedPicture().width, 8);
    EXPECT_DOUBLE_EQ(outside.pictureTime, 46000.5) << "the picture tells the moment it shows";
    EXPECT_TRUE(halfHeight);
    EXPECT_FALSE(interlaced);

    std::promise<int32_t> inside;
    // Runs on the strand itself, where waiting for posted work would mean waiting for this very
    // call to end. The promise carries the height out to the test's thread.
    strand->post([&] {
        vms_common::kova_core::TDatabaseImage image;
        bool half = false;
        bool inter = false;
        task->captureLastImage(&image, half, inter, nullptr);
        inside.set_value(image.decodedPicture().height);
    });
    std::future<int32_t> height = inside.get_future();
    // A capture waiting for its own strand would never end; the limit of 20 seconds turns that
    // into a failed check.
    ASSERT_EQ(height.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(height.get(), 6);
    task->stop();
    item.reset();
}

}  // namespace
