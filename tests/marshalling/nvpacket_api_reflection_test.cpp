// XML reflection members, converters and counter records.
#include <gtest/gtest.h>

#include "common/marshalling/nvpacket_api/nvpacket_api_counter_records.h"
#include "common/marshalling/nvpacket_api/nvpacket_api_notification.h"

#include <string>
#include <vector>

namespace vexor::test {
namespace {

using namespace vms_common::nvpacket_api;
using namespace vms_common::nvpacket_api::vexor;
using reflection::Typed;

TEST(NvApiReflection_parser_numbers, MemberTextConversions)
{
    const struct {
        const char* text;
        int before;
        int after;
    } ints[] = {{"12abc", 0, 12},
                {"  -7", 0, -7},
                {"+3", 0, 3},
                {"abc", 5, 5},
                {"", 5, 5},
                {"99999999999", 5, 5},
                {"-2147483648", 0, INT32_MIN}};
    for (const auto& c : ints) {
        Typed<int> member("limit", c.before);
        member.fromString(c.text);
        EXPECT_EQ(member.value, c.after) << c.text;
    }
    const struct {
        const char* text;
        bool before;
        bool after;
    } bools[] = {{"true", false, true}, {" TRUE ", false, true}, {"1", false, true},
                 {"-1", false, true},   {"0", true, false},      {"false", true, false},
                 {"2", false, true},    {"word", true, true},    {"word", false, false}};
    for (const auto& c : bools) {
        Typed<bool> member("flag", c.before);
        member.fromString(c.text);
        EXPECT_EQ(member.value, c.after) << c.text << " from " << c.before;
    }
    const struct {
        double value;
        const char* text;
    } doubles[] = {{0.1, "0.1"}, {0.1 + 0.2, "0.3"}, {1.0 / 3.0, "0.3333333333333333"}, {-2.5, "-2.5"}, {0, "0"}};
    for (const auto& c : doubles) {
        EXPECT_EQ(Typed<double>("d", c.value).toString(), c.text);
    }
    Typed<double> d("d", 1.0);
    d.fromString(" 2.75xyz");
    EXPECT_EQ(d.value, 2.75);
    d.fromString("none");
    EXPECT_EQ(d.value, 2.75);
    d.fromString("1e999");
    EXPECT_EQ(d.value, 2.75);
    EXPECT_EQ(Typed<int>("i", -12).toString(), "-12");
    EXPECT_EQ(Typed<bool>("b", true).toString(), "1");
    Typed<bool> off("b", false);
    EXPECT_TRUE(off.lessThan(1));
    EXPECT_FALSE(off.greaterThan(0));
    reflection::String text("s");
    text.fromString("");
    EXPECT_FALSE(text.lessThan(100));
    EXPECT_FALSE(text.greaterThan(-100));
}

std::string counterXml(Data& record)
{
    reflection::ToXml out;
    record.accept(out);
    EXPECT_FALSE(out.hasMore());
    return out.document().toString(pugi::format_raw);
}

TEST(CounterXml, DatabaseSourceIsWrittenWithTwoCountersInCdata)
{
    CounterConfig config;
    config.kind.value = "database";
    config.uid.value = "A&B";
    EXPECT_EQ(counterXml(config),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><datasourceconfig><name><![CDATA[database]]></name>"
              "<uid><![CDATA[A&B]]></uid><database><refreshrate><![CDATA[0]]></refreshrate>"
              "<offset><![CDATA[0]]></offset><dynamicoffset><![CDATA[0]]></dynamicoffset>"
              "<dynamicoffsetenabled><![CDATA[0]]></dynamicoffsetenabled><continuous><![CDATA[0]]></continuous>"
              "<starttime><![CDATA[0]]></starttime><endtime><![CDATA[0]]></endtime>"
              "<counter><type><![CDATA[1]]></type><eventname><![CDATA[]]></eventname>"
              "<eventvalue><![CDATA[]]></eventvalue></counter>"
              "<counter><type><![CDATA[2]]></type><eventname><![CDATA[]]></eventname>"
              "<eventvalue><![CDATA[]]></eventvalue></counter></database></datasourceconfig>");
}

TEST(CounterXml, SourceKinds)
{
    const struct {
        const char* kind;
        const char* tail;
    } cases[] = {
        {"", "<uid><![CDATA[]]></uid></datasourceconfig>"},
        {"norvo", "<uid><![CDATA[]]></uid><norvo/></datasourceconfig>"},
        {"sensit", "<uid><![CDATA[]]></uid><sensit><parkinglot><![CDATA[]]></parkinglot></sensit></datasourceconfig>"},
        {"Database", "<uid><![CDATA[]]></uid></datasourceconfig>"}};
    for (const auto& c : cases) {
        CounterConfig config;
        config.kind.value = c.kind;
        std::string text = counterXml(config);
        EXPECT_EQ(text.substr(text.find("<uid>")), c.tail) << c.kind;
    }
}

TEST(CounterXml_parser, ReadingReplacesTheSourceOfAnotherKind)
{
    CounterConfig config;
    config.source = std::make_shared<DatabaseCounterConfig>();
    reflection::FromXml in("<datasourceconfig><name>sensit</name><uid>u1</uid>"
                           "<sensit><parkinglot><![CDATA[P3]]></parkinglot></sensit></datasourceconfig>");
    EXPECT_TRUE(config.accept(in));
    EXPECT_EQ(config.uid.value, "u1");
    auto* sensit = dynamic_cast<SensitCounterConfig*>(config.source.get());
    ASSERT_NE(sensit, nullptr);
    EXPECT_EQ(sensit->parkingLot.value, "P3");
}

// A value holding the CDATA end "]]>" is written as two sections; it reads back whole, also when the text
// around it is plain character data.
TEST(CounterXml_parser, TextsHoldingTheCdataEndReadBackWhole)
{
    for (const std::string value : {"]]>", ">![CDATA[x]]>", "a]]>b]]>c", "]]]]>>"}) {
        CounterConfig config;
        config.kind.value = "database";
        config.source = makeCounterSource("database");
        static_cast<DatabaseCounterConfig*>(config.source.get())->counters[0].eventValue.value = value;
        CounterConfig copy;
        reflection::FromXml in(counterXml(config));
        ASSERT_TRUE(copy.accept(in));
        EXPECT_EQ(static_cast<DatabaseCounterConfig*>(copy.source.get())->counters[0].eventValue.value, value);
    }
    Counter mixed;
    reflection::FromXml in("<counter><eventname>a<![CDATA[&b]]>c</eventname></counter>");
    mixed.accept(in);
    EXPECT_EQ(mixed.eventName.value, "a&bc");
}

TEST(CounterXml_parser, DatabaseRoundTripAndOneCounterReadTwice)
{
    CounterConfig config;
    config.kind.value = "database";
    config.source = makeCounterSource("database");
    auto* db = static_cast<DatabaseCounterConfig*>(config.source.get());
    db->refreshRate.value = 12;
    db->continuous.value = true;
    db->startTime.value = 45000.25;
    db->counters[1].eventName.value = "door";
    std::string text = counterXml(config);

    CounterConfig copy;
    reflection::FromXml in(text);
    ASSERT_TRUE(copy.accept(in));
    auto* read = dynamic_cast<DatabaseCounterConfig*>(copy.source.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->refreshRate.value, 12);
    EXPECT_TRUE(read->continuous.value);
    EXPECT_EQ(read->startTime.value, 45000.25);
    EXPECT_EQ(read->counters[1].eventName.value, "door");
    EXPECT_EQ(read->counters[1].type.value, 2);

    DatabaseCounterConfig single;
    reflection::FromXml one("<database><counter><type>7</type><eventname>e</eventname></counter></database>");
    single.accept(one);
    EXPECT_EQ(single.counters[0].type.value, 7);
    EXPECT_EQ(single.counters[1].type.value, 7);
    EXPECT_EQ(single.counters[1].eventName.value, "e");
}

TEST(CounterXml_parser, StatusReadsRepeatedUidsOrHandsOverExistingOnes)
{
    CounterStatus status;
    reflection::FromXml in("<counterstatus><type>in</type><value>12abc</value>"
                           "<uids><uid>a</uid><uid><![CDATA[b]]></uid><uid>c</uid></uids></counterstatus>");
    ASSERT_TRUE(status.accept(in));
    EXPECT_EQ(status.type.value, "in");
    EXPECT_EQ(status.value.value, 12);
    ASSERT_EQ(status.uids.size(), 3u);
    EXPECT_EQ(status.uids[0].value, "a");
    EXPECT_EQ(status.uids[1].value, "b");
    EXPECT_EQ(status.uids[2].name, "uid");
    EXPECT_EQ(status.uids[2].value, "c");

    CounterStatus empty;
    reflection::FromXml none("<counterstatus><uids/></counterstatus>");
    empty.accept(none);
    EXPECT_TRUE(empty.uids.empty());

    // Existing identifiers are handed to the reader, none appended.
    CounterStatus held;
    held.uids.emplace_back("uid");
    reflection::FromXml again("<counterstatus><uids><uid>x</uid><uid>y</uid></uids></counterstatus>");
    held.accept(again);
    EXPECT_EQ(held.uids.size(), 1u);

    CounterStatus missing;
    missing.value.value = 5;
    reflection::FromXml broken("<counterstat");
    EXPECT_FALSE(missing.accept(broken));
    EXPECT_EQ(missing.value.value, 5);
}

// A body cut off or broken after its first members reads as nothing at all, not as those members: a half
// record would pass for a whole one.
TEST(CounterXml_parser, ABrokenBodyReadsAsNothingEvenWhenItsStartParses)
{
    const std::vector<std::string> bodies = {
        "<counterstatus><type>in</type><value>12</value><uids><uid>a</uid>",
        "<counterstatus><type>in</type><value>12</value></counterstatus><",
        "<counterstatus><type>in</type><value>12</value><uids><uid>a</uid></uids></counterstat>",
        "<counterstatus><type>in</type><value>12</value><uids><uid kind=\"a>a</uid></uids></counterstatus>",
    };
    for (const std::string& body : bodies) {
        CounterStatus status;
        status.value.value = 5;
        reflection::FromXml in(body);
        EXPECT_FALSE(status.accept(in)) << body;
        EXPECT_EQ(status.value.value, 5) << body;
        EXPECT_EQ(status.type.value, "") << body;
        EXPECT_TRUE(status.uids.empty()) << body;
    }
}

struct MapArchive : vms_common::ryx_object::IArchive {
    bool open = true;
    std::vector<std::string> log;
    bool begin(const std::string& element) override
    {
        log.push_back("begin " + element);
        return open;
    }
    bool end(const std::string& element) override
    {
        log.push_back("end " + element);
        return true;
    }
    void text(const std::string& field, std::string& value) override { log.push_back(field + "=" + value); }
    void number(const std::string& field, uint32_t& value) override
    {
        log.push_back(field + "=" + std::to_string(value));
    }
};

TEST(NvApiReflection, NotificationFieldsInOrderAndWriteAllIgnoresBegin)
{
    vms_common::ryx_notification::Notification n;
    n.sender = "s";
    n.value = 9;
    MapArchive archive;
    EXPECT_TRUE(n.write(archive));
    EXPECT_EQ(archive.log, (std::vector<std::string>{"begin notification", "sender=s", "type=", "message=", "color=",
                                                     "dateTime=", "value=9", "end notification"}));
    MapArchive closed;
    closed.open = false;
    EXPECT_FALSE(n.read(closed));
    EXPECT_EQ(closed.log.size(), 1u);
    EXPECT_TRUE(n.writeAll(closed));
    EXPECT_EQ(closed.log.size(), 9u);
}

}  // namespace
}  // namespace vexor::test
