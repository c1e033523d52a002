// The engine's Qt audio output: Qt Multimedia's QAudioOutput in push mode, driven by an AudioWorker on a
// thread of its own and reached by queued signals, so write may be called from any thread.
//
// The worker asks the default output device for 44100 Hz mono 16-bit PCM at every block until it gets a
// device that plays it; until then blocks are dropped.
#pragma once

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>

#include "common/client/audio/audio_outputs.h"

class QAudioOutput;
class QIODevice;
class QThread;

namespace vms_common::kova_core_client {

class AudioWorker : public QObject {
    Q_OBJECT

public:
    AudioWorker();
    ~AudioWorker() override;

    // Blocks the worker dropped for want of a device, and how often it asked for one. Read from any thread.
    int64_t droppedBlocks() const { return droppedBlocks_.load(); }
    int64_t formatChecks() const { return formatChecks_.load(); }
    bool hasOutput() const { return hasOutput_.load(); }

public slots:
    void addAudio(const QByteArray& bytes);
    void play();
    void stop();

private:
    void takeAudio(const QByteArray& bytes);

    QAudioOutput* output_ = nullptr;  // Owned.
    QIODevice* device_ = nullptr;  // Owned by output_.
    QByteArray pending_;
    std::atomic<int64_t> droppedBlocks_{0};
    std::atomic<int64_t> formatChecks_{0};
    std::atomic<bool> hasOutput_{false};
};

class QtAudioOutput : public QObject, public IAudioOutput {
    Q_OBJECT

public:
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
    const AudioWorker& worker() const { return *worker_; }

signals:
    void addByteArray(const QByteArray& bytes);
    void sendPlay();
    void sendStop();

private:
    std::unique_ptr<QThread> thread_;
    AudioWorker* worker_;  // Lives on thread_; deleted when the thread finishes.
};

}  // namespace vms_common::kova_core_client
