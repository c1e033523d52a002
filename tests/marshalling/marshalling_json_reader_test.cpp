// JSON reader: lookup, selection, type, range and non-empty rules with their exact report texts;
// arrays replaced element by element; nothing thrown for any input.
#include <functional>

#include <gtest/gtest.h>

#include "common/marshalling/json/marshalling_json.h"
#include "tests/marshalling/marshalling_test_records.h"

namespace vexor::test {
namespace {

namespace mj = vms_common::marshalling::json;

struct ReadCase {
    const char* label;
    const char* json;
    int mode;
    int mask;
    std::vector<std::string> reports;
    std::function<bool(const AllKinds&)> check;
};

class JsonReader_parser_numbers : public ::testing::TestWithParam<ReadCase> {};

TEST_P(JsonReader_parser_numbers, ReportsAndValues)
{
    const ReadCase& c = GetParam();
    AllKinds record;
    std::vector<std::string> reports;
    mj::deserialize(
        nlohmann::json::parse(c.json), c.mode, [&](const std::string& text) { reports.push_back(text); }, c.mask,
        record);
    EXPECT_EQ(reports, c.reports);
    EXPECT_TRUE(c.check(record));
}

// clang-format off
const ReadCase kReadCases[] = {
    {"PortAboveRange", R"({"port":70000})", 0, 0, {"value out of bounds (1 - 65535) : port"},
     [](const AllKinds& r) { return r.port == 80; }},
    {"PortZero", R"({"port":0})", 0, 0, {"value out of bounds (1 - 65535) : port"},
     [](const AllKinds& r) { return r.port == 80; }},
    {"PortUpperBound", R"({"port":65535})", 0, 0, {}, [](const AllKinds& r) { return r.port == 65535; }},
    {"PortFloat", R"({"port":5.0})", 0, 0, {"key 'port' must be of type integer"},
     [](const AllKinds& r) { return r.port == 80; }},
    {"PortText", R"({"port":"5"})", 0, 0, {"key 'port' must be of type integer"},
     [](const AllKinds& r) { return r.port == 80; }},
    {"PortNullIsWrongTypeNotMissing", R"({"port":null})", 1, 0, {"missing required field: text",
                                                                 "key 'port' must be of type integer"},
     [](const AllKinds& r) { return r.port == 80; }},
    {"MissingSilentInMode0", R"({})", 0, 0, {}, [](const AllKinds& r) { return r.port == 80 && r.text == "t"; }},
    {"MissingReportedStrict", R"({})", 1, 0, {"missing required field: text", "missing required field: port"},
     [](const AllKinds& r) { return r.port == 80; }},
    {"RefusedByMask", R"({"id":"x","port":2})", 0, 16, {"key 'id' is not allowed"},
     [](const AllKinds& r) { return r.id.empty() && r.port == 2; }},
    {"MaskZeroRefusesNothing", R"({"id":"x"})", 0, 0, {}, [](const AllKinds& r) { return r.id == "x"; }},
    {"UnsignedBelowLowerBound", R"({"u8":-1})", 0, 0, {"value out of bounds (0 - 255) : u8"},
     [](const AllKinds& r) { return r.u8 == 0; }},
    {"UnsignedTextComparedAsSigned", R"({"i64":18446744073709551615})", 0, 0, {},
     [](const AllKinds& r) { return r.i64 == -1; }},
    {"DoubleRangeStrict", R"({"ratio":100.5,"text":"a","port":1})", 1, 0,
     {"value out of bounds (0.000000 - 100.000000) : ratio"}, [](const AllKinds& r) { return r.ratio == 0; }},
    {"DoubleRangeNotTestedInMode0", R"({"ratio":100.5})", 0, 0, {}, [](const AllKinds& r) { return r.ratio == 100.5; }},
    {"DoubleRefusesInteger", R"({"ratio":5})", 0, 0, {"key 'ratio' must be of type double"},
     [](const AllKinds& r) { return r.ratio == 0; }},
    {"FloatTakesFloat", R"({"single":0.5})", 0, 0, {}, [](const AllKinds& r) { return r.single == 0.5f; }},
    {"FloatRefusesText", R"({"single":"0.5"})", 0, 0, {"key 'single' must be of type float"},
     [](const AllKinds& r) { return r.single == 0; }},
    {"EmptyTextStrict", R"({"text":"","port":1})", 1, 0, {"key 'text' empty field not allowed"},
     [](const AllKinds& r) { return r.text == "t"; }},
    {"EmptyTextMode0", R"({"text":""})", 0, 0, {}, [](const AllKinds& r) { return r.text.empty(); }},
    // A number the field cannot hold is refused, never cut to its low bits.
    {"Int8WithoutRangeNotCut", R"({"i8":300})", 0, 0, {"value out of bounds (-128 - 127) : i8"},
     [](const AllKinds& r) { return r.i8 == 0; }},
    {"UInt16WithoutRangeNegative", R"({"u16":-1})", 0, 0, {"value out of bounds (0 - 65535) : u16"},
     [](const AllKinds& r) { return r.u16 == 0; }},
    {"UInt64Largest", R"({"u64":18446744073709551615})", 0, 0, {},
     [](const AllKinds& r) { return r.u64 == UINT64_MAX; }},
    {"ObjectWrongType", R"({"inner":"x"})", 0, 0, {"key 'inner' must be of type object"},
     [](const AllKinds& r) { return r.inner.name == "inner"; }},
    {"NestedRead", R"({"inner":{"name":"n","count":11}})", 0, 0, {"value out of bounds (0 - 10) : count"},
     [](const AllKinds& r) { return r.inner.name == "n" && r.inner.count == 3; }},
    {"ArrayWrongType", R"({"items":5})", 0, 0, {"key 'items' must be of type array"},
     [](const AllKinds& r) { return r.items.empty(); }},
    {"BoolWrongType", R"({"flag":"true"})", 0, 0, {"key 'flag' must be of type boolean"},
     [](const AllKinds& r) { return !r.flag; }},
    {"StringWrongType", R"({"text":1})", 0, 0, {"key 'text' must be of type string"},
     [](const AllKinds& r) { return r.text == "t"; }},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, JsonReader_parser_numbers, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(JsonReader_parser, ArrayUnderNameIsReplacedElementByElement)
{
    AllKinds record;
    record.items.resize(3);
    record.tags = {"old"};
    mj::deserialize(nlohmann::json::parse(R"({"items":[{"name":"a"},{},null],"tags":["p",1]})"), 0, nullptr, 0, record);
    ASSERT_EQ(record.items.size(), 3u);
    EXPECT_EQ(record.items[0].name, "a");
    EXPECT_EQ(record.items[1].name, "inner");  // defaults where a member is missing
    EXPECT_EQ(record.items[2].name, "inner");  // an element of the wrong type keeps the defaults
    EXPECT_EQ(record.tags, (std::vector<std::string>{"p", ""}));

    mj::deserialize(nlohmann::json::parse(R"({"items":[]})"), 0, nullptr, 0, record);
    EXPECT_TRUE(record.items.empty());
}

TEST(JsonReader_parser, ArrayElementsAreNotRefusedByTheParentMask)
{
    AllKinds record;
    std::vector<std::string> reports;
    // Mask 16 refuses "id" at the top level, but elements found under a member are read with mask 0.
    mj::deserialize(
        nlohmann::json::parse(R"({"id":"top","items":[{"id":"e"}]})"), 0,
        [&](const std::string& t) { reports.push_back(t); }, 16, record);
    EXPECT_EQ(reports, std::vector<std::string>{"key 'id' is not allowed"});
    ASSERT_EQ(record.items.size(), 1u);
    EXPECT_EQ(record.items[0].id, "e");
}

TEST(JsonReader_parser, ReturningFormGivesDefaultsForNullAndForeignObjects)
{
    for (const char* text : {"null", R"({"other":1})", "[]", R"("text")"}) {
        Inner record = mj::deserialize<Inner>(nlohmann::json::parse(text));
        EXPECT_EQ(record.name, text == std::string(R"("text")") ? "text" : "inner") << text;
        EXPECT_EQ(record.count, 3) << text;
    }
}

TEST(JsonReader_parser, BinaryCopiesBytesAndSubtype)
{
    AllKinds record;
    nlohmann::json value;
    value["blob"] = nlohmann::json::binary({1, 2, 3});
    mj::deserialize(value, 0, nullptr, 0, record);
    EXPECT_EQ(record.blob.bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(record.blob.subtype, UINT64_MAX);
    value["blob"] = nlohmann::json::binary({9}, 7);
    mj::deserialize(value, 0, nullptr, 0, record);
    EXPECT_EQ(record.blob.subtype, 7u);
    std::vector<std::string> reports;
    mj::deserialize(
        nlohmann::json::parse(R"({"blob":[1]})"), 0, [&](const std::string& t) { reports.push_back(t); }, 0, record);
    EXPECT_EQ(reports, std::vector<std::string>{"key 'blob' must be of type binary"});
}

TEST(JsonReader_parser, RangeReportOfFloatIsLocaleFree)
{
    // The bounds are written with "." whatever LC_NUMERIC says (the numbers run repeats under de_DE).
    nlohmann::json value = nlohmann::json::parse(R"({"ratio":-0.25,"text":"a","port":1})");
    AllKinds record;
    std::vector<std::string> reports;
    mj::deserialize(
        value, 1, [&](const std::string& t) { reports.push_back(t); }, 0, record);
    EXPECT_EQ(reports, std::vector<std::string>{"value out of bounds (0.000000 - 100.000000) : ratio"});
}

TEST(JsonReader_parser, ParseTextOfBrokenInputIsDiscardedNotThrown)
{
    nlohmann::json value = mj::parseText("{\"port\":");
    EXPECT_TRUE(value.is_discarded());
    AllKinds record = mj::deserialize<AllKinds>(value);
    EXPECT_EQ(record.port, 80);
    EXPECT_EQ(mj::dumpText(nlohmann::json(std::string("a\xff"))), "\"a\xEF\xBF\xBD\"");
    EXPECT_EQ(mj::clipForLog(std::string(200, 'x'), 8), "xxxxxxxx...");
    EXPECT_EQ(mj::clipForLog("short", 8), "short");
}

// A peer's text nested deeper than 512 is refused as no JSON; brackets inside texts do not count, and every
// text within the bound reads as the library reads it.
TEST(JsonReader_parser, ParseTextRefusesNestingPastTheBound)
{
    const auto nested = [](int depth, const std::string& open, const std::string& inner, const std::string& close) {
        std::string text;
        for (int i = 0; i < depth; ++i) {
            text += open;
        }
        text += inner;
        for (int i = 0; i < depth; ++i) {
            text += close;
        }
        return text;
    };
    const struct {
        std::string text;
        bool refused;
    } cases[] = {
        {nested(512, "[", "", "]"), false},
        {nested(513, "[", "", "]"), true},
        {nested(512, "{\"a\":", "1", "}"), false},
        {nested(513, "{\"a\":", "1", "}"), true},
        {nested(510, "[", "{\"b\":[]}", "]"), false},
        {nested(510, "[", "{\"b\":[[]]}", "]"), true},
        // Far past the bound, and never closed.
        {std::string(200000, '['), true},
        {"[\"" + std::string(2000, '[') + "\\\"" + std::string(2000, '{') + "\"]", false},
        {R"({"items":[{"id":"1","port":80},{"id":"2","tags":["a","b"]}],"count":2})", false},
        {"[1,2", true},
        {"{} trailing", true},
        {"", true},
        {"null", false},
        {"\"text\"", false},
    };
    for (const auto& c : cases) {
        const nlohmann::json value = mj::parseText(c.text);
        EXPECT_EQ(value.is_discarded(), c.refused) << c.text.substr(0, 40);
        if (!c.refused) {
            EXPECT_EQ(value, nlohmann::json::parse(c.text)) << c.text.substr(0, 40);
        }
    }
}

}  // namespace
}  // namespace vexor::test
