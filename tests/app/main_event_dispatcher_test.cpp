// The main event dispatcher: every posted code from 2 to 95 against recording stand-ins of the root
// controllers, the server list and the monitors (one table, each code's calls or false), the servers and
// monitors a message names looked up before use, the main-thread call queue of code 48, and the global
// keys against a real monitor bar.
#include "client/app/main_event_dispatcher.h"

#include "client/admin/servers/ctrl_servers.h"
#include "client/app/app_events.h"
#include "client/app/live_mode_interfaces.h"
#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_menu_ctrl.h"
#include "client/config/controllers/layout_config_ctrls.h"
#include "client/config/layout_records.h"
#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/views/config/abstract_base_model.h"
#include "client/views/generic/config_ctrl.h"
#include "client/views/proxies/client_sort_filter_proxy_model.h"
#include "client/widgets/buttons/multi_check_button.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/model/analytics/messages/main_thread_calls.h"
#include "common/model/devices/device_name_lookup.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/discovery/kova_discover_task.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/server_connection_status.h"
#include "tests/app/dispatch_fakes.h"
#include "tests/app/live_mode_fakes.h"
#include "tests/app/live_mode_test_support.h"
#include "tests/app/setup/setup_fakes.h"
#include "tests/common/post_recorder.h"
#include "tests/fakes/device_config_sink.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QModelIndexList>
#include <QTabBar>
#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using dispatch_test::DispatchRecordingFind;
using dispatch_test::DispatchRecordingLive;
using dispatch_test::DispatchRecordingMacros;
using dispatch_test::DispatchRecordingSetup;
using dispatch_test::DispatchRecordingStatus;
using live_test::CallLog;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;

// Event values are 64-bit integers, so an object travels as its address. The void pointer drops
// the type: with several base classes, the address of a derived object and that of one of its
// bases can differ. A caller must therefore pass a pointer of the type the receiver looks up,
// which is why monitors are cast to ILayoutMonitorView first.
uint64_t dispatchValueOf(const void* object)
{
    // The cast goes through uintptr_t, the integer type that can hold a pointer, and only then
    // widens, so a 32-bit address is filled up with zeros.
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object));
}

// What the first value of a table row names.
enum class DispatchValue {
    open,  // server A, listed and open in setup
    other,  // server B, listed, not open
    gone,  // a server that is no longer listed
    monitor,  // one of the monitors controller's monitors
    strangeMonitor,  // a monitor the controller does not have
    number,  // the row's number as it is
};

// One row is one call of handleEvent(code, value1, value2) and what must follow from it. The row
// {6, open, 0, 7, true, {"Setup.macroChanged 7"}} sends code 6 with the address of server A and 7,
// and expects true and that one call. Rows name an object by its role, because the objects belong
// to a fixture that is built anew for each test.
struct DispatchCase {
    int code;
    DispatchValue value;
    uint64_t number;  // value1 for DispatchValue::number
    uint64_t value2;
    // The expected return value of handleEvent. True does not mean that a controller was called:
    // code 4 for server B is handled and calls nothing.
    bool handled;
    // Compared as a whole with the log, so a call too many, a missing one and a changed order all
    // fail the row.
    std::vector<std::string> calls;
};

// The directory over stand-ins: two listed servers (ids 11 and 12), the first open in setup, one server
// that has left the list, two monitors of the controller and one it does not know.
class MainDispatcher : public ::testing::Test {
protected:
    MainDispatcher()
        : app_(argc_, argv_), serverList_(false), servers_(log_), monitors_(log_), setup_(log_), live_(log_),
          status_(log_), macros_(log_), find_(log_), monitorA_("Desk", 0, "10.0.0.9", true), monitorB_("Wall", 2),
          strange_("Elsewhere", 2)
    {
        // The ids show up in the expected calls and tell which server was meant:
        // "Live.addExportSize 12" is server B, "Live.updateExportRange 11" is server A.
        serverA_.serverId = 11;
        serverB_.serverId = 12;
        // This server exists and has an id but is not added to the list, so its address is a valid
        // pointer that a lookup in the list must turn down.
        gone_.serverId = 13;
        serverList_.AddServer(&serverA_);
        serverList_.AddServer(&serverB_);
        servers_.list = &serverList_;
        monitors_.list = {&monitorA_, &monitorB_};
        monitors_.findView = &find_;
        // Server A is the one open in setup, so the same code can be sent for an open server and
        // for one that is merely listed, and the two rows show which calls depend on that.
        setup_.open = &serverA_;
        // Null and an unknown server get different names on purpose. Code 66 for the server that
        // has gone expects "none": the page must be given null. Had the old pointer been passed
        // on, the log would read "?".
        const auto nameOf = [this](const TKovaServer* s) -> std::string {
            return s == &serverA_ ? "A" : s == &serverB_ ? "B" : s == nullptr ? "none" : "?";
        };
        setup_.nameOf = nameOf;
        status_.nameOf = nameOf;
        dispatcher_.servers = &servers_;
        dispatcher_.monitors = &monitors_;
        dispatcher_.adminCtrl = &setup_;
        dispatcher_.viewerCtrl = &live_;
        dispatcher_.connectionStatus = &status_;
        dispatcher_.macroEngine = &macros_;
        dispatcher_.onRefresh = [this] { log_.add("onRefresh"); };
        dispatcher_.clearDeviceThumbnail = [this](const std::string& uid) { log_.add("clearDeviceThumbnail " + uid); };
        log_.clear();
    }
    // The body runs before any member is destroyed, so the list is emptied while the servers it
    // points to still exist.
    ~MainDispatcher() override
    {
        // The borrowed sessions are the fixture's own.
        serverList_.Clear();
    }

    // Turns the role named in a row into the value to send, using the objects of the running
    // fixture. The number field is read for DispatchValue::number alone; in the other rows it is a
    // placeholder.
    uint64_t valueOf(const DispatchCase& c)
    {
        switch (c.value) {
        case DispatchValue::open:
            return dispatchValueOf(&serverA_);
        case DispatchValue::other:
            return dispatchValueOf(&serverB_);
        case DispatchValue::gone:
            return dispatchValueOf(&gone_);
        case DispatchValue::monitor:
            return dispatchValueOf(static_cast<ILayoutMonitorView*>(&monitorB_));
        case DispatchValue::strangeMonitor:
            return dispatchValueOf(static_cast<ILayoutMonitorView*>(&strange_));
        case DispatchValue::number:
            return c.number;
        }
        // Each enumerator returns in the switch, so this line serves a value outside the
        // enumeration and ends the function with a result.
        return 0;
    }

    // Only what the stand-ins were asked by the dispatcher (not their construction).
    std::vector<std::string> calls() const
    {
        std::vector<std::string> found;
        for (const std::string& call : log_.calls) {
            // Construction and destruction entries start with '+' or '~'. Reading the first
            // character is allowed for an empty entry too, since a std::string gives the
            // terminating null character there; such an entry would be kept.
            if (call[0] != '+' && call[0] != '~') {
                found.push_back(call);
            }
        }
        return found;
    }

    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // static and outlast each fixture's application object.
    static inline int argc_ = 1;
    static inline char name_[] = "app_tests";
    // Ends with a null pointer as the argv of main does; argc counts the name alone.
    static inline char* argv_[] = {name_, nullptr};
    // First of the non-static members, so it is built before them and destroyed after them.
    // Widgets in the derived fixtures and events still queued need a living application.
    QApplication app_;
    CallLog log_;
    TKovaServer serverA_;
    TKovaServer serverB_;
    TKovaServer gone_;
    // Declared after the three servers and so destroyed before them.
    TKovaServerList serverList_;
    dispatch_test::DispatchRecordingServers servers_;
    dispatch_test::DispatchRecordingMonitors monitors_;
    DispatchRecordingSetup setup_;
    DispatchRecordingLive live_;
    DispatchRecordingStatus status_;
    DispatchRecordingMacros macros_;
    DispatchRecordingFind find_;
    live_test::LiveTestMonitor monitorA_;
    live_test::LiveTestMonitor monitorB_;
    live_test::LiveTestMonitor strange_;
    MainEventDispatcher dispatcher_;
};

using DV = DispatchValue;

