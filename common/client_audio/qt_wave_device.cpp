#include "common/client_audio/qt_wave_device.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QEvent>
#include <QIODevice>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include "common/client_audio/worker_calls.h"
#include "common/system/logger/logger_exception.h"

namespace vms_common::kova_core_client {

namespace wave = vexor::platform;

namespace {

// How often the worker feeds the sound system and looks for played chunks.
constexpr int waveDevicePumpMs = 5;
// The sound system's own buffer: four chunks of 20 ms.
constexpr int waveDeviceSystemBufferMs = 80;
// How long no chunk may come before what the sound system holds is started without a full buffer: two of
// the writer's 20 ms chunks, so a steady writer fills the buffer and only a stream's end or stall waits.
constexpr int waveDeviceDryMs = 40;

}  // namespace

struct QtWaveDevice::State {
    struct Pending {
        wave::WaveHeader* header;
        uint64_t end;  // sample count at which the chunk has been played
        uint32_t pushed;  // bytes handed to the sound system
    };

    std::mutex mutex;
    // Guarded by mutex.
    wave::WaveFormat format;
    wave::WaveCallback callback = nullptr;
    uintptr_t instance = 0;
    IWaveDevice* device = nullptr;
    std::deque<Pending> pending;
    uint64_t queued = 0;
    uint64_t handed = 0;
    uint64_t played = 0;
    uint64_t largestBacklog = 0;
    // When the silent sink last went from idle to holding data: it plays from then on, not from the
    // pump before, so chunks written between two pumps are not reported played early.
    std::chrono::steady_clock::time_point busySince;
    // The last chunk written, and how many were.
    std::chrono::steady_clock::time_point lastWrite;
    uint64_t writes = 0;
    bool silent = true;
    bool open = false;
};

// Lives on the device's thread; every member is touched there only.
class QtWaveDevice::Worker : public QObject {
public:
    explicit Worker(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void start()
    {
        QAudioFormat format;
        {
            std::lock_guard<std::mutex> guard(state_->mutex);
            format.setSampleRate(state_->format.sampleRate);
            format.setChannelCount(state_->format.channels);
        }
        format.setSampleSize(16);
        format.setCodec("audio/pcm");
        format.setByteOrder(QAudioFormat::LittleEndian);
        format.setSampleType(QAudioFormat::SignedInt);
        const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
        if (!device.isNull() && device.isFormatSupported(format)) {
            audio_ = new QAudioOutput(device, format, this);
            audio_->setBufferSize(format.bytesForDuration(waveDeviceSystemBufferMs * 1000));
            sink_ = audio_->start();
            prebuffering_ = true;
            if (!sink_ || audio_->error() != QAudio::NoError) {
                dropSystem();
            }
        }
        {
            std::lock_guard<std::mutex> guard(state_->mutex);
            state_->silent = audio_ == nullptr;
        }
        lastPump_ = std::chrono::steady_clock::now();
        timer_ = new QTimer(this);
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setInterval(waveDevicePumpMs);
        QObject::connect(timer_, &QTimer::timeout, this, [this] { guarded("QtWaveDevice::pump", [this] { pump(); }); });
        timer_->start();
    }

    void pump()
    {
        done_.clear();
        wave::WaveCallback callback = nullptr;
        uintptr_t instance = 0;
        IWaveDevice* device = nullptr;
        {
            std::lock_guard<std::mutex> guard(state_->mutex);
            const auto now = std::chrono::steady_clock::now();
            if (audio_ && (audio_->error() == QAudio::OpenError || audio_->error() == QAudio::FatalError)) {
                // The sound system went away: the rest plays in silence.
                dropSystem();
                state_->silent = true;
            }
            if (audio_) {
                feedSystem(now);
            } else {
                const auto from = std::max(lastPump_, state_->busySince);
                const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - from).count();
                const uint64_t advance =
                    static_cast<uint64_t>(elapsed) * static_cast<uint64_t>(state_->format.sampleRate) / 1000000u;
                state_->played = std::min(state_->queued, state_->played + advance);
                state_->handed = state_->queued;
            }
            lastPump_ = now;
            state_->largestBacklog = std::max(state_->largestBacklog, state_->handed - state_->played);
            while (!state_->pending.empty() && state_->pending.front().end <= state_->played) {
                done_.push_back(state_->pending.front().header);
                state_->pending.pop_front();
            }
            callback = state_->callback;
            instance = state_->instance;
            device = state_->device;
        }
        for (wave::WaveHeader* header : done_) {
            callback(device, wave::waveMessageDone, instance, reinterpret_cast<uintptr_t>(header), 0);
        }
    }

