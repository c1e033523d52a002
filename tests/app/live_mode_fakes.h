// Recording stand-ins for the controllers the live mode reaches through narrow interfaces (their classes
// belong to other parts of the client): each writes what it was asked, and when it was made and destroyed,
// into one shared log, so that tests check the order across controllers. Also a monitor as the monitors
// controller gives it, and the command API.
#pragma once

#include "client/admin/servers/server_sessions.h"
#include "client/app/ctrl_main_viewer.h"
#include "client/app/live_mode_interfaces.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "client/viewer/controllers/edge_recording_views.h"
#include "client/viewer/controllers/layout_monitor_view.h"
#include "client/viewer/controllers/vexor_client_api.h"
#include "client/viewer/controllers/video_tag_layout_view.h"
#include "client/viewer/editor/layout_manager_view.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/multi_layout_model.h"
#include "common/base/models/generic_model.h"
#include "common/base/strings/string_list.h"
#include "common/macros/signals/macro_signal.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/model/devices/device_name_lookup.h"
#include "common/server_link/rights/user_profile.h"

#include <QGridLayout>
#include <QPoint>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vms_common::kova_core_client {
// Servers pass through these classes only as pointers that are stored, compared or handed on, so
// the name is enough here and a test may use any pointer that stays valid.
class TKovaServer;
}

namespace live_test {

// What the stand-ins were asked, in order.
class CallLog {
public:
    void add(std::string call) { calls.push_back(std::move(call)); }
    // The calls that start with the prefix, in order.
    std::vector<std::string> with(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& call : calls) {
            // A call shorter than the prefix compares unequal, and an empty prefix matches every
            // call. With the prefix "Monitors.setSetupMode" both "Monitors.setSetupMode 1" and
            // "Monitors.setSetupMode 0" are found, but the creation line "+Monitors" is not.
            if (call.compare(0, prefix.size(), prefix) == 0) {
                found.push_back(call);
            }
        }
        return found;
    }
    // The whole text must match, arguments included: after "Monitors.setSetupMode 1", asking for
    // "Monitors.setSetupMode" gives false. Use with() when the arguments do not matter.
    bool has(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
    size_t count(const std::string& call) const
    {
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
    }
    // Index of the first call equal to the text; -1 when none.
    int indexOf(const std::string& call) const
    {
        const auto at = std::find(calls.begin(), calls.end(), call);
        // Only the first match counts. In a log of "+Servers", "Servers.init", "Servers.init" the
        // index of "Servers.init" is 1. An order check between two calls should first make sure
        // that neither index is -1, as -1 is less than every real position.
        return at == calls.end() ? -1 : static_cast<int>(at - calls.begin());
    }
    // Drops the creation lines too, so indexes taken before the call no longer mean anything and
    // later ones start again at 0.
    void clear() { calls.clear(); }

    std::vector<std::string> calls;
};

// A monitor of this client (kind 0), a decoder (1) or another client's monitor (2).
class LiveTestMonitor : public ILayoutMonitorView {
public:
    // The kind, the address and the primary flag are fixed here for the monitor's life; only the
    // public fields below can be changed by a test afterwards.
    LiveTestMonitor(std::string name, int kind, std::string address = "10.0.0.9", bool primary = false)
        : name_(std::move(name)), kind_(kind), address_(std::move(address)), primary_(primary)
    {
        // Each widget takes ownership of the grid given to it, and adding the area to the window's
        // grid also makes the area a child of the window. Both grids must exist before
        // layoutContainer() is used, as a layout is placed through the container's grid.
        window_.setLayout(new QGridLayout);
        area_.setLayout(new QGridLayout);
        window_.layout()->addWidget(&area_);
        // A widget that is never shown still needs a size of its own for code that computes from
        // the window's extent.
        window_.resize(800, 600);
    }
    // The layouts it showed are gone by then (they leave the window when they go).
    ~LiveTestMonitor() override = default;

    int32_t kind() const override { return kind_; }
    bool isActive() const override { return active; }
    bool isSelected() const override { return selected; }
    bool isPrimary() const override { return primary_; }
    bool isHidden() const override { return false; }
    // Sets this monitor's flag only; no other monitor loses its selection, so a test with several
    // monitors clears the other flags itself.
    void select() override { selected = true; }
    std::string name() const override { return name_; }
    // The prefix keeps the three texts apart: a monitor named "A" has the tag "tag-A" and the
    // identifier "id-A", so a test sees at once which of them a caller used as its key.
    std::string tag() const override { return "tag-" + name_; }
    std::string identifier() const override { return "id-" + name_; }
    std::string address() const override { return address_; }
    int number() const override { return 1; }
    // The packet is ignored and reported as sent, so callers go on as after a successful send.
    bool send(vms_common::network::TNVPacket&) override { return true; }
    TLayout* layout() const override { return layout_; }
    void setLayout(TLayout* layout) override
    {
        layout_ = layout;
        // Counts each call, also one that sets the same layout again or null, so a test can tell a
        // layout that was set twice from one that was left alone.
        ++layoutSets;
    }
    TLayout* previousLayout() const override { return nullptr; }
    void setOriginalLayout() override {}
    // The interface is const but hands out a widget to be changed, while the members are const
    // inside a const method. The cast is valid as long as the monitor itself was not created as a
    // const object.
    QWidget* layoutContainer() const override { return const_cast<QWidget*>(&area_); }
    QScrollArea* layoutScrollArea() const override { return nullptr; }
    QWidget* window() const override { return const_cast<QWidget*>(&window_); }
    TFullScreenLayout* fullScreenLayout() const override { return nullptr; }
    void layoutChanged() override {}
    void reportChanged() override {}

    bool active = true;
    bool selected = false;
    int layoutSets = 0;

private:
    std::string name_;
    int kind_;
    std::string address_;
    bool primary_;
    // Only a pointer to the layout last set; the monitor never deletes it.
    TLayout* layout_ = nullptr;
    QWidget window_;
    // Must stay declared after the window. Members go in reverse order, so the area is destroyed
    // first and takes itself out of its parent; the other way round the window would delete a
    // child that is a member and not a heap object.
    QWidget area_;
};

// Records its life and calls in the log under a name.
class LiveRecorder {
public:
    // Writes "+name" on creation and the destructor writes "~name", so the log shows lifetimes
    // among the calls. The log is held by reference and is written to at the very end, so it must
    // outlive every recorder.
    LiveRecorder(CallLog& log, std::string name) : log_(log), name_(std::move(name)) { log_.add("+" + name_); }
    ~LiveRecorder() { log_.add("~" + name_); }
    // A copy would write a second "~name" for a part that was made once, and so spoil checks on
    // the order of destruction.
    LiveRecorder(const LiveRecorder&) = delete;
    LiveRecorder& operator=(const LiveRecorder&) = delete;

