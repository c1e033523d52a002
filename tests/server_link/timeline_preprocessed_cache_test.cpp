// The timeline's per-day tables over the real timeline cache client and a private cache folder: day blobs
// typed byte by byte from their layout (little-endian counts, IEEE doubles, zero-terminated texts), the
// interval sums with and without midnight, the least-used record dropped for the 101st, today's data asked
// for again 5 s after its rebuild, the event searches, and the cameras that leave the timeline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/base/streams/memory_stream.h"
#include "common/server_link/timeline/timeline_cache_client.h"
#include "common/server_link/timeline/timeline_data_cache.h"
#include "common/server_link/timeline/timeline_preprocessed_cache.h"
#include "tests/common/test_support.h"
#include "tests/fakes/fake_server_request_service.h"

namespace timeline_preprocessed_cache_test {

using vms_common::kova_core::TimelineKey;
using vms_common::kova_core_client::PreprocessedEventInfo;
using vms_common::kova_core_client::PreprocessedInfo;
using vms_common::kova_core_client::PreprocessedVideoTagInfo;
using vms_common::kova_core_client::TimelineCacheClient;
using vms_common::kova_core_client::TimelineCamera;
using vms_common::kova_core_client::TimelinePreprocessedCache;
using vms_common::kova_core_client::TimelineVideoTag;

constexpr uint64_t kServer = 4242;
constexpr int32_t kDevice = 5;
// 2024-05-14 00:00 UTC.
constexpr int32_t kDay = 45427;
constexpr int64_t kSecondNs = 1000000000;

double at(int32_t day, double second)
{
    return day + second / 86400.0;
}

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (const int value : values) {
        out += static_cast<char>(value);
    }
    return out;
}

// The "Event" day of kDay: three events, two of them at 10:00:00.5, one at 23:59:59.5.
std::string eventDay()
{
    return bytes({0x03, 0x00, 0x00, 0x00}) +  // count 3
           bytes({0x3a, 0x78, 0x61, 0x55, 0x6d, 0x2e, 0xe6, 0x40}) +  // 45427.416672453706 (10:00:00.5)
           "Motion(Line 1)" + bytes({0}) +  //
           bytes({0x3a, 0x78, 0x61, 0x55, 0x6d, 0x2e, 0xe6, 0x40}) +  // the same time
           "Door open" + bytes({0}) +  //
           bytes({0x1c, 0xdd, 0xf3, 0xff, 0x7f, 0x2e, 0xe6, 0x40}) +  // 45427.999994212965 (23:59:59.5)
           "Late" + bytes({0});
}

// The "Event" day after: one event at 00:00:03.5.
std::string eventNextDay()
{
    return bytes({0x01, 0x00, 0x00, 0x00}) + bytes({0x3e, 0xf4, 0x54, 0x00, 0x80, 0x2e, 0xe6, 0x40}) + "Early" +
           bytes({0});
}

// The "videotag" day of kDay: tag 7 from 23:59:50.5 over midnight to 00:00:05.5 (its end's second is not after
// its start's: listed, covering nothing), tag 8 from 23:59:00.5 to 23:59:59.9.
std::string tagDay()
{
    return bytes({0x02, 0x00, 0x00, 0x00}) +  // count 2
           bytes({0x07, 0, 0, 0, 0, 0, 0, 0}) +  // id 7
           bytes({0x0e, 0x69, 0x19, 0xff, 0x7f, 0x2e, 0xe6, 0x40}) +  // start 23:59:50.5
           bytes({0x0e, 0x69, 0x19, 0xff, 0x7f, 0x2e, 0xe6, 0x40}) +  // its time
           bytes({0xcf, 0x7f, 0x85, 0x00, 0x80, 0x2e, 0xe6, 0x40}) +  // end 00:00:05.5 next day
           "Midnight" + bytes({0}) + "over the day" + bytes({0}) +  //
           bytes({0x08, 0, 0, 0, 0, 0, 0, 0}) +  // id 8
           bytes({0xdf, 0xc7, 0x5b, 0xfa, 0x7f, 0x2e, 0xe6, 0x40}) +  // start 23:59:00.5
           bytes({0xdf, 0xc7, 0x5b, 0xfa, 0x7f, 0x2e, 0xe6, 0x40}) +  // its time
           bytes({0x9f, 0x92, 0xfd, 0xff, 0x7f, 0x2e, 0xe6, 0x40}) +  // end 23:59:59.9
           "Last minute" + bytes({0}) + "" + bytes({0});
}

