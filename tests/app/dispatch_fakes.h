// Recording stand-ins of what the main event dispatcher and the main controller's object events reach: the
// live and setup targets, the connection-status handler, the macro engine and the remote monitors' search
// dialog. Each writes its calls into a live_test::CallLog as "<Name>.<operation> <arguments>".
#pragma once

#include "client/app/main_event_dispatcher.h"
#include "common/model/devices/device_name_lookup.h"
#include "common/model/discovery/device_description.h"
#include "common/server_link/server/server_connection_status.h"
#include "tests/app/live_mode_fakes.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dispatch_test {

using live_test::CallLog;
using vms_common::kova_core_client::TKovaServer;

// Lets a test read off, from one shared log, which target the code under test called, with which
// arguments and in what order across targets. Some recorders override virtual methods, while
// others fill in callable rows in their constructor; both append one line at the moment of the
// call. Plain queries such as openServer or monitors leave no line and answer from public fields,
// which the test sets before driving the code. Results are fixed or come from those fields, so no
// real window or server is needed. The recorders hold the log by reference or address, so it has
// to outlive them.
class DispatchRecordingSetup : public DispatchedSetupMode {
public:
    explicit DispatchRecordingSetup(CallLog& log) : log_(log) {}

    // Not logged, so a test's expected lines need not account for how often the open server is
    // looked up. It is null until the test sets the field.
    TKovaServer* openServer() const override { return open; }
    void publishDeviceConfigs() override { log_.add("Setup.publishDeviceConfigs"); }
    // Like the other int-returning calls of this class, it answers a fixed 1 whatever the state,
    // so a test cannot tell a 0 path from here.
    int deviceListChanged() override
    {
        log_.add("Setup.deviceListChanged");
        return 1;
    }
    // Hands out the address of this object's own list, so the caller fills the same list that
    // cameraNamesRefilled counts afterwards. The pointer is good only as long as the recorder
    // lives.
    DeviceNameList* cameraNames() override { return &names; }
    // The count is taken at the call, which makes the order of filling and notifying visible:
    // three names put in beforehand give "Setup.cameraNamesRefilled 3", while a notification sent
    // too early shows the old count.
    void cameraNamesRefilled() override { log_.add("Setup.cameraNamesRefilled " + std::to_string(names.Count())); }
    int profileListChanged() override
    {
        log_.add("Setup.profileListChanged");
        return 1;
    }
    int macroListChanged() override
    {
        log_.add("Setup.macroListChanged");
        return 1;
    }
    void macroChanged(int macroId) override { log_.add("Setup.macroChanged " + std::to_string(macroId)); }
    void calendarChanged() override { log_.add("Setup.calendarChanged"); }
    void activeProfileChanged(int profileId) override
    {
        log_.add("Setup.activeProfileChanged " + std::to_string(profileId));
    }
    void statisticsReceived(TKovaServer* server) override { log_.add("Setup.statisticsReceived " + nameOf(server)); }
    void deviceProcessesChanged(int deviceId) override
    {
        log_.add("Setup.deviceProcessesChanged " + std::to_string(deviceId));
    }
    void devicesChanged() override { log_.add("Setup.devicesChanged"); }
    int processSettingsRequested(int deviceId) override
    {
        log_.add("Setup.processSettingsRequested " + std::to_string(deviceId));
        return 1;
    }
    void serverDeviceStateChanged() override { log_.add("Setup.serverDeviceStateChanged"); }
    int pumpsChanged() override
    {
        log_.add("Setup.pumpsChanged");
        return 1;
    }
    int pumpDevicesChanged() override
    {
        log_.add("Setup.pumpDevicesChanged");
        return 1;
    }
    void posStateChanged(int state) override { log_.add("Setup.posStateChanged " + std::to_string(state)); }
    void loadIoDevices() override { log_.add("Setup.loadIoDevices"); }
    void profilesTabChanged() override { log_.add("Setup.profilesTabChanged"); }
    void serverStatusTextChanged() override { log_.add("Setup.serverStatusTextChanged"); }
    int intercomsChanged(TKovaServer* server) override
    {
        log_.add("Setup.intercomsChanged " + nameOf(server));
        return 1;
    }
    void editSelectedServerMacro() override { log_.add("Setup.editSelectedServerMacro"); }
    // The pointer and both numbers are left out of the line, so a test sees that the event arrived
    // but not what it carried.
    void devicePreviewEvent(void*, int64_t, int64_t) override { log_.add("Setup.devicePreviewEvent"); }
    // Only the server is written; the payload is ignored, and a null one would pass unnoticed.
    void serverNotification(TKovaServer* server,
                            const std::shared_ptr<vms_common::network::HttpRequestPayload>&) override
    {
        log_.add("Setup.serverNotification " + nameOf(server));
    }
    void profileProcessSettingsReceived(TKovaServer* server,
                                        const std::shared_ptr<vms_common::kova_core::TProcessSettings>&) override
    {
        log_.add("Setup.profileProcessSettingsReceived " + nameOf(server));
    }

