// The monitors of this client and everything around their model: at start-up the screens of the computer
// become local monitors (one per QGuiApplication screen, "Monitor 1", "Monitor 2", ... with tags "0",
// "1", ...), the monitor on Qt's primary screen becomes primary and is selected; every change of the
// selection is an audit line. Three parts do the rest: locals() the monitors of the screens and their file,
// relay() what a monitor window asks for (show a layout, a device, ...) to its owner's callbacks, windows()
// the full-screen windows (shown and hidden, the time passed on).
//
//   MonitorsCtrl monitors;                         // cheap: no window until init
//   monitors.currentUserName = [&] { return login.userName(); };
//   monitors.relay().onMonitorWindowClosed = [&] { main.programExit().requestExit(0); };
//   monitors.init(thumbnails);                     // the windows exist, hidden
//   monitors.windows().showMonitorWindows(true);   // after a login
//
// After a login the user's monitors text (decoders, other clients' monitors, hardware decoders) becomes the
// non-local monitors; userMonitorsText gives them back for the user server. The setup screens (the monitor
// list, the add and edit dialog, the find dialog, the bar's selectors) are made above this folder and handed
// in through MonitorsCtrlScreens; without them those steps are skipped.
//
// Operations the owners' tests replace are virtual; the live mode's are those it needed of the monitors.
// UI thread only.
#pragma once

#include "client/monitors/local_monitors.h"
#include "client/monitors/monitor_window_relay.h"
#include "client/monitors/monitor_windows.h"
#include "client/monitors/monitors_model.h"
#include "common/base/strings/string_list.h"
#include "common/model/discovery/device_description.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ILayoutMonitorView;
class MonitorBarView;
class MonitorsCtrl;
class QWidget;
class TKovaMonitor;
struct MonitorSection;
class TLayout;

namespace kova {
class TDateTime;
class TIniFile;
}  // namespace kova
namespace vms_common::kova_core_client {
class IMediaService;
class ImageRequester;
class UserProfile;
}  // namespace vms_common::kova_core_client

// The monitors' setup screens as the controller drives them (client/monitors/setup/ implements them).
class MonitorsCtrlScreens {
public:
    virtual ~MonitorsCtrlScreens() = default;
    // The list page and the find dialog join the model; their actions reach the controller.
    virtual void attach(MonitorsCtrl& monitors) = 0;
    // The page and the dialog leave the model.
    virtual void detach(MonitorsModel& model) = 0;
    virtual void setDeviceSettingsVisible(bool visible) = 0;
    // The list page into the page's layout.
    virtual void placeView(QWidget* page) = 0;
    // The list page itself; null before attach.
    virtual QWidget* pageWidget() = 0;
    // The add dialog; OK makes the monitor through the factory.
    virtual void addMonitor(const std::function<TKovaMonitor*()>& factory) = 0;
    virtual void editMonitor(const std::string& tag) = 0;
    // A warning box with an empty title: OK alone, or Yes and No (true for Yes).
    virtual bool warn(const QString& text, bool question) = 0;
    // The find dialog emptied in the mode and searching; isFindOpen while it runs; runFind runs it modally.
    virtual void prepareFind(bool decoders) = 0;
    virtual bool isFindOpen() const = 0;
    virtual void runFind() = 0;
    virtual void showFound(const vms_common::kova_core::TDeviceDescriptionList& found) = 0;
    // The checked stations that are not monitors yet, in row order.
    virtual std::vector<vms_common::kova_core::TDeviceDescription*> checkedStations() = 0;
    // The monitor selectors of the primary monitor's bar: placed into the bar, joined to the model.
    virtual void attachBar(MonitorBarView& bar, MonitorsModel& model) = 0;
};

class MonitorsCtrl {
public:
    // What the live mode tells the model's views (the model's codes).
    static constexpr int kMonitorLayoutChanged = MonitorsModel::kSelectionChanged;
    static constexpr int kRemoteLayoutsChanged = MonitorsModel::kMonitorDataChanged;

    // Builds the model and the flags; no window, no screen is looked at. The local monitors file is
    // "localmonitors.ini" in the active directory set's settings folder (read when it exists), or the given
    // path.
    MonitorsCtrl();
    explicit MonitorsCtrl(const std::string& localMonitorsPath);
    // Writes the local monitors file when its ini holds what a failed save left unwritten, then removes
    // every monitor (their windows go with them).
    virtual ~MonitorsCtrl();
    MonitorsCtrl(const MonitorsCtrl&) = delete;
    MonitorsCtrl& operator=(const MonitorsCtrl&) = delete;