    // Joins name and call with a dot: the recorder "Monitors" with the call "stop" writes
    // "Monitors.stop". It is const, so that const methods can record as well.
    void record(const std::string& call) const { log_.add(name_ + "." + call); }

private:
    CallLog& log_;
    std::string name_;
};

// The sessions as the main controller reaches them: the calls recorded, the lookups answer what the test set.
class LiveFakeSessions : public IServerSessions {
public:
    explicit LiveFakeSessions(CallLog& log) : rec(log, "Servers") {}
    // Answered without a record, as are the other plain getters here, so a test that compares log
    // lines does not depend on how often the list is read.
    std::vector<vms_common::kova_core_client::TKovaServer*> managementServers() override { return servers; }
    void collectDevices(DeviceNames& target) override
    {
        rec.record("collectDevices");
        // The target is emptied first, so collecting twice does not list the devices twice. It
        // then gets a newly allocated copy of each name, and the test's own vector stays as it
        // was.
        target.Clear();
        for (const vms_common::kova_core_types::TDeviceNameLookup& name : names) {
            target.Add(new vms_common::kova_core_types::TDeviceNameLookup(name));
        }
    }
    void collectIoDevices(DeviceNames& target) override
    {
        rec.record("collectIoDevices");
        target.Clear();
        for (const vms_common::kova_core_types::TDeviceNameLookup& name : ioNames) {
            target.Add(new vms_common::kova_core_types::TDeviceNameLookup(name));
        }
    }
    vms_common::kova_core_client::TKovaServer* resolveServer(vms_common::kova_core_client::TKovaServer* server) override
    {
        // Uses find and not the index operator, so asking for an unknown server adds no entry to
        // the map. A server the test did not list resolves to null.
        const auto found = resolved.find(server);
        return found == resolved.end() ? nullptr : found->second;
    }
    void setUserServerHost(const std::string& host) override { rec.record("setUserServerHost " + host); }
    void loadServerList(const std::string& text) override { rec.record("loadServerList " + text); }
    void connectAllServers() override { rec.record("connectAllServers"); }
    void clearServers() override { rec.record("clearServers"); }
    // Arguments follow the call after a space, numbers in decimal: the port 9000 gives
    // "Servers.setCommandPort 9000".
    void setCommandPort(int port) override { rec.record("setCommandPort " + std::to_string(port)); }

    LiveRecorder rec;
    std::vector<vms_common::kova_core_client::TKovaServer*> servers;  // Not owned.
    std::vector<vms_common::kova_core_types::TDeviceNameLookup> names;
    std::vector<vms_common::kova_core_types::TDeviceNameLookup> ioNames;
    std::map<vms_common::kova_core_client::TKovaServer*, vms_common::kova_core_client::TKovaServer*> resolved;
};

// The real server controller, without sessions of its own: its sessions are the recording ones above (made
// first, so that they outlive the controller), and the list is the one the test set.
class LiveFakeServers : public LiveFakeSessions, public CtrlServers {
public:
    // Bases are built in the order they are declared, so the sessions part is complete when the
    // controller's constructor receives it. Swapping the two bases would pass on an object not
    // built yet. It also puts "+Servers" in the log before the controller is constructed and
    // "~Servers" after it is destroyed.
    explicit LiveFakeServers(CallLog& log)
        : LiveFakeSessions(log), CtrlServers(kDefaultCommandPort, static_cast<LiveFakeSessions&>(*this))
    {
    }
    // Null until the test sets a list, which is also how the state without servers is played.
    vms_common::kova_core_client::TKovaServerList* serverList() override { return list; }
    // The group lookups stay the controller's own list's.
    vms_common::kova_core_client::TKovaServer*
    managementServerOf(vms_common::kova_core_client::TKovaServer* server) override
    {
        return sessions().managementServerOf(server);
    }
    void requestClusterLists(vms_common::kova_core_client::TKovaServer* server) override
    {
        sessions().requestClusterLists(server);
    }
    // Replaces the controller's own start by a log line, so nothing is connected or loaded. It
    // shares the recorder of the sessions part, so controller and session calls both appear under
    // "Servers".
    void init() override { rec.record("init"); }
    void selectFirstServer() override { rec.record("selectFirstServer"); }

    vms_common::kova_core_client::TKovaServerList* list = nullptr;  // Not owned.
};

// The controller and its windows write through the same recorder, so their calls appear under
// "Monitors" in the order they were made. What the queries return is set by the test in the public
// fields.
class LiveFakeMonitors : public MonitorsCtrl {
public:
    // The full-screen windows' operations, recorded in the monitors' log.
    class Windows : public MonitorWindows {
    public:
        // The owner is kept here in its own type as well, because the recorder, the bar, the
        // window and the profile fields belong to that class and not to the general controller.
        explicit Windows(LiveFakeMonitors& owner) : MonitorWindows(owner), owner_(owner) {}
        MonitorBarView* primaryMonitorBar() override { return owner_.bar; }
        void showMonitorWindows(bool show) override
        {
            // Flags are written as 1 or 0 in all the log texts of this kind, so showing the
            // windows gives "Monitors.showMonitorWindows 1".
            owner_.rec.record(std::string("showMonitorWindows ") + (show ? "1" : "0"));
        }
        void updateTime(const kova::TDateTime&) override { owner_.rec.record("updateTime"); }
        void checkDisplays() override { owner_.rec.record("checkDisplays"); }
        void setUserProfile(const vms_common::kova_core_client::UserProfile& profile) override
        {
            owner_.rec.record("setUserProfile");
            // The features are copied and the Tools flag is read at once, because the profile is
            // only lent for the call. A second profile replaces the first one's values.
            owner_.profileFeatures = profile.features;
            owner_.profileTools = profile.tools();
        }
        void setBarUserProfile(const vms_common::kova_core_client::UserProfile&) override
        {
            // Leaves profileFeatures and profileTools as they are; those tell only what
            // setUserProfile() last received.
            owner_.rec.record("setBarUserProfile");
        }
        // Recorded, and handed to the window of the bar when the test gives one.
        void setLiveMenuMode(int mode) override
        {
            owner_.rec.record("setLiveMenuMode " + std::to_string(mode));
            // Recorded first and then passed on, so what the window does in answer comes later in
            // the log. Without a window the record is all that happens.
            if (owner_.window != nullptr) {
                owner_.window->setLiveMenuMode(mode);
            }
        }