// Every code from 2 to 95 with the calls it makes, in order. A code without a row returns false.
const std::vector<DispatchCase>& dispatchTable()
{
    // Built at the first call and shared by two tests. Several rows for one code vary the server
    // or the number. Code 10 counts from one: 1 becomes index 0 and 0 becomes -1. Code 69 carries
    // a signed speed in an unsigned value: -3 is sent wrapped around and must arrive as -3. The
    // last rows, 96, 1, 0 and -5, lie outside the range and must return false.
    static const std::vector<DispatchCase> table = {
        {2, DV::open, 0, 1, true, {"Status.connectionStatusChanged A 1"}},
        {2, DV::other, 0, 0, true, {"Status.connectionStatusChanged B 0"}},
        // A link that has left the list since it posted is not followed.
        {2, DV::gone, 0, 1, true, {}},
        {3,
         DV::open,
         0,
         0,
         true,
         {"Setup.publishDeviceConfigs", "Setup.deviceListChanged", "Servers.allConnectedServersReady",
          "Servers.collectDevices", "Setup.cameraNamesRefilled 1", "Live.deviceListChanged merged",
          "Live.searchServerListChanged", "Servers.refreshIfListed"}},
        {3,
         DV::other,
         0,
         0,
         true,
         {"Setup.publishDeviceConfigs", "Servers.allConnectedServersReady", "Servers.collectDevices",
          "Setup.cameraNamesRefilled 1", "Live.deviceListChanged merged", "Live.searchServerListChanged",
          "Servers.refreshIfListed"}},
        {3, DV::gone, 0, 0, true, {}},
        {4, DV::open, 0, 0, true, {"Setup.profileListChanged"}},
        // Connected but not open in setup: nothing.
        {4, DV::other, 0, 0, true, {}},
        {5, DV::other, 0, 0, true, {"Setup.macroListChanged"}},
        {6, DV::open, 0, 7, true, {"Setup.macroChanged 7"}},
        {6, DV::other, 0, 7, true, {}},
        {7, DV::open, 0, 0, true, {"Setup.calendarChanged"}},
        {7, DV::gone, 0, 0, true, {}},
        {8, DV::number, 3, 0, true, {"Live.selectDeviceByNumber 3"}},
        {9, DV::number, 4, 0, true, {"Live.selectPanelByNumber 4"}},
        {10, DV::number, 1, 0, true, {"Live.selectLayoutByIndex 0"}},
        {10, DV::number, 0, 0, true, {"Live.selectLayoutByIndex -1"}},
        {11, DV::number, 1, 0, false, {}},
        {12, DV::open, 0, 5, true, {"Setup.activeProfileChanged 5"}},
        {12, DV::other, 0, 5, true, {}},
        {13, DV::number, 0, 0, false, {}},
        {14, DV::other, 0, 0, true, {"Live.addExportSize 12"}},
        {14, DV::gone, 0, 0, true, {}},
        {15, DV::number, 4096, 0, true, {"Live.setExportSize 4096"}},
        {16, DV::open, 0, 0, true, {"Live.updateExportRange 11"}},
        // Not in player mode: a value that names no server changes nothing.
        {16, DV::number, 0, 0, true, {}},
        {17, DV::number, 2, 0, true, {"Live.exportProgress 2 17 0"}},
        {18, DV::number, 2, 1, true, {"Live.exportProgress 2 18 1"}},
        {19, DV::number, 2, 40, true, {"Live.exportProgress 2 19 40"}},
        {20, DV::number, 2, 60, true, {"Live.exportProgress 2 20 60"}},
        {21, DV::number, 2, 0, true, {"Live.exportProgress 2 21 0"}},
        {22, DV::number, 2, 0, true, {"Live.exportProgress 2 22 0"}},
        {23, DV::number, 0, 0, true, {"Live.exportPdf"}},
        {24,
         DV::other,
         0,
         0,
         true,
         {"Servers.serverIdReceived ", "Status.connectionStatusChanged B 0", "Live.reportCurrentLayout 0"}},
        {24, DV::gone, 0, 0, true, {"Servers.serverIdReceived ", "Live.reportCurrentLayout 0"}},
        {25, DV::number, 11, 9, true, {"Live.searchTimerEvent 11 9"}},
        {26, DV::other, 0, 0, true, {"Setup.statisticsReceived B"}},
        {26, DV::gone, 0, 0, true, {}},
        {27, DV::open, 0, 0, true, {"Live.personListReceived"}},
        {27, DV::gone, 0, 0, true, {}},
        {28, DV::open, 0, 0, false, {}},
        {29, DV::other, 0, 0, true, {"Live.matchReceived 12"}},
        {30, DV::open, 0, 0, true, {"Live.plateMatchReceived 11"}},
        {30, DV::gone, 0, 0, true, {}},
        {31, DV::open, 0, 6, true, {"Setup.deviceProcessesChanged 6"}},
        {31, DV::other, 0, 6, true, {}},
        {32, DV::open, 0, 0, true, {"Setup.devicesChanged"}},
        {32, DV::other, 0, 0, true, {}},
        {33, DV::open, 0, 6, true, {"Setup.processSettingsRequested 6"}},
        {33, DV::other, 0, 6, true, {}},
        {34, DV::open, 0, 0, true, {"Setup.serverDeviceStateChanged"}},
        {35, DV::open, 0, 0, true, {"Setup.pumpsChanged"}},
        {36, DV::open, 0, 0, true, {"Setup.pumpDevicesChanged"}},
        {37, DV::open, 0, 2, true, {"Setup.posStateChanged 2"}},
        {37, DV::other, 0, 2, true, {}},
        {38, DV::number, 5, 0, true, {"Live.selectPreset 5"}},
        {39, DV::number, 0, 0, false, {}},
        {40, DV::number, 0, 0, true, {}},
        {41, DV::open, 0, 0, true, {"Servers.refreshList", "Setup.loadIoDevices", "Live.refreshIoDeviceNames"}},
        {41, DV::other, 0, 0, true, {"Servers.refreshList", "Live.refreshIoDeviceNames"}},
        {42, DV::number, 0, 0, true, {"Live.showPlaybackRange"}},
        {43, DV::number, 0, 0, true, {"Live.refreshTimelines"}},
        {44, DV::number, 0, 0, false, {}},
        // Both monitors of the stand-in report number 1.
        {45, DV::number, 1, 0, true, {"Monitors.selectMonitor tag-Desk", "Monitors.selectMonitor tag-Wall"}},
        {45, DV::number, 2, 0, true, {}},
        {46, DV::number, 1, 0, true, {"Live.setLiveControlsFlag 1"}},
        {46, DV::number, 0, 0, true, {"Live.setLiveControlsFlag 0"}},
        {47, DV::number, 123, 0, true, {"Setup.profilesTabChanged"}},
        // 48 and 49 have tests of their own; a key that is not queued does nothing.
        {48, DV::number, 987654321, 0, true, {}},
        {50, DV::number, 0, 0, true, {"Live.showSystemEventView"}},
        {51, DV::monitor, 0, 0, true, {"Live.remoteMonitorLayoutReceived"}},
        {51, DV::strangeMonitor, 0, 0, true, {}},
        {52, DV::monitor, 0, 0, true, {"Live.remoteMonitorChanged"}},
        {52, DV::strangeMonitor, 0, 0, true, {}},
        {53, DV::number, 0, 0, true, {"onRefresh"}},
        {54, DV::number, 0, 0, false, {}},
        {55, DV::number, 0, 0, false, {}},
        {56, DV::number, 0, 0, false, {}},
        {57, DV::number, 0, 0, false, {}},
        {58, DV::number, 0, 0, false, {}},
        {59, DV::number, 0, 0, false, {}},
        {60, DV::number, 0, 0, false, {}},
        {61, DV::number, 0, 0, false, {}},
        {62, DV::number, 7, 0, true, {"Setup.serverStatusTextChanged"}},
        {63, DV::number, 0, 0, false, {}},
        {64, DV::open, 0, 0, false, {}},
        {65, DV::number, 7, 0, true, {"Servers.refreshSelected"}},
        {66, DV::other, 0, 0, true, {"Servers.refreshList", "Setup.intercomsChanged B"}},
        // The intercom page never reads a session that has gone.
        {66, DV::gone, 0, 0, true, {"Servers.refreshList", "Setup.intercomsChanged none"}},
        {67, DV::number, 0, 0, true, {"Live.refreshEdgeRecordings"}},
        {68, DV::number, 0, 0, false, {}},
        {69, DV::number, 4, 0, true, {"Live.playbackSpeed 4"}},
        {69, DV::number, static_cast<uint64_t>(-3), 0, true, {"Live.playbackSpeed -3"}},
        {70, DV::number, 2, 0, true, {"Live.playbackSpeedStep 2"}},
        {71, DV::number, 0, 0, false, {}},
        {72, DV::number, 0, 0, false, {}},
        {73, DV::number, 0, 0, false, {}},
        {74, DV::number, 3, 0, true, {"Macros.keyboardFunctionKey 3"}},
        {75, DV::number, 5, 0, true, {"Live.stepForward 5"}},
        {76, DV::number, 5, 0, true, {"Live.stepBackward 5"}},
        {77, DV::number, 0, 0, true, {"Live.startPlayback"}},
        {78, DV::number, 0, 0, true, {"Live.stopPlayback"}},
        {79, DV::number, 0, 0, true, {"Live.exportImage"}},
        {80, DV::number, 0, 0, true, {"Live.reportCurrentLayout 1", "Live.sendLayoutReport"}},
        {81, DV::open, 0, 0, true, {"Servers.showServerMessage"}},
        {81, DV::gone, 0, 0, true, {}},
        {82, DV::number, 0, 0, false, {}},
        {83, DV::number, 0, 0, true, {"Monitors.notifyModel 3"}},
        {84, DV::number, 0, 0, false, {}},
        {85, DV::number, 0, 0, false, {}},
        {86, DV::number, 0, 0, false, {}},
        {87, DV::number, 0, 0, false, {}},
        {88, DV::number, 0, 0, false, {}},
        {89, DV::number, 0, 0, false, {}},
        // Without a setup menu the open tab is not "Server Macros".
        {90, DV::number, 0, 0, true, {"Live.editSelectedViewerMacro"}},
        {91, DV::number, 0, 0, false, {}},
        {92, DV::open, 0, 0, true, {"Servers.setExternalDatabase"}},
        {93, DV::other, 0, 0, true, {"Servers.setExternalDatabaseEnabled"}},
        {94, DV::open, 0, 0, true, {"Servers.setExternalDatabaseAccount"}},
        {94, DV::gone, 0, 0, true, {}},
        {95, DV::open, 0, 0, false, {}},
        {96, DV::number, 0, 0, false, {}},
        {1, DV::number, 0, 0, false, {}},
        {0, DV::number, 0, 0, false, {}},
        {-5, DV::number, 0, 0, false, {}},
    };
    return table;
}

