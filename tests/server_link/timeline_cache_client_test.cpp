// The timeline client's request bookkeeping: which requests are sent, when the busy callback hears of a
// device, and that replies land in the cache folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/base/streams/memory_stream.h"
#include "common/server_link/timeline/timeline_cache_client.h"
#include "common/server_link/timeline/timeline_data_cache.h"
#include "tests/common/test_support.h"
#include "tests/fakes/fake_server_request_service.h"

namespace timeline_cache_client_test {

using vms_common::kova_core::TimelineKey;
using vms_common::kova_core_client::TimelineCacheClient;
using vms_common::kova_core_client::TimelineRequest;

TimelineRequest cacheClientRecord(uint64_t server, int32_t device, const std::string& kind, double from, double time)
{
    TimelineRequest record;
    record.serverId = server;
    record.deviceId = device;
    record.kind = kind;
    record.from = from;
    record.to = from + 1;
    record.time = time;
    return record;
}

TimelineKey cacheClientKey(const TimelineRequest& record)
{
    TimelineKey key;
    key.serverId = record.serverId;
    key.deviceId = record.deviceId;
    key.name = record.kind;
    key.start = record.from;
    key.end = record.to;
    return key;
}

class TimelineCacheClientTest : public ::testing::Test {
protected:
    TimelineCacheClientTest()
    {
        client.setBusyCallback([this](uint64_t server, int32_t device, bool busy) {
            calls.push_back(std::to_string(server) + "/" + std::to_string(device) + (busy ? " busy" : " idle"));
        });
    }

    vexor::test::TempDir dir;
    vexor::fakes::RecordingRequestService service;
    TimelineCacheClient client{dir.file("cache/TimelineCacheClient/"), service};
    std::vector<std::string> calls;
};

// One line per step: the request (or a reply) and what the service and the callback saw.
TEST_F(TimelineCacheClientTest, RequestAndReplyTable)
{
    struct Step {
        const char* what;
        TimelineRequest record;
        int32_t silent;
        bool accepted;  // request's result (replies: ignored)
        size_t sent;  // requests the service has seen after the step
        std::vector<std::string> calls;  // all busy calls after the step
    };
    const TimelineRequest motion = cacheClientRecord(12, 1, "Motion", 100, 5);
    const TimelineRequest motionNewer = cacheClientRecord(12, 1, "Motion", 100, 6);
    const TimelineRequest events = cacheClientRecord(12, 1, "Events", 100, 5);
    const TimelineRequest silent = cacheClientRecord(12, 2, "Motion", 100, 5);
    const std::vector<Step> steps = {
        {"request", motion, 0, true, 1, {"12/1 busy"}},
        // Same key, same time: refused, nothing sent, no callback.
        {"request", motion, 0, false, 1, {"12/1 busy"}},
        // Same key, older time: refused too.
        {"request", cacheClientRecord(12, 1, "Motion", 100, 4), 0, false, 1, {"12/1 busy"}},
        {"request", motionNewer, 0, true, 2, {"12/1 busy", "12/1 busy"}},
        {"request", events, 0, true, 3, {"12/1 busy", "12/1 busy", "12/1 busy"}},
        // A silent request is sent and kept, and announces nothing.
        {"request", silent, 1, true, 4, {"12/1 busy", "12/1 busy", "12/1 busy"}},
        // The Motion reply: Events of the same device is still announced, so the device stays busy.
        {"reply", motion, 0, true, 4, {"12/1 busy", "12/1 busy", "12/1 busy"}},
        {"reply", events, 0, true, 4, {"12/1 busy", "12/1 busy", "12/1 busy", "12/1 idle"}},
        // A silent record never holds its device busy; its reply reports idle all the same.
        {"reply", silent, 0, true, 4, {"12/1 busy", "12/1 busy", "12/1 busy", "12/1 idle", "12/2 idle"}},
        // After the reply the key may be asked again.
        {"request", motion, 0, true, 5, {"12/1 busy", "12/1 busy", "12/1 busy", "12/1 idle", "12/2 idle", "12/1 busy"}},
    };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.what) + " step " + std::to_string(index++));
        if (std::string(step.what) == "request") {
            EXPECT_EQ(client.request(step.record, step.silent), step.accepted);
        } else {
            TRyxMemoryStream data;
            data.setText(step.record.kind + " data");
            client.onReply(cacheClientKey(step.record), data);
        }
        EXPECT_EQ(service.timelines.size(), step.sent);
        EXPECT_EQ(calls, step.calls);
    }
    // The records as sent: the announced ones marked notified, the silent flag passed on.
    ASSERT_EQ(service.timelines.size(), 5u);
    EXPECT_TRUE(service.timelines[0].request.notified);
    EXPECT_EQ(service.timelines[1].request.time, 6);
    EXPECT_EQ(service.timelines[3].silent, 1);
    EXPECT_FALSE(service.timelines[3].request.notified);
    ASSERT_EQ(client.pendingRequests().size(), 1u);
}

TEST_F(TimelineCacheClientTest, TheCallbackComesBeforeTheRequestIsSent)
{
    std::vector<std::string> order;
    client.setBusyCallback([&](uint64_t, int32_t, bool busy) { order.push_back(busy ? "busy" : "idle"); });
    service.onTimeline = [&](const TimelineRequest&) { order.push_back("sent"); };
    ASSERT_TRUE(client.request(cacheClientRecord(3, 4, "Motion", 200, 1), 0));
    EXPECT_EQ(order, (std::vector<std::string>{"busy", "sent"}));
}

TEST_F(TimelineCacheClientTest, ReplyWithoutPendingRecordIsStoredAndReportsIdle)
{
    const TimelineRequest record = cacheClientRecord(12, 1, "Motion", 100, 1);
    TRyxMemoryStream data;
    data.setText(std::string("a\0b", 3));
    EXPECT_TRUE(client.onReply(cacheClientKey(record), data));
    EXPECT_EQ(calls, (std::vector<std::string>{"12/1 idle"}));
    ASSERT_TRUE(client.cache().flush());
    EXPECT_TRUE(std::filesystem::exists(dir.file("cache/TimelineCacheClient/12-1-Motion-100.000-101.000.dat")));

    // A new client on the same folder finds it on disk.
    TimelineCacheClient again(dir.file("cache/TimelineCacheClient/"), service);
    TRyxMemoryStream loaded;
    ASSERT_TRUE(again.load(cacheClientKey(record), loaded));
    EXPECT_EQ(std::string(loaded.memory(), loaded.size()), std::string("a\0b", 3));

    again.purgeBefore(12, 1, 101.5);
    EXPECT_FALSE(std::filesystem::exists(dir.file("cache/TimelineCacheClient/12-1-Motion-100.000-101.000.dat")));
}

TEST_F(TimelineCacheClientTest, WithoutCallbackRequestsAreStillSentAndNotMarked)
{
    client.setBusyCallback(nullptr);
    ASSERT_TRUE(client.request(cacheClientRecord(1, 1, "Motion", 10, 1), 0));
    ASSERT_EQ(service.timelines.size(), 1u);
    EXPECT_FALSE(service.timelines[0].request.notified);
    TRyxMemoryStream data;
    client.onReply(cacheClientKey(cacheClientRecord(1, 1, "Motion", 10, 1)), data);
    EXPECT_TRUE(client.pendingRequests().empty());
}

}  // namespace timeline_cache_client_test
