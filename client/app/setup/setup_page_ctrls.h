// What the setup mode needs of the controllers of its pages: one narrow interface per page controller, with
// only the operations the setup-mode controller, the tab bar and the settings bar call. The controllers
// themselves belong to their own areas (device setup, macros, plug-ins, maps, monitors, server
// administration, users and groups, search); each implements its interface, and the program hands the
// setup mode an instance through its makers (SetupPageFactories, setup_pages.h), under the key its interface
// declares (kSetupTab), or through the settings bar's pages record.
// A page that is not there is null: its steps are skipped and the first skip is logged (setupPageMissing).
//
//   class SetupPosCtrl : public ISetupPosCtrl { ... };   // in its own area
//   factories.set<ISetupPosCtrl>([](const SetupPageContext& c) { return std::make_unique<SetupPosCtrl>(c.media); });
//
// Every page lives on the UI thread and is called there only. Callbacks a page is given are owned by the
// page and may be called by it at any time until it is destroyed; they never outlive the setup-mode
// controller, which owns or outlives every page.
#pragma once

#include "client/admin/servers/server_sessions.h"
#include "client/setup/camera/setup_cameras_part.h"
#include "client/setup/devices/devices_setup_ctrl.h"
#include "client/setup/profiles/profiles_setup_ctrl.h"
#include "common/base/lists/typed_list.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

class CalendarModel;
class LayoutList;
class QAbstractItemDelegate;
class QWidget;
class SystemTabVideoDecoderView;
class SystemTabView;
class TCtrlLiveControls;
class TfoStatistics;
class TfoViewerPanelVideo;
class GenericView;

namespace client_macros {
class MacroListEditing;
}
namespace vms_common::network {
class TNVPacket;
class HttpRequestPayload;
}  // namespace vms_common::network
namespace vms_common::kova_core {
class AdamIOSettingsList;
class IntercomSettingsList;
class TDatabaseImage;
class TKovaSettings;
class TMacro;
class TProcessSettings;
class TProfileList;
}  // namespace vms_common::kova_core
namespace vms_common::kova_core_types {
struct TDeviceNameLookup;
}
namespace vms_common::kova_core_client {
class OperatorRights;
class KovaServerLists;
class TDeviceSettingsList;
class TDeviceViewer;
class TKovaServer;
class TKovaServerList;
}  // namespace vms_common::kova_core_client

// The name lists of the cameras and of the I/O devices of every server.
using DeviceNameList = kova::TSharedSafeTypedList<vms_common::kova_core_types::TDeviceNameLookup*>;
using ViewerCallback = std::function<void(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>&)>;
using ChangeCallback = std::function<void(bool changed)>;
// The reason the first field of a page that refuses its input gives; empty when every field takes its input.
using RefusalCallback = std::function<void(const QString& reason)>;

// Logs "setup page <name> is not available; its steps are skipped" the first time the page is found
// missing in this process. UI thread only.
void setupPageMissing(const char* page);

// The hooks its owner gave a page, by the name of their setter: start-up's wiring of the setup pages can be
// checked without the pages showing (a hook is often wrapped, so its emptiness is not seen inside).
class SetupPageWiring {
public:
    virtual ~SetupPageWiring() = default;
    bool isWired(const std::string& setter) const { return wired_.count(setter) != 0; }

protected:
    void wired(const char* setter) { wired_.insert(setter); }

private:
    std::set<std::string> wired_;
};

// What the settings bar's add, delete, copy, edit and find buttons do on a page's tab; an empty one does
// nothing. The page fills it with calls into the part that does the work.
struct SetupPageActions {
    std::function<void()> add;
    std::function<void()> remove;
    std::function<void()> copy;
    std::function<void()> edit;
    std::function<void()> find;
};

