#include "client/viewer/controllers/camera_sequences.h"
#include "client/viewer/controllers/device_group_reader.h"

#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/panel_types.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "common/base/ini/ini_file.h"
#include "tests/common/recording_log_sink.h"
#include "tests/viewer/layouts_test_support.h"

#include <QGridLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using layouts_test::WithApp;
namespace kct = vms_common::kova_core_types;

// ---- Reading device groups

kova::TIniFile groupIni(const std::string& text)
{
    kova::TIniFile ini(nullptr, false);
    ini.setText(text);
    return ini;
}

std::vector<std::pair<int32_t, uint64_t>> membersOf(const DeviceGroupRecord& group)
{
    std::vector<std::pair<int32_t, uint64_t>> members;
    for (const DeviceGroupMember& member : group.members) {
        members.emplace_back(member.deviceId, member.serverId);
    }
    return members;
}

TEST(DeviceGroup_parser, SectionWithOnlyMembersTakesDefaults)
{
    const kova::TIniFile ini =
        groupIni("[Hall]\r\ncount=2\r\ndevice.0.deviceid=7\r\ndevice.0.serverid=12\r\ndevice.1.deviceid=8\r\n"
                 "device.1.serverid=12\r\n");
    const DeviceGroupRecord group = readDeviceGroup(ini, "Hall");
    EXPECT_EQ(group.id, "");
    EXPECT_EQ(group.name, "Hall");
    EXPECT_EQ(group.interval, 5);
    EXPECT_EQ(membersOf(group), (std::vector<std::pair<int32_t, uint64_t>>{{7, 12}, {8, 12}}));
    for (const DeviceGroupMember& member : group.members) {
        for (const std::string& text : member.texts) {
            EXPECT_EQ(text, "");
        }
    }
}

struct GroupCase {
    const char* name;
    std::string body;  // the lines of section [G]
    std::vector<std::pair<int32_t, uint64_t>> members;
};

void PrintTo(const GroupCase& c, std::ostream* out)
{
    *out << c.name;
}

class DeviceGroupMembers_parser : public ::testing::TestWithParam<GroupCase> {};

TEST_P(DeviceGroupMembers_parser, MembersAsStored)
{
    const GroupCase& c = GetParam();
    const kova::TIniFile ini = groupIni("[G]\r\nname=Group\r\ninterval=9\r\n" + c.body);
    const DeviceGroupRecord group = readDeviceGroup(ini, "G");
    EXPECT_EQ(group.name, "Group");
    EXPECT_EQ(group.interval, 9);
    EXPECT_EQ(membersOf(group), c.members);
}

std::string storedMembers(int stored, int count)
{
    std::string body = "count=" + std::to_string(count) + "\r\n";
    for (int i = 0; i < stored; ++i) {
        body += "device." + std::to_string(i) + ".deviceid=" + std::to_string(i + 1) + "\r\ndevice." +
                std::to_string(i) + ".serverid=3\r\n";
    }
    return body;
}

