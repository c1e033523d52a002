// Actions: the special parameters, the id accessors and the NVPacket form.
#include <gtest/gtest.h>

#include <cstring>

#include "common/macros/actions/macro_action.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/datetime/date_time.h"

namespace {

using vms_common::kova_core::TAction;
using vms_common::network::NVKind;
using vms_common::network::TNVPacket;

TNVPacket actionFinished(TNVPacket& packet)
{
    packet.finish();
    return TNVPacket(packet);
}

TEST(Action, DefaultActionSentCarriesFlagsButNoTime)
{
    TAction action;
    TNVPacket packet(0);
    action.writeTo(packet);
    TNVPacket parsed = actionFinished(packet);
    EXPECT_EQ(parsed.commandId(), 0x401100F5u);
    ASSERT_EQ(parsed.items().size(), 2u);
    EXPECT_EQ(parsed.items()[0].id, 0x4011000Du);
    EXPECT_EQ(parsed.items()[1].id, 0x40110004u);
    ASSERT_EQ(parsed.items()[1].size, 8);
    double time = -1;
    std::memcpy(&time, parsed.items()[1].data, 8);
    EXPECT_EQ(time, 0.0);
    TAction read;
    read.readFrom(parsed);
    EXPECT_EQ(read.getString("endofsequence"), "false");
    EXPECT_EQ(read.getString("isServerAction"), "true");
    EXPECT_FALSE(read.parameters.count("timestamp"));
    EXPECT_EQ(read.name, "action");
}

TEST(Action, DeviceIdAccessors)
{
    TAction action;
    action.setString("deviceid", "abc");
    action.setString("DeviceId", "12");
    EXPECT_EQ(action.getDeviceId(), 0);  // the fallback is read only when "deviceid" is absent
    TAction fallback;
    fallback.setString("DeviceId", "12");
    EXPECT_EQ(fallback.getDeviceId(), 12);
    action.setDeviceId(-5);
    EXPECT_EQ(action.getString("deviceid"), "0");
    EXPECT_EQ(action.parameters["deviceid"].type, "integer");
    action.setServerId(18446744073709551615ull);
    EXPECT_EQ(action.getServerId(), 18446744073709551615ull);
    EXPECT_EQ(TAction().getServerId(), 0u);
}

TEST(Action, EmptyTypeIsWrittenAsString)
{
    TAction action("SwitchLayout", false);
    action.setParameter("value", "", "Main");
    TAction read;
    read.fromText(action.toText());
    EXPECT_EQ(read.parameters["value"].type, "string");
    EXPECT_EQ(read.getString("value"), "Main");
    EXPECT_EQ(read.text, "SwitchLayout");
}

TEST(Action_parser, TimeFieldWinsOverTheTimestampParameter)
{
    TAction action("Wait", false);
    action.setParameter("timestamp", "string", "2024-01-02 03:04:05.006");
    const std::string text = action.toText();
    TNVPacket withoutTime(0x401100F5);
    withoutTime.addField(0x4011000D, text.c_str(), static_cast<int32_t>(text.size() + 1), NVKind::Field);
    TAction read;
    read.readFrom(actionFinished(withoutTime));
    EXPECT_EQ(kova::TDateTime(read.timestamp).format("yyyy-mm-dd hh:nn:ss.zzz"), "2024-01-02 03:04:05.006");

    TNVPacket withTime(0x401100F5);
    withTime.addField(0x4011000D, text.c_str(), static_cast<int32_t>(text.size() + 1), NVKind::Field);
    const double time = 45000.5;
    withTime.addField(0x40110004, &time, 8, NVKind::Field);
    TAction timed;
    timed.readFrom(actionFinished(withTime));
    EXPECT_DOUBLE_EQ(timed.timestamp, 45000.5);
}

TEST(Action_parser, PacketWithoutTextKeepsNameAndKind)
{
    TAction action("Kept", false);
    action.setString("value", "x");
    TNVPacket packet(0x401100F5);
    const double time = 1.5;
    packet.addField(0x40110004, &time, 8, NVKind::Field);
    action.readFrom(actionFinished(packet));
    EXPECT_TRUE(action.parameters.empty());
    EXPECT_EQ(action.text, "Kept");
    EXPECT_DOUBLE_EQ(action.timestamp, 1.5);
}

TEST(Action, SpecialParameterNamesAndCase)
{
    TAction action;
    action.isServerAction = false;
    action.setParameter("ISSERVERACTION", "string", "on");
    action.setParameter("Timestamp", "string", "2024-01-02 03:04:05.006");
    action.readSpecialParameters();
    EXPECT_TRUE(action.isServerAction);
    EXPECT_EQ(action.timestamp, 0.0);
}

TEST(Action, CopyKeepsTheExecutorCopyFromDoesNot)
{
    int runs = 0;
    TAction action("Wait", false);
    action.report = true;
    action.executor = [&runs](TAction* running) {
        ++runs;
        running->proceed = true;
    };
    TAction copy(action);
    EXPECT_TRUE(copy.report);
    copy.run();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(copy.proceed);
    TAction assigned;
    assigned.copyFrom(action);
    EXPECT_TRUE(assigned.report);
    assigned.run();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(assigned.proceed);
    EXPECT_EQ(assigned.getString("isServerAction"), "false");
}

}  // namespace
