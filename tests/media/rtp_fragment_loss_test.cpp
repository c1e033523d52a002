// Fragmented H.264 (FU-A) and H.265 (FU) units that lose a fragment on the way: no delivered picture may
// hold a unit without its header or a unit glued to the next one, and the pictures around the loss come
// through whole. A loss in the stream is given up once the reorder queue is full; a loss before reception
// began (a receiver that joins while a large unit is being sent) shows no gap at all.
#include "common/media/rtp/rtp_parser.h"
#include "tests/media/rtp_packet_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vexor::test::RtpPacketBuilder;
using vms_common::network::RtpHeader;
using vms_common::network::RtpParser;
using vms_common::network::TRtpDataType;

namespace {

using FragmentBytes = std::vector<uint8_t>;

enum class FragmentCodec { H264, H265 };

// Which fragment of the middle picture's unit goes missing, and how.
enum class FragmentLoss { None, First, Middle, Last, JoinedAtMiddle, JoinedAtLast };

FragmentBytes fragmentJoin(const FragmentBytes& a, const FragmentBytes& b)
{
    FragmentBytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// The header of a non-key slice unit (H.264 type 1 with nal_ref_idc 2; H.265 type 1, temporal id 0).
FragmentBytes fragmentSliceHeader(FragmentCodec codec)
{
    return codec == FragmentCodec::H264 ? FragmentBytes{0x41} : FragmentBytes{0x02, 0x01};
}

// A slice unit sent whole.
FragmentBytes fragmentSingle(FragmentCodec codec, const FragmentBytes& body)
{
    return fragmentJoin(fragmentSliceHeader(codec), body);
}

// One fragment (0 start, 1 middle, 2 end; end adds E, start adds S) of a slice unit.
FragmentBytes fragmentPiece(FragmentCodec codec, int part, const FragmentBytes& body)
{
    const uint8_t flags = part == 0 ? 0x80 : (part == 2 ? 0x40 : 0x00);
    const FragmentBytes head = codec == FragmentCodec::H264
                                   ? FragmentBytes{0x5C, static_cast<uint8_t>(flags | 1)}
                                   : FragmentBytes{49 << 1, 0x01, static_cast<uint8_t>(flags | 1)};
    return fragmentJoin(head, body);
}

// A unit as delivered: behind its start code.
std::string fragmentUnit(const FragmentBytes& unit)
{
    return std::string("\0\0\0\1", 4) + std::string(unit.begin(), unit.end());
}

struct FragmentPacket {
    FragmentBytes payload;
    uint32_t timestamp;
    bool marker;
};

// A parser of the codec's stream and the units it delivered.
struct FragmentReceiver {
    explicit FragmentReceiver(FragmentCodec codec)
    {
        parser.streamType = codec == FragmentCodec::H264 ? 5 : 6;
        parser.dataCallback = [this](TRtpDataType, const uint8_t* data, int length, const RtpHeader&) {
            delivered.emplace_back(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
        };
    }

    void send(uint16_t sequence, uint32_t timestamp, bool marker, const FragmentBytes& payload)
    {
        const FragmentBytes packet =
            RtpPacketBuilder().sequence(sequence).timestamp(timestamp).marker(marker).payload(payload).build();
        parser.ParseRtpPacket(packet.data(), static_cast<int>(packet.size()));
    }

    RtpParser parser{[] { return int64_t{0}; }};
    std::vector<std::string> delivered;
};

const FragmentBytes kFragmentBodies[3] = {{0x9A, 0x11, 0x12}, {0x21, 0x22}, {0x31, 0x32, 0x33}};
constexpr int kFragmentFillers = 100;

// P1 (one whole slice), P2 (one slice in three fragments), P3 (one whole slice), then fillers enough to fill
// the reorder queue after a gap; every picture ends with the marker.
std::vector<FragmentPacket> fragmentStream(FragmentCodec codec)
{
    std::vector<FragmentPacket> packets;
    packets.push_back({fragmentSingle(codec, {0x10, 0x01}), 1000, true});
    for (int part = 0; part < 3; ++part) {
        packets.push_back({fragmentPiece(codec, part, kFragmentBodies[part]), 2000, part == 2});
    }
    packets.push_back({fragmentSingle(codec, {0x30, 0x03}), 3000, true});
    for (int i = 0; i < kFragmentFillers; ++i) {
        packets.push_back({fragmentSingle(codec, {0x40, static_cast<uint8_t>(i)}), 4000u + 3600u * i, true});
    }
    return packets;
}

struct FragmentLossCase {
    const char* name;
    FragmentCodec codec;
    FragmentLoss loss;
    bool firstPicture;  // P1 delivered (received at all)
    bool middlePicture;  // P2 delivered (whole)
    bool thirdPicture;  // P3 delivered
};

class RtpFragmentLoss_parser : public ::testing::TestWithParam<FragmentLossCase> {};

}  // namespace

TEST_P(RtpFragmentLoss_parser, NoUnitLosesItsHeaderOrJoinsTheNext)
{
    const FragmentLossCase& c = GetParam();
    FragmentReceiver receiver(c.codec);
    const std::vector<FragmentPacket> packets = fragmentStream(c.codec);
    // Packets 1 to 3 are the fragments; a lost one keeps its sequence number (a gap), a join starts there.
    std::size_t first = 0;
    std::size_t lost = packets.size();
    switch (c.loss) {
    case FragmentLoss::First:
    case FragmentLoss::Middle:
    case FragmentLoss::Last:
        lost = 1 + static_cast<std::size_t>(c.loss) - static_cast<std::size_t>(FragmentLoss::First);
        break;
    case FragmentLoss::JoinedAtMiddle:
        first = 2;
        break;
    case FragmentLoss::JoinedAtLast:
        first = 3;
        break;
    case FragmentLoss::None:
        break;
    }
    for (std::size_t i = first; i < packets.size(); ++i) {
        if (i == lost) {
            continue;
        }
        receiver.send(static_cast<uint16_t>(5000 + i), packets[i].timestamp, packets[i].marker, packets[i].payload);
    }

    std::vector<std::string> expected;
    if (c.firstPicture) {
        expected.push_back(fragmentUnit(fragmentSingle(c.codec, {0x10, 0x01})));
    }
    if (c.middlePicture) {
        FragmentBytes unit = fragmentSliceHeader(c.codec);
        for (const FragmentBytes& body : kFragmentBodies) {
            unit = fragmentJoin(unit, body);
        }
        expected.push_back(fragmentUnit(unit));
    }
    if (c.thirdPicture) {
        expected.push_back(fragmentUnit(fragmentSingle(c.codec, {0x30, 0x03})));
    }
    for (int i = 0; i < kFragmentFillers; ++i) {
        expected.push_back(fragmentUnit(fragmentSingle(c.codec, {0x40, static_cast<uint8_t>(i)})));
    }
    EXPECT_EQ(receiver.delivered, expected);
    EXPECT_EQ(receiver.parser.takeLostPackets(), lost < packets.size() ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Losses, RtpFragmentLoss_parser,
    ::testing::Values(
        FragmentLossCase{"h264_none", FragmentCodec::H264, FragmentLoss::None, true, true, true},
        FragmentLossCase{"h264_first", FragmentCodec::H264, FragmentLoss::First, true, false, true},
        FragmentLossCase{"h264_middle", FragmentCodec::H264, FragmentLoss::Middle, true, false, true},
        FragmentLossCase{"h264_last", FragmentCodec::H264, FragmentLoss::Last, true, false, true},
        FragmentLossCase{"h264_joined_at_middle", FragmentCodec::H264, FragmentLoss::JoinedAtMiddle, false, false,
                         true},
        FragmentLossCase{"h264_joined_at_last", FragmentCodec::H264, FragmentLoss::JoinedAtLast, false, false, true},
        FragmentLossCase{"h265_none", FragmentCodec::H265, FragmentLoss::None, true, true, true},
        FragmentLossCase{"h265_first", FragmentCodec::H265, FragmentLoss::First, true, false, true},
        FragmentLossCase{"h265_middle", FragmentCodec::H265, FragmentLoss::Middle, true, false, true},
        // The H.265 path keeps a picture broken until a marker ends it, and the broken picture's marker was
        // the lost packet: the next picture goes with it, dropped rather than glued to the fragments.
        FragmentLossCase{"h265_last", FragmentCodec::H265, FragmentLoss::Last, true, false, false},
        FragmentLossCase{"h265_joined_at_middle", FragmentCodec::H265, FragmentLoss::JoinedAtMiddle, false, false,
                         true},
        FragmentLossCase{"h265_joined_at_last", FragmentCodec::H265, FragmentLoss::JoinedAtLast, false, false, true}),
    [](const ::testing::TestParamInfo<FragmentLossCase>& info) { return std::string(info.param.name); });

namespace {

class RtpFragmentSlices_parser : public ::testing::TestWithParam<FragmentCodec> {};

}  // namespace

// A picture of two slices, the first sent in fragments and ended by its end fragment: the whole slice
// stays in front of the second.
TEST_P(RtpFragmentSlices_parser, AFinishedFragmentStaysInItsPicture)
{
    const FragmentCodec codec = GetParam();
    FragmentReceiver receiver(codec);
    std::vector<FragmentBytes> payloads;
    for (int part = 0; part < 3; ++part) {
        payloads.push_back(fragmentPiece(codec, part, kFragmentBodies[part]));
    }
    payloads.push_back(fragmentSingle(codec, {0x50, 0x05}));
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        receiver.send(static_cast<uint16_t>(100 + i), 9000, i + 1 == payloads.size(), payloads[i]);
    }
    FragmentBytes slice = fragmentSliceHeader(codec);
    for (const FragmentBytes& body : kFragmentBodies) {
        slice = fragmentJoin(slice, body);
    }
    ASSERT_EQ(receiver.delivered.size(), 1u);
    EXPECT_EQ(receiver.delivered[0], fragmentUnit(slice) + fragmentUnit(fragmentSingle(codec, {0x50, 0x05})));
}

INSTANTIATE_TEST_SUITE_P(Codecs, RtpFragmentSlices_parser, ::testing::Values(FragmentCodec::H264, FragmentCodec::H265),
                         [](const ::testing::TestParamInfo<FragmentCodec>& info) {
                             return std::string(info.param == FragmentCodec::H264 ? "h264" : "h265");
                         });
