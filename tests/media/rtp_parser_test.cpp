/*
 * Feeds hand-built packets to RtpParser and checks what comes out of its data callback, its
 * counters and its log. The fixture appends delivered units to one list in callback order, so a
 * test reads both content and ordering from it. Time stands still unless a test moves the clock,
 * which is how the delayed gap report is checked to the millisecond count. Table tests reuse one
 * parser and therefore reset it and clear the list between cases; otherwise the sequence number
 * and payload type of one case would decide the next.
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

// NOLINTNEXTLINE(bugprone-exception-escape): the header's move cannot throw (see RtpHeader).
struct RtpUnit {
    TRtpDataType type;
    // Copied out of the callback's pointer, so a unit can still be compared after later packets
    // were parsed.
    std::vector<uint8_t> data;
    RtpHeader header;
};

// A parser on an H.264 stream with a hand-moved clock; every delivered unit is kept.
class RtpParser_parser : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The logger is one instance for the whole process, so TearDown has to take the sink out
        // again or it would go on collecting the lines of later tests.
        vms_common::logger::Logger::instance().addSink(log);
        parser.streamType = 5;
        parser.clockRate = 90000;
        parser.sourceHost = "10.0.0.7";
        parser.dataCallback = [this](TRtpDataType type, const uint8_t* data, int length, const RtpHeader& header) {
            units.push_back({type, std::vector<uint8_t>(data, data + length), header});
        };
    }
    void TearDown() override { vms_common::logger::Logger::instance().removeSink(log); }

    // Delivery happens inside this call, which is why the tests can check units and counters right
    // after it.
    void feed(const std::vector<uint8_t>& packet)
    {
        parser.ParseRtpPacket(packet.data(), static_cast<int>(packet.size()));
    }
    // An SPS-like single NAL unit that is delivered at once; its second byte carries a tag.
    static RtpPacketBuilder probe(uint16_t sequence, uint8_t tag = 0x42)
    {
        // 0x67 carries NAL type 7 in its low five bits. The builder is returned by value, so a
        // caller can still chain an extension, another version or a payload type before build().
        RtpPacketBuilder builder;
        builder.sequence(sequence).payload({0x67, tag, 0x00, 0x1F});
        return builder;
    }
    std::vector<uint16_t> deliveredSequences() const
    {
        std::vector<uint16_t> out;
        for (const auto& unit : units) {
            out.push_back(unit.header.sequenceNumber);
        }
        return out;
    }
    // Counts the lines that start with the text: rfind with position 0 can match only at the
    // beginning.
    int gapLines() const
    {
        int count = 0;
        for (const auto& line : log->lines()) {
            count += line.text.rfind("Wrong sequence number for the following RTP Packet(s) from ", 0) == 0 ? 1 : 0;
        }
        return count;
    }

    // Declared before the parser, so it has its value before the clock lambda can be called. The
    // lambda reads it anew on every call, so a test moves time by adding to it.
    int64_t now = 5000;
    RtpParser parser{[this] { return now; }};
    std::vector<RtpUnit> units;
    std::shared_ptr<vexor::test::RecordingLogSink> log = std::make_shared<vexor::test::RecordingLogSink>();
};

}  // namespace

TEST_F(RtpParser_parser, MalformedHeadersAreDropped)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> packet;
    };
    std::vector<uint8_t> shortPacket = probe(1).build();
    // The fixed RTP header is 12 bytes, so this is one byte short.
    shortPacket.resize(11);
    std::vector<uint8_t> csrcPastEnd = probe(1).build();
    csrcPastEnd[0] = 0x8F;  // 15 CSRCs claimed, 4 payload bytes present
    std::vector<uint8_t> extensionHeaderPastEnd = RtpPacketBuilder().sequence(1).extension(0xBEDE, {}).build();
    // An empty extension gives 12 + 4 = 16 bytes; cutting at 14 leaves the profile but not the
    // word count.
    extensionHeaderPastEnd.resize(14);
    // The last entry claims 5 words, 20 bytes, while only 4 body bytes and 4 payload bytes follow
    // the extension header.
    const std::vector<Case> cases = {
        {"11 bytes", shortPacket},
        {"version 1", probe(1).version(1).build()},
        {"version 3", probe(1).version(3).build()},
        {"CSRC list past the end", csrcPastEnd},
        {"extension header past the end", extensionHeaderPastEnd},
        {"extension body past the end", probe(1).extension(0xBEDE, {0x10, 1, 2, 3}, 5).build()},
    };
    for (const Case& c : cases) {
        feed(c.packet);
        EXPECT_TRUE(units.empty()) << c.name;
        // A dropped packet must not fix the payload type either; there is no reset in this loop,
        // so it would carry over to the next case.
        EXPECT_EQ(parser.expectedPayloadType(), -1) << c.name;
    }
    // The same number 1 is still accepted, so the malformed packets did not advance the sequence;
    // otherwise this one would be dropped as a duplicate.
    feed(probe(1).build());
    EXPECT_EQ(units.size(), 1u);
}

TEST_F(RtpParser_parser, HeaderFieldsAndCsrcListAreRead)
{
    feed(probe(0x1234).csrc(1).csrc(2).timestamp(0xA1B2C3D4).ssrc(0xCAFEBABE).payloadType(97).build());
    ASSERT_EQ(units.size(), 1u);
    const RtpHeader& h = units[0].header;
    EXPECT_EQ(h.sequenceNumber, 0x1234);
    EXPECT_EQ(h.timestamp, 0xA1B2C3D4u);
    EXPECT_EQ(h.ssrc, 0xCAFEBABEu);
    EXPECT_EQ(h.payloadType, 97);
    EXPECT_EQ(h.csrcCount, 2);
    // 12 fixed bytes plus two CSRC entries of 4 bytes each.
    EXPECT_EQ(h.headerLength, 20);
    EXPECT_EQ(h.version, 2);
    EXPECT_EQ(parser.lastSsrc(), 0xCAFEBABEu);
    EXPECT_EQ(units[0].data, (std::vector<uint8_t>{0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1F}));
}

TEST_F(RtpParser_parser, HeaderExtensionForms)
{
    struct Case {
        const char* name;
        uint16_t profile;
        std::vector<uint8_t> body;
        std::vector<std::pair<uint8_t, std::vector<uint8_t>>> elements;
        uint64_t ntp;
    };
    // In the one-byte form the high nibble is the id and the low nibble the length minus one: 0x11
    // is id 1 with 2 bytes, and 0x3F is id 3 with 16 bytes, more than the single byte left. In the
    // two-byte form the second byte is the length itself, so 0x06, 0x09 asks for 9 bytes where 3
    // remain.
    const std::vector<Case> cases = {
        {"one-byte: id 1 with 2 bytes, padding, id 2 with 1 byte",
         0xBEDE,
         {0x11, 0xAA, 0xBB, 0x00, 0x20, 0xCC, 0x00, 0x00},
         {{1, {0xAA, 0xBB}}, {2, {0xCC}}},
         0},
        {"one-byte: 0xFF ends the list", 0xBEDE, {0x10, 0x01, 0xFF, 0x30, 0x02, 0x00, 0x00, 0x00}, {{1, {0x01}}}, 0},
        {"one-byte: element past the body keeps the ones before", 0xBEDE, {0x10, 0x05, 0x3F, 0x00}, {{1, {0x05}}}, 0},
        {"two-byte: padding, id 7 with 3 bytes, id 200 with none",
         0x1000,
         {0x00, 0x07, 0x03, 1, 2, 3, 200, 0x00},
         {{7, {1, 2, 3}}, {200, {}}},
         0},
        {"two-byte: low bits of the profile are not read", 0x100F, {0x05, 0x01, 0x09, 0x00}, {{5, {0x09}}}, 0},
        {"two-byte: length past the body", 0x1000, {0x05, 0x01, 0x09, 0x06, 0x09, 0x00, 0x00, 0x00}, {{5, {0x09}}}, 0},
        {"ONVIF replay",
         0xABAC,
         {0xE1, 0x23, 0x45, 0x67, 0x80, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04},
         {},
         0xE123456780000000ull},
        {"unknown profile skipped", 0x1234, {0x11, 0xAA, 0xBB, 0x00}, {}, 0},
    };
    uint16_t sequence = 100;
    for (const Case& c : cases) {
        units.clear();
        parser.reset();
        feed(probe(sequence++).extension(c.profile, c.body).build());
        ASSERT_EQ(units.size(), 1u) << c.name;
        const RtpHeader& h = units[0].header;
        EXPECT_TRUE(h.extension) << c.name;
        // Fixed header, extension header and the body rounded up to whole words: an 8-byte body
        // gives 12 + 4 + 8 = 24.
        EXPECT_EQ(h.headerLength, 12 + 4 + static_cast<int>((c.body.size() + 3) / 4 * 4)) << c.name;
        EXPECT_EQ(h.ntpTimestamp, c.ntp) << c.name;
        ASSERT_EQ(h.extensions.size(), c.elements.size()) << c.name;
        for (std::size_t i = 0; i < c.elements.size(); ++i) {
            EXPECT_EQ(h.extensions[i].id, c.elements[i].first) << c.name;
            EXPECT_EQ(std::vector<uint8_t>(h.extensions[i].data.begin(), h.extensions[i].data.end()),
                      c.elements[i].second)
                << c.name;
        }
        // The payload behind the extension is the probe's.
        EXPECT_EQ(units[0].data.size(), 8u) << c.name;
    }
}

TEST_F(RtpParser_parser, ShortOnvifExtensionGivesNoTime)
{
    // One word cannot hold the 8-byte NTP time; the time stays 0 but the packet itself is still
    // delivered.
    feed(probe(1).extension(0xABAC, {1, 2, 3, 4}).build());
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].header.ntpTimestamp, 0u);
}

TEST_F(RtpParser_parser, SequenceOrderingCases)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> arrival;
        std::vector<uint16_t> handled;
    };
    // In "swap", 12 waits because 11 is expected, and the arrival of 11 releases both. In
    // "duplicate dropped", the second 11 and the late 10 lie behind the expected number, so they
    // are neither queued nor counted as lost.
    const std::vector<Case> cases = {
        {"wrap", {65534, 65535, 0, 1}, {65534, 65535, 0, 1}},
        {"swap", {10, 12, 11}, {10, 11, 12}},
        {"three late", {10, 14, 13, 12, 11, 15}, {10, 11, 12, 13, 14, 15}},
        {"swap across the wrap", {65534, 0, 65535, 1}, {65534, 65535, 0, 1}},
        {"duplicate dropped", {10, 11, 11, 12, 10}, {10, 11, 12}},
    };
    for (const Case& c : cases) {
        // Makes the first number of the case the new starting point; without it, 10 after the 1 of
        // the wrap case would look like a gap.
        parser.reset();
        units.clear();
        for (uint16_t number : c.arrival) {
            feed(probe(number).build());
        }
        EXPECT_EQ(deliveredSequences(), c.handled) << c.name;
        EXPECT_EQ(parser.queuedPackets(), 0) << c.name;
        EXPECT_EQ(parser.takeLostPackets(), 0) << c.name;
    }
    EXPECT_EQ(gapLines(), 0);
}

TEST_F(RtpParser_parser, FirstPacketAfterResetFixesPayloadType)
{
    feed(probe(500).payloadType(96).build());
    feed(probe(501).payloadType(97).build());
    EXPECT_EQ(units.size(), 1u);
    EXPECT_TRUE(log->contains("debug", "ParseRtpPacket expecting packettype: 96, received 97"));
    // With no negotiated type set, the reset forgets 96 and the next packet chooses the type
    // again.
    parser.reset();
    feed(probe(9).payloadType(97).build());  // any number after a reset
    EXPECT_EQ(units.size(), 2u);
    EXPECT_EQ(parser.expectedPayloadType(), 97);
}

// A type the session description fixed holds from the reset on: the first packet, of another type, is
// dropped instead of becoming the stream's type; and it holds again after the next reset.
TEST_F(RtpParser_parser, NegotiatedPayloadTypeHoldsFromTheFirstPacket)
{
    parser.negotiatedPayloadType = 96;
    // The negotiated type becomes the expected one at the reset, so it has to be set before.
    parser.reset();
    EXPECT_EQ(parser.expectedPayloadType(), 96);
    feed(probe(700).payloadType(0).build());
    EXPECT_TRUE(units.empty());
    EXPECT_TRUE(log->contains("debug", "ParseRtpPacket expecting packettype: 96, received 0"));
    // 40 is taken as the first packet although 700 came before: a packet dropped for its type does
    // not start the sequence.
    feed(probe(40).payloadType(96).build());
    feed(probe(41).payloadType(96).build());
    EXPECT_EQ(deliveredSequences(), (std::vector<uint16_t>{40, 41}));
    parser.reset();
    feed(probe(9).payloadType(97).build());
    EXPECT_EQ(units.size(), 2u);
    EXPECT_EQ(parser.expectedPayloadType(), 96);
}

TEST_F(RtpParser_parser, HeaderOnlyPacketMovesTheSequence)
{
    feed(probe(20).build());
    // No payload means no unit, but the number counts as received; otherwise 22 would wait for 21.
    feed(RtpPacketBuilder().sequence(21).build());
    EXPECT_EQ(parser.lastSequenceNumber(), 21);
    feed(probe(22).build());
    EXPECT_EQ(deliveredSequences(), (std::vector<uint16_t>{20, 22}));
}

// A lost packet that 100 later ones cannot bring back: the unit in assembly is dropped, the loss counted
// and listed in one line once 30 seconds have passed.
TEST_F(RtpParser_parser, HundredPacketGiveUp)
{
    // Picture at 1..3 as FU-A start, middle (lost: 2) and end.
    feed(RtpPacketBuilder().sequence(1).payload({0x7C, 0x85, 0x88, 0x11}).build());
    // In 0x7C the type is 28 (FU-A); the second byte holds the start bit (0x85) or the end bit
    // (0x45) with NAL type 5.
    feed(RtpPacketBuilder().sequence(3).marker().payload({0x7C, 0x45, 0x33}).build());
    for (uint16_t number = 4; number < 102; ++number) {
        feed(probe(number).build());
        ASSERT_FALSE(parser.frameBroken());
    }
    // Packet 3 and the 98 probes 4..101 wait for number 2.
    EXPECT_EQ(parser.queuedPackets(), 99);
    EXPECT_TRUE(units.empty());
    feed(probe(102).build());  // the 100th waiting packet
    EXPECT_EQ(parser.queuedPackets(), 0);
    EXPECT_EQ(parser.lastSequenceNumber(), 102);
    // The broken picture was not delivered; the probes 4..102 were.
    ASSERT_EQ(units.size(), 99u);
    EXPECT_EQ(units.front().header.sequenceNumber, 4);
    EXPECT_EQ(units.front().type, 11);
    EXPECT_EQ(parser.takeLostPackets(), 1);
    // Taking the count also sets it back to zero.
    EXPECT_EQ(parser.takeLostPackets(), 0);
    EXPECT_EQ(gapLines(), 0);

    // The gap was noted at 5000, so the line is due at 35000: this packet comes at 34999 and the
    // next one exactly on time. The check runs when a packet arrives.
    now += 29999;
    feed(probe(103).build());
    EXPECT_EQ(gapLines(), 0);
    now += 1;
    feed(probe(104).build());
    EXPECT_EQ(gapLines(), 1);
    EXPECT_TRUE(log->contains("debug", "Wrong sequence number for the following RTP Packet(s) from 10.0.0.7 "
                                       "(expected/received sequence number): 2/3 "));
    // The list was emptied when the line was written, so more time without a new gap adds no
    // second line.
    now += 60000;
    feed(probe(105).build());
    EXPECT_EQ(gapLines(), 1);
}

TEST_F(RtpParser_parser, GapsOfOneWindowShareALineNamingTheGroup)
{
    // With multicast on, the line names the group in place of sourceHost.
    parser.multicast = true;
    parser.multicastGroup = "239.1.2.3";
    uint16_t number = 1000;
    feed(probe(number).build());
    // Two give-ups: 1001 lost, later 1202..1204 lost.
    for (uint16_t n = 1002; n < 1102; ++n) {
        feed(probe(n).build());
    }
    now += 10000;
    // 1105..1204 are 100 packets waiting for 1102, so this give-up counts 1102, 1103 and 1104 as
    // lost.
    for (uint16_t n = 1105; n < 1205; ++n) {
        feed(probe(n).build());
    }
    EXPECT_EQ(parser.takeLostPackets(), 1 + 3);
    // 30000 after the first gap but only 20000 after the second: the window runs from the first
    // one, and both go into its line.
    now += 20000;
    feed(probe(1205).build());
    ASSERT_EQ(gapLines(), 1);
    EXPECT_TRUE(log->contains("debug", "Wrong sequence number for the following RTP Packet(s) from 239.1.2.3 "
                                       "(expected/received sequence number): 1001/1002 1102/1105 "));
}

TEST_F(RtpParser_parser, GiveUpAcrossTheWrapTakesTheHighNumberFirst)
{
    feed(probe(65530).build());
    // 65531 lost; 65532..65535 and 0..94 arrive (100 packets).
    for (uint32_t n = 65532; n < 65536 + 96; ++n) {
        feed(probe(static_cast<uint16_t>(n)).build());
    }
    EXPECT_EQ(parser.queuedPackets(), 0);
    // 65530, then four packets up to 65535 and 96 from 0 to 95. Sorting by plain number would have
    // put 0 before 65532.
    ASSERT_EQ(units.size(), 101u);
    EXPECT_EQ(units[1].header.sequenceNumber, 65532);
    EXPECT_EQ(units.back().header.sequenceNumber, 95);
    EXPECT_EQ(parser.takeLostPackets(), 1);
}

TEST_F(RtpParser_parser, MixedBandsKeepOnlyTheNewestPacket)
{
    feed(probe(30000).build());
    // Packets from all three bands wait: none belongs to one stretch with the others.
    feed(probe(100).build());
    feed(probe(62000).build());
    // These 97 packets with 100 and 62000 make 99 waiting, one short of giving up.
    for (uint16_t n = 40000; n < 40097; ++n) {
        feed(probe(n).build());
    }
    EXPECT_EQ(units.size(), 1u);
    feed(probe(40097).build());
    // Only the newest (40097) is handled; the rest is gone.
    EXPECT_EQ(deliveredSequences(), (std::vector<uint16_t>{30000, 40097}));
    EXPECT_EQ(parser.queuedPackets(), 0);
    // 10096: every number from the expected 30001 up to 40096 counts, including the discarded
    // 40000..40096 that did arrive.
    EXPECT_EQ(parser.takeLostPackets(), 40097 - 30001);
}

TEST_F(RtpParser_parser, ResetEmptiesTheQueueAndThePictureInAssembly)
{
    feed(probe(1).build());
    // Start bit without an end, so the fragment stays in assembly; 5 and 6 then wait for 3.
    feed(RtpPacketBuilder().sequence(2).payload({0x7C, 0x85, 0x88}).build());
    feed(probe(5).build());
    feed(probe(6).build());
    EXPECT_EQ(parser.queuedPackets(), 2);
    parser.reset();
    EXPECT_EQ(parser.queuedPackets(), 0);
    // The FU-A start before the reset does not join the next picture.
    feed(RtpPacketBuilder().sequence(300).marker().payload({0x65, 0x88, 0x99}).build());
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[1].data, (std::vector<uint8_t>{0, 0, 0, 1, 0x65, 0x88, 0x99}));
}
