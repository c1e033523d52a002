#include "common/client_audio/qt_audio_output.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QIODevice>
#include <QThread>

#include <algorithm>
#include <exception>
#include <vector>

#include "common/client_audio/worker_calls.h"
#include "common/system/logger/logger_exception.h"

namespace vms_common::kova_core_client {

// ---- AudioWorker

AudioWorker::AudioWorker(std::shared_ptr<AudioWorkerCounters> counters) : counters_(std::move(counters))
{
}

AudioWorker::~AudioWorker()
{
    delete output_;
}

bool AudioWorker::event(QEvent* event)
{
    return runWorkerCall(event) || QObject::event(event);
}

void AudioWorker::addAudio(const QByteArray& bytes)
{
    try {
        takeAudio(bytes);
    } catch (...) {
        vms_common::logger::logCaughtException("AudioWorker::addAudio");
    }
}

void AudioWorker::takeAudio(const QByteArray& bytes)
{
    if (!output_) {
        QAudioFormat format;
        format.setSampleRate(44100);
        format.setChannelCount(1);
        format.setSampleSize(16);
        format.setCodec("audio/pcm");
        format.setByteOrder(QAudioFormat::LittleEndian);
        format.setSampleType(QAudioFormat::SignedInt);
        ++counters_->formatChecks;
        const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
        if (device.isNull() || !device.isFormatSupported(format)) {
            // No device plays it (now): the block is dropped and the next one asks again.
            ++counters_->droppedBlocks;
            return;
        }
        output_ = new QAudioOutput(device, format);
        counters_->hasOutput = true;
    }
    if (!device_) {
        device_ = output_->start();
        if (!device_) {
            ++counters_->droppedBlocks;
            return;
        }
    }
    pending_.append(bytes);
    const int count = std::min(pending_.size(), output_->bytesFree());
    if (count > 0) {
        device_->write(pending_.constData(), count);
        pending_.remove(0, count);
    }
}

void AudioWorker::play()
{
    if (output_) {
        device_ = output_->start();
    }
}

void AudioWorker::stop()
{
    if (output_) {
        output_->stop();
    }
}

// ---- QtAudioOutput

QtAudioOutput::QtAudioOutput()
    : counters_(std::make_shared<AudioWorkerCounters>()), thread_(std::make_unique<QThread>()),
      worker_(new AudioWorker(counters_))
{
    thread_->setObjectName("AudioOutput");
    worker_->moveToThread(thread_.get());
    connect(this, &QtAudioOutput::sendPlay, worker_, &AudioWorker::play);
    connect(this, &QtAudioOutput::sendStop, worker_, &AudioWorker::stop);
    threaded_ = QCoreApplication::instance() != nullptr;
    if (threaded_) {
        startWorkerThread(*thread_);
    }
}

QtAudioOutput::~QtAudioOutput()
{
    // The worker goes on its own thread as that finishes; without connections left it touches nothing of
    // this object while it goes.
    disconnect(this, nullptr, worker_, nullptr);
    if (!threaded_ || !finishWorkerThread(*thread_, worker_, [] {})) {
        delete worker_;
    }
}

void QtAudioOutput::write(const kova::TDateTime&, const int16_t* samples, int32_t count)
{
    if (!samples || count <= 0) {
        return;
    }
    if (!threaded_) {
        ++counters_->droppedBlocks;
        return;
    }
    // The block goes in the call itself: no copy shared with this thread is left behind. The worker appends
    // it to its pending bytes, which copies raw data, so the view over the block does not outlive the call.
    const auto* bytes = reinterpret_cast<const char*>(samples);
    postToWorker(worker_, [worker = worker_, block = std::vector<char>(bytes, bytes + count * 2)] {
        worker->addAudio(QByteArray::fromRawData(block.data(), static_cast<int>(block.size())));
    });
}

void QtAudioOutput::play()
{
}

void QtAudioOutput::stop()
{
}

kova::TDateTime QtAudioOutput::getPlaybackTime()
{
    return kova::TDateTime(0.0);
}

bool QtAudioOutput::isEmpty()
{
    return true;
}

void QtAudioOutput::waitForWorker()
{
    if (threaded_) {
        runOnWorkerAndWait(worker_, [] {});
    }
}

}  // namespace vms_common::kova_core_client
