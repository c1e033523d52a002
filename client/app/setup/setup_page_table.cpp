#include "client/app/setup/setup_page_table.h"

#include "client/admin/system_tab_view.h"
#include "client/app/setup/setup_citilog_page.h"
#include "client/app/setup/setup_failover_page.h"
#include "client/app/setup/setup_layouts_page.h"
#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_neighbour_pages.h"
#include "client/app/setup/setup_page_rows.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "client/app/setup/setup_user_management_pages.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"

#include <QLayout>
#include <QWidget>

#include <memory>

namespace {

using vms_common::kova_core_client::KovaServerCommands;

using vms_common::kova_core_client::TKovaServer;

// The masks of the settings bar's buttons (bit n: button n).
enum SetupPageMask : uint16_t {
    kSetupPageMaskNone = 0,
    kSetupPageMaskRevertSave = 96,
    kSetupPageMaskAddRevertSave = 97,
    kSetupPageMaskAddCopyEdit = 109,
    kSetupPageMaskAll = 111,
    kSetupPageMaskAddFind = 1025,
    kSetupPageMaskAddDeleteCopyFind = 1031,
    kSetupPageMaskAddDeleteEditFind = 1035,
    kSetupPageMaskDevices = 1047,
    kSetupPageMaskServers = 1131,
    kSetupPageMaskMonitorsNone = 1505,
    kSetupPageMaskMonitorsUnmarked = 1513,
    kSetupPageMaskMonitors = 1515,
};

// The button numbers of the tooltips (the bit numbers of the masks).
enum SetupPageButton : int {
    kSetupPageButtonAdd = 0,
    kSetupPageButtonDelete = 1,
    kSetupPageButtonCopy = 2,
    kSetupPageButtonEdit = 3,
    kSetupPageButtonFindRemote = 7,
    kSetupPageButtonVideoWall = 8,
    kSetupPageButtonFindDevices = 10,
};

// The names of the plain tabs, for their rows and the hooks they name.
constexpr char kSetupDeviceGroupsTab[] = "Device Groups";
constexpr char kSetupPluginsTab[] = "Plugins";

QString setupPageTr(const char* text)
{
    return QObject::tr(text);
}

// The revert-and-save buttons while the current server is connected.
uint16_t setupPageRevertSaveButtons(SettingsBarCtrl& bar, bool /*message*/)
{
    return bar.isConnected() ? kSetupPageMaskRevertSave : kSetupPageMaskNone;
}

void setupPageTooltips(TfoSettings& form, const char* add, const char* remove, const char* copy, const char* edit)
{
    const std::pair<int, const char*> tips[] = {{kSetupPageButtonAdd, add},
                                                {kSetupPageButtonDelete, remove},
                                                {kSetupPageButtonCopy, copy},
                                                {kSetupPageButtonEdit, edit}};
    for (const auto& [button, text] : tips) {
        if (text != nullptr) {
            form.setButtonToolTip(button, setupPageTr(text));
        }
    }
}

// ---- "Servers"

void setupServersShow(SettingsBarCtrl& bar)
{
    ICtrlServers* servers = bar.pages.servers;
    if (!servers) {
        setupPageMissing("Servers");
        return;
    }
    TfoSettings& form = bar.form();
    const vms_common::kova_core_client::TKovaServer* server = bar.selectedServer();
    servers->showPage(true);
    servers->refreshList();
    servers->setPageReadOnly(!bar.hasServerManagement());
    servers->setServerTabsEnabled(server != nullptr && server->Connection().IsLoggedIn() && bar.hasServerManagement());
    form.setButtonsVisible(kSetupPageMaskServers);
    form.onAdd = [servers] { servers->addServer(); };
    form.onDelete = [servers] { servers->deleteServer(); };
    form.onEdit = [servers] { servers->editServer(); };
    form.onFindDevices = [servers] { servers->searchServers(); };
    form.setFindDevicesText(setupPageTr("Find Servers"));
    setupPageTooltips(form, "Add New Server", "Delete Selected Server", nullptr, "Edit Selected Server");
    form.setButtonToolTip(kSetupPageButtonFindDevices, setupPageTr("Find Servers"));
}

void setupServersHide(const SettingsBarPages& pages)
{
    if (pages.servers) {
        pages.servers->showPage(false);
        pages.servers->refreshList();
    }
}

uint16_t setupServersButtons(SettingsBarCtrl& bar, bool /*message*/)
{
    bool anyServer = false;
    if (bar.pages.servers) {
        if (vms_common::kova_core_client::TKovaServerList* list = bar.pages.servers->serverList()) {
            kova::TReadLocker reader(*list->lock);
            anyServer = list->Count() > 0;
        }
    }
    return bar.isConnected() || anyServer ? kSetupPageMaskAddDeleteEditFind : kSetupPageMaskAddFind;
}

void setupServersBind(SettingsBarCtrl& bar, const char* name)
{
    setupPageBindChangeAndRefusal<&SettingsBarPages::servers>(bar, name);
}

// ---- "Devices"

void setupDevicesTooltips(TfoSettings& form, ISetupDevicesCtrl& devices)
{
    switch (devices.currentKind()) {
    case 0:
        setupPageTooltips(form, "Add new camera", "Delete selected camera", "Copy selected camera", nullptr);
        form.setButtonToolTip(kSetupPageButtonFindDevices, setupPageTr("Find cameras"));
        break;
    case 1:
        setupPageTooltips(form, "Add new IODevice", "Delete selected IO device", "Copy selected IO Device", nullptr);
        form.setButtonToolTip(kSetupPageButtonFindDevices, setupPageTr("Find IO devices"));
        break;
    case 2:
        setupPageTooltips(form, "Add new intercomServer", "Delete selected intercom server",
                          "Copy selected intercom server", nullptr);
        form.setButtonToolTip(kSetupPageButtonFindDevices, setupPageTr("Find intercom servers"));
        break;
    case 3:
        setupPageTooltips(form, "Add new onvif audio deivce", "Delete selected onvif audio device", nullptr, nullptr);
        // The device's name is outside text: the tooltip shows it as plain text.
        form.setButtonToolTip(
            kSetupPageButtonCopy,
            setupPageTr("Copy onvif audio device %1").arg(devices.selectedItemName().toHtmlEscaped()));
        form.setButtonToolTip(kSetupPageButtonFindDevices, setupPageTr("Find onvif audio device"));
        break;
    default:
        break;
    }
}

void setupDevicesShow(SettingsBarCtrl& bar)
{
    ISetupDevicesCtrl* devices = bar.pages.devices;
    if (!devices) {
        setupPageMissing(kSetupDevicesTab);
        return;
    }
    TfoSettings& form = bar.form();
    const bool connected = bar.isConnected();
    devices->showPage(true);
    devices->setPageReadOnly(!bar.hasServerManagement());
    devices->setServerConnected(connected);
    if (bar.pages.servers && bar.pages.servers->serverList()) {
        devices->setIntercomDevices(bar.pages.servers->serverList());
    }
    if (!connected) {
        form.setButtonsVisible(kSetupPageMaskNone);
        return;
    }
    form.setButtonsVisible(kSetupPageMaskDevices);
    form.onAdd = [devices] { devices->addItem(); };
    form.onDelete = [devices] { devices->deleteItem(); };
    form.onCopy = [devices] { devices->copyItem(); };
    form.onFindDevices = [devices] { devices->searchItems(); };
    form.setFindDevicesText(setupPageTr("Find Devices"));
    setupDevicesTooltips(form, *devices);
    bar.updateButtons(false);
}

uint16_t setupDevicesButtons(SettingsBarCtrl& bar, bool /*message*/)
{
    if (!bar.isConnected() || !bar.pages.devices) {
        return kSetupPageMaskNone;
    }
    return bar.pages.devices->currentKindCount() > 0 ? kSetupPageMaskAddDeleteCopyFind : kSetupPageMaskAddFind;
}

void setupDevicesBind(SettingsBarCtrl& bar, const char* name)
{
    if (ISetupDevicesCtrl* devices = bar.pages.devices) {
        devices->setRefreshCallback([&bar] { setupDevicesShow(bar); });
    }
    setupPageBindChangeAndRefusal<&SettingsBarPages::devices>(bar, name);
}

// ---- "Edge Server"

void setupEdgeServersShow(SettingsBarCtrl& bar)
{
    if (IEdgeServersPage* edge = bar.pages.edgeServers) {
        edge->setPageReadOnly(!bar.hasServerManagement());
        edge->showPage(true);
        edge->setPageEnabled(bar.isConnected());
    } else {
        setupPageMissing("Edge Server");
    }
}

// ---- "Profiles"

void setupProfilesShow(SettingsBarCtrl& bar)
{
    ISetupProfilesAdminCtrl* profiles = bar.pages.profiles;
    if (!profiles) {
        setupPageMissing(kSetupProfilesTab);
        return;
    }
    TfoSettings& form = bar.form();
    const bool connected = bar.isConnected();
    profiles->showPage(true);
    profiles->setPageReadOnly(!bar.hasServerManagement());
    profiles->setServerConnected(connected);
    if (!connected) {
        form.setButtonsVisible(kSetupPageMaskNone);
        return;
    }
    form.setButtonsVisible(kSetupPageMaskAll);
    form.onAdd = [profiles] { profiles->addProfile(); };
    form.onDelete = [profiles] { profiles->deleteProfile(); };
    form.onCopy = [profiles] { profiles->copyProfile(); };
    form.onEdit = [profiles] { profiles->editProfile(); };
    setupPageTooltips(form, "Add new profile", "Delete selected profile", "Copy selected profile",
                      "Edit selected profileName");
}

uint16_t setupProfilesButtons(SettingsBarCtrl& bar, bool /*message*/)
{
    if (!bar.isConnected() || !bar.pages.profiles) {
        return kSetupPageMaskNone;
    }
    const int count = bar.pages.profiles->profileCount();
    return count == 1 ? kSetupPageMaskAddCopyEdit : count == 0 ? kSetupPageMaskAddRevertSave : kSetupPageMaskAll;
}

void setupProfilesBind(SettingsBarCtrl& bar, const char* name)
{
    setupPageBindChange<&SettingsBarPages::profiles>(bar, name);
    if (ISetupProfilesAdminCtrl* profiles = bar.pages.profiles) {
        profiles->setSelectionCallback([&bar](bool message) { bar.updateButtons(message); });
    }
}

// ---- "Calendar"

void setupCalendarShow(SettingsBarCtrl& bar)
{
    ICalendarCtrl* calendar = bar.pages.calendar;
    if (!calendar) {
        setupPageMissing("Calendar");
        return;
    }
    const bool connected = bar.isConnected();
    calendar->showPage(true);
    calendar->setPageReadOnly(!bar.hasServerManagement());
    calendar->setServerConnected(connected);
    bar.form().setButtonsVisible(connected ? kSetupPageMaskRevertSave : kSetupPageMaskNone);
}

// ---- "Server Macros"

void setupServerMacrosShow(SettingsBarCtrl& bar)
{
    IServerMacrosConfigCtrl* macros = bar.pages.serverMacros;
    if (!macros) {
        setupPageMissing("Server Macros");
        return;
    }
    TfoSettings& form = bar.form();
    const bool connected = bar.isConnected();
    macros->showPage(true);
    macros->setPageReadOnly(!bar.hasServerManagement());
    macros->setPageEnabled(connected);
    if (!connected) {
        form.setButtonsVisible(kSetupPageMaskNone);
        return;
    }
    form.setButtonsVisible(kSetupPageMaskAll);
    form.onAdd = [macros] { macros->addMacro(); };
    form.onDelete = [macros] { macros->deleteMacro(); };
    form.onCopy = [macros] { macros->copyMacro(); };
    form.onEdit = [macros] { macros->editMacro(); };
    setupPageTooltips(form, "Add new serverMacro", "Delete selected serverMacro", "Copy selected serverMacro",
                      "Edit selected serverMacro");
}

uint16_t setupServerMacrosButtons(SettingsBarCtrl& bar, bool message)
{
    if (!bar.isConnected() || !bar.pages.serverMacros) {
        return kSetupPageMaskNone;
    }
    if (bar.pages.servers && bar.pages.servers->listsServer(bar.selectedServer())) {
        return bar.pages.serverMacros->macroCount() == 0 ? kSetupPageMaskAddRevertSave : kSetupPageMaskAll;
    }
    if (message) {
        QCustomMessageBox box(QMessageBox::Warning, QString(), setupPageTr("Cannot connect to management server!"),
                              QMessageBox::Ok, nullptr, Qt::FramelessWindowHint);
        box.exec();
    }
    return kSetupPageMaskNone;
}

// ---- "POS"

void setupPosBind(SettingsBarCtrl& bar, const char* name)
{
    setupPageBindChangeAndRefusal<&SettingsBarPages::pos>(bar, name);
}

// ---- "Layouts": the layout panel of the live mode, with the multi-layouts saved beside it

void setupLayoutsShow(SettingsBarCtrl& bar)
{
    const bool connected = bar.isConnected();
    if (bar.pages.layouts) {
        setupLayoutsEditing(*bar.pages.layouts, true);
        setupLayoutsEnabled(*bar.pages.layouts, bar.hasViewerManagement() && connected);
    } else {
        setupPageMissing(kSetupLayoutsTab);
    }
    bar.form().setButtonsVisible(connected ? kSetupPageMaskRevertSave : kSetupPageMaskNone);
}

void setupLayoutsHide(const SettingsBarPages& pages)
{
    if (pages.layouts) {
        setupLayoutsEditing(*pages.layouts, false);
    }
}

void setupLayoutsBind(SettingsBarCtrl& bar, const char* /*name*/)
{
    if (bar.pages.layouts) {
        bar.pages.layouts->hooks().onLayoutsChanged = bar.changeCallback();
    }
    if (bar.pages.multiLayouts) {
        bar.pages.multiLayouts->setChangeCallback(bar.changeCallback());
    }
}

// ---- "Monitors", with the video wall

void setupMonitorsShow(SettingsBarCtrl& bar)
{
    IMonitorsCtrl* monitors = bar.pages.monitors;
    if (!monitors) {
        setupPageMissing("Monitors");
        return;
    }
    TfoSettings& form = bar.form();
    const bool connected = bar.isConnected();
    monitors->showPage(true);
    monitors->setPageEnabled(bar.hasViewerManagement() && connected);
    if (!connected) {
        form.setButtonsVisible(kSetupPageMaskNone);
        return;
    }
    form.setButtonsVisible(kSetupPageMaskMonitors);
    form.onAdd = [monitors] { monitors->addMonitor(); };
    form.onDelete = [monitors] { monitors->deleteMonitor(); };
    form.onEdit = [monitors] { monitors->editMonitor(); };
    form.onFindDevices = [monitors] { monitors->findDecoders(); };
    form.onFindRemoteStations = [monitors] { monitors->findRemoteMonitors(); };
    IVideoWallCtrl* videoWall = bar.pages.videoWall;
    form.onEditVideoWall = [videoWall] {
        if (videoWall) {
            videoWall->editVideoWall();
        } else {
            setupPageMissing("Video Wall");
        }
    };
    form.setFindDevicesText(setupPageTr("Find Decoders"));
    setupPageTooltips(form, "Add new monitor", "Delete selected monitor", nullptr, "Edit selected monitorName");
    form.setButtonToolTip(kSetupPageButtonFindDevices, setupPageTr("Find decoders"));
    form.setButtonToolTip(kSetupPageButtonFindRemote,
                          setupPageTr("Find remote TOVAN monitors / Vexor clients configured as videowall"));
    form.setButtonToolTip(kSetupPageButtonVideoWall, setupPageTr("Edit video wall settings"));
}

uint16_t setupMonitorsButtons(SettingsBarCtrl& bar, bool /*message*/)
{
    IMonitorsCtrl* monitors = bar.pages.monitors;
    if (!monitors) {
        return kSetupPageMaskNone;
    }
    return monitors->monitorCount() == 0 ? kSetupPageMaskMonitorsNone
           : monitors->hasMarkedEntry()  ? kSetupPageMaskMonitors
                                         : kSetupPageMaskMonitorsUnmarked;
}

void setupMonitorsBind(SettingsBarCtrl& bar, const char* name)
{
    setupPageBindChange<&SettingsBarPages::monitors>(bar, name);
    if (bar.pages.videoWall) {
        bar.pages.videoWall->setChangeCallback(bar.changeCallback());
    }
}

// ---- "Viewer Macros"

void setupViewerMacrosShow(SettingsBarCtrl& bar)
{
    IViewerMacrosConfigCtrl* macros = bar.pages.viewerMacros;
    if (!macros) {
        setupPageMissing("Viewer Macros");
        return;
    }
    TfoSettings& form = bar.form();
    const bool connected = bar.isConnected();
    macros->showPage(true);
    macros->setPageEnabled(bar.hasViewerManagement() && connected);
    if (!bar.hasViewerManagement()) {
        macros->clearMacroList();
    }
    if (connected) {
        form.setButtonsVisible(kSetupPageMaskAll);
        form.onAdd = [macros] { macros->addMacro(); };
        form.onDelete = [macros] { macros->deleteMacro(); };
        form.onCopy = [macros] { macros->copyMacro(); };
        form.onEdit = [macros] { macros->editMacro(); };
        setupPageTooltips(form, "Add new viewerMacro", "Delete selected viewerMacro", "Copy selected viewerMacro",
                          "Edit selected viewerMacro");
    } else {
        form.setButtonsVisible(kSetupPageMaskNone);
    }
    if (connected && !bar.hasViewerManagement() && bar.onTabPrepared) {
        bar.onTabPrepared("Viewer Macros");
    }
}

uint16_t setupViewerMacrosButtons(SettingsBarCtrl& bar, bool /*message*/)
{
    if (!bar.pages.viewerMacros) {
        return kSetupPageMaskNone;
    }
    return bar.pages.viewerMacros->macroCount() == 0 ? kSetupPageMaskAddRevertSave : kSetupPageMaskAll;
}

// ---- "User Management" and "Device Groups", the neighbour pages

void setupUserGroupsShow(SettingsBarCtrl& bar)
{
    if (bar.pages.userGroups) {
        bar.pages.userGroups->showPage(true);
    } else {
        setupPageMissing("User Management");
    }
}

void setupUserGroupsPlace(const SettingsBarPages& pages, QWidget* area)
{
    if (pages.userGroups && area && area->layout() && area->layout()->indexOf(pages.userGroups->pageWidget()) < 0) {
        placeUserGroupPage(pages.userGroups, area);
    }
}

void setupDeviceGroupsPlace(const SettingsBarPages& pages, QWidget* area)
{
    if (pages.deviceGroups && area && area->layout() && area->layout()->indexOf(pages.deviceGroups->pageWidget()) < 0) {
        placeDeviceGroupPage(pages.deviceGroups, area);
    }
}

// ---- "System": the client's own settings tab, a widget without the page interface

bool setupSystemPresent(const SettingsBarPages& pages)
{
    return pages.systemTab != nullptr;
}

void setupSystemPlace(const SettingsBarPages& pages, QWidget* area)
{
    setupPageAddWidget(area, pages.systemTab);
}

void setupSystemShow(SettingsBarCtrl& bar)
{
    if (SystemTabView* system = bar.pages.systemTab) {
        system->show();
        system->setEnabled(bar.isAdministrator());
    } else {
        setupPageMissing("System");
    }
    bar.form().setButtonsVisible(kSetupPageMaskRevertSave);
}

// A port the keyboard cannot have greys Save, and Revert puts back the stored one.
void setupSystemBind(SettingsBarCtrl& bar, const char* name)
{
    if (SystemTabView* system = bar.pages.systemTab) {
        system->onRefusalChanged = bar.refusalCallback(name);
    }
}

void setupSystemHide(const SettingsBarPages& pages)
{
    if (pages.systemTab) {
        pages.systemTab->hide();
    }
}

// ---- The chosen server's lists for the tab, asked again or let go

void setupServersRefresh(TCtrlMainAdmin& /*admin*/, TKovaServer& server)
{
    server.Commands().SendStartupRequest(KovaServerCommands::StartupMacroList);
}

void setupProfilesRefresh(TCtrlMainAdmin& /*admin*/, TKovaServer& server)
{
    server.Commands().SendStartupRequest(KovaServerCommands::StartupProfileList);
    server.Commands().SendStartupRequest(KovaServerCommands::StartupMacroList);
}

void setupProfilesClear(TCtrlMainAdmin& admin)
{
    if (ISetupProfilesAdminCtrl* profiles = admin.pages().profiles()) {
        profiles->setServer(nullptr);
        profiles->setProfileList(std::make_shared<vms_common::kova_core::TProfileList>(true));
        profiles->setDeviceList(nullptr);
        profiles->clearProcessSettings();
    }
}

void setupCalendarRefresh(TCtrlMainAdmin& /*admin*/, TKovaServer& server)
{
    server.Commands().SendStartupRequest(KovaServerCommands::StartupProfileList);
    server.Commands().SendStartupRequest(KovaServerCommands::StartupCalendar);
}

void setupCalendarClear(TCtrlMainAdmin& admin)
{
    if (IBlinkItemExecuteCtrl* blink = admin.pages().blink()) {
        blink->setServer(nullptr);
        blink->setProfileList(std::make_shared<vms_common::kova_core::TProfileList>(true));
    }
}

void setupStatisticsRefresh(TCtrlMainAdmin& /*admin*/, TKovaServer& server)
{
    server.Commands().SendCommand(0x401100E3);
}

// "Server Macros" and "Plugins": the macros of the server's group.
void setupServerGroupRefresh(TCtrlMainAdmin& admin, TKovaServer& server)
{
    if (IServerMacrosConfigCtrl* macros = admin.pages().serverMacros()) {
        macros->setServerId(server.ServerId());
    }
    if (admin.servers) {
        admin.servers->refreshServerGroup(&server);
    }
}

void setupServerMacrosClear(TCtrlMainAdmin& admin)
{
    if (IServerMacrosConfigCtrl* macros = admin.pages().serverMacros()) {
        macros->setServer(nullptr);
        macros->setServerId(0);
        macros->setMacroList(nullptr, 0, nullptr);
    }
}

void setupPosRefresh(TCtrlMainAdmin& /*admin*/, TKovaServer& server)
{
    server.Commands().requestCommandF5();
    server.Commands().requestCommandF3();
    server.Commands().requestCommandF4();
}

void setupPosClear(TCtrlMainAdmin& admin)
{
    if (ISetupPosCtrl* pos = admin.pages().pos()) {
        pos->setServerId(0);
        pos->setPosState(0);
        pos->setDeviceList(nullptr);
        pos->reloadPumps(nullptr);
        pos->reloadPumpDevices(nullptr);
    }
}

// ---- The panels the tabs preview the chosen device in

TfoViewerPanelVideo* setupProfilesPreview(const SetupPages& pages)
{
    return pages.profiles() ? pages.profiles()->previewPanel() : nullptr;
}

// The POS page shows the device in its own panel: the profiles page's preview lets go of it.
TfoViewerPanelVideo* setupPosPreview(const SetupPages& pages)
{
    if (!pages.pos()) {
        return nullptr;
    }
    if (TfoViewerPanelVideo* other = pages.profiles() ? pages.profiles()->previewPanel() : nullptr) {
        other->clearDevice();
    }
    return pages.pos()->previewPanel();
}

using SetupRight = SetupPageRight;
using SetupFrame = SetupSettingsBarFrame;
using Pages = SettingsBarPages;
using Makers = SetupPageFactories;

}  // namespace

