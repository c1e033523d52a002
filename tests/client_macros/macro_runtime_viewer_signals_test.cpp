// Viewer signals from the real viewer into the real engine: a double-click on a polygon of a shown map panel
// and the selection of a panel's camera reach the macro thread as "MapPolygonClick" and "DeviceSelected",
// and only the macros that wait for exactly those values run their actions, back on the UI thread.
#include "client/maps/editor/map_panel_item_view.h"
#include "client/maps/scene/graphics_map_view.h"
#include "client/viewer/maps/map_panel_controller.h"
#include "client/viewer/panels/viewer_panel_button.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "common/base/ini/ini_file.h"
#include "common/macros/macro/macro_ini.h"
#include "common/macros/signals/macro_signal.h"
#include "common/model/analytics/messages/main_thread_calls.h"
#include "common/model/devices/device_settings.h"
#include "tests/client_macros/macro_runtime_fixture.h"
#include "tests/common/post_recorder.h"
#include "tests/common/test_support.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_search.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "common/media_engine/device_viewer.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vms_common::kova_core_client::MacroViewer;

// The map panel "Hall map" of the layout "Control room" in tests/data/maps/gen2.ini, and its polygon
// "Hall door".
const QString kHallMapPanel = QStringLiteral("Y29udHJvbC1wYW5lbC0wMQ==");
const QString kHallDoor = QStringLiteral("aGFsbC1kb29yLXVpZC0wMQ==");

// One viewer macro as the user server keeps it: one signal with its parameters (name, type, value) and the
// action "SelectMonitor" 0, which only logs that it ran.
MacroViewer viewerSignalMacro(int id, const std::string& name, const std::string& signal,
                              const std::vector<std::array<std::string, 3>>& parameters)
{
    std::string text = "[m]\r\nid=" + std::to_string(id) + "\r\nname=" + name +
                       "\r\ntimeout=0\r\nprofileid=1\r\nconditionaland=0\r\nactive=1\r\nmacrotimeout=0\r\nvalid=1\r\n"
                       "signal.count=1\r\nsignal.0.name=" +
                       signal + "\r\nsignal.0.parameter.count=" + std::to_string(parameters.size()) + "\r\n";
    for (size_t i = 0; i < parameters.size(); ++i) {
        const std::string key = "signal.0.parameter." + std::to_string(i) + ".";
        text += key + "name=" + parameters[i][0] + "\r\n" + key + "type=" + parameters[i][1] + "\r\n" + key +
                "value=" + parameters[i][2] + "\r\n";
    }
    text += "action.count=1\r\naction.0.name=SelectMonitor\r\naction.0.parameter.count=1\r\n"
            "action.0.parameter.0.name=value\r\naction.0.parameter.0.value=0\r\n\r\n";
    kova::TIniFile ini(nullptr, false);
    ini.setText(text);
    MacroViewer macro;
    vms_common::kova_core::readMacroIni("m", ini, macro);
    return macro;
}

class ViewerSignalsToMacros : public ::testing::Test, protected macro_runtime_test::MacroRuntimeFixture {
protected:
    ViewerSignalsToMacros() { vms_common::kova_core::initPendingCalls(); }
    ~ViewerSignalsToMacros() override
    {
        // Nothing is posted once the thread has ended.
        engine.stop();
        vms_common::kova_core::clearPendingCalls();
        for (int kind : {11, 10, 2, 1}) {
            ConfigCtrlRegistry::instance().clear(kind);
        }
    }

    // Waits for that many runs posted by the macro thread, then runs them as the UI thread does.
    bool runPostedCalls(size_t calls)
    {
        const bool arrived = posts.waitFor(vms_common::kova_core::kMainThreadCallMessage, calls, 10s);
        const std::vector<vexor::test::PostRecorder::Post> all = posts.posts();
        for (size_t i = dispatched; i < all.size(); ++i) {
            if (all[i].code == vms_common::kova_core::kMainThreadCallMessage) {
                vms_common::kova_core::runPendingCall(all[i].first);
            }
        }
        dispatched = all.size();
        return arrived;
    }
    // The macro thread takes signals in order: once the run of a last key arrived, every run of the signals
    // before it has been posted.
    bool drain(size_t calls)
    {
        engine.raiseKeyboardSignal(1);
        return runPostedCalls(calls + 1) && ran("Marker") == 1;
    }
    static MacroViewer markerMacro()
    {
        return viewerSignalMacro(99, "Marker", "OperatorEvent", {{{"value", "string", "PTZ.Keyboard.Key=F1"}}});
    }
    size_t ran(const std::string& macro) const
    {
        return lines("macro '" + macro + "', action 'selectmonitor' with value '0' executed").size();
    }

    vexor::test::PostRecorder posts;
    size_t dispatched = 0;
};