    // ---- Start-up
    // The media service every monitor made from now on hands to its full-screen layout.
    void setMediaService(std::weak_ptr<vms_common::kova_core_client::IMediaService> service);
    const std::weak_ptr<vms_common::kova_core_client::IMediaService>& mediaService() const { return mediaService_; }
    // Once: the screens become monitors (windows hidden), the primary one is chosen and selected;
    // monitorListChanged is raised once the new list is in its order.
    virtual void init(std::weak_ptr<vms_common::kova_core_client::ImageRequester> thumbnails);

    // Before init: the setup screens (owned from here on).
    void setScreens(std::unique_ptr<MonitorsCtrlScreens> screens);
    MonitorsCtrlScreens* screens() const { return screens_.get(); }

    // ---- Selection and lookups
    // Selects the monitor of the tag: an audit line, the model's views told, onMonitorSelected. The tag
    // already selected: true, nothing else; an unknown tag: false, nothing.
    virtual bool selectMonitor(const std::string& tag);
    // False for an index out of range.
    bool selectMonitorByIndex(int index);
    // Like selectMonitor for a tag given as text; an unknown text leaves nothing selected.
    void selectMonitorByTagText(const QString& text);
    // The first primary monitor; when none, the first monitor is made primary. Null with no monitor.
    virtual TKovaMonitor* getPrimaryMonitor();
    // The layout on the selected monitor; null when none is selected.
    virtual TLayout* getActiveLayout();
    TKovaMonitor* findMonitorShowingLayout(const std::string& layoutName);
    bool hasNonLocalMonitors();
    MonitorsModel& model() { return model_; }

    // ---- The parts
    // The monitors of this computer's screens and the local monitors file.
    LocalMonitors& locals() { return locals_; }
    // What the monitors' windows ask for, to the owner's callbacks.
    MonitorWindowRelay& relay() { return relay_; }
    // The local monitors' full-screen windows; virtual, so that the owners' tests put their own in.
    virtual MonitorWindows& windows() { return windows_; }

    // ---- The user's monitors
    // The user's settings arrived: the selection is cleared, the text (site-enciphered or plain) read and
    // its monitors built (loadUserIniFile).
    virtual void setMonitorsSource(const std::string& text);
    // The non-local monitors again from the user's monitors text: a section of another kind becomes a new
    // monitor (an empty id or tag gets a random one); a local section ("type" 0) overwrites the local
    // monitor of its screen index, with a warning.
    void loadUserIniFile();
    // The setup screen's revert: the stored local monitors read again, the user's monitors built again, the
    // primary monitor selected, nothing modified.
    void reload();
    // The non-local monitors' sections ("%s @ %s": name and address), enciphered with the site key set;
    // empty when there is no site key.
    virtual std::string userMonitorsText();
    // Logout: no monitor selected, the user's monitors gone.
    virtual void clearMonitors();
    // Every non-local monitor removed (without asking the owner).
    void removeNonLocalMonitors();

    // ---- Adding and removing (the setup screen)
    // A monitor of no kind yet, appended: a new id, "Monitor <count before>", a random UUID as tag (a number
    // could repeat a remaining monitor's tag after a deletion); the views and the owner hear of it.
    TKovaMonitor* createMonitor();
    void addMonitor();
    void editSelectedMonitor();
    // The operator's delete: a local monitor is refused; another is removed after a Yes (warning first when
    // it is in the video wall), with an audit line.
    void deleteSelectedMonitor();
    // Removes the monitor of the tag (asking the owner first when told to); a removed selected monitor hands
    // the selection to its neighbour. False for an unknown tag. The monitor is deleted.
    bool removeMonitor(const std::string& tag, bool askOwner);
    // The find dialog for other clients' monitors or decoders: emptied and searching, the owner starts the
    // discovery, and the dialog runs when it is not open yet.
    void findClients();
    void findDecoders();
    // The discovery's result for the open dialog: the stations or the decoders, by the dialog's mode.
    void showFoundStations(const vms_common::kova_core::TDeviceDescriptionList& stations,
                           const vms_common::kova_core::TDeviceDescriptionList& decoders);
    // The discovery's result for the open dialog.
    void showFoundClients(const vms_common::kova_core::TDeviceDescriptionList& found);
    void showFoundDecoders(const vms_common::kova_core::TDeviceDescriptionList& found);
    // One monitor per checked station (kind 2, or kind 1 named "Decoder <n>"), audit lines, the last one
    // selected.
    void addFoundClients();
    void addFoundDecoders();
    // The list page into the setup screen's monitors tab.
    void placeView(QWidget* page);
    // The list page; null without setup screens.
    QWidget* pageWidget();
    // A change that must reach the user's settings happened since the last store, reload or logout.
    bool isModified() const { return monitorsModified_; }
    // The user's monitors were stored.
    void clearModified() { monitorsModified_ = false; }
    // At shutdown: full-screen layouts dropped, callbacks 1 to 6 emptied.
    virtual void stop();
    // A peer's monitor information arrived for the monitor (null or unknown: nothing).
    void onRemoteMonitorState(TKovaMonitor* monitor);

