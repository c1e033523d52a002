// RtpConnection: receives one RTP stream over UDP. It owns the RTP and RTCP sockets and the stream's
// parser, checks that data come from the expected camera, stamps every delivered unit with a frame time
// (from the camera's RTCP sender reports, or from a reference time and the ONVIF replay extension),
// takes sender reports only from where the stream comes from (the expected source's address, or the first
// RTP packet's; once RTP has come, also only from its port or the port after it),
// answers with receiver reports every 15 seconds and tells whether the stream is still alive.
//
//   RtpConnection connection;
//   connection.setStreamType(5);
//   connection.setExpectedSource("10.0.0.7");
//   connection.rtpPort = 5000;
//   connection.rtcpPort = 5001;
//   connection.callback = [](const kova::TDateTime& frameTime, TRtpDataType type, const uint8_t* data,
//                            int length, const RtpHeader& header) { ... };
//   if (connection.start() == 0) {
//       RtpConnection::Error error;
//       while (connection.isAlive(kova::tickCount())) {
//           connection.poll(kova::tickCount(), error);
//       }
//   }
//
// No locks: one thread starts, polls and stops a connection; the callback runs inside poll.
#pragma once

#include "common/media/rtp/rtp_parser.h"
#include "common/system/datetime/date_time.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vms_common::network {

class TUdpServer;

class RtpConnection {
public:
    using Callback = std::function<void(const kova::TDateTime& frameTime, TRtpDataType type, const uint8_t* data,
                                        int length, const RtpHeader& header)>;

    // What poll reports besides its result.
    struct Error {
        int32_t code = 0;
        std::string message;
    };

    static constexpr int kRtpReceiveBufferSize = 0x500000;
    static constexpr uint32_t kReportIntervalMs = 15000;
    static constexpr uint32_t kForeignSenderLogIntervalMs = 10000;

    RtpConnection();
    ~RtpConnection();
    RtpConnection(const RtpConnection&) = delete;
    RtpConnection& operator=(const RtpConnection&) = delete;

    // 0 on success, 1 when a socket could not be started. now is the tick count the data timeouts
    // start from (the system's tick counter when not given).
    int start();
    int start(uint32_t now);
    void stop();
    // Reads the RTCP socket once without waiting and the RTP socket once (waiting up to receiveWait ms).
    // The RTP datagram's length, 0 for none (or a dropped datagram of a foreign sender), below 0 an error.
    int poll(uint32_t now, Error& error);
    bool isAlive(uint32_t now) const;

    void setStreamType(TRtpStreamType type) { parser_.streamType = type; }
    TRtpStreamType streamType() const { return parser_.streamType; }
    void setClockRate(int32_t rate) { parser_.clockRate = rate; }
    int32_t clockRate() const { return parser_.clockRate; }
    void setFmtp(const kova::StringList& fmtp) { parser_.fmtp = fmtp; }
    // Takes effect at the next start; -1: the first packet fixes the payload type.
    void setNegotiatedPayloadType(int32_t type) { parser_.negotiatedPayloadType = type; }
    void setMulticastGroup(const std::string& group);
    std::string multicastGroup() const;
    // A dotted IPv4 address turns the source check on; any text names the camera in log lines.
    void setExpectedSource(const std::string& host);
    void setBindAddress(const std::string& address);
    // Multicast: no receiver reports, both sockets join the group and share their ports.
    void setMulticast(bool multicast);
    void setStartTime(const kova::TDateTime& time);
    int32_t takeLostPackets() { return parser_.takeLostPackets(); }

    uint32_t ssrc() const { return ssrc_; }
    // The local ports the sockets got (the system picks them for port 0); 0 when not started.
    uint16_t boundRtpPort() const;
    uint16_t boundRtcpPort() const;
    const RtpParser& parser() const { return parser_; }

    int32_t rtpPort = 0;
    int32_t rtcpPort = 1;
    int32_t receiveWait = 10;
    int32_t firstDataTimeout = 15000;
    int32_t dataTimeout = 15000;
    bool useReferenceTime = false;
    std::string name;
    Callback callback;

private:
    struct ReportState {
        kova::TDateTime lastNtpTime{0.0};
        uint32_t lastRtpTimestamp = 0;
        kova::TDateTime previousNtpTime{0.0};
        uint32_t previousRtpTimestamp = 0;
        uint32_t lastSenderReport = 0;  // middle 32 bits of its NTP time stamp
        bool haveSenderReport = false;
    };

    void onUnit(TRtpDataType type, const uint8_t* data, int length, const RtpHeader& header);
    kova::TDateTime frameTimeOf(const RtpHeader& header);
    void readRtcp(uint32_t now);
    // Whether a datagram from this address and port is the RTP sender's: its RTP port or the one after it.
    bool fromRtpSource(uint32_t address, uint16_t port) const;
    void takeSenderReport(uint64_t ntp, uint32_t rtpTimestamp, uint32_t receivedTick);
    void ignoreForeignReport(uint32_t address, uint16_t port);
    void sendReceiverReport(uint32_t now);

    std::vector<uint8_t> buffer_;
    std::unique_ptr<TUdpServer> rtpSocket_;
    std::unique_ptr<TUdpServer> rtcpSocket_;
    RtpParser parser_;
    uint32_t startTick_ = 0;
    uint32_t lastDataTick_ = 0;
    bool haveData_ = false;
    ReportState report_;
    uint32_t lastReportTick_ = 0;
    uint32_t lastSenderReportTick_ = 0;
    uint32_t ssrc_ = 0;
    uint32_t expectedSource_ = 0;
    bool checkSource_ = false;
    bool sendReports_ = true;
    kova::TDateTime referenceTime_{0.0};
    uint32_t referenceTimestamp_ = 0;
    // The last RTP sender, where receiver reports go (port + 1).
    uint32_t lastSenderAddress_ = 0;
    uint16_t lastSenderPort_ = 0;
    // The sender of the first RTP packet taken since start: sender reports must come from it.
    bool haveRtpSource_ = false;
    uint32_t rtpSourceAddress_ = 0;
    uint16_t rtpSourcePort_ = 0;
    bool foreignRtcpLogged_ = false;
    // A sender report read before the first RTP packet of a stream whose source is not known beforehand,
    // kept until that packet names the sender: a late poll finds both waiting and reads the report first,
    // and a sender that reports once in seconds would leave its frames without times until the next one.
    struct HeldReport {
        bool held = false;
        uint32_t address = 0;
        uint16_t port = 0;
        uint64_t ntp = 0;
        uint32_t rtpTimestamp = 0;
        uint32_t receivedTick = 0;
    };
    HeldReport heldReport_;
    uint32_t pollNow_ = 0;
    uint32_t lastForeignLogTick_ = 0;
    bool foreignLogged_ = false;
};

}  // namespace vms_common::network
