// The timeline's picture cache (per server, 500 pictures each, exact times, loader on a miss) and the
// cursor of the timeline range.
#include "client/views/timeline/timeline_picture_cache.h"
#include "common/base/streams/memory_stream.h"
#include "tests/common/recording_log_sink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// The bytes are plain text, not a decodable picture; the tests tell streams apart by content
// alone.
std::unique_ptr<TRyxMemoryStream> jpeg(const std::string& bytes)
{
    auto stream = std::make_unique<TRyxMemoryStream>();
    stream->write(bytes.data(), static_cast<int>(bytes.size()));
    return stream;
}

std::string content(const TRyxMemoryStream& stream)
{
    // An empty stream is answered without touching its buffer pointer.
    return stream.size() == 0 ? std::string() : std::string(stream.memory(), stream.size());
}

using Request = std::tuple<uint64_t, int32_t, double, double>;

class PictureCache : public ::testing::Test {
protected:
    PictureCache()
    {
        // The loader only notes the request and stores nothing, so a miss stays a miss until the
        // test itself calls put.
        cache.setLoader([this](uint64_t server, int32_t device, double time, double secondTime) {
            requests.emplace_back(server, device, time, secondTime);
        });
    }

    // The cached bytes, or "" after asking the loader.
    std::string lookUp(uint64_t server, int32_t device, double time)
    {
        TRyxMemoryStream out;
        // The stream goes in with 5 bytes, so an answer of "" shows that a miss empties it, and
        // "picture" shows that a hit replaces the old bytes rather than appending to them.
        out.write("stale", 5);
        // The second time is for the loader only: a look-up at 45000.5 must reach it as 45000.5
        // and 45001.5.
        cache.get(server, device, time, time + 1, out);
        return content(out);
    }

    TimelinePictureCache cache;
    std::vector<Request> requests;
};

}  // namespace

TEST_F(PictureCache, AMissAsksTheLoaderAndAHitDoesNot)
{
    EXPECT_EQ(lookUp(1, 2, 45000.5), "");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], (Request{1, 2, 45000.5, 45001.5}));
    cache.put(1, 2, 45000.5, jpeg("picture"));
    EXPECT_EQ(lookUp(1, 2, 45000.5), "picture");
    EXPECT_EQ(requests.size(), 1u);
}

TEST_F(PictureCache, OnlyTheExactTimeAndDeviceMatch)
{
    cache.put(1, 2, 45000.5, jpeg("picture"));
    // Doubles near 45000 lie about 7e-12 apart, so adding 1e-9 gives a different time, and a
    // comparison with a tolerance would fail here.
    EXPECT_EQ(lookUp(1, 2, 45000.5 + 1e-9), "");
    EXPECT_EQ(lookUp(1, 3, 45000.5), "");
    EXPECT_EQ(lookUp(2, 2, 45000.5), "");
    EXPECT_EQ(requests.size(), 3u);
}

TEST_F(PictureCache, TheNewerOfTwoEqualPicturesWins)
{
    cache.put(1, 2, 10.0, jpeg("older"));
    cache.put(1, 2, 10.0, jpeg("newer"));
    EXPECT_EQ(lookUp(1, 2, 10.0), "newer");
    cache.put(1, 2, 11.0, nullptr);  // nothing to keep
    EXPECT_EQ(lookUp(1, 2, 11.0), "");
}

TEST_F(PictureCache, The501stPictureEvictsTheEarliestStoredWhateverItsTime)
{
    // Stored before all the others, so it would be the first to go if the limit of 500 were shared
    // between servers.
    cache.put(2, 1, 0.0, jpeg("other server"));
    // Times descend while they are stored: the earliest stored has the latest time.
    for (int i = 0; i <= 500; ++i) {
        // 501 pictures go to server 1. Picture i has device i % 3 and time 1000 - i, so picture
        // 500 is found under device 2 at time 500.
        cache.put(1, i % 3, 1000.0 - i, jpeg("p" + std::to_string(i)));
    }
    EXPECT_EQ(lookUp(1, 0, 1000.0), "");  // picture 0, stored first
    EXPECT_EQ(lookUp(1, 1, 999.0), "p1");
    EXPECT_EQ(lookUp(1, 2, 500.0), "p500");
    EXPECT_EQ(lookUp(2, 1, 0.0), "other server");  // servers never evict each other
}

