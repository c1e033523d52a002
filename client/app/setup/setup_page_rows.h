// The hooks most rows of the setup page table share, by the row's key: the page's member of the settings
// bar's record (and of the setup-mode controller's makers), or, for a page known by its tab's name alone,
// that name (a constant of static storage), under which both records keep the page and its maker. For the
// table's own rows and for a row kept in its page's files:
//
//   constexpr char kSetupCitilogTab[] = "Citilog";
//   SetupPageRow setupCitilogPageRow()
//   {
//       return {kSetupCitilogTab, SetupPageRight::ServerManagement, setupPageFactorySet<kSetupCitilogTab>,
//               setupPagePresent<kSetupCitilogTab>, setupPagePlace<kSetupCitilogTab>, ...,
//               makeSetupCitilogPage};
//   }
//
// UI thread only, as the hooks are.
#pragma once

#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_page_table.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"

#include <memory>
#include <type_traits>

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

// The key names a page by its tab's name (rather than by a member).
template <auto Key>
constexpr bool kSetupPageKeyIsTab = std::is_pointer_v<decltype(Key)>;

// The row's page in the settings bar's record; null when it is not there.
template <auto Key>
auto* setupPageAt(const SettingsBarPages& pages)
{
    if constexpr (kSetupPageKeyIsTab<Key>) {
        return pages.tabPage(Key);
    } else {
        return setupPageRaw(pages.*Key);
    }
}

template <auto Key>
bool setupPagePresent(const SettingsBarPages& pages)
{
    return setupPageAt<Key>(pages) != nullptr;
}

template <auto Key>
bool setupPageFactorySet(const SetupPageFactories& factories)
{
    if constexpr (kSetupPageKeyIsTab<Key>) {
        const auto maker = factories.tabPages.find(Key);
        return maker != factories.tabPages.end() && bool(maker->second);
    } else {
        return bool(factories.*Key);
    }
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
