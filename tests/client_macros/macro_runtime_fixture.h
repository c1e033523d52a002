// The viewer macro engine over the real controllers of the viewer (the monitors of this computer, the
// layout and playback controllers, the multi-layouts, the export, an unconnected user-server link) and
// recording stand-ins for the servers, the system warnings and the microphone. The UI thread's posted
// calls are not delivered: tests run the handler's execute themselves.
#pragma once

#include "client/export/controller/export_controller.h"
#include "client/macros/runtime/client_macro_action_handler.h"
#include "client/macros/runtime/client_macro_controllers.h"
#include "client/macros/runtime/viewer_macro_engine.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/monitors/multilayouts/multi_layout_controller.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/playback_controller.h"
#include "client/viewer/layouts/layout.h"
#include "common/base/lists/typed_list.h"
#include "common/base/models/generic_model.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/catalogues/macro_catalogues.h"
#include "common/macros/client/macro_action_handler.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/userserver/user_server_connection.h"
#include "tests/client_macros/client_macros_test_support.h"
#include "tests/common/recording_log_sink.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace macro_runtime_test {

// Answers with whatever a test has put into the two public fields. The list stays null until the
// fixture's constructor points it at its own serverList, and the host is empty unless a test sets
// it.
class RecordingServers : public client_macros::MacroServers {
public:
    vms_common::kova_core_client::TKovaServerList* serverList() override { return list; }
    std::string currentHost() override { return host; }

    vms_common::kova_core_client::TKovaServerList* list = nullptr;
    std::string host;
};

// A test sets visible to choose the answer the engine gets, and shown counts how often the view
// was asked for, so a refused action can be told from one that opened it.
class RecordingWarnings : public client_macros::MacroSystemWarnings {
public:
    bool isViewVisible() override { return visible; }
    void showSystemEventView() override { ++shown; }

    bool visible = false;
    int shown = 0;
};

// Keeps the calls in the order they came, with the start flag as the second of each pair, so one
// comparison checks device, direction and order.
class RecordingMicrophone : public client_macros::MacroMicrophone {
public:
    void setConversation(const std::string& device, bool start) override { calls.emplace_back(device, start); }

    std::vector<std::pair<std::string, bool>> calls;
};

class RecordingMultiEditor : public IMultiLayoutEditor, public GenericView {
public:
    GenericView* modelView() override { return this; }
    void update(const GenericModel*) override {}
    int currentListRow() const override { return -1; }
    int currentViewRow() const override { return -1; }
    void run() override {}
};

// Two layouts: "Clock" (one clock panel) and "Desk" (a button panel and a live panel).
inline const char* macroRuntimeLayouts()
{
    // The section names are the names the tests look up with findByName. Desk's second panel
    // starts at Left=600, where the first one's width of 600 ends, so the two lie side by side in
    // 1280. The settext test needs Desk to keep its button panel.
    return "[Clock]\r\nid=c1\r\nVersion=2\r\nWidth=1280\r\nHeight=1024\r\nFixedResolution=1\r\n"
           "PanelCount=1\r\nPanel.1.Type=19\r\nPanel.1.Width=600\r\nPanel.1.Height=300\r\nPanel.1.Id=1\r\n\r\n"
           "[Desk]\r\nid=d1\r\nVersion=2\r\nWidth=1280\r\nHeight=1024\r\nFixedResolution=1\r\n"
           "PanelCount=2\r\nPanel.1.Type=20\r\nPanel.1.Width=600\r\nPanel.1.Height=300\r\nPanel.1.Id=1\r\n"
           "Panel.2.Type=1\r\nPanel.2.Left=600\r\nPanel.2.Width=600\r\nPanel.2.Height=300\r\nPanel.2.Id=2\r\n\r\n";
}

// Made first, so that the application exists before the controllers' widgets.
struct MacroRuntimeApp {
    MacroRuntimeApp() { client_macros_test::app(); }
};

