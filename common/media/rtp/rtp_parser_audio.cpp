// The audio, metadata and pass-through payloads of RtpParser: most go out unchanged, one unit per
// packet; AAC-hbr access units (RFC 3640) get the two configuration bytes in front, AMR (RFC 4867,
// octet-aligned) loses its table of contents.
#include "common/media/rtp/rtp_parser.h"

namespace vms_common::network {

namespace {

int rtpAudioHexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The byte of the two hexadecimal digits at index; false when they are not there.
bool rtpAudioHexByte(const std::string& text, std::size_t index, uint8_t& value)
{
    if (index + 1 >= text.size()) {
        return false;
    }
    const int high = rtpAudioHexDigit(text[index]);
    const int low = rtpAudioHexDigit(text[index + 1]);
    if (high < 0 || low < 0) {
        return false;
    }
    value = static_cast<uint8_t>((high << 4) | low);
    return true;
}

}  // namespace

void RtpParser::handleAudio(const uint8_t* payload, int length, const RtpHeader& header)
{
    if (!dataCallback) {
        return;
    }
    const int pt = header.payloadType;
    if (streamType == 7) {
        if (clockRate == 90000) {
            deliver(20, payload, length, header);
        }
    } else if (streamType == 8) {
        handleAac(payload, length, header);
    } else if (streamType >= 10 && streamType <= 13) {
        deliver(23 + (streamType - 10), payload, length, header);
    } else if (streamType == 14 || pt == 0) {
        if (clockRate == 8000) {
            deliver(27, payload, length, header);
        }
    } else if (pt == 8 || streamType == 15) {
        if (clockRate == 8000) {
            deliver(28, payload, length, header);
        }
    } else if (streamType == 16) {
        deliver(29, payload, length, header);
    } else if (streamType == 23) {
        deliver(41, payload, length, header);
    } else if (pt == 9 || streamType == 9) {
        deliver(22, payload, length, header);
    } else if (streamType == 17) {
        handleAmr(payload, length, header);
    } else if (streamType == 19) {
        deliver(39, payload, length, header);
    } else if (streamType == 20) {
        deliver(40, payload, length, header);
    }
}

void RtpParser::handleAac(const uint8_t* payload, int length, const RtpHeader& header)
{
    std::string mode;
    for (const std::string& line : fmtp.lines) {
        if (line.find("mode=") != std::string::npos) {
            mode = line.substr(line.find('=') + 1);
            if (!mode.empty() && mode.back() == ';') {
                mode.pop_back();
            }
        }
        if (line.find("config=") != std::string::npos) {
            // A line too short for its digits (or with other characters there) leaves the config.
            uint8_t first = 0;
            uint8_t second = 0;
            if (rtpAudioHexByte(line, 7, first) && rtpAudioHexByte(line, 9, second)) {
                aacConfig_[0] = first;
                aacConfig_[1] = second;
            }
        }
    }
    if (mode != "AAC-hbr" || length < 2) {
        return;
    }
    const int headersBits = (payload[0] << 8) | payload[1];
    const int count = (headersBits + 7) / 16;
    int data = 2 + (headersBits + 7) / 8;
    for (int i = 0; i < count; ++i) {
        const int at = 2 + 2 * i;
        if (at + 2 > length) {
            return;
        }
        const int size = ((payload[at] << 8) | payload[at + 1]) >> 3;
        if (data + size > length) {
            return;
        }
        aacStream_.clear();
        aacStream_.write(aacConfig_, 2);
        aacStream_.write(payload + data, size);
        deliver(21, reinterpret_cast<const uint8_t*>(aacStream_.memory()), static_cast<int>(aacStream_.size()), header);
        data += size;
    }
}

void RtpParser::handleAmr(const uint8_t* payload, int length, const RtpHeader& header)
{
    if (length < 2 || payload[0] < 0xF0) {
        return;
    }
    const int frameType = (payload[1] >> 3) & 0x0F;
    int position = 1;
    while (position < length && (payload[position] & 0x80) != 0) {
        ++position;
    }
    ++position;  // behind the last entry
    if (position >= length) {
        return;
    }
    const TRtpDataType type = (frameType >= 1 && frameType <= 7) ? 30 + frameType : 30;
    deliver(type, payload + position, length - position, header);
}

}  // namespace vms_common::network