    private:
        LiveFakeMonitors& owner_;
    };

    explicit LiveFakeMonitors(CallLog& log) : rec(log, "Monitors"), fakeWindows(*this) {}
    MonitorWindows& windows() override { return fakeWindows; }
    std::vector<ILayoutMonitorView*> monitors() const override { return list; }
    void notifyModel(int code) override { rec.record("notifyModel " + std::to_string(code)); }
    void setSetupMode(bool setup) override { rec.record(std::string("setSetupMode ") + (setup ? "1" : "0")); }
    std::string remoteLayoutText(ILayoutMonitorView* monitor) override
    {
        // Reads the monitor's name for the record, so the monitor must not be null.
        rec.record("remoteLayoutText " + monitor->name());
        // The index operator answers an empty text for a monitor the test gave none, and adds that
        // empty entry to the map on the way. A test that counts the entries must allow for this.
        return remoteTexts[monitor];
    }
    void requestLayouts(ILayoutMonitorView* monitor) override { rec.record("requestLayouts " + monitor->name()); }
    void monitorChanged(uint64_t monitor) override { rec.record("monitorChanged " + std::to_string(monitor)); }
    void clearMonitors() override
    {
        rec.record("clearMonitors");
        for (ILayoutMonitorView* gone : goneOnClear) {
            // Takes the pointers out of the list but deletes no monitor; that stays with the test.
            // With the list A, B, C and B marked as gone, A and C remain in their order. A monitor
            // that is not in the list changes nothing, so clearing twice does no harm.
            list.erase(std::remove(list.begin(), list.end(), gone), list.end());
        }
    }
    void stop() override { rec.record("stop"); }
    kova::StringList monitorNames(int kind) override
    {
        rec.record("monitorNames " + std::to_string(kind));
        // The same single name for every kind; the kind is seen only in the log.
        return kova::StringList(std::vector<std::string>{"Wall 1"});
    }
    void setMonitorsSource(const std::string& text) override { rec.record("setMonitorsSource " + text); }
    void init(std::weak_ptr<vms_common::kova_core_client::ImageRequester> requester) override
    {
        rec.record("init");
        // A weak reference, so keeping it does not prolong the requester's life. A test locks it
        // to see whether the requester handed over still exists.
        images = std::move(requester);
    }

    LiveRecorder rec;
    MonitorBarView* bar = nullptr;  // Not owned.
    BasicLayoutPanelView* window = nullptr;  // Not owned.
    // The thumbnail requester the main controller handed over at init.
    std::weak_ptr<vms_common::kova_core_client::ImageRequester> images;
    std::vector<ILayoutMonitorView*> list;  // Not owned.
    // The monitors a logout deletes (the user's monitors).
    std::vector<ILayoutMonitorView*> goneOnClear;
    std::map<ILayoutMonitorView*, std::string> remoteTexts;
    // The last profile's named features and Tools flag.
    std::vector<std::string> profileFeatures;
    bool profileTools = false;
    // Declared last, so it is built when the rest of the owner is ready and destroyed while the
    // recorder still exists. Its constructor gets a reference to the owner, which is still being
    // built at that time, so it only passes it on and keeps it.
    Windows fakeWindows;
};

class LiveFakeVideoWall : public VideoWallCtrl {
public:
    explicit LiveFakeVideoWall(CallLog& log) : rec(log, "VideoWall") {}
    void setPrimaryBar(MonitorBarView*) override { rec.record("setPrimaryBar"); }
    void setLayoutList(LayoutList* layouts) override
    {
        rec.record("setLayoutList");
        // Kept so that a test can compare it with the list it expects; the log tells only that one
        // was given. Not owned.
        layoutList = layouts;
    }
    void setMonitors(MonitorsCtrl*) override { rec.record("setMonitors"); }
    void init() override { rec.record("init"); }
    void updateVideoWallButton() override { rec.record("updateVideoWallButton"); }
    void setSetupMode(bool setup) override { rec.record(std::string("setSetupMode ") + (setup ? "1" : "0")); }
    void loadSettingsText(const std::string& text) override { rec.record("loadSettingsText " + text); }
    void placeOverlay(int yOffset) override { rec.record("placeOverlay " + std::to_string(yOffset)); }
    ILayoutMonitorView* monitorAt(const QPoint&) override
    {
        // The point is ignored: every position hits the monitor set in atPosition, or none while
        // that is null.
        rec.record("monitorAt");
        return atPosition;
    }
    void deleteMonitorFromVideowall(const std::string& title, const std::string& name) override
    {
        // Title and name are separated by one space without quotes, so "Wall 1" and "Left" give
        // "deleteMonitorFromVideowall Wall 1 Left". Compare the whole text, as the parts cannot be
        // told apart afterwards.
        rec.record("deleteMonitorFromVideowall " + title + " " + name);
    }
    bool isMonitorInVideoWall(const std::string& monitor) override
    {
        rec.record("isMonitorInVideoWall " + monitor);
        // True for one name only, the one in wallMonitor, and the comparison is exact, upper and
        // lower case included.
        return monitor == wallMonitor;
    }
    void showInLiveMode() override { rec.record("showInLiveMode"); }

