// RtpDataReceiver: the system's own camera stream receiver. In RTSP mode its RtspClient describes, sets
// up and plays the camera's streams, one RtpConnection per media, keeps the session alive and answers the
// camera's GET_PARAMETER; in plain multicast mode it only listens to the groups the caller names. The
// units the connections deliver become one encoded video frame per receive call (parameter sets in front
// of key pictures), audio in whole blocks, the frame's SEI unit and ONVIF metadata.
//
//   RtpDataReceiver receiver("VexorRtspClient");
//   receiver.setRtspProperties("10.0.0.5", 554, "/stream1", user, password, true);
//   receiver.setAudioEnabled(true);
//   receiver.start();
//   while (running) {
//       video.reset();
//       if (receiver.receive(sinks)) { consume(video); }
//       if (!receiver.isAlive()) { receiver.stop(); receiver.start(); }
//   }
//   receiver.stop();                      // TEARDOWN
//
// RTP is accepted only from the camera: a host name is resolved when the session is set up, and
// datagrams of any other sender are dropped while the session goes on.
//
// With setBackChannel the camera's ONVIF audio back channel is set up too (its "sendonly" audio media,
// interleaved on the control connection) and sendBackChannelAudio sends G.711 mu-law there. A session that
// only talks to the camera (no video, no audio) is alive while the camera has taken the back channel's
// PLAY; its receive calls answer the camera and keep the session alive, and never deliver a frame.
//
// All calls but abort come from the owner's thread; abort may come from any thread.
#pragma once

#include "common/base/streams/memory_stream.h"
#include "common/media/rtp/rtp_connection.h"
#include "common/media/rtp/rtp_data_receiver_interface.h"
#include "common/media/rtp/stream_sinks.h"
#include "common/media/rtsp/back_channel_packetizer.h"
#include "common/media/rtsp/rtsp_client.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vms_common::network {

// Milliseconds between keep-alives for a session timeout in seconds: T - 3 from 4 s on, T - 1 below;
// 0 means none (timeouts of 0 and 1 s).
uint32_t rtspKeepAliveIntervalMs(uint32_t sessionTimeoutSeconds);

class RtpDataReceiver : public IRtpDataReceiver {
public:
    // The millisecond tick counter the session's keep-alive and data timeouts run on.
    using TickSource = std::function<uint32_t()>;

    static constexpr int kMaxStartAttempts = 100;
    static constexpr int kMaxPollsPerFrame = 2000;

    explicit RtpDataReceiver(const std::string& userAgentToken);
    ~RtpDataReceiver() override;
    RtpDataReceiver(const RtpDataReceiver&) = delete;
    RtpDataReceiver& operator=(const RtpDataReceiver&) = delete;

    void start() override;
    void stop() override;
    bool abort() override;
    bool receive(StreamReceiverSet& sinks) override;
    void setRtspProperties(const std::string& host, uint16_t port, const std::string& path, const std::string& user,
                           const std::string& password, bool rtcpFlag) override;
    void setMulticastProperties(const std::string& address, uint16_t port, TRtpStreamType streamType,
                                const std::string& sourceHost, const std::string& name) override;
    void removeStreams(TRtpStreamType streamType) override;
    bool isAlive() override;
    void setFirstDataTimeout(int32_t milliseconds) override { firstDataTimeout_ = milliseconds; }
    void setDataTimeout(int32_t milliseconds) override { dataTimeout_ = milliseconds; }
    bool isEnabled() override { return enabled_; }
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    std::string streamMulticastAddress() override;
    uint16_t localPort() override;
    void setMulticast(bool multicast) override { multicastMode_ = multicast; }
    bool isMulticast() override { return multicastMode_; }
    void setVideoEnabled(bool enabled) override { wantVideo_ = enabled; }
    void setAudioEnabled(bool enabled) override { wantAudio_ = enabled; }
    // Options of the libavformat receivers.
    void setMetadataEnabled(bool) override {}
    void setPreferTcp(bool) override {}
    void setSecureTunnel(bool) override {}
    void setSkipStreamInfo(bool) override {}
    void setFrameTimeFromStream(bool fromStream) override { frameTimeFromStream_ = fromStream; }
    void setReceiveWait(int32_t milliseconds) override { receiveWait_ = milliseconds; }
    bool wasAborted() override { return aborted_ != 0; }
    // The owner pauses between unsuccessful receive calls.
    bool blocksInReceive() override { return false; }
    void setRangeHeader(const std::string& header) override { rtsp_.rangeHeader = header; }
    void sendBackChannelAudio(const void* data, int length) override;
    void setBackChannel(bool backChannel) override;
    void setUseReferenceTime(bool useReferenceTime) override { useReferenceTime_ = useReferenceTime; }
    void setStartTime(const kova::TDateTime& time) override { rtsp_.startTime = time; }
    void setStreamFormat(const std::string&) override {}
    int takeLostPackets() override;

