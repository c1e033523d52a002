// The entry of one camera in a recorded-video synchroniser: the requests it sends, the running request
// number, what reset ends and keeps, and the calls of onActiveChanged.
#include "common/recorded_video/playback/device_synchronization.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/fakes/fake_server_request_service.h"

namespace {

using vms_common::kova_core_client::DeviceSynchronization;
using vms_common::kova_core_client::ImageRequest;
using vms_common::kova_core_client::ViewerItem;

// Drives a `DeviceSynchronization` against a recorder that stands in for the request service, so
// nothing is ever answered. The effect of a call is read from what the recorder kept, from the
// request counter and from the entry's own fields. The counter belongs to the caller: the entry
// takes its current value as the request number and moves it on by one. The fixture supplies a
// ready entry, while tests that need their own callback or lifetime build one locally.
struct SentImageRequest {
    uint64_t serverId = 0;
    ImageRequest request;
};

// Keeps a copy of each request in call order. A copied request still holds the address of its
// motion mask, not the mask's contents.
class ImageRequestRecorder : public vexor::fakes::RecordingRequestService {
public:
    void requestImage(uint64_t serverId, const ImageRequest& request) override { sent.push_back({serverId, request}); }

    std::vector<SentImageRequest> sent;
};

// Counted in days, so the fraction .5 is noon and one second is 1.0 / 86400.
const kova::TDateTime deviceSyncDay(46000.5);

class DeviceSync : public ::testing::Test {
protected:
    DeviceSync()
    {
        entry.serverId = 77;
        entry.deviceId = 5;
        entry.streamType = 1;
        entry.viewerNumber = 9;
        entry.playbackGroup = 3;
        entry.onActiveChanged = [this] { ++activeChanges; };
    }

    // Declared before `entry`, which is given its address: members are built in this order and
    // destroyed in reverse, so the recorder outlives the entry.
    ImageRequestRecorder requests;
    DeviceSynchronization entry{nullptr, &requests};
    int activeChanges = 0;
};

TEST_F(DeviceSync, ThreeRequestsTakeRunningNumbersAndCarryTheEntrysCamera)
{
    int64_t counter = 10;
    const kova::TDateTime first(deviceSyncDay.value() + 1.0 / 86400);
    const kova::TDateTime second(deviceSyncDay.value() + 2.0 / 86400);
    entry.requestImageFrom(counter, deviceSyncDay, DeviceSynchronization::directionForward);
    entry.requestImageAt(counter, "seek", first, 7);
    entry.requestImageWithLocation(counter, "near", second, DeviceSynchronization::locationBefore);

    ASSERT_EQ(requests.sent.size(), 3u);
    EXPECT_EQ(counter, 13);
    // The number is taken before the counter moves: starting at 10, three requests use 10, 11 and
    // 12 and leave the counter at 13.
    EXPECT_EQ(entry.lastRequestNumber, 12);
    EXPECT_DOUBLE_EQ(entry.lastRequestedDateTime.value(), second.value());

    struct Expected {
        int64_t number;
        int32_t location;
        double dateTime;
        const char* text;
    };
    // `requestImageFrom` takes neither a text nor a location: its text goes out empty and the
    // forward direction becomes `locationAfter`.
    const Expected expected[] = {{10, DeviceSynchronization::locationAfter, deviceSyncDay.value(), ""},
                                 {11, DeviceSynchronization::locationAt, first.value(), "seek"},
                                 {12, DeviceSynchronization::locationBefore, second.value(), "near"}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const SentImageRequest& sent = requests.sent[i];
        EXPECT_EQ(sent.serverId, 77u);
        EXPECT_EQ(sent.request.marker, 1);
        EXPECT_EQ(sent.request.requestNumber, expected[i].number);
        EXPECT_EQ(sent.request.location, expected[i].location);
        EXPECT_DOUBLE_EQ(sent.request.dateTime.value(), expected[i].dateTime);
        EXPECT_EQ(sent.request.text, expected[i].text);
        EXPECT_EQ(sent.request.deviceId, 5);
        EXPECT_EQ(sent.request.streamType, 1);
        EXPECT_EQ(sent.request.viewerNumber, 9);
        EXPECT_EQ(sent.request.viewerState, 3);  // the playback group
        EXPECT_EQ(sent.request.motionMask, nullptr);
    }
    // The location request leaves the kind of the one before it.
    EXPECT_EQ(entry.lastRequestKind(), 7);
}

// Only the forward direction gives the next kind here; the raw values -1 and 2 end up with the
// same location and kind as backward.
TEST_F(DeviceSync, DirectionGivesLocationAndKind)
{
    struct Case {
        int32_t direction;
        int32_t location;
        int32_t kind;
    };
    const Case cases[] = {{DeviceSynchronization::directionForward, DeviceSynchronization::locationAfter,
                           DeviceSynchronization::kindNext},
                          {DeviceSynchronization::directionBackward, DeviceSynchronization::locationBefore,
                           DeviceSynchronization::kindPrevious},
                          {-1, DeviceSynchronization::locationBefore, DeviceSynchronization::kindPrevious},
                          {2, DeviceSynchronization::locationBefore, DeviceSynchronization::kindPrevious}};
    int64_t counter = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        // Entry and recorder are shared by the cases, so the list is emptied to make `sent[0]` the
        // request of this case.
        requests.sent.clear();
        entry.requestImageFrom(counter, deviceSyncDay, c.direction);
        ASSERT_EQ(requests.sent.size(), 1u);
        EXPECT_EQ(requests.sent[0].request.location, c.location);
        EXPECT_EQ(entry.lastRequestKind(), c.kind);
    }
}

