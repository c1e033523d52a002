#include "common/client_audio/audio_outputs.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>

#include "common/client_audio/qt_wave_device.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

namespace vms_common::kova_core_client {

using vexor::platform::IWaveDevice;
using vms_common::logger::Logger;
namespace wave = vexor::platform;

// ---- MultimediaTimer

MultimediaTimer::MultimediaTimer(uint32_t periodMs, std::function<void()> callback)
    : periodMs_(periodMs), callback_(std::move(callback))
{
}

MultimediaTimer::~MultimediaTimer()
{
    stop();
}

void MultimediaTimer::start()
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (thread_.joinable()) {
        return;
    }
    stopping_ = false;
    active_ = true;
    thread_ = std::thread([this] { run(); });
}

void MultimediaTimer::stop()
{
    std::thread thread;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
        active_ = false;
        thread = std::move(thread_);
    }
    wake_.notify_all();
    if (thread.joinable()) {
        thread.join();
    }
}

void MultimediaTimer::timerCallback(MultimediaTimer* timer)
{
    if (!timer || !timer->active_.load() || !timer->callback_) {
        return;
    }
    try {
        timer->callback_();
    } catch (...) {
        vms_common::logger::logCaughtException("MultimediaTimer");
    }
}

void MultimediaTimer::run()
{
    using Clock = std::chrono::steady_clock;
    const Clock::duration period = std::chrono::milliseconds(periodMs_ > 0 ? periodMs_ : 1);
    Clock::time_point next = Clock::now() + period;
    std::unique_lock<std::mutex> guard(mutex_);
    while (!stopping_) {
        if (wake_.wait_until(guard, next, [this] { return stopping_; })) {
            break;
        }
        guard.unlock();
        timerCallback(this);
        guard.lock();
        next += period;
        // After a stall (a suspended machine, a long tick) the timer goes on from now instead of firing the
        // missed ticks in a burst.
        const Clock::time_point now = Clock::now();
        if (next < now) {
            next = now + period;
        }
    }
}

// ---- TWavePlayback

TWavePlayback::TWavePlayback() : TWavePlayback(std::make_unique<QtWaveDevice>(), true)
{
}

TWavePlayback::TWavePlayback(std::unique_ptr<IWaveDevice> device, bool startTick) : device_(std::move(device))
{
    for (int32_t i = 0; i < chunkCount; ++i) {
        waveHeaders_[static_cast<size_t>(i)] = wave::WaveHeader{};
        chunkTimes_[static_cast<size_t>(i)] = ChunkTime{0, kova::TDateTime(0.0)};
        chunkBuffers_[static_cast<size_t>(i)] = std::make_unique<char[]>(chunkBytes);
        chunkStates_[static_cast<size_t>(i)].store(Free);
    }
    fillBuffer_ = std::make_unique<char[]>(chunkBytes);
    openDevice();
    tickTimer_ = std::make_unique<MultimediaTimer>(5, [this] { onTick(); });
    if (startTick) {
        tickTimer_->start();
    }
}

void TWavePlayback::openDevice()
{
    format_ = wave::WaveFormat{sampleRate, 1, 16};
    if (!device_) {
        report("waveOutOpen", wave::waveNoDevice);
        return;
    }
    const int result = device_->open(format_, &TWavePlayback::waveOutCallback, reinterpret_cast<uintptr_t>(this));
    if (result != wave::waveOk) {
        report("waveOutOpen", result);
        return;
    }
    isOpen_ = true;
}

TWavePlayback::~TWavePlayback()
{
    stopRequest_ = true;
    tickTimer_->stop();
    if (isOpen_) {
        if (const int result = device_->reset(); result != wave::waveOk) {
            report("waveOutReset", result);
        }
        if (const int result = device_->close(); result != wave::waveOk) {
            report("waveOutClose", result);
        }
    }
}

void TWavePlayback::report(const char* call, int result)
{
    if (lastResult_.exchange(result) == result) {
        return;
    }
    Logger::instance().debugf("%s: %s", call, wave::waveErrorText(result).c_str());
}

