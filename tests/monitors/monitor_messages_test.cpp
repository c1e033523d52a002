// The messages between the command API and its peers, against packets written out by hand word by word
// from the message tables, and the readers against short, oversized and mistyped packets.
#include "client/monitors/monitor_messages.h"
#include "common/network/nvpacket/nvpacket.h"
#include "tests/network/nvpacket_golden.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using vexor::test::golden::bytesOf;
using vexor::test::golden::streamOf;
using vms_common::network::NVKind;
using vms_common::network::TNVPacket;

// A packet typed in: words (little-endian) and texts given with their padded size.
class MessagesGolden {
public:
    // Bytes go out lowest first by shifting, so the result does not depend on the byte order of
    // the machine: 0x40030105 becomes 05 01 03 40. Returning the object lets a packet be typed as
    // one chain.
    MessagesGolden& word(uint32_t value)
    {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
        return *this;
    }
    // The text's bytes, then zeros up to paddedSize.
    MessagesGolden& chars(const std::string& text, size_t paddedSize)
    {
        // paddedSize must be at least the text's length. "Monitor 1" has 9 bytes, so a padded size
        // of 12 adds three zeros. A longer text would not raise an error here: the resize would
        // cut it to paddedSize.
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.resize(bytes.size() + paddedSize - text.size(), 0);
        return *this;
    }
    // The header: length word and four reserved words.
    MessagesGolden& header(uint32_t length) { return word(length).word(0).word(0).word(0).word(0); }

    // Public so that a chain can end in .bytes. The chain yields a reference into a temporary, so
    // the tests copy the vector in the same expression; a reference kept to it would dangle.
    std::vector<uint8_t> bytes;
};

// Turns raw bytes into a packet the way the readers get one. A refused stream is recorded as a
// failure by EXPECT_TRUE but does not stop the test, so the packet is returned in either case and
// the caller's own checks still run.
TNVPacket messagesParsed(const std::vector<uint8_t>& bytes)
{
    TNVPacket packet{vms_common::network::NVStreamHandle()};
    EXPECT_TRUE(packet.setStream(streamOf(bytes)));
    return packet;
}

TEST(MonitorMessages, MonitorInformationWithoutALayoutHoldsTheDashAndSixItems)
{
    // The low part of a 0x2000.... word counts the words that follow it in its block. Here 0x15 =
    // 21 words follow the first one, and the name's 0x04 covers its type word and three words of
    // text. With the counting word itself that makes 22 words, or 88 bytes; the 20 header bytes
    // bring the packet to 108, and the length word says 104 because it leaves itself out.
    const std::vector<uint8_t> golden = MessagesGolden()
                                            .header(104)
                                            .word(0x20000015)
                                            .word(0x40030105)
                                            .word(0x20000004)
                                            .word(0x00110006)
                                            .chars("Monitor 1", 12)
                                            .word(0x20000002)
                                            .word(0x40110005)
                                            .word(0)
                                            .word(0x20000002)
                                            .word(0x40110005)
                                            .word(1920)
                                            .word(0x20000002)
                                            .word(0x40110005)
                                            .word(1080)
                                            .word(0x20000002)
                                            .word(0x4011000E)
                                            .chars("-", 4)
                                            .word(0x20000002)
                                            .word(0x40110005)
                                            .word(0)
                                            .bytes;
    // The packet starts with command 0 while the golden bytes hold 0x40030105, so the writer has
    // to set the command itself.
    TNVPacket packet(0);
    monitor_messages::writeMonitorInformation(packet, {"Monitor 1", 0, 1920, 1080, std::nullopt, 0});
    EXPECT_EQ(bytesOf(packet), golden);

    // The reader gets the typed bytes, not the writer's output, so an error made alike in writer
    // and reader cannot cancel out.
    const TNVPacket received = messagesParsed(golden);
    // The command word is not an item: the six are the name, three integers, the dash and the
    // remote status.
    ASSERT_EQ(received.items().size(), 6U);
    const auto info = monitor_messages::readMonitorInformation(received);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, "Monitor 1");
    EXPECT_EQ(info->screenIndex, 0);
    EXPECT_EQ(info->width, 1920);
    EXPECT_EQ(info->height, 1080);
    // Writing and reading are not symmetric here: std::nullopt goes out as a dash and comes back
    // as the text "-", not as an empty optional.
    EXPECT_EQ(info->layoutText, std::optional<std::string>("-"));
    EXPECT_EQ(info->remoteStatus, 0);
}