    // ---- The local monitors file (locals().file())
    // Version 3 and every local monitor of the model in model order; nothing modified afterwards.
    void saveLocalMonitors();
    // The server has taken note of the migration of these old tags: every monitor whose old tag is one of
    // them records the server; saved when anything is modified.
    void markTagsMigrated(const std::vector<std::string>& oldTags, uint64_t serverId);

    // ---- What the live mode uses
    // In list order; the monitors outlive the live mode.
    virtual std::vector<ILayoutMonitorView*> monitors() const;
    virtual void notifyModel(int code);
    // Every monitor's edit mode; leaving it selects the primary monitor again.
    virtual void setSetupMode(bool setup);
    // The layout ini text another client last reported for its monitor; empty for a local monitor.
    virtual std::string remoteLayoutText(ILayoutMonitorView* monitor);
    // Asks another client's monitor for the layouts it offers; nothing for a local monitor.
    virtual void requestLayouts(ILayoutMonitorView* monitor);
    // A remote monitor changed (the monitor's address as the value the dispatcher carries).
    virtual void monitorChanged(uint64_t monitor);
    // The names of the monitors of that kind, in model order.
    virtual kova::StringList monitorNames(int kind);

    // ---- Callbacks, each skipped while empty
    // The logged-in user's name for audit lines (read under the owner's lock); empty before a login.
    std::function<std::string()> currentUserName;
    // The setup operator's name for the setup screen's audit lines; currentUserName while empty.
    std::function<std::string()> setupOperatorName;
    std::function<void()> onFindClients;  // 1
    std::function<void()> onFindDecoders;  // 2
    std::function<void()> onMonitorsChanged;  // 3
    std::function<void(bool)> onSettingsChanged;  // 4
    std::function<void()> onMonitorSelected;  // 5
    std::function<void(TKovaMonitor*)> onMonitorRemoving;  // 6
    std::function<bool(const std::string& monitorId)> isMonitorInVideoWall;  // 7
    // Every removal, asked or not, just before the monitor is deleted: holders of the monitor let go of it.
    std::function<void(TKovaMonitor*)> onMonitorDeleting;

    // Set by the live mode.
    std::function<void()> videoWallChanged;
    // Raised right after monitors were made or deleted: the layouts keep their own list of the monitors,
    // which would otherwise point at monitors that are gone.
    std::function<void()> monitorListChanged;

protected:
    // Installs the relays of a monitor's events into the controller's callbacks and the relay's.
    void setSingleMonitorCallbacks(TKovaMonitor* monitor);

private:
    // After the local file was read again: the model's local monitors take their stored names back.
    void restoreLocalMonitorNames();
    // After the selection changed: the views hear of it, the audit line names the tag, and the selected
    // monitor's kind decides which callback follows.
    void announceSelection(const std::string& tag);
    TKovaMonitor* newMonitor();
    // Notify code 3, onMonitorsChanged, modified, onSettingsChanged.
    void monitorDataChanged();
    void raiseMonitorListChanged();

    void loadUserMonitor(const std::string& section);
    void addFoundStations(int32_t kind);
    std::string setupOperator() const;
    // The selected monitor's kind decides the device settings button and the callback that follows.
    void followSelection();

    MonitorsModel model_;
    LocalMonitors locals_;
    MonitorWindowRelay relay_;
    MonitorWindows windows_;
    bool monitorsModified_ = false;
    bool initialised_ = false;
    // The user's monitors text (no file), enciphered with the site key set.
    std::unique_ptr<kova::TIniFile> userIni_;
    std::unique_ptr<MonitorsCtrlScreens> screens_;
    bool findingDecoders_ = false;
    std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService_;
    std::weak_ptr<vms_common::kova_core_client::ImageRequester> thumbnails_;
};
