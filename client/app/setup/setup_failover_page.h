// The failover page as the setup mode sees it (tab "Failover"): the one SetupFailoverView of the setup
// mode, made hidden and afterwards only shown and hidden, behind the narrow page interface, for
// SetupPageFactories::failover:
//
//   factories.failover = [] { return std::make_shared<SetupFailoverPage>(); };
//
// UI thread only.
#pragma once

#include "client/app/setup/setup_page_ctrls.h"

#include <memory>

class SetupFailoverView;

class SetupFailoverPage : public ISetupFailoverCtrl {
public:
    SetupFailoverPage();
    ~SetupFailoverPage() override;

    QWidget* pageWidget() override;
    // Showing connects the page to the failover server, hiding disconnects it.
    void showPage(bool show) override;
    // The page has no read-only state of its own: what it shows is saved field by field.
    void setPageReadOnly(bool readOnly) override;
    void setPageEnabled(bool enabled) override;

    SetupFailoverView& view() { return *view_; }

private:
    std::shared_ptr<SetupFailoverView> view_;
};
