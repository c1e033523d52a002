/*
 * Wraps one failover view as a setup page and describes its tab, whose show hook hands the work to
 * the shared setupPageShow with the choices for this tab fixed at compile time.
 */
#include "client/app/setup/setup_failover_page.h"

#include "client/admin/failover/setup_failover_view.h"
#include "client/app/setup/setup_page_rows.h"

#include <memory>

namespace {

constexpr char kSetupFailoverTab[] = "Failover";

void setupFailoverShow(SettingsBarCtrl& bar)
{
    setupPageShow<kSetupFailoverTab, kSetupFailoverTab, false, SetupPageEnabled::ForAdministratorWhileConnected,
                  SetupPageButtons::Unchanged>(bar);
}

}  // namespace

SetupPageRow setupFailoverPageRow()
{
    return setupTabPage<kSetupFailoverTab, SetupFailoverPage>(SetupPageRight::Administrator)
        .hooks(setupFailoverShow)
        .withoutSettingsBar()
        .optionalAfter("System");
}

SetupFailoverPage::SetupFailoverPage() : view_(std::make_shared<SetupFailoverView>())
{
    // Hidden from the start, so that the view appears only once showPage(true) is called.
    view_->hide();
}

SetupFailoverPage::~SetupFailoverPage() = default;

QWidget* SetupFailoverPage::pageWidget()
{
    // The caller gets a plain pointer; the page keeps its share of the view.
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
