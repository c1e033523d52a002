// The wave output device of the client: Qt Multimedia's QAudioOutput in push mode, on a thread of its
// own. A worker on that thread feeds the queued chunks to the sound system as it takes them, and reports
// each chunk through the device callback once the sound system has played past its end.
//
// Without a sound device (none installed, the format refused, the sound system gone) the device is a
// silent sink: it consumes the chunks at the sample rate of the format and reports them as played, so
// that everything in front of it runs as with a device.
#pragma once

#include <cstdint>
#include <memory>

#include "common/platform/platform_wave_device.h"

class QThread;

namespace vms_common::kova_core_client {

class QtWaveDevice : public vexor::platform::IWaveDevice {
public:
    QtWaveDevice();
    // Closes.
    ~QtWaveDevice() override;
    QtWaveDevice(const QtWaveDevice&) = delete;
    QtWaveDevice& operator=(const QtWaveDevice&) = delete;

    // Starts the thread and opens the default output device; without one the device stays silent.
    // waveInvalidParameter for a format other than 16-bit PCM; waveFailed when already open or when the
    // thread cannot run the worker (no Qt application object).
    int open(const vexor::platform::WaveFormat& format, vexor::platform::WaveCallback callback,
             uintptr_t instance) override;
    int write(vexor::platform::WaveHeader* header) override;
    int position(uint32_t& samples) override;
    int reset() override;
    int close() override;

    // True while chunks go to no sound device.
    bool isSilent() const;
    // The most samples ever handed to the sound system and not yet played, since open.
    uint32_t largestBacklog() const;

    class Worker;
    struct State;

private:
    std::shared_ptr<State> state_;
    std::unique_ptr<QThread> thread_;
    Worker* worker_ = nullptr;  // Lives on thread_; deleted there when the thread finishes.
};

}  // namespace vms_common::kova_core_client