// The key a page type is kept under by the setup mode's records: its tab's name, which the interface
// declares (kSetupTab); a class of another area that cannot declare it has it here.
template <typename Page>
struct SetupPageKeyOf {
    static constexpr const char* value = Page::kSetupTab;
};
template <>
struct SetupPageKeyOf<SystemTabView> {
    static constexpr const char* value = "System";
};

// What every page with a widget of its own offers.
class ISetupPage {
public:
    virtual ~ISetupPage() = default;
    // The page's widget for the page area; owned by the page. Null: nothing to place.
    virtual QWidget* pageWidget() = 0;
    // Shows the page (with its own refresh) or hides it (with its own clean-up).
    virtual void showPage(bool show) = 0;
    virtual void setPageReadOnly(bool readOnly) = 0;
    virtual void setPageEnabled(bool enabled) = 0;
};

// A page whose edits are saved and reverted by the settings bar.
class IEditableSetupPage : public ISetupPage {
public:
    virtual bool isChanged() const = 0;
    // Replaces the function the page calls when its changed flag changes.
    virtual void setChangeCallback(ChangeCallback callback) = 0;
    // Replaces the function the page calls when what its fields refuse changes; a page whose fields refuse
    // nothing keeps the default, which drops the function.
    virtual void setRefusalCallback(RefusalCallback callback) { (void)callback; }
    virtual void revert() = 0;
};

// The server list and server tabs ("Servers").
class ICtrlServers : public IEditableSetupPage, public SetupPageWiring {
public:
    // The tab of its page: the key of its row and of the settings bar's page (SettingsBarPages::get).
    static constexpr char kSetupTab[] = "Servers";
    // The function that sends saved settings to their server (the caller holds their read lock); false when
    // they could not be sent.
    virtual void setServerSettingsSaved(std::function<bool(vms_common::kova_core::TKovaSettings*)> callback) = 0;
    // The question asked before the current server changes: (text, buttons) to the button code.
    virtual void setSaveQuestion(std::function<int(const QString& text, int buttons)> question) = 0;
    virtual void save() = 0;
    // Hands the text to the server picker and returns the text the picker gives back.
    virtual std::string pickServer(const std::string& text) = 0;
    // The recording-server sessions: their devices' names, the management server of a server and the
    // lists of a server's group.
    virtual IServerSessions& sessions() = 0;
    virtual bool listsServer(vms_common::kova_core_client::TKovaServer* server) = 0;
    // The list it holds; null before the first login.
    virtual vms_common::kova_core_client::TKovaServerList* serverList() = 0;
    virtual void setStatusText(const std::string& text) = 0;
    virtual void refreshList() = 0;
    virtual void setServerTabsEnabled(bool enabled) = 0;
    // Add, delete and edit the selected server, find servers.
    virtual SetupPageActions buttonActions() = 0;
};

// The devices page: cameras, I/O devices, intercoms and ONVIF audio devices ("Devices").
class ISetupDevicesCtrl : public IEditableSetupPage, public SetupPageWiring {
public:
    // The tab of its page: the key of its row, of its maker and of the made page (SetupPages::get).
    static constexpr char kSetupTab[] = "Devices";
    // ---- Wiring (the setup-mode controller's init)
    virtual void setServerCommand(std::function<void()> command) = 0;
    virtual void setPacketSender(std::function<bool(vms_common::network::TNVPacket*)> sender) = 0;
    virtual void setDeviceBusyQuestion(std::function<bool(int deviceId)> question) = 0;
    // (host, port, device type code, unused).
    virtual void setOpenWebPage(std::function<void(const std::string&, int, int, int)> open) = 0;
    virtual void setDeviceLinkedToPos(std::function<bool(int deviceId)> question) = 0;
    virtual void setDeviceRemoved(std::function<void(int deviceId)> removed) = 0;
    virtual void setDeviceChangedForMacros(std::function<void(uint64_t, int, const std::string&, bool)> changed) = 0;
    virtual void setPreviewViewer(ViewerCallback viewer) = 0;
    virtual void setPreviewClosed(std::function<void()> closed) = 0;
    // The controller behind the page: its start, the chosen server, the save of the shown tab, the kind of
    // device shown.
    virtual IDevicesSetupCtrl& ctrl() = 0;
    // The camera tab: the server's cameras, a camera's record replaced, the previews, the privacy-mask right.
    virtual ISetupCamerasPart& cameras() = 0;

