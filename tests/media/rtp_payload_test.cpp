/*
 * Checks how RtpParser turns the payloads of different stream types into units: H.265, MPEG-4,
 * H.263, MPEG transport stream, AAC, AMR and other audio. The helpers build the bytes, send()
 * wraps them in a packet with the next sequence number, and the callback stores what is delivered.
 * A test calls use() first to choose the stream type, and again whenever it needs a fresh parser
 * state. Video slices are collected until a marker, or in a transport stream until the next PES
 * start, so a send without either is expected to deliver nothing yet.
 */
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

// Builds the expected form of a delivered NAL unit: the four-byte start code stands where the RTP
// framing was.
Bytes payloadStartCode(const Bytes& nal)
{
    Bytes out{0, 0, 0, 1};
    out.insert(out.end(), nal.begin(), nal.end());
    return out;
}

Bytes payloadConcat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// The three vectors grow together in the callback, so index i in types, datas and markers belongs
// to the same unit.
class RtpPayload_parser : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registered with the process-wide logger and therefore removed again in TearDown.
        vms_common::logger::Logger::instance().addSink(log);
        parser.dataCallback = [this](TRtpDataType type, const uint8_t* data, int length, const RtpHeader& header) {
            types.push_back(type);
            datas.emplace_back(data, data + length);
            markers.push_back(header.marker);
        };
    }
    void TearDown() override { vms_common::logger::Logger::instance().removeSink(log); }

    // The reset lets the next packet fix a new payload type and start at any sequence number, so
    // the running counter needs no restart. parser.fmtp is left as it was, which the AAC test
    // relies on.
    void use(int streamType, int clockRate = 90000)
    {
        parser.reset();
        parser.streamType = streamType;
        parser.clockRate = clockRate;
        types.clear();
        datas.clear();
        markers.clear();
    }
    // Consecutive numbers keep reordering and loss out of these tests. The payload type must stay
    // the same between two calls of use(), since the first packet fixes it.
    void send(const Bytes& payload, bool marker = false, int payloadType = 96)
    {
        const Bytes packet =
            RtpPacketBuilder().sequence(sequence++).payloadType(payloadType).marker(marker).payload(payload).build();
        parser.ParseRtpPacket(packet.data(), static_cast<int>(packet.size()));
    }

    // The clock stands at 0, so nothing here depends on time passing.
    RtpParser parser{[] { return int64_t{0}; }};
    uint16_t sequence = 7000;
    std::vector<TRtpDataType> types;
    std::vector<Bytes> datas;
    std::vector<bool> markers;
    std::shared_ptr<vexor::test::RecordingLogSink> log = std::make_shared<vexor::test::RecordingLogSink>();
};

// ---- H.265: NAL header is two bytes, type in bits 1-6 of the first, temporal id + 1 in the second.