    // Every chunk not played yet is reported done; playing stops and starts again with the next chunk.
    void resetOutput()
    {
        done_.clear();
        wave::WaveCallback callback = nullptr;
        uintptr_t instance = 0;
        IWaveDevice* device = nullptr;
        {
            std::lock_guard<std::mutex> guard(state_->mutex);
            for (const State::Pending& pending : state_->pending) {
                done_.push_back(pending.header);
            }
            state_->pending.clear();
            state_->queued = state_->played;
            state_->handed = state_->played;
            if (audio_) {
                audio_->reset();
                sink_ = audio_->start();
                prebuffering_ = true;
                pushedBytes_ = 0;
                playedBase_ = state_->played;
                if (!sink_) {
                    dropSystem();
                    state_->silent = true;
                }
            }
            callback = state_->callback;
            instance = state_->instance;
            device = state_->device;
        }
        for (wave::WaveHeader* header : done_) {
            callback(device, wave::waveMessageDone, instance, reinterpret_cast<uintptr_t>(header), 0);
        }
    }

    void shutdown()
    {
        if (timer_) {
            timer_->stop();
        }
        dropSystem();
    }

    // Runs a step of the worker's thread; an exception is logged and goes no further.
    template <typename Step>
    static void guarded(const char* name, Step step)
    {
        try {
            step();
        } catch (...) {
            vms_common::logger::logCaughtException(name);
        }
    }

    // Runs a call handed over by runOnWorkerAndWait.
    bool event(QEvent* event) override { return runWorkerCall(event) || QObject::event(event); }

private:
    // Under the state's lock: hands queued bytes to the sound system as far as it takes them, and counts
    // as played what it no longer holds.
    void feedSystem(std::chrono::steady_clock::time_point now)
    {
        // The sound system ran dry after the last bytes it was given (Qt reports the underrun as the idle
        // state): it waits for a full buffer again before it plays.
        if (audio_->state() == QAudio::IdleState && audio_->error() == QAudio::UnderrunError) {
            prebuffering_ = true;
        }
        int free = audio_->bytesFree();
        bool allPushed = true;
        for (State::Pending& pending : state_->pending) {
            const uint32_t remaining = pending.header->length - pending.pushed;
            if (remaining == 0) {
                continue;
            }
            const qint64 written =
                free > 0 ? sink_->write(pending.header->data + pending.pushed, std::min<qint64>(free, remaining)) : 0;
            if (written > 0) {
                pending.pushed += static_cast<uint32_t>(written);
                pushedBytes_ += static_cast<uint64_t>(written);
                free -= static_cast<int>(written);
            }
            if (pending.pushed < pending.header->length) {
                allPushed = false;
                break;
            }
        }
        const int blockAlign = std::max(1, state_->format.blockAlign());
        const uint64_t held = static_cast<uint64_t>(std::max(0, audio_->bufferSize() - audio_->bytesFree()));
        const uint64_t pushed = pushedBytes_ / static_cast<uint64_t>(blockAlign);
        const uint64_t stillHeld = std::min(pushed, held / static_cast<uint64_t>(blockAlign));
        state_->handed = playedBase_ + pushed;
        state_->played = std::max(state_->played, playedBase_ + pushed - stillHeld);
        // Everything handed over is played: the sound system has run dry or is about to, and waits for a
        // full buffer again. Qt's underrun report above may come only after the next bytes are written (its
        // write clears it), on a busy machine often: the device does not wait for it.
        if (pushed > 0 && stillHeld == 0) {
            prebuffering_ = true;
        }
        if (held >= static_cast<uint64_t>(audio_->bufferSize())) {
            prebuffering_ = false;  // a full buffer starts playing by itself
        } else if (prebuffering_ && allPushed && stillHeld > 0 && state_->writes != startedAfterWrites_ &&
                   now - state_->lastWrite >= std::chrono::milliseconds(waveDeviceDryMs)) {
            startHeld();
        }
    }

    // A sound shorter than the sound system's buffer, or the end of one after an underrun, would wait for
    // more bytes forever: it is started as it is (Qt's resume asks the sound system to play at once).
    void startHeld()
    {
        audio_->suspend();
        audio_->resume();
        prebuffering_ = false;
        startedAfterWrites_ = state_->writes;
    }

    void dropSystem()
    {
        if (audio_) {
            audio_->stop();
            delete audio_;
            audio_ = nullptr;
        }
        sink_ = nullptr;
    }