TEST_F(ViewerSignalsToMacros, ADoubleClickOnAMapPolygonRunsTheMacroMadeForThatPolygon)
{
    // The macro editor names a polygon's macro, and the value of its signal, "<layout>.<panel>.<polygon>".
    engine.setMacros(
        {viewerSignalMacro(1, "Door", "MapPolygonClick", {{{"value", "string", "Control room.Hall map.Hall door"}}}),
         viewerSignalMacro(2, "Other door", "MapPolygonClick",
                           {{{"value", "string", "Control room.Hall map.Yard door"}}}),
         markerMacro()});
    layouts.layoutsStore().setText(vexor::test::readFile(vexor::test::dataDir() + "/maps/gen2.ini") + "\r\n" +
                                   macro_runtime_test::macroRuntimeLayouts());
    layouts.init();
    ILayoutMonitorView* screen = monitors.getPrimaryMonitor();
    layouts.placement().showLayout(layouts.hooks().layouts.findByName("Control room"), screen, false, true);
    auto* maps = dynamic_cast<MapPanelController*>(layouts.hooks().mapPanelCtrl.get());
    ASSERT_NE(maps, nullptr);
    MapPanelItemView* items = maps->itemView(kHallMapPanel);
    ASSERT_NE(items, nullptr) << "the shown map panel has its item view";

    emit items->graphicsView()->polygonDoubleClicked(kHallDoor);
    ASSERT_TRUE(runPostedCalls(1)) << "the polygon's macro runs";
    ASSERT_TRUE(drain(1));
    EXPECT_EQ(ran("Door"), 1u);
    EXPECT_EQ(ran("Other door"), 0u);
    const vms_common::kova_core::TSignal* click = signalList.find("MapPolygonClick");
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->getValue(), "Control room.Hall map.Hall door");

    // After the stop, a double-click raises nothing any more.
    engine.stop();
    emit items->graphicsView()->polygonDoubleClicked(kHallDoor);
    EXPECT_EQ(click->getValue(), "Control room.Hall map.Hall door");
    EXPECT_EQ(posts.count(vms_common::kova_core::kMainThreadCallMessage), 2u);
}

// A recording server's alarm as the server raises it: the macro the editor makes for camera 2's alarm input
// going high (every parameter the editor writes for it) runs once for that camera's raised signal. Another
// camera's, the input going low, and the same event as a search answer (not triggered, without the further
// parameters of a signal) run nothing.
TEST_F(ViewerSignalsToMacros, ARaisedAlarmOfTheCameraRunsTheMacroTheEditorMadeForIt)
{
    using vexor::test::RecordingSearch;
    engine.setMacros({viewerSignalMacro(1, "Door", "CamAlarmInputHigh",
                                        {{{"devicelocation", "string", ""},
                                          {"serverid", "string", "7300"},
                                          {"deviceid", "string", "2"},
                                          {"value", "string", ""},
                                          {"parametervalue", "string", ""},
                                          {"extravalue", "string", ""},
                                          {"devicetype", "string", "Camera"}}}),
                      markerMacro()});
    struct Case {
        const char* name;
        int32_t device;
        const char* type;
        bool raised;
        size_t runs;
    };
    const std::vector<Case> cases{
        {"camera 2 raised", 2, "CamAlarmInputHigh", true, 1},
        {"camera 3 raised", 3, "CamAlarmInputHigh", true, 0},
        {"camera 2's input going low", 2, "CamAlarmInputLow", true, 0},
        {"camera 2 as a search answer", 2, "CamAlarmInputHigh", false, 0},
    };
    size_t calls = 0;
    size_t doorRuns = 0;
    size_t markers = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSearch::Event event;
        event.time = RecordingSearch::dayCount(2026, 12, 30, 20, 53, 20);
        event.deviceId = c.device;
        event.type = c.type;
        event.value = "Door open";
        vexor::test::NvRecordingServer::ReceivedPacket received;
        received.bytes = c.raised ? RecordingSearch::raisedSignalMessage(7300, event, "Door", "Camera")
                                  : RecordingSearch::signalMessage(7300, event);
        auto signal = std::make_unique<vms_common::kova_core::TSignal>();
        signal->readFrom(received.packet());
        EXPECT_EQ(signal->triggered, c.raised);
        EXPECT_EQ(signal->getDeviceId(), c.device);
        engine.addSignal(std::move(signal));
        // The marker's key comes after it: once its run arrived, the signal before it was matched.
        engine.raiseKeyboardSignal(1);
        calls += c.runs + 1;
        doorRuns += c.runs;
        ASSERT_TRUE(runPostedCalls(calls));
        EXPECT_EQ(ran("Marker"), ++markers);
        EXPECT_EQ(ran("Door"), doorRuns);
    }
}