    LiveRecorder rec;
    LayoutList* layoutList = nullptr;
    ILayoutMonitorView* atPosition = nullptr;
    std::string wallMonitor;
};

class LiveFakeMultiLayout : public MultiLayoutCtrl {
public:
    explicit LiveFakeMultiLayout(CallLog& log) : rec(log, "MultiLayout") {}
    void setLayoutList(LayoutList*) override { rec.record("setLayoutList"); }
    void init() override { rec.record("init"); }
    void showMultiLayoutByName(const QString& name) override
    {
        rec.record("showMultiLayoutByName " + name.toStdString());
    }
    void chooseMultiLayout(const QString& uid) override { rec.record("chooseMultiLayout " + uid.toStdString()); }
    bool showCurrentMultiLayout() override
    {
        rec.record("showCurrentMultiLayout");
        // The test decides through showsCurrent whether there was a multi-layout to show; by
        // default there was none.
        return showsCurrent;
    }
    void renameLayout(const std::string& oldName, const std::string& newName) override
    {
        rec.record("renameLayout " + oldName + " " + newName);
    }
    bool isLayoutUsed(const std::string& name) override
    {
        rec.record("isLayoutUsed " + name);
        // No layout counts as used by a multi-layout, whatever its name, so callers take the path
        // for an unused one. The record shows that they did ask.
        return false;
    }
    void setSetupMode(bool setup) override { rec.record(std::string("setSetupMode ") + (setup ? "1" : "0")); }
    void loadFromText(const std::string& text) override { rec.record("loadFromText " + text); }
    void setUser(const std::string& text) override { rec.record("setUser " + text); }
    // Both this view and the model below are members handed out by address, so they must be out of
    // use before this object goes.
    GenericView* layoutRecordsView() override { return &recordsView; }
    MultiLayoutModel* multiLayoutModel() override { return &model; }
    // As the real controller does: the manager's "Manage Multi Layouts" opens the editor.
    void setLayoutManager(TfoLayoutManagerView* form) override
    {
        manager = form;
        if (form != nullptr) {
            // The callback holds a pointer to this object, so the form may call it only while this
            // object exists. A null form has no callback to set and only clears the manager field.
            form->onEditMultiLayouts = [this] { rec.record("editMultiLayouts"); };
        }
    }

    // Counts the layout records' notifications.
    class RecordsView : public GenericView {
    public:
        // Only the number of notifications matters, so the model passed in is ignored and may be
        // null.
        void update(const GenericModel*) override { ++updates; }
        int updates = 0;
    };

    // As the first member it is destroyed last: "~MultiLayout" is written once the records view
    // and the model are gone.
    LiveRecorder rec;
    bool showsCurrent = false;
    RecordsView recordsView;
    MultiLayoutModel model;
    TfoLayoutManagerView* manager = nullptr;  // Not owned.
};

// A decoder controller that shows nothing: each request becomes a log line, with pointers and
// lists reduced to what a test can compare as text.
class LiveFakeDecoder : public PelmarDecoderMainCtrl {
public:
    explicit LiveFakeDecoder(CallLog& log) : rec(log, "Decoder") {}
    void init() override { rec.record("init"); }
    void stop() override { rec.record("stop"); }
    void showInMonitorWindow(QWidget* window) override
    {
        // The address would differ from run to run, so only whether a window was given is written.
        rec.record(std::string("showInMonitorWindow ") + (window != nullptr ? "window" : "none"));
    }
    void selectDecoderByName(const std::string& name) override { rec.record("selectDecoderByName " + name); }
    void setMonitors(MonitorsCtrl*) override { rec.record("setMonitors"); }
    void setDeviceNames(const DeviceNameList& names) override
    {
        // Only the number of names is recorded: a list of three gives "Decoder.setDeviceNames 3".
        rec.record("setDeviceNames " + std::to_string(names.Count()));
    }

    LiveRecorder rec;
};

// Each part of the export is the fake itself, so that one log holds its calls in their order.
class LiveFakeExport : public TCtrlExport, public IExportController, public IExportSizes, public IExportProgress {
public:
    // The one recorder serves all the interfaces, so "Export.init" and "Export.exportImage" carry
    // the same prefix although they come in through different ones.
    explicit LiveFakeExport(CallLog& log) : rec(log, "Export") {}
    IExportController& controller() override { return *this; }
    IExportSizes& sizes() override { return *this; }
    IExportProgress& progress() override { return *this; }
    // Null means that there is no watcher, so callers must cope with its absence.
    vms_common::kova_core_client::IExportConnectionWatcher* connectionWatcher() override { return nullptr; }

    void setPersonList(PersonListHolder*) override { rec.record("setPersonList"); }
    void setPlaybacks(std::array<TCtrlPlayback, 2>*) override { rec.record("setPlaybacks"); }
    void setLayoutController(TCtrlLayout*) override { rec.record("setLayoutController"); }
    void setSettings(const vms_common::kova_core_client::OperatorRights&) override { rec.record("setSettings"); }
    void setOperatorName(const std::string& name) override { rec.record("setOperatorName " + name); }
    void setViewerSelection(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer) override
    {
        rec.record(std::string("setViewerSelection ") + (viewer ? "viewer" : "none"));
        // Keeps a share of the viewer, so a selected viewer lives at least until the next
        // selection or until this object goes. Passing an empty pointer releases it and is logged
        // as "none".
        selected = viewer;
    }
    bool confirmClipsRunning() override
    {
        rec.record("confirmClipsRunning");
        // The answer comes from the test and no question is put to a user, so nothing waits for
        // input.
        return clipsRunning;
    }

    // IExportController
    void setExportSynchronizer(std::shared_ptr<vms_common::kova_core_client::TExportSynchronizer> sync) override
    {
        // The pointer is not stored, so this object does not keep the engine alive. The log tells
        // setting it ("engine") from taking it away ("none").
        rec.record(std::string("setExportSynchronizer ") + (sync ? "engine" : "none"));
    }
    void setExportStoreTask(std::shared_ptr<vms_common::kova_core_client::ExportStoreTask> task) override
    {
        rec.record(std::string("setExportStoreTask ") + (task ? "engine" : "none"));
    }
    void setUserSchemeId(const std::string& id) override { rec.record("setUserSchemeId " + id); }
    void exportVideo(ExportVideoData*, uint64_t serverId, int32_t deviceId, bool videoTag,
                     const std::string& text) override
    {
        // Server 5, device 2, a video tag and the text "a" give "Export.exportVideo 5 2 1 'a'".
        // The quotes make an empty text visible as ''. The data pointer is neither read nor
        // recorded.
        rec.record("exportVideo " + std::to_string(serverId) + " " + std::to_string(deviceId) + " " +
                   (videoTag ? "1" : "0") + " '" + text + "'");
    }
    void exportImage() override { rec.record("exportImage"); }
    void addBookmark() override { rec.record("addBookmark"); }
    void createVideoTag(ExportVideoData*) override { rec.record("createVideoTag"); }
    void updateImageExportDialog() override { rec.record("updateImageExportDialog"); }
    void updateBookmarkDialog() override { rec.record("updateBookmarkDialog"); }
    void showStatusDialog() override { rec.record("showStatusDialog"); }
    void clearDialogCallbacks() override { rec.record("clearDialogCallbacks"); }

