#include "common/network/nvpacket/nvpacket.h"
#include "tests/common/test_support.h"
#include "tests/network/nvpacket_golden.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vms_common::network;
using vexor::test::golden::bytesOf;
using vexor::test::golden::streamOf;

// A packet from the words that follow the header; the length word is right unless lengthDelta is given.
std::vector<uint8_t> packetOfWords(const std::vector<uint32_t>& words, int lengthDelta = 0)
{
    std::vector<uint8_t> bytes(20 + 4 * words.size(), 0);
    const uint32_t length = static_cast<uint32_t>(bytes.size() - 4 + lengthDelta);
    std::memcpy(bytes.data(), &length, 4);
    for (size_t i = 0; i < words.size(); ++i) {
        std::memcpy(&bytes[20 + 4 * i], &words[i], 4);
    }
    return bytes;
}

TNVPacket parsed(const std::vector<uint8_t>& bytes, bool* ok = nullptr)
{
    TNVPacket packet{NVStreamHandle()};
    const bool result = packet.setStream(streamOf(bytes));
    if (ok != nullptr) {
        *ok = result;
    }
    return packet;
}

TEST(NvPacketWire, BuildsTheWorkedExampleByteForByte)
{
    TNVPacket packet(0x4003011E);
    packet.addField(kNVTextFieldId, "cam1", 5, NVKind::Field);
    const int32_t seven = 7;
    packet.addField(0x40110005, &seven, 4, NVKind::Field);
    packet.finish();
    EXPECT_EQ(bytesOf(packet), vexor::test::golden::kWorkedExample);
}

TEST(NvPacketWire_parser, ParsesTheWorkedExampleIntoItsItemTree)
{
    const auto& bytes = vexor::test::golden::kWorkedExample;
    bool ok = false;
    TNVPacket packet = parsed(bytes, &ok);
    ASSERT_TRUE(ok) << packet.parseError();
    EXPECT_EQ(packet.commandId(), 0x4003011Eu);
    EXPECT_EQ(packet.commandType(), 4);
    EXPECT_EQ(packet.commandGroup(), 0x003);
    EXPECT_EQ(packet.commandNumber(), 0x011E);

    const uint8_t* base = reinterpret_cast<const uint8_t*>(packet.stream()->memory());
    ASSERT_EQ(packet.topLevelItems().size(), 1u);
    const NVItem& command = packet.topLevelItems()[0];
    EXPECT_EQ(command.kind, NVKind::Field);
    EXPECT_EQ(command.id, 0x4003011Eu);
    EXPECT_EQ(command.size, 28);
    EXPECT_EQ(command.data - base, 28);

    ASSERT_EQ(packet.items().size(), 2u);
    EXPECT_EQ(packet.items()[0].id, kNVTextFieldId);
    EXPECT_EQ(packet.items()[0].size, 8);
    EXPECT_EQ(packet.items()[0].data - base, 36);
    EXPECT_EQ(packet.items()[1].id, 0x40110005u);
    EXPECT_EQ(packet.items()[1].size, 4);
    EXPECT_EQ(packet.items()[1].data - base, 52);
    EXPECT_EQ(nvItemUInt(packet.items()[1]), 7u);

    // The text item read two ways: all its data bytes, or up to the first zero.
    EXPECT_EQ(nvItemText(packet.items()[0]), std::string("cam1\0\0\0\0", 8));
    std::string text;
    EXPECT_EQ(packet.getString(kNVTextFieldId, text), 0);
    EXPECT_EQ(text, "cam1");
    int32_t value = 0;
    EXPECT_EQ(packet.getValue(0x40110005, value), 1);
    EXPECT_EQ(value, 7);
}

