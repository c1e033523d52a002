// The device viewer on its own: display contexts per window, the stream choice, the stream entries, status
// outputs and status lists, and its own multicast reception.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/base/threads/thread_locks.h"
#include "common/link_records/status/server_status.h"
#include "common/link_records/status/status_list.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/display_contexts.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "tests/common/post_recorder.h"
#include "tests/media_service/media_service_fakes.h"

namespace {

using vexor::test::PostRecorder;
using vexor::test::TestBitmapOutput;
using vexor::test::TestStatusOutput;
using vexor::test::TestWindowHandle;
using vms_common::kova_core_client::IMulticastGetThread;
using vms_common::kova_core_client::MulticastReceiverSettings;
using vms_common::kova_core_client::TDeviceViewer;
namespace status = vms_common::kova_core_client::status;

// Settings with three streams: stream 2 for panels up to 640 wide, stream 3 up to 320.
void viewerThreeStreams(TDeviceViewer& viewer)
{
    vms_common::kova_core::TDeviceSettings settings;
    settings.id->setValue(3);
    settings.CameraUid->setText("viewer-test-uid");
    settings.CameraDualStreaming->setValue(true);
    settings.StreamCount->setValue(3);
    settings.Stream2Enabled->setValue(true);
    settings.Stream2MaximumPanelWidth->setValue(640);
    settings.Stream3Enabled->setValue(true);
    settings.Stream3MaximumPanelWidth->setValue(320);
    viewer.applyDeviceSettings(&settings);
}

std::vector<int32_t> viewerStreamIndexes(TDeviceViewer& viewer)
{
    std::vector<int32_t> indexes;
    auto& contexts = viewer.displayContexts();
    kova::TReadLocker reader(*contexts.lock);
    for (auto* item : contexts) {
        indexes.push_back(item->streamIndex);
    }
    return indexes;
}

TEST(DeviceViewer, ViewerNumbersRunUpByOne)
{
    TDeviceViewer first;
    TDeviceViewer second(1, "", 0);
    EXPECT_EQ(second.viewerNumber(), first.viewerNumber() + 1);
    EXPECT_GE(first.viewerNumber(), 1);
}

TEST(DeviceViewer, ASecondOutputOfOneWindowIsDeletedAndTheCallbackStillRuns)
{
    TDeviceViewer viewer(1, "", 0);
    int changes = 0;
    viewer.setResolutionChangeCallback([&](TDeviceViewer* changed) {
        EXPECT_EQ(changed, &viewer);
        ++changes;
    });
    auto destroyed = std::make_shared<bool>(false);
    viewer.addOutput(std::make_unique<TestBitmapOutput>(1), 640, 360);
    viewer.addOutput(std::make_unique<TestBitmapOutput>(1, destroyed), 320, 180);
    EXPECT_TRUE(*destroyed);
    EXPECT_EQ(viewer.displayContexts().Count(), 1);
    EXPECT_EQ(viewer.widestPanel(), 640);
    EXPECT_EQ(changes, 2);
}

TEST(DeviceViewer, TheStreamFollowsTheWidestPanelAndIsMinusOneWhileLiveIsInactive)
{
    TDeviceViewer viewer(1, "", 0);
    viewerThreeStreams(viewer);
    EXPECT_EQ(viewer.widestPanel(), 0);
    viewer.addOutput(std::make_unique<TestBitmapOutput>(1), 300, 200);
    EXPECT_EQ(viewerStreamIndexes(viewer), std::vector<int32_t>{2});
    viewer.addOutput(std::make_unique<TestBitmapOutput>(2), 500, 300);
    EXPECT_EQ(viewerStreamIndexes(viewer), (std::vector<int32_t>{1, 1}));
    TestWindowHandle second(2);
    viewer.resizeOutput(&second, 1280, 720);
    EXPECT_EQ(viewerStreamIndexes(viewer), (std::vector<int32_t>{0, 0}));
    viewer.setLiveActive(false);
    EXPECT_EQ(viewerStreamIndexes(viewer), (std::vector<int32_t>{-1, -1}));
    viewer.setLiveActive(true);
    viewer.removeOutput(&second);
    EXPECT_EQ(viewerStreamIndexes(viewer), std::vector<int32_t>{2});
}

TEST(DeviceViewer, StreamEntriesCarryTheSizesOnlyWhileLiveIsActive)
{
    TDeviceViewer viewer(1, "", 0);
    viewer.setDeviceId(7);
    viewer.addOutput(std::make_unique<TestBitmapOutput>(1), 640, 360);
    viewer.addOutput(std::make_unique<TestBitmapOutput>(2), 320, 180);
    auto entry = viewer.makeStreamEntry(true);
    EXPECT_EQ(entry.deviceId, 7);
    EXPECT_EQ(entry.sizes, (std::vector<std::pair<int32_t, int32_t>>{{640, 360}, {320, 180}}));
    auto inactive = viewer.makeStreamEntry(false);
    EXPECT_EQ(inactive.deviceId, 7);
    EXPECT_TRUE(inactive.sizes.empty());
}

TEST(DeviceViewer, StatusOutputsOfOneTargetAreKeptOnce)
{
    TDeviceViewer viewer(1, "", 0);
    auto texts = std::make_shared<std::vector<std::string>>();
    auto refused = std::make_shared<bool>(false);
    viewer.addStatusOutput(std::make_unique<TestStatusOutput>(1, texts));
    viewer.addStatusOutput(std::make_unique<TestStatusOutput>(1, texts, refused));
    EXPECT_TRUE(*refused);
    viewer.addStatusOutput(std::make_unique<TestStatusOutput>(2, texts));
    EXPECT_EQ(viewer.statusOutputCount(), 2U);
    TestStatusOutput first(1, texts);
    viewer.removeStatusOutput(first);
    EXPECT_EQ(viewer.statusOutputCount(), 1U);
    viewer.removeStatusOutput(first);
    EXPECT_EQ(viewer.statusOutputCount(), 1U);
}

TEST(DeviceViewer, MulticastStatesPostStreamStatusesButPausedPostsNothing)
{
    PostRecorder posts;
    TDeviceViewer::postMulticastState("cam-uid", 3);
    EXPECT_EQ(posts.count(126), 0U);
    struct Case {
        int32_t state;
        const char* text;
    };
    for (const Case& c : {Case{4, "InitStream"}, Case{0, "CameraNormal"}, Case{2, "ConnectionLost"}}) {
        TDeviceViewer::postMulticastState("cam-uid", c.state);
        auto posted = std::static_pointer_cast<status::Status>(posts.posts(126).back().object);
        EXPECT_EQ(posted->uniqueId, "cam-uid");
        EXPECT_EQ(posted->value, c.text);
        EXPECT_EQ(posted->type, 16);
    }
    EXPECT_EQ(posts.count(126), 3U);
}

// Counts starts; equal settings while its address matches.
class ViewerTestReception : public IMulticastGetThread {
public:
    ViewerTestReception(std::string address, std::shared_ptr<int> starts, std::shared_ptr<int> stops)
        : address_(std::move(address)), starts_(std::move(starts)), stops_(std::move(stops))
    {
    }
    // Deleted: counted as a stop; stopCalls counts the explicit stops before it.
    ~ViewerTestReception() override { ++*stops_; }
    bool isSameSettings(const MulticastReceiverSettings& settings) const override
    {
        return settings.multicastAddress == address_;
    }
    void setItemFactory(ItemFactory) override {}
    void setStateCallback(StateCallback) override {}
    void start() override { ++*starts_; }
    void stop() override { ++stopCalls; }