std::vector<std::pair<int32_t, uint64_t>> expectedMembers(int count)
{
    std::vector<std::pair<int32_t, uint64_t>> members;
    for (int i = 0; i < count; ++i) {
        members.emplace_back(i + 1, 3);
    }
    return members;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceGroupMembers_parser,
    ::testing::Values(
        GroupCase{"noCount", "device.0.deviceid=1\r\ndevice.0.serverid=3\r\n", {}},
        GroupCase{"countZero", storedMembers(2, 0), {}}, GroupCase{"countNegative", storedMembers(2, -4), {}},
        GroupCase{"beyondCountIgnored", storedMembers(3, 2), expectedMembers(2)},
        GroupCase{"countBeyondStoredStopsAtFirstMissing", storedMembers(2, 5), expectedMembers(2)},
        GroupCase{"gapStops", "count=3\r\ndevice.0.serverid=3\r\ndevice.2.serverid=3\r\n", {{0, 3}}},
        GroupCase{"hugeCountReadsWhatIsThere", storedMembers(2, 2000000000), expectedMembers(2)},
        GroupCase{"atMost1024", storedMembers(1100, 1100), expectedMembers(1024)},
        GroupCase{"digitsThenLetters", "count=1\r\ndevice.0.deviceid=4\r\ndevice.0.serverid=77abc\r\n", {{4, 77}}},
        GroupCase{"leadingBlanks", "count=1\r\ndevice.0.deviceid=4\r\ndevice.0.serverid=  78\r\n", {{4, 78}}},
        GroupCase{"minusWraps", "count=1\r\ndevice.0.deviceid=4\r\ndevice.0.serverid=-1\r\n", {{4, UINT64_MAX}}},
        GroupCase{"noDeviceIdIsZero", "count=1\r\ndevice.0.serverid=5\r\n", {{0, 5}}},
        GroupCase{"keysInAnyCase",
                  "COUNT=1\r\nDevice.0.DeviceId=6\r\nDEVICE.0.SERVERID=18446744073709551615\r\n",
                  {{6, UINT64_MAX}}}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

TEST(DeviceGroup_parser, UnreadableServerIdMakesTheGroupUnusable)
{
    EXPECT_THROW(readDeviceGroup(groupIni("[G]\r\ncount=1\r\ndevice.0.serverid=abc\r\n"), "G"), std::invalid_argument);
    EXPECT_THROW(readDeviceGroup(groupIni("[G]\r\ncount=1\r\ndevice.0.serverid=\r\n"), "G"), std::invalid_argument);
    EXPECT_THROW(readDeviceGroup(groupIni("[G]\r\ncount=1\r\ndevice.0.serverid=99999999999999999999999\r\n"), "G"),
                 std::out_of_range);
}

TEST(DeviceGroup_parser, GroupsAreSortedByNameAndABadGroupIsLeftOutWithALogLine)
{
    vexor::test::ScopedLogCapture capture;
    const std::vector<DeviceGroupRecord> groups = readDeviceGroups(
        "[s1]\r\nname=b\r\n\r\n[s2]\r\nname=Z\r\ncount=1\r\ndevice.0.serverid=x\r\n\r\n[s3]\r\nname=B\r\n\r\n"
        "[s4]\r\nname=a\r\nid=42\r\n");
    std::vector<std::string> names;
    for (const DeviceGroupRecord& group : groups) {
        names.push_back(group.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "b"}));
    EXPECT_EQ(groups[1].id, "42");
    EXPECT_TRUE(capture->contains("Device group 's2' skipped"));
}

// ---- Running sequences

// A clock and single-shot timer moved on by the test.
class ManualSequenceTimer : public SequenceTimer {
public:
    void start(int64_t delayMs) override
    {
        due = now + delayMs;
        ++starts;
    }
    void stop() override { due.reset(); }
    bool isActive() const override { return due.has_value(); }
    int64_t nowMs() const override { return now; }
    // Runs every timeout that falls due within the next ms milliseconds.
    void advance(int64_t ms)
    {
        const int64_t target = now + ms;
        while (due && *due <= target) {
            now = *due;
            due.reset();
            onTimeout();
        }
        now = target;
    }

    int64_t now = 1000000;
    std::optional<int64_t> due;
    int starts = 0;
};

class CameraSequencesTest : public ::testing::Test, public WithApp {
protected:
    CameraSequencesTest()
    {
        host.setLayout(new QGridLayout);
        layout.setContainer(&host);
        live1 = addPanel(kct::Live);
        live2 = addPanel(kct::Live);
        playback = addPanel(kct::Playback);
        host.resize(640, 480);
        host.show();
        sequences.setGroupsText(
            "[1]\r\nname=ABC\r\ninterval=5\r\ncount=3\r\ndevice.0.deviceid=1\r\ndevice.0.serverid=9\r\n"
            "device.1.deviceid=2\r\ndevice.1.serverid=9\r\ndevice.2.deviceid=3\r\ndevice.2.serverid=9\r\n\r\n"
            "[2]\r\nname=Slow\r\ninterval=10\r\ncount=2\r\ndevice.0.deviceid=11\r\ndevice.0.serverid=9\r\n"
            "device.1.deviceid=12\r\ndevice.1.serverid=9\r\n\r\n"
            "[3]\r\nname=Empty\r\ninterval=3\r\n\r\n"
            "[4]\r\nname=Zero\r\ninterval=0\r\ncount=2\r\ndevice.0.deviceid=21\r\ndevice.0.serverid=9\r\n"
            "device.1.deviceid=22\r\ndevice.1.serverid=9\r\n");
    }
    ~CameraSequencesTest() override { layout.setContainer(nullptr); }

    TfoViewerPanelVideo* addPanel(kct::TDisplayType code)
    {
        TfoViewerPanel* panel = layout.createPanel(code);
        panel->setGeometry(QRect(0, 0, 160, 120));
        EXPECT_TRUE(layout.addPanel(panel));
        return qobject_cast<TfoViewerPanelVideo*>(panel);
    }
    const DeviceGroupRecord& group(const std::string& name)
    {
        const int index = sequences.groupIndexByName(name);
        EXPECT_GE(index, 0) << name;
        return sequences.deviceSequences().at(static_cast<size_t>(index));
    }

    QWidget host;
    TLayout layout;
    TfoViewerPanelVideo* live1 = nullptr;
    TfoViewerPanelVideo* live2 = nullptr;
    TfoViewerPanelVideo* playback = nullptr;
    ManualSequenceTimer* timer = new ManualSequenceTimer;  // owned by sequences
    CameraSequences sequences{std::unique_ptr<SequenceTimer>(timer)};
};

TEST_F(CameraSequencesTest, ThreeCamerasShowInTurnEveryInterval)
{
    std::vector<std::string> relayed;
    sequences.onStarted = [&](TLayout*, const std::string& name, int number) {
        relayed.push_back(name + "@" + std::to_string(number));
    };
    ASSERT_TRUE(sequences.start(&layout, live1, group("ABC")));
    EXPECT_EQ(live1->deviceId, 1);
    EXPECT_EQ(live1->serverId, 9u);
    EXPECT_EQ(relayed, std::vector<std::string>{"ABC@" + std::to_string(live1->id)});

    std::vector<int32_t> shown;
    for (int i = 0; i < 4; ++i) {
        timer->advance(4999);
        EXPECT_EQ(live1->deviceId, shown.empty() ? 1 : shown.back());  // not before the interval is over
        timer->advance(1);
        shown.push_back(live1->deviceId);
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{2, 3, 1, 2}));
}

