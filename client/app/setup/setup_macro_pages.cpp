/*
 * Adapts the server and viewer macro controllers to the page interfaces of the setup mode and
 * supplies the table rows of their two tabs. Page calls are mostly passed straight to the
 * controller, which holds the macros, the modified flag and the view. The server page is handed
 * its server and macros from outside, while the viewer page asks for its list and saves it over
 * the user-server link. The show hooks prepare the page and point the shared form's buttons at it;
 * the button hooks choose which of those buttons fit the current list.
 */
#include "client/app/setup/setup_macro_pages.h"

#include "client/app/setup/setup_page_rows.h"
#include "client/macros/pages/macro_list_editing.h"
#include "client/macros/pages/server_macros_config_ctrl.h"
#include "client/macros/pages/viewer_macros_config_ctrl.h"
#include "client/plugins/plugin_api.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/server_link/userserver/user_server_connection.h"

namespace {

// Both pages pass their argument through here, so a controller is never built with a null API: a
// given one is passed on, and null gives a new PluginApi that belongs to that page alone.
std::unique_ptr<kova::IPluginApi> pluginApiOr(std::unique_ptr<kova::IPluginApi> given)
{
    if (given) {
        return given;
    }
    return std::make_unique<kova::PluginApi>();
}

}  // namespace

// ---- Server macros

SetupServerMacrosPage::SetupServerMacrosPage(std::unique_ptr<kova::IPluginApi> pluginApi)
    : page_(std::make_unique<client_macros::ServerMacrosConfigCtrl>(pluginApiOr(std::move(pluginApi))))
{
}

SetupServerMacrosPage::~SetupServerMacrosPage() = default;

QWidget* SetupServerMacrosPage::pageWidget()
{
    return &page_->view;
}

void SetupServerMacrosPage::showPage(bool show)
{
    page_->view.setVisible(show);
    // The controller is told after the view is made visible, and on every showPage(true), even
    // when the page was already shown. Hiding tells it nothing.
    if (show) {
        page_->pageShown();
    }
}

void SetupServerMacrosPage::setPageReadOnly(bool readOnly)
{
    page_->setReadOnly(readOnly);
}

void SetupServerMacrosPage::setPageEnabled(bool enabled)
{
    page_->setEnabled(enabled);
}

bool SetupServerMacrosPage::isChanged() const
{
    return page_->modified;
}

void SetupServerMacrosPage::setChangeCallback(ChangeCallback callback)
{
    page_->onModified = std::move(callback);
}

// Only empties the controller's macros; unlike the viewer page's revert, it asks no server for a
// new list. The stored macros come back when setMacroList is called again.
void SetupServerMacrosPage::revert()
{
    page_->clearMacros();
}

void SetupServerMacrosPage::editServerMacro(int kind, const std::string& name)
{
    page_->openCalendarMacro(kind, name);
}

void SetupServerMacrosPage::setMultiLayoutSource(IMultiLayoutCtrl* /*multiLayouts*/)
{
    // The editors read the multi-layouts from the live mode's model, which the editor context holds.
}

void SetupServerMacrosPage::setLayoutList(LayoutList* layouts)
{
    // Null is ignored, so the editors keep the list they already have. The server and profile
    // lists below follow the same rule, whereas setServer takes null to mean no server.
    if (layouts != nullptr) {
        page_->editorContext.layouts = layouts;
    }
}

void SetupServerMacrosPage::setServerList(vms_common::kova_core_client::TKovaServerList* servers)
{
    if (servers != nullptr) {
        page_->editorContext.servers = servers;
    }
}

void SetupServerMacrosPage::setProfileList(std::shared_ptr<vms_common::kova_core::TProfileList> profiles)
{
    if (profiles) {
        page_->editorContext.profiles = std::move(profiles);
    }
}

void SetupServerMacrosPage::setCameraNames(DeviceNameList* /*names*/)
{
    // The rows read the devices from the server list.
}

void SetupServerMacrosPage::setIoDeviceNames(DeviceNameList* /*names*/)
{
}

void SetupServerMacrosPage::init()
{
    page_->init();
}

void SetupServerMacrosPage::setServerId(uint64_t serverId)
{
    page_->serverId = serverId;
}

void SetupServerMacrosPage::setServer(vms_common::kova_core_client::TKovaServer* server)
{
    page_->server = server;
}

void SetupServerMacrosPage::setMacroList(vms_common::kova_core_client::TKovaServer* server, uint64_t serverId,
                                         kova::TSharedSafeTypedList<vms_common::kova_core::TMacro*>* macros)
{
    // The server and its id are replaced before the macros, so whatever setMacros does already
    // sees the server the new macros belong to.
    page_->server = server;
    page_->serverId = serverId;
    page_->setMacros(macros);
}

void SetupServerMacrosPage::updateMacro(int macroId)
{
    page_->refreshMacro(macroId);
}

