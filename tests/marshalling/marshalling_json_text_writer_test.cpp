// The JSON text writer against the value writer dumped: the same text for every field kind, selection,
// awkward texts and numbers, repeated and unordered names, and a writer reused across records.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/marshalling/json/marshalling_json.h"
#include "tests/marshalling/marshalling_test_records.h"

namespace vexor::test {
namespace {

namespace mj = vms_common::marshalling::json;

const int kMasks[] = {0, kContextIdentity, kContextCreate, kContextUpdate, 0x8, 0x7FFFFFFF};

std::string valueText(AllKinds& record, int mask)
{
    return mj::dumpText(mj::serialize(record, mask));
}

std::vector<AllKinds> awkwardRecords()
{
    std::vector<AllKinds> records(1);  // the defaults
    AllKinds texts;
    texts.id = "quote \" backslash \\ slash / tab \t newline \n bell \x07 del \x7f";
    texts.text = "umlaut \xC3\xA4, euro \xE2\x82\xAC, emoji \xF0\x9F\x98\x80";
    texts.secret = "broken \xFF\xFE utf-8 \xC3";
    texts.tags = {"", "plain", "\x01\x1f", "\xED\xA0\x80"};
    texts.inner.name = "nested \"quoted\"";
    texts.items.resize(3);
    texts.items[1].name = "second";
    texts.items[2].count = -7;
    texts.blob = BinaryValue{{0, 1, 255}, 0};
    records.push_back(texts);
    const double doubles[] = {std::numeric_limits<double>::quiet_NaN(),
                              INFINITY,
                              -INFINITY,
                              -0.0,
                              1e300,
                              0.1,
                              5e-324,
                              123456789012345678.0,
                              1.0 / 3.0};
    for (double d : doubles) {
        AllKinds numbers;
        numbers.ratio = d;
        numbers.single = static_cast<float>(d);
        numbers.i8 = INT8_MIN;
        numbers.i16 = INT16_MIN;
        numbers.port = INT32_MAX;
        numbers.i64 = INT64_MIN;
        numbers.u8 = UINT8_MAX;
        numbers.u16 = UINT16_MAX;
        numbers.u32 = UINT32_MAX;
        numbers.u64 = UINT64_MAX;
        numbers.flag = true;
        numbers.blob = BinaryValue{{9}, 42};
        records.push_back(numbers);
    }
    return records;
}

TEST(JsonTextWriter, SameTextAsTheDumpedValueForEveryKindAndMask)
{
    for (AllKinds& record : awkwardRecords()) {
        for (int mask : kMasks) {
            EXPECT_EQ(mj::serializeText(record, mask), valueText(record, mask)) << "mask " << mask;
        }
    }
}

TEST(JsonTextWriter, OneWriterServesManyRecords)
{
    std::vector<AllKinds> records = awkwardRecords();
    mj::TextSerializer writer(std::make_shared<Dto>(kContextAll));
    // Deep first, then shallow, then deep again: kept buffers must not leak into the next record.
    std::vector<AllKinds*> order;
    for (auto& record : records) {
        order.push_back(&record);
    }
    order.push_back(&records[0]);
    order.push_back(&records[1]);
    for (AllKinds* record : order) {
        std::string text = "prefix:";
        ObjectWrapper<AllKinds> wrapper(*record);
        writer.write(wrapper, text);
        EXPECT_EQ(text, "prefix:" + valueText(*record, kContextAll));
    }
}

TEST(JsonTextWriter, SecretsLeftOutAsInTheDragForm)
{
    AllKinds record;
    record.secret = "hunter2";
    std::string text;
    mj::TextSerializer writer;
    writer.setOmitSecrets(true);
    ObjectWrapper<AllKinds> wrapper(record);
    writer.write(wrapper, text);
    EXPECT_EQ(text, mj::dumpText(mj::serializeWithoutSecrets(record)));
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
}

// Names out of order, repeated, empty, upper case before lower case and beyond ASCII.
struct UnorderedNames {
    std::string first = "1";
    int32_t a = 2;
    std::string second = "3";
    std::string empty = "4";
    bool upper = true;
    std::string accented = "6";
    Inner inner;
    Inner again;

    void accept(IVisitor& visitor)
    {
        const Attributes<std::string> text(kContextAll, 0);
        visitor.visitString("b", first, text);
        visitor.visitInt32("a", a, Attributes<int32_t>(kContextAll, 0, 0, 9));
        visitor.visitString("b", second, text);
        visitor.visitString("", empty, text);
        visitor.visitBool("B", upper, Attributes<bool>(kContextAll, 0));
        visitor.visitString("\xC3\xA9t\xC3\xA9", accented, text);
        visitNested(visitor, "n", inner, text);
        again.count = 9;
        visitNested(visitor, "n", again, text);
    }
};

TEST(JsonTextWriter, MembersInNameOrderAndARepeatedNameKeepsItsLastValue)
{
    UnorderedNames record;
    const std::string expected = mj::dumpText(mj::serialize(record, kContextAll));
    EXPECT_EQ(mj::serializeText(record, kContextAll), expected);
    EXPECT_EQ(expected, "{\"\":\"4\",\"B\":true,\"a\":2,\"b\":\"3\",\"n\":{\"count\":9,\"id\":\"\",\"name\":\"inner\"},"
                        "\"\xC3\xA9t\xC3\xA9\":\"6\"}");
}

}  // namespace
}  // namespace vexor::test
