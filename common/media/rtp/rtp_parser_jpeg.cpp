// The JPEG handler of RtpParser: RFC 2435 RTP/JPEG, whose JPEG headers are rebuilt from the RTP/JPEG
// header (the MakeHeaders layout of the RFC's Appendix A), and plain JPEG files split over packets.
#include "common/media/rtp/rtp_parser.h"

#include "common/system/logger/logger.h"

#include <cstring>

namespace vms_common::network {

namespace {

// ITU-T T.81 Annex K.1 tables in zigzag order.
constexpr uint8_t kJpegLumaQuantizer[64] = {16, 11, 12,  14,  12,  10, 16, 14,  13,  14,  18,  17,  16, 19,  24,  40,
                                            26, 24, 22,  22,  24,  49, 35, 37,  29,  40,  58,  51,  61, 60,  57,  51,
                                            56, 55, 64,  72,  92,  78, 64, 68,  87,  69,  55,  56,  80, 109, 81,  87,
                                            95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
constexpr uint8_t kJpegChromaQuantizer[64] = {17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66, 99, 99,
                                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// ITU-T T.81 Annex K.3 Huffman tables.
constexpr uint8_t kJpegLumDcCodelens[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kJpegLumDcSymbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr uint8_t kJpegLumAcCodelens[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
constexpr uint8_t kJpegLumAcSymbols[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
    0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
constexpr uint8_t kJpegChmDcCodelens[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
constexpr uint8_t kJpegChmDcSymbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr uint8_t kJpegChmAcCodelens[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr uint8_t kJpegChmAcSymbols[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
    0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
    0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
    0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
    0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
    0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
    0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

class JpegHeaderWriter {
public:
    explicit JpegHeaderWriter(uint8_t* out) : out_(out) {}
    void put(uint8_t b) { out_[length_++] = b; }
    void put16(int v)
    {
        put(static_cast<uint8_t>(v >> 8));
        put(static_cast<uint8_t>(v));
    }
    void put(const uint8_t* bytes, int count)
    {
        std::memcpy(out_ + length_, bytes, static_cast<std::size_t>(count));
        length_ += count;
    }
    void huffman(const uint8_t* codelens, const uint8_t* symbols, int symbolCount, int tableNo, int tableClass)
    {
        put(0xFF);
        put(0xC4);
        put16(3 + 16 + symbolCount);
        put(static_cast<uint8_t>((tableClass << 4) | tableNo));
        put(codelens, 16);
        put(symbols, symbolCount);
    }
    int length() const { return length_; }

private:
    uint8_t* out_;
    int length_ = 0;
};

}  // namespace

void makeJpegTables(int q, uint8_t luma[64], uint8_t chroma[64])
{
    int factor = 0;
    if (q < 1) {
        factor = 5000;
    } else if (q >= 100) {
        factor = 2;
    } else if (q < 50) {
        factor = 5000 / q;
    } else {
        factor = 200 - q * 2;
    }
    for (int i = 0; i < 64; ++i) {
        int lq = (kJpegLumaQuantizer[i] * factor + 50) / 100;
        int cq = (kJpegChromaQuantizer[i] * factor + 50) / 100;
        lq = lq < 1 ? 1 : (lq > 255 ? 255 : lq);
        cq = cq < 1 ? 1 : (cq > 255 ? 255 : cq);
        luma[i] = static_cast<uint8_t>(lq);
        chroma[i] = static_cast<uint8_t>(cq);
    }
}

int makeJpegHeader(uint8_t* out, int type, int width, int height, const uint8_t luma[64], const uint8_t chroma[64],
                   int restartInterval)
{
    JpegHeaderWriter w(out);
    w.put(0xFF);
    w.put(0xD8);
    const uint8_t* tables[2] = {luma, chroma};
    for (int table = 0; table < 2; ++table) {
        w.put(0xFF);
        w.put(0xDB);
        w.put16(0x43);
        w.put(static_cast<uint8_t>(table));
        w.put(tables[table], 64);
    }
    if (restartInterval != 0) {
        w.put(0xFF);
        w.put(0xDD);
        w.put16(4);
        w.put16(restartInterval);
    }
    const uint8_t sof[] = {0xFF,
                           0xC0,
                           0x00,
                           0x11,
                           0x08,
                           static_cast<uint8_t>(height >> 8),
                           static_cast<uint8_t>(height),
                           static_cast<uint8_t>(width >> 8),
                           static_cast<uint8_t>(width),
                           0x03,
                           0x00,
                           static_cast<uint8_t>((type & 0x3F) == 0 ? 0x21 : 0x22),
                           0x00,
                           0x01,
                           0x11,
                           0x01,
                           0x02,
                           0x11,
                           0x01};
    w.put(sof, sizeof sof);
    w.huffman(kJpegLumDcCodelens, kJpegLumDcSymbols, 12, 0, 0);
    w.huffman(kJpegLumAcCodelens, kJpegLumAcSymbols, 162, 0, 1);
    w.huffman(kJpegChmDcCodelens, kJpegChmDcSymbols, 12, 1, 0);
    w.huffman(kJpegChmAcCodelens, kJpegChmAcSymbols, 162, 1, 1);
    const uint8_t sos[] = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x00, 0x00, 0x01, 0x11, 0x02, 0x11, 0x00, 0x3F, 0x00};
    w.put(sos, sizeof sos);
    return w.length();
}

void RtpParser::finishJpeg(const RtpHeader& header)
{
    if (frameBroken_) {
        vms_common::logger::Logger::instance().debugf("Frame drop [%d]", lastSequenceNumber_);
    } else if (dataCallback) {
        if (frameLength_ < 2 || frame_[frameLength_ - 2] != 0xFF || frame_[frameLength_ - 1] != 0xD9) {
            const uint8_t eoi[2] = {0xFF, 0xD9};
            appendFrame(eoi, 2);
        }
        if (frameLength_ > 0) {
            deliver(rtp_data::kJpeg, frame_.data(), frameLength_, header);
        }
    }
    frameLength_ = 0;
    frameBroken_ = false;
    rawJpeg_ = false;
}

void RtpParser::handleJpeg(const uint8_t* payload, int length, const RtpHeader& header)
{
    if (frameLength_ == 0 && length >= 2 && payload[0] == 0xFF && payload[1] == 0xD8) {
        rawJpeg_ = true;
    }
    if (rawJpeg_) {
        appendFrame(payload, length);
        if (header.marker) {
            finishJpeg(header);
        }
        return;
    }
    if (length < 8) {
        return;
    }
    const uint32_t fragmentOffset = (static_cast<uint32_t>(payload[1]) << 16) | (payload[2] << 8) | payload[3];
    const int type = payload[4];
    const int q = payload[5];
    int widthUnits = payload[6];
    const int heightUnits = payload[7];
    int position = 8;
    int restartInterval = 0;
    if (type >= 64 && type <= 127) {
        if (length < position + 4) {
            return;
        }
        restartInterval = (payload[8] << 8) | payload[9];
        position += 4;
    }
    // Cameras with pictures wider than 2040 pixels send the width byte modulo 256.
    if ((widthUnits == 68 && heightUnits == 240) || (widthUnits == 68 && heightUnits == 243)) {
        widthUnits = 324;
    } else if (widthUnits == 32 && heightUnits == 192) {
        widthUnits = 288;
    }
    if (fragmentOffset == 0) {
        if (q >= 128) {
            if (length < position + 132) {
                return;
            }
            std::memcpy(lumaTable_, payload + position + 4, 64);
            std::memcpy(chromaTable_, payload + position + 4 + 64, 64);
            position += 132;
        } else {
            makeJpegTables(q, lumaTable_, chromaTable_);
        }
        uint8_t headerBytes[640];
        const int headerLength = makeJpegHeader(headerBytes, type, widthUnits * 8, heightUnits * 8, lumaTable_,
                                                chromaTable_, restartInterval);
        frameLength_ = 0;
        appendFrame(headerBytes, headerLength);
    }
    if (frameLength_ > 0) {
        appendFrame(payload + position, length - position);
    }
    if (dataCallback && header.marker && frameLength_ > 0) {
        finishJpeg(header);
    }
}

}  // namespace vms_common::network