// The "videotag" day after: tag 9 from 00:00:00.5 to 00:00:10.5.
std::string tagNextDay()
{
    return bytes({0x01, 0x00, 0x00, 0x00}) + bytes({0x09, 0, 0, 0, 0, 0, 0, 0}) +
           bytes({0xe4, 0x22, 0x0c, 0x00, 0x80, 0x2e, 0xe6, 0x40}) +
           bytes({0xe4, 0x22, 0x0c, 0x00, 0x80, 0x2e, 0xe6, 0x40}) +
           bytes({0xbb, 0xdc, 0xfe, 0x00, 0x80, 0x2e, 0xe6, 0x40}) + "First" + bytes({0}) + "seconds" + bytes({0});
}

// A ramp: second i has level i mod 256.
std::string motionRamp()
{
    std::string day(86400, '\0');
    for (size_t i = 0; i < day.size(); ++i) {
        day[i] = static_cast<char>(i % 256);
    }
    return day;
}

int rampSum(int from, int to)
{
    int sum = 0;
    for (int s = from; s <= to; ++s) {
        sum += s % 256;
    }
    return sum;
}

class TimelinePreprocessedCacheTest : public ::testing::Test {
protected:
    TimelinePreprocessedCacheTest() { cache.setDataService(&client); }

    // The server's answer for the day, as the network thread hands it over.
    void deliver(const std::string& kind, int32_t day, const std::string& data)
    {
        TimelineKey key;
        key.serverId = kServer;
        key.deviceId = kDevice;
        key.name = kind;
        key.start = day;
        key.end = day + 1.0;
        TRyxMemoryStream stream;
        stream.write(data.data(), static_cast<int>(data.size()));
        client.onReply(key, stream);
    }
    size_t requestsFor(const std::string& kind, int32_t day) const
    {
        size_t count = 0;
        for (const auto& sent : service.timelines) {
            count += sent.request.kind == kind && sent.request.from == day ? 1 : 0;
        }
        return count;
    }

    vexor::test::TempDir dir;
    vexor::fakes::RecordingRequestService service;
    TimelineCacheClient client{dir.file("TimelineCacheClient/"), service};
    TimelinePreprocessedCache cache;
    int64_t stamp = 1000;
};

TEST_F(TimelinePreprocessedCacheTest, AMissingDayIsRequestedByItsKeyAndFilledOnceTheAnswerArrives)
{
    const double reference = at(kDay + 1, 3600);
    EXPECT_EQ(cache.motionLevel(kServer, kDevice, at(kDay, 100.5), at(kDay, 100.5), reference, ++stamp), 0);
    ASSERT_EQ(service.timelines.size(), 1u);
    const auto& sent = service.timelines.front();
    EXPECT_EQ(sent.request.serverId, kServer);
    EXPECT_EQ(sent.request.deviceId, kDevice);
    EXPECT_EQ(sent.request.kind, "Motion");
    EXPECT_EQ(sent.request.from, kDay);
    EXPECT_EQ(sent.request.to, kDay + 1.0);
    EXPECT_EQ(sent.request.time, reference);
    EXPECT_EQ(sent.silent, 0);  // nothing held yet

    deliver("Motion", kDay, motionRamp());
    EXPECT_EQ(cache.motionLevel(kServer, kDevice, at(kDay, 100.5), at(kDay, 100.5), reference, ++stamp), 100);
    // A past day whose data is held is not asked for again.
    EXPECT_EQ(cache.motionLevel(kServer, kDevice, at(kDay, 300.5), at(kDay, 300.5), reference, ++stamp), 300 % 256);
    EXPECT_EQ(requestsFor("Motion", kDay), 1u);
}