int SetupServerMacrosPage::countMacrosWithProfile(const std::string& profile)
{
    // The controller reports through a reference, so the count must start at 0; that is also the
    // answer when it adds nothing.
    int count = 0;
    page_->countProfileUse(profile, count);
    return count;
}

void SetupServerMacrosPage::removeProfileAndSave(const std::string& profile)
{
    page_->removeProfile(profile);
    page_->rebuildMacros();
    // Saving comes last, after the removal and the rebuild, so that what is saved no longer uses
    // the profile.
    page_->saveMacros();
}

void SetupServerMacrosPage::save()
{
    page_->saveMacros();
}

client_macros::MacroListEditing& SetupServerMacrosPage::editing()
{
    // The controller is itself the editing interface, so the reference is good only as long as
    // this page lives.
    return *page_;
}

void SetupServerMacrosPage::editMacro()
{
    page_->editSelectedMacro();
}

void SetupServerMacrosPage::requestAnswered(const std::string& method, const std::string& path, int status)
{
    page_->requestAnswered(method, path, status);
}

// ---- Viewer macros

SetupViewerMacrosPage::SetupViewerMacrosPage(vms_common::kova_core_client::TCtrlUserServerConnection* link,
                                             std::unique_ptr<kova::IPluginApi> pluginApi)
    : link_(link), page_(std::make_unique<client_macros::ViewerMacrosConfigCtrl>(pluginApiOr(std::move(pluginApi))))
{
    // Both callbacks read link_ when they are called, not when they are made, so a link given
    // later through setLink is used without wiring them again. With no link they do nothing.
    page_->checkName = [this](const std::string& name) {
        if (link_ != nullptr) {
            link_->checkMacroName(name);
        }
    };
    page_->requestList = [this] {
        if (link_ != nullptr) {
            link_->requestViewerMacros();
        }
    };
    // Called after the callbacks are in place, so that init can already use them.
    page_->init();
}

SetupViewerMacrosPage::~SetupViewerMacrosPage() = default;

QWidget* SetupViewerMacrosPage::pageWidget()
{
    return &page_->view;
}

void SetupViewerMacrosPage::showPage(bool show)
{
    page_->view.setVisible(show);
    if (show) {
        page_->pageShown();
    }
}

void SetupViewerMacrosPage::setPageReadOnly(bool readOnly)
{
    page_->view.setReadOnly(readOnly);
}

void SetupViewerMacrosPage::setPageEnabled(bool enabled)
{
    page_->setEnabled(enabled);
}

bool SetupViewerMacrosPage::isChanged() const
{
    return page_->modified;
}

void SetupViewerMacrosPage::setChangeCallback(ChangeCallback callback)
{
    page_->onModified = std::move(callback);
}

void SetupViewerMacrosPage::revert()
{
    // The edits are dropped first and the list is then asked for again; awaitMacros tells the
    // controller that an answer is due. Without a link neither happens and the list stays empty.
    page_->clearMacros();
    if (link_ != nullptr) {
        link_->requestViewerMacros();
        page_->awaitMacros();
    }
}

void SetupViewerMacrosPage::save()
{
    // Without a link nothing is saved, and this call leaves the modified flag as it was.
    if (link_ != nullptr) {
        page_->saveMacros(*link_);
    }
}

void SetupViewerMacrosPage::clearMacroList()
{
    page_->listModel.clear();
}

client_macros::MacroListEditing& SetupViewerMacrosPage::editing()
{
    return *page_;
}

void SetupViewerMacrosPage::editMacro()
{
    page_->editSelectedMacro();
}

// ---- The tabs of the setup page table

