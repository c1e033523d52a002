// What the live mode needs of the controllers that other parts of the client provide: the server
// administration's server list, the monitors and the video wall, the multi-layout and decoder controllers,
// export, the search and person database layouts, the viewer macros configuration and the system events. Each interface holds only the operations and callbacks the live mode uses; the
// controllers implement them. The live-mode root controller runs without any of them: a step or an
// operation that needs a missing one does nothing.
//
// UI thread only, as the controllers behind them.
#pragma once

#include "client/admin/servers/ctrl_servers.h"
#include "client/app/setup/setup_page_ctrls.h"
#include "client/export/controller/export_part_interfaces.h"
#include "client/macros/parameters/macro_editor_sources.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/viewer/controllers/layout_controller.h"
#include "common/base/strings/string_list.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class BasicLayoutPanelView;
class GenericView;
class ILayoutMonitorView;
class MonitorBarView;
class MultiLayoutModel;
class PersonDatabaseClient;
class PersonListHolder;
class QPoint;
class QWidget;
class TLayout;
class TfoLayoutManagerView;
struct ExportVideoData;

namespace kova {
class TDateTime;
}
namespace vms_common::kova_core {
class TAction;
class TDatabaseImage;
class TKovaMatch;
class TPersonList;
class TSignal;
}  // namespace vms_common::kova_core

namespace vms_common::kova_core_client {
class ExportStoreTask;
class IExportConnectionWatcher;
class IMediaService;
class ImageRequester;
class OperatorRights;
class SignalViewer;
class TDeviceViewer;
class TExportSynchronizer;
class TKovaServer;
class TKovaServerList;
}  // namespace vms_common::kova_core_client

namespace vms_common::network {
class HttpRequestPayload;
class TNVPacket;
}  // namespace vms_common::network

// ---- Server administration

// The controller of the recording servers of the logged-in user is the real CtrlServers
// (client/admin/servers/ctrl_servers.h): cheap to build without connections. The live mode reaches the
// sessions through its serverSessions(), an IServerSessions, and the rest it uses is virtual, so that its
// tests can stand a recording subclass with recording sessions in for it.

// ---- Monitors, video wall, multi-layouts, decoders
// (The monitors controller itself is the real class, MonitorsCtrl of client/monitors/monitors_ctrl.h.)

class VideoWallCtrl {
public:
    virtual ~VideoWallCtrl() = default;
    // Not owned, each may be null.
    virtual void setPrimaryBar(MonitorBarView* bar) = 0;
    virtual void setLayoutList(LayoutList* layouts) = 0;
    virtual void setMonitors(MonitorsCtrl* monitors) = 0;
    virtual void init() = 0;
    // The primary bar offers the video wall while at least one monitor belongs to it.
    virtual void updateVideoWallButton() = 0;
    virtual void setSetupMode(bool setup) = 0;
    virtual void loadSettingsText(const std::string& text) = 0;
    // The overlay widget at its base position moved down by the offset (0 or 42 pixels).
    virtual void placeOverlay(int yOffset) = 0;
    // The video wall view's monitor at that position of the screen; null when none.
    virtual ILayoutMonitorView* monitorAt(const QPoint& globalPosition) = 0;
    // The main controller's: the monitor leaves the video wall (name: the identifier the wall knows it by).
    virtual void deleteMonitorFromVideowall(const std::string& title, const std::string& name) = 0;
    // Whether one of the walls holds the monitor of that text.
    virtual bool isMonitorInVideoWall(const std::string& monitor) = 0;
    // The primary bar's video wall indicator was clicked: the video wall dialog of the live mode opens.
    virtual void showInLiveMode() = 0;

    std::function<void(ILayoutMonitorView* monitor, const std::string& layoutName)> layoutChosenForMonitor;
    std::function<bool(ILayoutMonitorView* monitor)> remoteMonitorChosen;
    std::function<void(ILayoutMonitorView* monitor)> monitorChosen;
    std::function<ILayoutMonitorView*()> monitorAtPrimary;
};

