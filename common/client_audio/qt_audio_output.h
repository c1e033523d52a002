// The engine's Qt audio output: Qt Multimedia's QAudioOutput in push mode, driven by an AudioWorker on a
// thread of its own and reached by calls posted to it, so write may be called from any thread.
//
// The worker asks the default output device for 44100 Hz mono 16-bit PCM at every block until it gets a
// device that plays it; until then blocks are dropped.
#pragma once

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>

#include "common/client_audio/audio_outputs.h"

class QAudioOutput;
class QIODevice;
class QThread;

namespace vms_common::kova_core_client {

// What the worker did, readable from any thread; shared by the worker and its output, so that it outlives
// whichever goes first.
struct AudioWorkerCounters {
    // Blocks dropped for want of a device, and how often a device was asked for.
    std::atomic<int64_t> droppedBlocks{0};
    std::atomic<int64_t> formatChecks{0};
    std::atomic<bool> hasOutput{false};
};

class AudioWorker : public QObject {
    Q_OBJECT

public:
    explicit AudioWorker(std::shared_ptr<AudioWorkerCounters> counters);
    ~AudioWorker() override;

    // Runs the calls its output posts (worker_calls.h).
    bool event(QEvent* event) override;

public slots:
    void addAudio(const QByteArray& bytes);
    void play();
    void stop();

private:
    void takeAudio(const QByteArray& bytes);

    QAudioOutput* output_ = nullptr;  // Owned.
    QIODevice* device_ = nullptr;  // Owned by output_.
    QByteArray pending_;
    std::shared_ptr<AudioWorkerCounters> counters_;
};

class QtAudioOutput : public QObject, public IAudioOutput {
    Q_OBJECT

public:
    // Starts the thread and waits until it runs (startWorkerThread). Without a Qt application object the
    // thread could deliver nothing to the worker: none is started, and every block is dropped.
    QtAudioOutput();
    // Stops the thread (waiting for it); the worker goes with it.
    ~QtAudioOutput() override;

    // The samples go to the worker; the time stamp is not used.
    void write(const kova::TDateTime& time, const int16_t* samples, int32_t count) override;
    // Both do nothing: the output plays what it is given.
    void play() override;
    void stop() override;
    // Always 0: the output keeps no clock.
    kova::TDateTime getPlaybackTime() override;
    // Always true.
    bool isEmpty() override;

    // Returns once the worker has handled every block written before the call.
    void waitForWorker();
    const AudioWorkerCounters& counters() const { return *counters_; }

signals:
    void sendPlay();
    void sendStop();

private:
    std::shared_ptr<AudioWorkerCounters> counters_;
    std::unique_ptr<QThread> thread_;
    bool threaded_ = false;  // thread_ runs the worker
    AudioWorker* worker_;  // Lives on thread_; deleted there as the thread finishes.
};

}  // namespace vms_common::kova_core_client
