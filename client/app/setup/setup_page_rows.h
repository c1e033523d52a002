// The hooks most rows of the setup page table share, by the row's key: the type the settings bar's record
// keeps the page as (setupKey<Page>, under the key the type declares), the record's layouts member, or, for a
// page known by its tab's name alone, that name (a constant of static storage), under which both records
// keep the page and its maker; with the template steps of a row's description. A page's file includes this
// for its row:
//
//   constexpr char kSetupCitilogTab[] = "Citilog";
//   SetupPageRow setupCitilogPageRow()
//   {
//       return setupTabPage<kSetupCitilogTab, SetupCitilogPage>(SetupPageRight::ServerManagement)
//           .hooks(setupCitilogShow)
//           .withoutSettingsBar()
//           .optionalBefore(kSetupProfilesTab);
//   }
//
// UI thread only, as the hooks are.
#pragma once

#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_page_table.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace vms_common::kova_core_client {
class TKovaServer;
}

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

// The translation of a text of the rows' hooks.
QString setupPageTr(const char* text);
// The tooltips of add, delete, copy and edit; a null text leaves that button's tooltip as it is.
void setupPageTooltips(TfoSettings& form, const char* add, const char* remove, const char* copy, const char* edit);
// The page's actions on the add, delete, copy, edit and find buttons (an empty action clears its button's).
void setupPageTakeActions(TfoSettings& form, const SetupPageActions& actions);
// The revert-and-save buttons while the current server is connected.
uint16_t setupPageRevertSaveButtons(SettingsBarCtrl& bar, bool message);
// "Server Macros" and "Plugins": the macros of the server's group asked for again.
void setupServerGroupRefresh(TCtrlMainAdmin& admin, vms_common::kova_core_client::TKovaServer& server);

// The widget into the area's layout; a widget the layout holds already stays where it is: the pages made at
// the first entry into the setup mode are placed among those placed at the start.
void setupPageAddWidget(QWidget* area, QWidget* widget);

template <typename Page>
Page* setupPageRaw(Page* page)
{
    return page;
}

template <typename Page>
Page* setupPageRaw(const std::shared_ptr<Page>& page)
{
    return page.get();
}

// A row's key that names its page by the type the settings bar's record keeps it as (under that type's
// key): setupKey<ISetupDevicesCtrl>.
template <typename Page>
struct SetupPageTag {
    using type = Page;
};
template <typename Page>
inline constexpr SetupPageTag<Page> kSetupPageTag{};
template <typename Page>
inline constexpr const SetupPageTag<Page>* setupKey = &kSetupPageTag<Page>;

// The key names a page by its tab's name alone (rather than by its type or a member of the record).
template <auto Key>
constexpr bool kSetupPageKeyIsTab = std::is_same_v<decltype(Key), const char*>;

// The row's page in the settings bar's record; null when it is not there.
template <auto Key>
auto* setupPageAt(const SettingsBarPages& pages)
{
    if constexpr (kSetupPageKeyIsTab<Key>) {
        return pages.tabPage(Key);
    } else if constexpr (std::is_member_object_pointer_v<decltype(Key)>) {
        return setupPageRaw(pages.*Key);
    } else {
        return pages.get<typename std::remove_pointer_t<decltype(Key)>::type>();
    }
}

template <auto Key>
bool setupPagePresent(const SettingsBarPages& pages)
{
    return setupPageAt<Key>(pages) != nullptr;
}

// Whether the setup-mode controller's makers hold a maker under the key.
template <const char* Key>
bool setupPageFactorySet(const SetupPageFactories& factories)
{
    return factories.has(Key);
}

template <auto Key>
void setupPagePlace(const SettingsBarPages& pages, QWidget* area)
{
    if (ISetupPage* page = setupPageAt<Key>(pages)) {
        setupPageAddWidget(area, page->pageWidget());
    }
}

template <auto Key>
void setupPageHide(const SettingsBarPages& pages)
{
    if (ISetupPage* page = setupPageAt<Key>(pages)) {
        page->showPage(false);
    }
}

template <auto Key>
void setupPageBindChange(SettingsBarCtrl& bar, const char* /*name*/)
{
    if (auto* page = setupPageAt<Key>(bar.pages)) {
        page->setChangeCallback(bar.changeCallback());
    }
}

