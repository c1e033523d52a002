// The H.264 payload handler of RtpParser (RFC 6184): single NAL units, STAP-A aggregates and FU-A
// fragments become pictures behind 4-byte start codes; SPS, PPS and SEI are delivered on their own.
#include "common/media/rtp/rtp_parser.h"

#include <climits>

namespace vms_common::network {

namespace {

constexpr uint8_t kH264StartCode[4] = {0, 0, 0, 1};

// Exp-Golomb reader over a slice header; a code of more than 32 leading zeros, or one that runs past
// the data, reads as failed.
class H264BitReader {
public:
    H264BitReader(const uint8_t* data, int length) : data_(data), bits_(static_cast<int64_t>(length) * 8) {}

    bool readUe(uint32_t& value)
    {
        int zeros = 0;
        while (true) {
            int bit = 0;
            if (!readBit(bit)) {
                return false;
            }
            if (bit == 1) {
                break;
            }
            if (++zeros > 32) {
                return false;
            }
        }
        uint64_t suffix = 0;
        for (int i = 0; i < zeros; ++i) {
            int bit = 0;
            if (!readBit(bit)) {
                return false;
            }
            suffix = (suffix << 1) | static_cast<uint64_t>(bit);
        }
        value = static_cast<uint32_t>(((uint64_t{1} << zeros) - 1) + suffix);
        return true;
    }

private:
    bool readBit(int& bit)
    {
        if (position_ >= bits_) {
            return false;
        }
        bit = (data_[position_ / 8] >> (7 - position_ % 8)) & 1;
        ++position_;
        return true;
    }

    const uint8_t* data_;
    int64_t bits_;
    int64_t position_ = 0;
};

}  // namespace

void RtpParser::handleH264Single(const uint8_t* nal, int length, const RtpHeader& header)
{
    if (length < 1) {
        return;
    }
    const int type = nal[0] & 0x1F;
    switch (type) {
    case 1:
    case 5:
        if (appendBounded(h264Frame_, kH264StartCode, 4) && appendBounded(h264Frame_, nal, length)) {
            h264DataType_ = type == 5 ? rtp_data::kH264Key : rtp_data::kH264Other;
            h264Header_ = header;
        }
        break;
    case 6:
        seiStream_.clear();
        seiStream_.write(kH264StartCode, 4);
        seiStream_.write(nal, length);
        deliver(rtp_data::kH264Sei, reinterpret_cast<const uint8_t*>(seiStream_.memory()),
                static_cast<int>(seiStream_.size()), header);
        break;
    case 7:
        spsStream_.clear();
        spsStream_.write(kH264StartCode, 4);
        spsStream_.write(nal, length);
        deliver(rtp_data::kH264Sps, reinterpret_cast<const uint8_t*>(spsStream_.memory()),
                static_cast<int>(spsStream_.size()), header);
        break;
    case 8: {
        // pic_parameter_set_id 1 or 2 starts with the bits 0 1: such a PPS goes out together with the
        // ones stored before it.
        const bool follower = length >= 2 && (nal[1] & 0xC0) == 0x40;
        if (!follower || static_cast<int64_t>(ppsStream_.size()) + length + 4 > kMaxUnitBytes) {
            ppsStream_.clear();
        }
        ppsStream_.write(kH264StartCode, 4);
        ppsStream_.write(nal, length);
        deliver(rtp_data::kH264Pps, reinterpret_cast<const uint8_t*>(ppsStream_.memory()),
                static_cast<int>(ppsStream_.size()), header);
        break;
    }
    default:
        break;
    }
}

void RtpParser::handleH264(const uint8_t* payload, int length, const RtpHeader& header)
{
    const int type = payload[0] & 0x1F;
    if (type >= 1 && type <= 24) {
        // A whole unit: a fragment still open lost its end.
        h264Fragment_.drop(h264Frame_);
    }
    if (type >= 1 && type <= 23) {
        handleH264Single(payload, length, header);
        frameBroken_ = false;
    } else if (type == 24) {
        // The count of aggregated units comes from the NRI field, as cameras that fill it in that way
        // send them; more follow only while over 100 bytes remain. An NRI of 0 (as libavformat's
        // packetiser writes it in front of SPS and PPS) cannot be such a count: every unit is handled.
        const int nri = (payload[0] >> 5) & 0x03;
        const int count = nri == 0 ? INT_MAX : nri;
        if (length > 4) {
            int position = 1;
            int handled = 0;
            while (length - position > 3) {
                const int size = (payload[position] << 8) | payload[position + 1];
                position += 2;
                const int available = length - position;
                const int used = size < available ? size : available;
                handleH264Single(payload + position, used, header);
                position += used;
                ++handled;
                if (size > available) {
                    break;
                }
                if (nri != 0 && handled >= count && length - position <= 100) {
                    break;
                }
            }
            frameBroken_ = false;
        }
    } else if (type == 28 && length >= 2) {
        const uint8_t fuHeader = payload[1];
        if ((fuHeader & 0x80) != 0) {
            h264Fragment_.begin(h264Frame_);
            h264Header_ = header;
            const int nalType = fuHeader & 0x1F;
            const uint8_t nalHeader = static_cast<uint8_t>((payload[0] & 0xE0) | nalType);
            TRtpDataType pictureType = rtp_data::kH264Other;
            if (nalType == 5 || nalType == 7) {
                pictureType = rtp_data::kH264Key;
            } else {
                H264BitReader reader(payload + 2, length - 2);
                uint32_t firstMb = 0;
                uint32_t sliceType = 0;
                if (reader.readUe(firstMb) && reader.readUe(sliceType) && sliceType == 7) {
                    pictureType = rtp_data::kH264Key;
                }
            }
            h264DataType_ = pictureType;
            if (appendBounded(h264Frame_, kH264StartCode, 4)) {
                appendBounded(h264Frame_, &nalHeader, 1);
            }
        }
        if (h264Fragment_.open) {
            appendBounded(h264Frame_, payload + 2, length - 2);
            if ((fuHeader & 0x40) != 0) {
                h264Fragment_.open = false;
            }
        }
    }
    if (header.marker) {
        // The picture ends here: what was collected goes out, an unfinished fragment included.
        h264Fragment_.open = false;
        if (h264Frame_.size() > 0 && !frameBroken_) {
            deliver(h264DataType_, reinterpret_cast<const uint8_t*>(h264Frame_.memory()),
                    static_cast<int>(h264Frame_.size()), h264Header_);
        }
        h264Frame_.clear();
        frameBroken_ = false;
    }
}

}  // namespace vms_common::network
