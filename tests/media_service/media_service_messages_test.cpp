// The media service's server-message handlers: pictures and positions at once, settings and connection
// events as posted functions with copies taken during the call (settings only of a device a viewer
// shows), nothing after the subscription is gone.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>

#include "common/link_records/requests/stream_requests.h"
#include "common/media/tags/video_tag.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_service/media_service_client.h"
#include "common/media_service/media_service_messages.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "tests/common/post_recorder.h"
#include "tests/media_service/media_service_fakes.h"

namespace {

using vexor::test::FakeEngine;
using vexor::test::PostRecorder;
using vexor::test::RecordingRequestService;
using vms_common::kova_core_client::ClientMediaService;
using vms_common::kova_core_client::PtzPosition;
using vms_common::kova_core_client::TDeviceViewer;

void runMediaPosts(PostRecorder& posts)
{
    for (const auto& post : posts.posts(112)) {
        (*std::static_pointer_cast<std::function<void()>>(post.object))();
    }
}

class MediaServiceMessages : public ::testing::Test {
protected:
    MediaServiceMessages() { requests.addDevice(5, 3, "uid-messages"); }

    std::shared_ptr<TDeviceViewer> startLive()
    {
        vms_common::kova_core::StreamRequest request;
        request.serverId = 5;
        request.deviceId = 3;
        request.displayType = 1;
        return service.start(request);
    }

    PostRecorder posts;
    RecordingRequestService requests;
    FakeEngine engine;
    ClientMediaService service{engine, 0, requests};
};

TEST_F(MediaServiceMessages, TheServiceSubscribesOnceAndUnsubscribesWhenItGoes)
{
    EXPECT_TRUE(requests.handler);
    {
        RecordingRequestService other;
        {
            ClientMediaService second(engine, 0, other);
            EXPECT_TRUE(other.handler);
        }
        EXPECT_FALSE(other.handler);
    }
}

TEST_F(MediaServiceMessages, ConnectionChangesOfServerZeroPostNothingButReadyDoes)
{
    requests.handler->handleServerConnectionChange(0, false);
    EXPECT_EQ(posts.count(112), 0U);
    requests.handler->handleServerConnectionReady(0);
    EXPECT_EQ(posts.count(112), 1U);
    requests.handler->handleServerConnectionChange(5, true);
    EXPECT_EQ(posts.count(112), 2U);
}

TEST_F(MediaServiceMessages, DeviceSettingsReachTheServiceAsTheyWereDuringTheCall)
{
    std::shared_ptr<TDeviceViewer> viewer = startLive();
    requests.clear();
    vms_common::kova_core::TDeviceSettings settings;
    settings.id->setValue(3);
    settings.CameraName->setText("Before");
    requests.handler->handleDeviceSettings(5, 3, &settings);
    settings.CameraName->setText("After");
    // Nothing reaches the viewers until the UI thread runs the post.
    EXPECT_NE(viewer->settings->CameraName->getText(), "Before");
    EXPECT_TRUE(requests.calls().empty());
    runMediaPosts(posts);
    EXPECT_EQ(viewer->settings->CameraName->getText(), "Before");
    // The server is marked; its live list is the one it already has.
    EXPECT_EQ(requests.sequence(), "playback:5 processData:5");
}

TEST_F(MediaServiceMessages, OnlyTheSettingsOfADeviceAViewerShowsArePosted)
{
    vms_common::kova_core::TDeviceSettings settings;
    settings.id->setValue(3);
    // A site's list arriving at a login, no panel showing its cameras: nothing for the UI thread.
    requests.handler->handleDeviceSettings(5, 3, &settings);
    EXPECT_EQ(posts.count(112), 0U);
    std::shared_ptr<TDeviceViewer> viewer = startLive();
    // Another server's device of the same id, and another device of the server, are not shown.
    requests.handler->handleDeviceSettings(6, 3, &settings);
    requests.handler->handleDeviceSettings(5, 4, &settings);
    EXPECT_EQ(posts.count(112), 0U);
    settings.CameraName->setText("Shown");
    requests.handler->handleDeviceSettings(5, 3, &settings);
    EXPECT_EQ(posts.count(112), 1U);
    runMediaPosts(posts);
    EXPECT_EQ(viewer->settings->CameraName->getText(), "Shown");
    // Once the viewer is taken down its device is not shown any more.
    viewer.reset();
    posts.clear();
    requests.handler->handleDeviceSettings(5, 3, &settings);
    EXPECT_EQ(posts.count(112), 0U);
}

TEST_F(MediaServiceMessages, AProcessingSwitchMarksTheServerAndOtherChangesDoNot)
{
    std::shared_ptr<TDeviceViewer> viewer = startLive();
    requests.clear();
    vms_common::kova_core::TProcessSettings settings;
    settings.deviceActive()->setValue(!viewer->processingActive());
    requests.handler->handleProcessSettings(5, 3, &settings);
    runMediaPosts(posts);
    // The pass's lists: processData is sent with every pass (the live list is unchanged).
    EXPECT_EQ(requests.calls("processData", 5).size(), 1U);
    requests.handler->handleProcessSettings(5, 3, &settings);
    runMediaPosts(posts);
    // Run again: the first post too, which changes nothing now.
    EXPECT_EQ(requests.calls("processData", 5).size(), 1U);
}

TEST_F(MediaServiceMessages, APostThatRunsAfterTheServiceUnsubscribedDoesNothing)
{
    auto held = requests.handler;
    {
        RecordingRequestService other;
        other.addDevice(5, 3);
        {
            ClientMediaService second(engine, 0, other);
            other.handler->handleServerConnectionReady(5);
            held = other.handler;
        }
        EXPECT_FALSE(other.handler);
        // The fan-out may still hold a reference while unsubscribing; once it lets go, nothing runs.
        held.reset();
        runMediaPosts(posts);
        EXPECT_TRUE(other.calls().empty());
    }
}

TEST_F(MediaServiceMessages, PositionsGoStraightToTheServiceAndVideoTagsNowhere)
{
    PtzPosition position{4.0F, 5.0F, 6.0F};
    requests.handler->handlePtzPosition(5, 3, &position);
    EXPECT_FLOAT_EQ(service.ptzPosition(5, 3)->load().tilt, 5.0F);
    requests.handler->handlePtzPosition(5, 3, nullptr);
    vms_common::kova_storage::VideoTag tag;
    requests.handler->handleVideoTag(5, tag, 1);
    requests.handler->handleVideoTagProgress(5, 50);
    requests.handler->handleVideoTagReleased(5, 9);
    EXPECT_EQ(posts.posts().size(), 0U);
    EXPECT_TRUE(requests.calls().empty());
}

TEST_F(MediaServiceMessages, TheLockedFormForwardsEverythingOnTheCallingThread)
{
    RecordingRequestService other;
    other.addDevice(5, 3);
    std::mutex mutex;
    ClientMediaService locked(engine, 0, other, &mutex);
    other.handler->handleServerConnectionReady(5);
    EXPECT_EQ(posts.count(112), 0U);
    EXPECT_EQ(other.sequence(), "live:5 playback:5 processData:5");
}

TEST(MediaServiceMessagesOwnership, PostingWithoutSharedOwnershipFailsBeforeAnythingIsPosted)
{
    PostRecorder posts;
    vms_common::kova_core_client::MediaServiceServerMessageHandler handler(nullptr);
    EXPECT_THROW(handler.handleServerConnectionReady(5), std::bad_weak_ptr);
    EXPECT_EQ(posts.posts().size(), 0U);
}

}  // namespace