    // The servers by the names the log writes.
    std::function<std::string(const TKovaServer*)> nameOf = [](const TKovaServer* s) {
        // This default tells only null from non-null. A test that needs to tell servers apart
        // assigns its own function, which must handle null as well, because the methods above pass
        // the server on unchecked.
        return s == nullptr ? std::string("none") : std::string("?");
    };
    // Only handed out, never deleted here; the test keeps the server alive while it is set.
    TKovaServer* open = nullptr;
    DeviceNameList names{true};

private:
    CallLog& log_;
};

// Every row writes its call.
class DispatchRecordingLive : public DispatchedLiveMode {
public:
    // The rows capture the log's address and never this object, so they depend on the lifetime of
    // the log alone.
    explicit DispatchRecordingLive(CallLog& log)
    {
        // The lambdas copy this pointer, so none of them refers to a local of the constructor
        // after it has returned.
        CallLog* l = &log;
        // Builds a row that writes a fixed name. Only the character pointer is kept, not the text,
        // so the name must be a string literal or something else that lives as long as the row.
        const auto record = [l](const char* name) { return [l, name] { l->add(name); }; };
        // The generic parameter takes on each row's own number type, so one helper serves them
        // all: selectPanelByNumber called with 2 writes "Live.selectPanelByNumber 2".
        const auto recordNumber = [l](const char* name) {
            return [l, name](auto number) { l->add(std::string(name) + " " + std::to_string(number)); };
        };
        // Writes the flag as a digit, so true gives "Live.reportCurrentLayout 1" and false gives
        // "Live.reportCurrentLayout 0".
        const auto recordFlag = [l](const char* name) {
            return [l, name](bool flag) { l->add(std::string(name) + (flag ? " 1" : " 0")); };
        };
        // Records only whether a list was passed; its contents are not looked at.
        deviceListChanged = [l](vms_common::kova_core_client::TDeviceSettingsList* merged) {
            l->add(std::string("Live.deviceListChanged ") + (merged != nullptr ? "merged" : "null"));
        };
        searchServerListChanged = record("Live.searchServerListChanged");
        selectDeviceByNumber = recordNumber("Live.selectDeviceByNumber");
        selectPanelByNumber = recordNumber("Live.selectPanelByNumber");
        selectLayoutByIndex = recordNumber("Live.selectLayoutByIndex");
        addExportSize = recordNumber("Live.addExportSize");
        setExportSize = recordNumber("Live.setExportSize");
        updateExportRange = recordNumber("Live.updateExportRange");
        exportProgress = [l](int taskKind, int code, int value) {
            l->add("Live.exportProgress " + std::to_string(taskKind) + " " + std::to_string(code) + " " +
                   std::to_string(value));
        };
        exportPdf = record("Live.exportPdf");
        reportCurrentLayout = recordFlag("Live.reportCurrentLayout");
        sendLayoutReport = record("Live.sendLayoutReport");
        // Dereferences the pointer unchecked, so the caller must pass a valid one. The line shows
        // the value as it stood at the call, and the row does not change it.
        searchTimerEvent = [l](uint64_t serverId, int* value) {
            l->add("Live.searchTimerEvent " + std::to_string(serverId) + " " + std::to_string(*value));
        };
        personListReceived = [l](TKovaServer*) { l->add("Live.personListReceived"); };
        matchReceived = recordNumber("Live.matchReceived");
        plateMatchReceived = recordNumber("Live.plateMatchReceived");
        selectPreset = recordNumber("Live.selectPreset");
        refreshIoDeviceNames = record("Live.refreshIoDeviceNames");
        showPlaybackRange = record("Live.showPlaybackRange");
        refreshTimelines = record("Live.refreshTimelines");
        setLiveControlsFlag = recordFlag("Live.setLiveControlsFlag");
        showSystemEventView = record("Live.showSystemEventView");
        // The number is dropped here and in the next row, so a test cannot tell from the log which
        // one was passed.
        remoteMonitorLayoutReceived = [l](uint64_t) { l->add("Live.remoteMonitorLayoutReceived"); };
        remoteMonitorChanged = [l](uint64_t) { l->add("Live.remoteMonitorChanged"); };
        refreshEdgeRecordings = record("Live.refreshEdgeRecordings");
        playbackSpeed = recordNumber("Live.playbackSpeed");
        playbackSpeedStep = recordNumber("Live.playbackSpeedStep");
        stepForward = recordNumber("Live.stepForward");
        stepBackward = recordNumber("Live.stepBackward");
        startPlayback = record("Live.startPlayback");
        stopPlayback = record("Live.stopPlayback");
        exportImage = record("Live.exportImage");
        setOverlaysAtTop = recordFlag("Live.setOverlaysAtTop");
        editSelectedViewerMacro = record("Live.editSelectedViewerMacro");
        searchDevicesReply = [l](TKovaServer*, const std::shared_ptr<vms_common::network::HttpRequestPayload>&) {
            l->add("Live.searchDevicesReply");
        };
        timelineDataReceived = [l](const vms_common::kova_core::TimelineData&) { l->add("Live.timelineDataReceived"); };
        personResultReceived = [l](const std::shared_ptr<vms_common::kova_core::TDatabaseImage>&) {
            l->add("Live.personResultReceived");
        };
        targetActionReceived = [l](void*) { l->add("Live.targetActionReceived"); };
        // The QString is converted to UTF-8, so an expected line with non-ASCII text has to be
        // UTF-8 too.
        refreshPanelByName = [l](const QString& tagText) {
            l->add("Live.refreshPanelByName " + tagText.toStdString());
        };
        mapConfigReceived = [l](const std::string& text) { l->add("Live.mapConfigReceived " + text); };
    }
};

