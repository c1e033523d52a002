/*
 * Feeds hand-built H.264 RTP packets to RtpParser and checks the types and bytes that reach its
 * callback. The fixture numbers the packets in sequence and records deliveries in three parallel
 * vectors, which the tests compare with bytes they build themselves. Parameter sets and SEI units
 * come out as soon as they arrive, while slices are held until a packet with the marker ends the
 * picture. The last test needs no parser: it checks the helpers that find and split units by their
 * start codes in one buffer.
 */
#include "common/base/streams/memory_stream.h"
#include "common/media/rtp/h264_units.h"
#include "common/media/rtp/rtp_parser.h"
#include "tests/common/recording_log_sink.h"
#include "tests/media/rtp_packet_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using vexor::test::RtpPacketBuilder;
using vms_common::network::RtpHeader;
using vms_common::network::RtpParser;
using vms_common::network::TRtpDataType;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes h264WithStartCode(const Bytes& nal)
{
    Bytes out{0, 0, 0, 1};
    out.insert(out.end(), nal.begin(), nal.end());
    return out;
}

class RtpH264_parser : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The logger is one shared instance, so TearDown has to take this sink out again or it
        // would go on recording in later tests.
        vms_common::logger::Logger::instance().addSink(log);
        parser.streamType = 5;
        parser.dataCallback = [this](TRtpDataType type, const uint8_t* data, int length, const RtpHeader& header) {
            types.push_back(type);
            // Copies the bytes, so earlier deliveries can still be compared after more packets
            // have been parsed.
            datas.emplace_back(data, data + length);
            headers.push_back(header);
        };
    }
    void TearDown() override { vms_common::logger::Logger::instance().removeSink(log); }

    // The timestamp stays the same from call to call, so in these tests the marker is what
    // separates pictures. A test makes a gap by raising sequence itself between two calls.
    void send(const Bytes& payload, bool marker = false)
    {
        const Bytes packet =
            RtpPacketBuilder().sequence(sequence++).timestamp(timestamp).marker(marker).payload(payload).build();
        parser.ParseRtpPacket(packet.data(), static_cast<int>(packet.size()));
    }

    int64_t now = 0;
    RtpParser parser{[this] { return now; }};
    uint16_t sequence = 1000;
    uint32_t timestamp = 90000;
    std::vector<TRtpDataType> types;
    std::vector<Bytes> datas;
    std::vector<RtpHeader> headers;
    std::shared_ptr<vexor::test::RecordingLogSink> log = std::make_shared<vexor::test::RecordingLogSink>();
};

}  // namespace

TEST_F(RtpH264_parser, SingleUnitsAndParameterSets)
{
    const Bytes sps{0x67, 0x42, 0xC0, 0x1E};
    const Bytes pps{0x68, 0xCE, 0x3C, 0x80};
    const Bytes sei{0x06, 0x05, 0x01, 0xFF};
    const Bytes slice1{0x65, 0x88, 0x84, 0x00};
    const Bytes slice2{0x65, 0x00, 0x22};
    send(sps);
    send(pps);
    send(sei);
    send({0x09, 0xF0});  // access unit delimiter: ignored
    send(slice1);
    send(slice2, true);
    ASSERT_EQ(types, (std::vector<TRtpDataType>{11, 12, 13, 9}));
    EXPECT_EQ(datas[0], h264WithStartCode(sps));
    EXPECT_EQ(datas[1], h264WithStartCode(pps));
    EXPECT_EQ(datas[2], h264WithStartCode(sei));
    Bytes picture = h264WithStartCode(slice1);
    const Bytes second = h264WithStartCode(slice2);
    picture.insert(picture.end(), second.begin(), second.end());
    EXPECT_EQ(datas[3], picture);
    // The packets run from 1000 to 1005, and the picture carries the header of its second slice's
    // packet, not 1004 of its first.
    EXPECT_EQ(headers[3].sequenceNumber, 1005);

    send({0x41, 0x9A, 0x00}, true);  // non-IDR slice
    EXPECT_EQ(types.back(), 10);
}

TEST_F(RtpH264_parser, PpsWithIdOneOrTwoJoinsThePpsBefore)
{
    const Bytes pps0{0x68, 0xCE, 0x3C, 0x80};  // id 0: first bit 1
    const Bytes pps1{0x68, 0x5E, 0x3C, 0x80};  // id 1: bits 010
    const Bytes pps3{0x68, 0x22, 0x3C, 0x80};  // id 3: bits 00100
    send(pps0);
    send(pps1);
    ASSERT_EQ(datas.size(), 2u);
    Bytes both = h264WithStartCode(pps0);
    const Bytes second = h264WithStartCode(pps1);
    both.insert(both.end(), second.begin(), second.end());
    // The PPS with id 0 has already gone out alone; the one with id 1 is delivered behind a copy
    // of it, so the newest delivery holds both.
    EXPECT_EQ(datas[1], both);
    send(pps3);
    EXPECT_EQ(datas[2], h264WithStartCode(pps3));
}

