// RtpParser: turns the RTP packets of one camera stream into whole units (pictures, parameter sets,
// audio blocks, metadata). Packets are checked (RFC 3550 header, RFC 8285 and ONVIF replay header
// extensions), put back in sequence order through a reorder queue of at most 100 packets, gaps are
// counted and logged, and each payload goes to the handler of the stream's format.
//
//   RtpParser parser;
//   parser.streamType = 5;                 // H.264
//   parser.clockRate = 90000;
//   parser.dataCallback = [](TRtpDataType type, const uint8_t* data, int length, const RtpHeader& header) {
//       ...                                // data is valid only during the call
//   };
//   parser.reset();                        // at every connection start
//   parser.ParseRtpPacket(datagram, length);
//
// No locks: one thread calls ParseRtpPacket, reset and takeLostPackets; the callback runs on it.
#pragma once

#include "common/base/pools/object_pool.h"
#include "common/base/streams/memory_stream.h"
#include "common/base/strings/string_list.h"
#include "common/media/rtp/stream_receivers.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vms_common::network {

// The kind of a delivered unit.
using TRtpDataType = int32_t;
// The payload format of a stream (0 JPEG, 2 MPEG-2 TS, 3 MPEG-4, 4 H.263, 5 H.264, 6 H.265, 7-23 audio,
// metadata and pass-through; 22 unknown).
using TRtpStreamType = int32_t;

namespace rtp_data {
constexpr TRtpDataType kJpeg = 1;
constexpr TRtpDataType kMpeg2I = 2;
constexpr TRtpDataType kMpeg2P = 3;
constexpr TRtpDataType kMpeg2B = 4;
constexpr TRtpDataType kMpeg4Key = 5;
constexpr TRtpDataType kMpeg4Vop = 6;
constexpr TRtpDataType kH263Intra = 7;
constexpr TRtpDataType kH263Inter = 8;
constexpr TRtpDataType kH264Key = 9;
constexpr TRtpDataType kH264Other = 10;
constexpr TRtpDataType kH264Sps = 11;
constexpr TRtpDataType kH264Pps = 12;
constexpr TRtpDataType kH264Sei = 13;
constexpr TRtpDataType kH265Idr = 14;
constexpr TRtpDataType kH265Other = 15;
constexpr TRtpDataType kH265Vps = 16;
constexpr TRtpDataType kH265Sps = 17;
constexpr TRtpDataType kH265Pps = 18;
constexpr TRtpDataType kH265Sei = 19;
}  // namespace rtp_data

// The header of one packet as parsed; also the record passed with every delivered unit. Its implicit move
// cannot throw: the extension list's move copies inline elements or takes the buffer.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct RtpHeader {
    RtpHeaderExtensionList extensions;
    // The ONVIF replay extension's NTP time stamp (profile 0xABAC); 0 without one.
    uint64_t ntpTimestamp = 0;
    // Bytes from the start of the packet to the payload.
    int32_t headerLength = 0;
    int32_t version = 0;
    int32_t csrcCount = 0;
    uint32_t timestamp = 0;
    uint32_t ssrc = 0;
    uint16_t sequenceNumber = 0;
    uint8_t payloadType = 0;
    bool extension = false;
    bool marker = false;

    // Empties the extensions (their storage stays) and zeroes every other field.
    void clear();
    // Parses the header of the first length bytes; false when the packet must be dropped (too short,
    // not version 2, CSRC list or extension past the end). A malformed extension body keeps the packet
    // and the elements read before the fault.
    bool parse(const uint8_t* packet, int length);
};

// The quantisation tables of an RTP/JPEG Q factor below 128 (RFC 2435 Appendix A), in zigzag order.
void makeJpegTables(int q, uint8_t luma[64], uint8_t chroma[64]);
// The JPEG headers (SOI to SOS) of an RTP/JPEG picture into out (at least 611 bytes); returns their
// length: 605, or 611 with a restart interval.
int makeJpegHeader(uint8_t* out, int type, int width, int height, const uint8_t luma[64], const uint8_t chroma[64],
                   int restartInterval);

// A fragmented unit (H.264 FU-A, H.265 FU) in assembly: open from its start fragment until its end
// fragment, and where its start code begins in the picture. Fragments without their start are dropped, and
// so is a fragment whose end never came once another unit begins: a unit missing a piece would otherwise
// reach the decoder without its header or glued to the next one.
struct RtpOpenFragment {
    bool open = false;
    uint64_t start = 0;

    // Opens a new fragment at the picture's end, dropping an unfinished one first.
    void begin(TRyxMemoryStream& picture);
    // Cuts an unfinished fragment off the picture; nothing when none is open.
    void drop(TRyxMemoryStream& picture);
};

// One packet waiting in the reorder queue: the whole datagram and its parsed header.
struct TRtpPacket {
    TRyxMemoryStream data;
    RtpHeader header;
};

class RtpParser {
public:
    using DataCallback =
        std::function<void(TRtpDataType type, const uint8_t* data, int length, const RtpHeader& header)>;
    // Milliseconds of a monotonic clock; the gap window and the rate of the overflow log line use it.
    using Clock = std::function<int64_t()>;

    static constexpr int kMaxQueuedPackets = 100;
    static constexpr int64_t kGapWindowMs = 30000;
    // No unit in assembly grows past this: cameras are outside peers.
    static constexpr int kMaxUnitBytes = 16 * 1024 * 1024;

