// The wave playback's chunk ring on a device of the test's own with a simulated sample clock: filling,
// handing over, reclaiming, the playback clock with its counter wrap, the device callback; the tick
// timer.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/client_audio/audio_outputs.h"

namespace {

using vexor::platform::IWaveDevice;
using vexor::platform::WaveCallback;
using vexor::platform::WaveFormat;
using vexor::platform::WaveHeader;
using vms_common::kova_core_client::MultimediaTimer;
using vms_common::kova_core_client::TWavePlayback;

constexpr double kDaySample = 1.0 / 44100.0 / 86400.0;

// Plays nothing: it records what it is given and reports chunks played when the test says so; its sample
// counter is set by the test.
class SimulatedWaveDevice : public IWaveDevice {
public:
    int open(const WaveFormat& format, WaveCallback callback, uintptr_t instance) override
    {
        if (openResult != 0) {
            return openResult;
        }
        opened = format;
        callback_ = callback;
        instance_ = instance;
        return 0;
    }
    int write(WaveHeader* header) override
    {
        if (writeResult != 0) {
            return writeResult;
        }
        written.push_back(header);
        return 0;
    }
    int position(uint32_t& value) override
    {
        value = samples;
        return 0;
    }
    int reset() override
    {
        ++*resets;
        return 0;
    }
    int close() override
    {
        ++*closes;
        return 0;
    }
    // The device has played the oldest chunk it holds.
    void finishOldest()
    {
        WaveHeader* header = written.front();
        written.erase(written.begin());
        callback_(this, 957, instance_, reinterpret_cast<uintptr_t>(header), 0);
    }

    WaveFormat opened;
    std::vector<WaveHeader*> written;
    uint32_t samples = 0;
    int openResult = 0;
    int writeResult = 0;
    // Counted where the test can read them after the playback has deleted its device.
    std::shared_ptr<int> resets = std::make_shared<int>(0);
    std::shared_ptr<int> closes = std::make_shared<int>(0);

private:
    WaveCallback callback_ = nullptr;
    uintptr_t instance_ = 0;
};

class WaveRing : public ::testing::Test {
protected:
    WaveRing()
    {
        auto owned = std::make_unique<SimulatedWaveDevice>();
        device = owned.get();
        playback = std::make_unique<TWavePlayback>(std::move(owned), false);
    }

    void writeSamples(double day, int count, int16_t value = 100)
    {
        std::vector<int16_t> samples(static_cast<size_t>(count), value);
        playback->write(kova::TDateTime(day), samples.data(), count);
    }

    void startPlaying()
    {
        playback->play();
        playback->onTick();
    }

