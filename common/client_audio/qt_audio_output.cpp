#include "common/client_audio/qt_audio_output.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QIODevice>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <exception>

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
    connect(thread_.get(), &QThread::finished, worker_, &QObject::deleteLater);
    connect(this, &QtAudioOutput::addByteArray, worker_, &AudioWorker::addAudio);
    connect(this, &QtAudioOutput::sendPlay, worker_, &AudioWorker::play);
    connect(this, &QtAudioOutput::sendStop, worker_, &AudioWorker::stop);
    thread_->start(QThread::InheritPriority);
}

QtAudioOutput::~QtAudioOutput()
{
    // The worker goes on its own thread as that finishes; without connections left it touches nothing of
    // this object or of the thread object while it goes.
    disconnect(this, nullptr, worker_, nullptr);
    disconnect(thread_.get(), nullptr, worker_, nullptr);
    const QPointer<AudioWorker> worker(worker_);
    worker_->deleteLater();
    thread_->quit();
    thread_->wait();
    // A thread that could run no event loop (a program without a Qt application object) ended before the
    // deletion was posted, so nothing else will ever delete the worker: it never ran, and goes here.
    if (worker) {
        delete worker.data();
    }
}

void QtAudioOutput::write(const kova::TDateTime&, const int16_t* samples, int32_t count)
{
    if (!samples || count <= 0) {
        return;
    }
    emit addByteArray(QByteArray(reinterpret_cast<const char*>(samples), count * 2));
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
    QMetaObject::invokeMethod(
        worker_, [] {}, Qt::BlockingQueuedConnection);
}

}  // namespace vms_common::kova_core_client