class MultiLayoutCtrl {
public:
    virtual ~MultiLayoutCtrl() = default;
    // Not owned.
    virtual void setLayoutList(LayoutList* layouts) = 0;
    virtual void init() = 0;
    // The multi-layout of that name, when there is one, is shown.
    virtual void showMultiLayoutByName(const QString& name) = 0;
    // A monitor window's menu chose a multi-layout: the one whose uid equals the text exactly is shown; an
    // unknown uid does nothing.
    virtual void chooseMultiLayout(const QString& uid) = 0;
    // True when it showed the current multi-layout.
    virtual bool showCurrentMultiLayout() = 0;
    virtual void renameLayout(const std::string& oldName, const std::string& newName) = 0;
    virtual bool isLayoutUsed(const std::string& name) = 0;
    virtual void setSetupMode(bool setup) = 0;
    virtual void loadFromText(const std::string& text) = 0;
    virtual void setUser(const std::string& text) = 0;
    // The multi-layout dialog's view of the layout controller's layout records; null when it has none. Not
    // owned; it outlives the layout controller.
    virtual GenericView* layoutRecordsView() = 0;
    // The layout manager (not owned; it outlives the controller or is replaced first) whose "Manage Multi
    // Layouts" button opens the multi-layout editor: the controller installs its onEditMultiLayouts.
    virtual void setLayoutManager(TfoLayoutManagerView* manager) = 0;
    // The multi-layouts the macro editors offer; null while there are none to offer. Not owned.
    virtual MultiLayoutModel* multiLayoutModel() { return nullptr; }

    std::function<void(const std::string& name)> multiLayoutDeleted;
    std::function<void(const std::string& oldName, const std::string& newName)> multiLayoutRenamed;
    // The names of the layouts of the multi-layout's views, one per monitor in monitor order.
    std::function<void(const std::vector<std::string>& layoutNames)> multiLayoutShown;
};

// The control of the hardware decoders.
class PelmarDecoderMainCtrl {
public:
    virtual ~PelmarDecoderMainCtrl() = default;
    virtual void init() = 0;
    virtual void stop() = 0;
    // Null hides the control.
    virtual void showInMonitorWindow(QWidget* window) = 0;
    // No decoder of that name: no change.
    virtual void selectDecoderByName(const std::string& name) = 0;
    // The decoder of that monitor: by its address, so that decoders of one name are told apart.
    virtual void selectDecoderOf(ILayoutMonitorView* monitor)
    {
        if (monitor != nullptr) {
            selectDecoderByName(monitor->name());
        }
    }
    virtual void setMonitors(MonitorsCtrl* monitors) = 0;
    // Copies what it needs; the list may go after the call.
    virtual void setDeviceNames(const DeviceNameList& names) = 0;
};

// ---- Export

// The export of the live mode: the callers reach the part that does the work (the controller and its
// dialogs, the open dialog's sizes, the run's progress) through its accessor; what the live mode adapts to
// the controller's own forms is here.
class TCtrlExport {
public:
    virtual ~TCtrlExport() = default;
    // ---- The parts
    virtual IExportController& controller() = 0;
    virtual IExportSizes& sizes() = 0;
    virtual IExportProgress& progress() = 0;
    // What hears that a recording server dropped; may be null.
    virtual vms_common::kova_core_client::IExportConnectionWatcher* connectionWatcher() = 0;

    // ---- Set-up; not owned, each outlives the export controller
    virtual void setPersonList(PersonListHolder* persons) = 0;
    virtual void setPlaybacks(std::array<TCtrlPlayback, 2>* playbacks) = 0;
    virtual void setLayoutController(TCtrlLayout* layouts) = 0;
    virtual void setSettings(const vms_common::kova_core_client::OperatorRights& settings) = 0;
    virtual void setOperatorName(const std::string& name) = 0;
    // Ignored while an export runs.
    virtual void setViewerSelection(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer) = 0;
    // True while clip exports run.
    virtual bool confirmClipsRunning() = 0;
};

// ---- Search and person database layouts (layout controllers of their own)

// The layouts read again from their ini when they hold unsaved edits; nothing otherwise.
inline void dropLayoutEdits(TCtrlLayout& layouts)
{
    if (layouts.hooks().layoutsChanged) {
        layouts.editor().revertLayouts(true);
    }
}

