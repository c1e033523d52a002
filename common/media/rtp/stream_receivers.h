// The sinks that camera stream receivers fill: IVideoStreamReceiver takes one encoded video frame at a
// time, IAudioStreamReceiver takes audio bytes with their format code. The RTSP/RTP client, the
// receivers built on libavformat and the multi-stream receiver all deliver through these, and so do the
// adapters that fill the process items of a device viewer.
//
// A filler delivers one frame per call sequence, for instance
//   sink.setReceiveTime(t);                   // only when it knows the time
//   sink.setFrameType(7);                     // H.264 key frame
//   sink.write(bytes, length);                // may be called several times
// and the consumer reads the frame and calls reset() before the sink takes the next frame.
//
// Sinks have no locks: one thread fills and reads a sink at a time. A receiver is handed the sinks of one
// call as a StreamReceiverSet.
#pragma once

#include <boost/container/small_vector.hpp>

#include <cstdint>

namespace kova {
class TDateTime;
}

namespace vms_common::network {

class IGeneralStreamReceiver;

// One element of an RTP header extension (RFC 8285, one-byte and two-byte forms). Up to 32 data bytes
// live inside the element, so a frame's elements cost no allocation in the steady state.
// The implicit move cannot throw here: small_vector's move only copies inline bytes or takes the buffer.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct RtpHeaderExtension {
    uint8_t id = 0;
    boost::container::small_vector<uint8_t, 32> data;
};

// The elements that came with one frame; room for two without allocating.
using RtpHeaderExtensionList = boost::container::small_vector<RtpHeaderExtension, 2>;

class IVideoStreamReceiver {
public:
    virtual ~IVideoStreamReceiver() = default;
    // Appends bytes to the frame payload.
    virtual void write(const void* data, int length) = 0;
    // The frame type code of the encoded frame header (the key-frame flag follows the type).
    virtual void setFrameType(int frameType) = 0;
    // Replaces the whole frame by a complete encoded frame, its 12-byte header included.
    virtual void setData(const void* data, int length) = 0;
    virtual void setReceiveTime(const kova::TDateTime& time) = 0;
    virtual void setFrameTime(const kova::TDateTime& time) = 0;
    virtual void setFrameInfo(const RtpHeaderExtensionList& list) = 0;
    virtual int frameType() const = 0;
    // True when the payload holds at least one byte.
    virtual bool hasData() const = 0;
    // Empties the sink for the next frame.
    virtual void reset() = 0;
};

class IAudioStreamReceiver {
public:
    virtual ~IAudioStreamReceiver() = default;
    // Appends audio bytes and states their format code (the filler's own codes; the sink stores them).
    virtual void write(const void* data, int length, int payloadType) = 0;
    virtual int payloadType() const = 0;
};

// What one frame-receive call of a stream receiver fills. Owns nothing; every sink may be null, and a
// receiver delivers only to the sinks that are set.
struct StreamReceiverSet {
    // The next complete video frame.
    IVideoStreamReceiver* video = nullptr;
    // The audio bytes collected since the last call.
    IAudioStreamReceiver* audio = nullptr;
    // The supplementary enhancement information unit (H.264 or H.265) of the delivered frame.
    IGeneralStreamReceiver* sei = nullptr;
    // ONVIF metadata as it arrives.
    IGeneralStreamReceiver* metadata = nullptr;
    // Set to 0 by the receiver at the start of each call, then increased by every byte it delivers.
    int32_t bytesReceived = 0;
    // Picture size in pixels, written only by receivers that know it from the stream; others leave it.
    int32_t width = 0;
    int32_t height = 0;
};

}  // namespace vms_common::network