TEST_F(RtpH264_parser, StapACountComesFromNri)
{
    const Bytes sps{0x67, 0x42, 0xC0, 0x1E};
    const Bytes pps{0x68, 0xCE, 0x3C, 0x80};
    // Builds an aggregation payload: the indicator byte, then each unit behind its 16-bit size.
    // The indicator's bits 5 and 6 are the NRI: 0x78 has 3, 0x38 has 1 and 0x18 has 0, all with
    // type 24.
    auto stap = [](uint8_t indicator, const std::vector<Bytes>& units) {
        Bytes out{indicator};
        for (const Bytes& unit : units) {
            RtpPacketBuilder::put16(out, static_cast<uint16_t>(unit.size()));
            out.insert(out.end(), unit.begin(), unit.end());
        }
        return out;
    };
    // With this unit in the middle, 128 bytes follow the SPS, so parsing goes on past the NRI
    // count; after it only the 6 bytes of the PPS entry are left, so the PPS is not delivered.
    Bytes longSei{0x06};
    longSei.resize(120, 0x55);
    struct Case {
        const char* name;
        Bytes payload;
        std::vector<TRtpDataType> delivered;
    };
    const std::vector<Case> cases = {
        {"NRI 3 handles three", stap(0x78, {sps, pps, Bytes{0x06, 1, 2, 3}}), {11, 12, 13}},
        {"NRI 1 stops after one when little follows", stap(0x38, {sps, pps}), {11}},
        {"NRI 1 goes on while over 100 bytes follow", stap(0x38, {sps, longSei, pps}), {11, 13}},
        {"NRI 0 handles every unit", stap(0x18, {sps, pps, Bytes{0x06, 1, 2, 3}}), {11, 12, 13}},
        {"four bytes or less", Bytes{0x78, 0x00, 0x01, 0x67}, {}},
        {"size past the payload uses what remains", stap(0x78, {sps}), {11, 11}},
    };
    for (const Case& c : cases) {
        types.clear();
        datas.clear();
        Bytes payload = c.payload;
        if (std::string(c.name) == "size past the payload uses what remains") {
            // A second unit claiming 200 bytes with 4 present.
            RtpPacketBuilder::put16(payload, 200);
            payload.insert(payload.end(), {0x67, 0x01, 0x02, 0x03});
        }
        send(payload);
        EXPECT_EQ(types, c.delivered) << c.name;
    }
    // The vectors are cleared at the start of a case, so datas still holds the last one's units:
    // the oversized case must stay last in the list.
    ASSERT_FALSE(datas.empty());
    EXPECT_EQ(datas.back(), h264WithStartCode({0x67, 0x01, 0x02, 0x03}));
}

TEST_F(RtpH264_parser, FuAPictureTypeFromNalTypeOrSliceType)
{
    struct Case {
        const char* name;
        uint8_t fuHeaderType;
        uint8_t firstDataByte;
        TRtpDataType expected;
    };
    // The slice header starts with two exp-Golomb codes, first_mb and slice_type. In the last case
    // the second code runs over the byte border: 0x42 is 010 00010 and the next byte, 0x20, adds
    // 00, giving 0001000, which is 7.
    const std::vector<Case> cases = {
        {"IDR", 5, 0x88, 9},
        {"slice_type 7 (first_mb 0)", 1, 0x88, 9},  // 1 0001000
        {"slice_type 5", 1, 0x98, 10},  // 1 00110
        {"slice_type 0", 1, 0xC0, 10},  // 1 1
        {"slice_type 7 after first_mb 1", 1, 0x42, 9},  // 010 0001000
    };
    for (const Case& c : cases) {
        types.clear();
        datas.clear();
        // In the FU header 0x80 marks the start fragment and 0x40 the end fragment; the low five
        // bits carry the unit type.
        const Bytes start{0x7C, static_cast<uint8_t>(0x80 | c.fuHeaderType), c.firstDataByte, 0x20};
        const Bytes middle{0x7C, c.fuHeaderType, 0xAA, 0xBB};
        const Bytes end{0x7C, static_cast<uint8_t>(0x40 | c.fuHeaderType), 0xCC};
        send(start);
        send(middle);
        send(end, true);
        ASSERT_EQ(types.size(), 1u) << c.name;
        EXPECT_EQ(types[0], c.expected) << c.name;
        // The NAL header is rebuilt from the indicator's F and NRI and the FU type.
        EXPECT_EQ(datas[0], h264WithStartCode(
                                {static_cast<uint8_t>(0x60 | c.fuHeaderType), c.firstDataByte, 0x20, 0xAA, 0xBB, 0xCC}))
            << c.name;
        // Three packets went out and sequence already points past them, so minus 3 is the start
        // fragment. The headers of earlier cases are not cleared, hence back().
        EXPECT_EQ(headers.back().sequenceNumber, sequence - 3) << "header of the packet that began the slice";
    }
}