void TWavePlayback::write(const kova::TDateTime& time, const int16_t* samples, int32_t count)
{
    if (!isOpen_ || !samples || count <= 0 || filledCount_.load() >= chunkCount) {
        return;
    }
    while (count > 0) {
        pendingOffset_ = fillPosition_;
        pendingTime_ = time;
        const int32_t taken = std::min(chunkSamples - fillPosition_, count);
        std::memcpy(fillBuffer_.get() + fillPosition_ * 2, samples, static_cast<size_t>(taken) * 2);
        fillPosition_ += taken;
        samples += taken;
        count -= taken;
        if (fillPosition_ < chunkSamples) {
            return;
        }
        std::atomic<int32_t>& state = chunkStates_[static_cast<size_t>(fillIndex_)];
        // A slot still in use means the ring is full: this chunk's samples are dropped.
        if (state.load(std::memory_order_acquire) == Free) {
            std::swap(fillBuffer_, chunkBuffers_[static_cast<size_t>(fillIndex_)]);
            chunkTimes_[static_cast<size_t>(fillIndex_)] = ChunkTime{pendingOffset_, pendingTime_};
            state.store(Filled, std::memory_order_release);
            fillIndex_ = (fillIndex_ + 1) % chunkCount;
            filledCount_.fetch_add(1);
        }
        fillPosition_ = 0;
        pendingOffset_ = -1;
        pendingTime_ = kova::TDateTime(0.0);
        if (filledCount_.load() > chunkCount - 1) {
            return;
        }
    }
}

void TWavePlayback::play()
{
    playRequest_ = true;
}

void TWavePlayback::stop()
{
    stopRequest_ = true;
}

kova::TDateTime TWavePlayback::getPlaybackTime()
{
    uint32_t position = 0;
    const bool known = isOpen_ && device_->position(position) == wave::waveOk;
    std::lock_guard<std::mutex> guard(clockLock_);
    if (!known) {
        return playbackClock_;
    }
    // The sample counter wraps at 2^32: the difference is taken modulo 2^32.
    const uint32_t elapsed = position - clockSamplePosition_;
    return playbackClock_ + static_cast<double>(elapsed) / sampleRate / 86400.0;
}

bool TWavePlayback::isEmpty()
{
    return filledCount_.load() == 0 && queuedCount_.load() == 0;
}

void TWavePlayback::onTick()
{
    if (!isOpen_) {
        return;
    }
    if (playRequest_.exchange(false)) {
        playing_ = true;
        return;
    }
    if (stopRequest_.exchange(false)) {
        playing_ = false;
        return;
    }
    if (!playing_) {
        return;
    }
    for (int32_t i = 0; i < chunkCount; ++i) {
        std::atomic<int32_t>& state = chunkStates_[static_cast<size_t>(i)];
        if (state.load(std::memory_order_acquire) != Done) {
            continue;
        }
        state.store(Free, std::memory_order_release);
        filledCount_.fetch_sub(1);
        queuedCount_.fetch_sub(1);
        const ChunkTime& entry = chunkTimes_[static_cast<size_t>(i)];
        if (entry.offset != -1) {
            uint32_t position = 0;
            if (const int result = device_->position(position); result != wave::waveOk) {
                report("waveOutGetPosition", result);
            }
            std::lock_guard<std::mutex> guard(clockLock_);
            playbackClock_ = entry.time + static_cast<double>(chunkSamples - entry.offset) / sampleRate / 86400.0;
            clockSamplePosition_ = position;
        }
    }
    std::atomic<int32_t>& next = chunkStates_[static_cast<size_t>(writeIndex_)];
    if (queuedCount_.load() < maxQueued && filledCount_.load() > 0 && next.load(std::memory_order_acquire) == Filled) {
        wave::WaveHeader& header = waveHeaders_[static_cast<size_t>(writeIndex_)];
        header.data = chunkBuffers_[static_cast<size_t>(writeIndex_)].get();
        header.length = chunkBytes;
        // Queued before the device has it: the device may report it played before write returns.
        next.store(Queued, std::memory_order_release);
        queuedCount_.fetch_add(1);
        const int result = device_->write(&header);
        if (result != wave::waveOk) {
            // The chunk stays filled and is offered again at the next tick.
            report("waveOutWrite", result);
            queuedCount_.fetch_sub(1);
            int32_t queued = Queued;
            next.compare_exchange_strong(queued, Filled);
            return;
        }
        lastResult_ = wave::waveOk;
        writeIndex_ = (writeIndex_ + 1) % chunkCount;
    }
}

void TWavePlayback::waveOutCallback(IWaveDevice*, uint32_t message, uintptr_t instance, uintptr_t param1, uintptr_t)
{
    if (message != wave::waveMessageDone || instance == 0) {
        return;
    }
    auto* playback = reinterpret_cast<TWavePlayback*>(instance);
    for (int32_t i = 0; i < chunkCount; ++i) {
        if (reinterpret_cast<uintptr_t>(&playback->waveHeaders_[static_cast<size_t>(i)]) == param1) {
            // Only a chunk on the device can have been played; a report for any other chunk would make the
            // tick reclaim a slot twice and break the counters.
            int32_t queued = Queued;
            playback->chunkStates_[static_cast<size_t>(i)].compare_exchange_strong(queued, Done,
                                                                                   std::memory_order_acq_rel);
            return;
        }
    }
}

}  // namespace vms_common::kova_core_client
