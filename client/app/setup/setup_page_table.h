// The setup pages, one row each in the order of their tabs: the name the tab, the settings bar and the
// setup-mode controller know the page by, the right that shows its tab, whether the setup-mode controller's
// makers include it, and what the settings bar does with it (bind, place, show, hide, enable buttons, the
// two frames of the main window). The tab bar builds its tabs from the rows, the settings bar finds the
// current tab's row and calls its hooks, the setup-mode controller asks a row whether its page is still to
// be made and has it refresh and clear the tab's page for the chosen server. A new page is its page class,
// its row (built in the page's own file, with the hooks only that page has) and one line in setupPageTable.
//
//   for (const SetupPageRow& row : setupPageTable()) { if (setupPageRightGranted(row.right, rights)) ... }
//   if (const SetupPageRow* row = setupPageRow(bar.currentPageName())) { row->show(bar); }
//
// The rows are constant; the hooks run on the UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ISetupPage;
class QWidget;
class SettingsBarCtrl;
class SettingsBarPages;
class SetupPageFactories;
class SetupPages;
class TCtrlMainAdmin;
class TfoViewerPanelVideo;

namespace vms_common::kova_core_client {
class OperatorRights;
class TKovaServer;
}  // namespace vms_common::kova_core_client

// The names of tabs that their rows and the rows' hooks name.
inline constexpr char kSetupDevicesTab[] = "Devices";
inline constexpr char kSetupProfilesTab[] = "Profiles";
inline constexpr char kSetupPosTab[] = "POS";
inline constexpr char kSetupStatisticsTab[] = "Statistics";
inline constexpr char kSetupLayoutsTab[] = "Layouts";

// What the page of the shown tab takes of the chosen server beyond what every page takes, a mask on its
// row: the setup-mode controller hands each only to the tab whose row names it.
enum SetupTabFeed : uint16_t {
    kSetupFeedNone = 0,
    // The server's status text, asked for once a second (the servers page).
    kSetupFeedStatusText = 1,
    // The server's statistics.
    kSetupFeedStatistics = 2,
    // The profiles' reload and the devices' process settings of the selected profile.
    kSetupFeedProcessSettings = 4,
    // The server's device notifications and the intercom devices of the servers.
    kSetupFeedDeviceNotifications = 8,
    // The device chosen on the tab is chosen on the profiles page as well.
    kSetupFeedProfilesDevice = 16,
};

// What a row says of its tab beside its hooks, a mask (SetupPageRow::with).
enum SetupRowTrait : uint8_t {
    // The server picker shows on the tab.
    kSetupRowServerPicker = 1,
    // The page's edits are applied, not saved.
    kSetupRowAppliesEdits = 2,
    // The page follows the connection of its servers itself.
    kSetupRowFollowsConnection = 4,
    // The server macros page takes the macro list while the tab shows.
    kSetupRowReadsMacros = 8,
    // The live mode owns the tab's page and refreshes it when the tab is prepared, not the setup mode.
    kSetupRowRefreshedByLiveMode = 16,
};

// The operator's right a tab is built with.
enum class SetupPageRight { ServerManagement, ViewerManagement, Administrator };

// On which tabs the main window's settings-bar frame shows.
enum class SetupSettingsBarFrame {
    Never,
    // For an administrator only.
    ForAdministrator,
    // For an administrator, and for an operator with the viewer-management right.
    ForViewerManagement,
};

// A row is built from its tab's name and right, with defaults for the rest, in the page's own file:
//
//   SetupPageRow setupStatisticsPageRow()
//   {
//       return SetupPageRow::tab(kSetupStatisticsTab, SetupPageRight::ServerManagement)
//           .page<ICtrlStatistics>()
//           .madeBy<ICtrlStatistics>()
//           .hooks(setupStatisticsShow, setupStatisticsRefresh)
//           .with(kSetupRowServerPicker);
//   }
//
// The template steps (page, madeBy, make) and the shorthands setupPage and setupTabPage are defined in
// setup_page_rows.h, which a page's file includes.
struct SetupPageRow {
    // A tab of the right, with the settings-bar frame the right implies: for an administrator, and for the
    // viewer-management right also for an operator with that right.
    static SetupPageRow tab(const char* name, SetupPageRight right);

    // The page under its key (setupKey<Page> for the type the settings bar's record keeps it as, the
    // record's layouts member, or the tab's own name): whether it is there, its placing and its hiding; a page
    // known by its tab's name is also made by the maker kept under that name.
    template <auto Key>
    SetupPageRow& page();
    // The page the record keeps as Page (under Page's key).
    template <typename Page>
    SetupPageRow& page();
    // The setup-mode controller makes the page, reached as Page (an interface of setup_page_ctrls.h) under
    // Page's key.
    template <typename Page>
    SetupPageRow& madeBy();
    // A page known by its tab's name alone, made as Page.
    template <typename Page>
    SetupPageRow& make();