    explicit RtpParser(Clock clock = {});
    ~RtpParser();
    RtpParser(const RtpParser&) = delete;
    RtpParser& operator=(const RtpParser&) = delete;

    void ParseRtpPacket(const uint8_t* packet, int length);
    // Forgets the stream (queue, sequence, payload type, units in assembly) without freeing memory.
    void reset();
    // The packets counted lost since the last call.
    int32_t takeLostPackets();

    // Set by the owner.
    DataCallback dataCallback;
    TRtpStreamType streamType = 22;
    int32_t clockRate = 0;
    // The stream's format parameters, one per line.
    kova::StringList fmtp;
    std::string sourceHost;
    std::string multicastGroup;
    bool multicast = false;
    // The payload type the session description fixed, -1 when unknown. A reset expects it from the
    // start, so a stray packet of an earlier session on the same port cannot become the stream's type
    // and shut out every packet of the real one; unknown, the first packet fixes the type.
    int32_t negotiatedPayloadType = -1;

    // Inspection.
    bool frameBroken() const { return frameBroken_; }
    uint16_t lastSequenceNumber() const { return lastSequenceNumber_; }
    uint32_t lastSsrc() const { return lastSsrc_; }
    int queuedPackets() const { return static_cast<int>(queue_.size()); }
    int expectedPayloadType() const { return expectedPayloadType_; }

private:
    using PacketPool = ryx::Pool<TRtpPacket, ryx::DefaultInitPolicy<TRtpPacket>, ryx::DefaultPoolDeleter<TRtpPacket>,
                                 ryx::NoOpResetPolicy<TRtpPacket>, ryx::NoLockPolicy>;

    // Index in the queue of the packet to hand on after a give-up (wrap rule); may release packets.
    int lowestQueuedIndex();
    void handlePacket(const uint8_t* packet, int length, const RtpHeader& header);
    void reportGap(uint16_t expected, uint16_t received, bool flush);
    void deliver(TRtpDataType type, const uint8_t* data, int length, const RtpHeader& header);
    // Appends to a unit in assembly unless it would pass kMaxUnitBytes; then the unit is emptied, the
    // stream marked broken and false returned.
    bool appendBounded(TRyxMemoryStream& unit, const void* data, int length);

    // Appends to the frame buffer unless the unit would pass kMaxUnitBytes (then as appendBounded).
    bool appendFrame(const void* data, int length);
    void logOverflow();

    void handleH264(const uint8_t* payload, int length, const RtpHeader& header);
    void handleH264Single(const uint8_t* nal, int length, const RtpHeader& header);
    void handleH265(const uint8_t* payload, int length, const RtpHeader& header);
    void handleH265Single(const uint8_t* nal, int length, const RtpHeader& header);
    void handleMpeg4(const uint8_t* payload, int length, const RtpHeader& header);
    void handleH263(const uint8_t* payload, int length, const RtpHeader& header);
    void handleTransportPacket(const uint8_t* packet, const RtpHeader& header);
    void finishMpeg2Pes(const RtpHeader& header);
    void finishH264Pes(const RtpHeader& header);
    void handleJpeg(const uint8_t* payload, int length, const RtpHeader& header);
    void finishJpeg(const RtpHeader& header);
    void handleAudio(const uint8_t* payload, int length, const RtpHeader& header);
    void handleAac(const uint8_t* payload, int length, const RtpHeader& header);
    void handleAmr(const uint8_t* payload, int length, const RtpHeader& header);

    RtpHeader header_;
    // The pool outlives the queue: queued packets go back to it before it is destroyed.
    PacketPool pool_;
    std::vector<PacketPool::Pointer> queue_;
    std::vector<uint8_t> frame_;
    int32_t frameLength_ = 0;
    uint32_t lastSsrc_ = 0;
    bool frameBroken_ = false;

    TRyxMemoryStream spsStream_;
    TRyxMemoryStream ppsStream_;
    TRyxMemoryStream seiStream_;
    TRyxMemoryStream h264Frame_;
    TRtpDataType h264DataType_ = 0;
    RtpHeader h264Header_;
    RtpOpenFragment h264Fragment_;

    TRyxMemoryStream vpsStream_;
    TRyxMemoryStream hevcSpsStream_;
    TRyxMemoryStream hevcPpsStream_;
    TRyxMemoryStream hevcSeiStream_;
    TRyxMemoryStream hevcFrame_;
    TRtpDataType hevcDataType_ = 0;
    RtpHeader hevcHeader_;
    RtpOpenFragment hevcFragment_;

    // Transport stream: the program map PIDs of the last PAT and the video PIDs they named.
    std::vector<uint32_t> pmtPids_;
    int32_t mpeg2VideoPid_ = -1;
    int32_t h264Pid_ = 0;

    uint8_t lumaTable_[64] = {};
    uint8_t chromaTable_[64] = {};
    bool rawJpeg_ = false;

    uint8_t aacConfig_[2] = {0, 0};
    TRyxMemoryStream aacStream_;

    uint16_t lastSequenceNumber_ = 0;
    bool firstPacket_ = true;
    int32_t expectedPayloadType_ = -1;
    std::map<uint16_t, uint16_t> gaps_;
    int64_t gapWindowStart_ = 0;
    bool gapWindowOpen_ = false;
    int32_t lostPackets_ = 0;
    int64_t lastOverflowLog_ = 0;
    bool overflowLogged_ = false;
    Clock clock_;
};

}  // namespace vms_common::network
