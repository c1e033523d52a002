// NVPacket writer and reader: field ids by kind, placeholders under a selection, positional reads.
#include <cstring>

#include <gtest/gtest.h>

#include "common/marshalling/nvpacket/marshalling_nv_visitors.h"
#include "common/network/nvpacket/nvpacket.h"
#include "tests/marshalling/marshalling_test_records.h"

namespace vexor::test {
namespace {

namespace mn = vms_common::marshalling::nvpacket;
using vms_common::network::kNVTextFieldId;
using vms_common::network::TNVPacket;

struct ThreeFields {
    std::string text = "ab";
    bool flag = true;
    uint64_t big = 0x0102030405060708ull;
    void accept(IVisitor& visitor)
    {
        visitor.visitString("text", text, Attributes<std::string>(kContextAll, 0));
        visitor.visitBool("flag", flag, Attributes<bool>(kContextAll, 0));
        visitor.visitUInt64("big", big, Attributes<uint64_t>(kContextIdentity, 0, 0, UINT64_MAX));
    }
};

template <typename T>
TNVPacket written(T& record, std::shared_ptr<IDto> dto = nullptr)
{
    TNVPacket packet(0x400302DA);
    mn::Serializer serializer(packet, std::move(dto));
    ObjectWrapper<T> wrapper(record);
    serializer.visit(wrapper);
    packet.finish();
    return TNVPacket(packet);  // parsed again from its bytes
}

struct ItemShape {
    uint32_t id;
    int32_t size;
};

std::vector<ItemShape> shapes(const TNVPacket& packet)
{
    std::vector<ItemShape> result;
    for (const auto& item : packet.items()) {
        result.push_back({item.id, item.size});
    }
    return result;
}

TEST(NvVisitor, IdsAndSizesInFieldOrder)
{
    ThreeFields record;
    TNVPacket packet = written(record);
    auto items = shapes(packet);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, kNVTextFieldId);
    EXPECT_EQ(items[0].size, 4);  // "ab", zero, padding
    EXPECT_EQ(std::memcmp(packet.items()[0].data, "ab\0", 3), 0);
    EXPECT_EQ(items[1].id, 0x40110002u);
    EXPECT_EQ(packet.items()[1].data[0], 1);
    EXPECT_EQ(items[2].id, 0x40110012u);
    EXPECT_EQ(items[2].size, 8);
    uint64_t big = 0;
    std::memcpy(&big, packet.items()[2].data, 8);
    EXPECT_EQ(big, record.big);
}

TEST(NvVisitor, MaskedFieldsBecomePlaceholdersAndReadBackWithoutOverrun)
{
    ThreeFields record;
    TNVPacket packet = written(record, std::make_shared<Dto>(kContextCreate));
    auto items = shapes(packet);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2].id, 0x40110012u);
    EXPECT_EQ(items[2].size, 4);  // the 4-byte placeholder of a 64-bit field
    // The placeholder is shorter than the field: the reader keeps the field's value.
    ThreeFields copy;
    copy.big = 99;
    copy.text = "zz";
    mn::Deserializer reader(packet);
    ObjectWrapper<ThreeFields> wrapper(copy);
    reader.visit(wrapper);
    EXPECT_EQ(copy.big, 99u);
    EXPECT_EQ(copy.text, "ab");
}

TEST(NvVisitor, EveryScalarKindRoundTripsAndNestedValuesTakeNoItem)
{
    AllKinds record;
    record.text = "hello";
    record.flag = true;
    record.single = 1.5f;
    record.ratio = -2.25;
    record.i8 = -5;
    record.i16 = -300;
    record.port = 51410;
    record.i64 = INT64_MIN;
    record.u8 = 200;
    record.u16 = 65535;
    record.u32 = 4000000000u;
    record.u64 = UINT64_MAX;
    record.items.resize(2);
    record.tags = {"a"};
    TNVPacket packet = written(record);
    EXPECT_EQ(packet.items().size(), 14u);

    AllKinds copy;
    mn::Deserializer reader(packet);
    ObjectWrapper<AllKinds> wrapper(copy);
    reader.visit(wrapper);
    EXPECT_EQ(copy.text, "hello");
    EXPECT_TRUE(copy.flag);
    EXPECT_EQ(copy.single, 1.5f);
    EXPECT_EQ(copy.ratio, -2.25);
    EXPECT_EQ(copy.i8, -5);
    EXPECT_EQ(copy.i16, -300);
    EXPECT_EQ(copy.port, 51410);
    EXPECT_EQ(copy.i64, INT64_MIN);
    EXPECT_EQ(copy.u8, 200);
    EXPECT_EQ(copy.u16, 65535);
    EXPECT_EQ(copy.u32, 4000000000u);
    EXPECT_EQ(copy.u64, UINT64_MAX);
    EXPECT_TRUE(copy.items.empty());
}

struct TwoInts {
    int32_t first = 1;
    int32_t second = 2;
    void accept(IVisitor& visitor)
    {
        visitor.visitInt32("first", first, Attributes<int32_t>(0, 0, 0, 0));
        visitor.visitInt32("second", second, Attributes<int32_t>(0, 0, 0, 0));
    }
};

// A record of two int fields read from a packet holding one int item of the given bytes.
TwoInts readFromOneItem(const void* data, int32_t length)
{
    TNVPacket packet(0x400302DC);
    packet.addField(mn::kFieldInt, data, length, vms_common::network::Field);
    packet.finish();
    TNVPacket parsed(packet);
    TwoInts record;
    mn::Deserializer reader(parsed);
    ObjectWrapper<TwoInts> wrapper(record);
    reader.visit(wrapper);
    return record;
}

TEST(NvVisitor_parser, FieldTakesFirstMatchingItemAtOrAfterItsPosition)
{
    // The packet holds only the second field's item: the first field takes it, the second finds none
    // at or after its own position.
    const int32_t value = 42;
    TwoInts record = readFromOneItem(&value, 4);
    EXPECT_EQ(record.first, 42);
    EXPECT_EQ(record.second, 2);

    // A 2-byte item is padded to 4 data bytes on the wire; the padding is zero, so it reads as 7.
    const uint16_t small = 7;
    EXPECT_EQ(readFromOneItem(&small, 2).first, 7);
}

}  // namespace
}  // namespace vexor::test
