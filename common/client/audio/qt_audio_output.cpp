#include "common/client/audio/qt_audio_output.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QIODevice>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <exception>

#include "common/system/logger/logger.h"

namespace vms_common::kova_core_client {

// ---- AudioWorker

AudioWorker::AudioWorker() = default;

AudioWorker::~AudioWorker()
{
    delete output_;
}

void AudioWorker::addAudio(const QByteArray& bytes)
{
    try {
        takeAudio(bytes);
    } catch (const std::exception& error) {
        vms_common::logger::Logger::instance().errorf("%s failed with exception: %s", "AudioWorker::addAudio",
                                                      error.what());
    } catch (...) {
        vms_common::logger::Logger::instance().errorf("%s failed with unknown exception", "AudioWorker::addAudio");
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
        ++formatChecks_;
        const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
        if (device.isNull() || !device.isFormatSupported(format)) {
            // No device plays it (now): the block is dropped and the next one asks again.
            ++droppedBlocks_;
            return;
        }
        output_ = new QAudioOutput(device, format);
        hasOutput_ = true;
    }
    if (!device_) {
        device_ = output_->start();
        if (!device_) {
            ++droppedBlocks_;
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

QtAudioOutput::QtAudioOutput() : thread_(std::make_unique<QThread>()), worker_(new AudioWorker)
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
    const QPointer<AudioWorker> worker(worker_);
    thread_->quit();
    thread_->wait();
    // The finishing thread runs the worker's deferred delete; should it not have, the worker goes here.
    delete worker.data();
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
