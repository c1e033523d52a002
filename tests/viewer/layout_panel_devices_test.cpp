#include "client/viewer/controllers/layout_panel_devices.h"

#include "client/viewer/controllers/layout_playback_buttons.h"
#include "client/viewer/controllers/layout_screens.h"
#include "client/viewer/controllers/playback_controller.h"
#include "client/viewer/controllers/remote_layout.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_lists.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "common/media_engine/device_viewer.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/rights/operator_rights.h"
#include "tests/common/recording_log_sink.h"
#include "tests/viewer/layout_parts_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace layout_panel_devices_test {

using layout_parts_test::ControllerTestMonitor;
namespace kct = vms_common::kova_core_types;
namespace engine = vms_common::kova_core_client;

// Desk (D-1) on Left, the selected screen: live, playback, target, timeline, playback. Side (S-1) on Right:
// playback. Off (O-1) on no screen: live. The merged list knows 12/7 "Gate", 12/8 "Yard" and 13/7 "Dock".
class LayoutPanelDevicesTest : public ::testing::Test, public layout_parts_test::ShownLayouts {
protected:
    LayoutPanelDevicesTest()
    {
        left.selected = true;
        left.setLayout(desk);
        right.setLayout(side);
        for (TLayout* layout : {desk, side, off}) {
            layouts.Add(layout);
        }
        for (auto [server, device, name] : std::vector<std::tuple<uint64_t, int32_t, std::string>>{
                 {12, 7, "Gate"}, {12, 8, "Yard"}, {13, 7, "Dock"}}) {
            auto* record = new engine::TDeviceSettings();
            record->serverId = server;
            record->id->setValue(device);
            record->CameraName->setText(name);
            devices.add(record);
        }
        onViewerSelected = [this](const std::shared_ptr<engine::TDeviceViewer>& viewer) {
            heardViewers.emplace_back(viewer, viewer ? viewer->panelFlag : false);
        };
        onLayoutsChanged = [this](bool changed) { changesHeard.push_back(changed); };
    }
    static TfoViewerPanelVideo* video(TLayout* layout, int number)
    {
        return qobject_cast<TfoViewerPanelVideo*>(layout->panels.findByNumber(number));
    }
    // "<layout> <panel number>" of every video panel showing device 99.
    std::vector<std::string> panelsShowing99() const
    {
        std::vector<std::string> found;
        for (TLayout* layout : layouts) {
            for (TfoViewerPanel* panel : layout->panels) {
                auto* shown = qobject_cast<TfoViewerPanelVideo*>(panel);
                if (shown != nullptr && shown->deviceId == 99) {
                    found.push_back(layout->sectionName + " " + std::to_string(shown->id));
                }
            }
        }
        return found;
    }
    void grantViewerManagement(bool on)
    {
        auto rights = std::make_shared<engine::OperatorRights>(std::string(), std::string(), 0);
        rights->viewerManagement = on;
        settings = rights;
    }
    std::vector<std::string> auditLines() { return capture->texts("user"); }

    ControllerTestMonitor& left = addScreen("Left");
    ControllerTestMonitor& right = addScreen("Right");
    TLayout* desk = makeLayout("Desk", "D-1", {kct::Live, kct::Playback, kct::Target, kct::Timeline, kct::Playback});
    TLayout* side = makeLayout("Side", "S-1", {kct::Playback});
    TLayout* off = makeLayout("Off", "O-1", {kct::Live});
    engine::TDeviceSettingsList devices{true, true};
    vexor::test::ScopedLogCapture capture;

    std::array<TCtrlPlayback, 2> playbackPair;
    LayoutList layouts{false};
    LayoutList receivedLayouts{false};
    std::unique_ptr<TLayoutRemote> remoteLayout;
    engine::TDeviceSettingsList* deviceList = &devices;
    std::shared_ptr<const engine::OperatorRights> settings;
    std::string userName = "anna";
    bool editMode = false;
    uint8_t inputBlocked = 0;
    bool layoutsChanged = false;
    VexorClientApi* clientApi = nullptr;
    LayoutPanelDevices::ViewerCallback onViewerSelected;
    std::function<void(bool)> onLayoutsChanged;
    // What the steps saw.
    std::vector<std::string> stoppedSequences;
    int timelineSyncs = 0;
    std::vector<std::pair<std::shared_ptr<engine::TDeviceViewer>, bool>> heardViewers;
    std::vector<bool> changesHeard;

    LayoutScreens screens{monitors};
    LayoutPlaybackButtons playbacks{playbackPair, screens};
    LayoutPanelDevices panelDevices{
        {screens, playbacks, layouts, receivedLayouts, remoteLayout, deviceList, settings, userName, editMode,
         inputBlocked, layoutsChanged, clientApi, onViewerSelected, onLayoutsChanged},
        {[this](const std::string& tag) { stoppedSequences.push_back(tag); }, [this] { ++timelineSyncs; },
         [] { return nullptr; }, [](const TLayout*, const TLayout*) { return false; }}};
};