// Writes the server's name and the new state in one line, for example
// "Status.connectionStatusChanged A 1" when nameOf returns "A" and the server is connected.
class DispatchRecordingStatus : public vms_common::kova_core_client::IServerConnectionStatusHandler {
public:
    explicit DispatchRecordingStatus(CallLog& log) : log_(log) {}
    void connectionStatusChanged(TKovaServer* server, bool connected) override
    {
        log_.add("Status.connectionStatusChanged " + nameOf(server) + (connected ? " 1" : " 0"));
    }
    // Has no default, unlike the one in DispatchRecordingSetup: the test must assign it before the
    // first status change, or the call throws std::bad_function_call.
    std::function<std::string(const TKovaServer*)> nameOf;

private:
    CallLog& log_;
};

// Records function keys only. The remaining overrides are there to make the class complete; they
// do nothing or report success, so a macro call through them leaves no trace in the log.
class DispatchRecordingMacros : public ViewerMacroEngine {
public:
    explicit DispatchRecordingMacros(CallLog& log) : log_(log) {}
    void keyboardFunctionKey(int key) override { log_.add("Macros.keyboardFunctionKey " + std::to_string(key)); }
    void stop() override {}
    bool executeApiAction(const vms_common::kova_core::TAction&) override { return true; }
    bool executeConnectionAction(const vms_common::kova_core::TAction&,
                                 const vms_common::kova_core_client::ApiActionSource&) override
    {
        return true;
    }
    void dropConnectionActions(const vms_common::kova_core_client::ApiActionSource&) override {}
    void setActive(bool) override {}
    void periodicStep(const kova::TDateTime&) override {}
    void queueSignal(const vms_common::kova_core::TSignal&) override {}
    void executeMacro(const std::string&) override {}
    void init(MonitorsCtrl*, vms_common::kova_core_client::TCtrlUserServerConnection*) override {}

private:
    CallLog& log_;
};