    // ---- Server data
    // Lists are not owned; null empties the part. Read under the list's lock by the page.
    // The cameras of every server in server order, that the intercom stations' table offers; null empties
    // them.
    virtual void setIntercomDevices(vms_common::kova_core_client::TKovaServerList* servers) = 0;
    virtual void setIoDevices(vms_common::kova_core::AdamIOSettingsList* modules) = 0;
    virtual void setIntercoms(vms_common::kova_core::IntercomSettingsList* intercoms) = 0;
    virtual void setServerState(vms_common::kova_core_client::TKovaServer* server) = 0;
    // Called with the current server's device list locked exclusively: the page must not lock it again.
    virtual void processesChanged(int deviceId) = 0;

    // ---- Settings bar
    virtual void setRefreshCallback(std::function<void()> refresh) = 0;
    virtual QString selectedItemName() = 0;
    // Add, delete and copy an item of the current kind, find devices.
    virtual SetupPageActions buttonActions() = 0;
};

// The recording profiles page ("Profiles").
class ISetupProfilesAdminCtrl : public IEditableSetupPage, public SetupPageWiring {
public:
    // The tab of its page: the key of its row, of its maker and of the made page (SetupPages::get).
    static constexpr char kSetupTab[] = "Profiles";
    virtual void setShowCroppedResolutions(bool show) = 0;
    virtual void setPickServer(std::function<std::string(const std::string&)> pick) = 0;
    // (profile, server count out, viewer count out).
    virtual void setCountMacrosWithProfile(std::function<void(const std::string&, int&, int&)> count) = 0;
    virtual void setRemoveProfileFromMacros(std::function<void(const std::string&, int, int)> remove) = 0;
    virtual void setActivateProfile(std::function<void(int position)> activate) = 0;
    virtual void setRequestProcessSettings(std::function<void(int profileId, int deviceId)> request) = 0;
    virtual void setDeviceChanged(std::function<void(int deviceId)> changed) = 0;
    virtual void setSelectionCallback(std::function<void(bool)> selected) = 0;
    virtual void setPreviewViewer(ViewerCallback viewer) = 0;
    virtual void setPreviewClosed(std::function<void()> closed) = 0;
    // The controller behind the page: the chosen server's data, its start, its save, its input state and
    // its preview (the panel, the server's pictures, the privacy masks the operator's rights allow).
    virtual IProfilesSetupCtrl& ctrl() = 0;

    // The server's answer with settings could not be read.
    virtual void processSettingsUnreadable() = 0;

    virtual int profileCount() = 0;
    // Add, delete, copy and rename the selected profile.
    virtual SetupPageActions buttonActions() = 0;
};

// The calendar page ("Calendar"), held by the blinking-items controller.
class ICalendarCtrl : public IEditableSetupPage {
public:
    // The tab of its page: the key of its row and of the settings bar's page (SettingsBarPages::get).
    static constexpr char kSetupTab[] = "Calendar";
    // The model of the page (its schedule and profile list). Owned by the page.
    virtual CalendarModel& model() = 0;
    // Takes over the edits of the view.
    virtual void applyEdits() = 0;
    virtual void setServerConnected(bool connected) = 0;
};

