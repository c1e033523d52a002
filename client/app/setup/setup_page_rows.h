// The hooks most rows of the setup page table share, by the page's member of the settings bar's record
// (and of the setup-mode controller's makers): for the table's own rows and for a row kept in its page's
// files.
//
//   SetupPageRow setupCitilogPageRow()
//   {
//       return {"Citilog", SetupPageRight::ServerManagement, setupPageFactorySet<&SetupPageFactories::citilog>,
//               setupPagePresent<&SettingsBarPages::citilog>, setupPagePlace<&SettingsBarPages::citilog>, ...};
//   }
//
// UI thread only, as the hooks are.
#pragma once

#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_page_table.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"

#include <memory>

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

template <auto Member>
bool setupPagePresent(const SettingsBarPages& pages)
{
    return setupPageRaw(pages.*Member) != nullptr;
}

template <auto Member>
bool setupPageFactorySet(const SetupPageFactories& factories)
{
    return bool(factories.*Member);
}

template <auto Member>
void setupPagePlace(const SettingsBarPages& pages, QWidget* area)
{
    if (ISetupPage* page = setupPageRaw(pages.*Member)) {
        setupPageAddWidget(area, page->pageWidget());
    }
}

template <auto Member>
void setupPageHide(const SettingsBarPages& pages)
{
    if (ISetupPage* page = setupPageRaw(pages.*Member)) {
        page->showPage(false);
    }
}

template <auto Member>
void setupPageBindChange(SettingsBarCtrl& bar, const char* /*name*/)
{
    if (auto* page = setupPageRaw(bar.pages.*Member)) {
        page->setChangeCallback(bar.changeCallback());
    }
}

template <auto Member>
void setupPageBindChangeAndRefusal(SettingsBarCtrl& bar, const char* name)
{
    if (auto* page = setupPageRaw(bar.pages.*Member)) {
        page->setChangeCallback(bar.changeCallback());
        page->setRefusalCallback(bar.refusalCallback(name));
    }
}
