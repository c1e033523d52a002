/*
 * Checks a cache of at most 100 images keyed by server, device and exact time, in which the caller
 * passes the current time to both insert and find. Each image carries a tag in its single pixel,
 * so a look-up shows which entry was returned and not only that there was one. The tests fix how
 * eviction by last use, duplicate keys and special doubles such as NaN and minus zero behave. The
 * last test compares the cache with a simple scanned vector over 20000 random steps.
 */
#include "client/views/timeline/timeline_thumbnail_cache.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

// A 1x1 image whose pixel tells which one it is.
std::unique_ptr<QImage> thumbnailTagged(int tag)
{
    auto image = std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
    image->setPixel(0, 0, QRgb(tag));
    return image;
}

int thumbnailTag(const QImage* image)
{
    // An RGB32 pixel reads back with its alpha byte set, so tag 5 comes as 0xFF000005 and the mask
    // gives 5 again. No image gives -1, which no tag in these tests uses.
    return image ? int(image->pixel(0, 0) & 0xFFFFFF) : -1;
}

TEST(TimelineThumbnailCache, The101stEvictsTheLeastRecentlyUsed)
{
    TimelineThumbnailCache cache;
    for (int i = 0; i < 100; ++i) {
        // Entry i has the time 1000 + i as its key and 10 + i as its last use, so uses run from 10
        // to 109.
        cache.insert(1, 2, 1000.0 + i, thumbnailTagged(i), 10.0 + i);
    }
    EXPECT_EQ(cache.size(), 100u);
    // Entry 0 is the oldest insertion but was used just now; entry 1 becomes the least used.
    ASSERT_NE(cache.find(1, 2, 1000.0, 500.0), nullptr);

    // The insertion makes 101 entries. Entry 0 now has the use time 500, which leaves entry 1 with
    // 11 as the lowest, so that one goes.
    cache.insert(1, 2, 5000.0, thumbnailTagged(100), 600.0);
    EXPECT_EQ(cache.size(), 100u);
    EXPECT_EQ(cache.find(1, 2, 1001.0, 700.0), nullptr);
    EXPECT_EQ(thumbnailTag(cache.find(1, 2, 1000.0, 700.0)), 0);
    EXPECT_EQ(thumbnailTag(cache.find(1, 2, 5000.0, 700.0)), 100);
    // Entries 2 to 99 must all still be there: the eviction takes one entry, not a batch.
    for (int i = 2; i < 100; ++i) {
        EXPECT_EQ(thumbnailTag(cache.find(1, 2, 1000.0 + i, 700.0)), i);
    }
}

TEST(TimelineThumbnailCache, KeysMatchExactly)
{
    TimelineThumbnailCache cache;
    const double time = 45000.123456789;
    cache.insert(7, -3, time, thumbnailTagged(1), 1);
    EXPECT_EQ(thumbnailTag(cache.find(7, -3, time, 2)), 1);
    // The neighbouring double, the smallest possible difference, is already another key.
    EXPECT_EQ(cache.find(7, -3, std::nextafter(time, 0.0), 2), nullptr);
    EXPECT_EQ(cache.find(7, 3, time, 2), nullptr);
    EXPECT_EQ(cache.find(8, -3, time, 2), nullptr);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN is not equal to itself, so an entry stored under it can't be found again, even with the
    // same variable.
    cache.insert(7, -3, nan, thumbnailTagged(2), 3);
    EXPECT_EQ(cache.find(7, -3, nan, 4), nullptr);
}

TEST(TimelineThumbnailCache, DuplicatesAreKeptAndTheFirstIsFound)
{
    TimelineThumbnailCache cache;
    cache.insert(1, 1, 5, thumbnailTagged(1), 1);
    cache.insert(1, 1, 5, thumbnailTagged(2), 2);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(thumbnailTag(cache.find(1, 1, 5, 3)), 1);

    // A null image is not stored, so the size stays 2.
    cache.insert(1, 1, 6, nullptr, 4);
    EXPECT_EQ(cache.size(), 2u);
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.find(1, 1, 5, 5), nullptr);
}