TEST_F(PictureCache, ClearDropsEverything)
{
    cache.put(1, 2, 10.0, jpeg("a"));
    cache.put(3, 2, 10.0, jpeg("b"));
    cache.clear();
    EXPECT_EQ(lookUp(1, 2, 10.0), "");
    EXPECT_EQ(lookUp(3, 2, 10.0), "");
}

TEST_F(PictureCache, TheLoaderMayCallBackIntoTheCache)
{
    // This replaces the loader of the fixture. It calls put while get is still running, so get may
    // not hold a non-recursive lock around the call.
    cache.setLoader([this](uint64_t server, int32_t device, double time, double) {
        cache.put(server, device, time, jpeg("loaded at once"));
    });
    // The look-up that missed still answers empty although the loader has stored the picture by
    // then; the next one finds it.
    EXPECT_EQ(lookUp(1, 2, 10.0), "");
    EXPECT_EQ(lookUp(1, 2, 10.0), "loaded at once");
}

TEST_F(PictureCache, UnsetCallbacksAreSkipped)
{
    // The capture has to exist before the calls whose warnings it is to hold.
    vexor::test::ScopedLogCapture log;
    TimelinePictureCache bare;
    TRyxMemoryStream out;
    bare.get(1, 2, 3.0, 4.0, out);  // no loader: nothing asked, nothing thrown
    EXPECT_EQ(out.size(), 0u);
    EXPECT_TRUE(log->contains("warning", "no loader set"));
    bare.refresh();
    EXPECT_TRUE(log->contains("warning", "no refresh callback set"));

    int refreshes = 0;
    bare.setRefreshCallback([&] { ++refreshes; });
    bare.refresh();
    EXPECT_EQ(refreshes, 1);
}

TEST(TimelineRange, TheCursorStaysInsideTheRange)
{
    struct Case {
        double time;
        double cursor;
    };
    // Both ends belong to the range: 10.0 and 20.0 stay as they are, 5.0 is raised to 10.0 and
    // 25.0 is lowered to 20.0.
    const Case cases[] = {{5.0, 10.0}, {10.0, 10.0}, {15.5, 15.5}, {20.0, 20.0}, {25.0, 20.0}};
    for (const Case& c : cases) {
        TimelineRange range;
        range.start = 10.0;
        range.end = 20.0;
        EXPECT_EQ(range.setCursor(c.time), c.cursor) << c.time;
        EXPECT_EQ(range.cursor, c.cursor) << c.time;
    }
}

// The result doesn't depend on how the threads interleave: each get either fills its stream or
// calls the loader, so hits and misses must add up to the number of calls.
TEST(PictureCacheThreads, PutsFromTheReceiverWhileTheTimelineReadsAndClears)
{
    TimelinePictureCache cache;
    std::atomic<int> misses{0};
    cache.setLoader([&](uint64_t, int32_t, double, double) { ++misses; });
    std::atomic<bool> stop{false};
    std::thread receiver([&] {
        for (int i = 0; !stop.load(); ++i) {
            // Both threads walk the same 700 keys, since server, device and time all follow from
            // i, so the reader can meet pictures the receiver has stored.
            cache.put(static_cast<uint64_t>(i % 2), i % 4, static_cast<double>(i % 700), jpeg("frame"));
        }
    });
    int hits = 0;
    for (int i = 0; i < 3000; ++i) {
        TRyxMemoryStream out;
        cache.get(static_cast<uint64_t>(i % 2), i % 4, static_cast<double>(i % 700), 0.0, out);
        hits += out.size() > 0 ? 1 : 0;
        // Clears at i = 499, 999 and so on up to 2999, six times while the receiver keeps storing.
        if (i % 500 == 499) {
            cache.clear();
        }
    }
    // The flag has to be set before the join, or the receiver's loop would not end.
    stop = true;
    receiver.join();
    EXPECT_EQ(hits + misses.load(), 3000);
}