// The interval formulas: one second, an interval within the day, one crossing midnight, and one whose end lies
// two days on (only the first day counts).
TEST_F(TimelinePreprocessedCacheTest, IntervalSumsWithinADayAndOverMidnight)
{
    std::string nextDay(86400, static_cast<char>(10));
    deliver("Motion", kDay, motionRamp());
    deliver("Motion", kDay + 1, nextDay);
    deliver("Audio", kDay, motionRamp());
    deliver("Audio", kDay + 1, nextDay);
    const double reference = at(kDay + 3, 0);
    // Created (and asked for) at the first stamp, filled from the store at the next.
    ++stamp;
    for (const int32_t day : {kDay, kDay + 1}) {
        cache.motionInfo(kServer, kDevice, day, reference, stamp);
        cache.audioInfo(kServer, kDevice, day, reference, stamp);
    }
    ++stamp;

    struct Case {
        const char* name;
        double from;
        double to;
        int motion;
        int audio;
    };
    const Case cases[] = {
        {"one second", at(kDay, 513.5), at(kDay, 513.7), 513 % 256, 513 % 256},
        {"second 0", at(kDay, 0.2), at(kDay, 0.9), 0, 0},
        {"ten seconds", at(kDay, 1000.5), at(kDay, 1009.5), rampSum(1000, 1009) / 10, rampSum(1000, 1009)},
        {"23:59:50 to 00:00:05", at(kDay, 86390.5), at(kDay + 1, 5.5), (rampSum(86390, 86399) + 6 * 10) / 16,
         rampSum(86390, 86399) + 6 * 10},
        {"two days on: only the first day", at(kDay, 1000.5), at(kDay + 2, 1009.5), rampSum(1000, 1009) / 10,
         rampSum(1000, 1009)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cache.motionLevel(kServer, kDevice, c.from, c.to, reference, stamp), c.motion) << c.name;
        EXPECT_EQ(cache.audioLevel(kServer, kDevice, c.from, c.to, reference, stamp), c.audio) << c.name;
    }
}

TEST_F(TimelinePreprocessedCacheTest, AShortMotionDayReadsZeroAfterItsLastByte)
{
    deliver("Motion", kDay, std::string(100, static_cast<char>(200)));
    const double reference = at(kDay + 1, 0);
    cache.motionInfo(kServer, kDevice, kDay, reference, ++stamp);
    EXPECT_EQ(cache.motionLevel(kServer, kDevice, at(kDay, 99.5), at(kDay, 99.5), reference, ++stamp), 200);
    EXPECT_EQ(cache.motionLevel(kServer, kDevice, at(kDay, 100.5), at(kDay, 5000.5), reference, stamp), 0);
    EXPECT_EQ(cache.motionLevel(kServer, kDevice, at(kDay, 90.5), at(kDay, 109.5), reference, stamp), 100);
}

TEST_F(TimelinePreprocessedCacheTest, EventsWithEqualTimesAreAllKeptAndReturned)
{
    deliver("Event", kDay, eventDay());
    deliver("Event", kDay + 1, eventNextDay());
    const double reference = at(kDay + 2, 0);
    cache.eventInfo(kServer, kDevice, kDay, reference, ++stamp);
    cache.eventInfo(kServer, kDevice, kDay + 1, reference, stamp);
    const auto record = cache.eventInfo(kServer, kDevice, kDay, reference, ++stamp);
    ASSERT_EQ(record->events.size(), 3u);
    EXPECT_FALSE(record->pending);
    EXPECT_EQ(record->counts[36000], 2);
    EXPECT_EQ(record->counts[86399], 1);
    EXPECT_EQ(record->cumulative[86400], 3);

    std::multimap<double, std::string> events;
    cache.eventsBetween(kServer, kDevice, at(kDay, 36000), at(kDay, 36001), reference, events, stamp);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events.begin()->first, at(kDay, 36000.5));
    EXPECT_EQ(events.begin()->second, "Motion(Line 1)");
    EXPECT_EQ(std::next(events.begin())->second, "Door open");

    // Over midnight both days give their events; the out list keeps what it held.
    cache.eventsBetween(kServer, kDevice, at(kDay, 86390.5), at(kDay + 1, 5.5), reference, events, stamp);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(std::prev(events.end(), 2)->second, "Late");
    EXPECT_EQ(std::prev(events.end())->second, "Early");
    EXPECT_EQ(std::prev(events.end())->first, at(kDay + 1, 3.5));
}

