/*
 * Builds the constant table of setup tabs, finds a tab's row by name, and holds the non-template
 * helpers that the rows' hooks call. A row starts from its name and right, and chained steps then
 * fill in its hooks, traits and neighbour, each returning the same row. The table collects the
 * finished rows on first use, and lookups, feed tests and the callers' own loops read that one
 * copy. The steps write plain fields, so where two steps set the same field, the later one wins.
 */
#include "client/app/setup/setup_page_table.h"

#include "client/app/setup/setup_calendar_page.h"
#include "client/app/setup/setup_citilog_page.h"
#include "client/app/setup/setup_devices_page.h"
#include "client/app/setup/setup_edge_servers_page.h"
#include "client/app/setup/setup_failover_page.h"
#include "client/app/setup/setup_layouts_page.h"
#include "client/app/setup/setup_macro_pages.h"
#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_monitors_page.h"
#include "client/app/setup/setup_page_rows.h"
#include "client/app/setup/setup_plugins_page.h"
#include "client/app/setup/setup_pos_page.h"
#include "client/app/setup/setup_profiles_page.h"
#include "client/app/setup/setup_servers_page.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "client/app/setup/setup_statistics_page.h"
#include "client/app/setup/setup_system_tab.h"
#include "client/app/setup/setup_user_management_pages.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server.h"

#include <QLayout>
#include <QObject>
#include <QWidget>

#include <utility>

namespace {

using vms_common::kova_core_client::TKovaServer;

// The settings-bar frame a tab's right implies.
SetupSettingsBarFrame setupPageFrameOf(SetupPageRight right)
{
    // A ServerManagement tab gets the administrator's frame too, so that right alone does not
    // bring up the settings bar.
    return right == SetupPageRight::ViewerManagement ? SetupSettingsBarFrame::ForViewerManagement
                                                     : SetupSettingsBarFrame::ForAdministrator;
}

}  // namespace

// Keeps the name's pointer, not a copy of the text, so the name must outlive the table, as a
// constant of static storage does.
SetupPageRow SetupPageRow::tab(const char* name, SetupPageRight right)
{
    SetupPageRow row;
    row.name = name;
    row.right = right;
    row.settingsBarFrame = setupPageFrameOf(right);
    return row;
}

// The hook overloads are told apart by the function's signature alone. This one and the hide hook
// take the same parameter and differ only in the return type, bool here and void there. A hook
// given after page() replaces the default that page() set; one given before it is overwritten.
SetupPageRow& SetupPageRow::hook(bool (*given)(const SettingsBarPages&))
{
    present = given;
    return *this;
}

SetupPageRow& SetupPageRow::hook(void (*given)(const SettingsBarPages&, QWidget*))
{
    place = given;
    return *this;
}

SetupPageRow& SetupPageRow::hook(void (*given)(SettingsBarCtrl&, const char*))
{
    bind = given;
    return *this;
}

SetupPageRow& SetupPageRow::hook(void (*given)(SettingsBarCtrl&))
{
    show = given;
    return *this;
}

SetupPageRow& SetupPageRow::hook(void (*given)(const SettingsBarPages&))
{
    hide = given;
    return *this;
}

SetupPageRow& SetupPageRow::hook(uint16_t (*given)(SettingsBarCtrl&, bool))
{
    buttons = given;
    return *this;
}

// Overrides the frame that tab() derived from the right; the right itself stays, so the tab still
// shows as before.
SetupPageRow& SetupPageRow::withoutSettingsBar()
{
    settingsBarFrame = SetupSettingsBarFrame::Never;
    return *this;
}

SetupPageRow& SetupPageRow::with(unsigned traits)
{
    // Traits only add up: a bit missing from the mask leaves its flag as it was, so repeated calls
    // combine. A mask of 9 (1 + 8) sets serverPicker and readsMacros and touches nothing else.
    serverPicker = serverPicker || (traits & kSetupRowServerPicker) != 0;
    appliesEdits = appliesEdits || (traits & kSetupRowAppliesEdits) != 0;
    followsConnection = followsConnection || (traits & kSetupRowFollowsConnection) != 0;
    readsMacros = readsMacros || (traits & kSetupRowReadsMacros) != 0;
    refreshedByLiveMode = refreshedByLiveMode || (traits & kSetupRowRefreshedByLiveMode) != 0;
    return *this;
}

SetupPageRow& SetupPageRow::optionalBefore(const char* neighbour)
{
    optionalNeighbour = neighbour;
    optionalAfterNeighbour = false;
    return *this;
}

SetupPageRow& SetupPageRow::optionalAfter(const char* neighbour)
{
    optionalNeighbour = neighbour;
    optionalAfterNeighbour = true;
    return *this;
}