    SimulatedWaveDevice* device;
    std::unique_ptr<TWavePlayback> playback;
};

TEST_F(WaveRing, OpensMonoSixteenBitAt44100)
{
    EXPECT_TRUE(playback->isOpen());
    EXPECT_EQ(device->opened.sampleRate, 44100);
    EXPECT_EQ(device->opened.channels, 1);
    EXPECT_EQ(device->opened.bitsPerSample, 16);
    EXPECT_TRUE(playback->isEmpty());
    const std::shared_ptr<int> resets = device->resets;
    const std::shared_ptr<int> closes = device->closes;
    playback.reset();
    EXPECT_EQ(*resets, 1);
    EXPECT_EQ(*closes, 1);
}

TEST_F(WaveRing, FillingChunks)
{
    writeSamples(45000.0, 500);
    EXPECT_EQ(playback->fillPosition(), 500);
    EXPECT_EQ(playback->filledCount(), 0);
    EXPECT_EQ(playback->chunkState(0), TWavePlayback::Free);

    // Completes the first chunk (the write began at offset 500) and fills a second from offset 0.
    writeSamples(45001.0, 382 + 882 + 10);
    EXPECT_EQ(playback->filledCount(), 2);
    EXPECT_EQ(playback->chunkTime(0).offset, 500);
    EXPECT_EQ(playback->chunkTime(0).time.value(), 45001.0);
    EXPECT_EQ(playback->chunkTime(1).offset, 0);
    EXPECT_EQ(playback->chunkTime(1).time.value(), 45001.0);
    EXPECT_EQ(playback->fillPosition(), 10);
    EXPECT_FALSE(playback->isEmpty());
}

TEST_F(WaveRing, TwoThousandSamplesMakeTwoChunksAndLeaveTheRest)
{
    writeSamples(45000.5, 2000);
    EXPECT_EQ(playback->filledCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(playback->chunkState(i), TWavePlayback::Filled);
        EXPECT_EQ(playback->chunkTime(i).offset, 0);
        EXPECT_EQ(playback->chunkTime(i).time.value(), 45000.5);
    }
    EXPECT_EQ(playback->fillPosition(), 236);
}

TEST_F(WaveRing, AFullRingTakesNothing)
{
    writeSamples(45000.0, 882 * 50);
    EXPECT_EQ(playback->filledCount(), 50);
    writeSamples(45000.0, 100);
    EXPECT_EQ(playback->fillPosition(), 0);
    EXPECT_EQ(playback->filledCount(), 50);
}

TEST_F(WaveRing, HandsOverOneChunkPerTickAndAtMostEight)
{
    writeSamples(45000.0, 882 * 12);
    playback->onTick();  // not playing yet: nothing happens
    EXPECT_TRUE(device->written.empty());
    startPlaying();  // this tick applies the request only
    EXPECT_TRUE(device->written.empty());
    for (int tick = 1; tick <= 10; ++tick) {
        playback->onTick();
        EXPECT_EQ(device->written.size(), static_cast<size_t>(std::min(tick, 8))) << tick;
    }
    EXPECT_EQ(playback->queuedCount(), 8);
    EXPECT_EQ(playback->chunkState(7), TWavePlayback::Queued);
    EXPECT_EQ(playback->chunkState(8), TWavePlayback::Filled);
    EXPECT_EQ(device->written[3], playback->header(3));
    EXPECT_EQ(device->written[3]->length, 1764u);

    device->finishOldest();
    EXPECT_EQ(playback->chunkState(0), TWavePlayback::Done);
    playback->onTick();  // reclaims chunk 0 and hands over chunk 8
    EXPECT_EQ(playback->chunkState(0), TWavePlayback::Free);
    EXPECT_EQ(playback->chunkState(8), TWavePlayback::Queued);
    EXPECT_EQ(playback->queuedCount(), 8);
    EXPECT_EQ(playback->filledCount(), 11);
}

TEST_F(WaveRing, PlaybackClockFollowsReclaimedChunksAndTheDeviceCounter)
{
    const double t = 45000.25;
    writeSamples(t, 882);
    startPlaying();
    playback->onTick();
    device->samples = 1000;
    device->finishOldest();
    playback->onTick();
    // Right after the reclaim: exactly the end of the chunk.
    const double clock = t + 882 * kDaySample;
    EXPECT_DOUBLE_EQ(playback->getPlaybackTime().value(), clock);
    device->samples = 1441;
    EXPECT_NEAR(playback->getPlaybackTime().value(), clock + 441 * kDaySample, 1e-12);
    EXPECT_TRUE(playback->isEmpty());
}

TEST_F(WaveRing, TheSampleCounterWrapsModulo32Bits)
{
    writeSamples(45000.0, 882);
    startPlaying();
    playback->onTick();
    device->samples = 0xFFFFFF00u;
    device->finishOldest();
    playback->onTick();
    device->samples = 0x100u;  // wrapped: 512 samples later
    EXPECT_NEAR(playback->getPlaybackTime().value(), 45000.0 + (882 + 512) * kDaySample, 1e-12);
}

TEST_F(WaveRing, AChunkCompletedByALaterWriteTakesThatWritesTime)
{
    writeSamples(45000.0, 800);
    writeSamples(45000.5, 82);  // completes the chunk: latest write began at offset 800
    startPlaying();
    playback->onTick();
    device->finishOldest();
    playback->onTick();
    EXPECT_DOUBLE_EQ(playback->getPlaybackTime().value(), 45000.5 + 82 * kDaySample);
}

TEST_F(WaveRing, StopKeepsQueuedChunksAndPlayResumesReclaiming)
{
    writeSamples(45000.0, 882 * 3);
    startPlaying();
    playback->onTick();
    playback->onTick();
    playback->stop();
    playback->onTick();  // applies the stop
    device->finishOldest();
    playback->onTick();
    playback->onTick();
    EXPECT_EQ(playback->chunkState(0), TWavePlayback::Done);  // not reclaimed while stopped
    EXPECT_EQ(device->written.size(), 1u);  // nothing handed over either
    playback->play();
    playback->onTick();  // applies the request
    EXPECT_EQ(playback->chunkState(0), TWavePlayback::Done);
    playback->onTick();
    EXPECT_EQ(playback->chunkState(0), TWavePlayback::Free);
    EXPECT_EQ(device->written.size(), 2u);
}

TEST_F(WaveRing, AFailedWriteKeepsTheChunkForTheNextTick)
{
    writeSamples(45000.0, 882);
    startPlaying();
    device->writeResult = 5;
    playback->onTick();
    EXPECT_EQ(playback->chunkState(0), TWavePlayback::Filled);
    EXPECT_EQ(playback->queuedCount(), 0);
    EXPECT_EQ(playback->lastResult(), 5);
    device->writeResult = 0;
    playback->onTick();
    EXPECT_EQ(playback->chunkState(0), TWavePlayback::Queued);
    EXPECT_EQ(device->written.size(), 1u);
}

TEST(WaveRingClosed, ADeviceThatDoesNotOpenLeavesEverythingIdle)
{
    auto owned = std::make_unique<SimulatedWaveDevice>();
    owned->openResult = 2;
    SimulatedWaveDevice* device = owned.get();
    TWavePlayback playback(std::move(owned), false);
    EXPECT_FALSE(playback.isOpen());
    std::vector<int16_t> samples(2000, 1);
    playback.write(kova::TDateTime(1.0), samples.data(), 2000);
    playback.play();
    playback.onTick();
    playback.onTick();
    EXPECT_TRUE(playback.isEmpty());
    EXPECT_EQ(playback.fillPosition(), 0);
    EXPECT_TRUE(device->written.empty());
    EXPECT_EQ(playback.getPlaybackTime().value(), 0.0);
}

// The device callback: only "played" with the header of one of this playback's chunks on the device
// changes a state, and only that chunk's.
TEST_F(WaveRing, DeviceCallbackMarksOnlyThePlayedChunk)
{
    writeSamples(45000.0, 882 * 50);
    startPlaying();
    // Runs the ring until its last chunk is on the device, leaving free, done, queued and filled chunks.
    while (playback->chunkState(49) != TWavePlayback::Queued) {
        playback->onTick();
        if (device->written.size() == 8) {
            device->finishOldest();
        }
    }
    ASSERT_EQ(playback->chunkState(0), TWavePlayback::Free);
    std::vector<int32_t> before;
    for (int i = 0; i < 50; ++i) {
        before.push_back(playback->chunkState(i));
    }
    const int32_t filled = playback->filledCount();
    const auto instance = reinterpret_cast<uintptr_t>(playback.get());
    for (uint32_t message : {955u, 956u}) {
        TWavePlayback::waveOutCallback(device, message, instance, reinterpret_cast<uintptr_t>(playback->header(49)), 0);
    }
    WaveHeader foreign;
    TWavePlayback::waveOutCallback(device, 957, instance, reinterpret_cast<uintptr_t>(&foreign), 0);
    // A chunk that is not on the device cannot have been played: a stray report must not free it twice.
    TWavePlayback::waveOutCallback(device, 957, instance, reinterpret_cast<uintptr_t>(playback->header(0)), 0);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(playback->chunkState(i), before[static_cast<size_t>(i)]) << i;
    }
    TWavePlayback::waveOutCallback(device, 957, instance, reinterpret_cast<uintptr_t>(playback->header(49)), 0);
    EXPECT_EQ(playback->chunkState(49), TWavePlayback::Done);
    for (int i = 0; i < 49; ++i) {
        EXPECT_EQ(playback->chunkState(i), before[static_cast<size_t>(i)]) << i;
    }
    EXPECT_EQ(playback->filledCount(), filled);
}