// Plays the table row by row against one dispatcher and compares both the return value and the
// calls. The end of the loop finishes the event loop turn: code 3 publishes at once only for the
// first list of a turn, so without that step its second row would miss
// "Setup.publishDeviceConfigs".
TEST_F(MainDispatcher, EveryCodeMakesItsCallsOrReturnsFalse)
{
    servers_.names = {vms_common::kova_core_types::TDeviceNameLookup()};
    std::vector<int> covered;
    for (const DispatchCase& c : dispatchTable()) {
        // Clearing at the start of a row also drops what the queued events of the row before
        // logged after its check.
        log_.clear();
        const bool handled = dispatcher_.handleEvent(c.code, valueOf(c), c.value2);
        EXPECT_EQ(handled, c.handled) << "code " << c.code;
        EXPECT_EQ(calls(), c.calls) << "code " << c.code;
        covered.push_back(c.code);
        // Each row is a turn of the event loop of its own: what a row queued behind itself runs before the
        // next row.
        QCoreApplication::sendPostedEvents();
    }
    // The table covers every code from 2 to 95.
    for (int code = 2; code <= 95; ++code) {
        // Code 49 has no row because its effect depends on the discovery task set on the
        // dispatcher, which a test of its own goes through mode by mode. Code 48 does have one,
        // with a key that names no queued function.
        if (code == 49) {
            continue;
        }
        // Guards the table itself: a code whose row is taken out is reported here by number
        // instead of going untested unnoticed.
        EXPECT_NE(std::find(covered.begin(), covered.end(), code), covered.end()) << "no row for code " << code;
    }
}

// The event object is a second way in. KovaEvent(9, 4, 0) must do the same as the row {9, number,
// 4, 0}, and a code that is not handled must give false this way too.
TEST_F(MainDispatcher, TheEventFormCarriesCodeAndValues)
{
    const KovaEvent event(9, 4, 0);
    EXPECT_TRUE(dispatcher_.handleEvent(event));
    EXPECT_EQ(calls(), std::vector<std::string>{"Live.selectPanelByNumber 4"});
    EXPECT_FALSE(dispatcher_.handleEvent(KovaEvent(95, 0, 0)));
}

// The return value depends on the code and not on whether a target is there to take the call. The
// rows still send real addresses, although this dispatcher has no server list to find them in, and
// code 53 finds no onRefresh callback.
TEST_F(MainDispatcher, WithoutControllersEveryRowIsStillHandledAndNothingIsCalled)
{
    MainEventDispatcher empty;
    for (const DispatchCase& c : dispatchTable()) {
        // Code 48 addresses the queue of parked functions and no controller, so it has nothing to
        // show here.
        if (c.code == 48) {
            continue;
        }
        EXPECT_EQ(empty.handleEvent(c.code, valueOf(c), c.value2), c.handled) << "code " << c.code;
    }
    EXPECT_TRUE(calls().empty());
}

// While one connected server has not delivered its list, the names would be incomplete. Compared
// with the table row for server B, "Servers.collectDevices" and "Setup.cameraNamesRefilled 1" drop
// out; publishing, the live mode's merged list and the refresh do not wait.
TEST_F(MainDispatcher, DeviceListWaitsForEveryServerBeforeTheNamesAreRefilled)
{
    servers_.allReady = false;
    // The row is made just to get the address of server B from valueOf, which reads the role; the
    // other fields are fillers.
    EXPECT_TRUE(dispatcher_.handleEvent(3, valueOf({3, DV::other, 0, 0, true, {}}), 0));
    EXPECT_EQ(calls(), (std::vector<std::string>{"Setup.publishDeviceConfigs", "Servers.allConnectedServersReady",
                                                 "Live.deviceListChanged merged", "Live.searchServerListChanged",
                                                 "Servers.refreshIfListed"}));
}

// Code 33 names a server in the first value and a device id in the second. The dispatcher finds
// the device in that server's list and passes its uid, not its id, to the thumbnail callback: 6
// becomes "uid-6".
TEST_F(MainDispatcher, AChangedDeviceLosesItsThumbnail)
{
    auto* device = new vms_common::kova_core::TDeviceSettings();
    // The id is what the second value of the message is matched with; the uid is what the callback
    // must receive.
    device->id->setInteger(6);
    device->CameraUid->setText("uid-6");
    serverB_.Lists().devices->add(device);
    // Not the open server: only the thumbnail goes.
    EXPECT_TRUE(dispatcher_.handleEvent(33, dispatchValueOf(&serverB_), 6));
    EXPECT_EQ(calls(), std::vector<std::string>{"clearDeviceThumbnail uid-6"});
    // The log keeps growing until it is cleared, and the next check compares all of it.
    log_.clear();
    // With server B open, setup is told first and the thumbnail goes after it.
    setup_.open = &serverB_;
    EXPECT_TRUE(dispatcher_.handleEvent(33, dispatchValueOf(&serverB_), 6));
    EXPECT_EQ(calls(), (std::vector<std::string>{"Setup.processSettingsRequested 6", "clearDeviceThumbnail uid-6"}));
    log_.clear();
    // A device the server does not have keeps every thumbnail.
    EXPECT_TRUE(dispatcher_.handleEvent(33, dispatchValueOf(&serverB_), 7));
    // Id 7 matches no device, so there is no uid to clear. Setup still gets the number, as it does
    // for a known device.
    EXPECT_EQ(calls(), std::vector<std::string>{"Setup.processSettingsRequested 7"});
}

// An exception from a callback must not leave handleEvent or handleKey, since Qt does not support
// exceptions thrown through its event handling. The event or key counts as handled all the same,
// and the next event works as before.
TEST_F(MainDispatcher, AControllersFailureStaysInsideTheDispatcher)
{
    dispatcher_.onRefresh = [] { throw std::runtime_error("refresh broke"); };
    EXPECT_TRUE(dispatcher_.handleEvent(53, 0, 0));
    dispatcher_.onLogoutRequest = [] { throw std::runtime_error("logout broke"); };
    // Ctrl+L reaches the logout callback although this fixture sets no monitor bar, so that
    // shortcut does not depend on a bar being there.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(dispatcher_.handleKey(key));
    // It goes on working.
    EXPECT_TRUE(dispatcher_.handleEvent(42, 0, 0));
    // The two callbacks that throw log nothing, so the later, successful code is the one entry.
    EXPECT_EQ(calls(), std::vector<std::string>{"Live.showPlaybackRange"});
}