// A base is constructed before the members, which is why the application is a base here and not a
// field. The members are destroyed in reverse order of their declaration, so the engine goes
// before the controllers it was given pointers to; keep it declared last.
class MacroRuntimeFixture : private MacroRuntimeApp {
public:
    MacroRuntimeFixture()
    {
        monitors.init({});
        layouts.hooks().userName = "anna";
        layouts.layoutsStore().setText(macroRuntimeLayouts());
        // Has to follow monitors.init, since the monitor pointers handed over here are the ones
        // that exist after it.
        layouts.setLayoutMonitors(monitors.monitors());
        multi.init();
        servers.list = &serverList;
        controllers.monitors = &monitors;
        controllers.layouts = &layouts;
        controllers.multiLayouts = &multi;
        controllers.signalList = &signalList;
        controllers.servers = &servers;
        // The first element of the same array that layouts was built on, so the playback
        // operations and the layout controller work on one object.
        controllers.playback = &playbacks[0];
        controllers.systemWarnings = &warnings;
        controllers.exporter = &exporter;
        controllers.systemTab = &microphone;
        controllers.userServer = &userServer;
        // Time stands still for the handler until a test assigns to now. The lambda holds this, so
        // the fixture must stay at its address while the engine lives.
        handler().nowUtc = [this] { return now; };
        engine.init(controllers);
    }
    ~MacroRuntimeFixture()
    {
        // The engine stops while the controllers still exist. Then the layouts lose their monitors
        // and the monitors their layouts, so neither side keeps a pointer to the other when
        // clearLayouts runs.
        engine.stop();
        layouts.hooks().monitors.clear();
        for (ILayoutMonitorView* monitor : monitors.monitors()) {
            if (monitor->layout() != nullptr) {
                // The layout is reached through the monitor, so its container has to be cleared
                // before the monitor lets go of it.
                monitor->layout()->setContainer(nullptr);
                monitor->setLayout(nullptr);
            }
        }
        layouts.clearLayouts();
    }

    client_macros::ClientMacroActionHandler& handler() { return engine.actionHandler(); }

    // Queues the actions as one run of the macro (with the suspension check of the viewer macros) and
    // runs the queue.
    void run(const std::string& macroName, const std::vector<vms_common::kova_core::TAction*>& actions,
             const std::map<std::string, std::string>& event = {}, bool execute = true)
    {
        // The tests pass addresses of their own local actions, so this list must not own what it
        // holds.
        kova::TypedList<vms_common::kova_core::TAction*> list(false);
        for (vms_common::kova_core::TAction* action : actions) {
            list.Add(action);
        }
        // The whole name is compared: "API" alone goes without the suspension check, while "A",
        // "Door" and also "API:3" are queued with it. Passing execute as false leaves the run
        // queued, so that a test can put a second run behind it and have both walked in one go.
        handler().queueMacroActions(macroName, 1, list, event, macroName != "API");
        if (execute) {
            handler().execute();
        }
    }

    size_t queued()
    {
        // The handler's mutex guards pending. The count is of single actions, not of runs, and
        // includes those held back by a wait.
        kova::TMutexLocker locker(handler().mutex);
        return handler().pending.size();
    }

    std::vector<std::string> lines(const std::string& part) const
    {
        // The log is not emptied between runs, so the result covers the whole test so far. An
        // action that ran twice gives two lines, and the expected counts are totals.
        std::vector<std::string> found;
        for (const auto& line : log.sink().lines()) {
            // "kind: text", so that a part may name the level too.
            std::string whole = line.kind + ": " + line.text;
            if (whole.find(part) != std::string::npos) {
                found.push_back(std::move(whole));
            }
        }
        return found;
    }

    // The first member, so it captures what the controllers log while they are built and is still
    // there when they are destroyed.
    mutable vexor::test::ScopedLogCapture log;
    // Counted in days, so .5 is noon and one second is 1 / 86400.
    kova::TDateTime now{46000.5};
    MonitorsCtrl monitors;
    std::array<TCtrlPlayback, 2> playbacks;
    TCtrlLayout layouts{playbacks};
    RecordingMultiEditor multiEditor;
    MultiLayoutController multi{multiEditor};
    vms_common::kova_core::TSignalList signalList;
    vms_common::kova_core_client::TKovaServerList serverList{true};
    RecordingServers servers;
    RecordingWarnings warnings;
    CtrlExport exporter{nullptr};
    RecordingMicrophone microphone;
    vms_common::kova_core_client::TCtrlUserServerConnection userServer;
    client_macros::VexorClientControllers controllers;
    client_macros::ViewerMacroEngine engine;
};

inline vms_common::kova_core::TAction macroAction(const std::string& name, const std::string& value = std::string())
{
    vms_common::kova_core::TAction action(name, false);
    // Without a value the action's value text is left untouched, and the log shows such an action
    // with value ''. The name keeps the letter case it was given, which the tests of spelling rely
    // on.
    if (!value.empty()) {
        action.setValueText(value);
    }
    return action;
}

}  // namespace macro_runtime_test