Bytes hevcNal(int type, Bytes body)
{
    // Type 19 becomes 0x26, 0x01: layer 0, and a temporal id plus one of 1, the lowest legal
    // value.
    Bytes out{static_cast<uint8_t>(type << 1), 0x01};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace

TEST_F(RtpPayload_parser, H265ParameterSetsAndPictures)
{
    use(6);
    const Bytes vps = hevcNal(32, {0x0C, 0x01});
    const Bytes sps = hevcNal(33, {0x01, 0x01});
    const Bytes pps = hevcNal(34, {0xC1, 0x73});
    const Bytes sei = hevcNal(39, {0x01, 0x05});
    const Bytes idr = hevcNal(19, {0xAF, 0x08});
    send(vps);
    send(sps);
    send(pps);
    send(sei);
    send(idr, true);
    // Parameter sets and the SEI come out at once with their own types, although only the last
    // packet has the marker; the IDR comes out with it as 14.
    ASSERT_EQ(types, (std::vector<TRtpDataType>{16, 17, 18, 19, 14}));
    EXPECT_EQ(datas[0], payloadStartCode(vps));
    EXPECT_EQ(datas[4], payloadStartCode(idr));

    // An aggregation packet: parameter sets at once, the slice into the picture; a suffix SEI last
    // makes the picture type 15.
    use(6);
    // 48 is the aggregation packet type. After its two header bytes each unit follows a 16-bit
    // size, so the 4-byte VPS is preceded by 0x00, 0x04.
    Bytes aggregate = hevcNal(48, {});
    for (const Bytes& unit : {vps, idr, hevcNal(40, {0x01})}) {
        RtpPacketBuilder::put16(aggregate, static_cast<uint16_t>(unit.size()));
        aggregate.insert(aggregate.end(), unit.begin(), unit.end());
    }
    RtpPacketBuilder::put16(aggregate, 50);  // past the payload: ends the packet
    aggregate.push_back(0x00);
    send(aggregate, true);
    ASSERT_EQ(types, (std::vector<TRtpDataType>{16, 15}));
    EXPECT_EQ(datas[1], payloadConcat({payloadStartCode(idr), payloadStartCode(hevcNal(40, {0x01}))}));
}

TEST_F(RtpPayload_parser, H265FragmentationUnits)
{
    use(6);
    // FU of an IDR (type 19): payload header type 49, FU header S/E + type.
    send({49 << 1, 0x01, 0x80 | 19, 0xAF, 0x01});
    send({49 << 1, 0x01, 19, 0x02});
    send({49 << 1, 0x01, 0xC0 | 19, 0xEE, 0xEE}, false);  // S and E together: logged, not used
    // End bit and marker: the fragments collected so far are joined and delivered.
    send({49 << 1, 0x01, 0x40 | 19, 0x03}, true);
    ASSERT_EQ(types, (std::vector<TRtpDataType>{14}));
    // The unit header is rebuilt with type 19 from the FU header in place of 49. The two 0xEE
    // bytes of the rejected fragment are absent, and the fragments around it still join.
    EXPECT_EQ(datas[0], payloadStartCode({19 << 1, 0x01, 0xAF, 0x01, 0x02, 0x03}));
    EXPECT_TRUE(log->contains("error", "Illegal combination of S and E bit in RTP/HEVC packet"));

    // S and E on the marker packet still deliver what was collected.
    send({49 << 1, 0x01, 0x80 | 1, 0x11});
    send({49 << 1, 0x01, 0xC0 | 1, 0x22}, true);
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[1], 15);
    // Only the 0x11 of the start fragment is there; the 0x22 of the rejected one is not.
    EXPECT_EQ(datas[1], payloadStartCode({1 << 1, 0x01, 0x11}));
}

// Every intra random access point is a key picture (14), sent whole or in fragments: an open-GOP camera
// follows its first IDR with CRA pictures only. The types around the range are not.
TEST_F(RtpPayload_parser, H265RandomAccessPointsAreKeyPictures)
{
    // 16 to 21 give 14; 15 and 22 are the neighbours on either side and give 15.
    const std::vector<std::pair<int, TRtpDataType>> cases = {
        {1, 15},  {9, 15},  {15, 15}, {16, 14}, {17, 14}, {18, 14},
        {19, 14}, {20, 14}, {21, 14}, {22, 15}, {23, 15}, {31, 15},
    };
    for (const auto& [nalType, expected] : cases) {
        use(6);
        send(hevcNal(nalType, {0xAF, 0x08}), true);
        // The same unit in two fragments: for type 21 the FU headers are 0x95 (start) and 0x55
        // (end). The result must equal the single unit byte for byte.
        send({49 << 1, 0x01, static_cast<uint8_t>(0x80 | nalType), 0xAF});
        send({49 << 1, 0x01, static_cast<uint8_t>(0x40 | nalType), 0x08}, true);
        ASSERT_EQ(types.size(), 2u) << nalType;
        EXPECT_EQ(types[0], expected) << "single unit of type " << nalType;
        EXPECT_EQ(types[1], expected) << "fragmented unit of type " << nalType;
        EXPECT_EQ(datas[1], payloadStartCode(hevcNal(nalType, {0xAF, 0x08}))) << nalType;
    }
}

