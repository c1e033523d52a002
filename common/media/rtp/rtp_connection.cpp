/*
 * Carries RTP datagrams from a UDP socket through the parser to the callback and gives each unit a
 * frame time. One poll reads RTCP first and RTP second through the same buffer, and the parser
 * calls onUnit while poll is still running, so the sender, its sender report and pollNow_ must be
 * in place before parsing. The first RTP packet accepted after a start fixes where sender reports
 * may come from. Receiver reports are triggered by arriving units rather than a timer, so a silent
 * stream sends none.
 */
#include "common/media/rtp/rtp_connection.h"

#include "common/base/process/random_generator.h"
#include "common/media/rtp/udp_server.h"
#include "common/system/logger/logger.h"
#include "common/system/os/os_utilities.h"

#include <arpa/inet.h>

#include <algorithm>

namespace vms_common::network {

namespace {

constexpr double kRtpSecondsPerDay = 86400.0;

// Reads a big-endian value: bytes 00 01 5F 90 give 90000. The casts come before the shifts because
// a plain byte promotes to signed int, where a top byte of 0x80 or more would shift into the sign
// bit.
uint32_t rtpConnectionRead32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

void rtpConnectionPut32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

std::string rtpConnectionAddressText(uint32_t networkOrder)
{
    in_addr address{};
    address.s_addr = networkOrder;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

}  // namespace

// The buffer of 65536 bytes holds the largest possible UDP datagram, so none is cut short. The
// parser's callback captures this, which fits a class that can be neither copied nor assigned.
RtpConnection::RtpConnection()
    : buffer_(65536), rtpSocket_(std::make_unique<TUdpServer>()), rtcpSocket_(std::make_unique<TUdpServer>())
{
    RandomGenerator random;
    ssrc_ = random.range(1, 2147483647);
    rtpSocket_->receiveBufferSize = kRtpReceiveBufferSize;
    rtcpSocket_->pollTimeout = 0;
    parser_.dataCallback = [this](TRtpDataType type, const uint8_t* data, int length, const RtpHeader& header) {
        onUnit(type, data, length, header);
    };
}

RtpConnection::~RtpConnection()
{
    stop();
}

int RtpConnection::start()
{
    return start(kova::tickCount());
}

int RtpConnection::start(uint32_t now)
{
    rtpSocket_->setPort(static_cast<uint16_t>(rtpPort));
    rtpSocket_->pollTimeout = receiveWait;
    // Needed on every start, not just the first: sendReceiverReport puts the camera's port into
    // this same socket setting.
    rtcpSocket_->setPort(static_cast<uint16_t>(rtcpPort));
    if (!rtpSocket_->start()) {
        return 1;
    }
    // The kernel caps the request at net.core.rmem_max; a small buffer loses packets of busy cameras.
    vms_common::logger::Logger::instance().debugf("RTP socket of %s: receive buffer of %d bytes requested, %d granted",
                                                  name.c_str(), kRtpReceiveBufferSize,
                                                  rtpSocket_->grantedReceiveBufferSize());
    // Both sockets run or neither does: when RTCP fails, the RTP socket already opened is closed
    // again, so its port is not left occupied.
    if (!rtcpSocket_->start()) {
        rtpSocket_->stop();
        return 1;
    }
    // Everything learned from the previous run's sender is dropped, because a restarted camera may
    // use another port, timestamp base and clock. The reference time is kept, so setStartTime may
    // be called before start.
    parser_.reset();
    startTick_ = now;
    lastDataTick_ = 0;
    haveData_ = false;
    ++ssrc_;
    lastReportTick_ = now;
    report_ = ReportState();
    lastSenderReportTick_ = 0;
    haveRtpSource_ = false;
    heldReport_ = HeldReport();
    foreignRtcpLogged_ = false;
    return 0;
}

void RtpConnection::stop()
{
    rtpSocket_->stop();
    rtcpSocket_->stop();
}

void RtpConnection::setMulticastGroup(const std::string& group)
{
    rtpSocket_->group = group;
    rtcpSocket_->group = group;
    parser_.multicastGroup = group;
}

std::string RtpConnection::multicastGroup() const
{
    return rtpSocket_->group;
}

void RtpConnection::setExpectedSource(const std::string& host)
{
    in_addr address{};
    // inet_pton returns 1 only for a dotted IPv4 address. The result stays in network byte order,
    // the form in which poll and readRtcp compare it with s_addr.
    if (::inet_pton(AF_INET, host.c_str(), &address) == 1) {
        checkSource_ = true;
        expectedSource_ = address.s_addr;
    }
    parser_.sourceHost = host;
}

void RtpConnection::setBindAddress(const std::string& address)
{
    rtpSocket_->setAddress(address);
    rtcpSocket_->setAddress(address);
}

void RtpConnection::setMulticast(bool multicast)
{
    sendReports_ = !multicast;
    rtpSocket_->multicast = multicast;
    rtpSocket_->reuseAddress = multicast;
    rtcpSocket_->multicast = multicast;
    rtcpSocket_->reuseAddress = multicast;
    parser_.multicast = multicast;
}

void RtpConnection::setStartTime(const kova::TDateTime& time)
{
    referenceTime_ = time;
    // Zero marks the time as not yet tied to an RTP timestamp; frameTimeOf ties it to the next
    // packet it times that carries no NTP time of its own.
    referenceTimestamp_ = 0;
}

uint16_t RtpConnection::boundRtpPort() const
{
    return rtpSocket_->boundPort();
}

uint16_t RtpConnection::boundRtcpPort() const
{
    return rtcpSocket_->boundPort();
}

bool RtpConnection::fromRtpSource(uint32_t address, uint16_t port) const
{
    // A camera sends its reports from the port after its RTP port (RFC 3550), some from the RTP port itself.
    return address == rtpSourceAddress_ &&
           (port == rtpSourcePort_ || port == static_cast<uint16_t>(rtpSourcePort_ + 1));
}

void RtpConnection::ignoreForeignReport(uint32_t address, uint16_t port)
{
    if (foreignRtcpLogged_) {
        return;
    }
    // A forged report would move every frame time of the stream: it is dropped, and said once.
    foreignRtcpLogged_ = true;
    vms_common::logger::Logger::instance().debugf("RTCP of %s from %s:%u ignored: not the stream's sender",
                                                  name.c_str(), rtpConnectionAddressText(address).c_str(),
                                                  static_cast<unsigned>(port));
}

// Moving the last report to previous before overwriting it keeps two anchors, so frameTimeOf can
// still time a unit stamped before the newest report. After the first report the previous time is
// still 0, which keeps that fallback off.
void RtpConnection::takeSenderReport(uint64_t ntp, uint32_t rtpTimestamp, uint32_t receivedTick)
{
    report_.previousNtpTime = report_.lastNtpTime;
    report_.previousRtpTimestamp = report_.lastRtpTimestamp;
    report_.lastNtpTime = kova::TDateTime::fromNtp(ntp);
    report_.lastRtpTimestamp = rtpTimestamp;
    report_.lastSenderReport = static_cast<uint32_t>(ntp >> 16);
    report_.haveSenderReport = true;
    lastSenderReportTick_ = receivedTick;
}

void RtpConnection::readRtcp(uint32_t now)
{
    const int length = rtcpSocket_->receive(buffer_.data(), static_cast<int>(buffer_.size()));
    // Type 200 is a sender report. The 20 bytes are the fields read below: 8 of header and SSRC, 8
    // of NTP time and 4 of RTP timestamp. The test also covers an empty read and a negative
    // result.
    if (length < 20 || buffer_[1] != 200) {
        return;
    }
    const uint32_t address = rtcpSocket_->sourceAddress().s_addr;
    const uint16_t port = rtcpSocket_->sourcePort();
    const uint8_t* p = buffer_.data();
    const uint64_t ntp = (static_cast<uint64_t>(rtpConnectionRead32(p + 8)) << 32) | rtpConnectionRead32(p + 12);
    const uint32_t rtpTimestamp = rtpConnectionRead32(p + 16);
    if (haveRtpSource_) {
        if (!fromRtpSource(address, port)) {
            ignoreForeignReport(address, port);
            return;
        }
    } else if (checkSource_) {
        // Before the first RTP packet only the expected source is known, and only its address.
        if (address != expectedSource_) {
            ignoreForeignReport(address, port);
            return;
        }
    } else {
        // With no source known yet the report can be neither accepted nor refused. A newer one
        // replaces it, and its own receive tick is kept so that the delay sent back later counts
        // from its arrival.
        heldReport_ = {true, address, port, ntp, rtpTimestamp, now};
        return;
    }
    takeSenderReport(ntp, rtpTimestamp, now);
}

int RtpConnection::poll(uint32_t now, Error& error)
{
    pollNow_ = now;
    readRtcp(now);
    const int length = rtpSocket_->receive(buffer_.data(), static_cast<int>(buffer_.size()));
    if (length <= 0) {
        return length;
    }
    const in_addr sender = rtpSocket_->sourceAddress();
    if (checkSource_ && sender.s_addr != expectedSource_) {
        const std::string senderText = rtpConnectionAddressText(sender.s_addr);
        const std::string expectedText = rtpConnectionAddressText(expectedSource_);
        error.code = -1;
        error.message = "RTP data received from host '" + senderText + "'. Expecting only data from host '" +
                        expectedText + "'. Re-initializing the connection to '" + expectedText + "'";
        // One spoofed datagram must neither flood the log nor count as data.
        if (!foreignLogged_ || kova::tickDiff(lastForeignLogTick_, now) >= kForeignSenderLogIntervalMs) {
            foreignLogged_ = true;
            lastForeignLogTick_ = now;
            vms_common::logger::Logger::instance().debug(error.message);
        }
        // The result 0 with error.code -1 tells a dropped datagram from a quiet poll.
        // lastDataTick_ is not touched, so foreign traffic cannot keep the connection alive.
        return 0;
    }
    lastSenderAddress_ = sender.s_addr;
    lastSenderPort_ = rtpSocket_->sourcePort();
    if (!haveRtpSource_) {
        haveRtpSource_ = true;
        rtpSourceAddress_ = lastSenderAddress_;
        rtpSourcePort_ = lastSenderPort_;
        // The held report is judged now that the sender is known, and before the packet is parsed,
        // so even the first unit can get a time.
        if (heldReport_.held) {
            heldReport_.held = false;
            if (fromRtpSource(heldReport_.address, heldReport_.port)) {
                takeSenderReport(heldReport_.ntp, heldReport_.rtpTimestamp, heldReport_.receivedTick);
            } else {
                ignoreForeignReport(heldReport_.address, heldReport_.port);
            }
        }
    }
    parser_.ParseRtpPacket(buffer_.data(), length);
    lastDataTick_ = now;
    haveData_ = true;
    error.code = 0;
    error.message.clear();
    return length;
}

// The RTCP socket is the last one start opens, so its being started stands for both. With a
// dataTimeout of 15000 and the last packet at tick 1000, the stream is alive up to tick 16000 and
// dead from 16001.
bool RtpConnection::isAlive(uint32_t now) const
{
    if (!rtcpSocket_->isStarted()) {
        return false;
    }
    if (haveData_) {
        return kova::tickDiff(lastDataTick_, now) <= static_cast<uint32_t>(dataTimeout);
    }
    return kova::tickDiff(startTick_, now) <= static_cast<uint32_t>(firstDataTimeout);
}

// Returns 0 when no time can be derived. An unset clock rate becomes 90000 for the stream named
// "video" only; others stay at 0, which the tests below keep out of the divisions.
kova::TDateTime RtpConnection::frameTimeOf(const RtpHeader& header)
{
    int32_t rate = parser_.clockRate;
    if (rate == 0 && name == "video") {
        rate = 90000;
    }
    kova::TDateTime t(0.0);
    if (useReferenceTime) {
        // A packet with its own NTP time becomes the new anchor, from which later packets without
        // one are counted.
        if (header.ntpTimestamp != 0) {
            t = kova::TDateTime::fromNtp(header.ntpTimestamp);
            referenceTime_ = t;
            referenceTimestamp_ = header.timestamp;
        } else if (rate != 0 && referenceTime_.value() != 0.0) {
            if (referenceTimestamp_ == 0) {
                referenceTimestamp_ = header.timestamp;
                t = referenceTime_;
            } else {
                const uint32_t d = header.timestamp - referenceTimestamp_;
                if (d <= 0x7FFFFFFEu) {
                    t = referenceTime_ + static_cast<double>(d) / rate / kRtpSecondsPerDay;
                }
            }
        }
        return t;
    }
    if (rate != 0 && report_.lastNtpTime.value() != 0.0) {
        // Unsigned subtraction survives the timestamp's wrap: 100 after 4294967196 gives 200.
        // Differences up to about half the range count as forward, so at rate 90000 a d of 45000
        // adds half a second, divided by 86400 because times are in days.
        const uint32_t d = header.timestamp - report_.lastRtpTimestamp;
        if (d <= 0x7FFFFFFEu) {
            t = report_.lastNtpTime + static_cast<double>(d) / rate / kRtpSecondsPerDay;
        } else if (header.timestamp < report_.lastRtpTimestamp && report_.previousNtpTime.value() != 0.0) {
            // The unit is older than the newest report, so it is counted from the one before. With
            // reports at 90000 and 180000 and a unit at 171000, back is 81000, or 0.9 seconds
            // after the earlier report.
            const uint32_t back = header.timestamp - report_.previousRtpTimestamp;
            t = report_.previousNtpTime + static_cast<double>(back) / rate / kRtpSecondsPerDay;
        }
    }
    return t;
}

void RtpConnection::onUnit(TRtpDataType type, const uint8_t* data, int length, const RtpHeader& header)
{
    if (callback) {
        const kova::TDateTime t = frameTimeOf(header);
        callback(t, type, data, length, header);
    }
    // This comes after the callback and uses the tick given to poll, so all units of one datagram
    // see the same time and at most one report goes out for them.
    if (sendReports_ && kova::tickDiff(lastReportTick_, pollNow_) > kReportIntervalMs) {
        sendReceiverReport(pollNow_);
    }
}

void RtpConnection::sendReceiverReport(uint32_t now)
{
    uint8_t packet[48] = {};
    // One datagram carries two RTCP packets: a receiver report with one block in bytes 0 to 31 and
    // a source description in bytes 32 to 47. Their length fields count 32-bit words less one, so
    // 32 bytes give 7 and 16 bytes give 3.
    packet[0] = 0x81;
    packet[1] = 0xC9;
    packet[3] = 7;
    rtpConnectionPut32(packet + 4, ssrc_);
    rtpConnectionPut32(packet + 8, parser_.lastSsrc());
    // Fraction and cumulative lost, and jitter, stay 0.
    rtpConnectionPut32(packet + 16, parser_.lastSequenceNumber());
    if (report_.haveSenderReport) {
        rtpConnectionPut32(packet + 24, report_.lastSenderReport);
        // The delay is in units of 1/65536 second: 1500 ms gives 98304. The product is formed in
        // 64 bits because 32 would overflow from 65536 ms on. Without a sender report both fields
        // stay 0.
        const uint64_t delay = static_cast<uint64_t>(kova::tickDiff(lastSenderReportTick_, now)) * 65536 / 1000;
        rtpConnectionPut32(packet + 28, static_cast<uint32_t>(delay));
    }
    packet[32] = 0x81;
    packet[33] = 0xCA;
    packet[35] = 3;
    rtpConnectionPut32(packet + 36, ssrc_);
    packet[40] = 1;
    packet[41] = 4;
    // Bytes 46 and 47 stay zero: they end the item list and fill the packet to a 32-bit boundary.
    std::copy_n("Kova", 4, packet + 42);  // the name without its terminating zero
    rtcpSocket_->setDestination(rtpConnectionAddressText(lastSenderAddress_));
    rtcpSocket_->setPort(static_cast<uint16_t>(lastSenderPort_ + 1));
    rtcpSocket_->send(packet, sizeof packet);
    lastReportTick_ = now;
}

}  // namespace vms_common::network