template <auto Key>
void setupPageBindChangeAndRefusal(SettingsBarCtrl& bar, const char* name)
{
    if (auto* page = setupPageAt<Key>(bar.pages)) {
        page->setChangeCallback(bar.changeCallback());
        page->setRefusalCallback(bar.refusalCallback(name));
    }
}

// While a plain tab's page is enabled.
enum class SetupPageEnabled { WhileConnected, ForAdministrator, ForAdministratorWhileConnected };
// The buttons a plain tab shows: those of the tab before, none, or revert and save (always, or while the
// current server is connected).
enum class SetupPageButtons { Unchanged, None, RevertSave, RevertSaveWhileConnected };

// The buttons of a plain tab on the settings bar's form.
void setupPageShowButtons(SettingsBarCtrl& bar, SetupPageButtons buttons);

// The show hook of a plain tab: its page shown, read-only without the right "ServerManagement" when ReadOnly,
// enabled as Enabled says; then the tab's buttons. A page that is not there is logged under the tab's name.
template <auto Key, const char* Tab, bool ReadOnly, SetupPageEnabled Enabled, SetupPageButtons Buttons>
void setupPageShow(SettingsBarCtrl& bar)
{
    if (auto* page = setupPageAt<Key>(bar.pages)) {
        page->showPage(true);
        if constexpr (ReadOnly) {
            page->setPageReadOnly(!bar.hasServerManagement());
        }
        switch (Enabled) {
        case SetupPageEnabled::WhileConnected:
            page->setPageEnabled(bar.isConnected());
            break;
        case SetupPageEnabled::ForAdministrator:
            page->setPageEnabled(bar.isAdministrator());
            break;
        case SetupPageEnabled::ForAdministratorWhileConnected:
            page->setPageEnabled(bar.isAdministrator() && bar.isConnected());
            break;
        }
    } else {
        setupPageMissing(Tab);
    }
    setupPageShowButtons(bar, Buttons);
}

template <auto Key>
SetupPageRow& SetupPageRow::page()
{
    using Page = std::remove_pointer_t<decltype(setupPageAt<Key>(std::declval<const SettingsBarPages&>()))>;
    present = setupPagePresent<Key>;
    place = setupPagePlace<Key>;
    hide = setupPageHide<Key>;
    // A page whose edits the bar saves tells it of its changes.
    if constexpr (std::is_base_of_v<IEditableSetupPage, Page>) {
        bind = setupPageBindChange<Key>;
    }
    if constexpr (kSetupPageKeyIsTab<Key>) {
        key = Key;
        factory = setupPageFactorySet<Key>;
    }
    return *this;
}

template <typename Page>
SetupPageRow& SetupPageRow::madeBy()
{
    key = Page::kSetupTab;
    factory = setupPageFactorySet<Page::kSetupTab>;
    return *this;
}

template <typename Page>
SetupPageRow& SetupPageRow::make()
{
    maker = []() -> std::unique_ptr<ISetupPage> { return std::make_unique<Page>(); };
    return *this;
}

// The record the rows' member keys name, by a shorter name.
using SetupRowPages = SettingsBarPages;

template <typename Page>
SetupPageRow& SetupPageRow::page()
{
    return page<setupKey<Page>>();
}

// A tab's row with the default hooks of the page under Key and, when Made is given, the setup-mode
// controller's maker of the page reached as Made.
template <auto Key, typename Made = void>
SetupPageRow setupPage(const char* name, SetupPageRight right)
{
    SetupPageRow row = SetupPageRow::tab(name, right);
    row.page<Key>();
    if constexpr (!std::is_void_v<Made>) {
        row.madeBy<Made>();
    }
    return row;
}

// The same for the page the record keeps as Page.
template <typename Page, typename Made = void>
SetupPageRow setupPage(const char* name, SetupPageRight right)
{
    return setupPage<setupKey<Page>, Made>(name, right);
}

// The row of a page known by its tab's name alone, made as Page.
template <const char* Tab, typename Page>
SetupPageRow setupTabPage(SetupPageRight right)
{
    SetupPageRow row = SetupPageRow::tab(Tab, right);
    row.page<Tab>().template make<Page>();
    return row;
}
