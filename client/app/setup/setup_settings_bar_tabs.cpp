// The settings bar's preparation of each tab: page, buttons, actions, tooltips and the two frames.
#include "client/admin/system_tab_view.h"
#include "client/app/setup/setup_layouts_page.h"
#include "client/app/setup/setup_menu_ctrl.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/base/threads/thread_locks.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"

#include <QWidget>

namespace {

enum SettingsBarMask : uint16_t {
    kMaskNone = 0,
    kMaskRevertSave = 96,
    kMaskAddRevertSave = 97,
    kMaskAddCopyEdit = 109,
    kMaskAll = 111,
    kMaskAddFind = 1025,
    kMaskAddDeleteCopyFind = 1031,
    kMaskAddDeleteEditFind = 1035,
    kMaskDevices = 1047,
    kMaskServers = 1131,
    kMaskMonitorsNone = 1505,
    kMaskMonitorsUnmarked = 1513,
    kMaskMonitors = 1515,
};

// The button numbers of the tooltips (the bit numbers of the masks).
enum SettingsBarButton : int {
    kButtonAdd = 0,
    kButtonDelete = 1,
    kButtonCopy = 2,
    kButtonEdit = 3,
    kButtonFindRemote = 7,
    kButtonVideoWall = 8,
    kButtonFindDevices = 10,
};

QString settingsBarTr(const char* text)
{
    return QObject::tr(text);
}

void settingsBarShowPage(ISetupPage* page, bool show)
{
    if (page) {
        page->showPage(show);
    }
}

}  // namespace

void SettingsBarCtrl::onTabShown(const std::string& name, bool message)
{
    if (onTabPrepared) {
        onTabPrepared(name);
    }
    prepareTab(name);
    updateButtons(message);
    // A refusal of another page is told with that page's name.
    showRefusal();
}

void SettingsBarCtrl::setButtons(uint16_t mask)
{
    form_.setButtonsVisible(mask);
}

void SettingsBarCtrl::setTooltips(const char* add, const char* remove, const char* copy, const char* edit)
{
    const std::pair<int, const char*> tips[] = {
        {kButtonAdd, add}, {kButtonDelete, remove}, {kButtonCopy, copy}, {kButtonEdit, edit}};
    for (const auto& [button, text] : tips) {
        if (text != nullptr) {
            form_.setButtonToolTip(button, settingsBarTr(text));
        }
    }
}

void SettingsBarCtrl::setDevicesTooltips()
{
    switch (pages.devices->currentKind()) {
    case 0:
        setTooltips("Add new camera", "Delete selected camera", "Copy selected camera", nullptr);
        form_.setButtonToolTip(kButtonFindDevices, settingsBarTr("Find cameras"));
        break;
    case 1:
        setTooltips("Add new IODevice", "Delete selected IO device", "Copy selected IO Device", nullptr);
        form_.setButtonToolTip(kButtonFindDevices, settingsBarTr("Find IO devices"));
        break;
    case 2:
        setTooltips("Add new intercomServer", "Delete selected intercom server", "Copy selected intercom server",
                    nullptr);
        form_.setButtonToolTip(kButtonFindDevices, settingsBarTr("Find intercom servers"));
        break;
    case 3:
        setTooltips("Add new onvif audio deivce", "Delete selected onvif audio device", nullptr, nullptr);
        // The device's name is outside text: the tooltip shows it as plain text.
        form_.setButtonToolTip(
            kButtonCopy,
            settingsBarTr("Copy onvif audio device %1").arg(pages.devices->selectedItemName().toHtmlEscaped()));
        form_.setButtonToolTip(kButtonFindDevices, settingsBarTr("Find onvif audio device"));
        break;
    default:
        break;
    }
}

void SettingsBarCtrl::showDevicesTab()
{
    ISetupDevicesCtrl* devices = pages.devices;
    if (!devices) {
        setupPageMissing("Devices");
        return;
    }
    const bool connected = isConnected();
    devices->showPage(true);
    devices->setPageReadOnly(!hasServerManagement());
    devices->setServerConnected(connected);
    if (pages.servers && pages.servers->serverList()) {
        devices->setIntercomDevices(pages.servers->serverList()->GetAllDeviceSettings());
    }
    if (!connected) {
        setButtons(kMaskNone);
        return;
    }
    setButtons(kMaskDevices);
    form_.onAdd = [devices] { devices->addItem(); };
    form_.onDelete = [devices] { devices->deleteItem(); };
    form_.onCopy = [devices] { devices->copyItem(); };
    form_.onFindDevices = [devices] { devices->searchItems(); };
    form_.setFindDevicesText(settingsBarTr("Find Devices"));
    setDevicesTooltips();
    updateButtons(false);
}