TEST_F(ViewerSignalsToMacros, SelectingAPanelsCameraRunsTheMacroOfThatDeviceAndItsType)
{
    engine.setMacros({viewerSignalMacro(1, "Io", "DeviceSelected",
                                        {{{"serverid", "integer", "7"},
                                          {"deviceid", "integer", "2"},
                                          {"devicetype", "string", "IO"},
                                          {"devicelocation", "string", "Hall"}}}),
                      viewerSignalMacro(2, "Camera", "DeviceSelected",
                                        {{{"deviceid", "integer", "3"}, {"devicetype", "string", "Camera"}}}),
                      markerMacro()});
    ILayoutMonitorView* screen = monitors.getPrimaryMonitor();
    TLayout* desk = layouts.hooks().layouts.findByName("Desk");
    ASSERT_NE(desk, nullptr);
    layouts.placement().showLayout(desk, screen, false, true);
    TfoViewerPanelVideo* live = nullptr;
    for (TfoViewerPanel* panel : desk->panels) {
        live = live ? live : qobject_cast<TfoViewerPanelVideo*>(panel);
    }
    ASSERT_NE(live, nullptr);

    struct Case {
        int device;
        const char* brand;  // "AdamIO" is an I/O module, "Axis" a camera
        const char* runs;
    };
    const std::vector<Case> cases{{2, "AdamIO", "Io"}, {3, "Axis", "Camera"}};
    size_t calls = 0;
    for (const Case& c : cases) {
        auto viewer = std::make_shared<vms_common::kova_core_client::TDeviceViewer>(1);
        viewer->serverId = 7;
        viewer->setDeviceId(c.device);
        viewer->settings->CameraType->setText(c.brand);
        viewer->settings->LocationName->setText("Hall");
        live->deviceViewer = viewer;
        desk->setSelectedPanel(live);
        ASSERT_TRUE(runPostedCalls(++calls)) << c.brand;
        EXPECT_EQ(ran(c.runs), 1u) << c.brand;
    }
    ASSERT_TRUE(drain(calls));
    EXPECT_EQ(ran("Io"), 1u);
    EXPECT_EQ(ran("Camera"), 1u);
    live->deviceViewer.reset();
}

// A button panel pressed outside edit mode: the press raises "UserButtonClick" with "<layout>.<button>" and
// the macro of that name runs by its name, once, also when it waits for that click itself (as the macros made
// from a button do), and also when it listens for something else; other macros waiting for the click run too.
TEST_F(ViewerSignalsToMacros, APressedButtonRunsTheMacroOfItsNameOnceAndTheClicksListeners)
{
    // The program's road: the main controller's engine runs the macro unless it waits for that click.
    layouts.hooks().executeMacro = [this](const std::string& name) { engine.executeMacro(name, "UserButtonClick"); };
    engine.setMacros({viewerSignalMacro(1, "Lobby.Door", "UserButtonClick", {{{"value", "string", "Lobby.Door"}}}),
                      viewerSignalMacro(2, "Lobby.Bell", "OperatorEvent", {{{"value", "string", "F9"}}}),
                      viewerSignalMacro(3, "Listener", "UserButtonClick", {{{"value", "string", "Lobby.Bell"}}}),
                      markerMacro()});
    std::string text = "[Lobby]\r\nid=l1\r\nVersion=2\r\nWidth=1280\r\nHeight=1024\r\nFixedResolution=1\r\n"
                       "PanelCount=2\r\n";
    const char* names[] = {"Door", "Bell"};
    for (int number = 1; number <= 2; ++number) {
        const std::string p = "Panel." + std::to_string(number) + ".";
        text += p + "Type=20\r\n" + p + "Left=" + std::to_string(number * 300) + "\r\n" + p + "Width=200\r\n" + p +
                "Height=100\r\n" + p + "Id=" + std::to_string(number) + "\r\n" + p + "Name=" + names[number - 1] +
                "\r\n" + p + "UserButtonType=1\r\n";
    }
    layouts.layoutsStore().setText(text + "\r\n" + macro_runtime_test::macroRuntimeLayouts());
    TLayout* lobby = layouts.hooks().layouts.findByName("Lobby");
    ASSERT_NE(lobby, nullptr);
    layouts.placement().showLayout(lobby, monitors.getPrimaryMonitor(), false, true);
    const auto press = [lobby](const std::string& name) {
        for (TfoViewerPanel* panel : lobby->panels) {
            auto* button = qobject_cast<TfoViewerPanelButton*>(panel);
            if (button != nullptr && button->name == name) {
                auto* push = button->findChild<QPushButton*>("pbPushButton");
                if (push != nullptr) {
                    QTest::mouseClick(push, Qt::LeftButton);
                    return true;
                }
            }
        }
        return false;
    };

    ASSERT_TRUE(press("Door"));
    ASSERT_TRUE(press("Bell"));
    // Door: its click only; Bell: by its name, and the listener of its click.
    ASSERT_TRUE(drain(3));
    EXPECT_EQ(ran("Lobby.Door"), 1u);
    EXPECT_EQ(ran("Lobby.Bell"), 1u);
    EXPECT_EQ(ran("Listener"), 1u);
    EXPECT_EQ(lines("anna;PressButton;Operator;Live;MacroName=Lobby.Door").size(), 1u);
    EXPECT_EQ(lines("anna;PressButton;Operator;Live;MacroName=Lobby.Bell").size(), 1u);

    // A name no active macro has raises nothing for the thread.
    EXPECT_FALSE(engine.executeMacro("Lobby.Gate"));
    EXPECT_EQ(lines("no active viewer macro 'Lobby.Gate' to execute").size(), 1u);
}

}  // namespace
