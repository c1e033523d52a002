// A viewer's decoded pictures: the same memory comes back frame after frame, a burst never makes more than
// the limit, the limit follows the factory's item limit, and pictures out when the pool goes are still safe
// to give back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <thread>
#include <vector>

#include <malloc.h>

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/model/analytics/process/picture_pool.h"
#include "common/model/analytics/process/process_factory.h"

namespace {

using namespace vms_common::kova_core;
using vms_common::graphics::RyxBitmap;
using vms_common::graphics::YUV420P;

// Shapes the picture as a decoder does for a 1080p frame and writes into every plane.
void pictureTestDecodeInto(RyxBitmap& picture)
{
    picture.setFormat(YUV420P);
    ASSERT_TRUE(picture.resize(1920, 1080, false));
    for (int plane = 0; plane < 3; ++plane) {
        picture.plane(plane)[0] = 1;
    }
}

class PictureTestFactory : public TProcessFactory {
public:
    ~PictureTestFactory() override { deleteAllItems(); }

protected:
    TProcessItem* createItem() override { return new TProcessItem; }
};

TEST(PicturePool, ThePictureComesBackWithItsMemory)
{
    PicturePool pool(8);
    const uint8_t* planes[3] = {};
    RyxBitmap* first = nullptr;
    {
        PicturePool::Pointer picture = pool.acquire();
        ASSERT_TRUE(picture);
        pictureTestDecodeInto(*picture);
        first = picture.get();
        for (int plane = 0; plane < 3; ++plane) {
            planes[plane] = picture->plane(plane);
        }
    }
    PicturePool::Pointer again = pool.acquire();
    ASSERT_EQ(again.get(), first);
    // Reset for the next user, its planes kept: the next 1080p frame lands in the same memory.
    EXPECT_EQ(again->width(), 0);
    EXPECT_EQ(again->format(), vms_common::graphics::BGR24);
    pictureTestDecodeInto(*again);
    for (int plane = 0; plane < 3; ++plane) {
        EXPECT_EQ(again->plane(plane), planes[plane]) << plane;
    }
    EXPECT_EQ(pool.madeCount(), 1);
}

TEST(PicturePool, ABurstMakesNoMoreThanTheLimit)
{
    PicturePool pool(8);
    std::vector<PicturePool::Pointer> out;
    int refused = 0;
    for (int i = 0; i < 40; ++i) {
        PicturePool::Pointer picture = pool.acquire();
        if (picture) {
            out.push_back(std::move(picture));
        } else {
            ++refused;
        }
    }
    EXPECT_EQ(out.size(), 8u);
    EXPECT_EQ(refused, 32);
    EXPECT_EQ(pool.madeCount(), 8);
    out.pop_back();
    EXPECT_TRUE(pool.acquire()) << "a returned picture serves the next frame";
    out.clear();
    EXPECT_EQ(pool.freeCount(), 8);
    EXPECT_EQ(pool.madeCount(), 8);
}

TEST(PicturePool, ALowerLimitDeletesPicturesAsTheyComeBack)
{
    PicturePool pool(8);
    std::vector<PicturePool::Pointer> out;
    for (int i = 0; i < 6; ++i) {
        out.push_back(pool.acquire());
    }
    out.resize(4);  // two back, kept
    pool.setLimit(3);
    EXPECT_EQ(pool.madeCount(), 4) << "the free ones go at once, the ones out stay out";
    EXPECT_EQ(pool.freeCount(), 0);
    EXPECT_FALSE(pool.acquire());
    out.clear();
    EXPECT_EQ(pool.madeCount(), 3);
    EXPECT_EQ(pool.freeCount(), 3);
    pool.setLimit(0);
    EXPECT_EQ(pool.limit(), 1) << "a pool always has room for one picture";
}

TEST(PicturePool, APictureOutlivingItsPoolIsStillSafeToGiveBack)
{
    PicturePool::Pointer late;
    {
        PicturePool pool(2);
        late = pool.acquire();
        PicturePool::Pointer early = pool.acquire();
        pictureTestDecodeInto(*late);
    }
    // The pool is gone: the picture is deleted, not handed to freed memory (the sanitizer builds check).
    late.reset();
    SUCCEED();
}

// Heap bytes in use, mapped blocks included (large pictures are mapped blocks of their own).
int64_t pictureTestHeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

// The viewer's pictures live as long as its factory: kept while it runs, all freed when it goes.
TEST(PicturePool, TheFactoryFreesItsPicturesWhenItGoes)
{
    constexpr int64_t pictureBytes = 1920 * 1080 * 3 / 2;
    const int64_t before = pictureTestHeapInUse();
    {
        PictureTestFactory factory;
        std::vector<TProcessItem*> items;
        const int32_t pictures = factory.pictures().limit();
        ASSERT_GE(pictures, 4);
        for (int32_t i = 0; i < pictures; ++i) {
            items.push_back(factory.NewProcessItem());
            ASSERT_TRUE(items.back()->takePicture());
            pictureTestDecodeInto(*items.back()->bitmap());
        }
        for (TProcessItem* item : items) {
            item->release();
        }
        EXPECT_EQ(factory.pictures().freeCount(), pictures);
        EXPECT_GE(pictureTestHeapInUse() - before, pictures * pictureBytes) << "kept for the next frames";
        factory.stopAndWait(nullptr);
    }
    EXPECT_LT(pictureTestHeapInUse() - before, pictureBytes) << "the pictures outlived their viewer";
}

TEST(PicturePool, ThreadsNeverPassTheLimit)
{
    PicturePool pool(4);
    std::atomic<int> outNow{0};
    std::atomic<int> mostOut{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                PicturePool::Pointer a = pool.acquire();
                PicturePool::Pointer b = pool.acquire();
                const int now = outNow.fetch_add((a ? 1 : 0) + (b ? 1 : 0)) + (a ? 1 : 0) + (b ? 1 : 0);
                int seen = mostOut.load();
                while (now > seen && !mostOut.compare_exchange_weak(seen, now)) {}
                outNow.fetch_sub((a ? 1 : 0) + (b ? 1 : 0));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_LE(mostOut.load(), 4);
    EXPECT_LE(pool.madeCount(), 4);
    EXPECT_EQ(pool.freeCount(), pool.madeCount());
}

struct PictureLimitCase {
    int32_t itemLimit;
    int32_t pictureLimit;
};

class PicturePoolLimit_numbers : public ::testing::TestWithParam<PictureLimitCase> {};

TEST_P(PicturePoolLimit_numbers, FollowsTheItemLimit)
{
    const PictureLimitCase& c = GetParam();
    EXPECT_EQ(TProcessFactory::pictureLimitFor(c.itemLimit), c.pictureLimit);
    PictureTestFactory factory;
    factory.setItemLimit(c.itemLimit);
    EXPECT_EQ(factory.pictures().limit(), std::max(1, c.pictureLimit));
    factory.stopAndWait(nullptr);
}

// The default 64 items hold 6 pictures; a smoothing buffer of 7 frames (item limit 71) adds 7; fewer items
// than 6 bound the pictures themselves.
INSTANTIATE_TEST_SUITE_P(Limits, PicturePoolLimit_numbers,
                         ::testing::Values(PictureLimitCase{64, 6}, PictureLimitCase{71, 13}, PictureLimitCase{4, 4},
                                           PictureLimitCase{0, 0}, PictureLimitCase{INT32_MAX, INT32_MAX - 58}));

TEST(PicturePool, ItemsTakeTheFactorysPicturesAndFallBackOnlyWhenAsked)
{
    PictureTestFactory factory;
    factory.setItemLimit(3);  // three pictures
    std::vector<TProcessItem*> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(factory.NewProcessItem());
        ASSERT_NE(items.back(), nullptr);
    }
    ASSERT_TRUE(items[0]->takePicture());
    ASSERT_TRUE(items[1]->takePicture());
    pictureTestDecodeInto(*items[1]->bitmap());
    RyxBitmap* second = items[1]->bitmap();
    const uint8_t* luma = second->plane(0);
    ASSERT_TRUE(items[2]->takePicture());
    EXPECT_EQ(factory.pictures().madeCount(), 3);

    // The item gives its picture back with itself; the next item decodes into the same memory.
    items[1]->release();
    TProcessItem* next = factory.NewProcessItem();
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(next->takePicture());
    EXPECT_EQ(next->bitmap(), second);
    pictureTestDecodeInto(*next->bitmap());
    EXPECT_EQ(next->bitmap()->plane(0), luma);
    items[1] = next;

    // All out: takePicture refuses, the plain accessor still serves callers that need a bitmap.
    factory.setItemLimit(4);
    factory.pictures().setLimit(3);
    TProcessItem* fourth = factory.NewProcessItem();
    ASSERT_NE(fourth, nullptr);
    EXPECT_FALSE(fourth->takePicture());
    EXPECT_FALSE(fourth->hasBitmap());
    EXPECT_NE(fourth->bitmap(), nullptr);
    EXPECT_EQ(factory.pictures().madeCount(), 3);
    items.push_back(fourth);
    for (TProcessItem* item : items) {
        item->release();
    }
    EXPECT_EQ(factory.pictures().freeCount(), 3);
    factory.stopAndWait(nullptr);
}

}  // namespace
