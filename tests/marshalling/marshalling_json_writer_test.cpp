// JSON writer: selection by mask, the JSON kind of every field type, placement and element selection.
#include <gtest/gtest.h>

#include "common/marshalling/json/marshalling_json.h"
#include "tests/marshalling/marshalling_test_records.h"

namespace vexor::test {
namespace {

namespace mj = vms_common::marshalling::json;

TEST(JsonWriter_numbers, WithoutSelectionEveryFieldInNameOrder)
{
    AllKinds record;
    nlohmann::json target;
    mj::Serializer serializer(target);
    ObjectWrapper<AllKinds> wrapper(record);
    serializer.visit(wrapper);
    EXPECT_EQ(mj::dumpText(target),
              R"({"blob":{"bytes":[],"subtype":null},"flag":false,"i16":0,"i64":0,"i8":0,"id":"",)"
              R"("inner":{"count":3,"id":"","name":"inner"},"items":[],"port":80,"ratio":0.0,"secret":"",)"
              R"("single":0.0,"tags":[],"text":"t","u16":0,"u32":0,"u64":0,"u8":0})");
}

struct MaskCase {
    int mask;
    const char* expected;
};

class JsonWriterMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(JsonWriterMask, WritesOnlySelectedFields)
{
    Inner record;
    record.id = "7";
    EXPECT_EQ(mj::dumpText(mj::serialize(record, GetParam().mask)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Masks, JsonWriterMask,
                         ::testing::Values(MaskCase{0, "null"}, MaskCase{4, R"({"count":3,"name":"inner"})"},
                                           MaskCase{16, R"({"count":3,"name":"inner"})"},
                                           MaskCase{2, R"({"count":3,"id":"7","name":"inner"})"}, MaskCase{8, "null"}));

TEST(JsonWriter_numbers, ExtremeValuesKeepTheirRangeAndFloatIsWidenedExactly)
{
    AllKinds record;
    record.i8 = -128;
    record.u8 = 255;
    record.i64 = INT64_MIN;
    record.u64 = UINT64_MAX;
    record.single = 0.1f;
    nlohmann::json value = mj::serialize(record, kContextCreate);
    EXPECT_EQ(value["i8"].dump(), "-128");
    EXPECT_EQ(value["u8"].dump(), "255");
    EXPECT_EQ(value["i64"].dump(), "-9223372036854775808");
    EXPECT_EQ(value["u64"].dump(), "18446744073709551615");
    EXPECT_TRUE(value["u64"].is_number_unsigned());
    EXPECT_EQ(value["single"].get<double>(), static_cast<double>(0.1f));
    EXPECT_EQ(value["single"].dump(), "0.10000000149011612");
}

TEST(JsonWriter, SelectedArrayCarriesItsElementsUnderCreateMask)
{
    AllKinds record;
    record.items.resize(2);
    record.items[0].id = "a";
    record.items[1].name = "second";
    record.tags = {"x", "y"};
    nlohmann::json value = mj::serialize(record, kContextCreate);
    // "items" is selected: both elements are written, each with its own selected fields ("id" left out).
    EXPECT_EQ(value["items"].dump(), R"([{"count":3,"name":"inner"},{"count":3,"name":"second"}])");
    // "tags" has contexts 2 only: not written at all.
    EXPECT_FALSE(value.contains("tags"));
    // Without a selection every text element is written in order.
    nlohmann::json all;
    mj::Serializer serializer(all);
    ObjectWrapper<AllKinds> wrapper(record);
    serializer.visit(wrapper);
    EXPECT_EQ(all["tags"].dump(), R"(["x","y"])");
}

TEST(JsonWriter, NestedValuesWithNothingSelectedInsideAreEmptyButPresent)
{
    struct Outer {
        Inner inner;
        std::vector<Inner> list{Inner()};
        void accept(IVisitor& visitor)
        {
            visitNested(visitor, "inner", inner, Attributes<std::string>(0x8, 0));
            visitVector(visitor, "list", list, Attributes<std::string>(0x8, 0));
        }
    };
    // Mask 8 selects the nested record and the array, but none of the fields inside them.
    EXPECT_EQ(mj::serialize(Outer(), 0x8).dump(), R"({"inner":{},"list":[{}]})");
    // A top-level record with nothing selected stays null.
    EXPECT_TRUE(mj::serialize(Inner(), 0x8).is_null());
}

TEST(JsonWriter, SecretsAreLeftOutOfDragForm)
{
    AllKinds record;
    record.secret = "hunter2";
    nlohmann::json value = mj::serializeWithoutSecrets(record);
    EXPECT_FALSE(value.contains("secret"));
    EXPECT_TRUE(value.contains("text"));
    EXPECT_EQ(mj::dumpText(value).find("hunter2"), std::string::npos);
}

TEST(JsonWriter, BinaryWithAndWithoutSubtypeAndSameNameReplaced)
{
    nlohmann::json target;
    mj::Serializer serializer(target);
    BinaryValue plain{{1, 2}, 0};
    BinaryValue typed{{3}, 5};
    serializer.visitBinary("b", plain, Attributes<std::string>(0, 0));
    EXPECT_FALSE(target["b"].get_binary().has_subtype());
    serializer.visitBinary("b", typed, Attributes<std::string>(0, 0));
    EXPECT_EQ(target.size(), 1u);
    EXPECT_EQ(target["b"].get_binary().subtype(), 5u);
    EXPECT_EQ(target["b"].get_binary().size(), 1u);
}

TEST(JsonWriter, ArrayTargetAppendsInVisitOrderWhateverTheNames)
{
    nlohmann::json target = nlohmann::json::array();
    mj::Serializer serializer(target, std::make_shared<Dto>(0));
    std::string a = "a";
    int32_t n = 4;
    serializer.visitString("first", a, Attributes<std::string>(0, 0));
    serializer.visitInt32("second", n, Attributes<int32_t>(0, 0, 0, 0));
    EXPECT_EQ(target.dump(), R"(["a",4])");
}

TEST(Dto, CheckSharesABit)
{
    const struct {
        int mask;
        uint32_t contexts;
        bool expected;
    } cases[] = {{4, 22, true}, {4, 2, false}, {4, 0, false}, {0, 22, false}, {16, 30, true}, {8, 22, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(Dto(c.mask).check(c.contexts), c.expected) << c.mask << " " << c.contexts;
    }
}

}  // namespace
}  // namespace vexor::test