class TCtrlLayoutDatabase : public TCtrlLayout, public ITCtrlLayoutDatabase {
public:
    using TCtrlLayout::TCtrlLayout;
    // The settings bar's revert: the unsaved edits of its layouts are dropped (nothing without any).
    void revertEdits() override { dropLayoutEdits(*this); }
    // The person commands' sender (not owned; it outlives the layout); a layout that sends none ignores it.
    virtual void setClient(PersonDatabaseClient* /*client*/) {}
    virtual void setMonitors(MonitorsCtrl* monitors) = 0;
    // Not owned.
    virtual void setPersonList(vms_common::kova_core::TPersonList* persons) = 0;
    virtual void setOwner(const std::vector<vms_common::kova_core_client::TKovaServer*>& servers) = 0;
    void init() override = 0;
    // Shows its views only in live mode.
    virtual void reloadLayouts(bool setup) = 0;
    virtual void setServerIndex(int index) = 0;
    // The person list was replaced: the views show it again.
    virtual void reloadPersons() = 0;
    virtual bool isActive() const = 0;
    virtual void personResultReceived(const std::shared_ptr<vms_common::kova_core::TDatabaseImage>& image) = 0;
    virtual void clearResults() = 0;
    virtual void stop() = 0;

    // layoutsReset is the layout controller's own.
    std::function<void(TLayout* layout)> layoutCreated;
    std::function<void(int personId)> referenceImageRequested;
    std::function<void(vms_common::kova_core::TDatabaseImage* image)> personImageSaved;
    std::function<void(int personId)> personCommand;
    std::function<void(int index)> serverIndexChosen;
    std::function<void(kova::StringList* first, kova::StringList* second, int value, bool flag)> personSearchRequested;
};

class TCtrlLayoutMatch : public TCtrlLayout, public ITCtrlLayoutMatch {
public:
    using TCtrlLayout::TCtrlLayout;
    // The settings bar's revert: the unsaved edits of its layouts are dropped (nothing without any).
    void revertEdits() override { dropLayoutEdits(*this); }
    virtual void setMonitors(MonitorsCtrl* monitors) = 0;
    virtual void setOwner(const std::vector<vms_common::kova_core_client::TKovaServer*>& servers) = 0;
    virtual void setPersonList(vms_common::kova_core::TPersonList* persons) = 0;
    virtual void setMatchCommandHandler(std::function<void(vms_common::kova_core::TKovaMatch* match)> handler) = 0;
    void init() override = 0;
    virtual void reloadLayouts(bool setup) = 0;
    virtual void setServerIndex(int index) = 0;
    // Its list of device names, refilled by the owner under the list's write lock.
    virtual DeviceNameList& deviceNames() = 0;
    virtual void reloadPersons() = 0;
    virtual bool isActive() const = 0;
    virtual void matchReceived(uint64_t serverId) = 0;
    virtual void plateMatchReceived(uint64_t serverId) = 0;
    virtual void personResultReceived(const std::shared_ptr<vms_common::kova_core::TDatabaseImage>& image) = 0;
    virtual void clearResults() = 0;
    virtual void stop() = 0;

    std::function<void(TLayout* layout)> layoutCreated;
    std::function<void()> matchListRequested;
    std::function<void(int personId)> referenceImageRequested;
    std::function<void(int index)> serverIndexChosen;
};

// The search layout ("Vexor Search") as the live mode drives it. The program's is LiveKovaSearch
// (client/app/live_search_layout.h) over the search library's controller; tests stand a recording one in.
class LiveSearchLayout : public ITCtrlLayoutKovaSearch {
public:
    ~LiveSearchLayout() override = default;
    // The settings bar's revert: the unsaved edits of the layouts under the search are dropped.
    void revertEdits() override { dropLayoutEdits(layouts()); }
    // The layout controller of the search: the live mode sets its timeline cache, media service and
    // callbacks there, and gives it the server list (setServer), the operator's rights (setSettings) and its
    // start (init), which the search's controller takes as a layout controller.
    virtual TCtrlLayout& layouts() = 0;
    // Its monitors become the controller's (null: none); the layout's monitor is found among them.
    virtual void setMonitors(MonitorsCtrl* monitors) = 0;
    // The server objects for the tabs' server boxes.
    virtual void setOwner(const std::vector<vms_common::kova_core_client::TKovaServer*>& servers) = 0;
    virtual void reloadLayouts(bool setup) = 0;
    // The tabs refill their devices (after a login and when a server's devices changed).
    virtual void refreshTabs() = 0;
    virtual void devicesChanged() = 0;
    // A server's search progress (posted code 25); a null value is ignored.
    virtual void timerEvent(uint64_t serverId, int* value) = 0;
    // A server signal, for the tabs' results.
    virtual void signalReceived(const vms_common::kova_core_client::SignalViewer& signal) = 0;
    virtual void setOperatorName(const std::string& name) = 0;
    virtual void refreshTimelinePanels(uint64_t serverId, int32_t deviceId, bool busy) = 0;
    virtual void redrawTimelinePanels() = 0;
    // While the layout is shown.
    virtual bool isViewVisible() const = 0;
    // A server's "devices" HTTP reply for the VCA tab's editor; whether it was taken.
    virtual bool takeDevicesReply(uint64_t serverId, vms_common::network::HttpRequestPayload& reply) = 0;
    virtual void clearResults() = 0;
    virtual void stop() = 0;