    // IExportSizes
    void addExportDataSize(uint64_t serverId) override { rec.record("addExportDataSize " + std::to_string(serverId)); }
    void setExportDataSize(uint64_t bytes) override { rec.record("setExportDataSize " + std::to_string(bytes)); }
    void addExportRange(uint64_t serverId) override { rec.record("addExportRange " + std::to_string(serverId)); }

    // IExportProgress
    void init() override { rec.record("init"); }
    void onExportMessage(int32_t stepId, int32_t code, int32_t value) override
    {
        rec.record("onExportMessage " + std::to_string(stepId) + " " + std::to_string(code) + " " +
                   std::to_string(value));
    }
    void updateProgress() override { rec.record("updateProgress"); }
    // Not recorded, so code that polls the state does not fill the log.
    bool running() const override { return exporting; }
    bool checkServerInExport(uint64_t serverId) override
    {
        rec.record("checkServerInExport " + std::to_string(serverId));
        // One answer for servers and devices alike: true stands for a removal that must not go on
        // because of the export, false lets it proceed.
        return keepExport;
    }
    bool checkDeviceInExport(uint64_t serverId, int32_t deviceId) override
    {
        rec.record("checkDeviceInExport " + std::to_string(serverId) + " " + std::to_string(deviceId));
        return keepExport;
    }

    LiveRecorder rec;
    std::shared_ptr<vms_common::kova_core_client::TDeviceViewer> selected;
    bool clipsRunning = false;
    bool exporting = false;
    // The answer of the removal checks: the export is kept.
    bool keepExport = false;
};

// Built on the real layout controller for this search, whose constructor runs with the playbacks
// and the context. The calls overridden here are only recorded and do not reach the base.
class LiveFakeDatabase : public TCtrlLayoutDatabase {
public:
    // The base is constructed before the recorder and destroyed after it. "+Database" therefore
    // comes after anything the base's constructor logs, and "~Database" before anything its
    // destructor logs.
    LiveFakeDatabase(std::array<TCtrlPlayback, 2>& playbacks, LayoutControllerContext context, CallLog& log)
        : TCtrlLayoutDatabase(playbacks, std::move(context)), rec(log, "Database")
    {
    }
    void setMonitors(MonitorsCtrl*) override { rec.record("setMonitors"); }
    void setPersonList(vms_common::kova_core::TPersonList* list) override
    {
        rec.record("setPersonList");
        persons = list;
    }
    void setOwner(const std::vector<vms_common::kova_core_client::TKovaServer*>& servers) override
    {
        // Writes the number of servers and not which ones: two of them give "Database.setOwner 2",
        // none gives "Database.setOwner 0".
        rec.record("setOwner " + std::to_string(servers.size()));
    }
    void setServer(vms_common::kova_core_client::TKovaServerList* list) override
    {
        rec.record(std::string("setServer ") + (list != nullptr ? "list" : "none"));
    }
    void init() override { rec.record("init"); }
    void reloadLayouts(bool setup) override { rec.record(std::string("reloadLayouts ") + (setup ? "1" : "0")); }
    void setServerIndex(int index) override { rec.record("setServerIndex " + std::to_string(index)); }
    void reloadPersons() override { rec.record("reloadPersons"); }
    // Set by the test and not recorded. The controller stays inactive until a test says otherwise,
    // whatever calls it received before.
    bool isActive() const override { return active; }
    void personResultReceived(const std::shared_ptr<vms_common::kova_core::TDatabaseImage>&) override
    {
        rec.record("personResultReceived");
    }
    void clearResults() override { rec.record("clearResults"); }
    void stop() override { rec.record("stop"); }

    LiveRecorder rec;
    // The list last handed over, for comparing in tests. Not owned, so it must not be used after
    // its owner is gone.
    vms_common::kova_core::TPersonList* persons = nullptr;
    bool active = false;
};

class LiveFakeMatch : public TCtrlLayoutMatch {
public:
    LiveFakeMatch(std::array<TCtrlPlayback, 2>& playbacks, LayoutControllerContext context, CallLog& log)
        : TCtrlLayoutMatch(playbacks, std::move(context)), rec(log, "Match"), names(true)
    {
    }
    void setMonitors(MonitorsCtrl*) override { rec.record("setMonitors"); }
    void setOwner(const std::vector<vms_common::kova_core_client::TKovaServer*>& servers) override
    {
        rec.record("setOwner " + std::to_string(servers.size()));
    }
    void setPersonList(vms_common::kova_core::TPersonList*) override { rec.record("setPersonList"); }
    void setMatchCommandHandler(std::function<void(vms_common::kova_core::TKovaMatch*)> handler) override
    {
        rec.record("setMatchCommandHandler");
        // Kept so that a test can call it as a match would. It is empty until the live mode sets
        // it, and calling it empty throws, so check it first.
        matchCommand = std::move(handler);
    }
    void init() override { rec.record("init"); }
    void reloadLayouts(bool setup) override { rec.record(std::string("reloadLayouts ") + (setup ? "1" : "0")); }
    void setServerIndex(int index) override { rec.record("setServerIndex " + std::to_string(index)); }
    // A reference to the member itself: names a caller puts in stay there for the test to see, and
    // the reference is valid as long as this object.
    DeviceNameList& deviceNames() override { return names; }
    void reloadPersons() override { rec.record("reloadPersons"); }
    bool isActive() const override { return active; }
    void matchReceived(uint64_t serverId) override { rec.record("matchReceived " + std::to_string(serverId)); }
    void plateMatchReceived(uint64_t serverId) override
    {
        rec.record("plateMatchReceived " + std::to_string(serverId));
    }
    void personResultReceived(const std::shared_ptr<vms_common::kova_core::TDatabaseImage>&) override
    {
        rec.record("personResultReceived");
    }
    void clearResults() override { rec.record("clearResults"); }
    void stop() override { rec.record("stop"); }

