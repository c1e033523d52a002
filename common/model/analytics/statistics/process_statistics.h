// The statistics of one device's recording process on its server: frame and data rates, frame counts,
// stored bytes, the first and last stored image and the disk capacity. The recording-server link keeps one
// record per device; the statistics dialog sums them into an "Overall" row:
//
//   TProcessStatistics overall;
//   overall.clearValues();
//   for (const TProcessStatistics* device : list) overall.accumulate(*device);
//   overall.updatePercentage();
//
// A producer that measures the values itself counts events with countStoredFrame, countLiveFrame and
// countKey and rolls the averages forward with computeAverages. No lock: the link fills its records
// under the mutex of its list.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "common/system/datetime/date_time.h"
#include "common/system/rates/rate_counter.h"

namespace vms_common::kova_core {

class TProcessStatistics {
public:
    // created := now (UTC), every other value zero or empty.
    TProcessStatistics();

    void countStoredFrame();
    void countLiveFrame();
    // Live frames minus count, never below 0.
    void uncountLiveFrames(int32_t count);
    // One event of the key: its 4-second average and its total, both made when missing.
    void countKey(int32_t key);
    // The key's average, made empty (4 seconds) when missing.
    kova::TRateCounter& keyAverage(int32_t key);
    // Rolls every average to the current second, then the key-0 rate since creation and the live
    // percentage. Returns the live percentage.
    float computeAverages();
    // Empties the buckets of the live byte, key, stored-frame and live-frame averages and zeroes the key
    // totals and both frame counts.
    void resetCounters();
    // Prepares an accumulator: counts, computed averages, rate since creation and disk use 0, first image
    // the largest double, last image 0.
    void clearValues();
    // Adds the other record's counts, computed averages (for the keys this record has), rate since
    // creation and disk use; takes the other's first image when earlier (and after day 0) and its last
    // image when later.
    void accumulate(TProcessStatistics& other);
    // Live frames / stored frames * 100 when stored frames is not 0.
    void updatePercentage();
    // A first image still at the largest double becomes 0.
    void fixFirstTime();
    void setFreeSpace(int64_t freeBytes);
    // updatePercentage, fixFirstTime, then capacity = disk used + the free bytes of storagePath's volume
    // (0 when it cannot be queried).
    void finish();

    kova::TDateTime created;
    int32_t deviceId = 0;
    std::string name;
    std::string storagePath;
    std::map<int32_t, kova::TRateCounter> keyAverages;
    std::map<int32_t, int64_t> keyTotals;
    kova::TDateTime firstImage;
    kova::TDateTime lastImage;
    int64_t diskUsed = 0;
    kova::TRateCounter liveByteAverage{8};
    kova::TRateCounter storedFrameAverage{8};
    kova::TRateCounter liveFrameAverage{8};
    kova::TRateCounter storeDataAverage{4};
    kova::TRateCounter inputDataAverage{4};
    kova::TRateCounter outputDataAverage{4};
    kova::TRateCounter packetLoss{300};
    int64_t storedFrames = 0;
    int64_t liveFrames = 0;
    float keyZeroRateSinceCreation = 0;
    float livePercentage = 0;
    int64_t capacity = 0;
};

}  // namespace vms_common::kova_core