TEST_F(MainDispatcher, TheRealServersAndMonitorsBehindTheTargets)
{
    CtrlServers realServers;
    MonitorsCtrl realMonitors;
    MainEventDispatcher dispatcher;
    // The set functions take the real controllers; passing null later removes the target, which
    // the last two checks read from the members.
    dispatcher.setServers(&realServers);
    dispatcher.setMonitors(&realMonitors);
    // Logs, so that a Ctrl+L taken by mistake would show up in the final check for an empty log.
    dispatcher.onLogoutRequest = [this] { log_.add("onLogoutRequest"); };
    // A server the controller does not list is not followed, whatever the code.
    for (int code : {2, 3, 14, 24, 26, 33, 81, 92}) {
        // Server A is alive and listed in the fixture's list, but the real controller has a list
        // of its own without it. The codes are still handled.
        EXPECT_TRUE(dispatcher.handleEvent(code, dispatchValueOf(&serverA_), 1)) << code;
    }
    EXPECT_TRUE(dispatcher.handleEvent(65, 0, 0));
    EXPECT_TRUE(dispatcher.handleEvent(83, 0, 0));
    // No monitor window is shown: no key is used.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier);
    EXPECT_FALSE(dispatcher.handleKey(key));
    EXPECT_TRUE(calls().empty());
    dispatcher.setServers(nullptr);
    dispatcher.setMonitors(nullptr);
    EXPECT_EQ(dispatcher.servers, nullptr);
    EXPECT_EQ(dispatcher.monitors, nullptr);
}

// The same message, code 16 with value 0, does nothing in the table, where the value has to name a
// server. In player mode no server is needed, and 0 is passed on in place of a server id.
TEST_F(MainDispatcher, PlayerModeAsksForTheLocalRangeWithoutAServer)
{
    dispatcher_.playerMode = true;
    EXPECT_TRUE(dispatcher_.handleEvent(16, 0, 0));
    EXPECT_EQ(calls(), std::vector<std::string>{"Live.updateExportRange 0"});
}

TEST_F(MainDispatcher, MacroEditingFollowsTheOpenSetupTab)
{
    // The server-macro page edits only while its tab is open; the setup menu tells which is.
    CtrlMenuSetup menu;
    // This menu was not initialised and has no open tab named "Server Macros", so a menu that is
    // merely present must not draw the message to the server macros page.
    dispatcher_.setupMenu = &menu;
    EXPECT_TRUE(dispatcher_.handleEvent(90, 0, 0));
    EXPECT_EQ(calls(), std::vector<std::string>{"Live.editSelectedViewerMacro"});
}

// A double click in a macros list (message 90) reaches the real setup mode's server macros page while the
// tab "Server Macros" is open, and the viewer macros page on any other tab.
TEST_F(MainDispatcher, ADoubleClickEditsTheCurrentRowOfThePageOfTheOpenTab)
{
    // The journal takes what the fake pages record, the pages supply the factories, and the real
    // setup mode is built from those. Declared in this order, each outlives whatever uses it.
    setup_test::Journal journal;
    setup_test::FakeSetupPages pages(journal);
    TCtrlMainAdmin admin({}, {}, pages.factories());
    BasicLayoutPanelView panel;
    CtrlMenuSetup menu;
    menu.setLayoutPanel(&panel);
    menu.setTabFrame(panel.tabs());
    menu.setServerPickerFrame(panel.serverPicker());
    menu.setSettingsBarFrame(panel.setupButtons());
    menu.init();
    // Answers a leave question with Yes at once, so changing tabs in the test waits for nobody.
    menu.leaveQuestion = [] { return static_cast<int>(QMessageBox::Yes); };
    menu.setRights(vms_common::kova_core_client::OperatorRights("[ServerManagement]\nx=1\n[ViewerManagement]\nx=1\n",
                                                                std::string(), 1));
    menu.showMenu();
    // Finds a tab by its name, so the test does not depend on tab positions; it relies on the
    // menu's list and the tab bar using the same index. The result is read back from the menu, so
    // an unknown name or a tab change that did not happen gives false and stops the test at the
    // ASSERT.
    const auto select = [&menu](const std::string& name) {
        for (size_t i = 0; i < menu.tabs().size(); ++i) {
            if (menu.tabs()[i].name == name) {
                menu.tabBar()->setCurrentIndex(static_cast<int>(i));
            }
        }
        return menu.currentName() == name;
    };
    dispatcher_.setAdminCtrl(&admin);
    dispatcher_.setupMenu = &menu;

    ASSERT_TRUE(select("Server Macros"));
    // Opening the tab may itself leave entries; the count below is to cover the message alone.
    journal.clear();
    EXPECT_TRUE(dispatcher_.handleEvent(90, 0, 0));
    EXPECT_EQ(journal.count("serverMacros.editMacro"), 1u);
    // The message goes to one page or the other: the live mode is not asked as well.
    EXPECT_TRUE(calls().empty());

    ASSERT_TRUE(select("Viewer Macros"));
    journal.clear();
    EXPECT_TRUE(dispatcher_.handleEvent(90, 0, 0));
    EXPECT_EQ(journal.count("serverMacros.editMacro"), 0u);
    EXPECT_EQ(calls(), std::vector<std::string>{"Live.editSelectedViewerMacro"});
    // The menu and the setup mode are locals and end with this test, while the dispatcher lives
    // until the fixture is destroyed. It must not keep their addresses.
    dispatcher_.setupMenu = nullptr;
    dispatcher_.setAdminCtrl(nullptr);
}

// invokeInMainThread parks the function and posts code 48 with a key as its first value. The
// dispatcher takes the function out by that key and runs it, so the same message sent again finds
// nothing and runs stays at 1, yet it is still handled.
TEST_F(MainDispatcher, AQueuedFunctionRunsOnceAndAnEmptyQueueRunsNothing)
{
    // Set up before the call, so that the post made by it is recorded.
    vexor::test::PostRecorder posts;
    int runs = 0;
    vms_common::kova_core::invokeInMainThread([&runs] { ++runs; });
    // An ASSERT, because the next line takes the first recorded post and there must be one.
    ASSERT_TRUE(posts.waitFor(48, 1, std::chrono::seconds(10)));
    const uint64_t key = posts.posts(48).front().first;
    EXPECT_TRUE(dispatcher_.handleEvent(48, key, 0));
    EXPECT_TRUE(dispatcher_.handleEvent(48, key, 0));
    EXPECT_EQ(runs, 1);
}

// Uses no fixture, because the fixture would keep a dispatcher of its own alive through the test,
// and the end of the dispatcher is what counts here.
TEST(MainDispatcherLife, ParkedFunctionsNeverRunOnceTheDispatcherIsGone)
{
    int runs = 0;
    {
        MainEventDispatcher dispatcher;
        vexor::test::PostRecorder posts;
        vms_common::kova_core::invokeInMainThread([&runs] { ++runs; });
        // The function is parked and code 48 was not given to the dispatcher, so it is still
        // pending when the scope ends. The count is not tied to this dispatcher, so the 1 also
        // needs the queue to have been empty before.
        ASSERT_EQ(vms_common::kova_core::pendingCallCount(), 1u);
    }
    // The destructor drops the parked function without running it: the count falls to 0 and runs
    // is still 0 at the end.
    EXPECT_EQ(vms_common::kova_core::pendingCallCount(), 0u);
    // After the dispatcher, nothing is parked any more.
    vms_common::kova_core::invokeInMainThread([&runs] { ++runs; });
    // With no dispatcher to deliver to, a new function is neither stored nor run on the spot.
    EXPECT_EQ(vms_common::kova_core::pendingCallCount(), 0u);
    EXPECT_EQ(runs, 0);
}

// The list sizes tell where a result came from: one server, one station, two decoders, one wall
// monitor. Mode 0 reports 1, the server. Mode 2 reports 2, the station plus the wall monitor. Mode
// 1 reports 2, the decoders alone; with the wall monitor added by mistake it would be 3.
TEST_F(MainDispatcher, DiscoveryHandsItsFoundListsOnByModeAndStopsListening)
{
    vms_common::kova_core::TTaskKovaDiscover discovery(0, false);
    discovery.servers->Add(new vms_common::kova_core::TDeviceDescription());
    discovery.stations->Add(new vms_common::kova_core::TDeviceDescription());
    discovery.decoders->Add(new vms_common::kova_core::TDeviceDescription());
    discovery.decoders->Add(new vms_common::kova_core::TDeviceDescription());
    discovery.wallMonitors->Add(new vms_common::kova_core::TDeviceDescription("Wall A", "10.0.0.9"));
    // No task yet: nothing to read.
    EXPECT_TRUE(dispatcher_.handleEvent(49, 0, 0));
    EXPECT_TRUE(calls().empty());

    dispatcher_.discovery = &discovery;
    EXPECT_TRUE(dispatcher_.handleEvent(49, 0, 0));
    EXPECT_EQ(calls(), std::vector<std::string>{"Servers.discoveryFinished 1"});
    // Handling the result sets the mode to -1, which means idle. A further code 49 then does
    // nothing until a new search sets the mode again.
    EXPECT_EQ(discovery.mode(), -1);

    // The client search (the video walls' port) lists the walls' monitors after the stations; the decoder
    // search does not.
    log_.clear();
    // Starts the next case on the same task. The lists keep their entries, as the counts reported
    // afterwards show.
    discovery.setMode(2, false);
    EXPECT_TRUE(dispatcher_.handleEvent(49, 0, 0));
    EXPECT_EQ(calls(), std::vector<std::string>{"Find.setFound 2 2"});
    EXPECT_EQ(discovery.mode(), -1);
    log_.clear();
    discovery.setMode(1, false);
    EXPECT_TRUE(dispatcher_.handleEvent(49, 0, 0));
    EXPECT_EQ(calls(), std::vector<std::string>{"Find.setFound 1 2"});
    // The wall monitors' own list still has its entry: showing it after the stations did not take
    // it out.
    EXPECT_EQ(discovery.wallMonitors->Count(), 1);

    // Idle: nothing goes anywhere.
    log_.clear();
    EXPECT_TRUE(dispatcher_.handleEvent(49, 0, 0));
    EXPECT_TRUE(calls().empty());
}

