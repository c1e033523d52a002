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

class DispatchRecordingSetup : public DispatchedSetupMode {
public:
    explicit DispatchRecordingSetup(CallLog& log) : log_(log) {}

    TKovaServer* openServer() const override { return open; }
    void publishDeviceConfigs() override { log_.add("Setup.publishDeviceConfigs"); }
    int deviceListChanged() override
    {
        log_.add("Setup.deviceListChanged");
        return 1;
    }
    DeviceNameList* cameraNames() override { return &names; }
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
    void devicePreviewEvent(void*, int64_t, int64_t) override { log_.add("Setup.devicePreviewEvent"); }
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
        return s == nullptr ? std::string("none") : std::string("?");
    };
    TKovaServer* open = nullptr;
    DeviceNameList names{true};

private:
    CallLog& log_;
};

class DispatchRecordingLive : public DispatchedLiveMode {
public:
    explicit DispatchRecordingLive(CallLog& log) : log_(log) {}

    void deviceListChanged(vms_common::kova_core_client::TDeviceSettingsList* merged) override
    {
        log_.add(std::string("Live.deviceListChanged ") + (merged != nullptr ? "merged" : "null"));
    }
    void searchServerListChanged() override { log_.add("Live.searchServerListChanged"); }
    void selectDeviceByNumber(int number) override { log_.add("Live.selectDeviceByNumber " + std::to_string(number)); }
    void selectPanelByNumber(int number) override { log_.add("Live.selectPanelByNumber " + std::to_string(number)); }
    void selectLayoutByIndex(int index) override { log_.add("Live.selectLayoutByIndex " + std::to_string(index)); }
    void addExportSize(uint64_t serverId) override { log_.add("Live.addExportSize " + std::to_string(serverId)); }
    void setExportSize(uint64_t size) override { log_.add("Live.setExportSize " + std::to_string(size)); }
    void updateExportRange(uint64_t serverId) override
    {
        log_.add("Live.updateExportRange " + std::to_string(serverId));
    }
    void exportProgress(int taskKind, int code, int value) override
    {
        log_.add("Live.exportProgress " + std::to_string(taskKind) + " " + std::to_string(code) + " " +
                 std::to_string(value));
    }
    void exportPdf() override { log_.add("Live.exportPdf"); }
    void reportCurrentLayout(bool force) override
    {
        log_.add(std::string("Live.reportCurrentLayout ") + (force ? "1" : "0"));
    }
    void sendLayoutReport() override { log_.add("Live.sendLayoutReport"); }
    void searchTimerEvent(uint64_t serverId, int* value) override
    {
        log_.add("Live.searchTimerEvent " + std::to_string(serverId) + " " + std::to_string(*value));
    }
    void personListReceived(TKovaServer*) override { log_.add("Live.personListReceived"); }
    void matchReceived(uint64_t serverId) override { log_.add("Live.matchReceived " + std::to_string(serverId)); }
    void plateMatchReceived(uint64_t serverId) override
    {
        log_.add("Live.plateMatchReceived " + std::to_string(serverId));
    }
    void selectPreset(int number) override { log_.add("Live.selectPreset " + std::to_string(number)); }
    void refreshIoDeviceNames() override { log_.add("Live.refreshIoDeviceNames"); }
    void showPlaybackRange() override { log_.add("Live.showPlaybackRange"); }
    void refreshTimelines() override { log_.add("Live.refreshTimelines"); }
    void setLiveControlsFlag(bool connected) override
    {
        log_.add(std::string("Live.setLiveControlsFlag ") + (connected ? "1" : "0"));
    }
    void showSystemEventView() override { log_.add("Live.showSystemEventView"); }
    void remoteMonitorLayoutReceived(uint64_t) override { log_.add("Live.remoteMonitorLayoutReceived"); }
    void remoteMonitorChanged(uint64_t) override { log_.add("Live.remoteMonitorChanged"); }
    void refreshEdgeRecordings() override { log_.add("Live.refreshEdgeRecordings"); }
    void playbackSpeed(int speed) override { log_.add("Live.playbackSpeed " + std::to_string(speed)); }
    void playbackSpeedStep(int step) override { log_.add("Live.playbackSpeedStep " + std::to_string(step)); }
    void stepForward(int frames) override { log_.add("Live.stepForward " + std::to_string(frames)); }
    void stepBackward(int frames) override { log_.add("Live.stepBackward " + std::to_string(frames)); }
    void startPlayback() override { log_.add("Live.startPlayback"); }
    void stopPlayback() override { log_.add("Live.stopPlayback"); }
    void exportImage() override { log_.add("Live.exportImage"); }
    void setOverlaysAtTop(bool atTop) override
    {
        log_.add(std::string("Live.setOverlaysAtTop ") + (atTop ? "1" : "0"));
    }
    void editSelectedViewerMacro() override { log_.add("Live.editSelectedViewerMacro"); }
    void searchDevicesReply(TKovaServer*, const std::shared_ptr<vms_common::network::HttpRequestPayload>&) override
    {
        log_.add("Live.searchDevicesReply");
    }
    void timelineDataReceived(const vms_common::kova_core::TimelineData&) override
    {
        log_.add("Live.timelineDataReceived");
    }
    void personResultReceived(const std::shared_ptr<vms_common::kova_core::TDatabaseImage>&) override
    {
        log_.add("Live.personResultReceived");
    }
    void targetActionReceived(void*) override { log_.add("Live.targetActionReceived"); }
    void refreshPanelByName(const QString& tagText) override
    {
        log_.add("Live.refreshPanelByName " + tagText.toStdString());
    }
    void mapConfigReceived(const std::string& text) override { log_.add("Live.mapConfigReceived " + text); }

private:
    CallLog& log_;
};

