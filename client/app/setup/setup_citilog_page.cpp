/*
 * Describes the tab as a row whose show hook runs the shared page-show template, while the page
 * object forwards widget, visibility and enabled calls to the controller it holds by value.
 */
#include "client/app/setup/setup_citilog_page.h"

#include "client/app/setup/setup_page_rows.h"
#include "client/setup/analytics/citilog/citilog_view.h"

#include <memory>

namespace {

// A named array, because C++ does not accept a string literal itself as a template argument.
constexpr char kSetupCitilogTab[] = "Citilog";

void setupCitilogShow(SettingsBarCtrl& bar)
{
    setupPageShow<kSetupCitilogTab, kSetupCitilogTab, false, SetupPageEnabled::WhileConnected,
                  SetupPageButtons::Unchanged>(bar);
}

}  // namespace

SetupPageRow setupCitilogPageRow()
{
    return setupTabPage<kSetupCitilogTab, SetupCitilogPage>(SetupPageRight::ServerManagement)
        .hooks(setupCitilogShow)
        .withoutSettingsBar()
        .optionalBefore(kSetupProfilesTab);
}

QWidget* SetupCitilogPage::pageWidget()
{
    return ctrl_.view();
}

void SetupCitilogPage::showPage(bool show)
{
    ctrl_.setVisible(show);
}

void SetupCitilogPage::setPageReadOnly(bool /*readOnly*/)
{
}

void SetupCitilogPage::setPageEnabled(bool enabled)
{
    ctrl_.setEnabled(enabled);
}