void setupPageShowButtons(SettingsBarCtrl& bar, SetupPageButtons buttons)
{
    switch (buttons) {
    case SetupPageButtons::Unchanged:
        break;
    case SetupPageButtons::None:
        bar.form().setButtonsVisible(kSetupPageMaskNone);
        break;
    case SetupPageButtons::RevertSave:
        bar.form().setButtonsVisible(kSetupPageMaskRevertSave);
        break;
    case SetupPageButtons::RevertSaveWhileConnected:
        bar.form().setButtonsVisible(bar.isConnected() ? kSetupPageMaskRevertSave : kSetupPageMaskNone);
        break;
    }
}

void setupPageAddWidget(QWidget* area, QWidget* widget)
{
    if (area && area->layout() && widget && area->layout()->indexOf(widget) < 0) {
        area->layout()->addWidget(widget);
    }
}

const std::vector<SetupPageRow>& setupPageTable()
{
    // clang-format off
    static const std::vector<SetupPageRow> rows = {
        {"Servers", SetupRight::ServerManagement, nullptr, setupPagePresent<&Pages::servers>,
         setupPagePlace<&Pages::servers>, setupServersBind, setupServersShow, setupServersHide, setupServersButtons,
         SetupFrame::ForAdministrator, false, false, true, nullptr, false, setupServersRefresh, nullptr, true, nullptr,
         kSetupFeedStatusText},
        {kSetupDevicesTab, SetupRight::ServerManagement, setupPageFactorySet<&Makers::devices>,
         setupPagePresent<&Pages::devices>, setupPagePlace<&Pages::devices>, setupDevicesBind, setupDevicesShow,
         setupPageHide<&Pages::devices>, setupDevicesButtons, SetupFrame::ForAdministrator, true, true, false, nullptr,
         false, nullptr, nullptr, false, nullptr, kSetupFeedDeviceNotifications | kSetupFeedProfilesDevice},
        {"Edge Server", SetupRight::ServerManagement, setupPageFactorySet<&Makers::edgeServers>,
         setupPagePresent<&Pages::edgeServers>, setupPagePlace<&Pages::edgeServers>, nullptr, setupEdgeServersShow,
         setupPageHide<&Pages::edgeServers>, nullptr, SetupFrame::Never, false, false, false, "Devices", true},
        setupCitilogPageRow(),
        {kSetupProfilesTab, SetupRight::ServerManagement, setupPageFactorySet<&Makers::profiles>,
         setupPagePresent<&Pages::profiles>, setupPagePlace<&Pages::profiles>, setupProfilesBind, setupProfilesShow,
         setupPageHide<&Pages::profiles>, setupProfilesButtons, SetupFrame::ForAdministrator, true, false, false,
         nullptr, false, setupProfilesRefresh, setupProfilesClear, true, nullptr, kSetupFeedProcessSettings,
         setupProfilesPreview},
        {"Calendar", SetupRight::ServerManagement, setupPageFactorySet<&Makers::blink>,
         setupPagePresent<&Pages::calendar>, setupPagePlace<&Pages::calendar>, setupPageBindChange<&Pages::calendar>,
         setupCalendarShow, setupPageHide<&Pages::calendar>, setupPageRevertSaveButtons, SetupFrame::ForAdministrator,
         true, false, false, nullptr, false, setupCalendarRefresh, setupCalendarClear, false},
        {kSetupStatisticsTab, SetupRight::ServerManagement, setupPageFactorySet<&Makers::statistics>,
         setupPagePresent<&Pages::statistics>, setupPagePlace<&Pages::statistics>, nullptr, setupPageShow<&Pages::statistics, kSetupStatisticsTab, true, SetupPageEnabled::WhileConnected, SetupPageButtons::None>,
         setupPageHide<&Pages::statistics>, nullptr, SetupFrame::ForAdministrator, true, false, false, nullptr, false,
         setupStatisticsRefresh, nullptr, false, nullptr, kSetupFeedStatistics | kSetupFeedProfilesDevice},
        {"Server Macros", SetupRight::ServerManagement, setupPageFactorySet<&Makers::serverMacros>,
         setupPagePresent<&Pages::serverMacros>, setupPagePlace<&Pages::serverMacros>,
         setupPageBindChange<&Pages::serverMacros>, setupServerMacrosShow, setupPageHide<&Pages::serverMacros>,
         setupServerMacrosButtons, SetupFrame::ForAdministrator, true, false, false, nullptr, false,
         setupServerGroupRefresh, setupServerMacrosClear, true},
        {kSetupPosTab, SetupRight::ServerManagement, setupPageFactorySet<&Makers::pos>, setupPagePresent<&Pages::pos>,
         setupPagePlace<&Pages::pos>, setupPosBind, setupPageShow<&Pages::pos, kSetupPosTab, true, SetupPageEnabled::WhileConnected, SetupPageButtons::RevertSaveWhileConnected>, setupPageHide<&Pages::pos>,
         setupPageRevertSaveButtons, SetupFrame::ForAdministrator, true, false, false, "Server Macros", true,
         setupPosRefresh, setupPosClear, false, nullptr, kSetupFeedProfilesDevice, setupPosPreview},
        {kSetupLayoutsTab, SetupRight::ViewerManagement, nullptr, setupPagePresent<&Pages::layouts>, nullptr, setupLayoutsBind,
         setupLayoutsShow, setupLayoutsHide, setupPageRevertSaveButtons, SetupFrame::ForViewerManagement, false, false,
         false, nullptr, false},
        {"Monitors", SetupRight::ViewerManagement, nullptr, setupPagePresent<&Pages::monitors>,
         setupPagePlace<&Pages::monitors>, setupMonitorsBind, setupMonitorsShow, setupPageHide<&Pages::monitors>,
         setupMonitorsButtons, SetupFrame::ForViewerManagement, false, false, false, nullptr, false},
        {"Viewer Macros", SetupRight::ViewerManagement, nullptr, setupPagePresent<&Pages::viewerMacros>,
         setupPagePlace<&Pages::viewerMacros>, setupPageBindChange<&Pages::viewerMacros>, setupViewerMacrosShow,
         setupPageHide<&Pages::viewerMacros>, setupViewerMacrosButtons, SetupFrame::ForViewerManagement, false, false,
         false, nullptr, false},
        {"User Management", SetupRight::Administrator, nullptr, setupPagePresent<&Pages::userGroups>,
         setupUserGroupsPlace, nullptr, setupUserGroupsShow, setupPageHide<&Pages::userGroups>, nullptr,
         SetupFrame::Never, false, false, false, nullptr, false},
        {kSetupDeviceGroupsTab, SetupRight::Administrator, setupPageFactorySet<&Makers::deviceGroups>,
         setupPagePresent<&Pages::deviceGroups>, setupDeviceGroupsPlace, nullptr, setupPageShow<&Pages::deviceGroups, kSetupDeviceGroupsTab, false, SetupPageEnabled::ForAdministratorWhileConnected, SetupPageButtons::None>,
         setupPageHide<&Pages::deviceGroups>, nullptr, SetupFrame::ForAdministrator, false, false, false, nullptr,
         false},
        setupUserSchemesPageRow(),
        {kSetupPluginsTab, SetupRight::Administrator, setupPageFactorySet<&Makers::plugins>, setupPagePresent<&Pages::plugins>,
         setupPagePlace<&Pages::plugins>, setupPageBindChange<&Pages::plugins>, setupPageShow<&Pages::plugins, kSetupPluginsTab, false, SetupPageEnabled::ForAdministrator, SetupPageButtons::RevertSave>,
         setupPageHide<&Pages::plugins>, setupPageRevertSaveButtons, SetupFrame::ForAdministrator, false, false, false,
         nullptr, false, setupServerGroupRefresh, nullptr, true},
        {"System", SetupRight::Administrator, setupPageFactorySet<&Makers::systemTab>, setupSystemPresent,
         setupSystemPlace, setupSystemBind, setupSystemShow, setupSystemHide, setupPageRevertSaveButtons,
         SetupFrame::ForAdministrator, false, false, false, nullptr, false},
        setupFailoverPageRow(),
    };
    // clang-format on
    return rows;
}

const SetupPageRow* setupPageRow(const std::string& name)
{
    for (const SetupPageRow& row : setupPageTable()) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

bool setupTabFeeds(const std::string& name, uint16_t feed)
{
    const SetupPageRow* row = setupPageRow(name);
    return row != nullptr && (row->feeds & feed) == feed;
}

bool setupPageRightGranted(SetupPageRight right, const vms_common::kova_core_client::OperatorRights& rights)
{
    switch (right) {
    case SetupPageRight::ServerManagement:
        return rights.serverManagement;
    case SetupPageRight::ViewerManagement:
        return rights.viewerManagement;
    case SetupPageRight::Administrator:
        return rights.givenFlag != 0;
    }
    return false;
}