class DispatchRecordingStatus : public vms_common::kova_core_client::IServerConnectionStatusHandler {
public:
    explicit DispatchRecordingStatus(CallLog& log) : log_(log) {}
    void connectionStatusChanged(TKovaServer* server, bool connected) override
    {
        log_.add("Status.connectionStatusChanged " + nameOf(server) + (connected ? " 1" : " 0"));
    }
    std::function<std::string(const TKovaServer*)> nameOf;

private:
    CallLog& log_;
};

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

class DispatchRecordingServers : public DispatchedServers {
public:
    explicit DispatchRecordingServers(CallLog& log) : log_(log) {}
    vms_common::kova_core_client::TKovaServerList* serverList() override { return list; }
    bool allConnectedServersReady() override
    {
        log_.add("Servers.allConnectedServersReady");
        return allReady;
    }
    void collectDevices(DeviceNameList& target) override
    {
        log_.add("Servers.collectDevices");
        target.Clear();
        for (const vms_common::kova_core_types::TDeviceNameLookup& name : names) {
            target.Add(new vms_common::kova_core_types::TDeviceNameLookup(name));
        }
    }
    void refreshIfListed(TKovaServer*) override { log_.add("Servers.refreshIfListed"); }
    void serverIdReceived(const std::string& uniqueId) override { log_.add("Servers.serverIdReceived " + uniqueId); }
    void refreshList() override { log_.add("Servers.refreshList"); }
    void refreshSelected() override { log_.add("Servers.refreshSelected"); }
    void discoveryFinished(const vms_common::kova_core::TDeviceDescriptionList& found) override
    {
        log_.add("Servers.discoveryFinished " + std::to_string(found.Count()));
    }
    void showServerMessage(TKovaServer*) override { log_.add("Servers.showServerMessage"); }
    void setExternalDatabase(TKovaServer*) override { log_.add("Servers.setExternalDatabase"); }
    void setExternalDatabaseEnabled(TKovaServer*) override { log_.add("Servers.setExternalDatabaseEnabled"); }
    void setExternalDatabaseAccount(TKovaServer*) override { log_.add("Servers.setExternalDatabaseAccount"); }

    vms_common::kova_core_client::TKovaServerList* list = nullptr;  // Not owned.
    std::vector<vms_common::kova_core_types::TDeviceNameLookup> names;
    bool allReady = true;

private:
    CallLog& log_;
};

class DispatchRecordingMonitors : public DispatchedMonitors {
public:
    explicit DispatchRecordingMonitors(CallLog& log) : log_(log) {}
    std::vector<ILayoutMonitorView*> monitors() const override { return list; }
    bool isPrimaryMonitorVisible() override { return primaryVisible; }
    bool selectMonitor(const std::string& tag) override
    {
        log_.add("Monitors.selectMonitor " + tag);
        return true;
    }
    bool overlaysAtTop() const override { return atTop; }
    void setOverlaysAtTop(bool value) override
    {
        log_.add(std::string("Monitors.setOverlaysAtTop ") + (value ? "1" : "0"));
        atTop = value;
    }
    void notifyModel(int code) override { log_.add("Monitors.notifyModel " + std::to_string(code)); }
    FoundStationsView* findRemoteView() override { return findView; }

    std::vector<ILayoutMonitorView*> list;  // Not owned.
    bool primaryVisible = true;
    bool atTop = false;
    FoundStationsView* findView = nullptr;  // Not owned.

private:
    CallLog& log_;
};

}  // namespace dispatch_test
