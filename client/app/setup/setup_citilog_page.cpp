#include "client/app/setup/setup_citilog_page.h"

#include "client/setup/analytics/citilog/citilog_view.h"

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
