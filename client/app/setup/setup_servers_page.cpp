/*
 * Presents the servers controller as the Servers tab of the setup mode. SetupServersPage
 * translates the page interface into calls on CtrlServers, to which it holds only a reference, so
 * the controller must outlive it. The free functions near the end are the tab's hooks:
 * setupServersPageRow puts them into the tab's table row, and those that need the page look it up
 * among the bar's pages under ICtrlServers and allow for its absence. SetupServerPickerHost lends
 * the controller's picker widget to a frame without giving the frame ownership.
 */
#include "client/app/setup/setup_servers_page.h"

#include "client/admin/servers/ctrl_servers.h"
#include "client/admin/servers/kova_servers_page.h"
#include "client/admin/servers/server_picker.h"
#include "client/app/setup/setup_page_rows.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/server/server_info_list.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/logger/logger.h"

#include <QLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;

// What the server picker frame holds instead of the picker, which the servers controller owns.
class SetupServerPickerHost final : public QWidget {
public:
    explicit SetupServerPickerHost(QWidget* picker) : picker_(picker)
    {
        setObjectName(QStringLiteral("SetupServerPickerHost"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // This makes the picker a child of the host, which is why the destructor has to let it go
        // again.
        layout->addWidget(picker);
    }
    // Qt deletes the remaining children in the base destructor, after this body has run, so the
    // picker must be detached here or it would be deleted under its owner. It is hidden first
    // because a widget without a parent is a window of its own.
    ~SetupServerPickerHost() override
    {
        if (picker_) {
            picker_->hide();
            picker_->setParent(nullptr);
        }
    }
    SetupServerPickerHost(const SetupServerPickerHost&) = delete;
    SetupServerPickerHost& operator=(const SetupServerPickerHost&) = delete;

private:
    // Becomes null by itself when the controller deletes the picker before the host goes.
    QPointer<QWidget> picker_;
};

// The widget is asked for on each call and not kept, since the controller may have none at that
// moment; calls that need it then do nothing.
class SetupServersPage final : public ICtrlServers {
public:
    explicit SetupServersPage(CtrlServers& servers) : servers_(servers) {}

    QWidget* pageWidget() override { return servers_.screens().page(); }
    void showPage(bool show) override
    {
        if (TfoKovaServers* page = servers_.screens().page()) {
            page->setVisible(show);
        }
    }
    void setPageReadOnly(bool readOnly) override { servers_.setReadOnly(readOnly); }
    void setPageEnabled(bool enabled) override
    {
        if (TfoKovaServers* page = servers_.screens().page()) {
            page->setEnabled(enabled);
        }
    }
    bool isChanged() const override { return servers_.isModified(); }
    void setChangeCallback(ChangeCallback callback) override { servers_.onModifiedChanged = std::move(callback); }
    void setRefusalCallback(RefusalCallback callback) override
    {
        servers_.onRefusalChanged = std::move(callback);
        // The present refusal is reported at once, so a new listener starts with the right state
        // and need not wait for the next change. An empty callback is only stored.
        if (servers_.onRefusalChanged) {
            servers_.onRefusalChanged(servers_.tabs().refusal());
        }
    }
    void revert() override { servers_.actions().revertChanges(); }

    void setServerSettingsSaved(std::function<bool(vms_common::kova_core::TKovaSettings*)> callback) override
    {
        wired("setServerSettingsSaved");
        servers_.onSettingsSaved = std::move(callback);
    }
    void setSaveQuestion(std::function<int(const QString& text, int buttons)> question) override
    {
        // The controller passes references, the question takes plain values: what it does to them
        // does not reach the controller. An empty question answers 0, which is no button.
        servers_.askSaveChanges = [question = std::move(question)](QString& text, int& buttons) {
            return question ? question(text, buttons) : 0;
        };
    }
    void save() override { servers_.settings().saveSettings(); }
    std::string pickServer(const std::string& text) override
    {
        // The server picker is not on the page yet: the text comes back unchanged.
        vms_common::logger::Logger::instance().debugf("%s: no server picker; the text is kept", "SetupServersPage");
        return text;
    }
    IServerSessions& sessions() override { return servers_.serverSessions(); }
    // A null server or a missing list counts as not listed. The lock is held over the lookup only.
    bool listsServer(TKovaServer* server) override
    {
        TKovaServerList* list = servers_.serverList();
        if (server == nullptr || list == nullptr) {
            return false;
        }
        kova::TReadLocker reader(*list->lock);
        return list->IndexOf(server) >= 0;
    }
    TKovaServerList* serverList() override { return servers_.serverList(); }
    void setStatusText(const std::string& text) override { servers_.tabs().systemStatusReceived(text); }
    void refreshList() override
    {
        // Loads nothing: it only makes the views of the model react as they do to a changed
        // selection.
        servers_.model().infos().notifyViews(vms_common::kova_core::TKovaServerInfoList::kSelectionChanged);
    }
    void setServerTabsEnabled(bool enabled) override
    {
        if (TfoKovaServers* page = servers_.screens().page()) {
            page->setTabsEnabled(enabled);
        }
    }
    SetupPageActions buttonActions() override
    {
        // The lambdas refer to the controller's actions object and not to this page, so they stay
        // valid after the page is gone, as long as the controller lives.
        ServersPageActions& actions = servers_.actions();
        SetupPageActions buttons;
        buttons.add = [&actions] { actions.addServerByAddress(); };
        buttons.remove = [&actions] { actions.deleteSelectedServer(); };
        buttons.edit = [&actions] { actions.editSelectedServer(); };
        buttons.find = [&actions] { actions.findServers(); };
        return buttons;
    }

private:
    CtrlServers& servers_;
};

}  // namespace

std::unique_ptr<ICtrlServers> makeSetupServersPage(CtrlServers& servers)
{
    return std::make_unique<SetupServersPage>(servers);
}

void placeSetupServerPicker(CtrlServers& servers, QWidget* frame)
{
    // The picker stays where it is unless there is also a frame with a layout to take it. The
    // layout makes the frame the parent of the host, so the host is deleted with the frame, and
    // its destructor then releases the picker.
    QWidget* picker = servers.model().picker();
    if (picker == nullptr || frame == nullptr || frame->layout() == nullptr) {
        return;
    }
    frame->layout()->addWidget(new SetupServerPickerHost(picker));
}

// ---- The tab of the setup page table

namespace {

using vms_common::kova_core_client::KovaServerCommands;

void setupServersShow(SettingsBarCtrl& bar)
{
    // A missing page is reported and the form is left as it was, buttons included.
    ICtrlServers* servers = bar.pages.get<ICtrlServers>();
    if (!servers) {
        setupPageMissing("Servers");
        return;
    }
    TfoSettings& form = bar.form();
    const vms_common::kova_core_client::TKovaServer* server = bar.selectedServer();
    servers->showPage(true);
    servers->refreshList();
    servers->setPageReadOnly(!bar.hasServerManagement());
    // The null test must come first, since the next one calls the server. All three conditions are
    // needed: a logged-in server without the management right still leaves the tabs disabled.
    servers->setServerTabsEnabled(server != nullptr && server->Connection().IsLoggedIn() && bar.hasServerManagement());
    form.setButtonsVisible(kSetupPageMaskServers);
    setupPageTakeActions(form, servers->buttonActions());
    // The form's button for finding devices searches for servers on this tab, so both its text
    // here and its tooltip below are replaced.
    form.setFindDevicesText(setupPageTr("Find Servers"));
    setupPageTooltips(form, "Add New Server", "Delete Selected Server", nullptr, "Edit Selected Server");
    form.setButtonToolTip(kSetupPageButtonFindDevices, setupPageTr("Find Servers"));
}

void setupServersHide(const SettingsBarPages& pages)
{
    // Unlike in setupServersShow, a missing page is passed over silently: there is nothing to
    // hide.
    if (pages.get<ICtrlServers>()) {
        pages.get<ICtrlServers>()->showPage(false);
        pages.get<ICtrlServers>()->refreshList();
    }
}

uint16_t setupServersButtons(SettingsBarCtrl& bar, bool /*message*/)
{
    bool anyServer = false;
    if (bar.pages.get<ICtrlServers>()) {
        if (vms_common::kova_core_client::TKovaServerList* list = bar.pages.get<ICtrlServers>()->serverList()) {
            kova::TReadLocker reader(*list->lock);
            anyServer = list->Count() > 0;
        }
    }
    // The condition is the whole "or": with no connection and 0 servers listed only Add and Find
    // are offered, while one listed server or a connection brings Delete and Edit as well.
    return bar.isConnected() || anyServer ? kSetupPageMaskAddDeleteEditFind : kSetupPageMaskAddFind;
}

void setupServersBind(SettingsBarCtrl& bar, const char* name)
{
    setupPageBindChangeAndRefusal<setupKey<ICtrlServers>>(bar, name);
}

void setupServersRefresh(TCtrlMainAdmin& /*admin*/, TKovaServer& server)
{
    // The row below is marked as reading macros, so a refresh asks the server for its macro list;
    // the answer is not awaited here.
    server.Commands().SendStartupRequest(KovaServerCommands::StartupMacroList);
}

}  // namespace

SetupPageRow setupServersPageRow()
{
    // The hooks go in by position: bind, show, hide, buttons, refresh.
    return setupPage<ICtrlServers>("Servers", SetupPageRight::ServerManagement)
        .hooks(setupServersBind, setupServersShow, setupServersHide, setupServersButtons, setupServersRefresh)
        .with(kSetupRowFollowsConnection | kSetupRowReadsMacros)
        .feeding(kSetupFeedStatusText);
}