void SettingsBarCtrl::prepareTab(const std::string& name)
{
    const bool connected = isConnected();
    const bool readOnly = !hasServerManagement();
    if (name == "Servers") {
        ICtrlServers* servers = pages.servers;
        if (!servers) {
            setupPageMissing("Servers");
            return;
        }
        servers->showPage(true);
        servers->refreshList();
        servers->setPageReadOnly(readOnly);
        servers->setServerTabsEnabled(currentServer_ != nullptr && currentServer_->IsLoggedIn() &&
                                      hasServerManagement());
        setButtons(kMaskServers);
        form_.onAdd = [servers] { servers->addServer(); };
        form_.onDelete = [servers] { servers->deleteServer(); };
        form_.onEdit = [servers] { servers->editServer(); };
        form_.onFindDevices = [servers] { servers->searchServers(); };
        form_.setFindDevicesText(settingsBarTr("Find Servers"));
        setTooltips("Add New Server", "Delete Selected Server", nullptr, "Edit Selected Server");
        form_.setButtonToolTip(kButtonFindDevices, settingsBarTr("Find Servers"));
    } else if (name == "Devices") {
        showDevicesTab();
    } else if (name == "Edge Server") {
        if (IEdgeServersPage* edge = pages.edgeServers) {
            edge->setPageReadOnly(readOnly);
            edge->showPage(true);
            edge->setPageEnabled(connected);
        } else {
            setupPageMissing("Edge Server");
        }
    } else if (name == "Citilog") {
        if (ICitilogCtrl* citilog = pages.citilog) {
            citilog->showPage(true);
            citilog->setPageEnabled(connected);
        } else {
            setupPageMissing("Citilog");
        }
    } else if (name == "Profiles") {
        ISetupProfilesAdminCtrl* profiles = pages.profiles;
        if (!profiles) {
            setupPageMissing("Profiles");
            return;
        }
        profiles->showPage(true);
        profiles->setPageReadOnly(readOnly);
        profiles->setServerConnected(connected);
        if (!connected) {
            setButtons(kMaskNone);
            return;
        }
        setButtons(kMaskAll);
        form_.onAdd = [profiles] { profiles->addProfile(); };
        form_.onDelete = [profiles] { profiles->deleteProfile(); };
        form_.onCopy = [profiles] { profiles->copyProfile(); };
        form_.onEdit = [profiles] { profiles->editProfile(); };
        setTooltips("Add new profile", "Delete selected profile", "Copy selected profile", "Edit selected profileName");
    } else if (name == "Calendar") {
        ICalendarCtrl* calendar = pages.calendar;
        if (!calendar) {
            setupPageMissing("Calendar");
            return;
        }
        calendar->showPage(true);
        calendar->setPageReadOnly(readOnly);
        calendar->setServerConnected(connected);
        setButtons(connected ? kMaskRevertSave : kMaskNone);
    } else if (name == "Statistics") {
        if (ICtrlStatistics* statistics = pages.statistics) {
            statistics->showPage(true);
            statistics->setPageReadOnly(readOnly);
            statistics->setPageEnabled(connected);
        } else {
            setupPageMissing("Statistics");
        }
        setButtons(kMaskNone);
    } else if (name == "Server Macros") {
        IServerMacrosConfigCtrl* macros = pages.serverMacros;
        if (!macros) {
            setupPageMissing("Server Macros");
            return;
        }
        macros->showPage(true);
        macros->setPageReadOnly(readOnly);
        macros->setPageEnabled(connected);
        if (!connected) {
            setButtons(kMaskNone);
            return;
        }
        setButtons(kMaskAll);
        form_.onAdd = [macros] { macros->addMacro(); };
        form_.onDelete = [macros] { macros->deleteMacro(); };
        form_.onCopy = [macros] { macros->copyMacro(); };
        form_.onEdit = [macros] { macros->editMacro(); };
        setTooltips("Add new serverMacro", "Delete selected serverMacro", "Copy selected serverMacro",
                    "Edit selected serverMacro");
    } else if (name == "POS") {
        if (ISetupPosCtrl* pos = pages.pos) {
            pos->showPage(true);
            pos->setPageReadOnly(readOnly);
            pos->setPageEnabled(connected);
        } else {
            setupPageMissing("POS");
        }
        setButtons(connected ? kMaskRevertSave : kMaskNone);
    } else if (name == CtrlMenuSetup::kLayouts) {
        if (pages.layouts) {
            setupLayoutsEditing(*pages.layouts, true);
            setupLayoutsEnabled(*pages.layouts, hasViewerManagement() && connected);
        } else {
            setupPageMissing(CtrlMenuSetup::kLayouts);
        }
        setButtons(connected ? kMaskRevertSave : kMaskNone);
    } else if (name == "Monitors") {
        IMonitorsCtrl* monitors = pages.monitors;
        if (!monitors) {
            setupPageMissing("Monitors");
            return;
        }
        monitors->showPage(true);
        monitors->setPageEnabled(hasViewerManagement() && connected);
        if (!connected) {
            setButtons(kMaskNone);
            return;
        }
        setButtons(kMaskMonitors);
        form_.onAdd = [monitors] { monitors->addMonitor(); };
        form_.onDelete = [monitors] { monitors->deleteMonitor(); };
        form_.onEdit = [monitors] { monitors->editMonitor(); };
        form_.onFindDevices = [monitors] { monitors->findDecoders(); };
        form_.onFindRemoteStations = [monitors] { monitors->findRemoteMonitors(); };
        IVideoWallCtrl* videoWall = pages.videoWall;
        form_.onEditVideoWall = [videoWall] {
            if (videoWall) {
                videoWall->editVideoWall();
            } else {
                setupPageMissing("Video Wall");
            }
        };
        form_.setFindDevicesText(settingsBarTr("Find Decoders"));
        setTooltips("Add new monitor", "Delete selected monitor", nullptr, "Edit selected monitorName");
        form_.setButtonToolTip(kButtonFindDevices, settingsBarTr("Find decoders"));
        form_.setButtonToolTip(kButtonFindRemote,
                               settingsBarTr("Find remote TOVAN monitors / Vexor clients configured as videowall"));
        form_.setButtonToolTip(kButtonVideoWall, settingsBarTr("Edit video wall settings"));
    } else if (name == "Viewer Macros") {
        IViewerMacrosConfigCtrl* macros = pages.viewerMacros;
        if (!macros) {
            setupPageMissing("Viewer Macros");
            return;
        }
        macros->showPage(true);
        macros->setPageEnabled(hasViewerManagement() && connected);
        if (!hasViewerManagement()) {
            macros->clearMacroList();
        }
        if (connected) {
            setButtons(kMaskAll);
            form_.onAdd = [macros] { macros->addMacro(); };
            form_.onDelete = [macros] { macros->deleteMacro(); };
            form_.onCopy = [macros] { macros->copyMacro(); };
            form_.onEdit = [macros] { macros->editMacro(); };
            setTooltips("Add new viewerMacro", "Delete selected viewerMacro", "Copy selected viewerMacro",
                        "Edit selected viewerMacro");
        } else {
            setButtons(kMaskNone);
        }
        if (connected && !hasViewerManagement() && onTabPrepared) {
            onTabPrepared(name);
        }
    } else if (name == "User Management") {
        if (pages.userGroups) {
            pages.userGroups->showPage(true);
        } else {
            setupPageMissing("User Management");
        }
    } else if (name == "Device Groups") {
        if (ITfoDeviceGroup* groups = pages.deviceGroups) {
            groups->showPage(true);
            groups->setPageEnabled(isAdministrator() && connected);
        } else {
            setupPageMissing("Device Groups");
        }
        setButtons(kMaskNone);
    } else if (name == "User Schemes") {
        if (IUserSchemesCtrl* schemes = pages.userSchemes.get()) {
            schemes->showPage(true);
            schemes->setPageEnabled(isAdministrator() && connected);
        } else {
            setupPageMissing("User Schemes");
        }
    } else if (name == "Plugins") {
        if (ICtrlPlugins* plugins = pages.plugins) {
            plugins->showPage(true);
            plugins->setPageEnabled(isAdministrator());
        } else {
            setupPageMissing("Plugins");
        }
        setButtons(kMaskRevertSave);
    } else if (name == "System") {
        if (SystemTabView* system = pages.systemTab) {
            system->show();
            system->setEnabled(isAdministrator());
        } else {
            setupPageMissing("System");
        }
        setButtons(kMaskRevertSave);
    } else if (name == "Failover") {
        if (ISetupFailoverCtrl* failover = pages.failover.get()) {
            failover->showPage(true);
            failover->setPageEnabled(isAdministrator() && connected);
        } else {
            setupPageMissing("Failover");
        }
    }
}

