#include "client/app/setup/setup_failover_page.h"

#include "client/admin/failover/setup_failover_view.h"
#include "client/app/setup/setup_page_rows.h"

#include <memory>

namespace {

constexpr char kSetupFailoverTab[] = "Failover";

std::unique_ptr<ISetupPage> makeSetupFailoverPage()
{
    return std::make_unique<SetupFailoverPage>();
}

}  // namespace

SetupPageRow setupFailoverPageRow()
{
    return {kSetupFailoverTab,
            SetupPageRight::Administrator,
            setupPageFactorySet<kSetupFailoverTab>,
            setupPagePresent<kSetupFailoverTab>,
            setupPagePlace<kSetupFailoverTab>,
            nullptr,  // no callbacks to bind
            setupPageShow<kSetupFailoverTab, kSetupFailoverTab, false, SetupPageEnabled::ForAdministratorWhileConnected,
                          SetupPageButtons::Unchanged>,
            setupPageHide<kSetupFailoverTab>,
            nullptr,  // no buttons enabled
            SetupSettingsBarFrame::Never,
            false,  // no server picker
            false,  // saved, not applied
            false,  // reloaded when its server's connection changes
            "System",
            true,  // after "System"
            nullptr,  // only the active profile asked for again
            nullptr,  // no server to let go of
            false,  // no macros
            makeSetupFailoverPage};
}

SetupFailoverPage::SetupFailoverPage() : view_(std::make_shared<SetupFailoverView>())
{
    view_->hide();
}

SetupFailoverPage::~SetupFailoverPage() = default;

QWidget* SetupFailoverPage::pageWidget()
{
    return view_.get();
}

void SetupFailoverPage::showPage(bool show)
{
    view_->setVisible(show);
}

void SetupFailoverPage::setPageReadOnly(bool /*readOnly*/)
{
}

void SetupFailoverPage::setPageEnabled(bool enabled)
{
    view_->setEnabled(enabled);
}
