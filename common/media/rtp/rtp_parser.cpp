#include "common/media/rtp/rtp_parser.h"

#include "common/system/logger/logger.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace vms_common::network {

namespace {

uint16_t rtpRead16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t rtpRead32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

constexpr int64_t kRtpOverflowLogIntervalMs = 10000;

// The three bands of the wrap rule.
constexpr uint16_t kRtpLowBand = 5000;
constexpr uint16_t kRtpHighBand = 60000;

// RFC 8285 one-byte form: false when an element runs past the body.
bool rtpParseOneByteExtensions(const uint8_t* body, int length, RtpHeaderExtensionList& out)
{
    int pos = 0;
    while (pos < length) {
        const uint8_t b = body[pos];
        if (b == 0x00) {
            ++pos;
            continue;
        }
        if (b == 0xFF) {
            return true;
        }
        const int size = (b & 0x0F) + 1;
        if (pos + 1 + size > length) {
            return false;
        }
        // Built in place: GCC takes a moved small vector's inline buffer for a shorter object and warns.
        RtpHeaderExtension& element = out.emplace_back();
        element.id = static_cast<uint8_t>(b >> 4);
        element.data.assign(body + pos + 1, body + pos + 1 + size);
        pos += 1 + size;
    }
    return true;
}

// RFC 8285 two-byte form.
bool rtpParseTwoByteExtensions(const uint8_t* body, int length, RtpHeaderExtensionList& out)
{
    int pos = 0;
    while (pos < length) {
        const uint8_t id = body[pos];
        if (id == 0x00) {
            ++pos;
            continue;
        }
        if (pos + 2 > length) {
            return false;
        }
        const int size = body[pos + 1];
        if (pos + 2 + size > length) {
            return false;
        }
        RtpHeaderExtension& element = out.emplace_back();
        element.id = id;
        element.data.assign(body + pos + 2, body + pos + 2 + size);
        pos += 2 + size;
    }
    return true;
}

}  // namespace

void RtpHeader::clear()
{
    extensions.clear();
    ntpTimestamp = 0;
    headerLength = 0;
    version = 0;
    csrcCount = 0;
    timestamp = 0;
    ssrc = 0;
    sequenceNumber = 0;
    payloadType = 0;
    extension = false;
    marker = false;
}

bool RtpHeader::parse(const uint8_t* packet, int length)
{
    if (packet == nullptr || length < 12) {
        return false;
    }
    version = packet[0] >> 6;
    if (version != 2) {
        return false;
    }
    extension = (packet[0] & 0x10) != 0;
    csrcCount = packet[0] & 0x0F;
    marker = (packet[1] & 0x80) != 0;
    payloadType = static_cast<uint8_t>(packet[1] & 0x7F);
    sequenceNumber = rtpRead16(packet + 2);
    timestamp = rtpRead32(packet + 4);
    ssrc = rtpRead32(packet + 8);
    headerLength = 12 + 4 * csrcCount;
    if (headerLength > length) {
        return false;
    }
    if (!extension) {
        return true;
    }
    if (headerLength + 4 > length) {
        return false;
    }
    const uint8_t* start = packet + headerLength;
    const uint16_t profile = rtpRead16(start);
    const int bodyLength = 4 * rtpRead16(start + 2);
    headerLength += 4 + bodyLength;
    if (headerLength > length) {
        return false;
    }
    const uint8_t* body = start + 4;
    if (profile == 0xBEDE) {
        rtpParseOneByteExtensions(body, bodyLength, extensions);
    } else if ((profile & 0xFFF0) == 0x1000) {
        rtpParseTwoByteExtensions(body, bodyLength, extensions);
    } else if (profile == 0xABAC && bodyLength >= 8) {
        ntpTimestamp = (static_cast<uint64_t>(rtpRead32(body)) << 32) | rtpRead32(body + 4);
    }
    return true;
}

void RtpOpenFragment::begin(TRyxMemoryStream& picture)
{
    drop(picture);
    open = true;
    start = picture.size();
}

void RtpOpenFragment::drop(TRyxMemoryStream& picture)
{
    if (open && start < picture.size()) {
        picture.setSize(start, true);
    }
    open = false;
}

RtpParser::RtpParser(Clock clock) : pool_(10), frame_(16384), clock_(std::move(clock))
{
    if (!clock_) {
        clock_ = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
    }
    queue_.reserve(kMaxQueuedPackets);
    // A picture grows by a packet at a time; larger steps keep the first pictures from copying often.
    h264Frame_.setMemoryDelta(256 * 1024);
    hevcFrame_.setMemoryDelta(256 * 1024);
}