    static inline int stopCalls = 0;

private:
    std::string address_;
    std::shared_ptr<int> starts_;
    std::shared_ptr<int> stops_;
};

class DeviceViewerMulticast : public ::testing::Test {
protected:
    DeviceViewerMulticast()
    {
        viewerThreeStreams(viewer);
        vms_common::kova_core::TProcessSettings active;
        active.deviceActive()->setValue(true);
        viewer.applyProcessSettings(&active);
        viewer.addStatusOutput(std::make_unique<TestStatusOutput>(1, texts));
        viewer.subscribeToDeviceStatuses();
        ViewerTestReception::stopCalls = 0;
    }

    std::unique_ptr<IMulticastGetThread> reception(const std::string& address)
    {
        return std::make_unique<ViewerTestReception>(address, starts, stops);
    }

    PostRecorder posts;
    TDeviceViewer viewer{1, "", 0};
    std::shared_ptr<std::vector<std::string>> texts = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<int> starts = std::make_shared<int>(0);
    std::shared_ptr<int> stops = std::make_shared<int>(0);
};

TEST_F(DeviceViewerMulticast, EqualSettingsKeepTheRunningReception)
{
    MulticastReceiverSettings settings;
    settings.multicastAddress = "239.1.1.1";
    viewer.startMulticast(settings, reception("239.1.1.1"));
    viewer.startMulticast(settings, reception("239.1.1.1"));
    EXPECT_EQ(*starts, 1);
    // The offered second reception was not taken.
    EXPECT_EQ(*stops, 1);
    EXPECT_TRUE(viewer.hasMulticastReception());

    settings.multicastAddress = "239.1.1.2";
    viewer.startMulticast(settings, reception("239.1.1.2"));
    EXPECT_EQ(*starts, 2);
    EXPECT_EQ(*stops, 2);
    // The running reception is stopped before it goes; the offered one that never ran is not.
    EXPECT_EQ(ViewerTestReception::stopCalls, 1);

    viewer.stopMulticast();
    EXPECT_FALSE(viewer.multicastActive());
    EXPECT_EQ(*stops, 3);
    EXPECT_EQ(ViewerTestReception::stopCalls, 2);
    ASSERT_GE(posts.count(126), 1U);
    auto last = std::static_pointer_cast<status::Status>(posts.posts(126).back().object);
    EXPECT_EQ(last->value, "CameraInactive");
    EXPECT_EQ(last->uniqueId, "viewer-test-uid");
}

TEST_F(DeviceViewerMulticast, WithoutProcessingTheFlagIsSetButNothingIsReceived)
{
    vms_common::kova_core::TProcessSettings inactive;
    inactive.deviceActive()->setValue(false);
    viewer.applyProcessSettings(&inactive);
    MulticastReceiverSettings settings;
    viewer.startMulticast(settings, reception(""));
    EXPECT_TRUE(viewer.multicastActive());
    EXPECT_FALSE(viewer.hasMulticastReception());
    EXPECT_EQ(*starts, 0);
}

TEST_F(DeviceViewerMulticast, TheStatusListFollowsTheReceptionMode)
{
    status::StatusList::get(status::kDeviceStatusType)
        .set("viewer-test-uid", "CameraNormal", status::kDeviceStatusType);
    EXPECT_EQ(texts->back(), "CameraNormal");

    MulticastReceiverSettings settings;
    viewer.startMulticast(settings, reception(""));
    status::StatusList::get(status::kStreamStatusType).set("viewer-test-uid", "InitStream", status::kStreamStatusType);
    EXPECT_EQ(texts->back(), "InitStream");
    // A device status while multicast is active leaves the panels alone.
    status::StatusList::get(status::kDeviceStatusType)
        .set("viewer-test-uid", "ConnectionLost", status::kDeviceStatusType);
    EXPECT_EQ(texts->back(), "InitStream");

    viewer.stopMulticast();
    viewer.refreshStatus();
    EXPECT_EQ(texts->back(), "ConnectionLost");
}

}  // namespace
