// The in-memory sinks of the stream receivers: VideoStreamReceiver assembles one encoded frame (header
// and payload in a TVideoDataStream) with its receive time, frame time and RTP header extensions;
// MemoryStreamAudioReceiver collects audio bytes with their format code.
//
//   vms_common::graphics::VideoStreamReceiver frame;
//   frame.write(nal, nalLength);            // the first data stamps the receive time
//   frame.setFrameType(7);                  // H.264 key frame: the header's key-frame flag follows
//   consume(frame.data(), frame.size());
//   frame.reset();                          // buffer and list storage stay for the next frame
//
// No locks: one thread fills and reads a sink at a time.
#pragma once

#include "common/media/frames/video_data_stream.h"
#include "common/media/rtp/stream_receivers.h"
#include "common/system/datetime/date_time.h"

namespace vms_common::graphics {

class VideoStreamReceiver : public vms_common::network::IVideoStreamReceiver {
public:
    VideoStreamReceiver() = default;

    void write(const void* data, int length) override;
    void setFrameType(int frameType) override;
    // The bytes must begin with the 12-byte frame header; fewer than 12 bytes leave an empty frame.
    void setData(const void* data, int length) override;
    void setReceiveTime(const kova::TDateTime& time) override;
    void setFrameTime(const kova::TDateTime& time) override;
    void setFrameInfo(const vms_common::network::RtpHeaderExtensionList& list) override;
    int frameType() const override;
    bool hasData() const override;
    void reset() override;

    // The payload, behind the frame header.
    const char* data() const;
    int size() const;
    const kova::TDateTime& receiveTime() const { return receiveTime_; }
    const kova::TDateTime& frameTime() const { return frameTime_; }
    const vms_common::network::RtpHeaderExtensionList& frameInfo() const { return frameInfo_; }
    // The whole frame, header included.
    const TVideoDataStream& stream() const { return stream_; }

private:
    // The first data after a reset fixes the receive time, unless one was given.
    void stampReceiveTime();

    TVideoDataStream stream_;
    kova::TDateTime receiveTime_{0.0};
    kova::TDateTime frameTime_{0.0};
    vms_common::network::RtpHeaderExtensionList frameInfo_;
};

}  // namespace vms_common::graphics

namespace vms_common::network {

class MemoryStreamAudioReceiver : public IAudioStreamReceiver {
public:
    void write(const void* data, int length, int payloadType) override;
    int payloadType() const override { return payloadType_; }

    // Empties the bytes (capacity kept) and the format code.
    void clear();
    const TRyxMemoryStream& stream() const { return stream_; }
    TRyxMemoryStream& stream() { return stream_; }

private:
    TRyxMemoryStream stream_;
    int32_t payloadType_ = 0;
};

}  // namespace vms_common::network