    // A hook, by its kind (each kind of hook has a signature of its own; see the members below).
    SetupPageRow& hook(bool (*present)(const SettingsBarPages&));
    SetupPageRow& hook(void (*place)(const SettingsBarPages&, QWidget*));
    SetupPageRow& hook(void (*bind)(SettingsBarCtrl&, const char*));
    SetupPageRow& hook(void (*show)(SettingsBarCtrl&));
    SetupPageRow& hook(void (*hide)(const SettingsBarPages&));
    SetupPageRow& hook(uint16_t (*buttons)(SettingsBarCtrl&, bool));
    SetupPageRow& hook(void (*refresh)(TCtrlMainAdmin&, vms_common::kova_core_client::TKovaServer&));
    SetupPageRow& hook(void (*clear)(TCtrlMainAdmin&));
    SetupPageRow& hook(TfoViewerPanelVideo* (*preview)(const SetupPages&));
    // Several hooks, in any order.
    template <typename... Hooks>
    SetupPageRow& hooks(Hooks... each)
    {
        (hook(each), ...);
        return *this;
    }
    SetupPageRow& withoutSettingsBar();
    // The traits of the mask (SetupRowTrait bits) set.
    SetupPageRow& with(unsigned traits);
    SetupPageRow& optionalBefore(const char* neighbour);
    SetupPageRow& optionalAfter(const char* neighbour);
    SetupPageRow& feeding(uint16_t feed);

    // The tab's name (untranslated; its caption is its translation).
    const char* name = nullptr;
    SetupPageRight right = SetupPageRight::Administrator;
    // Whether the setup-mode controller's makers hold the page's maker; null: another controller makes it.
    bool (*factory)(const SetupPageFactories& factories) = nullptr;
    // The key of the page's maker and of the made page (SetupPages); null: another controller makes it.
    const char* key = nullptr;
    // Whether the settings bar's record holds the page.
    bool (*present)(const SettingsBarPages& pages) = nullptr;
    // The page's widget into the page area, unless the area holds it already; null: nothing to place.
    void (*place)(const SettingsBarPages& pages, QWidget* area) = nullptr;
    // The page's change and refusal callbacks (the latter under the row's name); null: none.
    void (*bind)(SettingsBarCtrl& bar, const char* name) = nullptr;
    // The tab is shown: the page, its buttons, their actions and tooltips.
    void (*show)(SettingsBarCtrl& bar) = nullptr;
    // The tab is left.
    void (*hide)(const SettingsBarPages& pages) = nullptr;
    // The buttons enabled on the tab (a mask of the settings bar's buttons); null: none. `message`: an
    // unreachable management server is told.
    uint16_t (*buttons)(SettingsBarCtrl& bar, bool message) = nullptr;
    SetupSettingsBarFrame settingsBarFrame = SetupSettingsBarFrame::ForAdministrator;
    // Whether the server picker shows on the tab.
    bool serverPicker = false;
    // The tab whose page edits are applied, not saved: only Apply follows its changed flag.
    bool appliesEdits = false;
    // The page follows the connection of its servers itself: a connection change does not reload it.
    bool followsConnection = false;
    // An optional tab (in or out with the chosen server): the tab it goes next to, and on which side; null:
    // a tab built with its right only.
    const char* optionalNeighbour = nullptr;
    bool optionalAfterNeighbour = false;
    // The setup-mode controller asks the logged-in chosen server again for what the tab shows; null: only
    // for the active profile, which every tab asks for.
    void (*refresh)(TCtrlMainAdmin& admin, vms_common::kova_core_client::TKovaServer& server) = nullptr;
    // The tab's page lets go of the server it showed (none chosen, or not logged in); null: nothing to drop.
    void (*clear)(TCtrlMainAdmin& admin) = nullptr;
    // The server macros page takes the macro list and its changes while the tab shows.
    bool readsMacros = false;
    // The live mode owns the tab's page and refreshes it when the tab is prepared.
    bool refreshedByLiveMode = false;
    // The maker of a page the shell knows by the tab's name alone (SetupPageFactories and SettingsBarPages
    // hold it under the row's name); null: a page of its own type.
    std::unique_ptr<ISetupPage> (*maker)() = nullptr;
    // What the tab's page takes of the chosen server while it shows (SetupTabFeed bits).
    uint16_t feeds = kSetupFeedNone;
    // The panel the tab previews the chosen device in, any other page's preview let go; null: the tab
    // previews none.
    TfoViewerPanelVideo* (*preview)(const SetupPages& pages) = nullptr;
};

// Every row, in tab order.
const std::vector<SetupPageRow>& setupPageTable();
// The row of the named tab; null when no row has that name.
const SetupPageRow* setupPageRow(const std::string& name);
// Whether the named tab's row has every bit of the feed; false for a name without a row.
bool setupTabFeeds(const std::string& name, uint16_t feed);
bool setupPageRightGranted(SetupPageRight right, const vms_common::kova_core_client::OperatorRights& rights);
