// A wave output device: 16-bit PCM chunks played in the order they are written, each reported back
// through the device's callback once it has been played. The audio output's chunk ring sits on this
// interface, so the ring itself knows nothing of the sound system and tests drive it with a device of
// their own.
//
//   device->open(format, &Playback::deviceCallback, reinterpret_cast<uintptr_t>(this));
//   header.data = chunk; header.length = 1764;
//   device->write(&header);              // later: deviceCallback(device, waveMessageDone, this, &header, 0)
//   uint32_t played = 0;
//   device->position(played);            // samples played since open, wrapping at 2^32
//   device->reset();                     // drops what was not played yet, each chunk reported done
//   device->close();                     // no callback after this returns
//
// Results are 0 on success or one of the codes below; errorText gives the text of a code. Nothing here
// logs: callers do.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vexor::platform {

// Callback messages: the device was opened, was closed, has played a chunk (param1 is the chunk's header
// address).
constexpr uint32_t waveMessageOpen = 955;
constexpr uint32_t waveMessageClose = 956;
constexpr uint32_t waveMessageDone = 957;

// Result codes.
constexpr int waveOk = 0;
constexpr int waveNoDevice = 2;
constexpr int waveNotOpen = 5;
constexpr int waveInvalidParameter = 11;
constexpr int waveBadFormat = 32;
constexpr int waveFailed = 1;

struct WaveFormat {
    int32_t sampleRate = 44100;
    int32_t channels = 1;
    int32_t bitsPerSample = 16;

    int32_t blockAlign() const { return channels * bitsPerSample / 8; }
};

// One chunk handed to the device. The writer owns it and keeps it unchanged until the device reports it
// played (or until reset or close).
struct WaveHeader {
    const char* data = nullptr;
    uint32_t length = 0;
};

class IWaveDevice;

// Called on the device's own thread: (device, message, the instance value given to open, param1, param2).
using WaveCallback = void (*)(IWaveDevice* device, uint32_t message, uintptr_t instance, uintptr_t param1,
                              uintptr_t param2);

class IWaveDevice {
public:
    virtual ~IWaveDevice() = default;
    virtual int open(const WaveFormat& format, WaveCallback callback, uintptr_t instance) = 0;
    // Queues the chunk; its length must be a whole number of samples.
    virtual int write(WaveHeader* header) = 0;
    // Samples played since open, modulo 2^32.
    virtual int position(uint32_t& samples) = 0;
    // Stops playing and reports every chunk not yet played as done; the position stays.
    virtual int reset() = 0;
    // Closes the device; no callback follows once it has returned.
    virtual int close() = 0;
};

// The text of a result code ("no error", "no device"...).
std::string waveErrorText(int result);

}  // namespace vexor::platform