TEST(MonitorMessages, MonitorInformationCarriesTheLayoutAsACountedText)
{
    // A layout that is present changes the type of the fifth item from 0x4011000E to 0x40110014,
    // whose data starts with a byte count. "ab" is counted as 2, without a closing zero, and then
    // padded to a full word. The remote status -1 appears as 0xFFFFFFFF.
    const std::vector<uint8_t> golden = MessagesGolden()
                                            .header(100)
                                            .word(0x20000014)
                                            .word(0x40030105)
                                            .word(0x20000002)
                                            .word(0x00110006)
                                            .chars("M", 4)
                                            .word(0x20000002)
                                            .word(0x40110005)
                                            .word(1)
                                            .word(0x20000002)
                                            .word(0x40110005)
                                            .word(1280)
                                            .word(0x20000002)
                                            .word(0x40110005)
                                            .word(1024)
                                            .word(0x20000003)
                                            .word(0x40110014)
                                            .word(2)
                                            .chars("ab", 4)
                                            .word(0x20000002)
                                            .word(0x40110005)
                                            .word(0xFFFFFFFF)
                                            .bytes;
    TNVPacket packet(0);
    monitor_messages::writeMonitorInformation(packet, {"M", 1, 1280, 1024, std::string("ab"), -1});
    EXPECT_EQ(bytesOf(packet), golden);
    const auto info = monitor_messages::readMonitorInformation(messagesParsed(golden));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->layoutText, std::optional<std::string>("ab"));
    EXPECT_EQ(info->remoteStatus, -1);
}

TEST(MonitorMessages, LayoutStateHoldsItsFiveFieldsInOrder)
{
    // The state text is 35 bytes long, 14 for the section line and 21 for the key line, so 36
    // leaves room for just one zero. The double takes two words with the low one first.
    const std::vector<uint8_t> golden = MessagesGolden()
                                            .header(136)
                                            .word(0x2000001D)
                                            .word(0x400300F7)
                                            .word(0x20000003)
                                            .word(0x40110014)
                                            .word(2)
                                            .chars("ab", 4)
                                            .word(0x20000002)
                                            .word(0x00110006)
                                            .chars("M1", 4)
                                            .word(0x20000005)
                                            .word(0x00110006)
                                            .chars("RemoteLayout", 16)
                                            .word(0x2000000A)
                                            .word(0x00110006)
                                            .chars("[LayoutState]\nfullscreen.visible=0\n", 36)
                                            .word(0x20000003)
                                            .word(0x00110004)
                                            .word(0x00000000)
                                            .word(0x3FE00000)  // 0.5 as a little-endian double
                                            .bytes;
    // The kind is left unset on purpose of the comparison: the golden packet expects
    // "RemoteLayout", so this also pins the default value of that field.
    monitor_messages::LayoutState state;
    state.layoutText = "ab";
    state.monitorName = "M1";
    state.stateText = monitor_messages::layoutStateText(std::nullopt);
    state.playbackTime = 0.5;
    TNVPacket packet(0);
    monitor_messages::writeLayoutState(packet, state);
    EXPECT_EQ(bytesOf(packet), golden);

    const auto read = monitor_messages::readLayoutState(messagesParsed(golden));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->layoutText, "ab");
    EXPECT_EQ(read->monitorName, "M1");
    EXPECT_EQ(read->kind, "RemoteLayout");
    EXPECT_EQ(read->stateText, "[LayoutState]\nfullscreen.visible=0\n");
    // An exact comparison is fine because 0.5 is a power of two and has no rounding error as a
    // double.
    EXPECT_EQ(read->playbackTime, 0.5);
}