TEST_F(TimelinePreprocessedCacheTest, VideoTagsCoverTheirSecondsAndATagOverMidnightCoversNone)
{
    deliver("videotag", kDay, tagDay());
    deliver("videotag", kDay + 1, tagNextDay());
    const double reference = at(kDay + 2, 0);
    cache.videoTagInfo(kServer, kDevice, kDay, reference, ++stamp);
    cache.videoTagInfo(kServer, kDevice, kDay + 1, reference, stamp);
    const auto record = cache.videoTagInfo(kServer, kDevice, kDay, reference, ++stamp);
    ASSERT_EQ(record->tags.size(), 2u);
    EXPECT_EQ(record->tags[0].id, 7u);
    EXPECT_EQ(record->tags[0].title, "Midnight");
    EXPECT_EQ(record->tags[0].comment, "over the day");
    EXPECT_EQ(record->tags[0].end, at(kDay + 1, 5.5));
    EXPECT_EQ(record->tags[1].title, "Last minute");
    EXPECT_EQ(record->tags[1].comment, "");
    EXPECT_EQ(record->coverage[86339], 0);
    EXPECT_EQ(record->coverage[86340], 1);
    EXPECT_EQ(record->coverage[86398], 1);
    EXPECT_EQ(record->coverage[86399], 0);  // its end's second is not covered
    EXPECT_EQ(record->cumulative[86400], 59);

    TimelineVideoTag tag;
    // One second: the tags covering it, also at second 0 of the next day.
    EXPECT_EQ(cache.videoTagsBetween(kServer, kDevice, at(kDay, 86345.2), at(kDay, 86345.8), reference, stamp, tag), 1);
    EXPECT_EQ(tag.id, 8u);
    TimelineVideoTag next;
    EXPECT_EQ(cache.videoTagsBetween(kServer, kDevice, at(kDay + 1, 0.6), at(kDay + 1, 0.9), reference, stamp, next),
              1);
    EXPECT_EQ(next.id, 9u);
    // Seconds sf to st - 1 within one day.
    TimelineVideoTag within;
    EXPECT_EQ(cache.videoTagsBetween(kServer, kDevice, at(kDay, 86330.5), at(kDay, 86350.5), reference, stamp, within),
              10);
    // Over midnight: the end of the first day and the start of the next, the out tag from the next day.
    TimelineVideoTag crossing;
    EXPECT_EQ(
        cache.videoTagsBetween(kServer, kDevice, at(kDay, 86390.5), at(kDay + 1, 5.5), reference, stamp, crossing),
        9 + 5);
    EXPECT_EQ(crossing.id, 9u);
    // The tag over midnight alone: listed, but no second is counted, and the out tag stays as it was.
    TimelineVideoTag untouched;
    untouched.id = 99;
    EXPECT_EQ(
        cache.videoTagsBetween(kServer, kDevice, at(kDay + 1, 20.5), at(kDay + 1, 30.5), reference, stamp, untouched),
        0);
    EXPECT_EQ(untouched.id, 99u);
}

TEST_F(TimelinePreprocessedCacheTest, TheHundredAndFirstRecordDropsTheLeastRecentlyUsed)
{
    const double reference = at(kDay + 500, 0);
    std::vector<std::shared_ptr<PreprocessedInfo>> records;
    for (int i = 0; i < 100; ++i) {
        records.push_back(cache.motionInfo(kServer, kDevice, kDay + i, reference, ++stamp));
    }
    // Day 0 is looked up again: day 1 is now the least recently used.
    EXPECT_EQ(cache.motionInfo(kServer, kDevice, kDay, reference, ++stamp), records[0]);
    cache.motionInfo(kServer, kDevice, kDay + 100, reference, ++stamp);
    EXPECT_EQ(cache.motionInfo(kServer, kDevice, kDay, reference, ++stamp), records[0]);
    EXPECT_EQ(cache.motionInfo(kServer, kDevice, kDay + 2, reference, ++stamp), records[2]);
    // Day 1 was dropped: asking again makes a new record (the old one lives on with whoever holds it).
    const auto again = cache.motionInfo(kServer, kDevice, kDay + 1, reference, ++stamp);
    EXPECT_NE(again, records[1]);
    EXPECT_EQ(records[1]->day, kDay + 1);
    // Each kind keeps its own list.
    EXPECT_EQ(cache.audioInfo(kServer, kDevice, kDay + 1, reference, ++stamp)->day, kDay + 1);
}