SetupPageRow& SetupPageRow::hook(void (*given)(TCtrlMainAdmin&, TKovaServer&))
{
    refresh = given;
    return *this;
}

SetupPageRow& SetupPageRow::hook(void (*given)(TCtrlMainAdmin&))
{
    clear = given;
    return *this;
}

SetupPageRow& SetupPageRow::feeding(uint16_t feed)
{
    // Replaces the mask instead of adding to it, unlike with(), so several feeds go into one call
    // joined by |.
    feeds = feed;
    return *this;
}

SetupPageRow& SetupPageRow::hook(TfoViewerPanelVideo* (*given)(const SetupPages&))
{
    preview = given;
    return *this;
}

QString setupPageTr(const char* text)
{
    return QObject::tr(text);
}

uint16_t setupPageRevertSaveButtons(SettingsBarCtrl& bar, bool /*message*/)
{
    // Gives 96, bits 5 and 6, or 0 when not connected; the message flag makes no difference here.
    return bar.isConnected() ? kSetupPageMaskRevertSave : kSetupPageMaskNone;
}

void setupPageTooltips(TfoSettings& form, const char* add, const char* remove, const char* copy, const char* edit)
{
    const std::pair<int, const char*> tips[] = {{kSetupPageButtonAdd, add},
                                                {kSetupPageButtonDelete, remove},
                                                {kSetupPageButtonCopy, copy},
                                                {kSetupPageButtonEdit, edit}};
    for (const auto& [button, text] : tips) {
        // Only null skips a button; an empty text is still passed on.
        if (text != nullptr) {
            form.setButtonToolTip(button, setupPageTr(text));
        }
    }
}

void setupPageTakeActions(TfoSettings& form, const SetupPageActions& actions)
{
    // All five are assigned on each call, so no action of the tab shown before stays on these
    // buttons.
    form.onAdd = actions.add;
    form.onDelete = actions.remove;
    form.onCopy = actions.copy;
    form.onEdit = actions.edit;
    form.onFindDevices = actions.find;
}

void setupServerGroupRefresh(TCtrlMainAdmin& admin, TKovaServer& server)
{
    // The page and the servers object are checked separately, so the lists are still requested
    // when the macros page is absent.
    if (IServerMacrosConfigCtrl* macros = admin.pages().get<IServerMacrosConfigCtrl>()) {
        macros->setServerId(server.ServerId());
    }
    if (admin.servers) {
        admin.servers->sessions().requestClusterLists(&server);
    }
}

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
    // indexOf gives -1 for a widget the layout does not hold, and only then is it appended at the
    // end. A null area, layout or widget is ignored.
    if (area && area->layout() && widget && area->layout()->indexOf(widget) < 0) {
        area->layout()->addWidget(widget);
    }
}

const std::vector<SetupPageRow>& setupPageTable()
{
    // Built once, on the first call, and never changed after, so pointers to its rows stay valid.
    // A row's builder must not call setupPageTable() itself, as it would re-enter this
    // initialization.
    static const std::vector<SetupPageRow> rows = {
        setupServersPageRow(),        setupDevicesPageRow(),      setupEdgeServersPageRow(),
        setupCitilogPageRow(),        setupProfilesPageRow(),     setupCalendarPageRow(),
        setupStatisticsPageRow(),     setupServerMacrosPageRow(), setupPosPageRow(),
        setupLayoutsPageRow(),        setupMonitorsPageRow(),     setupViewerMacrosPageRow(),
        setupUserManagementPageRow(), setupDeviceGroupsPageRow(), setupUserSchemesPageRow(),
        setupPluginsPageRow(),        setupSystemPageRow(),       setupFailoverPageRow(),
    };
    return rows;
}

const SetupPageRow* setupPageRow(const std::string& name)
{
    for (const SetupPageRow& row : setupPageTable()) {
        // Compares the text, not the pointers, and is case-sensitive. Each row needs a non-null
        // name, and the first of two equal names would win.
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

bool setupTabFeeds(const std::string& name, uint16_t feed)
{
    const SetupPageRow* row = setupPageRow(name);
    // With feeds 6 (2 + 4), asking for 2 is true, but asking for 10 (2 + 8) is false, as 6 & 10 is
    // 2. Asking for 0 is true for any existing row.
    return row != nullptr && (row->feeds & feed) == feed;
}

bool setupPageRightGranted(SetupPageRight right, const vms_common::kova_core_client::OperatorRights& rights)
{
    // Each right reads its own field, and none implies another here. The final return refuses a
    // value outside the enum.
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