void SettingsBarCtrl::hidePage(const std::string& name)
{
    if (name == "Servers") {
        if (pages.servers) {
            pages.servers->showPage(false);
            pages.servers->refreshList();
        }
    } else if (name == "Devices") {
        settingsBarShowPage(pages.devices, false);
    } else if (name == "Edge Server") {
        settingsBarShowPage(pages.edgeServers, false);
    } else if (name == "Citilog") {
        settingsBarShowPage(pages.citilog, false);
    } else if (name == "Profiles") {
        settingsBarShowPage(pages.profiles, false);
    } else if (name == "Calendar") {
        settingsBarShowPage(pages.calendar, false);
    } else if (name == "Statistics") {
        settingsBarShowPage(pages.statistics, false);
    } else if (name == "Server Macros") {
        settingsBarShowPage(pages.serverMacros, false);
    } else if (name == "POS") {
        settingsBarShowPage(pages.pos, false);
    } else if (name == CtrlMenuSetup::kLayouts) {
        if (pages.layouts) {
            setupLayoutsEditing(*pages.layouts, false);
        }
    } else if (name == "Monitors") {
        settingsBarShowPage(pages.monitors, false);
    } else if (name == "Viewer Macros") {
        settingsBarShowPage(pages.viewerMacros, false);
    } else if (name == "User Management") {
        settingsBarShowPage(pages.userGroups, false);
    } else if (name == "Device Groups") {
        settingsBarShowPage(pages.deviceGroups, false);
    } else if (name == "User Schemes") {
        settingsBarShowPage(pages.userSchemes.get(), false);
    } else if (name == "Plugins") {
        settingsBarShowPage(pages.plugins, false);
    } else if (name == "System") {
        if (pages.systemTab) {
            pages.systemTab->hide();
        }
    } else if (name == "Failover") {
        settingsBarShowPage(pages.failover.get(), false);
    }
}