// ---- Keys

class MainDispatcherKeys : public MainDispatcher {
protected:
    // Adds the real monitor bar and the callbacks that keys can reach. Each callback just logs and
    // agrees, so the tests see which one a key led to without a logout or a question taking place.
    MainDispatcherKeys()
    {
        // Stands in for the action behind the bar's mode buttons, so that a button flipped by a
        // key leaves an entry with its mode number.
        bar_.onModeSelected = [this](int mode) {
            log_.add("Bar.onModeSelected " + std::to_string(mode));
            return true;
        };
        dispatcher_.monitorBar = &bar_;
        dispatcher_.onLogoutRequest = [this] { log_.add("onLogoutRequest"); };
        dispatcher_.confirmDiscardSettings = [this] {
            log_.add("confirmDiscardSettings");
            return true;
        };
        log_.clear();
    }

    // Hands the key straight to the dispatcher, without a window, focus or event filter. The
    // result tells whether the dispatcher used the key up.
    bool press(int key, Qt::KeyboardModifiers modifiers)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        return dispatcher_.handleKey(event);
    }

    // Belongs to the derived class, so it is built after the base's QApplication and destroyed
    // before it, as a widget requires.
    MonitorBarView bar_;
};

TEST_F(MainDispatcherKeys, GlobalShortcuts)
{
    // Each case gives the bar's mode and a key, then the expected answer and calls. The modifiers
    // must match exactly: Ctrl+L logs out, Ctrl+Shift+L and plain L are left alone. A used key
    // with an empty call list, such as F5, is swallowed.
    const struct {
        int mode;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool used;
        std::vector<std::string> calls;
    } cases[] = {
        {MonitorBarView::ModeLive, Qt::Key_L, Qt::ControlModifier, true, {"onLogoutRequest"}},
        {MonitorBarView::ModeSetup, Qt::Key_L, Qt::ControlModifier, true, {"onLogoutRequest"}},
        {MonitorBarView::ModeLive, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier, false, {}},
        {MonitorBarView::ModeLive, Qt::Key_L, Qt::NoModifier, false, {}},
        {MonitorBarView::ModeLive, Qt::Key_S, Qt::ControlModifier, true, {"confirmDiscardSettings"}},
        {MonitorBarView::ModeLive, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, false, {}},
        // F1 to F12 alone or with Control alone are swallowed and do nothing.
        {MonitorBarView::ModeLive, Qt::Key_F5, Qt::NoModifier, true, {}},
        {MonitorBarView::ModeLive, Qt::Key_F1, Qt::ControlModifier, true, {}},
        {MonitorBarView::ModeLive, Qt::Key_F12, Qt::NoModifier, true, {}},
        {MonitorBarView::ModeLive, Qt::Key_F5, Qt::AltModifier, false, {}},
        {MonitorBarView::ModeLive, Qt::Key_F13, Qt::NoModifier, false, {}},
        // Ctrl+M only in live mode: the bar's live button flips and its action runs.
        {MonitorBarView::ModeLive, Qt::Key_M, Qt::ControlModifier, true, {"Bar.onModeSelected 1"}},
        {MonitorBarView::ModeTools, Qt::Key_M, Qt::ControlModifier, false, {}},
        {MonitorBarView::ModeNone, Qt::Key_M, Qt::ControlModifier, false, {}},
        // Ctrl+W flips the overlays in every mode but setup, where it is used and changes nothing.
        {MonitorBarView::ModeLive,
         Qt::Key_W,
         Qt::ControlModifier,
         true,
         {"Monitors.setOverlaysAtTop 1", "Live.setOverlaysAtTop 1"}},
        {MonitorBarView::ModeTools,
         Qt::Key_W,
         Qt::ControlModifier,
         true,
         {"Monitors.setOverlaysAtTop 1", "Live.setOverlaysAtTop 1"}},
        {MonitorBarView::ModeSetup, Qt::Key_W, Qt::ControlModifier, true, {}},
        {MonitorBarView::ModeLive, Qt::Key_A, Qt::NoModifier, false, {}},
    };
    for (const auto& c : cases) {
        log_.clear();
        // Ctrl+W flips this flag, so it is put back for each case. Otherwise the case in live mode
        // would leave it set and the next one, in tools mode, would log 0 instead of 1.
        monitors_.atTop = false;
        bar_.mode = c.mode;
        EXPECT_EQ(press(c.key, c.modifiers), c.used) << "mode " << c.mode << " key " << c.key;
        EXPECT_EQ(calls(), c.calls) << "mode " << c.mode << " key " << c.key;
    }
}

// The key must change the button itself and not just run the action. The state starts at 0,
// becomes something else at the first press and is 0 again after the second.
TEST_F(MainDispatcherKeys, CtrlMFlipsTheLiveButton)
{
    bar_.mode = MonitorBarView::ModeLive;
    QCustomMultiCheckButton* live = bar_.form()->btLive;
    live->setState(0);
    EXPECT_TRUE(press(Qt::Key_M, Qt::ControlModifier));
    EXPECT_NE(live->state, 0);
    EXPECT_TRUE(press(Qt::Key_M, Qt::ControlModifier));
    EXPECT_EQ(live->state, 0);
}

// The state between the two presses is kept by the monitors controller: the first press gives 1
// and the second 0. The monitors are told before the live mode both times.
TEST_F(MainDispatcherKeys, CtrlWTwiceReturnsTheOverlays)
{
    bar_.mode = MonitorBarView::ModeLive;
    EXPECT_TRUE(press(Qt::Key_W, Qt::ControlModifier));
    EXPECT_TRUE(press(Qt::Key_W, Qt::ControlModifier));
    EXPECT_EQ(calls(), (std::vector<std::string>{"Monitors.setOverlaysAtTop 1", "Live.setOverlaysAtTop 1",
                                                 "Monitors.setOverlaysAtTop 0", "Live.setOverlaysAtTop 0"}));
}

// The visible primary window is the first condition for any key tried here, whether the bar is in
// live or setup mode. Even the function keys, otherwise swallowed, are passed on.
TEST_F(MainDispatcherKeys, WithThePrimaryWindowHiddenNoKeyIsUsed)
{
    monitors_.primaryVisible = false;
    // The casts give the list one plain int type, which the bar's mode field takes.
    for (int mode : {int(MonitorBarView::ModeLive), int(MonitorBarView::ModeSetup)}) {
        bar_.mode = mode;
        EXPECT_FALSE(press(Qt::Key_L, Qt::ControlModifier));
        EXPECT_FALSE(press(Qt::Key_W, Qt::ControlModifier));
        EXPECT_FALSE(press(Qt::Key_M, Qt::ControlModifier));
        EXPECT_FALSE(press(Qt::Key_F5, Qt::NoModifier));
    }
    EXPECT_TRUE(calls().empty());
    // Without a monitors controller there is no primary window either.
    dispatcher_.monitors = nullptr;
    // A missing monitors controller is treated like a hidden window, so handleKey has to allow for
    // the null pointer.
    EXPECT_FALSE(press(Qt::Key_L, Qt::ControlModifier));
    EXPECT_TRUE(calls().empty());
}

// Player mode turns off the logout key and the swallowing of function keys, but Ctrl+W still flips
// the overlays there.
TEST_F(MainDispatcherKeys, ThePlayerHasNoGlobalShortcuts)
{
    dispatcher_.playerMode = true;
    bar_.mode = MonitorBarView::ModeLive;
    EXPECT_FALSE(press(Qt::Key_L, Qt::ControlModifier));
    EXPECT_FALSE(press(Qt::Key_F5, Qt::NoModifier));
    EXPECT_TRUE(press(Qt::Key_W, Qt::ControlModifier));
    EXPECT_EQ(calls(), (std::vector<std::string>{"Monitors.setOverlaysAtTop 1", "Live.setOverlaysAtTop 1"}));
}

