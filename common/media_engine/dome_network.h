// vms_common::dome::TDomeNetwork as the media engine uses it: the PTZ dome of a live view, whose commands
// go to the camera through its recording server. The media service gives every live viewer one and sets
// its command callback; the dome drivers hand their command bytes to sendCommand.
//
//   auto dome = std::make_shared<TDomeNetwork>();
//   dome->setPtzCommandCallback([&](const uint8_t* bytes, int32_t count) { send(bytes, count); });
//   dome->sendCommand(bytes, 7);   // the callback gets the 7 bytes; nothing without a callback
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace vms_common::dome {

class TDomeNetwork {
public:
    using PtzCommandCallback = std::function<void(const uint8_t* bytes, int32_t count)>;

    virtual ~TDomeNetwork() = default;

    void setPtzCommandCallback(PtzCommandCallback callback) { ptzCommandCallback_ = std::move(callback); }
    // Hands the bytes to the callback; nothing without one or without bytes.
    void sendCommand(const uint8_t* bytes, int32_t count)
    {
        if (ptzCommandCallback_ && bytes != nullptr && count > 0) {
            ptzCommandCallback_(bytes, count);
        }
    }

private:
    PtzCommandCallback ptzCommandCallback_;
};

}  // namespace vms_common::dome
