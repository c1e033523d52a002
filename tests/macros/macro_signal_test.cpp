// Signals: the matching of an expected signal against incoming ones, the state parameters and the
// NVPacket form.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "common/macros/signals/macro_signal.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/datetime/date_time.h"
#include "tests/common/recording_log_sink.h"

namespace {

using vms_common::kova_core::kAnyDeviceId;
using vms_common::kova_core::TSignal;
using vms_common::network::NVKind;
using vms_common::network::TNVPacket;

TNVPacket signalReparsed(TNVPacket& packet)
{
    packet.finish();
    return TNVPacket(packet);
}

struct MatchCase {
    const char* name;
    const char* type;
    const char* expected;
    const char* incoming;
    bool matches;
};

void PrintTo(const MatchCase& c, std::ostream* out)
{
    *out << c.name << " " << c.type << " '" << c.expected << "' / '" << c.incoming << "'";
}

class SignalMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(SignalMatch, ParameterRule)
{
    const MatchCase& c = GetParam();
    TSignal expected("GenericEvent");
    expected.parameters.clear();
    expected.setParameter(c.name, c.type, c.expected);
    TSignal incoming("GenericEvent");
    const std::string lookedUp = std::string(c.name) == "param" ? "value" : c.name;
    incoming.setParameter(lookedUp, "string", c.incoming);
    EXPECT_EQ(expected.matches(incoming), c.matches)
        << c.name << " " << c.type << " '" << c.expected << "' against '" << c.incoming << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SignalMatch,
    ::testing::Values(
        MatchCase{"param", "integer", "5", "5", true}, MatchCase{"param", "integer", "5", "6", false},
        MatchCase{"count", "integer", "0", "77", true}, MatchCase{"count", "integer", "00", "77", true},
        MatchCase{"count", "integer", "0123", "5", true}, MatchCase{"extravalue", "integer", "0", "0", true},
        MatchCase{"extravalue", "integer", "0", "4", false}, MatchCase{"extravalue", "integer", "0123", "123", true},
        MatchCase{"extravalue", "integer", "0123", "124", false}, MatchCase{"count", "integer", "<10", "9", true},
        MatchCase{"count", "integer", "<10", "10", false}, MatchCase{"count", "integer", ">10", "11", true},
        MatchCase{"count", "integer", "=10", "10", true}, MatchCase{"count", "integer", "10", "10", true},
        MatchCase{"count", "integer", "", "anything", true}, MatchCase{"flag", "boolean", "", "1", true},
        MatchCase{"flag", "boolean", "", "-1", true}, MatchCase{"flag", "boolean", "", "2", true},
        MatchCase{"flag", "boolean", "", "0", false}, MatchCase{"flag", "boolean", "", "true", false},
        MatchCase{"flag", "boolean", "", "", false}, MatchCase{"level", "double", ">1.5", "1.6", true},
        MatchCase{"level", "double", "=1.5", "1.5", true}, MatchCase{"level", "double", "1.5", "nan", false},
        MatchCase{"text", "string", "%abc", "abcdef", true}, MatchCase{"text", "string", "%abc", "xyzabc", false},
        MatchCase{"text", "string", "abc%", "xyzabc", true}, MatchCase{"text", "string", "abc%", "abc%", true},
        MatchCase{"text", "string", "abc%", "abcdef", false}, MatchCase{"text", "string", "%abc%", "xabcx", true},
        MatchCase{"text", "string", "%%", "anything", true}, MatchCase{"text", "string", "%", "anything", true},
        MatchCase{"text", "string", "0", "anything", true}, MatchCase{"text", "string", "abc", "abc", true},
        MatchCase{"text", "string", "abc", "abcd", false}, MatchCase{"text", "string", "*", "zzz", true},
        MatchCase{"text", "custom", "abc", "zzz", true}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return "Case" + std::to_string(info.index); });

TEST(Signal, ParameterMissingInIncomingSignalLogsTheNameAsLookedUp)
{
    vexor::test::ScopedLogCapture capture;
    TSignal expected("UserLoggedIn");
    expected.parameters.clear();
    expected.setParameter("param", "integer", "5");
    TSignal incoming("UserLoggedIn");
    incoming.parameters.clear();
    EXPECT_FALSE(expected.matches(incoming));
    EXPECT_TRUE(capture.sink().contains("warning", "MACRO: parameter 'value' not found in signal 'UserLoggedIn'"));
}

TEST(Signal, NamesMustBeEqualByteForByte)
{
    TSignal expected("UserLoggedIn");
    TSignal incoming("userloggedin");
    EXPECT_FALSE(expected.matches(incoming));
    TSignal same("UserLoggedIn");
    EXPECT_TRUE(expected.matches(same));
}

TEST(Signal, DefaultParametersTakePartInTheTest)
{
    TSignal expected("GenericEvent");
    TSignal incoming;
    incoming.readFrom(std::string("<?xml version=\"1.0\"?><signal><name><![CDATA[GenericEvent]]></name><parameters>"
                                  "<parameter name=\"value\" type=\"string\"><![CDATA[x]]></parameter>"
                                  "</parameters></signal>"));
    EXPECT_FALSE(expected.matches(incoming));
    TSignal full("GenericEvent");
    EXPECT_TRUE(expected.matches(full));
}

TEST(Signal, AnyDeviceAndDeviceZeroMatchEveryDevice)
{
    TSignal incoming("Motion");
    incoming.setDeviceId(12);
    TSignal any("Motion");
    any.setDeviceId(kAnyDeviceId);
    EXPECT_EQ(any.getString("deviceid"), "*");
    EXPECT_EQ(any.getDeviceId(), 0);
    EXPECT_TRUE(any.matches(incoming));
    TSignal stored("Motion");
    stored.setParameter("deviceid", "integer", std::to_string(kAnyDeviceId));
    EXPECT_TRUE(stored.matches(incoming));
    TSignal zero("Motion");
    EXPECT_TRUE(zero.matches(incoming));  // default "0" of type "integer"
    zero.setDeviceId(0);
    EXPECT_EQ(zero.getString("deviceid"), "0");
    EXPECT_TRUE(zero.matches(incoming));
    zero.setDeviceId(-4);
    EXPECT_EQ(zero.getString("deviceid"), "0");
}

TEST(Signal, TemperatureReadingsAndExplicitOperators)
{
    TSignal reading("TempHigh");
    reading.setValue("Max=31.5,Min=20");
    TSignal high("TempHigh");
    high.parameters.clear();
    high.setParameter("value", "string", "30");
    EXPECT_TRUE(high.matches(reading));
    reading.setValue("Max=30");
    EXPECT_FALSE(high.matches(reading));
    TSignal low("TempLow");
    low.parameters.clear();
    low.setParameter("value", "string", ">5");
    TSignal cold("TempLow");
    cold.setValue("Max=6");
    EXPECT_TRUE(low.matches(cold));
    cold.setValue("no reading");
    EXPECT_FALSE(low.matches(cold));
}

TEST(Signal, StateParametersAreWrittenOnlyForSetState)
{
    TSignal signal("GenericEvent");
    TNVPacket packet(0);
    signal.writeTo(packet, vms_common::kova_core::kCmdSignalToServer);
    EXPECT_FALSE(signal.parameters.count("timestamp"));
    EXPECT_FALSE(signal.parameters.count("handled"));
    EXPECT_FALSE(signal.parameters.count("triggered"));
    TNVPacket parsed = signalReparsed(packet);
    EXPECT_EQ(parsed.commandId(), 0x40110065u);
    const auto* time = parsed.findItem(0x40110004);
    ASSERT_NE(time, nullptr);
    ASSERT_EQ(time->size, 8);
    double value = -1;
    std::memcpy(&value, time->data, 8);
    EXPECT_EQ(value, 0.0);

    signal.handled = true;
    signal.writeState();
    signal.handled = false;
    signal.writeState();
    EXPECT_EQ(signal.getString("handled"), "1");  // a cleared flag removes nothing
}

TEST(Signal, RoundTripThroughThePacket)
{
    TSignal signal("plugin.velt3.UserData");
    signal.setServerId(18446744073709551615ull);
    signal.setValue("Operator <1> & \"2\"");
    signal.recordId = 99;
    signal.markTriggered(45000.25);
    TNVPacket packet(0);
    signal.writeTo(packet, vms_common::kova_core::kCmdSignalToUserServer);
    TNVPacket parsed = signalReparsed(packet);
    EXPECT_EQ(parsed.commandId(), 0x4011006Fu);
    TSignal read;
    read.readFrom(parsed);
    EXPECT_EQ(read.text, "plugin.velt3.UserData");
    EXPECT_EQ(read.getServerId(), 18446744073709551615ull);
    EXPECT_EQ(read.getValue(), "Operator <1> & \"2\"");
    EXPECT_EQ(read.recordId, 99u);
    EXPECT_TRUE(read.triggered);
    EXPECT_DOUBLE_EQ(read.timestamp, 45000.25);
}

TEST(Signal_parser, MalformedStateAndTimeFields)
{
    TSignal signal("GenericEvent");
    signal.recordId = 5;
    signal.setParameter("recordid", "integer", "12abc");
    signal.setParameter("handled", "integer", "true");
    signal.setParameter("triggered", "integer", "2");
    signal.readState();
    EXPECT_EQ(signal.recordId, 5u);
    EXPECT_FALSE(signal.handled);
    EXPECT_TRUE(signal.triggered);

    // A time field of another size than 8 bytes is not taken.
    TNVPacket packet(0x40110065);
    const std::string text = signal.toXml();
    packet.addField(0x4011000D, text.c_str(), static_cast<int32_t>(text.size() + 1), NVKind::Field);
    const uint32_t shortTime = 7;
    packet.addField(0x40110004, &shortTime, 4, NVKind::Field);
    TNVPacket parsed = signalReparsed(packet);
    TSignal read;
    read.timestamp = 3;
    read.readFrom(parsed);
    EXPECT_EQ(read.timestamp, 3.0);  // neither the parameters (none) nor the 4-byte field change it

    TNVPacket bare(0x40110065);
    TNVPacket bareParsed = signalReparsed(bare);
    TSignal empty("Kept");
    empty.readFrom(bareParsed);
    EXPECT_TRUE(empty.parameters.empty());
    EXPECT_EQ(empty.text, "Kept");
}

}  // namespace