struct NamedPanelCase {
    const char* what;
    std::string layoutId;
    int panelIndex;
    int panelNumber;
    // "<layout> <number>" of the panel that gets the camera; empty: none does.
    std::string assigned;
    // Whether a panel was found (its sequence stops even when it takes no camera).
    bool found;
};

TEST_F(LayoutPanelDevicesTest, TheNamedPanelOfALayoutOnAScreenGetsTheCameraWhenItIsAVideoPanel)
{
    desk->selectedPanel = desk->panels.findByNumber(2);
    const std::vector<NamedPanelCase> cases = {
        {"the active layout's selected panel", "", -1, 0, "Desk 2", true},
        {"the number wins over the index", "D-1", 4, 1, "Desk 1", true},
        {"by index without a number", "D-1", 4, 0, "Desk 5", true},
        {"the other screen's layout", "S-1", 0, 1, "Side 1", true},
        {"ids are exact", "d-1", 0, 1, "", false},
        {"a layout on no screen", "O-1", 0, 1, "", false},
        {"no such number", "D-1", 0, 9, "", false},
        {"a target panel", "D-1", 0, 3, "", true},
        {"a timeline panel", "D-1", 0, 4, "", true},
    };
    for (const NamedPanelCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (TLayout* layout : layouts) {
            for (TfoViewerPanel* panel : layout->panels) {
                if (auto* shown = qobject_cast<TfoViewerPanelVideo*>(panel)) {
                    shown->serverId = 0;
                    shown->deviceId = 0;
                }
            }
        }
        capture->clear();
        stoppedSequences.clear();
        const int syncsBefore = timelineSyncs;

        panelDevices.setDeviceOnPanel(12, 99, c.panelIndex, c.panelNumber, c.layoutId);

        EXPECT_EQ(panelsShowing99(),
                  c.assigned.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.assigned});
        EXPECT_EQ(stoppedSequences.size(), c.found ? 1U : 0U);
        EXPECT_EQ(auditLines().size(), c.assigned.empty() ? 0U : 1U);
        EXPECT_EQ(timelineSyncs - syncsBefore, c.assigned.empty() ? 0 : 1);
    }
    EXPECT_EQ(stoppedSequences, std::vector<std::string>{desk->panels.findByNumber(4)->getTagText().toStdString()});

    // By number only: without one no panel is named, not even the selected one.
    panelDevices.setDeviceOnPanelNumber("D-1", 0, 13, 99);
    panelDevices.setDeviceOnPanelNumber("D-1", -1, 13, 99);
    EXPECT_EQ(video(desk, 2)->serverId, 0U);
    panelDevices.setDeviceOnSelectedPanel(13, 99);
    EXPECT_EQ(video(desk, 2)->serverId, 13U);
    EXPECT_EQ(auditLines(), (std::vector<std::string>{
                                "anna;SelectDevice;Operator;Live;LayoutId=D-1,PanelId=2,ServerId=13,DeviceId=99"}));
    desk->selectedPanel = nullptr;
}

struct MarkCase {
    const char* what;
    bool editMode;
    bool viewerManagement;
    bool received;
    bool markChanged;
    bool marked;
};

TEST_F(LayoutPanelDevicesTest, ACameraMarksTheLayoutsChangedOnlyForWhoMayChangeThemAndNeverForAReceivedLayout)
{
    const std::vector<MarkCase> cases = {
        {"an operator without the right", false, false, false, true, false},
        {"an operator with ViewerManagement", false, true, false, true, true},
        {"the setup mode", true, false, false, true, true},
        {"a received layout", false, true, true, true, false},
        {"a step of a camera sequence", true, true, false, false, false},
    };
    int32_t device = 100;
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.what);
        editMode = c.editMode;
        grantViewerManagement(c.viewerManagement);
        if (c.received) {
            receivedLayouts.Add(side);
        }
        layoutsChanged = false;
        changesHeard.clear();

        panelDevices.setPanelDevice(side, side->getPanel(0), 12, ++device, c.markChanged);

        EXPECT_EQ(video(side, 1)->deviceId, device);
        EXPECT_EQ(layoutsChanged, c.marked);
        EXPECT_EQ(changesHeard, c.marked ? std::vector<bool>{true} : std::vector<bool>{});
        receivedLayouts.Clear();
    }
    // Marked directly, the layouts are changed for anyone; only who may change them is told.
    editMode = false;
    grantViewerManagement(false);
    layoutsChanged = false;
    changesHeard.clear();
    panelDevices.setModified();
    EXPECT_TRUE(layoutsChanged);
    EXPECT_TRUE(changesHeard.empty());
}