    LiveRecorder rec;
    DeviceNameList names;
    std::function<void(vms_common::kova_core::TKovaMatch*)> matchCommand;
    bool active = false;
};

// The layout controller under the fake search: what the live mode gives it as a layout controller is
// recorded under the search's name, as the search's own controller would take it.
class LiveFakeSearchLayouts : public TCtrlLayout {
public:
    // Borrows the recorder of the search that owns it, so it writes no "+" or "~" line of its own.
    // In the initialiser the outer name is the member and the inner one the parameter.
    LiveFakeSearchLayouts(LiveRecorder& rec, std::array<TCtrlPlayback, 2>& playbacks, LayoutControllerContext context)
        : TCtrlLayout(playbacks, std::move(context)), rec(rec)
    {
    }
    void setServer(vms_common::kova_core_client::TKovaServerList* list) override
    {
        rec.record(std::string("setServer ") + (list != nullptr ? "list" : "none"));
    }
    // The rights are neither read nor kept, so this object does not prolong their life.
    void setSettings(std::shared_ptr<const vms_common::kova_core_client::OperatorRights>) override
    {
        rec.record("setSettings");
    }
    void init() override { rec.record("init"); }

    LiveRecorder& rec;
};

// Two objects behind one name: calls made on the search and calls made on the controller from
// layouts() both appear under "Search", in the order they came.
class LiveFakeSearch : public LiveSearchLayout {
public:
    LiveFakeSearch(std::array<TCtrlPlayback, 2>& playbacks, LayoutControllerContext context, CallLog& log)
        : rec(log, "Search"), base(rec, playbacks, std::move(context))
    {
    }
    TCtrlLayout& layouts() override { return base; }
    void setMonitors(MonitorsCtrl*) override { rec.record("setMonitors"); }
    void setOwner(const std::vector<vms_common::kova_core_client::TKovaServer*>& servers) override
    {
        rec.record("setOwner " + std::to_string(servers.size()));
    }
    void reloadLayouts(bool setup) override { rec.record(std::string("reloadLayouts ") + (setup ? "1" : "0")); }
    void refreshTabs() override { rec.record("refreshTabs"); }
    void devicesChanged() override { rec.record("devicesChanged"); }
    void timerEvent(uint64_t serverId, int* value) override
    {
        // The value is only read, never changed. For server 7 and a value of 3 the line is
        // "Search.timerEvent 7 3"; a null pointer is written as -1, which therefore looks the same
        // as a value of -1.
        rec.record("timerEvent " + std::to_string(serverId) + " " + std::to_string(value != nullptr ? *value : -1));
    }
    void signalReceived(const vms_common::kova_core_client::SignalViewer& signal) override
    {
        // Only the text identifies the signal in the log, so tests that send several give them
        // different texts.
        rec.record("signalReceived " + signal.text);
    }
    void setOperatorName(const std::string& name) override { rec.record("setOperatorName " + name); }
    void refreshTimelinePanels(uint64_t serverId, int32_t deviceId, bool busy) override
    {
        // Server 7, device 2 and busy give "Search.refreshTimelinePanels 7 2 1".
        rec.record("refreshTimelinePanels " + std::to_string(serverId) + " " + std::to_string(deviceId) + " " +
                   (busy ? "1" : "0"));
    }
    void redrawTimelinePanels() override { rec.record("redrawTimelinePanels"); }
    bool isViewVisible() const override { return visible; }
    bool takeDevicesReply(uint64_t serverId, vms_common::network::HttpRequestPayload&) override
    {
        rec.record("takeDevicesReply " + std::to_string(serverId));
        // Claims every reply as its own and leaves the payload unread, so a caller that would
        // offer a refused reply elsewhere does not get that far.
        return true;
    }
    void clearResults() override { rec.record("clearResults"); }
    void stop() override { rec.record("stop"); }

    // Must stay declared before the layout controller below: that one keeps a reference to it, so
    // the recorder has to be built first and destroyed last.
    LiveRecorder rec;
    // What the live mode sets on the layout controller under the search.
    LiveFakeSearchLayouts base;
    bool visible = false;
};

class LiveFakeMacros : public ViewerMacrosConfigCtrl {
public:
    explicit LiveFakeMacros(CallLog& log) : rec(log, "Macros") {}
    MacroEditorSources& sources() override { return bundle; }
    void init() override { rec.record("init"); }
    void renameLayoutInMacros(const std::string& oldName, const std::string& newName) override
    {
        rec.record("renameLayoutInMacros " + oldName + " " + newName);
    }
    void removeLayoutFromMacros(const std::string& name) override { rec.record("removeLayoutFromMacros " + name); }
    kova::StringList macrosUsingLayout(const std::string& name) override
    {
        rec.record("macrosUsingLayout " + name);
        // An empty list: no macro uses any layout, so renaming or removing one finds nothing in
        // its way here.
        return {};
    }
    QString updateButtonMacro(const std::string& key, const QString& text) override
    {
        rec.record("updateButtonMacro " + key + " " + text.toStdString());
        // Updating and creating give the same kind of id, "uid-" and the text, so the text "Open"
        // gives "uid-Open" from both. Only the log tells which of the two was called.
        return "uid-" + text;
    }
    QString createButtonMacro(const std::string& key, const QString& text) override
    {
        rec.record("createButtonMacro " + key + " " + text.toStdString());
        return "uid-" + text;
    }
    void deleteMacro(const QString& name) override { rec.record("deleteMacro " + name.toStdString()); }
    QString macroNameOf(const std::string& key) override
    {
        rec.record("macroNameOf " + key);
        // Made from the key, so a test knows the name without setting anything up: the key "k1"
        // gives "name-k1".
        return QString::fromStdString("name-" + key);
    }
    // The names of the operator's macros by id; an id not listed has none.
    std::map<int32_t, std::string> namesById;
    QString macroNameOfId(int32_t id) override
    {
        rec.record("macroNameOfId " + std::to_string(id));
        // Looks up without adding, so asking for an unknown id leaves the map as the test filled
        // it. The answer is then a null string, which is also empty.
        const auto found = namesById.find(id);
        return found == namesById.end() ? QString() : QString::fromStdString(found->second);
    }
    void removeMultiLayoutFromMacros(const std::string& name) override
    {
        rec.record("removeMultiLayoutFromMacros " + name);
    }
    void renameMultiLayoutInMacros(const std::string& oldName, const std::string& newName) override
    {
        rec.record("renameMultiLayoutInMacros " + oldName + " " + newName);
    }
    kova::StringList regionClickMacros(const std::string& layoutName) override
    {
        rec.record("regionClickMacros " + layoutName);
        // One macro per layout, built from its name: "Lobby" gives the list with "Lobby.Door.1".
        // Tests can thus tell for which layout the question was asked.
        return kova::StringList(std::vector<std::string>{layoutName + ".Door.1"});
    }
    void clearListModel() override { rec.record("clearListModel"); }
    void countProfileMacros(const std::string& profile, int* count) override
    {
        rec.record("countProfileMacros " + profile);
        // A null pointer is allowed and leaves just the record. Otherwise the caller's number is
        // overwritten with 3, whatever the profile.
        if (count != nullptr) {
            *count = 3;
        }
    }
    void removeProfileFromMacros(const std::string& profile) override
    {
        rec.record("removeProfileFromMacros " + profile);
    }
    void save() override { rec.record("save"); }
    void renameCalendarSignal(int id, const std::string& name) override
    {
        rec.record("renameCalendarSignal " + std::to_string(id) + " " + name);
    }
    void setServer(vms_common::kova_core_client::TKovaServer*, uint64_t serverId) override
    {
        // The server pointer is ignored, as the id is enough to tell servers apart in the log.
        rec.record("setServer " + std::to_string(serverId));
    }
    void editSelectedMacro() override { rec.record("editSelectedMacro"); }