TEST(MonitorMessages, AFullScreenStateListsTheFiveKeysInOrder)
{
    monitor_messages::FullScreenProperties properties;
    properties.displayType = 1;
    properties.deviceId = 17;
    // The largest unsigned 64-bit value; formatted through a signed type it would come out as -1.
    properties.serverId = 18446744073709551615ULL;
    properties.osdStyleId = 3;
    properties.osmId = "osm-9";
    // With properties given the visible key is -1, and without them it is 0, as in the layout
    // state test above. The key order and the line ends are part of the expected text.
    EXPECT_EQ(monitor_messages::layoutStateText(properties),
              "[LayoutState]\nfullscreen.visible=-1\n[fullscreen.properties]\nDisplayType=1\nDeviceId=17\n"
              "ServerId=18446744073709551615\nOsdStyleId=3\nOSMId=osm-9\n");
}

TEST(MonitorMessages, TheSmallMessagesMatchTheirTables)
{
    // One row per message: the writer call under test and the complete packet it must produce. The
    // order of the rows matters, because the reuse check at the end picks the login result by its
    // index.
    struct Case {
        const char* what;
        std::function<void(TNVPacket&)> write;
        std::vector<uint8_t> golden;
    };
    const std::vector<Case> cases = {
        {"greeting", [](TNVPacket& p) { monitor_messages::writeGreeting(p, "1.2", 7, "B"); },
         MessagesGolden()
             .header(60)
             .word(0x2000000A)
             .word(0x20020001)
             .word(0x20000002)
             .word(0x00110006)
             .chars("1.2", 4)
             .word(0x20000002)
             .word(0x40020001)
             .word(7)
             .word(0x20000002)
             .word(0x00110006)
             .chars("B", 4)
             .bytes},
        {"reply text", [](TNVPacket& p) { monitor_messages::writeReplyText(p, "Error: Unauthorized"); },
         MessagesGolden()
             .header(52)
             .word(0x20000008)
             .word(0x40030100)
             .word(0x20000006)
             .word(0x00110006)
             .chars("Error: Unauthorized", 20)
             .bytes},
        {"login result", [](TNVPacket& p) { monitor_messages::writeLoginResult(p, true); },
         MessagesGolden().header(36).word(0x20000004).word(0x40030112).word(0x20000002).word(0x40110002).word(1).bytes},
        {"user logged in", [](TNVPacket& p) { monitor_messages::writeBare(p, monitor_messages::kCmdUserLoggedIn); },
         MessagesGolden().header(24).word(0x20000001).word(0x20020002).bytes},
        {"monitor information request",
         [](TNVPacket& p) {
             // "Wall" fills a word exactly, so its closing zero needs a second word and the padded
             // size is 8, not 4.
             monitor_messages::writeNamedRequest(p, monitor_messages::kCmdMonitorInformationRequest, "Wall");
         },
         MessagesGolden()
             .header(40)
             .word(0x20000005)
             .word(0x40030104)
             .word(0x20000003)
             .word(0x00110006)
             .chars("Wall", 8)
             .bytes},
    };
    // A fresh packet for every row keeps the rows independent, and the streamed name tells which
    // one failed.
    for (const Case& c : cases) {
        TNVPacket packet(0);
        c.write(packet);
        EXPECT_EQ(bytesOf(packet), c.golden) << c.what;
    }
    // A packet is rewritten whole when reused.
    TNVPacket reused(0);
    // The longer message goes first, so that any bytes it left behind would show up in the shorter
    // one.
    monitor_messages::writeReplyText(reused, "a much longer text than the next one");
    monitor_messages::writeLoginResult(reused, true);
    EXPECT_EQ(bytesOf(reused), cases[2].golden);
}

// A packet of the command with the given fields, built with the codec (the readers' input).
TNVPacket messagesPacketOf(uint32_t command, const std::function<void(TNVPacket&)>& fields)
{
    // The fields are added first, then the packet is finished, and only then are its bytes taken.
    // Parsing those bytes again gives the readers a packet that came from a stream instead of the
    // one still held by the builder.
    TNVPacket packet(command);
    fields(packet);
    packet.finish();
    return messagesParsed(bytesOf(packet));
}