// An end of 0.0 means no limit, and a request exactly at the end still goes out. A refused request
// takes no number and also ends the run: the last number becomes -1 and the entry turns inactive.
TEST_F(DeviceSync, EndDateTimeStopsOnlyRequestsAfterIt)
{
    struct Case {
        const char* name;
        double end;
        // At this date a double resolves under a microsecond, so the offset of 0.001 s, about
        // 1.2e-8 days, stays distinct from the end.
        double offsetSeconds;  // of the requested date-time from the end
        bool sent;
    };
    const Case cases[] = {{"no end", 0.0, 3600.0, true},
                          {"before the end", deviceSyncDay.value(), -1.0, true},
                          {"at the end", deviceSyncDay.value(), 0.0, true},
                          {"a millisecond after the end", deviceSyncDay.value(), 0.001, false},
                          {"an hour after the end", deviceSyncDay.value(), 3600.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageRequestRecorder recorder;
        DeviceSynchronization sync(nullptr, &recorder);
        int changes = 0;
        sync.onActiveChanged = [&changes] { ++changes; };
        sync.setActive(true);
        sync.endDateTime = kova::TDateTime(c.end);
        // Differs from both possible outcomes, 20 when sent and -1 when refused, so a field left
        // untouched would show.
        sync.lastRequestNumber = 4;
        int64_t counter = 20;
        const kova::TDateTime asked(deviceSyncDay.value() + c.offsetSeconds / 86400);
        sync.requestImageFrom(counter, asked, DeviceSynchronization::directionForward);

        EXPECT_EQ(recorder.sent.size(), c.sent ? 1u : 0u);
        EXPECT_EQ(counter, c.sent ? 21 : 20);
        EXPECT_EQ(sync.lastRequestNumber, c.sent ? 20 : -1);
        EXPECT_EQ(sync.isActive(), c.sent);
        // `setActive(true)` accounts for the first call. Sending adds none, while a refusal
        // reports the switch to inactive as the second.
        EXPECT_EQ(changes, c.sent ? 1 : 2);
    }
}

TEST_F(DeviceSync, ResetEndsTheRunAndKeepsTheFrameTimes)
{
    int64_t counter = 3;
    entry.requestImageAt(counter, "", deviceSyncDay, 5);
    entry.setActive(true);
    auto held = ViewerItem::create(nullptr);
    // Once the pointer is moved into the entry, the entry is the sole owner, so the weak pointer
    // expires only if `reset` lets the image go.
    std::weak_ptr<ViewerItem> heldWatch = held;
    entry.heldImage = std::move(held);
    entry.finished = true;
    entry.keyFrameSeen = true;
    entry.intraRequested = true;
    // Each time gets a different value, so that one kept or cleared in place of another is noticed
    // below.
    entry.currentFrameTime = 1.0;
    entry.lastImageWallTime = 2.0;
    entry.previousFrameTime = 3.0;
    entry.nextFrameTime = 4.0;
    entry.headerTimeStamp = 5.0;
    entry.targetDateTime = 6.0;
    entry.endDateTime = 7.0;
    // `setActive(true)` has already been reported; zeroing the count leaves just the call made by
    // `reset`.
    activeChanges = 0;

    entry.reset();

    EXPECT_TRUE(heldWatch.expired());
    EXPECT_FALSE(entry.isActive());
    EXPECT_FALSE(entry.finished);
    EXPECT_FALSE(entry.keyFrameSeen);
    EXPECT_FALSE(entry.intraRequested);
    EXPECT_EQ(entry.lastRequestNumber, -1);
    EXPECT_EQ(entry.lastImageWallTime.value(), 0.0);
    EXPECT_EQ(entry.targetDateTime.value(), 0.0);
    EXPECT_EQ(entry.currentFrameTime.value(), 1.0);
    EXPECT_EQ(entry.previousFrameTime.value(), 3.0);
    EXPECT_EQ(entry.nextFrameTime.value(), 4.0);
    EXPECT_EQ(entry.headerTimeStamp.value(), 5.0);
    EXPECT_EQ(entry.endDateTime.value(), 7.0);
    EXPECT_DOUBLE_EQ(entry.lastRequestedDateTime.value(), deviceSyncDay.value());
    EXPECT_EQ(entry.lastRequestKind(), 5);
    EXPECT_EQ(activeChanges, 1);
    // Requests after a reset go on with the synchroniser's counter.
    entry.requestImageFrom(counter, kova::TDateTime(6.5), DeviceSynchronization::directionBackward);
    // The first request took 3 and moved the counter to 4, which `reset` cannot touch. The
    // requested 6.5 lies before the kept end of 7.0, so it is sent.
    EXPECT_EQ(entry.lastRequestNumber, 4);
    EXPECT_EQ(requests.sent.size(), 2u);
}

TEST_F(DeviceSync, EveryActiveChangeResetAndDestructionIsReported)
{
    // Both results live outside the inner block because the callback still runs while `sync` is
    // being destroyed.
    std::vector<bool> seen;
    int destroyedCalls = 0;
    {
        DeviceSynchronization sync(nullptr, &requests);
        // Reading `isActive()` inside the callback shows that the new value is already in place
        // when the call comes.
        sync.onActiveChanged = [&seen, &sync] { seen.push_back(sync.isActive()); };
        sync.reset();  // never active: still reported
        sync.setActive(true);
        sync.setActive(true);  // no change of value: reported as well
        sync.setActive(false);
        EXPECT_EQ(seen, (std::vector<bool>{false, true, true, false}));
        // Swapping the callback after the checks above leaves the destructor's call as the only
        // one counted.
        sync.onActiveChanged = [&destroyedCalls] { ++destroyedCalls; };
    }
    EXPECT_EQ(destroyedCalls, 1);
}

// Both kinds of request carry the address of the entry's own block, not a copy, so the recorded
// pointers can be read only while the entry still holds it. Without a block the pointer is null,
// as the first test shows.
TEST_F(DeviceSync, ExtraBlockTravelsWithEveryRequest)
{
    entry.extraBlock = std::make_unique<ImageRequest::MotionMask>();
    (*entry.extraBlock)[1199] = 0x5A;
    int64_t counter = 0;
    entry.requestImageFrom(counter, deviceSyncDay, DeviceSynchronization::directionForward);
    entry.requestImageAt(counter, "", deviceSyncDay, 1);
    ASSERT_EQ(requests.sent.size(), 2u);
    for (const SentImageRequest& sent : requests.sent) {
        ASSERT_EQ(sent.request.motionMask, entry.extraBlock.get());
        EXPECT_EQ((*sent.request.motionMask)[1199], 0x5A);
    }
}

}  // namespace