TEST_F(TimelinePreprocessedCacheTest, TodayIsAskedForAgainFiveSecondsAfterItsRebuild)
{
    const double today = at(kDay, 43200);
    cache.motionInfo(kServer, kDevice, kDay, today, stamp);
    ASSERT_EQ(requestsFor("Motion", kDay), 1u);
    deliver("Motion", kDay, std::string(40000, '\x05'));

    stamp += kSecondNs;
    const auto record = cache.motionInfo(kServer, kDevice, kDay, today, stamp);
    const int64_t rebuilt = record->rebuiltAt;
    EXPECT_EQ(rebuilt, stamp);
    EXPECT_EQ(record->cumulative[40000], 5 * 40000);
    stamp = rebuilt + 5 * kSecondNs;
    cache.motionInfo(kServer, kDevice, kDay, today, stamp);
    EXPECT_EQ(requestsFor("Motion", kDay), 1u) << "5 s after the rebuild the data is still fresh";
    stamp += 1;
    cache.motionInfo(kServer, kDevice, kDay, today, stamp);
    ASSERT_EQ(requestsFor("Motion", kDay), 2u);
    EXPECT_EQ(service.timelines.back().silent, 40000) << "the size already held goes with the request";

    // The day grew: rebuilt, fresh again for 5 s.
    deliver("Motion", kDay, std::string(50000, '\x05'));
    stamp += kSecondNs;
    EXPECT_EQ(cache.motionInfo(kServer, kDevice, kDay, today, stamp)->cumulative[86400], 5 * 50000);
    stamp += 4 * kSecondNs;
    cache.motionInfo(kServer, kDevice, kDay, today, stamp);
    EXPECT_EQ(requestsFor("Motion", kDay), 2u);
}

// A server that answers every request at once with today's data as it has it (a whole day of levels, the
// same size all day), and a timeline drawn again at each answer, 200 times a second: today is asked for
// again once every five seconds, not at each drawing an answer brings; and an answer equal to the day held
// tells its caller there is nothing new to draw.
TEST_F(TimelinePreprocessedCacheTest, AnAnswerEqualToTheHeldDayBringsNoRequestOfItsOwn)
{
    const double today = at(kDay, 43200);
    const std::string day = motionRamp();
    size_t unanswered = 0;
    service.onTimeline = [&](const vms_common::kova_core_client::TimelineRequest&) { ++unanswered; };
    size_t changes = 0;
    constexpr int64_t kStepNs = 5000000;
    constexpr int kSteps = 20 * 200;  // twenty seconds
    for (int step = 0; step < kSteps; ++step) {
        stamp += kStepNs;
        cache.motionLevel(kServer, kDevice, at(kDay, 100.5), at(kDay, 100.5), today, stamp);
        for (; unanswered > 0; --unanswered) {
            TimelineKey key;
            key.serverId = kServer;
            key.deviceId = kDevice;
            key.name = "Motion";
            key.start = kDay;
            key.end = kDay + 1.0;
            TRyxMemoryStream stream;
            stream.write(day.data(), static_cast<int>(day.size()));
            changes += client.onReply(key, stream) ? 1 : 0;
        }
    }
    EXPECT_LE(requestsFor("Motion", kDay), 5u) << "one request, then one every 5 s of the 20";
    EXPECT_GE(requestsFor("Motion", kDay), 4u) << "today is still asked for again";
    EXPECT_EQ(changes, 1u) << "only the first answer is news";
    EXPECT_EQ(cache.motionLevel(kServer, kDevice, at(kDay, 300.5), at(kDay, 300.5), today, stamp + 1), 300 % 256);
}

TEST_F(TimelinePreprocessedCacheTest, OneStampFetchesADayOnceForAllItsColumns)
{
    deliver("Motion", kDay, std::string(100, '\x01'));
    const double reference = at(kDay + 1, 0);
    cache.motionInfo(kServer, kDevice, kDay, reference, ++stamp);
    ++stamp;
    EXPECT_EQ(cache.motionLevel(kServer, kDevice, at(kDay, 50.5), at(kDay, 50.5), reference, stamp), 1);
    // Data that arrives within the same stamp shows at the next one: the row's columns read one copy.
    deliver("Motion", kDay, std::string(200, '\x02'));
    EXPECT_EQ(cache.motionLevel(kServer, kDevice, at(kDay, 50.5), at(kDay, 50.5), reference, stamp), 1);
    EXPECT_EQ(cache.motionLevel(kServer, kDevice, at(kDay, 50.5), at(kDay, 50.5), reference, ++stamp), 2);
}