TEST(MultimediaTimer, TicksUntilStoppedAndNeverAfter)
{
    std::mutex mutex;
    std::condition_variable ticked;
    int ticks = 0;
    MultimediaTimer timer(5, [&] {
        std::lock_guard<std::mutex> guard(mutex);
        ++ticks;
        ticked.notify_all();
    });
    timer.start();
    {
        std::unique_lock<std::mutex> guard(mutex);
        ASSERT_TRUE(ticked.wait_for(guard, std::chrono::seconds(10), [&] { return ticks >= 5; }));
    }
    timer.stop();
    EXPECT_FALSE(timer.isActive());
    int stopped = 0;
    {
        std::lock_guard<std::mutex> guard(mutex);
        stopped = ticks;
    }
    MultimediaTimer::timerCallback(&timer);  // inactive: nothing
    MultimediaTimer::timerCallback(nullptr);
    std::lock_guard<std::mutex> guard(mutex);
    EXPECT_EQ(ticks, stopped);
}

TEST(MultimediaTimer, AnExceptionOfTheCallbackStaysInTheTimer)
{
    std::atomic<int> calls{0};
    MultimediaTimer timer(1, [&] {
        ++calls;
        throw std::runtime_error("tick failed");
    });
    timer.start();
    while (calls.load() < 3) {
        std::this_thread::yield();
    }
    timer.stop();
    EXPECT_GE(calls.load(), 3);
}

}  // namespace
