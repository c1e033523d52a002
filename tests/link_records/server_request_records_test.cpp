#include "common/link_records/requests/server_request_records.h"

#include <gtest/gtest.h>

using namespace vms_common::kova_core_client;

TEST(TimelineRequest, KeyIsServerDeviceKindAndRange)
{
    TimelineRequest a;
    a.serverId = 7;
    a.deviceId = 3;
    a.kind = "Motion";
    a.from = 45000.0;
    a.to = 45001.0;
    a.time = 1.0;
    TimelineRequest b = a;
    b.time = 2.0;
    b.notified = true;
    EXPECT_TRUE(a.sameKey(b));
    for (auto change : {+[](TimelineRequest& r) { r.serverId = 8; }, +[](TimelineRequest& r) { r.deviceId = 4; },
                        +[](TimelineRequest& r) { r.kind = "Audio"; }, +[](TimelineRequest& r) { r.from += 1e-9; },
                        +[](TimelineRequest& r) { r.to = 45002.0; }}) {
        TimelineRequest c = a;
        change(c);
        EXPECT_FALSE(a.sameKey(c));
    }
}
