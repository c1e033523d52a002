// Finds NVPacket boundaries in a byte stream by each packet's length word, gathers each packet into one
// buffer, parses it and hands it to OnReceivepacket.
//
//   TNVPacketParser parser([](TNVPacket* packet) { ... valid only during this call ... },
//                          TNVPacketParser::kDefaultReuseThreshold);
//   parser.OnFramingError = [&] { connection.close(); };
//   parser.feed(bytes, count);   // any chunking gives the same packets
//
// The handler receives the parser's own packet; it is cleared right after the handler returns, so a
// handler that needs the data later copies it. A packet that does not parse is logged and dropped, and
// framing goes on with the next length word. A length word announcing more than kMaxNVPacketSize bytes
// is a framing error: it is logged, OnFramingError is called once and every byte fed afterwards is
// dropped until reset(), since the rest of that stream cannot be framed any more.
//
// Packets up to the reuse threshold are gathered in one buffer that stays with the parser, so steady
// traffic allocates nothing; a larger packet gets a buffer of its own that is freed after the handler.
//
// The base parser has no lock: feed, reset and the handler run on the feeding thread, one call at a time.
#pragma once

#include "common/network/nvpacket/nvpacket.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace vms_common::network {

// The largest packet accepted from a peer, length word included.
constexpr uint32_t kMaxNVPacketSize = 64u * 1024u * 1024u;

class TNVPacketParser {
public:
    // The reuse threshold every creator uses.
    static constexpr uint32_t kDefaultReuseThreshold = 0x500000;

    explicit TNVPacketParser(uint32_t reuseThreshold);
    TNVPacketParser(std::function<void(TNVPacket*)> handler, uint32_t reuseThreshold);
    TNVPacketParser(const TNVPacketParser&) = delete;
    TNVPacketParser& operator=(const TNVPacketParser&) = delete;
    virtual ~TNVPacketParser();

    // Forgets a partly received packet and a framing error: the next byte starts a length word.
    virtual void reset();
    // Consumes all bytes; calls the handler for each packet they complete, in order, before returning.
    virtual void feed(const void* bytes, uint32_t count);

    // True after a framing error until reset().
    bool framingFailed() const { return framingFailed_; }
    // A smaller limit than kMaxNVPacketSize for peers that never send more (at least 8 bytes).
    void setMaxPacketSize(uint32_t bytes) { maxPacketSize_ = bytes < 8 ? 8 : bytes; }
    uint32_t maxPacketSize() const { return maxPacketSize_; }
    // Whole packets framed since the parser was made, on the feeding thread.
    uint64_t framedPackets() const { return framedPackets_; }
    // True when the parser can take more bytes now: this one handles each packet inside feed, so always.
    // A parser that keeps packets for later waits up to the time for room and says whether there is some.
    virtual bool waitForRoom(std::chrono::milliseconds /*timeout*/) { return true; }

    // Empty: complete packets are discarded.
    std::function<void(TNVPacket*)> OnReceivepacket;
    // Called on the feeding thread when a length word is beyond the limit.
    std::function<void()> OnFramingError;

protected:
    // The buffer a packet of `size` bytes (length word included) is gathered in: the spare buffer when the
    // packet is within the reuse threshold, else one of its own.
    virtual NVStreamHandle packetBuffer(uint32_t size);
    // Takes back a buffer whose packet was handled or dropped: the spare buffer again when there is none.
    virtual void releaseBuffer(NVStreamHandle buffer, uint32_t size);
    // Each whole packet as framing completes it, on the feeding thread: parsed and handled at once here.
    virtual void deliverPacket(NVStreamHandle bytes);
    // A length word beyond the limit, on the feeding thread: OnFramingError here.
    virtual void reportFramingError();
    // Parses the bytes into `packet` and calls the handler with it; a packet that does not parse is logged
    // and dropped, an exception of the standard kind from the handler is logged. The bytes come back in
    // `bytes` whatever happens, the packet is left cleared.
    void handOver(TNVPacket& packet, NVStreamHandle& bytes);

    uint32_t reuseThreshold() const { return reuseThreshold_; }

private:
    uint32_t step(const uint8_t* bytes, uint32_t count);
    void startPacket();
    void completePacket();
    void resetFraming();

    uint32_t missingLengthBytes_ = 4;
    uint32_t lengthWord_ = 0;
    // Total size of the packet being gathered; 0 while its length word is incomplete.
    uint32_t expectedSize_ = 0;
    uint32_t reuseThreshold_;
    uint32_t maxPacketSize_ = kMaxNVPacketSize;
    uint64_t framedPackets_ = 0;
    TNVPacket packet_;
    NVStreamHandle spare_;
    NVStreamHandle receive_;
    bool framingFailed_ = false;
};

}  // namespace vms_common::network
