// The viewer's engine: the work items it hands out per picture, the picture size and time it keeps for
// the panels, the stream choice for its display contexts, and its orderly end.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "common/base/threads/thread_locks.h"
#include "common/link_records/outputs/media_outputs.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/devices/device_settings.h"
#include "common/system/datetime/date_time.h"
#include "tests/common/post_recorder.h"

namespace {

using vms_common::kova_core_client::DeviceViewerEngine;
using vms_common::kova_core_client::TDisplayContextItem;
using vms_common::kova_core_client::ViewerItem;
using vms_common::kova_core_client::ViewerTask;
using vms_common::kova_core_types::IBitmapOutput;
using vms_common::kova_core_types::IBitmapOutputHandle;

class ViewerEngineTestHandle : public IBitmapOutputHandle {
public:
    explicit ViewerEngineTestHandle(int window) : window(window) {}
    bool equals(const IBitmapOutputHandle* other) const override
    {
        auto* handle = dynamic_cast<const ViewerEngineTestHandle*>(other);
        return handle != nullptr && handle->window == window;
    }
    int window;
};

class ViewerEngineTestOutput : public IBitmapOutput {
public:
    explicit ViewerEngineTestOutput(int window) : handle_(window) {}
    void draw(const vms_common::graphics::RyxBitmap&) override {}
    const IBitmapOutputHandle* handle() const override { return &handle_; }

private:
    ViewerEngineTestHandle handle_;
};

class NamedTask : public ViewerTask {
public:
    void process(const std::shared_ptr<ViewerItem>&) override {}
};

void addContext(DeviceViewerEngine& engine, int window, int32_t width)
{
    std::unique_ptr<IBitmapOutput> output = std::make_unique<ViewerEngineTestOutput>(window);
    kova::TWriteLocker writer(*engine.displayContexts().lock);
    ASSERT_NE(engine.displayContexts().add(output, width, width * 9 / 16), nullptr);
}

std::vector<int32_t> streamIndexes(DeviceViewerEngine& engine)
{
    std::vector<int32_t> indexes;
    for (TDisplayContextItem* context : engine.displayContexts()) {
        indexes.push_back(context->streamIndex);
    }
    return indexes;
}

TEST(DeviceViewerEngine, ItemIsStampedAndCopiesTheChainWithoutEmptyEntries)
{
    DeviceViewerEngine engine("", 0, 1);
    engine.updateDeviceSettings(
        [](vms_common::kova_core::TDeviceSettings& device) { device.CameraName->setText("Gate"); });
    engine.setServerId(7);
    engine.setPlaybackGroup(3);
    engine.setAudioEnabled(true);
    engine.setAudioPanel(true);
    auto first = std::make_shared<NamedTask>();
    auto second = std::make_shared<NamedTask>();
    engine.setTasks({first, nullptr, second});

    std::shared_ptr<ViewerItem> item = engine.createItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->tasks, (std::vector<std::shared_ptr<ViewerTask>>{first, second}));
    EXPECT_EQ(item->position, 0u);
    EXPECT_EQ(item->keepWhenFull, 0);
    EXPECT_EQ(item->result, 0);
    EXPECT_FALSE(item->currentStrand);
    EXPECT_EQ(item->resource->text(), "Gate");
    EXPECT_EQ(item->resource->serverId(), 7u);
    EXPECT_EQ(item->resource->playbackGroup(), 3);
    EXPECT_TRUE(item->resource->audioOn());
    EXPECT_TRUE(item->resource->audioPanel());
    EXPECT_EQ(item->resource->displayType(), 1u);

    // A later change of the chain does not reach an item already made.
    engine.setTasks({});
    EXPECT_EQ(item->tasks.size(), 2u);
    EXPECT_TRUE(engine.createItem()->tasks.empty());
}