// Blinking map items and the calendar.
class IBlinkItemExecuteCtrl : public SetupPageWiring {
public:
    // The tab of its page: the key of its row, of its maker and of the made page (SetupPages::get).
    static constexpr char kSetupTab[] = "Calendar";
    virtual ~IBlinkItemExecuteCtrl() = default;
    virtual void setActivateProfile(std::function<void(int position)> activate) = 0;
    virtual void init() = 0;
    virtual void setServer(vms_common::kova_core_client::TKovaServer* server) = 0;
    virtual void setProfileList(std::shared_ptr<vms_common::kova_core::TProfileList> profiles) = 0;
    virtual void setCalendarText(const std::string& text) = 0;
    virtual void setActiveProfile(int profileId) = 0;
    virtual void refreshCalendar() = 0;
    // The calendar page; null when there is none. Owned by this controller.
    virtual ICalendarCtrl* calendar() = 0;
};

// The statistics page ("Statistics").
class ICtrlStatistics : public ISetupPage, public SetupPageWiring {
public:
    // The tab of its page: the key of its row, of its maker and of the made page (SetupPages::get).
    static constexpr char kSetupTab[] = "Statistics";
    // The table the page shows. Owned by the page, never null.
    virtual TfoStatistics& statisticsPage() = 0;
    virtual void setDeviceChanged(std::function<void(int deviceId)> changed) = 0;
    virtual void init() = 0;
    // Fills the table from the server's statistics list.
    virtual void showStatistics(vms_common::kova_core_client::KovaServerLists& serverLists) = 0;
};

class IMultiLayoutCtrl;

// The server macros page ("Server Macros").
class IServerMacrosConfigCtrl : public IEditableSetupPage {
public:
    // The tab of its page: the key of its row, of its maker and of the made page (SetupPages::get).
    static constexpr char kSetupTab[] = "Server Macros";
    // Opens, or creates, the server macro that the calendar event starts (kinds 1, 3) or ends (2, 4).
    virtual void editServerMacro(int kind, const std::string& name) = 0;
    // The controllers the macro editors read; a null argument leaves the one held.
    virtual void setMultiLayoutSource(IMultiLayoutCtrl* multiLayouts) = 0;
    virtual void setLayoutList(LayoutList* layouts) = 0;
    virtual void setServerList(vms_common::kova_core_client::TKovaServerList* servers) = 0;
    virtual void setProfileList(std::shared_ptr<vms_common::kova_core::TProfileList> profiles) = 0;
    virtual void setCameraNames(DeviceNameList* names) = 0;
    virtual void setIoDeviceNames(DeviceNameList* names) = 0;
    virtual void init() = 0;

    virtual void setServerId(uint64_t serverId) = 0;
    virtual void setServer(vms_common::kova_core_client::TKovaServer* server) = 0;
    // The server holding the macros, its id and its macro list (read under the list's lock by the caller);
    // null: no macro list.
    virtual void setMacroList(vms_common::kova_core_client::TKovaServer* server, uint64_t serverId,
                              kova::TSharedSafeTypedList<vms_common::kova_core::TMacro*>* macros) = 0;
    virtual void updateMacro(int macroId) = 0;
    // Its macros whose "SwitchProfile" action names the profile.
    virtual int countMacrosWithProfile(const std::string& profile) = 0;
    // Removes the profile from its macros and saves them.
    virtual void removeProfileAndSave(const std::string& profile) = 0;

    virtual void save() = 0;
    // The controller of the rows: the settings bar's buttons, the count of rows, a device's new location.
    virtual client_macros::MacroListEditing& editing() = 0;
    // Opens the selected row in the "Macro Rules" dialog (a double click in the list).
    virtual void editMacro() = 0;
    // The recording server's answer to one of the page's "/server/macros" requests: method text ("PUT"),
    // path with its leading "/" and status; a refused request marks its row changed again.
    virtual void requestAnswered(const std::string& method, const std::string& path, int status) = 0;
};

