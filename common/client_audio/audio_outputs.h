// The audio outputs of the media engine. Decoded camera audio (16-bit PCM, mono, 44100 samples per
// second) is played through an IAudioOutput:
//
// - TWavePlayback: a ring of 50 chunks of 20 ms in front of a wave output device, fed by the media
//   output task and emptied by a 5 ms tick that hands at most 8 chunks (160 ms) to the device at once.
//   It knows the time stamp of the sample being heard, so the output task can keep audio and video in
//   step. Every media output task owns one from the first audio it presents.
// - QtAudioOutput (qt_audio_output.h): Qt's audio output in push mode on a thread of its own.
//
//   TWavePlayback playback;               // the default sound device, or a silent one without a device
//   playback.play();
//   playback.write(frameTime, samples, count);
//   kova::TDateTime heard = playback.getPlaybackTime();
//
// Threads: write, getPlaybackTime and isEmpty run on the output task's strand (one at a time), play and
// stop on the threads that make and destroy the task, the tick on the timer's thread, the device callback
// on the device's thread. Chunk states, counters and request flags are atomics; each state change has one
// writer (free to filled: write; filled to queued and done to free: the tick; queued to done: the device
// callback), which hands the chunk from one party to the next.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "common/platform/platform_wave_device.h"
#include "common/system/datetime/date_time.h"

namespace vms_common::kova_core_client {

class IAudioOutput {
public:
    virtual ~IAudioOutput() = default;
    // Queues samples whose first sample has the time stamp.
    virtual void write(const kova::TDateTime& time, const int16_t* samples, int32_t count) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    // The time stamp of the sample being heard now.
    virtual kova::TDateTime getPlaybackTime() = 0;
    // Nothing is waiting or playing.
    virtual bool isEmpty() = 0;
};

// A periodic timer on a thread of its own. The thread sleeps to absolute times (start plus whole periods),
// so the ticks do not drift; stop sets a flag, wakes the thread and joins it, after which no tick runs.
class MultimediaTimer {
public:
    MultimediaTimer(uint32_t periodMs, std::function<void()> callback);
    // Stops.
    ~MultimediaTimer();
    MultimediaTimer(const MultimediaTimer&) = delete;
    MultimediaTimer& operator=(const MultimediaTimer&) = delete;

    void start();
    void stop();
    bool isActive() const { return active_.load(); }
    uint32_t period() const { return periodMs_; }
    // What each tick calls: nothing unless the timer exists, is active and has a callback; an exception of
    // the callback is logged.
    static void timerCallback(MultimediaTimer* timer);

private:
    void run();

    const uint32_t periodMs_;
    const std::function<void()> callback_;
    std::atomic<bool> active_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;  // Guarded by mutex_.
    std::thread thread_;
};

class TWavePlayback : public IAudioOutput {
public:
    static constexpr int32_t chunkCount = 50;
    static constexpr int32_t chunkSamples = 882;
    static constexpr int32_t chunkBytes = chunkSamples * 2;
    static constexpr int32_t sampleRate = 44100;
    // Chunks on the device at once, at most.
    static constexpr int32_t maxQueued = 8;
    enum ChunkState : int32_t { Free = 0, Filled = 1, Queued = 2, Done = 3 };

    // Opens the default sound device (silent when there is none) and starts the 5 ms tick.
    TWavePlayback();
    // On the given device; without startTick the owner drives onTick itself (tests).
    TWavePlayback(std::unique_ptr<vexor::platform::IWaveDevice> device, bool startTick);
    // Stops the tick, resets and closes the device.
    ~TWavePlayback() override;
    TWavePlayback(const TWavePlayback&) = delete;
    TWavePlayback& operator=(const TWavePlayback&) = delete;

    // Fills 20 ms chunks; a full chunk goes into the ring when its slot is free (else it is dropped).
    // Nothing while the device is closed or the ring is full.
    void write(const kova::TDateTime& time, const int16_t* samples, int32_t count) override;
    // Requests applied by the next tick.
    void play() override;
    void stop() override;
    // The time stamp of the end of the last played timed chunk plus the samples played since.
    kova::TDateTime getPlaybackTime() override;
    bool isEmpty() override;

    // One tick: applies a play or stop request, else, while playing, reclaims played chunks (moving the
    // clock) and hands the next filled chunk to the device while fewer than 8 are queued.
    void onTick();
    // The device callback: 957 (a chunk was played) with the address of one of this playback's headers
    // marks that chunk done; every other message or address changes nothing.
    static void waveOutCallback(vexor::platform::IWaveDevice* device, uint32_t message, uintptr_t instance,
                                uintptr_t param1, uintptr_t param2);

    // For diagnostics and tests.
    bool isOpen() const { return isOpen_; }
    int32_t chunkState(int32_t index) const { return chunkStates_[static_cast<size_t>(index)].load(); }
    const vexor::platform::WaveHeader* header(int32_t index) const { return &waveHeaders_[static_cast<size_t>(index)]; }
    int32_t filledCount() const { return filledCount_.load(); }
    int32_t queuedCount() const { return queuedCount_.load(); }
    int32_t fillPosition() const { return fillPosition_; }
    struct ChunkTime {
        int32_t offset = 0;
        kova::TDateTime time;
    };
    ChunkTime chunkTime(int32_t index) const { return chunkTimes_[static_cast<size_t>(index)]; }
    int lastResult() const { return lastResult_.load(); }

private:
    void openDevice();
    // Logs a failed device call at debug level, once per change of result.
    void report(const char* call, int result);

    std::unique_ptr<vexor::platform::IWaveDevice> device_;
    bool isOpen_ = false;
    vexor::platform::WaveFormat format_;
    std::array<vexor::platform::WaveHeader, chunkCount> waveHeaders_{};
    std::array<std::unique_ptr<char[]>, chunkCount> chunkBuffers_;
    std::array<std::atomic<int32_t>, chunkCount> chunkStates_{};
    // The tick's.
    int32_t writeIndex_ = 0;
    bool playing_ = false;
    // The writer's.
    int32_t fillIndex_ = 0;
    std::unique_ptr<char[]> fillBuffer_;
    int32_t fillPosition_ = 0;
    int32_t pendingOffset_ = -1;
    kova::TDateTime pendingTime_;
    // Written by the writer for a chunk before it is marked filled, read by the tick after it is done.
    std::array<ChunkTime, chunkCount> chunkTimes_{};
    std::atomic<int32_t> filledCount_{0};
    std::atomic<int32_t> queuedCount_{0};
    std::atomic<bool> playRequest_{false};
    std::atomic<bool> stopRequest_{false};
    std::atomic<int> lastResult_{0};
    std::mutex clockLock_;
    kova::TDateTime playbackClock_;  // Guarded by clockLock_.
    uint32_t clockSamplePosition_ = 0;  // Guarded by clockLock_.
    std::unique_ptr<MultimediaTimer> tickTimer_;
};

}  // namespace vms_common::kova_core_client