    // Replaces the system tick counter (tests drive the keep-alive cadence with it).
    void setTickSource(TickSource source) { tickSource_ = std::move(source); }
    RtspClient& rtsp() { return rtsp_; }
    const std::vector<std::unique_ptr<RtpConnection>>& connections() const { return connections_; }
    // The address RTP must come from in RTSP mode ("" before a session was set up).
    const std::string& expectedSource() const { return expectedSource_; }
    // True while the camera has taken the back channel of this session.
    bool hasBackChannel() const { return backChannel_ != nullptr; }

    // The data handler of the RTP connections (public for tests that feed units without sockets).
    void onData(const kova::TDateTime& time, TRtpDataType type, const uint8_t* data, int length,
                const RtpHeader& header);
    // Reads the H.264 parameter sets and the MPEG-4 configuration of a media's format parameters.
    void readSdpParameterSets(const SdpMediaDescription& media);
    // Starts a receive call's delivery into sinks without polling (tests that feed onData directly).
    void beginDelivery(StreamReceiverSet& sinks);
    // Hands out the whole audio blocks collected so far.
    void flushAudio();

private:
    bool plainMulticast() const { return multicastMode_ && !multicastAddress_.empty(); }
    uint32_t now() const;
    void startRtsp();
    // 0 streaming, 1 retry with new ports, 2 failed.
    int startRtspSession();
    void endRtspSession();
    void destroyConnections();
    void prepareMulticastStream(RtpConnection& connection);
    int poll();
    void keepAlive(uint32_t tick);
    std::unique_ptr<RtpConnection> newConnection();
    // The dotted IPv4 address of the camera: the host itself, or the address the control connection
    // reached; "" when there is none.
    std::string cameraAddress();
    void writeParameterSets(IVideoStreamReceiver& target, TRyxMemoryStream* const* buffers, int count);
    int32_t linearPcmClockRate() const;

    RtspClient rtsp_;
    std::vector<std::unique_ptr<RtpConnection>> connections_;
    std::unique_ptr<BackChannelPacketizer> backChannel_;
    uint32_t lastKeepAlive_ = 0;
    std::string host_;
    std::string expectedSource_;
    bool rtcpFlag_ = true;
    int32_t firstDataTimeout_ = 15000;
    int32_t dataTimeout_ = 15000;
    // Pictures that came while the caller's sink was full, oldest first, each its own frame: one late packet
    // can release several queued pictures at once. At most one per packet of the parser's reorder queue.
    std::deque<vms_common::graphics::VideoStreamReceiver> pendingFrames_;
    TRyxMemoryStream h264Sps_;
    TRyxMemoryStream h264Pps_;
    TRyxMemoryStream h265Vps_;
    TRyxMemoryStream h265Sps_;
    TRyxMemoryStream h265Pps_;
    TRyxMemoryStream sei_;
    TRyxMemoryStream mpeg4Config_;
    StreamReceiverSet* sinks_ = nullptr;
    TRyxMemoryStream audio_;
    int32_t audioFormat_ = 0;
    int32_t audioBlockSize_ = 0;
    bool frameDelivered_ = false;
    bool enabled_ = true;
    bool multicastMode_ = false;
    std::string multicastAddress_;
    bool wantVideo_ = true;
    bool wantAudio_ = false;
    bool wantBackChannel_ = false;
    int32_t receiveWait_ = 50;
    std::atomic<bool> abortRequested_{false};
    uint32_t aborted_ = 0;
    bool useReferenceTime_ = false;
    bool frameTimeFromStream_ = false;
    TickSource tickSource_;
};

}  // namespace vms_common::network