TEST_F(RtpPayload_parser, H265MalformedPacketsAreLoggedAndSkipped)
{
    struct Case {
        Bytes payload;
        const char* message;
    };
    // The layer id spans both header bytes: the low bit of 0x03 makes it 32, and 0x09 >> 3 makes
    // it 1. The low three bits of the second byte are the temporal id plus one, so 0x00 there is
    // illegal.
    const std::vector<Case> cases = {
        {{0x02, 0x01}, "Too short RTP/HEVC packet, got 2 bytes"},
        {{0x03, 0x01, 0x00}, "Multi-layer HEVC coding"},
        {{0x02, 0x09, 0x00}, "Multi-layer HEVC coding"},
        {{0x02, 0x00, 0x00}, "Illegal temporal ID in RTP/HEVC packet"},
        {{51 << 1, 0x01, 0x00}, "Unsupported (HEVC) NAL type (51)"},
    };
    use(6);
    // Sent without a marker, this slice stays in assembly while the bad packets pass.
    send(hevcNal(1, {0x55}));
    for (const Case& c : cases) {
        // The marker is set on purpose: a bad packet must neither deliver the waiting slice nor
        // throw it away.
        send(c.payload, true);
        EXPECT_TRUE(log->contains("error", c.message)) << c.message;
        EXPECT_TRUE(types.empty()) << c.message;
    }
    // None of them was a marker step: the slice is still there.
    send(hevcNal(1, {0x66}), true);
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(datas[0], payloadConcat({payloadStartCode(hevcNal(1, {0x55})), payloadStartCode(hevcNal(1, {0x66}))}));
}

TEST_F(RtpPayload_parser, Mpeg4ConfigurationIsDeliveredAgainWithTheNextPicture)
{
    use(3);
    // 0xB0 after the 00 00 01 prefix starts a visual object sequence, the configuration; 0xB6
    // below starts a VOP, a coded picture.
    Bytes config{0x00, 0x00, 0x01, 0xB0, 0x01};
    config.resize(30, 0x11);
    send(config, true);
    Bytes vop{0x00, 0x00, 0x01, 0xB6, 0x10};
    vop.resize(40, 0x22);
    send(vop, true);
    // The 30 configuration bytes are delivered and also kept, so the next unit is 30 + 40 = 70
    // bytes. It still begins with the configuration and has type 5 again, not 6.
    ASSERT_EQ(types, (std::vector<TRtpDataType>{5, 5}));
    EXPECT_EQ(datas[0], config);
    EXPECT_EQ(datas[1], payloadConcat({config, vop}));
    // 70 bytes: emptied, so the next VOP stands alone.
    send(vop, true);
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[2], 6);
    EXPECT_EQ(datas[2], vop);
    // Neither a configuration nor a VOP: dropped.
    send({0x00, 0x00, 0x01, 0xB2, 0x00, 0x00}, true);
    EXPECT_EQ(types.size(), 3u);
}

TEST_F(RtpPayload_parser, H263PictureTypeAndStartCode)
{
    use(4);
    // P bit: the picture start code's two zero bytes come back; PTYPE's bit 0x02 of byte 5 gives inter.
    send({0x04, 0x00, 0x80, 0x02, 0x0A}, false);
    // No P bit here, so the two payload header bytes are dropped without adding zeros, and 0x12,
    // 0x34 continue the picture.
    send({0x00, 0x00, 0x12, 0x34}, true);
    // 0x08 has bit 0x02 clear where 0x0A had it set, so this picture is intra (7) and the one
    // before inter (8).
    send({0x04, 0x00, 0x80, 0x02, 0x08, 0x99}, true);
    ASSERT_EQ(types, (std::vector<TRtpDataType>{8, 7}));
    EXPECT_EQ(datas[0], (Bytes{0x00, 0x00, 0x80, 0x02, 0x0A, 0x12, 0x34}));
    // Payload type 34 takes the H.263 path whatever the stream type.
    use(22);
    send({0x04, 0x00, 0x80, 0x02, 0x08}, true, 34);
    EXPECT_EQ(types, (std::vector<TRtpDataType>{7}));
}