RtpParser::~RtpParser()
{
    queue_.clear();
}

void RtpParser::reset()
{
    queue_.clear();
    lastSequenceNumber_ = 0;
    h264Frame_.clear();
    h264Fragment_ = RtpOpenFragment();
    hevcFrame_.clear();
    hevcFragment_ = RtpOpenFragment();
    pmtPids_.clear();
    mpeg2VideoPid_ = -1;
    rawJpeg_ = false;
    firstPacket_ = true;
    expectedPayloadType_ = negotiatedPayloadType;
    frameLength_ = 0;
}

int32_t RtpParser::takeLostPackets()
{
    const int32_t lost = lostPackets_;
    lostPackets_ = 0;
    return lost;
}

void RtpParser::ParseRtpPacket(const uint8_t* packet, int length)
{
    if (gapWindowOpen_ && clock_() - gapWindowStart_ >= kGapWindowMs) {
        reportGap(0, 0, true);
    }
    header_.clear();
    if (!header_.parse(packet, length)) {
        return;
    }
    lastSsrc_ = header_.ssrc;
    if (expectedPayloadType_ != -1 && expectedPayloadType_ != header_.payloadType) {
        vms_common::logger::Logger::instance().debugf("%s expecting packettype: %d, received %d", "ParseRtpPacket",
                                                      expectedPayloadType_, header_.payloadType);
        return;
    }
    expectedPayloadType_ = header_.payloadType;

    // A duplicate, or a packet that comes after its place was given up, would otherwise wait in the queue
    // and, at the next give-up, take the sequence back and count a gap of nearly 65536 packets.
    const auto behind = static_cast<int16_t>(static_cast<uint16_t>(lastSequenceNumber_ - header_.sequenceNumber));
    if (!firstPacket_ && behind >= 0 && behind < kMaxQueuedPackets) {
        return;
    }
    // The number after 65535 is never "next" here: it passes the queue and comes out below at once.
    if (firstPacket_ || static_cast<int>(header_.sequenceNumber) == static_cast<int>(lastSequenceNumber_) + 1) {
        firstPacket_ = false;
        handlePacket(packet, length, header_);
    } else {
        PacketPool::Pointer queued = pool_.acquire();
        queued->data.clear();
        queued->data.write(packet, length);
        queued->header = header_;
        queue_.push_back(std::move(queued));
        if (static_cast<int>(queue_.size()) >= kMaxQueuedPackets) {
            frameBroken_ = true;
            const int index = lowestQueuedIndex();
            PacketPool::Pointer next = std::move(queue_[index]);
            queue_.erase(queue_.begin() + index);
            reportGap(static_cast<uint16_t>(lastSequenceNumber_ + 1), next->header.sequenceNumber, false);
            handlePacket(reinterpret_cast<const uint8_t*>(next->data.memory()), static_cast<int>(next->data.size()),
                         next->header);
        }
    }

    for (bool found = true; found && !queue_.empty();) {
        found = false;
        const auto wanted = static_cast<uint16_t>(lastSequenceNumber_ + 1);
        for (std::size_t i = 0; i < queue_.size(); ++i) {
            if (queue_[i]->header.sequenceNumber == wanted) {
                PacketPool::Pointer next = std::move(queue_[i]);
                queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
                handlePacket(reinterpret_cast<const uint8_t*>(next->data.memory()), static_cast<int>(next->data.size()),
                             next->header);
                found = true;
                break;
            }
        }
    }
}

int RtpParser::lowestQueuedIndex()
{
    bool low = false;
    bool middle = false;
    bool high = false;
    for (const auto& packet : queue_) {
        const uint16_t number = packet->header.sequenceNumber;
        low = low || number < kRtpLowBand;
        middle = middle || (number >= kRtpLowBand && number <= kRtpHighBand);
        high = high || number > kRtpHighBand;
    }
    if (low && middle && high) {
        // They cannot belong to one stretch of the sequence: keep only the newest.
        queue_.erase(queue_.begin(), queue_.end() - 1);
        return 0;
    }
    const bool wrapped = low && high && !middle;
    int best = 0;
    uint32_t bestKey = UINT32_MAX;
    for (std::size_t i = 0; i < queue_.size(); ++i) {
        uint32_t key = queue_[i]->header.sequenceNumber;
        if (wrapped && key < kRtpLowBand) {
            key += 65536;
        }
        if (key < bestKey) {
            bestKey = key;
            best = static_cast<int>(i);
        }
    }
    return best;
}

