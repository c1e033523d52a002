// An audio capture device: signed 16-bit little-endian interleaved PCM from a named input device, read in
// push mode. Callers (the microphone talk) sit on this interface, so tests feed them PCM of their own.
//
//   capture->start("", {8000, 1}, [&] { size_t n = capture->read(buffer, 4096); ... },
//                  [&](bool active, CaptureError error) { ... });
//   capture->format();                   // the format in use: the wanted one or the device's nearest
//   capture->stop();                     // no callback after this returns
//
// Nothing here logs: callers do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vexor::platform {

// Always signed 16-bit little-endian samples.
struct CaptureFormat {
    int32_t sampleRate = 8000;
    int32_t channels = 1;

    int32_t bytesPerFrame() const { return channels * 2; }
};

// Why a capture stopped or did not start.
enum class CaptureError { none, open, io, underrun, fatal };

class IAudioCapture {
public:
    // Runs on the thread that called start when bytes can be read.
    using ReadyCallback = std::function<void()>;
    // Runs on the thread that called start when the capture becomes active, or stops (with the reason).
    using StateCallback = std::function<void(bool active, CaptureError error)>;

    virtual ~IAudioCapture() = default;
    // The names of the input devices, and the one the system takes by default (empty when there is none).
    virtual std::vector<std::string> inputDeviceNames() const = 0;
    virtual std::string defaultInputDeviceName() const = 0;
    // The codec names the named device (empty: the default one) offers; none for an unknown device. The
    // capture itself always delivers PCM.
    virtual std::vector<std::string> codecs(const std::string& device) const = 0;
    // Starts capturing from the named device (empty: the default one) in the wanted format or, when the
    // device does not take it, in its nearest 16-bit one. The starting thread needs an event loop. False,
    // with error() set, when the device is unknown or cannot be opened; a running capture is stopped first.
    virtual bool start(const std::string& device, const CaptureFormat& wanted, ReadyCallback onReady,
                       StateCallback onState) = 0;
    // Reads at most `capacity` captured bytes, a whole number of frames; 0 when none are ready.
    virtual size_t read(char* buffer, size_t capacity) = 0;
    virtual CaptureFormat format() const = 0;
    virtual bool active() const = 0;
    virtual CaptureError error() const = 0;
    virtual void stop() = 0;
};

}  // namespace vexor::platform