// The POS and fuel-pump page ("POS").
class ISetupPosCtrl : public IEditableSetupPage, public SetupPageWiring {
public:
    // The tab of its page: the key of its row, of its maker and of the made page (SetupPages::get).
    static constexpr char kSetupTab[] = "POS";
    // (device id, home preset, home preset time-out).
    virtual void setHomePreset(std::function<void(int, int, int)> changed) = 0;
    virtual void setDeviceChanged(std::function<void(int deviceId)> changed) = 0;
    virtual void setProcessRequest(std::function<void(int, int, int, int)> request) = 0;
    virtual TfoViewerPanelVideo* previewPanel() = 0;
    virtual void setPreviewViewer(ViewerCallback viewer) = 0;
    virtual void setPreviewClosed(std::function<void()> closed) = 0;
    virtual void init() = 0;

    virtual void setServerId(uint64_t serverId) = 0;
    virtual void setPosState(int state) = 0;
    virtual void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* devices) = 0;
    // The server's pump list, or its pump-device list, is loaded again (null: emptied).
    virtual void reloadPumps(vms_common::kova_core_client::TKovaServer* server) = 0;
    virtual void reloadPumpDevices(vms_common::kova_core_client::TKovaServer* server) = 0;
    virtual bool isDeviceLinked(int deviceId) = 0;
    virtual void removeDeviceFromPumps(int deviceId) = 0;
    virtual bool processRequestEnabled() = 0;
    // The 1-based preset number chosen in the pump-to-dome settings.
    virtual int selectedPreset() = 0;
    // A still image of the device at a preset (its id; 0: the home preset) that the server made for the pump
    // dialog, copied out of the device's images: the locks are left before it is decoded.
    virtual void addPumpProcessItem(int deviceId, const vms_common::kova_core::TDatabaseImage& image) = 0;

    virtual std::string posSettingsText() = 0;
    virtual std::string pumpSettingsText() = 0;
    // Whether the POS text, or the FTP text (pumpSettingsText), holds an edit: a save sends only those.
    virtual bool posSettingsChanged() = 0;
    virtual bool ftpSettingsChanged() = 0;
    virtual void reset(int value) = 0;
};

// The monitors page ("Monitors").
class IMonitorsCtrl : public IEditableSetupPage {
public:
    // The tab of its page: the key of its row and of the settings bar's page (SettingsBarPages::get).
    static constexpr char kSetupTab[] = "Monitors";
    virtual void applyEdits() = 0;
    virtual std::string monitorsText() = 0;
    // Its model tells its views (code 1).
    virtual void notifyViews() = 0;
    virtual std::string localMonitorsText() = 0;
    virtual int monitorCount() = 0;
    virtual bool hasMarkedEntry() = 0;
    virtual void addMonitor() = 0;
    virtual void deleteMonitor() = 0;
    virtual void editMonitor() = 0;
    virtual void findDecoders() = 0;
    virtual void findRemoteMonitors() = 0;
};

class IMultiLayoutCtrl {
public:
    virtual ~IMultiLayoutCtrl() = default;
    virtual bool isChanged() const = 0;
    virtual void setChangeCallback(ChangeCallback callback) = 0;
    virtual std::string multiLayoutsText() = 0;
    virtual void clearChanged() = 0;
    virtual void revert() = 0;
};

class IVideoWallCtrl {
public:
    virtual ~IVideoWallCtrl() = default;
    virtual bool isChanged() const = 0;
    virtual void setChangeCallback(ChangeCallback callback) = 0;
    virtual std::string videoWallText() = 0;
    virtual void clearChanged() = 0;
    virtual void reload() = 0;
    virtual void editVideoWall() = 0;
};

// The viewer macros page ("Viewer Macros").
class IViewerMacrosConfigCtrl : public IEditableSetupPage {
public:
    // The tab of its page: the key of its row and of the settings bar's page (SettingsBarPages::get).
    static constexpr char kSetupTab[] = "Viewer Macros";
    // Saves the macros through the user-server link.
    virtual void save() = 0;
    virtual void clearMacroList() = 0;
    // The controller of the rows: the settings bar's buttons, the count of rows, a device's new location.
    virtual client_macros::MacroListEditing& editing() = 0;
    // Opens the selected row in the "Macro Rules" dialog (also the live mode's double click).
    virtual void editMacro() = 0;
};