// Passes the value's four bytes as they lie in memory, under the integer field type.
void messagesAddInt(TNVPacket& packet, int32_t value)
{
    packet.addField(monitor_messages::kFieldInt32, &value, 4, NVKind::Field);
}

TEST(MonitorMessages_parser, MonitorInformationReadsFiveItemsAndRefusesBrokenOnes)
{
    // The shortest accepted form: name, screen index, width, height and the dash, with no remote
    // status. The size 2 for "M" counts the letter and its closing zero.
    const auto fiveItems = [](TNVPacket& p) {
        p.addField(monitor_messages::kFieldText, "M", 2, NVKind::Field);
        messagesAddInt(p, 2);
        messagesAddInt(p, 640);
        messagesAddInt(p, 480);
        p.addField(monitor_messages::kFieldNoLayout, "-", 2, NVKind::Field);
    };
    const auto five =
        monitor_messages::readMonitorInformation(messagesPacketOf(monitor_messages::kCmdMonitorInformation, fiveItems));
    ASSERT_TRUE(five);
    // A missing sixth item reads as -1, the same value a peer can send explicitly, so callers
    // cannot tell the two apart.
    EXPECT_EQ(five->remoteStatus, -1);
    EXPECT_EQ(five->width, 640);

    // Each row departs from an accepted packet in one respect, so a refusal points to that
    // respect.
    struct Broken {
        const char* what;
        std::function<void(TNVPacket&)> fields;
    };
    const std::vector<Broken> broken = {
        {"four items",
         [](TNVPacket& p) {
             p.addField(monitor_messages::kFieldText, "M", 2, NVKind::Field);
             messagesAddInt(p, 2);
             messagesAddInt(p, 640);
             messagesAddInt(p, 480);
         }},
        {"a text where the width goes",
         [](TNVPacket& p) {
             p.addField(monitor_messages::kFieldText, "M", 2, NVKind::Field);
             messagesAddInt(p, 2);
             // The digits would convert to a valid width; the item is refused for its type, not
             // its content.
             p.addField(monitor_messages::kFieldText, "640", 4, NVKind::Field);
             messagesAddInt(p, 480);
             p.addField(monitor_messages::kFieldNoLayout, "-", 2, NVKind::Field);
         }},
        {"a layout count past its item",
         [](TNVPacket& p) {
             p.addField(monitor_messages::kFieldText, "M", 2, NVKind::Field);
             messagesAddInt(p, 2);
             messagesAddInt(p, 640);
             messagesAddInt(p, 480);
             // The count claims 1000 bytes while only four follow it in the item. The reader must
             // compare the count with the item's size before it copies.
             const uint32_t words[2] = {1000, 0x41414141};
             p.addField(monitor_messages::kFieldCountedText, words, 8, NVKind::Field);
         }},
        {"a remote status that is no number",
         [](TNVPacket& p) {
             p.addField(monitor_messages::kFieldText, "M", 2, NVKind::Field);
             messagesAddInt(p, 2);
             messagesAddInt(p, 640);
             messagesAddInt(p, 480);
             p.addField(monitor_messages::kFieldNoLayout, "-", 2, NVKind::Field);
             // The sixth item may be absent, but when present it must be a number: a mistyped one
             // refuses the packet instead of falling back to -1.
             p.addField(monitor_messages::kFieldText, "0", 2, NVKind::Field);
         }},
    };
    for (const Broken& b : broken) {
        EXPECT_FALSE(monitor_messages::readMonitorInformation(
            messagesPacketOf(monitor_messages::kCmdMonitorInformation, b.fields)))
            << b.what;
    }
}