void RtpParser::reportGap(uint16_t expected, uint16_t received, bool flush)
{
    if (!flush) {
        lostPackets_ += static_cast<uint16_t>(received - expected);
        gaps_.emplace(expected, received);
    }
    const int64_t now = clock_();
    if (gapWindowOpen_ && (flush || now - gapWindowStart_ >= kGapWindowMs)) {
        std::string line = "Wrong sequence number for the following RTP Packet(s) from ";
        line += multicast ? multicastGroup : sourceHost;
        line += " (expected/received sequence number): ";
        for (const auto& [expectedNumber, receivedNumber] : gaps_) {
            line += std::to_string(expectedNumber);
            line += '/';
            line += std::to_string(receivedNumber);
            line += ' ';
        }
        vms_common::logger::Logger::instance().debug(line);
        gaps_.clear();
        gapWindowOpen_ = false;
    } else if (!gapWindowOpen_ && !flush) {
        // The gaps of the next 30 seconds are collected into one line.
        gapWindowStart_ = now;
        gapWindowOpen_ = true;
    }
}

void RtpParser::handlePacket(const uint8_t* packet, int length, const RtpHeader& header)
{
    lastSequenceNumber_ = header.sequenceNumber;
    const auto needed = static_cast<std::size_t>(frameLength_) + static_cast<std::size_t>(length);
    if (needed > frame_.size() && needed <= static_cast<std::size_t>(kMaxUnitBytes) + 65536) {
        frame_.resize((needed + 4095) / 4096 * 4096);
    }
    if (length <= header.headerLength) {
        return;
    }
    const uint8_t* payload = packet + header.headerLength;
    const int payloadLength = length - header.headerLength;
    const int pt = header.payloadType;
    if (pt == 26 || streamType == 0) {
        handleJpeg(payload, payloadLength, header);
    } else if (pt == 33 || streamType == 2) {
        // Whole 188-byte transport packets; a trailing piece is ignored.
        for (int offset = 0; offset + 188 <= payloadLength; offset += 188) {
            handleTransportPacket(payload + offset, header);
        }
    } else if (streamType == 3) {
        handleMpeg4(payload, payloadLength, header);
    } else if (pt == 34 || streamType == 4) {
        handleH263(payload, payloadLength, header);
    } else if (streamType == 5) {
        handleH264(payload, payloadLength, header);
    } else if (streamType == 6) {
        handleH265(payload, payloadLength, header);
    } else {
        handleAudio(payload, payloadLength, header);
    }
}

void RtpParser::deliver(TRtpDataType type, const uint8_t* data, int length, const RtpHeader& header)
{
    if (dataCallback) {
        dataCallback(type, data, length, header);
    }
}

void RtpParser::logOverflow()
{
    const int64_t now = clock_();
    if (!overflowLogged_ || now - lastOverflowLog_ >= kRtpOverflowLogIntervalMs) {
        overflowLogged_ = true;
        lastOverflowLog_ = now;
        vms_common::logger::Logger::instance().debugf("%s: unit from %s grew past %d bytes without an end; dropped",
                                                      "ParseRtpPacket",
                                                      (multicast ? multicastGroup : sourceHost).c_str(), kMaxUnitBytes);
    }
}

bool RtpParser::appendBounded(TRyxMemoryStream& unit, const void* data, int length)
{
    if (static_cast<int64_t>(unit.size()) + length <= kMaxUnitBytes) {
        unit.write(data, length);
        return true;
    }
    unit.clear();
    frameBroken_ = true;
    logOverflow();
    return false;
}

bool RtpParser::appendFrame(const void* data, int length)
{
    if (length <= 0) {
        return true;
    }
    const int64_t needed = static_cast<int64_t>(frameLength_) + length;
    if (needed > kMaxUnitBytes) {
        frameLength_ = 0;
        frameBroken_ = true;
        logOverflow();
        return false;
    }
    if (static_cast<std::size_t>(needed) > frame_.size()) {
        frame_.resize((static_cast<std::size_t>(needed) + 4095) / 4096 * 4096);
    }
    std::memcpy(frame_.data() + frameLength_, data, static_cast<std::size_t>(length));
    frameLength_ = static_cast<int32_t>(needed);
    return true;
}

}  // namespace vms_common::network
