#include "common/model/analytics/statistics/process_statistics.h"

#include <filesystem>
#include <limits>
#include <system_error>

namespace vms_common::kova_core {

namespace {

constexpr int kStatisticsKeyWindow = 4;

kova::TRateCounter& statisticsKeyCounter(std::map<int32_t, kova::TRateCounter>& averages, int32_t key)
{
    auto it = averages.find(key);
    if (it == averages.end()) {
        it = averages.emplace(key, kova::TRateCounter(kStatisticsKeyWindow)).first;
    }
    return it->second;
}

void statisticsAddAverage(kova::TRateCounter& target, const kova::TRateCounter& source)
{
    target.setLastAverage(target.lastAverage() + source.lastAverage());
}

}  // namespace

TProcessStatistics::TProcessStatistics() : created(kova::TDateTime::nowUtc())
{
}

void TProcessStatistics::countStoredFrame()
{
    storedFrameAverage.add(1);
    ++storedFrames;
}

void TProcessStatistics::countLiveFrame()
{
    liveFrameAverage.add(1);
    ++liveFrames;
}

void TProcessStatistics::uncountLiveFrames(int32_t count)
{
    liveFrames = liveFrames > count ? liveFrames - count : 0;
}

void TProcessStatistics::countKey(int32_t key)
{
    statisticsKeyCounter(keyAverages, key).add(1);
    ++keyTotals[key];
}

kova::TRateCounter& TProcessStatistics::keyAverage(int32_t key)
{
    return statisticsKeyCounter(keyAverages, key);
}

float TProcessStatistics::computeAverages()
{
    const kova::TDateTime now = kova::TDateTime::nowUtc();
    liveByteAverage.average();
    for (auto& [key, average] : keyAverages) {
        average.average();
    }
    storedFrameAverage.average();
    liveFrameAverage.average();
    storeDataAverage.average();
    inputDataAverage.average();
    outputDataAverage.average();
    packetLoss.average();
    const auto seconds = static_cast<int64_t>((now.value() - created.value()) * 86400.0);
    if (seconds != 0) {
        keyZeroRateSinceCreation = static_cast<float>(static_cast<double>(keyTotals[0]) / static_cast<double>(seconds));
    }
    updatePercentage();
    return livePercentage;
}

void TProcessStatistics::resetCounters()
{
    liveByteAverage.reset();
    for (auto& [key, average] : keyAverages) {
        average.reset();
    }
    storedFrameAverage.reset();
    liveFrameAverage.reset();
    for (auto& [key, total] : keyTotals) {
        total = 0;
    }
    storedFrames = 0;
    liveFrames = 0;
}

void TProcessStatistics::clearValues()
{
    storedFrames = 0;
    liveFrames = 0;
    for (kova::TRateCounter* average : {&liveByteAverage, &storedFrameAverage, &liveFrameAverage, &storeDataAverage,
                                        &inputDataAverage, &outputDataAverage, &packetLoss}) {
        average->setLastAverage(0);
    }
    for (auto& [key, average] : keyAverages) {
        average.setLastAverage(0);
    }
    keyZeroRateSinceCreation = 0;
    firstImage = kova::TDateTime(std::numeric_limits<double>::max());
    lastImage = kova::TDateTime(0.0);
    diskUsed = 0;
}

void TProcessStatistics::accumulate(TProcessStatistics& other)
{
    storedFrames += other.storedFrames;
    liveFrames += other.liveFrames;
    statisticsAddAverage(liveByteAverage, other.liveByteAverage);
    statisticsAddAverage(storedFrameAverage, other.storedFrameAverage);
    statisticsAddAverage(liveFrameAverage, other.liveFrameAverage);
    statisticsAddAverage(storeDataAverage, other.storeDataAverage);
    statisticsAddAverage(inputDataAverage, other.inputDataAverage);
    statisticsAddAverage(outputDataAverage, other.outputDataAverage);
    statisticsAddAverage(packetLoss, other.packetLoss);
    for (auto& [key, average] : keyAverages) {
        statisticsAddAverage(average, other.keyAverage(key));
    }
    keyZeroRateSinceCreation += other.keyZeroRateSinceCreation;
    diskUsed += other.diskUsed;
    if (other.firstImage.value() > 0 && other.firstImage.value() < firstImage.value()) {
        firstImage = other.firstImage;
    }
    if (other.lastImage.value() > lastImage.value()) {
        lastImage = other.lastImage;
    }
}

void TProcessStatistics::updatePercentage()
{
    if (storedFrames != 0) {
        livePercentage =
            static_cast<float>(static_cast<double>(liveFrames) / static_cast<double>(storedFrames) * 100.0);
    }
}

void TProcessStatistics::fixFirstTime()
{
    if (firstImage.value() == std::numeric_limits<double>::max()) {
        firstImage = kova::TDateTime(0.0);
    }
}

void TProcessStatistics::setFreeSpace(int64_t freeBytes)
{
    capacity = diskUsed + freeBytes;
}

void TProcessStatistics::finish()
{
    updatePercentage();
    fixFirstTime();
    int64_t freeBytes = 0;
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(storagePath, error);
    if (!error && !storagePath.empty()) {
        freeBytes = static_cast<int64_t>(space.available);
    }
    setFreeSpace(freeBytes);
}

}  // namespace vms_common::kova_core