TEST_F(TimelinePreprocessedCacheTest, NextAndPreviousEventsWithinTheRangeAndBeforeNow)
{
    deliver("Event", kDay, eventDay());
    deliver("Event", kDay + 1, eventNextDay());
    double now = at(kDay + 1, 43200);
    // The painted timeline has loaded both days before the operator jumps.
    for (int take = 0; take < 2; ++take) {
        ++stamp;
        cache.eventInfo(kServer, kDevice, kDay, now, stamp);
        cache.eventInfo(kServer, kDevice, kDay + 1, now, stamp);
    }
    int64_t clock = stamp;
    cache.setClocks([&] { return ++clock; }, [&] { return now; });

    EXPECT_EQ(cache.nextEventTime(kServer, kDevice, at(kDay, 3600), now), at(kDay, 36000.5));
    EXPECT_EQ(cache.nextEventTime(kServer, kDevice, at(kDay, 36000.5), now), at(kDay, 86399.5));
    // Over midnight, and from two days before (days without events on the way).
    EXPECT_EQ(cache.nextEventTime(kServer, kDevice, at(kDay, 86399.6), now), at(kDay + 1, 3.5));
    EXPECT_EQ(cache.nextEventTime(kServer, kDevice, at(kDay - 2, 100), now), at(kDay, 36000.5));
    // Nothing after the last event, and nothing after now.
    EXPECT_EQ(cache.nextEventTime(kServer, kDevice, at(kDay + 1, 4), now), 0.0);
    EXPECT_EQ(cache.nextEventTime(kServer, kDevice, now + 1, now), 0.0);
    now = at(kDay, 50000);
    EXPECT_EQ(cache.nextEventTime(kServer, kDevice, at(kDay, 40000), now), 0.0) << "the 23:59 event is after now";

    EXPECT_EQ(cache.previousEventTime(kServer, kDevice, at(kDay - 1, 0), at(kDay + 1, 43200)), at(kDay + 1, 3.5));
    EXPECT_EQ(cache.previousEventTime(kServer, kDevice, at(kDay - 1, 0), at(kDay + 1, 3.5)), at(kDay, 86399.5));
    EXPECT_EQ(cache.previousEventTime(kServer, kDevice, at(kDay, 0), at(kDay, 86399.5)), at(kDay, 36000.5));
    EXPECT_EQ(cache.previousEventTime(kServer, kDevice, at(kDay, 40000), at(kDay, 86399.5)), 0.0)
        << "the 10:00 event is before notBefore";
    EXPECT_EQ(cache.previousEventTime(kServer, kDevice, at(kDay, 50000), at(kDay, 40000)), 0.0)
        << "notBefore after before";
}

TEST_F(TimelinePreprocessedCacheTest, CamerasLeavingTheTimelineLoseTheirRecordsAndEmptyServersTheirKey)
{
    const double reference = at(kDay + 1, 0);
    const auto kept = cache.motionInfo(kServer, kDevice, kDay, reference, ++stamp);
    const auto dropped = cache.eventInfo(kServer, kDevice + 1, kDay, reference, ++stamp);
    const auto otherServer = cache.audioInfo(kServer + 1, kDevice, kDay, reference, ++stamp);
    cache.retainCameras({TimelineCamera{kServer, kDevice}});
    EXPECT_EQ(cache.motionInfo(kServer, kDevice, kDay, reference, ++stamp), kept);
    EXPECT_NE(cache.eventInfo(kServer, kDevice + 1, kDay, reference, ++stamp), dropped);
    EXPECT_NE(cache.audioInfo(kServer + 1, kDevice, kDay, reference, ++stamp), otherServer);
    cache.retainCameras({});
    EXPECT_NE(cache.motionInfo(kServer, kDevice, kDay, reference, ++stamp), kept);
}

TEST(TimelinePreprocessedCacheDetached, RecordsStayEmptyAndEventsPending)
{
    TimelinePreprocessedCache cache;
    const auto record = cache.eventInfo(kServer, kDevice, kDay, at(kDay, 0), 1);
    EXPECT_TRUE(record->pending);
    EXPECT_TRUE(cache.eventInfo(kServer, kDevice, kDay, at(kDay, 0), 2)->pending);
    EXPECT_EQ(cache.motionLevel(kServer, kDevice, at(kDay, 1), at(kDay, 2), at(kDay, 0), 3), 0);
}