TEST_F(CameraSequencesTest, EachSequenceStepsAtItsOwnInterval)
{
    ASSERT_TRUE(sequences.start(&layout, live1, group("ABC")));
    ASSERT_TRUE(sequences.start(&layout, live2, group("Slow")));
    std::vector<int32_t> fast;
    std::vector<int32_t> slow;
    for (int second = 1; second <= 20; ++second) {
        timer->advance(1000);
        fast.push_back(live1->deviceId);
        slow.push_back(live2->deviceId);
    }
    // Camera changes at 5, 10, 15, 20 s for the fast group and at 10, 20 s for the slow one.
    EXPECT_EQ(fast, (std::vector<int32_t>{1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 1, 1, 1, 1, 1, 2}));
    EXPECT_EQ(slow,
              (std::vector<int32_t>{11, 11, 11, 11, 11, 11, 11, 11, 11, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 11}));
}

TEST_F(CameraSequencesTest, StartingAgainOnAPanelReplacesItsSequence)
{
    ASSERT_TRUE(sequences.start(&layout, live1, group("ABC")));
    timer->advance(5000);
    ASSERT_EQ(live1->deviceId, 2);
    ASSERT_TRUE(sequences.start(&layout, live1, group("Slow")));
    ASSERT_EQ(sequences.panelSequences().size(), 1u);
    EXPECT_EQ(sequences.panelSequences()[0].groupName, "Slow");
    EXPECT_EQ(live1->deviceId, 11);
    timer->advance(9999);
    EXPECT_EQ(live1->deviceId, 11);
    timer->advance(1);
    EXPECT_EQ(live1->deviceId, 12);
}

