#include "client/app/setup/setup_citilog_page.h"

#include "client/app/setup/setup_page_rows.h"
#include "client/setup/analytics/citilog/citilog_view.h"

namespace {

void setupCitilogShow(SettingsBarCtrl& bar)
{
    if (ICitilogCtrl* citilog = bar.pages.citilog) {
        citilog->showPage(true);
        citilog->setPageEnabled(bar.isConnected());
    } else {
        setupPageMissing("Citilog");
    }
}

}  // namespace

SetupPageRow setupCitilogPageRow()
{
    return {"Citilog",
            SetupPageRight::ServerManagement,
            setupPageFactorySet<&SetupPageFactories::citilog>,
            setupPagePresent<&SettingsBarPages::citilog>,
            setupPagePlace<&SettingsBarPages::citilog>,
            nullptr,  // no callbacks to bind
            setupCitilogShow,
            setupPageHide<&SettingsBarPages::citilog>,
            nullptr,  // no buttons enabled
            SetupSettingsBarFrame::Never,
            false,  // no server picker
            false,  // saved, not applied
            false,  // reloaded when its server's connection changes
            "Profiles",
            false};  // before "Profiles"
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