// In setup mode a key that is no global shortcut goes to the setup menu, and the menu's answer
// becomes the result. The same Ctrl+Tab gives true in setup mode and false in live mode, which
// shows that the mode decides and not the key.
TEST_F(MainDispatcherKeys, InSetupTheSetupMenuDecides)
{
    CtrlMenuSetup menu;
    dispatcher_.setupMenu = &menu;
    bar_.mode = MonitorBarView::ModeSetup;
    // The menu's answer is returned: it takes Ctrl+Tab, not a plain letter.
    EXPECT_TRUE(press(Qt::Key_Tab, Qt::ControlModifier));
    EXPECT_FALSE(press(Qt::Key_A, Qt::NoModifier));
    // Outside setup the menu is not asked.
    bar_.mode = MonitorBarView::ModeLive;
    EXPECT_FALSE(press(Qt::Key_Tab, Qt::ControlModifier));
}

}  // namespace

namespace {

// The real live-mode controller behind the dispatcher's target, over the live mode's own stand-ins.
class DispatchToLiveMode : public live_test::LiveModeFixture {};

TEST_F(DispatchToLiveMode, TheCodesReachTheLiveModesControllers)
{
    makeAndInit();
    MainEventDispatcher dispatcher;
    dispatcher.setViewerCtrl(viewer.get());
    dispatch_test::DispatchRecordingMonitors known(log);
    known.list = {&local};
    dispatcher.monitors = &known;
    EXPECT_TRUE(dispatcher.handleEvent(23, 0, 0));
    EXPECT_TRUE(dispatcher.handleEvent(15, 4096, 0));
    EXPECT_TRUE(dispatcher.handleEvent(25, 11, 9));
    EXPECT_TRUE(dispatcher.handleEvent(51, dispatchValueOf(static_cast<ILayoutMonitorView*>(&local)), 0));
    EXPECT_TRUE(live_test::liveInOrder(log, {"Export.updateImageExportDialog", "Export.setExportDataSize 4096",
                                             "Search.timerEvent 11 9", "Monitors.remoteLayoutText Main"}));
    // Passing null must clear the member as well, so the dispatcher does not go on pointing to a
    // table for a controller it was told to let go.
    dispatcher.setViewerCtrl(nullptr);
    EXPECT_EQ(dispatcher.viewerCtrl, nullptr);
}

// Every row of the tables over the real controllers is set: an empty row would turn its code into a logged
// failure instead of a call. The size check keeps the lists below whole when a row is added.
TEST_F(DispatchToLiveMode, EveryRowOfTheTablesOverTheRealControllersIsSet)
{
    makeAndInit();
    // The table is built from the real controller, as setViewerCtrl would need it. Converting a
    // std::function to bool tells whether it holds something to call, so the rows can be checked
    // without calling any.
    const std::unique_ptr<DispatchedLiveMode> liveTable = makeDispatchedLiveMode(*viewer);
    const DispatchedLiveMode& live = *liveTable;
    const std::vector<std::pair<const char*, bool>> liveRows = {
        {"deviceListChanged", static_cast<bool>(live.deviceListChanged)},
        {"searchServerListChanged", static_cast<bool>(live.searchServerListChanged)},
        {"selectDeviceByNumber", static_cast<bool>(live.selectDeviceByNumber)},
        {"selectPanelByNumber", static_cast<bool>(live.selectPanelByNumber)},
        {"selectLayoutByIndex", static_cast<bool>(live.selectLayoutByIndex)},
        {"addExportSize", static_cast<bool>(live.addExportSize)},
        {"setExportSize", static_cast<bool>(live.setExportSize)},
        {"updateExportRange", static_cast<bool>(live.updateExportRange)},
        {"exportProgress", static_cast<bool>(live.exportProgress)},
        {"exportPdf", static_cast<bool>(live.exportPdf)},
        {"reportCurrentLayout", static_cast<bool>(live.reportCurrentLayout)},
        {"sendLayoutReport", static_cast<bool>(live.sendLayoutReport)},
        {"searchTimerEvent", static_cast<bool>(live.searchTimerEvent)},
        {"personListReceived", static_cast<bool>(live.personListReceived)},
        {"matchReceived", static_cast<bool>(live.matchReceived)},
        {"plateMatchReceived", static_cast<bool>(live.plateMatchReceived)},
        {"selectPreset", static_cast<bool>(live.selectPreset)},
        {"refreshIoDeviceNames", static_cast<bool>(live.refreshIoDeviceNames)},
        {"showPlaybackRange", static_cast<bool>(live.showPlaybackRange)},
        {"refreshTimelines", static_cast<bool>(live.refreshTimelines)},
        {"setLiveControlsFlag", static_cast<bool>(live.setLiveControlsFlag)},
        {"showSystemEventView", static_cast<bool>(live.showSystemEventView)},
        {"remoteMonitorLayoutReceived", static_cast<bool>(live.remoteMonitorLayoutReceived)},
        {"remoteMonitorChanged", static_cast<bool>(live.remoteMonitorChanged)},
        {"refreshEdgeRecordings", static_cast<bool>(live.refreshEdgeRecordings)},
        {"playbackSpeed", static_cast<bool>(live.playbackSpeed)},
        {"playbackSpeedStep", static_cast<bool>(live.playbackSpeedStep)},
        {"stepForward", static_cast<bool>(live.stepForward)},
        {"stepBackward", static_cast<bool>(live.stepBackward)},
        {"startPlayback", static_cast<bool>(live.startPlayback)},
        {"stopPlayback", static_cast<bool>(live.stopPlayback)},
        {"exportImage", static_cast<bool>(live.exportImage)},
        {"setOverlaysAtTop", static_cast<bool>(live.setOverlaysAtTop)},
        {"editSelectedViewerMacro", static_cast<bool>(live.editSelectedViewerMacro)},
        {"searchDevicesReply", static_cast<bool>(live.searchDevicesReply)},
        {"timelineDataReceived", static_cast<bool>(live.timelineDataReceived)},
        {"personResultReceived", static_cast<bool>(live.personResultReceived)},
        {"targetActionReceived", static_cast<bool>(live.targetActionReceived)},
        {"refreshPanelByName", static_cast<bool>(live.refreshPanelByName)},
        {"mapConfigReceived", static_cast<bool>(live.mapConfigReceived)},
    };
    // Works because the table consists of std::function members, which have one size whatever
    // their signature in the common standard libraries. A member added without a row here makes
    // the table larger than the sum and fails the check.
    EXPECT_EQ(liveRows.size() * sizeof(std::function<void()>), sizeof(DispatchedLiveMode));
    for (const auto& [name, set] : liveRows) {
        EXPECT_TRUE(set) << name;
    }

    CtrlServers realServers;
    const std::unique_ptr<DispatchedServers> serversTable = makeDispatchedServers(realServers);
    const DispatchedServers& servers = *serversTable;
    const std::vector<std::pair<const char*, bool>> serverRows = {
        {"serverList", static_cast<bool>(servers.serverList)},
        {"allConnectedServersReady", static_cast<bool>(servers.allConnectedServersReady)},
        {"collectDevices", static_cast<bool>(servers.collectDevices)},
        {"refreshIfListed", static_cast<bool>(servers.refreshIfListed)},
        {"serverIdReceived", static_cast<bool>(servers.serverIdReceived)},
        {"refreshList", static_cast<bool>(servers.refreshList)},
        {"refreshSelected", static_cast<bool>(servers.refreshSelected)},
        {"discoveryFinished", static_cast<bool>(servers.discoveryFinished)},
        {"showServerMessage", static_cast<bool>(servers.showServerMessage)},
        {"setExternalDatabase", static_cast<bool>(servers.setExternalDatabase)},
        {"setExternalDatabaseEnabled", static_cast<bool>(servers.setExternalDatabaseEnabled)},
        {"setExternalDatabaseAccount", static_cast<bool>(servers.setExternalDatabaseAccount)},
    };
    // The same check for 12 rows: with functions of 32 bytes that is 384 bytes, and a thirteenth
    // member would make the table 416.
    EXPECT_EQ(serverRows.size() * sizeof(std::function<void()>), sizeof(DispatchedServers));
    for (const auto& [name, set] : serverRows) {
        EXPECT_TRUE(set) << name;
    }
}

// A double click in a macros list opens the viewer macros page's current row.
TEST_F(DispatchToLiveMode, ADoubleClickInAMacrosListEditsTheViewerMacrosPagesCurrentRow)
{
    makeAndInit();
    MainEventDispatcher dispatcher;
    dispatcher.setViewerCtrl(viewer.get());
    // Building and initialising the live mode leaves entries of its own; the check below must see
    // what the message caused.
    log.clear();
    EXPECT_TRUE(dispatcher.handleEvent(90, 0, 0));
    EXPECT_EQ(log.with("Macros."), std::vector<std::string>{"Macros.editSelectedMacro"});
    dispatcher.setViewerCtrl(nullptr);
}

}  // namespace