TEST_F(CameraSequencesTest, StoppingTheLastSequenceStopsTheTimer)
{
    ASSERT_TRUE(sequences.start(&layout, live1, group("ABC")));
    ASSERT_TRUE(sequences.start(&layout, live2, group("Slow")));
    sequences.stop(live1->getTagText().toStdString());
    EXPECT_TRUE(timer->isActive());
    timer->advance(5000);
    EXPECT_EQ(live1->deviceId, 1);  // stopped: stays where it was
    sequences.stop(live2->getTagText().toStdString());
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(sequences.panelSequences().empty());
}

TEST_F(CameraSequencesTest, OnlyLivePanelsRunSequences)
{
    EXPECT_FALSE(sequences.start(&layout, playback, group("ABC")));
    EXPECT_FALSE(sequences.start(&layout, nullptr, group("ABC")));
    EXPECT_TRUE(sequences.panelSequences().empty());
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(playback->deviceId, 0);
}

TEST_F(CameraSequencesTest, AGroupWithoutCamerasKeepsThePanelButCountsForTheTimer)
{
    live1->setDeviceId(9, 40);
    ASSERT_TRUE(sequences.start(&layout, live1, group("Empty")));
    EXPECT_EQ(live1->deviceId, 40);
    ASSERT_TRUE(timer->due.has_value());
    EXPECT_EQ(*timer->due - timer->now, 3000);
    timer->advance(9000);
    EXPECT_EQ(live1->deviceId, 40);
}

TEST_F(CameraSequencesTest, AHiddenLayoutDoesNotMoveOn)
{
    ASSERT_TRUE(sequences.start(&layout, live1, group("ABC")));
    host.hide();
    timer->advance(15000);
    EXPECT_EQ(live1->deviceId, 1);
    host.show();
    timer->advance(5000);
    EXPECT_EQ(live1->deviceId, 2);
}

TEST_F(CameraSequencesTest, AZeroIntervalStepsOnceASecond)
{
    ASSERT_TRUE(sequences.start(&layout, live1, group("Zero")));
    const int startsBefore = timer->starts;
    timer->advance(3000);
    EXPECT_EQ(timer->starts - startsBefore, 3);
    EXPECT_EQ(live1->deviceId, 22);
}

TEST_F(CameraSequencesTest, GroupsAreFoundByExactNameOrIgnoringCase)
{
    EXPECT_EQ(sequences.groupIndexByName("abc"), -1);
    EXPECT_EQ(sequences.groupIndexByName("ABC"), 0);
    EXPECT_EQ(sequences.groupIndexByNameIgnoringCase("abc"), 0);
    EXPECT_EQ(sequences.groupIndexByNameIgnoringCase("slow"), 2);
    EXPECT_EQ(sequences.groupIndexByNameIgnoringCase("none"), -1);
}

TEST_F(CameraSequencesTest, LeavingTheMonitorStopsTheLayoutsSequences)
{
    ASSERT_TRUE(sequences.start(&layout, live1, group("ABC")));
    ASSERT_TRUE(sequences.start(&layout, live2, group("Slow")));
    TLayout other;
    sequences.stopLayout(&other);
    EXPECT_EQ(sequences.panelSequences().size(), 2u);
    sequences.stopLayout(&layout);
    EXPECT_TRUE(sequences.panelSequences().empty());
    EXPECT_FALSE(timer->isActive());
}

TEST_F(CameraSequencesTest, ClearingKeepsOrStopsTheTimerAsAsked)
{
    ASSERT_TRUE(sequences.start(&layout, live1, group("ABC")));
    sequences.clear(false);
    EXPECT_TRUE(sequences.panelSequences().empty());
    EXPECT_TRUE(timer->isActive());
    timer->advance(5000);  // a tick without sequences does nothing and stops
    EXPECT_FALSE(timer->isActive());
    ASSERT_TRUE(sequences.start(&layout, live1, group("ABC")));
    sequences.clear(true);
    EXPECT_FALSE(timer->isActive());
}

}  // namespace