TEST_F(RtpH264_parser, SliceHeaderWithOverlongCodeIsNotKey)
{
    // 40 zero bits: no valid exp-Golomb code; the picture is an ordinary one.
    send({0x7C, 0x81, 0, 0, 0, 0, 0, 0x80});
    send({0x7C, 0x41, 0x11}, true);
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types[0], 10);
}

TEST_F(RtpH264_parser, BrokenPictureIsDroppedAndTheNextOneDelivered)
{
    // FU-A start 1000, 1001 lost, 1002..1101 arrive (100 waiting): the picture 1000-1002 is broken.
    send({0x7C, 0x85, 0x88});
    ++sequence;
    send({0x7C, 0x45, 0x99}, true);
    for (int i = 0; i < 98; ++i) {
        send({0x7C, 0x05, 0x77});  // middles of a picture whose start is gone
    }
    // Only 99 packets wait behind the gap here (1002 to 1100), so it has not been given up yet and
    // nothing counts as broken.
    EXPECT_FALSE(parser.frameBroken());
    send({0x7C, 0x45, 0x66}, true);  // the 100th waiting packet
    // Neither the broken picture nor the fragments behind it without their start are delivered.
    EXPECT_TRUE(types.empty());
    // The call that gave up the gap also worked through the waiting packets up to the marker on
    // 1101, so the flag is already down again.
    EXPECT_FALSE(parser.frameBroken());
    EXPECT_EQ(parser.takeLostPackets(), 1);
    send({0x65, 0x88, 0x11}, true);
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(datas[0], h264WithStartCode({0x65, 0x88, 0x11}));
}

TEST_F(RtpH264_parser, UnitWithoutEndIsCappedAndDroppedOnce)
{
    Bytes fragment{0x7C, 0x05};
    fragment.resize(60000, 0x33);
    send({0x7C, 0x85, 0x88});
    // Two of the 60000 bytes are FU headers, so a fragment adds 59998. With the limit of 16777216
    // this gives 279 + 1 = 280 fragments, or 16799440 bytes, just past it.
    const int fragments = RtpParser::kMaxUnitBytes / 59998 + 1;
    for (int i = 0; i < fragments; ++i) {
        send(fragment);
    }
    send({0x7C, 0x45, 0x01}, true);
    EXPECT_TRUE(types.empty());
    EXPECT_TRUE(log->contains("debug", "grew past 16777216 bytes"));
    // The stream carries on with the next picture.
    send({0x65, 0x88, 0x22}, true);
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(datas[0].size(), 7u);
}

TEST(H264Units, SplittingParameterSetsOffAKeyFrame)
{
    // The start codes sit at 0 (four bytes), 6 (three bytes) and 11 (four bytes); the offsets
    // expected below are these positions.
    const Bytes frame{0, 0, 0, 1, 0x67, 0x42, 0, 0, 1, 0x68, 0xCE, 0, 0, 0, 1, 0x65, 0x88};
    const int length = static_cast<int>(frame.size());
    TRyxMemoryStream sps;
    TRyxMemoryStream pps;
    EXPECT_EQ(vms_common::h264::extractParameterSets(sps, pps, frame.data(), length, 0), 11);
    // The length is passed because the literal starts with zero bytes, at which a plain C string
    // would end. Start codes are kept as found, three or four bytes long.
    EXPECT_EQ(std::string(sps.memory(), sps.size()), std::string("\0\0\0\1\x67\x42", 6));
    EXPECT_EQ(std::string(pps.memory(), pps.size()), std::string("\0\0\1\x68\xCE", 5));
    // Fewer than three units from the offset: the offset comes back, both streams empty.
    EXPECT_EQ(vms_common::h264::extractParameterSets(sps, pps, frame.data(), length, 6), 6);
    EXPECT_EQ(sps.size(), 0u);
    EXPECT_EQ(pps.size(), 0u);

    EXPECT_EQ(vms_common::h264::skipFirstUnit(frame.data(), length), 6);
    // The first 6 bytes hold the SPS alone. With no second start code to skip to, the result is 0.
    EXPECT_EQ(vms_common::h264::skipFirstUnit(frame.data(), 6), 0);
    EXPECT_EQ(vms_common::h264::skipUnit(frame.data(), length, 6), 11);
    // From the last unit there is nothing further to skip to, so the offset comes back unchanged.
    EXPECT_EQ(vms_common::h264::skipUnit(frame.data(), length, 11), 11);

    // The 11 bytes end before the slice: this helper gets the two parameter sets alone, which
    // extractParameterSets would refuse as fewer than three units.
    vms_common::h264::splitParameterSets(sps, pps, frame.data(), 11);
    EXPECT_EQ(sps.size(), 6u);
    EXPECT_EQ(std::string(pps.memory(), pps.size()), std::string("\0\0\1\x68\xCE", 5));
}