    std::shared_ptr<State> state_;
    QAudioOutput* audio_ = nullptr;  // Owned (a child of this).
    QIODevice* sink_ = nullptr;  // Owned by audio_.
    QTimer* timer_ = nullptr;  // Owned (a child of this).
    uint64_t pushedBytes_ = 0;
    uint64_t playedBase_ = 0;
    // The sound system holds bytes it will not play before its buffer is full.
    bool prebuffering_ = false;
    // The chunks written when what was held was last started; it is started once per dry spell.
    uint64_t startedAfterWrites_ = 0;
    std::chrono::steady_clock::time_point lastPump_;
    std::vector<wave::WaveHeader*> done_;
};

QtWaveDevice::QtWaveDevice() : state_(std::make_shared<State>())
{
}

QtWaveDevice::~QtWaveDevice()
{
    close();
}

int QtWaveDevice::open(const wave::WaveFormat& format, wave::WaveCallback callback, uintptr_t instance)
{
    if (format.bitsPerSample != 16 || format.channels < 1 || format.sampleRate <= 0 || !callback) {
        return wave::waveInvalidParameter;
    }
    if (QCoreApplication::instance() == nullptr) {
        // Qt delivers no events to the worker's thread without an application object: nothing would ever
        // play or be reported played.
        return wave::waveFailed;
    }
    {
        std::lock_guard<std::mutex> guard(state_->mutex);
        if (state_->open) {
            return wave::waveFailed;
        }
        state_->format = format;
        state_->callback = callback;
        state_->instance = instance;
        state_->device = this;
        state_->pending.clear();
        state_->queued = state_->handed = state_->played = state_->largestBacklog = 0;
    }
    thread_ = std::make_unique<QThread>();
    thread_->setObjectName("WaveOut");
    worker_ = new Worker(state_);
    worker_->moveToThread(thread_.get());
    startWorkerThread(*thread_);
    if (!runOnWorkerAndWait(
            worker_, [worker = worker_] { Worker::guarded("QtWaveDevice::open", [worker] { worker->start(); }); })) {
        // The call was dropped undelivered (the application object went meanwhile): the worker never
        // started, so the device does not open.
        if (!finishWorkerThread(*thread_, worker_, [] {})) {
            delete worker_;
        }
        worker_ = nullptr;
        thread_.reset();
        return wave::waveFailed;
    }
    {
        std::lock_guard<std::mutex> guard(state_->mutex);
        state_->open = true;
    }
    callback(this, wave::waveMessageOpen, instance, 0, 0);
    return wave::waveOk;
}

int QtWaveDevice::write(wave::WaveHeader* header)
{
    std::lock_guard<std::mutex> guard(state_->mutex);
    if (!state_->open) {
        return wave::waveNotOpen;
    }
    const uint32_t blockAlign = static_cast<uint32_t>(std::max(1, state_->format.blockAlign()));
    if (!header || !header->data || header->length == 0 || header->length % blockAlign != 0) {
        return wave::waveInvalidParameter;
    }
    if (state_->queued == state_->played) {
        state_->busySince = std::chrono::steady_clock::now();
    }
    state_->queued += header->length / blockAlign;
    state_->lastWrite = std::chrono::steady_clock::now();
    ++state_->writes;
    state_->pending.push_back(State::Pending{header, state_->queued, 0});
    return wave::waveOk;
}

int QtWaveDevice::position(uint32_t& samples)
{
    std::lock_guard<std::mutex> guard(state_->mutex);
    if (!state_->open) {
        return wave::waveNotOpen;
    }
    samples = static_cast<uint32_t>(state_->played);
    return wave::waveOk;
}

int QtWaveDevice::reset()
{
    {
        std::lock_guard<std::mutex> guard(state_->mutex);
        if (!state_->open) {
            return wave::waveNotOpen;
        }
    }
    if (QThread::currentThread() == thread_.get()) {
        Worker::guarded("QtWaveDevice::reset", [this] { worker_->resetOutput(); });
    } else if (!runOnWorkerAndWait(worker_, [worker = worker_] {
                   Worker::guarded("QtWaveDevice::reset", [worker] { worker->resetOutput(); });
               })) {
        return wave::waveFailed;
    }
    return wave::waveOk;
}

int QtWaveDevice::close()
{
    wave::WaveCallback callback = nullptr;
    uintptr_t instance = 0;
    {
        std::lock_guard<std::mutex> guard(state_->mutex);
        if (!state_->open) {
            return wave::waveNotOpen;
        }
        state_->open = false;
        callback = state_->callback;
        instance = state_->instance;
    }
    // The worker is deleted on its own thread as that finishes.
    if (!finishWorkerThread(*thread_, worker_, [worker = worker_] {
            Worker::guarded("QtWaveDevice::close", [worker] { worker->shutdown(); });
        })) {
        delete worker_;
    }
    worker_ = nullptr;
    thread_.reset();
    callback(this, wave::waveMessageClose, instance, 0, 0);
    return wave::waveOk;
}

bool QtWaveDevice::isSilent() const
{
    std::lock_guard<std::mutex> guard(state_->mutex);
    return state_->silent;
}

uint32_t QtWaveDevice::largestBacklog() const
{
    std::lock_guard<std::mutex> guard(state_->mutex);
    return static_cast<uint32_t>(state_->largestBacklog);
}

}  // namespace vms_common::kova_core_client