    LiveRecorder rec;
    MacroEditorSources bundle;
};

// Opens no window and keeps nothing it is given: each call leaves one line, and for pointers and
// handlers only whether there was one.
class LiveFakeSystemWarnings : public ICtrlSystemWarnings {
public:
    explicit LiveFakeSystemWarnings(CallLog& log) : rec(log, "SystemWarnings") {}
    void setServerList(vms_common::kova_core_client::TKovaServerList* list) override
    {
        rec.record(std::string("setServerList ") + (list != nullptr ? "list" : "none"));
    }
    void setExecuteAction(std::function<void(vms_common::kova_core::TAction*)> execute) override
    {
        // The handler is not kept, so no action can be run from here. "empty" shows that a handler
        // was taken away again, which matters when the order of a shutdown is checked.
        rec.record(std::string("setExecuteAction ") + (execute ? "set" : "empty"));
    }
    void init() override { rec.record("init"); }
    void setParentWindow(QWidget* window) override
    {
        rec.record(std::string("setParentWindow ") + (window != nullptr ? "window" : "none"));
    }
    void addSignal(const vms_common::kova_core::TSignal& signal) override { rec.record("addSignal " + signal.text); }
    void showSystemEventView() override { rec.record("showSystemEventView"); }
    void close() override { rec.record("close"); }
    void clearCallbacks() override { rec.record("clearCallbacks"); }

    LiveRecorder rec;
};

// Writes to the log directly and not through a recorder, so there are no "+ClientApi" and
// "~ClientApi" lines to look for. The log must still outlive it for the calls made during a stop.
class LiveFakeClientApi : public VexorClientApi {
public:
    explicit LiveFakeClientApi(CallLog& log) : log_(log) {}
    void selectedMonitorStateChanged() override { log_.add("ClientApi.selectedMonitorStateChanged"); }
    void monitorLayoutChanged(ILayoutMonitorView* monitor) override
    {
        // Uses the monitor's name, so the monitor must not be null.
        log_.add("ClientApi.monitorLayoutChanged " + monitor->name());
    }
    void setPlaybacks(std::array<TCtrlPlayback, 2>* given) override
    {
        log_.add("ClientApi.setPlaybacks");
        // Kept for comparing with the live mode's own playbacks. Not owned; a later null simply
        // replaces it.
        playbacks = given;
    }
    void init() override { log_.add("ClientApi.init"); }
    void stop() override { log_.add("ClientApi.stop"); }
    void setHostText(const std::string& host) override { log_.add("ClientApi.setHostText " + host); }
    void setUser(const std::string& userName, const std::string& operatorName) override
    {
        log_.add("ClientApi.setUser " + userName + " " + operatorName);
    }
    void forgetUser() override { log_.add("ClientApi.forgetUser"); }
    void setSetupMode(bool setup) override { log_.add(std::string("ClientApi.setSetupMode ") + (setup ? "1" : "0")); }
    void announceMonitors() override { log_.add("ClientApi.announceMonitors"); }
    void answerLoginCommand(uint32_t connection, bool result) override
    {
        // The connection comes first and then the result, so a successful login on connection 12
        // gives "ClientApi.answerLoginCommand 12 1".
        log_.add("ClientApi.answerLoginCommand " + std::to_string(connection) + " " + (result ? "1" : "0"));
    }

    std::array<TCtrlPlayback, 2>* playbacks = nullptr;

private:
    CallLog& log_;
};

// Every maker of the live mode's parts, each making a recording stand-in.
// ---- The screens of the built-in layouts (their controllers are the real ones)

class LiveFakeEdgeRequestView : public EdgeRequestView {
public:
    explicit LiveFakeEdgeRequestView(CallLog& log) : rec(log, "EdgeRequestView") {}
    // The screen is a member and not a heap object. A Qt parent deletes its children, so the
    // screen must be taken out of a parent, or this object destroyed, before that parent goes.
    QWidget* widget() override { return &screen; }
    void init() override { rec.record("init"); }
    void deactivate() override { rec.record("deactivate"); }
    void setDeviceNameLookup(DeviceNameList* list) override
    {
        rec.record("setDeviceNameLookup");
        // The list is kept by address, so names added later are seen through it as well.
        names = list;
    }

