#include "client/viewer/controllers/layout_map_actions.h"

#include "client/maps/ini/map_item_device_uid_resolver.h"
#include "client/viewer/controllers/layout_screens.h"
#include "client/viewer/controllers/remote_layout.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_lists.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "tests/viewer/layout_parts_test_support.h"

#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace layout_map_actions_test {

using layout_parts_test::ControllerTestMonitor;
namespace kct = vms_common::kova_core_types;

// The map panels' controller as far as the map actions use it: the images handed to each panel.
class RecordingMapPanels : public MapPanelCtrl {
public:
    void setMapPanelShown(TfoViewerPanel* /*panel*/, bool /*shown*/) override {}
    void panelDeselected(TfoViewerPanel* /*panel*/) override {}
    void clearViews() override {}
    void reloadMapItems() override { ++reloads; }
    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* /*devices*/) override {}
    bool setMapImage(TfoViewerPanel* panel, const std::string& imageName, const QByteArray& data) override
    {
        images.push_back({panel, imageName + ":" + data.toStdString()});
        return true;
    }

    std::vector<std::pair<TfoViewerPanel*, std::string>> images;
    int reloads = 0;
};

// The mouse and wheel events a widget gets, as "<type>@x,y" (the wheel with its delta).
class EventLog : public QObject {
public:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (auto* mouse = dynamic_cast<QMouseEvent*>(event)) {
            seen.push_back(std::to_string(static_cast<int>(event->type())) + "@" + std::to_string(mouse->pos().x()) +
                           "," + std::to_string(mouse->pos().y()));
        } else if (auto* wheel = dynamic_cast<QWheelEvent*>(event)) {
            seen.push_back("wheel" + std::to_string(wheel->angleDelta().y()));
        }
        return false;
    }
    std::vector<std::string> seen;
};

class LayoutMapActionsTest : public ::testing::Test, public layout_parts_test::ShownLayouts {
protected:
    LayoutMapActionsTest()
    {
        layouts.Add(desk);
        layouts.Add(plan);
        receivedLayouts.Add(sent);
        mapPanels = std::make_unique<RecordingMapPanels>();
        maps = static_cast<RecordingMapPanels*>(mapPanels.get());
    }

    ControllerTestMonitor& left = addScreen("Left");
    ControllerTestMonitor& right = addScreen("Right");
    TLayout* desk = makeLayout("Desk", "D-1", {kct::Live, kct::Map});
    TLayout* plan = makeLayout("Plan", "P-1", {kct::Map, kct::Clock, kct::Map});
    TLayout* sent = makeLayout("Sent", "R-1", {kct::Map});
    LayoutList layouts{false};
    LayoutList receivedLayouts{false};
    std::unique_ptr<TLayoutRemote> remoteLayout;
    std::unique_ptr<MapPanelCtrl> mapPanels;
    RecordingMapPanels* maps = nullptr;
    MapItemDeviceUidResolver mapItemDeviceUids;
    vms_common::kova_core_client::TDeviceSettingsList* deviceList = nullptr;
    LayoutMapActions::MapDeviceSignal onMapDeviceSignal;
    LayoutScreens screens{monitors};
    LayoutMapActions actions{
        screens, {layouts, receivedLayouts, remoteLayout}, mapPanels, mapItemDeviceUids, deviceList, onMapDeviceSignal};
};

TEST_F(LayoutMapActionsTest, AMapImageReachesEveryMapPanelOfTheLayoutsAndTheReceivedOnes)
{
    actions.setMapImage("floor", QByteArray("png"));
    const std::vector<std::pair<TfoViewerPanel*, std::string>> expected = {
        {desk->getPanel(1), "floor:png"},
        {plan->getPanel(0), "floor:png"},
        {plan->getPanel(2), "floor:png"},
        {sent->getPanel(0), "floor:png"},
    };
    EXPECT_EQ(maps->images, expected);

    // Without the map panels' controller nothing is handed on (and nothing breaks).
    mapPanels.reset();
    actions.setMapImage("floor", QByteArray("png"));
}

TEST_F(LayoutMapActionsTest, AMouseActionSelectsTheScreenAndReachesThePanelOfItsVisibleLayout)
{
    right.setLayout(plan);
    plan->setContainer(right.layoutContainer());
    plan->showPanels();
    right.window()->show();
    plan->setLayoutVisible(true);
    EventLog log;
    plan->getPanel(1)->installEventFilter(&log);

    // The screen and layout names ignoring case; the panel's exactly.
    actions.layoutObjectAction("TAG-RIGHT.plan.Panel2:12,34", "layoutobjectmousedown");
    EXPECT_TRUE(right.selected);
    EXPECT_FALSE(left.selected);
    actions.layoutObjectAction("tag-Right.Plan.Panel2:5,6", "layoutobjectmousemove");
    actions.layoutObjectAction("tag-Right.Plan.Panel2:0,0,120", "layoutobjectmousewheel");
    actions.layoutObjectAction("tag-Right.Plan.panel2:1,1", "layoutobjectmouseup");  // no such panel
    const std::vector<std::string> expected = {
        std::to_string(QEvent::MouseButtonPress) + "@12,34",
        std::to_string(QEvent::MouseMove) + "@5,6",
        "wheel120",
    };
    EXPECT_EQ(log.seen, expected);

    // A target without a screen of this client does nothing, not even a selection.
    left.select();
    actions.layoutObjectAction("tag-Nowhere.Plan.Panel2:1,1", "layoutobjectmousedown");
    EXPECT_TRUE(left.selected);
    EXPECT_EQ(log.seen.size(), expected.size());
    plan->setContainer(nullptr);
}

TEST_F(LayoutMapActionsTest, AMapCameraByUidIsSignalledFromTheDeviceListTheOwnerHoldsNow)
{
    std::vector<std::string> signalled;
    onMapDeviceSignal = [&signalled](uint64_t serverId, int32_t deviceId) {
        signalled.push_back(std::to_string(serverId) + "/" + std::to_string(deviceId));
    };
    namespace engine = vms_common::kova_core_client;
    auto& options = engine::ClientEnvironment::instance().options;
    options.setBool(engine::ClientOption::EnableOperatorMapSignal, true);
    actions.showMapDeviceByUid("uid-8");  // no device list yet
    EXPECT_TRUE(signalled.empty());

    engine::TDeviceSettingsList devices{true, true};
    auto* record = new engine::TDeviceSettings();
    record->serverId = 12;
    record->id->setValue(8);
    record->CameraUid->setText("uid-8");
    devices.add(record);
    deviceList = &devices;
    actions.showMapDeviceByUid("uid-8");
    actions.showMapDeviceByUid("uid-9");
    actions.showMapDeviceByUid("");
    options.setBool(engine::ClientOption::EnableOperatorMapSignal, false);
    deviceList = nullptr;
    EXPECT_EQ(signalled, std::vector<std::string>{"12/8"});
}

}  // namespace layout_map_actions_test