namespace {

using DispatchConfigSink = vexor::fakes::DeviceConfigSink;

TEST_F(MainDispatcher, TheRealSetupModeBehindTheTargetPublishesTheDevices)
{
    DispatchConfigSink sink;
    // The lookup is shared by the whole process, and this function refers to a local sink. It must
    // be reset before the sink goes out of scope, which the last line of the test does.
    setConfigCtrlLookup([&sink](int kind) -> IConfigCtrl* { return kind == 3 ? &sink : nullptr; });
    for (int id : {1, 2}) {
        auto* device = new vms_common::kova_core::TDeviceSettings();
        device->id->setInteger(id);
        device->CameraUid->setText("uid-" + std::to_string(id));
        serverB_.Lists().devices->add(device);
    }
    {
        // The inner scope ends the dispatcher and then the setup mode while the lookup and the
        // sink are still in place.
        TCtrlMainAdmin admin({}, {});
        admin.serverListChanged(&serverList_);
        MainEventDispatcher dispatcher;
        dispatcher.servers = &servers_;
        dispatcher.setAdminCtrl(&admin);
        EXPECT_TRUE(dispatcher.handleEvent(3, dispatchValueOf(&serverB_), 0));
        EXPECT_EQ(sink.published, 1);
        EXPECT_EQ(sink.kept.size(), 2u);
        // The camera names were refilled from the servers controller.
        EXPECT_EQ(calls(), (std::vector<std::string>{"Servers.allConnectedServersReady", "Servers.collectDevices",
                                                     "Servers.refreshIfListed"}));
        // A server that has gone publishes nothing.
        EXPECT_TRUE(dispatcher.handleEvent(3, dispatchValueOf(&gone_), 0));
        // Still 1: the message was handled, but the server was not found in the list, so setup was
        // not asked to publish.
        EXPECT_EQ(sink.published, 1);
        admin.serverListChanged(nullptr);
    }
    setConfigCtrlLookup(nullptr);
}

// The records are made as the list arrives, not when a view first asks, and come in name order (natural:
// "Cam 9" before "Cam 10"), as the live menu's camera list shows them; a renamed camera takes its new place
// at the next list.
TEST_F(MainDispatcher, TheDevicesArePublishedAsTheirListArrivesInNameOrder)
{
    DispatchConfigSink sink;
    setConfigCtrlLookup([&sink](int kind) -> IConfigCtrl* { return kind == 3 ? &sink : nullptr; });
    std::vector<vms_common::kova_core::TDeviceSettings*> devices;
    // The names are out of order and get ids from their position: "Cam 10" has uid-1, "yard"
    // uid-2, "Cam 9" uid-3 and "Gate" uid-4. A plain text comparison would put "Cam 10" before
    // "Cam 9".
    const std::vector<std::string> names{"Cam 10", "yard", "Cam 9", "Gate"};
    for (size_t i = 0; i < names.size(); ++i) {
        auto* device = new vms_common::kova_core::TDeviceSettings();
        device->id->setInteger(static_cast<int>(i) + 1);
        device->CameraUid->setText("uid-" + std::to_string(i + 1));
        device->CameraName->setText(names[i]);
        serverB_.Lists().devices->add(device);
        devices.push_back(device);
    }
    const auto publishedNames = [&sink] {
        std::vector<std::string> published;
        for (const IConfigCtrl::Record& record : sink.kept) {
            published.push_back(record->name.value);
        }
        return published;
    };
    {
        TCtrlMainAdmin admin({}, {});
        admin.serverListChanged(&serverList_);
        MainEventDispatcher dispatcher;
        dispatcher.servers = &servers_;
        dispatcher.setAdminCtrl(&admin);
        EXPECT_TRUE(dispatcher.handleEvent(3, dispatchValueOf(&serverB_), 0));
        EXPECT_EQ(sink.published, 1);
        EXPECT_EQ(publishedNames(), (std::vector<std::string>{"Cam 9", "Cam 10", "Gate", "yard"}));
        // The uid must move with the name: "Cam 9" was added third, so the first record has to be
        // uid-3.
        EXPECT_EQ(sink.kept[0]->uid.value, "uid-3");
        // Ends the turn. A second code 3 in the same turn would be put off until its end, and the
        // check after the renaming would still see the old names.
        QCoreApplication::sendPostedEvents();

        // Renames "Gate" in the server's list itself; the published records change with the next
        // code 3.
        devices[3]->CameraName->setText("Cam 1");
        EXPECT_TRUE(dispatcher.handleEvent(3, dispatchValueOf(&serverB_), 0));
        EXPECT_EQ(publishedNames(), (std::vector<std::string>{"Cam 1", "Cam 9", "Cam 10", "yard"}));
        admin.serverListChanged(nullptr);
    }
    setConfigCtrlLookup(nullptr);
}

// With the real device controller: a publish hands it the records made on their own thread, which a camera
// list bound afterwards shows in name order; a list published while the camera list is open (a camera
// renamed, one added) reaches it at once.
TEST_F(MainDispatcher, AnOpenCameraListFollowsTheListsPublishedAfterIt)
{
    // Outlives the setup mode, the dispatcher and the proxy model of the inner scope, and the
    // lookup is reset before it is destroyed.
    QDeviceConfigCtrl devices;
    setConfigCtrlLookup([&devices](int kind) -> IConfigCtrl* { return kind == 3 ? &devices : nullptr; });
    std::vector<vms_common::kova_core::TDeviceSettings*> settings;
    for (const char* name : {"Cam 10", "Cam 9", "Gate"}) {
        auto* device = new vms_common::kova_core::TDeviceSettings();
        // The number of devices made so far plus one gives the ids 1, 2 and 3, in the order of the
        // names.
        device->id->setInteger(static_cast<int>(settings.size()) + 1);
        device->CameraUid->setText("uid-" + std::to_string(settings.size() + 1));
        device->CameraName->setText(name);
        serverB_.Lists().devices->add(device);
        settings.push_back(device);
    }
    {
        TCtrlMainAdmin admin({}, {});
        admin.serverListChanged(&serverList_);
        MainEventDispatcher dispatcher;
        dispatcher.servers = &servers_;
        dispatcher.setAdminCtrl(&admin);
        EXPECT_TRUE(dispatcher.handleEvent(3, dispatchValueOf(&serverB_), 0));
        // Closes the turn of the first publish, so that the next list is published at once while
        // the camera list is open.
        QCoreApplication::sendPostedEvents();

        // As the live menu binds its camera list.
        ClientSortFilterProxyModel list;
        list.setSourceModel(devices.configurationModel());
        // The column is found by its header, so the test does not depend on the order of the
        // model's columns.
        const int nameColumn = columnIndex(&list, QStringLiteral("Name"));
        list.sort(nameColumn, Qt::AscendingOrder);
        // Reads the names through the proxy, row by row, so both the content and the sorting of
        // the open list are checked.
        const auto shown = [&list, nameColumn] {
            std::vector<std::string> names;
            for (int row = 0; row < list.rowCount(); ++row) {
                names.push_back(list.index(row, nameColumn).data().toString().toStdString());
            }
            return names;
        };
        EXPECT_EQ(shown(), (std::vector<std::string>{"Cam 9", "Cam 10", "Gate"}));

        // Renames "Gate" and adds a fourth camera. After the next message the proxy, which is
        // neither bound nor sorted again, must show both in their places: "Cam 1" first and "Cam
        // 20" last.
        settings[2]->CameraName->setText("Cam 1");
        auto* added = new vms_common::kova_core::TDeviceSettings();
        added->id->setInteger(4);
        added->CameraUid->setText("uid-4");
        added->CameraName->setText("Cam 20");
        serverB_.Lists().devices->add(added);
        EXPECT_TRUE(dispatcher.handleEvent(3, dispatchValueOf(&serverB_), 0));
        EXPECT_EQ(shown(), (std::vector<std::string>{"Cam 1", "Cam 9", "Cam 10", "Cam 20"}));
        QCoreApplication::sendPostedEvents();

        // A camera that leaves the server's list must leave the open view too, with the order of
        // the rest unchanged.
        serverB_.Lists().devices->remove(settings[0]);  // "Cam 10"
        EXPECT_TRUE(dispatcher.handleEvent(3, dispatchValueOf(&serverB_), 0));
        EXPECT_EQ(shown(), (std::vector<std::string>{"Cam 1", "Cam 9", "Cam 20"}));
        admin.serverListChanged(nullptr);
    }
    setConfigCtrlLookup(nullptr);
}

// The servers of a login, each of which posts code 3 once its own list has arrived.
class MainDispatcherLogin : public MainDispatcher {
protected:
    static constexpr int kLoginServers = 4;
    static constexpr int kLoginDevices = 3;

