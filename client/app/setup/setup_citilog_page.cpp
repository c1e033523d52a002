#include "client/app/setup/setup_citilog_page.h"

#include "client/app/setup/setup_page_rows.h"
#include "client/setup/analytics/citilog/citilog_view.h"

#include <memory>

namespace {

constexpr char kSetupCitilogTab[] = "Citilog";

std::unique_ptr<ISetupPage> makeSetupCitilogPage()
{
    return std::make_unique<SetupCitilogPage>();
}

}  // namespace

SetupPageRow setupCitilogPageRow()
{
    return {kSetupCitilogTab,
            SetupPageRight::ServerManagement,
            setupPageFactorySet<kSetupCitilogTab>,
            setupPagePresent<kSetupCitilogTab>,
            setupPagePlace<kSetupCitilogTab>,
            nullptr,  // no callbacks to bind
            setupPageShow<kSetupCitilogTab, kSetupCitilogTab, false, SetupPageEnabled::WhileConnected,
                          SetupPageButtons::Unchanged>,
            setupPageHide<kSetupCitilogTab>,
            nullptr,  // no buttons enabled
            SetupSettingsBarFrame::Never,
            false,  // no server picker
            false,  // saved, not applied
            false,  // reloaded when its server's connection changes
            "Profiles",
            false,  // before "Profiles"
            nullptr,  // only the active profile asked for again
            nullptr,  // no server to let go of
            false,  // no macros
            makeSetupCitilogPage};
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