TEST(NvPacketWire, CommandWithoutFieldsIs28Bytes)
{
    TNVPacket packet(0x10020001);
    packet.finish();
    const std::vector<uint8_t> expected = {0x18, 0, 0, 0, 0, 0, 0,    0, 0, 0,    0,    0,    0,    0,
                                           0,    0, 0, 0, 0, 0, 0x01, 0, 0, 0x20, 0x01, 0x00, 0x02, 0x10};
    EXPECT_EQ(bytesOf(packet), expected);
    bool ok = false;
    TNVPacket back = parsed(bytesOf(packet), &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(back.items().empty());
    EXPECT_EQ(back.commandId(), 0x10020001u);
}

TEST(NvPacketWire, PadsFieldDataToWholeWords)
{
    struct Case {
        std::string data;
        uint32_t descriptor;
        size_t packetSize;
    };
    const Case cases[] = {
        {std::string("abc\0", 4), 0x20000002, 40},
        {std::string("abcd\0", 5), 0x20000003, 44},
        {std::string(), 0x20000001, 36},
        {std::string("a"), 0x20000002, 40},
    };
    for (const auto& c : cases) {
        TNVPacket packet(0x40000001);
        packet.addField(0x40110006, c.data.data(), static_cast<int32_t>(c.data.size()), NVKind::Field);
        packet.finish();
        const auto bytes = bytesOf(packet);
        ASSERT_EQ(bytes.size(), c.packetSize) << c.data.size();
        uint32_t descriptor = 0;
        std::memcpy(&descriptor, &bytes[28], 4);
        EXPECT_EQ(descriptor, c.descriptor) << c.data.size();
        for (size_t i = 36 + c.data.size(); i < bytes.size(); ++i) {
            EXPECT_EQ(bytes[i], 0) << "padding byte " << i;
        }
    }
}

TEST(NvPacketWire, FieldWithIdZeroWritesNothing)
{
    TNVPacket packet(0x4003011E);
    const auto before = bytesOf(packet);
    packet.addField(0, "x", 1, NVKind::Field);
    EXPECT_EQ(bytesOf(packet), before);
}

TEST(NvPacketWire, CountedTextWriterWritesCountThenBytes)
{
    TNVPacket packet(0x40000001);
    NVPacketTextWriter(packet).write("ab");
    packet.finish();
    const auto bytes = bytesOf(packet);
    ASSERT_EQ(bytes.size(), 28u + 16u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 28, bytes.end()), vexor::test::golden::kCountedTextItem);
    TNVPacket back = parsed(bytes);
    ASSERT_EQ(back.items().size(), 1u);
    EXPECT_EQ(nvItemText(back.items()[0]), "ab");
}

TEST(NvPacketWire, FinishAgainAfterMoreFieldsUpdatesBothWords)
{
    TNVPacket packet(0x4003011E);
    packet.addField(kNVTextFieldId, "cam1", 5, NVKind::Field);
    packet.finish();
    const int32_t seven = 7;
    packet.addField(0x40110005, &seven, 4, NVKind::Field);
    packet.finish();
    EXPECT_EQ(bytesOf(packet), vexor::test::golden::kWorkedExample);
}

TEST(NvPacketWire, PacketWithoutCommandStartsItsItemsAtOffset20)
{
    TNVPacket packet(0);
    const int32_t seven = 7;
    packet.addField(0x00110005, &seven, 4, NVKind::Field);
    packet.finish();
    const auto bytes = bytesOf(packet);
    ASSERT_EQ(bytes.size(), 32u);
    uint32_t descriptor = 0;
    std::memcpy(&descriptor, &bytes[20], 4);
    EXPECT_EQ(descriptor, 0x20000002u);
    bool ok = false;
    TNVPacket back = parsed(bytes, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back.commandId(), 0x00110005u);  // the first top-level item's id
    EXPECT_TRUE(back.items().empty());  // a type-0 id is never a container
}

TEST(NvPacketWire, WritesEmptyInlineAndRawItems)
{
    TNVPacket packet(0x40000001);
    packet.addField(0, nullptr, 0, NVKind::Empty);
    const uint32_t inlineValue = 0xF1234567;  // only the low 28 bits travel
    packet.addField(0, &inlineValue, 0, NVKind::Inline);
    packet.addField(0, "raw", 3, NVKind::Raw);
    packet.finish();
    bool ok = false;
    TNVPacket back = parsed(bytesOf(packet), &ok);
    ASSERT_TRUE(ok) << back.parseError();
    ASSERT_EQ(back.items().size(), 3u);
    EXPECT_EQ(back.items()[0].kind, NVKind::Empty);
    EXPECT_EQ(back.items()[0].data, nullptr);
    EXPECT_EQ(back.items()[1].kind, NVKind::Inline);
    EXPECT_EQ(nvItemUInt(back.items()[1]), 0x01234567u);
    EXPECT_EQ(back.items()[2].kind, NVKind::Raw);
    EXPECT_EQ(back.items()[2].size, 4);
    EXPECT_EQ(std::memcmp(back.items()[2].data, "raw\0", 4), 0);
}