    // Puts a list of its own servers in place of the base fixture's, so servers A and B are no
    // longer listed for the dispatcher. The ids run from 21 to 24, apart from the base's 11 to 13.
    MainDispatcherLogin() : loginList_(false)
    {
        for (int s = 0; s < kLoginServers; ++s) {
            loginServers_[s].serverId = static_cast<uint64_t>(s) + 21;
            loginList_.AddServer(&loginServers_[s]);
        }
        servers_.list = &loginList_;
        setConfigCtrlLookup([this](int kind) -> IConfigCtrl* { return kind == 3 ? &sink_ : nullptr; });
    }
    ~MainDispatcherLogin() override
    {
        // The lookup refers to this fixture, so it is reset before the sink is destroyed and
        // before another test can call it.
        setConfigCtrlLookup(nullptr);
        loginList_.Clear();
    }

    // The server's list arrives: its devices, with uids that tell the server and the device.
    void listArrives(int s)
    {
        for (int d = 1; d <= kLoginDevices; ++d) {
            auto* device = new vms_common::kova_core::TDeviceSettings();
            // The device ids 1 to 3 repeat on each server, so the server id is needed to tell the
            // devices apart in the merged list.
            device->serverId = loginServers_[s].serverId;
            device->id->setInteger(d);
            device->CameraUid->setText("uid-" + std::to_string(s) + "-" + std::to_string(d));
            device->CameraName->setText("Camera " + std::to_string(s) + "-" + std::to_string(d));
            loginServers_[s].Lists().devices->add(device);
        }
    }

    // The uids of the published records, sorted; every arrived device once.
    std::vector<std::string> publishedUids() const
    {
        std::vector<std::string> uids;
        for (const IConfigCtrl::Record& record : sink_.kept) {
            uids.push_back(record->uid.value);
        }
        // Records are published in name order; sorting the uids makes the comparison about which
        // devices are there. Duplicates are kept, so a device published twice in one list fails
        // the test.
        std::sort(uids.begin(), uids.end());
        return uids;
    }
    // The uids expected once the first servers have delivered: for 2 these are uid-0-1 to uid-0-3
    // and uid-1-1 to uid-1-3, six in all. Sorted the same way as the published ones, so the two
    // can be compared directly.
    static std::vector<std::string> uidsOfFirst(int servers)
    {
        std::vector<std::string> uids;
        for (int s = 0; s < servers; ++s) {
            for (int d = 1; d <= kLoginDevices; ++d) {
                uids.push_back("uid-" + std::to_string(s) + "-" + std::to_string(d));
            }
        }
        std::sort(uids.begin(), uids.end());
        return uids;
    }
    int32_t mergedCount()
    {
        vms_common::kova_core_client::TDeviceSettingsList* merged = loginList_.MergedDevices();
        // The count is read under the list's shared lock and copied out before the lock is
        // released.
        merged->lockShared();
        const int32_t count = merged->count();
        merged->unlockShared();
        return count;
    }

    // Declared before the list that points to them, so they are destroyed after it.
    TKovaServer loginServers_[kLoginServers];
    TKovaServerList loginList_;
    DispatchConfigSink sink_;
};

// Four lists arrive in one turn of the event loop. The first is published at once with its 3
// devices; the other three share one publish queued for the end of the turn, which brings all 12.
// This keeps a login with many servers from rebuilding the records at each message.
TEST_F(MainDispatcherLogin, ABurstOfListsInOneTurnEndsWithEveryDevicePublishedTwiceAtMost)
{
    TCtrlMainAdmin admin({}, {});
    admin.serverListChanged(&loginList_);
    MainEventDispatcher dispatcher;
    dispatcher.servers = &servers_;
    dispatcher.setAdminCtrl(&admin);
    // The recording live mode is added to count how often it gets the merged list, which is not
    // put off as the publishing is.
    dispatcher.viewerCtrl = &live_;
    for (int s = 0; s < kLoginServers; ++s) {
        listArrives(s);
        EXPECT_TRUE(dispatcher.handleEvent(3, dispatchValueOf(&loginServers_[s]), 0));
    }
    // The first list was published at once; the rest wait for the end of the turn.
    EXPECT_EQ(sink_.published, 1);
    EXPECT_EQ(publishedUids(), uidsOfFirst(1));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(sink_.published, 2);
    EXPECT_EQ(publishedUids(), uidsOfFirst(kLoginServers));
    // The live mode took the merged list at every message; it holds every server's devices.
    EXPECT_EQ(log_.with("Live.deviceListChanged").size(), static_cast<size_t>(kLoginServers));
    EXPECT_EQ(mergedCount(), kLoginServers * kLoginDevices);
    // A quiet turn publishes nothing more.
    QCoreApplication::sendPostedEvents();
    // The queued publish must not queue another one behind itself.
    EXPECT_EQ(sink_.published, 2);
    admin.serverListChanged(nullptr);
}

// The counterpart of the burst: with a turn for each server no list waits. After server s the sink
// has been published to s + 1 times and holds (s + 1) * 3 devices.
TEST_F(MainDispatcherLogin, ListsInTurnsOfTheirOwnArePublishedEachAtOnce)
{
    TCtrlMainAdmin admin({}, {});
    admin.serverListChanged(&loginList_);
    MainEventDispatcher dispatcher;
    dispatcher.servers = &servers_;
    dispatcher.setAdminCtrl(&admin);
    for (int s = 0; s < kLoginServers; ++s) {
        listArrives(s);
        EXPECT_TRUE(dispatcher.handleEvent(3, dispatchValueOf(&loginServers_[s]), 0));
        EXPECT_EQ(sink_.published, s + 1);
        EXPECT_EQ(publishedUids(), uidsOfFirst(s + 1));
        QCoreApplication::sendPostedEvents();
        // Still the same count after the turn ends: a single list in a turn leaves no second
        // publish behind.
        EXPECT_EQ(sink_.published, s + 1);
    }
    admin.serverListChanged(nullptr);
}

// A queued publish must not reach a setup mode through a dispatcher that has been destroyed, nor
// one that has been taken off the dispatcher. Both parts send two lists in one turn, so the first
// is published and the second is waiting when the target goes.
TEST_F(MainDispatcherLogin, APublishQueuedBehindTheTurnGoesWithTheDispatcherOrItsSetupMode)
{
    for (int s = 0; s < kLoginServers; ++s) {
        listArrives(s);
    }
    {
        MainEventDispatcher dispatcher;
        dispatcher.servers = &servers_;
        dispatcher.adminCtrl = &setup_;
        EXPECT_TRUE(dispatcher.handleEvent(3, dispatchValueOf(&loginServers_[0]), 0));
        EXPECT_TRUE(dispatcher.handleEvent(3, dispatchValueOf(&loginServers_[1]), 0));
    }
    QCoreApplication::sendPostedEvents();
    // The one call is the first list's; the queued one went with the dispatcher at the end of the
    // scope.
    EXPECT_EQ(log_.with("Setup.publishDeviceConfigs").size(), 1u);

    log_.clear();
    MainEventDispatcher dispatcher;
    dispatcher.servers = &servers_;
    dispatcher.adminCtrl = &setup_;
    EXPECT_TRUE(dispatcher.handleEvent(3, dispatchValueOf(&loginServers_[2]), 0));
    EXPECT_TRUE(dispatcher.handleEvent(3, dispatchValueOf(&loginServers_[3]), 0));
    // Takes the setup mode away while the publish is still queued. When the turn ends there is
    // nobody to call, and the count stays at 1.
    dispatcher.adminCtrl = nullptr;
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(log_.with("Setup.publishDeviceConfigs").size(), 1u);
    // The next turn's first list publishes at once again.
    dispatcher.adminCtrl = &setup_;
    EXPECT_TRUE(dispatcher.handleEvent(3, dispatchValueOf(&loginServers_[0]), 0));
    // The dropped publish must not leave the dispatcher believing that one is still waiting, or
    // this list would be put off and the count would stay at 1.
    EXPECT_EQ(log_.with("Setup.publishDeviceConfigs").size(), 2u);
}

}  // namespace
