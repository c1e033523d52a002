// IRtpDataReceiver: what the multi-stream receiver asks of one camera stream receiver, whatever carries
// the stream (the RTSP/RTP client of our own, or libavformat for RTSP and HTTP MJPEG/MxPEG). The owner
// configures it through the setters, calls start, then receive in a loop on the receiver's own thread,
// and stop; abort may come from any thread and makes blocking calls give up.
//
// Receivers ignore the setters that mean nothing to them.
#pragma once

#include "common/media/rtp/rtp_parser.h"
#include "common/media/rtp/stream_receivers.h"
#include "common/system/datetime/date_time.h"

#include <cstdint>
#include <string>

namespace vms_common::network {

class IRtpDataReceiver {
public:
    virtual ~IRtpDataReceiver() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    // Sets the abort flag and returns its previous value.
    virtual bool abort() = 0;
    // Reads from the stream into the sinks; true when a frame (or, for some receivers, audio) was delivered.
    virtual bool receive(StreamReceiverSet& sinks) = 0;
    virtual void setRtspProperties(const std::string& host, uint16_t port, const std::string& path,
                                   const std::string& user, const std::string& password, bool rtcpFlag) = 0;
    virtual void setMulticastProperties(const std::string& address, uint16_t port, TRtpStreamType streamType,
                                        const std::string& sourceHost, const std::string& name) = 0;
    virtual void removeStreams(TRtpStreamType streamType) = 0;
    virtual bool isAlive() = 0;
    virtual void setFirstDataTimeout(int32_t milliseconds) = 0;
    virtual void setDataTimeout(int32_t milliseconds) = 0;
    virtual bool isEnabled() = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual std::string streamMulticastAddress() = 0;
    virtual uint16_t localPort() = 0;
    virtual void setMulticast(bool multicast) = 0;
    virtual bool isMulticast() = 0;
    virtual void setVideoEnabled(bool enabled) = 0;
    virtual void setAudioEnabled(bool enabled) = 0;
    virtual void setMetadataEnabled(bool enabled) = 0;
    virtual void setPreferTcp(bool preferTcp) = 0;
    virtual void setSecureTunnel(bool secureTunnel) = 0;
    virtual void setSkipStreamInfo(bool skip) = 0;
    virtual void setFrameTimeFromStream(bool fromStream) = 0;
    virtual void setReceiveWait(int32_t milliseconds) = 0;
    virtual bool wasAborted() = 0;
    // True when the owner should call receive again at once instead of pausing.
    virtual bool blocksInReceive() = 0;
    virtual void setRangeHeader(const std::string& header) = 0;
    virtual void sendBackChannelAudio(const void* data, int length) = 0;
    virtual void setBackChannel(bool backChannel) = 0;
    virtual void setUseReferenceTime(bool useReferenceTime) = 0;
    virtual void setStartTime(const kova::TDateTime& time) = 0;
    virtual void setStreamFormat(const std::string& format) = 0;
    // Packets found missing since the previous call.
    virtual int takeLostPackets() = 0;
};

}  // namespace vms_common::network
