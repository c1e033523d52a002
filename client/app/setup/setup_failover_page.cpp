#include "client/app/setup/setup_failover_page.h"

#include "client/admin/failover/setup_failover_view.h"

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