namespace {

// Transport packets of 188 bytes, padded with 0xFF.
Bytes tsPacket(int pid, bool unitStart, const Bytes& body)
{
    // Sync byte, unit start flag with the upper five PID bits, lower eight PID bits, and 0x10 for
    // payload without an adaptation field. PID 0x100 with a unit start gives 47 41 00 10.
    Bytes out{0x47, static_cast<uint8_t>((unitStart ? 0x40 : 0) | ((pid >> 8) & 0x1F)), static_cast<uint8_t>(pid),
              0x10};
    out.insert(out.end(), body.begin(), body.end());
    // Leaves 184 bytes for the body: a shorter one is padded and a longer one would be cut.
    out.resize(188, 0xFF);
    return out;
}

Bytes tsPat(int pmtPid)
{
    // pointer, table 0, section length 13, ts id, version, section numbers, program 1 -> pmtPid, CRC.
    return tsPacket(0, true,
                    {0x00, 0x00, 0xB0, 13, 0x00, 0x01, 0xC1, 0x00, 0x00, 0x00, 0x01,
                     static_cast<uint8_t>(0xE0 | (pmtPid >> 8)), static_cast<uint8_t>(pmtPid), 0, 0, 0, 0});
}

// The section length 18 counts what follows it: 9 bytes up to the program info length, 5 for the
// one stream and 4 for the CRC. The CRC bytes are zero here as in the PAT, so the streams are
// learned only by a parser that does not check them.
Bytes tsPmt(int pmtPid, int streamKind, int videoPid)
{
    return tsPacket(pmtPid, true,
                    {0x00,
                     0x02,
                     0xB0,
                     18,
                     0x00,
                     0x01,
                     0xC1,
                     0x00,
                     0x00,
                     0xE1,
                     0x00,
                     0xF0,
                     0x00,
                     static_cast<uint8_t>(streamKind),
                     static_cast<uint8_t>(0xE0 | (videoPid >> 8)),
                     static_cast<uint8_t>(videoPid),
                     0xF0,
                     0x00,
                     0,
                     0,
                     0,
                     0});
}

Bytes tsPesStart(int pid, const Bytes& data)
{
    // A 14-byte PES header for video stream 0xE0: length 0 leaves the end open, 0x80 announces a
    // PTS, and 0x05 counts its five bytes.
    Bytes body{0x00, 0x00, 0x01, 0xE0, 0x00, 0x00, 0x80, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01};
    body.insert(body.end(), data.begin(), data.end());
    return tsPacket(pid, true, body);
}

}  // namespace

TEST_F(RtpPayload_parser, TransportStreamWithH264)
{
    use(2);
    const Bytes sps{0x00, 0x00, 0x00, 0x01, 0x67, 0x42, 0xC0, 0x1E};
    const Bytes pps{0x00, 0x00, 0x00, 0x01, 0x68, 0xCE, 0x3C, 0x80};
    const Bytes idr{0x00, 0x00, 0x00, 0x01, 0x65, 0x88, 0x84};
    // Two transport packets in one RTP payload. The PAT names the PMT's PID, and the PMT names PID
    // 0x100 as H.264 (0x1B), so both have to come before the video.
    send(payloadConcat({tsPat(0x1000), tsPmt(0x1000, 0x1B, 0x100)}), false, 33);
    send(tsPesStart(0x100, payloadConcat({sps, pps, idr})), false, 33);
    const Bytes continuation = tsPacket(0x100, false, {0xAB, 0xCD});
    send(continuation, false, 33);
    // The PES length is 0, so the end of the picture is not known until another unit starts.
    EXPECT_TRUE(types.empty());
    // The next PES start completes the picture.
    send(tsPesStart(0x100, {0x00, 0x00, 0x00, 0x01, 0x41, 0x9A}), false, 33);
    ASSERT_EQ(types, (std::vector<TRtpDataType>{11, 12, 9}));
    EXPECT_EQ(datas[0], sps);
    EXPECT_EQ(datas[1], pps);
    // The picture runs to the end of the assembled data: the rest of its packet and the continuation.
    const std::size_t firstPayload = 188 - 4 - 14;
    // 170 bytes of the first packet less 8 for each parameter set leave 154; with the 184 of the
    // continuation that makes 338.
    EXPECT_EQ(datas[2].size(), firstPayload - sps.size() - pps.size() + 184);
    EXPECT_EQ(Bytes(datas[2].begin(), datas[2].begin() + 7), idr);
    EXPECT_EQ(Bytes(datas[2].end() - 184, datas[2].end() - 182), (Bytes{0xAB, 0xCD}));
}