    LiveRecorder rec;
    QWidget screen;
    DeviceNameList* names = nullptr;  // Not owned.
};

class LiveFakeEdgeRecordingView : public edge_recording::IEdgeRecordingView {
public:
    // The log prefix is "IEdgeRecordingView", with the leading I, unlike the class's own name;
    // searches in the log must use it exactly.
    explicit LiveFakeEdgeRecordingView(CallLog& log) : rec(log, "IEdgeRecordingView") {}
    QWidget* widget() override { return &screen; }
    void init() override { rec.record("init"); }
    // The one callback that is kept: a test calls it to play the choice of a server. It is not
    // recorded when set.
    void setServerChosenCallback(ServerChosen callback) override { serverChosen = std::move(callback); }
    // No picker and no camera list, so the controller must do without both views.
    GenericView* serverPicker() override { return nullptr; }
    ClientMasterView* cameraList() override { return nullptr; }
    void setServerId(uint64_t serverId) override { rec.record("setServerId " + std::to_string(serverId)); }
    void setDeviceId(int deviceId) override { rec.record("setDeviceId " + std::to_string(deviceId)); }
    void setCameraPreview(const QPixmap&) override { rec.record("setCameraPreview"); }
    void setRecordingPreview(const kova::TDateTime&, const QPixmap&) override { rec.record("setRecordingPreview"); }
    void clearAndHide() override { rec.record("clearAndHide"); }
    // This callback and the three after it are dropped, so a double click or a preview request can
    // never come from this view.
    void setCurrentCameraCallback(CurrentCamera) override {}
    void setItemDoubleClickedCallback(RecordingChosen) override {}
    void setPreviewRequestCallback(PreviewWanted) override {}
    void setCameraImageRequestCallback(CameraImageWanted) override {}

    LiveRecorder rec;
    QWidget screen;
    ServerChosen serverChosen;
};

class LiveFakePreviewCache : public edge_recording::IPreviewImageCache {
public:
    // No image passes through: requests are recorded but not carried out, and as the callbacks
    // below are dropped, no preview is ever reported as ready.
    explicit LiveFakePreviewCache(CallLog& log) : rec(log, "PreviewCache") {}
    void request(uint64_t, int, const kova::TDateTime&) override { rec.record("request"); }
    void queueImage(const kova::TDateTime&, const QImage&) override {}
    void takeQueuedImage(uint64_t, int) override { rec.record("takeQueuedImage"); }
    void clearQueue() override { rec.record("clearQueue"); }
    void setRequestCallback(Fetch) override {}
    void setReadyCallback(Ready) override {}

    LiveRecorder rec;
};

class LiveFakeVideoTagView : public VideoTagLayout {
public:
    explicit LiveFakeVideoTagView(CallLog& log) : rec(log, "VideoTagView")
    {
        for (QWidget& area : areas) {
            // Each area gets the screen as its parent and a grid of its own, so panels can be
            // placed in it as in a real screen.
            area.setParent(&screen);
            area.setLayout(new QGridLayout);
        }
    }
    QWidget* widget() override { return &screen; }
    void connectSignals() override { rec.record("connectSignals"); }
    void setVideoTags(const std::vector<Tag>& tags) override
    {
        rec.record("setVideoTags " + std::to_string(tags.size()));
    }
    void selectRow(int) override {}
    // Tied to the tag the test selected: row 0 with a tag, -1 without, so the row and
    // getSelectedVideoTag() cannot disagree.
    int currentRow() const override { return selected ? 0 : -1; }
    Tag getSelectedVideoTag() const override { return selected; }
    void setProgress(int) override {}
    void setStorageStatus(const std::string&) override {}
    QWidget* singlePanelWidget() override { return &areas[0]; }
    // The mask keeps the number between 0 and 3, so the result is one of the areas 1 to 4: panel 2
    // gives area 3, and 4 wraps round to area 1. Area 0 is the single panel and area 5 the
    // controls.
    QWidget* quadPanelWidget(int n) override { return &areas[1 + static_cast<size_t>(n & 3)]; }
    QWidget* panelControlWidget() override { return &areas[5]; }
    int layoutType() const override { return 1; }

    LiveRecorder rec;
    // The areas are the screen's children: declared after it, they go first.
    QWidget screen;
    // One single panel, four quad panels and one for the controls. The fixed indexes in the
    // methods above depend on this size and order.
    std::array<QWidget, 6> areas;
    Tag selected;
};

// Nothing is made here: each part comes into being, and writes its "+" line, when the live mode
// calls its maker. The makers hold the log by reference, so it must outlive both the returned
// struct and all that is made with it.
inline LiveModeParts liveFakeParts(CallLog& log)
{
    LiveModeParts parts;
    parts.viewerMacrosConfig = [&log] { return std::make_unique<LiveFakeMacros>(log); };
    parts.multiLayout = [&log] { return std::make_unique<LiveFakeMultiLayout>(log); };
    parts.decoderMain = [&log] { return std::make_unique<LiveFakeDecoder>(log); };
    parts.exportCtrl = [&log](vms_common::kova_core_client::IStorageExport*) {
        return std::make_unique<LiveFakeExport>(log);
    };
    // The playbacks are passed on by reference and stay the caller's, so they must outlive the
    // controller made with them. The context is handed over by move.
    parts.layoutDatabase = [&log](LiveModeParts::Playbacks& playbacks, LayoutControllerContext context) {
        return std::make_unique<LiveFakeDatabase>(playbacks, std::move(context), log);
    };
    parts.layoutMatch = [&log](LiveModeParts::Playbacks& playbacks, LayoutControllerContext context) {
        return std::make_unique<LiveFakeMatch>(playbacks, std::move(context), log);
    };
    parts.layoutKovaSearch = [&log](LiveModeParts::Playbacks& playbacks, LayoutControllerContext context) {
        return std::make_unique<LiveFakeSearch>(playbacks, std::move(context), log);
    };
    parts.systemWarnings = [&log] { return std::make_unique<LiveFakeSystemWarnings>(log); };
    parts.edgeRequestView = [&log] { return std::make_unique<LiveFakeEdgeRequestView>(log); };
    parts.videoTagView = [&log] { return std::make_unique<LiveFakeVideoTagView>(log); };
    parts.edgeRecordingView = [&log] { return std::make_unique<LiveFakeEdgeRecordingView>(log); };
    parts.edgePreviewCache = [&log] { return std::make_unique<LiveFakePreviewCache>(log); };
    return parts;
}

}  // namespace live_test