void SettingsBarCtrl::onTabHidden(const std::string& name)
{
    askSave();
    hidePage(name);
    form_.onAdd = nullptr;
    form_.onDelete = nullptr;
    form_.onCopy = nullptr;
    form_.onEdit = nullptr;
    form_.onFindDevices = nullptr;
    form_.onFindRemoteStations = nullptr;
    form_.onEditVideoWall = nullptr;
    form_.hideButtons();
}

void SettingsBarCtrl::updateButtons(bool message)
{
    if (!form_.isVisible()) {
        form_.show();
    }
    const std::string name = currentTab();
    const bool connected = isConnected();
    uint16_t mask = kMaskNone;
    if (name == "Servers") {
        bool anyServer = false;
        if (pages.servers) {
            if (vms_common::kova_core_client::TKovaServerList* list = pages.servers->serverList()) {
                kova::TReadLocker reader(*list->lock);
                anyServer = list->Count() > 0;
            }
        }
        mask = connected || anyServer ? kMaskAddDeleteEditFind : kMaskAddFind;
    } else if (name == "Devices") {
        if (connected && pages.devices) {
            mask = pages.devices->currentKindCount() > 0 ? kMaskAddDeleteCopyFind : kMaskAddFind;
        }
    } else if (name == "Profiles") {
        if (connected && pages.profiles) {
            const int count = pages.profiles->profileCount();
            mask = count == 1 ? kMaskAddCopyEdit : count == 0 ? kMaskAddRevertSave : kMaskAll;
        }
    } else if (name == "Server Macros") {
        if (connected && pages.serverMacros) {
            if (pages.servers && pages.servers->listsServer(currentServer_)) {
                mask = pages.serverMacros->macroCount() == 0 ? kMaskAddRevertSave : kMaskAll;
            } else if (message) {
                QCustomMessageBox box(QMessageBox::Warning, QString(),
                                      settingsBarTr("Cannot connect to management server!"), QMessageBox::Ok, nullptr,
                                      Qt::FramelessWindowHint);
                box.exec();
            }
        }
    } else if (name == "Monitors") {
        if (pages.monitors) {
            mask = pages.monitors->monitorCount() == 0 ? kMaskMonitorsNone
                   : pages.monitors->hasMarkedEntry()  ? kMaskMonitors
                                                       : kMaskMonitorsUnmarked;
        }
    } else if (name == "Viewer Macros") {
        if (pages.viewerMacros) {
            mask = pages.viewerMacros->macroCount() == 0 ? kMaskAddRevertSave : kMaskAll;
        }
    } else if (name == "Calendar" || name == "POS" || name == CtrlMenuSetup::kLayouts || name == "Plugins" ||
               name == "System") {
        if (connected) {
            mask = kMaskRevertSave;
        }
    }
    form_.setButtonsEnabled(mask);
    updateSettingsBarFrame();
    updateServerPicker();
}

void SettingsBarCtrl::updateSettingsBarFrame()
{
    if (!menu) {
        return;
    }
    const std::string name = currentTab();
    bool show = false;
    if (name == "User Management" || name == "Failover" || name == "Edge Server" || name == "User Schemes" ||
        name == "Citilog") {
        show = false;
    } else if (isAdministrator()) {
        show = true;
    } else if (!hasViewerManagement()) {
        show = false;
    } else {
        show = name == CtrlMenuSetup::kLayouts || name == "Monitors" || name == "Viewer Macros";
    }
    menu->setSettingsBarVisible(show);
}

void SettingsBarCtrl::updateServerPicker()
{
    if (!menu || !menu->serverPickerFrame()) {
        return;
    }
    const std::string name = currentTab();
    const bool show = name == "Devices" || name == "Profiles" || name == "Calendar" || name == "Statistics" ||
                      name == "Server Macros" || name == "POS";
    menu->serverPickerFrame()->setVisible(show);
}