// The chain's steps read a picture's device settings on engine threads while the UI thread applies new
// ones: a picture keeps the snapshot it was made with (its name and every value it is handled with), and a
// change makes a new snapshot instead of rewriting the one pictures are using.
TEST(DeviceViewerEngine, PicturesKeepTheSettingsSnapshotTheyWereMadeWith)
{
    DeviceViewerEngine engine("", 0, 1);
    engine.updateDeviceSettings([](vms_common::kova_core::TDeviceSettings& device) {
        device.CameraName->setText("Gate");
        device.VideoSmoothing->setValue(false);
    });
    std::shared_ptr<ViewerItem> before = engine.createItem();
    ASSERT_TRUE(before && before->resource->device());
    const vms_common::kova_core::TDeviceSettings* snapshot = engine.deviceSettings().get();
    EXPECT_EQ(before->resource->device(), snapshot);

    engine.updateDeviceSettings([](vms_common::kova_core::TDeviceSettings& device) {
        device.CameraName->setText("Yard");
        device.VideoSmoothing->setValue(true);
    });
    EXPECT_NE(engine.deviceSettings().get(), snapshot);
    EXPECT_EQ(before->resource->device()->CameraName->getText(), "Gate");
    EXPECT_FALSE(before->resource->device()->VideoSmoothing->getValue());
    EXPECT_EQ(before->resource->text(), "Gate");

    std::shared_ptr<ViewerItem> after = engine.createItem();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->resource->device()->CameraName->getText(), "Yard");
    EXPECT_TRUE(after->resource->device()->VideoSmoothing->getValue());
    EXPECT_EQ(after->resource->text(), "Yard");
    // The engine's view and the stream choice read the new one too.
    EXPECT_EQ(engine.deviceSettings()->CameraName->getText(), "Yard");
}

TEST(DeviceViewerEngine, NoFreeItemGivesNothingUntilOneComesBack)
{
    DeviceViewerEngine engine("", 0, 1);
    engine.processFactory().setItemLimit(2);
    std::shared_ptr<ViewerItem> first = engine.createItem();
    std::shared_ptr<ViewerItem> second = engine.createItem();
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(engine.createItem());
    // Items carry the factory's running number, which orders them for the decoders.
    EXPECT_EQ(second->resource->sequenceNumber(), first->resource->sequenceNumber() + 1);
    first.reset();
    std::shared_ptr<ViewerItem> again = engine.createItem();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->resource->sequenceNumber(), second->resource->sequenceNumber() + 1);
}

TEST(DeviceViewerEngine, SizeChangeIsPostedOnceAndFrameTimeNeedsADay)
{
    vexor::test::PostRecorder posts;
    DeviceViewerEngine engine("", 0, 1);
    engine.onVideoSize(1280, 720);
    engine.onVideoSize(1280, 720);
    engine.onVideoSize(1280, 960);
    EXPECT_EQ(engine.videoWidth(), 1280);
    EXPECT_EQ(engine.videoHeight(), 960);
    auto sizePosts = posts.posts(DeviceViewerEngine::videoSizeMessage);
    ASSERT_EQ(sizePosts.size(), 2u);
    EXPECT_EQ(sizePosts[0].first, reinterpret_cast<uint64_t>(&engine));
    EXPECT_EQ(sizePosts[0].second, 0u);

    engine.onFrameTime(kova::TDateTime(46000.25));
    engine.onFrameTime(kova::TDateTime(0.0));
    engine.onFrameTime(kova::TDateTime(0.5));
    EXPECT_DOUBLE_EQ(engine.lastImageTime(), 46000.25);
}

TEST(DeviceViewerEngine, StreamChoiceFollowsTheWidestPanelAndLiveActive)
{
    DeviceViewerEngine engine("", 0, 1);
    engine.updateDeviceSettings([](vms_common::kova_core::TDeviceSettings& device) {
        device.CameraDualStreaming->setValue(true);
        device.Stream2Enabled->setValue(true);
        device.Stream2MaximumPanelWidth->setValue(640);
        device.StreamCount->setValue(2);
    });

    addContext(engine, 1, 320);
    engine.updateStreamSelection();
    EXPECT_EQ(streamIndexes(engine), (std::vector<int32_t>{1}));

    addContext(engine, 2, 1280);
    engine.updateStreamSelection();
    EXPECT_EQ(streamIndexes(engine), (std::vector<int32_t>{0, 0}));

    engine.setLiveActive(false);
    engine.updateStreamSelection();
    EXPECT_EQ(streamIndexes(engine), (std::vector<int32_t>{-1, -1}));
}

// The output task keeps its last frame; the engine's end must make it let go before waiting for the
// items, or the wait never ends.
TEST(DeviceViewerEngine, EndCallsTheStopCallbackAndWaitsForItemsOut)
{
    auto engine = std::make_unique<DeviceViewerEngine>("", 0, 1);
    std::shared_ptr<ViewerItem> kept = engine->createItem();
    std::shared_ptr<ViewerItem> inFlight = engine->createItem();
    int stops = 0;
    engine->setStopCallback([&] {
        ++stops;
        kept.reset();
    });
    std::thread finisher([&inFlight] { inFlight.reset(); });
    engine.reset();
    finisher.join();
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(kept);
}

}  // namespace