// The users and roles page ("User Management").
class ITfoUserGroup : public ISetupPage {
public:
    // The tab of its page: the key of its row and of the settings bar's page (SettingsBarPages::get).
    static constexpr char kSetupTab[] = "User Management";
};

// The device groups page ("Device Groups").
class ITfoDeviceGroup : public ISetupPage {
public:
    // The tab of its page: the key of its row, of its maker and of the made page (SetupPages::get).
    static constexpr char kSetupTab[] = "Device Groups";
    virtual void setCameraNames(DeviceNameList* names) = 0;
};

// The plug-ins page ("Plugins").
class ICtrlPlugins : public IEditableSetupPage {
public:
    // The tab of its page: the key of its row, of its maker and of the made page (SetupPages::get).
    static constexpr char kSetupTab[] = "Plugins";
    virtual void init() = 0;
    // The device list of its device-bound page.
    virtual void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* devices) = 0;
    virtual void save() = 0;
};

// The client's system settings tab ("System"), with its live-control, dual-login, video decoder,
// backup-and-restore and synchronisation pages.
class ICtrlSystemTab : public SetupPageWiring {
public:
    // The tab of its page: the key of its row, of its maker and of the made page (SetupPages::get).
    static constexpr char kSetupTab[] = "System";
    virtual ~ICtrlSystemTab() = default;
    // The tab's widget. Owned by the tab, never null.
    virtual SystemTabView& view() = 0;
    // Copies the keyboard settings of the live controls (not owned; may be null) into its live-control page.
    virtual void setLiveControls(TCtrlLiveControls* liveControls) = 0;
    // The live controls' keyboard status flag, shown on the live-control page.
    virtual void setKeyboardConnected(bool connected) = 0;
    // (keyboard type, active, port, custom buttons).
    virtual void setKeyboardSettingsHandler(std::function<void(int, bool, int, bool)> changed) = 0;
    virtual void setSettingsChangedHandler(std::function<void()> changed) = 0;
    // The video decoder page. Owned by the tab, never null.
    virtual SystemTabVideoDecoderView& videoDecoderPage() = 0;
    // The decoder type the operator chose on the video decoder page.
    virtual void setDecoderChosenHandler(std::function<void(const QString& type)> chosen) = 0;
    virtual void init() = 0;
    // Keyboard type, port, active flag and status flag into the live-control page's model.
    virtual void setKeyboardModel(int type, int port, bool active, bool connected) = 0;
    virtual void setRestoreSystemText(const std::string& text) = 0;
    virtual void setRestoreServerList(vms_common::kova_core_client::TKovaServerList* servers) = 0;
    // The dual-login page's "EnableAutoLogout".
    virtual bool isAutoLogoutEnabled() = 0;
};

// The edge servers page ("Edge Server").
class IEdgeServersPage : public ISetupPage, public SetupPageWiring {
public:
    // The tab of its page: the key of its row, of its maker and of the made page (SetupPages::get).
    static constexpr char kSetupTab[] = "Edge Server";
    // The camera list of every server for its edge devices editor, read afresh at each call.
    virtual void setDeviceListSource(std::function<DeviceNameList*()> source) = 0;
};

// The three search layouts: only their edits are dropped at a revert.
class ITCtrlLayoutDatabase {
public:
    virtual ~ITCtrlLayoutDatabase() = default;
    virtual void revertEdits() = 0;
};
class ITCtrlLayoutMatch {
public:
    virtual ~ITCtrlLayoutMatch() = default;
    virtual void revertEdits() = 0;
};
class ITCtrlLayoutKovaSearch {
public:
    virtual ~ITCtrlLayoutKovaSearch() = default;
    virtual void revertEdits() = 0;
};