    std::function<int(uint64_t serverId, int32_t deviceId, const kova::TDateTime& time, const std::string& text)>
        svgOverlayRequested;
    std::function<void(TLayout* layout)> layoutCreated;
    std::function<bool(uint64_t serverId, vms_common::network::TNVPacket* packet)> searchRequestReady;
    std::function<void()> layoutsReset;
};

// ---- Viewer macros, signals, system events

class ViewerMacrosConfigCtrl {
public:
    virtual ~ViewerMacrosConfigCtrl() = default;
    // The client data the macro editors offer as choices; the live mode merges what it knows into it.
    virtual MacroEditorSources& sources() = 0;
    virtual void init() = 0;
    virtual void renameLayoutInMacros(const std::string& oldName, const std::string& newName) = 0;
    virtual void removeLayoutFromMacros(const std::string& name) = 0;
    virtual kova::StringList macrosUsingLayout(const std::string& name) = 0;
    virtual QString updateButtonMacro(const std::string& key, const QString& text) = 0;
    virtual QString createButtonMacro(const std::string& key, const QString& text) = 0;
    virtual void deleteMacro(const QString& name) = 0;
    virtual QString macroNameOf(const std::string& key) = 0;
    // The name of the viewer macro of that id; empty when there is none.
    virtual QString macroNameOfId(int32_t id) = 0;
    virtual void removeMultiLayoutFromMacros(const std::string& name) = 0;
    virtual void renameMultiLayoutInMacros(const std::string& oldName, const std::string& newName) = 0;
    // The names of the macros whose "RegionClick" actions name the layout.
    virtual kova::StringList regionClickMacros(const std::string& layoutName) = 0;
    virtual void clearListModel() = 0;
    virtual void countProfileMacros(const std::string& profile, int* count) = 0;
    virtual void removeProfileFromMacros(const std::string& profile) = 0;
    virtual void save() = 0;
    virtual void renameCalendarSignal(int id, const std::string& name) = 0;
    virtual void setServer(vms_common::kova_core_client::TKovaServer* server, uint64_t serverId) = 0;
    // Opens the current row in the "Macro Rules" dialog (a double click in the list).
    virtual void editSelectedMacro() = 0;

    std::function<void(const std::string& text)> sendMacrosText;
    std::function<void(const QString& macroUid)> macroRenamed;
    // Raised with the uid text of a macro the operator deleted on the page, so that the button panels that
    // ran it forget it.
    std::function<void(const QString& macroUid)> macroDeleted;
    // Raised when the viewer macros' configuration has been received from the user server.
    std::function<void()> configurationReceived;
};

// The unhandled system events of the recording servers and their dialog.
class ICtrlSystemWarnings {
public:
    virtual ~ICtrlSystemWarnings() = default;
    // Not owned.
    virtual void setServerList(vms_common::kova_core_client::TKovaServerList* servers) = 0;
    virtual void setExecuteAction(std::function<void(vms_common::kova_core::TAction*)> execute) = 0;
    virtual void init() = 0;
    virtual void setParentWindow(QWidget* window) = 0;
    virtual void addSignal(const vms_common::kova_core::TSignal& signal) = 0;
    virtual void showSystemEventView() = 0;
    virtual void close() = 0;
    virtual void clearCallbacks() = 0;
};
