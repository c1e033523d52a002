// The monitors of this client and everything around their model: at start-up the screens of the computer
// become local monitors (one per QGuiApplication screen, "Monitor 1", "Monitor 2", ... with tags "0",
// "1", ...), the monitor on Qt's primary screen becomes primary and is selected; every change of the
// selection is an audit line. The controller relays what a monitor window asks for (show a layout, a
// device, ...) to its owner's callbacks, shows and hides the full-screen windows, and passes the time on.
//
//   MonitorsCtrl monitors;                         // cheap: no window until init
//   monitors.currentUserName = [&] { return login.userName(); };
//   monitors.onMonitorWindowClosed = [&] { main.requestExit(0); };
//   monitors.init(thumbnails);                     // the windows exist, hidden
//   monitors.showMonitorWindows(true);             // after a login
//
// Only this computer's screens are built here. The user's monitors text (decoders and other clients'
// monitors) is kept as it came and handed back unchanged until remote monitors are built.
//
// Operations the owners' tests replace are virtual; the live mode's are those it needed of the monitors.
// UI thread only.
#pragma once

#include "client/monitors/monitors_model.h"
#include "common/base/strings/string_list.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ILayoutMonitorView;
class MonitorBarView;
class TKovaMonitor;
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
    // Removes every monitor (their windows go with them).
    virtual ~MonitorsCtrl();
    MonitorsCtrl(const MonitorsCtrl&) = delete;
    MonitorsCtrl& operator=(const MonitorsCtrl&) = delete;

    // ---- Start-up
    // The media service every monitor made from now on hands to its full-screen layout.
    void setMediaService(std::weak_ptr<vms_common::kova_core_client::IMediaService> service);
    // The player shows only the first screen.
    void setPlayerMode(bool player) { playerMode_ = player; }
    // Once: the screens become monitors (windows hidden), the primary one is chosen and selected;
    // monitorListChanged is raised once the new list is in its order.
    virtual void init(std::weak_ptr<vms_common::kova_core_client::ImageRequester> thumbnails);
    // Appends a monitor for every screen (in player mode the first only) and chooses the primary one. Raises
    // nothing: init tells the owner once the list is sorted.
    void loadFromScreen();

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
    // The first local monitor whose name equals the name regardless of case; null when none.
    TKovaMonitor* findLocalMonitorByName(const std::string& name);
    TKovaMonitor* findMonitorShowingLayout(const std::string& layoutName);
    virtual int localMonitorCount();
    bool hasNonLocalMonitors();
    // The names of the local monitors (only those in use when asked), in model order.
    virtual kova::StringList localMonitorNames(bool activeOnly);
    // Whether the window of the first local monitor in use is visible; false when there is none.
    virtual bool isMonitorWindowVisible();
    MonitorsModel& model() { return model_; }

    // ---- Windows and time
    // Every local monitor in use shows its window full screen on its screen, or hides it.
    virtual void showMonitorWindows(bool show);
    // Every local monitor's bar hidden or shown; unchanged value: nothing.
    virtual void setMonitorBarsHidden(bool hidden);
    // Every monitor's edit mode; leaving it selects the primary monitor again.
    virtual void setEditMode(bool on);
    // The 200 ms tick: every local monitor in use takes the time.
    virtual void updateTime(const kova::TDateTime& time);
    // The 10 s check: more displays than last seen make every window apply its geometry again.
    virtual void checkDisplays();
    // The primary monitor takes the logged-in user's profile; its bar alone for setBarUserProfile.
    virtual void setUserProfile(const vms_common::kova_core_client::UserProfile& profile);
    virtual void setBarUserProfile(const vms_common::kova_core_client::UserProfile& profile);

    // ---- The user's monitors
    // The user's settings arrived: the selection is cleared and the text kept for userMonitorsText.
    virtual void applyUserMonitors(const std::string& text);
    // The user's monitors text to store on the user server: what applyUserMonitors kept, byte for byte.
    virtual std::string userMonitorsText();
    // Logout: no monitor selected, the user's monitors gone.
    virtual void clearForLogout();
    // At shutdown: full-screen layouts dropped, callbacks 1 to 6 emptied.
    void clearCallbacks();
    // A peer's monitor information arrived for the monitor (null or unknown: nothing).
    void onRemoteMonitorState(TKovaMonitor* monitor);

    // ---- The local monitors file ("localmonitors.ini", whole-file encrypted with the local key set)
    // Reads the version and the monitor sections into the stored local monitors (not into the model):
    // version 3 as it is, versions 1 and 2 with their tags migrated; no version (a new or empty file) sets
    // the save-required and empty-file flags; any other version reads nothing.
    void loadFromIni();
    // Every monitor section (all but "Version", in any case) of the current form.
    void readLocalMonitors(const kova::TIniFile& ini);
    // A new monitor read from the section; null when its "type" is not 0.
    std::unique_ptr<TKovaMonitor> readLocalMonitor(const kova::TIniFile& ini, const std::string& section);
    // readLocalMonitors, then the tags of that version become screen indexes; an old tag that the
    // version's table does not know stays as the monitor's old tag.
    void migrateVersion1(const kova::TIniFile& ini);
    void migrateVersion2(const kova::TIniFile& ini);
    // Version 3 and every local monitor of the model in model order; the file is written when the ini
    // changed. Sections of monitors that are gone stay.
    void saveLocalMonitors();
    // The server has taken note of the migration of these old tags: every monitor whose old tag is one of
    // them records the server; saved when anything is modified.
    void markTagsMigrated(const std::vector<std::string>& oldTags, uint64_t serverId);
    // The ini's whole text in its stored (encrypted) form.
    std::string localMonitorsText() const;
    bool emptyLocalFile() const { return emptyLocalFile_; }
    bool tagMigrationRequired() const { return tagMigrationRequired_; }
    bool saveRequired() const { return saveRequired_; }
    const std::string& localMonitorsPath() const { return localMonitorsPath_; }
    // What loadFromIni read, in file order, for the matching with the screens.
    const std::vector<std::unique_ptr<TKovaMonitor>>& storedLocalMonitors() const { return storedLocal_; }

    // ---- What the live mode uses
    // In list order; the monitors outlive the live mode.
    virtual std::vector<ILayoutMonitorView*> monitors() const;
    virtual void notifyModel(int code);
    virtual void setSetupMode(bool setup);
    // The layout ini text another client last reported for its monitor; empty for a local monitor.
    virtual std::string remoteLayoutText(ILayoutMonitorView* monitor);
    // Asks another client's monitor for the layouts it offers; nothing for a local monitor.
    virtual void requestLayouts(ILayoutMonitorView* monitor);
    // A remote monitor changed (the monitor's address as the value the dispatcher carries).
    virtual void monitorChanged(uint64_t monitor);
    // clearForLogout.
    virtual void clearMonitors();
    // clearCallbacks.
    virtual void stop();
    // The names of the monitors of that kind, in model order.
    virtual kova::StringList monitorNames(int kind);
    // applyUserMonitors.
    virtual void setMonitorsSource(const std::string& text);
    // The bar of the primary monitor's window; null when there is none.
    virtual MonitorBarView* primaryMonitorBar();

    // ---- Callbacks, each skipped while empty
    // The logged-in user's name for audit lines (read under the owner's lock); empty before a login.
    std::function<std::string()> currentUserName;
    std::function<void()> onFindClients;  // 1
    std::function<void()> onFindDecoders;  // 2
    std::function<void()> onMonitorsChanged;  // 3
    std::function<void(bool)> onSettingsChanged;  // 4
    std::function<void()> onMonitorSelected;  // 5
    std::function<void(TKovaMonitor*)> onMonitorRemoving;  // 6
    std::function<bool(const std::string& monitorId)> isMonitorInVideoWall;  // 7
    std::function<void(TKovaMonitor*)> onHardwareDecoderSelected;  // 8
    std::function<void(const QString& name)> onShowDevice;  // 9
    std::function<void(const QString& name)> onShowDeviceGroup;  // 10
    std::function<void(const QString& tag, const QString& uid)> onShowLayout;  // 11
    std::function<void(const QString& uid)> onShowMultiLayout;  // 12
    std::function<void(const QString& text)> onShowSystemEvents;  // 13
    // Given to every local monitor's window as its close handler when the screens are matched.
    std::function<void()> onMonitorWindowClosed;  // 14

    // Set by the live mode.
    std::function<void()> videoWallChanged;
    std::function<void(ILayoutMonitorView* monitor)> monitorChosen;
    std::function<void()> decoderClosed;
    std::function<void(const QString& item)> menuItemChosen;
    std::function<void(const QString& name)> multiLayoutChosen;
    // Raised right after monitors were made or deleted: the layouts keep their own list of the monitors,
    // which would otherwise point at monitors that are gone.
    std::function<void()> monitorListChanged;