// Day blobs from the server: a count above the data yields the whole records that are there, promptly.
TEST(TimelineDayBlob_parser, AnnouncedCountsBeyondTheDataStopAtItsEnd)
{
    struct Case {
        const char* name;
        std::string data;
        size_t events;
    };
    const std::string oneEvent = bytes({0x3a, 0x78, 0x61, 0x55, 0x6d, 0x2e, 0xe6, 0x40}) + "A" + bytes({0});
    const Case cases[] = {
        {"count 2^31 - 1, one event", bytes({0xff, 0xff, 0xff, 0x7f}) + oneEvent, 1},
        {"count 2, one event and half a time", bytes({0x02, 0, 0, 0}) + oneEvent + bytes({0x3a, 0x78}), 1},
        {"a text without its zero", bytes({0x01, 0, 0, 0}) + oneEvent.substr(0, 9), 1},
        {"negative count", bytes({0xff, 0xff, 0xff, 0xff}) + oneEvent, 0},
        {"three bytes", bytes({0x01, 0, 0}), 0},
        {"a time that is not a number", bytes({0x01, 0, 0, 0}) + bytes({0, 0, 0, 0, 0, 0, 0xf8, 0x7f}) + "x", 0},
    };
    for (const Case& c : cases) {
        PreprocessedEventInfo record;
        record.data.write(c.data.data(), static_cast<int>(c.data.size()));
        const double cpu = vexor::test::threadCpuSeconds();
        rebuildPreprocessedRecord(record, 7);
        EXPECT_LT(vexor::test::threadCpuSeconds() - cpu, 1.0) << c.name;
        EXPECT_EQ(record.events.size(), c.events) << c.name;
        EXPECT_EQ(record.cumulative[86400], static_cast<int32_t>(c.events)) << c.name;
        EXPECT_EQ(record.rebuiltAt, 7) << c.name;
    }

    PreprocessedVideoTagInfo tags;
    const std::string tag = tagNextDay().substr(4);
    const std::string data = bytes({0xff, 0xff, 0xff, 0x7f}) + tag + tag.substr(0, 20);
    tags.data.write(data.data(), static_cast<int>(data.size()));
    rebuildPreprocessedRecord(tags, 8);
    ASSERT_EQ(tags.tags.size(), 1u);
    EXPECT_EQ(tags.tags[0].id, 9u);
    EXPECT_EQ(tags.cumulative[86400], 10);
}

// Many full-day tags: the coverage is built in one pass, not second by second per tag.
TEST(TimelineDayBlob_parser, ManyLongTagsRebuildPromptly)
{
    PreprocessedVideoTagInfo tags;
    TRyxMemoryStream& data = tags.data;
    data.setMemoryDelta(1 << 23);
    const int32_t count = 200000;
    data.writeInt32(count);
    for (int32_t i = 0; i < count; ++i) {
        data.writeInt64(i + 1);
        data.writeDouble(at(kDay, 0.5));
        data.writeDouble(at(kDay, 0.5));
        data.writeDouble(at(kDay, 86399.5));
        data.writeString("");
        data.writeString("");
    }
    const double cpu = vexor::test::threadCpuSeconds();
    rebuildPreprocessedRecord(tags, 1);
    EXPECT_LT(vexor::test::threadCpuSeconds() - cpu, 2.0);
    EXPECT_EQ(tags.coverage[43200], count);
    EXPECT_EQ(tags.cumulative[86400], INT32_MAX) << "a sum beyond 32 bits stays at the largest value";
}

// The second of the day a column's time names, before the origin and at the ends of the day's range too.
TEST(TimelineSecondOfDay, NamesTheSecondOfTheTimesOwnDay)
{
    using vms_common::kova_core_client::timelineSecondOfDay;
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double time;
        int second;
    } cases[] = {
        {at(kDay, 0.0), 0},
        {at(kDay, 0.5), 0},
        {at(kDay, 3600.5), 3600},
        {at(kDay, 86399.5), 86399},
        {at(kDay, 86399.999), 86399},
        {-0.25, 64800},  // six hours before the origin: 18:00 of the day before
        {-1.0, 0},
        {-1e-12, 86399},
        {1e300, 0},
        {std::nan(""), 0},
        {infinity, 0},
        {-infinity, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timelineSecondOfDay(c.time), c.second) << c.time;
    }
}

}  // namespace timeline_preprocessed_cache_test