TEST(NvPacketWire, AddsAWholeFileAsOneField)
{
    vexor::test::TempDir dir;
    vexor::test::writeFile(dir.file("clip.bin"), "12345");
    TNVPacket packet(0x40000001);
    EXPECT_EQ(packet.addFileField(0x40110099, dir.file("clip.bin")), 5);
    EXPECT_EQ(packet.addFileField(0x4011009A, dir.file("missing.bin")), 0);
    EXPECT_EQ(packet.addFileField(0, dir.file("clip.bin")), 0);
    packet.finish();
    TNVPacket back = parsed(bytesOf(packet));
    ASSERT_EQ(back.items().size(), 2u);
    EXPECT_EQ(back.items()[0].size, 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.items()[0].data), 8), std::string("12345\0\0\0", 8));
    EXPECT_EQ(back.items()[1].id, 0x4011009Au);
    EXPECT_EQ(back.items()[1].size, 0);  // descriptor 0x20000001 and the id
}

TEST(NvPacketWire, GetDataCutsThePaddingWithAKnownLength)
{
    TNVPacket packet = parsed(vexor::test::golden::kWorkedExample);
    TRyxMemoryStream out;
    EXPECT_EQ(packet.getData(kNVTextFieldId, out, 0, 5), 0);
    EXPECT_EQ(out.size(), 5u);
    EXPECT_EQ(std::memcmp(out.memory(), "cam1", 5), 0);
    // A length beyond the data never grows the output with undefined bytes.
    TRyxMemoryStream other;
    EXPECT_EQ(packet.getData(kNVTextFieldId, other, 0, 100), 0);
    EXPECT_EQ(other.size(), 8u);
    EXPECT_EQ(packet.getData(0x12345678, other), -1);
}

TEST(NvPacketWire, LookupsByIdAndIndex)
{
    TNVPacket packet(0x40000001);
    const int32_t values[] = {1, 2, 3};
    packet.addField(0x40110005, &values[0], 4, NVKind::Field);
    packet.addField(0x4011000F, "x", 2, NVKind::Field);
    packet.addField(0x40110005, &values[1], 4, NVKind::Field);
    packet.finish();
    TNVPacket back = parsed(bytesOf(packet));

    int32_t value = 0;
    EXPECT_EQ(back.getValue(0x40110005, value, 1), 2);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(back.getValue(0x40110005, value, 3), -1);
    EXPECT_EQ(value, 2);  // unchanged
    int32_t index = 1;
    ASSERT_NE(back.findNextItem(0x40110005, index), nullptr);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(back.findItem(0x4011000F), &back.items()[1]);
    EXPECT_EQ(back.itemAt(0x4011000F, 1), &back.items()[1]);
    EXPECT_EQ(back.itemAt(0x40110005, 1), nullptr);
    EXPECT_EQ(back.itemAt(0x40110005, 3), nullptr);
    EXPECT_EQ(back.itemAt(0x40110005, -1), nullptr);
    std::string text = "unchanged";
    EXPECT_FALSE(back.hasString(0x40110077, text));
    EXPECT_EQ(text, "unchanged");
}

TEST(NvPacketWire, CopyParsesAgainAndMoveLeavesTheSourceEmpty)
{
    TNVPacket original = parsed(vexor::test::golden::kWorkedExample);
    TNVPacket copy(original);
    EXPECT_EQ(bytesOf(copy), vexor::test::golden::kWorkedExample);
    EXPECT_NE(copy.stream(), original.stream());
    ASSERT_EQ(copy.items().size(), 2u);
    EXPECT_EQ(copy.commandId(), 0x4003011Eu);

    TRyxMemoryStream* stream = original.stream();
    TNVPacket moved(std::move(original));
    EXPECT_EQ(moved.stream(), stream);
    EXPECT_EQ(moved.items().size(), 2u);
    EXPECT_EQ(original.stream(), nullptr);  // NOLINT(bugprone-use-after-move): the moved-from state is tested
    EXPECT_TRUE(original.items().empty());
    EXPECT_EQ(original.commandId(), 0u);
}