TEST_F(LayoutPanelDevicesTest, TheOwnerHearsTheViewerWithThePanelsSelectionStateWhichItGetsBackAfterwards)
{
    auto deskViewer = std::make_shared<engine::TDeviceViewer>(1);
    auto sideViewer = std::make_shared<engine::TDeviceViewer>(1);
    video(desk, 1)->deviceViewer = deskViewer;
    video(side, 1)->deviceViewer = sideViewer;
    video(desk, 1)->selected = true;
    side->selectedPanel = video(side, 1);
    deskViewer->panelFlag = false;

    // Left shows no selected panel; Right's selected panel has another viewer: the panel counts as selected.
    panelDevices.setPanelDevice(desk, video(desk, 1), 12, 7, false);
    ASSERT_EQ(heardViewers.size(), 1U);
    EXPECT_EQ(heardViewers[0].first, deskViewer);
    EXPECT_TRUE(heardViewers[0].second);
    EXPECT_FALSE(deskViewer->panelFlag);

    // The first screen's selected panel shows the same viewer: it keeps its own state.
    desk->selectedPanel = video(desk, 1);
    EXPECT_FALSE(panelDevices.viewerSelectionState(video(desk, 1)));
    deskViewer->panelFlag = true;
    EXPECT_TRUE(panelDevices.viewerSelectionState(video(desk, 1)));
    // Not selected, or without a viewer: not selected.
    video(desk, 1)->selected = false;
    EXPECT_FALSE(panelDevices.viewerSelectionState(video(desk, 1)));
    EXPECT_FALSE(panelDevices.viewerSelectionState(nullptr));

    // A camera the panel streams already is not put on it again: the owner hears nothing.
    panelDevices.setPanelDevice(desk, video(desk, 1), 12, 7, false);
    EXPECT_EQ(heardViewers.size(), 1U);
    desk->selectedPanel = nullptr;
    side->selectedPanel = nullptr;
    video(desk, 1)->deviceViewer.reset();
    video(side, 1)->deviceViewer.reset();
}

struct NumberCase {
    const char* what;
    int number;
    bool editMode;
    uint8_t inputBlocked;
    // Device id the selected live panel shows afterwards (0: none given).
    int32_t deviceId;
};

TEST_F(LayoutPanelDevicesTest, ACameraNumberPutsThatDeviceOfTheMergedListOnTheSelectedVideoPanel)
{
    desk->selectedPanel = video(desk, 1);
    const std::vector<NumberCase> cases = {
        {"the first device", 1, false, 0, 7},  {"the last device", 3, false, 0, 7},
        {"the second device", 2, false, 0, 8}, {"number 0", 0, false, 0, 0},
        {"past the list", 4, false, 0, 0},     {"the setup mode", 2, true, 0, 0},
        {"input blocked", 2, false, 1, 0},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.what);
        video(desk, 1)->serverId = 0;
        video(desk, 1)->deviceId = 0;
        editMode = c.editMode;
        inputBlocked = c.inputBlocked;
        panelDevices.cameraByNumber(c.number);
        EXPECT_EQ(video(desk, 1)->deviceId, c.deviceId);
    }
    editMode = false;
    inputBlocked = 0;
    EXPECT_EQ(video(desk, 1)->serverId, 0U);
    panelDevices.cameraByNumber(3);
    EXPECT_EQ(video(desk, 1)->serverId, 13U);

    // A selected panel that is no video panel takes none; nor does anything without the merged list.
    desk->selectedPanel = desk->panels.findByNumber(4);
    panelDevices.cameraByNumber(2);
    desk->selectedPanel = video(desk, 1);
    deviceList = nullptr;
    panelDevices.cameraByNumber(2);
    EXPECT_EQ(video(desk, 1)->deviceId, 7);
    desk->selectedPanel = nullptr;
}

TEST_F(LayoutPanelDevicesTest, CaptionsFollowTheMergedListAndAServerThatLeftTakesItsCaptionsAlong)
{
    const std::vector<std::pair<TfoViewerPanelVideo*, std::pair<uint64_t, int32_t>>> shown = {
        {video(desk, 1), {12, 7}}, {video(desk, 2), {13, 7}}, {video(off, 1), {12, 8}}, {video(side, 1), {14, 1}}};
    for (const auto& [panel, camera] : shown) {
        panel->serverId = camera.first;
        panel->deviceId = camera.second;
        panel->setDeviceCaption("old");
    }
    // Every layout's video panels, also of a layout on no screen; a device the list does not know: no name.
    panelDevices.refreshDeviceNames();
    EXPECT_EQ(video(desk, 1)->deviceCaption(), "Gate");
    EXPECT_EQ(video(desk, 2)->deviceCaption(), "Dock");
    EXPECT_EQ(video(off, 1)->deviceCaption(), "Yard");
    EXPECT_EQ(video(side, 1)->deviceCaption(), "");

    panelDevices.onServerRemoved(12);
    EXPECT_EQ(video(desk, 1)->deviceCaption(), "");
    EXPECT_EQ(video(off, 1)->deviceCaption(), "");
    EXPECT_EQ(video(desk, 2)->deviceCaption(), "Dock");

    // Without the merged list the captions stay as they are.
    deviceList = nullptr;
    panelDevices.refreshDeviceNames();
    EXPECT_EQ(video(desk, 2)->deviceCaption(), "Dock");
}

}  // namespace layout_panel_devices_test