// Writes the sizes of the two lists, stations first: two stations and one decoder give
// "Find.setFound 2 1". The descriptions themselves are not compared.
class DispatchRecordingFind : public FoundStationsView {
public:
    explicit DispatchRecordingFind(CallLog& log) : log_(log) {}
    void setFound(const vms_common::kova_core::TDeviceDescriptionList& stations,
                  const vms_common::kova_core::TDeviceDescriptionList& decoders) override
    {
        log_.add("Find.setFound " + std::to_string(stations.Count()) + " " + std::to_string(decoders.Count()));
    }

private:
    CallLog& log_;
};

// Combines rows that only log with rows that answer from the public fields. The latter capture
// this object and read the fields when called, so a test may change them after construction.
class DispatchRecordingServers : public DispatchedServers {
public:
    explicit DispatchRecordingServers(CallLog& log)
    {
        CallLog* l = &log;
        // Accepts any arguments and drops them, so one helper fits rows of different signatures.
        // It returns nothing and therefore suits only rows without a result.
        const auto record = [l](const char* name) { return [l, name](auto&&...) { l->add(name); }; };
        serverList = [this] { return list; };
        // Logged although it is a query, so a test can check that readiness was asked for and at
        // which point.
        allConnectedServersReady = [this, l] {
            l->add("Servers.allConnectedServersReady");
            return allReady;
        };
        // Plays the part of the real collection: the target is emptied first, so repeated calls do
        // not pile up. With three names, two calls still leave three entries.
        collectDevices = [this, l](DeviceNameList& target) {
            l->add("Servers.collectDevices");
            target.Clear();
            for (const vms_common::kova_core_types::TDeviceNameLookup& name : names) {
                // Each entry is a fresh heap copy, independent of the names field. This class
                // keeps no pointer to it, so freeing it falls to the target list or its holder.
                target.Add(new vms_common::kova_core_types::TDeviceNameLookup(name));
            }
        };
        refreshIfListed = record("Servers.refreshIfListed");
        serverIdReceived = [l](const std::string& uniqueId) { l->add("Servers.serverIdReceived " + uniqueId); };
        refreshList = record("Servers.refreshList");
        refreshSelected = record("Servers.refreshSelected");
        discoveryFinished = [l](const vms_common::kova_core::TDeviceDescriptionList& found) {
            l->add("Servers.discoveryFinished " + std::to_string(found.Count()));
        };
        showServerMessage = record("Servers.showServerMessage");
        setExternalDatabase = record("Servers.setExternalDatabase");
        setExternalDatabaseEnabled = record("Servers.setExternalDatabaseEnabled");
        setExternalDatabaseAccount = record("Servers.setExternalDatabaseAccount");
    }
    // The rows hold this object.
    DispatchRecordingServers(const DispatchRecordingServers&) = delete;
    // Declaring the copy operations also stops the compiler from generating moves, so the object
    // stays at the address the rows captured.
    DispatchRecordingServers& operator=(const DispatchRecordingServers&) = delete;

    vms_common::kova_core_client::TKovaServerList* list = nullptr;  // Not owned.
    std::vector<vms_common::kova_core_types::TDeviceNameLookup> names;
    bool allReady = true;
};

// Unlike the other recorders it keeps state that a call can change: the overlay flag set through
// it is what the next query returns.
class DispatchRecordingMonitors : public DispatchedMonitors {
public:
    explicit DispatchRecordingMonitors(CallLog& log) : log_(log) {}
    std::vector<ILayoutMonitorView*> monitors() const override { return list; }
    bool isPrimaryMonitorVisible() override { return primaryVisible; }
    // Reports success for any tag, even one that matches no entry in the list.
    bool selectMonitor(const std::string& tag) override
    {
        log_.add("Monitors.selectMonitor " + tag);
        return true;
    }
    bool overlaysAtTop() const override { return atTop; }
    // Each call is logged, even one that sets the value already held, so redundant switching shows
    // up in the log.
    void setOverlaysAtTop(bool value) override
    {
        log_.add(std::string("Monitors.setOverlaysAtTop ") + (value ? "1" : "0"));
        atTop = value;
    }
    void notifyModel(int code) override { log_.add("Monitors.notifyModel " + std::to_string(code)); }
    // Returns whatever the test put in findView, null by default, and writes no line.
    FoundStationsView* findRemoteView() override { return findView; }

    std::vector<ILayoutMonitorView*> list;  // Not owned.
    bool primaryVisible = true;
    bool atTop = false;
    FoundStationsView* findView = nullptr;  // Not owned.

private:
    CallLog& log_;
};

}  // namespace dispatch_test