TEST(NvPacketWire, ClearKeepsTheStreamAndTakeStreamHandsItOver)
{
    TNVPacket packet = parsed(vexor::test::golden::kWorkedExample);
    TRyxMemoryStream* stream = packet.stream();
    const uint64_t capacity = stream->capacity();
    packet.clear();
    EXPECT_EQ(packet.stream(), stream);
    EXPECT_EQ(stream->size(), 0u);
    EXPECT_EQ(stream->capacity(), capacity);
    EXPECT_TRUE(packet.items().empty());
    EXPECT_EQ(packet.commandId(), 0u);

    packet.setCommand(0x4003011E);
    NVStreamHandle taken = packet.takeStream();
    EXPECT_EQ(taken.get(), stream);
    EXPECT_EQ(packet.stream(), nullptr);
    packet.addField(0x40110005, "1234", 4, NVKind::Field);  // no stream: nothing, no crash
    packet.finish();
}

// Nested levels: a field with an id of type 1 or 3 inside the command item holds items; other types hold
// plain bytes.
TEST(NvPacketWire_parser, NestsOnlyUnderIdTypesOneAndThree)
{
    for (uint32_t type = 0; type < 5; ++type) {
        const uint32_t containerId = type << 28 | 0x00110001;
        // command item (7 words): id, then a field (5 words): its id, an inner field (2 words: id, value)
        // and an empty item.
        const auto bytes =
            packetOfWords({0x20000007, 0x40000001, 0x20000005, containerId, 0x20000002, 0x40110005, 9, 0x00000000});
        bool ok = false;
        TNVPacket packet = parsed(bytes, &ok);
        ASSERT_TRUE(ok) << type << ": " << packet.parseError();
        ASSERT_EQ(packet.items().size(), 1u);
        const NVItem& field = packet.items()[0];
        if (type == 1 || type == 3) {
            ASSERT_EQ(field.children.size(), 2u) << type;
            EXPECT_EQ(field.children[0].id, 0x40110005u);
            EXPECT_EQ(nvItemUInt(field.children[0]), 9u);
            EXPECT_EQ(field.children[1].kind, NVKind::Empty);
        } else {
            EXPECT_TRUE(field.children.empty()) << type;
            EXPECT_EQ(field.size, 16);
        }
    }
}

TEST(NvPacketWire_parser, IgnoresOneToThreeTrailingBytes)
{
    for (size_t extra = 1; extra <= 3; ++extra) {
        auto bytes = vexor::test::golden::kWorkedExample;
        bytes.insert(bytes.end(), extra, 0xEE);
        const uint32_t length = static_cast<uint32_t>(bytes.size() - 4);
        std::memcpy(bytes.data(), &length, 4);
        bool ok = false;
        TNVPacket packet = parsed(bytes, &ok);
        EXPECT_TRUE(ok) << extra;
        EXPECT_EQ(packet.items().size(), 2u);
    }
}

TEST(NvPacketWire_parser, RawItemsUpToTheLimit)
{
    std::vector<uint32_t> words = {0x20000001, 0x40000001, 0x30000000 | 2499999u};
    words.resize(words.size() + 2499999u, 0);
    bool ok = false;
    TNVPacket packet = parsed(packetOfWords(words), &ok);
    ASSERT_TRUE(ok) << packet.parseError();
    ASSERT_EQ(packet.topLevelItems().size(), 2u);
    EXPECT_EQ(packet.topLevelItems()[1].size, 9999996);

    // One word more is refused for its size alone, before its data is even looked at.
    TNVPacket tooLarge = parsed(packetOfWords({0x20000001, 0x40000001, 0x30000000 | 2500000u}), &ok);
    EXPECT_FALSE(ok);
    EXPECT_STREQ(tooLarge.parseError(), "raw item too large");
}

// Malformed packets are rejected whole: no item of them is left to read.
struct Malformed {
    const char* name;
    std::vector<uint8_t> bytes;
};

class NvPacketWire_parser_malformed : public testing::TestWithParam<Malformed> {};

TEST_P(NvPacketWire_parser_malformed, IsRejectedWhole)
{
    bool ok = true;
    TNVPacket packet = parsed(GetParam().bytes, &ok);
    EXPECT_FALSE(ok);
    EXPECT_STRNE(packet.parseError(), "");
    EXPECT_TRUE(packet.items().empty());
    EXPECT_TRUE(packet.topLevelItems().empty());
    EXPECT_EQ(packet.commandId(), 0u);
}