protected:
    // Installs the relays of a monitor's events into the controller's callbacks.
    void setSingleMonitorCallbacks(TKovaMonitor* monitor);

private:
    // After the selection changed: the views hear of it, the audit line names the tag, and the selected
    // monitor's kind decides which callback follows.
    void announceSelection(const std::string& tag);
    TKovaMonitor* newMonitor();
    // Notify code 3, onMonitorsChanged, modified, onSettingsChanged.
    void monitorDataChanged();
    void raiseMonitorListChanged();

    void migrateTags(int version);

    MonitorsModel model_;
    std::string localMonitorsPath_;
    std::unique_ptr<kova::TIniFile> localIni_;
    std::vector<std::unique_ptr<TKovaMonitor>> storedLocal_;
    bool emptyLocalFile_ = true;
    bool tagMigrationRequired_ = false;
    bool saveRequired_ = false;
    bool monitorsModified_ = false;
    bool barsHidden_ = false;
    bool playerMode_ = false;
    bool initialised_ = false;
    int lastDisplayCount_ = 0;
    kova::StringList names_;
    // The user's monitors text as it came (remote monitors are not built from it yet).
    std::string userMonitors_;
    bool userMonitorsLogged_ = false;
    std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService_;
    std::weak_ptr<vms_common::kova_core_client::ImageRequester> thumbnails_;
};