TEST(MonitorMessages_parser, TextsOverOneMebibyteAreRefused)
{
    // The two lengths straddle the limit: exactly kMaxPeerTextBytes is accepted, one byte more is
    // refused.
    const std::string big(monitor_messages::kMaxPeerTextBytes + 1, 'x');
    const std::string limit(monitor_messages::kMaxPeerTextBytes, 'x');
    // Builds a show layout request with the layout first and the monitor name second. The inner
    // function captures by reference, which holds because messagesPacketOf calls it before
    // returning.
    const auto showLayout = [](const std::string& layout) {
        return messagesPacketOf(monitor_messages::kCmdLayoutState, [&](TNVPacket& p) {
            vms_common::network::NVPacketTextWriter(p).write(layout);
            p.addField(monitor_messages::kFieldText, "Monitor 1", 10, NVKind::Field);
        });
    };
    EXPECT_FALSE(monitor_messages::readShowLayout(showLayout(big)));
    const auto atLimit = monitor_messages::readShowLayout(showLayout(limit));
    ASSERT_TRUE(atLimit);
    EXPECT_EQ(atLimit->layoutText.size(), limit.size());
    EXPECT_EQ(atLimit->monitorName, "Monitor 1");

    // The same limit through the other text form, a plain text with its closing zero counted in
    // the size.
    const TNVPacket bigName = messagesPacketOf(monitor_messages::kCmdMonitorInformationRequest, [&](TNVPacket& p) {
        p.addField(monitor_messages::kFieldText, big.c_str(), static_cast<int32_t>(big.size() + 1), NVKind::Field);
    });
    EXPECT_FALSE(monitor_messages::readFirstText(bigName));
}

TEST(MonitorMessages_parser, ShowLayoutTakesAPlainOrCountedTextAndNeedsTwoItems)
{
    // The layout comes as a plain text here, whereas the size test above writes it with
    // NVPacketTextWriter; the reader has to take both.
    const auto plain =
        monitor_messages::readShowLayout(messagesPacketOf(monitor_messages::kCmdLayoutState, [](TNVPacket& p) {
            p.addField(monitor_messages::kFieldText, "[Lobby]\r\n", 10, NVKind::Field);
            // The name ends at its first zero byte.
            p.addField(monitor_messages::kFieldText, "Wall\0junk", 10, NVKind::Field);
        }));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->layoutText, "[Lobby]\r\n");
    EXPECT_EQ(plain->monitorName, "Wall");

    // The layout alone is not enough: without the monitor name the request is refused.
    EXPECT_FALSE(monitor_messages::readShowLayout(messagesPacketOf(monitor_messages::kCmdLayoutState, [](TNVPacket& p) {
        vms_common::network::NVPacketTextWriter(p).write("[Lobby]\r\n");
    })));
    // A layout state of the command id alone describes nothing.
    EXPECT_FALSE(
        monitor_messages::readLayoutState(messagesPacketOf(monitor_messages::kCmdLayoutState, [](TNVPacket&) {})));
}

TEST(MonitorMessages_parser, RemoteActiveLayoutAndLoginResult)
{
    // The name comes first and the layout second, the reverse of the show layout request. The dash
    // stays an ordinary text in this message.
    const auto active = monitor_messages::readRemoteActiveLayout(
        messagesPacketOf(monitor_messages::kCmdRemoteActiveLayout, [](TNVPacket& p) {
            p.addField(monitor_messages::kFieldText, "Wall", 5, NVKind::Field);
            vms_common::network::NVPacketTextWriter(p).write("-");
        }));
    ASSERT_TRUE(active);
    EXPECT_EQ(active->monitorName, "Wall");
    EXPECT_EQ(active->layoutText, "-");

    const auto loginFalse =
        monitor_messages::readLoginResult(messagesPacketOf(monitor_messages::kCmdLoginResult, [](TNVPacket& p) {
            // The boolean is a single byte here, while the golden login result shows it filling a
            // whole word on the wire.
            const uint8_t zero = 0;
            p.addField(monitor_messages::kFieldBool, &zero, 1, NVKind::Field);
        }));
    // Compared with an optional holding false, because EXPECT_FALSE on the optional would also
    // pass if nothing had been read.
    EXPECT_EQ(loginFalse, std::optional<bool>(false));
    // A result without its item is "no answer", not a refused login.
    EXPECT_FALSE(
        monitor_messages::readLoginResult(messagesPacketOf(monitor_messages::kCmdLoginResult, [](TNVPacket&) {})));
}

}  // namespace