// A signal made with its parameters is the signal made by name with each of them set in turn: the given
// ones replace the defaults of their names, and every default they lack is there with its own type.
TEST(Signal, MadeWithParametersEqualsSettingEachOnTheNamedSignal)
{
    using Parameters = std::map<std::string, kova::NamedParameters::Parameter>;
    const Parameters cases[] = {
        {},
        {{"deviceid", {"5", "string"}}},
        {{"aaa", {"1", "integer"}}, {"deviceid", {"5", "string"}}, {"devicez", {"x", ""}}, {"zzz", {"9", "double"}}},
        {{"deviceid", {"1", "integer"}},
         {"devicelocation", {"Hall", "string"}},
         {"devicetype", {"Camera", "string"}},
         {"extravalue", {"e", "string"}},
         {"parametervalue", {"p", "string"}},
         {"serverid", {"7", "string"}},
         {"value", {"v", "string"}}},
        {{"value", {"v", "string"}}, {"zone", {"A", "string"}}},
    };
    for (const Parameters& given : cases) {
        vms_common::kova_core::TSignal expected("Motion");
        for (const auto& [name, parameter] : given) {
            expected.setParameter(name, parameter.type, parameter.value);
        }
        const vms_common::kova_core::TSignal made("Motion", given);
        EXPECT_EQ(made.name, "signal");
        EXPECT_EQ(made.text, "Motion");
        ASSERT_EQ(made.parameters.size(), expected.parameters.size()) << given.size();
        for (const auto& [name, parameter] : expected.parameters) {
            ASSERT_EQ(made.parameters.count(name), 1U) << name;
            EXPECT_EQ(made.parameters.at(name).value, parameter.value) << name;
            EXPECT_EQ(made.parameters.at(name).type, parameter.type) << name;
        }
        EXPECT_EQ(made.timestamp, 0.0);
        EXPECT_FALSE(made.triggered);
    }
}
