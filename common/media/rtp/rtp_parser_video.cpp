// The video payload handlers of RtpParser other than H.264 and JPEG: H.265 (RFC 7798), MPEG-4 Part 2
// (RFC 3016), H.263 (RFC 4629) and the MPEG-2 transport stream (RFC 2250) with MPEG-2 video or H.264.
#include "common/media/rtp/rtp_parser.h"

#include "common/system/logger/logger.h"

#include <cstring>

namespace vms_common::network {

namespace {

constexpr uint8_t kVideoStartCode[4] = {0, 0, 0, 1};
constexpr int kTransportPacketSize = 188;

// Every intra random access point (BLA 16-18, IDR 19-20, CRA 21) starts a picture a decoder can begin at;
// open-GOP cameras send CRA units only after their first IDR.
bool hevcIsRandomAccessPoint(int nalType)
{
    return nalType >= 16 && nalType <= 21;
}

}  // namespace

// ---- H.265

void RtpParser::handleH265Single(const uint8_t* nal, int length, const RtpHeader& header)
{
    if (length < 2) {
        return;
    }
    const int type = (nal[0] >> 1) & 0x3F;
    TRyxMemoryStream* parameterStream = nullptr;
    TRtpDataType parameterType = 0;
    switch (type) {
    case 32:
        parameterStream = &vpsStream_;
        parameterType = rtp_data::kH265Vps;
        break;
    case 33:
        parameterStream = &hevcSpsStream_;
        parameterType = rtp_data::kH265Sps;
        break;
    case 34:
        parameterStream = &hevcPpsStream_;
        parameterType = rtp_data::kH265Pps;
        break;
    case 39:
        parameterStream = &hevcSeiStream_;
        parameterType = rtp_data::kH265Sei;
        break;
    default:
        break;
    }
    if (parameterStream != nullptr) {
        parameterStream->clear();
        parameterStream->write(kVideoStartCode, 4);
        parameterStream->write(nal, length);
        deliver(parameterType, reinterpret_cast<const uint8_t*>(parameterStream->memory()),
                static_cast<int>(parameterStream->size()), header);
        return;
    }
    if (appendBounded(hevcFrame_, kVideoStartCode, 4) && appendBounded(hevcFrame_, nal, length)) {
        // The last unit of a picture decides its type.
        hevcDataType_ = hevcIsRandomAccessPoint(type) ? rtp_data::kH265Idr : rtp_data::kH265Other;
        hevcHeader_ = header;
    }
}

void RtpParser::handleH265(const uint8_t* payload, int length, const RtpHeader& header)
{
    auto& log = vms_common::logger::Logger::instance();
    if (length < 3) {
        log.errorf("Too short RTP/HEVC packet, got %d bytes", length);
        return;
    }
    const int layerId = ((payload[0] & 0x01) << 5) | (payload[1] >> 3);
    if (layerId != 0) {
        log.error("Multi-layer HEVC coding");
        return;
    }
    if ((payload[1] & 0x07) == 0) {
        log.error("Illegal temporal ID in RTP/HEVC packet");
        return;
    }
    const int type = (payload[0] >> 1) & 0x3F;
    if (type != 49) {
        // A whole unit or an aggregate: a fragment still open lost its end.
        hevcFragment_.drop(hevcFrame_);
    }
    if (type == 48) {
        int position = 2;
        while (position + 2 <= length) {
            const int size = (payload[position] << 8) | payload[position + 1];
            position += 2;
            if (size > length - position) {
                break;
            }
            handleH265Single(payload + position, size, header);
            position += size;
        }
    } else if (type == 49) {
        if (length > 3) {
            const uint8_t fuHeader = payload[2];
            const bool start = (fuHeader & 0x80) != 0;
            const bool end = (fuHeader & 0x40) != 0;
            const int fuType = fuHeader & 0x3F;
            if (start && end) {
                log.error("Illegal combination of S and E bit in RTP/HEVC packet");
            } else {
                if (start) {
                    hevcFragment_.begin(hevcFrame_);
                    const uint8_t nalHeader[2] = {static_cast<uint8_t>((payload[0] & 0x81) | (fuType << 1)),
                                                  payload[1]};
                    if (appendBounded(hevcFrame_, kVideoStartCode, 4)) {
                        appendBounded(hevcFrame_, nalHeader, 2);
                    }
                    hevcDataType_ = hevcIsRandomAccessPoint(fuType) ? rtp_data::kH265Idr : rtp_data::kH265Other;
                }
                // Fragments whose start was lost are dropped, as no unit header could go in front of them.
                if (hevcFragment_.open) {
                    appendBounded(hevcFrame_, payload + 3, length - 3);
                    hevcHeader_ = header;
                    if (end) {
                        hevcFragment_.open = false;
                    }
                }
            }
        }
    } else if (type >= 51) {
        log.errorf("Unsupported (HEVC) NAL type (%d)", type);
        return;
    } else {
        handleH265Single(payload, length, header);
    }
    if (header.marker) {
        // The picture ends here: what was collected goes out, an unfinished fragment included.
        hevcFragment_.open = false;
        if (hevcFrame_.size() > 0 && !frameBroken_) {
            deliver(hevcDataType_, reinterpret_cast<const uint8_t*>(hevcFrame_.memory()),
                    static_cast<int>(hevcFrame_.size()), hevcHeader_);
        }
        hevcFrame_.clear();
        frameBroken_ = false;
    }
}

// ---- MPEG-4 Part 2

void RtpParser::handleMpeg4(const uint8_t* payload, int length, const RtpHeader& header)
{
    appendFrame(payload, length);
    if (!header.marker) {
        return;
    }
    if (!dataCallback || frameLength_ <= 4) {
        frameLength_ = 0;
        return;
    }
    if (frameBroken_) {
        frameLength_ = 0;
        frameBroken_ = false;
        return;
    }
    const uint8_t* f = frame_.data();
    const bool startCode = f[0] == 0 && f[1] == 0 && f[2] == 1;
    const uint8_t code = f[3];
    if (startCode && (code == 0xB0 || code == 0x01 || code == 0x00 || code == 0x20 || code == 0xB3)) {
        deliver(rtp_data::kMpeg4Key, f, frameLength_, header);
        // A configuration sent alone goes out again in front of the next picture.
        if (frameLength_ >= 50) {
            frameLength_ = 0;
        }
    } else if (startCode && code == 0xB6) {
        deliver(rtp_data::kMpeg4Vop, f, frameLength_, header);
        frameLength_ = 0;
    } else {
        frameLength_ = 0;
    }
}

// ---- H.263

void RtpParser::handleH263(const uint8_t* payload, int length, const RtpHeader& header)
{
    if (length >= 2) {
        if ((payload[0] & 0x04) != 0) {
            // The two zero bytes of the picture start code that the packet leaves out.
            const uint8_t zeros[2] = {0, 0};
            appendFrame(zeros, 2);
        }
        appendFrame(payload + 2, length - 2);
    }
    if (!header.marker) {
        return;
    }
    if (dataCallback) {
        if (frameBroken_) {
            frameBroken_ = false;
        } else if (frameLength_ >= 5) {
            // PTYPE's picture coding bit: set for inter pictures.
            const TRtpDataType type = (frame_[4] & 0x02) != 0 ? rtp_data::kH263Inter : rtp_data::kH263Intra;
            deliver(type, frame_.data(), frameLength_, header);
        }
    }
    frameLength_ = 0;
}

// ---- MPEG-2 transport stream

void RtpParser::finishMpeg2Pes(const RtpHeader& header)
{
    bool delivered = false;
    if (frameLength_ >= 7) {
        const uint8_t* f = frame_.data();
        for (int i = 1; i + 5 < frameLength_; ++i) {
            if (f[i] == 0 && f[i + 1] == 0 && f[i + 2] == 1 && f[i + 3] == 0) {
                const int codingType = (f[i + 5] >> 3) & 0x07;
                if (codingType >= 1 && codingType <= 3) {
                    if (!frameBroken_) {
                        deliver(rtp_data::kMpeg2I + codingType - 1, f, frameLength_, header);
                    }
                    delivered = true;
                    break;
                }
            }
        }
    }
    if (!delivered) {
        vms_common::logger::Logger::instance().debug("Unknown MPEG2 packet");
    }
    frameLength_ = 0;
    frameBroken_ = false;
}

void RtpParser::finishH264Pes(const RtpHeader& header)
{
    if (!frameBroken_ && frameLength_ > 5) {
        const uint8_t* f = frame_.data();
        int pendingSps = -1;
        int pendingPps = -1;
        for (int i = 0; i + 4 < frameLength_; ++i) {
            if (!(f[i] == 0 && f[i + 1] == 0 && f[i + 2] == 0 && f[i + 3] == 1)) {
                continue;
            }
            if (pendingSps >= 0) {
                deliver(rtp_data::kH264Sps, f + pendingSps, i - pendingSps, header);
            } else if (pendingPps >= 0) {
                deliver(rtp_data::kH264Pps, f + pendingPps, i - pendingPps, header);
            }
            pendingSps = -1;
            pendingPps = -1;
            const int type = f[i + 4] & 0x1F;
            if (type == 7) {
                pendingSps = i;
            } else if (type == 8) {
                pendingPps = i;
            } else if (type == 1 || type == 5) {
                deliver(type == 5 ? rtp_data::kH264Key : rtp_data::kH264Other, f + i, frameLength_ - i, header);
                break;
            }
            i += 3;
        }
    }
    frameLength_ = 0;
    frameBroken_ = false;
}

void RtpParser::handleTransportPacket(const uint8_t* packet, const RtpHeader& header)
{
    const int adaptation = (packet[3] >> 4) & 0x03;
    if (adaptation == 0 || adaptation == 2) {
        return;
    }
    const int start = adaptation == 3 ? 5 + packet[4] : 4;
    if (start >= kTransportPacketSize) {
        return;
    }
    const uint8_t* payload = packet + start;
    const int payloadLength = kTransportPacketSize - start;
    const int pid = ((packet[1] & 0x1F) << 8) | packet[2];
    const bool unitStart = (packet[1] & 0x40) != 0;

    if (pid == 0) {
        // PAT behind a pointer field taken as 0.
        pmtPids_.clear();
        if (payloadLength < 4) {
            return;
        }
        const int sectionLength = ((payload[2] & 0x0F) << 8) | payload[3];
        if (sectionLength <= 9) {
            return;
        }
        const int entries = 1 + (sectionLength - 10) / 4;
        for (int i = 0; i < entries; ++i) {
            const int at = 9 + 4 * i;
            if (at + 4 > payloadLength) {
                break;
            }
            pmtPids_.push_back(static_cast<uint32_t>(((payload[at + 2] & 0x1F) << 8) | payload[at + 3]));
        }
        return;
    }
    for (uint32_t pmtPid : pmtPids_) {
        if (static_cast<int>(pmtPid) != pid) {
            continue;
        }
        // PMT: only the first elementary stream entry counts.
        if (payloadLength < 13) {
            return;
        }
        const int programInfoLength = ((payload[11] & 0x0F) << 8) | payload[12];
        const int entry = 13 + programInfoLength;
        if (entry + 3 > payloadLength) {
            return;
        }
        const int streamKind = payload[entry];
        const int elementaryPid = ((payload[entry + 1] & 0x1F) << 8) | payload[entry + 2];
        if (streamKind == 0x02) {
            mpeg2VideoPid_ = elementaryPid;
        } else if (streamKind == 0x1B) {
            h264Pid_ = elementaryPid;
        }
        return;
    }
    const bool mpeg2 = pid == mpeg2VideoPid_;
    const bool h264 = !mpeg2 && pid == h264Pid_;
    if (!mpeg2 && !h264) {
        return;
    }
    if (!unitStart) {
        if (frameLength_ > 0) {
            appendFrame(payload, payloadLength);
        }
        return;
    }
    if (mpeg2) {
        finishMpeg2Pes(header);
    } else {
        finishH264Pes(header);
    }
    if (payloadLength < 9) {
        return;
    }
    int dataStart = 6;
    if ((payload[6] & 0xC0) == 0x80) {
        dataStart = 9 + payload[8];
    }
    if (payload[3] >= 0xE0 && payload[3] <= 0xEF && dataStart < payloadLength) {
        appendFrame(payload + dataStart, payloadLength - dataStart);
    }
}

}  // namespace vms_common::network
