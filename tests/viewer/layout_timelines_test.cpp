#include "client/viewer/controllers/layout_timelines.h"

#include "client/viewer/controllers/layout_playback_buttons.h"
#include "client/viewer/controllers/layout_screens.h"
#include "client/viewer/controllers/playback_controller.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "client/viewer/timeline/timeline_view_state.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/server/kova_server_list.h"
#include "tests/viewer/layout_parts_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace layout_timelines_test {

using layout_parts_test::ControllerTestMonitor;
namespace kct = vms_common::kova_core_types;
namespace engine = vms_common::kova_core_client;

// The cameras a timeline lists, as "<server>/<device>" in its order.
std::vector<std::string> rowsOf(const TfoViewerPanel* panel)
{
    std::vector<std::string> rows;
    for (const auto& row : qobject_cast<const TfoViewerPanelTimeline*>(panel)->timelineState().cameras) {
        rows.push_back(std::to_string(row.serverId) + "/" + std::to_string(row.deviceId));
    }
    return rows;
}

// Desk on Left: playback 12/7 (controller 0), playback 12/8 (controller 1), event playback 12/9 (0), playback
// 12/7 again (0), an unknown camera 99/1 (0), a timeline of controller 0 and one of controller 1. Full Screen
// on Right: playback 13/7 (0) and a timeline of controller 0.
class LayoutTimelinesTest : public ::testing::Test, public layout_parts_test::ShownLayouts {
protected:
    LayoutTimelinesTest()
    {
        left.setLayout(desk);
        right.setLayout(fullScreen);
        const std::vector<std::pair<uint64_t, int32_t>> cameras = {{12, 7}, {12, 8}, {12, 9}, {12, 7}, {99, 1}};
        for (size_t index = 0; index < cameras.size(); ++index) {
            show(desk->getPanel(static_cast<int>(index)), cameras[index].first, cameras[index].second,
                 index == 1 ? 1 : 0);
        }
        show(fullScreen->getPanel(0), 13, 7, 0);
        qobject_cast<TfoViewerPanelTimeline*>(desk->getPanel(6))->playbackGroup = 1;
        for (auto [server, device] : std::vector<std::pair<uint64_t, int32_t>>{{12, 7}, {12, 8}, {13, 7}, {12, 9}}) {
            auto* record = new engine::TDeviceSettings();
            record->serverId = server;
            record->id->setValue(device);
            devices.add(record);
        }
    }
    static void show(TfoViewerPanel* panel, uint64_t serverId, int32_t deviceId, int playbackIndex)
    {
        auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
        ASSERT_NE(video, nullptr);
        video->serverId = serverId;
        video->deviceId = deviceId;
        video->viewerId = playbackIndex;
    }

    ControllerTestMonitor& left = addScreen("Left");
    ControllerTestMonitor& right = addScreen("Right");
    TLayout* desk = makeLayout(
        "Desk", "D-1",
        {kct::Playback, kct::Playback, kct::EventPlayback, kct::Playback, kct::Playback, kct::Timeline, kct::Timeline});
    TLayout* fullScreen = makeLayout("Full Screen", "F-1", {kct::Playback, kct::Timeline});
    engine::TDeviceSettingsList devices{true, true};
    engine::TDeviceSettingsList* deviceList = nullptr;
    engine::TKovaServerList* servers = nullptr;
    engine::TimelineCacheClient* timelineContext = nullptr;
    std::array<TCtrlPlayback, 2> playbackPair;
    LayoutScreens screens{monitors};
    LayoutPlaybackButtons playbacks{playbackPair, screens};
    LayoutTimelines timelines{screens, playbacks, deviceList, servers, timelineContext};
};

TEST_F(LayoutTimelinesTest, EachTimelineListsTheCamerasOfItsControllersPlaybackPanelsOnce)
{
    // Without the merged device list no camera is known.
    timelines.syncTimelines();
    EXPECT_TRUE(rowsOf(desk->getPanel(5)).empty());

    // The owner's list and servers as they are when the timelines are brought in step.
    engine::TKovaServerList serverList(true);
    deviceList = &devices;
    servers = &serverList;
    timelines.syncTimelines();
    EXPECT_EQ(rowsOf(desk->getPanel(5)), (std::vector<std::string>{"12/7", "12/9", "13/7"}));
    EXPECT_EQ(rowsOf(desk->getPanel(6)), std::vector<std::string>{"12/8"});
    // A full-screen layout's timeline: only its own playback panels.
    EXPECT_EQ(rowsOf(fullScreen->getPanel(1)), std::vector<std::string>{"13/7"});
    EXPECT_EQ(qobject_cast<TfoViewerPanelTimeline*>(desk->getPanel(5))->serverListInUse(), &serverList);

    // A screen no longer showing its layout no longer adds its cameras.
    right.setLayout(nullptr);
    timelines.syncTimelines();
    EXPECT_EQ(rowsOf(desk->getPanel(5)), (std::vector<std::string>{"12/7", "12/9"}));
    deviceList = nullptr;
    servers = nullptr;
}

TEST_F(LayoutTimelinesTest, ALayoutsPlaybackCamerasAreCopiedOnceAsTheDeviceListHasThem)
{
    EXPECT_EQ(timelines.playbackDevicesOf(desk)->count(), 0);  // no device list
    deviceList = &devices;
    const auto copies = timelines.playbackDevicesOf(desk);
    ASSERT_EQ(copies->count(), 2);  // 12/7 once; 99/1 is not known; the event playback panel is not a playback one
    EXPECT_EQ(copies->get(0)->serverId, 12u);
    EXPECT_EQ(copies->get(0)->id->getValue(), 7);
    EXPECT_EQ(copies->get(1)->id->getValue(), 8);
    EXPECT_NE(copies->get(0), devices.find(12, 7));  // a copy, owned by the caller
    EXPECT_EQ(timelines.playbackDevicesOf(nullptr)->count(), 0);
    deviceList = nullptr;
}

}  // namespace layout_timelines_test