namespace {

void setupServerMacrosShow(SettingsBarCtrl& bar)
{
    IServerMacrosConfigCtrl* macros = bar.pages.get<IServerMacrosConfigCtrl>();
    if (!macros) {
        setupPageMissing("Server Macros");
        return;
    }
    TfoSettings& form = bar.form();
    const bool connected = bar.isConnected();
    macros->showPage(true);
    macros->setPageReadOnly(!bar.hasServerManagement());
    macros->setPageEnabled(connected);
    // Without a connection the page is still shown, but disabled and without buttons, and the
    // form's handlers are left as they were.
    if (!connected) {
        form.setButtonsVisible(kSetupPageMaskNone);
        return;
    }
    form.setButtonsVisible(kSetupPageMaskAll);
    // The handlers keep plain pointers to the page and its controller, so the page must outlive
    // their use by the form. The form is shared between tabs, so they are set anew each time this
    // tab is shown while connected.
    client_macros::MacroListEditing* rows = &macros->editing();
    form.onAdd = [rows] { rows->createMacro(); };
    form.onDelete = [rows] { rows->deleteSelectedMacro(); };
    form.onCopy = [rows] { rows->copySelectedMacro(); };
    form.onEdit = [macros] { macros->editMacro(); };
    setupPageTooltips(form, "Add new serverMacro", "Delete selected serverMacro", "Copy selected serverMacro",
                      "Edit selected serverMacro");
}

// Chooses the buttons for the state of the server. Connected to a listed server, 0 macros give
// add, revert and save, since there is nothing to delete, copy or edit; 1 or more give all
// buttons. No connection or no page gives none, without a message.
uint16_t setupServerMacrosButtons(SettingsBarCtrl& bar, bool message)
{
    if (!bar.isConnected() || !bar.pages.get<IServerMacrosConfigCtrl>()) {
        return kSetupPageMaskNone;
    }
    if (bar.pages.get<ICtrlServers>() && bar.pages.get<ICtrlServers>()->listsServer(bar.selectedServer())) {
        return bar.pages.get<IServerMacrosConfigCtrl>()->editing().macroCount() == 0 ? kSetupPageMaskAddRevertSave
                                                                                     : kSetupPageMaskAll;
    }
    // Reached when the chosen server is not listed or there is no servers page to ask. The box is
    // modal, so the caller gets its answer only after the user closes it; a caller that must not
    // block passes false.
    if (message) {
        QCustomMessageBox box(QMessageBox::Warning, QString(), setupPageTr("Cannot connect to management server!"),
                              QMessageBox::Ok, nullptr, Qt::FramelessWindowHint);
        box.exec();
    }
    return kSetupPageMaskNone;
}

void setupServerMacrosClear(TCtrlMainAdmin& admin)
{
    if (IServerMacrosConfigCtrl* macros = admin.pages().get<IServerMacrosConfigCtrl>()) {
        macros->setServer(nullptr);
        macros->setServerId(0);
        // A null list with server null and id 0 leaves the page holding no pointer to a server or
        // its macros.
        macros->setMacroList(nullptr, 0, nullptr);
    }
}

void setupViewerMacrosShow(SettingsBarCtrl& bar)
{
    IViewerMacrosConfigCtrl* macros = bar.pages.get<IViewerMacrosConfigCtrl>();
    if (!macros) {
        setupPageMissing("Viewer Macros");
        return;
    }
    TfoSettings& form = bar.form();
    const bool connected = bar.isConnected();
    macros->showPage(true);
    // Needs both the right and the connection: a connected user without viewer management gets a
    // disabled page, and the list is emptied below.
    macros->setPageEnabled(bar.hasViewerManagement() && connected);
    if (!bar.hasViewerManagement()) {
        macros->clearMacroList();
    }
    if (connected) {
        form.setButtonsVisible(kSetupPageMaskAll);
        client_macros::MacroListEditing* rows = &macros->editing();
        form.onAdd = [rows] { rows->createMacro(); };
        form.onDelete = [rows] { rows->deleteSelectedMacro(); };
        form.onCopy = [rows] { rows->copySelectedMacro(); };
        form.onEdit = [macros] { macros->editMacro(); };
        setupPageTooltips(form, "Add new viewerMacro", "Delete selected viewerMacro", "Copy selected viewerMacro",
                          "Edit selected viewerMacro");
    } else {
        form.setButtonsVisible(kSetupPageMaskNone);
    }
    // Reported only for a connected user without viewer management, after the page and buttons are
    // set up. The callback may be unset, hence the test.
    if (connected && !bar.hasViewerManagement() && bar.onTabPrepared) {
        bar.onTabPrepared("Viewer Macros");
    }
}

uint16_t setupViewerMacrosButtons(SettingsBarCtrl& bar, bool /*message*/)
{
    if (!bar.pages.get<IViewerMacrosConfigCtrl>()) {
        return kSetupPageMaskNone;
    }
    // Depends on the list alone: 0 macros give add, revert and save, 3 macros give all buttons.
    return bar.pages.get<IViewerMacrosConfigCtrl>()->editing().macroCount() == 0 ? kSetupPageMaskAddRevertSave
                                                                                 : kSetupPageMaskAll;
}

}  // namespace

SetupPageRow setupServerMacrosPageRow()
{
    return setupPage<IServerMacrosConfigCtrl, IServerMacrosConfigCtrl>("Server Macros",
                                                                       SetupPageRight::ServerManagement)
        .hooks(setupServerMacrosShow, setupServerMacrosButtons, setupServerGroupRefresh, setupServerMacrosClear)
        .with(kSetupRowServerPicker | kSetupRowReadsMacros);
}

SetupPageRow setupViewerMacrosPageRow()
{
    // Unlike the server row, this one has no refresh or clear hook, as its list does not belong to
    // the server chosen in setup.
    return setupPage<IViewerMacrosConfigCtrl>("Viewer Macros", SetupPageRight::ViewerManagement)
        .hooks(setupViewerMacrosShow, setupViewerMacrosButtons)
        .with(kSetupRowRefreshedByLiveMode);
}
