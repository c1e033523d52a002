// The audio capture of the client: Qt Multimedia's QAudioInput in push mode, on the thread that starts it.
// The callbacks may stop or restart the capture.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/platform/platform_audio_capture.h"

class QAudioInput;
class QIODevice;

namespace vms_common::kova_core_client {

class QtAudioCapture : public vexor::platform::IAudioCapture {
public:
    QtAudioCapture();
    // Stops.
    ~QtAudioCapture() override;
    QtAudioCapture(const QtAudioCapture&) = delete;
    QtAudioCapture& operator=(const QtAudioCapture&) = delete;

    std::vector<std::string> inputDeviceNames() const override;
    std::string defaultInputDeviceName() const override;
    std::vector<std::string> codecs(const std::string& device) const override;
    bool start(const std::string& device, const vexor::platform::CaptureFormat& wanted, ReadyCallback onReady,
               StateCallback onState) override;
    size_t read(char* buffer, size_t capacity) override;
    vexor::platform::CaptureFormat format() const override { return format_; }
    bool active() const override;
    vexor::platform::CaptureError error() const override { return error_; }
    void stop() override;

private:
    // Stops and lets go of the input: deleted once control is back in the event loop, or at once.
    void stopInput(bool later);

    std::unique_ptr<QAudioInput> input_;
    QIODevice* source_ = nullptr;  // Owned by input_.
    vexor::platform::CaptureFormat format_;
    vexor::platform::CaptureError error_ = vexor::platform::CaptureError::none;
};

}  // namespace vms_common::kova_core_client
