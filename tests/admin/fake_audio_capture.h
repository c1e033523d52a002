// An audio capture whose samples the test feeds: two input devices, a device format of the test's choice,
// the active state reported from the event loop as Qt Multimedia does, and errors on demand.
#pragma once

#include "common/platform/platform_audio_capture.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

class FakeAudioCapture : public vexor::platform::IAudioCapture {
public:
    using CaptureError = vexor::platform::CaptureError;
    using CaptureFormat = vexor::platform::CaptureFormat;

    std::vector<std::string> inputDeviceNames() const override { return devices; }
    std::string defaultInputDeviceName() const override { return defaultDevice; }
    std::vector<std::string> codecs(const std::string& device) const override
    {
        const std::string name = device.empty() ? defaultDevice : device;
        if (std::find(devices.begin(), devices.end(), name) == devices.end()) {
            return {};
        }
        return name == "Mic B" ? std::vector<std::string>{"audio/pcm", "audio/x-alaw"}
                               : std::vector<std::string>{"audio/pcm"};
    }
    bool start(const std::string& device, const CaptureFormat&, ReadyCallback onReady, StateCallback onState) override
    {
        stop();
        const std::string name = device.empty() ? defaultDevice : device;
        if (std::find(devices.begin(), devices.end(), name) == devices.end() || refuseStart) {
            error_ = CaptureError::open;
            return false;
        }
        ++starts;
        startedDevice = name;
        format_ = deviceFormat;
        active_ = true;
        error_ = CaptureError::none;
        ready_ = std::move(onReady);
        state_ = std::move(onState);
        const unsigned run = run_;
        QTimer::singleShot(0, &context_, [this, run] {
            if (run == run_ && active_ && state_) {
                state_(true, CaptureError::none);
            }
        });
        return true;
    }
    size_t read(char* buffer, size_t capacity) override
    {
        const size_t frame = static_cast<size_t>(format_.bytesPerFrame());
        const size_t count = std::min(capacity / frame * frame, pending_.size() / frame * frame);
        std::copy_n(pending_.data(), count, buffer);
        pending_.erase(0, count);
        return count;
    }
    CaptureFormat format() const override { return format_; }
    bool active() const override { return active_; }
    CaptureError error() const override { return error_; }
    void stop() override
    {
        active_ = false;
        ready_ = nullptr;
        state_ = nullptr;
        pending_.clear();
        ++run_;
    }

    // Captured bytes become ready; the reader is told once.
    void feed(const std::string& bytes)
    {
        pending_ += bytes;
        if (active_ && ready_) {
            const ReadyCallback ready = ready_;
            ready();
        }
    }
    // The device fails: the capture stops on its own and says why.
    void fail(CaptureError error)
    {
        const StateCallback state = state_;
        stop();
        error_ = error;
        if (state) {
            state(false, error);
        }
    }

    std::vector<std::string> devices{"Mic A", "Mic B"};
    std::string defaultDevice = "Mic A";
    CaptureFormat deviceFormat{8000, 1};
    bool refuseStart = false;
    int starts = 0;
    std::string startedDevice;

private:
    QObject context_;
    CaptureFormat format_;
    bool active_ = false;
    CaptureError error_ = CaptureError::none;
    ReadyCallback ready_;
    StateCallback state_;
    std::string pending_;
    unsigned run_ = 0;
};
