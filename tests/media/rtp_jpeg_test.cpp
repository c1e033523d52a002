/*
 * Checks how RTP/JPEG payloads become complete JPEG images. The rfc2435 namespace is an
 * independent reference that writes the quantization tables and headers, and the header tests
 * compare the parser's own functions with it byte by byte. The fixture then sends whole pictures
 * through RtpParser: the first packet supplies type, Q and size for the headers, scan data is
 * appended packet by packet, and the marker ends the picture and triggers delivery. The remaining
 * tests cover size corrections, payloads that are already plain JPEG, and pictures that must not
 * be delivered.
 */
#include "common/media/rtp/rtp_parser.h"
#include "tests/common/recording_log_sink.h"
#include "tests/media/rtp_packet_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using vexor::test::RtpPacketBuilder;
using vms_common::network::RtpHeader;
using vms_common::network::RtpParser;
using vms_common::network::TRtpDataType;

namespace {

using Bytes = std::vector<uint8_t>;

// RFC 2435 Appendix A, typed in as the RFC prints it (tables of section A.1 and MakeHeaders of A.2), as
// the reference for the rebuilt headers.
namespace rfc2435 {

// MakeHeaders passes sizeof of these arrays as the number of bytes to copy, which is right only
// while the elements are one byte wide. An entry added or dropped also changes the segment lengths
// and the total of 605 the tests expect.
const unsigned char lum_dc_codelens[] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
const unsigned char lum_dc_symbols[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const unsigned char lum_ac_codelens[] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
const unsigned char lum_ac_symbols[] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
    0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
const unsigned char chm_dc_codelens[] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
const unsigned char chm_dc_symbols[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const unsigned char chm_ac_codelens[] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
const unsigned char chm_ac_symbols[] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
    0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
    0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
    0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
    0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
    0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
    0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

// The values are in zigzag order, the order a DQT segment stores them in, so MakeQuantHeader can
// copy a scaled table without reordering it.
const int jpeg_luma_quantizer[64] = {16, 11, 12,  14,  12,  10, 16, 14,  13,  14,  18,  17,  16, 19,  24,  40,
                                     26, 24, 22,  22,  24,  49, 35, 37,  29,  40,  58,  51,  61, 60,  57,  51,
                                     56, 55, 64,  72,  92,  78, 64, 68,  87,  69,  55,  56,  80, 109, 81,  87,
                                     95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
const int jpeg_chroma_quantizer[64] = {17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66, 99, 99,
                                       99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                       99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                       99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Scales both base tables by the quality q. For q 75 the percentage is 200 - 150 = 50, so the
// first luma value 16 becomes (16 * 50 + 50) / 100 = 8.
void MakeTables(int q, unsigned char* lqt, unsigned char* cqt)
{
    int i;
    int factor = q;
    // factor is the divisor further down, so the lower clamp also keeps q 0 from dividing by zero.
    if (q < 1) {
        factor = 1;
    }
    if (q > 99) {
        factor = 99;
    }
    // From here on q no longer holds the quality but the scale in percent: 5000 at quality 1, 100
    // at 50 and 2 at 99.
    if (q < 50) {
        q = 5000 / factor;
    } else {
        q = 200 - factor * 2;
    }
    for (i = 0; i < 64; i++) {
        int lq = (jpeg_luma_quantizer[i] * q + 50) / 100;
        int cq = (jpeg_chroma_quantizer[i] * q + 50) / 100;
        // Both limits are reached. At quality 99 the value 16 scales to 82 / 100 = 0 and is raised
        // to 1, as a quantizer must not be zero; at quality 1 it scales to 800 and is cut to 255,
        // the most a byte holds.
        if (lq < 1) {
            lq = 1;
        } else if (lq > 255) {
            lq = 255;
        }
        lqt[i] = lq;
        if (cq < 1) {
            cq = 1;
        } else if (cq > 255) {
            cq = 255;
        }
        cqt[i] = cq;
    }
}

// Writes 69 bytes and returns the position behind them, as the other header writers do, so calls
// can be chained. The length field says 67 because it counts itself, the table number and the 64
// values, but not the two marker bytes.
unsigned char* MakeQuantHeader(unsigned char* p, unsigned char* qt, int tableNo)
{
    *p++ = 0xff;
    *p++ = 0xdb;
    *p++ = 0;
    *p++ = 67;
    *p++ = tableNo;
    memcpy(p, qt, 64);
    return (p + 64);
}

// Only the low length byte is computed and the high one is fixed at 0, so the segment must stay
// below 256. The largest one here has 3 + 16 + 162 = 181.
unsigned char* MakeHuffmanHeader(unsigned char* p, const unsigned char* codelens, int ncodes,
                                 const unsigned char* symbols, int nsymbols, int tableNo, int tableClass)
{
    *p++ = 0xff;
    *p++ = 0xc4;
    *p++ = 0;
    *p++ = 3 + ncodes + nsymbols;
    *p++ = (tableClass << 4) | tableNo;
    memcpy(p, codelens, ncodes);
    p += ncodes;
    memcpy(p, symbols, nsymbols);
    p += nsymbols;
    return (p);
}

unsigned char* MakeDRIHeader(unsigned char* p, unsigned short dri)
{
    *p++ = 0xff;
    *p++ = 0xdd;
    *p++ = 0x0;
    *p++ = 4;
    *p++ = dri >> 8;
    *p++ = dri & 0xff;
    return p;
}

// Writes all headers from SOI to SOS and returns their length; p must have room for it. The sum is
// 2 for SOI, 2 * 69 for the quantizers, 19 for SOF0, 2 * (33 + 183) for the Huffman tables and 14
// for SOS, 605 in all. A restart interval adds 6 more, making 611.
int MakeHeaders(unsigned char* p, int type, int w, int h, unsigned char* lqt, unsigned char* cqt, unsigned short dri)
{
    unsigned char* start = p;
    *p++ = 0xff;
    *p++ = 0xd8;
    p = MakeQuantHeader(p, lqt, 0);
    p = MakeQuantHeader(p, cqt, 1);
    // An interval of 0 means no restart markers, and the segment is left out altogether.
    if (dri != 0) {
        p = MakeDRIHeader(p, dri);
    }
    *p++ = 0xff;
    *p++ = 0xc0;
    *p++ = 0;
    *p++ = 17;
    *p++ = 8;
    *p++ = h >> 8;
    *p++ = h;
    *p++ = w >> 8;
    *p++ = w;
    *p++ = 3;
    *p++ = 0;
    // Only type 0 itself selects 4:2:2 sampling; any other value gets 4:2:0. Types that signal
    // restart markers therefore have to be mapped to 0 or 1 by the caller.
    if (type == 0) {
        *p++ = 0x21;
    } else {
        *p++ = 0x22;
    }
    *p++ = 0;
    *p++ = 1;
    *p++ = 0x11;
    *p++ = 1;
    *p++ = 2;
    *p++ = 0x11;
    *p++ = 1;
    // The last two arguments are table number and class: luma uses number 0 and chroma 1, with
    // class 0 for DC and 1 for AC. The scan header below refers to the same numbers, 0 for the
    // first component and 0x11 for the other two.
    p = MakeHuffmanHeader(p, lum_dc_codelens, sizeof(lum_dc_codelens), lum_dc_symbols, sizeof(lum_dc_symbols), 0, 0);
    p = MakeHuffmanHeader(p, lum_ac_codelens, sizeof(lum_ac_codelens), lum_ac_symbols, sizeof(lum_ac_symbols), 0, 1);
    p = MakeHuffmanHeader(p, chm_dc_codelens, sizeof(chm_dc_codelens), chm_dc_symbols, sizeof(chm_dc_symbols), 1, 0);
    p = MakeHuffmanHeader(p, chm_ac_codelens, sizeof(chm_ac_codelens), chm_ac_symbols, sizeof(chm_ac_symbols), 1, 1);
    *p++ = 0xff;
    *p++ = 0xda;
    *p++ = 0;
    *p++ = 12;
    *p++ = 3;
    *p++ = 0;
    *p++ = 0;
    *p++ = 1;
    *p++ = 0x11;
    *p++ = 2;
    *p++ = 0x11;
    *p++ = 0;
    *p++ = 63;
    *p++ = 0;
    return (p - start);
}

}  // namespace rfc2435

Bytes jpegReference(int type, int w, int h, int q, unsigned short dri)
{
    unsigned char lqt[64];
    unsigned char cqt[64];
    rfc2435::MakeTables(q, lqt, cqt);
    // 1024 bytes leave room for the longest header, 611 bytes; the vector is then cut to the
    // length actually written.
    Bytes out(1024);
    out.resize(static_cast<std::size_t>(rfc2435::MakeHeaders(out.data(), type, w, h, lqt, cqt, dri)));
    return out;
}

// The RTP/JPEG main header: type-specific 0, fragment offset, type, Q, width / 8, height / 8.
Bytes jpegMainHeader(uint32_t offset, int type, int q, int widthUnits, int heightUnits)
{
    // The offset takes three bytes, highest first. Width and height count blocks of 8 pixels, so
    // 80 by 60 stands for 640 x 480, and one byte reaches no further than 255 * 8 = 2040 pixels.
    return {0,
            static_cast<uint8_t>(offset >> 16),
            static_cast<uint8_t>(offset >> 8),
            static_cast<uint8_t>(offset),
            static_cast<uint8_t>(type),
            static_cast<uint8_t>(q),
            static_cast<uint8_t>(widthUnits),
            static_cast<uint8_t>(heightUnits)};
}

// Records the type and a copy of the bytes of every delivered image. The log sink is there for the
// test that looks for the message about a dropped picture.
class RtpJpeg_parser : public ::testing::Test {
protected:
    void SetUp() override
    {
        vms_common::logger::Logger::instance().addSink(log);
        parser.streamType = 0;
        parser.dataCallback = [this](TRtpDataType type, const uint8_t* data, int length, const RtpHeader&) {
            types.push_back(type);
            images.emplace_back(data, data + length);
        };
    }
    void TearDown() override { vms_common::logger::Logger::instance().removeSink(log); }
    // Each call uses up one sequence number, so a test loses a packet by raising sequence between
    // calls. 26 is the static RTP payload type for JPEG.
    void send(const Bytes& payload, bool marker = false, int payloadType = 26)
    {
        const Bytes packet =
            RtpPacketBuilder().sequence(sequence++).payloadType(payloadType).marker(marker).payload(payload).build();
        parser.ParseRtpPacket(packet.data(), static_cast<int>(packet.size()));
    }

    RtpParser parser{[] { return int64_t{0}; }};
    uint16_t sequence = 300;
    std::vector<TRtpDataType> types;
    std::vector<Bytes> images;
    std::shared_ptr<vexor::test::RecordingLogSink> log = std::make_shared<vexor::test::RecordingLogSink>();
};

// The first argument is taken by value, so the caller's bytes stay as they were;
// PlainJpegPassesUnchanged relies on this when it sends part1 and later joins it.
Bytes jpegJoin(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(RtpJpegHeader, EqualsTheRfcMakeHeadersOutput)
{
    struct Case {
        int type;
        int q;
        int width;
        int height;
        int dri;
        std::size_t length;
    };
    // The cases cover both sampling types, sizes that need one or two bytes, and both ends of the
    // quantizer clamp (Q 1 and Q 99). The one with a restart interval is 6 bytes longer.
    for (const Case& c : {Case{1, 75, 640, 480, 0, 605}, Case{0, 30, 352, 288, 0, 605}, Case{1, 99, 1920, 1080, 0, 605},
                          Case{65, 50, 640, 480, 4, 611}, Case{1, 1, 8, 8, 0, 605}}) {
        uint8_t luma[64];
        uint8_t chroma[64];
        vms_common::network::makeJpegTables(c.q, luma, chroma);
        Bytes got(700);
        got.resize(static_cast<std::size_t>(
            vms_common::network::makeJpegHeader(got.data(), c.type, c.width, c.height, luma, chroma, c.dri)));
        // MakeHeaders tells 4:2:2 from type 0 only; type 65 is 4:2:0 like type 1.
        const Bytes expected =
            jpegReference(c.type == 65 ? 1 : c.type, c.width, c.height, c.q, static_cast<unsigned short>(c.dri));
        EXPECT_EQ(got.size(), c.length) << "Q " << c.q;
        EXPECT_EQ(got, expected) << "Q " << c.q << " type " << c.type;
    }
}

TEST(RtpJpegHeader, TablesAboveQ99FollowTheFactorRule)
{
    // Q 100 to 127 use the factor 2 (RFC MakeTables clamps Q to 99, which is the same factor).
    uint8_t luma[64];
    uint8_t chroma[64];
    vms_common::network::makeJpegTables(110, luma, chroma);
    unsigned char lqt[64];
    unsigned char cqt[64];
    rfc2435::MakeTables(99, lqt, cqt);
    EXPECT_EQ(std::memcmp(luma, lqt, 64), 0);
    EXPECT_EQ(std::memcmp(chroma, cqt, 64), 0);
    // At the other end, Q 0 has to give the same table as Q 1.
    vms_common::network::makeJpegTables(0, luma, chroma);
    rfc2435::MakeTables(1, lqt, cqt);
    EXPECT_EQ(std::memcmp(luma, lqt, 64), 0);
}

TEST_F(RtpJpeg_parser, PictureInThreePacketsGetsHeadersAndEoi)
{
    // The offsets 0, 2 and 3 follow from the data sent before: two bytes, then one. They count
    // scan data only, not the payload headers.
    send(jpegJoin(jpegMainHeader(0, 1, 75, 80, 60), {0x11, 0x22}));
    send(jpegJoin(jpegMainHeader(2, 1, 75, 80, 60), {0x33}));
    send(jpegJoin(jpegMainHeader(3, 1, 75, 80, 60), {0x44, 0x55}), true);
    ASSERT_EQ(types, (std::vector<TRtpDataType>{1}));
    // 80 and 60 units become 640 x 480. The scan data ends without an end-of-image marker, so the
    // parser has to add FF D9.
    const Bytes expected = jpegJoin(jpegReference(1, 640, 480, 75, 0), {0x11, 0x22, 0x33, 0x44, 0x55, 0xFF, 0xD9});
    EXPECT_EQ(images[0], expected);
}

TEST_F(RtpJpeg_parser, RestartHeaderAndTablesFromThePacket)
{
    // Type 65 is type 1 with a restart header behind the main header, and Q 255 says that the
    // quantization tables travel in the packet itself.
    Bytes first = jpegMainHeader(0, 65, 255, 40, 30);
    first.insert(first.end(), {0x00, 0x04, 0xFF, 0xFF});  // restart interval 4, F, L, count
    first.insert(first.end(), {0x00, 0x00, 0x00, 0x80});  // MBZ, precision, length 128
    Bytes luma(64);
    Bytes chroma(64);
    // Luma runs from 1 to 64 and chroma from 200 down to 137, so no value occurs twice and a
    // swapped or reordered table would show up.
    for (int i = 0; i < 64; ++i) {
        luma[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i + 1);
        chroma[static_cast<std::size_t>(i)] = static_cast<uint8_t>(200 - i);
    }
    first = jpegJoin(jpegJoin(jpegJoin(first, luma), chroma), {0xAB});
    // 8 bytes of main header, 4 of restart header, 4 of table header and 128 of tables come before
    // the single data byte.
    ASSERT_EQ(first.size(), 145u);  // the data starts 144 bytes in
    Bytes second = jpegMainHeader(1, 65, 255, 40, 30);
    // The restart header is repeated in this packet, but the tables are not: they come only with
    // offset 0.
    second.insert(second.end(), {0x00, 0x04, 0xFF, 0xFF, 0xCD, 0xFF, 0xD9});
    send(first);
    send(second, true);
    ASSERT_EQ(images.size(), 1u);
    Bytes expected(700);
    expected.resize(
        static_cast<std::size_t>(rfc2435::MakeHeaders(expected.data(), 1, 320, 240, luma.data(), chroma.data(), 4)));
    ASSERT_EQ(expected.size(), 611u);
    expected = jpegJoin(expected, {0xAB, 0xCD, 0xFF, 0xD9});  // EOI already there: not added again
    EXPECT_EQ(images[0], expected);
}

TEST_F(RtpJpeg_parser, WidthFixUps)
{
    struct Case {
        int widthByte;
        int heightByte;
        int width;
        int height;
    };
    // The width byte cannot hold widths above 2040: 2592 / 8 = 324 arrives as 324 - 256 = 68, and
    // 2304 / 8 = 288 as 32. The missing 2048 pixels are put back only for known pairs with the
    // height, so 68 with height 241 stays at 544.
    for (const Case& c :
         {Case{68, 240, 2592, 1920}, Case{32, 192, 2304, 1536}, Case{68, 243, 2592, 1944}, Case{68, 241, 544, 1928}}) {
        images.clear();
        send(jpegJoin(jpegMainHeader(0, 0, 50, c.widthByte, c.heightByte), {0x01}), true);
        ASSERT_EQ(images.size(), 1u);
        // SOF0 sits behind SOI and the two DQT segments, at 140.
        const Bytes& image = images[0];
        // SOI takes 2 bytes and each DQT segment 69, which gives 140. From there the height is at
        // 5, the width at 7 and the first component's sampling at 11.
        EXPECT_EQ(image[141], 0xC0);
        EXPECT_EQ((image[145] << 8) | image[146], c.height);
        EXPECT_EQ((image[147] << 8) | image[148], c.width);
        EXPECT_EQ(image[151], 0x21) << "type 0 is 4:2:2";
    }
}

TEST_F(RtpJpeg_parser, PlainJpegPassesUnchanged)
{
    // The payload opens with the JPEG start marker FF D8 instead of a main header. The second
    // packet has no such sign, so the choice made on the first must hold until the marker.
    const Bytes part1{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10};
    const Bytes part2{0x12, 0x34, 0xFF, 0xD9};
    send(part1);
    send(part2, true);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0], jpegJoin(part1, part2));
    // The next picture is RTP/JPEG again.
    send(jpegJoin(jpegMainHeader(0, 1, 75, 80, 60), {0x11}), true);
    // The plain mode must not outlast its picture: here headers (605), one data byte and the end
    // marker (2) are built again.
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[1].size(), 605u + 1 + 2);
}

TEST_F(RtpJpeg_parser, LostFirstPacketAndBrokenPictures)
{
    // The first packet is lost: nothing is assembled, nothing delivered.
    send(jpegJoin(jpegMainHeader(1000, 1, 75, 80, 60), {0x11}));
    // The sequence numbers show no gap here; only the fragment offset, which never was 0, tells
    // that the beginning is missing.
    send(jpegJoin(jpegMainHeader(1001, 1, 75, 80, 60), {0x22}), true);
    EXPECT_TRUE(images.empty());
    // A picture broken by the reorder queue's give-up: dropped with a log line.
    send(jpegJoin(jpegMainHeader(0, 1, 75, 80, 60), {0x11}));
    ++sequence;  // lost
    for (int i = 0; i < 99; ++i) {
        send(jpegJoin(jpegMainHeader(static_cast<uint32_t>(10 + i), 1, 75, 80, 60), {0x22}));
    }
    // The start has number 302 and 303 is lost, so this packet, 403, is the 100th to wait and
    // makes the queue give up the gap. The log line names it, as it carries the marker that ends
    // the broken picture.
    send(jpegJoin(jpegMainHeader(200, 1, 75, 80, 60), {0x33}), true);
    EXPECT_TRUE(images.empty());
    EXPECT_TRUE(log->contains("debug", "Frame drop [" + std::to_string(sequence - 1) + "]"));
    // Too short for its headers: ignored.
    send({0x00, 0x00, 0x00}, true);
    // Q 255 promises tables in the packet, but the payload ends right after the 8-byte main
    // header.
    send(jpegMainHeader(0, 1, 255, 80, 60), true);
    EXPECT_TRUE(images.empty());
}
