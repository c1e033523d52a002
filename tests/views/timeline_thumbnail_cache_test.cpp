#include "client/views/timeline/timeline_thumbnail_cache.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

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
    return image ? int(image->pixel(0, 0) & 0xFFFFFF) : -1;
}

TEST(TimelineThumbnailCache, The101stEvictsTheLeastRecentlyUsed)
{
    TimelineThumbnailCache cache;
    for (int i = 0; i < 100; ++i) {
        cache.insert(1, 2, 1000.0 + i, thumbnailTagged(i), 10.0 + i);
    }
    EXPECT_EQ(cache.size(), 100u);
    // Entry 0 is the oldest insertion but was used just now; entry 1 becomes the least used.
    ASSERT_NE(cache.find(1, 2, 1000.0, 500.0), nullptr);

    cache.insert(1, 2, 5000.0, thumbnailTagged(100), 600.0);
    EXPECT_EQ(cache.size(), 100u);
    EXPECT_EQ(cache.find(1, 2, 1001.0, 700.0), nullptr);
    EXPECT_EQ(thumbnailTag(cache.find(1, 2, 1000.0, 700.0)), 0);
    EXPECT_EQ(thumbnailTag(cache.find(1, 2, 5000.0, 700.0)), 100);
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
    EXPECT_EQ(cache.find(7, -3, std::nextafter(time, 0.0), 2), nullptr);
    EXPECT_EQ(cache.find(7, 3, time, 2), nullptr);
    EXPECT_EQ(cache.find(8, -3, time, 2), nullptr);

    const double nan = std::numeric_limits<double>::quiet_NaN();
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

    cache.insert(1, 1, 6, nullptr, 4);
    EXPECT_EQ(cache.size(), 2u);
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.find(1, 1, 5, 5), nullptr);
}

}  // namespace
