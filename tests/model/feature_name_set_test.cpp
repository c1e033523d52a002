// Feature name sets shared between the UI thread and connection threads.
#include "common/model/features/feature_name_set.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

TEST(FeatureNameSet, HoldsEachNameOnceAndComparesByteForByte)
{
    kova::TSafeStringSet set;
    set.insert("chunked_clip");
    set.insert("chunked_clip");
    EXPECT_EQ(set.snapshot().size(), 1u);
    EXPECT_TRUE(set.contains("chunked_clip"));
    EXPECT_FALSE(set.contains("Chunked_Clip"));
    EXPECT_FALSE(set.contains("chunked_clip "));
    EXPECT_FALSE(set.contains(""));
}

TEST(FeatureNameSet, SnapshotIsACopy)
{
    kova::TSafeStringSet set;
    const kova::TSafeStringSet::Names empty = set.snapshot();
    set.insert("combined_absolute_ptz");
    EXPECT_TRUE(empty.empty());
    const kova::TSafeStringSet::Names one = set.snapshot();
    set.insert("combined_datetime_ranges");
    EXPECT_EQ(one, kova::TSafeStringSet::Names{"combined_absolute_ptz"});
    EXPECT_EQ(set.snapshot().size(), 2u);
}

TEST(FeatureNameSet, ConcurrentInsertsAndReadsLoseNothing)
{
    kova::TSafeStringSet set;
    constexpr int kThreads = 4;
    constexpr int kNames = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&set, t] {
            for (int i = 0; i < kNames; ++i) {
                set.insert("feature_" + std::to_string(t) + "_" + std::to_string(i));
                set.contains("feature_0_0");
                if (i % 50 == 0) {
                    set.snapshot();
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(set.snapshot().size(), static_cast<size_t>(kThreads * kNames));
}

TEST(FeatureNameSet, ClientSetIsOneProcessWideObject)
{
    kova::TSafeStringSet& first = vms_common::kova_core::clientFeatureNames();
    first.insert("combined_process_settings");
    EXPECT_EQ(&first, &vms_common::kova_core::clientFeatureNames());
    EXPECT_TRUE(vms_common::kova_core::clientFeatureNames().contains("combined_process_settings"));
}