TEST_F(RtpPayload_parser, TransportStreamMpeg2VideoAndUnknownPes)
{
    use(2);
    send(payloadConcat({tsPat(0x20), tsPmt(0x20, 0x02, 0x44)}), false, 33);
    // Picture start code, then temporal reference and coding type 2 (P) in bits 3-5 of the next byte.
    send(tsPesStart(0x44, {0x00, 0x00, 0x01, 0xB3, 0x00, 0x00, 0x01, 0x00, 0x00, 0x10}), false, 33);
    // This start completes the picture before it. Its own bytes hold no start code and are judged
    // only when the next start arrives, which logs them as unknown.
    send(tsPesStart(0x44, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}), false, 33);
    ASSERT_EQ(types, (std::vector<TRtpDataType>{3}));
    send(tsPesStart(0x44, {}), false, 33);
    EXPECT_EQ(types.size(), 1u);
    EXPECT_TRUE(log->contains("debug", "Unknown MPEG2 packet"));
}

TEST_F(RtpPayload_parser, TransportStreamReadsStayInsideThePacket)
{
    use(2);
    // A PAT claiming 1000 entries, an adaptation field longer than the packet, a PMT whose program info
    // runs past the packet: nothing is learned or delivered, and nothing is read beyond 188 bytes.
    Bytes pat = tsPacket(0, true, {0x00, 0x00, 0xB3, 0xE8});
    // 0x30 in byte 3 announces an adaptation field as well as a payload, and its length of 200 is
    // more than the packet has left, so this PAT cannot be reached.
    Bytes adaptation = tsPat(0x30);
    adaptation[3] = 0x30;
    adaptation[4] = 200;
    send(payloadConcat({pat, adaptation}), false, 33);
    // An intact PAT, so that PID 0x30 is known and the damaged PMT below is really parsed.
    send(payloadConcat({tsPat(0x30)}), false, 33);
    Bytes pmt = tsPmt(0x30, 0x1B, 0x55);
    // Body bytes 11 and 12 are the program info length; 0xFFF = 4095 puts the stream entry outside
    // the packet, so PID 0x55 is not learned.
    pmt[4 + 11] = 0x0F;
    pmt[4 + 12] = 0xFF;
    send(pmt, false, 33);
    send(tsPesStart(0x55, {0x00, 0x00, 0x00, 0x01, 0x65}), false, 33);
    // A second start would complete the picture if the PID had been learned.
    send(tsPesStart(0x55, {}), false, 33);
    EXPECT_TRUE(types.empty());
}

TEST_F(RtpPayload_parser, AudioDispatchTable)
{
    struct Case {
        const char* name;
        int streamType;
        int clockRate;
        int payloadType;
        int expected;  // -1: nothing
    };
    // Payload types 0, 8, 9 and 14 are the static RTP numbers for PCMU, PCMA, G.722 and MPEG
    // audio. They can select the format even under stream type 22, and type 0 wins over an A-law
    // stream type. A clock rate that does not fit gives no unit.
    const std::vector<Case> cases = {
        {"MPEG audio", 7, 90000, 14, 20},
        {"MPEG audio at another clock", 7, 44100, 14, -1},
        {"G.726-16", 10, 8000, 96, 23},
        {"G.726-40", 13, 8000, 96, 26},
        {"PCMU", 14, 8000, 0, 27},
        {"PCMU by payload type", 22, 8000, 0, 27},
        {"PCMU at a wrong clock rate", 14, 16000, 0, -1},
        {"PCMA", 15, 8000, 8, 28},
        {"A-law stream with payload type 0 is mu-law", 15, 8000, 0, 27},
        {"PCMA at a wrong clock rate", 22, 16000, 8, -1},
        {"L16", 16, 44100, 97, 29},
        {"L24", 23, 48000, 97, 41},
        {"G.722", 9, 8000, 9, 22},
        {"G.722 by payload type", 22, 8000, 9, 22},
        {"metadata", 19, 90000, 107, 39},
        {"pass-through", 20, 90000, 100, 40},
        {"unknown", 22, 90000, 96, -1},
        {"uncompressed video", 21, 90000, 96, -1},
    };
    for (const Case& c : cases) {
        use(c.streamType, c.clockRate);
        // Only the metadata case sets the marker; the other units are expected without one.
        send({0x11, 0x22, 0x33}, c.streamType == 19, c.payloadType);
        if (c.expected < 0) {
            EXPECT_TRUE(types.empty()) << c.name;
        } else {
            ASSERT_EQ(types.size(), 1u) << c.name;
            EXPECT_EQ(types[0], c.expected) << c.name;
            EXPECT_EQ(datas[0], (Bytes{0x11, 0x22, 0x33})) << c.name;
        }
    }
}

