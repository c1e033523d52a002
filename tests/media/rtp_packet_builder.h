// Builds RTP packets byte by byte for the parser tests, so every header field and extension form can be
// set exactly as a camera would send it.
//
//   auto packet = RtpPacketBuilder().sequence(65535).payloadType(96).marker().payload({0x65, 0x88}).build();
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vexor::test {

class RtpPacketBuilder {
public:
    RtpPacketBuilder& version(int v)
    {
        version_ = v;
        return *this;
    }
    RtpPacketBuilder& sequence(uint16_t number)
    {
        sequence_ = number;
        return *this;
    }
    RtpPacketBuilder& timestamp(uint32_t value)
    {
        timestamp_ = value;
        return *this;
    }
    RtpPacketBuilder& ssrc(uint32_t value)
    {
        ssrc_ = value;
        return *this;
    }
    RtpPacketBuilder& payloadType(int type)
    {
        payloadType_ = type;
        return *this;
    }
    RtpPacketBuilder& marker(bool on = true)
    {
        marker_ = on;
        return *this;
    }
    RtpPacketBuilder& csrc(uint32_t value)
    {
        csrcs_.push_back(value);
        return *this;
    }
    // An extension header: the profile, then the body (padded with zeros to whole 32-bit words unless a
    // word count is forced, which may claim more than the body holds).
    RtpPacketBuilder& extension(uint16_t profile, std::vector<uint8_t> body, int forcedWords = -1)
    {
        hasExtension_ = true;
        profile_ = profile;
        extensionBody_ = std::move(body);
        forcedWords_ = forcedWords;
        return *this;
    }
    RtpPacketBuilder& payload(std::vector<uint8_t> bytes)
    {
        payload_ = std::move(bytes);
        return *this;
    }
    RtpPacketBuilder& payload(std::initializer_list<uint8_t> bytes)
    {
        payload_.assign(bytes);
        return *this;
    }

    std::vector<uint8_t> build() const
    {
        std::vector<uint8_t> out;
        out.push_back(static_cast<uint8_t>((version_ << 6) | (hasExtension_ ? 0x10 : 0) | (csrcs_.size() & 0x0F)));
        out.push_back(static_cast<uint8_t>((marker_ ? 0x80 : 0) | (payloadType_ & 0x7F)));
        put16(out, sequence_);
        put32(out, timestamp_);
        put32(out, ssrc_);
        for (uint32_t c : csrcs_) {
            put32(out, c);
        }
        if (hasExtension_) {
            std::vector<uint8_t> body = extensionBody_;
            while (body.size() % 4 != 0) {
                body.push_back(0);
            }
            put16(out, profile_);
            put16(out, static_cast<uint16_t>(forcedWords_ >= 0 ? forcedWords_ : static_cast<int>(body.size() / 4)));
            out.insert(out.end(), body.begin(), body.end());
        }
        out.insert(out.end(), payload_.begin(), payload_.end());
        return out;
    }

    static void put16(std::vector<uint8_t>& out, uint16_t v)
    {
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v));
    }
    static void put32(std::vector<uint8_t>& out, uint32_t v)
    {
        put16(out, static_cast<uint16_t>(v >> 16));
        put16(out, static_cast<uint16_t>(v));
    }

private:
    int version_ = 2;
    uint16_t sequence_ = 0;
    uint32_t timestamp_ = 0;
    uint32_t ssrc_ = 0x11223344;
    int payloadType_ = 96;
    bool marker_ = false;
    std::vector<uint32_t> csrcs_;
    bool hasExtension_ = false;
    uint16_t profile_ = 0;
    std::vector<uint8_t> extensionBody_;
    int forcedWords_ = -1;
    std::vector<uint8_t> payload_;
};

}  // namespace vexor::test