std::vector<uint32_t> deeplyNested(int levels)
{
    // Each level is a type-1 field holding the next one; the innermost holds nothing.
    std::vector<uint32_t> words;
    for (int i = 0; i < levels; ++i) {
        words.push_back(0x20000000 | static_cast<uint32_t>(1 + 2 * (levels - i - 1)));
        words.push_back(0x10110001);
    }
    std::vector<uint32_t> packet = {0x20000000 | static_cast<uint32_t>(1 + words.size()), 0x40000001};
    packet.insert(packet.end(), words.begin(), words.end());
    return packet;
}

std::vector<Malformed> malformedCases()
{
    std::vector<Malformed> cases;
    auto example = vexor::test::golden::kWorkedExample;
    cases.push_back({"23 bytes", std::vector<uint8_t>(example.begin(), example.begin() + 23)});
    {
        auto bytes = std::vector<uint8_t>(example.begin(), example.begin() + 23);
        bytes[0] = 19;  // the length word agrees with the size
        cases.push_back({"23 bytes with a matching length word", bytes});
    }
    cases.push_back({"length word too small", packetOfWords({0x20000001, 0x40000001}, -4)});
    cases.push_back({"length word too large", packetOfWords({0x20000001, 0x40000001}, 4)});
    cases.push_back({"kind 4 at the top", packetOfWords({0x40000001, 0x40000001})});
    cases.push_back({"kind 15 at the top", packetOfWords({0xF0000000})});
    cases.push_back(
        {"kind 4 inside the command item", packetOfWords({0x20000003, 0x40000001, 0x40000000, 0x00000000})});
    cases.push_back(
        {"field with count 0 inside the command item", packetOfWords({0x20000002, 0x40000001, 0x20000000})});
    cases.push_back({"field with count 0 at the top", packetOfWords({0x20000000})});
    cases.push_back({"field running past the command item",
                     packetOfWords({0x20000003, 0x40000001, 0x20000005, 0x40110005, 7, 0, 0, 0})});
    cases.push_back({"command item running past the packet", packetOfWords({0x20000009, 0x40000001, 0x20000001})});
    cases.push_back({"raw item running past the packet", packetOfWords({0x20000001, 0x40000001, 0x30000004, 0})});
    cases.push_back({"raw item running past its container", packetOfWords({0x20000003, 0x40000001, 0x30000002, 0, 0})});
    cases.push_back({"nested field running past its container",
                     packetOfWords({0x20000005, 0x40000001, 0x20000003, 0x10110001, 0x20000004, 0x40110005})});
    cases.push_back({"nesting deeper than the limit", packetOfWords(deeplyNested(kMaxNVNestingDepth + 1))});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, NvPacketWire_parser_malformed, testing::ValuesIn(malformedCases()),
                         [](const testing::TestParamInfo<Malformed>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

TEST(NvPacketWire_parser, NestingUpToTheLimitIsAccepted)
{
    bool ok = false;
    TNVPacket packet = parsed(packetOfWords(deeplyNested(kMaxNVNestingDepth - 1)), &ok);
    EXPECT_TRUE(ok) << packet.parseError();
}

TEST(NvPacketWire_parser, ShortItemsReadAsNothing)
{
    // A kind-2 field holding only its id: no data word to read.
    bool ok = false;
    TNVPacket packet = parsed(packetOfWords({0x20000004, 0x40000001, 0x20000001, 0x40110005, 0x00000000}), &ok);
    ASSERT_TRUE(ok) << packet.parseError();
    ASSERT_EQ(packet.items().size(), 2u);
    EXPECT_EQ(nvItemUInt(packet.items()[0]), 0u);
    EXPECT_EQ(nvItemUInt(packet.items()[1]), 0u);  // kind 0: no data at all
    int32_t value = 42;
    EXPECT_EQ(packet.getValue(0x40110005, value), -1);
    EXPECT_EQ(value, 42);

    // Counted texts whose count runs past the item, and a text without a zero byte.
    const auto counted = packetOfWords(
        {0x20000008, 0x40000001, 0x20000003, 0x40110014, 9, 0x64636261, 0x20000002, 0x00110006, 0x64636261});
    TNVPacket texts = parsed(counted, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(texts.items().size(), 2u);
    EXPECT_EQ(nvItemText(texts.items()[0]), "");
    std::string text;
    EXPECT_EQ(texts.getString(kNVTextFieldId, text), 1);
    EXPECT_EQ(text, "abcd");
}

}  // namespace
