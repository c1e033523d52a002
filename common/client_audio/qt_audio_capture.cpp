#include "common/client_audio/qt_audio_capture.h"

#include <QAudioDeviceInfo>
#include <QAudioInput>
#include <QIODevice>

#include <algorithm>

namespace vms_common::kova_core_client {

namespace {

using vexor::platform::CaptureError;

CaptureError captureError(QAudio::Error error)
{
    switch (error) {
    case QAudio::NoError:
        return CaptureError::none;
    case QAudio::OpenError:
        return CaptureError::open;
    case QAudio::IOError:
        return CaptureError::io;
    case QAudio::UnderrunError:
        return CaptureError::underrun;
    case QAudio::FatalError:
        break;
    }
    return CaptureError::fatal;
}

}  // namespace

QtAudioCapture::QtAudioCapture() = default;

QtAudioCapture::~QtAudioCapture()
{
    stopInput(false);
}

std::vector<std::string> QtAudioCapture::inputDeviceNames() const
{
    std::vector<std::string> names;
    for (const QAudioDeviceInfo& info : QAudioDeviceInfo::availableDevices(QAudio::AudioInput)) {
        // The sound system also names inputs that capture nothing here (ALSA's plugins without a sound card):
        // only a device that offers a codec is a microphone.
        if (!info.supportedCodecs().isEmpty()) {
            names.push_back(info.deviceName().toStdString());
        }
    }
    return names;
}

std::string QtAudioCapture::defaultInputDeviceName() const
{
    return QAudioDeviceInfo::defaultInputDevice().deviceName().toStdString();
}

std::vector<std::string> QtAudioCapture::codecs(const std::string& device) const
{
    QAudioDeviceInfo info = QAudioDeviceInfo::defaultInputDevice();
    if (!device.empty()) {
        const auto devices = QAudioDeviceInfo::availableDevices(QAudio::AudioInput);
        const auto found = std::find_if(devices.begin(), devices.end(), [&](const QAudioDeviceInfo& candidate) {
            return candidate.deviceName().toStdString() == device;
        });
        info = found == devices.end() ? QAudioDeviceInfo() : *found;
    }
    std::vector<std::string> names;
    if (!info.isNull()) {
        for (const QString& codec : info.supportedCodecs()) {
            names.push_back(codec.toStdString());
        }
    }
    return names;
}

bool QtAudioCapture::start(const std::string& device, const vexor::platform::CaptureFormat& wanted,
                           ReadyCallback onReady, StateCallback onState)
{
    stopInput(true);
    error_ = CaptureError::open;
    QAudioDeviceInfo info = QAudioDeviceInfo::defaultInputDevice();
    if (!device.empty()) {
        const auto devices = QAudioDeviceInfo::availableDevices(QAudio::AudioInput);
        const auto found = std::find_if(devices.begin(), devices.end(), [&](const QAudioDeviceInfo& candidate) {
            return candidate.deviceName().toStdString() == device;
        });
        if (found == devices.end()) {
            return false;
        }
        info = *found;
    }
    if (info.isNull()) {
        return false;
    }
    QAudioFormat format;
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setSampleRate(wanted.sampleRate);
    format.setChannelCount(wanted.channels);
    format.setSampleSize(16);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    if (!info.isFormatSupported(format)) {
        format = info.nearestFormat(format);
    }
    // Readers take signed 16-bit little-endian samples only; any other nearest format is refused.
    if (format.sampleSize() != 16 || format.sampleType() != QAudioFormat::SignedInt ||
        format.byteOrder() != QAudioFormat::LittleEndian || format.sampleRate() <= 0 || format.channelCount() <= 0) {
        return false;
    }
    format_ = {format.sampleRate(), format.channelCount()};
    input_ = std::make_unique<QAudioInput>(info, format);
    QAudioInput* input = input_.get();
    QObject::connect(input, &QAudioInput::stateChanged, input, [this, input, onState](QAudio::State state) {
        if (state == QAudio::ActiveState) {
            error_ = CaptureError::none;
            if (onState) {
                onState(true, CaptureError::none);
            }
        } else if (state == QAudio::StoppedState) {
            error_ = captureError(input->error());
            if (onState) {
                onState(false, error_);
            }
        }
    });
    source_ = input->start();
    if (source_ == nullptr || input->error() != QAudio::NoError) {
        error_ = captureError(input->error() == QAudio::NoError ? QAudio::OpenError : input->error());
        QObject::disconnect(input, nullptr, nullptr, nullptr);
        input_.reset();
        source_ = nullptr;
        return false;
    }
    error_ = CaptureError::none;
    QObject::connect(source_, &QIODevice::readyRead, input, [onReady] {
        if (onReady) {
            onReady();
        }
    });
    return true;
}

size_t QtAudioCapture::read(char* buffer, size_t capacity)
{
    if (input_ == nullptr || source_ == nullptr) {
        return 0;
    }
    const size_t frame = static_cast<size_t>(format_.bytesPerFrame());
    const size_t wanted = capacity / frame * frame;
    if (wanted == 0) {
        return 0;
    }
    const qint64 got = source_->read(buffer, static_cast<qint64>(wanted));
    return got > 0 ? static_cast<size_t>(got) : 0;
}

bool QtAudioCapture::active() const
{
    return input_ != nullptr && input_->state() == QAudio::ActiveState;
}

void QtAudioCapture::stop()
{
    stopInput(true);
}

void QtAudioCapture::stopInput(bool later)
{
    if (input_ == nullptr) {
        return;
    }
    // No callback after stop returns: the connections go before the input stops.
    QObject::disconnect(input_.get(), nullptr, nullptr, nullptr);
    if (source_ != nullptr) {
        QObject::disconnect(source_, nullptr, nullptr, nullptr);
    }
    input_->stop();
    source_ = nullptr;
    if (later) {
        // A stop from one of the input's own signals (a read callback, a state callback) must not delete the
        // input under that signal.
        input_.release()->deleteLater();
    } else {
        input_.reset();
    }
}

}  // namespace vms_common::kova_core_client