TEST(TimelineThumbnailCache, AfterAnEvictionTheFirstDuplicateInUseOrderIsFound)
{
    TimelineThumbnailCache cache;
    cache.insert(1, 1, 5, thumbnailTagged(1), 1);
    // With the entry before the loop and the one after it this makes 1 + 98 + 1 = 100 entries:
    // full, but nothing evicted yet.
    for (int i = 0; i < 98; ++i) {
        cache.insert(1, 1, 100.0 + i, thumbnailTagged(10 + i), 10.0 + i);
    }
    cache.insert(1, 1, 5, thumbnailTagged(2), 200);
    // The first entry of the key is found and used last of all ...
    EXPECT_EQ(thumbnailTag(cache.find(1, 1, 5, 300)), 1);
    // ... so once an eviction has sorted by use, the second one comes first.
    cache.insert(1, 1, 999, thumbnailTagged(3), 400);
    EXPECT_EQ(cache.size(), 100u);
    // The use times are now 200 for tag 2 and 300 for tag 1, so sorting put tag 2 in front. Until
    // an eviction sorts them, entries stay in the order they were inserted.
    EXPECT_EQ(thumbnailTag(cache.find(1, 1, 5, 500)), 2);
    EXPECT_EQ(cache.find(1, 1, 100.0, 500), nullptr);  // the least used went
}

TEST(TimelineThumbnailCache, ZeroAndMinusZeroAreOneTime)
{
    TimelineThumbnailCache cache;
    // The two zeros compare equal but differ in their sign bit, so a look-up that hashes or
    // compares the raw bits of the time has to treat them as one.
    cache.insert(1, 1, 0.0, thumbnailTagged(1), 1);
    EXPECT_EQ(thumbnailTag(cache.find(1, 1, -0.0, 2)), 1);
    // This is a duplicate of the first key, so the earlier image is still the one found.
    cache.insert(1, 1, -0.0, thumbnailTagged(2), 3);
    EXPECT_EQ(thumbnailTag(cache.find(1, 1, 0.0, 4)), 1);
}

// Random inserts and look-ups over few keys (many duplicates, an eviction at most inserts) against the plain
// rule: a vector scanned from the front, sorted by last use when it grows past 100.
TEST(TimelineThumbnailCache, MatchesTheScannedVectorOverRandomUse)
{
    struct Plain {
        uint64_t server;
        int32_t device;
        double time;
        int tag;
        double lastUse;
    };
    std::vector<Plain> plain;
    TimelineThumbnailCache cache;
    // A fixed seed, so a failure comes back at the same step.
    std::mt19937 random(54);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double times[] = {0.0, -0.0, 1.0, 1.0 + 1e-9, 45000.5, nan};
    double now = 0;
    int tag = 0;
    for (int step = 0; step < 20000; ++step) {
        // Each step has its own time, so no two entries share a last use and the unstable
        // std::sort has only one possible result.
        now += 1;
        const uint64_t server = random() % 3;
        const int32_t device = int32_t(random() % 3) - 1;
        // A quarter of the times come from the special values, the rest are whole numbers from 0
        // to 59. These overlap at 0 and 1, which brings both zeros together with ordinary keys.
        const double time = (random() % 4 == 0) ? times[random() % 6] : double(random() % 60);
        if (random() % 3 == 0) {
            ++tag;
            cache.insert(server, device, time, thumbnailTagged(tag), now);
            plain.push_back(Plain{server, device, time, tag, now});
            if (plain.size() > TimelineThumbnailCache::kMaxEntries) {
                std::sort(plain.begin(), plain.end(),
                          [](const Plain& a, const Plain& b) { return a.lastUse < b.lastUse; });
                // Erases from the front, where the longest unused entries are after the sort: at
                // 101 entries that is exactly one.
                plain.erase(plain.begin(), plain.begin() + std::ptrdiff_t(plain.size() - 100));
            }
            ASSERT_EQ(cache.size(), plain.size());
            continue;
        }
        int expected = -1;
        // The scan stops at the first match and renews only that entry's use, so later duplicates
        // keep their older use time. A NaN on either side never matches.
        for (Plain& entry : plain) {
            if (entry.server == server && entry.device == device && entry.time == time) {
                entry.lastUse = now;
                expected = entry.tag;
                break;
            }
        }
        // The tag is compared, not just hit or miss, so returning the wrong duplicate fails as
        // well.
        ASSERT_EQ(thumbnailTag(cache.find(server, device, time, now)), expected) << "step " << step;
    }
}

}  // namespace
