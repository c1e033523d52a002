// Timeline data on its way to the UI thread: while the UI thread is busy (the recorder below delivers
// nothing until the test says so), a server's flood of timeline replies queues one record per device,
// kind and day, and the newest data of each goes out once the pending one has been delivered.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/model/analytics/process/timeline_data.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/timeline_posts.h"
#include "tests/common/post_recorder.h"
#include "tests/common/test_support.h"
#include "tests/server_link/client_test_support.h"

namespace timeline_posts_test {

using namespace vexor::test;
using vms_common::kova_core::TimelineData;
using vms_common::kova_core_client::TimelinePosts;
using vms_common::network::kNVTextFieldId;
using vms_common::network::TNVPacket;
using Channel = NvRecordingServer::Channel;

constexpr double timelinePostDay = 45000.0;

// A timeline reply (0x40110156) of a device and day, its value numbering it.
std::vector<uint8_t> timelinePostPacket(int32_t deviceId, double day, int64_t value)
{
    TNVPacket packet(0x40110156);
    RecordingServerLink::addUInt64(packet, 0x40110012, 4242);
    RecordingServerLink::addInt(packet, 0x40110005, deviceId);
    RecordingServerLink::addText(packet, kNVTextFieldId, "Motion");
    RecordingServerLink::addDouble(packet, 0x40110004, day);
    RecordingServerLink::addDouble(packet, 0x40110004, day + 1.0);
    RecordingServerLink::addUInt64(packet, 0x40110012, static_cast<uint64_t>(value));
    RecordingServerLink::addInt(packet, 0x40110005, 8);
    const uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    packet.addField(0x40110008, block, 8, vms_common::network::NVKind::Field);
    return NvRecordingServer::packetBytes(packet);
}

std::shared_ptr<TimelineData> timelinePostRecord(int32_t deviceId, double day, int64_t value)
{
    auto record = std::make_shared<TimelineData>();
    record->serverId = 4242;
    record->deviceId = deviceId;
    record->name = "Motion";
    record->startDay = day;
    record->endDay = day + 1.0;
    record->value = value;
    return record;
}

// The UI thread catching up: handles the recorded posts in order, from `next` on, running the functions
// (which may post again) until none is left; returns the values of the timeline records it was handed,
// per device and day.
std::map<std::pair<int32_t, double>, std::vector<int64_t>> timelinePostDeliver(PostRecorder& posts, size_t& next)
{
    std::map<std::pair<int32_t, double>, std::vector<int64_t>> handed;
    for (std::vector<PostRecorder::Post> all = posts.posts(); next < all.size(); all = posts.posts()) {
        const PostRecorder::Post post = all[next++];
        if (post.code == TimelinePosts::timelineObject) {
            const auto record = std::static_pointer_cast<TimelineData>(post.object);
            handed[{record->deviceId, record->startDay}].push_back(record->value);
        } else if (post.code == TimelinePosts::runFunctionObject) {
            (*std::static_pointer_cast<std::function<void()>>(post.object))();
        }
    }
    return handed;
}

TEST(TimelinePosts_peer, TwoThousandRepliesForABusyUiThreadQueueOneRecordPerDeviceAndDay)
{
    PostRecorder posts;
    NvRecordingServer server(linkServerOptions());
    std::unique_ptr<vms_common::kova_core_client::TKovaServer> session = makeLinkSession(server);
    ASSERT_TRUE(loginLinkSession(*session));

    // Two devices, two days each; then one reply of a fifth device and day, handled after all of them.
    const std::pair<int32_t, double> keys[] = {
        {1, timelinePostDay}, {1, timelinePostDay + 1}, {2, timelinePostDay}, {2, timelinePostDay + 1}};
    constexpr int64_t replies = 2000;
    PeakResidentGrowth growth;
    ASSERT_TRUE(growth.valid());
    for (int64_t i = 0; i < replies; ++i) {
        const auto& [device, day] = keys[i % 4];
        server.push(Channel::Command, timelinePostPacket(device, day, i));
    }
    server.push(Channel::Command, timelinePostPacket(9, timelinePostDay, replies));
    ASSERT_TRUE(posts.waitFor(TimelinePosts::timelineObject, 5, std::chrono::seconds(60)));
    // Each record holds a day of seconds (about 256 KB): 2,000 of them queued would be 500 MB.
    EXPECT_LT(growth.kib(), 64 * 1024);
    EXPECT_EQ(posts.count(TimelinePosts::timelineObject), 5u);

    // The UI thread catches up: each device and day gets its first record and then its newest one.
    size_t next = 0;
    const auto handed = timelinePostDeliver(posts, next);
    for (int64_t k = 0; k < 4; ++k) {
        EXPECT_EQ(handed.at(keys[k]), (std::vector<int64_t>{k, replies - 4 + k})) << k;
    }
    EXPECT_EQ(handed.at({9, timelinePostDay}), std::vector<int64_t>{replies});

    // All delivered: the next reply of a device and day goes out at once again.
    server.push(Channel::Command, timelinePostPacket(1, timelinePostDay, replies + 1));
    ASSERT_TRUE(posts.waitFor(TimelinePosts::timelineObject, 10, std::chrono::seconds(10)));
    EXPECT_EQ(timelinePostDeliver(posts, next).at(keys[0]), std::vector<int64_t>{replies + 1});
    session->Connection().Stop();
}

// At most maxPendingKeys devices and days wait for the UI thread; a further one is dropped, and a delivery
// makes room again. Without a poster nothing is kept.
TEST(TimelinePosts, PendingKeysAreBounded)
{
    TimelinePosts alone;
    alone.post(timelinePostRecord(1, timelinePostDay, 1));
    EXPECT_EQ(alone.pendingKeys(), 0u);

    PostRecorder posts;
    TimelinePosts timeline;
    const auto bound = static_cast<int32_t>(TimelinePosts::maxPendingKeys);
    for (int32_t device = 0; device < bound + 10; ++device) {
        timeline.post(timelinePostRecord(device, timelinePostDay, device));
    }
    EXPECT_EQ(timeline.pendingKeys(), TimelinePosts::maxPendingKeys);
    EXPECT_EQ(posts.count(TimelinePosts::timelineObject), TimelinePosts::maxPendingKeys);
    size_t next = 0;
    EXPECT_EQ(timelinePostDeliver(posts, next).size(), TimelinePosts::maxPendingKeys);
    EXPECT_EQ(timeline.pendingKeys(), 0u);
    timeline.post(timelinePostRecord(bound + 5, timelinePostDay, 7));
    EXPECT_EQ(timeline.pendingKeys(), 1u);
}

}  // namespace timeline_posts_test