TEST_F(RtpPayload_parser, AacHbrUnits)
{
    use(8, 48000);
    parser.fmtp =
        kova::StringList(std::vector<std::string>{"streamtype=5", "mode=AAC-hbr;", "config=1210", "sizelength=13"});
    // 32 is the length of the access unit headers in bits, two of 16. Each holds a 13-bit size and
    // a 3-bit index: 100 becomes 0x03, 0x20 and 120 becomes 0x03, 0xC0.
    Bytes payload{0x00,       32,
                  (100 >> 5), static_cast<uint8_t>((100 & 0x1F) << 3),
                  (120 >> 5), static_cast<uint8_t>((120 & 0x1F) << 3)};
    Bytes first(100, 0xA1);
    Bytes second(120, 0xB2);
    payload.insert(payload.end(), first.begin(), first.end());
    payload.insert(payload.end(), second.begin(), second.end());
    send(payload, true);
    ASSERT_EQ(types, (std::vector<TRtpDataType>{21, 21}));
    // Each unit starts with the two bytes of config=1210, so 100 becomes 102 and 120 becomes 122.
    // The mode is recognised with its trailing semicolon.
    ASSERT_EQ(datas[0].size(), 102u);
    ASSERT_EQ(datas[1].size(), 122u);
    EXPECT_EQ(datas[0][0], 0x12);
    EXPECT_EQ(datas[0][1], 0x10);
    EXPECT_EQ(datas[1][0], 0x12);
    EXPECT_EQ(datas[1][121], 0xB2);

    // An AU past the payload ends the packet after the first one.
    use(8, 48000);
    // 119 bytes remain for a unit of 120.
    payload.resize(payload.size() - 1);
    send(payload, true);
    EXPECT_EQ(types.size(), 1u);

    // Another mode, or a config line too short for its digits.
    use(8, 48000);
    parser.fmtp = kova::StringList(std::vector<std::string>{"mode=AAC-lbr", "config=1210"});
    send(payload, true);
    EXPECT_TRUE(types.empty());
    use(8, 48000);
    parser.fmtp = kova::StringList(std::vector<std::string>{"mode=AAC-hbr", "config=15"});
    // 16 header bits are a single header, and 0x0008 is a size of 1: the unit is 0x77.
    send({0x00, 16, 0x00, 0x08, 0x77}, true);
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(datas[0], (Bytes{0x12, 0x10, 0x77})) << "the last good config stays";
}

TEST_F(RtpPayload_parser, AmrOctetAligned)
{
    struct Case {
        const char* name;
        Bytes head;
        int expected;
        std::size_t dataLength;
    };
    // The high nibble of the first byte is the mode request, 15 for none; 0x70 asks for a mode and
    // nothing is delivered. In a table entry bit 0x80 says another follows and the next four bits
    // are the frame type: 0x3C gives 7, so 30 + 7 = 37. Type 8 gives 30, like type 0.
    const std::vector<Case> cases = {
        {"F0 3C gives mode 7", {0xF0, 0x3C}, 37, 31},   {"FT 0", {0xF0, 0x04}, 30, 31},
        {"FT 8 (comfort noise)", {0xFF, 0x44}, 30, 31}, {"two entries", {0xF0, 0x8C, 0x0C}, 31, 31},
        {"mode request", {0x70, 0x3C}, -1, 0},
    };
    for (const Case& c : cases) {
        use(17, 8000);
        Bytes payload = c.head;
        // 31 bytes of speech data follow whatever the head says, so the expected length shows that
        // the request byte and the whole table were removed, for one entry or two.
        payload.resize(c.head.size() + 31, 0x5A);
        send(payload);
        if (c.expected < 0) {
            EXPECT_TRUE(types.empty()) << c.name;
        } else {
            ASSERT_EQ(types.size(), 1u) << c.name;
            EXPECT_EQ(types[0], c.expected) << c.name;
            EXPECT_EQ(datas[0].size(), c.dataLength) << c.name;
        }
    }
    // A table of contents that never ends stays inside the payload.
    use(17, 8000);
    // 0xBC has the "another follows" bit set in each entry, so the table runs out of bytes before
    // it ends and no unit results.
    send({0xF0, 0xBC, 0xBC, 0xBC});
    EXPECT_TRUE(types.empty());
}
